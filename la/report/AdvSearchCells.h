#pragma once
// What the advanced search reads of a report: its size and the verdict of a
// condition node on one cell. The plain reader asks the model for the cell's
// display text; the readers of our own reports judge a cell from the values
// behind it (a label's value, a row's timestamp, a decoder's stored field)
// without making a QString for it, with the same verdicts.
//
// Thread contract: a reader belongs to one search thread and is used only
// while the report's lock is held (when the report has one) and the report
// stays as it is (the page leaves it alone during a scan).

#include "la/report/AdvSearch.h"

#include <QtGlobal>

#include <cstring>
#include <memory>
#include <vector>

class AdvSearchCells
{
public:
    virtual ~AdvSearchCells() = default;
    virtual qint64 rowCount() = 0;
    virtual int columnCount() = 0;
    // The node's verdict on cell (row, column); row lies in the report and
    // 0 <= column < columnCount().
    virtual SearchVerdict verdict(const SEARCH_COND_NODE &node, qint64 row, int column, bool rowScan) = 0;
    // The match of a condition tree on cell (row, column)
    // (SEARCH_COND_CREATE_HELPER::match over this reader).
    virtual bool match(const SEARCH_COND_NODE &tree, qint64 row, bool upward, int column, bool rowScan) = 0;
    // The row scan's work on one row: count columns from `from` on, leftward
    // when upward, else rightward; flags[i] = match(tree, row, upward, c,
    // true) of the i-th of them.
    virtual void matchRow(const SEARCH_COND_NODE &tree, qint64 row, bool upward, int from, int count, char *flags) = 0;
    // The downward row scan's work on whole rows at once: flags[r * columns +
    // c] = match(tree, row + r, false, c, true) for the `rows` rows from `row`
    // on and every column (`columns`, the scan's column count). False, with
    // nothing written, when the reader leaves that to matchRow.
    virtual bool matchRows(const SEARCH_COND_NODE &tree, qint64 row, int rows, int columns, char *flags)
    {
        Q_UNUSED(tree);
        Q_UNUSED(row);
        Q_UNUSED(rows);
        Q_UNUSED(columns);
        Q_UNUSED(flags);
        return false;
    }
};

// The next column of a multi-column condition: downward the next selected
// one (or the column count), upward the previous selected one, stopping at 0.
inline int searchNextColumn(quint64 columnMask, bool upward, int column, int columns)
{
    auto selected = [&](int c) { return (columnMask >> (unsigned(c) % 64)) & 1; };
    if (!upward) {
        int c = column + 1;
        while (c < columns && !selected(c))
            ++c;
        return c;
    }
    int c = column - 1;
    while (c > 0 && !selected(c))
        --c;
    return c;
}

template <typename Cells>
bool searchMatchChain(const SEARCH_COND_NODE &node, Cells &cells, qint64 row, bool upward, int column, bool rowScan,
                      bool result);

// The matching rules over any reader: the column mask, rows outside the
// report, the node's verdict, then the column chain.
template <typename Cells>
inline bool searchMatch(const SEARCH_COND_NODE &node, Cells &cells, qint64 row, bool upward, int column,
                        bool rowScan)
{
    if (column >= 0 && !((node.columnMask >> (unsigned(column) % 64)) & 1))
        return false;
    if (row < 0 || row >= cells.rowCount())
        return false;
    const SearchVerdict v = (column >= 0 && column < cells.columnCount())
        ? cells.verdict(node, row, column, rowScan)
        : SEARCH_COND_CREATE_HELPER::cellVerdict(node, QVariant(), rowScan);
    if (v == VerdictNever)
        return false;
    const bool result = v == VerdictYes;
    if (!node.nextOr && !node.nextAnd)
        return result;
    return searchMatchChain(node, cells, row, upward, column, rowScan, result);
}

template <typename Cells>
bool searchMatchChain(const SEARCH_COND_NODE &node, Cells &cells, qint64 row, bool upward, int column, bool rowScan,
                      bool result)
{
    const bool goOr = node.nextOr && !result;
    const bool goAnd = node.nextAnd && result;
    if (goOr || goAnd) {
        const int next = searchNextColumn(node.columnMask, upward, column, cells.columnCount());
        if (goAnd)
            result = searchMatch(*node.nextAnd, cells, row, upward, next, rowScan);
        if (node.nextOr && !result)
            result = searchMatch(*node.nextOr, cells, row, upward, next, rowScan);
    }
    return result;
}

