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
    // 50 ms of traffic: thousands of frames, far fewer than a free-running buffer.
    EXPECT_GT(total, 4000u);
    EXPECT_LT(total, 2000000u);
    EXPECT_EQ(src->stream(50 * 1000000000ull, buf.data(), buf.size()), 0u);
}
