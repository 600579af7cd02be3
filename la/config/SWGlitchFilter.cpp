// The block filter: the portable walk and its AVX2 and AVX-512 paths (the run
// over a page's store is in SWGlitchFilterRun.cpp).
#include "la/config/SWGlitchFilter.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>
#include <vector>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the block files are written in host order");

bool swFilterAnyChannel(const quint8 enables[128])
{
    for (int i = 0; i < 128; ++i)
        if (enables[i])
            return true;
    return false;
}

bool swFilterIsOn(const SWFilterSettings &s)
{
    return s.width != 0 && swFilterAnyChannel(s.enables);
}

double swFilterWidthPs(const SWFilterSettings &s, qint64 sampleRate)
{
    if (!s.widthValid || !swFilterIsOn(s))
        return 0;
    switch (s.type) {
    case 0: return sampleRate > 0 ? 1e12 / double(sampleRate) * s.width : 0;
    case 1: return s.width * 1e9;
    case 2: return s.width * 1e6;
    case 3: return s.width * 1000;
    default: return 0;
    }
}

QString swFilterDisplayText(const SWFilterSettings &s)
{
    static const char *const units[] = {"samples", "ms", "us", "ns"};
    const QString unit = s.type >= 0 && s.type < 4 ? QString::fromLatin1(units[s.type]) : QString();
    return QStringLiteral("%1 %2").arg(QString::number(s.width, 'g', 15), unit);
}

void SWFilterRunState::reset()
{
    std::memset(prevLevel, 0, sizeof prevLevel);
    std::memset(acceptedLevel, 0, sizeof acceptedLevel);
    std::memset(lastEdgeTime, 0, sizeof lastEdgeTime);
    std::memset(lastEdgeIndex, 0, sizeof lastEdgeIndex);
    std::memset(seenEdge, 0, sizeof seenEdge);
}

namespace {

// The width test "width > double(t) - double(last)": in integers while both
// times are exact as doubles (then the difference is too), else in doubles.
struct Width {
    double ps;
    quint64 ceilPs;   // smallest integer not below ps (0 when ps is not above 0)
    explicit Width(double w) : ps(w)
    {
        ceilPs = !(w > 0) ? 0 : w >= 9.2e18 ? ~quint64(0) : quint64(std::ceil(w));
    }
    bool above(quint64 t, quint64 last) const
    {
        constexpr quint64 exact = quint64(1) << 53;
        if (t >= last && t < exact)
            return t - last < ceilPs;
        return ps > double(t) - double(last);
    }
};

// One edge of channel c at entry j: decides glitch or accepted and rewrites the
// glitch segment through setBit(k, value).
template <typename SetBit>
inline void handleEdge(SWFilterRunState &st, int c, int level, qint64 j, quint64 t, const Width &width,
                       SetBit &&setBit)
{
    // The first edge of a channel in a run closes no pulse (there was no edge
    // before it), so it is always taken.
    if (st.seenEdge[c] && width.above(t, st.lastEdgeTime[c])) {
        const int value = st.acceptedLevel[c] ? 0 : 1;
        for (qint64 k = st.lastEdgeIndex[c]; k < j; ++k)
            setBit(k, c, value);
    } else {
        st.acceptedLevel[c] = quint8(level);
    }
    st.lastEdgeTime[c] = t;
    st.lastEdgeIndex[c] = j;
    st.seenEdge[c] = 1;
}

template <typename W>
inline W loadW(const quint8 *p)
{
    W w;
    std::memcpy(&w, p, sizeof(W));
    return w;
}

// Entries of 1, 2, 4 or 8 bytes: a whole entry is one word; runs without a
// change on a filtered channel are skipped eight bytes at a time.
template <typename W>
void filterWords(const quint64 *times, quint8 *samples, qint64 n, int channels, const quint8 enable[256],
                 const Width &widthPs, SWFilterRunState &st)
{
    constexpr int bits = int(sizeof(W) * 8);
    constexpr int per = int(8 / sizeof(W));
    W mask = 0;
    W prev = 0;
    for (int c = 0; c < channels && c < bits; ++c) {
        if (enable[c]) {
            mask |= W(W(1) << c);
            if (st.prevLevel[c])
                prev |= W(W(1) << c);
        }
    }
    if (!mask)
        return;
    // prev repeated in every entry lane of a 64-bit word
    constexpr quint64 rep = sizeof(W) == 1 ? 0x0101010101010101ull
                            : sizeof(W) == 2 ? 0x0001000100010001ull
                            : sizeof(W) == 4 ? 0x0000000100000001ull
                                             : 1ull;
    const quint64 mask8 = quint64(mask) * rep;
    auto setBit = [samples](qint64 k, int c, int value) {
        W w = loadW<W>(samples + k * qint64(sizeof(W)));
        if (value)
            w |= W(W(1) << c);
        else
            w &= W(~(W(1) << c));
        std::memcpy(samples + k * qint64(sizeof(W)), &w, sizeof(W));
    };
    auto entry = [&](qint64 k, W cur, W diff) {
        const quint64 t = times[k];
        while (diff) {
            const int c = __builtin_ctzll(quint64(diff));
            diff = W(diff & (diff - 1));
            handleEdge(st, c, int((cur >> c) & 1), k, t, widthPs, setBit);
        }
    };
    qint64 j = 0;
    if constexpr (per > 1) {
        // Whole 64-bit words of entries: each lane is compared with the lane
        // before it (the first with the entry before the word), so every change
        // in the word is found from one load. Rewrites touch only entries before
        // the one at hand; the word keeps the input levels.
        constexpr quint64 laneMask = (quint64(1) << (bits % 64)) - 1;
        for (; j + per <= n; j += per) {
            const quint64 w = loadW<quint64>(samples + j * qint64(sizeof(W)));
            quint64 x = (w ^ ((w << bits) | quint64(prev))) & mask8;
            prev = W(W(w >> (64 - bits)) & mask);
            while (x) {
                const int lane = __builtin_ctzll(x) / bits;
                const int shift = lane * bits;
                entry(j + lane, W(w >> shift), W(x >> shift));
                x &= ~(laneMask << shift);
            }
        }
    }
    for (; j < n; ++j) {
        const W cur = loadW<W>(samples + j * qint64(sizeof(W)));
        const W diff = W((cur ^ prev) & mask);
        if (diff) {
            entry(j, cur, diff);
            prev = W(cur & mask);
        }
    }
    for (int c = 0; c < channels && c < bits; ++c)
        if (mask >> c & 1)
            st.prevLevel[c] = quint8(prev >> c & 1);
}

void filterBytes(const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample, int channels,
                 const quint8 enable[256], const Width &widthPs, SWFilterRunState &st)
{
    const int limit = qMin(channels, qMin(256, bytesPerSample * 8));
    std::vector<int> bytesUsed;
    quint8 mask[32] = {};
    quint8 prev[32] = {};
    for (int c = 0; c < limit; ++c) {
        if (enable[c]) {
            mask[c >> 3] |= quint8(1u << (c & 7));
            if (st.prevLevel[c])
                prev[c >> 3] |= quint8(1u << (c & 7));
        }
    }
    for (int b = 0; b < 32; ++b)
        if (mask[b])
            bytesUsed.push_back(b);
    if (bytesUsed.empty())
        return;
    auto setBit = [samples, bytesPerSample](qint64 k, int c, int value) {
        quint8 &byte = samples[k * bytesPerSample + (c >> 3)];
        if (value)
            byte = quint8(byte | (1u << (c & 7)));
        else
            byte = quint8(byte & ~(1u << (c & 7)));
    };
    for (qint64 j = 0; j < n; ++j) {
        const quint8 *e = samples + j * bytesPerSample;
        for (int b : bytesUsed) {
            const quint8 cur = e[b];
            quint8 diff = quint8((cur ^ prev[b]) & mask[b]);
            if (!diff)
                continue;
            while (diff) {
                const int bit = __builtin_ctz(diff);
                diff = quint8(diff & (diff - 1));
                handleEdge(st, b * 8 + bit, (cur >> bit) & 1, j, times[j], widthPs, setBit);
            }
            prev[b] = quint8(cur & mask[b]);
        }
    }
    for (int c = 0; c < limit; ++c)
        if (mask[c >> 3] >> (c & 7) & 1)
            st.prevLevel[c] = quint8(prev[c >> 3] >> (c & 7) & 1);
}

void filterPortable(const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample, int channels,
                    const quint8 enable[256], const Width &width, SWFilterRunState &state)
{
    switch (bytesPerSample) {
    case 1: filterWords<quint8>(times, samples, n, channels, enable, width, state); break;
    case 2: filterWords<quint16>(times, samples, n, channels, enable, width, state); break;
    case 4: filterWords<quint32>(times, samples, n, channels, enable, width, state); break;
    case 8: filterWords<quint64>(times, samples, n, channels, enable, width, state); break;
    default: filterBytes(times, samples, n, bytesPerSample, channels, enable, width, state); break;
    }
}

// ---- the vector paths ---------------------------------------------------------------
//
// Entries of 1, 2, 4 or 8 bytes on processors with AVX2 (or AVX-512), in two
// steps over each pass of 64 groups of 64 entries. The first finds the
// filtered channels that change in each group and for each of them a 64-bit
// map of the entries where it changes (from the input levels, as the word
// path sees them). The second walks each channel's changes in order with its
// state in registers: every channel is filtered on its own (a rewrite touches
// only its own bit of earlier entries), so the result is the word path's.

// The vector path's functions: AVX2 with the bit instructions every AVX2
// processor has.
#define PC_AVX2_TARGET __attribute__((target("avx2,popcnt,bmi,bmi2")))

constexpr qint64 kPassGroups = 64;   // a pass: its maps and timestamps stay in the nearest caches
static_assert(kPassGroups == 64, "a pass's group masks are read as one group of entries");

// One channel's state while its changes are walked, in locals (a rewrite
// stores bytes, which could alias anything in memory).
struct ChannelWalk {
    int level, accepted;
    quint64 last;
    qint64 lastK;
    bool seen;
    quint64 ceilPs;
    double widthPs;
    quint8 *samples;
    int bytesPerSample, byte;
    quint8 bit;

