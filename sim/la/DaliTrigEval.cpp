// The demonstration instrument's DALI trigger (work mode 122, 172-byte
// buffers): decodes the DALI line of the capture and runs the simple
// conditions and the clause program over its frames.
//
// The buffer as this instrument reads it: the channel mask at 0 (its lowest
// channel); the clause program at 20; at 109 and 112 two 24-bit numbers in
// 10 ns units, 1.12 times the bit period and the half-bit period (93333 and
// 46667 at 1200 bit/s): an interval between edges up to the second is one
// half bit, up to the first two half bits, longer is no Manchester bit;
// byte 115 bit 6 start of frame, bit 5 end of frame (the other bits are not
// read). Events 0..7 at 116 + 7 n: option bits (byte 0; bit 3: the event
// describes a backward frame), address value and mask, data value and mask,
// opcode value and mask. A backward-frame event compares the one byte of an
// 8-bit frame with its address byte; any other event compares a forward
// frame's address and data byte, and a 24-bit frame's opcode byte too.
//
// Decoding: a frame starts with a falling edge on the idle (high) line; each
// bit is read from its two halves (a 1 is low then high) until a half that
// is not the complement of its first; frames of 8, 16 and 24 bits after the
// start bit are frames, others are dropped. What a frame decides (its start,
// its end, its events) is decided at its last edge; the trigger frame is
// the frame's first edge for its start and its events, its last edge for
// its end.

#include "sim/core/SimGenerators.h"
#include "sim/la/ClauseProgramEval.h"
#include "sim/la/DaliLaTraffic.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <cmath>

namespace simla {

namespace {

uint32_t u24(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

struct Frame {
    size_t first = 0, last = 0;   // indexes into the frames of the capture
    int bits = 0;
    uint8_t bytes[3] = {0, 0, 0};
};

struct Event {
    bool backward = false;
    uint8_t v[3] = {0, 0, 0}, m[3] = {0, 0, 0};
    bool matches(const Frame &f) const
    {
        if (backward)
            return f.bits == 8 && ((f.bytes[0] ^ v[0]) & m[0]) == 0;
        if (f.bits < 16)
            return false;
        const int n = f.bits == 24 ? 3 : 2;
        for (int k = 0; k < n; ++k) {
            if ((f.bytes[k] ^ v[k]) & m[k])
                return false;
        }
        return true;
    }
};

// The bus on the channel the trigger names, for every capture in work mode
// 122 (registered beside the monitor, which every capture links).
const sim::WorkModeLayerRegistrar daliLayer(kDaliWorkMode, [](const sim::LaCaptureConfig &config,
                                                              const sim::TrafficScenario &scenario)
                                                -> std::shared_ptr<const sim::ScenarioLayer> {
    const int ch = config.trigger.size() >= 2 ? maskChannel(config.trigger.data()) : 0;
    return makeDaliLayer(ch < 0 ? 0 : ch, scenario.seed());
});


} // namespace

bool findDaliTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                     uint64_t rate, ProtoTrigHit *hit)
{
    if (t.size() < 172 || frames.empty() || rate == 0)
        return false;
    const uint8_t *b = t.data();
    const int ch = maskChannel(b);
    if (ch < 0)
        return false;
    const double psPerTick = 1e12 / double(rate);
    const double half = double(u24(b + 112)) * 10000.0 / 1.12 / psPerTick;   // ticks
    if (half <= 0)
        return false;
    const bool startCond = b[115] & 0x40, endCond = b[115] & 0x20;
    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + 116 + 7 * n;
        ev[n].backward = s[0] & 0x08;
        for (int k = 0; k < 3; ++k) {
            ev[n].v[k] = s[1 + 2 * k];
            ev[n].m[k] = s[2 + 2 * k];
        }
    }
    ClauseProgram program(b + 20, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;

    const ChannelLevels line(frames, ch);
    const std::vector<uint64_t> &changes = line.changeTicks();
    const std::vector<size_t> &at = line.changeFrames();
    for (size_t i = 0; i < changes.size(); ++i) {
        // A frame starts with a falling edge on the idle line.
        if (line.levelAt(changes[i]) || (i > 0 && double(changes[i] - changes[i - 1]) < 2.5 * half))
            continue;
        Frame f;
        f.first = at[i];
        f.last = at[i];
        const uint64_t start = changes[i];
        int bits = -1;   // the start bit first
        uint32_t value = 0;
        for (int k = 0; k < 26; ++k) {
            const bool a = line.levelAt(start + uint64_t((2 * k + 0.5) * half));
            const bool c = line.levelAt(start + uint64_t((2 * k + 1.5) * half));
            if (a == c)
                break;
            if (k == 0 && !c)
                break;
            if (k > 0)
                value = value << 1 | (c ? 1u : 0u);
            ++bits;
        }
        if (bits != 8 && bits != 16 && bits != 24)
            continue;
        f.bits = bits;
        for (int k = 0; k < bits / 8; ++k)
            f.bytes[k] = uint8_t(value >> (bits - 8 * (k + 1)));
        // The frame's last edge: the return to high at its end.
        const uint64_t end = start + uint64_t((2 * (bits + 1)) * half);
        size_t j = i;
        while (j + 1 < changes.size() && double(changes[j + 1]) <= double(end) + 0.5 * half)
            ++j;
        f.last = at[j];
        i = j;
        if (start < fromTick)
            continue;
        const auto fire = [&](size_t frame, ProtoTrigCause cause, int detail) {
            hit->offset = frames[frame].offset;
            hit->tick = frames[frame].tick;
            hit->cause = cause;
            hit->detail = detail;
            return true;
        };
        if (startCond)
            return fire(f.first, ProtoTrigCause::Simple, 0x40);
        uint8_t m = 0;
        for (int n = 0; n < 8; ++n) {
            if (ev[n].matches(f))
                m |= uint8_t(1u << n);
        }
        if (m && programOn && program.onEvents(m & used, uint64_t(double(frames[f.last].tick) * psPerTick)))
            return fire(f.first, ProtoTrigCause::Program, m);
        if (endCond)
            return fire(f.last, ProtoTrigCause::Simple, 0x20);
    }
    return false;
}

} // namespace simla
