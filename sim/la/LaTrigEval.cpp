#include "sim/la/LaTrigEval.h"


namespace simla {

namespace {

// The basic trigger form, read here on its own (the driver links no program
// library): offsets as the trigger dialogs write them.
namespace BasicForm {
constexpr int Size = 256;
constexpr int Limit1 = 4;
constexpr int Limit2 = 12;
constexpr int StepWords = 20;
constexpr int StepCounts = 52;
constexpr int Word118 = 118;
constexpr int Word120 = 120;
constexpr int FinalMask = 122;
constexpr int Word124 = 124;
constexpr int LevelValue = 128;
constexpr int LevelEnable = 160;
constexpr int Rising = 192;
constexpr int Falling = 224;
constexpr int Steps = 16;
constexpr uint64_t LimitMask = (uint64_t(1) << 36) - 1;
constexpr int ModeShift = 61;
}

uint16_t rd16(const uint8_t *f, int o) { return uint16_t(f[o] | f[o + 1] << 8); }
uint32_t rd32(const uint8_t *f, int o) { return uint32_t(rd16(f, o)) | uint32_t(rd16(f, o + 2)) << 16; }
uint64_t rd64(const uint8_t *f, int o) { return uint64_t(rd32(f, o)) | uint64_t(rd32(f, o + 4)) << 32; }

struct Pattern {
    uint16_t value, enable, rising, falling;
    bool holds(uint32_t state) const { return (state & enable) == (value & enable); }
};

Pattern patternOf(const uint8_t *f)
{
    return {rd16(f, BasicForm::LevelValue), rd16(f, BasicForm::LevelEnable),
            rd16(f, BasicForm::Rising), rd16(f, BasicForm::Falling)};
}

// Every channel with an edge condition has that edge from `prev` to `state`.
bool edgesMatch(const Pattern &p, uint32_t prev, uint32_t state)
{
    for (int c = 0; c < 16; ++c) {
        const uint32_t bit = 1u << c;
        const bool r = p.rising & bit, f = p.falling & bit;
        if (!r && !f)
            continue;
        const bool rose = !(prev & bit) && (state & bit);
        const bool fell = (prev & bit) && !(state & bit);
        if (!((r && rose) || (f && fell)))
            return false;
    }
    return true;
}

} // namespace

// The clock the instrument's trigger timers count with at a sample rate.
uint64_t timingClockOf(uint64_t rate)
{
    if (rate == 0)
        return 10000;
    if (rate <= 200000000)
        return rate;
    if (rate >= 10000000000ull)
        return 333000000;
    if (rate % 250000000 == 0)
        return 250000000;
    if (rate % 300000000 == 0)
        return 300000000;
    return 333000000;
}

BasicTrigKind basicTrigKindOf(const std::vector<uint8_t> &form)
{
    if (form.size() != size_t(BasicForm::Size))
        return BasicTrigKind::None;
    const uint8_t *f = form.data();
    if (rd16(f, BasicForm::Word118) != 1 || rd16(f, BasicForm::StepWords) != 1)
        return BasicTrigKind::None;
    const unsigned mode = unsigned(rd64(f, BasicForm::Limit1) >> BasicForm::ModeShift);
    if (rd16(f, BasicForm::Word120) == 1 && rd16(f, BasicForm::Word124) == 1)
        return BasicTrigKind::Timeout;
    if (mode < 4)
        return BasicTrigKind::Width;
    if (mode == 4 && rd16(f, BasicForm::FinalMask) == 1 && rd16(f, BasicForm::StepWords + 2) == 0)
        return BasicTrigKind::SingleLevel;
    return BasicTrigKind::None;
}

bool findBasicTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                      const std::vector<uint8_t> &form, int passCount, uint64_t sampleRate, uint64_t *trigOffset,
                      uint64_t *fromTick, uint64_t *trigTick)
{
    const BasicTrigKind kind = basicTrigKindOf(form);
    if (kind == BasicTrigKind::None || sampleRate == 0)
        return false;
    const uint8_t *f = form.data();
    const Pattern p = patternOf(f);
    // Limits in picoseconds.
    const unsigned mode = unsigned(rd64(f, BasicForm::Limit1) >> BasicForm::ModeShift) & 7;
    const uint64_t widthTickNs = 1000000000ull / sampleRate;
    const long double aPs = (long double)(rd64(f, BasicForm::Limit1) & BasicForm::LimitMask) * widthTickNs * 1000;
    const long double bPs = (long double)(rd64(f, BasicForm::Limit2) & BasicForm::LimitMask) * widthTickNs * 1000;
    long double timeoutPs = 0;
    if (kind == BasicTrigKind::Timeout) {
        const uint64_t tickNs = 1000000000ull / timingClockOf(sampleRate);
        uint64_t n = 0;
        for (int k = 1; k < BasicForm::Steps; ++k) {
            if (rd16(f, BasicForm::StepWords + 2 * k) == 0)
                break;
            n += rd32(f, BasicForm::StepCounts + 4 * k);
        }
        timeoutPs = (long double)n * tickNs * 1000;
    }
    const long double periodPs = 1e12L / (long double)sampleRate;
    auto widthMatches = [&](long double wPs) {
        // The instrument counts whole width ticks.
        const long double w = widthTickNs ? (long double)(uint64_t(wPs / (widthTickNs * 1000.0L) + 1e-9L)) * widthTickNs * 1000 : wPs;
        switch (mode) {
        case 0: return w <= aPs;
        case 1: return w > aPs;
        case 2: return aPs == bPs ? w == aPs : (w > aPs && w <= bPs);
        default: return aPs == bPs ? w != aPs : !(w > aPs && w <= bPs);
        }
    };

    const int fb = layout.frameBytes();
    uint64_t ticks = 0;
    bool haveState = false;
    uint32_t state = 0;
    bool inHold = false;
    bool holdKnown = false;   // the hold began inside the buffer
    uint64_t holdStart = 0;
    int passes = passCount < 0 ? 0 : passCount;
    bool fromSeen = false;
    for (uint64_t off = 0; off + uint64_t(fb) <= bytes; off += uint64_t(fb)) {
        const LaFrame fr = laDecodeFrame(laReadFrameWord(buf + off, fb), layout);
        if (fr.type == LaFrameTimeExtension || fr.type == LaFrameMemoryFull) {
            ticks += fr.ticks;
            continue;
        }
        if (fr.type != LaFrameTransitionA && fr.type != LaFrameTransitionB)
            continue;
        ticks += fr.ticks;
        if (!fromSeen && off >= fromOffset) {
            fromSeen = true;
            if (fromTick)
                *fromTick = ticks;
        }
        const uint32_t prev = state;
        const bool first = !haveState;
        state = fr.state;
        haveState = true;
        const bool holds = p.holds(state);
        bool match = false;
        switch (kind) {
        case BasicTrigKind::SingleLevel:
            match = holds && (!first || (p.rising | p.falling) == 0) && edgesMatch(p, prev, state);
            break;
        case BasicTrigKind::Width:
            if (!holds && inHold && holdKnown)
                match = widthMatches((long double)(ticks - holdStart) * periodPs);
            break;
        case BasicTrigKind::Timeout:
            match = holds && inHold && holdKnown && (long double)(ticks - holdStart) * periodPs > timeoutPs;
            break;
        case BasicTrigKind::None:
            break;
        }
        if (holds && !inHold) {
            holdStart = ticks;
            holdKnown = !first;
        }
        inHold = holds;
        if (match && off >= fromOffset) {
            if (passes == 0) {
                *trigOffset = off;
                if (trigTick)
                    *trigTick = ticks;
                return true;
            }
            --passes;
            if (kind == BasicTrigKind::Timeout)
                holdKnown = false;   // one timeout per hold
        }
    }
    return false;
}

} // namespace simla
