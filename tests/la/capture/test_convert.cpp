#include "la/capture/LaConvertWfmThread.h"
#include "la/store/WfmList.h"

#include <gtest/gtest.h>

#include <QReadLocker>

#include <algorithm>
#include <thread>
#include <atomic>

#include <limits>
#include <random>
#include <vector>

namespace {

// Builds a capture buffer frame by frame in a layout.
struct Frames {
    const LaFrameLayout &l;
    std::vector<uchar> bytes;
    explicit Frames(const LaFrameLayout &layout) : l(layout) {}
    quint64 offset() const { return bytes.size(); }
    Frames &word(quint64 w)
    {
        const size_t at = bytes.size();
        bytes.resize(at + size_t(l.frameBytes()));
        laWriteFrameWord(bytes.data() + at, l.frameBytes(), w);
        return *this;
    }
    Frames &tr(quint32 state, quint64 delta) { return word(laEncodeTransition(l, state, delta)); }
    Frames &ext(quint64 ticks) { return word(laEncodeExtension(l, ticks)); }
    Frames &full(quint64 ticks) { return word(laEncodeExtension(l, ticks, true)); }
};

const LaFrameLayout &plain() { return *laFrameLayoutForMode(kLaModePlain); }

struct Entry {
    quint64 t;
    quint16 s;
    bool operator==(const Entry &o) const { return t == o.t && s == o.s; }
};
std::ostream &operator<<(std::ostream &os, const Entry &e) { return os << "(" << e.t << "," << e.s << ")"; }

std::vector<Entry> entries(const WFM_LIST &w)
{
    std::vector<Entry> out;
    for (qint64 i = 0; i < w.count(); ++i) {
        quint16 v = 0;
        w.readSample(i, &v);
        out.push_back({w.timeAt(i), v});
    }
    return out;
}

struct Conversion {
    WFM_LIST w;
    LaConvertResult res;
    int parts = 0;
    Conversion() { w.resetToRam(); }
    void convert(const Frames &f, quint64 start = 0, quint64 end = 0, quint64 trig = ~quint64(0),
                 qint64 rate = 100000000, bool stopAtFull = true, qint64 size = -1)
    {
        LaConvertJob job;
        job.store = &w;
        job.layout = &f.l;
        job.buffer = f.bytes.data();
        job.startOffset = start;
        job.endOffset = end ? end : f.bytes.size();
        job.trigOffset = trig;
        job.bufferSize = size >= 0 ? size : qint64(f.bytes.size());
        job.sampleRate = rate;
        job.stopAtMemoryFull = stopAtFull;
        job.parts = parts;
        res = laConvertCaptureBuffer(job);
    }
};

} // namespace

TEST(LaFrameLayout, ModesMapToTheirRows)
{
    EXPECT_EQ(laFrameLayoutForMode(kLaModePlain)->frameBits, 32);
    EXPECT_EQ(laFrameLayoutForMode(201)->frameBits, 16);
    EXPECT_EQ(laFrameLayoutForMode(125)->mode, 100u);
    EXPECT_EQ(laFrameLayoutForMode(0x1100514)->mode, 100u);
    EXPECT_EQ(laFrameLayoutForMode(127), nullptr);
    EXPECT_EQ(laPicosecondsPerSample(3000000000LL), 333u);
    EXPECT_EQ(laPicosecondsPerSample(0), 0u);
}

TEST(LaConvert, TransitionsBecomeRunLengthEntries)
{
    // 100 MHz: 10,000 ps per sample.
    struct Case {
        const char *name;
        std::function<void(Frames &)> build;
        std::vector<Entry> want;
    };
    const std::vector<Case> cases = {
        {"first delta is the time origin", [](Frames &f) { f.tr(1, 1000).tr(2, 5); }, {{0, 1}, {50000, 2}, }},
        {"delta 0 keeps only the second state", [](Frames &f) { f.tr(1, 3).tr(2, 0).tr(3, 4); }, {{0, 2}, {40000, 3}}},
        {"same state stores nothing but advances", [](Frames &f) { f.tr(1, 0).tr(1, 7).tr(2, 1); }, {{0, 1}, {80000, 2}}},
        {"away and back at one instant leaves no entry",
         [](Frames &f) { f.tr(1, 0).tr(2, 5).tr(1, 0).ext(10); }, {{0, 1}, {150000, 1}}},
        {"time extension and no-data frames", [](Frames &f) { f.tr(5, 0).word(0).ext(1000).tr(6, 2); },
         {{0, 5}, {10020000, 6}}},
    };
    for (const Case &c : cases) {
        Frames f(plain());
        c.build(f);
        Conversion r;
        r.convert(f);
        EXPECT_EQ(entries(r.w), c.want) << c.name;
    }
}

