// The readers of our own reports judge cells from the values behind them; the
// search must find exactly what matching the formatted cell texts finds. The
// reference is the same report behind a proxy model, which the search can only
// read through its display texts.

#include "la/report/AdvSearch.h"
#include "la/report/AdvSearchCells.h"
#include "la/report/LaTransitionReport.h"

#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeReport.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "support/TestEnv.h"

#include <QIdentityProxyModel>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Hits = std::vector<std::pair<qint64, int>>;
constexpr int kRe = SEARCH_COND::RegularExpression;
constexpr int kCase = SEARCH_COND::CaseSensitive;

Hits run(const QAbstractItemModel &m, const SEARCH_COND &c, bool rowScan, bool listAll = true, bool up = false,
         qint64 r0 = -1, int c0 = -1)
{
    std::atomic<bool> stop{false}, complete{true};
    AdvSearchThread t(&stop, &complete, &m, r0, c0, listAll);
    t.setup(c, up, false);
    t.search(rowScan);
    Hits out;
    for (const auto &h : t.takeHits())
        out.emplace_back(h.row, h.column);
    return out;
}

struct Condition {
    int kind;
    int flags;
    std::string text;   // Latin-1
    int logic;
    char separator;
    quint64 mask;
    std::string high;   // second bound of a range comparison
};

std::string describe(const Condition &c)
{
    return "kind " + std::to_string(c.kind) + " flags " + std::to_string(c.flags) + " text \"" + c.text + "\" logic "
        + std::to_string(c.logic) + " sep '" + c.separator + "' mask " + std::to_string(c.mask);
}

SEARCH_COND make(const Condition &c)
{
    SEARCH_COND s;
    s.kind = c.kind;
    s.flags = c.flags;
    s.setColumnLogic(c.logic);
    s.separator = c.separator;
    s.columnMask = c.mask;
    if (c.kind == SEARCH_COND::Value && (c.flags & 7) >= SEARCH_COND::ValBetween)
        s.setBounds(QString::fromLatin1(c.text.c_str()), QString::fromLatin1(c.high.c_str()));
    else
        s.setText(QString::fromLatin1(c.text.c_str()));
    return s;
}

// Needles for the text kinds: case, partial numbers, units, hex with and
// without a prefix, label texts (ASCII names, quotes), Latin-1 letters of both
// cases, blanks.
const char *const kNeedles[] = {"0",   "1",    "3",      "10",   "7F",    "7f",     "0x7F", "F",      "ff",
                                "A",   "a",    "ns",     "NS",   " ns",   "us",     "ms",   "ps",     " s",
                                "5 n", ".",    "-",      "2.5",  "'A'",   "<NUL>",  "<sp",  "'",      "<Space>",
                                "-1",  "101",  "0001",   "\xC9", "\xE9t", "\xB5",   "\xDF", "x,y",    "\"",
                                "\\",  "\xA0", "1F",     "e\xA0"};
const char *const kRegexes[] = {"[12]", "^1", "A$", "\\d+ ns", "(", "a|ab", "^'.'$", "\xE9", "^$", "0x[0-9a-f]+",
                                "[0-9]\\.[0-9]+ [mun]s"};
// Value comparisons (the text of comparison 1..4, bounds of 5 and 6).
const char *const kValues[] = {"3", "0", "1F|20|7F", "A&B", "FFFF", "0x1F", " 2 ", "", "7fffffffffffffff",
                               "123456789abcdef01"};

