// The report record, its match against a search record, and the row store.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "platform/Platform.h"

#include <QMutex>
#include <QMutexLocker>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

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

// A store starts on the chunk slots it holds itself and moves to a table of
// the system's when it needs more (here Reserve asks for them while rows are
// in the first chunk and a reader reads them). Rows stay where they are
// through the move, through exchanges between stores on either kind of
// table, rows dropped from the head and Clear, and the stores stay usable.
TEST(RowStore, RowsStayThroughTheMoveToALargerChunkTable)
{
    const qint64 past = (PARowStore::InlineSlots + 1) * PARowStore::ChunkRows;
    QMutex lock;
    PARowStore big;
    big.SetLock(&lock);
    auto rowIs = [](const PARowStore &s, qint64 i, qint64 time) {
        return s.At(quint64(i))->time == time && s.At(quint64(i))->cells[0].toLongLong() == time;
    };
    auto append = [](PARowStore &s, qint64 time) {
        PAReportRecord r;
        r.time = time;
        r.cells[0] = time;
        s.Append(r);
    };
    constexpr int kRows = 3000;
    std::atomic<bool> bad{false};
    std::thread reader([&] {
        qint64 seen = 0;
        while (seen < kRows) {
            qint64 n;
            {
                QMutexLocker l(&lock);
                n = big.Count();
            }
            for (qint64 i = 0; i < n; i += 1 + i / 4)
                if (!rowIs(big, i, 1000 + i))
                    bad = true;
            seen = n;
        }
    });
    for (int i = 0; i < kRows; ++i) {
        if (i == kRows / 2)
            big.Reserve(quint64(past));
        QMutexLocker l(&lock);
        append(big, 1000 + i);
    }
    reader.join();
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(big.ChunksInUse(), PARowStore::InlineSlots + 1);

    // Exchanges between a store on its own slots and one on the system's table.
    PARowStore small;
    for (int i = 0; i < 3; ++i)
        append(small, i);
    small.RemoveFromHead(1);
    big.SwapRows(small);
    ASSERT_EQ(big.Count(), 2);
    ASSERT_EQ(small.Count(), kRows);
    EXPECT_TRUE(rowIs(big, 0, 1) && rowIs(big, 1, 2));
    EXPECT_TRUE(rowIs(small, 0, 1000) && rowIs(small, kRows - 1, 1000 + kRows - 1));
    EXPECT_EQ(small.ChunksInUse(), PARowStore::InlineSlots + 1);
    EXPECT_EQ(big.ChunksInUse(), 1);
    append(big, 3);
    append(small, 7);
    EXPECT_TRUE(rowIs(big, 2, 3));
    EXPECT_TRUE(rowIs(small, kRows, 7));
    // Back again, and two stores on their own slots.
    big.SwapRows(small);
    EXPECT_TRUE(rowIs(big, kRows, 7));
    EXPECT_TRUE(rowIs(small, 2, 3));
    PARowStore third;
    append(third, 42);
    third.SwapRows(small);
    EXPECT_TRUE(rowIs(third, 0, 1) && rowIs(third, 2, 3));
    EXPECT_TRUE(small.Count() == 1 && rowIs(small, 0, 42));

    // Rows dropped from the head, then every store cleared: they fill again.
    EXPECT_EQ(big.RemoveFromHead(kRows), kRows);
    EXPECT_TRUE(big.Count() == 1 && rowIs(big, 0, 7));
    for (PARowStore *s : {&big, &small, &third}) {
        s->Clear();
        EXPECT_EQ(s->ChunksInUse(), 0);
        append(*s, 5);
        EXPECT_TRUE(s->Count() == 1 && rowIs(*s, 0, 5));
    }
}

