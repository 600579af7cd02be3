#include "la/report/AdvSearchCells.h"

#include "la/decode/LaDecodeReport.h"
#include "la/report/LaTransitionReport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// ---- the time texts as bytes ---------------------------------------------------

namespace {

const char *const kTimeUnits[] = {"ps", "ns", "us", "ms", "s"};

qint64 truncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

double powerOfTen(int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

const quint64 kPow10[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                          100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull,
                          10000000000000ull, 100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                          100000000000000000ull, 1000000000000000000ull, 10000000000000000000ull};

// The digits of v (v >= 0), at least `width` of them (leading zeros), two at
// a time from a table.
inline char *writeDigits(char *p, quint64 v, int width)
{
    static const char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
    // The digit count from the bit length (log10(2) ~ 1233 / 4096), one more
    // when v reaches the next power.
    int n = ((64 - __builtin_clzll(v | 1)) * 1233) >> 12;
    n += (n < 20 && v >= kPow10[n]) ? 1 : 0;
    n = qMax(qMax(n, 1), qMin(width, 24));
    char *end = p + n;
    char *q = end;
    while (v >= 100) {
        const unsigned d = unsigned(v % 100) * 2;
        v /= 100;
        q -= 2;
        q[0] = kPairs[d];
        q[1] = kPairs[d + 1];
    }
    if (v >= 10) {
        q -= 2;
        q[0] = kPairs[v * 2];
        q[1] = kPairs[v * 2 + 1];
    } else {
        *--q = char('0' + v);
    }
    while (q > p)
        *--q = '0';
    return end;
}

// The eight decimal digits of v (v < 10^8, leading zeros) as the bytes of a
// word in memory order, each digit's value (no '0' added): the halves, their
// pairs and the pairs' digits split in all lanes at once, each division by a
// multiplication exact for the lane's range.
inline quint64 eightDigitValues(quint32 v)
{
    quint64 x = quint64(v / 10000) | (quint64(v % 10000) << 32);
    const quint64 hundreds = ((x * 10486) >> 20) & 0x0000007F0000007Full;
    x = hundreds | ((x - hundreds * 100) << 16);
    const quint64 tens = ((x * 103) >> 10) & 0x000F000F000F000Full;
    return tens | ((x - tens * 10) << 8);
}

// The nine decimals of a time (digits < 10^9), their trailing zeros dropped
// when trimZeros (one digit stays): the end of what is written.
inline char *writeNineDecimals(char *p, quint64 digits, bool trimZeros)
{
    const quint32 low = quint32(digits % 100000000);
    *p = char('0' + digits / 100000000);
    const quint64 values = eightDigitValues(low);
    const quint64 text = values + 0x3030303030303030ull;
    std::memcpy(p + 1, &text, 8);
    if (!trimZeros)
        return p + 9;
    if (values != 0)
        return p + 9 - (__builtin_clzll(values) >> 3);
    return p + 1;
}

// A time text from its parts: the sign, the integer part, the decimals
// (`precision` digits; none when the value is whole) and the unit.
int writeTime(char *out, bool negative, quint64 integer, bool whole, quint64 digits, int precision, bool trimZeros,
              bool spaceBeforeUnit, int unit)
{
    char *p = out;
    if (negative)
        *p++ = '-';
    p = writeDigits(p, integer, 1);
    if (!whole) {
        *p++ = '.';
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && precision == 9 && digits < 1000000000ull) {
            p = writeNineDecimals(p, digits, trimZeros);
        } else {
            char *decimals = p;
            p = writeDigits(p, digits, precision);
            if (trimZeros)
                while (p - decimals > 1 && p[-1] == '0')
                    --p;
        }
    }
    if (spaceBeforeUnit)
        *p++ = ' ';
    for (const char *s = kTimeUnits[unit]; *s; ++s)
        *p++ = *s;
    return int(p - out);
}

} // namespace