std::vector<Condition> conditions(int columns)
{
    std::vector<Condition> out;
    const quint64 all = ~quint64(0);
    const quint64 masks[] = {all, 0x6, 0x1, quint64(1) << (columns - 1) | 0x2};
    int m = 0;
    auto nextMask = [&] { return masks[size_t(m++ % 4)]; };
    for (int kind : {0, 1})
        out.push_back({kind, 0, "", SEARCH_COND::SingleColumn, ',', all, ""});
    int i = 0;
    for (const char *n : kNeedles)
        for (int flags : {0, kCase}) {
            out.push_back({SEARCH_COND::Contains, flags, n, SEARCH_COND::SingleColumn, ',', nextMask(), ""});
            out.push_back({SEARCH_COND::Equals, flags, n, SEARCH_COND::SingleColumn, ',', nextMask(), ""});
            if (++i % 3 == 0)
                out.push_back({i % 2 ? SEARCH_COND::NotContains : SEARCH_COND::NotEquals, flags, n,
                               SEARCH_COND::SingleColumn, ',', nextMask(), ""});
        }
    for (int kind : {2, 4, 5})
        for (const char *r : kRegexes)
            for (int flags : {kRe, kRe | kCase})
                out.push_back({kind, flags, r, SEARCH_COND::SingleColumn, ',', nextMask(), ""});
    for (int cmp = 1; cmp <= 4; ++cmp)
        for (const char *v : kValues)
            out.push_back({SEARCH_COND::Value, cmp, v, SEARCH_COND::SingleColumn, ',', nextMask(), ""});
    for (int cmp : {5, 6})
        for (auto b : {std::make_pair("2", "A"), std::make_pair("0", "0"), std::make_pair("10", "0x30"),
                       std::make_pair("", "FF")})
            out.push_back({SEARCH_COND::Value, cmp, b.first, SEARCH_COND::SingleColumn, ',', nextMask(), b.second});
    // Needles over several columns, joined by AND and by OR, with each separator.
    const char *const multi[] = {"1,A", "0,,3", "ns,1", "1;0", "x y", "ns,", ",7F", "'A',0"};
    for (const char *t : multi)
        for (int logic : {SEARCH_COND::MultiAnd, SEARCH_COND::MultiOr})
            for (int kind : {1, 2, 4, 6}) {
                const char sep = std::strchr(t, ';') ? ';' : std::strchr(t, ' ') ? ' ' : ',';
                out.push_back({kind, kind == 6 ? 1 : 0, t, logic, sep, nextMask(), ""});
            }
    out.push_back({4, kRe, "[0-9]+,A|B", SEARCH_COND::MultiAnd, ',', all, ""});
    return out;
}

// Needles cut at random from the report's time texts (so that they are
// found), whole texts among them, over the time column and over every column.
void addTimeNeedles(const QAbstractItemModel &report, std::vector<Condition> *conds)
{
    std::mt19937 rng(17);
    const int rows = report.rowCount();
    for (int i = 0; i < 40; ++i) {
        const std::string text = report.index(int(rng() % unsigned(rows)), 0).data().toString().toStdString();
        if (text.empty())
            continue;
        const size_t from = rng() % text.size();
        const std::string cut = i % 5 == 0 ? text : text.substr(from, 1 + rng() % (text.size() - from));
        const quint64 mask = i % 2 ? ~quint64(0) : 0x1;
        conds->push_back({SEARCH_COND::Contains, i % 3 ? 0 : kCase, cut, SEARCH_COND::SingleColumn, ',', mask, ""});
        conds->push_back({i % 4 ? SEARCH_COND::Equals : SEARCH_COND::NotContains, 0, cut, SEARCH_COND::SingleColumn,
                          ',', mask, ""});
    }
}

// Every condition through the report and through the proxy: list-all in both
// scans, and first-hit searches both ways from a few cells.
void expectSameHits(const QAbstractItemModel &report, const std::vector<Condition> &conds, bool cellScanToo,
                    int every = 1)
{
    QIdentityProxyModel texts;
    texts.setSourceModel(const_cast<QAbstractItemModel *>(&report));
    ASSERT_NE(makeSearchCells(&report).get(), nullptr);
    const int rows = report.rowCount(), cols = report.columnCount();
    int k = 0;
    for (const Condition &c : conds) {
        if (k++ % every)
            continue;
        const SEARCH_COND s = make(c);
        const Hits want = run(texts, s, true);
        EXPECT_EQ(run(report, s, true), want) << describe(c) << " (row scan)";
        if (cellScanToo) {
            EXPECT_EQ(run(report, s, false), run(texts, s, false)) << describe(c) << " (cell scan)";
        }
        if (k % 7 == 0) {
            const qint64 r0 = (k * 37) % rows;
            const int c0 = k % cols;
            for (bool up : {false, true})
                EXPECT_EQ(run(report, s, k % 2 == 0, false, up, r0, c0), run(texts, s, k % 2 == 0, false, up, r0, c0))
                    << describe(c) << " first hit from " << r0 << "," << c0 << (up ? " up" : " down");
        }
    }
}

