// Summary levels, pixel map and column computation against brute force on
// stores large enough to use every level.

#include "la/waveform/LaColumns.h"
#include "la/waveform/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"
#include "WaveformTestStore.h"

#include <gtest/gtest.h>

#include <QReadWriteLock>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

using namespace wftest;

namespace {

qint64 bruteNextChange(const Samples &x, qint64 from, qint64 to, quint16 mask, quint16 ref)
{
    for (qint64 i = from; i < to; ++i)
        if ((x.s[size_t(i)] ^ ref) & mask)
            return i;
    return -1;
}

qint64 brutePrevChange(const Samples &x, qint64 from, qint64 to, quint16 mask, quint16 ref)
{
    for (qint64 i = to - 1; i >= from; --i)
        if ((x.s[size_t(i)] ^ ref) & mask)
            return i;
    return -1;
}

qint64 bruteCount(const Samples &x, qint64 first, qint64 last, int c)
{
    qint64 n = 0;
    for (qint64 i = first + 1; i <= last; ++i)
        n += ((x.s[size_t(i)] ^ x.s[size_t(i - 1)]) >> c) & 1;
    return n;
}

const quint8 *bytes(const quint16 &v) { return reinterpret_cast<const quint8 *>(&v); }

} // namespace

TEST(LaSummaryLevels, RangeQueriesAgreeWithBruteForce)
{
    const Samples x = randomSamples(300000, 11);
    WFM_LIST w;
    fillStore(w, x);
    LaSummaryLevels lv;
    lv.sync(w);
    ASSERT_EQ(lv.count(), 300000);
    std::mt19937_64 rng(3);
    const qint64 n = qint64(x.s.size());
    for (int k = 0; k < 400; ++k) {
        // Ranges of every size: a few samples up to the whole store.
        const qint64 len = qint64(rng() % (k < 200 ? 3000 : quint64(n)));
        const qint64 a = qint64(rng() % quint64(n - len));
        const qint64 b = a + len + 1;
        quint16 o, an, bo, ba;
        lv.rangeMasks(w, a, b, reinterpret_cast<quint8 *>(&o), reinterpret_cast<quint8 *>(&an));
        bruteMasks(x, a, b, &bo, &ba);
        ASSERT_EQ(o, bo) << a << ".." << b;
        ASSERT_EQ(an, ba) << a << ".." << b;
        for (int c : {0, 3, 13}) {
            const quint16 m = quint16(1u << c);
            const quint16 ref = x.s[size_t(a)];
            EXPECT_EQ(lv.findNextChange(w, a, b, bytes(m), bytes(ref)), bruteNextChange(x, a, b, m, ref)) << c;
            const quint16 ref2 = x.s[size_t(b - 1)];
            EXPECT_EQ(lv.findPrevChange(w, a, b, bytes(m), bytes(ref2)), brutePrevChange(x, a, b, m, ref2)) << c;
            EXPECT_EQ(lv.countChanges(w, a, b - 1, c), bruteCount(x, a, b - 1, c)) << c << " " << a << ".." << b;
        }
        const quint16 bus = 0x0F00, ref = x.s[size_t(a)];
        EXPECT_EQ(lv.findNextChange(w, a, b, bytes(bus), bytes(ref)), bruteNextChange(x, a, b, bus, ref));
        // Time search through the node start times, on and between samples.
        for (quint64 t : {x.t[size_t(a)], x.t[size_t(a)] + 1, x.t[size_t(b - 1)] - 1, quint64(0), ~quint64(0)})
            ASSERT_EQ(lv.lowerBound(w, a, b - 1, t), LaTime::lowerBound(w, a, b - 1, t)) << a << ".." << b << " " << t;
    }
}

