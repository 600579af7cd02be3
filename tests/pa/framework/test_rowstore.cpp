// The report record, its match against a search record, and the row store.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

namespace {

#define COL(kind, fmt, title) PAColumnDesc{kind, fmt, title, 80, 0, {0, 0, 0}}
const PAColumnDesc kCols[] = {COL(1, 2, "Time"), COL(2, 1, "Text"), COL(6, 3, "Num"), COL(3, 4, "Data"),
                              COL(10, 9, "Status"), COL(0, 0, "")};

struct Published {
    Published()
    {
        SelectProtocol(&ctx, 100);   // renders status codes (and publishes its own columns)
        PAColumnList list(kCols);
        PublishColumnList(&ctx, &list, 0);
    }
    ~Published() { CloseModule(&ctx); }
    PAModuleCtx ctx;
};

PAReportRecord key(int selector, const QString &text)
{
    PAReportRecord k;
    k.flags = quint8(selector);
    k.cells[selector == 0 ? 0 : selector - 1] = text;
    return k;
}

TEST(ReportRecord, DefaultCopyAndClear)
{
    PAReportRecord r;
    EXPECT_EQ(r.time, 0);
    EXPECT_EQ(r.flags, 0);
    EXPECT_EQ(r.table, 0);
    r.time = 5;
    r.flags = 0x83;
    r.table = 1;
    r.cells[3] = 7;
    PAReportRecord c(r);
    EXPECT_EQ(c.flags, 0x83);
    EXPECT_EQ(c.table, 1);
    c.ClearColumns();
    EXPECT_FALSE(c.cells[3].isValid());
    EXPECT_EQ(c.time, 5);
    EXPECT_EQ(c.flags, 0x83);
}

TEST(ReportRecord, MatchesByColumnAndKind)
{
    Published pub;
    PAReportRecord r;
    r.cells[0] = QStringLiteral("xABCx");
    r.cells[1] = 0x073C;   // format 3, kind 6: "[3C*]"
    const quint8 bytes[3] = {1, 2, 3};
    r.cells[2] = MakeRawBytesBlob(bytes, 3);
    r.cells[3] = 3;   // status "Wr"

    EXPECT_TRUE(r.Matches(key(0, QStringLiteral("abc")), &pub.ctx));
    EXPECT_FALSE(r.Matches(key(0, QString()), &pub.ctx));
    EXPECT_TRUE(r.Matches(key(2, QStringLiteral("[3C*]")), &pub.ctx));
    EXPECT_TRUE(r.Matches(key(3, QStringLiteral("01 02")), &pub.ctx));
    EXPECT_FALSE(r.Matches(key(3, QStringLiteral("0a")), &pub.ctx));
    EXPECT_FALSE(r.Matches(key(3, QStringLiteral("ABC")), &pub.ctx));
    EXPECT_TRUE(r.Matches(key(3, QStringLiteral("A B")), &pub.ctx) == false);   // accepted needle, not present
    EXPECT_TRUE(r.Matches(key(4, QStringLiteral("wr")), &pub.ctx));
    EXPECT_FALSE(r.Matches(key(1, QStringLiteral("wr")), &pub.ctx));   // selector k compares only cell k-1
    EXPECT_TRUE(r.Matches(key(0, QStringLiteral("wr")), &pub.ctx));    // selector 0: any cell

    PAReportRecord empty;
    EXPECT_FALSE(empty.Matches(key(1, QStringLiteral("x")), &pub.ctx));
    EXPECT_TRUE(IsHexText(QStringLiteral("AB")));
    EXPECT_TRUE(IsHexText(QStringLiteral("A B")));
    EXPECT_FALSE(IsHexText(QStringLiteral("ABC")));
    EXPECT_FALSE(IsHexText(QStringLiteral("0a")));
}

TEST(ReportRecord, MarkedDataCellsMatchWithDecorations)
{
    Published pub;
    PAReportRecord r;
    r.cells[2] = QByteArray::fromHex("02AABB0104");
    EXPECT_TRUE(r.Matches(key(3, QStringLiteral("AA* BB]")), &pub.ctx));
    EXPECT_TRUE(r.Matches(key(3, QStringLiteral("aa*")), &pub.ctx));   // marks: any needle is compared
}

TEST(RowStore, FindForwardBackwardAndLimit)
{
    Published pub;
    PARowStore store;
    store.SetMatchContext(&pub.ctx);
    EXPECT_EQ(store.IndexOf(key(1, QStringLiteral("x")), 0), -1);
    for (int i = 0; i < 6; ++i) {
        PAReportRecord r;
        r.cells[0] = (i % 2) ? QStringLiteral("hit") : QStringLiteral("miss");
        store.Append(r);
    }
    const PAReportRecord k = key(1, QStringLiteral("hit"));
    EXPECT_EQ(store.IndexOf(k, 0), 1);
    EXPECT_EQ(store.IndexOf(k, 2), 3);
    store.setSearchLimit(3);
    EXPECT_EQ(store.IndexOf(k, 2), -1);
    store.setSearchLimit(100);
    std::atomic<bool> stop{true};
    store.setStopFlag(&stop);
    EXPECT_EQ(store.IndexOf(k, 0), -1);
    store.setStopFlag(nullptr);
    EXPECT_EQ(store.LastIndexOf(k, -1), 5);
    EXPECT_EQ(store.LastIndexOf(k, 4), 3);
}

TEST(RowStore, FirstRowCostsNoChunkOfConstruction)
{
    PARowStore store;
    PAReportRecord r;
    r.cells[0] = QStringLiteral("one");
    const quint64 before = platform::processWorkingSet();
    store.Append(r);
    // A constructed chunk would make 352 MB resident; one row touches a page or a large page.
    EXPECT_LT(platform::processWorkingSet(), before + 64ull * 1024 * 1024);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(store.ChunksInUse(), 1);
    EXPECT_EQ(store.At(0)->cells[0].toString(), QStringLiteral("one"));
}

TEST(RowStore, SecondChunkStartsAtRow1048577)
{
    PARowStore store;
    PAReportRecord r;
    const qint64 n = PARowStore::ChunkRows + 1;
    for (qint64 i = 0; i < n; ++i) {
        r.time = i;
        store.Append(r);
        if (i == PARowStore::ChunkRows - 1) {
            EXPECT_EQ(store.ChunksInUse(), 1);
        }
    }
    EXPECT_EQ(store.Count(), n);
    EXPECT_EQ(store.ChunksInUse(), 2);
    const PAReportRecord *last = store.At(quint64(n - 1));
    EXPECT_EQ(last->time, n - 1);
    EXPECT_EQ(store.At(quint64(n - 2)) + 1 != last, true);   // the last row opens a new chunk
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.ChunksInUse(), 0);
}

TEST(RowStore, ReserveDoesNotConstructAndRemoveFromHeadRotates)
{
    PARowStore store;
    store.Reserve(3000000);
    EXPECT_EQ(store.ChunksInUse(), 3);
    EXPECT_EQ(store.Count(), 0);
    PAReportRecord r;
    for (int i = 0; i < 10; ++i) {
        r.time = i;
        store.Append(r);
    }
    EXPECT_EQ(store.RemoveFromHead(4), 4);
    EXPECT_EQ(store.Count(), 6);
    EXPECT_EQ(store.At(0)->time, 4);
    EXPECT_EQ(store.RemovedCount(), 4);
    EXPECT_EQ(store.RemoveFromHead(100), 0);
    EXPECT_EQ(store.Count(), 0);
}

} // namespace
