// The comma-separated table export: ranges and column sets against the rows a
// model shows, CSV quoting, split times, part names and the navigator file.

#include "pa/window/PATableText.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTextStream>

namespace {

// 30 rows: time "t<r> d<r>", text "r<r>", number r*10, and a text with a comma on row 7.
struct Table {
    Table() : model(30, 4)
    {
        model.setHorizontalHeaderLabels({"Time", "Name", "Value", "Note"});
        for (int r = 0; r < 30; ++r) {
            model.setItem(r, 0, new QStandardItem(QString("t%1 d%1").arg(r)));
            model.setItem(r, 1, new QStandardItem(QString("r%1").arg(r)));
            model.setItem(r, 2, new QStandardItem(QString::number(r * 10)));
            model.setItem(r, 3, new QStandardItem(r == 7 ? "12,5" : r == 8 ? "say \"hi\"" : ""));
        }
    }
    // The stream works on a QString, so no disk file is involved. EXPECT_TRUE does not stop the
    // run: after a failed write the text so far still goes back to the caller's comparisons.
    QString write(const PATableTextJob &job, int first, int count)
    {
        QString text;
        QTextStream out(&text);
        EXPECT_TRUE(PAWriteTableTextFile(out, job, first, count));
        return text;
    }
    QStandardItemModel model;
};

} // namespace

TEST(PATableText, RangesAndColumnSetsEqualTheRowsShown)
{
    struct Case {
        int first, count;
        QVector<int> columns;
        bool csv;
    };
    // The last case asks for rows 25 to 34 of a model that ends at row 29, so rows 30 to 34 must
    // come out as empty lines. Count 0 leaves only the header, and {3, 0} keeps the order asked
    // for, not the model's.
    const std::vector<Case> cases = {
        {0, 30, {0, 1, 2, 3}, false}, {10, 10, {1, 2}, false}, {29, 1, {2}, true},
        {0, 5, {3, 0}, true},         {5, 0, {0, 1}, false},   {25, 10, {1}, false},
    };
    for (const Case &c : cases) {
        Table t;
        PATableTextJob job;
        job.model = &t.model;
        job.columns = c.columns;
        job.csv = c.csv;
        // The split gives the header, one entry per row asked for and an empty entry after the
        // last line end, hence count + 2 further down.
        const QStringList lines = t.write(job, c.first, c.count).split("\r\n");
        // Each header cell is followed by a comma, the last one too, while the cells of a row only
        // have commas between them.
        QString header;
        for (int col : c.columns)
            header += t.model.headerData(col, Qt::Horizontal).toString() + ",";
        EXPECT_EQ(lines[0], header);
        // Rows past the model end the row at the first invalid cell (an empty line).
        ASSERT_EQ(lines.size(), c.count + 2) << c.first;
        for (int i = 0; i < c.count; ++i) {
            const int r = c.first + i;
            QStringList cells;
            if (r < 30) {
                for (int col : c.columns)
                    cells << PATableCellText(t.model.index(r, col).data().toString(), job, col == 0, cells.size());
            }
            EXPECT_EQ(lines[i + 1], cells.join(',')) << c.first << " row " << r;
        }
        EXPECT_EQ(lines.last(), "");
    }
}

TEST(PATableText, CellTexts)
{
    struct Case {
        QString text;
        bool csv, split, time;
        int limit;
        QString out;
    };
    // In CSV a text with a comma gets plain quotes, and an apostrophe in front if it starts with =
    // or -. Other texts get the ="..." form, with inner quotes doubled. The time text is split at
    // its first space only if both split and time are set. Limit -1 cuts nothing, 3 turns ABCDEF
    // into ABC.
    const std::vector<Case> cases = {
        {"12,5", true, false, false, -1, "\"12,5\""},
        {"=HYPERLINK(\"x\",1)", true, false, false, -1, "\"'=HYPERLINK(\"\"x\"\",1)\""},
        {"-1,5", true, false, false, -1, "\"'-1,5\""},
        {"=ABC", true, false, false, -1, "=\"=ABC\""},
        {"ABC", true, false, false, -1, "=\"ABC\""},
        {"say \"hi\"", true, false, false, -1, "=\"say \"\"hi\"\"\""},
        {"ABC", false, false, false, -1, "ABC"},
        {"00:01.000 125 ns", true, true, true, -1, "00:01.000,125 ns"},
        {"00:01.000 125 ns", true, false, true, -1, "=\"00:01.000 125 ns\""},
        {"ABCDEF", false, false, false, 3, "ABC"},
        {"<b>bold</b> x", false, false, false, -1, "\nbold x\n,,"},
        // A text file keeps one line per row; a CSV field is quoted as it is.
        {"level = 2\n(0x02h)", false, false, false, -1, "level = 2  (0x02h)"},
        {"a\r\nb\n", false, false, false, -1, "a  b"},
        {"level = 2\n(0x02h)", true, false, false, -1, "=\"level = 2\n(0x02h)\""},
    };
    for (const Case &c : cases) {
        PATableTextJob job;
        job.csv = c.csv;
        job.splitDuration = c.split;
        job.limit = c.limit;
        // The last argument is the cell's position in its row. With 2 here, the text with markup
        // ends in a new line that starts with two commas, which brings the next cell back under
        // its column.
        EXPECT_EQ(PATableCellText(c.text, job, c.time, 2), c.out) << c.text.toStdString();
    }
    // A split time column writes two header cells.
    Table t;
    PATableTextJob job;
    job.model = &t.model;
    job.columns = {0, 1};
    // The header then has fixed names for the two halves instead of the model's "Time", and the
    // cell "t3 d3" becomes "t3,d3".
    job.splitDuration = true;
    job.csv = false;
    const QStringList lines = t.write(job, 3, 1).split("\r\n");
    EXPECT_EQ(lines[0], "Timestamp (h:m:s.ms.us.ns),Duration,Name,");
    EXPECT_EQ(lines[1], "t3,d3,r3");
}

