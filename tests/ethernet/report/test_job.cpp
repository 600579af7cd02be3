// The background runner and the analysis job: threads started, collected and
// joined at exit; a job that reads a kept store, analyses, hands over and
// writes the store after it is finished; cancellation and shutdown.

#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthPacketStore.h"
#include "ethernet/report/EthRptAnalysisJob.h"

#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

QVector<EthernetReportPacket> fixturePackets()
{
    QVector<EthernetReportPacket> v;
    testenv::readPcapReportPackets(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/report.pcap"), v);
    return v;
}

// Waits until `flag` is set, at most 20 s.
bool waitFor(const std::atomic<int> &flag)
{
    QElapsedTimer t;
    t.start();
    while (!flag.load() && t.elapsed() < 20000)
        std::this_thread::yield();
    return flag.load() != 0;
}

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release()
    {
        std::lock_guard<std::mutex> l(m);
        open = true;
        cv.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return open; });
    }
};

TEST(BackgroundJobRunner, RunsJobsOnThreadsAndCollectsFinishedOnes)
{
    const std::thread::id self = std::this_thread::get_id();
    auto gate = std::make_shared<Gate>();
    std::atomic<int> started{0};
    std::thread::id ran;
    BackgroundJobRunner::run([&, gate]() {
        ran = std::this_thread::get_id();
        started.store(1);
        gate->wait();
    });
    ASSERT_TRUE(waitFor(started));
    EXPECT_NE(ran, self);
    EXPECT_EQ(BackgroundJobRunner::threadCount(), 1);
    gate->release();
    // A finished thread is joined by the next run: after the gated job has
    // ended, starting one more leaves only that one in the list.
    int tries = 0;
    do {
        std::atomic<int> done{0};
        BackgroundJobRunner::run([&done]() { done.store(1); });
        ASSERT_TRUE(waitFor(done));
    } while (BackgroundJobRunner::threadCount() > 1 && ++tries < 10000);
    EXPECT_EQ(BackgroundJobRunner::threadCount(), 1);
}

TEST(BackgroundJobRunner, DiscardFreesTheBundleOnAWorker)
{
    // The bundle's payload bytes are shared with a copy held here, so the
    // worker's release is seen as the reference count dropping to one.
    QByteArray bytes(1 << 20, 'x');
    auto bundle = std::make_unique<EthReportDataBundle>();
    bundle->packets.resize(1);
    bundle->packets[0].payload = bytes;
    bundle->packetIndexByRow.insert(1, 0);
    EXPECT_FALSE(bytes.isDetached());
    discardInBackground(std::move(bundle));
    discardInBackground(nullptr);
    QElapsedTimer t;
    t.start();
    while (!bytes.isDetached() && t.elapsed() < 20000)
        std::this_thread::yield();
    EXPECT_TRUE(bytes.isDetached());
}

class JobTest : public ::testing::Test
{
protected:
    testenv::ScopedTestFolder folder;
    QString store = EthPacketStore::prepareFolder(folder.file(QStringLiteral("work")));
};

TEST_F(JobTest, AFreshAnalysisIsHandedOverThenStored)
{
    auto job = std::make_shared<EthRptAnalysisJob>();
    job->packets = fixturePackets();
    const int n = job->packets.size();
    ASSERT_GT(n, 90);
    job->key = QStringLiteral("0|0|93|x|y|file");
    job->storeFolder = store;
    job->readingDone.store(1);
    BackgroundJobRunner::run([job]() { job->run(); });
    ASSERT_TRUE(waitFor(job->finished));
    EXPECT_EQ(job->result.packetCount, n);
    EXPECT_EQ(job->result.summaries.size(), n);
    EXPECT_EQ(job->progressDone.load(), n);
    EXPECT_EQ(job->progressTotal.load(), n);
    EXPECT_EQ(job->readFailed.load(), 0);
    // The store is written after the hand-over; the key names it.
    QElapsedTimer t;
    t.start();
    while (EthPacketStore::storedKey(store) != job->key && t.elapsed() < 20000)
        std::this_thread::yield();
    EXPECT_EQ(EthPacketStore::storedKey(store), job->key);
}

TEST_F(JobTest, KeptPacketsAreReadBackAndAnalysedWithoutWritingAgain)
{
    const QVector<EthernetReportPacket> packets = fixturePackets();
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("key"), packets, nullptr));
    const QDateTime written = QFileInfo(QDir(store).filePath(QStringLiteral("index.json"))).lastModified();
    auto job = std::make_shared<EthRptAnalysisJob>();
    job->key = QStringLiteral("key");
    job->keptFolder = store;
    BackgroundJobRunner::run([job]() { job->run(); });
    ASSERT_TRUE(waitFor(job->finished));
    EXPECT_EQ(job->readingDone.load(), 1);
    EXPECT_EQ(job->readFailed.load(), 0);
    EXPECT_EQ(job->packets.size(), packets.size());
    EXPECT_EQ(job->result.packetCount, packets.size());
    EXPECT_EQ(QFileInfo(QDir(store).filePath(QStringLiteral("index.json"))).lastModified(), written);
}

