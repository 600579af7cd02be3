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
        // Whether this instrument evaluates the trigger itself: then it fires
        // only on the event, and without one it keeps waiting.
        const bool evaluated = !m_config.freeRun && triggerEvaluated();
        phase(m_config.freeRun ? 3 : 1);
        constexpr uint64_t kChunk = 1 << 20;
        auto began = std::chrono::steady_clock::now();
        bool triggered = m_config.freeRun;
        Search found;
        uint64_t nextSearch = 0;   // paced: where the next look for the event is due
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
                if (!evaluated) {
                    const auto waitBegan = std::chrono::steady_clock::now();
                    for (int t = 0; t < 80 && m_config.paced && !stop.load(); t += 10)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    // The recording resumes with the traffic that follows the trigger.
                    began += std::chrono::steady_clock::now() - waitBegan;
                    phase(3);
                } else {
                    nextSearch = done;
                }
            }
            // Paced: the event is looked for as the traffic comes (at doubling
            // steps); the status says "waiting" until it is there.
            if (evaluated && m_config.paced && triggered && !found.hit && done >= nextSearch && done < total) {
                found = search(buffer, done, trigger);
                if (found.hit)
                    phase(3);
                nextSearch = done + std::max<uint64_t>(4096 * fb, done - trigger);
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
        if (!m_config.freeRun && trigger < done) {
            found = search(buffer, done, trigger);
            journal(found);
            if (found.hit) {
                r.triggerOffset = found.offset;
                phase(3);
            } else if (evaluated) {
                // The event did not come: nothing fires. The instrument keeps
                // waiting until it is stopped, then hands over what it holds.
                r.triggerOffset = done;
                phase(2);
                while (m_config.waitForEvent && !stop.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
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
    // Where a trigger fired in the data and what the journal says of it.
    struct Search {
        bool hit = false;
        uint64_t offset = 0;
        const char *kind = nullptr;   // none: the trigger is not looked for here
        long long cause = 0, fromTick = 0, trigTick = -1, detail = 0;
        bool withDetail = false;

        // The rest from a monitor's hit (its offset, cause, tick and detail),
        // once `hit` is set; the journal's cause is causeBase + the hit's.
        template <typename Hit> void take(const char *k, long long causeBase, const Hit &h, uint64_t from)
        {
            offset = h.offset;
            kind = k;
            cause = causeBase + (long long)h.cause;
            fromTick = (long long)from;
            trigTick = hit ? (long long)h.tick : -1;
            detail = h.detail;
            withDetail = true;
        }
        // Runs a monitor's search (find(&hit, &fromTick) -> found) and takes its hit.
        template <typename Hit, typename Find> void look(const char *k, long long causeBase, Find find)
        {
            Hit h;
            uint64_t from = 0;
            hit = find(&h, &from);
            take(k, causeBase, h, from);
        }
    };

    bool triggerEvaluated() const
    {
        const std::vector<uint8_t> &t = m_config.trigger;
        return basicTrigKindOf(t) != BasicTrigKind::None
               || (isI2cTrigWorkMode(m_config.workMode) && t.size() == kI2cFamilyTrigBytes)
               || protoTrigMonitor(m_config.workMode)
               || (isDpAuxTrigWorkMode(m_config.workMode) && t.size() == kDpAuxTrigBytes);
    }

    // The trigger in the first `done` bytes, after the pre-trigger part.
    Search search(const uint8_t *buffer, uint64_t done, uint64_t trigger) const
    {
        Search s;
        const std::vector<uint8_t> &t = m_config.trigger;
        if (basicTrigKindOf(t) != BasicTrigKind::None) {
            // A basic trigger fires on the first matching frame after the pre-trigger part.
            uint64_t at = 0, fromTick = 0, trigTick = 0;
            s.hit = findBasicTrigger(buffer, done, *m_layout, trigger, t, m_config.passCount, m_config.sampleRate, &at,
                                     &fromTick, &trigTick);
            s.offset = at;
            s.kind = "basic";
            s.cause = (long long)basicTrigKindOf(t);
            s.fromTick = (long long)fromTick;
            s.trigTick = s.hit ? (long long)trigTick : -1;
        } else if (isI2cTrigWorkMode(m_config.workMode) && t.size() == kI2cFamilyTrigBytes) {
            // An I2C-family trigger fires where its buffer's conditions first hold.
            s.look<I2cTrigHit>("i2c", 100, [&](I2cTrigHit *h, uint64_t *from) {
                return findI2cFamilyTrigger(buffer, done, *m_layout, trigger, t, m_config.sampleRate, h, from,
                                            m_config.workMode);
            });
        } else if (protoTrigMonitor(m_config.workMode)) {
            // The other protocol triggers: the work mode's bus monitor.
            s.look<ProtoTrigHit>("protocol", 100, [&](ProtoTrigHit *h, uint64_t *from) {
                return findProtocolTrigger(m_config.workMode, buffer, done, *m_layout, trigger, t, m_config.sampleRate,
                                           h, from);
            });
        } else if (isDpAuxTrigWorkMode(m_config.workMode) && t.size() == kDpAuxTrigBytes) {
            // A DP AUX trigger fires on the AUX frame its buffer describes.
            s.look<DpAuxTrigHit>("dpaux", 200, [&](DpAuxTrigHit *h, uint64_t *from) {
                return findDpAuxTrigger(buffer, done, *m_layout, trigger, t, m_config.sampleRate, h, from);
            });
        }
        return s;
    }

    // Where the pre-trigger part ended and where the trigger fired, in sample ticks.
    static void journal(const Search &s)
    {
        if (!s.kind)
            return;
        if (s.withDetail)
            sim::CallJournal::instance().record("simLaTrigger", {s.cause, s.fromTick, s.trigTick, s.detail});
        else
            sim::CallJournal::instance().record("simLaTrigger", {s.cause, s.fromTick, s.trigTick});
    }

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
