#include "pa/modules/common/RowBytePool.h"

#include <cstring>

namespace pa::modules::common {

namespace {
constexpr quint64 kDefaultLimit = 32ull << 20;
// A kept copy: its run's hash (8 bytes) and length (4), then the run.
constexpr quint32 kHeadBytes = 12;
// What a kept run costs in the index beside its copy: its share of the table
// (at most half full) and of the tables it outgrew.
constexpr quint64 kEntryBytes = 40;
constexpr int kFirstTableBits = 12;

quint64 keptHash(const quint8 *kept)
{
    quint64 h;
    std::memcpy(&h, kept - kHeadBytes, 8);
    return h;
}

quint32 keptLength(const quint8 *kept)
{
    quint32 n;
    std::memcpy(&n, kept - 4, 4);
    return n;
}

inline quint64 load8(const quint8 *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

// The r < 8 bytes at p as a little-endian word (zeros above them), as a
// copy of them into a zeroed word reads, without a call.
inline quint64 shortWord(const quint8 *p, quint32 r)
{
    if (r >= 4) {
        quint32 lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + r - 4, 4);   // overlaps lo: the same bytes in the same places
        return quint64(lo) | (quint64(hi) << (8 * (r - 4)));
    }
    if (r == 0)
        return 0;
    return quint64(p[0]) | (quint64(p[r >> 1]) << (8 * (r >> 1))) | (quint64(p[r - 1]) << (8 * (r - 1)));
}

// memcmp(a, b, n) == 0; runs of up to 16 bytes without a call.
inline bool sameBytes(const quint8 *a, const quint8 *b, quint32 n)
{
    if (n < 8)
        return shortWord(a, n) == shortWord(b, n);
    if (n <= 16)
        return ((load8(a) ^ load8(b)) | (load8(a + n - 8) ^ load8(b + n - 8))) == 0;
    return std::memcmp(a, b, n) == 0;
}

inline quint64 runHash(const quint8 *p, quint32 n)
{
    quint64 h = 0x9E3779B97F4A7C15ull * (n + 1);
    quint32 i = 0;
    for (; i + 8 <= n; i += 8) {
        h = (h ^ load8(p + i)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h = (h ^ shortWord(p + i, n - i)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}
} // namespace

quint64 RowBytePool::RunHash(const quint8 *bytes, quint32 n) { return runHash(bytes, n); }

std::atomic<quint32> RowBytePool::s_epoch{1};

RowBytePool &RowBytePool::Instance()
{
    static RowBytePool pool;
    return pool;
}

RowBytePool::Table::Table(int bits)
    : mask((1u << bits) - 1), shift(64 - bits), places(new std::atomic<const quint8 *>[size_t(1) << bits])
{
    for (quint32 i = 0; i <= mask; ++i)
        places[i].store(nullptr, std::memory_order_relaxed);
}

RowBytePool::RowBytePool() : m_limit(kDefaultLimit)
{
    m_tables.emplace_back(new Table(kFirstTableBits));
    m_table.store(m_tables.back().get(), std::memory_order_release);
}

const quint8 *RowBytePool::find(const Table *t, const quint8 *bytes, quint32 n, quint64 hash)
{
    for (quint32 at = t->start(hash);; at = (at + 1) & t->mask) {
        const quint8 *kept = t->places[at].load(std::memory_order_acquire);
        if (!kept)
            return nullptr;
        if (keptHash(kept) == hash && keptLength(kept) == n && sameBytes(kept, bytes, n))
            return kept;
    }
}

void RowBytePool::insert(Table *t, const quint8 *kept, quint64 hash)
{
    quint32 at = t->start(hash);
    while (t->places[at].load(std::memory_order_relaxed))
        at = (at + 1) & t->mask;
    t->places[at].store(kept, std::memory_order_release);
}

const quint8 *RowBytePool::Intern(const quint8 *bytes, quint32 n, quint64 hash)
{
    if (n > MaxRun || m_limit.load(std::memory_order_relaxed) == 0)
        return nullptr;
    if (const quint8 *kept = find(m_table.load(std::memory_order_acquire), bytes, n, hash))
        return kept;
    if (m_closed.load(std::memory_order_acquire))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 limit = m_limit.load(std::memory_order_relaxed);
    if (limit == 0)
        return nullptr;
    // Taken meanwhile by another thread, or in a table made since the look above.
    Table *table = m_table.load(std::memory_order_relaxed);
    if (const quint8 *kept = find(table, bytes, n, hash))
        return kept;
    if (m_closed.load(std::memory_order_relaxed))
        return nullptr;
    const quint32 size = (kHeadBytes + n + 3) & ~3u;
    if (m_used + size + kEntryBytes > limit) {
        m_closed.store(true, std::memory_order_release);
        return nullptr;
    }
    if (m_next + size > kBlockBytes) {
        m_blocks.emplace_back(new quint8[kBlockBytes]);
        m_next = 0;
    }
    quint8 *p = m_blocks.back().get() + m_next;
    std::memcpy(p, &hash, 8);
    std::memcpy(p + 8, &n, 4);
    if (n)
        std::memcpy(p + kHeadBytes, bytes, n);
    m_next += size;
    m_used += size + kEntryBytes;
    const quint8 *kept = p + kHeadBytes;
    if (2 * (m_entries + 1) > table->mask + 1) {
        // A table twice the size, filled before readers are shown it; the old
        // one stays for the readers in it.
        const int bits = 64 - table->shift + 1;
        auto *bigger = new Table(bits);
        m_tables.emplace_back(bigger);
        for (quint32 i = 0; i <= table->mask; ++i)
            if (const quint8 *k = table->places[i].load(std::memory_order_relaxed))
                insert(bigger, k, keptHash(k));
        m_table.store(bigger, std::memory_order_release);
        table = bigger;
    }
    insert(table, kept, hash);
    ++m_entries;
    return kept;
}

void RowBytePool::SetLimit(quint64 bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_limit.store(bytes, std::memory_order_relaxed);
    m_closed.store(false, std::memory_order_release);
    s_epoch.fetch_add(1, std::memory_order_acq_rel);
}

quint64 RowBytePool::Limit() const { return m_limit.load(std::memory_order_relaxed); }

quint64 RowBytePool::Used() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_used;
}

namespace {
// The thread's answers: a slot per hash (its low bits), holding the kept
// copy (which knows its run's hash and length), or a refusal (the run's
// length, tagged) beside the hash it was for.
struct ThreadAnswers {
    static constexpr quint32 kAnswers = 16384;
    struct Answer {
        quintptr kept;   // the kept copy's address; (n << 1) | 1: the pool kept none; 0: free
        quint64 hash;
    };
    std::unique_ptr<Answer[]> answers;
    quint32 epoch = 0;   // the pool's epoch the answers hold for

    Answer *table(quint32 poolEpoch)
    {
        if (!answers)
            answers.reset(new Answer[kAnswers]);
        if (epoch != poolEpoch) {
            std::memset(static_cast<void *>(answers.get()), 0, sizeof(Answer) * kAnswers);
            epoch = poolEpoch;
        }
        return answers.get();
    }
};
thread_local ThreadAnswers t_answers;
} // namespace

const quint8 *RowBytePoolCache::Intern(const quint8 *bytes, quint32 n)
{
    if (n > RowBytePool::MaxRun)
        return nullptr;
    // The epoch before the pool answers: a limit set meanwhile makes the answer stale.
    const quint32 epoch = RowBytePool::Epoch();
    ThreadAnswers::Answer *answers = t_answers.table(epoch);
    const quint64 h = runHash(bytes, n);
    ThreadAnswers::Answer &s = answers[h & (ThreadAnswers::kAnswers - 1)];
    if (s.hash == h) {
        if (s.kept & 1) {
            if (s.kept == ((quintptr(n) << 1) | 1))
                return nullptr;   // the pool keeps nothing new since it turned this run down
        } else if (s.kept) {
            const auto *kept = reinterpret_cast<const quint8 *>(s.kept);
            if (keptLength(kept) == n && sameBytes(kept, bytes, n))
                return kept;
        }
    }
    const quint8 *kept = RowBytePool::Instance().Intern(bytes, n, h);
    s.kept = kept ? reinterpret_cast<quintptr>(kept) : (quintptr(n) << 1) | 1;
    s.hash = h;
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
