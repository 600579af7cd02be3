// The process's pool of the strings DP AUX rows refer to.

#include "pa/modules/dpaux/DpAuxRowPool.h"

namespace pa::modules::dpaux {

namespace {

constexpr quint64 kDefaultLimit = 32ull << 20;

} // namespace

quint64 DpAuxHashBytes(const quint8 *p, quint32 n)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ n;
    quint32 i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    // The last bytes: the 8 ending the string (over bytes already mixed in),
    // or those there are.
    quint64 w = 0;
    if (n >= 8) {
        std::memcpy(&w, p + n - 8, 8);
    } else {
        for (quint32 k = 0; k < n; ++k)   // as a copy of the bytes into w's low end
            w |= quint64(p[k]) << (8 * k);
    }
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    // Every bit of the result from every bit above (the caches index their
    // slots by the low bits).
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

DpAuxRowPool &DpAuxRowPool::instance()
{
    static DpAuxRowPool pool;
    return pool;
}

DpAuxRowPool::DpAuxRowPool() : m_limit(kDefaultLimit)
{
    for (auto &b : m_blocks)
        b.store(nullptr, std::memory_order_relaxed);
}

quint32 DpAuxRowPool::intern(const quint8 *bytes, quint32 n)
{
    if (n > MaxString)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_limit == 0)
        return 0;
    const auto it = m_index.find(std::string_view(reinterpret_cast<const char *>(bytes), n));
    if (it != m_index.end())
        return it->second;
    const quint32 size = (4 + n + 3) & ~3u;
    const quint64 blockBytes = 1ull << kOffsetBits;
    if (m_used + size + kIndexBytes > m_limit)
        return 0;
    // Offset 0 of the first block is never a string: reference 0 means none.
    if (m_blockCount == 0 || m_next + size > blockBytes) {
        if (m_blockCount == kBlocks)
            return 0;
        m_blocks[m_blockCount].store(new quint8[blockBytes], std::memory_order_release);
        ++m_blockCount;
        m_next = m_blockCount == 1 ? 4 : 0;
    }
    const quint32 block = m_blockCount - 1;
    quint8 *p = m_blocks[block].load(std::memory_order_relaxed) + m_next;
    std::memcpy(p, &n, 4);
    if (n > 0)
        std::memcpy(p + 4, bytes, n);
    const quint32 ref = (block << kOffsetBits) | m_next;
    m_next += size;
    m_used += size + kIndexBytes;
    m_index.emplace(std::string_view(reinterpret_cast<const char *>(p + 4), n), ref);
    return ref;
}

void DpAuxRowPool::setLimit(quint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit = bytes;
}

quint64 DpAuxRowPool::limit() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_limit;
}

quint64 DpAuxRowPool::used() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

quint32 DpAuxRowPoolCache::intern(const quint8 *bytes, quint32 n)
{
    const quint64 h = DpAuxHashBytes(bytes, n);
    Slot &s = m_slots[h & (kSlots - 1)];
    if (s.ref && s.hash == h) {
        quint32 length;
        const quint8 *p = m_pool->bytes(s.ref, length);
        if (length == n && std::memcmp(p, bytes, n) == 0)
            return s.ref;
    }
    const quint32 ref = m_pool->intern(bytes, n);
    if (ref) {
        s.hash = h;
        s.ref = ref;
    }
    return ref;
}

} // namespace pa::modules::dpaux