    ChannelWalk(int c, const SWFilterRunState &st, qint64 lastIndex, const Width &width, quint8 *s, int bps)
        : level(st.prevLevel[c]), accepted(st.acceptedLevel[c]), last(st.lastEdgeTime[c]), lastK(lastIndex),
          seen(st.seenEdge[c] != 0), ceilPs(width.ceilPs), widthPs(width.ps), samples(s), bytesPerSample(bps),
          byte(c >> 3), bit(quint8(1u << (c & 7)))
    {
    }
    // A quick test over a run of changes applies (see quickRun).
    bool quick() const { return seen; }
    // The change at entry k (block-relative) with its timestamp: handleEdge.
    inline void edge(qint64 k, quint64 t)
    {
        constexpr quint64 exact = quint64(1) << 53;
        level ^= 1;
        bool glitch;
        if (Q_LIKELY(t >= last && t < exact))
            glitch = t - last < ceilPs;
        else
            glitch = widthPs > double(t) - double(last);
        if (Q_UNLIKELY(glitch && seen)) {
            // The pulse since the previous change was a glitch.
            quint8 *e = samples + lastK * bytesPerSample + byte;
            if (accepted)
                for (qint64 j = lastK; j < k; ++j, e += bytesPerSample)
                    *e = quint8(*e & ~bit);
            else
                for (qint64 j = lastK; j < k; ++j, e += bytesPerSample)
                    *e = quint8(*e | bit);
        } else {
            accepted = level;
        }
        last = t;
        lastK = k;
        seen = true;
    }
    // After a run of `changes` changes found, without a branch per change,
    // each at least the width after the one before it in the integer form
    // (its time not below the one before, the last time t, at entry k,
    // below 2^53): every one of them is taken.
    void quickRun(int changes, qint64 k, quint64 t)
    {
        level ^= changes & 1;
        accepted = level;
        last = t;
        lastK = k;
    }
    void store(int c, SWFilterRunState &st, qint64 &lastIndex) const
    {
        st.prevLevel[c] = quint8(level);
        st.acceptedLevel[c] = quint8(accepted);
        st.lastEdgeTime[c] = last;
        st.seenEdge[c] = quint8(seen ? 1 : 0);
        lastIndex = lastK;
    }
};

// What a pass leaves for the walk: per channel the groups where it changes
// and per group and channel the map of those entries.
struct PassMaps {
    quint64 groupsOf[64];
    std::vector<quint64> maps;   // [group * bits + channel]
};

PassMaps &passMaps()
{
    thread_local PassMaps maps;
    return maps;
}

// ---- AVX2

template <typename W>
PC_AVX2_TARGET inline __m256i previousEntries(__m256i before, __m256i v)
{
    // Each lane's entry shifted up by one: the first takes the last entry of `before`.
    const __m256i t = _mm256_permute2x128_si256(before, v, 0x21);
    return _mm256_alignr_epi8(v, t, 16 - int(sizeof(W)));
}

template <typename W>
PC_AVX2_TARGET inline quint64 orOfLanes(__m256i v)
{
    __m128i a = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    a = _mm_or_si128(a, _mm_srli_si128(a, 8));
    if (sizeof(W) < 8)
        a = _mm_or_si128(a, _mm_srli_si128(a, 4));
    if (sizeof(W) < 4)
        a = _mm_or_si128(a, _mm_srli_si128(a, 2));
    if (sizeof(W) < 2)
        a = _mm_or_si128(a, _mm_srli_si128(a, 1));
    const quint64 all = quint64(_mm_cvtsi128_si64(a));
    return sizeof(W) == 8 ? all : all & ((quint64(1) << (8 * sizeof(W))) - 1);
}

template <typename W>
PC_AVX2_TARGET inline __m256i broadcast256(W v)
{
    if constexpr (sizeof(W) == 1)
        return _mm256_set1_epi8(char(v));
    else if constexpr (sizeof(W) == 2)
        return _mm256_set1_epi16(short(v));
    else if constexpr (sizeof(W) == 4)
        return _mm256_set1_epi32(int(v));
    else
        return _mm256_set1_epi64x(qint64(v));
}

// The map of channel c over one group's change vectors x (64 entries).
template <typename W>
PC_AVX2_TARGET inline quint64 channelMap(const __m256i *x, int c)
{
    constexpr int V = int(sizeof(W)) * 2;   // vectors per group
    if constexpr (sizeof(W) == 1) {
        // Bit c of each byte to its top bit (16-bit shifts move both bytes alike).
        const __m128i n = _mm_cvtsi32_si128(7 - c);
        const quint32 lo = quint32(_mm256_movemask_epi8(_mm256_sll_epi16(x[0], n)));
        const quint32 hi = quint32(_mm256_movemask_epi8(_mm256_sll_epi16(x[1], n)));
        return quint64(lo) | quint64(hi) << 32;
    } else if constexpr (sizeof(W) == 2) {
        const __m128i n = _mm_cvtsi32_si128(15 - c);
        quint64 out = 0;
        for (int h = 0; h < 2; ++h) {
            // The sign bits survive the saturating pack; the pack works per
            // 128-bit lane, the permute puts the entries back in order.
            const __m256i p = _mm256_packs_epi16(_mm256_sll_epi16(x[2 * h], n), _mm256_sll_epi16(x[2 * h + 1], n));
            const __m256i q = _mm256_permute4x64_epi64(p, 0xD8);
            out |= quint64(quint32(_mm256_movemask_epi8(q))) << (32 * h);
        }
        return out;
    } else if constexpr (sizeof(W) == 4) {
        const __m128i n = _mm_cvtsi32_si128(31 - c);
        quint64 out = 0;
        for (int k = 0; k < V; ++k)
            out |= quint64(quint32(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sll_epi32(x[k], n))))) << (8 * k);
        return out;
    } else {
        const __m128i n = _mm_cvtsi32_si128(63 - c);
        quint64 out = 0;
        for (int k = 0; k < V; ++k)
            out |= quint64(quint32(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_sll_epi64(x[k], n))))) << (4 * k);
        return out;
    }
}