int formatTimeLatin1(char *out, double ps, int precision, bool trimZeros, bool spaceBeforeUnit, int maxPrecision)
{
    precision = qBound(0, precision, qMin(maxPrecision, 18));
    int u = 0;
    while (std::fabs(ps) >= 1000 && u < int(sizeof(kTimeUnits) / sizeof(kTimeUnits[0])) - 1) {
        ps /= 1000;
        ++u;
    }
    const double magnitude = std::fabs(ps);
    double integer = std::trunc(magnitude);
    // Integers this large (or not finite) are left to the QString formatting.
    if (!std::isfinite(magnitude) || integer >= 1e15)
        return -1;
    qint64 digits = 0;
    if (magnitude != integer) {
        const double scale = powerOfTen(precision);
        digits = truncToInt64((magnitude - integer) * scale + 0.5);
        if (double(digits) >= scale) {
            digits = 0;
            integer += 1;
        }
    }
    return writeTime(out, ps < 0, quint64(integer), magnitude == integer, quint64(digits), precision, trimZeros,
                     spaceBeforeUnit, u);
}

namespace {

// timePsParts, inlined where the precision is known.
inline bool timeParts(qint64 ps, int precision, TimeTextParts *out)
{
    // Below 100 s the quotients of the double arithmetic lie so close to the
    // exact ones that both round alike, but for an exact tie (half a unit of
    // the last digit), where the double result may fall either way.
    constexpr qint64 kExactBelow = 100000000000000;   // 100 s
    if (precision < 0 || precision > 9 || ps <= -kExactBelow || ps >= kExactBelow)
        return false;
    const quint64 m = ps < 0 ? quint64(-ps) : quint64(ps);
    // The unit and the split at it, each by a constant (no division instruction).
    int u;
    quint64 integer, rest;
    if (m < 1000ull) {
        u = 0, integer = m, rest = 0;
    } else if (m < 1000000ull) {
        u = 1, integer = m / 1000ull, rest = m % 1000ull;
    } else if (m < 1000000000ull) {
        u = 2, integer = m / 1000000ull, rest = m % 1000000ull;
    } else if (m < 1000000000000ull) {
        u = 3, integer = m / 1000000000ull, rest = m % 1000000000ull;
    } else {
        u = 4, integer = m / 1000000000000ull, rest = m % 1000000000000ull;
    }
    quint64 digits = 0;
    if (rest != 0) {
        if (3 * u <= precision) {
            digits = rest * kPow10[precision - 3 * u];
        } else {
            const quint64 q = kPow10[3 * u - precision];
            // The usual case (nanosecond digits of a time in seconds) by a constant.
            digits = q == 1000 ? rest / 1000 : rest / q;
            const quint64 r2 = 2 * (rest - digits * q);
            if (r2 == q)
                return false;
            if (r2 > q)
                ++digits;
            if (digits >= kPow10[precision]) {
                digits = 0;
                integer += 1;
            }
        }
    }
    out->negative = ps < 0;
    out->integer = integer;
    out->whole = rest == 0;
    out->digits = digits;
    out->unit = u;
    return true;
}

} // namespace

bool timePsParts(qint64 ps, int precision, TimeTextParts *out)
{
    return timeParts(ps, precision, out);
}

int formatTimePsLatin1(char *out, qint64 ps, int precision, bool trimZeros, bool spaceBeforeUnit, int maxPrecision)
{
    precision = qBound(0, precision, qMin(maxPrecision, 18));
    TimeTextParts t;
    if (!timePsParts(ps, precision, &t))
        return formatTimeLatin1(out, double(ps), precision, trimZeros, spaceBeforeUnit, maxPrecision);
    return writeTime(out, t.negative, t.integer, t.whole, t.digits, precision, trimZeros, spaceBeforeUnit, t.unit);
}

int formatDecimalLatin1(char *out, qint64 v)
{
    char *p = out;
    quint64 m = quint64(v);
    if (v < 0) {
        *p++ = '-';
        m = ~m + 1;
    }
    return int(writeDigits(p, m, 1) - out);
}

// ---- verdict memory --------------------------------------------------------------

SearchVerdictMemo::SearchVerdictMemo(int keyBits) : m_direct(keyBits <= kSlotBits)
{
    if (m_direct)
        m_table.assign(size_t(1) << qMax(0, keyBits), kUnknown);
    else
        m_slots.resize(size_t(1) << kSlotBits);
}