struct Labels {
    std::vector<CHINFO> l;
    explicit Labels(int n) : l(size_t(n))
    {
        for (auto &x : l)
            std::memset(static_cast<void *>(&x), 0, sizeof(x));
    }
    ~Labels()
    {
        for (auto &x : l)
            x.clear();
    }
    void set(int i, const char *name, quint32 type, std::vector<qint32> channels, int radix)
    {
        l[size_t(i)].setName(QString::fromLatin1(name));
        l[size_t(i)].iLabelType = type;
        if (!channels.empty())
            l[size_t(i)].setChannels(channels.data(), int(channels.size()));
        l[size_t(i)].iValueType = radix;
    }
};

} // namespace

TEST(AdvSearchReaders, TimeTextsAsBytesAreTheFormattedTexts)
{
    std::vector<double> values = {0, 1, -1, 5, 999, 1000, -1000, 1001, 1500, 999999, 1000000, 2500, 12345678,
                                  999999999999.0, 1e12, 1e15, 1e18, -9.2e18, 9.2e18, 4.5e16, 0.5, 1.9999999999,
                                  999.99999999996, 123456.7890123456, -0.25};
    std::mt19937_64 rng(7);
    for (int i = 0; i < 4000; ++i) {
        const int digits = int(rng() % 19);
        qint64 v = qint64(rng() % 1000000000000000000ull);
        for (int d = 18; d > digits; --d)
            v /= 10;
        values.push_back(double(i % 3 == 0 ? -v : v));
    }
    for (double v : values) {
        char buf[64];
        int n = formatTimeLatin1(buf, v, 9, true, true, 9);
        ASSERT_GE(n, 0) << v;
        EXPECT_EQ(QString::fromLatin1(buf, n), formatTimePs2(v, 9, true)) << qint64(v);
        n = formatTimeLatin1(buf, v, 9, false, false, 18);
        ASSERT_GE(n, 0) << v;
        EXPECT_EQ(QString::fromLatin1(buf, n), formatTimePs(v, 9, false)) << qint64(v);
    }
    for (qint64 v : {qint64(0), qint64(-1), qint64(7), std::numeric_limits<qint64>::min(),
                     std::numeric_limits<qint64>::max(), qint64(-1234567890123)}) {
        char buf[32];
        EXPECT_EQ(QString::fromLatin1(buf, formatDecimalLatin1(buf, v)), QString::number(v));
    }
}

TEST(AdvSearchReaders, WholePicosecondTimesAreWrittenAsTheirDoubles)
{
    // The integer writing of whole picoseconds against the double one: unit
    // boundaries, halves of the last digit (ties and next to them), carries
    // into the integer part, both signs, every precision and form.
    std::vector<qint64> values = {0, 1, 999, 1000, 1001, 999999, 1000000, 1000500, 999999999, 1000000000,
                                  999999999999, 1000000000000, 1000000000500, 1000000000499, 1000000000501,
                                  1999999999500, 1999999999499, 9999999999999, 99999999999999, 100000000000000,
                                  100000000000001, 4611686018427387904, std::numeric_limits<qint64>::max(),
                                  std::numeric_limits<qint64>::min() + 1, std::numeric_limits<qint64>::min()};
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20000; ++i) {
        qint64 v = qint64(rng() >> (rng() % 64));
        if (i % 4 == 1)
            v = v / 1000 * 1000 + 500;                    // a tie at nanoseconds
        else if (i % 4 == 2)
            v = v / 1000000 * 1000000 + 999999 - qint64(rng() % 3);   // a carry in reach
        values.push_back(i % 2 ? -v : v);
    }
    for (qint64 v : values) {
        for (int precision = 0; precision <= 12; ++precision) {
            for (int form = 0; form < 4; ++form) {
                const bool trim = form & 1, space = form & 2;
                char want[64], got[64];
                const int nw = formatTimeLatin1(want, double(v), precision, trim, space, 18);
                const int ng = formatTimePsLatin1(got, v, precision, trim, space, 18);
                ASSERT_EQ(std::string(got, size_t(qMax(ng, 0))), std::string(want, size_t(qMax(nw, 0))))
                    << v << " precision " << precision << " form " << form;
            }
        }
    }
}

