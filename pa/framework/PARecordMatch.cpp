// Record search: whether a row's cells show a text (a search key's column or
// any column), and the prepared form of a needle a search reuses row after row.

#include "pa/framework/PAReportRecord.h"

#include "pa/framework/ProtocolRegistry.h"

#include <cstring>
#include <memory>

// ---- record -------------------------------------------------------------------

bool PAReportRecord::Matches(const PAReportRecord &key, PAModuleCtx *ctx) const
{
    const std::shared_ptr<const PAColumnList> list = PublishedColumnList(ctx, table);
    if (!list)
        return false;
    // The key's flags choose the search: 0 takes the needle from cell 0 and tries the listed
    // columns in turn, k compares column k alone with the key's cell k - 1. An empty needle is
    // refused in the first case; in the second only an invalid key cell is.
    const int s = key.flags;
    if (s == 0) {
        if (key.cells[0].toString().isEmpty())
            return false;
        const QString needle = key.cells[0].toString();
        // List entry i + 1 describes cell i, so entry 0 has no cell here: a list of 6 entries
        // gives cells 0 to 4.
        const int n = qMin(list->Count() - 1, PAReportCellCount);
        for (int i = 0; i < n; ++i) {
            if (cells[i].isValid() && cellMatches(i, needle, *list, ctx))
                return true;
        }
        return false;
    }
    if (s > PAReportCellCount)
        return false;
    return key.cells[s - 1].isValid() && cells[s - 1].isValid() && cellMatches(s - 1, key.cells[s - 1].toString(), *list, ctx);
}

bool PAReportRecord::CellMatches(int i, const PAReportRecord &key, PAModuleCtx *ctx) const
{
    const std::shared_ptr<const PAColumnList> list = PublishedColumnList(ctx, table);
    return list && i >= 0 && i < PAReportCellCount && cellMatches(i, key.cells[i].toString(), *list, ctx);
}

namespace {

// Whether the text a cell shows in display format f (column kind k) contains
// the needle, ignoring case.
bool cellTextMatches(const QVariant &cell, int f, int k, const QString &needle, PAModuleCtx *ctx)
{
    QString text;
    switch (f) {
    case 1:
        text = cell.toString();
        break;
    case 2:
    case 3:
    case 5:
        text = PANumberCellText(cell, f, k, true);
        break;
    case 4: {
        const QByteArray b = cell.toByteArray();
        if (b.isEmpty())
            return false;
        // The first byte names the layout. In layout 2 the rest is data, then one mark per data
        // byte: of 7 bytes, 1 to 3 are data and 4 to 6 their marks. Other layouts are treated as
        // data alone.
        const quint8 layout = quint8(b[0]);
        QByteArray data, marks;
        if (layout == 2) {
            const int n = (b.size() - 1) / 2;
            data = b.mid(1, n);
            marks = b.mid(1 + n, n);
        } else {
            data = b.mid(1);
        }
        // Layout 5 runs the digits together, as in "0A1F"; the others put a blank after each byte,
        // the last one included, as in "0A 1F ".
        if (layout == 5) {
            text = QString::fromLatin1(data.toHex().toUpper());
        } else {
            // An unmarked dump shows nothing but digits and blanks, so a needle that is not hex
            // text is turned away before the text is built.
            if (marks.isEmpty() && !IsHexText(needle))
                return false;
            text.reserve(data.size() * 3);
            for (int j = 0; j < data.size(); ++j) {
                const QString byte = QString::asprintf("%02X", quint8(data[j]));
                text += marks.isEmpty() ? byte : PADecorateText(byte, quint8(marks[j]));
                text += QLatin1Char(' ');
            }
        }
        break;
    }
    case 9:
    case 11: {
        if (!ctx)
            return false;
        const qint64 v = cell.toLongLong();
        // Format 9 looks up the low byte only: 0x1234 gives the text of 0x34. The 256 verdicts per
        // cell in PARowMatcher rely on this mask.
        text = PAStatusText(ctx, f == 9 ? (v & 0xFF) : v);
        break;
    }
    case 10: {
        const QByteArray b = cell.toByteArray();
        if (b.isEmpty() || !ctx)
            return false;
        text = PAModuleText(ctx, b);
        break;
    }
    default:
        return false;
    }
    return text.contains(needle, Qt::CaseInsensitive);
}

} // namespace

bool PAReportRecord::cellMatches(int i, const QString &needle, const PAColumnList &columns,
                                 PAModuleCtx *ctx) const
{
    const PAColumnList *list = &columns;
    if (i < 0 || i >= PAReportCellCount || !cells[i].isValid() || i + 1 >= list->Count())
        return false;
    return cellTextMatches(cells[i], list->At(i + 1).format, list->At(i + 1).kind, needle, ctx);
}

// ---- prepared match -------------------------------------------------------------

