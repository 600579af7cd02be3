// The driver binding against the real demonstration driver library (and the
// reduced fallback library) built beside the tests.

#include "core/device/DrvLib.h"
#include "widgets/GuiHelpers.h"
#include "core/logging/cSystemLog.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

QString g_boxText;
QMessageBox::Icon g_boxIcon = QMessageBox::NoIcon;
int recordBox(QMessageBox *box)
{
    g_boxText = box->text();
    g_boxIcon = box->icon();
    return QMessageBox::Ok;
}

const char *kTwoDevices = R"({"devices": [
    {"model": 131, "serial": "PL16A0001", "usbSpeed": 2, "ports": 1, "multi": 1},
    {"model": 232, "serial": "PL32B0002", "usbSpeed": 3, "ports": 0, "multi": 0}]})";

class DrvLibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        log.reset(new cSystemLog(folder.systemLogFile()));
        setSystemLog(log.get());
        setMessageBoxResponder(&recordBox);
        g_boxText.clear();
        DrvLib::setLibraryFolder(QString());
        DrvLib::setDeviceFamily(0);
        ctl.clearSettings();
        ctl.clearJournal();
    }
    void TearDown() override
    {
        for (uint32_t s = 0; s < 32; ++s)
            if (DrvLib::isSlotInUse(s))
                DrvLib::paDisConnectDev(s, false);
        DrvLib::unload();
        DrvLib::setLibraryFolder(QString());
        ctl.clearSettings();
        setMessageBoxResponder(nullptr);
        setSystemLog(nullptr);
    }

    // The system-log messages, without their time stamps.
    QStringList logLines() const
    {
        QStringList out;
        const QString text = QString::fromUtf8(testenv::readFile(folder.systemLogFile()));
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            int i = line.indexOf(QLatin1String("] "));
            out << (i >= 0 ? line.mid(i + 2) : line);
        }
        return out;
    }
    // The binding's own lines (the driver's asynchronous lines filtered out).
    QStringList bindingLines() const
    {
        QStringList out;
        for (const QString &l : logLines())
            if (!l.contains(QLatin1String("driver ready")) && !l.contains(QLatin1String("connected on slot"))
                && !l.contains(QLatin1String("running on slot")))
                out << l;
        return out;
    }
    static bool contains(const std::vector<std::string> &v, const std::string &s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    static long indexOf(const std::vector<std::string> &v, const std::string &s)
    {
        auto it = std::find(v.begin(), v.end(), s);
        return it == v.end() ? -1 : long(it - v.begin());
    }

    testenv::ScopedTestFolder folder;
    std::unique_ptr<cSystemLog> log;
    sim::DriverControl ctl;
};

TEST_F(DrvLibTest, LoadsTheFirstLibraryInOrderAndFindsNoDevice)
{
    ASSERT_TRUE(DrvLib::load());
    EXPECT_TRUE(DrvLib::isLoaded());
    EXPECT_FALSE(DrvLib::loadedFallback());
    EXPECT_EQ(DrvLib::deviceCount(), 0);

    auto j = ctl.journal();
    std::vector<std::string> order = {"paSetSystemLogCallback(1)", "Init(0)", "paViewerMode(0)", "paInitExt(0)",
                                      "paDevQueryCnt()"};
    long last = -1;
    for (const std::string &call : order) {
        long at = indexOf(j, call);
        ASSERT_GT(at, last) << call;
        last = at;
    }
    EXPECT_EQ(bindingLines(), QStringList({"Loading device driver library", "Device driver library loaded",
                                           "Preparing device manager", "Applying viewer mode setting",
                                           "Scanning for connected devices"}));

    // A second load with the library present returns at once.
    ctl.clearJournal();
    EXPECT_TRUE(DrvLib::load());
    EXPECT_TRUE(ctl.journal().empty());

    DrvLib::unload();
    EXPECT_FALSE(DrvLib::isLoaded());
    j = ctl.journal();
    ASSERT_TRUE(contains(j, "paClose()"));
    EXPECT_GT(indexOf(j, "Close()"), indexOf(j, "paClose()"));
}

