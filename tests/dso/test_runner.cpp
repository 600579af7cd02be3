// The session on its worker thread: requests return at once and run in
// order; an interrupt ends a call that waits inside the transport long
// before its time-out.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/DsoRecords.h"
#include "dso/DsoSessionRunner.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

DsoConnectParams lan()
{
    DsoConnectParams p;
    p.brandId = BrandTektronix;
    p.resource.kind = TcpipInstr;
    p.resource.ip[0] = 127;
    p.resource.ip[3] = 1;
    return p;
}

class Runner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        DsoStackV2::setUseV2(true);
    }
};

TEST_F(Runner, SlowInstrumentDoesNotBlockTheCaller)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 500;
    o.replyDelayMs = 30;
    o.autoTriggerMs = 0;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    DsoSessionRunner runner;
    QElapsedTimer t;
    t.start();
    runner.connectDevice(lan());
    runner.setupCapture(DsoCaptureSetup());
    runner.pollCapture(false);
    runner.readWaveform(4);
    EXPECT_LT(t.elapsed(), 50) << "requests are queued, not run on the caller's thread";
    EXPECT_TRUE(runner.isBusy());
    ASSERT_TRUE(runner.waitIdle(30000));
    const DsoSessionSnapshot s = runner.snapshot();
    EXPECT_TRUE(s.open);
    EXPECT_EQ(s.channelCount, 4);
    EXPECT_EQ(s.state, StateComplete);
    EXPECT_TRUE(s.lastOk);
    const QVector<DsoChannelWaveform> rec = runner.takeRecords();
    ASSERT_EQ(rec.size(), 4);
    EXPECT_EQ(rec[1].byteCount, 500);
    EXPECT_TRUE(runner.takeRecords().isEmpty());
}

TEST_F(Runner, InterruptEndsAStuckCall)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.silentQuery = "ACQUIRE:STATE?";   // the state query is never answered
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    DsoSessionRunner runner;
    runner.connectDevice(lan());
    runner.setupCapture(DsoCaptureSetup());
    ASSERT_TRUE(runner.waitIdle(20000));
    ASSERT_EQ(runner.snapshot().state, StateArmed);
    // The moment the stuck poll gives up, taken on the worker itself.
    QElapsedTimer t;
    std::atomic<qint64> pollEndedMs{-1};
    QObject::connect(&runner, &DsoSessionRunner::requestFinished, &runner, [&](int kind, bool) {
        if (kind == DsoSessionRunner::Poll)
            pollEndedMs = t.elapsed();
    }, Qt::DirectConnection);
    runner.pollCapture(false);
    QThread::msleep(300);
    EXPECT_TRUE(runner.isBusy()) << "the poll waits for its reply";
    EXPECT_TRUE(DsoActivity::instance().isBusy());
    t.start();
    runner.cancel();
    ASSERT_TRUE(runner.waitIdle(3000));
    ASSERT_GE(pollEndedMs.load(), 0);
    // The transport waits in slices of 100 ms and looks at the flag after
    // each; the rest is the sanitizers' overhead.
    EXPECT_LT(pollEndedMs.load(), 250) << "the waiting call ends within its read slice, not at the 5 s time-out";
    EXPECT_TRUE(runner.interrupt()->isSet());
}

TEST_F(Runner, RequestsRunInOrder)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 200;
    o.replyDelayMs = 5;
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    std::vector<int> kinds;
    std::mutex kindsMutex;
    DsoSessionRunner runner;
    QObject::connect(&runner, &DsoSessionRunner::requestFinished, &runner, [&](int kind, bool) {
        std::lock_guard<std::mutex> lock(kindsMutex);
        kinds.push_back(kind);
    }, Qt::DirectConnection);
    runner.connectDevice(lan());
    runner.setupCapture(DsoCaptureSetup());
    runner.stopDevice();
    runner.disconnectDevice();
    EXPECT_FALSE(runner.waitIdle(0)) << "nothing has run yet";
    ASSERT_TRUE(runner.waitIdle(20000));
    {
        std::lock_guard<std::mutex> lock(kindsMutex);
        const std::vector<int> expected{DsoSessionRunner::Connect, DsoSessionRunner::Setup, DsoSessionRunner::Stop,
                                        DsoSessionRunner::Disconnect};
        EXPECT_EQ(kinds, expected);
    }
    // The simulator journals what it has taken off the wire, a moment after
    // the write returned here.
    const std::string stop("ACQUIRE:STATE STOP");
    QElapsedTimer t;
    t.start();
    std::vector<std::string> j = rig.scope->journal();
    while (std::find(j.begin(), j.end(), stop) == j.end() && t.elapsed() < 5000) {
        QThread::msleep(5);
        j = rig.scope->journal();
    }
    const auto armed = std::find(j.begin(), j.end(), std::string("ACQUIRE:STOPAFTER SEQUENCE;STATE STOP;STATE RUN"));
    const auto stopped = std::find(j.begin(), j.end(), stop);
    ASSERT_NE(stopped, j.end()) << "the stop reached the instrument";
    EXPECT_LT(armed, stopped) << "after the set-up that armed it";
    EXPECT_FALSE(runner.snapshot().open);
}

