#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/LaSummaryLevels.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace {

// Fills a store with n entries: time 10 * (base + i), state from the generator.
template <typename Gen>
void fill(WFM_LIST &w, qint64 base, qint64 n, Gen gen)
{
    std::vector<quint64> t(static_cast<size_t>(n));
    std::vector<quint8> d(static_cast<size_t>(n) * 2);
    for (qint64 i = 0; i < n; ++i) {
        t[size_t(i)] = quint64(base + i) * 10 + 1;
        const quint16 v = gen(base + i);
        d[size_t(i) * 2] = quint8(v);
        d[size_t(i) * 2 + 1] = quint8(v >> 8);
    }
    w.appendEntries(t.data(), d.data(), n, false);
}

quint16 lowAlways(qint64) { return 0x0001; }

} // namespace

TEST(LaBlockSummary, IncrementalUpdateTakesABlockOnlyOnceASampleFollowsIt)
{
    WFM_LIST w;
    w.resetToRam();
    LaBlockSummary s;
    const struct { qint64 n; qint64 blocks; } cases[] = {{9999, 0}, {10000, 0}, {10001, 1}, {19999, 1}, {20000, 1}, {20001, 2}};
    for (const auto &c : cases) {
        w.clearEntries();
        s.clear();
        fill(w, 0, c.n, lowAlways);
        s.setLocked(true);
        s.update(&w);
        s.setLocked(false);
        EXPECT_EQ(s.blockCount(), c.blocks) << c.n;
    }
}

TEST(LaBlockSummary, MasksTellSteadyFromToggling)
{
    WFM_LIST w;
    w.resetToRam();
    fill(w, 0, 25000, [](qint64 i) { return quint16(0x0001 | ((i & 1) << 1)); });
    LaBlockSummary s;
    s.rebuild(&w);
    ASSERT_EQ(s.blockCount(), 3);
    EXPECT_EQ(s.blockKey(0), w.timeAt(0));
    EXPECT_EQ(s.blockKey(1), w.timeAt(10000));
    EXPECT_EQ(s.blockKey(2), w.timeAt(20000));
    ASSERT_TRUE(s.takeSnapshot());
    EXPECT_EQ(s.blockAndBit(0, 0), 1);
    EXPECT_EQ(s.blockOrBit(0, 0), 1);
    EXPECT_EQ(s.blockAndBit(0, 1), 0);
    EXPECT_EQ(s.blockOrBit(0, 1), 1);
    EXPECT_EQ(s.blockOrBit(0, 5), 0);
    // Out of range always reads as "changes": a block beyond the last, and a
    // channel beyond the store's width (a page may show more channels than the
    // capture holds), also in the last block.
    EXPECT_EQ(s.blockAndBit(3, 0), 0);
    EXPECT_EQ(s.blockOrBit(3, 0), 1);
    for (int c : {16, 31, 200, -1}) {
        EXPECT_EQ(s.blockAndBit(2, c), 0) << c;
        EXPECT_EQ(s.blockOrBit(2, c), 1) << c;
    }
    s.clear();
    EXPECT_EQ(s.snapshotBlockCount(), 0);
}

TEST(LaBlockSummary, TrimFrontDropsWholeBlocksAndKeepsTheRemainder)
{
    WFM_LIST w;
    w.resetToRam();
    fill(w, 0, 30001, lowAlways);
    LaBlockSummary s;
    s.setLocked(true);
    s.update(&w);
    s.setLocked(false);
    ASSERT_EQ(s.blockCount(), 3);
    w.RemoveItemFromHead(15000, 0);
    s.trimFront(15000);
    EXPECT_EQ(s.blockCount(), 2);
    EXPECT_EQ(s.trimRemainder(), 5000);
    EXPECT_EQ(s.blockBase(), -5000);   // block 0 began 5,000 samples before the store's head
    w.RemoveItemFromHead(5000, 0);
    s.trimFront(5000);
    EXPECT_EQ(s.blockCount(), 1);
    EXPECT_EQ(s.trimRemainder(), 0);
    EXPECT_EQ(s.blockBase(), 0);
}

