// The logic-analyzer frame source of the demonstration instrument: renders the
// traffic scenario into capture buffers and live streams for every work mode.

#include "sim/core/SimGenerators.h"
#include "sim/core/SimJournal.h"
#include "sim/la/DpAuxTrigEval.h"
#include "sim/la/I2cTrigEval.h"
#include "sim/la/LaFrameEncoder.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace simla {

namespace {
// The clock the instrument's glitch filter and trigger timers count with.
uint64_t timingClock(uint64_t rate) { return timingClockOf(rate); }
} // namespace

class DemoFrames : public sim::LaFrameSource {
public:
    explicit DemoFrames(const sim::LaCaptureConfig &c)
        : m_config(c),
          m_layout(layoutOf(c.workMode)),
          m_encoder(*c.scenario, *m_layout, int64_t(c.sampleRate), uint16_t(c.channelMask & 0xFFFF))
    {
        // The hardware glitch filter: the width byte counts timing-clock periods.
        const uint16_t channels = uint16_t(c.glitchFilter[0] | (c.glitchFilter[1] << 8));
        if (channels && c.glitchValue) {
            const uint64_t clock = timingClock(c.sampleRate);
            const uint64_t widthPs = uint64_t(c.glitchValue) * (1000000000000ull / clock);
            m_encoder.setGlitchFilter(channels, widthPs);
            sim::CallJournal::instance().record("simLaGlitchFilter", {(long long)channels, (long long)widthPs});
        }
    }

    static const LaFrameLayout *layoutOf(int32_t mode)
    {
        const LaFrameLayout *l = laFrameLayoutForMode(quint32(mode));
        return l ? l : laFrameLayoutForMode(kLaModePlain);
    }

