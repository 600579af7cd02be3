#include "la/report/AdvSearch.h"
#include "la/report/LaTransitionReport.h"

#include "ReportFixtures.h"
#include "la/waveform/LaWaveformRecords.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// A report of fixed cells; "" makes a cell without content.
struct Table {
    QStandardItemModel m;
    Table(std::initializer_list<std::initializer_list<const char *>> rows)
    {
        int r = 0;
        for (const auto &row : rows) {
            int c = 0;
            for (const char *t : row) {
                if (m.columnCount() <= c)
                    m.setColumnCount(c + 1);
                if (m.rowCount() <= r)
                    m.setRowCount(r + 1);
                if (*t)
                    m.setItem(r, c, new QStandardItem(QString::fromLatin1(t)));
                ++c;
            }
            ++r;
        }
    }
};

SEARCH_COND cond(int kind, int flags, const char *text, int logic = SEARCH_COND::SingleColumn)
{
    SEARCH_COND c;
    c.kind = kind;
    c.flags = flags;
    c.setColumnLogic(logic);
    c.setText(QString::fromLatin1(text));
    return c;
}

std::vector<std::pair<qint64, int>> searchAll(const QAbstractItemModel &m, const SEARCH_COND &c, bool rowScan,
                                              bool listAll = true, bool up = false, qint64 r0 = -1, int c0 = -1)
{
    std::atomic<bool> stop{false}, complete{true};
    AdvSearchThread t(&stop, &complete, &m, r0, c0, listAll);
    t.setup(c, up, false);
    t.search(rowScan);
    std::vector<std::pair<qint64, int>> out;
    for (const auto &h : t.takeHits())
        out.emplace_back(h.row, h.column);
    return out;
}

using Hits = std::vector<std::pair<qint64, int>>;
constexpr int kRe = SEARCH_COND::RegularExpression;
constexpr int kCase = SEARCH_COND::CaseSensitive;

} // namespace

