#pragma once
// One row of a protocol-analyzer table and the chunked row store that keeps
// the rows of one table.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>

struct PAModuleCtx;
class PAColumnList;

// Row flag bits.
enum : quint8 {
    PARowColourMask = 0x0F,   // 0..14 palette entry, 15 default alternating colours
    PARowHighlight = 0x10,
    PARowBookmark = 0x20,
    PARowSearchHit = 0x40,
    PARowTrigger = 0x80,
};

constexpr int PAReportCellCount = 20;
constexpr qint64 PANoTime = -1;   // all bits set: the row has no time

class PAReportRecord {
public:
    PAReportRecord() = default;
    PAReportRecord(const PAReportRecord &) = default;
    PAReportRecord &operator=(const PAReportRecord &) = default;
    ~PAReportRecord() = default;

    // Empties the twenty cells; time, flags and table stay.
    void ClearColumns();

    // Record match of this row against a search record (its flag byte is the
    // column selector: 0 every column, k column k only).
    bool Matches(const PAReportRecord &key) const;
    // Match of cell i of this row against cell i of the key.
    bool CellMatches(int i, const PAReportRecord &key) const;

    qint64 time = 0;
    QVariant cells[PAReportCellCount];
    quint8 flags = 0;
    quint8 table = 0;
};

// Program-wide publications read by the record match.
void PublishColumnList(const PAColumnList *list, int table);
const PAColumnList *PublishedColumnList(int table);
void PublishMatchContext(PAModuleCtx *ctx);
PAModuleCtx *PublishedMatchContext();

// False for a text longer than two characters without a blank; otherwise true
// when every character is 0-9, A-F or a blank.
bool IsHexText(const QString &text);

// The row store of one table: records in chunks of 1,048,576. A chunk's
// memory is reserved (not touched) when an append first reaches it, and each
// record is constructed in place when it is appended, so a store of a few rows
// costs a few rows. Records never move once appended; readers on other threads
// read rows below a count they took under the owner's mutex.
class PARowStore {
public:
    static constexpr qint64 ChunkRows = 1048576;
    static constexpr qint64 ChunkSlots = 1572864;

    PARowStore();
    ~PARowStore();
    PARowStore(const PARowStore &) = delete;
    PARowStore &operator=(const PARowStore &) = delete;

    qint64 Count() const { return m_count.load(std::memory_order_acquire); }
    bool IsEmpty() const { return Count() == 0; }
    qint64 ChunksInUse() const { return m_chunksInUse; }
    qint64 RemovedCount() const { return m_removed; }

    // Element i counted from the head; no bounds check.
    PAReportRecord *At(qint64 i) const
    {
        const qint64 pos = m_head + i;
        return m_chunks[pos / ChunkRows] + (pos % ChunkRows);
    }

    PAReportRecord *Append(const PAReportRecord &rec);
    void AppendArray(const PAReportRecord *recs, int n);
    // Reserves chunk slots for n rows without constructing anything.
    void Reserve(quint64 n);
    // First row from start upward that matches key (stops at the count, the
    // search limit and when the abort flag is set); -1 when none.
    qint64 IndexOf(const PAReportRecord &key, qint64 start) const;
    // First row from start (-1: the last row) down to 0 that matches; -1 when none.
    qint64 LastIndexOf(const PAReportRecord &key, qint64 start) const;
    // Destroys every record and frees every chunk.
    void Clear();
    // Drops n rows from the head (whole chunks are rotated for reuse).
    qint64 RemoveFromHead(qint64 n);

    void SetSearchLimit(qint32 limit) { m_searchLimit.store(limit, std::memory_order_relaxed); }
    qint32 SearchLimit() const { return m_searchLimit.load(std::memory_order_relaxed); }
    void SetAbortFlag(const std::atomic<bool> *flag) { m_abort = flag; }
    void SetLock(QMutex *lock) { m_lock = lock; }
    QMutex *Lock() const { return m_lock; }

private:
    PAReportRecord *slotStorage(qint64 slot);
    void destroyAll();

    PAReportRecord **m_chunks = nullptr;   // ChunkSlots entries, null until used
    qint64 m_chunksInUse = 0;
    qint64 m_head = 0;
    qint64 m_removed = 0;
    std::atomic<qint64> m_count{0};
    std::atomic<qint32> m_searchLimit{INT32_MAX};
    const std::atomic<bool> *m_abort = nullptr;
    QMutex *m_lock = nullptr;
};
