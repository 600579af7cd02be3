// The capture controller: capture memory, store modes, the capture without a
// device, and the trigger dispatch and setters against the demonstration driver.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaSettingsAccess.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "la/trigger/TrigFamily.h"
#include "sim/core/SimDriverControl.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

class Host : public LaCaptureHost {
public:
    qint64 budgetKiB = 0;
    int maxChannels = 32;
    qint64 memoryBudgetKiB() override { return budgetKiB; }
    void sampleClockDivider(int, qint64, int *maxCh, int *minWidth) override
    {
        *maxCh = maxChannels;
        *minWidth = 16;
    }
};

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(LaCaptureMemory, BufferIsAQuarterOfTheSettingCappedByTheBudget)
{
    const struct { qint64 memMB; qint64 budgetKiB; qint64 want; } cases[] = {
        {1000, 0, 250ll << 20},
        {1000, 100000, qint64(100000 * 1024 * 0.8)},
        {0, 0, 0xFA00000 / 4},   // 0 means the default 250 MB
    };
    for (const auto &c : cases) {
        Host host;
        host.budgetKiB = c.budgetKiB;
        LaCapture cap(&host);
        QSignalSpy mem(&cap, &LaCapture::sig_UpdateMemory);
        cap.setMemorySize(c.memMB << 20);
        EXPECT_EQ(cap.bufferSize(), c.want) << c.memMB << " MB, budget " << c.budgetKiB;
        EXPECT_TRUE(cap.hasCaptureBuffer());
        ASSERT_EQ(mem.count(), 1);
        EXPECT_EQ(mem.at(0).at(0).toString(), laFormatMemory(cap.memorySize()));
    }
}

TEST(LaCaptureMemory, FailedAllocationsHalveDownToOneMiBThenReportZero)
{
    Host host;
    LaCapture cap(&host);
    std::vector<qint64> tried;
    cap.setAllocationFilter([&](qint64 size) {
        tried.push_back(size);
        return size <= (8 << 20);
    });
    cap.setMemorySize(256 << 20);   // 64 MiB asked, 8 MiB taken
    EXPECT_EQ(cap.bufferSize(), 8 << 20);
    EXPECT_EQ(tried, (std::vector<qint64>{64 << 20, 32 << 20, 16 << 20, 8 << 20}));

    tried.clear();
    cap.setAllocationFilter([&](qint64 size) {
        tried.push_back(size);
        return false;
    });
    cap.setMemorySize(16 << 20);
    EXPECT_EQ(tried.back(), 1 << 19);   // the last try is at or below 1 MiB
    EXPECT_EQ(cap.bufferSize(), 0);
    EXPECT_EQ(cap.memorySize(), 0);
    EXPECT_FALSE(cap.hasCaptureBuffer());

    // A capture without a buffer reports progress without dividing by zero and finishes without converting.
    QSignalSpy progress(&cap, &LaCapture::UpdateCaptureProgress);
    cap.startCapture();
    ASSERT_TRUE(progress.wait(10000));   // the first poll (no fixed wait: the machine may be busy)
    for (const QList<QVariant> &a : progress)
        EXPECT_TRUE(std::isfinite(a.at(0).toDouble()));
    progress.clear();
    cap.stopCapture();
    ASSERT_GT(progress.count(), 0);
    EXPECT_EQ(progress.last().at(1).toInt(), int(LaProgressFinished));
}

TEST(LaCaptureModes, OnlyStoreModesZeroAndThreeAreAccepted)
{
    LaCapture cap;
    EXPECT_FALSE(cap.setStoreMode(1));
    EXPECT_FALSE(cap.isLiveMode());
    EXPECT_TRUE(cap.setStoreMode(3));
    EXPECT_TRUE(cap.isLiveMode());
    EXPECT_TRUE(cap.hasCaptureBuffer());
}

