// Live streaming on the demonstration instrument for ten seconds with a small
// capture memory: the store stays within it, resident memory stays flat, the
// block summary stays aligned and the run stops cleanly.

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "platform/Platform.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QReadLocker>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <cstdio>

namespace {

// A streaming decoder that reads the newest entry whenever new data is announced.
class ProbeDecoder : public LaLiveDecodeHandler {
public:
    explicit ProbeDecoder(WFM_LIST *store) : m_store(store) {}
    bool startLiveDecode(int, QSemaphore *permits, QWaitCondition *newData, QMutex *mutex,
                         const std::atomic<int> *abortWord) override
    {
        m_permits = permits;
        m_newData = newData;
        m_mutex = mutex;
        m_abort = abortWord;
        return true;
    }
    void liveDecodeStep(bool) override { loop(); }
    void liveReportStep() override { loop(); }
    void dropResultsBefore(quint64 t) override { dropped = t; }
    void markLiveResults() override {}

    std::atomic<qint64> reads{0};
    std::atomic<quint64> dropped{0};

private:
    void loop()
    {
        while (!m_abort->load()) {
            m_mutex->lock();
            if (!m_abort->load())
                m_newData->wait(m_mutex, 50);
            m_mutex->unlock();
            if (m_abort->load())
                break;
            if (!m_permits->tryAcquire(1, 50))
                continue;
            const qint64 n = m_store->count();
            if (n > 0) {
                quint16 v;
                m_store->readSample(n - 1, &v);
                ++reads;
            }
            m_permits->release(1);
        }
    }

    WFM_LIST *m_store;
    QSemaphore *m_permits = nullptr;
    QWaitCondition *m_newData = nullptr;
    QMutex *m_mutex = nullptr;
    const std::atomic<int> *m_abort = nullptr;
};

// The page and waveform view around the capture controller.
class LiveHost : public LaCaptureHost, public LaLiveView {
public:
    LiveHost() : helper(&pool) { store.resetToRam(); }
    WFM_LIST *liveStore() override { return &store; }
    LaBlockSummary *liveBlockSummary() override { return &summary; }
    void resetLiveSnapshot() override { ++snapshots; }
    bool isLiveIdle() override { return helper.isDataReady(); }
    double liveProgress() override { return helper.progress(); }
    void onStopCapture() override { ++stopRequests; }

    WFM_LIST store;
    LaBlockSummary summary;
    QThreadPool pool;
    LiveModeThreadHelper helper;
    std::atomic<int> snapshots{0};
    int stopRequests = 0;
};

} // namespace

TEST(LaLiveCapture, TenSecondsWithinASmallMemorySettingAndACleanStop)
{
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.isLoaded());

    auto host = std::make_unique<LiveHost>();
    LaCapture cap(host.get());
    cap.setVMIndex(slot);
    const qint64 memory = 4 << 20;   // 4 MiB: about 420,000 entries of 10 bytes
    cap.setMemorySize(memory);
    ASSERT_TRUE(cap.setStoreMode(3));
    ctl.clearJournal();
    cap.startCapture();
    ASSERT_TRUE(cap.isRunning());
    ProbeDecoder probe(&host->store);
    host->helper.start(host.get(), &cap, {&probe});
    EXPECT_LE(host->helper.poolBufferCount(), memory / 4 / 20480 + 64);

    const qint64 limitEntries = memory / 10;
    qint64 maxCount = 0;
    quint64 rssAfterWarmUp = 0, rssMax = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QTest::qWait(200);
        {
            QReadLocker lock(&host->store.rwLock);
            maxCount = std::max(maxCount, host->store.count());
        }
        const quint64 rss = platform::processWorkingSet();
        if (clock.elapsed() > 4000) {
            if (!rssAfterWarmUp)
                rssAfterWarmUp = rss;
            rssMax = std::max(rssMax, rss);
        }
    }
    std::printf("live: store max %lld entries (limit %lld), resident %llu -> %llu KiB\n", (long long)maxCount,
                (long long)limitEntries, (unsigned long long)(rssAfterWarmUp >> 10), (unsigned long long)(rssMax >> 10));
    // Trimming kept the store at the limit, give or take the last block's entries.
    // The drop count of a block is taken before the block is appended, so after a
    // block's trim the store exceeds the limit by that block's entries, and a
    // reader that looks between the next block's append and its trim sees two
    // blocks above it (a block of 20,480 bytes holds at most 5,120 frames).
    {
        QReadLocker lock(&host->store.rwLock);   // the converter task is still appending
        EXPECT_GT(host->store.count(), limitEntries / 2);
    }
    EXPECT_LE(maxCount, limitEntries + 1 + 2 * (20480 / 4));
    EXPECT_GT(probe.dropped.load(), 0u);
    EXPECT_GT(probe.reads.load(), 0);
    // Resident memory is flat once the store is full (allow for the sanitizers' pools).
    ASSERT_GT(rssAfterWarmUp, 0u);