template <typename W>
PC_AVX2_TARGET void findChangesAvx2(const quint8 *samples, qint64 groups, W prev, W mask, PassMaps &pm)
{
    constexpr int bits = int(sizeof(W) * 8);
    constexpr int V = int(sizeof(W)) * 2;
    const __m256i maskV = broadcast256<W>(mask);
    __m256i before = broadcast256<W>(prev);
    for (qint64 g = 0; g < groups; ++g) {
        const quint8 *p = samples + g * 64 * qint64(sizeof(W));
        for (int k = 0; k < V; k += 2)   // the samples well ahead
            _mm_prefetch(reinterpret_cast<const char *>(p + 8192 + 32 * k), _MM_HINT_T0);
        __m256i x[V];
        __m256i any = _mm256_setzero_si256();
        for (int k = 0; k < V; ++k) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k));
            x[k] = _mm256_and_si256(_mm256_xor_si256(v, previousEntries<W>(before, v)), maskV);
            any = _mm256_or_si256(any, x[k]);
            before = v;
        }
        quint64 *m = pm.maps.data() + g * bits;
        for (quint64 ch = orOfLanes<W>(any); ch; ch &= ch - 1) {
            const int c = __builtin_ctzll(ch);
            m[c] = channelMap<W>(x, c);
            pm.groupsOf[c] |= quint64(1) << g;
        }
    }
}

// The walk of one channel over a pass, group by group.
PC_AVX2_TARGET void walkChannelAvx2(int c, const quint64 *times, qint64 firstGroup, const PassMaps &pm, int bits,
                                    ChannelWalk &w)
{
    constexpr quint64 exact = quint64(1) << 53;
    for (quint64 gs = pm.groupsOf[c]; gs; gs &= gs - 1) {
        const qint64 g = __builtin_ctzll(gs);
        const qint64 base = (firstGroup + g) * 64;
        const quint64 map = pm.maps[size_t(g * bits + c)];
        if (w.quick()) {
            quint64 before = w.last;
            bool close = false;
            qint64 k = 0;
            for (quint64 m = map; m; m &= m - 1) {
                k = base + __builtin_ctzll(m);
                const quint64 t = times[k];
                close |= (t < before) | (t - before < w.ceilPs);
                before = t;
            }
            if (!close && before < exact) {
                w.quickRun(__builtin_popcountll(map), k, before);
                continue;
            }
        }
        for (quint64 m = map; m; m &= m - 1) {
            const qint64 k = base + __builtin_ctzll(m);
            w.edge(k, times[k]);
        }
    }
}

// Evenly spaced entries: entry k (block-relative) at t0 + k * period. Two
// changes of a channel d entries apart are (d * period) ps apart, so within a
// block the width test of the integer form is "d < closeLimit"; it holds while
// the later time is below 2^53 (entries below exactEnd). The first change of a
// group is tested against the channel's last change as the walk always does.
struct EvenTimes {
    quint64 t0, period;
    quint64 closeLimit; // distances in entries below it are glitches
    qint64 closeSpan;   // the largest such distance, at most 64 (-1: none)
    qint64 exactEnd;    // entries [0, exactEnd) have times below 2^53

    quint64 at(qint64 k) const { return t0 + quint64(k) * period; }
};

// The bits of `map` that follow another bit of it by 1 to `span` places.
inline quint64 followedWithin(quint64 map, qint64 span)
{
    if (span <= 0 || !map)
        return 0;
    if (span >= 63) {
        // Every bit above the lowest one.
        return map & ~(((map & (~map + 1)) << 1) - 1);
    }
    quint64 near = map << 1;   // shifts 1 .. covered
    qint64 covered = 1;
    while (covered < span) {
        const qint64 step = qMin(covered, span - covered);
        near |= near << step;
        covered += step;
    }
    return map & near;
}

// Evenly spaced entries, pass by pass (64 groups of 64 entries). First the
// pass's groups are read once: which filtered channels change in each group
// (those with an entry unlike the level before the group) and that level.
// Then each changing channel goes through its groups with its state in
// registers: the map of its levels in a group gives its changes; while every
// change is at least the width after the one before it the pass is taken
// whole. A pass where one is closer (or whose times reach 2^53 ps) goes over
// that channel again change by change, as handleEdge does. Maps come from the
// input levels: a rewrite touches only the channel's own entries before the
// change at hand.
template <typename W>
struct EvenSweep {
    static constexpr int bits = int(sizeof(W) * 8);
    static constexpr int V = int(sizeof(W)) * 2;   // vectors per group