TEST(LaCaptureNoDevice, RunsItsTimersAndConvertsNothingWhenStopped)
{
    LaCaptureSession session;
    WFM_LIST &store = *session.store();
    store.resetToRam();
    const quint8 old[2] = {1, 0};
    store.append(5, old, 2);
    LaCapture cap(nullptr, &session);
    cap.setMemorySize(4 << 20);
    QSignalSpy progress(&cap, &LaCapture::UpdateCaptureProgress);
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    EXPECT_TRUE(cap.isRunning());
    ASSERT_TRUE(progress.wait(10000));   // the first poll
    EXPECT_EQ(progress.first().at(1).toInt(), LaProgressDataComplete | kLaProgressInBuffer);
    EXPECT_DOUBLE_EQ(progress.first().at(0).toDouble(), 1.0);
    cap.stopCapture();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(store.count(), 0);   // the buffer held no frames of this capture
    EXPECT_FALSE(cap.hasCaptureBuffer());
}

TEST(LaCaptureNoDevice, CancelledCaptureIsNeverConverted)
{
    LaCapture cap;
    WFM_LIST &store = *cap.store();
    store.resetToRam();
    cap.setMemorySize(4 << 20);
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    cap.cancelCapture(1);
    cap.stopCapture();
    QTest::qWait(300);
    EXPECT_EQ(done.count(), 0);
    EXPECT_FALSE(cap.isConverting());
}

TEST(LaCaptureNoDevice, LivePollEndsTheRecordWhenTheViewIsIdle)
{
    struct LiveHost : Host {
        int stops = 0;
        bool idle = false;
        bool isLiveIdle() override { return idle; }
        void onStopCapture() override { ++stops; }
    } host;
    LaCapture cap(&host);
    cap.setMemorySize(4 << 20);
    ASSERT_TRUE(cap.setStoreMode(3));
    QSignalSpy progress(&cap, &LaCapture::UpdateCaptureProgress);
    cap.startCapture();
    ASSERT_TRUE(progress.wait(2000));
    EXPECT_EQ(progress.last().at(1).toInt(), int(LaProgressLiveRecording));
    EXPECT_EQ(host.stops, 0);
    host.idle = true;
    ASSERT_TRUE(progress.wait(2000));
    EXPECT_EQ(progress.last().at(1).toInt(), int(LaProgressLiveFull));
    EXPECT_EQ(host.stops, 1);
    cap.stopCapture();
    EXPECT_FALSE(cap.isRunning());
}

TEST(LaCaptureLive, ReadCountsFromTheDriverAreKeptWithinTheBlock)
{
    LaCapture cap;
    cap.setMemorySize(4 << 20);
    ASSERT_TRUE(cap.setStoreMode(3));
    int answer = 0;
    cap.setLiveReadFunction([&](uchar *, int size) {
        EXPECT_EQ(size, cap.liveBlockSize());
        return answer;
    });
    std::vector<uchar> block(size_t(cap.liveBlockSize()));
    EXPECT_FALSE(cap.readLiveBlock(block.data()));   // not running yet
    cap.startCapture();
    ASSERT_TRUE(cap.isRunning());
    struct Case {
        int answer;
        bool read;
        int kept;
    } cases[] = {
        {100, true, 100},
        {0, false, 0},
        {-1, false, 0},                                    // a failed read holds no bytes
        {cap.liveBlockSize() + 4096, true, cap.liveBlockSize()}, // never more than the block
        {cap.liveBlockSize(), true, cap.liveBlockSize()},
    };
    for (const Case &c : cases) {
        answer = c.answer;
        EXPECT_EQ(cap.readLiveBlock(block.data()), c.read) << c.answer;
        EXPECT_EQ(cap.lastLiveBlockSize(), c.kept) << c.answer;
    }
    cap.stopCapture();
}

class LaCaptureDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_TRUE(ctl.isLoaded());
        s = std::to_string(slot);
        cap.setVMIndex(slot);
        ctl.clearJournal();
    }
    void TearDown() override { DrvLib::paDisConnectDev(slot, false); }

    uint32_t slot = 32;
    std::string s;
    sim::DriverControl ctl;
    Host host;
    LaCapture cap{&host};
};

