#include "la/capture/LaCapture.h"
#include "la/capture/LaConvertWfmThread.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"

#include <gtest/gtest.h>

#include <QReadLocker>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

const LaFrameLayout &plain() { return *laFrameLayoutForMode(kLaModePlain); }

std::vector<uchar> frames(const LaFrameLayout &l, std::initializer_list<quint64> words)
{
    std::vector<uchar> out;
    for (quint64 w : words) {
        const size_t at = out.size();
        out.resize(at + size_t(l.frameBytes()));
        laWriteFrameWord(out.data() + at, l.frameBytes(), w);
    }
    return out;
}

quint64 tr(quint32 s, quint64 d, const LaFrameLayout &l = plain()) { return laEncodeTransition(l, s, d); }
quint64 ext(quint64 t, const LaFrameLayout &l = plain()) { return laEncodeExtension(l, t); }

struct Sink {
    WFM_LIST w;
    LaBlockSummary s;
    Sink() { w.resetToRam(); }
    std::vector<std::pair<quint64, quint16>> entries()
    {
        std::vector<std::pair<quint64, quint16>> out;
        for (qint64 i = 0; i < w.count(); ++i) {
            quint16 v = 0;
            w.readSample(i, &v);
            out.emplace_back(w.timeAt(i), v);
        }
        return out;
    }
};

using Entries = std::vector<std::pair<quint64, quint16>>;

} // namespace

TEST(LiveBufferPool, NeverMovesOntoTheReadSlotOrTheOneBeforeIt)
{
    LiveBufferPool pool(5, 16);
    EXPECT_FALSE(pool.hasData());
    int committed = 0;
    while (pool.commitWrite(7))
        ++committed;
    EXPECT_EQ(committed, 3);   // count - 2 filled blocks at most
    EXPECT_TRUE(pool.hasData());
    EXPECT_EQ(pool.readSize(), 7);
    pool.advanceRead();
    EXPECT_TRUE(pool.commitWrite(3));
    EXPECT_FALSE(pool.commitWrite(3));
}

TEST(LiveBufferPool, AReaderThatKeepsUpKeepsTheWritesInTheFirstSlots)
{
    // A long run whose reader keeps up touches only the slots its backlog
    // needs, not the whole ring (whose untouched pages are no resident memory).
    LiveBufferPool pool(1000, 64);
    const uchar *first = pool.writeBuffer();
    std::set<const uchar *> used;
    for (int block = 0; block < 5000; ++block) {
        // Up to three blocks wait for the reader, then it catches up.
        const int backlog = 1 + block % 3;
        for (int k = 0; k < backlog; ++k) {
            uchar *slot = pool.writeBuffer();
            used.insert(slot);
            slot[0] = uchar(block + k);
            ASSERT_TRUE(pool.commitWrite(1 + k));
        }
        for (int k = 0; k < backlog; ++k) {
            ASSERT_TRUE(pool.hasData());
            ASSERT_EQ(pool.readSize(), 1 + k);   // in the order written
            ASSERT_EQ(pool.readBuffer()[0], uchar(block + k));
            pool.advanceRead();
        }
        ASSERT_FALSE(pool.hasData());
    }
    EXPECT_EQ(used.size(), 3u);
    EXPECT_EQ(*used.begin(), first);
}

TEST(LiveBufferPool, ADeepBacklogGivesItsSlotsBackOnceTheRingEmpties)
{
    // The converter fell behind by 600 blocks: once it has caught up, the
    // slots beyond the first ones give their pages back, and the ring keeps
    // carrying blocks in order (the given-back slots read as written again).
    LiveBufferPool pool(1000, 4096);
    auto write = [&](int tag) {
        uchar *slot = pool.writeBuffer();
        std::memset(slot, tag & 0xFF, 4096);
        return pool.commitWrite(4096);
    };
    auto readAll = [&](int firstTag, int n) {
        for (int k = 0; k < n; ++k) {
            if (!pool.hasData() || pool.readSize() != 4096)
                return false;
            const uchar *p = pool.readBuffer();
            for (int b = 0; b < 4096; b += 509)
                if (p[b] != uchar((firstTag + k) & 0xFF))
                    return false;
            pool.advanceRead();
        }
        return !pool.hasData();
    };
    for (int k = 0; k < 600; ++k)
        ASSERT_TRUE(write(k));
    EXPECT_EQ(pool.slotsTouched(), 600);
    ASSERT_TRUE(readAll(0, 600));
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 300; ++k)
            ASSERT_TRUE(write(1000 * round + k));
        EXPECT_LE(pool.slotsTouched(), 300) << round;
        ASSERT_TRUE(readAll(1000 * round, 300)) << round;
    }
    ASSERT_TRUE(write(7));
    EXPECT_EQ(pool.slotsTouched(), LiveBufferPool::kKeptSlots);
    EXPECT_TRUE(readAll(7, 1));
}

