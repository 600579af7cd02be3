// The report record, its match against a search record, and the row store.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "platform/Platform.h"

#include <QMutex>
#include <gtest/gtest.h>

#include <cstring>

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

// A compact layout for the tests: cell 0 is the field word, cell 1 the bytes,
// cell 2 their count; the others are empty.
QVariant testCell(const PACells &cells, int i)
{
    switch (i) {
    case 0: return qint64(cells.Fields());
    case 1: return QByteArray(reinterpret_cast<const char *>(cells.Bytes()), int(cells.ByteCount()));
    case 2: return int(cells.ByteCount());
    default: return QVariant();
    }
}
const PACompactLayout kTestLayout{&testCell};

QByteArray countingBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + 1);
    return b;
}

void makeCompact(PAReportRecord &r, quint64 fields, const QByteArray &bytes)
{
    quint8 *out = r.cells.SetCompact(&kTestLayout, fields, quint32(bytes.size()));
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
}

TEST(ReportRecord, CompactRowsFormatWhenReadAndSurviveCopiesMovesAndWrites)
{
    // Byte runs in place, at the in-place limit, and in a block of their own.
    for (const int n : {0, 3, int(PACells::InlineBytes), int(PACells::InlineBytes) + 1, 5000}) {
        SCOPED_TRACE(n);
        const QByteArray bytes = countingBytes(n);
        PAReportRecord r;
        r.time = 9;
        r.cells[4] = QStringLiteral("dropped");   // a plain cell before: gone once compact
        makeCompact(r, 0x1234u + quint64(n), bytes);
        const PAReportRecord &cr = r;
        EXPECT_EQ(cr.cells[0], QVariant(qint64(0x1234 + n)));
        EXPECT_EQ(cr.cells[1].toByteArray(), bytes);
        EXPECT_EQ(cr.cells[2].toInt(), n);
        EXPECT_FALSE(cr.cells[4].isValid());
        EXPECT_EQ(r.cells[1].toByteArray(), bytes);   // the same through a record that is not const

        PAReportRecord copy(r);
        PAReportRecord assigned;
        assigned.cells[7] = 1;
        assigned = copy;
        PAReportRecord moved(std::move(copy));
        EXPECT_FALSE(copy.cells[0].isValid());   // NOLINT: a moved-from row is empty
        for (const PAReportRecord *x : {&r, &assigned, &moved}) {
            EXPECT_EQ(x->cells[1].toByteArray(), bytes);
            EXPECT_EQ(x->time, 9);
            EXPECT_FALSE(x->cells[7].isValid());
        }

        // Writing one cell keeps what the others read, now as plain values.
        moved.cells[2] = QStringLiteral("two");
        EXPECT_EQ(moved.cells.Layout(), nullptr);
        EXPECT_EQ(moved.cells[0], QVariant(qint64(0x1234 + n)));
        EXPECT_EQ(moved.cells[1].toByteArray(), bytes);
        EXPECT_EQ(moved.cells[2].toString(), QStringLiteral("two"));
        EXPECT_EQ(r.cells[2].toInt(), n);   // the original is untouched

        r.ClearColumns();
        for (int c = 0; c < PAReportCellCount; ++c)
            EXPECT_FALSE(r.cells[c].isValid()) << c;
    }
}

TEST(ReportRecord, PlainCellsWriteThroughTheirReferenceAndCopyWhatIsSet)
{
    PAReportRecord r;
    auto ref = r.cells[19];   // a copy of the reference still writes the record
    ref = QStringLiteral("last");
    r.cells[0] = qint64(-4);
    r.cells[20] = 1;    // out of range: ignored
    r.cells[-1] = 1;
    EXPECT_EQ(r.cells[19].toString(), QStringLiteral("last"));
    EXPECT_EQ(r.cells[0].toLongLong(), -4);
    const QVariant &bound = r.cells[0];   // bound to the value read
    EXPECT_EQ(bound.toLongLong(), -4);

    PAReportRecord c(r);
    r.cells[19] = QVariant();
    EXPECT_EQ(c.cells[19].toString(), QStringLiteral("last"));
    PAReportRecord d(r);   // the empty tail is not copied, and writing past it works
    EXPECT_FALSE(d.cells[19].isValid());
    d.cells[12] = 3;
    EXPECT_EQ(d.cells[12].toInt(), 3);
    EXPECT_EQ(d.cells[0].toLongLong(), -4);

    // A reference assigned from another record's reference copies the value.
    PAReportRecord e;
    e.cells[5] = c.cells[19];
    EXPECT_EQ(e.cells[5].toString(), QStringLiteral("last"));
}

TEST(RowStore, CompactRowsBuiltInPlaceAreReadAndFreedWithTheStore)
{
    PARowStore store;
    const QByteArray shortRun = countingBytes(5), longRun = countingBytes(300);
    for (int k = 0; k < 6; ++k)
        makeCompact(*store.StageRow(k), quint64(k), k % 2 ? longRun : shortRun);
    store.CommitStaged(4);
    store.DropStaged(2);
    ASSERT_EQ(store.Count(), 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(store.At(quint64(k))->cells[0].toLongLong(), k);
        EXPECT_EQ(store.At(quint64(k))->cells[1].toByteArray(), k % 2 ? longRun : shortRun);
    }
    EXPECT_EQ(store.RemoveFromHead(1), 1);
    EXPECT_EQ(store.At(0)->cells[1].toByteArray(), longRun);
    store.Clear();   // LeakSanitizer: the long runs' blocks are freed
    EXPECT_EQ(store.Count(), 0);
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

TEST(RowStore, SwapRowsExchangesTheRowsAndKeepsEachStoresSettings)
{
    QMutex lockA, lockB;
    PARowStore a, b;
    a.SetLock(&lockA);
    b.SetLock(&lockB);
    PAReportRecord r;
    for (int i = 0; i < 5; ++i) {
        r.time = 100 + i;
        r.cells[0] = QStringLiteral("a%1").arg(i);
        a.Append(r);
    }
    a.RemoveFromHead(2);   // a head offset travels with the rows
    r.time = 7;
    r.cells[0] = QStringLiteral("b0");
    b.Append(r);
    a.SwapRows(b);
    ASSERT_EQ(a.Count(), 1);
    EXPECT_EQ(a.At(0)->cells[0].toString(), QStringLiteral("b0"));
    ASSERT_EQ(b.Count(), 3);
    EXPECT_EQ(b.At(0)->time, 102);
    EXPECT_EQ(b.At(2)->cells[0].toString(), QStringLiteral("a4"));
    EXPECT_EQ(b.RemovedCount(), 2);
    EXPECT_EQ(a.Lock(), &lockA);
    EXPECT_EQ(b.Lock(), &lockB);
    // Both stay usable and free their own rows.
    r.time = 8;
    a.Append(r);
    EXPECT_EQ(a.Count(), 2);
    b.Clear();
    EXPECT_EQ(b.Count(), 0);
}

} // namespace