TEST_F(LaCaptureDevice, ManualTriggerAsksForNinetyNinePercentAndSendsTheManualForm)
{
    QStringList asked;
    cap.setQuestionHandler([&](const QString &title, const QString &, bool) {
        asked << title;
        return true;
    });
    cap.setInteractive(true);
    ASSERT_TRUE(cap.on_TriggerSetting(1));
    EXPECT_EQ(asked, QStringList{"Manual Trigger"});
    const quint64 position = cap.trigRecord().u64TrigPos;
    EXPECT_EQ(position, 99u);
    const std::vector<sim::SentCommand> sent = ctl.sentCommands();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 256u);
    const quint8 *b = sent[0].bytes.data();
    quint64 w4;
    std::memcpy(&w4, b + 4, 8);
    EXPECT_EQ(w4, quint64(1) << 63);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(b[0x14 + 2 * i] | (b[0x15 + 2 * i] << 8), 1 << i);
    EXPECT_TRUE(std::all_of(b + 0x34, b + 0x74, [](quint8 x) { return x == 0xFF; }));
    EXPECT_EQ(b[0x76], 1);
    EXPECT_EQ(b[0x7A], 0);
    EXPECT_EQ(std::memcmp(cap.trigRecord().basicForm(), b, 256), 0);
    EXPECT_TRUE(contains(ctl.journal(), "paSetTrigIn(" + s + ",0)"));
}

TEST_F(LaCaptureDevice, ExternalTriggerProgramsTheTriggerInput)
{
    ASSERT_TRUE(cap.on_TriggerSetting(7));
    EXPECT_TRUE(contains(ctl.journal(), "paSetTrigIn(" + s + ",1)"));
    EXPECT_EQ(cap.trigBuffer().size(), 256);
    ctl.clearJournal();
    ASSERT_TRUE(cap.on_TriggerSetting(0));
    EXPECT_TRUE(contains(ctl.journal(), "paSetTrigIn(" + s + ",0)"));
}

TEST_F(LaCaptureDevice, TypesWithoutAnEditorRefuseAndKeepTheTrigger)
{
    // I2C as a build without its trigger folder has it.
    const LaTrigFamily *i2c = laTrigFamily(9);
    const LaTrigFamily saved = i2c ? *i2c : LaTrigFamily();
    unregisterLaTrigFamily(9);
    ASSERT_TRUE(cap.on_TriggerSetting(7));
    QSignalSpy refused(&cap, &LaCapture::sig_TriggerRefused);
    for (int type : {3, 9, 17}) {
        ctl.clearJournal();
        EXPECT_FALSE(cap.on_TriggerSetting(type)) << type;
        EXPECT_EQ(cap.trigRecord().i32TrigType, 7);
        EXPECT_TRUE(ctl.sentCommands().empty());
    }
    ASSERT_EQ(refused.count(), 3);
    EXPECT_TRUE(refused.at(1).at(0).toString().contains("I2C"));
    if (saved.trigType)
        registerLaTrigFamily(saved);
}

TEST_F(LaCaptureDevice, SettersProgramAtOnce)
{
    cap.setChannelMode(64);
    EXPECT_TRUE(contains(ctl.journal(), "paSetChWidth(" + s + ",32)"));
    cap.setThreshold(1800, 1);
    EXPECT_TRUE(contains(ctl.journal(), "paSetI2CThreshold(" + s + ",1800)"));

    // Channel mask 0xFF and clock mode 4 in the start sequence.
    cap.setChannelMask(0xFF);
    cap.setClockMode(4);
    cap.setMemorySize(4 << 20);
    ctl.clearJournal();
    cap.startCapture();
    cap.stopCapture();
    const std::vector<std::string> j = ctl.journal();
    EXPECT_TRUE(contains(j, "paSetChMask(" + s + ",255)"));
    EXPECT_TRUE(contains(j, "paSetStateMode(" + s + ",1,1)"));
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    ASSERT_TRUE(done.wait(10000)) << ctl.journalText();
}