TEST(LaConvert, ClosingEntryCarriesTheLastStateToTheEnd)
{
    Frames f(plain());
    f.tr(1, 0).tr(2, 3).ext(100);
    Conversion r;
    r.convert(f);
    EXPECT_EQ(entries(r.w), (std::vector<Entry>{{0, 1}, {30000, 2}, {1030000, 2}}));
}

TEST(LaConvert, WrappedRingIsReadFromStartToEndThenFromZero)
{
    // Frames 0..3 at offsets 0x0..0xC hold the newest data, frames from 0x10 the oldest.
    Frames f(plain());
    f.tr(3, 1).tr(4, 1).ext(0).ext(0);   // 0x00..0x0C
    f.tr(1, 0).tr(2, 1);                  // 0x10, 0x14
    Conversion r;
    r.convert(f, 0x10, 0x08);
    EXPECT_EQ(entries(r.w), (std::vector<Entry>{{0, 1}, {10000, 2}, {20000, 3}, {30000, 4}}));
}

TEST(LaConvert, OffsetsFromTheDriverAreNotTrusted)
{
    Frames f(plain());
    f.tr(1, 0).tr(2, 1);
    f.bytes.push_back(0x55);   // a partial frame at the end
    f.bytes.push_back(0x55);
    f.bytes.shrink_to_fit();   // the sanitizer sees any read past the last byte
    Conversion r;
    // End beyond the buffer, start not on a frame of the buffer: no read past the end.
    r.convert(f, 0, 1 << 30);
    EXPECT_EQ(entries(r.w), (std::vector<Entry>{{0, 1}, {10000, 2}}));
    Conversion r2;
    r2.convert(f, 1u << 31, 4);   // start far beyond the buffer (wrapped): only 0..4 is read
    EXPECT_EQ(entries(r2.w), (std::vector<Entry>{{0, 1}}));
    Conversion r3;
    r3.convert(f, 0, 0, ~quint64(0), 100000000, true, 0);   // no buffer: nothing, no crash
    EXPECT_FALSE(r3.res.converted);
    EXPECT_EQ(r3.w.count(), 0);
}

TEST(LaConvert, StartAndEndZeroMeanTheWholeBuffer)
{
    Frames f(plain());
    f.tr(1, 0).tr(2, 1).tr(3, 1);
    Conversion r;
    LaConvertJob job;
    job.store = &r.w;
    job.layout = &plain();
    job.buffer = f.bytes.data();
    job.bufferSize = qint64(f.bytes.size());
    job.sampleRate = 100000000;
    job.trigOffset = 4;
    r.res = laConvertCaptureBuffer(job);
    EXPECT_EQ(r.w.count(), 3);
    EXPECT_TRUE(r.res.trigFound);
    EXPECT_EQ(r.res.trigTime, 10000u);
}

TEST(LaConvert, TriggerOffsetThatNoFrameStartsAtIsNotFound)
{
    Frames f(plain());
    f.tr(1, 0).tr(2, 1);
    Conversion r;
    r.convert(f, 0, 0, 2);
    EXPECT_FALSE(r.res.trigFound);
    EXPECT_EQ(r.res.trigTime, 0u);
}

