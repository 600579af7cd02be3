// The decode report: parsing of report data, cells, times, and the text and
// CSV files (the CSV read back with Python's csv module).

#include "la/decode/DecodeTestKit.h"
#include "la/decode/DecodeTextStore.h"

#include "sim/core/TrafficScenario.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <random>

namespace {

QByteArray reportData()
{
    return QByteArray("Sample,Data,,Note\r\n"
                      "100,\"x,y\",z\\\"q\r\n"
                      "250,41,plain\\\\text\r\n"
                      "400,\"say \\\"hi\\\"\",last\r\n"
                      "\r\n");
}

void fill(LaDecodeReport &r, QByteArray &bytes)
{
    r.fillFromBuffer(bytes.data(), false, 1000, 0, 0, bytes.size());
}

QString readCsvWithPython(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {"-c", "import csv,sys,json\n"
                   "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='latin-1')))\n"
                   "print(json.dumps(rows))",
             path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(DecodeReport, ParsesHeaderRowsAndCells)
{
    QByteArray bytes = reportData();
    LaDecodeReport r;
    fill(r, bytes);
    // Four names with an empty third: three columns by the comma rule, the empty name skipped.
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.columnNames(), QStringList({"Timestamp", "Data", "Note"}));
    EXPECT_EQ(r.rowCount(), 3);   // the empty last line is no row
    EXPECT_EQ(r.cellText(0, 1), QStringLiteral("x,y"));
    EXPECT_EQ(r.cellText(0, 2), QStringLiteral("z\"q"));
    EXPECT_EQ(r.cellText(1, 2), QStringLiteral("plain\\text"));
    EXPECT_EQ(r.rowSampleIndex(2), 400u);
    EXPECT_EQ(r.data(r.index(1, 0), Qt::UserRole + 2).toULongLong(), 250000u);
    EXPECT_EQ(r.data(r.index(1, 1), Qt::UserRole + 2).toInt(), -1);
    EXPECT_FALSE(r.data(r.index(3, 1)).isValid());
    EXPECT_EQ(r.headerData(0, Qt::Vertical).toInt(), 1);
}

TEST(DecodeReport, ColourTablesAndBrokenData)
{
    // Colours are written blue, green, red.
    QByteArray bytes("||0000FFFFFFFF|Sample,A\r\n5,||FF0000000000|x\r\n");
    LaDecodeReport r;
    r.fillFromBuffer(bytes.data(), true, 1000, 0, 0, bytes.size());
    EXPECT_EQ(r.columnNames(), QStringList({"Timestamp", "A"}));
    ASSERT_EQ(r.rowCount(), 1);
    // Data without line ends, zero bytes or commas never reads past its end.
    const QByteArray junk[] = {QByteArray("\"unterminated,quote"), QByteArray("||12"), QByteArray("|@"),
                               QByteArray("A,B\n\n\n\\"), QByteArray(1, '\0'), QByteArray("x")};
    for (QByteArray j : junk) {
        QByteArray copy = j;
        r.fillFromBuffer(copy.data(), true, 1000, 0, 1, copy.size());
        for (int row = 0; row < r.rowCount(); ++row)
            for (int col = 0; col < 4; ++col)
                r.cellText(row, col);
    }
}

TEST(DecodeReport, TextAndCsvFilesReadBackWithAStandardReader)
{
    QByteArray bytes = reportData();
    LaDecodeReport r;
    fill(r, bytes);
    const QString dir = QDir::currentPath();
    RptSaveSetting o;
    o.u64Options = RptSaveSetting::OptTimeColumn;
    double progress = 0;
    ASSERT_TRUE(LaDecodeReport::saveCsv(&r, dir + "/r.csv", o, &progress));
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP();
    const QString rows = readCsvWithPython(dir + "/r.csv");
    // Every row line ends with ",": the reader sees one empty field after the columns.
    EXPECT_EQ(rows.toStdString(),
              R"([["Timestamp", "Data", "Note"], ["=\"100000\"", "x,y", "=\"z\"\"q\"", ""], ["=\"250000\"", "=\"41\"", "=\"plain\\text\"", ""], ["=\"400000\"", "=\"say \"\"hi\"\"\"", "=\"last\"", ""]])");