// A live store: appended in pieces and trimmed from its head by amounts that
// are no multiple of any node size; the summary follows without being told.
TEST(LaSummaryLevels, FollowsAppendsAndHeadTrimsOfALiveStore)
{
    const Samples all = randomSamples(200000, 5);
    WFM_LIST w;
    w.resetToRam();
    LaSummaryLevels lv;
    std::mt19937_64 rng(9);
    size_t appended = 0, trimmed = 0;
    while (appended < all.s.size()) {
        const size_t k = std::min<size_t>(all.s.size() - appended, 1000 + rng() % 9000);
        std::vector<quint8> d(k * 2);
        for (size_t i = 0; i < k; ++i) {
            d[i * 2] = quint8(all.s[appended + i]);
            d[i * 2 + 1] = quint8(all.s[appended + i] >> 8);
        }
        w.appendEntries(&all.t[appended], d.data(), qint64(k));
        appended += k;
        if (appended - trimmed > 60000) {
            const size_t drop = 3000 + rng() % 7000;
            w.RemoveItemFromHead(drop, 0);
            trimmed += drop;
            if (rng() % 2)
                lv.trimFront(qint64(drop));   // told or not, the result is the same
        }
        lv.sync(w);
        ASSERT_EQ(lv.count(), w.count());
        // Check a few ranges in store indices.
        for (int q = 0; q < 20; ++q) {
            const qint64 n = w.count();
            const qint64 a = qint64(rng() % quint64(n - 1));
            const qint64 b = a + 1 + qint64(rng() % quint64(n - a));
            quint16 o, an, bo, ba;
            lv.rangeMasks(w, a, b, reinterpret_cast<quint8 *>(&o), reinterpret_cast<quint8 *>(&an));
            Samples view;
            bruteMasks(all, a + qint64(trimmed), b + qint64(trimmed), &bo, &ba);
            ASSERT_EQ(o, bo);
            ASSERT_EQ(an, ba);
            ASSERT_EQ(lv.countChanges(w, a, b - 1, 0), bruteCount(all, a + qint64(trimmed), b - 1 + qint64(trimmed), 0));
            const quint64 t = all.t[size_t(a) + trimmed] + 1;
            ASSERT_EQ(lv.lowerBound(w, 0, n - 1, t), LaTime::lowerBound(w, 0, n - 1, t));
        }
    }
}