// Two pages' sessions side by side: what one does (a Stop, its worker
// ending) interrupts only itself. The other one's poll still waits for its
// own trigger, and its read still gets every channel.
TEST_F(Runner, OneSessionsInterruptLeavesAnotherAlone)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 500;
    dsotest::SimRig first(o);
    dsotest::SimRig second(o);
    ASSERT_TRUE(first.ok && second.ok);
    first.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    first.appendTable(QStringLiteral("TCPIP::127.0.0.2::INSTR framed:127.0.0.1:%1\n").arg(second.server->port()));
    DsoConnectParams other = lan();
    other.resource.ip[3] = 2;

    DsoSessionRunner stacked;
    stacked.connectDevice(lan());
    stacked.setupCapture(DsoCaptureSetup());
    ASSERT_TRUE(stacked.waitIdle(20000));
    ASSERT_EQ(stacked.snapshot().state, StateArmed);
    {
        DsoSessionRunner page2;
        page2.connectDevice(other);
        ASSERT_TRUE(page2.waitIdle(20000));
        ASSERT_TRUE(page2.snapshot().open);
        page2.cancel();
        ASSERT_TRUE(page2.waitIdle(20000));
    }
    stacked.pollCapture(false);
    ASSERT_TRUE(stacked.waitIdle(20000));
    EXPECT_EQ(stacked.snapshot().state, StateArmed) << "still waiting for its own trigger";
    first.scope->fireTrigger();
    for (int i = 0; i < 200 && stacked.snapshot().state != StateComplete; ++i) {
        stacked.pollCapture(false);
        ASSERT_TRUE(stacked.waitIdle(20000));
    }
    ASSERT_EQ(stacked.snapshot().state, StateComplete);
    stacked.readWaveform(4);
    ASSERT_TRUE(stacked.waitIdle(20000));
    EXPECT_TRUE(stacked.snapshot().lastOk) << "its reads are not refused";
    const QVector<DsoChannelWaveform> records = stacked.takeRecords();
    ASSERT_EQ(records.size(), 4);
    for (const DsoChannelWaveform &r : records)
        EXPECT_EQ(r.byteCount, 500);
}

// A connect runs on the route chosen when it was asked for, whatever the
// route is by the time the worker gets to it.
TEST_F(Runner, AConnectKeepsTheRouteItWasAskedOn)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.recordLength = 500;
    o.replyDelayMs = 20;
    o.identity = "TEKTRONIX,MDO3024,C012345,CF:91.1CT FV:v1.26";
    dsotest::SimRig rig(o);
    ASSERT_TRUE(rig.ok);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR"), QStringLiteral("TCPIP::127.0.0.1::inst0::INSTR")});
    DsoSessionRunner runner;
    runner.connectDevice(lan());        // keeps the worker busy a while
    runner.disconnectDevice();
    runner.connectDevice(lan());        // asked on the generic route
    DsoStackV2::setUseV2(false);        // the route changes meanwhile
    ASSERT_TRUE(runner.waitIdle(30000));
    const DsoSessionSnapshot s = runner.snapshot();
    EXPECT_TRUE(s.lastOk) << s.errorText.toStdString();
    EXPECT_EQ(s.identity, QStringLiteral("MDO3024")) << "the generic device (the dedicated driver names its trigger input)";
    DsoStackV2::setUseV2(true);
}

TEST_F(Runner, EndingTheRunnerEndsAStuckCall)
{
    dsosim::ScopeOptions o;
    o.brand = dsosim::Tektronix;
    o.silentQuery = "ACQUIRE:STATE?";
    dsotest::SimRig rig(o);
    rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
    std::atomic<bool> pollEnded{false};
    QElapsedTimer t;
    {
        DsoSessionRunner runner;
        QObject::connect(&runner, &DsoSessionRunner::requestFinished, &runner, [&](int kind, bool) {
            if (kind == DsoSessionRunner::Poll)
                pollEnded = true;
        }, Qt::DirectConnection);
        runner.connectDevice(lan());
        runner.setupCapture(DsoCaptureSetup());
        ASSERT_TRUE(runner.waitIdle(20000));
        runner.pollCapture(false);
        QThread::msleep(300);
        ASSERT_TRUE(runner.isBusy());
        t.start();
    }
    EXPECT_TRUE(pollEnded) << "the call in progress finished before the runner went";
    EXPECT_LT(t.elapsed(), 1000) << "the end interrupts the waiting call instead of sitting out its time-out";
}

} // namespace
