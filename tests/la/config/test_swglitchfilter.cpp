#include "la/config/SWGlitchFilter.h"
#include "la/store/WfmList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One channel as a string of '0'/'1', one entry per sample period of 10 ps.
std::string filterString(const std::string &in, double widthPs, int channel = 0, quint8 startPrev = 0,
                         quint8 startAccepted = 0, quint64 t0 = 1000)
{
    const qint64 n = qint64(in.size());
    std::vector<quint64> times(static_cast<size_t>(n));
    std::vector<quint16> samples(static_cast<size_t>(n));
    for (qint64 j = 0; j < n; ++j) {
        times[size_t(j)] = t0 + quint64(10 * j);
        samples[size_t(j)] = quint16((in[size_t(j)] == '1' ? 1 : 0) << channel);
    }
    quint8 enable[256] = {};
    enable[channel] = 1;
    SWFilterRunState st;
    st.prevLevel[channel] = startPrev;
    st.acceptedLevel[channel] = startAccepted;
    st.seenEdge[channel] = startPrev == startAccepted && startPrev;
    swFilterBlock(times.data(), reinterpret_cast<quint8 *>(samples.data()), n, 2, 16, enable, widthPs, st);
    std::string out;
    for (quint16 s : samples)
        out += ((s >> channel) & 1) ? '1' : '0';
    return out;
}

} // namespace