TEST_F(DrvLibTest, TheDriversOwnLogLinesReachTheSystemLogFromItsThread)
{
    ASSERT_TRUE(DrvLib::load());
    // The driver delivers its line from a thread of its own; unload waits for it.
    DrvLib::unload();
    EXPECT_TRUE(logLines().contains(QStringLiteral("Demonstration instrument driver ready")));
}

TEST_F(DrvLibTest, ScansConnectsSetsUpAndReleasesEveryDevice)
{
    ASSERT_TRUE(ctl.setSettingsJson(kTwoDevices));
    ASSERT_TRUE(DrvLib::load());
    EXPECT_EQ(DrvLib::deviceCount(), 2);
    EXPECT_EQ(DrvLib::deviceFamily(), 0);
    EXPECT_EQ(DrvLib::defaultProtocolId(), 0x110041Au);
    for (uint32_t s = 0; s < 32; ++s)
        EXPECT_FALSE(DrvLib::isSlotInUse(s));

    QStringList perDevice;
    for (int k = 0; k < 2; ++k)
        perDevice << "Attempting to connect and initialize a device" << QString("Requesting device slot for device %1").arg(k)
                  << QString("Device %1 connected successfully").arg(k) << "Device connected, applying default settings"
                  << "Device setup complete" << "Device disconnected after setup";
    EXPECT_EQ(bindingLines(), QStringList({"Loading device driver library", "Device driver library loaded",
                                           "Preparing device manager", "Applying viewer mode setting",
                                           "Scanning for connected devices", "Detected device model",
                                           "Preparing to initialize detected devices"})
                                  + perDevice);

    auto j = ctl.journal();
    std::vector<std::string> setup = {"paConnectDev(0,0,0)",      "paSetWatchDog(0,0)",        "paSelectProtocol(0,17826842)",
                                      "paSetLAThreshold(0,3300)", "paSetI2CThreshold(0,3300)", "paDisConnectDev(0,0)",
                                      "paConnectDev(0,1,0)"};
    long last = -1;
    for (const std::string &call : setup) {
        long at = indexOf(j, call);
        ASSERT_GT(at, last) << call;
        last = at;
    }
}