TEST(AdvSearchReaders, TimeNeedleVerdictsAreThoseOfTheWrittenTimes)
{
    // The time column's verdicts without the text (by the unit, then by the
    // number's last digits) against the plain match on the written text: for
    // both forms of the time texts, every plain kind, needles around the unit
    // part (cut from written times, digits before a unit, units alone, blanks,
    // signs and points), times of every unit and sign, carries, ties and
    // times past 100 s.
    std::mt19937_64 rng(23);
    std::vector<qint64> times = {0, 1, 5, 10, 999, 1000, 1005, 1500, 999999, 1000000, 1000500, 5000000, 999999999,
                                 1000000000, 1000000000500, 1000000000499, 1999999999500, 2000000000000,
                                 5000000005, 25000000000005, 99999999999999, 100000000000000, 123456789012345678,
                                 std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1};
    for (int i = 0; i < 1200; ++i) {
        qint64 v = qint64(rng() >> (rng() % 64));
        if (i % 3 == 1)
            v = v / 5000 * 5000;   // multiples of the sample period
        else if (i % 3 == 2)
            v = v / 1000 * 1000 + (i % 2 ? 500 : 999);   // a tie or a carry at nanoseconds
        times.push_back(i % 4 == 0 ? -v : v);
    }
    for (qint64 &t : std::vector<qint64>(times))
        times.push_back(-t);
    struct Form {
        bool trim, blank;
        int maxPrecision;
    } forms[] = {{true, true, 9}, {false, false, 18}};
    for (const Form &f : forms) {
        std::vector<std::string> needles = {"s",    " s",   "5 s", "5s",   "0 s",  "00 s", "05 s", "ns",  " ns",
                                            "0 ns", "ms",   "m",   "5 ms", "1 us", "12s",  "9 ps", "s ",  "s5",
                                            " ",    "5 ",   "5",   "0",    "-",    "-5 s", ".5 s", "1.5", "5 S",
                                            "NS",   "u",    "p",   "999999999s", "123456789012345678 s",
                                            "1000 ms", "1000ms", "0.0 s", ".0 s", "000000005 s", "1s", "2 s"};
        for (int i = 0; i < 200; ++i) {
            char buf[64];
            const int n = formatTimePsLatin1(buf, times[size_t(rng() % times.size())], 9, f.trim, f.blank,
                                             f.maxPrecision);
            const int from = int(rng() % unsigned(n));
            needles.emplace_back(buf + from, size_t(i % 3 == 0 ? n - from : 1 + int(rng() % unsigned(n - from))));
        }
        for (const std::string &needle : needles) {
            for (int kind : {SEARCH_COND::Contains, SEARCH_COND::NotContains, SEARCH_COND::Equals,
                             SEARCH_COND::NotEquals}) {
                for (int flags : {0, kCase}) {
                    SEARCH_COND c;
                    c.kind = kind;
                    c.flags = flags;
                    c.setColumnLogic(SEARCH_COND::SingleColumn);
                    c.setText(QString::fromLatin1(needle.c_str()));
                    SEARCH_COND_NODE node = SEARCH_COND_CREATE_HELPER::buildTree(c);
                    SearchTimeNeedle fast(f.trim, f.blank, f.maxPrecision);
                    // The verdicts of a block of times at once, against the origin.
                    std::vector<quint64> block;
                    for (qint64 t : times)
                        block.push_back(quint64(t) + 12345);
                    std::vector<quint8> many(times.size());
                    fast.verdicts(node, block.data(), 12345, int(block.size()), true, many.data());
                    size_t at = 0;
                    for (qint64 t : times) {
                        SearchVerdict one = VerdictNever;
                        ASSERT_TRUE(fast.verdict(node, t, true, &one));
                        ASSERT_EQ(int(many[at++]), int(one)) << "\"" << needle << "\" kind " << kind << " at " << t;
                    }
                    for (qint64 t : times) {
                        char buf[64];
                        const int n = formatTimePsLatin1(buf, t, 9, f.trim, f.blank, f.maxPrecision);
                        ASSERT_GE(n, 0);
                        const SearchVerdict want = SEARCH_COND_CREATE_HELPER::cellVerdict(
                            node, QVariant(QString::fromLatin1(buf, n)), true);
                        SearchVerdict got = VerdictNever;
                        ASSERT_TRUE(fast.verdict(node, t, true, &got));
                        ASSERT_EQ(int(got), int(want)) << "\"" << needle << "\" kind " << kind << " flags " << flags
                                                       << " in \"" << std::string(buf, size_t(n)) << "\"";
                    }
                    SEARCH_COND_CREATE_HELPER::freeTree(node);
                }
            }
        }
    }
}

