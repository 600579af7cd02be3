// The process's pool of repeated row bytes: one kept copy per distinct run,
// found again through any decoder's cache and from any thread, its limits,
// and compact rows that refer to a kept copy (in place, across copies).

#include "pa/framework/ProtocolBases.h"
#include "pa/modules/common/RowBytePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using pa::modules::common::CompactRowBytes;
using pa::modules::common::RowBytePool;
using pa::modules::common::RowBytePoolCache;
using pa::modules::common::SetPooledCompact;

namespace {

std::vector<quint8> run(quint32 n, quint8 seed)
{
    std::vector<quint8> b(n);
    for (quint32 i = 0; i < n; ++i)
        b[i] = quint8(seed + 7 * i + (i >> 8));
    return b;
}

QVariant cellOfBytes(const PACells &cells, int i)
{
    quint32 n = 0;
    const quint8 *b = CompactRowBytes(cells, cells.Fields() & 1, n);
    return i == 0 ? QVariant(QByteArray(reinterpret_cast<const char *>(b), int(n))) : QVariant();
}
const PACompactLayout kBytesLayout{cellOfBytes};

// Restores the pool's limit a test changed.
struct LimitGuard {
    quint64 limit = RowBytePool::Instance().Limit();
    ~LimitGuard() { RowBytePool::Instance().SetLimit(limit); }
};

} // namespace

TEST(RowBytePool, KeepsEachRunOnce)
{
    RowBytePoolCache a, b;
    for (quint32 n : {1u, 2u, 3u, 4u, 6u, 7u, 8u, 9u, 12u, 13u, 15u, 16u, 17u, 100u, RowBytePool::MaxRun}) {
        SCOPED_TRACE(n);
        const std::vector<quint8> bytes = run(n, quint8(n));
        const quint8 *kept = a.Intern(bytes.data(), n);
        ASSERT_NE(kept, nullptr);
        EXPECT_NE(kept, bytes.data());
        EXPECT_EQ(std::vector<quint8>(kept, kept + n), bytes);
        EXPECT_EQ(a.Intern(bytes.data(), n), kept);   // the cache
        EXPECT_EQ(b.Intern(bytes.data(), n), kept);   // another decoder: the pool
        // One byte other (first, last), or one byte less: another run.
        std::vector<quint8> other = bytes;
        other.front() ^= 1;
        EXPECT_NE(a.Intern(other.data(), n), kept);
        other = bytes;
        other.back() ^= 0x80;
        EXPECT_NE(a.Intern(other.data(), n), kept);
        if (n > 1) {
            const quint8 *shorter = b.Intern(bytes.data(), n - 1);
            EXPECT_NE(shorter, kept);
            EXPECT_EQ(std::vector<quint8>(shorter, shorter + n - 1), std::vector<quint8>(bytes.begin(), bytes.end() - 1));
        }
    }
}

TEST(RowBytePool, KeepsNothingBeyondItsLimits)
{
    LimitGuard guard;
    RowBytePool &pool = RowBytePool::Instance();
    RowBytePoolCache cache;
    const std::vector<quint8> tooLong = run(RowBytePool::MaxRun + 1, 1);
    EXPECT_EQ(cache.Intern(tooLong.data(), quint32(tooLong.size())), nullptr);

    const std::vector<quint8> old = run(40, 2), fresh = run(40, 3);
    const quint8 *kept = cache.Intern(old.data(), 40);
    ASSERT_NE(kept, nullptr);
    // Full: what is kept is still found, nothing new is taken.
    pool.SetLimit(pool.Used());
    RowBytePoolCache other;
    EXPECT_EQ(other.Intern(old.data(), 40), kept);
    EXPECT_EQ(other.Intern(fresh.data(), 40), nullptr);
    EXPECT_EQ(pool.Used(), pool.Limit());
    // Off: nothing answered, not even to the caches that found the run before.
    pool.SetLimit(0);
    RowBytePoolCache third;
    EXPECT_EQ(third.Intern(old.data(), 40), nullptr);
    EXPECT_EQ(cache.Intern(old.data(), 40), nullptr);
    EXPECT_EQ(other.Intern(old.data(), 40), nullptr);
}