TEST(LaConvert, MemoryFullMarkerStopsOrIsCounted)
{
    Frames f(plain());
    f.tr(1, 0).tr(2, 2).full(3).tr(3, 1).full(1).ext(5);
    Conversion stopAt;
    stopAt.convert(f, 0, 0, ~quint64(0), 100000000, true);
    EXPECT_EQ(entries(stopAt.w), (std::vector<Entry>{{0, 1}, {20000, 2}}));   // no closing entry
    EXPECT_EQ(stopAt.res.markerCount, 1);
    EXPECT_EQ(stopAt.res.firstMarkerTime, 50000u);

    Conversion goOn;
    goOn.convert(f, 0, 0, ~quint64(0), 100000000, false);
    EXPECT_EQ(goOn.res.markerCount, 2);
    EXPECT_EQ(entries(goOn.w), (std::vector<Entry>{{0, 1}, {20000, 2}, {60000, 3}, {120000, 3}}));
}

TEST(LaConvert, SixteenBitFramesCarryFourChannels)
{
    const LaFrameLayout &l = *laFrameLayoutForMode(201);
    Frames f(l);
    f.tr(0xF, 0).tr(0x5, 200).word(laEncodeExtension(l, 8191));
    Conversion r;
    r.convert(f);
    EXPECT_EQ(entries(r.w), (std::vector<Entry>{{0, 0xF}, {2000000, 0x5}, {2000000 + 8191ull * 10000, 0x5}}));
    EXPECT_EQ(r.w.u16SampleBytes, 2);
}

TEST(LaConvert, ManyEntriesGoInBlocksAndStayOrdered)
{
    Frames f(plain());
    const int n = 200000;   // more than one internal batch
    for (int i = 0; i < n; ++i)
        f.tr(quint32(i & 0xFFFF) ^ 0x8000u, 1);
    Conversion r;
    r.convert(f);
    ASSERT_EQ(r.w.count(), n);
    for (qint64 i = 1; i < r.w.count(); ++i)
        ASSERT_LT(r.w.timeAt(i - 1), r.w.timeAt(i));
    EXPECT_EQ(r.w.i64LastTime, qint64(r.w.timeAt(n - 1)));
}

namespace {

// The conversion rules written plainly, frame by frame: a change of state is
// pending until a change at a later time; changes at one time leave the last
// state; a pending state equal to the one last written writes nothing; the
// first change is time 0; the end adds the last state at the end time.
struct Reference {
    std::vector<Entry> out;
    bool trigFound = false;
    quint64 trigTime = 0;
    qint64 markers = 0;
    quint64 firstMarker = 0;

    void run(const Frames &f, quint64 trig, quint64 ps, bool stopAtFull)
    {
        const LaFrameLayout &l = f.l;
        quint64 t = 0, pT = 0;
        quint32 last = 0, pS = 0, wS = 0;
        bool have = false, pend = false, wrote = false, halt = false;
        for (quint64 off = 0; !halt && off + quint64(l.frameBytes()) <= f.bytes.size(); off += quint64(l.frameBytes())) {
            const LaFrame fr = laDecodeFrame(laReadFrameWord(f.bytes.data() + off, l.frameBytes()), l);
            if (fr.type == LaFrameTimeExtension || fr.type == LaFrameMemoryFull) {
                t += fr.ticks * ps;
                if (fr.type == LaFrameMemoryFull) {
                    if (markers++ == 0)
                        firstMarker = t;
                    halt = stopAtFull;
                }
            } else if (fr.type == LaFrameTransitionA || fr.type == LaFrameTransitionB) {
                t += fr.ticks * ps;
                if (!have || fr.state != last) {
                    have = true;
                    last = fr.state;
                    if (!wrote && !pend) {
                        t = 0;
                        pT = 0;
                    } else if (!(pend && pT == t)) {
                        if (pend && (!wrote || pS != wS)) {
                            out.push_back({pT, quint16(pS)});
                            wrote = true;
                            wS = pS;
                        }
                        pT = t;
                    }
                    pend = true;
                    pS = fr.state;
                }
            }
            if (off == trig) {
                trigFound = true;
                trigTime = t;
            }
        }
        if (pend && (!wrote || pS != wS)) {
            out.push_back({pT, quint16(pS)});
            wrote = true;
            wS = pS;
        }
        if (!halt && have && (out.empty() || t > out.back().t))
            out.push_back({t, quint16(last)});
    }
};

} // namespace