// The worked examples: width 3 periods, channel long steady before entry 0.
TEST(SWGlitchFilter, WorkedExamplesOfThreePeriodWidth)
{
    struct Case {
        const char *in;
        quint8 level;   // steady level before the block (prev and accepted)
        const char *out;
    } cases[] = {
        {"001000", 0, "000000"},
        {"111011", 1, "111111"},
        {"010100", 0, "000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterString(c.in, 30, 0, c.level, c.level), c.out) << c.in;
}

// Pulses at the width edge, at the start, in the middle and at the end of the block.
TEST(SWGlitchFilter, PulsesAroundTheWidth)
{
    struct Case {
        const char *in;
        double widthPs;
        quint64 t0;   // time of entry 0 (entries 10 ps apart)
        const char *out;
    } cases[] = {
        // width 4 periods: a pulse of 3 is removed, 4 stays, 5 stays
        {"0000011100000000", 40, 1000, "0000000000000000"},
        {"0000011110000000", 40, 1000, "0000011110000000"},
        {"0000011111000000", 40, 1000, "0000011111000000"},
        // a low pulse inside a high run
        {"1111100011111111", 40, 1000, "1111111111111111"},
        {"1111100001111111", 40, 1000, "1111100001111111"},
        // first entry high: its edge rewrites nothing; a short pulse there goes
        {"1111111111", 40, 0, "1111111111"},
        {"1000000000", 40, 0, "0000000000"},
        {"1100000000", 40, 0, "0000000000"},
        {"1111100000", 40, 0, "1111100000"},
        // a first edge soon after the start is taken: nothing before it turns high
        {"0011111111", 40, 0, "0011111111"},
        {"0010000000", 40, 0, "0000000000"},
        // a pulse that ends the store is never closed, so it stays
        {"0000000011", 40, 1000, "0000000011"},
        // the width exactly: not a glitch; one above: removed; one below: kept
        {"0000001110000", 30, 1000, "0000001110000"},
        {"0000001110000", 31, 1000, "0000000000000"},
        {"0000001110000", 29, 1000, "0000001110000"},
        // width 0 accepts every edge
        {"0101010101", 0, 1000, "0101010101"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterString(c.in, c.widthPs, 0, 0, 0, c.t0), c.out) << c.in << " width " << c.widthPs;
}

// A bus of four channels: each is filtered on its own, unfiltered ones are kept.
TEST(SWGlitchFilter, BusChannelsAreFilteredIndependently)
{
    // entries: 8 bits per entry, channels 0..3 form the bus, channel 4 is not filtered
    const std::vector<quint8> in = {0x0, 0x0, 0x1, 0x0, 0x0, 0x0, 0x6, 0x6, 0x6, 0x6, 0x16, 0x06, 0x06, 0x0F, 0x0F};
    std::vector<quint8> s = in;
    std::vector<quint64> t(in.size());
    for (size_t j = 0; j < t.size(); ++j)
        t[j] = 100 * j;
    quint8 enable[256] = {};
    for (int c = 0; c < 4; ++c)
        enable[c] = 1;
    SWFilterRunState st;
    swFilterBlock(t.data(), s.data(), qint64(s.size()), 1, 8, enable, 250, st);
    // bit 0's one-entry pulse at 2 goes; bits 1,2 rise at 6 and stay (accepted);
    // bit 4 (not filtered) keeps its pulse; bits 0 and 3 rising at 13 stay (end of store)
    const std::vector<quint8> want = {0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x6, 0x6, 0x6, 0x6, 0x16, 0x06, 0x06, 0x0F, 0x0F};
    EXPECT_EQ(s, want);
}

// Wide entries (3 bytes, not a word size) and channels at or above the channel count.
TEST(SWGlitchFilter, WideEntriesAndChannelLimit)
{
    // 24-bit entries, a one-entry pulse on channels 17 and 20; channel count 18
    std::vector<quint8> s(3 * 8, 0);
    s[3 * 3 + 2] = 0x12;   // bits 17 and 20 at entry 3
    std::vector<quint64> t(8);
    for (size_t j = 0; j < t.size(); ++j)
        t[j] = 10 * j;
    quint8 enable[256] = {};
    enable[17] = enable[20] = 1;
    SWFilterRunState st;
    swFilterBlock(t.data(), s.data(), 8, 3, 18, enable, 50, st);
    EXPECT_EQ(s[3 * 3 + 2], 0x10) << "channel 17 filtered, channel 20 beyond the channel count kept";
}

// The state carries over blocks, but a pulse begun in an earlier block is
// rewritten only from the start of the current one.
TEST(SWGlitchFilter, StateCarriesAcrossBlocks)
{
    std::vector<quint64> t1 = {0, 10, 20, 30}, t2 = {40, 50, 60, 70};
    std::vector<quint16> a = {0, 0, 0, 1}, b = {1, 0, 0, 0};
    quint8 enable[256] = {};
    enable[0] = 1;
    SWFilterRunState st;
    swFilterBlock(t1.data(), reinterpret_cast<quint8 *>(a.data()), 4, 2, 16, enable, 35, st);
    swFilterBlock(t2.data(), reinterpret_cast<quint8 *>(b.data()), 4, 2, 16, enable, 35, st);
    EXPECT_EQ(a, (std::vector<quint16>{0, 0, 0, 1})) << "earlier block keeps its values";
    EXPECT_EQ(b, (std::vector<quint16>{0, 0, 0, 0})) << "the pulse's part in this block is rewritten";
}

namespace {

// The filter as written channel by channel, entry by entry (with the first
// edge of a channel always taken), for cross-checking the fast paths.
void referenceFilter(const std::vector<quint64> &t, std::vector<quint8> &s, int bps, int channels,
                     const quint8 *enable, double widthPs, SWFilterRunState &st)
{
    const qint64 n = qint64(t.size());
    for (int c = 0; c < channels && c < bps * 8; ++c) {
        if (!enable[c])
            continue;
        qint64 lastIndex = 0;
        for (qint64 j = 0; j < n; ++j) {
            quint8 &byte = s[size_t(j * bps + c / 8)];
            const int level = (byte >> (c % 8)) & 1;
            if (level == st.prevLevel[c])
                continue;
            if (st.seenEdge[c] && widthPs > double(t[size_t(j)]) - double(st.lastEdgeTime[c])) {
                for (qint64 k = lastIndex; k < j; ++k) {
                    quint8 &b = s[size_t(k * bps + c / 8)];
                    b = st.acceptedLevel[c] ? quint8(b & ~(1u << (c % 8))) : quint8(b | (1u << (c % 8)));
                }
            } else {
                st.acceptedLevel[c] = quint8(level);
            }
            st.lastEdgeTime[c] = t[size_t(j)];
            lastIndex = j;
            st.prevLevel[c] = quint8(level);
            st.seenEdge[c] = 1;
        }
    }
}

} // namespace

// Random patterns through every entry width, in two blocks, against the reference.
TEST(SWGlitchFilter, FastPathsAgreeWithTheReference)
{
    std::mt19937_64 rng(7);
    for (int bps : {1, 2, 3, 4, 8}) {
        for (int round = 0; round < 20; ++round) {
            const qint64 n = 37 + qint64(rng() % 300);
            std::vector<quint64> t(static_cast<size_t>(n));
            quint64 now = rng() % 1000;
            for (quint64 &x : t)
                x = now += 1 + rng() % 20;
            std::vector<quint8> s(static_cast<size_t>(n * bps));
            std::vector<quint8> level(static_cast<size_t>(bps), 0);
            for (qint64 j = 0; j < n; ++j) {
                for (int b = 0; b < bps; ++b) {
                    if (rng() % 4 == 0)
                        level[size_t(b)] ^= quint8(1u << (rng() % 8));
                    s[size_t(j * bps + b)] = level[size_t(b)];
                }
            }
            quint8 enable[256] = {};
            for (int c = 0; c < bps * 8; ++c)
                enable[c] = rng() % 3 != 0;
            const int channels = bps * 8 - int(rng() % 3);
            const double width = double(rng() % 60);
            std::vector<quint8> fast = s, slow = s;
            SWFilterRunState a, b;
            const qint64 half = n / 2;
            swFilterBlock(t.data(), fast.data(), half, bps, channels, enable, width, a);
            swFilterBlock(t.data() + half, fast.data() + half * bps, n - half, bps, channels, enable, width, a);
            std::vector<quint64> t1(t.begin(), t.begin() + half), t2(t.begin() + half, t.end());
            std::vector<quint8> s1(slow.begin(), slow.begin() + half * bps), s2(slow.begin() + half * bps, slow.end());
            referenceFilter(t1, s1, bps, channels, enable, width, b);
            referenceFilter(t2, s2, bps, channels, enable, width, b);
            s1.insert(s1.end(), s2.begin(), s2.end());
            ASSERT_EQ(fast, s1) << "bytes " << bps << " round " << round;
        }
    }
}

namespace {

struct StoreFixture {
    WFM_LIST w;
    QTemporaryDir dir;
    StoreFixture(int bytes = 2) { w.resetToRam(); w.setWidthForStateBytes(bytes); }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    void fill(qint64 n, const std::function<quint16(qint64)> &f)
    {
        for (qint64 j = 0; j < n; ++j) {
            const quint16 v = f(j);
            w.append(quint64(j) * 5000, reinterpret_cast<const quint8 *>(&v), 2);
        }
        w.openForRead();
    }
    quint16 at(qint64 j) const
    {
        quint16 v = 0;
        w.readSample(j, &v);
        return v;
    }
    SWFilterJob job(double widthPs, bool save)
    {
        SWFilterJob j;
        j.store = &w;
        j.enable[0] = 1;
        j.saveOriginal = save;
        j.widthPs = widthPs;
        j.folder = folder();
        j.stem = QStringLiteral("SWFilterT");
        return j;
    }
};

// Channel 0 carries a one-sample glitch every 1000 entries; channel 1 a
// one-sample glitch every 700 entries (not filtered).
quint16 pattern(qint64 j)
{
    return quint16((j % 1000 == 500 ? 1 : 0) | (j % 700 == 350 ? 2 : 0));
}

} // namespace

TEST(SWGlitchFilterRun, FiltersAcrossBlocksAndRerunStartsFromTheCapturedData)
{
    StoreFixture f;
    const qint64 n = 3 * swFilterBlockEntries(2) / 2 + 17;   // two blocks, the last one short
    f.fill(n, pattern);
    std::vector<double> progress;
    int sizes = 0;
    SWFilterJob job = f.job(10000, true);
    job.progress = [&](double p) { progress.push_back(p); };
    job.updateSize = [&](int s) { EXPECT_EQ(s, int(n)); ++sizes; };
    SWFilterResult r = runSWFilter(job);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.blocks, 2);
    EXPECT_EQ(sizes, 2);
    ASSERT_EQ(f.w.count(), n);
    int ch1 = 0;
    for (qint64 j = 0; j < n; ++j) {
        ASSERT_EQ(f.at(j) & 1, 0) << j;
        ch1 += f.at(j) >> 1 & 1;
        ASSERT_EQ(f.w.timeAt(j), quint64(j) * 5000);
    }
    EXPECT_GT(ch1, 100) << "channel 1 is not filtered";
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_GT(progress[1], 0.5) << "short last block";
    EXPECT_DOUBLE_EQ(progress[2], 0.5);
    EXPECT_DOUBLE_EQ(progress[3], 0.75);
    EXPECT_TRUE(QFile::exists(f.folder() + "SWFilterT0.bin"));
    EXPECT_TRUE(QFile::exists(f.folder() + "SWFilterT_1.bin"));

    // Switching the filter off gives back the captured data.
    SWFilterJob off = f.job(0, false);
    ASSERT_TRUE(runSWFilter(off).ok);
    ASSERT_EQ(f.w.count(), n);
    for (qint64 j = 0; j < n; ++j)
        ASSERT_EQ(f.at(j), pattern(j)) << j;

    QByteArray original;
    ASSERT_TRUE(swFilterReadOriginalBlock(f.folder(), "SWFilterT", 1, n - swFilterBlockEntries(2), 2, &original));
    EXPECT_FALSE(swFilterReadOriginalBlock(f.folder(), "SWFilterT", 1, 5, 2, &original)) << "length checked";
}

TEST(SWGlitchFilterRun, FailureOrCancelLeavesTheStoreAsItWas)
{
    StoreFixture f;
    f.fill(5000, pattern);
    // No unfiltered files and none to be saved: the run fails and loses nothing.
    SWFilterJob missing = f.job(10000, false);
    SWFilterResult r = runSWFilter(missing);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // A folder that cannot be written.
    SWFilterJob badFolder = f.job(10000, true);
    badFolder.folder = f.folder() + "no/such/folder/";
    EXPECT_FALSE(runSWFilter(badFolder).ok);
    // Cancelled before it starts.
    std::atomic<bool> cancel{true};
    SWFilterJob cancelled = f.job(10000, true);
    cancelled.cancel = &cancel;
    r = runSWFilter(cancelled);
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(f.w.count(), 5000);
    for (qint64 j = 0; j < 5000; ++j)
        ASSERT_EQ(f.at(j), pattern(j));
}

TEST(SWGlitchFilterRun, EmptyStoreStaysEmptyAndReady)
{
    StoreFixture f;
    f.w.openForRead();
    SWFilterResult r = runSWFilter(f.job(10000, true));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.blocks, 0);
    EXPECT_EQ(f.w.count(), 0);
    EXPECT_EQ(f.w.i64LastTime, -1);
}

TEST(SWGlitchFilterSettings, WidthDisplayAndActivity)
{
    SWFilterSettings s;
    s.width = 3;
    s.type = 0;
    EXPECT_FALSE(swFilterIsOn(s)) << "no channel";
    EXPECT_EQ(swFilterWidthPs(s, 100000000), 0);
    s.enables[5] = 1;
    EXPECT_TRUE(swFilterIsOn(s));
    EXPECT_DOUBLE_EQ(swFilterWidthPs(s, 100000000), 30000);
    EXPECT_EQ(swFilterDisplayText(s), "3 samples");
    struct Case {
        int type;
        double width;
        double ps;
        const char *text;
    } cases[] = {{1, 0.5, 5e8, "0.5 ms"}, {2, 2.5, 2.5e6, "2.5 us"}, {3, 7, 7000, "7 ns"}, {9, 7, 0, "7 "}};
    for (const Case &c : cases) {
        s.type = c.type;
        s.width = c.width;
        EXPECT_DOUBLE_EQ(swFilterWidthPs(s, 100000000), c.ps) << c.type;
        EXPECT_EQ(swFilterDisplayText(s), c.text);
    }
    s.widthValid = false;
    EXPECT_EQ(swFilterWidthPs(s, 100000000), 0);
}

namespace {

// A block of entries for the path comparison: `bytes` bytes each, with the
// levels the pattern gives and timestamps from `times`.
struct Signals {
    std::vector<quint64> t;
    std::vector<quint8> s;
};

Signals makeSignals(int pattern, int bytes, qint64 n, int timing, std::mt19937_64 &rng)
{
    Signals x;
    x.t.resize(size_t(n));
    x.s.assign(size_t(n * bytes), 0);
    quint64 now = timing == 2 ? (quint64(1) << 53) - quint64(n / 2) * 7 : 1000 + rng() % 1000;
    for (qint64 j = 0; j < n; ++j) {
        switch (timing) {
        case 0: now += 5000; break;                                   // a steady sample clock
        case 1: now += 1 + rng() % (rng() % 8 == 0 ? 40000 : 3000); break;   // transitions, dense and sparse
        case 2: now += 7; break;                                      // across 2^53 ps
        case 3: now = (j % 97 == 50) ? now - 3 : now + 900; break;    // a time going back now and then
        default: now += rng() % 3 == 0 ? 2500 : 5000; break;          // steps of two sizes
        }
        x.t[size_t(j)] = now;
    }
    const int bits = bytes * 8;
    std::vector<int> level(size_t(bits), 0);
    for (qint64 j = 0; j < n; ++j) {
        for (int c = 0; c < bits; ++c) {
            bool flip = false;
            switch (pattern) {
            case 0: flip = j % (1 + c % 11) == 0; break;                      // clocks of many periods
            case 1: flip = rng() % (2 + c % 5) == 0; break;                   // noise of several densities
            case 2: flip = (j + c) % 997 == 500 || (j + c) % 997 == 501      // one-entry pulses
                        || (j + 3 * c) % 131 == 7 || (j + 3 * c) % 131 == 9; break;   // and two-entry ones
            case 3: flip = j % 64 == 63 || j % 64 == 0 || (j % 4096) == 4095; break;   // on group and pass edges
            default: flip = c % 2 == 0 && rng() % 300 == 0; break;           // quiet, with rare changes
            }
            if (flip)
                level[size_t(c)] ^= 1;
            if (level[size_t(c)])
                x.s[size_t(j * bytes + c / 8)] |= quint8(1u << (c % 8));
        }
    }
    return x;
}

// The vector paths this processor has.
std::vector<SWFilterPath> vectorPaths()
{
    std::vector<SWFilterPath> out;
    for (SWFilterPath p : {SWFilterPath::Avx2, SWFilterPath::Avx512})
        if (swFilterPathAvailable(p))
            out.push_back(p);
    return out;
}

} // namespace

// The vector paths must give the entry-by-entry path's bytes and carried state
// (and the plain reference's bytes) for every pattern, width, channel
// selection, entry width and split into blocks.
TEST(SWGlitchFilter, EveryPathGivesTheSameBytesAndState)
{
    const std::vector<SWFilterPath> paths = vectorPaths();
    if (paths.empty())
        GTEST_SKIP() << "no AVX2 on this processor: only the entry-by-entry path runs";
    std::mt19937_64 rng(11);
    struct Split {
        qint64 n;
        std::vector<qint64> cuts;   // block boundaries
    } splits[] = {{37, {}}, {64, {}}, {130, {63}}, {5000, {64, 4096}}, {9001, {1, 4000, 8191}}, {12288, {}}};
    const double widths[] = {0, 1, 7, 4999, 5000, 5001, 15000, 7e5, 1e19};
    int cases = 0;
    for (int bytes : {1, 2, 3, 4, 8}) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            for (int timing = 0; timing < 5; ++timing) {
                const Split &sp = splits[size_t(cases % 6)];
                const Signals x = makeSignals(pattern, bytes, sp.n, timing, rng);
                for (int sel = 0; sel < 4; ++sel) {
                    quint8 enable[256] = {};
                    for (int c = 0; c < bytes * 8; ++c)
                        enable[c] = sel == 0 ? 1 : sel == 1 ? c == bytes * 8 - 1 : sel == 2 ? c % 3 != 1 : rng() % 2;
                    const int channels = sel == 3 ? bytes * 8 - 3 : bytes * 8;
                    const double width = widths[size_t((cases + sel) % 9)];
                    std::vector<quint8> plain = x.s, ref = x.s;
                    std::vector<std::vector<quint8>> fast(paths.size(), x.s);
                    std::vector<SWFilterRunState> a(paths.size());
                    SWFilterRunState b, r;
                    if (sel == 2) {
                        // A run that had changes before this one; the last change time wraps
                        // below 0 for early first times (a time after this block's: the
                        // double form of the test).
                        for (int c = 0; c < 64; ++c) {
                            b.seenEdge[c] = r.seenEdge[c] = 1;
                            b.lastEdgeTime[c] = r.lastEdgeTime[c] = x.t[0] - 3000;
                            b.prevLevel[c] = r.prevLevel[c] = quint8(x.s[size_t(c / 8)] >> (c % 8) & 1);
                            b.acceptedLevel[c] = r.acceptedLevel[c] = quint8(c % 2);
                        }
                        for (SWFilterRunState &s : a)
                            s = b;
                    }
                    std::vector<qint64> bounds = {0};
                    for (qint64 cut : sp.cuts)
                        bounds.push_back(cut);
                    bounds.push_back(sp.n);
                    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
                        const qint64 from = bounds[i], m = bounds[i + 1] - bounds[i];
                        for (size_t p = 0; p < paths.size(); ++p)
                            swFilterBlockOn(paths[p], x.t.data() + from, fast[p].data() + from * bytes, m, bytes,
                                            channels, enable, width, a[p]);
                        swFilterBlockOn(SWFilterPath::Portable, x.t.data() + from, plain.data() + from * bytes, m,
                                        bytes, channels, enable, width, b);
                        std::vector<quint64> t(x.t.begin() + from, x.t.begin() + from + m);
                        std::vector<quint8> part(ref.begin() + from * bytes, ref.begin() + (from + m) * bytes);
                        referenceFilter(t, part, bytes, channels, enable, width, r);
                        std::copy(part.begin(), part.end(), ref.begin() + from * bytes);
                        for (size_t p = 0; p < paths.size(); ++p)
                            ASSERT_EQ(std::memcmp(&a[p], &b, sizeof b), 0)
                                << "state: path " << int(paths[p]) << " bytes " << bytes << " pattern " << pattern
                                << " timing " << timing << " selection " << sel << " width " << width << " block " << i;
                    }
                    for (size_t p = 0; p < paths.size(); ++p) {
                        ASSERT_EQ(fast[p], plain)
                            << "path " << int(paths[p]) << " bytes " << bytes << " pattern " << pattern << " timing "
                            << timing << " selection " << sel << " width " << width;
                    }
                    if (timing != 2 && timing != 3) {   // the plain reference tests in doubles only
                        ASSERT_EQ(plain, ref) << "bytes " << bytes << " pattern " << pattern << " timing " << timing
                                              << " selection " << sel << " width " << width;
                    }
                    ++cases;
                }
            }
        }
    }
}