// Rows whose byte runs the store keeps in its arena: written in place
// (StageRow), copied in (Append), and every way a row leaves the store or is
// written again. Copies and moves out of the store must keep reading their
// bytes after the store is cleared (AddressSanitizer would report a run read
// after its block went, and a run freed that was never allocated).
TEST(RowStore, ArenaRowsReadBackAndRowsTakenOutOwnTheirBytes)
{
    const int maxRun = int(PARowArena::MaxRun);
    // Sizes at either side of the in-place limit and of the arena's longest run.
    const int sizes[] = {int(PACells::InlineBytes), int(PACells::InlineBytes) + 1, 17, 301, maxRun, maxRun + 1};
    struct Case {
        int bytes;
        bool owned;   // the run lies in a block of its own, not in the arena
    };
    auto store = std::make_unique<PARowStore>();
    std::vector<Case> cases;
    // In place: every size, then the same rows copied in by Append.
    for (const int n : sizes) {
        makeCompact(*store->StageRow(qint64(cases.size())), quint64(n), countingBytes(n));
        cases.push_back({n, n > maxRun});
    }
    store->CommitStaged(qint64(cases.size()));
    for (const int n : sizes) {
        PAReportRecord r;
        makeCompact(r, quint64(n), countingBytes(n));
        r.time = n;
        store->Append(r);
        EXPECT_TRUE(r.cells.OwnsByteBlock() == (n > int(PACells::InlineBytes)));   // the original keeps its own
        cases.push_back({n, n > maxRun});
    }
    ASSERT_EQ(store->Count(), qint64(cases.size()));
    qint64 inArena = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const PAReportRecord *r = store->At(i);
        EXPECT_EQ(r->cells[1].toByteArray(), countingBytes(cases[i].bytes));
        EXPECT_EQ(r->cells.ByteCount(), quint32(cases[i].bytes));
        EXPECT_EQ(r->cells.OwnsByteBlock(), cases[i].owned);
        if (cases[i].bytes > int(PACells::InlineBytes) && !cases[i].owned)
            inArena += (4 + cases[i].bytes + 7) & ~7;
    }
    EXPECT_EQ(store->ArenaBytes(), inArena);

    // Out of the store: a copy, a copy assigned over a row with its own run,
    // a move (the store's row is left empty), and a copy of the emptied row.
    std::vector<PAReportRecord> out;
    out.reserve(3 * cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        PAReportRecord *r = store->At(i);
        out.push_back(*r);
        PAReportRecord assigned;
        makeCompact(assigned, 1, countingBytes(40));
        assigned = *r;
        out.push_back(assigned);
        out.push_back(std::move(*r));
        EXPECT_EQ(r->cells.ByteCount(), 0u);
    }
    // A row of the store written again takes a run of its own (its arena
    // run is not freed), and so does an empty row appended and written later.
    PAReportRecord last;
    makeCompact(last, 7, countingBytes(40));
    store->Append(last);
    store->Append(PAReportRecord());
    const quint64 again = quint64(store->Count() - 2);
    EXPECT_FALSE(store->At(again)->cells.OwnsByteBlock());
    makeCompact(*store->At(again), 99, countingBytes(20));
    makeCompact(*store->At(again + 1), 98, countingBytes(21));
    EXPECT_TRUE(store->At(again)->cells.OwnsByteBlock());
    EXPECT_TRUE(store->At(again + 1)->cells.OwnsByteBlock());
    EXPECT_EQ(store->At(again)->cells[1].toByteArray(), countingBytes(20));
    store.reset();

    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        const Case &c = cases[i / 3];
        EXPECT_EQ(out[i].cells[1].toByteArray(), countingBytes(c.bytes));
        EXPECT_EQ(out[i].cells[0].toLongLong(), c.bytes);
        EXPECT_TRUE(out[i].cells.OwnsByteBlock() == (c.bytes > int(PACells::InlineBytes)));
    }
}