TEST(RowBytePool, ADecoderOnAnotherThreadAsksThePoolItself)
{
    // The answers a thread keeps are its own: a run kept on one thread is
    // found on another through the pool (the same copy), and a limit set on
    // one thread is heeded on the other.
    LimitGuard guard;
    const std::vector<quint8> bytes = run(48, 11);
    RowBytePoolCache here;
    const quint8 *kept = here.Intern(bytes.data(), 48);
    ASSERT_NE(kept, nullptr);
    const quint8 *there = nullptr;
    std::thread([&] {
        RowBytePoolCache cache;
        there = cache.Intern(bytes.data(), 48);
    }).join();
    EXPECT_EQ(there, kept);
    std::thread([] { RowBytePool::Instance().SetLimit(0); }).join();
    EXPECT_EQ(here.Intern(bytes.data(), 48), nullptr);
}

TEST(RowBytePool, RowsReferToTheKeptCopy)
{
    LimitGuard guard;
    RowBytePoolCache cache;
    const std::vector<quint8> bytes = run(300, 9);
    const QByteArray expected(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));

    PARowStore store;
    PAReportRecord rec;
    quint8 *own4 = SetPooledCompact(rec.cells, &kBytesLayout, 1 | (quint64(0xABCD) << 8), bytes.data(), 300, cache);
    ASSERT_NE(own4, nullptr);
    EXPECT_EQ(PAGetLE<quint32>(own4, 0), 0u);
    PASetLE<quint32>(own4, 0, 0xCAFE1234u);
    EXPECT_EQ(rec.cells.Layout(), &kBytesLayout);
    EXPECT_EQ(rec.cells.Fields(), 1 | (quint64(0xABCD) << 8));
    EXPECT_LE(rec.cells.ByteCount(), PACells::InlineBytes);
    EXPECT_EQ(rec.cells.At(0).toByteArray(), expected);
    // The copies a store and a page make read the same bytes.
    store.Append(rec);
    PAReportRecord copy = *store.At(0);
    EXPECT_EQ(store.At(0)->cells.At(0).toByteArray(), expected);
    EXPECT_EQ(copy.cells.At(0).toByteArray(), expected);
    EXPECT_EQ(PAGetLE<quint32>(pa::modules::common::PooledRowOwnBytes(copy.cells), 0), 0xCAFE1234u);

    // A row of its own bytes reads them as before.
    PAReportRecord own;
    std::memcpy(own.cells.SetCompact(&kBytesLayout, 0, 300), bytes.data(), 300);
    EXPECT_EQ(own.cells.At(0).toByteArray(), expected);

    // With the pool off the row is left as it was.
    RowBytePool::Instance().SetLimit(0);
    RowBytePoolCache cold;
    PAReportRecord plain;
    EXPECT_FALSE(SetPooledCompact(plain.cells, &kBytesLayout, 1, bytes.data(), 300, cold));
    EXPECT_EQ(plain.cells.LayoutIndex(), 0);
}

TEST(RowBytePool, ThreadsFindTheSameCopies)
{
    constexpr int kThreads = 4, kRuns = 500;
    std::vector<std::vector<const quint8 *>> found(kThreads, std::vector<const quint8 *>(kRuns));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &found] {
            RowBytePoolCache cache;
            for (int k = 0; k < kRuns; ++k) {
                const int i = (t % 2) ? kRuns - 1 - k : k;   // half of them from the other end
                const std::vector<quint8> bytes = run(20 + quint32(i % 50), quint8(i));
                found[size_t(t)][size_t(i)] = cache.Intern(bytes.data(), quint32(bytes.size()));
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_NE(found[0][size_t(i)], nullptr);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(found[size_t(t)][size_t(i)], found[0][size_t(i)]) << i;
    }
}