TEST(LaConvert, AgreesWithThePlainRulesOnRandomFrames)
{
    // Both frame layouts (the 32-bit one has a loop of its own), changes at one
    // time, states coming back, repeats, extensions, memory-full markers, the
    // trigger anywhere, and more entries than a block and a store chunk hold.
    std::mt19937 rng(7);
    for (const quint32 mode : {kLaModePlain, 201u}) {
        const LaFrameLayout &l = *laFrameLayoutForMode(mode);
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " round " << round);
            Frames f(l);
            const int n = round < 2 ? 1200000 : 3000 + int(rng() % 5000);
            const quint32 states = round % 3 == 0 ? 3 : (1u << l.stateBits);
            quint32 state = 0;
            for (int i = 0; i < n; ++i) {
                const unsigned kind = rng() % 100;
                if (kind < 3)
                    f.ext(1 + rng() % 5000);
                else if (kind < 4 && round >= 4)
                    f.full(rng() % 50);
                else if (kind < 5)
                    f.word(0);   // no data
                else {
                    if (kind % 3)
                        state = quint32(rng() % states);
                    f.tr(state, kind < 20 ? 0 : rng() % 9);
                }
            }
            const quint64 trig = (rng() % quint64(n)) * quint64(l.frameBytes()) + (round == 3 ? 1 : 0);
            const bool stopAtFull = round != 5;
            Reference ref;
            ref.run(f, trig, 10000, stopAtFull);
            Conversion r;
            r.convert(f, 0, 0, trig, 100000000, stopAtFull);
            ASSERT_EQ(entries(r.w), ref.out);
            EXPECT_EQ(r.res.trigFound, ref.trigFound);
            EXPECT_EQ(r.res.trigTime, ref.trigTime);
            EXPECT_EQ(r.res.markerCount, ref.markers);
            EXPECT_EQ(r.res.firstMarkerTime, ref.firstMarker);
        }
    }
}

TEST(LaConvert, AStoreKeepsItsChunksForTheNextCaptureAndFreesTheSpareOnes)
{
    Frames big(plain()), small(plain());
    for (int i = 0; i < 2500000; ++i)
        big.tr(quint32(i & 1), 1);
    for (int i = 0; i < 1000; ++i)
        small.tr(quint32(i & 1), 1);
    Conversion r;
    r.convert(big);
    ASSERT_EQ(r.w.count(), 2500000);
    auto *times = dynamic_cast<kVListRAM<quint64> *>(r.w.pTimeList);
    auto *data = dynamic_cast<kVListRAM<quint8> *>(r.w.pDataList);
    ASSERT_TRUE(times && data);
    EXPECT_EQ(times->allocatedChunks(), 3);
    EXPECT_EQ(data->allocatedChunks(), 5);
    const quint64 *firstChunk = times->At(0);
    r.convert(small);
    ASSERT_EQ(r.w.count(), 1000);
    EXPECT_EQ(times->At(0), firstChunk);   // the same memory, refilled
    EXPECT_EQ(times->allocatedChunks(), 1);
    EXPECT_EQ(data->allocatedChunks(), 1);
    EXPECT_EQ(entries(r.w).back(), (Entry{999 * 10000ull, 1}));
}

