// The report's table model and filter proxy, the CSV writers and the I/O
// graph's intervals.

#include "ethernet/report/EthIoGraphData.h"
#include "ethernet/report/EthReportCsv.h"
#include "ethernet/report/EthernetReportTableModel.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Most tests fill a table model with functions that read local data, then check what comes out of
// the model itself, of a filter proxy set on top of it, or of the CSV writer fed by that proxy.
// The functions keep references to the data, so the data must outlive the model, and after a
// change in place the tests reset the model before they read again. The I/O graph tests use no
// model: they build an analysis result from a few packet summaries and check the intervals, the
// CSV lines and the axis steps. Times are in picoseconds throughout.
struct Rows {
    std::vector<QString> protocol;
    std::vector<qint64> number;
    std::vector<bool> issue;
    mutable int cellCalls = 0;
};

// Both columns and the row count read through the reference, so a later change to rows shows in
// the model without a new call. The row count comes from protocol alone, so number must hold at
// least as many entries. Each cell read raises cellCalls, which is mutable because rows arrives as
// const.
void fillModel(EthernetReportTableModel &m, const Rows &rows)
{
    m.addColumn(QStringLiteral("No."), [&rows](int r) {
        ++rows.cellCalls;
        return EthRptCell::fromInteger(rows.number[size_t(r)]);
    }, true);
    m.addColumn(QStringLiteral("Protocol"), [&rows](int r) {
        ++rows.cellCalls;
        return EthRptCell::fromText(rows.protocol[size_t(r)]);
    });
    m.setRowCountFunction([&rows]() { return int(rows.protocol.size()); });
}

// Reads the display text in the order the given model presents it, so the same helper shows a
// source model in stored order and a proxy after filtering and sorting. On a model filled by
// fillModel, every row read costs one cell call.
QStringList column(const QAbstractItemModel &m, int c)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.data(m.index(r, c)).toString());
    return out;
}

TEST(ReportTableModel, RowsComeFromTheFunctions)
{
    EthernetReportTableModel m;
    EXPECT_EQ(m.rowCount(), 0);
    m.addColumn(QStringLiteral("A"), [](int r) { return EthRptCell::fromInteger(r); }, true);
    m.addColumn(QStringLiteral("B"), [](int r) { return EthRptCell::fromText(QString::number(r * 2)); });
    EXPECT_EQ(m.rowCount(), 0);   // columns but no row-count function: only the header
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));
    int n = 3;
    // Captures n by reference, so the model asks for the count instead of being told a fixed one.
    m.setRowCountFunction([&n]() { return n; });
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("4"));
    EXPECT_EQ(m.data(m.index(2, 1), Qt::ToolTipRole).toString(), QStringLiteral("4"));
    // 130 is Qt::AlignRight (2) plus Qt::AlignVCenter (128). Column 0 gets it from the true passed
    // to addColumn; column 1 was added without it and returns no alignment.
    EXPECT_EQ(m.data(m.index(0, 0), Qt::TextAlignmentRole).toInt(), 130);
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::TextAlignmentRole).isValid());
    EXPECT_FALSE(m.data(m.index(3, 0)).isValid());   // past the row count
    // Qt::UserRole gives the sort value as a number and the role after it gives the issue flag,
    // which is false while no issue predicate is set.
    EXPECT_EQ(m.data(m.index(1, 0), Qt::UserRole).toLongLong(), 1);
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::UserRole + 1).toBool());
    // Without a report row function the answer is 0, meaning no row; with the one below, table row
    // 1 gives 1 + 40 = 41.
    EXPECT_EQ(m.reportRowOf(1), 0);
    m.setReportRowFunction([](int r) { return r + 40; });
    EXPECT_EQ(m.reportRowOf(1), 41);
}

TEST(ReportTableModel, IssueRowsAndColours)
{
    EthernetReportTableModel m;
    m.addColumn(QStringLiteral("A"), [](int r) { return EthRptCell::fromInteger(r); });
    m.setRowCountFunction([]() { return 3; });
    m.setIssuePredicate([](int r) { return r == 1; });
    // With no background function set, an issue row falls back to the model's own light red.
    EXPECT_EQ(m.data(m.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 220, 220));
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_TRUE(m.data(m.index(1, 0), Qt::UserRole + 1).toBool());
    // A background function that gives no colour paints nothing, even on an issue row.
    m.setBackgroundFunction([](int r) { return r == 2 ? QColor(1, 2, 3) : QColor(); });
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.data(m.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(1, 2, 3));
    m.setForegroundFunction([](int) { return QColor(9, 9, 9); });
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(9, 9, 9));
}

