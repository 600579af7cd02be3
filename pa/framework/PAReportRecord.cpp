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