#if !defined(__SANITIZE_THREAD__)
    // ThreadSanitizer's shadow and history memory grow with every access, so
    // resident memory says nothing about the store there.
    EXPECT_LT(rssMax, rssAfterWarmUp + (24u << 20)) << rssAfterWarmUp << " -> " << rssMax;
#endif

    // Stop: the device first, then an orderly finish of the converter, then the abort.
    // The converter task emits the end on its pool thread: count it on this
    // thread through a queued connection (a spy would be called on the pool thread).
    QObject receiver;
    int finished = 0;
    QObject::connect(&host->helper, &LiveModeThreadHelper::sig_ThFwCvtFinished, &receiver, [&] { ++finished; },
                     Qt::QueuedConnection);
    cap.stopCapture();
    EXPECT_FALSE(cap.isRunning());
    EXPECT_TRUE(host->helper.stop());
    QElapsedTimer waited;
    waited.start();
    while (finished == 0 && waited.elapsed() < 10000)
        QTest::qWait(10);
    ASSERT_EQ(finished, 1);
    EXPECT_TRUE(host->helper.stop());
    EXPECT_FALSE(host->helper.tasksRunning());
    const std::vector<std::string> journal = ctl.journal();
    const std::string s = std::to_string(slot);
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[0], "paSetDDRParam(" + s + ",0,1)");
    EXPECT_EQ(journal[1], "paSetDDRParam(" + s + ",6,1)");
    std::vector<std::string> start;
    bool on = false;
    for (const std::string &l : journal) {
        on = on || l.rfind("paSetStateMode(", 0) == 0;
        if (on)
            start.push_back(l);
        if (on && l.rfind("laRun(", 0) == 0)
            break;
    }
    const std::vector<std::string> wantStart = {
        "paSetStateMode(" + s + ",0,2)", "paSetWatchDog(" + s + ",0)",
        "paSelectProtocolOC(" + s + ",17826842,200000000,0,0)", "paSetWatchDog(" + s + ",0)",
        "paSetLAThreshold(" + s + ",1600)", "paEnableExtPin(" + s + ",0)", "paSetI2CThreshold(" + s + ",1600)",
        "paEnableExtPin(" + s + ",0)", "paEnableExtPin(" + s + ",0)", "paSelectExtPin(" + s + ",0)",
        "paSetChMask(" + s + ",65535)", "paSetSampleRate(" + s + ",200000000)", "paSetTimeOutValue(" + s + ",20000)",
        "paSetPassCnt(" + s + ",0)", "paSetGlitchFilter(" + s + ",1,16,0)", "paSendCmd(" + s + ",1,256)",
        "laRun(" + s + ")",
    };
    EXPECT_EQ(start, wantStart);   // no paSetDDRParam(6, 0) in live mode
    EXPECT_NE(std::find(journal.begin(), journal.end(), "laStop(" + s + ")"), journal.end());

    // The store: strictly increasing times and the scenario's levels (live time
    // counts from laRun, which is scenario time 0 of the stream).
    const sim::TrafficScenario scenario(ctl.seed());
    const qint64 n = host->store.count();
    ASSERT_GT(n, 1000);
    int checked = 0;
    const quint16 noGlitch = quint16(~(1u << sim::channels::Glitch));   // sub-period pulses may fall between samples
    for (qint64 i = 1; i < n; ++i) {
        ASSERT_LT(host->store.timeAt(i - 1), host->store.timeAt(i));
        if (i % 997 == 0 && i + 1 < n && host->store.timeAt(i + 1) - host->store.timeAt(i) > 20000) {
            quint16 v;
            host->store.readSample(i, &v);
            EXPECT_EQ(v & noGlitch, scenario.stateAt(host->store.timeAt(i) + 10000) & noGlitch) << "entry " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);

    // The summary's blocks sit at absolute multiples of 10,000 samples.
    ASSERT_TRUE(host->summary.takeSnapshot());
    const BlockSummarySnapshotPtr snapPtr = host->summary.snapshot();
    const BlockSummarySnapshot &snap = *snapPtr;
    EXPECT_GT(host->summary.snapshotBlockCount(), 10);
    EXPECT_LE(snap.blockBase, 0);
    EXPECT_GT(snap.blockBase, -10000);

    host.reset();   // the coordinator waits for its tasks before its pool goes
    DrvLib::paDisConnectDev(slot, false);
}