namespace {

bool fakeI2cBuilder(const TRIG_RECORD &, FwTrigBuffer *out, QList<int> *used)
{
    *out = FwTrigBuffer(120);
    out->data()[0] = 0x5A;
    *used = {14, 15};
    return true;
}

// A family registered as a folder would register it: work mode, port and builder.
LaTrigFamily fakeI2cFamily(bool onPort)
{
    LaTrigFamily f;
    f.trigType = 9;
    f.name = "I2C";
    f.workMode = 100;
    f.bufferLength = 120;
    f.portMapping = 0;
    f.portChannels = {14, 15};
    f.portSignalNames = QStringList{QStringLiteral("SCL"), QStringLiteral("SDA")};
    f.firstMappedChannel = 14;
    f.usesProtocolPort = onPort ? [](const TRIG_RECORD &) { return true; } : [](const TRIG_RECORD &) { return false; };
    f.buildBuffer = fakeI2cBuilder;
    return f;
}

} // namespace

TEST_F(LaCaptureDevice, ProtocolTriggerTakesItsWorkModeAndPortAndClearsThePortFromTheGlitchFilter)
{
    unregisterLaTrigFamily(9);
    ASSERT_TRUE(registerLaTrigFamily(fakeI2cFamily(true)));
    QSignalSpy port(&cap, &LaCapture::sig_UpdateMappingPort);
    ASSERT_TRUE(cap.on_TriggerSetting(9)) << cap.lastTriggerError().toStdString();
    EXPECT_EQ(cap.workMode(), 100u);
    EXPECT_EQ(cap.portMapping(), 0);
    ASSERT_GT(port.count(), 0);
    EXPECT_EQ(port.last().at(1).toStringList(), (QStringList{"SCL", "SDA"}));
    EXPECT_EQ(port.last().at(2).toInt(), 14);
    const std::vector<std::string> j = ctl.journal();
    EXPECT_TRUE(contains(j, "paSelectProtocolOC(" + s + ",100,200000000,0,0)"));
    EXPECT_TRUE(contains(j, "paEnableExtPin(" + s + ",1)"));
    EXPECT_TRUE(contains(j, "paSetPassCnt(" + s + ",0)"));
    EXPECT_TRUE(contains(j, "paSendCmd(" + s + ",1,120)"));

    quint8 block[16];
    std::memset(block, 0xFF, sizeof block);
    cap.setGlitchFilter(block, 3);
    cap.setMemorySize(4 << 20);
    ctl.clearJournal();
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    EXPECT_EQ(cap.glitchFilterSent()[1], 0x3F);    // channels 14 and 15 cleared in the copy
    EXPECT_EQ(cap.glitchFilterBlock()[1], 0xFF);   // the stored block keeps them
    EXPECT_TRUE(contains(ctl.journal(), "paSetGlitchFilter(" + s + ",1,16,3)"));
    EXPECT_TRUE(contains(ctl.journal(), "paSelectExtPin(" + s + ",0)"));
    cap.stopCapture();
    ASSERT_TRUE(done.wait(10000));
    unregisterLaTrigFamily(9);
}

TEST_F(LaCaptureDevice, APortFamilyOnLaChannelsKeepsThePortOff)
{
    // The port flag follows the record the family built, not the family's mapping code alone.
    unregisterLaTrigFamily(9);
    ASSERT_TRUE(registerLaTrigFamily(fakeI2cFamily(false)));
    QSignalSpy port(&cap, &LaCapture::sig_UpdateMappingPort);
    ASSERT_TRUE(cap.on_TriggerSetting(9)) << cap.lastTriggerError().toStdString();
    EXPECT_EQ(cap.workMode(), 100u);
    ASSERT_GT(port.count(), 0);
    EXPECT_FALSE(port.last().at(0).toBool());
    EXPECT_TRUE(port.last().at(1).toStringList().isEmpty());
    const std::vector<std::string> j = ctl.journal();
    EXPECT_TRUE(contains(j, "paEnableExtPin(" + s + ",0)"));
    EXPECT_FALSE(contains(j, "paEnableExtPin(" + s + ",1)"));

    quint8 block[16];
    std::memset(block, 0xFF, sizeof block);
    cap.setGlitchFilter(block, 3);
    cap.setMemorySize(4 << 20);
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    EXPECT_EQ(cap.glitchFilterSent()[1], 0xFF);   // the LA channels 14 and 15 keep their filter
    cap.stopCapture();
    ASSERT_TRUE(done.wait(10000));
    unregisterLaTrigFamily(9);
}

