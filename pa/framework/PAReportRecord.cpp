#include "pa/framework/PAReportRecord.h"

#include "pa/framework/ProtocolRegistry.h"
#include "platform/MemoryAdvice.h"

#include <QMutexLocker>
#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>
#include <new>

QString PANumberText(quint32 v, int kind, int format, bool forMatch)
{
    switch (kind) {
    case 6: return QString::asprintf("%02X", v & 0xFFu);
    case 7:
    case 9: return QString::asprintf("%04X", v & 0xFFFFu);
    case 8: return (format == 3 && !forMatch) ? QString::asprintf("%02X", v & 0xFFu) : QString::asprintf("%08X", v);
    case 11: return QString::asprintf("%X", v);
    case 13: return forMatch ? QString::asprintf("%u", v) : QString(QChar(ushort(v & 0xFFu)));
    case 14: return QString::asprintf("%06X", v);
    default: return forMatch ? QString::asprintf("%u", v) : QString::number(qint32(v));
    }
}

QString PADecorateText(const QString &text, int flags)
{
    QString s;
    if (flags & 2)
        s += QLatin1Char('[');
    s += text;
    if (flags & 1)
        s += QLatin1Char('*');
    if (flags & 4)
        s += QLatin1Char(']');
    return s;
}

QString PANumberCellText(const QVariant &cell, int format, int kind, bool forMatch)
{
    quint32 v = quint32(cell.toLongLong());
    int flags = 0;
    if (format == 3) {
        flags = int((v >> 8) & 0xFF);
        v &= 0xFF;
    } else if (format == 5) {
        flags = int((v >> 24) & 0xFF);
        v &= 0xFFFF;
    }
    return PADecorateText(PANumberText(v, kind, format, forMatch), flags);
}

// ---- publications -------------------------------------------------------------

void PublishColumnList(PAModuleCtx *ctx, const PAColumnList *list, int table)
{
    if (!ctx || !ctx->published || !list || table < 0 || table > 1)
        return;
    PAPublishedColumns &pub = *ctx->published;
    QMutexLocker lock(&pub.lock);
    if (pub.lists[table] && *pub.lists[table] == *list)
        return;
    pub.lists[table] = std::make_shared<const PAColumnList>(*list);
}

std::shared_ptr<const PAColumnList> PublishedColumnList(const PAModuleCtx *ctx, int table)
{
    if (!ctx || !ctx->published || table < 0 || table > 1)
        return nullptr;
    PAPublishedColumns &pub = *ctx->published;
    QMutexLocker lock(&pub.lock);
    return pub.lists[table];
}

bool IsHexText(const QString &text)
{
    if (text.size() > 2 && !text.contains(QLatin1Char(' ')))
        return false;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || u == ' '))
            return false;
    }
    return true;
}

// ---- cells ---------------------------------------------------------------------

static_assert(sizeof(PACells) == 22, "the cells of a row take 22 bytes");
static_assert(sizeof(PAReportRecord) == 32, "a row of the store takes 32 bytes");

namespace {
constexpr int kMaxLayouts = 1 << PACells::LayoutBits;
std::atomic<const PACompactLayout *> g_layouts[kMaxLayouts];
std::atomic<int> g_layoutCount{1};   // number 0 is no layout
QBasicMutex g_layoutLock;
} // namespace

const PACompactLayout *PACompactLayoutAt(quint16 index)
{
    return index < kMaxLayouts ? g_layouts[index].load(std::memory_order_acquire) : nullptr;
}

quint16 PACompactLayoutIndex(const PACompactLayout *layout)
{
    if (!layout)
        return 0;
    QMutexLocker lock(&g_layoutLock);
    quint16 index = layout->index.load(std::memory_order_acquire);
    if (index)
        return index;
    const int next = g_layoutCount.load();
    if (next >= kMaxLayouts)
        qFatal("more compact row layouts than a row can number");
    g_layouts[next].store(layout, std::memory_order_release);
    g_layoutCount.store(next + 1);
    index = quint16(next);
    layout->index.store(index, std::memory_order_release);
    return index;
}

