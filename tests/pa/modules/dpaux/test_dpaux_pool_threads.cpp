// The pool of DP AUX row strings on threads: readers take the strings of
// references a writer hands them while it keeps interning, across new
// blocks of the pool.

#include "pa/modules/dpaux/DpAuxRowPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace pa::modules::dpaux;

// One writer thread interns 5,000 distinct strings through its own cache and publishes each index
// with its reference in a list guarded by a mutex. Three readers copy what is new in that list and
// compare the pool's bytes with the text rebuilt from the index, while the writer goes on
// interning.
TEST(DpAuxRowPoolThreads, ReadersSeeWhatTheWriterInterned)
{
    // 5,000 strings of 300 bytes: more than one block of the pool.
    constexpr int kStrings = 5000;
    auto text = [](int i) {
        std::string s(300, char('a' + i % 26));
        // The index overwrites the first bytes, because the fill letter alone repeats after 26
        // strings and the pool would then share references.
        std::memcpy(&s[0], &i, sizeof i);
        s += "pool-thread-test";
        return s;
    };
    std::mutex mutex;
    std::vector<std::pair<int, quint32>> handed;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        DpAuxRowPoolCache cache;
        for (int i = 0; i < kStrings; ++i) {
            const std::string s = text(i);
            const quint32 ref = cache.intern(reinterpret_cast<const quint8 *>(s.data()), quint32(s.size()));
            std::lock_guard<std::mutex> lock(mutex);
            handed.push_back({i, ref});
        }
        done = true;
    });
    std::atomic<int> bad{0}, checked{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < 3; ++k)
        readers.emplace_back([&] {
            size_t seen = 0;
            for (;;) {
                // Read before the list is copied: if the flag was already set, an empty batch
                // proves nothing is left. Read afterwards, it could miss strings pushed in
                // between.
                const bool last = done.load();
                std::vector<std::pair<int, quint32>> batch;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Copied under the lock since push_back may move the list; the pool itself is
                    // then read without it.
                    batch.assign(handed.begin() + long(seen), handed.end());
                }
                seen += batch.size();
                for (const auto &h : batch) {
                    quint32 n = 0;
                    const quint8 *p = DpAuxRowPool::instance().bytes(h.second, n);
                    if (h.second == 0 || std::string(reinterpret_cast<const char *>(p), n) != text(h.first))
                        ++bad;
                    ++checked;
                }
                if (last && batch.empty())
                    break;
            }
        });
    writer.join();
    for (std::thread &t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(checked.load(), 3 * kStrings);
}