const SearchVerdict *SearchTimeConstants::findAnew(const SEARCH_COND_NODE &node, int form, const char *alphabet)
{
    constexpr int kForms = 4;
    if (node.kind < SEARCH_COND::Contains || node.kind > SEARCH_COND::NotEquals || node.useExpression
        || !node.patternIsLatin1 || form < 0 || form >= kForms)
        return nullptr;
    const size_t slot = size_t(qMax(node.id, 0)) * kForms + size_t(form);
    if (slot >= m_known.size())
        m_known.resize(slot + 1, -1);
    qint8 &known = m_known[slot];
    if (known < 0) {
        bool outside = false;
        for (char ch : node.patternLatin1)
            outside = outside || !std::strchr(alphabet, ch) || ch == 0;
        // Found nowhere: "contains" and "is" fail, their negations hold.
        known = !outside ? 2
            : (node.kind == SEARCH_COND::Contains || node.kind == SEARCH_COND::Equals) ? VerdictNo
                                                                                      : VerdictYes;
    }
    if (known == 2)
        return nullptr;
    m_verdict = SearchVerdict(known);
    return &m_verdict;
}

namespace {

// a % d for 32-bit a and d, by the reciprocal m = 2^64 / d rounded up
// (exact for every such a and d).
inline quint32 remainder32(quint32 a, quint64 m, quint32 d)
{
    const quint64 low = m * a;
    return quint32((static_cast<unsigned __int128>(low) * d) >> 64);
}

} // namespace

inline bool SearchTimeNeedle::judge(const Plan &plan, const SEARCH_COND_NODE &node, qint64 ps, bool rowScan,
                                    SearchVerdict *v) const
{
    const int u = unitOf(ps);
    if (plan.anchored && plan.unit[u] != kSuffix) {
        *v = result(node.kind, plan.unit[u] == kAlways, false);
        return true;
    }
    TimeTextParts t;
    if (plan.anchored && plan.headDigits && timeParts(ps, 9, &t)) {
        // The number's end from its parts. Below 100 s the integer part has
        // at most three digits and the decimals nine: all within 32 bits.
        const quint32 pow = plan.headPow;
        bool found, whole = false;
        if (t.whole) {
            // "[-]integer": the head is its last digits, the whole number
            // when no sign or digit is before them.
            const quint32 integer = quint32(t.integer);
            found = (plan.head == 1 || integer >= pow / 10) && remainder32(integer, plan.headMod, pow) == plan.headValue;
            whole = found && !t.negative && integer < pow && plan.wholeUnit[u];
        } else {
            // "[-]integer.decimals" (the head has no '.'): the head ends the
            // nine decimals, trailing zeros dropped (one digit stays) when trimmed.
            quint32 d = quint32(t.digits);
            int length = 9;
            if (m_trimZeros) {
                if (d == 0) {
                    length = 1;
                } else {
                    while (d % 10 == 0) {
                        d /= 10;
                        --length;
                    }
                }
            }
            found = plan.head <= length && remainder32(d, plan.headMod, pow) == plan.headValue;
        }
        *v = result(node.kind, found, whole);
        return true;
    }
    char buf[64];
    const int n = formatTimePsLatin1(buf, ps, 9, m_trimZeros, m_blank, m_maxPrecision);
    if (n < 0)
        return false;
    if (!plan.anchored) {
        *v = SEARCH_COND_CREATE_HELPER::textVerdict(node, buf, n, rowScan, true);
        return true;
    }
    const int number = n - plan.unitPart[u];
    const int head = plan.head;
    const bool found = number >= head
        && std::memcmp(buf + number - head, node.patternLatin1.constData(), size_t(head)) == 0;
    *v = result(node.kind, found, found && number == head && plan.wholeUnit[u]);
    return true;
}

bool SearchTimeNeedle::verdict(const SEARCH_COND_NODE &node, qint64 ps, bool rowScan, SearchVerdict *v)
{
    return judge(planFor(node), node, ps, rowScan, v);
}