TEST_F(DrvLibTest, FallbackLibraryWithoutInitScanOrMostEntryPoints)
{
    DrvLib::setLibraryFolder(QDir(sim::programFolder()).filePath("simtest"));
    sim::DriverControl fallback(QStringLiteral("simtest/ViZEVavE64"));
    ASSERT_TRUE(fallback.isLoaded()) << fallback.errorString().toStdString();
    fallback.clearJournal();

    ASSERT_TRUE(DrvLib::load());
    EXPECT_TRUE(DrvLib::loadedFallback());
    auto j = fallback.journal();
    EXPECT_EQ(j, std::vector<std::string>({"paSetSystemLogCallback(1)"})); // no Init, no scan without paInit
    EXPECT_EQ(bindingLines(), QStringList({"Loading device driver library", "Device driver library loaded",
                                           "Preparing device manager"}));
    EXPECT_TRUE(logLines().contains("Fallback driver ready"));

    // Wrappers of missing entry points answer 0 / false and touch nothing.
    int32_t value = 77;
    EXPECT_FALSE(DrvLib::paGetInfo(0, 6, &value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(DrvLib::paIsConnectDev(0), 0);
    EXPECT_EQ(DrvLib::laRead(0, &value, 4), 0);
    unsigned char *block = reinterpret_cast<unsigned char *>(&value);
    EXPECT_FALSE(DrvLib::paReadQueueData(0, &block, &value));
    EXPECT_TRUE(DrvLib::CheckID(12345));
    EXPECT_FALSE(DrvLib::paSelectProtocol(0, 100));
    EXPECT_EQ(DrvLib::countDevicesWithDemo(), 0);
    uint32_t slot = 32;
    EXPECT_FALSE(DrvLib::connectDevice(&slot, -131, 131, 0));
    EXPECT_EQ(slot, 32u);
    EXPECT_TRUE(bindingLines().contains("Failed to start demo mode: driver not ready"));

    fallback.clearJournal();
    DrvLib::unload();
    EXPECT_EQ(fallback.journal(), std::vector<std::string>({"paClose()"}));
}

TEST_F(DrvLibTest, NeitherLibraryShowsTheMessageAndFails)
{
    QTemporaryDir empty;
    DrvLib::setLibraryFolder(empty.path());
    EXPECT_FALSE(DrvLib::load());
    EXPECT_FALSE(DrvLib::isLoaded());
    EXPECT_EQ(g_boxText, QStringLiteral("The Program can't start because ViZEVavE64 is missing from your computer. "
                                        "Try reinstalling the program to fix this problem."));
    EXPECT_EQ(g_boxIcon, QMessageBox::Critical);
    EXPECT_EQ(bindingLines(), QStringList({"Loading device driver library"}));
}

TEST_F(DrvLibTest, ThirtyTwoConnectionsAndNoMore)
{
    ASSERT_TRUE(DrvLib::load());
    for (uint32_t i = 0; i < 32; ++i) {
        uint32_t slot = 32;
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0)) << i;
        EXPECT_EQ(slot, i);
        EXPECT_TRUE(DrvLib::isSlotInUse(i));
    }
    uint32_t slot = 32;
    EXPECT_FALSE(DrvLib::connectDevice(&slot, -131, 131, 0));
    EXPECT_EQ(slot, 32u);
    EXPECT_EQ(bindingLines().last(), QStringLiteral("Unable to connect: too many devices already connected"));
    EXPECT_TRUE(bindingLines().contains("Demo mode started for model 131"));

    // Freeing one slot makes exactly that slot available again.
    EXPECT_TRUE(DrvLib::paDisConnectDev(7, true));
    EXPECT_FALSE(DrvLib::isSlotInUse(7));
    EXPECT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    EXPECT_EQ(slot, 7u);
    EXPECT_FALSE(DrvLib::paDisConnectDev(32, false));
}

TEST_F(DrvLibTest, FailedConnectionsFreeTheSlot)
{
    ASSERT_TRUE(ctl.setSettingsJson(R"({"devices": [{"model": 131, "serial": "A", "refuseConnect": true}]})"));
    ASSERT_TRUE(DrvLib::load());
    struct Case {
        int32_t index, model;
        const char *line;
    } cases[] = {
        {0, 131, "Failed to connect to device 0"},
        {5, 131, "Failed to connect to device 5"},
        {-999, 999, "Failed to start demo mode for model 999"},
    };
    for (const Case &c : cases) {
        uint32_t slot = 32;
        EXPECT_FALSE(DrvLib::connectDevice(&slot, c.index, c.model, 0)) << c.line;
        EXPECT_EQ(slot, 32u);
        EXPECT_FALSE(DrvLib::isSlotInUse(0));
        EXPECT_EQ(bindingLines().last(), QString::fromLatin1(c.line));
    }
}

