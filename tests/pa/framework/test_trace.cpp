// The trace pane's sample store as the decoders fill it and the capture
// worker summarises it.

#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "pa/framework/PATrace.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/pa/I2CWords.h"

#include <QReadLocker>
#include <QWriteLocker>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct Store {
    Store()
    {
        QWriteLocker lock(&wfm.rwLock);
        wfm.resetToRam();
        wfm.clearEntries();
    }
    WFM_LIST wfm;
};

TEST(Trace, SummaryHasOneEntryPer10000Samples)
{
    Store s;
    for (int i = 0; i < 25000; ++i) {
        const quint8 v[2] = {quint8(i & 1), quint8(i == 12345 ? 0x80 : 0)};
        PATraceAppend(&s.wfm, qint64(i) * 10 + 5, v, 2);
    }
    LaBlockSummary summary;
    PATraceRebuildSummary(&s.wfm, &summary);
    ASSERT_EQ(summary.blockCount(), 3);
    EXPECT_EQ(summary.blockKey(0), 5u);
    EXPECT_EQ(summary.blockKey(1), 100005u);
    EXPECT_EQ(summary.blockKey(2), 200005u);
    EXPECT_EQ(summary.orMask(1)[1], 0x80);
    EXPECT_EQ(summary.orMask(0)[1], 0x00);
    EXPECT_EQ(summary.andMask(2)[0], 0x00);
    EXPECT_EQ(summary.orMask(2)[0], 0x01);

    Store empty;
    LaBlockSummary none;
    PATraceRebuildSummary(&empty.wfm, &none);
    EXPECT_EQ(none.blockCount(), 0);
}

TEST(Trace, DecoderRecordsLineLevelsWhenTracing)
{
    Store s;
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, 100), 1);
    PARowStore rows;
    PASetSinks(&ctx, &rows, &s.wfm, 0, nullptr);
    simpa::I2CEvent start;
    start.start = true;
    start.levels = 0x200;
    const quint32 words[] = {simpa::EncodeTimeWord(3), simpa::EncodeI2CEvent(start), simpa::EncodeTimeWord(2),
                             simpa::I2CByteWord(0xA0), simpa::I2CStopWord()};
    PAFeed(&ctx, words, sizeof(words), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    ASSERT_EQ(s.wfm.count(), 2);   // START and byte; the STOP comes at the byte's time and is dropped
    EXPECT_EQ(s.wfm.timeAt(0), 60000u);   // 3 ticks of 20 ns
    quint8 v[2];
    s.wfm.readSample(0, v);
    EXPECT_EQ(v[0] | (v[1] << 8), 0x200);
    CloseModule(&ctx);
}

TEST(Trace, SummaryRebuildHoldsTheSummaryLockAgainstSnapshots)
{
    // The capture thread rebuilds the summary at the end of a capture while the
    // trace pane's painter takes snapshots with its try-lock.
    Store s;
    for (int i = 0; i < 120000; ++i) {
        const quint8 v[2] = {quint8(i & 1), quint8((i >> 8) & 1)};
        PATraceAppend(&s.wfm, qint64(i) * 10 + 5, v, 2);
    }
    LaBlockSummary summary;
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        for (int round = 0; round < 100; ++round)
            PATraceRebuildSummary(&s.wfm, &summary);
        stop = true;
    });
    while (!stop.load()) {
        if (!summary.takeSnapshot())
            continue;
        const BlockSummarySnapshotPtr snap = summary.snapshot();
        // A snapshot sees the summary before or after a rebuild, never half of it.
        const qint64 n = snap->blockCount();
        ASSERT_TRUE(n == 0 || n == 12) << n;
        if (n == 12) {
            ASSERT_EQ(snap->blocks.at(11), 1100005u);
            ASSERT_EQ(snap->andBit(11, 0), 0);
            ASSERT_EQ(snap->orBit(11, 8), 1);
        }
    }
    capture.join();
    EXPECT_EQ(summary.blockCount(), 12);
}

TEST(Trace, StatisticsAndTraceAreReadWhileBlocksAreDecoded)
{
    // The decoder counts a block's statistics under one hold of their mutex and
    // hands the block's trace samples over under one write lock; the page's
    // views read both meanwhile from another thread.
    Store s;
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, 100), 1);
    PARowStore rows;
    QMutex rowLock;
    ctx.decoder->AttachStores(&rowLock, nullptr, &rows, nullptr);
    PASetSinks(&ctx, &rows, &s.wfm, 0, nullptr);
    std::vector<quint32> block;
    for (int p = 0; p < 200; ++p) {
        block.push_back(simpa::EncodeTimeWord(5));
        block.push_back(simpa::I2CStartWord());
        block.push_back(simpa::I2CByteWord(0xA0));
        for (int b = 0; b < 8; ++b)
            block.push_back(simpa::I2CByteWord(quint8(p + b)));
        block.push_back(simpa::I2CStopWord());
    }
    std::atomic<bool> done{false};
    qint64 lastSeen = 0;
    std::thread view([&] {
        while (!done.load()) {
            if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0))
                (void)tree->size();
            QReadLocker lock(&s.wfm.rwLock);
            const qint64 n = s.wfm.count();
            EXPECT_GE(n, lastSeen);   // samples only ever grow, block by block
            lastSeen = n;
        }
    });
    const int blocks = 50;
    for (int k = 0; k < blocks; ++k)
        PAFeed(&ctx, block.data(), qint32(block.size() * 4), k == 0 ? 3 : 2);
    PAFeed(&ctx, nullptr, 0, 0);
    done = true;
    view.join();
    // One row per packet after the legend; every packet counted under address 50.
    ASSERT_EQ(rows.Count(), 1 + blocks * 200);
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree && tree->size() == 4);
    EXPECT_EQ(tree->at(1).v2, blocks * 200);
    EXPECT_EQ(tree->at(1).v3, blocks * 200 * 8);
    // A sample is kept only when later than the one before: the packets' events
    // share the time of their time word, so one sample per packet.
    QReadLocker lock(&s.wfm.rwLock);
    EXPECT_EQ(s.wfm.count(), qint64(blocks) * 200);
    CloseModule(&ctx);
}

} // namespace