TEST(ReportTableModel, Cells)
{
    // Row 0 means "no packet": the text is empty and the sort value is -1, so such cells sort
    // before row 1.
    const EthRptCell none = EthRptCell::fromRow(0);
    EXPECT_TRUE(none.text.isEmpty());
    EXPECT_EQ(none.sortValue.toLongLong(), -1);
    EXPECT_EQ(EthRptCell::fromRow(7).text, QStringLiteral("7"));
    // With false the duration of 5 is ignored and the cell sorts as -1, below a real duration of
    // 0.
    EXPECT_EQ(EthRptCell::fromOptionalDuration(false, 5).sortValue.toLongLong(), -1);
    // 2,000,000,000 ps are 2 ms. The next line's 1,500,000,000,000 ps are 1.5 s, written with six
    // decimals.
    EXPECT_EQ(EthRptCell::fromOptionalDuration(true, 2000000000).text, QStringLiteral("2.000 ms"));
    EXPECT_EQ(EthRptCell::fromSeconds(1500000000000ULL).text, QStringLiteral("1.500000"));
    EXPECT_EQ(EthRptCell::fromDuration(10).sortValue.toLongLong(), 10);
}

// The fixture declares rows before model and model before proxy. Members are destroyed in reverse,
// so the proxy goes first and the data that the model's functions refer to goes last; keep this
// order.
class ProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "ARP" and "arp" differ only in case: the search must find both, while the sort must tell
        // them apart.
        rows.protocol = {QStringLiteral("UDP"), QStringLiteral("ARP"), QStringLiteral("TCP"), QStringLiteral("arp"),
                         QStringLiteral("DNS")};
        rows.number = {10, -1, 443, 80, 7};
        fillModel(model, rows);
        // Source rows 2 (TCP) and 4 (DNS) are the issue rows.
        model.setIssuePredicate([this](int r) { return r == 2 || r == 4; });
        proxy.setSourceModel(&model);
    }
    Rows rows;
    EthernetReportTableModel model;
    EthernetReportFilterProxy proxy;
};

TEST_F(ProxyTest, SearchIgnoresCaseInEveryColumn)
{
    proxy.setFilter(QStringLiteral("arp"), false);
    EXPECT_EQ(column(proxy, 1), (QStringList{QStringLiteral("ARP"), QStringLiteral("arp")}));
    // "44" occurs only in the number 443, so this match comes from column 0 although column 1 is
    // read back.
    proxy.setFilter(QStringLiteral("44"), false);
    EXPECT_EQ(column(proxy, 1), (QStringList{QStringLiteral("TCP")}));
    // An empty text matches every row, which leaves the issue flag as the only condition.
    proxy.setFilter(QString(), true);
    EXPECT_EQ(column(proxy, 1), (QStringList{QStringLiteral("TCP"), QStringLiteral("DNS")}));
    // The row predicate takes source rows and is combined with the filter already set: of TCP (2)
    // and DNS (4), only TCP is left.
    proxy.setRowPredicate([](int r) { return r != 4; });
    EXPECT_EQ(column(proxy, 1), (QStringList{QStringLiteral("TCP")}));
    proxy.setFilter(QStringLiteral("dns"), false);
    EXPECT_TRUE(column(proxy, 1).isEmpty());   // the predicate hides it whatever the text
}

TEST(ReportFilterProxy, IssuesOnlyWithoutAPredicateShowsNothing)
{
    EthernetReportTableModel m;
    m.addColumn(QStringLiteral("A"), [](int r) { return EthRptCell::fromInteger(r); });
    m.setRowCountFunction([]() { return 4; });
    EthernetReportFilterProxy p;
    p.setSourceModel(&m);
    EXPECT_EQ(p.rowCount(), 4);
    // With no issue predicate no row counts as an issue, so asking for issues only hides all four
    // rows instead of being ignored.
    p.setFilter(QString(), true);
    EXPECT_EQ(p.rowCount(), 0);
}

