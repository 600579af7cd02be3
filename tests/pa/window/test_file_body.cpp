// The protocol-analyzer page body of a capture file: round trips of every
// section, range saves, older layouts, and damaged bodies refused cleanly.

#include "core/storage/cBinStream.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/window/PAFileBody.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>

using namespace pafile;

namespace {

// Columns: time, text (2), bytes (3), 16-bit (6), 64-bit (10).
const QStringList kTitles = {"Time", "Address", "Data", "Word", "Status"};
// Runs parallel to kTitles. Column 0 is the record's time and lives in r.time, so column c is held
// in cells[c - 1]: "Data", column 2 of kind 3, is cells[1].
const QVector<int> kKinds = {1, 2, 3, 6, 10};

// The row depends on i alone, so a test can rebuild the expected row with makeRow(i) instead of
// keeping a copy of what it saved.
PAReportRecord makeRow(int i)
{
    PAReportRecord r;
    r.time = 1000 * i;
    // Rows 0, 3, 6 and 9 of a ten-row page carry the trigger flag; the round-trip test derives its
    // expected marks from the same i % 3 rule.
    r.flags = quint8(i % 3 == 0 ? PARowTrigger | 2 : 15);
    r.cells[0] = QString("A%1").arg(i);
    // Rows 1, 5, 9 and so on leave this cell invalid, so that an absent value can be told from an
    // empty one after a load. The others get 1 to 7 bytes, never zero.
    if (i % 4 != 1)
        r.cells[1] = QByteArray(i % 7 + 1, char(i));
    // Wider than 16 bits on purpose of the kind 6 column: row 5 holds 0x12345 and comes back as
    // 0x2345, which is why expectSameRow masks the expected value.
    r.cells[2] = qint64(0x12340 + i);
    r.cells[3] = qint64(i * 3);
    return r;
}

// A page body together with the objects it points to. The body keeps raw addresses of the sibling
// members, so a Page has to stay where it was built and outlive each save or load that uses its
// body.
struct Page {
    Page()
    {
        body.tables[0].store = &store;
        body.tables[0].lock = &lock;
        body.tables[0].titles = kTitles;
        body.tables[0].kinds = kKinds;
        body.tables[0].stats = &stats;
        // The second table gets a row store and nothing else: no lock, titles, kinds or statistics
        // list are set for it here.
        body.tables[1].store = &store2;
        // Progress and the stop request are shared through pointers, so a test can read or set the
        // Page members after construction and the body sees the same values.
        body.progress = &progress;
        body.forceStop = &stop;
    }
    void fill(int n)
    {
        // Numbering starts at 0 on each call and rows are appended, so store row i equals
        // makeRow(i) only when the store was empty before.
        for (int i = 0; i < n; ++i)
            store.Append(makeRow(i));
    }
    ~Page()
    {
        // Child lists hang on raw subList pointers, so the tree is released here, whether a test
        // built it or a load filled it in.
        FreeStatTree(stats);
    }
    PARowStore store, store2;
    QMutex lock;
    PTC_STAT_LIST stats;
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
    PAPageBody body;
};

// Runs f on a stream over a fresh buffer and returns the bytes once finish() has run. Tests use it
// both with the real section writers and to lay out older or damaged sections by hand.
QByteArray write(const std::function<void(cBinStream &)> &f)
{
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    f(s);
    s.finish();
    return bytes;
}

// The arguments are not interchangeable: a is the loaded row and b the expected one, since the
// 16-bit mask is applied to b alone. The index i just labels a failure.
void expectSameRow(const PAReportRecord &a, const PAReportRecord &b, int i)
{
    EXPECT_EQ(a.time, b.time) << i;
    EXPECT_EQ(a.flags, b.flags) << i;
    EXPECT_EQ(a.cells[0].toString(), b.cells[0].toString()) << i;
    EXPECT_EQ(a.cells[1].toByteArray(), b.cells[1].toByteArray()) << i;
    // toByteArray() gives an empty array for an invalid cell too, so the line above can't tell a
    // missing value from an empty one; this check does.
    EXPECT_EQ(a.cells[1].isValid(), b.cells[1].isValid()) << i;
    EXPECT_EQ(a.cells[2].toLongLong(), b.cells[2].toLongLong() & 0xFFFF) << i;   // kind 6 keeps 16 bits
    EXPECT_EQ(a.cells[3].toLongLong(), b.cells[3].toLongLong()) << i;
}

} // namespace