// A reader's match and matchRow through its own (final) operations, so that
// the calls per cell are direct.
template <typename Derived>
class AdvSearchCellsOf : public AdvSearchCells
{
public:
    bool match(const SEARCH_COND_NODE &tree, qint64 row, bool upward, int column, bool rowScan) final
    {
        return searchMatch(tree, *static_cast<Derived *>(this), row, upward, column, rowScan);
    }
    void matchRow(const SEARCH_COND_NODE &tree, qint64 row, bool upward, int from, int count, char *flags) final
    {
        Derived &self = *static_cast<Derived *>(this);
        const int step = upward ? -1 : 1;
        for (int i = 0, c = from; i < count; ++i, c += step)
            flags[i] = searchMatch(tree, self, row, upward, c, true);
    }
};

// The reader for a report: our own reports get their own, any other model
// the plain one.
std::unique_ptr<AdvSearchCells> makeSearchCells(const QAbstractItemModel *report);
// The plain reader (the display text of every cell), whatever the report.
std::unique_ptr<AdvSearchCells> makeModelSearchCells(const QAbstractItemModel *report);

// The time texts of core/base's formatTime (formatTimePs, formatTimePs2) as
// Latin-1 bytes, by the same arithmetic: the length written to out (at least
// 48 bytes), -1 when the value is beyond what this writes (then format it).
int formatTimeLatin1(char *out, double ps, int precision, bool trimZeros, bool spaceBeforeUnit, int maxPrecision);
// formatTimeLatin1(out, double(ps), ...) of a whole number of picoseconds,
// byte for byte, mostly by integer arithmetic.
int formatTimePsLatin1(char *out, qint64 ps, int precision, bool trimZeros, bool spaceBeforeUnit, int maxPrecision);
// What formatTimePsLatin1 writes for ps at a precision (0..9) by integer
// arithmetic: the sign, the integer part, whether the value is whole (no
// decimals), the decimals (`precision` digits, leading zeros included) and
// the unit. False when the text is the double arithmetic's (a tie, 100 s and more).
struct TimeTextParts {
    bool negative = false;
    quint64 integer = 0;
    bool whole = true;
    quint64 digits = 0;
    int unit = 0;
};
bool timePsParts(qint64 ps, int precision, TimeTextParts *out);
// The decimal text of v; the length written to out (at least 21 bytes).
int formatDecimalLatin1(char *out, qint64 v);

// Per-node memory of a time column's verdict that needs no text: a plain text
// kind whose pattern holds a character no time text of the column has (its
// `alphabet`) is found in none of them, whatever the row.
class SearchTimeConstants
{
public:
    // The verdict on every time cell of the form `form` (a small number the
    // reader gives each of its time texts' alphabets), or null: judge the text.
    const SearchVerdict *find(const SEARCH_COND_NODE &node, int form, const char *alphabet)
    {
        if (&node == m_lastNode && form == m_lastForm)
            return m_last;
        m_lastNode = &node;
        m_lastForm = form;
        m_last = findAnew(node, form, alphabet);
        return m_last;
    }

private:
    const SearchVerdict *findAnew(const SEARCH_COND_NODE &node, int form, const char *alphabet);
    std::vector<qint8> m_known;   // per (node, form): -1 unknown, 2 none, else the verdict
    SearchVerdict m_verdict = VerdictNo;
    // The answer of the last call (scans ask for one node row after row).
    const SEARCH_COND_NODE *m_lastNode = nullptr;
    int m_lastForm = -1;
    const SearchVerdict *m_last = nullptr;
};