    const EvenTimes &et;
    const Width &width;
    SWFilterRunState &st;
    quint8 *samples;
    W mask = 0;
    W prev = 0;                 // the input levels after the entries read so far
    qint64 lastK[bits];         // the channel's last change in this block (-1: none yet)
    quint8 accepted[bits], seen[bits];
    W changed[kPassGroups];     // per group of the pass: the channels that change
    W before[kPassGroups];      // per group: the levels before it

    EvenSweep(const EvenTimes &e, const Width &w, SWFilterRunState &s, quint8 *p) : et(e), width(w), st(s), samples(p) {}

    // The levels of channel c over the 64 entries at src (or the channel's
    // groups of a pass over `changed`).
    PC_AVX2_TARGET static quint64 levelsAt(const quint8 *src, int c)
    {
        __m256i v[V];
        for (int k = 0; k < V; ++k)
            v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32 * k));
        return channelMap<W>(v, c);
    }

    // Groups [0, count) of a pass read from src (the block's entries from group
    // firstGroup on, or a copy of its last entries).
    PC_AVX2_TARGET void pass(const quint8 *src, qint64 firstGroup, qint64 count)
    {
        const __m256i maskV = broadcast256<W>(mask);
        W passChanged = 0;
        for (qint64 g = 0; g < count; ++g) {
            const quint8 *p = src + g * 64 * qint64(sizeof(W));
            for (int k = 0; k < V; k += 2)   // the samples well ahead
                _mm_prefetch(reinterpret_cast<const char *>(p + 8192 + 32 * k), _MM_HINT_T0);
            const __m256i lv = broadcast256<W>(prev);
            __m256i any = _mm256_setzero_si256();
            for (int k = 0; k < V; ++k)
                any = _mm256_or_si256(any, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32 * k)), lv));
            before[g] = prev;
            const W ch = _mm256_testz_si256(any, maskV) ? W(0) : W(orOfLanes<W>(_mm256_and_si256(any, maskV)));
            changed[g] = ch;
            passChanged = W(passChanged | ch);
            prev = W(loadW<W>(p + 63 * sizeof(W)) & mask);
        }
        for (qint64 g = count; g < kPassGroups; ++g)
            changed[g] = 0;
        const qint64 lastEntry = (firstGroup + count) * 64 - 1;
        const bool exact = lastEntry < et.exactEnd;
        for (quint64 chs = quint64(passChanged); chs; chs &= chs - 1) {
            const int c = __builtin_ctzll(chs);
            const quint64 groups = levelsAt(reinterpret_cast<const quint8 *>(changed), c);
            if (!exact || !quick(src, firstGroup, groups, c))
                slow(src, firstGroup, groups, c);
        }
    }

    // Every change of the channel in the pass taken, or false with nothing changed.
    PC_AVX2_TARGET bool quick(const quint8 *src, qint64 firstGroup, quint64 groups, int c)
    {
        const quint64 limit = et.closeLimit;
        const qint64 span = et.closeSpan;
        qint64 lk = lastK[c];
        quint64 gs = groups;
        bool bad = false;
        if (lk < 0) {
            // The block's first change of the channel: against the time carried in.
            const qint64 g = __builtin_ctzll(gs);
            const qint64 base = (firstGroup + g) * 64;
            const quint64 lv = levelsAt(src + g * 64 * qint64(sizeof(W)), c);
            const quint64 map = lv ^ ((lv << 1) | quint64((before[g] >> c) & 1));
            bad = (seen[c] && width.above(et.at(base + __builtin_ctzll(map)), st.lastEdgeTime[c]))
                || followedWithin(map, span);
            lk = base + 63 - __builtin_clzll(map);
            gs &= gs - 1;
        }
        for (; gs; gs &= gs - 1) {
            const qint64 g = __builtin_ctzll(gs);
            const qint64 base = (firstGroup + g) * 64;
            const quint64 lv = levelsAt(src + g * 64 * qint64(sizeof(W)), c);
            const quint64 map = lv ^ ((lv << 1) | quint64((before[g] >> c) & 1));
            bad |= (quint64(base + __builtin_ctzll(map) - lk) < limit) | (followedWithin(map, span) != 0);
            lk = base + 63 - __builtin_clzll(map);
        }
        if (bad)
            return false;
        lastK[c] = lk;
        accepted[c] = quint8((prev >> c) & 1);   // no change after the last one in the pass
        seen[c] = 1;
        return true;
    }

    PC_AVX2_TARGET void slow(const quint8 *src, qint64 firstGroup, quint64 groups, int c)
    {
        const int byte = c >> 3;
        const quint8 bit = quint8(1u << (c & 7));
        for (quint64 gs = groups; gs; gs &= gs - 1) {
            const qint64 g = __builtin_ctzll(gs);
            const qint64 base = (firstGroup + g) * 64;
            const quint64 lv = levelsAt(src + g * 64 * qint64(sizeof(W)), c);
            int level = int((before[g] >> c) & 1);
            const quint64 map = lv ^ ((lv << 1) | quint64(level));
            for (quint64 m = map; m; m &= m - 1) {
                const qint64 k = base + __builtin_ctzll(m);
                level ^= 1;
                const quint64 lastTime = lastK[c] >= 0 ? et.at(lastK[c]) : st.lastEdgeTime[c];
                if (seen[c] && width.above(et.at(k), lastTime)) {
                    const qint64 from = qMax<qint64>(lastK[c], 0);
                    quint8 *e = samples + from * qint64(sizeof(W)) + byte;
                    if (accepted[c])
                        for (qint64 j = from; j < k; ++j, e += sizeof(W))
                            *e = quint8(*e & ~bit);
                    else
                        for (qint64 j = from; j < k; ++j, e += sizeof(W))
                            *e = quint8(*e | bit);
                } else {
                    accepted[c] = quint8(level);
                }
                lastK[c] = k;
                seen[c] = 1;
            }
        }
    }
};

template <typename W>
PC_AVX2_TARGET void filterEvenAvx2(const EvenTimes &et, quint8 *samples, qint64 n, int channels,
                                   const quint8 enable[256], const Width &width, SWFilterRunState &st)
{
    constexpr int bits = EvenSweep<W>::bits;
    EvenSweep<W> sw(et, width, st, samples);
    for (int c = 0; c < channels && c < bits; ++c) {
        if (enable[c]) {
            sw.mask |= W(W(1) << c);
            if (st.prevLevel[c])
                sw.prev |= W(W(1) << c);
        }
    }
    if (!sw.mask)
        return;
    for (int c = 0; c < bits; ++c) {
        sw.lastK[c] = -1;
        sw.accepted[c] = st.acceptedLevel[c];
        sw.seen[c] = st.seenEdge[c];
    }
    const qint64 groups = n / 64;
    for (qint64 g = 0; g < groups; g += kPassGroups)
        sw.pass(samples + g * 64 * qint64(sizeof(W)), g, qMin(kPassGroups, groups - g));
    if (groups * 64 < n) {
        // The last entries, the last of them repeated up to a group.
        const qint64 left = n - groups * 64;
        alignas(32) quint8 tail[64 * sizeof(W)];
        std::memcpy(tail, samples + groups * 64 * qint64(sizeof(W)), size_t(left) * sizeof(W));
        for (qint64 j = left; j < 64; ++j)
            std::memcpy(tail + j * qint64(sizeof(W)), tail + (left - 1) * qint64(sizeof(W)), sizeof(W));
        sw.pass(tail, groups, 1);
    }
    for (int c = 0; c < channels && c < bits; ++c) {
        if (!((sw.mask >> c) & 1))
            continue;
        st.prevLevel[c] = quint8((sw.prev >> c) & 1);
        st.acceptedLevel[c] = sw.accepted[c];
        st.seenEdge[c] = sw.seen[c];
        if (sw.lastK[c] >= 0) {
            st.lastEdgeTime[c] = et.at(sw.lastK[c]);
            st.lastEdgeIndex[c] = sw.lastK[c];
        }
    }
}

