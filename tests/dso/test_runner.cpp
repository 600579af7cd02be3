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
        DsoActivity::instance().clearInterrupt();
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
    EXPECT_TRUE(DsoActivity::instance().isInterrupted());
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