TEST_F(ProxyTest, SortsByValueReadingEachKeyOnce)
{
    // The order follows the numeric sort value; compared as text, "10" would come before "7".
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(proxy, 0), (QStringList{QStringLiteral("-1"), QStringLiteral("7"), QStringLiteral("10"),
                                             QStringLiteral("80"), QStringLiteral("443")}));
    // Taken after the reads above, so the difference below covers only the second sort and its
    // read-back.
    const int calls = rows.cellCalls;
    // The texts compare by character code, where lower case follows upper case, so "arp" leads in
    // descending order and "ARP" ends it.
    proxy.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(column(proxy, 1), (QStringList{QStringLiteral("arp"), QStringLiteral("UDP"), QStringLiteral("TCP"),
                                             QStringLiteral("DNS"), QStringLiteral("ARP")}));
    // One cell call per row for the keys, then the five cells read above.
    EXPECT_EQ(rows.cellCalls - calls, 5 + 5);
    // One build for each of the two sorts; neither the comparisons nor the reads in between add
    // another.
    EXPECT_EQ(proxy.sortKeyBuilds(), 2);
    // A new result (model reset) gives new keys.
    rows.number = {3, 2, 1, 0, -5};
    // The numbers were replaced behind the model's back. The reset is what tells the proxy that
    // its keys for column 0 are out of date.
    model.resetModel();
    proxy.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(proxy, 0), (QStringList{QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("1"),
                                             QStringLiteral("2"), QStringLiteral("3")}));
}

// Descending order swaps the groups but not the rows inside them. Simply reversing the ascending
// result 2, 4, 1, 3, 5 would give 5, 3, 1, 4, 2 instead of the expected 1, 3, 5, 2, 4.
TEST(ReportFilterProxy, EqualTextsKeepTheirOrderInBothDirections)
{
    Rows rows;
    rows.protocol = {QStringLiteral("UDP"), QStringLiteral("ARP"), QStringLiteral("UDP"), QStringLiteral("ARP"),
                     QStringLiteral("UDP")};
    rows.number = {1, 2, 3, 4, 5};
    EthernetReportTableModel m;
    fillModel(m, rows);
    EthernetReportFilterProxy p;
    p.setSourceModel(&m);
    p.sort(1, Qt::AscendingOrder);
    EXPECT_EQ(column(p, 0), (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("1"),
                                         QStringLiteral("3"), QStringLiteral("5")}));
    p.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(column(p, 0), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5"),
                                         QStringLiteral("2"), QStringLiteral("4")}));
    // A filter keeps the order it was sorted in.
    p.setFilter(QStringLiteral("u"), false);
    EXPECT_EQ(column(p, 0), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
}

TEST(ReportFilterProxy, LargeUnsignedKeysSortExactly)
{
    // The first two values would turn negative as signed 64-bit numbers and sort first. The last
    // two are 2^53 + 1 and 2^53, which become equal as doubles and would then keep their stored
    // order. Only an exact unsigned comparison gives 3, 2, 1, 0.
    const std::vector<quint64> values = {18446744073709551615ULL, 18446744073709551614ULL, 9007199254740993ULL,
                                         9007199254740992ULL};
    EthernetReportTableModel m;
    m.addColumn(QStringLiteral("t"), [&values](int r) { return EthRptCell::fromSeconds(values[size_t(r)]); });
    m.setRowCountFunction([&values]() { return int(values.size()); });
    EthernetReportFilterProxy p;
    p.setSourceModel(&m);
    p.sort(0);
    std::vector<int> order;
    // Source rows are compared instead of texts, because neighbouring values look the same once
    // written with six decimals.
    for (int r = 0; r < p.rowCount(); ++r)
        order.push_back(p.mapToSource(p.index(r, 0)).row());
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
}

// Runs a writer against memory and returns the exact bytes. startCsvStream comes first because the
// byte order mark EF BB BF has to precede all text, and the flush is needed because QTextStream
// holds text back until then.
QByteArray csvOf(const std::function<void(QTextStream &)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream out(&buffer);
    startCsvStream(out);
    write(out);
    out.flush();
    return bytes;
}

