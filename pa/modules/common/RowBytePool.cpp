#include "pa/modules/common/RowBytePool.h"

#include <cstring>

namespace pa::modules::common {

namespace {
constexpr quint64 kDefaultLimit = 32ull << 20;
// What a kept run costs beside its bytes: its length and its index entry.
constexpr quint64 kEntryBytes = 4 + 48;
} // namespace

quint64 RowBytePool::RunHash(const quint8 *p, quint32 n)
{
    quint64 h = 0x9E3779B97F4A7C15ull * (n + 1);
    quint32 i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    quint64 w = 0;
    std::memcpy(&w, p + i, n - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

RowBytePool &RowBytePool::Instance()
{
    static RowBytePool pool;
    return pool;
}

RowBytePool::RowBytePool() : m_limit(kDefaultLimit) {}

const quint8 *RowBytePool::Intern(const quint8 *bytes, quint32 n, quint64 hash)
{
    if (n > MaxRun)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_limit == 0)
        return nullptr;
    const auto [from, to] = m_index.equal_range(hash);
    for (auto it = from; it != to; ++it) {
        quint32 length;
        std::memcpy(&length, it->second - 4, 4);
        if (length == n && std::memcmp(it->second, bytes, n) == 0)
            return it->second;
    }
    const quint32 size = (4 + n + 3) & ~3u;
    if (m_used + size + kEntryBytes > m_limit)
        return nullptr;
    if (m_next + size > kBlockBytes) {
        m_blocks.emplace_back(new quint8[kBlockBytes]);
        m_next = 0;
    }
    quint8 *p = m_blocks.back().get() + m_next;
    std::memcpy(p, &n, 4);
    if (n)
        std::memcpy(p + 4, bytes, n);
    m_next += size;
    m_used += size + kEntryBytes;
    m_index.emplace(hash, p + 4);
    return p + 4;
}

void RowBytePool::SetLimit(quint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = bytes;
}

quint64 RowBytePool::Limit() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limit;
}

quint64 RowBytePool::Used() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

const quint8 *RowBytePoolCache::Intern(const quint8 *bytes, quint32 n)
{
    if (!m_slots)
        m_slots.reset(new Slot[kSlots]);
    const quint64 h = RowBytePool::RunHash(bytes, n);
    Slot &s = m_slots[h & (kSlots - 1)];
    if (s.kept && s.hash == h && s.n == n && std::memcmp(s.kept, bytes, n) == 0)
        return s.kept;
    const quint8 *kept = RowBytePool::Instance().Intern(bytes, n, h);
    if (kept) {
        s.kept = kept;
        s.hash = h;
        s.n = n;
    }
    return kept;
}

quint8 *SetPooledCompact(PACells &cells, const PACompactLayout *layout, quint64 fields, const quint8 *bytes,
                         quint32 n, RowBytePoolCache &cache)
{
    const quint8 *kept = cache.Intern(bytes, n);
    if (!kept)
        return nullptr;
    static_assert(PACells::InlineBytes >= sizeof kept + 4, "a pooled row's reference stays in the row");
    quint8 *o = cells.SetCompact(layout, fields, quint32(sizeof kept + 4));
    std::memcpy(o, &kept, sizeof kept);
    std::memset(o + sizeof kept, 0, 4);
    return o + sizeof kept;
}

const quint8 *PooledRowOwnBytes(const PACells &cells) { return cells.Bytes() + sizeof(const quint8 *); }

const quint8 *CompactRowBytes(const PACells &cells, bool pooled, quint32 &n)
{
    const quint8 *own = cells.Bytes();
    if (!pooled) {
        n = cells.ByteCount();
        return own;
    }
    const quint8 *kept;
    std::memcpy(&kept, own, sizeof kept);
    std::memcpy(&n, kept - 4, 4);   // each kept copy follows its length
    return kept;
}

} // namespace pa::modules::common