PANeedle::PANeedle(const QString &t) : text(t)
{
    std::memset(m_fixed, -1, sizeof(m_fixed));
    ascii = true;
    upper.reserve(t.size());
    for (QChar c : t) {
        const ushort u = c.unicode();
        if (u >= 128) {
            ascii = false;
            break;
        }
        upper.append(char(u >= 'a' && u <= 'z' ? u - 32 : u));
    }
    // A needle with a character beyond ASCII has no usable upper form; ascii being false keeps
    // FoundIn from taking the emptied text for a match everywhere.
    if (!ascii)
        upper.clear();
    hex = IsHexText(t);
    dumpChars = ascii;
    for (char c : upper) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ' ' || c == '*' || c == '[' || c == ']'))
            dumpChars = false;
    }
}

// Compares with the upper-case needle, so upperHay may be true only for a hay without lower-case
// letters; otherwise each character is folded as it is read. A non-ASCII needle is never found
// here.
bool PANeedle::FoundIn(const char *hay, int n, bool upperHay) const
{
    const int m = upper.size();
    if (!ascii || m > n)
        return false;
    if (m == 0)
        return true;
    const char *needle = upper.constData();
    if (upperHay) {
        // Short hays: the first character found, then the rest compared.
        const char first = needle[0];
        // One past the last place where the needle fits: n 5 and m 3 give starts 0 to 2. This also
        // keeps the memcmp inside the hay.
        const char *end = hay + (n - m) + 1;
        for (const char *at = hay; at < end; ++at) {
            at = static_cast<const char *>(std::memchr(at, first, size_t(end - at)));
            if (!at)
                return false;
            if (std::memcmp(at + 1, needle + 1, size_t(m - 1)) == 0)
                return true;
        }
        return false;
    }
    return foundWhere(n, [hay](int i) {
        const char c = hay[i];
        return c >= 'a' && c <= 'z' ? char(c - 32) : c;
    });
}

// The verdict is remembered by code alone, so one needle must be given the same textOf in every
// call, and a code's text must not change. For codes outside the array the text is built each
// time.
bool PANeedle::FoundInFixedText(int code, QString (*textOf)(int)) const
{
    if (code < 0 || code >= int(sizeof(m_fixed)))
        return textOf(code).contains(text, Qt::CaseInsensitive);
    if (m_fixed[code] < 0)
        m_fixed[code] = textOf(code).contains(text, Qt::CaseInsensitive) ? 1 : 0;
    return m_fixed[code] == 1;
}

// Turns the needle into byte patterns, so that a dump can be searched without making its text. The
// flag is set first so that a needle yielding no pattern is not compiled again; FoundInMarkedDump
// then finds nothing, which includes the empty needle.
void PANeedle::compileDump() const
{
    m_dumpCompiled = true;
    m_dumpPhases.clear();
    if (!dumpChars || upper.isEmpty())
        return;
    auto hexValue = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    // The grammar of a dump, byte by byte: high digit, low digit, after the
    // digits ('*' or a blank), the blank after a mark.
    enum State { High, Low, After, BlankAfterMark };
    // The needle may begin at any of four points in a byte's text; each is tried and the
    // impossible ones are dropped. "A" gives two patterns: mask F0 with value A0, and mask 0F with
    // value 0A. "1F 2" gives one: 1F whole and unmarked, then a byte whose high digit is 2.
    for (int start = High; start <= BlankAfterMark; ++start) {
        std::vector<DumpByte> bytes(1);
        State st = State(start);
        bool possible = true;
        for (int i = 0; i < upper.size() && possible; ++i) {
            const char c = upper[i];
            switch (st) {
            case High:
                possible = isHex(c);
                if (possible) {
                    bytes.back().mask |= 0xF0;
                    bytes.back().value |= quint8(hexValue(c) << 4);
                }
                st = Low;
                break;
            case Low:
                possible = isHex(c);
                if (possible) {
                    bytes.back().mask |= 0x0F;
                    bytes.back().value |= quint8(hexValue(c));
                }
                st = After;
                break;
            case After:
                if (c == '*') {
                    bytes.back().mark = 1;
                    st = BlankAfterMark;
                } else if (c == ' ') {
                    // A first blank may follow a mark as well.
                    bytes.back().mark = (i == 0 && start == After) ? -1 : 0;
                    bytes.emplace_back();
                    st = High;
                } else {
                    possible = false;
                }
                break;
            case BlankAfterMark:
                possible = c == ' ';
                bytes.emplace_back();
                st = High;
                break;
            }
        }
        if (!possible)
            continue;
        // A needle ending at a byte's start names no part of that byte.
        if (bytes.size() > 1 && bytes.back().mask == 0 && bytes.back().mark < 0 && st == High)
            bytes.pop_back();
        // With the empty last entry dropped, "1F " is a pattern of one byte and so can match the
        // last byte of a dump as well.
        m_dumpPhases.push_back(std::move(bytes));
    }
}