    sim::LaCaptureResult capture(uint8_t *buffer, uint64_t size, const std::atomic<bool> &stop,
                                 std::atomic<uint64_t> &bytesDone) override
    {
        sim::LaCaptureResult r;
        const uint64_t fb = uint64_t(m_layout->frameBytes());
        const uint64_t total = buffer ? size - size % fb : 0;
        if (total == 0)
            return r;
        const int percent = m_config.freeRun ? 0 : std::min(std::max(m_config.triggerPercent, 0), 100);
        uint64_t trigger = (total / fb) * uint64_t(percent) / 100 * fb;
        if (trigger >= total)
            trigger = total - fb;
        phase(m_config.freeRun ? 3 : 1);
        constexpr uint64_t kChunk = 1 << 20;
        auto began = std::chrono::steady_clock::now();
        bool triggered = m_config.freeRun;
        uint64_t done = 0;
        while (done < total && !stop.load()) {
            const size_t want = size_t(std::min(kChunk, total - done));
            size_t n;
            if (m_config.paced) {
                // As an instrument: the buffer holds the traffic up to now, so
                // it takes as long to fill as the traffic it records lasts.
                if (!m_encoder.hasMore())
                    break;   // channels that never change: nothing more will come
                const uint64_t nowPs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                    std::chrono::steady_clock::now() - began)
                                                    .count()) * 1000u;
                n = m_encoder.fill(buffer + done, want, m_encoder.tickOf(nowPs));
                if (n == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
            } else {
                n = m_encoder.fill(buffer + done, want);
                if (n == 0)
                    break;
            }
            done += n;
            bytesDone = done;
            if (!triggered && done > trigger) {
                // The pre-trigger part is full: the trigger condition is awaited,
                // then the rest of the buffer fills.
                triggered = true;
                phase(2);
                const auto waitBegan = std::chrono::steady_clock::now();
                for (int t = 0; t < 80 && m_config.paced && !stop.load(); t += 10)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                // The recording resumes with the traffic that follows the trigger.
                began += std::chrono::steady_clock::now() - waitBegan;
                phase(3);
            }
        }
        if (done == 0) {
            // An empty capture is one frame of no data, not "start = end = 0" (the whole buffer).
            std::memset(buffer, 0, size_t(fb));
            done = fb;
        }
        bytesDone = done;
        r.startOffset = 0;
        r.endOffset = done;
        r.triggerOffset = trigger < done ? trigger : done;   // not reached: no frame starts there
        // A basic trigger fires on the first matching frame after the pre-trigger part.
        if (!m_config.freeRun && trigger < done && basicTrigKindOf(m_config.trigger) != BasicTrigKind::None) {
            uint64_t found = 0, fromTick = 0, trigTick = 0;
            const bool hit = findBasicTrigger(buffer, done, *m_layout, trigger, m_config.trigger, m_config.passCount,
                                              m_config.sampleRate, &found, &fromTick, &trigTick);
            if (hit)
                r.triggerOffset = found;
            // Where the pre-trigger part ended and where the trigger fired, in sample ticks.
            sim::CallJournal::instance().record(
                "simLaTrigger", {(long long)basicTrigKindOf(m_config.trigger), (long long)fromTick,
                                 hit ? (long long)trigTick : -1});
        }
        // An I2C-family trigger fires where its buffer's conditions first hold.
        if (!m_config.freeRun && trigger < done && isI2cTrigWorkMode(m_config.workMode)
            && m_config.trigger.size() == kI2cFamilyTrigBytes) {
            I2cTrigHit hit;
            uint64_t fromTick = 0;
            const bool found = findI2cFamilyTrigger(buffer, done, *m_layout, trigger, m_config.trigger,
                                                    m_config.sampleRate, &hit, &fromTick, m_config.workMode);
            if (found)
                r.triggerOffset = hit.offset;
            sim::CallJournal::instance().record(
                "simLaTrigger", {(long long)(100 + int(hit.cause)), (long long)fromTick,
                                 found ? (long long)hit.tick : -1, (long long)hit.detail});
        }
        // The other protocol triggers: the work mode's bus monitor.
        if (!m_config.freeRun && trigger < done && protoTrigMonitor(m_config.workMode)) {
            ProtoTrigHit hit;
            uint64_t fromTick = 0;
            const bool found = findProtocolTrigger(m_config.workMode, buffer, done, *m_layout, trigger,
                                                   m_config.trigger, m_config.sampleRate, &hit, &fromTick);
            if (found)
                r.triggerOffset = hit.offset;
            sim::CallJournal::instance().record(
                "simLaTrigger", {(long long)(100 + int(hit.cause)), (long long)fromTick,
                                 found ? (long long)hit.tick : -1, (long long)hit.detail});
        }
        // A DP AUX trigger fires on the AUX frame its buffer describes.
        if (!m_config.freeRun && trigger < done && isDpAuxTrigWorkMode(m_config.workMode)
            && m_config.trigger.size() == kDpAuxTrigBytes) {
            DpAuxTrigHit hit;
            uint64_t fromTick = 0;
            const bool found = findDpAuxTrigger(buffer, done, *m_layout, trigger, m_config.trigger, m_config.sampleRate,
                                                &hit, &fromTick);
            if (found)
                r.triggerOffset = hit.offset;
            sim::CallJournal::instance().record(
                "simLaTrigger", {(long long)(200 + int(hit.cause)), (long long)fromTick,
                                 found ? (long long)hit.tick : -1, (long long)hit.detail});
        }
        if (m_config.wantTriggerTime && r.triggerOffset < done) {
            r.triggerTimeKnown = true;
            r.triggerPs = m_encoder.psOfTick(tickAt(buffer, r.triggerOffset));
        }
        return r;
    }

    size_t stream(uint64_t untilPs, uint8_t *out, size_t maxBytes) override
    {
        return m_encoder.fill(out, maxBytes, m_encoder.tickOf(untilPs));
    }

private:
    // The sample tick of the frame at `offset` (ticks counted from the first frame).
    uint64_t tickAt(const uint8_t *buffer, uint64_t offset) const
    {
        const int fb = m_layout->frameBytes();
        uint64_t ticks = 0;
        for (uint64_t off = 0; off <= offset; off += uint64_t(fb)) {
            const LaFrame fr = laDecodeFrame(laReadFrameWord(buffer + off, fb), *m_layout);
            if (fr.type == LaFrameTimeExtension || fr.type == LaFrameMemoryFull || fr.type == LaFrameTransitionA
                || fr.type == LaFrameTransitionB)
                ticks += fr.ticks;
        }
        return ticks;
    }

    void phase(int32_t status)
    {
        if (m_config.status)
            m_config.status->store(status);
    }

    sim::LaCaptureConfig m_config;
    const LaFrameLayout *m_layout;
    LaFrameEncoder m_encoder;
};

std::unique_ptr<sim::LaFrameSource> makeDemoFrames(const sim::LaCaptureConfig &c)
{
    return std::unique_ptr<sim::LaFrameSource>(new DemoFrames(c));
}

namespace {
const sim::LaFrameSourceRegistrar reg(sim::kAnyWorkMode, "LA demonstration frames", makeDemoFrames);
}

} // namespace simla