TEST(LiveConverter, BlocksSplitInsideFramesDecodeAsOne)
{
    // 100 MHz: 10,000 ps per period.
    const std::vector<uchar> all = frames(plain(), {tr(1, 0), tr(2, 3), tr(3, 4), tr(1, 1)});
    const Entries want = {{0, 1}, {30000, 2}, {70000, 3}, {80000, 1}};
    for (size_t step : {size_t(1), size_t(3), size_t(7), all.size()}) {
        Sink sink;
        WYNTrWaveConverterLive conv(&plain(), 100000000);
        for (size_t at = 0; at < all.size(); at += step)
            conv.feed(reinterpret_cast<const char *>(all.data() + at), std::min(step, all.size() - at));
        conv.AppendBufferToWfmList(&sink.w, &sink.s);
        EXPECT_EQ(sink.entries(), want) << "step " << step;
    }
}

TEST(LiveConverter, ExtensionOnlyBlocksAdvanceTheWaveformOnlyAfterAState)
{
    Sink sink;
    WYNTrWaveConverterLive conv(&plain(), 100000000);
    const auto before = frames(plain(), {ext(5)});
    conv.feed(reinterpret_cast<const char *>(before.data()), before.size());
    EXPECT_EQ(conv.pendingCount(), 0);
    const auto first = frames(plain(), {tr(4, 0)});
    conv.feed(reinterpret_cast<const char *>(first.data()), first.size());
    const auto quiet = frames(plain(), {ext(100), ext(100)});
    conv.feed(reinterpret_cast<const char *>(quiet.data()), quiet.size());
    conv.AppendBufferToWfmList(&sink.w, nullptr);
    // Moved on to one period before the block's end (a transition may follow at the end itself).
    EXPECT_EQ(sink.entries(), (Entries{{50000, 4}, {2040000, 4}}));
}

namespace {

// Entries with repeated states dropped (the live store repeats a state to
// move the waveform on), and the time of the last entry.
std::pair<Entries, quint64> waveform(const Entries &e)
{
    Entries changes;
    for (const auto &x : e) {
        if (changes.empty() || changes.back().second != x.second)
            changes.push_back(x);
    }
    return {changes, e.empty() ? 0 : e.back().first};
}

bool strictlyIncreasing(const Entries &e)
{
    for (size_t i = 1; i < e.size(); ++i) {
        if (e[i].first <= e[i - 1].first)
            return false;
    }
    return true;
}

} // namespace

TEST(LiveConverter, EveryBlockSplitGivesTheWaveformOfAMemoryCapture)
{
    // The demonstration encoder ends a long gap with an extension that uses it
    // whole and a transition with a zero delta; a block may end between them.
    const std::vector<std::vector<quint64>> sequences = {
        {tr(1, 0), ext(100), tr(2, 0), tr(3, 5)},
        {tr(1, 0), ext(100), ext(7), tr(2, 0), ext(3), tr(1, 0)},
        {tr(1, 0), tr(2, 4), ext(1), tr(3, 0), ext(9)},
    };
    for (size_t n = 0; n < sequences.size(); ++n) {
        std::vector<uchar> all;
        for (quint64 w : sequences[n]) {
            const auto f = frames(plain(), {w});
            all.insert(all.end(), f.begin(), f.end());
        }
        Sink memory;
        LaConvertJob job;
        job.store = &memory.w;
        job.layout = &plain();
        job.buffer = all.data();
        job.endOffset = all.size();
        job.bufferSize = qint64(all.size());
        job.sampleRate = 100000000;
        ASSERT_TRUE(laConvertCaptureBuffer(job).converted);
        const auto want = waveform(memory.entries());
        // Every way of cutting the frames into two or three blocks.
        const size_t fb = size_t(plain().frameBytes());
        for (size_t a = 0; a <= all.size(); a += fb) {
            for (size_t b = a; b <= all.size(); b += fb) {
                Sink sink;
                WYNTrWaveConverterLive conv(&plain(), 100000000);
                for (auto [from, to] : {std::pair{size_t(0), a}, std::pair{a, b}, std::pair{b, all.size()}}) {
                    conv.feed(reinterpret_cast<const char *>(all.data() + from), to - from);
                    conv.AppendBufferToWfmList(&sink.w, nullptr);
                }
                conv.finish();
                conv.AppendBufferToWfmList(&sink.w, nullptr);
                const Entries got = sink.entries();
                EXPECT_TRUE(strictlyIncreasing(got)) << "sequence " << n << " cut at " << a << ", " << b;
                EXPECT_EQ(waveform(got), want) << "sequence " << n << " cut at " << a << ", " << b;
            }
        }
    }
}