namespace {

// Whether fn(j) holds for some j < n with p[j] == value, the places tried in
// order: eight bytes at a time, a word without the value passed over whole.
template <typename Fn>
bool anyPlaceOfByte(const quint8 *p, int n, quint8 value, Fn fn)
{
    constexpr quint64 kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const quint64 pattern = kOnes * value;
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        quint64 w;
        std::memcpy(&w, p + j, 8);
        const quint64 x = w ^ pattern;
        // The high bit of every byte of x that is zero (and perhaps of some
        // above one): each flagged place is checked.
        for (quint64 m = (x - kOnes) & ~x & kHighs; m; m &= m - 1) {
            // Each flag is bit 7 of its byte, so the shift turns a bit number into a byte offset:
            // bit 23 gives 2. That equals the place in memory on a little-endian host. Clearing
            // the lowest flag then moves on to the next place.
            const int at = j + (__builtin_ctzll(m) >> 3);
            if (p[at] == value && fn(at))
                return true;
        }
    }
    for (; j < n; ++j)
        if (p[j] == value && fn(j))
            return true;
    return false;
}

} // namespace

bool PANeedle::FoundInMarkedDump(const quint8 *bytes, const quint8 *marks, int n) const
{
    if (!m_dumpCompiled)
        compileDump();
    for (const std::vector<DumpByte> &phase : m_dumpPhases) {
        const int k = int(phase.size());
        auto foundAt = [&](int j) {
            int i = 0;
            for (; i < k; ++i) {
                const DumpByte &d = phase[size_t(i)];
                const int b = j + i;
                if ((bytes[b] & d.mask) != d.value)
                    break;
                // The marks are one bit per byte, lowest bit first: byte 10 has bit 2 of marks[1].
                // A pattern mark below 0 accepts either state.
                if (d.mark >= 0 && ((marks[b >> 3] >> (b & 7)) & 1) != d.mark)
                    break;
            }
            return i == k;
        };
        if (n < k)
            continue;
        if (phase[0].mask == 0xFF) {
            // The first byte is known whole: only its places are tried.
            if (anyPlaceOfByte(bytes, n - k + 1, phase[0].value, foundAt))
                return true;
            continue;
        }
        for (int j = 0; j + k <= n; ++j)
            if (foundAt(j))
                return true;
    }
    return false;
}

// m_needle stays null when the key has no usable text or names a column beyond the cells, and
// Matches then refuses every row. An empty text is refused for a search over the columns but kept
// for a single one.
PARowMatcher::PARowMatcher(const PAReportRecord &key, PAModuleCtx *ctx) : m_ctx(ctx), m_column(key.flags)
{
    // The key's text: cell 0 for every column, cell k-1 for column k.
    if (m_column == 0) {
        const QString text = key.cells[0].toString();
        if (!text.isEmpty())
            m_needle = std::make_unique<PANeedle>(text);
    } else if (m_column <= PAReportCellCount) {
        const QVariant cell = key.cells[m_column - 1];
        if (cell.isValid())
            m_needle = std::make_unique<PANeedle>(cell.toString());
    }
}

PARowMatcher::~PARowMatcher() = default;

// Holding the shared pointer keeps the list alive. Formats and kinds are copied out because
// compactMatches reads them from these arrays, so this must have succeeded for a table before
// compactMatches sees its rows.
const PAColumnList *PARowMatcher::columns(int table)
{
    if (table < 0 || table > 1)
        return nullptr;
    // Asked again while the table has no published list yet.
    if (!m_lists[table]) {
        m_lists[table] = PublishedColumnList(m_ctx, table);
        if (const PAColumnList *list = m_lists[table].get()) {
            for (int i = 0; i < PAReportCellCount && i + 1 < list->Count(); ++i) {
                m_format[table][i] = list->At(i + 1).format;
                m_kind[table][i] = list->At(i + 1).kind;
            }
        }
    }
    return m_lists[table].get();
}

bool PARowMatcher::cellMatches(const PAReportRecord &row, int i, const PANeedle &needle, const PAColumnList &list,
                               const PACompactLayout *layout)
{
    if (i < 0 || i >= PAReportCellCount || i + 1 >= list.Count())
        return false;
    const PAColumnDesc &column = list.At(i + 1);
    const int f = column.format;
    const int k = column.kind;
    // A compact row may judge the cell from its fields.
    if (layout && layout->match) {
        // The layout answers 1 or 0, or a negative value when it cannot tell; only then is the
        // cell itself made and its text searched.
        const int judged = layout->match(row.cells, i, f, needle);
        if (judged >= 0)
            return judged == 1;
    }
    return madeCellMatches(row, i, f, k, needle, layout);
}