TEST(LaSummaryLevels, AStoreThatKeepsTrimmingItsHeadKeepsASummaryOfItsOwnSize)
{
    // A live store at its limit: 300,000 samples kept while 2,000,000 pass
    // through. The nodes of the trimmed samples are dropped from time to time
    // (the summary does not grow with what has passed), and every query still
    // agrees with the samples, before and after each drop.
    const Samples all = randomSamples(2000000, 11);
    WFM_LIST w;
    w.resetToRam();
    LaSummaryLevels lv;
    std::mt19937_64 rng(4);
    size_t appended = 0, trimmed = 0;
    qint64 heldAtLimit = 0, heldMax = 0;
    int checks = 0;
    while (appended < all.s.size()) {
        const size_t k = std::min<size_t>(all.s.size() - appended, 5000 + rng() % 20000);
        std::vector<quint8> d(k * 2);
        for (size_t i = 0; i < k; ++i) {
            d[i * 2] = quint8(all.s[appended + i]);
            d[i * 2 + 1] = quint8(all.s[appended + i] >> 8);
        }
        w.appendEntries(&all.t[appended], d.data(), qint64(k));
        appended += k;
        if (appended - trimmed > 300000) {
            const size_t drop = appended - trimmed - 300000;
            w.RemoveItemFromHead(drop, 0);
            trimmed += drop;
            lv.trimFront(qint64(drop));
        }
        lv.sync(w);
        ASSERT_EQ(lv.count(), w.count());
        // Once twice the store has passed through, the summary holds what it
        // holds then, give or take the trimmed head it drops from time to time.
        if (trimmed > 600000 && !heldAtLimit)
            heldAtLimit = lv.bytesHeld();
        if (heldAtLimit)
            heldMax = std::max(heldMax, lv.bytesHeld());
        if (rng() % 4)
            continue;
        const qint64 n = w.count();
        for (int q = 0; q < 10; ++q, ++checks) {
            const qint64 a = qint64(rng() % quint64(n - 1));
            const qint64 b = a + 1 + qint64(rng() % quint64(n - a));
            const qint64 ga = a + qint64(trimmed), gb = b + qint64(trimmed);
            quint16 o, an, bo, ba;
            lv.rangeMasks(w, a, b, reinterpret_cast<quint8 *>(&o), reinterpret_cast<quint8 *>(&an));
            bruteMasks(all, ga, gb, &bo, &ba);
            ASSERT_EQ(o, bo);
            ASSERT_EQ(an, ba);
            const int c = int(rng() % 16);
            ASSERT_EQ(lv.countChanges(w, a, b - 1, c), bruteCount(all, ga, gb - 1, c));
            const quint16 mask = quint16(1u << c), ref = all.s[size_t(ga)];
            const qint64 next = lv.findNextChange(w, a, b, bytes(mask), bytes(ref));
            const qint64 bn = bruteNextChange(all, ga, gb, mask, ref);
            ASSERT_EQ(next, bn < 0 ? -1 : bn - qint64(trimmed));
            const qint64 prev = lv.findPrevChange(w, a, b, bytes(mask), bytes(ref));
            const qint64 bp = brutePrevChange(all, ga, gb, mask, ref);
            ASSERT_EQ(prev, bp < 0 ? -1 : bp - qint64(trimmed));
            const quint64 t = all.t[size_t(ga)] + 1;
            ASSERT_EQ(lv.lowerBound(w, 0, n - 1, t), LaTime::lowerBound(w, 0, n - 1, t));
        }
    }
    EXPECT_GT(checks, 100);
    EXPECT_GT(heldAtLimit, 0);
    EXPECT_LE(heldMax, heldAtLimit * 11 / 10);
}

TEST(LaSummaryLevels, ClearedAndRefilledStoreIsSummarisedAgain)
{
    WFM_LIST w;
    LaSummaryLevels lv;
    fillStore(w, randomSamples(5000, 1));
    lv.sync(w);
    const Samples other = randomSamples(4000, 2);
    fillStore(w, other);   // fewer samples: rebuilt without being told
    lv.sync(w);
    quint16 o, a, bo, ba;
    lv.rangeMasks(w, 0, 4000, reinterpret_cast<quint8 *>(&o), reinterpret_cast<quint8 *>(&a));
    bruteMasks(other, 0, 4000, &bo, &ba);
    EXPECT_EQ(o, bo);
    EXPECT_EQ(a, ba);
    w.clearEntries();
    lv.sync(w);
    EXPECT_EQ(lv.count(), 0);
}

// The pixel map: entry x is the sample in effect at the column's left edge,
// the last sample past the data end, and the final entry the count.
TEST(LaTimeScale, PixelMapOfAKnownStore)
{
    Samples x;
    for (int i = 0; i < 10; ++i)
        x.add(quint64(i) * 1000, quint16(i));   // samples at 0, 1000, ..., 9000 ps
    WFM_LIST w;
    fillStore(w, x);
    LaTimeScale s;
    s.setWaveformRect(0, 19);                  // 20 columns
    s.setSpan(20000);                          // 1000 ps per column, data ends at column 9
    s.setViewStart(500);
    s.update(w);
    ASSERT_TRUE(s.hasMap());
    const std::vector<qint64> &m = s.pixelMap();
    ASSERT_EQ(m.size(), 21u);
    const qint64 want[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10};
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ(m[size_t(i)], want[i]) << i;
    EXPECT_EQ(s.firstVisible(), 0);
    EXPECT_EQ(s.lastVisible(), 9);
    EXPECT_EQ(s.dataEnd(), 9000u);
    // The view start is clamped to the data: before the first sample, after the last.
    s.setViewStart(100000);
    s.update(w);
    EXPECT_EQ(s.viewStart(), 0u);   // first + span > last: back to the first sample
    // An empty store: no map, nothing visible, no data end.
    WFM_LIST empty;
    empty.resetToRam();
    s.update(empty);
    EXPECT_FALSE(s.hasMap());
    EXPECT_EQ(s.firstVisible(), 0);
    EXPECT_EQ(s.lastVisible(), 0);
    EXPECT_EQ(s.dataEnd(), 0u);
}