void PACells::release()
{
    if (!m_meta)
        return;   // empty: keeps the arena it may have
    const quint32 n = count();
    if (layoutIndex()) {
        if (n == HeapMark)
            std::free(m_heap);
        // Bytes in a store's arena go with the store.
    } else {
        for (quint32 i = 0; i < n; ++i)
            m_cells[i].~QVariant();
        ::operator delete(m_cells);
    }
    m_cells = nullptr;
    m_meta = 0;
    m_fields = 0;
}

void PACells::copyFrom(const PACells &o)
{
    // Called on an empty (released) object: into an empty row of a store the
    // bytes go to the store's arena.
    if (o.layoutIndex()) {
        const quint32 n = o.ByteCount();
        quint32 count = n;
        quint8 *bytes = m_inline;
        if (n > InlineBytes) {
            if (m_arena && n <= PARowArena::MaxRun) {
                bytes = arenaBytes(m_arena, n);
                count = ArenaMark;
            } else {
                bytes = allocateBytes(n);
                count = HeapMark;
            }
        }
        std::memcpy(bytes, o.Bytes(), n);
        m_fields = o.m_fields;
        m_meta = quint16(o.layoutIndex() | (count << LayoutBits));
        return;
    }
    // Only up to the last valid cell: copies into a store keep no empty tail.
    quint32 n = quint32(o.m_fields);
    while (n > 0 && !o.m_cells[n - 1].isValid())
        --n;
    if (n == 0) {
        m_fields = 0;
        m_meta = 0;
        return;
    }
    m_cells = static_cast<QVariant *>(::operator new(sizeof(QVariant) * n));
    for (quint32 i = 0; i < n; ++i)
        new (m_cells + i) QVariant(o.m_cells[i]);
    setPlainCount(n);
    m_fields = n;
}

void PACells::takeFrom(PACells &o) noexcept
{
    // Called on an empty (released) object; an empty row leaves both as they
    // are (each keeps the arena it may have).
    if (!o.m_meta)
        return;
    m_fields = o.m_fields;
    m_meta = o.m_meta;
    if (layoutIndex() && count() <= InlineBytes) {
        std::memcpy(m_inline, o.m_inline, InlineBytes);
    } else if (layoutIndex() && count() == ArenaMark) {
        // The bytes belong to o's store: this row takes a copy of its own.
        const quint32 n = o.heapCount();
        std::memcpy(allocateBytes(n), o.m_heap + HeapHeader, n);
        m_meta = quint16(layoutIndex() | (HeapMark << LayoutBits));
    } else {
        m_cells = o.m_cells;   // the block pointer, whichever member it is
    }
    o.m_cells = nullptr;
    o.m_meta = 0;
    o.m_fields = 0;
}

QVariant *PACells::cellSlot(int i)
{
    if (i < 0 || i >= PAReportCellCount)
        return nullptr;
    const quint32 n = count();
    if (layoutIndex()) {
        // Writing a cell of a compact row: every cell becomes a plain value.
        QVariant values[PAReportCellCount];
        const PACompactLayout *layout = Layout();
        for (int c = 0; c < PAReportCellCount; ++c)
            values[c] = layout->cell(*this, c);
        release();
        m_cells = static_cast<QVariant *>(::operator new(sizeof(QVariant) * PAReportCellCount));
        for (int c = 0; c < PAReportCellCount; ++c)
            new (m_cells + c) QVariant(std::move(values[c]));
        setPlainCount(PAReportCellCount);
        m_fields = PAReportCellCount;
    } else if (quint32(i) >= n) {
        // A row being built: room for the first eight cells, then for all.
        const quint32 room = i < 8 ? 8 : PAReportCellCount;
        auto *cells = static_cast<QVariant *>(::operator new(sizeof(QVariant) * room));
        for (quint32 c = 0; c < n; ++c) {
            new (cells + c) QVariant(std::move(m_cells[c]));
            m_cells[c].~QVariant();
        }
        for (quint32 c = n; c < room; ++c)
            new (cells + c) QVariant();
        if (n)
            ::operator delete(m_cells);
        m_cells = cells;
        setPlainCount(room);
    }
    if (quint64(i) >= m_fields)
        m_fields = quint64(i) + 1;
    return m_cells + i;
}

void PACells::Set(int i, const QVariant &v)
{
    if (QVariant *slot = cellSlot(i))
        *slot = v;
}

void PACells::Set(int i, QVariant &&v)
{
    if (QVariant *slot = cellSlot(i))
        *slot = std::move(v);
}