TEST(AdvSearchReaders, ShortTextKeysTellEveryByte)
{
    // A short text's memory key holds every byte: texts that differ in any
    // one byte (at every place, every length up to the limit) have keys that
    // differ, and the memory answers only for the text it was given.
    std::mt19937 rng(29);
    for (int n = 0; n <= SearchTextMemo::kMaxShort; ++n) {
        for (int trial = 0; trial < 40; ++trial) {
            std::string a(size_t(n), '\0');
            for (char &ch : a)
                ch = char("ACKN0x\xE9 "[rng() % 8]);
            const SearchTextMemo::ShortKey ka = SearchTextMemo::shortKey(a.data(), n);
            for (int at = 0; at < n; ++at) {
                std::string b = a;
                b[size_t(at)] = char(b[size_t(at)] ^ (1 << (rng() % 8)));
                const SearchTextMemo::ShortKey kb = SearchTextMemo::shortKey(b.data(), n);
                EXPECT_TRUE(ka.lo != kb.lo || ka.hi != kb.hi) << "length " << n << " byte " << at;
                SearchTextMemo memo;
                memo.keep(ka, VerdictYes);
                EXPECT_EQ(memo.find(ka), int(VerdictYes));
                EXPECT_EQ(memo.find(kb), -1) << "length " << n << " byte " << at;
            }
        }
    }
}

