#pragma once
// The byte strings DP AUX rows refer to instead of holding them: the bytes
// of a transaction (every row after it shows them in its Raw cell), a DPCD
// line, the texts of a text row. A capture repeats them all the time (the
// same registers read with the same values, the sink's EDID at every hot
// plug), so each distinct string is kept once for the whole process, and a
// row holds a 4-byte reference. Strings live in blocks that never move and
// are never freed: a row, and every copy of it in any store on any thread,
// reads its strings for as long as it lives. The pool holds at most Limit()
// bytes; once full, rows keep their bytes themselves.

#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace pa::modules::dpaux {

// A 64-bit hash of a byte string (the pool's and the decoder's caches).
quint64 DpAuxHashBytes(const quint8 *p, quint32 n);

class DpAuxRowPool {
public:
    // Strings longer than this are not kept.
    static constexpr quint32 MaxString = 4096;

    static DpAuxRowPool &instance();

    // The reference of the string (0: not kept, the pool being full).
    quint32 intern(const quint8 *bytes, quint32 n);
    // The string of a reference `intern` answered (never 0).
    const quint8 *bytes(quint32 ref, quint32 &n) const
    {
        const quint8 *block = m_blocks[ref >> kOffsetBits].load(std::memory_order_acquire);
        const quint8 *p = block + (ref & ((1u << kOffsetBits) - 1));
        quint32 length;
        std::memcpy(&length, p, sizeof length);
        n = length;
        return p + sizeof length;
    }

    // The bytes the pool may hold (strings and their index), at most
    // kBlocks blocks. A smaller limit than what it holds keeps what it holds
    // (for the rows that refer to it) and takes nothing new; 0 answers no
    // string at all, so that rows made from then on hold their bytes (a
    // decoder's cache still answers what it found before).
    void setLimit(quint64 bytes);
    quint64 limit() const;
    quint64 used() const;

private:
    static constexpr quint32 kOffsetBits = 20;   // 1 MiB blocks
    static constexpr quint32 kBlocks = 64;
    // What the index costs per string, counted against the limit.
    static constexpr quint64 kIndexBytes = 64;

    DpAuxRowPool();

    mutable std::mutex m_mutex;
    std::atomic<quint8 *> m_blocks[kBlocks];
    quint32 m_blockCount = 0;
    quint32 m_next = 0;   // offset in the last block
    quint64 m_used = 0, m_limit;
    std::unordered_map<std::string_view, quint32> m_index;
};

// A cache of the pool's answers kept by one decoder (one thread): the
// strings it interned last, found again without the pool's lock.
class DpAuxRowPoolCache {
public:
    quint32 intern(const quint8 *bytes, quint32 n);

private:
    static constexpr int kSlots = 4096;
    struct Slot {
        quint64 hash = 0;
        quint32 ref = 0;
    };
    DpAuxRowPool *m_pool = &DpAuxRowPool::instance();
    Slot m_slots[kSlots];
};

} // namespace pa::modules::dpaux