void PACells::Clear()
{
    if (layoutIndex()) {
        release();
        return;
    }
    for (quint64 i = 0; i < m_fields; ++i) {
        if (m_cells[i].isValid())
            m_cells[i] = QVariant();
    }
    m_fields = 0;
}

// ---- arena -------------------------------------------------------------------

namespace {
constexpr size_t kFirstArenaBlock = size_t(64) << 10;
constexpr size_t kLargestArenaBlock = size_t(4) << 20;

// Blocks of stores that were cleared, for the next store of the process (a
// capture after a capture): their pages are in place already, where a fresh
// block takes a page fault every 4 KiB. At most kSpareArenaBytes are kept.
constexpr size_t kSpareArenaBytes = size_t(4) << 20;
struct SpareBlock {
    quint8 *base;
    size_t bytes;
};
QBasicMutex g_spareBlockLock;
std::vector<SpareBlock> g_spareBlocks;
size_t g_spareBlockBytes = 0;

// The largest spare block if it holds at least `bytes`, else a null base.
SpareBlock takeSpareBlock(size_t bytes)
{
    QMutexLocker lock(&g_spareBlockLock);
    size_t best = g_spareBlocks.size();
    for (size_t i = 0; i < g_spareBlocks.size(); ++i) {
        if (g_spareBlocks[i].bytes >= bytes && (best == g_spareBlocks.size() || g_spareBlocks[i].bytes > g_spareBlocks[best].bytes))
            best = i;
    }
    if (best == g_spareBlocks.size())
        return SpareBlock{nullptr, 0};
    const SpareBlock b = g_spareBlocks[best];
    g_spareBlocks.erase(g_spareBlocks.begin() + qint64(best));
    g_spareBlockBytes -= b.bytes;
    return b;
}

// Keeps the block as a spare while there is room, else gives it back.
void giveBackBlock(quint8 *base, size_t bytes)
{
    {
        QMutexLocker lock(&g_spareBlockLock);
        if (g_spareBlockBytes + bytes <= kSpareArenaBytes) {
            try {
                g_spareBlocks.push_back(SpareBlock{base, bytes});
                g_spareBlockBytes += bytes;
                return;
            } catch (...) {
            }
        }
    }
    platform::freeZeroedRegion(base, bytes);
}
} // namespace

quint8 *PARowArena::grow(quint32 size)
{
    // Blocks double up to kLargestArenaBlock: a store of a few rows costs
    // little, a large one few blocks. What is left of the last block stays unused.
    size_t bytes = m_blocks.empty() ? kFirstArenaBlock : qMin(m_blocks.back().bytes * 2, kLargestArenaBlock);
    while (bytes < size)
        bytes *= 2;
    quint8 *base;
    if (const SpareBlock spare = takeSpareBlock(size); spare.base) {
        base = spare.base;
        bytes = spare.bytes;
    } else {
        base = static_cast<quint8 *>(platform::allocateZeroedRegion(bytes));
        if (!base)
            throw std::bad_alloc();
    }
    if (!m_blocks.empty()) {
        // How far the rows reach that took runs from it is known when they
        // are counted (NoteRowsEnd): until then the block is kept.
        m_unsettled = true;
        m_blocks.back().unused = size_t(m_end - m_next);
    }
    try {
        m_blocks.push_back(Block{base, bytes, 0, std::numeric_limits<qint64>::max()});
    } catch (...) {
        giveBackBlock(base, bytes);
        throw;
    }
    m_next = base + size;
    m_end = base + bytes;
    return base;
}

void PARowArena::settle()
{
    // Every block but the last that waits takes the rows' end now known.
    for (size_t i = 0; i + 1 < m_blocks.size(); ++i) {
        if (m_blocks[i].rowsEnd == std::numeric_limits<qint64>::max())
            m_blocks[i].rowsEnd = m_rowsEnd;
    }
    m_unsettled = false;
}

void PARowArena::FreeAll()
{
    for (const Block &b : m_blocks)
        giveBackBlock(b.base, b.bytes);
    m_blocks.clear();
    m_next = m_end = nullptr;
    m_rowsEnd = 0;
    m_unsettled = false;
}