TEST(LiveConverter, ChangesWithinOneSampleKeepTimesIncreasing)
{
    // Two changes in one sample period (not sent by an instrument): within a
    // block the last one wins, as in a memory capture; across blocks it follows
    // one picosecond after the entry already stored.
    const auto first = frames(plain(), {tr(1, 0), tr(2, 3), tr(3, 0)});
    const auto second = frames(plain(), {tr(4, 0), tr(5, 0), tr(6, 2)});
    Sink sink;
    WYNTrWaveConverterLive conv(&plain(), 100000000);
    conv.feed(reinterpret_cast<const char *>(first.data()), first.size());
    conv.AppendBufferToWfmList(&sink.w, nullptr);
    conv.feed(reinterpret_cast<const char *>(second.data()), second.size());
    conv.finish();
    conv.AppendBufferToWfmList(&sink.w, nullptr);
    EXPECT_EQ(sink.entries(), (Entries{{0, 1}, {30000, 3}, {30001, 5}, {50000, 6}}));
}

TEST(LiveConverter, MemoryFullEndsTheRecord)
{
    Sink sink;
    WYNTrWaveConverterLive conv(&plain(), 100000000);
    const auto b = frames(plain(), {tr(1, 0), laEncodeExtension(plain(), 2, true), tr(2, 1)});
    conv.feed(reinterpret_cast<const char *>(b.data()), b.size());
    EXPECT_TRUE(conv.hasRecordEnd());
    const auto later = frames(plain(), {tr(3, 1)});
    conv.feed(reinterpret_cast<const char *>(later.data()), later.size());
    conv.finish();
    conv.AppendBufferToWfmList(&sink.w, nullptr);
    EXPECT_EQ(sink.entries(), (Entries{{0, 1}}));
    ASSERT_EQ(conv.memoryFullTimes().size(), 1u);
    EXPECT_EQ(conv.memoryFullTimes()[0], 20000);
}

TEST(LiveConverter, SixteenBitFramesAndUnsupportedLayouts)
{
    const LaFrameLayout &l16 = *laFrameLayoutForMode(201);
    Sink sink;
    WYNTrWaveConverterLive conv(&l16, 100000000);
    const auto b = frames(l16, {tr(0xA, 0, l16), tr(0x5, 2, l16)});
    conv.feed(reinterpret_cast<const char *>(b.data()), b.size());
    conv.finish();
    conv.AppendBufferToWfmList(&sink.w, nullptr);
    // finish adds no second entry at the time of the last one
    EXPECT_EQ(sink.entries(), (Entries{{0, 0xA}, {20000, 0x5}}));

    const LaFrameLayout odd{1, 24, 24, 21, 4, 16};
    WYNTrWaveConverterLive bad(&odd, 100000000);
    const std::vector<uchar> junk(30, 0xFF);
    bad.feed(reinterpret_cast<const char *>(junk.data()), junk.size());
    EXPECT_EQ(bad.pendingCount(), 0);
}

namespace {

class ViewStub : public LaLiveView {
public:
    ViewStub() { store.resetToRam(); }
    WFM_LIST *liveStore() override { return &store; }
    LaBlockSummary *liveBlockSummary() override { return &summary; }
    WFM_LIST store;
    LaBlockSummary summary;
};

} // namespace

TEST(LiveModeThreadHelper, ControllerGoingFirstEndsTheTasksThatReadThroughIt)
{
    ViewStub view;
    QThreadPool pool;
    LiveModeThreadHelper helper(&pool);
    auto cap = std::make_unique<LaCapture>();
    cap->setMemorySize(4 << 20);
    ASSERT_TRUE(cap->setStoreMode(3));
    cap->startCapture();   // no device: the reader finds nothing and keeps asking
    helper.start(&view, cap.get(), {});
    QThread::msleep(50);
    EXPECT_TRUE(helper.tasksRunning());
    cap.reset();
    EXPECT_FALSE(helper.tasksRunning());
    // A second start after an aborted run gets a fresh pool and ends cleanly too.
    LaCapture again;
    again.setMemorySize(4 << 20);
    helper.start(&view, &again, {});
    EXPECT_TRUE(helper.tasksRunning());
    EXPECT_TRUE(helper.stop());    // first stop: orderly finish requested
    // The pool is empty: the converter finishes and its abort ends the reader.
    for (int i = 0; i < 5000 && helper.tasksRunning(); ++i)
        QThread::msleep(1);
    EXPECT_FALSE(helper.tasksRunning());
}

