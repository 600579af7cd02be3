/*
 * Checks the store that keeps named label sets and their decoder settings in two binary files of
 * one folder, and the CSV check and import that build the same kind of record from text. The store
 * tests save through LabelSetStore and then read the raw files at fixed offsets: a flag byte, the
 * set count at 1, and from 5 on entries of 40 bytes with data offset, 32 byte name and row count.
 * The entry after the last set carries the offset where free space begins. Row data starts at 445,
 * which leaves room for 11 entries (5 + 11 x 40).
 */
#include "la/config/LabelSetStore.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A Folder must be declared before the stores that use it, because QTemporaryDir deletes the
// directory when it goes out of scope. path() ends in a slash, so file names can be appended as
// they are.
struct Folder {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QLatin1Char('/'); }
    QByteArray read(const QString &name) const
    {
        QFile f(path() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void write(const QString &name, const QByteArray &b) const
    {
        QFile f(path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};

// The value is read through a uchar pointer because offsets in use here, such as 1 and 5, are not
// aligned for an int. There is no range check: at + 4 must lie within b.
qint32 i32(const QByteArray &b, int at)
{
    return qFromLittleEndian<qint32>(reinterpret_cast<const uchar *>(b.constData() + at));
}

// Rows with the given channel lists, named R0, R1, ...
using Lists = QVector<QVector<qint32>>;

struct RowSet {
    QVector<CHINFO> rows;
    explicit RowSet(const QVector<QVector<qint32>> &lists)
    {
        for (int i = 0; i < lists.size(); ++i) {
            CHINFO c;
            std::memset(static_cast<void *>(&c), 0, sizeof c);
            c.setName(QStringLiteral("R%1").arg(i));
            c.iLabelType = lists[i].size() > 1 ? 1 : 0;
            c.setChannels(lists[i].constData(), lists[i].size());
            // The colour equals the row number, so a recalled row can be matched to the one that
            // was saved.
            c.iColorIdx = quint32(i);
            rows << c;
        }
    }
    ~RowSet()
    {
        // The rows are cleared only here, so a RowSet has to outlive the saves that read its
        // channel lists.
        for (CHINFO &c : rows)
            c.clear();
    }
};

QByteArray block(char fill)
{
    return QByteArray(kLabelSetDecodeBlockSize, fill);
}

} // namespace

TEST(LabelSetStore, FreshFolderAndFirstSetLayout)
{
    Folder f;
    LabelSetStore store(f.path());
    EXPECT_TRUE(store.listNames().isEmpty());
    EXPECT_EQ(f.read("FileChInfo.bin").size(), 45);
    EXPECT_EQ(i32(f.read("FileChInfo.bin"), 5), 445);
    store.recallDecodeSettings(0, "x", nullptr);
    EXPECT_EQ(i32(f.read("FileDecodeInfo.bin"), 5), 110005);

    RowSet rs(Lists{{3}, {5}});
    ASSERT_TRUE(store.saveLabels(rs.rows.constData(), 2, "A"));
    const QByteArray b = f.read("FileChInfo.bin");
    EXPECT_EQ(i32(b, 1), 1);
    EXPECT_EQ(i32(b, 5), 445);
    EXPECT_EQ(QByteArray(b.constData() + 9), QByteArray("A"));
    EXPECT_EQ(i32(b, 5 + 36), 2);
    EXPECT_EQ(i32(b, 45), 773) << "free entry: 445 + 2 x 164";
    EXPECT_EQ(b.size(), 773);
    // The channel-list reference is never written: zeros where the pointer lies.
    EXPECT_EQ(b.mid(445 + 40, 8), QByteArray(8, '\0'));
    // A row takes 160 fixed bytes and then 4 per channel, so the first row's channel 3 follows at
    // 445 + 160.
    EXPECT_EQ(i32(b, 445 + 160), 3);
}

TEST(LabelSetStore, SaveRecallRemoveAndDecoderBlocks)
{
    Folder f;
    LabelSetStore store(f.path());
    RowSet a(Lists{{0}, {1, 2, 3}}), b(Lists{{7}}), c(Lists{{4, 5}, {6}, {9}});
    ASSERT_TRUE(store.saveLabels(a.rows.constData(), 2, "A"));
    ASSERT_TRUE(store.saveDecodeSettings(block('a'), 1, "A"));
    ASSERT_TRUE(store.saveLabels(b.rows.constData(), 1, "B"));
    ASSERT_TRUE(store.saveDecodeSettings(block('b'), 0, "B"));
    ASSERT_TRUE(store.saveLabels(c.rows.constData(), 3, "C"));
    ASSERT_TRUE(store.saveDecodeSettings(block('c'), 2, "C"));
    ASSERT_TRUE(store.saveLabels(b.rows.constData(), 1, "b"));
    EXPECT_EQ(store.listNames(), (QStringList{"A", "B", "C", "b"}));

    const QByteArray before = f.read("FileChInfo.bin");
    ASSERT_TRUE(store.removeSet("B"));
    EXPECT_EQ(store.listNames(), (QStringList{"A", "C", "b"})) << "names differ in case";
    const QByteArray after = f.read("FileChInfo.bin");
    EXPECT_EQ(i32(after, 5), 445) << "A stays";
    // A has two rows with 1 + 3 channels: 2 x 160 + 4 x 4 = 336. B has one row with one channel,
    // 164. So C starts at 945 before the removal and at 781 after it.
    const int sizeA = 2 * 160 + 4 * 4, sizeB = 164;
    EXPECT_EQ(i32(after, 5 + 40), 445 + sizeA) << "C moved down by B's size";
    EXPECT_EQ(i32(before, 5 + 80), 445 + sizeA + sizeB);
    EXPECT_EQ(after.mid(445 + sizeA, 100), before.mid(445 + sizeA + sizeB, 100));
    QByteArray got;
    EXPECT_FALSE(store.recallDecodeSettings(0, "B", &got)) << "B's blocks went with it";
    ASSERT_TRUE(store.recallDecodeSettings(2, "C", &got));
    EXPECT_EQ(got, block('c'));
    EXPECT_FALSE(store.recallDecodeSettings(0, "C", &got)) << "no block for that row";

    // Recalled on another page (another store on the same folder).
    LabelSetStore other(f.path());
    QVector<LaLabelRecord> rows;
    // A second store finds the set, so recall depends on the files and not on what the first store
    // holds in memory.
    ASSERT_TRUE(other.recallLabels("C", &rows));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].channels, (QVector<qint32>{4, 5}));
    EXPECT_EQ(rows[2].channels, (QVector<qint32>{9}));
    EXPECT_EQ(rows[1].info.iColorIdx, 1u);
    // Recalled channels live in the record's vector and the pointer stays null. toChInfo() builds
    // a record with a list behind the pointer, which the caller has to clear.
    EXPECT_EQ(rows[0].info.piChList, nullptr);
    CHINFO made = rows[0].toChInfo();
    EXPECT_EQ(made.iChCount, 2);
    EXPECT_EQ(made.piChList[1], 5);
    made.clear();
    QString error;
    EXPECT_FALSE(other.recallLabels("c", &rows, &error));
    EXPECT_FALSE(error.isEmpty());

    // Removing a name that is not there keeps the content.
    const QByteArray rowsNow = f.read("FileChInfo.bin"), decNow = f.read("FileDecodeInfo.bin");
    ASSERT_TRUE(store.removeSet("nothing"));
    EXPECT_EQ(f.read("FileChInfo.bin"), rowsNow);
    EXPECT_EQ(f.read("FileDecodeInfo.bin"), decNow);

    ASSERT_TRUE(store.clearAll());
    EXPECT_TRUE(store.listNames().isEmpty());
    EXPECT_EQ(f.read("FileDecodeInfo.bin").size(), 45);
}

