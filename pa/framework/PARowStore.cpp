// The row store: chunks of rows numbered from the head, staged appends, the
// search over its rows and the release of its head.

#include "pa/framework/PAReportRecord.h"

#include "platform/MemoryAdvice.h"

#include <QMutexLocker>

#include <cstring>
#include <utility>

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