TEST(RowStore, StagedRowsLeftEmptyOrDroppedDoNotKeepTheArena)
{
    PARowStore store;
    store.StageRow(0)->time = 1;   // committed without cells
    makeCompact(*store.StageRow(1), 2, countingBytes(30));
    store.CommitStaged(2);
    // Written after it was counted (as another thread could): its own run.
    makeCompact(*store.At(0), 3, countingBytes(50));
    EXPECT_TRUE(store.At(0)->cells.OwnsByteBlock());
    EXPECT_FALSE(store.At(1)->cells.OwnsByteBlock());
    makeCompact(*store.StageRow(0), 4, countingBytes(60));
    store.DropStaged(1);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.At(0)->cells[1].toByteArray(), countingBytes(50));
    EXPECT_EQ(store.At(1)->cells[1].toByteArray(), countingBytes(30));
    // A row copied out of a staged row that was never written gets no arena either.
    PAReportRecord copy(*store.StageRow(0));
    PAReportRecord moved(std::move(*store.StageRow(0)));
    makeCompact(copy, 5, countingBytes(70));
    makeCompact(moved, 6, countingBytes(70));
    EXPECT_TRUE(copy.cells.OwnsByteBlock());
    EXPECT_TRUE(moved.cells.OwnsByteBlock());
    store.DropStaged(1);
}

// The process keeps a few arena blocks of cleared stores (at most 4 MiB) for
// the next store, which takes the largest first: after another test a store
// may start in a block that holds all its rows, and gives none back when its
// head moves. A test that counts the blocks its store gives back holds one
// of these while it runs: a store that takes every spare block, so the test's
// store starts from a first block of its own.
class SpareArenaBlocksHeld {
public:
    SpareArenaBlocksHeld()
    {
        // Runs of 60,000 bytes fit every block (64 KiB and up); twice the
        // spare blocks' bytes cannot all lie in spare blocks.
        const QByteArray run = countingBytes(60000);
        while (m_store.ArenaBytes() < qint64(8) << 20) {
            makeCompact(*m_store.StageRow(0), 1, run);
            m_store.CommitStaged(1);
        }
    }

private:
    PARowStore m_store;
};

// The arena's blocks go with the rows: rows dropped from the head give back
// the blocks only they used, a swap carries them to the other store.
TEST(RowStore, ArenaBlocksFollowTheRows)
{
    const SpareArenaBlocksHeld spares;
    PARowStore store;
    const int rows = 40000;   // 104 bytes each: about 4 MB, several blocks
    for (int i = 0; i < rows; ++i) {
        PAReportRecord *r = store.StageRow(0);
        r->time = i;
        QByteArray b = countingBytes(100);
        std::memcpy(b.data(), &i, sizeof(i));
        makeCompact(*r, quint64(i), b);
        store.CommitStaged(1);
    }
    const qint64 all = store.ArenaBytes();
    EXPECT_EQ(all, qint64(rows) * 104);
    auto rowReads = [](const PAReportRecord *r, int i) {
        QByteArray b = countingBytes(100);
        std::memcpy(b.data(), &i, sizeof(i));
        return r->cells[1].toByteArray() == b && r->time == i;
    };
    EXPECT_EQ(store.RemoveFromHead(rows / 2), rows / 2);
    const qint64 half = store.ArenaBytes();
    EXPECT_LT(half, all);
    EXPECT_GE(half, qint64(rows / 2) * 104);   // the rows left keep theirs
    for (int i = 0; i < rows / 2; i += 997)
        EXPECT_TRUE(rowReads(store.At(quint64(i)), rows / 2 + i)) << i;

    PARowStore other;
    other.SwapRows(store);
    EXPECT_EQ(store.ArenaBytes(), 0);
    EXPECT_EQ(other.ArenaBytes(), half);
    store.Clear();
    EXPECT_TRUE(rowReads(other.At(quint64(rows / 2 - 1)), rows - 1));
    EXPECT_EQ(other.RemoveFromHead(other.Count()), 0);
    EXPECT_EQ(other.ArenaBytes(), 0);
}