void PARowArena::FreeBefore(qint64 head)
{
    // The last block is the one in use: it stays.
    size_t n = 0;
    while (n + 1 < m_blocks.size() && m_blocks[n].rowsEnd <= head) {
        giveBackBlock(m_blocks[n].base, m_blocks[n].bytes);
        ++n;
    }
    m_blocks.erase(m_blocks.begin(), m_blocks.begin() + qint64(n));
}

void PARowArena::Swap(PARowArena &other) noexcept
{
    std::swap(m_next, other.m_next);
    std::swap(m_end, other.m_end);
    std::swap(m_rowsEnd, other.m_rowsEnd);
    std::swap(m_unsettled, other.m_unsettled);
    m_blocks.swap(other.m_blocks);
}

qint64 PARowArena::BytesTaken() const
{
    // The tail a block had left when the next one began stays untouched.
    qint64 n = 0;
    for (const Block &b : m_blocks)
        n += qint64(b.bytes - b.unused);
    return m_blocks.empty() ? 0 : n - qint64(m_end - m_next);
}

quint8 *PACells::allocateBytes(quint32 n)
{
    m_heap = static_cast<quint8 *>(std::malloc(HeapHeader + n));
    if (!m_heap)
        throw std::bad_alloc();
    std::memcpy(m_heap, &n, sizeof(n));
    return m_heap + HeapHeader;
}

// ---- record -------------------------------------------------------------------

bool PAReportRecord::Matches(const PAReportRecord &key, PAModuleCtx *ctx) const
{
    const std::shared_ptr<const PAColumnList> list = PublishedColumnList(ctx, table);
    if (!list)
        return false;
    const int s = key.flags;
    if (s == 0) {
        if (key.cells[0].toString().isEmpty())
            return false;
        const QString needle = key.cells[0].toString();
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
        const quint8 layout = quint8(b[0]);
        QByteArray data, marks;
        if (layout == 2) {
            const int n = (b.size() - 1) / 2;
            data = b.mid(1, n);
            marks = b.mid(1 + n, n);
        } else {
            data = b.mid(1);
        }
        if (layout == 5) {
            text = QString::fromLatin1(data.toHex().toUpper());
        } else {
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
    if (!ascii)
        upper.clear();
    hex = IsHexText(t);
    dumpChars = ascii;
    for (char c : upper) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == ' ' || c == '*' || c == '[' || c == ']'))
            dumpChars = false;
    }
}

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
    const char first = needle[0];
    for (int at = 0; at + m <= n; ++at) {
        char c = hay[at];
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
        if (c != first)
            continue;
        int j = 1;
        for (; j < m; ++j) {
            char h = hay[at + j];
            if (h >= 'a' && h <= 'z')
                h = char(h - 32);
            if (h != needle[j])
                break;
        }
        if (j == m)
            return true;
    }
    return false;
}

bool PANeedle::FoundInFixedText(int code, QString (*textOf)(int)) const
{
    if (code < 0 || code >= int(sizeof(m_fixed)))
        return textOf(code).contains(text, Qt::CaseInsensitive);
    if (m_fixed[code] < 0)
        m_fixed[code] = textOf(code).contains(text, Qt::CaseInsensitive) ? 1 : 0;
    return m_fixed[code] == 1;
}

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
        m_dumpPhases.push_back(std::move(bytes));
    }
}

bool PANeedle::FoundInMarkedDump(const quint8 *bytes, const quint8 *marks, int n) const
{
    if (!m_dumpCompiled)
        compileDump();
    for (const std::vector<DumpByte> &phase : m_dumpPhases) {
        const int k = int(phase.size());
        for (int j = 0; j + k <= n; ++j) {
            int i = 0;
            for (; i < k; ++i) {
                const DumpByte &d = phase[size_t(i)];
                const int b = j + i;
                if ((bytes[b] & d.mask) != d.value)
                    break;
                if (d.mark >= 0 && ((marks[b >> 3] >> (b & 7)) & 1) != d.mark)
                    break;
            }
            if (i == k)
                return true;
        }
    }
    return false;
}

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