TEST_F(JobTest, AKeptStoreOfAnotherKeyFailsTheReadAndAnalysesNothing)
{
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("old key"), fixturePackets(), nullptr));
    EthRptAnalysisJob job;
    job.key = QStringLiteral("new key");
    job.keptFolder = store;
    job.run();
    EXPECT_EQ(job.readFailed.load(), 1);
    EXPECT_EQ(job.readingDone.load(), 1);
    EXPECT_EQ(job.finished.load(), 1);
    EXPECT_TRUE(job.packets.isEmpty());
    EXPECT_EQ(job.result.packetCount, 0);
}

TEST_F(JobTest, ACancelledJobLeavesAnEmptyResultAndWritesNoStore)
{
    EthRptAnalysisJob job;
    job.packets = fixturePackets();
    job.key = QStringLiteral("k");
    job.storeFolder = store;
    job.cancelRequested.store(1);
    job.run();
    EXPECT_EQ(job.finished.load(), 1);
    EXPECT_EQ(job.result.packetCount, 0);
    EXPECT_TRUE(job.result.summaries.isEmpty());
    EXPECT_TRUE(EthPacketStore::storedKey(store).isEmpty());
}

TEST(KeptReport, DiscardEmptiesItAndFreesInTheBackground)
{
    EthKeptReport kept;
    kept.key = QStringLiteral("k");
    const QByteArray shared(100, 'y');
    kept.packets.resize(1);
    kept.packets[0].payload = shared;
    kept.result.summaries.resize(1);
    kept.result.packetCount = 1;
    kept.discard();
    EXPECT_TRUE(kept.key.isEmpty());
    EXPECT_TRUE(kept.packets.isEmpty());
    EXPECT_EQ(kept.result.packetCount, 0);
    EXPECT_TRUE(kept.result.summaries.isEmpty());
    QElapsedTimer t;
    t.start();
    while (!shared.isDetached() && t.elapsed() < 20000)
        std::this_thread::yield();
    EXPECT_TRUE(shared.isDetached());
}

// The exit routine: last, as it ends the runner for the rest of the process.

class JobExitTest : public JobTest
{
};

TEST_F(JobExitTest, ShutdownDuringAStoreWriteStopsAfterOnePartAndJoins)
{
    // The exit routine runs once per process (ctest runs each test alone).
    if (BackgroundJobRunner::shuttingDown())
        GTEST_SKIP() << "the runner was shut down by an earlier test of this process";
    // Frames enough for several parts of 32 MiB.
    QVector<EthernetReportPacket> many;
    EthernetReportPacket p;
    p.destination = QStringLiteral("02-00-AC-5E-00-02");
    p.source = QStringLiteral("02-00-AC-5E-00-01");
    p.etherType = 0x0800;
    p.payload = QByteArray(60000, '\x45');
    for (int i = 0; i < 1800; ++i) {
        p.row = i + 1;
        p.time = i;
        many.append(p);
    }
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("previous"), many.mid(0, 3), nullptr));
    auto job = std::make_shared<EthRptAnalysisJob>();
    job->packets = many;
    job->key = QStringLiteral("big");
    job->storeFolder = store;
    BackgroundJobRunner::run([job]() { job->run(); });
    ASSERT_TRUE(waitFor(job->finished));
    QElapsedTimer t;
    t.start();
    BackgroundJobRunner::shutdown();
    EXPECT_LT(t.elapsed(), 15000);
    // Stopped between parts: the previous store stays and no staging folder is left.
    EXPECT_EQ(EthPacketStore::storedKey(store), QStringLiteral("previous"));
    EXPECT_TRUE(QDir(QFileInfo(store).absolutePath())
                    .entryList({QStringLiteral("*.part")}, QDir::AllEntries | QDir::NoDotAndDotDot)
                    .isEmpty());
}

TEST(BackgroundJobRunnerExit, AfterShutdownJobsRunOnTheCallingThread)
{
    if (BackgroundJobRunner::shuttingDown())
        GTEST_SKIP() << "the runner was shut down by an earlier test of this process";
    auto gate = std::make_shared<Gate>();
    std::atomic<int> started{0}, finished{0};
    BackgroundJobRunner::run([&, gate]() {
        started.store(1);
        gate->wait();
        finished.store(1);
    });
    ASSERT_TRUE(waitFor(started));
    std::thread opener([gate]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->release();
    });
    // The exit routine waits for the running job.
    BackgroundJobRunner::shutdown();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_TRUE(BackgroundJobRunner::shuttingDown());
    EXPECT_EQ(BackgroundJobRunner::threadCount(), 0);
    opener.join();
    std::thread::id ran;
    BackgroundJobRunner::run([&]() { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

} // namespace