// A node's verdict on the relative time texts formatTimePsLatin1(out, ps, 9,
// trimZeros, blank, maxPrecision) writes (texts that lower-casing leaves as
// they are): "<number><unit part>", the number of digits, '.' and '-', the
// unit part a blank (when `blank`) and one of ps, ns, us, ms, s.
// For a plain text node (a "contains" or "is" kind or their negations, no
// expression, a Latin-1 pattern) holding a character no number has (a blank,
// a unit letter): the pattern can only be found with that character at the
// start of the unit part, so its tail from there must begin the unit part
// (or, when the whole pattern is of such characters, lie in it) and its head
// end the number. The unit (from the magnitude alone) then decides most
// rows; for the others a head of digits is compared with the number's last
// digits from the time's parts, any other head with the written text. Every
// other node is judged on the written text.
class SearchTimeNeedle
{
public:
    SearchTimeNeedle(bool trimZeros, bool blank, int maxPrecision)
        : m_trimZeros(trimZeros), m_blank(blank), m_maxPrecision(maxPrecision)
    {
    }
    // The unit formatTimePsLatin1 writes ps in (an index of ps, ns, us, ms, s).
    static int unitOf(qint64 ps)
    {
        const quint64 m = ps < 0 ? ~quint64(ps) + 1 : quint64(ps);
        return m < 1000ull ? 0 : m < 1000000ull ? 1 : m < 1000000000ull ? 2 : m < 1000000000000ull ? 3 : 4;
    }
    // The node's verdict on the time text of ps (the node as described
    // above) into *v; false when that text is not written here (then the
    // caller formats it).
    bool verdict(const SEARCH_COND_NODE &node, qint64 ps, bool rowScan, SearchVerdict *v);
    // verdict() on n times, of times[i] - origin, into v[i]; kFormat where the
    // text is not written here. False when some are kFormat.
    static constexpr quint8 kFormat = 3;
    bool verdicts(const SEARCH_COND_NODE &node, const quint64 *times, qint64 origin, int n, bool rowScan,
                  quint8 *v);

private:
    static constexpr qint8 kNever = 0, kAlways = 1, kSuffix = 2;
    struct Plan {
        bool anchored = false;
        int head = 0;           // the pattern's bytes before its first non-number character
        bool headDigits = false;   // the head is 1 to 9 digits: of value headValue, headPow 10^head
        quint32 headValue = 0;
        quint32 headPow = 1;
        quint64 headMod = 0;       // the reciprocal of headPow for the remainders by it
        qint8 unit[5] = {};     // per unit: kNever, kAlways or kSuffix
        bool wholeUnit[5] = {}; // the tail is the whole unit part
        int unitPart[5] = {};   // the length of the unit part
    };
    static SearchVerdict result(int kind, bool found, bool whole)
    {
        const bool r = kind == SEARCH_COND::Contains ? found
            : kind == SEARCH_COND::NotContains       ? !found
            : kind == SEARCH_COND::Equals            ? whole
                                                     : !whole;
        return r ? VerdictYes : VerdictNo;
    }
    const Plan &planFor(const SEARCH_COND_NODE &node)
    {
        if (&node == m_lastNode)
            return *m_last;
        const size_t slot = size_t(qMax(node.id, 0));
        if (slot >= m_plans.size()) {
            m_plans.resize(slot + 1);
            m_made.resize(slot + 1, false);
        }
        if (!m_made[slot]) {
            m_plans[slot] = makePlan(node);
            m_made[slot] = true;
        }
        m_lastNode = &node;
        m_last = &m_plans[slot];
        return *m_last;
    }
    // Plain nodes get a plan; any other (anchored false) is judged on the text.
    Plan makePlan(const SEARCH_COND_NODE &node) const;
    inline bool judge(const Plan &plan, const SEARCH_COND_NODE &node, qint64 ps, bool rowScan, SearchVerdict *v) const;

    bool m_trimZeros;
    bool m_blank;
    int m_maxPrecision;
    std::vector<Plan> m_plans;   // per node
    std::vector<bool> m_made;
    const SEARCH_COND_NODE *m_lastNode = nullptr;
    const Plan *m_last = nullptr;
};

// Per-node memory of a reader that judges a cell by a small key (a label's
// value): the verdicts already made, a table for keys below 2^12, else a
// direct-mapped cache. Exact whatever the keys: a miss makes the verdict anew.
class SearchVerdictMemo
{
public:
    // keyBits: the width of the keys (at most 64).
    explicit SearchVerdictMemo(int keyBits);
    // The remembered verdict of key, or -1.
    int find(quint64 key) const
    {
        if (m_direct)
            return m_table[size_t(key)] == kUnknown ? -1 : m_table[size_t(key)];
        const Slot &s = m_slots[size_t(hash(key))];
        return s.used && s.key == key ? s.verdict : -1;
    }
    void keep(quint64 key, SearchVerdict v)
    {
        if (m_direct) {
            m_table[size_t(key)] = quint8(v);
            return;
        }
        Slot &s = m_slots[size_t(hash(key))];
        s.key = key;
        s.verdict = quint8(v);
        s.used = true;
    }

private:
    static constexpr quint8 kUnknown = 0xFF;
    static constexpr int kSlotBits = 12;
    struct Slot {
        quint64 key = 0;
        quint8 verdict = 0;
        bool used = false;
    };
    static quint64 hash(quint64 k) { return (k * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits); }
    bool m_direct;
    std::vector<quint8> m_table;
    std::vector<Slot> m_slots;
};