const PAColumnList *PARowMatcher::columns(int table)
{
    if (table < 0 || table > 1)
        return nullptr;
    // Asked again while the table has no published list yet.
    if (!m_lists[table])
        m_lists[table] = PublishedColumnList(m_ctx, table);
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
        const int judged = layout->match(row.cells, i, f, needle);
        if (judged >= 0)
            return judged == 1;
    }
    if (f == 9 && m_ctx) {
        // A status text is the same for every row with its code.
        qint64 code = 0;
        const int given = layout && layout->number ? layout->number(row.cells, i, code) : -1;
        if (given == 0)
            return false;
        if (given < 0) {
            const QVariant cell = row.cells[i];
            if (!cell.isValid())
                return false;
            code = cell.toLongLong();
        }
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

bool PARowMatcher::compactMatches(const PAReportRecord &row, int lo, int hi, const PAColumnList &list,
                                  const PACompactLayout *layout)
{
    if (!m_words)
        m_words.reset(new WordVerdict[kWordSlots]);
    const quint16 index = row.cells.LayoutIndex();
    const quint64 word = row.cells.Fields();
    const quint64 h = (word ^ (quint64(index) << 48) ^ (quint64(row.table) << 63)) * 0x9E3779B97F4A7C15ull;
    WordVerdict &v = m_words[size_t(h >> 54)];
    if (v.layout != index || v.word != word || v.table != row.table) {
        v.word = word;
        v.layout = index;
        v.table = row.table;
        v.wordCells = layout->wordCells(row.cells);
        v.judged = v.matched = 0;
    }
    const quint32 range = (hi >= 32 ? ~0u : ((1u << hi) - 1)) & ~((1u << lo) - 1);
    if (v.matched & range)
        return true;
    for (int i = lo; i < hi; ++i) {
        const quint32 bit = 1u << i;
        if (v.judged & bit)
            continue;   // follows from the word, and did not match
        const bool hit = cellMatches(row, i, *m_needle, list, layout);
        if (v.wordCells & bit) {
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
    const PAColumnList *list = columns(row.table);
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

// ---- row store ------------------------------------------------------------------

PARowStore::kVListRAM() = default;

PARowStore::~kVListRAM()
{
    Clear();
    if (PAReportRecord **t = table(); t != m_inlineChunks)
        platform::freeZeroedRegion(t, size_t(ChunkSlots) * sizeof(PAReportRecord *));
}

namespace {
// One spare chunk for the process: the next store (a capture after a capture,
// a page opened after one closed) fills memory that is in place already
// instead of taking a page fault for every few rows. Only a chunk whose rows
// reached no further than SpareRows is kept, so the spare holds at most that
// much resident memory.
constexpr qint64 SpareRows = 131072;
QBasicMutex g_spareLock;
PAReportRecord *g_spare = nullptr;

PAReportRecord *takeSpareChunk()
{
    QMutexLocker lock(&g_spareLock);
    return std::exchange(g_spare, nullptr);
}

// True when the chunk was kept as the spare.
bool keepSpareChunk(PAReportRecord *chunk)
{
    QMutexLocker lock(&g_spareLock);
    if (g_spare)
        return false;
    g_spare = chunk;
    return true;
}
} // namespace

PAReportRecord *PARowStore::slotStorage(qint64 slot)
{
    if (slot >= ChunkSlots)
        throw std::bad_alloc();
    PAReportRecord **t = table();
    if (slot >= InlineSlots && t == m_inlineChunks) {
        // Zero pages straight from the system: the table costs nothing until a slot is written.
        t = static_cast<PAReportRecord **>(platform::allocateZeroedRegion(size_t(ChunkSlots) * sizeof(PAReportRecord *)));
        if (!t)
            throw std::bad_alloc();
        std::copy(m_inlineChunks, m_inlineChunks + InlineSlots, t);
        m_chunks.store(t, std::memory_order_release);
    }
    if (!t[slot]) {
        t[slot] = takeSpareChunk();
        if (!t[slot]) {
            // Raw storage: the pages are touched only as rows are constructed.
            const size_t bytes = size_t(ChunkRows) * sizeof(PAReportRecord);
            t[slot] = static_cast<PAReportRecord *>(::operator new(bytes));
            // Rows fill the chunk front to back: large pages save most page faults.
            platform::adviseLargePages(t[slot], bytes);
        }
    }
    if (slot >= m_chunksInUse)
        m_chunksInUse = slot + 1;
    return t[slot];
}


PAReportRecord *PARowStore::stageSlot(qint64 k)
{
    const qint64 first = m_head + m_count.load(std::memory_order_relaxed);
    const qint64 pos = first + k;
    const qint64 slot = pos / ChunkRows;
    PAReportRecord *chunk = slot < m_chunksInUse ? table()[slot] : slotStorage(slot);
    if (first / ChunkRows == slot) {
        m_stageBase = chunk + first % ChunkRows;
        m_stageRoom = ChunkRows - first % ChunkRows;
    }
    return chunk + pos % ChunkRows;
}

void PARowStore::Append(const PAReportRecord &rec)
{
    const qint64 n = m_count.load(std::memory_order_relaxed);
    const qint64 pos = m_head + n;
    PAReportRecord *chunk = slotStorage(pos / ChunkRows);
    noteReach(pos, 1);
    PAReportRecord *slot = new (chunk + pos % ChunkRows) PAReportRecord();
    slot->cells.AttachArena(&m_arena);
    *slot = rec;
    slot->cells.DetachArena();
    m_arena.NoteRowsEnd(m_removed + n + 1);
    moveStageRun(1);
    m_count.store(n + 1, std::memory_order_release);
}

void PARowStore::CommitStaged(qint64 n)
{
    if (n <= 0)
        return;
    // A staged row left empty lets go of the arena: only the writer's staged
    // rows take from it.
    const qint64 count = m_count.load(std::memory_order_relaxed);
    for (qint64 i = 0; i < n;) {
        qint64 run = 0;
        PAReportRecord *rec = const_cast<PAReportRecord *>(Run(quint64(count + i), run));
        run = qMin(run, n - i);
        for (PAReportRecord *end = rec + run; rec != end; ++rec)
            rec->cells.DetachArena();
        i += run;
    }
    noteReach(m_head + count, n);
    m_arena.NoteRowsEnd(m_removed + count + n);
    moveStageRun(n);
    m_count.store(count + n, std::memory_order_release);
}

void PARowStore::AppendTaking(PAReportRecord &rec)
{
    const qint64 n = m_count.load(std::memory_order_relaxed);
    const qint64 pos = m_head + n;
    PAReportRecord *chunk = slotStorage(pos / ChunkRows);
    noteReach(pos, 1);
    new (chunk + pos % ChunkRows) PAReportRecord(std::move(rec));
    moveStageRun(1);
    m_count.store(n + 1, std::memory_order_release);
}

quint8 *PARowStore::stageCompactRun(qint64 k, const PACompactLayout *layout, quint64 fields, qint64 time,
                                    quint64 sizeAndFlags)
{
    PAReportRecord *rec = StageRow(k);
    rec->time = time;
    rec->flags = quint8(sizeAndFlags >> 32);
    return rec->cells.SetCompact(layout, fields, quint32(sizeAndFlags));
}

void PARowStore::DropStaged(qint64 n)
{
    const qint64 count = m_count.load(std::memory_order_relaxed);
    const qint64 first = m_head + count;
    for (qint64 k = 0; k < n; ++k) {
        const qint64 pos = first + k;
        (table()[pos / ChunkRows] + pos % ChunkRows)->~PAReportRecord();
    }
    if (n > 0) {
        noteReach(first, n);
        m_arena.NoteRowsEnd(m_removed + count);
    }
}

void PARowStore::AppendArray(const PAReportRecord *recs, qint64 n)
{
    for (qint64 i = 0; i < n; ++i)
        Append(recs[i]);
}

void PARowStore::Reserve(quint64 n)
{
    if (quint64(Count()) >= n)
        return;
    const qint64 wanted = qint64((n + ChunkRows - 1) / ChunkRows);
    for (qint64 s = 0; s < wanted; ++s)
        slotStorage(s);
}

qint64 PARowStore::IndexOf(const PAReportRecord &key, qint64 start)
{
    const qint64 n = Count();
    if (n == 0)
        return -1;
    PARowMatcher matcher(key, m_matchCtx.load());
    return IndexOf(matcher, start);
}

qint64 PARowStore::IndexOf(PARowMatcher &matcher, qint64 start)
{
    const qint64 n = Count();
    for (qint64 i = qMax<qint64>(start, 0); i < n; ++i) {
        if (i >= searchLimit || stopRequested())
            return -1;
        if (matcher.Matches(*row(i)))
            return i;
    }
    return -1;
}

qint64 PARowStore::LastIndexOf(const PAReportRecord &key, qint64 start)
{
    const qint64 n = Count();
    if (n == 0)
        return -1;
    qint64 i = (start < 0 || start >= n) ? n - 1 : start;
    PARowMatcher matcher(key, m_matchCtx.load());
    for (; i >= 0; --i) {
        if (matcher.Matches(*row(i)))
            return i;
    }
    return -1;
}

void PARowStore::destroyAll()
{
    const qint64 n = Count();
    for (qint64 i = 0; i < n; ++i)
        row(i)->~PAReportRecord();
    m_count.store(0, std::memory_order_release);
    m_arena.FreeAll();
    moveStageRun(-1);
}

void PARowStore::SwapRows(kVListRAM &other)
{
    if (&other == this)
        return;
    // A store's own slots stay in it: their entries change places, and a
    // store on its own slots points at its own after the exchange.
    PAReportRecord **myTable = table(), **theirTable = other.table();
    std::swap_ranges(m_inlineChunks, m_inlineChunks + InlineSlots, other.m_inlineChunks);
    m_chunks.store(theirTable == other.m_inlineChunks ? m_inlineChunks : theirTable, std::memory_order_release);
    other.m_chunks.store(myTable == m_inlineChunks ? other.m_inlineChunks : myTable, std::memory_order_release);
    std::swap(m_chunksInUse, other.m_chunksInUse);
    std::swap(m_head, other.m_head);
    std::swap(m_removed, other.m_removed);
    std::swap(m_reach, other.m_reach);
    m_arena.Swap(other.m_arena);
    moveStageRun(-1);
    other.moveStageRun(-1);
    const qint64 mine = m_count.load(std::memory_order_acquire);
    m_count.store(other.m_count.load(std::memory_order_acquire), std::memory_order_release);
    other.m_count.store(mine, std::memory_order_release);
}

void PARowStore::Clear()
{
    destroyAll();
    // Allocated chunks (in use and rotated spares) always form a prefix of the table.
    PAReportRecord **t = table();
    const qint64 slotCount = tableSlots();
    for (qint64 s = 0; s < slotCount && t[s]; ++s) {
        if (m_reach > SpareRows || !keepSpareChunk(t[s]))
            ::operator delete(t[s]);
        t[s] = nullptr;
    }
    m_reach = 0;
    m_chunksInUse = 0;
    m_head = 0;
    m_removed = 0;
}

qint64 PARowStore::RemoveFromHead(qint64 n)
{
    const qint64 count = Count();
    if (n <= 0)
        return 0;
    if (n >= count) {
        destroyAll();
        m_head = 0;
        return 0;
    }
    for (qint64 i = 0; i < n; ++i)
        row(i)->~PAReportRecord();
    m_head += n;
    m_removed += n;
    m_count.store(count - n, std::memory_order_release);
    m_arena.FreeBefore(m_removed);
    moveStageRun(-1);
    if (m_head < ChunkRows)
        return n;
    const qint64 c = m_head / ChunkRows;
    PAReportRecord **t = table();
    std::vector<PAReportRecord *> saved(t, t + c);
    for (qint64 s = c; s < m_chunksInUse; ++s)
        t[s - c] = t[s];
    for (qint64 j = 0; j < c; ++j)
        t[m_chunksInUse - c + j] = saved[size_t(j)];
    m_chunksInUse -= c;
    m_head -= c * ChunkRows;
    return c * ChunkRows;
}

QString PANoteText(const PAReportRecord &row, int messageCell)
{
    if ((row.flags & PARowColourMask) != 1 || row.cells.LayoutIndex() != 0 || messageCell < 0 ||
        messageCell >= PAReportCellCount)
        return QString();
    const QVariant cell = row.cells.At(messageCell);
    if (cell.type() != QVariant::String)
        return QString();
    const QString text = cell.toString();
    return text.startsWith(QLatin1String("*** ")) ? text : QString();
}

PARowKind PAClassifyRow(const PAReportRecord &row, int messageCell, quint16 errorColours,
                        bool (*errorRow)(const PAReportRecord &, int), int table)
{
    if (!PANoteText(row, messageCell).isEmpty())
        return PARowKind::Message;
    const int colour = row.flags & PARowColourMask;
    if ((errorColours >> colour) & 1)
        return PARowKind::Error;
    return errorRow && errorRow(row, table) ? PARowKind::Error : PARowKind::Packet;
}
