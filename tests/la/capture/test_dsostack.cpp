// The capture controller with a stacked oscilloscope of the generic route: a
// capture on the demonstration instrument with a simulated Tektronix reached
// through the stand-in VISA library; the instrument starts once the
// oscilloscope is armed, the channels are read after the instrument is done.

#include "core/device/DrvLib.h"
#include "dso/DsoSessionRunner.h"
#include "dso/DsoSimRig.h"
#include "la/capture/LaCapture.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "sim/core/SimDriverControl.h"
#include "sim/dso/DsoSimServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class DsoHost : public LaCaptureHost {};

class LaDsoStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
        ASSERT_LT(slot, 32u);
        session.store()->resetToRam();
    }
    void TearDown() override
    {
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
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
        o.autoTriggerMs = 0;   // the analyzer's trigger output, at once
        dsotest::SimRig rig(o);
        ASSERT_TRUE(rig.ok);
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
