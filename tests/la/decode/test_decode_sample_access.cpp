// The host's sample access during a decode: a decoder walking from answer to
// answer meets every change of its own channels and the entries of the
// capture's end, reads the bytes stored at the index it asks for, and skips
// the entries where only other channels change. Checked against a plain
// search over the stored entries.

#include "la/decode/LaDecodeJob.h"
#include "la/store/WfmList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr quint64 kPeriod = 100000;   // 10 MHz

struct Step {
    quint64 index;     // asked
    quint64 state;     // first 8 bytes answered
    qint64 next;       // answered
};

// What the walks record (filled by the analysis functions below).
std::vector<Step> g_steps;
std::vector<quint64> g_probes;   // indices a probing walk asks for

quint64 ask(LaDecoderContext *ctx, quint64 index, qint64 *next)
{
    quint8 buf[16];
    std::memset(buf, 0xCD, sizeof buf);
    *next = ctx->sampleAccess(index, buf, 0, 0);
    quint64 s;
    std::memcpy(&s, buf, 8);
    g_steps.push_back({index, s, *next});
    return s;
}

// Follows the answers from sample 0 to the end.
int32_t walk(LaDecoderContext *ctx)
{
    qint64 next = 0;
    quint64 at = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
        ask(ctx, at, &next);
        if (next < 0)
            break;
        at = quint64(next);
    }
    return 0;
}

// Asks for the given indices in turn (forwards and backwards, between answers).
int32_t probe(LaDecoderContext *ctx)
{
    qint64 next;
    for (quint64 i : g_probes)
        ask(ctx, i, &next);
    return 0;
}

// Entries: per sample time, the 16-bit state. Channel 0 changes at `slowEvery`,
// channel 5 at every entry.
void buildStore(WFM_LIST &s, int entries, int slowEvery, std::vector<quint64> &times, std::vector<quint16> &states)
{
    s.resetToRam();
    s.clearEntries();
    times.clear();
    states.clear();
    quint16 st = 0;
    for (int i = 0; i < entries; ++i) {
        if (i > 0) {
            st ^= 1u << 5;
            if (i % slowEvery == 0)
                st ^= 1u << 0;
        }
        const quint64 t = quint64(i) * 3 * kPeriod;   // an entry every three samples
        s.append(t, reinterpret_cast<const quint8 *>(&st), 2);
        times.push_back(t);
        states.push_back(st);
    }
}

// The entry valid at sample `index` by a plain search.
int validEntry(const std::vector<quint64> &times, quint64 index)
{
    const quint64 t1 = index * kPeriod + kPeriod - 1;
    int g = 0;
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] <= t1)
            g = int(i);
    return g;
}

void run(LaDecodeJob &job, WFM_LIST &s, LaAnalysisFn fn, quint64 mask)
{
    job.store = &s;
    job.period = kPeriod;
    job.lastStoredPs = s.timeAt(s.count() - 1);
    job.channelMask = mask;
    job.analysis = fn;
    job.ctx.sampleAccess = ladecode::sampleAccess;
    job.ctx.sampleCount = quint64(s.count());
    g_steps.clear();
    job.run();
}

} // namespace