// A live store that is trimmed from its head by amounts that are not multiples
// of the block size keeps its blocks at absolute multiples of 10,000 samples,
// so a one-sample pulse is found in the block that really holds it.
TEST(LaBlockSummary, LiveTrimKeepsBlocksAlignedAndShortPulsesVisible)
{
    WFM_LIST w;
    w.resetToRam();
    LaBlockSummary s;
    std::mt19937 rng(7);
    auto pulseAt = [](qint64 abs) { return quint16((abs % 7919) == 0 ? 0x0100 : 0x0000); };
    qint64 appended = 0, trimmed = 0;
    const qint64 limit = 50000;
    for (int round = 0; round < 200; ++round) {
        const qint64 n = 1000 + qint64(rng() % 3000);
        fill(w, appended, n, pulseAt);
        appended += n;
        s.setLocked(true);
        s.update(&w);
        s.setLocked(false);
        if (w.count() > limit) {
            const qint64 drop = w.count() - limit;
            w.RemoveItemFromHead(quint64(drop), 0);
            s.trimFront(drop);
            trimmed += drop;
        }
        ASSERT_TRUE(s.takeSnapshot());
        const BlockSummarySnapshotPtr snapPtr = s.snapshot();
        const BlockSummarySnapshot &snap = *snapPtr;
        // Every block's first sample is at an absolute multiple of 10,000 and every
        // mask equals the one recomputed from the samples still in the store.
        for (qint64 k = 0; k < s.snapshotBlockCount(); ++k) {
            const qint64 first = snap.blockBase + k * LaBlockSummary::kBlockSize;
            ASSERT_EQ((first + trimmed) % LaBlockSummary::kBlockSize, 0);
            quint16 orM = 0, andM = 0xFFFF;
            for (qint64 i = qMax<qint64>(first, 0); i < first + LaBlockSummary::kBlockSize; ++i) {
                ASSERT_LT(i, w.count());
                const quint16 v = pulseAt(i + trimmed);
                orM |= v;
                andM &= v;
            }
            if (first >= 0) {
                ASSERT_EQ(s.blockOrBit(k, 8), (orM >> 8) & 1) << "round " << round << " block " << k;
                ASSERT_EQ(s.blockAndBit(k, 8), (andM >> 8) & 1);
            } else if ((orM >> 8) & 1) {
                // The head block also covers trimmed samples: it may say "changes" more often, never less.
                ASSERT_EQ(s.blockOrBit(k, 8), 1);
            }
        }
    }
    EXPECT_GT(trimmed, 0);
}

TEST(LaBlockSummary, SnapshotFailsWhileTheSummaryIsLocked)
{
    WFM_LIST w;
    w.resetToRam();
    fill(w, 0, 20001, lowAlways);
    LaBlockSummary s;
    s.rebuild(&w);
    ASSERT_TRUE(s.takeSnapshot());
    s.setLocked(true);
    std::atomic<bool> got{true};
    std::thread t([&] { got = s.takeSnapshot(); });
    t.join();
    s.setLocked(false);
    EXPECT_FALSE(got.load());
    EXPECT_EQ(s.snapshotBlockCount(), 3);
}

TEST(LaBlockSummary, CountersBeyondThirtyTwoBitsKeepTheAlignment)
{
    // A live store that has already dropped three billion samples from its head.
    const qint64 trimmed = 3000001234LL;
    LaBlockSummary s;
    s.trimFront(trimmed);
    WFM_LIST w;
    w.resetToRam();
    fill(w, 0, 25000, lowAlways);
    s.setLocked(true);
    s.update(&w);
    s.setLocked(false);
    EXPECT_EQ(s.blockCount(), 2);
    EXPECT_EQ(s.blockBase(), -1234);   // block 0 starts at absolute sample 3,000,000,000
    EXPECT_EQ(s.blockKey(0), w.timeAt(0));
    EXPECT_EQ(s.blockKey(1), w.timeAt(8766));
}