    ASSERT_TRUE(LaDecodeReport::saveTxt(&r, dir + "/r.txt", o, &progress));
    QFile txt(dir + "/r.txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll(), QByteArray("Timestamp,Data,Note\r\n100000,\"x,y\",z\"q\r\n250000,41,plaintext\r\n400000,\"say \"hi\"\",last\r\n"));

    // Without rows nothing is written.
    LaDecodeReport empty;
    EXPECT_FALSE(LaDecodeReport::saveCsv(&empty, dir + "/none.csv", o, nullptr));
    EXPECT_EQ(empty.saveStatus(), LaDecodeReport::SaveNothing);
    EXPECT_FALSE(QFile::exists(dir + "/none.csv"));
    EXPECT_FALSE(LaDecodeReport::saveCsv(&r, dir + "/no/such/folder/r.csv", o, nullptr));
    EXPECT_EQ(r.saveStatus(), LaDecodeReport::SaveOpenFailed);
}

// A cell written as a plain quoted field (it holds a comma) is guarded when
// a spreadsheet would run it; one written as ="..." is a text already.
TEST(DecodeReport, CsvCellsThatLookLikeFormulasAreGuarded)
{
    QByteArray bytes("Sample,Data\r\n100,\"=HYPERLINK(1,2)\"\r\n200,\"-1,5\"\r\n300,=A1\r\n\r\n");
    LaDecodeReport r;
    fill(r, bytes);
    RptSaveSetting o;
    o.u64Options = RptSaveSetting::OptTimeColumn;
    const QString path = QDir::currentPath() + "/formula.csv";
    ASSERT_TRUE(LaDecodeReport::saveCsv(&r, path, o, nullptr));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    EXPECT_TRUE(csv.contains(",\"'=HYPERLINK(1,2)\",")) << csv.constData();
    EXPECT_TRUE(csv.contains(",\"'-1,5\",")) << csv.constData();
    EXPECT_TRUE(csv.contains(",=\"=A1\",")) << csv.constData();
}

TEST(DecodeReport, DemonstrationDecodeReportSavedAsTextAndCsv)
{
    // 30 ms of demonstration traffic, decoded by the I2C plug-in.
    const sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0x03);
    WFM_LIST store;
    store.resetToRam();
    store.clearEntries();
    quint16 s = cur.state();
    store.append(0, reinterpret_cast<const quint8 *>(&s), 2);
    for (sim::LevelChange c = cur.next(); c.timePs < 30000000000ull; c = cur.next()) {
        s = c.state;
        store.append(c.timePs / 5000 * 5000, reinterpret_cast<const quint8 *>(&s), 2);
    }
    LaDecodeHandler h;
    ASSERT_TRUE(h.loadPlugin(dtk::pluginPath("I2c.so")));
    h.applyDefaultSettings();
    h.attachCapture(&store, 0, 200000000, 0, 0);
    ASSERT_TRUE(dtk::decode(h));
    LaDecodeReport *r = h.reportModel();
    ASSERT_NE(r, nullptr);
    const sim::ScenarioTransactions tx = scenario.transactions(0, 30000000000ull);
    int segments = 0;
    for (const sim::I2cTransaction &t : tx.i2c)
        segments += int(t.segments.size());
    ASSERT_EQ(r->rowCount(), segments);
    const QString dir = QDir::currentPath();
    RptSaveSetting o;
    o.u64Options = RptSaveSetting::OptTimeColumn | RptSaveSetting::OptSeconds | RptSaveSetting::OptUnit;
    ASSERT_TRUE(LaDecodeReport::saveTxt(r, dir + "/i2c.txt", o, nullptr));
    ASSERT_TRUE(LaDecodeReport::saveCsv(r, dir + "/i2c.csv", o, nullptr));
    QFile txt(dir + "/i2c.txt");
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(txt.readAll().count("\r\n"), segments + 1);
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {"-c", "import csv,sys\n"
                   "rows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                   "bad=[r for r in rows[1:] if len(r)!=len(rows[0])+1 or r[-1]!='']\n"
                   "print(len(rows)-1, len(rows[0]), len(bad), rows[1][1], rows[1][3])",
             dir + "/i2c.csv"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(out.size(), 5) << p.readAllStandardError().toStdString();
    EXPECT_EQ(out[0].toInt(), segments);
    EXPECT_EQ(out[1].toInt(), 5);   // Timestamp, Address, R/W, Data, ACK
    EXPECT_EQ(out[2].toInt(), 0);
    const sim::I2cSegment &first = tx.i2c.front().segments.front();
    EXPECT_EQ(out[3], QString("=\"0x%1\"").arg(first.address, 2, 16, QChar('0')).toUpper().replace("=\"0X", "=\"0x"));
}