TEST(ReportCsv, FieldsAreQuotedAndCellsFromTheCaptureGuarded)
{
    // A quote inside a field is doubled, and every field is wrapped in quotes, even an empty one.
    EXPECT_EQ(csvField(QStringLiteral("12\"pipe")), QStringLiteral("\"12\"\"pipe\""));
    EXPECT_EQ(csvField(QString()), QStringLiteral("\"\""));
    // Cells that start with =, +, -, @, a tab or a carriage return get a leading apostrophe, so
    // that a spreadsheet shows them as text instead of running a formula. Only the first character
    // counts: "a=b" stays as it is, while a plain "-5" is prefixed too.
    const struct {
        const char *text;
        const char *field;
    } cells[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"-5", "\"'-5\""},
        {"-2+3", "\"'-2+3\""},
        {"\t=1", "\"'\t=1\""},
        {"\r=1", "\"'\r=1\""},
        {"a=b", "\"a=b\""},
        {"", "\"\""},
    };
    for (const auto &c : cells)
        EXPECT_EQ(csvCell(QString::fromLatin1(c.text)), QString::fromLatin1(c.field)) << c.text;
    // Header texts are the report's own and are never changed.
    EXPECT_EQ(csvLine({QStringLiteral("=A"), QStringLiteral("b")}, false), QStringLiteral("\"=A\",\"b\"\r\n"));
}

TEST(ReportCsv, ATableWritesItsHeaderAndItsRowsInOrder)
{
    Rows rows;
    rows.protocol = {QStringLiteral("=cmd"), QStringLiteral("ARP")};
    rows.number = {2, 1};
    EthernetReportTableModel m;
    fillModel(m, rows);
    EthernetReportFilterProxy p;
    p.setSourceModel(&m);
    // Sorting by number puts the second stored row first, so the expected bytes show that the
    // writer follows the proxy's order and not the stored one.
    p.sort(0);
    EXPECT_EQ(csvOf([&](QTextStream &o) { writeModelCsv(o, p); }),
              QByteArray("\xEF\xBB\xBF\"No.\",\"Protocol\"\r\n\"1\",\"ARP\"\r\n\"2\",\"'=cmd\"\r\n"));
    // Both vectors are emptied together and the model is reset before the next write; an empty
    // table still writes its header line.
    rows.protocol.clear();
    rows.number.clear();
    m.resetModel();
    EXPECT_EQ(csvOf([&](QTextStream &o) { writeModelCsv(o, p); }), QByteArray("\xEF\xBB\xBF\"No.\",\"Protocol\"\r\n"));
}

EthPacketSummary packet(quint64 timePs, quint32 length, quint8 severity = 0, quint32 row = 1)
{
    EthPacketSummary s;
    s.timePs = timePs;
    s.length = length;
    s.severity = severity;
    s.row = row;
    return s;
}

// Fills the totals that the graph functions need beside the summaries. The first packet seeds both
// times, so their initial values don't matter, and min and max allow packets in any order.
EthAnalysisResult resultOf(const QVector<EthPacketSummary> &summaries)
{
    EthAnalysisResult r;
    r.summaries = summaries;
    r.packetCount = summaries.size();
    for (int i = 0; i < summaries.size(); ++i) {
        const quint64 t = summaries[i].timePs;
        r.firstTime = i == 0 ? t : std::min(r.firstTime, t);
        r.lastTime = i == 0 ? t : std::max(r.lastTime, t);
    }
    return r;
}

TEST(IoGraphCsv, BytesPerHundredMilliseconds)
{
    // Intervals count from the first packet, not from time 0. The second packet is 0.31 s later
    // and falls into interval 3, written as 0.300000; the empty intervals 1 and 2 get no line. In
    // bits the values are 60 * 8 = 480 and 1514 * 8 = 12112.
    const EthAnalysisResult r = resultOf({packet(5000000000000ULL, 60), packet(5310000000000ULL, 1514)});
    EXPECT_EQ(csvOf([&](QTextStream &o) { writeIoGraphCsv(o, r, 0.1, EthIoUnit::Bytes, QStringLiteral("Bytes")); }),
              QByteArray("\xEF\xBB\xBF\"Interval start (s)\",\"Bytes\"\r\n0.000000,60\r\n0.300000,1514\r\n"));
    EXPECT_EQ(csvOf([&](QTextStream &o) { writeIoGraphCsv(o, r, 0.1, EthIoUnit::Bits, QStringLiteral("Bits")); }),
              QByteArray("\xEF\xBB\xBF\"Interval start (s)\",\"Bits\"\r\n0.000000,480\r\n0.300000,12112\r\n"));
}