TEST(LaConvert, TimesPastTheLargestEndTheRecord)
{
    // At 1 kHz a full time extension is 2^29 ms: about 17 of them pass the
    // largest time (2^63 - 1 ps). The entries before it are kept as they are,
    // the record ends before the first one past it, and times never wrap.
    constexpr quint64 kMaxTime = quint64(std::numeric_limits<qint64>::max());
    constexpr quint64 kFull = (quint64(1) << 29) - 1;
    constexpr quint64 kPs = 1000000000;   // 1 kHz
    struct Case {
        const char *what;
        qint64 rate;
        int extensions;           // full extensions between two changes
        size_t keptChanges;       // entries from changes kept
        bool closingAtLargest;    // a closing entry at the largest time
    } cases[] = {
        {"in range", 1000, 3, 6, false},
        {"past the largest time", 1000, 9, 2, false},
        {"quiet past the largest time after the last change", 1000, 0, 6, true},
        {"no sample rate", 0, 1, 1, false},
    };
    for (const Case &c : cases) {
        Frames f(plain());
        f.tr(1, 0);
        for (quint32 s = 2; s <= 6; ++s) {
            for (int e = 0; e < c.extensions; ++e)
                f.ext(kFull);
            f.tr(s, 1);
        }
        if (c.extensions == 0) {
            for (int e = 0; e < 20; ++e)
                f.ext(kFull);
        }
        Conversion conv;
        conv.convert(f, 0, 0, ~quint64(0), c.rate);
        const std::vector<Entry> got = entries(conv.w);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LT(got[i - 1].t, got[i].t) << c.what << " entry " << i;
        for (const Entry &e : got)
            EXPECT_LE(e.t, kMaxTime) << c.what;
        ASSERT_GE(got.size(), c.keptChanges) << c.what;
        const quint64 ps = c.rate ? kPs : 0;
        for (size_t i = 0; i < c.keptChanges; ++i) {
            EXPECT_EQ(got[i].s, i + 1) << c.what;
            EXPECT_EQ(got[i].t, i * (c.extensions * kFull + 1) * ps) << c.what;
        }
        EXPECT_EQ(got.size(), c.keptChanges + (c.closingAtLargest ? 1 : 0)) << c.what;
        if (c.closingAtLargest)
            EXPECT_EQ(got.back(), (Entry{kMaxTime, 6})) << c.what;
    }
}

TEST(LaConvert, PartsOnSeveralThreadsGiveWhatOnePieceGives)
{
    // Buffers built to put the parts' edges where it matters: runs of changes
    // at one time (a part must not start inside one), states coming back
    // across an edge, a late first change after extensions and empty words,
    // quiet stretches of extensions only, markers in stop and count modes, the
    // trigger anywhere, and rings that wrapped (a part may hold the wrap).
    std::mt19937 rng(11);
    struct Shape {
        const char *what;
        quint32 mode;
        int frames;
        int sameTimePercent;   // changes at the previous change's time
        int quietRuns;         // stretches of extensions only
        bool lateStart;
        int markers;
        bool stopAtFull;
        bool wrap;
    } shapes[] = {
        {"plain", kLaModePlain, 40000, 10, 0, false, 0, true, false},
        {"changes at one time", kLaModePlain, 40000, 70, 0, false, 0, true, false},
        {"late start, quiet runs", kLaModePlain, 40000, 20, 6, true, 0, true, false},
        {"markers counted", kLaModePlain, 40000, 20, 2, false, 5, false, false},
        {"marker stops", kLaModePlain, 40000, 20, 2, false, 3, true, false},
        {"wrapped ring", kLaModePlain, 40000, 30, 2, true, 0, true, true},
        {"wrapped ring, marker counted", kLaModePlain, 40000, 30, 1, false, 4, false, true},
        {"other layout", 201u, 40000, 30, 3, true, 2, false, true},
    };
    for (const Shape &sh : shapes) {
        const LaFrameLayout &l = *laFrameLayoutForMode(sh.mode);
        Frames f(l);
        if (sh.lateStart) {
            for (int i = 0; i < 3000; ++i) {
                if (i % 3)
                    f.ext(1 + rng() % 100);
                else
                    f.word(0);
            }
        }
        std::vector<int> quietAt, markerAt;
        for (int q = 0; q < sh.quietRuns; ++q)
            quietAt.push_back(int(rng() % quint32(sh.frames)));
        for (int m = 0; m < sh.markers; ++m)
            markerAt.push_back(int(rng() % quint32(sh.frames)));
        quint32 state = 0;
        for (int i = 0; i < sh.frames; ++i) {
            if (std::find(quietAt.begin(), quietAt.end(), i) != quietAt.end()) {
                for (int k = 0; k < 2000; ++k)
                    f.ext(rng() % 3);   // zero extensions too: they do not move time
            }
            if (std::find(markerAt.begin(), markerAt.end(), i) != markerAt.end())
                f.full(rng() % 4);
            const quint32 pick = rng() % 100;
            if (pick < 2)
                f.word(0);
            else if (pick < 6)
                f.ext(rng() % 40);
            else {
                state = pick % 4 == 0 ? state : quint32(rng() % 4);   // few states: they come back
                f.tr(state, int(rng() % 100) < sh.sameTimePercent ? 0 : 1 + rng() % 6);
            }
        }
        const quint64 fb = quint64(l.frameBytes());
        const quint64 frames = f.bytes.size() / fb;
        const quint64 start = sh.wrap ? (frames / 3) * fb : 0;
        const quint64 end = sh.wrap ? (frames / 3 - 7) * fb : 0;
        for (int trial = 0; trial < 3; ++trial) {
            const quint64 trig = (rng() % frames) * fb;
            Conversion one;
            one.parts = 1;
            one.convert(f, start, end, trig, 100000000, sh.stopAtFull);
            ASSERT_GT(one.w.count(), 100) << sh.what;
            for (const int parts : {2, 3, 7, 16}) {
                SCOPED_TRACE(testing::Message() << sh.what << ", trigger " << trig << ", " << parts << " parts");
                Conversion many;
                many.parts = parts;
                many.convert(f, start, end, trig, 100000000, sh.stopAtFull);
                ASSERT_EQ(entries(many.w), entries(one.w));
                EXPECT_EQ(many.res.trigFound, one.res.trigFound);
                EXPECT_EQ(many.res.trigTime, one.res.trigTime);
                EXPECT_EQ(many.res.markerCount, one.res.markerCount);
                EXPECT_EQ(many.res.firstMarkerTime, one.res.firstMarkerTime);
                EXPECT_EQ(many.res.frames, one.res.frames);
                EXPECT_EQ(many.w.i64LastTime, one.w.i64LastTime);
            }
        }
    }
}