// The columns computed through the summary equal what the store says, at the
// whole capture, 25,000, 5,000 and 1 sample per column; a one-sample glitch
// shows as a column with both levels at every zoom.
TEST(LaColumnData, ColumnsEqualTheStoreAtEveryZoomWithGlitches)
{
    const Samples x = randomSamples(400000, 17, 50, 20011);
    WFM_LIST w;
    fillStore(w, x);
    LaSummaryLevels lv;
    lv.sync(w);
    const qint64 n = qint64(x.s.size());
    const quint64 first = x.t.front(), last = x.t.back();
    const double avgStep = double(last - first) / double(n - 1);
    struct Zoom { const char *name; double samplesPerColumn; };
    const Zoom zooms[] = {{"whole", double(n) / 1000.0}, {"25000", 25000}, {"5000", 5000}, {"1", 0.3}};
    for (const Zoom &z : zooms) {
        LaTimeScale s;
        s.setWaveformRect(10, 1009);   // 1000 columns
        const quint64 span = std::string(z.name) == "whole" ? last - first + 1
                                                            : quint64(z.samplesPerColumn * avgStep * 1000.0);
        s.setSpan(span);
        // Start the view on a glitch so that one lies in view at every zoom.
        const size_t glitch = 20011 * 5 + 20011 / 2;
        ASSERT_TRUE(x.s[glitch] & (1u << 13));
        const quint64 st = std::string(z.name) == "whole" ? first : x.t[glitch] - span / 3;
        s.setViewStart(st);
        s.update(w);
        ASSERT_TRUE(s.hasMap());
        // The same map through the summary's node times.
        LaTimeScale fast = s;
        fast.setForce();
        fast.update(w, &lv);
        ASSERT_EQ(fast.pixelMap(), s.pixelMap()) << z.name;
        ASSERT_EQ(fast.firstVisible(), s.firstVisible());
        ASSERT_EQ(fast.lastVisible(), s.lastVisible());
        LaColumnData cols;
        cols.compute(w, lv, s.pixelMap());
        const std::vector<qint64> &m = s.pixelMap();
        bool glitchSeen = false;
        std::vector<LaLevelColumn> ch13;
        cols.channelColumns(13, ch13);
        const qint32 bus[4] = {8, 9, 10, 11};
        std::vector<LaBusColumn> busCols;
        cols.busColumns(bus, 4, busCols);
        ASSERT_GT(cols.drawnColumns(), 0) << z.name;
        for (int c = 0; c < cols.drawnColumns(); ++c) {
            const qint64 a = m[size_t(c)], b = std::max(m[size_t(c) + 1], a + 1);
            quint16 bo, ba;
            bruteMasks(x, a, b, &bo, &ba);
            for (int ch : {0, 3, 13}) {
                const LaLevelColumn l = cols.level(c, ch);
                ASSERT_EQ(l.start, (x.s[size_t(a)] >> ch) & 1) << z.name << " col " << c;
                ASSERT_EQ(l.end, (x.s[size_t(b - 1)] >> ch) & 1) << z.name << " col " << c;
                ASSERT_EQ(l.dense, (((bo ^ ba) >> ch) & 1) != 0) << z.name << " col " << c << " ch " << ch;
            }
            if (a <= qint64(glitch) && qint64(glitch) < b) {
                glitchSeen = true;
                // The glitch is a change inside the column, or (one sample per
                // column or less) its own high column.
                EXPECT_TRUE(ch13[size_t(c)].dense || ch13[size_t(c)].start == 1) << z.name;
            }
            ASSERT_EQ(busCols[size_t(c)].start, quint64((x.s[size_t(a)] >> 8) & 0xF)) << z.name;
            ASSERT_EQ(busCols[size_t(c)].dense, ((bo ^ ba) & 0x0F00) != 0) << z.name;
        }
        EXPECT_TRUE(glitchSeen) << z.name;
    }
}