namespace {

// The times of an evenly spaced block, made for the timestamp paths.
std::vector<quint64> evenTimes(quint64 first, quint64 period, qint64 n)
{
    std::vector<quint64> t(size_t(qMax<qint64>(n, 0)));
    for (qint64 k = 0; k < n; ++k)
        t[size_t(k)] = first + quint64(k) * period;
    return t;
}

} // namespace

// Evenly spaced blocks judged by entry index must give the bytes and carried
// state of the timestamp paths: widths just below, at and above whole periods,
// block cuts on and off group boundaries, times across 2^53 ps and carried
// changes from an earlier block.
TEST(SWGlitchFilter, EvenlySpacedBlocksMatchTheTimestampPaths)
{
    std::mt19937_64 rng(23);
    struct Timing {
        quint64 first, period;
    } timings[] = {{1000, 5000}, {0, 1}, {77, 3}, {(quint64(1) << 53) - 20 * 5000, 5000}, {quint64(1) << 53, 7}};
    struct Split {
        qint64 n;
        std::vector<qint64> cuts;
    } splits[] = {{0, {}}, {1, {}}, {63, {}}, {64, {}}, {200, {1, 64, 130}}, {5000, {63, 4096}}, {9001, {4000}}};
    const int multiples[] = {0, 1, 2, 3, 5, 7, 8, 63, 64, 65, 200};
    const SWFilterPath paths[] = {SWFilterPath::Portable, SWFilterPath::Avx2, SWFilterPath::Avx512};
    int cases = 0;
    for (int bytes : {1, 2, 3, 4, 8}) {
        for (int pattern = 0; pattern < 5; ++pattern) {
            for (const Timing &tm : timings) {
                const Split &sp = splits[size_t(cases % 7)];
                const Signals x = makeSignals(pattern, bytes, sp.n, 0, rng);
                const std::vector<quint64> t = evenTimes(tm.first, tm.period, sp.n);
                for (int sel = 0; sel < 3; ++sel) {
                    const int mult = multiples[size_t((cases + sel) % 11)];
                    // The width just below, at and just above a whole number of periods.
                    const double width = mult == 200 ? 1e19 : double(mult) * double(tm.period) + double(sel - 1) * 0.5;
                    quint8 enable[256] = {};
                    for (int c = 0; c < bytes * 8; ++c)
                        enable[c] = sel == 0 ? 1 : sel == 1 ? c % 3 != 1 : rng() % 2;
                    const int channels = sel == 2 ? bytes * 8 - 3 : bytes * 8;
                    std::vector<quint8> plain = x.s, even[3] = {x.s, x.s, x.s}, vec[3] = {x.s, x.s, x.s};
                    SWFilterRunState b;
                    if (sel == 1 && !x.s.empty()) {
                        // Changes before this block, close to its first entries (and
                        // for early first times one "after" them: the double form).
                        for (int c = 0; c < 64; ++c) {
                            b.seenEdge[c] = 1;
                            b.lastEdgeTime[c] = tm.first - quint64(c) * tm.period;
                            b.prevLevel[c] = quint8(x.s[size_t(c / 8) % x.s.size()] >> (c % 8) & 1);
                            b.acceptedLevel[c] = quint8(c % 2);
                        }
                    }
                    SWFilterRunState a[3] = {b, b, b}, v[3] = {b, b, b};
                    std::vector<qint64> bounds = {0};
                    for (qint64 cut : sp.cuts)
                        bounds.push_back(cut);
                    bounds.push_back(sp.n);
                    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
                        const qint64 from = bounds[i], m = bounds[i + 1] - bounds[i];
                        swFilterBlockOn(SWFilterPath::Portable, t.data() + from, plain.data() + from * bytes, m, bytes,
                                        channels, enable, width, b);
                        for (int p = 0; p < 3; ++p) {
                            swFilterBlockEvenOn(paths[p], tm.first + quint64(from) * tm.period, tm.period,
                                                even[p].data() + from * bytes, m, bytes, channels, enable, width, a[p]);
                            swFilterBlockOn(paths[p], t.data() + from, vec[p].data() + from * bytes, m, bytes, channels,
                                            enable, width, v[p]);
                            ASSERT_EQ(std::memcmp(&a[p], &b, sizeof b), 0)
                                << "state: bytes " << bytes << " pattern " << pattern << " first " << tm.first
                                << " period " << tm.period << " width " << width << " selection " << sel << " block "
                                << i << " path " << p;
                            ASSERT_EQ(std::memcmp(&v[p], &b, sizeof b), 0) << "vector path state, block " << i;
                        }
                    }
                    for (int p = 0; p < 3; ++p) {
                        ASSERT_EQ(even[p], plain)
                            << "bytes " << bytes << " pattern " << pattern << " first " << tm.first << " period "
                            << tm.period << " width " << width << " selection " << sel << " path " << p;
                        ASSERT_EQ(vec[p], plain) << "path " << p;
                    }
                    ++cases;
                }
            }
        }
    }
}

