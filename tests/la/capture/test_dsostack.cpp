// The capture controller with a stacked oscilloscope of the generic route: a
// capture on the demonstration instrument with a simulated Tektronix reached
// through the stand-in VISA library; the instrument starts once the
// oscilloscope is armed, its trigger output completes the oscilloscope's
// acquisition (the driver's control call), the channels are read after the
// instrument is done and channel 1 holds the SCL the instrument recorded.

#include "core/device/DrvLib.h"
#include "dso/DsoSessionRunner.h"
#include "dso/DsoSimRig.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/dso/DsoSimServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class DsoHost : public LaCaptureHost {};

class LaDsoStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        DsoStackV2::setUseV2(true);
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        session.store()->resetToRam();
    }
    void TearDown() override
    {
        ctl.setDsoTriggerHook(nullptr, nullptr);
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
    }
    // The analyzer's trigger output wired to this oscilloscope.
    void wire(dsosim::SimScope *scope)
    {
        ASSERT_TRUE(ctl.setDsoTriggerHook(
            [](void *context, const char *trace) { static_cast<dsosim::SimScope *>(context)->fireTrigger(std::string(trace)); },
            scope));
    }
    static StackDsoSettings tek()
    {
        StackDsoSettings s;
        s.brandId = 8;
        s.connectionKind = 1;
        s.ip[0] = 127;
        s.ip[3] = 1;
        return s;
    }
    // A Tektronix whose every reply comes late, so arming takes a while.
    static dsosim::ScopeOptions slowTek(int autoTriggerMs)
    {
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        o.replyDelayMs = 40;
        o.autoTriggerMs = autoTriggerMs;
        return o;
    }
    static int count(const std::vector<std::string> &j, const std::string &line)
    {
        return int(std::count(j.begin(), j.end(), line));
    }

    uint32_t slot = 32;
    sim::DriverControl ctl;
    LaCaptureSession session;
    DsoHost host;
};

TEST_F(LaDsoStack, TheInstrumentWaitsForTheOscilloscopeToArm)
{
    dsotest::SimRig rig(slowTek(0));
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    LaCapture cap(&host, &session);
    cap.setVMIndex(slot);
    cap.setMemorySize(4 << 20);
    QSignalSpy info(&cap, &LaCapture::sig_UpdateDsoInfo);
    cap.connectStackDso(tek());
    ASSERT_TRUE(info.wait(20000));
    ctl.clearJournal();
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    QElapsedTimer t;
    t.start();
    cap.startCapture();
    auto started = [&]() {
        const auto j = ctl.journal();
        return std::any_of(j.begin(), j.end(), [](const std::string &l) { return l.rfind("paReadThread(", 0) == 0; });
    };
    EXPECT_FALSE(started()) << "not before the oscilloscope is armed";
    while (!started() && t.elapsed() < 20000)
        QTest::qWait(5);
    EXPECT_GE(t.elapsed(), 100) << "on a readiness tick";
    EXPECT_EQ(rig.scope->acquisitionState() == 0, false) << "armed before the instrument started";
    ASSERT_TRUE(finished.wait(30000));
}

// With the manual trigger the instrument runs at once and the oscilloscope
// is set up half a second later, without a trigger source of its own.
TEST_F(LaDsoStack, ManualTriggerNeverWaitsForTheOscilloscope)
{
    dsotest::SimRig rig(slowTek(50));
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    LaCapture cap(&host, &session);
    cap.setVMIndex(slot);
    cap.setMemorySize(4 << 20);
    ASSERT_TRUE(cap.on_TriggerSetting(7));
    QSignalSpy info(&cap, &LaCapture::sig_UpdateDsoInfo);
    cap.connectStackDso(tek());
    ASSERT_TRUE(info.wait(20000));
    ASSERT_TRUE(cap.isDsoStacked());
    ctl.clearJournal();
    rig.scope->clearJournal();
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);
    QElapsedTimer t;
    t.start();
    cap.startCapture();
    const auto j = ctl.journal();
    EXPECT_TRUE(std::any_of(j.begin(), j.end(), [](const std::string &l) { return l.rfind("paReadThread(", 0) == 0; }))
        << "the instrument runs when startCapture returns";
    EXPECT_TRUE(rig.scope->journal().empty()) << "nothing asked of the oscilloscope first";
    const auto armed = [&]() { return count(rig.scope->journal(), "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN") > 0; };
    while (!armed() && t.elapsed() < 20000)
        QTest::qWait(5);
    ASSERT_TRUE(armed());
    EXPECT_GE(t.elapsed(), 500) << "set up half a second after the start";
    const auto sj = rig.scope->journal();
    EXPECT_FALSE(std::any_of(sj.begin(), sj.end(), [](const std::string &l) { return l.find("EDGE:SOURCE") != std::string::npos; }))
        << "no external trigger is configured for the manual trigger";
    ASSERT_TRUE(finished.wait(30000));
}

struct StackCase {
    const char *name;
    int channels;
    int records;
};