bool SearchTimeNeedle::verdicts(const SEARCH_COND_NODE &node, const quint64 *times, qint64 origin, int n,
                                bool rowScan, quint8 *v)
{
    const Plan &plan = planFor(node);
    bool all = true;
    for (int i = 0; i < n; ++i) {
        SearchVerdict one;
        const bool made = judge(plan, node, qint64(times[i] - quint64(origin)), rowScan, &one);
        v[i] = made ? quint8(one) : kFormat;
        all = all && made;
    }
    return all;
}

SearchTimeNeedle::Plan SearchTimeNeedle::makePlan(const SEARCH_COND_NODE &node) const
{
    Plan plan;
    if (node.kind < SEARCH_COND::Contains || node.kind > SEARCH_COND::NotEquals || node.useExpression
        || !node.patternIsLatin1 || node.altAnd || node.altOr)
        return plan;
    const QByteArray &pat = node.patternLatin1;
    auto inNumber = [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; };
    int j = 0;
    while (j < pat.size() && inNumber(pat[j]))
        ++j;
    if (j == pat.size())
        return plan;   // the number's characters only: matched on the text
    plan.anchored = true;
    plan.head = j;
    plan.headDigits = j > 0 && j <= 9;
    for (int i = 0; i < j && plan.headDigits; ++i) {
        plan.headDigits = pat[i] >= '0' && pat[i] <= '9';
        plan.headValue = plan.headValue * 10 + quint32(pat[i] - '0');
    }
    if (plan.headDigits) {
        plan.headPow = quint32(kPow10[j]);
        plan.headMod = ~quint64(0) / plan.headPow + 1;
    }
    const std::string tail(pat.constData() + j, size_t(pat.size() - j));
    for (int u = 0; u < 5; ++u) {
        const std::string part = std::string(m_blank ? " " : "") + kTimeUnits[u];
        plan.unitPart[u] = int(part.size());
        if (j == 0) {
            // Within the unit part, which follows a number of at least one digit:
            // found, never the whole text.
            plan.unit[u] = part.find(tail) != std::string::npos ? kAlways : kNever;
        } else if (tail.size() <= part.size() && part.compare(0, tail.size(), tail) == 0) {
            plan.unit[u] = kSuffix;
            plan.wholeUnit[u] = tail.size() == part.size();
        } else {
            plan.unit[u] = kNever;
        }
    }
    return plan;
}

// ---- readers ---------------------------------------------------------------------

namespace {

class ModelCells final : public AdvSearchCellsOf<ModelCells>
{
public:
    explicit ModelCells(const QAbstractItemModel *m) : m_model(m) {}
    qint64 rowCount() override { return m_model->rowCount(); }
    int columnCount() override { return m_model->columnCount(); }
    SearchVerdict verdict(const SEARCH_COND_NODE &node, qint64 row, int column, bool rowScan) override
    {
        return SEARCH_COND_CREATE_HELPER::cellVerdict(node, m_model->index(int(row), column).data(Qt::DisplayRole),
                                                      rowScan);
    }

private:
    const QAbstractItemModel *m_model;
};

// A decoder's report: its fields are judged as they are stored (each row
// split once), its time column from the row's sample index.
class DecodeCells final : public AdvSearchCellsOf<DecodeCells>
{
public:
    explicit DecodeCells(const LaDecodeReport *r) : m_report(r) {}
    qint64 rowCount() override { return m_report->rowCountHeld(); }
    int columnCount() override { return m_report->columnCountHeld(); }
    SearchVerdict verdict(const SEARCH_COND_NODE &node, qint64 row, int column, bool rowScan) override
    {
        if (row != m_row) {
            m_report->storedFields(int(row), &m_fields);
            m_row = row;
        }
        if (column == 0)
            return timeVerdict(node, int(row), rowScan);
        if (size_t(column) >= m_fields.size())
            return SEARCH_COND_CREATE_HELPER::textVerdict(node, "", 0, rowScan);
        const auto &f = m_fields[size_t(column)];
        return fieldVerdict(node, f.first, f.second, rowScan);
    }