TEST_F(LaCaptureDevice, ConfigurationDialogRecordRoundTrip)
{
    host.budgetKiB = 8 << 20;
    LaCaptureConfig seen;
    cap.setConfigDialogRunner([&](QWidget *, LaCaptureConfig &c) {
        seen = c;
        c.memorySizeMB = 64;
        c.storeMode = 3;
        c.stopWithTime = true;
        c.stopTimeMs = 1500;
        c.triggerPosition = 10;
        c.portMapping = 2;
        return true;
    });
    QWidget parent;
    QSignalSpy port(&cap, &LaCapture::sig_UpdateMappingPort);
    cap.onMemoryChanged(&parent);
    EXPECT_EQ(seen.memorySizeMB, 250);
    EXPECT_EQ(seen.triggerPosition, 50);
    EXPECT_EQ(seen.freePcMemoryMB, 8 << 10);
    EXPECT_EQ(seen.channelCount, 16);
    EXPECT_TRUE(seen.portMappingAvailable);
    EXPECT_EQ(cap.memorySize(), 64 << 20);
    EXPECT_EQ(cap.bufferSize(), 16 << 20);
    EXPECT_TRUE(cap.isLiveMode());
    EXPECT_EQ(cap.portMapping(), 2);
    ASSERT_EQ(port.count(), 1);
    EXPECT_EQ(port.at(0).at(1).toStringList(), (QStringList{"Tx", "Rx"}));
}

TEST_F(LaCaptureDevice, StoreModeChangedDuringALiveRunNeverOverrunsTheBlockBuffer)
{
    WFM_LIST &store = *cap.store();
    store.resetToRam();
    cap.setMemorySize(4 << 20);   // a 1 MiB capture buffer
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    cap.startCapture();
    ASSERT_TRUE(done.wait(10000));   // the driver keeps this capture's "done" status and offsets
    ASSERT_GT(store.count(), qint64(cap.liveBlockSize() / 4));

    // A live run holds a block of the live block size in place of the capture
    // buffer; the store mode goes back to 0 while it runs.
    ASSERT_TRUE(cap.setStoreMode(3));
    cap.startCapture();
    ASSERT_TRUE(cap.isRunning());
    ASSERT_TRUE(cap.setStoreMode(0));
    // The poll now reads the driver's last capture as done and converts: only
    // the bytes the buffer really holds.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_LE(store.count(), qint64(cap.liveBlockSize() / 4) + 1);

    // The next capture into PC memory gets a whole buffer again.
    ctl.clearJournal();
    cap.startCapture();
    EXPECT_TRUE(contains(ctl.journal(), "paReadThread(" + s + ",1,1048576,1,0)")) << ctl.journalText();
    ASSERT_TRUE(done.wait(10000));
}

TEST_F(LaCaptureDevice, StartWhileConvertingEndsThatConversionBeforeTheBufferIsReused)
{
    WFM_LIST &store = *cap.store();
    store.resetToRam();
    cap.setMemorySize(8 << 20);   // a 2 MiB capture buffer
    QSignalSpy done(&cap, &LaCapture::ClearRunning);
    // A start that comes right after the poll handed the buffer to the
    // conversion (before the conversion's end reached the controller).
    bool restarted = false;
    QObject::connect(&cap, &LaCapture::UpdateCaptureProgress, &cap, [&](double, int flag) {
        if (!restarted && (flag & 0xFFFF) == LaProgressDataComplete && !cap.isRunning()) {
            restarted = true;
            cap.startCapture();
        }
    }, Qt::QueuedConnection);
    cap.startCapture();
    for (int i = 0; i < 200 && done.count() < 2; ++i)
        done.wait(100);
    ASSERT_TRUE(restarted);
    ASSERT_EQ(done.count(), 2) << ctl.journalText();
    EXPECT_FALSE(cap.isRunning());
    EXPECT_GT(store.count(), 1000);   // the second capture, converted from a buffer of its own
}