// Pulses of exactly the width and one period shorter, on every channel of a
// 16-channel entry, with a pulse across each block cut.
TEST(SWGlitchFilter, EvenlySpacedPulsesAtTheWidth)
{
    constexpr qint64 n = 3000;
    constexpr quint64 period = 5000;
    std::vector<quint16> s(static_cast<size_t>(n));
    for (int c = 0; c < 16; ++c) {
        const qint64 len = 1 + c % 5;   // pulses of 1 .. 5 periods
        for (qint64 j = 0; j < n; ++j)
            if ((j + 7 * c) % 70 < len)
                s[size_t(j)] = quint16(s[size_t(j)] | (1u << c));
    }
    quint8 enable[256] = {};
    for (int c = 0; c < 16; ++c)
        enable[c] = 1;
    const std::vector<quint64> t = evenTimes(123, period, n);
    for (int periods = 1; periods <= 5; ++periods) {
        std::vector<quint16> even = s, plain = s;
        SWFilterRunState a, b;
        const double width = double(periods) * double(period);
        for (qint64 from : {qint64(0), qint64(64 * 3 + 2), qint64(1000)}) {
            const qint64 to = from == 0 ? 194 : from == 194 ? 1000 : n;
            swFilterBlockEven(123 + quint64(from) * period, period, reinterpret_cast<quint8 *>(even.data() + from),
                              to - from, 2, 16, enable, width, a);
            swFilterBlockOn(SWFilterPath::Portable, t.data() + from, reinterpret_cast<quint8 *>(plain.data() + from),
                            to - from, 2, 16, enable, width, b);
        }
        ASSERT_EQ(even, plain) << "width " << periods << " periods";
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "width " << periods << " periods";
        // A pulse shorter than the width is gone, one of the width stays.
        for (int c = 0; c < 16; ++c) {
            const qint64 len = 1 + c % 5;
            const int start = int((70 - 7 * c % 70) % 70) + 140;   // a pulse well inside the data
            const bool kept = len >= periods;
            EXPECT_EQ((even[size_t(start)] >> c) & 1, kept ? 1 : 0) << "channel " << c << " width " << periods;
        }
    }
}

