#include "la/capture/LaConvertWfmThread.h"
#include "la/store/WfmList.h"
#include "sim/core/SimGenerators.h"
#include "sim/la/LaFrameEncoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

quint16 storeStateAt(const WFM_LIST &w, quint64 t)
{
    // Last entry with time <= t.
    qint64 lo = 0, hi = w.count() - 1;
    while (lo < hi) {
        const qint64 mid = (lo + hi + 1) / 2;
        if (w.timeAt(mid) <= t)
            lo = mid;
        else
            hi = mid - 1;
    }
    quint16 v = 0;
    w.readSample(lo, &v);
    return v;
}

} // namespace

// The frames of a capture, converted, give the scenario's levels at every
// sample point that is not within one period of a change.
TEST(LaDemoFrames, ConvertedCaptureMatchesTheScenario)
{
    const struct { qint64 rate; quint16 mask; } cases[] = {{200000000, 0xFFFF}, {50000000, 0x00FF}};
    for (const auto &c : cases) {
        sim::TrafficScenario scenario(3);
        sim::LaCaptureConfig cfg;
        cfg.sampleRate = quint64(c.rate);
        cfg.channelMask = c.mask;
        cfg.scenario = &scenario;
        cfg.freeRun = false;
        cfg.triggerPercent = 40;
        auto src = simla::makeDemoFrames(cfg);
        std::vector<uchar> buf(4 << 20);
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> done{0};
        const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
        EXPECT_EQ(r.endOffset, buf.size());
        EXPECT_EQ(r.triggerOffset, buf.size() / 4 * 40 / 100 * 4);

        WFM_LIST w;
        w.resetToRam();
        LaConvertJob job;
        job.store = &w;
        job.layout = laFrameLayoutForMode(kLaModePlain);
        job.buffer = buf.data();
        job.startOffset = r.startOffset;
        job.endOffset = r.endOffset;
        job.trigOffset = r.triggerOffset;
        job.bufferSize = qint64(buf.size());
        job.sampleRate = c.rate;
        const LaConvertResult res = laConvertCaptureBuffer(job);
        ASSERT_TRUE(res.trigFound);
        ASSERT_GT(w.count(), 1000);
        const quint64 period = laPicosecondsPerSample(c.rate);
        const quint64 end = w.timeAt(w.count() - 1);
        int checked = 0;
        for (quint64 t = 7 * period + 3; t < end; t += 997 * period + 13) {
            const quint16 want = scenario.stateAt(t) & c.mask;
            // Skip points next to a change (the instrument samples once per period).
            if ((scenario.stateAt(t - 2 * period) & c.mask) != want || (scenario.stateAt(t + 2 * period) & c.mask) != want)
                continue;
            ASSERT_EQ(storeStateAt(w, t), want) << "rate " << c.rate << " t " << t;
            if (++checked > 300)
                break;
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(LaDemoFrames, StopEndsTheCaptureWithWhatIsWritten)
{
    sim::TrafficScenario scenario(1);
    sim::LaCaptureConfig cfg;
    cfg.scenario = &scenario;
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uchar> buf(1 << 20);
    std::atomic<bool> stop{true};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    // Stopped at once: one empty frame, never "start = end = 0".
    EXPECT_EQ(r.startOffset, 0u);
    EXPECT_EQ(r.endOffset, 4u);
}

TEST(LaDemoFrames, LiveStreamIsPacedByTheGivenTime)
{
    sim::TrafficScenario scenario(1);
    sim::LaCaptureConfig cfg;
    cfg.scenario = &scenario;
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uchar> buf(20480);
    size_t total = 0;
    for (quint64 ms = 1; ms <= 50; ++ms) {
        size_t n;
        while ((n = src->stream(ms * 1000000000ull, buf.data(), buf.size())) > 0)
            total += n;
    }
    // 50 ms of traffic and no more: a frame for each change in them (changes in
    // one sample period merge) and a time extension frame for each quiet stretch.
    sim::TransitionCursor cursor(scenario, 0);
    uint64_t changes = 0;
    while (cursor.peekTimePs() <= 50 * 1000000000ull) {
        cursor.next();
        ++changes;
    }
    EXPECT_GT(total, 4000u);
    EXPECT_LE(total, 4 * (changes + 1) + 4 * 50000000000ull / (4095 * 5000));
    EXPECT_GE(total, 4 * changes / 2);
    EXPECT_EQ(src->stream(50 * 1000000000ull, buf.data(), buf.size()), 0u);
}

namespace {

// A free-running 200 MHz capture of 2 MiB, converted: every entry's (time, state).
std::vector<std::pair<quint64, quint16>> glitchCapture(quint16 filterChannels, quint8 width)
{
    sim::TrafficScenario scenario(5);
    sim::LaCaptureConfig cfg;
    cfg.sampleRate = 200000000;
    cfg.scenario = &scenario;
    cfg.glitchFilter[0] = quint8(filterChannels & 0xFF);
    cfg.glitchFilter[1] = quint8(filterChannels >> 8);
    cfg.glitchValue = width;
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uchar> buf(2 << 20);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    WFM_LIST w;
    w.resetToRam();
    LaConvertJob job;
    job.store = &w;
    job.layout = laFrameLayoutForMode(kLaModePlain);
    job.buffer = buf.data();
    job.startOffset = r.startOffset;
    job.endOffset = r.endOffset;
    job.trigOffset = r.triggerOffset;
    job.bufferSize = qint64(buf.size());
    job.sampleRate = 200000000;
    laConvertCaptureBuffer(job);
    std::vector<std::pair<quint64, quint16>> out;
    for (qint64 i = 0; i < w.count(); ++i) {
        quint16 v = 0;
        w.readSample(i, &v);
        out.emplace_back(w.timeAt(i), v);
    }
    return out;
}

// Rising edges of a channel, with the widths of the high pulses (ps).
std::vector<quint64> pulseWidths(const std::vector<std::pair<quint64, quint16>> &e, int channel)
{
    std::vector<quint64> widths;
    quint64 rise = 0;
    bool high = false;
    for (const auto &p : e) {
        const bool level = (p.second >> channel) & 1;
        if (level && !high)
            rise = p.first;
        else if (!level && high)
            widths.push_back(p.first - rise);
        high = level;
    }
    return widths;
}

// The same entries with the given channels masked out and repeated states merged.
std::vector<std::pair<quint64, quint16>> without(const std::vector<std::pair<quint64, quint16>> &e, quint16 drop)
{
    std::vector<std::pair<quint64, quint16>> out;
    for (const auto &p : e) {
        const quint16 v = quint16(p.second & ~drop);
        if (out.empty() || out.back().second != v)
            out.emplace_back(p.first, v);
    }
    return out;
}

} // namespace

// The hardware glitch filter: pulses shorter than width x timing-clock period
// on the chosen channels are not recorded; other channels are untouched.
TEST(LaDemoFrames, HardwareGlitchFilterDropsShortPulsesOnChosenChannelsOnly)
{
    const quint16 glitchCh = quint16(1u << sim::channels::Glitch);
    const auto plain = glitchCapture(0, 0);
    const std::vector<quint64> plainGlitches = pulseWidths(plain, sim::channels::Glitch);
    ASSERT_GE(plainGlitches.size(), 3u) << "the scenario holds glitches";
    for (quint64 w : plainGlitches)
        ASSERT_LE(w, 20000u);

    struct Case {
        quint16 channels;
        quint8 width;              // 5 ns periods at 200 MHz
        size_t glitchesLeftMax;    // on channel 13
        bool allLeft;
    } cases[] = {
        {glitchCh, 7, 0, false},                   // 35 ns: every 5..20 ns pulse goes
        {glitchCh, 0, 0, true},                    // width 0: off
        {quint16(1u << sim::channels::Pwm), 7, 0, true},  // another channel chosen: glitches stay
        {0, 7, 0, true},                           // no channel: off
    };
    for (const Case &c : cases) {
        const auto filtered = glitchCapture(c.channels, c.width);
        const std::vector<quint64> left = pulseWidths(filtered, sim::channels::Glitch);
        if (c.allLeft)
            EXPECT_EQ(left.size(), plainGlitches.size()) << c.channels << " width " << int(c.width);
        else
            EXPECT_LE(left.size(), c.glitchesLeftMax);
        // Every channel the filter does not cover (and that the PWM's long pulses
        // keep on a covered one) is recorded exactly as without the filter.
        // (The filtered capture spans more time: the buffer holds fewer frames.)
        auto a = without(filtered, glitchCh), b = without(plain, glitchCh);
        const quint64 end = std::min(a.back().first, b.back().first);
        auto cut = [end](std::vector<std::pair<quint64, quint16>> &v) {
            while (!v.empty() && v.back().first >= end)
                v.pop_back();
        };
        cut(a);
        cut(b);
        EXPECT_EQ(a, b) << c.channels;
    }
    // A width of 3 periods (15 ns) keeps the pulses of 15 ns and more only.
    sim::TrafficScenario scenario(5);
    const auto capture3 = glitchCapture(glitchCh, 3);
    const quint64 end = capture3.back().first;
    size_t longer = 0;
    for (const sim::GlitchPulse &g : scenario.transactions(0, end).glitches)
        longer += g.channel == sim::channels::Glitch && g.widthPs >= 15000 && g.startPs + g.widthPs < end ? 1 : 0;
    const std::vector<quint64> mid = pulseWidths(capture3, sim::channels::Glitch);
    EXPECT_EQ(mid.size(), longer);
    EXPECT_GT(longer, 0u);
    EXPECT_LT(longer, plainGlitches.size());
}
