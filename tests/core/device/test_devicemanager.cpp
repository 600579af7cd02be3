// Device manager scans over simulated instruments, and the memory manager's
// figures over a scripted memory probe.

#include "core/device/DrvLib.h"
#include "widgets/GuiHelpers.h"
#include "core/device/cDeviceManager.h"
#include "core/device/cMemManager.h"
#include "sim/core/SimDriverControl.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <cmath>

namespace {

int g_boxes = 0;
QString g_boxText, g_boxTitle;
int recordBox(QMessageBox *box)
{
    ++g_boxes;
    g_boxText = box->text();
    g_boxTitle = box->windowTitle();
    return QMessageBox::Ok;
}

class DeviceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded());
        setMessageBoxResponder(&recordBox);
        g_boxes = 0;
    }
    // Runs even when a test stops at a failed assertion, so the driver, its settings and the
    // responder do not carry over into the next test.
    void TearDown() override
    {
        DrvLib::unload();
        ctl.clearSettings();
        setMessageBoxResponder(nullptr);
    }
    // Replaces the simulated instruments. The driver is unloaded first and loaded again only after
    // the new settings are in, so a test can call this repeatedly. A failed assertion here leaves
    // this function only, not the test that called it.
    void loadWith(const char *json)
    {
        DrvLib::unload();
        ASSERT_TRUE(ctl.setSettingsJson(json));
        ASSERT_TRUE(DrvLib::load());
    }
    sim::DriverControl ctl;
};

// S1 is counted by the driver but refuses to give its information, so three of four answer. S2
// answers but cannot be used together with others.
const char *kFourOneSilent = R"({"devices": [
    {"serial": "S0", "multi": 1}, {"serial": "S1", "infoRefused": true},
    {"serial": "S2", "multi": 0}, {"serial": "S3", "multi": 1}]})";

TEST_F(DeviceManagerTest, ThreeOfFourAnswer)
{
    loadWith(kFourOneSilent);
    cDeviceManager m;
    EXPECT_EQ(m.scanDevices(false), 3);
    EXPECT_EQ(m.answeringCount(), 3);
    EXPECT_EQ(m.chosenCount(), 3);
    EXPECT_FALSE(m.isDemo());
    // Places are counted from 1 here, and 0 marks an unused entry; the 2 is absent because S1
    // stays silent.
    const int table[8] = {1, 3, 4, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(m.answeringIndex(i), table[i]) << i;
    EXPECT_STREQ(m.record(1).szSerial, "S2");
    // deviceIndexOf counts from 0 instead: entry 2 of the table holds 4, which gives 3.
    EXPECT_EQ(m.deviceIndexOf(2), 3);
    EXPECT_EQ(g_boxes, 0);

    // An interactive scan with several answering devices chooses one.
    EXPECT_EQ(m.scanDevices(true), 1);
    EXPECT_EQ(m.chosenCount(), 1);
    EXPECT_EQ(m.answeringCount(), 3);
    // Only the chosen records are searched.
    EXPECT_EQ(m.indexOfSerial("S0"), 0);
    // S2 answered, but it lies beyond the single chosen record.
    EXPECT_EQ(m.indexOfSerial("S2"), -1);
    EXPECT_EQ(m.indexOfSerial("s0"), -1);
    EXPECT_EQ(m.deviceIndexOf(1), 2); // k may equal the chosen count
    EXPECT_EQ(m.deviceIndexOf(2), 0); // beyond it
    EXPECT_EQ(m.deviceIndexOf(32), 0);
    EXPECT_EQ(m.deviceIndexOf(-1), 0);
}

TEST_F(DeviceManagerTest, NoInstrumentMeansDemoMode)
{
    loadWith("{}");
    cDeviceManager m;
    // Demo mode already holds before the first scan.
    EXPECT_TRUE(m.isDemo());
    // The result is 1 although nothing answered, so callers must ask isDemo to tell this from one
    // real instrument.
    EXPECT_EQ(m.scanDevices(false), 1);
    EXPECT_EQ(g_boxes, 0);
    EXPECT_EQ(m.scanDevices(true), 1);
    EXPECT_TRUE(m.isDemo());
    EXPECT_EQ(m.answeringCount(), 0);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_boxTitle, QStringLiteral("Warning"));
    EXPECT_EQ(g_boxText, QStringLiteral("Instrument not found, this program will continue in DEMO mode!"));

    // Counted devices that all stay silent: demo mode as well.
    loadWith(R"({"devices": [{"serial": "X", "infoRefused": true}]})");
    EXPECT_EQ(m.scanDevices(true), 1);
    EXPECT_TRUE(m.isDemo());
    EXPECT_EQ(g_boxes, 2);
}