TEST(AdvSearchReaders, TransitionReportFindsWhatItsCellTextsFind)
{
    // A 16-bit store of pseudo-random states (repeats, all-zero and all-one
    // runs) whose times reach from picoseconds to hours, read with an origin
    // inside it (negative times in the first rows).
    WFM_LIST w;
    w.resetToRam();
    std::mt19937 rng(11);
    quint64 t = 0;
    for (int i = 0; i < 360; ++i) {
        const quint16 v = i % 50 < 3 ? quint16(i % 2 ? 0xFFFF : 0) : quint16(rng());
        const quint8 b[2] = {quint8(v), quint8(v >> 8)};
        w.append(t, b, 2);
        t += 1 + (quint64(rng()) % 4 == 0 ? quint64(rng()) * (quint64(1) << (i / 30)) : quint64(i) * 997);
    }
    Labels L(12);
    L.set(0, "CLK", kLaRowChannel, {0}, 0);
    L.set(1, "NIB", kLaRowBus, {1, 2, 3, 4}, 0);                          // hex
    L.set(2, "DEC", kLaRowBus, {4, 5, 6, 7, 8, 9}, 1);                     // decimal
    L.set(3, "OCT", kLaRowBus, {9, 3, 11}, 2);                             // octal, channels out of order
    L.set(4, "BIN", kLaRowBus, {12, 13, 14}, 3);                           // binary
    L.set(5, "ASC", kLaRowBus, {0, 1, 2, 3, 4, 5, 6, 7}, 4);               // ASCII names and quotes
    L.set(6, "SGN", kLaRowBus, {8, 9, 10, 11, 12}, 8);                     // signed decimal
    L.set(7, "W16", kLaRowBus, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0);   // the cached form
    L.set(8, "OUT", kLaRowBus, {2, 20, 3}, 0);                             // a channel beyond the sample
    L.set(9, "UART", kLaRowProtocol, {5}, 0);                              // cells without content
    L.set(10, "NONE", kLaRowBus, {}, 0);                                   // no channel list
    L.set(11, "ASC16", kLaRowBus, {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6}, 4);
    const int chosen[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};
    LaTransitionReport r;
    r.setSource(&w, L.l.data(), chosen, qint64(w.timeAt(40)), false);
    ASSERT_GT(r.rowCount(), 300);
    std::vector<Condition> conds = conditions(r.columnCount());
    addTimeNeedles(r, &conds);

    // Relative time in full; sample counts and absolute times on a part of
    // the conditions.
    struct Mode {
        int option;
        bool withStart;
        bool cellScan;
        int every;
    } modes[] = {{0, false, true, 1}, {2, false, false, 4}, {1, true, false, 9}};
    for (const Mode &m : modes) {
        ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, m.option));
        const qint64 start = 1700000000000;
        r.setAbsoluteTime(m.withStart ? &start : nullptr, 100000000);
        SCOPED_TRACE("timestamp option " + std::to_string(m.option));
        expectSameHits(r, conds, m.cellScan, m.every);
    }
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, 0));

    // One row per sample, and a report whose first label has no channel list
    // (no cell has content).
    r.setSource(&w, L.l.data(), chosen, 0, true);
    std::vector<Condition> everySample = {{2, 0, "1", 1, ',', ~quint64(0), ""}, {1, 0, "", 1, ',', ~quint64(0), ""}};
    addTimeNeedles(r, &everySample);
    expectSameHits(r, everySample, true);
    const int noList[] = {10, 1, -1};
    r.setSource(&w, L.l.data(), noList, 0, false);
    expectSameHits(r, {{1, 0, "", 1, ',', ~quint64(0), ""}, {0, 0, "", 1, ',', ~quint64(0), ""}}, true);
}

