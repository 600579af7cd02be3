#pragma once
// Logic-analyzer sample frames of the demonstration traffic.
//
// LaFrameEncoder turns the level changes of the traffic scenario into the
// instrument's frames (transition frames with a delta of sample periods, time
// extension frames for long quiet stretches) at a sample rate and channel mask.
// Changes that fall into one sample period merge (the last level wins), as an
// instrument sampling at that rate would see them. With the hardware glitch
// filter set, a pulse on a filtered channel shorter than the filter width is
// not recorded (the channel keeps its level across it), as the instrument's
// filter does before sampling.
//
// The demonstration driver reaches it through the generator registry (the
// source registered in LaDemoFrames.cpp), for memory captures and live streams.

#include "la/capture/LaFrameLayout.h"
#include "sim/core/TrafficScenario.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace simla {

class LaFrameEncoder {
public:
    LaFrameEncoder(const sim::TrafficScenario &scenario, const LaFrameLayout &layout, int64_t sampleRate,
                  uint16_t channelMask);

    // Writes whole frames into out (at most maxBytes) for the changes before the
    // sample tick `untilTick` (no limit when ~0); returns the bytes written. The
    // first frame is a transition frame with the levels at time 0.
    size_t fill(uint8_t *out, size_t maxBytes, uint64_t untilTick = ~uint64_t(0));

    // Channels 0..15 whose pulses shorter than widthPs are dropped (0: no filter).
    // Set before the first fill.
    void setGlitchFilter(uint16_t channels, uint64_t widthPs);
    // Pulses dropped by the glitch filter so far.
    uint64_t glitchesDropped() const { return m_glitchesDropped; }

    // False once the channels will never change again (a quiet channel set).
    bool hasMore() { return m_haveNext || pull(); }

    // Sample tick reached by the frames written so far.
    uint64_t tick() const { return m_tick; }
    int frameBytes() const { return m_layout.frameBytes(); }
    uint64_t tickOf(uint64_t ps) const;
    uint64_t psOfTick(uint64_t tick) const;

private:
    bool pull();   // loads the next merged change into m_next*
    // The next change of the scenario, through the glitch filter when one is set.
    bool nextChange(sim::LevelChange &out);
    bool fetchRaw();   // appends one batch of the cursor to m_pending

    const LaFrameLayout &m_layout;
    int64_t m_rate;
    uint64_t m_exactPeriodPs = 0;   // whole picoseconds per period, when the rate divides 10^12
    uint64_t m_reciprocal = 0;      // floor(2^64 / period)
    uint16_t m_mask;
    sim::TransitionCursor m_cursor;
    uint64_t m_tick = 0;          // tick of the last frame written
    bool m_started = false;
    bool m_haveNext = false;
    uint64_t m_nextTick = 0;
    uint16_t m_nextState = 0;
    uint16_t m_lastState = 0;     // state of the last transition frame written
    uint16_t m_initialState = 0;  // levels at time 0
    std::vector<sim::LevelChange> m_batch;
    size_t m_batchPos = 0;
    size_t m_batchCount = 0;
    sim::LevelChange m_nextRaw;   // a change read but not yet merged
    bool m_haveNextRaw = false;
    // Glitch filter
    uint16_t m_glitchMask = 0;
    uint64_t m_glitchWidthPs = 0;
    uint16_t m_rawPrev = 0;        // unfiltered levels before the next pending change
    uint16_t m_holdMask = 0;       // channels held across a dropped pulse
    uint16_t m_holdLevel = 0;
    uint64_t m_holdUntil[16] = {};
    std::vector<sim::LevelChange> m_pending;   // unfiltered changes read ahead
    size_t m_pendingPos = 0;
    bool m_rawEnded = false;
    uint64_t m_glitchesDropped = 0;
};

} // namespace simla

namespace sim {
class LaFrameSource;
struct LaCaptureConfig;
}

namespace simla {
// The frame source the demonstration driver uses for every work mode.
std::unique_ptr<sim::LaFrameSource> makeDemoFrames(const sim::LaCaptureConfig &config);
}