TEST(IoGraphSeries, Intervals)
{
    // 2.5 s at 100 ms: 26 intervals.
    EthAnalysisResult r = resultOf({packet(1000, 60), packet(1000 + 2500000000000ULL, 60, 2)});
    // The last packet is 2.5 s after the first, so its index is 25 and there are 26 intervals. The
    // start at 1000 ps is subtracted first.
    EthIoSeries s = ethIoSeries(r, 0.1, EthIoUnit::Packets, QStringLiteral("100 ms"));
    EXPECT_EQ(s.values.size(), 26);
    EXPECT_EQ(s.values.last(), 1);
    // The second packet has severity 2 and counts as an issue; the first has severity 0 and
    // doesn't.
    EXPECT_EQ(s.issues.last(), 1);
    EXPECT_EQ(s.issues.first(), 0);
    EXPECT_EQ(s.axisLabel, QStringLiteral("Packets / 100 ms"));
    // 1,000 s at 1 ms: cut at 100,000 intervals, the last holding every later packet.
    r = resultOf({packet(0, 60), packet(99998500000000ULL, 60), packet(99999000000000ULL, 60),
                  packet(1000000000000000ULL, 60)});
    // 99.9985 s falls into interval 99998 and 99.999 s into 99999, the last one. The packet at
    // 1,000 s would belong to interval 1,000,000 and is added to the last one, which makes 2.
    s = ethIoSeries(r, 0.001, EthIoUnit::Packets, QStringLiteral("1 ms"));
    EXPECT_EQ(s.values.size(), kEthIoMaxIntervals);
    EXPECT_EQ(s.values[99998], 1);
    EXPECT_EQ(s.values.last(), 2);
    // One time stamp: one interval.
    r = resultOf({packet(7, 1), packet(7, 1), packet(7, 1)});
    // A time span of zero still needs one interval, here with 1 + 1 + 1 = 3 bytes.
    s = ethIoSeries(r, 1.0, EthIoUnit::Bytes, QStringLiteral("1 s"));
    EXPECT_EQ(s.values, QVector<double>{3});
    // A packet exactly on a boundary starts the next interval.
    r = resultOf({packet(0, 1), packet(300000000000ULL, 1)});
    // As doubles, 0.3 / 0.1 comes out just below 3, so cutting off that quotient would put the
    // second packet into interval 2.
    s = ethIoSeries(r, 0.1, EthIoUnit::Packets, QStringLiteral("100 ms"));
    EXPECT_EQ(s.values, (QVector<double>{1, 0, 0, 1}));
    EXPECT_TRUE(ethIoSeries(EthAnalysisResult(), 0.1, EthIoUnit::Packets, QString()).values.isEmpty());
}

TEST(IoGraphSeries, FirstPacketOfAnInterval)
{
    const EthAnalysisResult r =
        resultOf({packet(0, 1, 0, 5), packet(150000000000ULL, 1, 0, 6), packet(420000000000ULL, 1, 0, 9)});
    EXPECT_EQ(ethIoFirstRowOfInterval(r, 0, 0.1), 5);
    EXPECT_EQ(ethIoFirstRowOfInterval(r, 1, 0.1), 6);
    // Interval 2 covers 0.2 s to 0.3 s and is empty, so the answer is the next later packet, row 9
    // at 0.42 s. Interval 5 starts after the last packet and gives 0.
    EXPECT_EQ(ethIoFirstRowOfInterval(r, 2, 0.1), 9);
    EXPECT_EQ(ethIoFirstRowOfInterval(r, 5, 0.1), 0);
}

TEST(IoGraphSeries, AxisSteps)
{
    // The first argument is the largest value, the second the number of steps wanted. The quotient
    // is rounded up to 1, 2 or 5 times a power of ten: 73 / 5 = 14.6 becomes 20, and 2.6 / 8 =
    // 0.325 becomes 0.5. An exact quotient such as 100 / 5 = 20 stays, and a largest value of 0
    // gives 1.
    EXPECT_DOUBLE_EQ(niceAxisStep(1, 5), 0.2);
    EXPECT_DOUBLE_EQ(niceAxisStep(73, 5), 20);
    // An axis that ends on a whole step needs ceil(73 / 20) = 4 steps and so reaches 80.
    EXPECT_DOUBLE_EQ(std::ceil(73 / niceAxisStep(73, 5)) * niceAxisStep(73, 5), 80);
    EXPECT_DOUBLE_EQ(niceAxisStep(2.6, 8), 0.5);
    EXPECT_DOUBLE_EQ(niceAxisStep(0, 5), 1);
    EXPECT_DOUBLE_EQ(niceAxisStep(100, 5), 20);
    EXPECT_DOUBLE_EQ(niceAxisStep(50, 5), 10);
}

} // namespace