TEST(SWGlitchFilter, EvenSpacingOfTimestamps)
{
    struct Case {
        std::vector<quint64> t;
        bool even;
        quint64 period;
    } cases[] = {
        {{}, false, 0},
        {{5}, false, 0},
        {{5, 10}, true, 5},
        {{5, 10, 15, 20}, true, 5},
        {{5, 10, 16}, false, 0},
        {{10, 5}, false, 0},
        {{5, 5, 5}, false, 0},
    };
    for (const Case &c : cases) {
        quint64 period = 0;
        EXPECT_EQ(swFilterEvenSpacing(c.t.data(), qint64(c.t.size()), &period), c.even) << c.t.size();
        if (c.even) {
            EXPECT_EQ(period, c.period);
        }
    }
    // One step off after many even ones (past the first run of the check).
    std::vector<quint64> t = evenTimes(0, 3, 5000);
    quint64 period = 0;
    EXPECT_TRUE(swFilterEvenSpacing(t.data(), qint64(t.size()), &period));
    t[4000] += 1;
    EXPECT_FALSE(swFilterEvenSpacing(t.data(), qint64(t.size()), &period));
    for (qint64 at : {qint64(1), qint64(4096), qint64(4097), qint64(4998), qint64(4999)}) {
        std::vector<quint64> u = evenTimes(0, 3, 5000);
        u[size_t(at)] += 1;
        EXPECT_FALSE(swFilterEvenSpacing(u.data(), qint64(u.size()), &period)) << "step off at " << at;
    }
    t = evenTimes(~quint64(0) - 10, 4, 5);   // wrapping round is not a step of 4
    EXPECT_FALSE(swFilterEvenSpacing(t.data(), qint64(t.size()), &period));
}
