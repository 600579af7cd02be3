#pragma once
// Byte runs that many rows of a capture repeat (an LTPI tunnel row's texts
// and payload, an MCTP message or transfer record, an I3C transfer record),
// kept once for the whole process: a compact row holds the address of the
// kept copy (which knows its length) instead of the run, and 4 bytes of its
// own beside it (12 bytes, in place in the row).
// Kept copies are never moved or freed, so a row, and every copy of it in
// any store on any thread, reads them for as long as it lives; the pool
// keeps at most Limit() bytes (its index counted), and once a run finds no
// room the pool takes nothing new (until the limit is set again): rows keep
// their bytes themselves as before.
//
// A kept run is found without a lock: the index is a table of the kept
// copies' addresses (open addressing, each copy headed by its hash and
// length), read with atomic loads; only taking a new run locks. A table
// outgrown is kept for the readers still in it.

#include "pa/framework/PAReportRecord.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace pa::modules::common {

class RowBytePool {
public:
    // Runs longer than this are not kept.
    static constexpr quint32 MaxRun = 4096;

    static RowBytePool &Instance();

    // The kept copy of the n bytes; nullptr when not kept (too long, or the
    // pool full). `hash`: RunHash(bytes, n).
    const quint8 *Intern(const quint8 *bytes, quint32 n, quint64 hash);
    static quint64 RunHash(const quint8 *bytes, quint32 n);

    // A smaller limit than what is kept keeps what is kept and takes nothing
    // new; 0 answers nothing at all (rows made from then on hold their bytes).
    void SetLimit(quint64 bytes);
    quint64 Limit() const;
    quint64 Used() const;
    // A new number each time the limit is set: an answer "not kept" holds
    // while it stays (the pool takes nothing new meanwhile).
    static quint32 Epoch() { return s_epoch.load(std::memory_order_acquire); }

private:
    RowBytePool();
    struct Table {
        explicit Table(int bits);
        quint32 start(quint64 hash) const { return quint32((hash * 0x9E3779B97F4A7C15ull) >> shift); }
        quint32 mask;
        int shift;   // 64 - log2 of the size
        std::unique_ptr<std::atomic<const quint8 *>[]> places;
    };
    // The kept copy of the run in `t`, null when it has none.
    static const quint8 *find(const Table *t, const quint8 *bytes, quint32 n, quint64 hash);
    void insert(Table *t, const quint8 *kept, quint64 hash);

    static constexpr quint32 kBlockBytes = 1u << 20;

    mutable std::mutex m_mutex;
    std::atomic<Table *> m_table;
    // Every table made (the current one last): readers may still be in an older one.
    std::vector<std::unique_ptr<Table>> m_tables;
    quint32 m_entries = 0;
    // The kept runs, in blocks that are never moved or freed.
    std::vector<std::unique_ptr<quint8[]>> m_blocks;
    quint32 m_next = kBlockBytes;   // the first free byte of the last block
    quint64 m_used = 0;
    std::atomic<quint64> m_limit;
    // Set when a run found no room: nothing new is taken until SetLimit.
    std::atomic<bool> m_closed{false};
    static std::atomic<quint32> s_epoch;
};

// A decoder's way to the pool: the answers the pool gave on this thread
// (the runs it kept, and those it would not keep), found again without the
// pool. The answers are kept per thread, for every decoder the thread runs
// and every capture after (a kept copy never moves or goes): a new capture
// of traffic met before finds its runs at hand. Setting the pool's limit
// forgets them.
class RowBytePoolCache {
public:
    const quint8 *Intern(const quint8 *bytes, quint32 n);
};

// A compact row whose bytes are the pool's copy of the n bytes (in place:
// the copy's address, then 4 bytes of the row's own, answered zeroed for the
// caller to fill). Null, and `cells` left as it was, when the pool keeps no copy.
quint8 *SetPooledCompact(PACells &cells, const PACompactLayout *layout, quint64 fields, const quint8 *bytes,
                         quint32 n, RowBytePoolCache &cache);
// The 4 bytes of a pooled row's own.
const quint8 *PooledRowOwnBytes(const PACells &cells);
// The bytes of a compact row: the pool's copy a pooled row refers to, or the row's own.
const quint8 *CompactRowBytes(const PACells &cells, bool pooled, quint32 &n);

} // namespace pa::modules::common