// ---- both

bool haveAvx2()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2");
    }();
    return yes;
}

// ---- AVX-512
//
// Entries of 1, 2, 4 or 8 bytes on processors with AVX-512 (F and BW), in
// two steps over the block. The first reads the entries as words, 64 bytes
// at a time, and marks for each group of 64 entries the filtered channels
// that need their changes judged one by one: those with a change that
// follows one of theirs closer than the group's span of entries (which the
// width and the time steps give), those changing for the first time in the
// block (their change before lies in an earlier block), and every channel
// that changes where the span does not apply. Every other change is
// at least the width after the one before it, so it is taken. The second
// step walks the marked channels of each marked group in order: a channel's
// state is first brought up to the group (its last change since it was last
// walked, found from the groups where it changed, was taken), then its
// changes in the group go through the test of handleEdge. Rewrites touch
// only the walked channel's entries before its change at hand, so the first
// step's reading of the input and the looking back stay right.

#define PC_AVX512_TARGET __attribute__((target("avx2,popcnt,bmi,bmi2,avx512f,avx512bw")))

bool haveAvx512()
{
    static const bool yes = [] {
        __builtin_cpu_init();
        return haveAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    }();
    return yes;
}

// The largest span the first step checks with shifted loads.
constexpr int kMaxWordSpan = 7;
// How far ahead of the first step the samples are fetched (bytes).
constexpr int kAhead = 8192;

template <typename W>
PC_AVX512_TARGET inline __m512i broadcast512(W v)
{
    if constexpr (sizeof(W) == 1)
        return _mm512_set1_epi8(char(v));
    else if constexpr (sizeof(W) == 2)
        return _mm512_set1_epi16(short(v));
    else if constexpr (sizeof(W) == 4)
        return _mm512_set1_epi32(int(v));
    else
        return _mm512_set1_epi64(qint64(v));
}

// Per lane (entry) of v: the lane's bits and `bits` have one in common.
template <typename W>
PC_AVX512_TARGET inline quint64 lanesWith(__m512i v, __m512i bits)
{
    if constexpr (sizeof(W) == 1)
        return _mm512_test_epi8_mask(v, bits);
    else if constexpr (sizeof(W) == 2)
        return _mm512_test_epi16_mask(v, bits);
    else if constexpr (sizeof(W) == 4)
        return _mm512_test_epi32_mask(v, bits);
    else
        return _mm512_test_epi64_mask(v, bits);
}