TEST(PATableText, PartNames)
{
    // The number goes before the last dot of the file name. A dot in a folder name does not count:
    // "/tmp.d/trace" has no extension, so its number goes at the end.
    const std::vector<std::pair<std::pair<QString, int>, QString>> cases = {
        {{"C:\\a\\b.csv", 3}, "C:\\a\\b_3.csv"}, {{"/tmp/trace.csv", 0}, "/tmp/trace_0.csv"},
        {{"/tmp/my.data.csv", 1}, "/tmp/my.data_1.csv"}, {{"/tmp/trace", 2}, "/tmp/trace_2"},
        {{"/tmp.d/trace", 2}, "/tmp.d/trace_2"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(PASplitFileName(in.first, in.second), out);
}

TEST(PATableText, NavigatorLinesFollowTheTree)
{
    PTC_STAT_LIST list;
    // The list is flat and childCount alone gives the depth: once "All" has had its two addresses
    // with two children each, "Other" is back at the top level. A value of -1 leaves its field
    // out, but 0 is written, as the last "Write" shows.
    auto item = [](const char *name, qint16 children, qint32 v2, qint32 v3) {
        PTC_STAT s;
        s.SetName(name);
        s.childCount = children;
        s.v2 = v2;
        s.v3 = v3;
        return s;
    };
    // Root with two addresses, each with read and write.
    list << item("All", 2, 10, -1) << item("Addr 50", 2, 6, 12) << item("Read", 0, 2, -1) << item("Write", 0, 4, 8)
         << item("Addr 51", 2, 4, -1) << item("Read", 0, 4, -1) << item("Write", 0, 0, -1) << item("Other", 0, -1, -1);
    QString text;
    QTextStream out(&text);
    PAWriteNavigatorText(out, QString(), 0, list.size(), list);
    out.flush();
    EXPECT_EQ(text, "All,10\r\n"
                    " ,Addr 50,6,12\r\n"
                    " , ,Read,2\r\n"
                    " , ,Write,4,8\r\n"
                    " ,Addr 51,4\r\n"
                    " , ,Read,4\r\n"
                    " , ,Write,0\r\n"
                    "Other\r\n");
}

TEST(PATableText, TheFileIsGivenUpWhenItsVolumeRunsShortOfSpace)
{
    // 2500 rows; the volume's free bytes as the writer asks for them, one
    // figure per question (the last one repeats).
    QStandardItemModel model(2500, 1);
    for (int r = 0; r < 2500; ++r)
        model.setItem(r, 0, new QStandardItem(QString::number(r)));
    struct Case {
        const char *what;
        std::vector<qint64> free;
        bool ok;
        int rowsWritten;   // data lines in the text
    };
    const qint64 plenty = 1LL << 33, short_ = PAExportMinFreeBytes - 1;
    // The row counts follow from one question before the header and one before each thousand rows:
    // {plenty, plenty, short_} passes the header and the first batch and stops at 1000. A figure
    // equal to the limit is still enough.
    const Case cases[] = {
        {"enough all along", {plenty}, true, 2500},
        {"exactly the limit", {PAExportMinFreeBytes}, true, 2500},
        {"a volume that cannot be used", {-1}, false, 0},
        {"short from the start", {plenty, short_}, false, 0},
        {"short after the first thousand rows", {plenty, plenty, short_}, false, 1000},
        {"short before the last batch", {plenty, plenty, plenty, short_}, false, 2000},
    };
    for (const Case &c : cases) {
        std::size_t asked = 0;
        PATableTextJob job;
        job.model = &model;
        job.columns = {0};
        job.csv = false;
        // The index stops at the last figure, so a list of one answers every question alike.
        job.freeBytes = [&] { return c.free[qMin(asked++, c.free.size() - 1)]; };
        QString text;
        QTextStream out(&text);
        EXPECT_EQ(PAWriteTableTextFile(out, job, 0, 2500), c.ok) << c.what;
        out.flush();
        QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        if (c.free.front() < 0) {
            EXPECT_TRUE(text.isEmpty()) << c.what;
            continue;
        }
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        lines.removeFirst();   // the header
        EXPECT_EQ(lines.size(), c.rowsWritten) << c.what;
        if (!lines.isEmpty()) {
            // Row texts are their own numbers, so 1000 written rows must end in "999".
            EXPECT_EQ(lines.last(), QString::number(c.rowsWritten - 1)) << c.what;
        }
    }
}