    // A stored field's verdict is a function of its bytes: short ones are
    // remembered (decoders write the same few texts again and again).
    SearchVerdict fieldVerdict(const SEARCH_COND_NODE &node, const char *fb, const char *fe, bool rowScan)
    {
        if (fe - fb > SearchTextMemo::kMaxText)
            return judge(node, fb, fe, rowScan);
        return fieldVerdict(memoFor(node, rowScan), node, fb, fe, rowScan);
    }
    // The same through the node's memory (`memo`, memoFor(node, rowScan)).
    Q_ALWAYS_INLINE SearchVerdict fieldVerdict(SearchTextMemo &memo, const SEARCH_COND_NODE &node, const char *fb,
                                               const char *fe, bool rowScan)
    {
        const int stored = int(fe - fb);
        if (stored > SearchTextMemo::kMaxText)
            return judge(node, fb, fe, rowScan);
        const auto f = std::make_pair(fb, fe);
        if (stored <= SearchTextMemo::kMaxShort) {
            const SearchTextMemo::ShortKey key = SearchTextMemo::shortKey(f.first, stored);
            const int known = memo.find(key);
            if (known >= 0)
                return SearchVerdict(known);
            const SearchVerdict v = judge(node, f.first, f.second, rowScan);
            memo.keep(key, v);
            return v;
        }
        const quint32 h = SearchTextMemo::hash(f.first, stored);
        const int known = memo.find(f.first, stored, h);
        if (known >= 0)
            return SearchVerdict(known);
        const SearchVerdict v = judge(node, f.first, f.second, rowScan);
        memo.keep(f.first, stored, h, v);
        return v;
    }

    // A lone node (no column chain) judges each cell alone: the rows one by
    // one, each split once, the time column's verdict decided once when it
    // is the same for every row.
    bool matchRows(const SEARCH_COND_NODE &tree, qint64 row, int rows, int cols, char *flags) override
    {
        if (tree.nextOr || tree.nextAnd || cols != columnCount() || cols > 64 || row < 0 || rows < 0)
            return false;
        const qint64 held = rowCount();
        int time = -1;   // the time column's verdict on every row, if it has one
        if ((tree.columnMask & 1) && cols > 0) {
            const LaDecodeReport::TimeColumn t = m_report->timeColumnHeld();
            if (t.mode != LaDecodeReport::TimeColumn::Absolute) {
                const bool counts = t.mode == LaDecodeReport::TimeColumn::SampleCount;
                if (!counts && tree.kind == SEARCH_COND::Value)
                    time = VerdictNever;
                else if (const SearchVerdict *v = m_timeConstants.find(tree, counts ? 1 : 0,
                                                                       counts ? "0123456789-" : kTimeAlphabet))
                    time = *v;
            }
        }
        // A field the row lacks: an empty text.
        const SearchVerdict missing = SEARCH_COND_CREATE_HELPER::textVerdict(tree, "", 0, true);
        SearchTextMemo &memo = memoFor(tree, true);
        for (int r = 0; r < rows; ++r, flags += cols) {
            const qint64 at = row + r;
            if (at >= held) {
                std::memset(flags, 0, size_t(cols));
                continue;
            }
            m_report->storedFields(int(at), &m_fields);
            m_row = at;
            const size_t fields = m_fields.size();
            for (int c = 0; c < cols; ++c) {
                SearchVerdict v;
                if (!((tree.columnMask >> unsigned(c)) & 1))
                    v = VerdictNo;
                else if (c == 0)
                    v = time >= 0 ? SearchVerdict(time) : timeVerdict(tree, int(at), true);
                else if (size_t(c) >= fields)
                    v = missing;
                else
                    v = fieldVerdict(memo, tree, m_fields[size_t(c)].first, m_fields[size_t(c)].second, true);
                flags[c] = char(v == VerdictYes);
            }
        }
        return true;
    }

private:
    static constexpr const char *kTimeAlphabet = "0123456789.-pnums";

    SearchVerdict judge(const SEARCH_COND_NODE &node, const char *fb, const char *fe, bool rowScan)
    {
        if (m_text.size() < size_t(fe - fb))
            m_text.resize(size_t(fe - fb));
        const int n = LaDecodeReport::cleanCellLatin1(fb, fe, &m_text[0]);
        return SEARCH_COND_CREATE_HELPER::textVerdict(node, m_text.data(), n, rowScan);
    }