TEST(LabelSetStore, TenSetsAtMost)
{
    Folder f;
    LabelSetStore store(f.path());
    RowSet r(Lists{{1}});
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store.saveLabels(r.rows.constData(), 1, QStringLiteral("S%1").arg(i)));
    QString error;
    EXPECT_FALSE(store.saveLabels(r.rows.constData(), 1, "S10", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(store.listNames().size(), 10);
    EXPECT_FALSE(store.saveLabels(r.rows.constData(), 1, "")) << "empty name stores nothing";
}

// Files written elsewhere may name a set with bytes that are no UTF-8 or
// with all 32 bytes of the field (no end mark): every set listed can be
// recalled and removed by the name it is listed with, and a save keeps the
// stored names as they were.
TEST(LabelSetStore, EveryListedSetIsRecalledByItsListedName)
{
    Folder f;
    LabelSetStore store(f.path());
    RowSet a(Lists{{1}}), b(Lists{{2}, {3}}), c(Lists{{4}});
    // 0xB2 alone is not valid UTF-8, and 32 letters fill the name field to its last byte, so a
    // reader has to stop at the field's length.
    const QByteArray raw[] = {QByteArray("temp\xB2", 5), QByteArray(32, 'N'), QByteArray("plain")};
    // Sets saved under placeholders, then the stored names replaced byte for byte.
    ASSERT_TRUE(store.saveLabels(a.rows.constData(), 1, "P0"));
    ASSERT_TRUE(store.saveLabels(b.rows.constData(), 2, "P1"));
    ASSERT_TRUE(store.saveLabels(c.rows.constData(), 1, "P2"));
    ASSERT_TRUE(store.saveDecodeSettings(block('x'), 0, "P0"));
    QByteArray rowFile = f.read("FileChInfo.bin"), decFile = f.read("FileDecodeInfo.bin");
    for (int i = 0; i < 3; ++i) {
        // The name starts 4 bytes into a 40 byte entry. The field is zeroed first so that nothing
        // of the placeholder is left behind the new bytes.
        std::memset(rowFile.data() + 5 + 40 * i + 4, 0, 32);
        std::memcpy(rowFile.data() + 5 + 40 * i + 4, raw[i].constData(), size_t(raw[i].size()));
    }
    std::memset(decFile.data() + 5 + 4, 0, 32);
    std::memcpy(decFile.data() + 5 + 4, raw[0].constData(), size_t(raw[0].size()));
    f.write("FileChInfo.bin", rowFile);
    f.write("FileDecodeInfo.bin", decFile);

    const QStringList names = store.listNames();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[1], QString(32, QLatin1Char('N')));
    const int rowsOf[] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        QVector<LaLabelRecord> rows;
        QString error;
        EXPECT_TRUE(store.recallLabels(names[i], &rows, &error)) << i << " " << error.toStdString();
        EXPECT_EQ(rows.size(), rowsOf[i]) << i;
    }
    QByteArray got;
    EXPECT_TRUE(store.recallDecodeSettings(0, names[0], &got));
    EXPECT_EQ(got, block('x'));

    // A set saved now keeps the others' names byte for byte; removing by the
    // listed name removes that set and its decoder block.
    ASSERT_TRUE(store.saveLabels(a.rows.constData(), 1, "new"));
    const QByteArray saved = f.read("FileChInfo.bin");
    // The raw bytes are compared, not the listed text: writing back a decoded name could turn 0xB2
    // into other bytes.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QByteArray(saved.constData() + 5 + 40 * i + 4, 32).left(raw[i].size()), raw[i]) << i;
    ASSERT_TRUE(store.removeSet(names[0]));
    EXPECT_EQ(store.listNames(), (QStringList{names[1], names[2], "new"}));
    EXPECT_FALSE(store.recallDecodeSettings(0, names[0], &got));
    ASSERT_TRUE(store.removeSet(names[1]));
    EXPECT_EQ(store.listNames(), (QStringList{names[2], "new"}));
}