TEST(DecodeReport, AbsoluteTimesShowTheDateOnTheFirstRowAndAfterMidnight)
{
    const QDateTime start = QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 500));
    QString date, time;
    formatReportTimestamp(start, 1234567000ull, 0, true, &date, &time);
    EXPECT_EQ(time, QStringLiteral("23:59:59.501.234.567"));
    EXPECT_EQ(date, QStringLiteral(" (Dec-17-2026)"));
    formatReportTimestamp(start, 2000000000ull, 1234567000ull, false, &date, &time);
    EXPECT_TRUE(date.isEmpty());
    formatReportTimestamp(start, 600000000000ull, 2000000000ull, false, &date, &time);
    EXPECT_EQ(date, QStringLiteral(" (Dec-18-2026)"));
}

TEST(DecodeReport, AllFieldsOfARowAreTheFieldsReadOneByOne)
{
    // Lines of commas, quotes, escapes (also at the last byte of a line and
    // around sixteen-byte steps), line ends of each kind, NUL bytes and colour
    // tables, read with and without their line length (text-store rows end
    // at their length, buffer rows at their line end).
    const char alphabet[] = {'a', 'b', ',', ',', '"', '\\', 'x', ' ', '1', '\r', '\n', '\0', '|', '@'};
    std::mt19937 rng(3);
    QByteArray data("Sample,A,B,C,D\r\n");
    for (int row = 0; row < 400; ++row) {
        QByteArray line = row % 13 == 0 ? QByteArray("||0000FFFFFFFF|") : QByteArray();
        line += QByteArray::number(row);
        const int n = int(rng() % 70);
        for (int i = 0; i < n; ++i) {
            const char c = alphabet[rng() % sizeof(alphabet)];
            if (c != '\r' && c != '\n' && c != '\0')
                line += c;
        }
        if (row % 5 == 0)
            line += '\\';   // an escape before the line end
        if (row % 3 == 0)
            line += '\r';   // a line end inside a stored text
        data += line + (row % 2 ? "\r\n" : "\n");
    }
    // The same lines back to back in a text store (no line ends between them).
    DecodeTextStore texts;
    texts.append(-1, "Sample,A,B,C,D", 14);
    for (const QByteArray &line : data.split('\n').mid(1))
        if (!line.isEmpty())
            texts.append(0, line.constData(), line.size());
    LaDecodeReport inBuffer, inStore;
    inBuffer.fillFromBuffer(data.data(), true, 1000, 0, 0, data.size());
    inStore.fillFromTexts(&texts, 1000, 0);
    for (LaDecodeReport *r : {&inBuffer, &inStore}) {
        ASSERT_GT(r->rowCount(), 300);
        std::vector<std::pair<const char *, const char *>> all;
        for (int row = 0; row < r->rowCount(); ++row) {
            r->storedFields(row, &all);
            for (int f = 0; f < int(all.size()) + 2; ++f) {
                const char *b = nullptr, *e = nullptr;
                const bool has = r->storedField(row, f, &b, &e);
                ASSERT_EQ(has, f < int(all.size())) << "row " << row << " field " << f;
                if (has) {
                    EXPECT_EQ(b, all[size_t(f)].first) << "row " << row << " field " << f;
                    EXPECT_EQ(e, all[size_t(f)].second) << "row " << row << " field " << f;
                }
            }
        }
    }
}