// The or of the lanes of v.
template <typename W>
PC_AVX512_TARGET inline W orOfLanes512(__m512i v)
{
    __m256i a = _mm256_or_si256(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return W(orOfLanes<W>(a));
}

// One group of 64 entries at p (block-relative entry `base` >= 64 on the
// even path, >= span + 1 entries into the block): the channels with a change
// closer than Span entries after another, and the channels that change.
template <typename W, int Span>
PC_AVX512_TARGET inline void checkGroup(const quint8 *p, __m512i maskV, W *close, W *changed)
{
    constexpr int V = int(sizeof(W));   // vectors per group
    __m512i bad = _mm512_setzero_si512(), any = _mm512_setzero_si512();
#pragma GCC unroll 8
    for (int v = 0; v < V; ++v) {
        const quint8 *q = p + 64 * v;
        __m512i a[Span + 2];
#pragma GCC unroll 9
        for (int d = 0; d < Span + 2; ++d)
            a[d] = _mm512_loadu_si512(q - d * int(sizeof(W)));
        const __m512i x = _mm512_xor_si512(a[0], a[1]);
        any = _mm512_or_si512(any, x);
        if constexpr (Span > 0) {
            __m512i near = _mm512_xor_si512(a[1], a[2]);
#pragma GCC unroll 8
            for (int d = 2; d <= Span; ++d)
                near = _mm512_or_si512(near, _mm512_xor_si512(a[d], a[d + 1]));
            bad = _mm512_ternarylogic_epi64(bad, x, near, 0xF8);   // bad | (x & near)
        }
    }
    *close = Span > 0 && _mm512_test_epi64_mask(bad, maskV) ? W(orOfLanes512<W>(_mm512_and_si512(bad, maskV))) : W(0);
    *changed = _mm512_test_epi64_mask(any, maskV) ? W(orOfLanes512<W>(_mm512_and_si512(any, maskV))) : W(0);
}

// The channels that change among entries [from, to) of a block (entry from - 1
// read as `before`), entry by entry.
template <typename W>
W changedAmong(const quint8 *samples, qint64 from, qint64 to, W before, W mask)
{
    W out = 0;
    for (qint64 k = from; k < to; ++k) {
        const W cur = W(loadW<W>(samples + k * qint64(sizeof(W))) & mask);
        out = W(out | (cur ^ before));
        before = cur;
    }
    return out;
}

// The smallest step between the times of entries [from, to) and the ones
// before them (from >= 1; as signed differences).
PC_AVX512_TARGET inline qint64 shortestStep512(const quint64 *times, qint64 from, qint64 to)
{
    __m512i least = _mm512_set1_epi64(std::numeric_limits<qint64>::max());
    qint64 k = from;
    for (; k + 8 <= to; k += 8) {
        _mm_prefetch(reinterpret_cast<const char *>(times + k + 1024), _MM_HINT_T0);
        const __m512i a = _mm512_loadu_si512(times + k);
        const __m512i b = _mm512_loadu_si512(times + k - 1);
        least = _mm512_min_epi64(least, _mm512_sub_epi64(a, b));
    }
    qint64 out = _mm512_reduce_min_epi64(least);
    for (; k < to; ++k)
        out = qMin<qint64>(out, qint64(times[k] - times[k - 1]));
    return out;
}

template <typename W, bool Stamped>
struct WordSweep {
    static constexpr int bits = int(sizeof(W) * 8);
    static constexpr int L = 64 / int(sizeof(W));   // entries per vector
    const quint64 *stamps;
    const EvenTimes *even;
    quint8 *samples;
    qint64 n;
    W mask = 0;
    W start = 0;   // the levels before the block
    const Width &width;
    SWFilterRunState &st;
    quint64 last[bits];
    qint64 lastK[bits];
    qint64 upTo[bits];   // the channel's changes before this entry are judged
    quint8 accepted[bits], seen[bits];

    WordSweep(const quint64 *t, const EvenTimes *e, quint8 *s, qint64 count, const Width &w, SWFilterRunState &state)
        : stamps(t), even(e), samples(s), n(count), width(w), st(state)
    {
    }
    quint64 at(qint64 k) const
    {
        if constexpr (Stamped)
            return stamps[k];
        else
            return even->at(k);
    }
    W entry(qint64 k) const { return loadW<W>(samples + k * qint64(sizeof(W))); }
    int levelBefore(int c, qint64 k) const { return k == 0 ? int((start >> c) & 1) : int((entry(k - 1) >> c) & 1); }

    // Channel c's changes in the group at base (block-relative entry bits).
    PC_AVX512_TARGET quint64 changesIn(int c, qint64 base) const
    {
        const qint64 count = qMin<qint64>(64, n - base);
        const __m512i bit = broadcast512<W>(W(W(1) << c));
        quint64 levels = 0;
        if (count == 64) {
#pragma GCC unroll 8
            for (int v = 0; v < int(sizeof(W)); ++v)
                levels |= lanesWith<W>(_mm512_loadu_si512(samples + (base + v * L) * qint64(sizeof(W))), bit)
                          << (v * L);
        } else {
            for (qint64 i = 0; i < count; ++i)
                levels |= quint64((entry(base + i) >> c) & 1) << i;
        }
        quint64 map = levels ^ ((levels << 1) | quint64(levelBefore(c, base)));
        if (count < 64)
            map &= (quint64(1) << count) - 1;
        return map;
    }

    // The channel's last change among the groups [upTo, to) (whole groups, or
    // up to the block's end), taken: a change of a group the first step left
    // alone.
    PC_AVX512_TARGET void bringUp(int c, qint64 to, const W *changedOf)
    {
        const qint64 from = upTo[c];
        upTo[c] = to;
        for (qint64 g = (to - 1) / 64; g >= from / 64; --g) {
            if (!((changedOf[g] >> c) & 1))
                continue;
            const quint64 map = changesIn(c, g * 64);
            const qint64 k = g * 64 + 63 - __builtin_clzll(map);
            accepted[c] = quint8((entry(k) >> c) & 1);
            last[c] = at(k);
            lastK[c] = k;
            seen[c] = 1;
            return;
        }
    }

    // The changes of channel c in the group at base, one by one.
    PC_AVX512_TARGET void walk(int c, qint64 base)
    {
        const qint64 count = qMin<qint64>(64, n - base);
        int level = levelBefore(c, base);
        quint64 map = changesIn(c, base);
        const int byte = c >> 3;
        const quint8 b = quint8(1u << (c & 7));
        for (; map; map &= map - 1) {
            const int i = __builtin_ctzll(map);
            const qint64 k = base + i;
            const quint64 t = at(k);
            level ^= 1;
            if (seen[c] && width.above(t, last[c])) {
                // The pulse since the previous change was a glitch.
                quint8 *e = samples + lastK[c] * qint64(sizeof(W)) + byte;
                if (accepted[c])
                    for (qint64 j = lastK[c]; j < k; ++j, e += sizeof(W))
                        *e = quint8(*e & ~b);
                else
                    for (qint64 j = lastK[c]; j < k; ++j, e += sizeof(W))
                        *e = quint8(*e | b);
            } else {
                accepted[c] = quint8(level);
            }
            last[c] = t;
            lastK[c] = k;
            seen[c] = 1;
        }
        upTo[c] = base + count;
    }

    // The first step over whole groups [g, end) of one span.
    template <int Span>
    PC_AVX512_TARGET void checkRun(qint64 g, qint64 end, __m512i maskV, W *marks, W *changedOf, W &inBlock)
    {
        W in = inBlock;
        for (; g < end; ++g) {
            const quint8 *p = samples + g * 64 * qint64(sizeof(W));
#pragma GCC unroll 8
            for (int v = 0; v < int(sizeof(W)); ++v)   // the samples well ahead
                _mm_prefetch(reinterpret_cast<const char *>(p + kAhead + 64 * v), _MM_HINT_T0);
            W close, changed;
            checkGroup<W, Span>(p, maskV, &close, &changed);
            marks[g] = W(close | (changed & ~in));
            changedOf[g] = changed;
            in = W(in | changed);
        }
        inBlock = in;
    }

    // False (nothing changed) where the block's times do not rise all through
    // or reach 2^53 ps: the caller takes another path.
    PC_AVX512_TARGET bool run(int channels, const quint8 enable[256])
    {
        for (int c = 0; c < channels && c < bits; ++c) {
            if (enable[c]) {
                mask |= W(W(1) << c);
                if (st.prevLevel[c])
                    start |= W(W(1) << c);
            }
        }
        if (!mask)
            return true;
        constexpr quint64 exact = quint64(1) << 53;
        if constexpr (Stamped) {
            if (stamps[n - 1] >= exact)
                return false;
        }
        const qint64 groups = (n + 63) / 64;
        thread_local std::vector<W> marks, changedOf;
        marks.assign(size_t(groups), W(0));
        changedOf.assign(size_t(groups), W(0));
        const __m512i maskV = broadcast512<W>(mask);
        const quint64 ceilPs = width.ceilPs;
        auto spanOf = [&](qint64 step) -> qint64 {
            if (step <= 0)
                return 64;
            if (quint64(step) >= ceilPs)
                return 0;
            const quint64 span = (ceilPs - 1) / quint64(step);   // ceil(ceilPs / step) - 1
            return span > 64 ? 64 : qint64(span);
        };
        // The span of each group: changes closer than it in entries may be
        // less than the width apart (above kMaxWordSpan: judged one by one).
        // With timestamps it comes from the shortest time step into and within
        // a few groups and the few before (a change looks back at most
        // kMaxWordSpan + 1 entries), a chunk of groups at a time just before
        // the first step reads their samples.
        thread_local std::vector<qint8> spans;
        spans.assign(size_t(groups), qint8(kMaxWordSpan + 1));
        if constexpr (!Stamped) {
            const qint8 span = qint8(qBound<qint64>(0, even->closeSpan, kMaxWordSpan + 1));
            for (qint64 g = 0; g < groups && g * 64 + 63 < even->exactEnd; ++g)
                spans[size_t(g)] = span;
        }
        constexpr qint64 kSegment = 4, kChunk = 64;
        qint64 stepBefore = std::numeric_limits<qint64>::max(), stepFor = -1, spanFor = 64;
        // The first step (it changes nothing but the marks).
        W *marksAt = marks.data(), *changedAt = changedOf.data();
        qint8 *spanAt = spans.data();
        W inBlock = 0;
        const qint64 fullGroups = n / 64;
        for (qint64 c0 = 0; c0 < groups; c0 += kChunk) {
            const qint64 c1 = qMin(groups, c0 + kChunk);
            if constexpr (Stamped) {
                for (qint64 g0 = c0; g0 < c1; g0 += kSegment) {
                    const qint64 from = qMax<qint64>(1, g0 * 64), to = qMin(n, (g0 + kSegment) * 64);
                    const qint64 step =
                        from < to ? shortestStep512(stamps, from, to) : std::numeric_limits<qint64>::max();
                    if (step <= 0)
                        return false;   // the times go back: another path takes the block
                    const qint64 both = qMin(step, stepBefore);
                    stepBefore = step;
                    if (both != stepFor) {
                        stepFor = both;
                        spanFor = spanOf(both);
                    }
                    for (qint64 g = g0; g < qMin(c1, g0 + kSegment); ++g)
                        spanAt[g] = qint8(qMin<qint64>(spanFor, kMaxWordSpan + 1));
                }
            }
            const qint64 runLimit = qMin(fullGroups, c1);
            for (qint64 g = c0; g < c1;) {
                if (g == 0 || g >= fullGroups || spanAt[g] > kMaxWordSpan) {
                    // Every change of the group judged one by one.
                    const qint64 base = g * 64;
                    const W changed = changedAmong<W>(samples, base, qMin(n, base + 64),
                                                      base == 0 ? W(start & mask) : W(entry(base - 1) & mask), mask);
                    marksAt[g] = changed;
                    changedAt[g] = changed;
                    inBlock = W(inBlock | changed);
                    ++g;
                    continue;
                }
                qint64 end = g + 1;
                while (end < runLimit && spanAt[end] == spanAt[g])
                    ++end;
                switch (spanAt[g]) {
                case 0: checkRun<0>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 1: checkRun<1>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 2: checkRun<2>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 3: checkRun<3>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 4: checkRun<4>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 5: checkRun<5>(g, end, maskV, marksAt, changedAt, inBlock); break;
                case 6: checkRun<6>(g, end, maskV, marksAt, changedAt, inBlock); break;
                default: checkRun<7>(g, end, maskV, marksAt, changedAt, inBlock); break;
                }
                g = end;
            }
        }
        // The second step.
        for (int c = 0; c < bits; ++c) {
            last[c] = st.lastEdgeTime[c];
            lastK[c] = 0;
            upTo[c] = 0;
            accepted[c] = st.acceptedLevel[c];
            seen[c] = st.seenEdge[c];
        }
        for (qint64 g = 0; g < groups; ++g) {
            for (quint64 m = quint64(marksAt[g]); m; m &= m - 1) {
                const int c = __builtin_ctzll(m);
                if (upTo[c] < g * 64)
                    bringUp(c, g * 64, changedAt);
                walk(c, g * 64);
            }
        }
        const W end = n > 0 ? entry(n - 1) : start;
        for (int c = 0; c < bits; ++c) {
            if (!((mask >> c) & 1))
                continue;
            if (upTo[c] < n && ((inBlock >> c) & 1))
                bringUp(c, n, changedAt);
            st.prevLevel[c] = quint8((end >> c) & 1);
            st.acceptedLevel[c] = accepted[c];
            st.seenEdge[c] = seen[c];
            st.lastEdgeTime[c] = last[c];
            st.lastEdgeIndex[c] = lastK[c];
        }
        return true;
    }
};

template <typename W, bool Stamped>
PC_AVX512_TARGET bool filterWordsAvx512(const quint64 *stamps, const EvenTimes *even, quint8 *samples, qint64 n,
                                        int channels, const quint8 enable[256], const Width &width,
                                        SWFilterRunState &st)
{
    WordSweep<W, Stamped> sw(stamps, even, samples, n, width, st);
    return sw.run(channels, enable);
}

template <typename W>
PC_AVX2_TARGET void filterWithMaps(const quint64 *times, quint8 *samples, qint64 n, int channels, const quint8 enable[256],
                    const Width &width, SWFilterRunState &st)
{
    constexpr int bits = int(sizeof(W) * 8);
    W mask = 0;
    for (int c = 0; c < channels && c < bits; ++c)
        if (enable[c])
            mask |= W(W(1) << c);
    if (!mask)
        return;
    auto levels = [&] {
        W prev = 0;
        for (int c = 0; c < bits; ++c)
            if (((mask >> c) & 1) && st.prevLevel[c])
                prev |= W(W(1) << c);
        return prev;
    };
    PassMaps &pm = passMaps();
    pm.maps.resize(size_t(kPassGroups * bits));
    qint64 lastIndex[64] = {};
    auto walk = [&](qint64 firstGroup) {
        for (int c = 0; c < bits; ++c) {
            if (!pm.groupsOf[c])
                continue;
            ChannelWalk w(c, st, lastIndex[c], width, samples, int(sizeof(W)));
            walkChannelAvx2(c, times, firstGroup, pm, bits, w);
            w.store(c, st, lastIndex[c]);
        }
    };
    const qint64 groups = n / 64;
    for (qint64 g = 0; g < groups; g += kPassGroups) {
        const qint64 k = qMin(kPassGroups, groups - g);
        std::memset(pm.groupsOf, 0, sizeof pm.groupsOf);
        findChangesAvx2<W>(samples + g * 64 * qint64(sizeof(W)), k, levels(), mask, pm);
        walk(g);
    }
    // The last entries (fewer than a group): their maps entry by entry.
    const qint64 tailStart = groups * 64;
    if (tailStart < n) {
        std::memset(pm.groupsOf, 0, sizeof pm.groupsOf);
        W before = levels();
        for (qint64 j = tailStart; j < n; ++j) {
            const W cur = W(loadW<W>(samples + j * qint64(sizeof(W))) & mask);
            for (W d = W(cur ^ before); d; d = W(d & (d - 1))) {
                const int c = __builtin_ctzll(quint64(d));
                pm.maps[size_t(c)] |= quint64(1) << (j - tailStart);
                if (!pm.groupsOf[c]) {
                    pm.maps[size_t(c)] = quint64(1) << (j - tailStart);
                    pm.groupsOf[c] = 1;
                }
            }
            before = cur;
        }
        walk(groups);
    }
    for (int c = 0; c < bits; ++c)
        if ((mask >> c) & 1)
            st.lastEdgeIndex[c] = lastIndex[c];
}

} // namespace