TEST(LiveModeThreadHelper, StoreOfAnotherEntryWidthGetsTheLiveWidth)
{
    // The page's store still has the width of a file it loaded before (4 bytes
    // per entry); live entries are 2 bytes wide.
    ViewStub view;
    view.store.setWidthForStateBytes(4);
    ASSERT_EQ(view.store.u16SampleBytes, 4);
    LaCapture cap;
    cap.setMemorySize(4 << 20);
    ASSERT_TRUE(cap.setStoreMode(3));
    const std::vector<uchar> block = frames(plain(), {tr(0x1234, 0), tr(0x00FF, 5), tr(0xA5A5, 7)});
    std::atomic<bool> sent{false};
    cap.setLiveReadFunction([&](uchar *buffer, int size) {
        if (sent.exchange(true) || size < int(block.size()))
            return 0;
        std::memcpy(buffer, block.data(), block.size());
        return int(block.size());
    });
    cap.startCapture();   // 200 MHz: 5,000 ps per period
    QThreadPool pool;
    LiveModeThreadHelper helper(&pool);
    helper.start(&view, &cap, {});
    auto converted = [&] {
        QReadLocker lock(&view.store.rwLock);
        return view.store.count() >= 3;
    };
    for (int i = 0; i < 10000 && !converted(); ++i)
        QThread::msleep(1);
    ASSERT_TRUE(sent.load());
    helper.stop();   // orderly finish
    for (int i = 0; i < 10000 && helper.tasksRunning(); ++i)
        QThread::msleep(1);
    ASSERT_FALSE(helper.tasksRunning());
    EXPECT_EQ(view.store.u16SampleBits, 16);
    EXPECT_EQ(view.store.u16SampleBytes, 2);
    Entries got;
    for (qint64 i = 0; i < view.store.count(); ++i) {
        quint8 v[16] = {};   // room for any entry width
        view.store.readSample(i, v);
        got.emplace_back(view.store.timeAt(i), quint16(v[0] | v[1] << 8));
    }
    EXPECT_EQ(got, (Entries{{0, 0x1234}, {25000, 0x00FF}, {60000, 0xA5A5}}));
    cap.stopCapture();
}

TEST(LiveModeThreadHelper, WithoutCaptureMemoryTheStoreKeepsOnlyTheNewestBlock)
{
    // Every allocation failed: the capture memory shows 0 MB, and the live store
    // is held at that limit instead of growing without one.
    ViewStub view;
    LaCapture cap;
    cap.setAllocationFilter([](qint64) { return false; });
    cap.setMemorySize(64 << 20);
    ASSERT_EQ(cap.memorySize(), 0);
    ASSERT_TRUE(cap.setStoreMode(3));
    // Blocks of 1,000 transitions, each toggling channel 0.
    std::vector<quint64> words;
    for (int i = 0; i < 1000; ++i)
        words.push_back(tr(quint32(i & 1), 1));
    std::vector<uchar> block;
    for (quint64 w : words) {
        const size_t at = block.size();
        block.resize(at + 4);
        laWriteFrameWord(block.data() + at, 4, w);
    }
    std::atomic<int> blocks{0};
    cap.setLiveReadFunction([&](uchar *buffer, int size) {
        if (blocks.load() >= 50 || size < int(block.size()))
            return 0;
        std::memcpy(buffer, block.data(), block.size());
        ++blocks;
        return int(block.size());
    });
    cap.startCapture();
    QThreadPool pool;
    LiveModeThreadHelper helper(&pool);
    helper.start(&view, &cap, {});
    for (int i = 0; i < 10000 && blocks.load() < 50; ++i)
        QThread::msleep(1);
    ASSERT_EQ(blocks.load(), 50);
    helper.stop();   // orderly finish once every block is converted
    for (int i = 0; i < 10000 && helper.tasksRunning(); ++i)
        QThread::msleep(1);
    ASSERT_FALSE(helper.tasksRunning());
    EXPECT_GT(view.store.count(), 0);
    EXPECT_LE(view.store.count(), 1001);   // the newest block (and a closing entry)
    cap.stopCapture();
}
