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

private:
    static constexpr int kSlotBits = 10;
    static constexpr quint32 kSlotMask = (1u << kSlotBits) - 1;
    struct Slot {
        qint8 length = -1;   // -1: empty
        quint8 verdict = 0;
        char text[kMaxText];
    };
    std::vector<Slot> m_slots;
};