TEST(DecodeSampleAccess, AWalkMeetsEveryChangeOfItsChannelsAndSkipsTheOthers)
{
    struct Case {
        const char *name;
        quint64 mask;
        int slowEvery;
    } cases[] = {
        {"only channel 0: the entries where channel 0 changes", 1u << 0, 7},
        {"channel 0 changing at every entry", 1u << 0, 1},
        {"channel 0 never changing", 1u << 0, 1 << 30},
        {"every channel (no mask): every entry", 0, 7},
        {"channel 5: every entry", 1u << 5, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WFM_LIST s;
        std::vector<quint64> times;
        std::vector<quint16> states;
        buildStore(s, 2000, c.slowEvery, times, states);
        LaDecodeJob job;
        run(job, s, walk, c.mask);

        // The walk expected: from entry 0, the next entry where a masked bit
        // differs from the current one; with none left, the last entry.
        std::vector<int> expected{0};
        for (int g = 0; g + 1 < int(times.size());) {
            int k = g + 1;
            if (c.mask)
                while (k < int(times.size()) && ((states[size_t(k)] ^ states[size_t(g)]) & c.mask) == 0)
                    ++k;
            if (k >= int(times.size()))
                k = int(times.size()) - 1;
            expected.push_back(k);
            g = k;
        }
        ASSERT_EQ(g_steps.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const int g = expected[i];
            ASSERT_EQ(g_steps[i].index, times[size_t(g)] / kPeriod) << "step " << i;
            ASSERT_EQ(g_steps[i].state, quint64(states[size_t(g)])) << "step " << i;
            const qint64 next = i + 1 < expected.size() ? qint64(times[size_t(expected[i + 1])] / kPeriod) : -1;
            ASSERT_EQ(g_steps[i].next, next) << "step " << i;
        }
    }
}

TEST(DecodeSampleAccess, AProbeAnywhereReadsTheStoredBytesAndTheNextChangeOfItsChannels)
{
    WFM_LIST s;
    std::vector<quint64> times;
    std::vector<quint16> states;
    buildStore(s, 3000, 11, times, states);
    const quint64 mask = 1u << 0;
    const quint64 lastIndex = times.back() / kPeriod;
    std::mt19937 rng(5);
    g_probes.clear();
    // Forward runs, jumps back, probes between answers and past the end.
    for (int i = 0; i < 4000; ++i) {
        const int kind = int(rng() % 4);
        quint64 at;
        if (kind == 0 && !g_probes.empty())
            at = g_probes.back() + 1 + rng() % 5;
        else if (kind == 1 && !g_probes.empty())
            at = g_probes.back() > 40 ? g_probes.back() - rng() % 40 : 0;
        else
            at = rng() % (lastIndex + 20);
        g_probes.push_back(at);
    }
    LaDecodeJob job;
    run(job, s, probe, mask);
    ASSERT_EQ(g_steps.size(), g_probes.size());
    for (size_t i = 0; i < g_steps.size(); ++i) {
        const quint64 at = g_probes[i];
        SCOPED_TRACE(testing::Message() << "probe " << i << " at " << at);
        if (at * kPeriod > times.back()) {
            EXPECT_EQ(g_steps[i].next, -1);
            EXPECT_EQ(g_steps[i].state & 0xFFFF, 0u);
            continue;
        }
        const int g = validEntry(times, at);
        EXPECT_EQ(g_steps[i].state, quint64(states[size_t(g)]));
        int k = g + 1;
        while (k < int(times.size()) && ((states[size_t(k)] ^ states[size_t(g)]) & mask) == 0)
            ++k;
        if (g + 1 >= int(times.size()))
            EXPECT_EQ(g_steps[i].next, -1);
        else
            EXPECT_EQ(g_steps[i].next, qint64(times[size_t(std::min<int>(k, int(times.size()) - 1))] / kPeriod));
    }
}

TEST(DecodeSampleAccess, TheDecodersChannelsComeFromItsInputsAndSlot)
{
    LaDecoderContext ctx{};
    ctx.channelMap[0] = 3;
    ctx.channelMap[1] = 6;
    ctx.channelMap[2] = 40;   // not an input in use below
    EXPECT_EQ(ladecode::decoderChannelMask(ctx, 2), (1u << 3) | (1u << 6));
    EXPECT_EQ(ladecode::decoderChannelMask(ctx, 0), 0u) << "no inputs known: every channel";
    ctx.channelOffset = 32;
    EXPECT_EQ(ladecode::decoderChannelMask(ctx, 2), (1ull << 3) | (1ull << 6) | (1ull << 35) | (1ull << 38));
    ctx.channelOffset = 0;
    ctx.channelMap[1] = 64;
    EXPECT_EQ(ladecode::decoderChannelMask(ctx, 2), 0u) << "a channel past the first 64: every channel";
    ctx.channelMap[1] = -1;
    EXPECT_EQ(ladecode::decoderChannelMask(ctx, 2), 0u);
}

namespace {

struct Search {
    quint64 index;
    quint64 mask;
    qint64 answer;
    quint64 state;        // the bytes nextChange copied (when it answered)
    quint64 readBack;     // the sample access at the answer right after
};
std::vector<Search> g_searches;

// Change searches from the probes, each answer read back as decoders do.
int32_t search(LaDecoderContext *ctx)
{
    for (Search &s : g_searches) {
        quint8 buf[16];
        std::memset(buf, 0xCD, sizeof buf);
        s.answer = ctx->nextChange(s.index, s.mask, buf);
        std::memcpy(&s.state, buf, 8);
        if (s.answer >= 0) {
            std::memset(buf, 0xCD, sizeof buf);
            ctx->sampleAccess(quint64(s.answer), buf, 0, 0);
            std::memcpy(&s.readBack, buf, 8);
        }
    }
    return 0;
}

} // namespace

TEST(DecodeSampleAccess, AChangeSearchFindsTheFirstSampleThatDiffersOnItsChannels)
{
    // Entries from several per sample period to many periods apart, so that a
    // change may be undone inside one period (the sample there shows none).
    WFM_LIST s;
    s.resetToRam();
    std::vector<quint64> times;
    std::vector<quint16> states;
    std::mt19937 rng(9);
    quint64 t = 0;
    quint16 st = 0;
    for (int i = 0; i < 4000; ++i) {
        if (i > 0) {
            st ^= quint16(1u << (rng() % 4));
            if (rng() % 9 == 0)
                st ^= 1u << 7;
            t += 1 + (rng() % 3 == 0 ? rng() % (20 * kPeriod) : rng() % (kPeriod / 2));
        }
        s.append(t, reinterpret_cast<const quint8 *>(&st), 2);
        times.push_back(t);
        states.push_back(st);
    }
    const quint64 lastIndex = times.back() / kPeriod;
    const quint64 masks[] = {1u << 7, 1u << 0, (1u << 1) | (1u << 2), 0xFFFF, 1u << 12, 0};
    g_searches.clear();
    quint64 at = 0;
    for (int i = 0; i < 3000; ++i) {
        // Mostly on from the last answer, as a decoder goes; jumps anywhere,
        // back and past the end.
        if (i % 5 == 0 || g_searches.empty() || g_searches.back().answer < 0)
            at = rng() % (lastIndex + 10);
        else
            at = quint64(g_searches.back().answer) + (rng() % 2 ? 0 : rng() % 3);
        g_searches.push_back({at, masks[rng() % 6], 0, 0, 0});
    }
    LaDecodeJob job;
    job.store = &s;
    job.period = kPeriod;
    job.lastStoredPs = times.back();
    job.channelMask = 0x8F;
    job.analysis = search;
    job.ctx.sampleAccess = ladecode::sampleAccess;
    job.ctx.nextChange = ladecode::nextChange;
    job.ctx.sampleCount = quint64(s.count());
    job.run();

    // The sample at each entry's index: the last entry of that period.
    std::vector<quint16> sampled(times.size());
    for (size_t k = 0, j = 0; k < times.size(); ++k) {
        const quint64 end = times[k] / kPeriod * kPeriod + kPeriod - 1;
        j = std::max(j, k);
        while (j + 1 < times.size() && times[j + 1] <= end)
            ++j;
        sampled[k] = states[j];
    }
    for (const Search &q : g_searches) {
        SCOPED_TRACE(testing::Message() << "from " << q.index << " mask " << q.mask);
        // The plain answer: the sample at an index is the last entry of its
        // period; only the indices of entries can show a new one.
        qint64 want = -1;
        quint16 wantState = 0;
        if (q.mask && q.index * kPeriod <= times.back()) {
            const quint16 ref = quint16(states[size_t(validEntry(times, q.index))] & q.mask);
            for (size_t k = 0; k < times.size() && want < 0; ++k) {
                const quint64 idx = times[k] / kPeriod;
                if (idx <= q.index)
                    continue;
                const quint16 v = sampled[k];
                if ((v & q.mask) != ref) {
                    want = qint64(idx);
                    wantState = v;
                }
            }
        }
        ASSERT_EQ(q.answer, want);
        if (want >= 0) {
            EXPECT_EQ(q.state, quint64(wantState));
            EXPECT_EQ(q.readBack, quint64(wantState));
        }
    }
}