TEST(LaColumnData, BusValuesFollowTheListedChannelOrder)
{
    const quint16 sample = 0x0A05;   // channels 0, 2, 9, 11 high
    const quint8 *p = reinterpret_cast<const quint8 *>(&sample);
    const qint32 lsbFirst[4] = {8, 9, 10, 11};
    const qint32 swapped[4] = {11, 10, 9, 8};
    const qint32 mixed[3] = {0, 2, 40};   // 40 lies outside a 16-bit sample: reads 0
    EXPECT_EQ(laBusValue(p, 2, lsbFirst, 4), 0xAu);
    EXPECT_EQ(laBusValue(p, 2, swapped, 4), 0x5u);
    EXPECT_EQ(laBusValue(p, 2, mixed, 3), 0x3u);
    quint8 mask[2];
    laChannelMask(mixed, 3, 2, mask);
    EXPECT_EQ(mask[0], 0x05);
    EXPECT_EQ(mask[1], 0x00);
}

// Bus and channel columns of 16- and 32-bit stores against the sample bytes:
// buses whose channels lie next to each other (inside a byte, across a byte
// boundary, the whole width), out of order or reaching past the width, and
// every channel's columns against the per-column reading.
TEST(LaColumnData, BusAndChannelColumnsEqualTheSampleBytes)
{
    struct Bus {
        const char *name;
        std::vector<qint32> channels;
    };
    const Bus buses[] = {
        {"inside a byte", {1, 2, 3}},
        {"across a byte", {6, 7, 8, 9}},
        {"whole 16 bits", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"upper bytes of 32", {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}},
        {"out of order", {9, 8, 7, 6}},
        {"past the width", {14, 15, 16, 17}},
    };
    for (int bytes : {2, 4}) {
        SCOPED_TRACE(bytes);
        WFM_LIST w;
        w.u16SampleBits = quint16(bytes * 8);
        w.u16SampleBytes = quint16(bytes);
        w.resetToRam();
        std::mt19937 rng(7);
        const qint64 n = 5000;
        std::vector<quint64> t(static_cast<size_t>(n));
        std::vector<quint8> d(static_cast<size_t>(n * bytes));
        for (qint64 i = 0; i < n; ++i) {
            t[size_t(i)] = quint64(i) * 10 + 1;
            for (int b = 0; b < bytes; ++b)
                d[size_t(i) * size_t(bytes) + size_t(b)] = quint8(rng());
        }
        w.appendEntries(t.data(), d.data(), n);
        LaSummaryLevels lv;
        lv.sync(w);
        std::vector<qint64> map;
        for (qint64 i = 0; i <= n; i += 7)
            map.push_back(i);
        LaColumnData cols;
        cols.compute(w, lv, map);
        ASSERT_GT(cols.drawnColumns(), 100);
        for (const Bus &bus : buses) {
            SCOPED_TRACE(bus.name);
            const int k = int(bus.channels.size());
            std::vector<LaBusColumn> got;
            cols.busColumns(bus.channels.data(), k, got);
            ASSERT_EQ(int(got.size()), cols.drawnColumns());
            for (int x = 0; x < cols.drawnColumns(); ++x) {
                ASSERT_EQ(got[size_t(x)].start, laBusValue(cols.startBytes(x), bytes, bus.channels.data(), k)) << x;
                ASSERT_EQ(got[size_t(x)].end, laBusValue(cols.endBytes(x), bytes, bus.channels.data(), k)) << x;
            }
        }
        for (int c = -1; c <= bytes * 8; ++c) {
            std::vector<LaLevelColumn> got;
            cols.channelColumns(c, got);
            for (int x = 0; x < cols.drawnColumns(); ++x) {
                const LaLevelColumn want = cols.level(x, c);
                ASSERT_EQ(got[size_t(x)].start, want.start) << c << " " << x;
                ASSERT_EQ(got[size_t(x)].end, want.end) << c << " " << x;
                ASSERT_EQ(got[size_t(x)].dense, want.dense) << c << " " << x;
            }
        }
        // The masks of a column equal those of its samples, read one by one.
        for (int x = 0; x < cols.drawnColumns(); x += 13) {
            std::vector<quint8> o(size_t(bytes), 0), a(size_t(bytes), 0xFF);
            for (qint64 i = map[size_t(x)]; i < std::max(map[size_t(x) + 1], map[size_t(x)] + 1); ++i)
                for (int b = 0; b < bytes; ++b) {
                    o[size_t(b)] |= d[size_t(i) * size_t(bytes) + size_t(b)];
                    a[size_t(b)] &= d[size_t(i) * size_t(bytes) + size_t(b)];
                }
            ASSERT_EQ(0, std::memcmp(cols.orBytes(x), o.data(), size_t(bytes))) << x;
            ASSERT_EQ(0, std::memcmp(cols.andBytes(x), a.data(), size_t(bytes))) << x;
        }
    }
}