TEST_F(DrvLibTest, DemoModelsFollowTheRealDevices)
{
    ASSERT_TRUE(ctl.setSettingsJson(kTwoDevices));
    ASSERT_TRUE(DrvLib::load());
    EXPECT_EQ(DrvLib::countDevicesWithDemo(), 5);
    EXPECT_EQ(DrvLib::demoModelCount(), 3);
    EXPECT_EQ(DrvLib::deviceCount(), 2);

    struct Row {
        const char *name, *serial;
        int index, model, usb, figure, multi;
    } rows[] = {
        {"PL-2016", "PL16A0001", 0, 131, 2, 1, 1},   {"PL-3032", "PL32B0002", 1, 232, 3, 0, 0},
        {"PL-2016", "", -131, 131, 0, 0, 0},          {"PL-2032", "", -132, 132, 0, 0, 0},
        {"PL-3016", "", -231, 231, 0, 0, 0},
    };
    for (int i = 0; i < 5; ++i) {
        DevModelInfo r;
        r.clear();
        ASSERT_TRUE(DrvLib::deviceInfo(i, &r, 0)) << i;
        EXPECT_STREQ(r.szModelName, rows[i].name) << i;
        EXPECT_STREQ(r.szSerial, rows[i].serial) << i;
        EXPECT_EQ(r.iDevIndex, rows[i].index) << i;
        EXPECT_EQ(r.iModelCode, rows[i].model) << i;
        EXPECT_EQ(r.iUsbSpeed, rows[i].usb) << i;
        if (i < 2) {
            EXPECT_EQ(r.iDevFigure, rows[i].figure) << i;
            EXPECT_EQ(r.iMultiDevice, rows[i].multi) << i;
        }
    }
    DevModelInfo r;
    EXPECT_FALSE(DrvLib::deviceInfo(5, &r, 0));
    EXPECT_FALSE(DrvLib::deviceInfo(-1, &r, 0));

    DevModelInfo first;
    EXPECT_EQ(DrvLib::firstDeviceInfo(2, &first), 0);
    EXPECT_STREQ(first.szSerial, "PL16A0001");
    EXPECT_EQ(DrvLib::firstDeviceInfo(0, &first), -1);
    EXPECT_EQ(first.szModelName[0], '\0'); // zeroed before the search
}

TEST_F(DrvLibTest, ModelFamilyTable)
{
    struct Case {
        uint32_t model;
        bool match;
        int family;
        uint32_t protocol;
    } cases[] = {
        {350, true, 3, 1302},   {99, false, -1, 0x110041A}, {600, true, 11, 100},     {0xFFFFFFFF, true, 11, 100},
        {400, true, 4, 100},    {300, true, 3, 1302},       {270, true, 2, 0x110041A}, {269, true, 1, 0x110041A},
        {100, true, 0, 0x110041A},
    };
    for (const Case &c : cases) {
        int family = -1;
        uint32_t protocol = 0;
        EXPECT_EQ(DrvLib::lookupModelFamily(c.model, &family, &protocol), c.match) << c.model;
        EXPECT_EQ(family, c.family) << c.model;
        EXPECT_EQ(protocol, c.protocol) << c.model;
    }
}

TEST_F(DrvLibTest, FamilyThreeProtocolRemapping)
{
    struct Case {
        int32_t id, family, sent;
    } cases[] = {
        {1299, 3, 2299}, {100, 3, 1100},    {1300, 3, 1300},    {6000, 3, 5000},
        {6999, 3, 5999}, {7000, 3, 7000},   {0x02110005, 3, 0x02110005}, {0x02100005, 3, 0x03100005},
        {0x03100007, 3, 0x03100007}, {1299, 0, 1299}, {6000, 2, 6000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DrvLib::remapProtocolId(c.id, c.family), c.sent) << c.id << " family " << c.family;

    // Both selection wrappers send the remapped id after switching the watchdog off.
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 3));
    DrvLib::setDeviceFamily(3);
    ctl.clearJournal();
    EXPECT_TRUE(DrvLib::paSelectProtocol(slot, 100));
    DrvLib::paSelectProtocolOC(slot, 101, 200000000, false, false);
    auto j = ctl.journal();
    EXPECT_EQ(j, std::vector<std::string>({"paSetWatchDog(0,0)", "paSelectProtocol(0,1100)", "paSetWatchDog(0,0)",
                                           "paSelectProtocolOC(0,1101,200000000,0,0)"}));
}

