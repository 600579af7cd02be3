#pragma once
// For the demonstration instrument's trigger tests: one triggered capture of
// a work mode's traffic walked frame by frame (where the pre-trigger part
// ends, where the trigger landed, the journal's cause, the changes of one
// line), and the small trigger programs the families' cases use.

#include "la/capture/LaFrameLayout.h"
#include "la/trigger/TrigRecord.h"
#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/core/SimGenerators.h"
#include "sim/la/LaFrameEncoder.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace trigsim {

struct DemoCaptureSpec {
    int32_t workMode = 0;
    int32_t layoutMode = -1;     // frame layout when it is not the work mode's
    uint64_t rate = 0;
    int triggerPercent = 20;
    uint32_t channelMask = 0;
    int levelChannel = -1;       // the line whose changes are kept (-1: none)
    size_t bytes = 1 << 20;
};

struct DemoCapture {
    bool fired = false;
    uint64_t fromPs = 0;         // first transition after the pre-trigger part
    uint64_t trigPs = 0;         // the trigger's frame (0: none)
    long long kind = -1;         // cause in the journal: 101 simple, 104 program
    std::vector<std::pair<uint64_t, bool>> levels;   // where the line changes
};

inline DemoCapture runDemoCapture(sim::TrafficScenario &scenario, const DemoCaptureSpec &spec,
                                  const std::vector<uint8_t> &trigger)
{
    const uint64_t periodPs = 1000000000000ull / spec.rate;
    sim::LaCaptureConfig cfg;
    cfg.workMode = spec.workMode;
    cfg.sampleRate = spec.rate;
    cfg.scenario = &scenario;
    cfg.freeRun = false;
    cfg.triggerPercent = spec.triggerPercent;
    cfg.trigger = trigger;
    cfg.channelMask = spec.channelMask;
    sim::AddWorkModeLayer(scenario, cfg);
    sim::CallJournal::instance().clear();
    auto src = simla::makeDemoFrames(cfg);
    std::vector<uint8_t> buf(spec.bytes);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> done{0};
    const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
    const LaFrameLayout &layout = *laFrameLayoutForMode(spec.layoutMode >= 0 ? spec.layoutMode : spec.workMode);
    const int fb = layout.frameBytes();
    const uint64_t pre = (buf.size() / fb) * uint64_t(spec.triggerPercent) / 100 * fb;
    DemoCapture run;
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + fb <= r.endOffset; off += fb) {
        const LaFrame f = laDecodeFrame(laReadFrameWord(buf.data() + off, fb), layout);
        if (f.type == LaFrameTransitionA || f.type == LaFrameTransitionB || f.type == LaFrameTimeExtension
            || f.type == LaFrameMemoryFull)
            ticks += f.ticks;
        if (f.type != LaFrameTransitionA && f.type != LaFrameTransitionB)
            continue;
        if (spec.levelChannel >= 0) {
            const bool level = (f.state >> spec.levelChannel) & 1;
            if (run.levels.empty() || run.levels.back().second != level)
                run.levels.emplace_back(ticks * periodPs, level);
        }
        if (!fromSeen && off >= pre) {
            fromSeen = true;
            run.fromPs = ticks * periodPs;
        }
        if (off == r.triggerOffset && off != pre)
            run.trigPs = ticks * periodPs;
    }
    run.fired = run.trigPs != 0;
    for (const std::string &line : sim::CallJournal::instance().lines())
        std::sscanf(line.c_str(), "simLaTrigger(%lld", &run.kind);
    return run;
}

// State `s` of the program waits for the events of `mask`, then goes to
// state `next` (-1: fires the trigger).
inline void putState(TRIG_RECORD &rec, int s, quint8 mask, int next)
{
    quint8 *P = rec.programBytes();
    P[TrigProg::maskA(s)] = mask;
    quint16 w = TrigCtl::Written;
    if (next < 0)
        w |= TrigCtl::FireTrigger;
    else
        w |= quint16((next + 1) << TrigCtl::NextShift);
    P[TrigProg::wordA(s)] = quint8(w);
    P[TrigProg::wordA(s) + 1] = quint8(w >> 8);
}

// Event 0 in state 0; it fires at once or, with passes > 1, through a
// counter state that returns to state 0.
inline void programOf(TRIG_RECORD &rec, int passes)
{
    quint8 *P = rec.programBytes();
    P[TrigProg::StartByte] = 1;
    if (passes <= 1) {
        putState(rec, 0, 0x01, -1);
        return;
    }
    putState(rec, 0, 0x01, 8);
    P[TrigProg::cntNextElse(0)] = quint8(0 | (0 + 1) << 4);   // else back to state 0
    P[TrigProg::cntFlags(0)] = TrigCntFlag::FireTrigger | TrigCntFlag::Written;
    P[TrigProg::counter(0)] = quint8(passes - 1);
}

} // namespace trigsim
