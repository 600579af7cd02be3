// The dedicated LeCroy driver against the simulated LeCroy through the
// stand-in VISA library: open by USB and by TCP/IP, identification (the
// first table row the answer names), arming on EX10, completion from INR,
// the status poll's wait on the worker, the read of every displayed channel
// through the waveform descriptor, the samples in millivolts through the
// adapter and the extents of the drawn samples.

#include "DriverRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/legacy/LegacyDsoAdapter.h"
#include "dso/devices/lecroy/LeCroyDsoDevice.h"
#include "dso/legacy/lecroy/LeCroyDso2.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace DsoStackV2;

namespace {

dsosim::ScopeOptions lecroy(const char *line, int channels, const char *identity = "")
{
    return dsotest::driverScope(dsosim::LeCroy, line, channels, identity);
}

// The failed opens below expect this exact spelling, inst0 part included, in their connect record,
// so changing it here changes what the identification test must compare with.
const QStringList kTcpip = {QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR")};

// Runs the whole capture once per transport. The order carries the test: configure arms,
// fireTrigger moves the simulator on, and the samples are read after poll has reported completion.
TEST(LeCroyDso2, OpensArmsPollsAndReadsTheRamp)
{
    struct Case {
        qint32 kind;
        const char *resource;
    };
    const Case cases[] = {
        {Usb, "USB0::0x05FF::0x1023::LCRY0412N12345::INSTR"},
        {TcpipInstr, "TCPIP0::127.0.0.1::inst0::INSTR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resource);
        dsotest::DriverRig rig(lecroy("WR44XI-A", 4), {QString::fromLatin1(c.resource)});
        ASSERT_TRUE(rig.ok);
        // Held as a shared pointer beside the adapter so that the end of the test can ask the same
        // driver object directly, past the adapter.
        auto driver = std::make_shared<LeCroyDso2>();
        LegacyDsoAdapter adapter(driver, BrandLeCroy);
        ASSERT_TRUE(adapter.connect(dsotest::localParams(BrandLeCroy, c.kind))) << adapter.errorText().toStdString();
        // The answer names WR44XI-A: the first row it contains is WR44XI.
        EXPECT_EQ(adapter.identity(), QStringLiteral("WR44XI"));
        EXPECT_EQ(adapter.channelCount(), 4);

        ASSERT_TRUE(adapter.configure(DsoCaptureSetup()));
        EXPECT_TRUE(rig.journalHas("TRIG_SELECT EDGE,SR,EX10,HT,OFF"));
        EXPECT_TRUE(rig.journalHas("EX10:TRIG_LEVEL 1.4V"));
        EXPECT_TRUE(rig.journalHas("TRIG_MODE SINGLE"));
        // No separate arm call is made: configure alone must have left the simulator waiting for
        // its trigger.
        EXPECT_EQ(rig.scope->acquisitionState(), 1);
        // Armed (INR bit 13) after the poll's wait; not complete.
        if (c.kind == Usb) {
            // The armed poll is timed in the USB case alone, which spares the TCP/IP case the
            // wait. The bound of 1900 ms leaves 100 ms of slack under two seconds, the shortest
            // wait in the pollWaitSeconds cases.
            QElapsedTimer t;
            t.start();
            EXPECT_EQ(adapter.poll(), StateArmed);
            EXPECT_GE(t.elapsed(), 1900);
        }
        rig.scope->fireTrigger();
        EXPECT_EQ(adapter.poll(), StateComplete);

        DsoWaveformSet set;
        ASSERT_TRUE(adapter.readWaveforms(set)) << adapter.errorText().toStdString();
        // The count and the length are asserted, not just expected, because the loops below index
        // the rows and their 2000 bytes directly.
        ASSERT_EQ(set.channelCount, 4);
        ASSERT_EQ(set.bytesPerChannel, 2000);
        // 10000 ps is 10 ns a sample, so 2000 samples span 20 us and trigger index 1000 lies in
        // the middle of the record.
        EXPECT_EQ(set.sampleIntervalPs, 10000);
        EXPECT_EQ(set.triggerIndex, 1000);
        // One code of channel 2 in millivolts is the tolerance. The simulator counts channels from
        // 1 and the set from 0, so row 1 is compared with channel 2.
        const double stepMv = rig.scope->voltsPerCode(2) * 1000.0;
        // Every sample in its place: the block's head is not part of the record.
        for (int i = 0; i < 2000; ++i)
            ASSERT_NEAR(dsotest::drawnMv(set.channels[1], quint8(set.data[1][i])), rig.scope->sampleVolts(2, i) * 1000.0, stepMv) << i;
        // Sixteen spot checks, at 0, 131 and so on up to 1965, are enough here because the loop
        // above has already checked the placement of every sample. Channel 1 gets the tolerance of
        // its own scale.
        for (int i = 0; i < 2000; i += 131)
            EXPECT_NEAR(dsotest::drawnMv(set.channels[0], quint8(set.data[0][i])), rig.scope->sampleVolts(1, i) * 1000.0,
                        rig.scope->voltsPerCode(1) * 1000.0)
                << i;
        // Nothing of the blocks is left for the next answer.
        rig.scope->clearJournal();
        EXPECT_TRUE(driver->checkIdentity());
        // The journal was emptied just before, so this entry comes from checkIdentity and not from
        // the connect.
        EXPECT_TRUE(rig.journalHas("*IDN?"));
        EXPECT_DOUBLE_EQ(driver->channelUserValue(0), 1.5);
    }
}

TEST(LeCroyDso2, GenericAndDedicatedRoutesGiveTheSameRows)
{
    // Both spellings of the address are offered, the inst0 form and the short one, so that the two
    // routes can open the same simulator whichever of them they ask for.
    dsotest::DriverRig rig(lecroy("WR44XI-A", 4), {QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR"), QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    ASSERT_TRUE(rig.ok);
    DsoWaveformSet generic, dedicated;
    LeCroyDsoDevice device;
    ASSERT_TRUE(dsotest::readThrough(device, rig, BrandLeCroy, TcpipInstr, generic)) << device.errorText().toStdString();
    LegacyDsoAdapter adapter(std::make_shared<LeCroyDso2>(), BrandLeCroy);
    ASSERT_TRUE(dsotest::readThrough(adapter, rig, BrandLeCroy, TcpipInstr, dedicated)) << adapter.errorText().toStdString();
    dsotest::expectSameReads(generic, dedicated);
}

TEST(LeCroyDso2, CompletionComesFromInr)
{
    dsotest::DriverRig rig(lecroy("HDO4034", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    LeCroyDso2 d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    StackTriggerRequest r;
    ASSERT_TRUE(d.armForStack(&r));
    // However often it is asked, the acquisition is not complete until the
    // instrument says so.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(d.isCaptureDone()) << i;
    // The trigger is the one thing that changes between the false answers above and the true one
    // below, so a driver that counted its polls or timed out into completion would fail.
    rig.scope->fireTrigger();
    EXPECT_TRUE(d.isCaptureDone());
    // Once seen complete, the poll no longer reports armed.
    EXPECT_EQ(d.pollStatus(), 0);
}

TEST(LeCroyDso2, PollWaitsAndCanBeInterrupted)
{
    struct Case {
        int channels;
        qint64 points;
        qint64 rate;
        int seconds;
    };
    // All four rows fit channels x points / rate with a floor of 2 s: 2 x 1.5e9 / 1e9 gives 3, 1 x
    // 5e9 / 1e9 gives 5, while 4 x 1e7 / 1e9 is 0.04 and is raised to 2. Zero points also end at
    // the floor.
    const Case cases[] = {
        {4, 10000000, 1000000000, 2}, {2, 1500000000, 1000000000, 3}, {4, 0, 5000000000, 2}, {1, 5000000000, 1000000000, 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LeCroyDso2::pollWaitSeconds(c.channels, c.points, c.rate), c.seconds) << c.channels << " " << c.points;

    dsotest::DriverRig rig(lecroy("WR44XI", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    LeCroyDso2 d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    StackTriggerRequest r;
    ASSERT_TRUE(d.armForStack(&r));
    const DsoInterruptPtr session = d.interrupt();
    // The session pointer is captured by value, so the thread holds its own reference. The 100 ms
    // delay lets pollStatus enter its wait before the request arrives.
    std::thread stopper([session] {
        QThread::msleep(100);
        session->request();
    });
    QElapsedTimer t;
    t.start();
    // An interrupted poll answers 0, not armed. The check is not a fatal one: returning here
    // before the join would destroy a joinable std::thread, which terminates the process.
    EXPECT_EQ(d.pollStatus(), 0);
    stopper.join();
    // Half the shortest wait of 2 s, so a poll that sat out its time despite the request fails
    // here.
    EXPECT_LT(t.elapsed(), 1000);
}

TEST(LeCroyDso2, TracesAndHiddenChannels)
{
    dsotest::DriverRig rig(lecroy("WR44XI", 4), kTcpip);
    ASSERT_TRUE(rig.ok);
    std::string reply;
    // The commands go straight into the simulator before the driver opens, which leaves channels 1
    // and 3 displayed. The reply is not looked at.
    rig.scope->handle("C2:TRACE OFF", reply);
    rig.scope->handle("C4:TRACE OFF", reply);
    LeCroyDso2 d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    d.setChannelMask(0);
    // The result tells that the query worked, not that the trace is on: channel 2 is hidden, its
    // bit stays clear, and the empty mask then reads as all four channels.
    EXPECT_TRUE(d.queryTrace(1));
    EXPECT_EQ(d.channelMask(-1), 15u);   // nothing set: all the model's channels
    EXPECT_TRUE(d.queryTrace(0));
    EXPECT_EQ(d.channelMask(-1), 1u);
    ASSERT_TRUE(d.readWaveforms());
    // The read asks about the traces itself and adds channel 3 to the mask: bit 0 for channel 1
    // and bit 2 for channel 3 make 5.
    EXPECT_EQ(d.channelMask(-1), 5u);
    const std::vector<std::string> j = rig.scope->journal();
    EXPECT_NE(std::find(j.begin(), j.end(), "C3:WF? DAT1"), j.end());
    EXPECT_EQ(std::find(j.begin(), j.end(), "C2:WF? DAT1"), j.end());
    EXPECT_EQ(d.channelScale(1), 0.0);

    // Must follow the read and precede channelExtents, as the extents are worked out from the
    // samples and scales just fetched.
    d.computeExtents();
    for (int c : {0, 2}) {
        int max = 0, min = 0;
        d.channelExtents(c, max, min);
        const quint8 *p = reinterpret_cast<const quint8 *>(d.channelSamples(c));
        double lo = 1e300, hi = -1e300;
        for (int i = 0; i < d.pointCount(true); ++i) {
            // Stored bytes are unsigned with 128 as the centre. With an offset of 0, byte 128
            // gives 0 uV and byte 138 gives ten times the scale.
            const double uv = (double(p[i]) - 128.0 - d.channelOffset(c)) * d.channelScale(c);
            lo = std::min(lo, uv);
            hi = std::max(hi, uv);
        }
        // The extents are whole microvolts while the loop works in doubles, hence the tolerance of
        // 1.
        EXPECT_NEAR(max, hi, 1.0) << c;
        EXPECT_NEAR(min, lo, 1.0) << c;
        EXPECT_LT(min, max);
    }
}

TEST(LeCroyDso2, AnswerParsing)
{
    struct Number {
        const char *text;
        qint64 value;
    };
    // The first run of digits counts and ends at the next other character, so x1y2 gives 1. A
    // header such as INR is skipped, and text without digits gives 0.
    const Number numbers[] = {{"8193", 8193}, {"INR 8193\n", 8193}, {"", 0}, {"abc", 0}, {"x1y2", 1}};
    for (const Number &n : numbers)
        EXPECT_EQ(LeCroyDso2::leadingNumber(n.text), n.value) << n.text;

    // ACQ_VERTICAL_OFFSET stands ahead of VERTICAL_OFFSET on purpose: a plain substring search
    // would return 9 instead of -0.25.
    const QByteArray desc = "\"WAVEDESC: \r\nWAVE_ARRAY_COUNT    : 5002\r\nPNTS_PER_SCREEN     : 5000\r\n"
                            "ACQ_VERTICAL_OFFSET : 9\r\nVERTICAL_GAIN       : 7.8125e-05\r\nVERTICAL_OFFSET     : -0.25\r\n"
                            "HORIZ_INTERVAL      : 2e-10\r\nHORIZ_OFFSET        : -5.0e-07\r\n\"";
    struct Key {
        const char *key;
        double value;
    };
    // WAVE_ARRAY is just the beginning of WAVE_ARRAY_COUNT and must give 0, not 5002; a key that
    // is absent, such as NOMINAL_BITS, gives 0 too.
    const Key keys[] = {{"PNTS_PER_SCREEN", 5000},   {"VERTICAL_GAIN", 7.8125e-05}, {"VERTICAL_OFFSET", -0.25},
                        {"HORIZ_INTERVAL", 2e-10},   {"HORIZ_OFFSET", -5e-07},      {"NOMINAL_BITS", 0},
                        {"WAVE_ARRAY", 0}};
    for (const Key &k : keys)
        EXPECT_DOUBLE_EQ(LeCroyDso2::descriptorValue(desc, k.key), k.value) << k.key;
}

TEST(LeCroyDso2, IdentificationAndFailedOpens)
{
    struct Case {
        const char *identity;
        bool opens;
        const char *model;
    };
    const Case cases[] = {
        {"LECROY,WR44XI-A,LCRY0412N12345,6.8.0", true, "WR44XI"},
        {"LECROY,WR204MXI-A,LCRY0412N12345,6.8.0", true, "WR204MXI"},
        {"LECROY,HDO4104-MS,LCRY0412N12345,8.6.1", true, "HDO4104"},
        {"LECROY,WAVERUNNER9404,LCRY0412N12345,9.2.0", true, "WAVERUNNER9404"},
        // The spaced name of other brands is not matched here.
        {"LECROY,WR 44XI,LCRY0412N12345,6.8.0", false, ""},
        {"LECROY,WAVESURFER 3024Z,LCRY3604N12345,8.6.1", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity);
        // The simulated model stays WR44XI throughout while the identity text varies, so the
        // expected name can come from the answer alone.
        dsotest::DriverRig rig(lecroy("WR44XI", 4, c.identity), kTcpip);
        ASSERT_TRUE(rig.ok);
        LeCroyDso2 d;
        EXPECT_EQ(d.open(QStringLiteral("127.0.0.1"), StackTcpip), c.opens);
        QString name;
        d.modelName(name);
        EXPECT_EQ(name, QString::fromLatin1(c.model));
        if (!c.opens) {
            EXPECT_EQ(d.lastError(), 1);
            // Asserted because the next checks read record 0. A refused instrument still leaves a
            // record with the resource tried and the reason.
            ASSERT_EQ(d.connectRecords().size(), 1);
            EXPECT_EQ(d.connectRecords().at(0).resource, QStringLiteral("TCPIP0::127.0.0.1::inst0::INSTR"));
            EXPECT_EQ(d.connectRecords().at(0).status, kStatusNotSupportedDevice);
        }
    }
    LeCroyDso2 any;
    // Without an address this driver fails at once and tries no resource, so no record is left.
    EXPECT_FALSE(any.openAny());
    EXPECT_TRUE(any.connectRecords().isEmpty());
}

TEST(LeCroyDso2, BadBlocksEndTheRead)
{
    for (int fault = 0; fault < 2; ++fault) {
        SCOPED_TRACE(fault ? "block shorter than it says" : "length digit 0");
        dsosim::ScopeOptions o = lecroy("WR44XI", 4);
        // Exactly one fault is set in each pass, so a failure can be told apart by the trace text.
        o.badHashDigit = fault == 0;
        o.truncateBlock = fault == 1;
        dsotest::DriverRig rig(o, kTcpip);
        ASSERT_TRUE(rig.ok);
        LeCroyDso2 d;
        ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
        // Started after the open, so the limit covers the read alone: a short block must end in a
        // failure and not in an endless wait for the missing bytes.
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(d.readWaveforms());
        EXPECT_LT(t.elapsed(), 5000);
    }
}

TEST(LeCroyDso2, ChannelCommands)
{
    dsotest::DriverRig rig(lecroy("WR62XI", 2), kTcpip);
    ASSERT_TRUE(rig.ok);
    LeCroyDso2 d;
    ASSERT_TRUE(dsotest::DriverRig::openLocal(d));
    EXPECT_EQ(d.channelCount(), 2);
    // Driver channels count from 0 and the instrument's from 1, so index 1 becomes C2.
    EXPECT_TRUE(d.setCoupling(1, true));
    EXPECT_TRUE(rig.journalHas("C2:COUPLING A1M"));
    EXPECT_TRUE(d.setBandwidthLimit(0, true));
    EXPECT_TRUE(rig.journalHas("BANDWIDTH_LIMIT C1,ON"));
    // Index 2 is one past the last channel of this two-channel model and is refused.
    EXPECT_FALSE(d.setBandwidthLimit(2, true));
    double pos = 12.5;
    EXPECT_TRUE(d.setTriggerPosition(pos));
    EXPECT_TRUE(rig.journalHas("TRIG_DELAY 12.5PCT"));
    EXPECT_DOUBLE_EQ(d.triggerPosition(), 12.5);
    EXPECT_TRUE(d.stop());
    EXPECT_TRUE(rig.journalHas("STOP"));
    EXPECT_EQ(d.probeFactor(0, true), 10);
    EXPECT_TRUE(d.setSampleType(1));
    EXPECT_FALSE(d.setSampleType(0));
}

TEST(LeCroyDso2, ModelTable)
{
    const DsoModelRecord *t = lecroyDsoModels();
    // The count leaves out the closing End row, which therefore sits at index 107.
    EXPECT_EQ(dsoModelCount(t), 107);
    EXPECT_STREQ(t[107].name, "End");
    // The order of the rows matters: WR44XI stands before WR44XI-A, and since the first row
    // contained in the answer wins, an instrument answering WR44XI-A is named WR44XI.
    EXPECT_STREQ(t[0].name, "WR44XI");
    EXPECT_STREQ(t[17].name, "WR44XI-A");
    EXPECT_EQ(findDsoModel(t, QStringLiteral("WR44XI"))->bandwidth, 400000000LL);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("WAVERUNNER9404"))->bandwidth, 4000000000LL);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("SDA845ZI-A"))->maxPoints, 96000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("WS42XS-A"))->channels, 2);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("WP954"))->maxPoints, 250000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("HDO6104-MS"))->maxPoints, 50000000);
    EXPECT_EQ(findDsoModel(t, QStringLiteral("WR6030A"))->maxSampleRate, 2500000000LL);
    for (int i = 0; i < 107; ++i) {
        EXPECT_EQ(t[i].word4, 1) << t[i].name;
        EXPECT_EQ(t[i].word7, 5) << t[i].name;
    }
}

} // namespace