bool PARowMatcher::madeCellMatches(const PAReportRecord &row, int i, int f, int k, const PANeedle &needle,
                                   const PACompactLayout *layout)
{
    if (f == 9 && m_ctx) {
        // A status text is the same for every row with its code.
        qint64 code = 0;
        // Negative means the layout supplies no code and the cell must be read; 0 means there is
        // no value, hence no match.
        const int given = layout && layout->number ? layout->number(row.cells, i, code) : -1;
        if (given == 0)
            return false;
        if (given < 0) {
            const QVariant cell = row.cells[i];
            if (!cell.isValid())
                return false;
            code = cell.toLongLong();
        }
        // One verdict per code for each table and cell: 0 not asked yet, 1 no match, 2 match. The
        // needle is not part of the key, so one matcher must pass the same needle throughout.
        std::unique_ptr<quint8[]> &codes = m_statusSeen[(row.table & 1) * PAReportCellCount + i];
        if (!codes)
            codes.reset(new quint8[256]());
        quint8 &seen = codes[size_t(code & 0xFF)];
        if (seen == 0)
            seen = cellTextMatches(given < 0 ? row.cells[i] : QVariant(code), f, k, needle.text, m_ctx) ? 2 : 1;
        return seen == 2;
    }
    const QVariant cell = row.cells[i];
    if (!cell.isValid())
        return false;
    return cellTextMatches(cell, f, k, needle.text, m_ctx);
}

// Remembers for each field word which cells matched, so that rows repeating a word need not have
// those cells judged again.
bool PARowMatcher::compactMatches(const PAReportRecord &row, int lo, int hi, const PAColumnList &,
                                  const PACompactLayout *layout)
{
    if (!m_words)
        m_words.reset(new WordVerdict[kWordSlots]);
    const quint16 index = row.cells.LayoutIndex();
    const quint64 word = row.cells.Fields();
    // The top 10 bits of the product choose one of 1024 slots. The full key is compared next, so
    // two words sharing a slot displace each other and cost only a new judgement.
    const quint64 h = (word ^ (quint64(index) << 48) ^ (quint64(row.table) << 63)) * 0x9E3779B97F4A7C15ull;
    WordVerdict &v = m_words[size_t(h >> 54)];
    if (v.layout != index || v.word != word || v.table != row.table) {
        v.word = word;
        v.layout = index;
        v.table = row.table;
        // One bit per cell whose verdict follows from the word alone. Only these are remembered,
        // as the other cells may differ between rows with the same word.
        v.wordCells = layout->wordCells(row.cells);
        v.judged = v.matched = 0;
    }
    // Bits lo to hi - 1: lo 2 and hi 5 give 1F without 03, hence 1C. A hi of 32 is handled apart
    // because shifting a 32-bit value by 32 is undefined.
    const quint32 range = (hi >= 32 ? ~0u : ((1u << hi) - 1)) & ~((1u << lo) - 1);
    if (v.matched & range)
        return true;
    // The cells in order but those that follow from the word and did not
    // match; each judged by the layout first, as cellMatches does (the
    // cells lie within the list: hi < its count).
    const int table = row.table & 1;
    const PANeedle &needle = *m_needle;
    for (quint32 todo = range & ~v.judged; todo; todo &= todo - 1) {
        const int i = __builtin_ctz(todo);
        const quint32 bit = 1u << i;
        const int judged = layout->match ? layout->match(row.cells, i, m_format[table][i], needle) : -1;
        const bool hit = judged >= 0 ? judged == 1
                                     : madeCellMatches(row, i, m_format[table][i], m_kind[table][i], needle, layout);
        if (v.wordCells & bit) {
            // Judged without matched records a miss, which later rows skip. Cells after a hit stay
            // unjudged until a row needs them.
            v.judged |= bit;
            if (hit)
                v.matched |= bit;
        }
        if (hit)
            return true;
    }
    return false;
}

bool PARowMatcher::Matches(const PAReportRecord &row)
{
    if (!m_needle)
        return false;
    // A list already taken is used directly; columns() handles a table's first row, one with
    // nothing published yet and a table out of range.
    const PAColumnList *list = row.table < 2 && m_lists[row.table] ? m_lists[row.table].get() : columns(row.table);
    if (!list)
        return false;
    const PACompactLayout *layout = row.cells.Layout();
    if (m_column == 0) {
        const int n = qMin(list->Count() - 1, PAReportCellCount);
        if (layout && layout->wordCells)
            return compactMatches(row, 0, n, *list, layout);
        for (int i = 0; i < n; ++i) {
            if (cellMatches(row, i, *m_needle, *list, layout))
                return true;
        }
        return false;
    }
    return cellMatches(row, m_column - 1, *m_needle, *list, layout);
}