TEST_F(DeviceManagerTest, RescanSerialsChecksTheRequest)
{
    loadWith(kFourOneSilent);
    cDeviceManager m;
    QStringList none;
    // An empty request accepts whatever answers and fills the list with it.
    EXPECT_TRUE(m.rescanSerials(none));
    EXPECT_EQ(m.serialList(), QStringList({"S0", "S2", "S3"}));
    EXPECT_FALSE(m.isDemo());

    // Two or more requested: only multi-device capable instruments count.
    QStringList pair = {"S3", "S0"};
    EXPECT_TRUE(m.rescanSerials(pair));
    // The list keeps the order of the request, not that of the driver.
    EXPECT_EQ(m.serialList(), pair);
    QStringList withSingle = {"S0", "S2"};
    // S2 is not multi-device capable, so the pair is refused and the former list stays. Alone, as
    // below, S2 is accepted.
    EXPECT_FALSE(m.rescanSerials(withSingle));
    EXPECT_EQ(m.serialList(), pair);
    QStringList one = {"S2"};
    EXPECT_TRUE(m.rescanSerials(one));
    QStringList missing = {"S9"};
    EXPECT_FALSE(m.rescanSerials(missing));
    m.clearSerialList();
    EXPECT_TRUE(m.serialList().isEmpty());

    loadWith("{}");
    EXPECT_FALSE(m.rescanSerials(none));

    QString msg = "x";
    // With no error pending, the caller's text is still cleared.
    EXPECT_FALSE(m.takeStackCheckError(&msg));
    EXPECT_TRUE(msg.isEmpty());
}

quint64 g_avail = 0, g_ws = 0;
bool g_availOk = true;
bool probeAvail(quint64 *b)
{
    *b = g_avail;
    return g_availOk;
}
quint64 probeWs() { return g_ws; }
const cMemManager::Probe kProbe = {&probeAvail, &probeWs};

// Puts the scripted probe in place for one test. The destructor takes it off on every way out,
// which the test with the platform's real figures relies on.
struct ProbeScope {
    ProbeScope() { cMemManager::setProbe(&kProbe); }
    ~ProbeScope() { cMemManager::setProbe(nullptr); }
};

TEST(MemManager, BudgetAndUsedPercentage)
{
    ProbeScope scope;
    g_availOk = true;
    // The budget is 80 percent of the available memory: 1250000 x 0.8 = 1000000 KiB. The working
    // set of 500000 KiB is half of that, which equals the limit of 50 percent and is not yet over
    // it; at 49 it is.
    g_avail = 1250000ull * 1024;
    g_ws = 500000ull * 1024;
    cMemManager m;
    EXPECT_EQ(m.memoryPercent(), 50);
    EXPECT_EQ(m.availableKiB(), 1250000);
    EXPECT_EQ(m.budgetKiB(), 1000000);
    EXPECT_DOUBLE_EQ(m.usedPercent(), 50.0);
    EXPECT_FALSE(m.isFull());
    EXPECT_FALSE(m.isOverBudget());
    m.setMemoryPercent(49);
    EXPECT_TRUE(m.isOverBudget());

    // The working set is read again at every question.
    g_ws = 1000000ull * 1024;
    EXPECT_TRUE(m.isFull());

    // Both ends of 0 to 100 are accepted, and values outside fall back to 50.
    for (auto c : {std::pair<int, int>{100, 100}, {0, 0}, {101, 50}, {-1, 50}}) {
        m.setMemoryPercent(c.first);
        EXPECT_EQ(m.memoryPercent(), c.second) << c.first;
    }
}

TEST(MemManager, FailedQueryMeansNoBudget)
{
    ProbeScope scope;
    // A failed query gives a budget of 0, so even this working set of 1 KiB counts as full.
    g_availOk = false;
    g_ws = 1024;
    cMemManager m;
    EXPECT_EQ(m.refresh(), 0);
    EXPECT_EQ(m.availableKiB(), 0);
    EXPECT_TRUE(m.isFull());
    EXPECT_TRUE(m.isOverBudget());
    g_availOk = true;
}

TEST(MemManager, RealFiguresFromThePlatform)
{
    cMemManager m;
    EXPECT_GT(m.availableKiB(), 0);
    EXPECT_GT(m.workingSetKiB(), 0);
    EXPECT_EQ(m.budgetKiB(), int(m.availableKiB() * 0.8));
    EXPECT_GT(m.usedPercentValue(), 0.0);
    // The percentage is a quotient, so a budget of zero would show up here.
    EXPECT_TRUE(std::isfinite(m.usedPercentValue()));
}

} // namespace