TEST(AdvSearch, TextKindsPlainAndRegular)
{
    Table t{{"xABy", "AB", " "}, {"abc", "", "1f"}};
    struct Case {
        const char *name;
        SEARCH_COND c;
        Hits hits;
    } cases[] = {
        {"contains ab, any case", cond(2, 0, "ab"), {{0, 0}, {0, 1}, {1, 0}}},
        {"equals ab, any case", cond(4, 0, "ab"), {{0, 1}}},
        {"equals ab, case", cond(4, kCase, "ab"), {}},
        {"not contains ab", cond(3, 0, "ab"), {{1, 2}}},
        {"not equals ab", cond(5, 0, "ab"), {{0, 0}, {1, 0}, {1, 2}}},
        {"regex a|abc found", cond(2, kRe, "a|abc"), {{0, 0}, {0, 1}, {1, 0}}},
        {"regex a|abc whole", cond(4, kRe, "a|abc"), {}},   // the first match is the single a
        {"regex anchored", cond(4, kRe | kCase, "A.|ab."), {{0, 1}, {1, 0}}},
        {"bad regex never matches", cond(2, kRe, "(ab"), {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(searchAll(t.m, c.c, false), c.hits) << c.name << " (cell scan)";
        EXPECT_EQ(searchAll(t.m, c.c, true), c.hits) << c.name << " (row scan)";
    }
    EXPECT_FALSE(SEARCH_COND_CREATE_HELPER::patternError(cond(2, kRe, "(ab")).isEmpty());
    EXPECT_TRUE(SEARCH_COND_CREATE_HELPER::patternError(cond(2, kRe, "a|b")).isEmpty());
}

TEST(AdvSearch, EmptyCellsDifferBetweenTheScans)
{
    Table t{{"a", " ", ""}};
    EXPECT_EQ(searchAll(t.m, cond(1, 0, ""), false), (Hits{{0, 2}}));
    EXPECT_EQ(searchAll(t.m, cond(1, 0, ""), true), (Hits{{0, 1}, {0, 2}}));
    EXPECT_EQ(searchAll(t.m, cond(0, 0, ""), false), (Hits{{0, 0}, {0, 1}}));
}

TEST(AdvSearch, HexValueComparisons)
{
    Table t{{"1f", "20", "21", "0x1F", "10", "11", "F"}};
    auto value = [](int cmp, const char *text) { return cond(6, cmp, text); };
    auto range = [](int cmp, const char *lo, const char *hi) {
        SEARCH_COND c = cond(6, cmp, "");
        c.setBounds(QString::fromLatin1(lo), QString::fromLatin1(hi));
        return c;
    };
    struct Case {
        const char *name;
        SEARCH_COND c;
        Hits hits;
    } cases[] = {
        {"= 1F|20", value(1, "1F|20"), {{0, 0}, {0, 1}}},
        {"!= 1F&20", value(2, "1F&20"), {{0, 2}, {0, 4}, {0, 5}, {0, 6}}},
        {"> 1F", value(3, "1F"), {{0, 1}, {0, 2}}},
        {"< 11", value(4, "11"), {{0, 4}, {0, 6}}},
        {"between 10 and 20", range(5, "10", "20"), {{0, 0}, {0, 5}}},
        {"outside 10..20", range(6, "10", "20"), {{0, 2}, {0, 6}}},
        {"bound 0x1F reads 0", value(1, "0x1F"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(searchAll(t.m, c.c, true), c.hits) << c.name;
    bool ok = true;
    EXPECT_EQ(parseHexValue(" 1F ", &ok), 31);
    EXPECT_TRUE(ok);
    parseHexValue("0x1F", &ok);
    EXPECT_FALSE(ok);
    parseHexValue("", &ok);
    EXPECT_FALSE(ok);
}

TEST(AdvSearch, MultiColumnPieces)
{
    Table t{{"A", "q", "C", "A"}, {"A", "z", "D", ""}};
    // AND: A, anything, C in three adjacent columns.
    EXPECT_EQ(searchAll(t.m, cond(4, kCase, "A,,C", SEARCH_COND::MultiAnd), true), (Hits{{0, 0}}));
    // OR: the cell is C, or the next column is D.
    EXPECT_EQ(searchAll(t.m, cond(4, kCase, "C,D", SEARCH_COND::MultiOr), false), (Hits{{0, 2}, {1, 1}}));
    // Kind 1 and two pieces: the second piece past the last column sees a cell without content.
    EXPECT_EQ(searchAll(t.m, cond(1, 0, "x,y", SEARCH_COND::MultiAnd), false), (Hits{{1, 3}}));
    // Column mask: only column 0 (and 64, 128...).
    SEARCH_COND c = cond(2, 0, "a");
    c.columnMask = 1;
    EXPECT_EQ(searchAll(t.m, c, false), (Hits{{0, 0}, {1, 0}}));
}

TEST(AdvSearch, FirstHitSearchGoesBothWaysWithoutWrap)
{
    Table t{{"x", "hit", "x"}, {"hit", "x", "x"}, {"x", "x", "hit"}};
    const SEARCH_COND c = cond(4, 0, "hit");
    struct Case {
        bool up;
        qint64 row;
        int col;
        Hits hits;
    } cases[] = {
        {false, -1, -1, {{0, 1}}},   // from before the report: the first cell
        {false, 0, 1, {{1, 0}}},
        {false, 1, 0, {{2, 2}}},
        {false, 2, 2, {}},           // from the last cell: no wrap to the top
        {true, 2, 2, {{1, 0}}},
        {true, 1, 0, {{0, 1}}},
        {true, 0, 1, {}},            // nothing before, no wrap to the bottom
        {true, 0, 0, {}},
    };
    for (bool rowScan : {false, true})
        for (const auto &k : cases)
            EXPECT_EQ(searchAll(t.m, c, rowScan, false, k.up, k.row, k.col), k.hits)
                << k.up << " " << k.row << "," << k.col << " rowScan " << rowScan;
    Table none{};
    EXPECT_TRUE(searchAll(none.m, cond(1, 0, ""), false).empty());
}

TEST(AdvSearch, ConditionsOverATransitionReportOfAKnownStore)
{
    // Edges, patterns and widths found through the transition report: CLK on
    // ch0, DATA a 4-bit bus on ch1..4 shown in hex.
    reporttest::Store s;
    s.add(0, 0);
    quint16 v = 0;
    const quint16 data[] = {0x3, 0xA, 0xA, 0x5, 0xF, 0x0};
    for (int i = 0; i < 6; ++i) {
        v = quint16((data[i] << 1) | 1);
        s.add(quint64(1000 + i * 2000), v);             // rising clock with new data
        s.add(quint64(2000 + i * 2000), quint16(v & ~1));   // falling clock
    }
    CHINFO l[2];
    std::memset(static_cast<void *>(l), 0, sizeof(l));
    const qint32 c0[] = {0}, bus[] = {1, 2, 3, 4};
    l[0].setName("CLK");
    l[0].setChannels(c0, 1);
    l[1].setName("DATA");
    l[1].iLabelType = kLaRowBus;
    l[1].setChannels(bus, 4);
    const int labels[] = {0, 1, -1};
    LaTransitionReport r;
    r.setSource(&s.w, l, labels, 0, false);
    ASSERT_EQ(r.rowCount(), 13);
    SEARCH_COND rising = cond(4, kCase, "1,A", SEARCH_COND::MultiAnd);   // clock high with data A
    rising.columnMask = 0x6;
    EXPECT_EQ(searchAll(r, rising, true), (Hits{{3, 1}, {5, 1}}));
    SEARCH_COND pattern = cond(6, SEARCH_COND::ValGreater, "9");
    pattern.columnMask = 0x4;
    EXPECT_EQ(searchAll(r, pattern, true), (Hits{{3, 2}, {4, 2}, {5, 2}, {6, 2}, {9, 2}, {10, 2}}));
    SEARCH_COND re = cond(4, kRe, "[05]");
    re.columnMask = 0x4;
    EXPECT_EQ(searchAll(r, re, false), (Hits{{0, 2}, {7, 2}, {8, 2}, {11, 2}, {12, 2}}));
    // Width: the time column of the next edge after row 7 going backward.
    EXPECT_EQ(searchAll(r, cond(2, 0, "ns"), false, false, true, 7, 0), (Hits{{6, 0}}));
    l[0].clear();
    l[1].clear();
}

TEST(AdvSearch, StopFlagEndsTheScanAndFollowWaitsForTheSource)
{
    Table t{{"a"}, {"a"}};
    std::atomic<bool> stop{true}, complete{false};
    AdvSearchThread s(&stop, &complete, &t.m, -1, -1, true);
    s.setup(cond(2, 0, "a"), false, false);
    s.search(false);
    EXPECT_TRUE(s.takeHits().isEmpty());

    QStandardItemModel empty(0, 1);
    std::atomic<bool> stop2{false}, complete2{false};
    auto *f = new AdvSearchThread(&stop2, &complete2, &empty, 0, 0, true);
    f->setup(cond(2, 0, "a"), false, true);
    f->start();
    EXPECT_FALSE(f->wait(100));   // waits for rows while the source grows
    complete2 = true;
    EXPECT_TRUE(f->wait(5000));
    delete f;
}

TEST(AdvSearch, AHitListGivesBackEveryHitInItsOrder)
{
    // Runs of hits of every shape the list codes differently: close rows,
    // rows far apart, rows going back, columns too large for the short
    // code, row numbers past 32 bits; each run long enough to cross blocks.
    struct Run {
        const char *name;
        qint64 firstRow;
        qint64 step;    // rows from one hit to the next (every third hit)
        int column;     // -1: 0, 1, 2 in turn
    };
    const std::vector<Run> runs = {
        {"close rows, three columns", 0, 1, -1},
        {"rows far apart", 5, (qint64(1) << 24) - 1, 3},
        {"rows farther apart", 7, qint64(1) << 24, 0},
        {"rows going back", 1 << 30, -3, 1},
        {"large columns", 100, 2, 254},
        {"larger columns", 100, 2, 70000},
        {"rows past 32 bits", qint64(1) << 40, 1, -1},
    };
    std::vector<SEARCH_HIT> plain;
    SearchHitList list;
    for (const Run &r : runs) {
        for (int i = 0; i < 6000; ++i) {
            const SEARCH_HIT h{r.firstRow + r.step * (i / 3), r.column < 0 ? i % 3 : r.column + i % 2};
            plain.push_back(h);
            ASSERT_TRUE(list.append(h.row, h.column)) << r.name;
        }
    }
    auto same = [](const SearchHitList &l, const std::vector<SEARCH_HIT> &v, size_t from) {
        if (size_t(l.size()) != v.size() - from)
            return testing::AssertionFailure() << l.size() << " hits instead of " << v.size() - from;
        size_t i = from;
        for (const SEARCH_HIT h : l) {
            if (!(h == v[i]))
                return testing::AssertionFailure()
                    << "hit " << i << ": " << h.row << "/" << h.column << " instead of " << v[i].row << "/"
                    << v[i].column;
            ++i;
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(same(list, plain, 0));
    EXPECT_TRUE(list.first() == plain.front());
    EXPECT_TRUE(list.last() == plain.back());

    // The same hits handed over in runs of every length (a run that fills
    // a block, one that crosses several, single hits).
    SearchHitList runsOf;
    for (size_t at = 0, k = 0; at < plain.size(); ++k) {
        const size_t lengths[] = {1, 4095, 3, 9000, 4096, 17, 0, 12000};
        const size_t n = std::min(lengths[k % 8], plain.size() - at);
        runsOf.append(plain.data() + at, n);
        at += n;
    }
    EXPECT_TRUE(same(runsOf, plain, 0));

    // Appended to a list that holds some, and the first ones taken away.
    SearchHitList joined;
    joined.append(9, 9);
    joined.append(list);
    std::vector<SEARCH_HIT> withFirst = plain;
    withFirst.insert(withFirst.begin(), SEARCH_HIT{9, 9});
    EXPECT_TRUE(same(joined, withFirst, 0));
    for (int drop : {1, 4095, 4097, 20000}) {
        SearchHitList rest;
        rest.append(list);
        rest.removeFirst(drop);
        EXPECT_TRUE(same(rest, plain, size_t(drop))) << drop;
    }
    list.removeFirst(list.size());
    EXPECT_TRUE(list.isEmpty());
}