namespace {

SWFilterPath fastestPath()
{
    return haveAvx512() ? SWFilterPath::Avx512 : haveAvx2() ? SWFilterPath::Avx2 : SWFilterPath::Portable;
}

} // namespace

void swFilterBlock(const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample, int channelCount,
                   const quint8 enable[256], double widthPs, SWFilterRunState &state)
{
    swFilterBlockOn(fastestPath(), times, samples, n, bytesPerSample, channelCount, enable, widthPs, state);
}

bool swFilterPathAvailable(SWFilterPath path)
{
    switch (path) {
    case SWFilterPath::Portable: return true;
    case SWFilterPath::Avx2: return haveAvx2();
    case SWFilterPath::Avx512: return haveAvx512();
    }
    return false;
}

void swFilterBlockOn(SWFilterPath path, const quint64 *times, quint8 *samples, qint64 n, int bytesPerSample,
                     int channelCount, const quint8 enable[256], double widthPs, SWFilterRunState &state)
{
    for (int c = 0; c < 256; ++c)
        state.lastEdgeIndex[c] = 0;
    if (n <= 0 || bytesPerSample <= 0)
        return;
    const int channels = qMin(channelCount, 256);
    const Width width(widthPs);
    if (path == SWFilterPath::Avx512 && haveAvx512()) {
        bool done = true;
        switch (bytesPerSample) {
        case 1:
            done = filterWordsAvx512<quint8, true>(times, nullptr, samples, n, channels, enable, width, state);
            break;
        case 2:
            done = filterWordsAvx512<quint16, true>(times, nullptr, samples, n, channels, enable, width, state);
            break;
        case 4:
            done = filterWordsAvx512<quint32, true>(times, nullptr, samples, n, channels, enable, width, state);
            break;
        case 8:
            done = filterWordsAvx512<quint64, true>(times, nullptr, samples, n, channels, enable, width, state);
            break;
        default: done = false; break;
        }
        if (done)
            return;
    }
    if ((path == SWFilterPath::Avx2 || path == SWFilterPath::Avx512) && haveAvx2()) {
        switch (bytesPerSample) {
        case 1: filterWithMaps<quint8>(times, samples, n, channels, enable, width, state); return;
        case 2: filterWithMaps<quint16>(times, samples, n, channels, enable, width, state); return;
        case 4: filterWithMaps<quint32>(times, samples, n, channels, enable, width, state); return;
        case 8: filterWithMaps<quint64>(times, samples, n, channels, enable, width, state); return;
        default: break;
        }
    }
    filterPortable(times, samples, n, bytesPerSample, channels, enable, width, state);
}