// A row's bytes made from its number: short ones in place, most in the
// arena, a few long enough that a batch outgrows the arena's block.
QByteArray numberedBytes(qint64 id)
{
    const int n = id % 11 == 0 ? 5 : (id % 37 == 0 ? 2000 : 13 + int(id * 7 % 120));
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(id * 31 + i);
    return b;
}

// Rows staged in batches (the places of a batch written in any order) land
// k places past the count: batches after rows dropped from the head, after
// an Append, after an exchange with another store, across a chunk's end,
// and batches dropped instead of counted. Every row keeps its bytes until it
// goes. The arena blocks a batch outgrew are given back only with the rows
// that used them: a block given back too early would be taken again by the
// next batch (the spare blocks), whose bytes would then overwrite rows still held.
TEST(RowStore, StagedBatchesLandAtTheirPlacesAndKeepTheirBytes)
{
    const SpareArenaBlocksHeld spares;
    PARowStore store;
    std::vector<qint64> model;   // the number of each row held, from the head
    qint64 next = 1;
    auto stage = [&](int n, bool count) {
        std::vector<int> order(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            order[size_t(k)] = (k * 7919) % n;   // a permutation for n not a multiple of 7919
        for (int k : order) {
            PAReportRecord *r = store.StageRow(k);
            const qint64 id = next + k;
            r->time = id;
            makeCompact(*r, quint64(id), numberedBytes(id));
        }
        if (count) {
            store.CommitStaged(n);
            for (int k = 0; k < n; ++k)
                model.push_back(next + k);
        } else {
            store.DropStaged(n);
        }
        next += n;
    };
    auto rowsRead = [&](const char *step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(store.Count(), qint64(model.size()));
        for (size_t i = 0; i < model.size(); ++i) {
            const PAReportRecord *r = store.At(quint64(i));
            const qint64 id = model[i];
            if (r->time != id || qint64(r->cells.Fields()) != id || r->cells[1].toByteArray() != numberedBytes(id)) {
                ADD_FAILURE() << "row " << i << " (number " << id << ")";
                return;
            }
        }
    };
    struct Step {
        const char *what;
        int rows;          // staged in one batch
        bool count;        // counted, else dropped
        int dropHead;      // rows dropped from the head after the batch
        bool freesBlocks;  // every row of an earlier batch is among them
    };
    const Step steps[] = {
        {"first batch, several arena blocks", 3001, true, 0, false},
        {"dropped batch", 501, false, 0, false},
        {"after a drop", 997, true, 3001, true},
        {"after the head moved", 1201, true, 500, false},
        {"after the head moved again", 3001, true, 0, false},
        {"one row", 1, true, 0, false},
    };
    for (const Step &s : steps) {
        const qint64 arenaBefore = store.ArenaBytes();
        stage(s.rows, s.count);
        rowsRead(s.what);
        if (!s.count)
            EXPECT_GE(store.ArenaBytes(), arenaBefore) << s.what;   // runs of dropped rows are not taken back
        if (s.dropHead) {
            const qint64 held = store.ArenaBytes();
            store.RemoveFromHead(s.dropHead);
            model.erase(model.begin(), model.begin() + s.dropHead);
            rowsRead(s.what);
            if (s.freesBlocks)
                EXPECT_LT(store.ArenaBytes(), held) << s.what;   // the blocks only those rows used go
        }
    }
    // An Append, then a batch: the batch follows the appended row.
    PAReportRecord appended;
    appended.time = next;
    makeCompact(appended, quint64(next), numberedBytes(next));
    store.Append(appended);
    model.push_back(next++);
    stage(50, true);
    rowsRead("after an Append");
    // Exchanged with another store and back: the batch lands after the rows.
    PARowStore other;
    store.SwapRows(other);
    other.SwapRows(store);
    stage(50, true);
    rowsRead("after two exchanges");
    // Up to 20 places before the first chunk's end (empty rows, the last one
    // numbered), the head moved up to that row: the next batch crosses into
    // the second chunk.
    const qint64 fill = PARowStore::ChunkRows - (store.RemovedCount() + store.Count()) % PARowStore::ChunkRows - 20;
    for (qint64 k = 0; k + 1 < fill; ++k)
        store.StageRow(k)->time = -1;
    PAReportRecord *last = store.StageRow(fill - 1);
    last->time = next;
    makeCompact(*last, quint64(next), numberedBytes(next));
    store.CommitStaged(fill);
    store.RemoveFromHead(store.Count() - 1);
    model.assign(1, next++);
    rowsRead("the head near the chunk's end");
    stage(60, true);   // 20 places in the first chunk, 40 in the second
    rowsRead("across the chunk's end");
    EXPECT_EQ(store.At(19) + 1, store.At(20));
    EXPECT_NE(store.At(20) + 1, store.At(21));
    stage(500, true);
    rowsRead("in the second chunk");
    store.Clear();
    model.clear();
    stage(10, true);
    rowsRead("after Clear");
}

// A reader on another thread copies rows below the count it takes under the
// store's mutex while the writer builds rows in place with arena runs and
// counts them under the same mutex (ThreadSanitizer: the runs are published
// with the count). The writer stages its rows one field at a time, or whole
// (StageCompact: most bytes in place, some in the arena).
TEST(RowStore, ReadersCopyArenaRowsWhileTheWriterAppends)
{
    struct Writer {
        const char *what;
        bool whole;
        int (*bytes)(qint64 i);
    };
    const Writer writers[] = {
        {"one field at a time", false, [](qint64 i) { return 13 + int(i % 50); }},
        {"whole rows", true, [](qint64 i) { return int(i % 17); }},
    };
    for (const Writer &w : writers) {
        SCOPED_TRACE(w.what);
        PARowStore store;
        QMutex lock;
        store.SetLock(&lock);
        constexpr int kRows = 20000;
        std::atomic<bool> bad{false};
        std::thread reader([&] {
            qint64 seen = 0;
            while (seen < kRows) {
                qint64 n;
                {
                    QMutexLocker l(&lock);
                    n = store.Count();
                }
                for (qint64 i = seen; i < n; ++i) {
                    PAReportRecord copy(*store.At(quint64(i)));
                    const int bytes = w.bytes(i);
                    if (copy.cells[1].toByteArray() != countingBytes(bytes) || copy.cells[0].toLongLong() != i ||
                        copy.time != (w.whole ? -i : 0))
                        bad = true;
                }
                seen = n;
            }
        });
        for (int i = 0; i < kRows; i += 100) {
            for (int k = 0; k < 100; ++k) {
                const QByteArray b = countingBytes(w.bytes(i + k));
                if (w.whole)
                    std::memcpy(store.StageCompact(k, &kTestLayout, quint64(i + k), quint32(b.size()), -(i + k), 0),
                                b.constData(), size_t(b.size()));
                else
                    makeCompact(*store.StageRow(k), quint64(i + k), b);
            }
            QMutexLocker l(&lock);
            store.CommitStaged(100);
        }
        reader.join();
        EXPECT_FALSE(bad.load());
    }
}

QVariant secondLayoutCell(const PACells &cells, int i) { return i == 3 ? QVariant(qint64(cells.Fields()) * 2) : testCell(cells, i); }
// Layouts no other test uses: their first rows number them.
const PACompactLayout kSecondLayout{&secondLayoutCell};
const PACompactLayout kThirdLayout{&testCell};

// Compact rows staged whole (StageCompact) read back as the same rows staged
// field by field: in place up to the in-place limit, in the arena past it,
// of a layout used for the first time, over places that held other rows, in
// one batch with rows staged empty (which still let go of the arena when
// counted) and in a batch dropped instead.
TEST(RowStore, CompactRowsStagedWholeReadAsRowsWrittenFieldByField)
{
    struct Case {
        int bytes;
        const PACompactLayout *layout;
        quint8 flags;
    };
    const int in = int(PACells::InlineBytes);
    // The batch ends with rows in place.
    const Case cases[] = {
        {1, &kSecondLayout, 0x81}, {in + 1, &kTestLayout, 2}, {300, &kSecondLayout, 0x40}, {0, &kTestLayout, 0},
        {4, &kTestLayout, 0x2F},   {8, &kSecondLayout, 3},    {in, &kTestLayout, 0xFF},
    };
    PARowStore store;
    // The places first hold rows of the second table with other flags and
    // bytes on the heap; they are dropped, and the rows staged whole land on them.
    for (int k = 0; k < 40; ++k) {
        PAReportRecord *r = store.StageRow(k);
        r->table = 1;
        r->flags = 0x7E;
        r->time = 12345;
        r->cells[2] = QStringLiteral("plain");
    }
    store.DropStaged(40);
    // For each case a row staged empty, the case's row staged field by field
    // (the reference), then the same row staged whole (the batch ends with one).
    qint64 k = 0;
    for (const Case &c : cases) {
        const QByteArray b = countingBytes(c.bytes);
        const quint64 fields = 0xABC00000000ull + quint64(c.bytes);
        store.StageRow(k++)->time = -c.bytes;
        PAReportRecord *ref = store.StageRow(k++);
        ref->time = 1000 + c.bytes;
        ref->flags = c.flags;
        std::memcpy(ref->cells.SetCompact(c.layout, fields, quint32(b.size())), b.constData(), size_t(b.size()));
        std::memcpy(store.StageCompact(k++, c.layout, fields, quint32(b.size()), 1000 + c.bytes, c.flags),
                    b.constData(), size_t(b.size()));
    }
    store.CommitStaged(k);
    ASSERT_EQ(store.Count(), k);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].bytes);
        const PAReportRecord &ref = *store.At(3 * i + 1), &whole = *store.At(3 * i + 2);
        EXPECT_EQ(whole.time, ref.time);
        EXPECT_EQ(whole.flags, ref.flags);
        EXPECT_EQ(whole.table, 0);
        EXPECT_EQ(whole.cells.Layout(), cases[i].layout);
        EXPECT_EQ(whole.cells.Fields(), ref.cells.Fields());
        EXPECT_EQ(whole.cells.ByteCount(), quint32(cases[i].bytes));
        EXPECT_FALSE(whole.cells.OwnsByteBlock());   // in place or in the arena
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(whole.cells[cell], ref.cells[cell]) << cell;
        // The row staged empty before them was counted without its arena:
        // written now, it takes bytes of its own.
        PAReportRecord &empty = *store.At(3 * i);
        EXPECT_EQ(empty.cells.ByteCount(), 0u);
        makeCompact(empty, 1, countingBytes(40));
        EXPECT_TRUE(empty.cells.OwnsByteBlock());
    }
    // Two runs past the in-place limit for each of the two layouts in the arena.
    EXPECT_EQ(store.ArenaBytes(), 2 * ((4 + in + 1 + 7) & ~7) + 2 * ((4 + 300 + 7) & ~7));
    // A batch of whole rows dropped, then one counted: it lands after the rows.
    // Its first row is the first of its layout.
    for (int j = 0; j < 5; ++j)
        store.StageCompact(j, &kTestLayout, 7, 0, 7, 0);
    store.DropStaged(5);
    for (int j = 0; j < 5; ++j)
        store.StageCompact(j, &kThirdLayout, quint64(j), 2, j, 0)[1] = quint8(j);
    store.CommitStaged(5);
    ASSERT_EQ(store.Count(), k + 5);
    for (int j = 0; j < 5; ++j) {
        const PAReportRecord &r = *store.At(quint64(k + j));
        EXPECT_TRUE(r.cells.Layout() == &kThirdLayout && r.cells.Fields() == quint64(j) && r.cells.ByteCount() == 2 &&
                    r.cells.Bytes()[1] == j && r.time == j)
            << j;
    }
}

} // namespace