TEST(LaConvert, PartsAgreeOnAStoreLargerThanAChunkAndOnLongQuietStretches)
{
    // More entries than a store chunk holds, so parts write across chunk
    // edges; and a quiet stretch longer than a part looks back, which is
    // converted in one piece with the same result.
    struct Case {
        const char *what;
        int changes;
        int quiet;
    } cases[] = {{"across chunks", 2600000, 0}, {"long quiet stretch", 1000, 4300000}};
    for (const Case &c : cases) {
        Frames f(plain());
        for (int i = 0; i < c.changes; ++i) {
            f.tr(quint32(i * 2654435761u) & 0xFFFF, 1 + i % 3);
            if (i == c.changes / 2) {
                for (int k = 0; k < c.quiet; ++k)
                    f.ext(1);
            }
        }
        Conversion one, many;
        one.parts = 1;
        many.parts = 5;
        one.convert(f);
        many.convert(f);
        ASSERT_EQ(many.w.count(), one.w.count()) << c.what;
        ASSERT_EQ(entries(many.w), entries(one.w)) << c.what;
    }
}

TEST(LaConvert, ReadersSeeWholeEntriesWhileSeveralThreadsConvert)
{
    // A painter reads the store under its read lock while the parts are
    // written: it sees either the emptied store or all the entries.
    Frames f(plain());
    for (int i = 0; i < 600000; ++i)
        f.tr(quint32(i & 0xFF), 1);
    Conversion c;
    c.parts = 4;
    c.convert(f);
    const qint64 whole = c.w.count();
    std::atomic<bool> done{false};
    std::atomic<int> partial{0};
    std::thread painter([&] {
        while (!done.load()) {
            QReadLocker lock(&c.w.rwLock);
            const qint64 n = c.w.count();
            if (n != 0 && n != whole)
                ++partial;
            if (n > 0 && c.w.timeAt(n - 1) != c.w.timeAt(whole - 1))
                ++partial;
        }
    });
    for (int round = 0; round < 5; ++round)
        c.convert(f);
    done = true;
    painter.join();
    EXPECT_EQ(partial.load(), 0);
    EXPECT_EQ(c.w.count(), whole);
}