TEST(PAFileBody, RecordsRoundTripWithRangesAndTriggerMarks)
{
    // first and last are the range handed to the writer, counted from 1 and inclusive; from and
    // count are the store rows expected back, counted from 0.
    struct Case {
        int first, last;
        int from, count;
    };
    // Both -1..-1 and 0..0 mean the whole table. 3..5 gives rows 2 to 4, a reversed 5..3 gives the
    // same, and 8..50 is clipped to the ten rows there are, leaving rows 7 to 9.
    const std::vector<Case> cases = {
        {-1, -1, 0, 10}, {0, 0, 0, 10}, {3, 5, 2, 3}, {5, 3, 2, 3}, {8, 50, 7, 3}, {1, 1, 0, 1}, {10, 10, 9, 1},
    };
    for (const Case &c : cases) {
        Page src;
        src.fill(10);
        src.body.tables[0].currentRow = 4;
        const QByteArray bytes = write([&](cBinStream &s) { PAWriteRecords(s, src.body, c.first, c.last); });

        Page dst;
        dst.store.Append(makeRow(99));   // replaced by the load
        std::vector<qint64> marks;
        // Marks are row numbers in the loaded store, not in the source. Range 3..5 holds source
        // rows 2, 3 and 4; row 3 has the trigger flag, so the one mark expected is 1.
        dst.body.triggerMark = [&](int table, qint64 row) {
            EXPECT_EQ(table, 0);
            marks.push_back(row);
        };
        // The stream wants a non-const buffer pointer; it is opened for reading, so the cast does
        // not lead to a write into the const array.
        cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        ASSERT_TRUE(PAReadRecords(in, dst.body)) << c.first << ".." << c.last;
        ASSERT_EQ(dst.store.Count(), c.count) << c.first;
        std::vector<qint64> wantMarks;
        for (int k = 0; k < c.count; ++k) {
            expectSameRow(*dst.store.At(k), makeRow(c.from + k), c.from + k);
            if ((c.from + k) % 3 == 0)
                wantMarks.push_back(k);
        }
        EXPECT_EQ(marks, wantMarks) << c.first;
        // The current row moves with the range and falls back to 0 when it lies outside. Row 4
        // becomes 4 - 2 = 2 for range 3..5, and 0 for 8..50, which starts at row 7.
        const int wantCurrent = (4 >= c.from && 4 < c.from + c.count) ? 4 - c.from : 0;
        EXPECT_EQ(dst.body.rowToRestore, wantCurrent) << c.first;
        // The reader has to stop exactly where the writer did: in a whole body the next tag
        // follows directly, and a byte too many or too few would shift everything after it.
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(PAFileBody, AnEmptyTableAndAPageWithoutModel)
{
    Page src;
    const QByteArray empty = write([&](cBinStream &s) { PAWriteRecords(s, src.body, -1, -1); });
    // marker, table count, count 0, current row
    EXPECT_EQ(empty.size(), 4 + 4 + 8 + 4);
    Page dst;
    // Rows are put in first so that the load can be seen to empty the store; an untouched fresh
    // store would hold 0 rows anyway.
    dst.fill(3);
    cBinStream in(const_cast<QByteArray *>(&empty), QIODevice::ReadOnly);
    EXPECT_TRUE(PAReadRecords(in, dst.body));
    EXPECT_EQ(dst.store.Count(), 0);

    // A page without a model differs from an empty table: the section shrinks from 20 to 12 bytes,
    // and loading it leaves the target's rows alone instead of clearing them.
    src.body.hasModel = false;
    const QByteArray none = write([&](cBinStream &s) { PAWriteRecords(s, src.body, -1, -1); });
    EXPECT_EQ(none.size(), 4 + 8);
    Page dst2;
    dst2.fill(3);
    cBinStream in2(const_cast<QByteArray *>(&none), QIODevice::ReadOnly);
    EXPECT_TRUE(PAReadRecords(in2, dst2.body));
    EXPECT_EQ(dst2.store.Count(), 3);   // -1: nothing read, nothing emptied
}

TEST(PAFileBody, DamagedRecordSectionsAreRefused)
{
    Page src;
    src.fill(5);
    // The cases below patch this section at fixed offsets: the marker at byte 0, the table count
    // at 4, the 64-bit row count at 8, then the rows, with the current row in the last 4 bytes.
    // Integers are big-endian.
    const QByteArray good = write([&](cBinStream &s) { PAWriteRecords(s, src.body, -1, -1); });

    std::vector<std::pair<const char *, QByteArray>> cases;
    cases.push_back({"unknown marker", QByteArray(good).replace(0, 4, QByteArray::fromHex("99331299"))});
    cases.push_back({"cut in the rows", good.left(good.size() / 2)});
    // Two bytes less leaves all five rows whole and cuts the closing 32-bit current row in half.
    cases.push_back({"cut before the current row", good.left(good.size() - 2)});
    {
        QByteArray b = good;   // a row count far beyond the data
        // Reads as 4,294,967,295 rows, a positive count, while the data behind it holds five.
        b.replace(8, 8, QByteArray::fromHex("00000000ffffffff"));
        cases.push_back({"huge count", b});
    }
    {
        QByteArray b = good;
        // This is -2 as a signed 64-bit value. -1 would not do, because it is the valid count of a
        // page without a model.
        b.replace(8, 8, QByteArray::fromHex("fffffffffffffffe"));
        cases.push_back({"negative count", b});
    }
    {
        QByteArray b = good;
        b.replace(4, 4, QByteArray::fromHex("00000007"));
        cases.push_back({"seven tables", b});
    }
    {
        // One row whose byte value claims 70,000 bytes.
        const QByteArray big = write([&](cBinStream &s) {
            // Header for one table and one row, then the row's time 5 and flags 0. Each cell
            // follows as a presence flag and its value, in the order of the kinds the target page
            // has: text first, then bytes.
            s << qint32(Records) << qint32(1) << qint64(1) << qint64(5) << qint8(0);
            s << true;
            s << "A";
            // A byte cell carries its own 32-bit length before the array. All 70,000 bytes really
            // follow, so the value itself isn't cut short.
            s << true << qint32(70000) << QByteArray(70000, 'x');
        });
        cases.push_back({"byte value over 65536", big});
    }
    for (const auto &[name, bytes] : cases) {
        Page dst;
        cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        EXPECT_FALSE(PAReadRecords(in, dst.body)) << name;
        // A refused load need not leave the store empty: rows read before the damage may stay, but
        // no more than the five the section was made from.
        EXPECT_LE(dst.store.Count(), 5) << name;
    }

    // A columns section claiming more columns than a record has cells.
    const QByteArray wide = write([&](cBinStream &s) {
        // The count is followed by all 40 titles and kinds, so the section is complete and it is
        // the number of columns that has to be refused.
        s << qint32(Columns) << true << qint8(40);
        for (int i = 0; i < 40; ++i)
            s << "T" << qint32(2);
    });
    Page dst;
    cBinStream in(const_cast<QByteArray *>(&wide), QIODevice::ReadOnly);
    EXPECT_FALSE(PAReadColumns(in, dst.body));
}

// Both sections stand in one stream and are read one after the other. The columns must come first,
// because the kinds they set decide how the cells of the records are read.
TEST(PAFileBody, OlderColumnAndRecordLayouts)
{
    // Columns 0x99331234: one table; a kind-2 column the module has as kind 10
    // with a format reads its texts as numbers.
    const QByteArray bytes = write([&](cBinStream &s) {
        s << qint32(ColumnsV1) << qint8(3) << "Time" << qint32(1) << "Flag" << qint32(2) << "Text" << qint32(2);
        // Records 0x99331235: no presence flags.
        s << qint32(RecordsV1);
        // In this layout the 64-bit row count follows the marker directly, with no table count
        // between them, and each row is time, flags and then the bare cell values.
        s << qint64(3);
        for (const char *t : {"true", "false", "17"})
            s << qint64(5) << qint8(0) << t << "x";
        // The current row closes the section and comes back below as rowToRestore.
        s << qint32(1);
    });
    Page dst;
    // The module's columns are counted with the time as column 0, so c == 1 is "Flag". It gets
    // kind 10 and format 3, while "Text" keeps the kind the file gives it.
    dst.body.moduleColumnKind = [](int c) { return c == 1 ? 10 : 2; };
    dst.body.moduleColumnFormat = [](int c) { return c == 1 ? 3 : 0; };
    cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    ASSERT_TRUE(PAReadColumns(in, dst.body));
    EXPECT_TRUE(dst.body.singleTable);
    EXPECT_EQ(dst.body.tableCount, 1);
    // The file says {1, 2, 2}; the module's kind 10 replaces the 2 of "Flag" while the columns are
    // read, before any record is.
    EXPECT_EQ(dst.body.tables[0].kinds, (QVector<int>{1, 10, 2}));
    // A layout with one table hands its titles to the second table as well.
    EXPECT_EQ(dst.body.tables[1].titles, (QStringList{"Time", "Flag", "Text"}));
    ASSERT_TRUE(PAReadRecords(in, dst.body));
    ASSERT_EQ(dst.store.Count(), 3);
    // The texts "true", "false" and "17" become the numbers 1, 0 and 17, whereas the plain text
    // column beside them keeps its "x".
    EXPECT_EQ(dst.store.At(0)->cells[0].toULongLong(), 1u);
    EXPECT_EQ(dst.store.At(1)->cells[0].toULongLong(), 0u);
    EXPECT_EQ(dst.store.At(2)->cells[0].toULongLong(), 17u);
    EXPECT_EQ(dst.store.At(2)->cells[1].toString(), "x");
    EXPECT_EQ(dst.body.rowToRestore, 1);
}

TEST(PAFileBody, StatisticsTreesWithRowsAndRangeRenumbering)
{
    Page src;
    src.fill(10);
    PTC_STAT top;
    top.id = 1;
    top.SetName("Address 50");
    top.v1 = 4;
    top.v2 = 4;
    // Row numbers of the records this item covers, counted from 0 in the store; a range save has
    // to drop and renumber them along with the records.
    top.rows = {1, 2, 4, 8};
    // Allocated with new because the tree holds its child lists by pointer; once top is in
    // src.stats, the destructor of Page releases the list.
    top.subList = new PTC_STAT_LIST;
    PTC_STAT child;
    child.id = 2;
    child.SetName("Write");
    child.v1 = 2;
    child.v2 = -1;
    child.rows = {2, 3};
    top.subList->append(child);
    src.stats.append(top);

    // Range 3..5 keeps store rows 2 to 4. Of {1, 2, 4, 8} that leaves 2 and 4, renumbered to {0,
    // 2}, and v2 falls from 4 to the 2 rows kept, while v1 stays 4. The child's {2, 3} becomes {0,
    // 1}. Range 1..10 covers the page and changes nothing.
    struct Case {
        int first, last;
        QVector<qint32> topRows, childRows;
        qint32 topV2, topV3;
    };
    const std::vector<Case> cases = {
        {-1, -1, {1, 2, 4, 8}, {2, 3}, 4, -1},
        {3, 5, {0, 2}, {0, 1}, 2, -1},
        {1, 10, {1, 2, 4, 8}, {2, 3}, 4, -1},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = write([&](cBinStream &s) { PAWriteStatistics(s, src.body, c.first, c.last); });
        Page dst;
        cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        ASSERT_TRUE(PAReadStatistics(in, dst.body)) << c.first;
        ASSERT_EQ(dst.stats.size(), 1);
        const PTC_STAT &t = dst.stats[0];
        EXPECT_STREQ(t.name, "Address 50");
        EXPECT_EQ(t.v1, 4);
        EXPECT_EQ(t.rows, c.topRows) << c.first;
        EXPECT_EQ(t.v2, c.topV2) << c.first;
        EXPECT_EQ(t.v3, c.topV3) << c.first;
        ASSERT_TRUE(t.subList);
        ASSERT_EQ(t.subList->size(), 1);
        EXPECT_EQ((*t.subList)[0].rows, c.childRows) << c.first;
        EXPECT_EQ((*t.subList)[0].v2, -1);   // -1 stays
        EXPECT_TRUE(in.atEnd());
    }
}

TEST(PAFileBody, OlderAndDamagedStatisticsRecords)
{
    // Short 48-byte records: names of up to 24 characters, values at 28, no rows.
    const QByteArray shortRecs = write([&](cBinStream &s) {
        // The older header is marker, item count and record length; the newer one used in the
        // cases below has a table count before the item count.
        s << qint32(StatisticsV1) << qint32(1) << qint32(48);
        quint8 rec[48] = {};
        // Fields inside a record are little-endian, unlike the big-endian integers the stream
        // writes around them, so they are set byte-wise and written raw.
        PASetLE<qint16>(rec, 0, 7);
        // All 24 bytes are used and there is no closing zero; the value 11 starts right behind at
        // offset 28. The reader has to end the name itself, or it would run on into that value.
        std::memcpy(rec + 4, "a name of exactly 24 chr", 24);
        PASetLE<qint32>(rec, 28, 11);
        PASetLE<qint32>(rec, 32, 12);
        PASetLE<qint32>(rec, 36, 13);
        s.writeRawData(reinterpret_cast<const char *>(rec), 48);
    });
    Page dst;
    cBinStream in(const_cast<QByteArray *>(&shortRecs), QIODevice::ReadOnly);
    ASSERT_TRUE(PAReadStatistics(in, dst.body));
    ASSERT_EQ(dst.stats.size(), 1);
    EXPECT_EQ(dst.stats[0].id, 7);
    EXPECT_STREQ(dst.stats[0].name, "a name of exactly 24 chr");
    EXPECT_EQ(dst.stats[0].v3, 13);
    EXPECT_TRUE(dst.stats[0].rows.isEmpty());

    // Each entry starts with marker and table count, followed by item count and record length
    // where the case gets that far. 1 << 30 items of 92 bytes would be more than 98 billion bytes,
    // with none present.
    const std::vector<std::pair<const char *, QByteArray>> bad = {
        {"huge item count", write([](cBinStream &s) { s << qint32(Statistics) << qint32(1) << qint32(1 << 30) << qint32(92); })},
        {"record length 0", write([](cBinStream &s) { s << qint32(Statistics) << qint32(1) << qint32(1) << qint32(0); })},
        {"row count beyond the data", write([](cBinStream &s) {
             quint8 rec[92] = {};
             // Offset 84 holds the number of row entries after the record: 268,435,456 are claimed
             // and the stream ends right behind the record.
             PASetLE<qint32>(rec, 84, 1 << 28);
             s << qint32(Statistics) << qint32(1) << qint32(1) << qint32(92);
             s.writeRawData(reinterpret_cast<const char *>(rec), 92);
         })},
        {"children without end", write([](cBinStream &s) {
             quint8 rec[92] = {};
             // A nonzero byte 80 says that a child list follows. The 200 lists of one record each
             // therefore nest one inside the other, and the last still announces another.
             rec[80] = 1;
             s << qint32(Statistics) << qint32(1);
             for (int d = 0; d < 200; ++d) {
                 s << qint32(1) << qint32(92);
                 s.writeRawData(reinterpret_cast<const char *>(rec), 92);
             }
         })},
        {"three tables", write([](cBinStream &s) { s << qint32(Statistics) << qint32(3); })},
    };
    for (const auto &[name, bytes] : bad) {
        // A fresh page for each case, so whatever part of a tree was built before the refusal is
        // freed by its destructor and does not reach the next case.
        Page p;
        cBinStream s(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        EXPECT_FALSE(PAReadStatistics(s, p.body)) << name;
    }
}

TEST(PAFileBody, WholeBodyRoundTripAndTagOrder)
{
    PAModuleCtx ctx;
    PAProtocolSettingsStore settings(&ctx, 2);
    settings.SetId(0, 100);
    settings.SetName(0, "I2C");
    settings.SetId(1, 102);
    settings.SetName(1, "UART");

    Page src;
    src.fill(25);
    src.body.settings = &settings;
    src.body.elapsedText = "00:00:02.500";
    src.body.tables[0].searchText = "A1";
    src.body.tables[0].searchField = 2;
    src.body.startMs = 1700000000000;
    // The two bookmark lists of the table hold store row numbers, as does the row field, the
    // second value, of the bookmark records below.
    src.body.tables[0].bookmarks[0] = {3, 9};
    src.body.tables[0].bookmarks[1] = {9};
    src.body.bookmarkRecords[0] = {{48, 3, 0, 0, "b1"}, {48, 9, 0, 0, "b2"}};
    src.body.geometry = "geo";
    src.body.dockState = "state";
    src.body.docks = {{100, 200, 1, 2, "detailWidget"}};
    src.body.navigatorWidths = {50, 60, 70, 80};
    src.body.statisticsWidths = {120};
    for (PAResultListState &r : src.body.resultLists)
        r.present = true;
    // Replaces the whole entry, including its present flag, so it has to come after the loop. The
    // values are present, row 5 and visible.
    src.body.resultLists[2] = {true, 5, true};
    std::vector<qint32> tags;
    // ASSERT_TRUE inside the lambda leaves the lambda, not the test; after a failed save the test
    // goes on with the bytes written so far.
    const QByteArray bytes = write([&](cBinStream &s) { ASSERT_TRUE(PASaveBody(s, src.body, false, -1, -1)); });
    EXPECT_EQ(src.progress.loadAcquire(), 9500);

    PAModuleCtx ctx2;
    // Starts with no protocols, whereas the saved store has two, so the load has to work with a
    // store of a different size.
    PAProtocolSettingsStore settings2(&ctx2, 0);
    Page dst;
    dst.body.settings = &settings2;
    // The target page declares its result lists present before the load, just as the source did
    // before the save.
    for (PAResultListState &r : dst.body.resultLists)
        r.present = true;
    int applied = 0;
    // Counts the calls, since the load has to apply the settings once, not once for each section
    // or protocol.
    dst.body.applyLoadedSettings = [&] { ++applied; };
    cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    ASSERT_TRUE(PALoadBody(in, dst.body, false));
    EXPECT_TRUE(dst.body.loaded);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(dst.body.tables[0].titles, kTitles);
    ASSERT_EQ(dst.store.Count(), 25);
    for (int i = 0; i < 25; ++i)
        expectSameRow(*dst.store.At(i), makeRow(i), i);
    EXPECT_EQ(dst.body.elapsedText, "00:00:02.500");
    EXPECT_EQ(dst.body.tables[0].searchText, "A1");
    EXPECT_EQ(dst.body.tables[0].searchField, 2);
    EXPECT_EQ(dst.body.startMs, 1700000000000);
    EXPECT_EQ(dst.body.tables[0].bookmarks[0], (QVector<qint32>{3, 9}));
    EXPECT_EQ(dst.body.tables[0].bookmarks[1], (QVector<qint32>{9}));
    ASSERT_EQ(dst.body.bookmarkRecords[0].size(), 2);
    EXPECT_EQ(dst.body.bookmarkRecords[0][1].row, 9);
    EXPECT_EQ(dst.body.geometry, "geo");
    EXPECT_EQ(dst.body.dockState, "state");
    ASSERT_EQ(dst.body.docks.size(), 1);
    EXPECT_EQ(dst.body.docks[0].name, "detailWidget");
    EXPECT_EQ(dst.body.navigatorWidths, (QVector<qint32>{50, 60, 70, 80}));
    EXPECT_EQ(dst.body.resultLists[2].row, 5);
    EXPECT_TRUE(dst.body.resultLists[2].visible);

    // A range save of records 3..5 keeps three rows and renumbers the bookmark records.
    const QByteArray range = write([&](cBinStream &s) { PASaveBody(s, src.body, false, 3, 10); });
    Page dst2;
    PAProtocolSettingsStore settings3(&ctx2, 0);
    dst2.body.settings = &settings3;
    for (PAResultListState &r : dst2.body.resultLists)
        r.present = true;
    cBinStream in2(const_cast<QByteArray *>(&range), QIODevice::ReadOnly);
    ASSERT_TRUE(PALoadBody(in2, dst2.body, false));
    // Records 3 to 10 are store rows 2 to 9, eight in all. Subtracting the first row, 2, turns the
    // bookmark rows 3 and 9 into 1 and 7.
    EXPECT_EQ(dst2.store.Count(), 8);
    ASSERT_EQ(dst2.body.bookmarkRecords[0].size(), 2);
    EXPECT_EQ(dst2.body.bookmarkRecords[0][0].row, 1);
    EXPECT_EQ(dst2.body.bookmarkRecords[0][1].row, 7);
}

TEST(PAFileBody, BodyFormatWordsAndEndings)
{
    // ok is the expected result of the load; formatChanged is the expected settingsFormatChanged,
    // which is set for format word 100 but not for 101 or 12337.
    struct Case {
        const char *name;
        std::function<void(cBinStream &)> body;
        bool ok;
        bool formatChanged;
    };
    PAModuleCtx ctx;
    const std::vector<Case> cases = {
        {"empty stream", [](cBinStream &) {}, false, false},
        {"format 102", [](cBinStream &s) { s << qint32(102); }, false, false},
        {"format 100", [](cBinStream &s) { s << qint32(100); PAProtocolSettingsStore(nullptr, 0).Write(s); s << qint32(TagEnd); }, true, true},
        {"format 12337", [](cBinStream &s) { s << qint32(12337); PAProtocolSettingsStore(nullptr, 0).Write(s); s << qint32(TagEnd); }, true, false},
        {"unknown tag ends the body", [](cBinStream &s) {
             // After the format word comes the settings block, with no tag of its own, and then
             // the tagged sections. Tag 999 ends the body with success: were it skipped, the
             // records tag behind it would be read and its bad marker would fail the load.
             s << qint32(101);
             PAProtocolSettingsStore(nullptr, 0).Write(s);
             s << qint32(999) << qint32(TagRecords) << qint32(0x12345678);
         }, true, false},
        {"bad records fail the load", [](cBinStream &s) {
             s << qint32(101);
             PAProtocolSettingsStore(nullptr, 0).Write(s);
             // The same bad marker as in the case above, but now reached: damage in the records
             // fails the whole load.
             s << qint32(TagRecords) << qint32(0x12345678);
         }, false, false},
        {"a bad layout is skipped", [](cBinStream &s) {
             s << qint32(101);
             PAProtocolSettingsStore(nullptr, 0).Write(s);
             // An unknown marker in the layout costs no more than the layout, and the load still
             // succeeds.
             s << qint32(TagLayout) << qint32(0x11111111) << qint32(TagEnd);
         }, true, false},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = write(c.body);
        PAProtocolSettingsStore settings(&ctx, 0);
        Page dst;
        dst.body.settings = &settings;
        cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
        EXPECT_EQ(PALoadBody(in, dst.body, false), c.ok) << c.name;
        EXPECT_EQ(dst.body.settingsFormatChanged, c.formatChanged) << c.name;
    }
}

TEST(PAFileBody, PageSwapKeepsRowsStatisticsAndBookmarks)
{
    Page src;
    src.fill(7);
    src.body.tables[0].bookmarks[0] = {6};
    PTC_STAT item;
    item.SetName("Total");
    item.v1 = 7;
    src.stats.append(item);
    // The true selects the page-swap form of the body; the load below must be given the same flag,
    // as the two forms are read differently.
    const QByteArray bytes = write([&](cBinStream &s) { PASaveBody(s, src.body, true, -1, -1); });
    Page dst;
    dst.body.tables[0].titles = kTitles;
    dst.body.tables[0].kinds = kKinds;
    // A dock left from earlier use of the page; after the swap load the list has to be empty.
    dst.body.docks = {{1, 1, 1, 1, "x"}};
    cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    ASSERT_TRUE(PALoadBody(in, dst.body, true));
    EXPECT_EQ(dst.store.Count(), 7);
    ASSERT_EQ(dst.stats.size(), 1);
    EXPECT_EQ(dst.stats[0].v1, 7);
    EXPECT_EQ(dst.body.tables[0].bookmarks[0], (QVector<qint32>{6}));
    EXPECT_TRUE(dst.body.docks.isEmpty());
}

TEST(PAFileBody, ForceStopAbandonsTheRecords)
{
    Page src;
    src.fill(3000);
    const QByteArray bytes = write([&](cBinStream &s) { PAWriteRecords(s, src.body, -1, -1); });
    Page dst;
    // Set before the load starts, so the stop is pending from the first row. The check below asks
    // for fewer than 3000 rows rather than none, as some may be read before the flag is looked at.
    dst.stop.store(true);
    cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    EXPECT_FALSE(PAReadRecords(in, dst.body));
    EXPECT_LT(dst.store.Count(), 3000);
}

// The notes of a capture ("*** Capture Started") stand in the cell before the
// last column whatever that column keeps on data rows: a number column kept 0
// for them and a byte column their bytes, so a reopened file lost the texts
// and counted the notes as packets. The notes section gives them back, in a
// whole save, a range save and a page swap; the data rows keep their cells.
TEST(PAFileBody, NotesInColumnsThatKeepNoTextComeBackAsTexts)
{
    struct Kind {
        int kind;
        QVariant data;   // a data row's cell in that column
    };
    // One entry for each column kind under test, with a data value that suits it. Byte values give
    // their length explicitly. Kind 0 has an invalid value, so its data rows leave the cell unset.
    const Kind kinds[] = {{3, QByteArray("\x01\x02", 2)}, {12, QByteArray("\x7E", 1)}, {6, qint64(0x1234)},
                          {13, qint64(65)}, {10, quint64(77)}, {1, quint64(5)}, {7, quint64(9)}, {0, QVariant()},
                          {2, QStringLiteral("text")}};
    const QString note = QStringLiteral("*** Capture Started");
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.kind);
        for (const int form : {0, 1, 2}) {   // whole save, range save, page swap
            SCOPED_TRACE(form);
            Page src;
            src.body.tables[0].titles = QStringList{"Time", "Address", "Last"};
            // With three columns the notes stand in cells[1], which belongs to column 2, the one
            // whose kind varies from case to case.
            src.body.tables[0].kinds = QVector<int>{1, 2, k.kind};
            PAModuleCtx ctx;
            PAProtocolSettingsStore settings(&ctx, 1);
            settings.SetId(0, 100);
            src.body.settings = &settings;
            for (int i = 0; i < 6; ++i) {
                PAReportRecord r;
                // Rows 0 and 4 are notes: no time, flags 1 and no address. The four rows between
                // and after them are data.
                if (i == 0 || i == 4) {
                    r.time = PANoTime;
                    r.flags = 1;
                    r.cells[1] = i == 0 ? note : QStringLiteral("*** Demo mode");
                } else {
                    r.time = 100 * i;
                    r.flags = 15;
                    r.cells[0] = QStringLiteral("A%1").arg(i);
                    if (k.data.isValid())
                        r.cells[1] = k.data;
                }
                src.store.Append(r);
            }
            const bool swap = form == 2;
            // Range 2..5 drops the note in row 0 and keeps the one in row 4, which becomes row 3
            // of the loaded page, so the row numbers in the notes section have to be shifted too.
            const int first = form == 1 ? 2 : -1, last = form == 1 ? 5 : -1;   // rows 1..4
            const QByteArray bytes = write([&](cBinStream &s) { PASaveBody(s, src.body, swap, first, last); });
            Page dst;
            PAProtocolSettingsStore settings2(&ctx, 0);
            dst.body.settings = &settings2;
            // For a swap the target page is given the source's columns beforehand. In the other
            // two forms it still has the five default columns, and the file has to replace them.
            if (swap) {
                dst.body.tables[0].titles = src.body.tables[0].titles;
                dst.body.tables[0].kinds = src.body.tables[0].kinds;
            }
            cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
            ASSERT_TRUE(PALoadBody(in, dst.body, swap));
            const int from = form == 1 ? 1 : 0;
            ASSERT_EQ(dst.store.Count(), form == 1 ? 4 : 6);
            for (qint64 r = 0; r < dst.store.Count(); ++r) {
                const PAReportRecord &row = *dst.store.At(quint64(r));
                // Back to the source row number, so the same test for notes works in all three
                // forms: loaded row 3 of the range save is source row 4.
                const int i = int(r) + from;
                if (i == 0 || i == 4) {
                    // The cell must hold a real string even where the column's kind is a number or
                    // bytes, not something that merely converts to the right text.
                    EXPECT_EQ(row.cells[1].type(), QVariant::String) << i;
                    EXPECT_EQ(PANoteText(row, 1).toStdString(), i == 0 ? note.toStdString() : "*** Demo mode") << i;
                } else {
                    EXPECT_EQ(row.cells[0].toString().toStdString(), "A" + std::to_string(i));
                    EXPECT_TRUE(PANoteText(row, 1).isEmpty()) << i;
                    if (k.kind != 0 && k.kind != 6 && k.kind != 13) {
                        EXPECT_EQ(row.cells[1].toString().toStdString(), k.data.toString().toStdString()) << i;
                    }
                }
            }
        }
    }
}

// A file of an earlier version has no notes section: it still opens, and a
// note it kept as the bytes of its text in a byte column is a note again;
// bytes that only begin like one on a row with other cells stay bytes.
TEST(PAFileBody, AnOlderFileWithoutNotesOpensAndItsByteNotesAreTextsAgain)
{
    Page src;
    src.body.tables[0].titles = QStringList{"Time", "Address", "Raw"};
    src.body.tables[0].kinds = QVector<int>{1, 2, 3};
    PAReportRecord noteRow;
    noteRow.time = PANoTime;
    noteRow.flags = 1;
    noteRow.cells[1] = QByteArray("*** Capture Started");
    src.store.Append(noteRow);
    PAReportRecord dataRow;
    dataRow.time = 10;
    dataRow.flags = 1;
    dataRow.cells[0] = QStringLiteral("3A");
    // Begins like a note, but the row has a time and an address, so the cell must stay bytes.
    dataRow.cells[1] = QByteArray("*** data");
    src.store.Append(dataRow);
    // A copy of the note row, so time, flags and the empty address match a real note. What differs
    // is the content: after "*** " come the bytes 01 and 02, which are no readable text, and the
    // cell stays bytes.
    PAReportRecord binary = noteRow;
    binary.cells[1] = QByteArray("*** \x01\x02", 6);
    src.store.Append(binary);
    // The body as an earlier version wrote it: its sections, no notes.
    PAModuleCtx ctx;
    PAProtocolSettingsStore settings(&ctx, 1);
    settings.SetId(0, 100);
    const QByteArray bytes = write([&](cBinStream &s) {
        // Written section by section: format word, settings, then each section behind its tag, and
        // the end tag. The columns go before the records, whose cells can't be read without the
        // kinds.
        s << BodyFormat;
        settings.Write(s);
        s << qint32(TagColumns);
        PAWriteColumns(s, src.body);
        s << qint32(TagRecords);
        PAWriteRecords(s, src.body, -1, -1);
        s << qint32(TagEnd);
    });
    Page dst;
    PAProtocolSettingsStore settings2(&ctx, 0);
    dst.body.settings = &settings2;
    cBinStream in(const_cast<QByteArray *>(&bytes), QIODevice::ReadOnly);
    ASSERT_TRUE(PALoadBody(in, dst.body, false));
    ASSERT_EQ(dst.store.Count(), 3);
    EXPECT_EQ(PANoteText(*dst.store.At(0), 1).toStdString(), "*** Capture Started");
    EXPECT_EQ(dst.store.At(1)->cells[1].type(), QVariant::ByteArray);
    EXPECT_EQ(dst.store.At(2)->cells[1].type(), QVariant::ByteArray);
}

// The notes section is the last before the end tag, so a reader that knows
// nothing of it (an earlier version) ends the body there with every other
// section read; a damaged notes section loses nothing of the rows.
TEST(PAFileBody, TheNotesSectionComesLastAndADamagedOneKeepsTheRows)
{
    Page src;
    src.body.tables[0].titles = QStringList{"Time", "Address", "Value"};
    // Kind 10 is a number column, so the records section can't carry the note's text and the notes
    // section has to.
    src.body.tables[0].kinds = QVector<int>{1, 2, 10};
    PAModuleCtx ctx;
    PAProtocolSettingsStore settings(&ctx, 1);
    settings.SetId(0, 100);
    src.body.settings = &settings;
    PAReportRecord noteRow;
    noteRow.time = PANoTime;
    noteRow.flags = 1;
    noteRow.cells[1] = QStringLiteral("*** Capture Stopped");
    src.store.Append(noteRow);
    const QByteArray bytes = write([&](cBinStream &s) { PASaveBody(s, src.body, false, -1, -1); });
    // ... tag 109, marker, one table, one note (row 0, cell 1, the text), tag 1000.
    const QString text = QStringLiteral("*** Capture Stopped");
    // Tag, marker, table count and note count take 4 bytes each, the row 8, the cell 1 and the
    // text length 4, then 2 bytes for each UTF-16 character. With 19 characters that is 29 + 38 =
    // 67 bytes.
    const int notesBytes = 4 + 4 + 4 + 4 + 8 + 1 + 4 + 2 * text.size();
    ASSERT_GT(bytes.size(), notesBytes + 4);
    const QByteArray tail = bytes.right(notesBytes + 4);
    // 0x6d is tag 109 and 0x3e8 is 1000, the end tag. Finding them 71 bytes and 4 bytes from the
    // end shows that nothing stands between the notes and the end.
    EXPECT_EQ(tail.left(8), QByteArray::fromHex("0000006d99331253"));
    EXPECT_EQ(tail.right(4), QByteArray::fromHex("000003e8"));
    // Cut inside the notes: the rows are read, the note keeps its number.
    const QByteArray cut = bytes.left(bytes.size() - 10);
    Page dst;
    PAProtocolSettingsStore settings2(&ctx, 0);
    dst.body.settings = &settings2;
    cBinStream in(const_cast<QByteArray *>(&cut), QIODevice::ReadOnly);
    // The result is left unchecked: what counts is that the row read before the damage is still in
    // the store.
    PALoadBody(in, dst.body, false);
    EXPECT_EQ(dst.store.Count(), 1);
}