// Damaged files are refused as a whole and left as they are.
TEST(LabelSetStore, DamagedFilesAreRefused)
{
    Folder f;
    {
        LabelSetStore store(f.path());
        RowSet r(Lists{{1, 2}, {3}});
        ASSERT_TRUE(store.saveLabels(r.rows.constData(), 2, "A"));
    }
    const QByteArray good = f.read("FileChInfo.bin");
    // Works on a fresh copy of the good file, so a case carries one kind of damage only. Offset 5
    // + 36 = 41 holds the first set's row count, 45 the free entry's offset, and 445 + 36 = 481
    // the first row's channel count.
    auto patched = [&](int at, qint32 v) {
        QByteArray b = good;
        qToLittleEndian<qint32>(v, reinterpret_cast<uchar *>(b.data() + at));
        return b;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"set count 99", patched(1, 99)},
        {"negative set count", patched(1, -1)},
        {"data offset", patched(5, 9999)},
        {"row count 300", patched(5 + 36, 300)},
        {"channel count past the end", patched(445 + 36, 100000)},
        {"negative channel count", patched(445 + 36, -5)},
        {"cut short", good.left(good.size() - 3)},
        {"free entry", patched(45, 10)},
        {"shorter than a header", good.left(20)},
    };
    for (const Case &c : cases) {
        f.write("FileChInfo.bin", c.bytes);
        LabelSetStore store(f.path());
        QString error;
        QVector<LaLabelRecord> rows;
        EXPECT_FALSE(store.recallLabels("A", &rows, &error)) << c.what;
        EXPECT_TRUE(rows.isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        // The text is emptied before reuse; otherwise the message from recallLabels would satisfy
        // the check after listNames.
        error.clear();
        EXPECT_TRUE(store.listNames(&error).isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        RowSet r(Lists{{1}});
        EXPECT_FALSE(store.saveLabels(r.rows.constData(), 1, "B")) << c.what;
        EXPECT_EQ(f.read("FileChInfo.bin"), c.bytes) << c.what << ": the damaged file is left alone";
    }
    // A file whose valid flag is 0 is made empty.
    QByteArray zeroFlag = good;
    // Unlike the damage above, a zero flag is not refused: the store starts over with a file of 45
    // bytes, the 5 byte head and one 40 byte entry.
    zeroFlag[0] = char(0);
    f.write("FileChInfo.bin", zeroFlag);
    LabelSetStore store(f.path());
    EXPECT_TRUE(store.listNames().isEmpty());
    EXPECT_EQ(f.read("FileChInfo.bin").size(), 45);
}

// Marking works on single characters, so neighbouring refused ones get a font tag each: in "A,128"
// the digits 1, 2 and 8 are marked separately. A space is taken directly after the first comma,
// but refused after a later one or at the end of the row.
TEST(LabelSetCsv, CheckTable)
{
    struct Case {
        const char *row;
        bool ok;
        const char *html;   // with R(x) = "<font color = Red>x</font>"
    } cases[] = {
        {"CLK,5", true, ""},
        {"DATA,0,1,2,3", true, ""},
        {"DATA,\"0,1,2,3\"", true, ""},
        {"BUS,0..7", true, ""},
        {"BUS, 0..7", true, ""},
        {"D,1,2,", true, ""},
        {"CLK,5\n", true, ""},
        {"\n", true, ""},
        {"BUS,0.7", false, "BUS,0R(.)R(7)"},
        {"BUS,.5", false, "BUS,R(.)R(5)"},
        {"BUS,0..7,9", false, "BUS,0..7,R(9)"},
        {"BUS,0..7 ", false, "BUS,0..7R( )"},
        {"A,1, 2", false, "A,1,R( )R(2)"},
        {"A,1,,2", false, "A,1,,R(2)"},
        {"A,128", false, "A,R(1)R(2)R(8)"},
        {"A,5<", false, "A,5R(&lt;)"},
    };
    for (const Case &c : cases) {
        QString html;
        EXPECT_EQ(LabelSetStore::checkCsv(QString::fromUtf8(c.row), &html), c.ok) << c.row;
        if (!c.ok) {
            QString want = QString::fromUtf8(c.html);
            // Expands the shorthand of the table. The lazy match ends at the first closing
            // bracket, so R(1)R(2) becomes two tags and not one.
            want.replace(QRegularExpression(QStringLiteral("R\\((.*?)\\)")), QStringLiteral("<font color = Red>\\1</font>"));
            EXPECT_EQ(html.toStdString(), QStringLiteral("<font size = 12>%1</font>").arg(want).toStdString()) << c.row;
        }
    }
    QString html;
    EXPECT_FALSE(LabelSetStore::checkCsv("CLK", &html));
    EXPECT_TRUE(html.contains("CSV format error, unable to find valid label name and channel settings!"));
    EXPECT_TRUE(html.contains("<font color = Red>CLK</font>"));
}

// A falling range comes out rising: 7..0 gives channels 0 to 7. The kind follows the number of
// channels found, not the notation, so 3..3 gives one channel and stays a signal, kind 0. Empty
// pieces are passed over, so "1,,2" in quotes gives 1 and 2.
TEST(LabelSetCsv, ImportTable)
{
    struct Case {
        const char *row;
        QVector<qint32> channels;
        quint32 kind;
    } cases[] = {
        {"BUS,7..0", {0, 1, 2, 3, 4, 5, 6, 7}, 1}, {"ONE,3..3", {3}, 0},   {"D,\"1,2\"", {1, 2}, 1},
        {"D,5", {5}, 0},                           {"D,5.", {5}, 0},       {"D,\"1,,2\"", {1, 2}, 1},
        {"D,", {}, 0},                             {"D,5\n", {5}, 0},
    };
    for (const Case &c : cases) {
        const LaLabelRecord r = LabelSetStore::importCsv(QString::fromUtf8(c.row), 3, 40);
        EXPECT_EQ(r.channels, c.channels) << c.row;
        EXPECT_EQ(r.info.iLabelType, c.kind) << c.row;
        // Index 3 gives colour 13, ten above the index. The flag 0x80 checked next is the bit that
        // LaBusLayout reads as user defined.
        EXPECT_EQ(r.info.iColorIdx, 13u);
        EXPECT_EQ(r.info.uFlags, 0x80u);
        EXPECT_EQ(r.info.iHeight, 40);
        EXPECT_EQ(r.info.iChCount, c.channels.size());
    }
    EXPECT_EQ(LabelSetStore::importCsv("A-very-long-label-name-over-31-bytes,1", 0, 40).info.name(),
              QString("A-very-long-label-name-over-31-").left(31));
}

TEST(LabelSetCsv, Files)
{
    // CRLF lines, an empty line left out, colours by line index.
    LaCsvImport r = laReadCsvLabels("CLK,5\r\n\r\nBUS,7..0\r\nD,\"1,2\"\r\n");
    ASSERT_TRUE(r.ok());
    QVector<LaLabelRecord> rows = r.records(40);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].info.iColorIdx, 10u);
    // BUS is the third line of the text but the second one kept, so its index is 1 and its colour
    // 11.
    EXPECT_EQ(rows[1].info.iColorIdx, 11u);
    EXPECT_EQ(rows[1].channels.size(), 8);
    // Bare line feeds: each line keeps its line break and imports the same.
    r = laReadCsvLabels("CLK,5\nX,1\n");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.records(40)[0].channels, (QVector<qint32>{5}));
    // A failing line is named by its number counted from 1; nothing is imported.
    r = laReadCsvLabels("CLK,5\r\nBAD,128\r\nX,1\r\n");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.failedLines, (QVector<int>{2}));
    EXPECT_TRUE(r.records(40).isEmpty());
    // 501 lines: refused whole.
    QByteArray many;
    for (int i = 0; i < 501; ++i)
        many += "A,1\r\n";
    r = laReadCsvLabels(many);
    EXPECT_TRUE(r.tooMany);
    EXPECT_EQ(r.lines.size(), 501);
    EXPECT_TRUE(r.records(40).isEmpty());
    // No line at all: nothing to import, nothing wrong.
    r = laReadCsvLabels("\r\n\r\n");
    // ok() tells that nothing failed, not that there is something to import, so a caller has to
    // look at the records as well.
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.records(40).isEmpty());
}