TEST(AdvSearchReaders, TransitionReportRowsAtOnceFindWhatItsCellTextsFind)
{
    // The list-all row scan reads whole rows at once: a report of more
    // columns than fit a block of rows (so that a call spans the reader's
    // blocks of 256 rows and ends inside one), every kind of column, several
    // blocks and a last one cut short, with rows and every sample.
    WFM_LIST w;
    w.resetToRam();
    std::mt19937 rng(31);
    quint64 t = 0;
    for (int i = 0; i < 700; ++i) {
        const quint16 v = i % 97 < 4 ? quint16(i % 2 ? 0xFFFF : 0) : quint16(rng());
        const quint8 b[2] = {quint8(v), quint8(v >> 8)};
        w.append(t, b, 2);
        t += 1 + (i % 5 == 0 ? quint64(rng()) * 37 : quint64(rng() % 5000000));
    }
    Labels L(8);
    L.set(0, "CLK", kLaRowChannel, {0}, 0);
    L.set(1, "NIB", kLaRowBus, {1, 2, 3, 4}, 0);
    L.set(2, "DEC", kLaRowBus, {4, 5, 6, 7, 8, 9}, 1);
    L.set(3, "OCT", kLaRowBus, {9, 3, 11}, 2);
    L.set(4, "ASC", kLaRowBus, {0, 1, 2, 3, 4, 5, 6, 7}, 4);
    L.set(5, "W16", kLaRowBus, {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 0);
    L.set(6, "UART", kLaRowProtocol, {5}, 0);
    L.set(7, "OUT", kLaRowBus, {2, 20, 3}, 0);
    const int chosen[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 1, 5, 0, 2, -1};
    LaTransitionReport r;
    r.setSource(&w, L.l.data(), chosen, qint64(w.timeAt(300)), false);
    ASSERT_GT(r.columnCount(), 16);
    ASSERT_GT(r.rowCount(), 520);
    std::vector<Condition> conds = conditions(r.columnCount());
    addTimeNeedles(r, &conds);
    for (const char *n : {"5 ms", "0 us", "3 ns", "s", " ", "1.", "01 m"})
        for (int flags : {0, kCase})
            conds.push_back({SEARCH_COND::Contains, flags, n, SEARCH_COND::SingleColumn, ',', ~quint64(0), ""});
    expectSameHits(r, conds, false, 3);
    r.setSource(&w, L.l.data(), chosen, 0, true);
    std::vector<Condition> everySample;
    addTimeNeedles(r, &everySample);
    for (const char *n : {"1", "7F", "'A'", "5 ms"})
        everySample.push_back({SEARCH_COND::Contains, 0, n, SEARCH_COND::SingleColumn, ',', ~quint64(0), ""});
    everySample.push_back({SEARCH_COND::Value, SEARCH_COND::ValGreater, "3", SEARCH_COND::SingleColumn, ',',
                           ~quint64(0), ""});
    expectSameHits(r, everySample, false, 2);
}

TEST(AdvSearchReaders, DecodeReportFindsWhatItsCellTextsFind)
{
    // Stored fields of every shape: quoted with commas, escapes, blanks,
    // Latin-1 letters of both cases, non-breaking spaces around hex digits,
    // prefixed hex, units, empty and missing fields.
    const char *const pool[] = {"1F",        "0x1F",       " 1f ",   "\xA0" "2A\xA0", "7F",     "\"x,y\"",
                                "esc\\,aped", "\"say \\\"hi\\\"\"", "",  " ",      "\xC0\xC9\xCE", "\xE0\xE9\xEE",
                                "5 \xB5s",   "\xDF\xFF",   "12 ns",  "3.5 us",          "A",      "a",
                                "'A'",       "<NUL>",      "10",     "0001",            "-1",     "FFFF",
                                "2 A",       "\\\\",       "e\xA0",  "\x85" "3",        "\"\"",   "ab\\"};
    std::mt19937 rng(5);
    QByteArray data("Sample,Data,Note,Extra\r\n");
    quint64 index = 0;
    for (int row = 0; row < 300; ++row) {
        index += quint64(rng() % 3 == 0 ? rng() % 100000000 : rng() % 1000);
        QByteArray line = QByteArray::number(index);
        const int fields = row % 17 == 0 ? 1 : 1 + int(rng() % 4);   // some rows lack fields
        for (int f = 1; f < fields; ++f)
            line += ',' + QByteArray(pool[rng() % (sizeof(pool) / sizeof(pool[0]))]);
        data += line + "\r\n";
    }
    LaDecodeReport r;
    r.fillFromBuffer(data.data(), false, 5000, 2000000000, 0, data.size());
    ASSERT_EQ(r.rowCount(), 300);
    std::vector<Condition> conds = conditions(r.columnCount());
    addTimeNeedles(r, &conds);
    struct Mode {
        int option;
        bool withStart;
        bool cellScan;
        int every;
    } modes[] = {{0, false, true, 1}, {2, false, false, 4}, {1, true, false, 9}};
    for (const Mode &m : modes) {
        ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, m.option));
        const qint64 start = 1700000000000;
        r.setAbsoluteTime(m.withStart ? &start : nullptr, 200000000);
        SCOPED_TRACE("timestamp option " + std::to_string(m.option));
        expectSameHits(r, conds, m.cellScan, m.every);
    }
    ASSERT_TRUE(EnvSetting::setValue(EnvSetting::DisplayReportTimestamp, 0));
}