// Per-node memory of a reader that judges a cell by its stored text: the
// verdicts of short texts already judged, in a direct-mapped cache keyed by
// the whole text. Exact: a text is found only when all its bytes agree.
class SearchTextMemo
{
public:
    static constexpr int kMaxText = 30;
    SearchTextMemo() : m_slots(size_t(1) << kSlotBits) {}
    static quint32 hash(const char *s, int n)
    {
        // The bytes folded into one word (independent steps), mixed once.
        quint64 w = quint64(n);
        for (int i = 0; i < n; ++i)
            w += quint64(quint8(s[i])) << ((i & 7) * 8 + (i >> 3));
        w *= 0x9E3779B97F4A7C15ull;
        return quint32(w >> 32);
    }
    // The remembered verdict of text s (n <= kMaxText bytes, hash h), or -1.
    int find(const char *s, int n, quint32 h) const
    {
        const Slot &slot = m_slots[h & kSlotMask];
        if (slot.length != n)
            return -1;
        for (int i = 0; i < n; ++i)
            if (slot.text[i] != s[i])
                return -1;
        return slot.verdict;
    }
    void keep(const char *s, int n, quint32 h, SearchVerdict v)
    {
        Slot &slot = m_slots[h & kSlotMask];
        slot.length = qint8(n);
        slot.verdict = quint8(v);
        std::memcpy(slot.text, s, size_t(n));
    }


    // Texts of at most 16 bytes by a key of two words: the first and the last
    // eight bytes (four for 4 to 7 bytes; the first, middle and last byte
    // below 4), which between them hold every byte, so that the key and the
    // length tell the text exactly. No byte outside the text is read.
    static constexpr int kMaxShort = 16;
    struct ShortKey {
        quint64 lo, hi;
        int n;
    };
    static ShortKey shortKey(const char *s, int n)
    {
        ShortKey k{0, 0, n};
        if (n >= 8) {
            std::memcpy(&k.lo, s, 8);
            std::memcpy(&k.hi, s + n - 8, 8);
        } else if (n >= 4) {
            quint32 a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            k.lo = a;
            k.hi = b;
        } else if (n > 0) {
            k.lo = quint64(quint8(s[0])) | quint64(quint8(s[n / 2])) << 8 | quint64(quint8(s[n - 1])) << 16;
        }
        return k;
    }
    // The remembered verdict of a short text by its key, or -1.
    int find(const ShortKey &k) const
    {
        const ShortSlot &slot = m_short[shortHash(k)];
        return slot.length == k.n && slot.lo == k.lo && slot.hi == k.hi ? slot.verdict : -1;
    }
    void keep(const ShortKey &k, SearchVerdict v)
    {
        ShortSlot &slot = m_short[shortHash(k)];
        slot.lo = k.lo;
        slot.hi = k.hi;
        slot.length = qint8(k.n);
        slot.verdict = quint8(v);
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr quint32 kSlotMask = (1u << kSlotBits) - 1;
    struct Slot {
        qint8 length = -1;   // -1: empty
        quint8 verdict = 0;
        char text[kMaxText];
    };
    std::vector<Slot> m_slots;
    struct ShortSlot {
        quint64 lo = 0, hi = 0;
        qint8 length = -1;   // -1: empty
        quint8 verdict = 0;
    };
    static size_t shortHash(const ShortKey &k)
    {
        const quint64 w = (k.lo * 0x9E3779B97F4A7C15ull) ^ (k.hi * 0xC2B2AE3D27D4EB4Full) ^ quint64(k.n);
        return size_t((w * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }
    std::vector<ShortSlot> m_short = std::vector<ShortSlot>(size_t(1) << kSlotBits);
};