TEST(RowBytePool, RunsAreFoundAgainAfterTheIndexGrew)
{
    // Far more runs than the index starts with room for: each is kept once,
    // and found again by a decoder that never met it (through the pool).
    constexpr int kRuns = 20000;
    RowBytePoolCache first, later;
    std::vector<const quint8 *> kept(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        std::vector<quint8> bytes = run(16 + quint32(i % 7), quint8(i));
        std::memcpy(bytes.data(), &i, sizeof i);
        kept[size_t(i)] = first.Intern(bytes.data(), quint32(bytes.size()));
        ASSERT_NE(kept[size_t(i)], nullptr) << i;
    }
    for (int i = kRuns - 1; i >= 0; --i) {
        std::vector<quint8> bytes = run(16 + quint32(i % 7), quint8(i));
        std::memcpy(bytes.data(), &i, sizeof i);
        ASSERT_EQ(later.Intern(bytes.data(), quint32(bytes.size())), kept[size_t(i)]) << i;
        ASSERT_EQ(std::vector<quint8>(kept[size_t(i)], kept[size_t(i)] + bytes.size()), bytes) << i;
    }
}

TEST(RowBytePool, ThreadsTakeAndFindRunsWhileTheIndexGrows)
{
    // Every thread takes the same runs in its own order, most of them new to
    // the pool, while the others look them up: one copy each all the same.
    constexpr int kThreads = 4, kRuns = 6000;
    std::vector<std::vector<const quint8 *>> found(kThreads, std::vector<const quint8 *>(kRuns));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &found] {
            RowBytePoolCache cache;
            for (int k = 0; k < kRuns; ++k) {
                const int i = (t % 2) ? kRuns - 1 - k : (k * 7 + t) % kRuns;
                std::vector<quint8> bytes = run(24, quint8(i));
                const int key = 0x51000000 + i;
                std::memcpy(bytes.data(), &key, sizeof key);
                found[size_t(t)][size_t(i)] = cache.Intern(bytes.data(), quint32(bytes.size()));
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int i = 0; i < kRuns; ++i) {
        ASSERT_NE(found[0][size_t(i)], nullptr) << i;
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(found[size_t(t)][size_t(i)], found[0][size_t(i)]) << i;
    }
}

TEST(RowBytePool, AFullPoolTakesNothingNewUntilItsLimitIsSetAgain)
{
    LimitGuard guard;
    RowBytePool &pool = RowBytePool::Instance();
    RowBytePoolCache cache;
    const std::vector<quint8> big = run(2000, 4), small = run(20, 5);
    // Room for the small run but not for the big one: once the big one found
    // no room, the small one is not taken either, nor asked for again.
    pool.SetLimit(pool.Used() + 200);
    EXPECT_EQ(cache.Intern(big.data(), 2000), nullptr);
    EXPECT_EQ(cache.Intern(small.data(), 20), nullptr);
    EXPECT_EQ(cache.Intern(big.data(), 2000), nullptr);
    // A new limit: the same cache asks again, and the pool keeps both.
    pool.SetLimit(guard.limit);
    const quint8 *keptBig = cache.Intern(big.data(), 2000);
    const quint8 *keptSmall = cache.Intern(small.data(), 20);
    ASSERT_NE(keptBig, nullptr);
    ASSERT_NE(keptSmall, nullptr);
    EXPECT_EQ(std::vector<quint8>(keptBig, keptBig + 2000), big);
    EXPECT_EQ(std::vector<quint8>(keptSmall, keptSmall + 20), small);
    // Switched off and on again: what is kept is found again.
    pool.SetLimit(0);
    RowBytePoolCache off;
    EXPECT_EQ(off.Intern(small.data(), 20), nullptr);
    pool.SetLimit(guard.limit);
    EXPECT_EQ(off.Intern(small.data(), 20), keptSmall);
}