void swFilterBlockEven(quint64 firstTime, quint64 periodPs, quint8 *samples, qint64 n, int bytesPerSample,
                       int channelCount, const quint8 enable[256], double widthPs, SWFilterRunState &state)
{
    swFilterBlockEvenOn(fastestPath(), firstTime, periodPs, samples, n, bytesPerSample, channelCount, enable, widthPs,
                        state);
}

void swFilterBlockEvenOn(SWFilterPath path, quint64 firstTime, quint64 periodPs, quint8 *samples, qint64 n,
                         int bytesPerSample, int channelCount, const quint8 enable[256], double widthPs,
                         SWFilterRunState &state)
{
    quint64 span = 0, lastTime = 0;
    const bool fits = n <= 0
        || (!__builtin_mul_overflow(quint64(n - 1), periodPs, &span)
            && !__builtin_add_overflow(firstTime, span, &lastTime));
    const bool vector = bytesPerSample == 1 || bytesPerSample == 2 || bytesPerSample == 4 || bytesPerSample == 8;
    if (path == SWFilterPath::Avx512 && !haveAvx512())
        path = SWFilterPath::Avx2;
    if (!fits || periodPs == 0 || !vector || path == SWFilterPath::Portable || !haveAvx2()) {
        // (Times past 2^64 ps wrap round as the made ones do.)
        std::vector<quint64> times(size_t(qMax<qint64>(n, 0)));
        for (qint64 k = 0; k < n; ++k)
            times[size_t(k)] = firstTime + quint64(k) * periodPs;
        swFilterBlockOn(path, times.data(), samples, n, bytesPerSample, channelCount, enable, widthPs, state);
        return;
    }
    for (int c = 0; c < 256; ++c)
        state.lastEdgeIndex[c] = 0;
    if (n <= 0)
        return;
    const int channels = qMin(channelCount, 256);
    const Width width(widthPs);
    EvenTimes et;
    et.t0 = firstTime;
    et.period = periodPs;
    // A distance d is a glitch while d * period < ceilPs, i.e. d < ceil(ceilPs / period).
    const quint64 limit = width.ceilPs ? (width.ceilPs - 1) / periodPs + 1 : 0;
    et.closeLimit = limit;
    et.closeSpan = limit == 0 ? -1 : limit > 64 ? 64 : qint64(limit) - 1;
    constexpr quint64 exact = quint64(1) << 53;
    et.exactEnd = firstTime >= exact ? 0 : qint64(qMin<quint64>(quint64(n), (exact - firstTime + periodPs - 1) / periodPs));
    if (path == SWFilterPath::Avx512) {
        switch (bytesPerSample) {
        case 1: filterWordsAvx512<quint8, false>(nullptr, &et, samples, n, channels, enable, width, state); return;
        case 2: filterWordsAvx512<quint16, false>(nullptr, &et, samples, n, channels, enable, width, state); return;
        case 4: filterWordsAvx512<quint32, false>(nullptr, &et, samples, n, channels, enable, width, state); return;
        default: filterWordsAvx512<quint64, false>(nullptr, &et, samples, n, channels, enable, width, state); return;
        }
    }
    switch (bytesPerSample) {
    case 1: filterEvenAvx2<quint8>(et, samples, n, channels, enable, width, state); return;
    case 2: filterEvenAvx2<quint16>(et, samples, n, channels, enable, width, state); return;
    case 4: filterEvenAvx2<quint32>(et, samples, n, channels, enable, width, state); return;
    default: filterEvenAvx2<quint64>(et, samples, n, channels, enable, width, state); return;
    }
}

namespace {

// Ors (times[k] - times[k - 1]) ^ p over k in [1, n).
PC_AVX2_TARGET quint64 spacingOffAvx2(const quint64 *times, qint64 n, quint64 p)
{
    const __m256i pv = _mm256_set1_epi64x(qint64(p));
    __m256i off = _mm256_setzero_si256();
    qint64 k = 1;
    for (; k + 4 <= n; k += 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(times + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(times + k - 1));
        off = _mm256_or_si256(off, _mm256_xor_si256(_mm256_sub_epi64(a, b), pv));
    }
    quint64 lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes), off);
    quint64 rest = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    for (; k < n; ++k)
        rest |= (times[k] - times[k - 1]) ^ p;
    return rest;
}

} // namespace

bool swFilterEvenSpacing(const quint64 *times, qint64 n, quint64 *periodPs)
{
    if (n < 2 || times[1] <= times[0] || times[n - 1] <= times[0])
        return false;
    const quint64 p = times[1] - times[0];
    quint64 span = 0;
    if (__builtin_mul_overflow(quint64(n - 1), p, &span))   // the steps would wrap round
        return false;
    // In runs, so that an uneven block is left early.
    constexpr qint64 kRun = 4096;
    for (qint64 i = 1; i < n; i += kRun) {
        const qint64 end = qMin(n, i + kRun);
        quint64 off = 0;
        if (haveAvx2()) {
            off = spacingOffAvx2(times + i - 1, end - i + 1, p);
        } else {
            for (qint64 k = i; k < end; ++k)
                off |= (times[k] - times[k - 1]) ^ p;
        }
        if (off)
            return false;
    }
    if (periodPs)
        *periodPs = p;
    return true;
}
