#pragma once
// Byte runs that many rows of a capture repeat (an LTPI tunnel row's texts
// and payload, an MCTP message or transfer record, an I3C transfer record),
// kept once for the whole process: a compact row holds the address of the
// kept copy (which knows its length) instead of the run, and 4 bytes of its
// own beside it (12 bytes, in place in the row).
// Kept copies are never moved or freed, so a row, and every copy of it in
// any store on any thread, reads them for as long as it lives; the pool
// keeps at most Limit() bytes (its index counted), and once full, rows keep
// their bytes themselves as before.

#include "pa/framework/PAReportRecord.h"

#include <QtGlobal>

#include <memory>
#include <mutex>
#include <unordered_map>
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
    // new; 0 answers nothing at all (rows a decoder makes from then on hold
    // their bytes, but for the runs its cache found before).
    void SetLimit(quint64 bytes);
    quint64 Limit() const;
    quint64 Used() const;

private:
    RowBytePool();

    static constexpr quint32 kBlockBytes = 1u << 20;

    mutable std::mutex m_mutex;
    // The kept runs, in blocks that are never moved or freed.
    std::vector<std::unique_ptr<quint8[]>> m_blocks;
    quint32 m_next = kBlockBytes;   // the first free byte of the last block
    std::unordered_multimap<quint64, const quint8 *> m_index;   // by RunHash
    quint64 m_used = 0, m_limit;
};

// One decoder's cache of the pool's answers (one thread): the runs it kept
// last, found again without the pool's lock.
class RowBytePoolCache {
public:
    const quint8 *Intern(const quint8 *bytes, quint32 n);

private:
    static constexpr quint32 kSlots = 16384;
    struct Slot {
        const quint8 *kept = nullptr;
        quint64 hash = 0;
        quint32 n = 0;
    };
    std::unique_ptr<Slot[]> m_slots;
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