TEST_F(LaDsoStack, CaptureReadsTheOscilloscopeAfterTheInstrument)
{
    const StackCase cases[] = {{"four channels", 4, 4}, {"three channels keep the third", 3, 4}};
    for (const StackCase &c : cases) {
        SCOPED_TRACE(c.name);
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        o.channels = c.channels;
        o.recordLength = 3000;
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
        wire(rig.scope.get());
        rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(4 << 20);
        QSignalSpy info(&cap, &LaCapture::sig_UpdateDsoInfo);
        cap.connectStackDso(tek());
        ASSERT_TRUE(info.wait(20000));
        ASSERT_EQ(info.last().at(1).toInt(), c.channels);
        EXPECT_TRUE(info.last().at(0).toString().startsWith(QLatin1String("MDO30")));
        ASSERT_EQ(cap.dsoWaveforms().size(), c.records) << "(channels + 1) / 2 pairs";

        // Connecting again with the same parameters asks the instrument nothing.
        const int idn = count(rig.scope->journal(), "*idn?");
        cap.connectStackDso(tek());
        QTest::qWait(300);
        EXPECT_EQ(count(rig.scope->journal(), "*idn?"), idn);

        QSignalSpy finished(&cap, &LaCapture::ClearRunning);
        cap.startCapture();
        ASSERT_TRUE(finished.wait(30000));
        const auto j = rig.scope->journal();
        EXPECT_EQ(count(j, "ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"), 1) << "armed once";
        EXPECT_GE(count(j, "CURVE?"), c.channels);
        const QVector<DsoStackV2::DsoChannelWaveform> &w = cap.dsoWaveforms();
        for (int i = 0; i < c.records; ++i) {
            if (i < c.channels) {
                EXPECT_EQ(w[i].byteCount, 3000) << i;
                EXPECT_EQ(w[i].brandId, 8);
                EXPECT_GT(w[i].gain, 0);
            } else {
                EXPECT_EQ(w[i].byteCount, 0) << "a slot past the channels stays empty";
            }
        }
        EXPECT_GT(session.store()->count(), 0);
        cap.dropStackDso();
        EXPECT_TRUE(cap.dsoWaveforms().isEmpty());
        EXPECT_FALSE(cap.isDsoStacked());
    }
}

TEST_F(LaDsoStack, TheAnalyzersTriggerCompletesTheAcquisitionWithItsScl)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 200000;   // at the analyzer's 200 MHz, 1 ms around the trigger: the first I2C transaction lies in it
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    LaCapture cap(&host, &session);
    cap.setVMIndex(slot);
    cap.setMemorySize(4 << 20);
    QSignalSpy info(&cap, &LaCapture::sig_UpdateDsoInfo);
    cap.connectStackDso(tek());
    ASSERT_TRUE(info.wait(20000));
    QSignalSpy finished(&cap, &LaCapture::ClearRunning);

    // Not wired: the oscilloscope stays armed, nothing completes it.
    cap.startCapture();
    QElapsedTimer t;
    t.start();
    while (rig.scope->acquisitionState() != 1 && t.elapsed() < 20000)
        QTest::qWait(10);
    ASSERT_EQ(rig.scope->acquisitionState(), 1);
    cap.stopCapture();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_NE(rig.scope->acquisitionState(), 3);

    wire(rig.scope.get());
    finished.clear();
    cap.startCapture();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(rig.scope->acquisitionState(), 3) << "completed by the analyzer's trigger";
    const QVector<DsoStackV2::DsoChannelWaveform> &w = cap.dsoWaveforms();
    ASSERT_GE(w.size(), 4);
    const DsoStackV2::DsoChannelWaveform &scl = w[0];
    ASSERT_EQ(scl.byteCount, 200000);
    ASSERT_EQ(scl.sampleIntervalPs, 5000) << "the oscilloscope samples at the analyzer's rate";
    // The free-running capture triggers at its start (scenario time 0): the
    // record's trigger sample is that instant. The scenario's SCL edges,
    // from an independent cursor, against the record's mid-level crossings.
    sim::TrafficScenario scenario(ctl.seed());
    sim::TransitionCursor cursor(scenario, 0, 1u << sim::channels::I2cScl);
    const qint64 endPs = qint64(scl.byteCount - scl.triggerIndex) * scl.sampleIntervalPs;
    std::vector<qint64> edges;
    while (qint64(cursor.peekTimePs()) < endPs)
        edges.push_back(qint64(cursor.next().timePs));
    ASSERT_GE(edges.size(), 10u) << "the first I2C transaction";
    auto volts = [&](qint64 i) {
        const int code = int(uchar(scl.samples[int(i)])) - 128;   // offset-binary bytes
        return (scl.gain * (code - scl.zeroCode) + scl.offset) / 1000.0;
    };
    std::vector<qint64> crossings;
    for (qint64 i = 1; i < scl.byteCount; ++i)
        if ((volts(i - 1) < 1.65) != (volts(i) < 1.65))
            crossings.push_back((i - scl.triggerIndex) * scl.sampleIntervalPs);
    ASSERT_EQ(crossings.size(), edges.size());
    for (size_t k = 0; k < edges.size(); ++k)
        EXPECT_LE(std::llabs(crossings[k] - edges[k]), scl.sampleIntervalPs) << "edge " << k << " at " << edges[k] << " ps";
    // Before the transaction the bus idles high.
    EXPECT_NEAR(volts(0), 3.3, 0.05);
}

TEST_F(LaDsoStack, RefusedConnectionIsReported)
{
    LaCapture cap(&host, &session);
    QSignalSpy failed(&cap, &LaCapture::sig_DsoConnectFailed);
    QSignalSpy info(&cap, &LaCapture::sig_UpdateDsoInfo);
    StackDsoSettings s = tek();
    s.ip[3] = 2;   // nothing there in the stand-in's table
    cap.connectStackDso(s);
    ASSERT_TRUE(failed.wait(20000));
    EXPECT_EQ(failed.last().at(0).toString(), QStringLiteral("Can not find the DSO"));
    EXPECT_FALSE(cap.isDsoStacked());
    EXPECT_EQ(info.last().at(1).toInt(), 0);
    s.brandId = 9;
    cap.connectStackDso(s);
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(failed.last().at(0).toString(), QStringLiteral("Unsupported DSO brand 9"));
}

} // namespace
