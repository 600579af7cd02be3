// The host's sample access during a decode: a decoder walking from answer to
// answer meets every change of its own channels and the entries of the
// capture's end, reads the bytes stored at the index it asks for, and skips
// the entries where only other channels change. Checked against a plain
// search over the stored entries.

#include "la/decode/LaDecodeJob.h"
#include "la/store/WfmList.h"

#include <gtest/gtest.h>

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