TEST_F(DrvLibTest, ExternalPinKindsAreMapped)
{
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    ctl.clearJournal();
    for (int kind : {1, 2, 3, 4, 0, 5, -1})
        DrvLib::paSelectExtPin(slot, kind);
    EXPECT_EQ(ctl.journal(), std::vector<std::string>({"paSelectExtPin(0,1)", "paSelectExtPin(0,2)", "paSelectExtPin(0,3)",
                                                       "paSelectExtPin(0,3)", "paSelectExtPin(0,0)", "paSelectExtPin(0,0)",
                                                       "paSelectExtPin(0,0)"}));
}

TEST_F(DrvLibTest, ALostDeviceIsSeenByIsConnectDev)
{
    ASSERT_TRUE(ctl.setSettingsJson(
        R"({"devices": [{"model": 131, "serial": "L1", "lostAfterMs": 1000, "lostStatus": -4}]})"));
    ASSERT_TRUE(DrvLib::load());
    uint32_t real = 32, demo = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&real, 0, 131, 0));
    ASSERT_TRUE(DrvLib::connectDevice(&demo, -131, 131, 0));
    EXPECT_GE(DrvLib::paIsConnectDev(real), 0);
    EXPECT_GE(DrvLib::paIsConnectDev(demo), 0);
    EXPECT_TRUE(DrvLib::paIsDevUsed(0));

    // Lost after a second; polled like the program does.
    const auto start = std::chrono::steady_clock::now();
    while (DrvLib::paIsConnectDev(real) >= 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DrvLib::paIsConnectDev(real), -4);
    EXPECT_GE(DrvLib::paIsConnectDev(demo), 0);

    // A fault injected in the middle of a run.
    ASSERT_TRUE(ctl.setConnectStatus(demo, -1));
    EXPECT_EQ(DrvLib::paIsConnectDev(demo), -1);
    EXPECT_TRUE(DrvLib::paDisConnectDev(demo, true));
    EXPECT_EQ(DrvLib::paIsConnectDev(demo), -1);
}

TEST_F(DrvLibTest, AReloadNeverHandsOutASlotAPageStillHolds)
{
    ASSERT_TRUE(DrvLib::load());
    uint32_t pageA = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&pageA, -131, 131, 0));
    ASSERT_EQ(pageA, 0u);

    DrvLib::unload();
    ASSERT_TRUE(DrvLib::load());
    EXPECT_TRUE(DrvLib::isSlotInUse(0));

    uint32_t pageB = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&pageB, -132, 132, 0));
    EXPECT_EQ(pageB, 1u);
    // Page A reconnects with the slot it holds and keeps it.
    ASSERT_TRUE(DrvLib::connectDevice(&pageA, -131, 131, 0));
    EXPECT_EQ(pageA, 0u);
    EXPECT_GE(DrvLib::paIsConnectDev(0), 0);
    EXPECT_FALSE(DrvLib::isSlotInUse(2));
}

TEST_F(DrvLibTest, UnloadWaitsForAWorkerHoldingTheBinding)
{
    ASSERT_TRUE(DrvLib::load());
    std::atomic<bool> holding{false}, released{false};
    std::thread worker([&] {
        DrvLib::UseGuard guard;
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(DrvLib::isLoaded()); // the library stays while the guard is held
        released = true;
    });
    while (!holding)
        std::this_thread::yield();
    DrvLib::unload();
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(DrvLib::isLoaded());
    worker.join();
}

TEST_F(DrvLibTest, LogCallbackWritesTheTextOnly)
{
    DrvLib::systemLogCallback(3, "driver says \xc3\xa4", 1234);
    DrvLib::systemLogCallback(3, nullptr, 1);
    EXPECT_EQ(logLines(), QStringList({QString::fromUtf8("driver says \xc3\xa4")}));
    setSystemLog(nullptr);
    DrvLib::systemLogCallback(3, "nobody listens", 1); // no log: nothing happens
}

} // namespace