TEST(LaBlockSummary, SnapshotStaysReadableWhileTheSummaryIsClearedAndRefilled)
{
    // The conversion and live threads clear and refill the summary while a
    // painter reads the snapshot it took; the painter's copy must stay whole.
    WFM_LIST w;
    w.resetToRam();
    fill(w, 0, 200001, [](qint64 i) { return quint16(i & 0x100 ? 0x0101 : 0x0001); });
    LaBlockSummary s;
    s.rebuild(&w);
    ASSERT_TRUE(s.takeSnapshot());
    const BlockSummarySnapshotPtr held = s.snapshot();   // the painter's copy
    auto checkWhole = [](const BlockSummarySnapshot &snap) {
        for (qint64 k = 0; k < snap.blockCount(); ++k) {
            if (snap.andBit(k, 0) != 1 || snap.orBit(k, 8) != 1 || snap.blocks.at(int(k)) != quint64(k) * 100000 + 1)
                return false;
        }
        return true;
    };
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            s.clear();
            s.rebuild(&w);
        }
    });
    for (int round = 0; round < 3000; ++round) {
        ASSERT_EQ(held->blockCount(), 21);
        ASSERT_TRUE(checkWhole(*held)) << round;
        if (s.takeSnapshot()) {
            const BlockSummarySnapshotPtr snap = s.snapshot();
            const qint64 n = snap->blockCount();
            ASSERT_TRUE(n == 0 || n == 21) << n;
            ASSERT_TRUE(checkWhole(*snap)) << round;
        }
    }
    stop = true;
    writer.join();
    // Outside the published snapshot every block and channel reads as "changes".
    s.clear();
    EXPECT_EQ(s.snapshotBlockCount(), 0);
    EXPECT_EQ(s.blockAndBit(0, 0), 0);
    EXPECT_EQ(s.blockOrBit(0, 0), 1);
}

TEST(LaBlockSummary, BlocksReadFromTheIndexEqualBlocksReadFromTheSamples)
{
    // The same blocks whether folded from the samples or read from the
    // store's summary index: a whole store (its last block partial), and a
    // live store that appends and trims its head beside its index.
    auto noisy = [](qint64 abs) {
        std::mt19937 r(quint32(abs / 613));
        return quint16(abs % 613 < 3 ? r() : (abs / 613) & 0x00F0);
    };
    auto sameBlocks = [](const LaBlockSummary &a, const LaBlockSummary &b) {
        if (a.blockCount() != b.blockCount() || a.blockBase() != b.blockBase())
            return ::testing::AssertionFailure() << a.blockCount() << " / " << b.blockCount() << " blocks";
        for (qint64 k = 0; k < a.blockCount(); ++k) {
            if (a.blockKey(k) != b.blockKey(k) || std::memcmp(a.orMask(k), b.orMask(k), 2) != 0
                || std::memcmp(a.andMask(k), b.andMask(k), 2) != 0)
                return ::testing::AssertionFailure() << "block " << k;
        }
        return ::testing::AssertionSuccess();
    };
    {
        WFM_LIST w;
        w.resetToRam();
        fill(w, 0, 123457, noisy);
        LaSummaryLevels levels;
        levels.sync(w);
        LaBlockSummary fromSamples, fromIndex;
        fromSamples.rebuild(&w);
        fromIndex.rebuildFrom(&w, levels);
        ASSERT_EQ(fromIndex.blockCount(), 13);
        EXPECT_TRUE(sameBlocks(fromSamples, fromIndex));
    }
    WFM_LIST w;
    w.resetToRam();
    LaSummaryLevels levels;
    LaBlockSummary fromSamples, fromIndex;
    std::mt19937 rng(3);
    qint64 appended = 0;
    for (int round = 0; round < 300; ++round) {
        const qint64 n = 500 + qint64(rng() % 6000);
        fill(w, appended, n, noisy);
        appended += n;
        levels.sync(w);
        fromSamples.setLocked(true);
        fromSamples.update(&w);
        fromSamples.setLocked(false);
        fromIndex.setLocked(true);
        fromIndex.updateFrom(&w, levels);
        fromIndex.setLocked(false);
        if (w.count() > 120000) {
            const qint64 drop = w.count() - 120000;
            w.RemoveItemFromHead(quint64(drop), 0);
            levels.trimFront(drop);
            fromSamples.trimFront(drop);
            fromIndex.trimFront(drop);
        }
        ASSERT_TRUE(sameBlocks(fromSamples, fromIndex)) << "round " << round;
    }
    EXPECT_GT(appended, 600000);
}