    SearchTextMemo &memoFor(const SEARCH_COND_NODE &node, bool rowScan)
    {
        if (&node == m_lastNode && rowScan == m_lastRowScan)
            return *m_lastMemo;
        if (rowScan != m_memoRowScan) {   // the empty test differs between the scans
            m_memos.clear();
            m_memoRowScan = rowScan;
        }
        const size_t slot = size_t(qMax(node.id, 0));
        if (slot >= m_memos.size())
            m_memos.resize(slot + 1);
        if (!m_memos[slot])
            m_memos[slot] = std::make_unique<SearchTextMemo>();
        m_lastNode = &node;
        m_lastRowScan = rowScan;
        m_lastMemo = m_memos[slot].get();
        return *m_lastMemo;
    }

    SearchVerdict timeVerdict(const SEARCH_COND_NODE &node, int row, bool rowScan)
    {
        const LaDecodeReport::TimeColumn t = m_report->timeColumnHeld();
        if (t.mode != LaDecodeReport::TimeColumn::Absolute) {
            const bool counts = t.mode == LaDecodeReport::TimeColumn::SampleCount;
            // Sample counts are digits and '-'; times digits, '.', '-' and a
            // unit ending in 's' (never a hexadecimal number), with no blank
            // before it.
            if (!counts && node.kind == SEARCH_COND::Value)
                return VerdictNever;
            if (const SearchVerdict *v = m_timeConstants.find(node, counts ? 1 : 0,
                                                              counts ? "0123456789-" : kTimeAlphabet))
                return *v;
            // The sample index: the leading digits of field 0.
            quint64 index = 0;
            if (!m_fields.empty())
                for (const char *p = m_fields[0].first; p < m_fields[0].second && *p >= '0' && *p <= '9'; ++p)
                    index = index * 10 + quint64(*p - '0');
            const quint64 ps = index * t.periodPs;
            const qint64 rel = qint64(ps) - t.triggerPs;
            if (!counts) {
                SearchVerdict v;
                if (m_timeNeedle.verdict(node, rel, rowScan, &v))
                    return v;
            } else {
                char buf[64];
                const int n =
                    formatDecimalLatin1(buf, qint64(double(rel) / (1e12 / double(t.sampleRate ? t.sampleRate : 1))));
                return SEARCH_COND_CREATE_HELPER::textVerdict(node, buf, n, rowScan);
            }
        }
        return SEARCH_COND_CREATE_HELPER::cellVerdict(node, m_report->index(row, 0).data(Qt::DisplayRole), rowScan);
    }

    const LaDecodeReport *m_report;
    qint64 m_row = -1;
    std::vector<std::pair<const char *, const char *>> m_fields;   // of m_row
    std::string m_text;
    bool m_memoRowScan = false;
    std::vector<std::unique_ptr<SearchTextMemo>> m_memos;   // per node
    const SEARCH_COND_NODE *m_lastNode = nullptr;
    bool m_lastRowScan = false;
    SearchTextMemo *m_lastMemo = nullptr;
    SearchTimeConstants m_timeConstants;
    // The time texts as the report writes them (formatTimePs, nine decimals).
    SearchTimeNeedle m_timeNeedle{false, false, 18};
};

} // namespace

std::unique_ptr<AdvSearchCells> makeModelSearchCells(const QAbstractItemModel *report)
{
    return std::make_unique<ModelCells>(report);
}

std::unique_ptr<AdvSearchCells> makeSearchCells(const QAbstractItemModel *report)
{
    // Only the reports themselves: a class derived from one may show other texts.
    if (report && report->metaObject() == &LaTransitionReport::staticMetaObject)
        return static_cast<const LaTransitionReport *>(report)->searchCells();
    if (report && report->metaObject() == &LaDecodeReport::staticMetaObject)
        return std::make_unique<DecodeCells>(static_cast<const LaDecodeReport *>(report));
    return makeModelSearchCells(report);
}