// Live streaming: a worker appends to the store and trims its head under the
// write lock while the GUI side syncs the summary and a search thread queries
// it, both under the read lock. Every answer matches the samples.
TEST(LaSummaryLevels, SyncAndQueriesRunBesideALiveWriter)
{
    const Samples all = randomSamples(120000, 31);
    WFM_LIST w;
    w.resetToRam();
    LaSummaryLevels lv;
    std::atomic<bool> done{false};
    std::atomic<qint64> trimmedTotal{0};
    std::thread writer([&]() {
        size_t at = 0;
        while (at < all.s.size()) {
            const size_t k = std::min<size_t>(all.s.size() - at, 3000);
            std::vector<quint8> d(k * 2);
            for (size_t i = 0; i < k; ++i) {
                d[i * 2] = quint8(all.s[at + i]);
                d[i * 2 + 1] = quint8(all.s[at + i] >> 8);
            }
            {
                QWriteLocker lock(&w.rwLock);
                w.appendEntries(&all.t[at], d.data(), qint64(k));
                if (w.count() > 40000) {
                    w.pTimeList->RemoveFromHead(5000);
                    w.pDataList->RemoveFromHead(10000);
                    trimmedTotal += 5000;
                }
            }
            at += k;
            std::this_thread::yield();
        }
        done = true;
    });
    std::atomic<int> bad{0};
    std::thread searcher([&]() {
        while (!done) {
            QReadLocker lock(&w.rwLock);
            const qint64 n = w.count();
            if (n < 2)
                continue;
            const qint64 trimmed = trimmedTotal;
            quint16 ref;
            w.readSample(0, &ref);
            const quint16 m = 0x0008;
            const qint64 j = lv.findNextChange(w, 1, n, bytes(m), bytes(ref));
            const qint64 want = bruteNextChange(all, trimmed + 1, trimmed + n, m, ref);
            if ((want < 0 ? -1 : want - trimmed) != j)
                ++bad;
        }
    });
    while (!done) {
        QReadLocker lock(&w.rwLock);
        lv.sync(w);
        const qint64 n = w.count();
        if (n > 1) {
            const qint64 trimmed = trimmedTotal;
            quint16 o, a, bo, ba;
            lv.rangeMasks(w, 0, n, reinterpret_cast<quint8 *>(&o), reinterpret_cast<quint8 *>(&a));
            bruteMasks(all, trimmed, trimmed + n, &bo, &ba);
            if (o != bo || a != ba)
                ++bad;
        }
    }
    writer.join();
    searcher.join();
    EXPECT_EQ(bad.load(), 0);
}
