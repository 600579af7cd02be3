// The demonstration instrument's UART and Modbus trigger (work modes 102 and
// 117, 388-byte buffers): decodes the Tx and Rx lines of the capture with the
// buffer's framing and bit time and runs the simple conditions and the clause
// program over the characters.
//
// The buffer as this instrument reads it: Tx and Rx masks at 0 and 2 (the
// lowest channel of each); the clause program at 20; byte 109 bit 3 end of
// frame, bit 5 start of frame, bit 6 break; byte 110 bit 2 stop-bit error,
// bit 3 parity error, bit 7 idle low (the line's idle level low, a data 1
// then low); the bit time at 111 (u16 and 5 bits at 113) in periods of the
// bit clock (UART: the timing clock of the sample rate; Modbus: the sample
// rate); 117 data bits - 4, 118 parity (0 none, 1 odd, 2 even, 3 mark,
// 4 space), 119 stop bits (UART: 1 + code / 2; Modbus: the count). Events
// 0..3 at 120 + 67 n: byte 0 bit 0 Rx, byte 1 the bypass count, byte 2
// bits 0-4 the item count and bit 7 the bypass; items and masks (u16) at 3
// and 35.
//
// Characters: a start bit is a change away from the idle level; every bit is
// sampled in the middle of its cell; a data bit is 1 at the idle level; LSB
// first. A character with a non-idle first stop bit has a stop-bit error; one
// whose data, parity and stop bits are all at the non-idle level is a break
// (the "Break/Idle frame" condition), after which the line must return to
// idle before the next start bit. Start of frame fires on the start-bit
// edge; the other conditions and the events on the last change inside the
// character, decided at the middle of the first stop bit. A break has a
// stop-bit error too (and a parity error where its parity bit is wrong). An event holds on
// the character that completes its items on its line: the last n characters
// since the last break (the first `bypass` after it skipped when the bypass is
// on), each (value & mask) == (item & mask). Only characters that start after
// the pre-trigger part are watched.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <cmath>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int P0 = 109;
constexpr int P1 = 110;
constexpr int BitTime = 111;
constexpr int DataBits = 117;
constexpr int Parity = 118;
constexpr int StopBits = 119;
constexpr int Slots = 120;
constexpr int SlotSize = 67;
} // namespace Buf

struct Char {
    int line = 0;
    uint64_t startTick = 0, decideTick = 0;
    size_t startFrame = 0, lastFrame = 0;
    uint16_t value = 0;
    bool parityError = false, stopError = false, isBreak = false;
};

struct Framing {
    bool idleLow = false;
    int dataBits = 8;
    int parity = 0;
    double bitTicks = 0;
};

void decodeLine(const std::vector<FrameEdge> &frames, int channel, int line, const Framing &f, uint64_t fromTick,
                std::vector<Char> &out)
{
    const ChannelLevels lv(frames, channel);
    const bool idle = !f.idleLow;
    const std::vector<uint64_t> &ticks = lv.changeTicks();
    const std::vector<size_t> &at = lv.changeFrames();
    const double bit = f.bitTicks;
    auto sample = [&](uint64_t t0, double cells) { return lv.levelAt(t0 + uint64_t(std::llround(cells * bit))); };
    size_t i = 0;
    while (i < ticks.size()) {
        const uint64_t t0 = ticks[i];
        if (lv.levelAt(t0) == idle) {   // a change back to idle
            ++i;
            continue;
        }
        if (sample(t0, 0.5) == idle) {  // too short for a start bit
            ++i;
            continue;
        }
        Char c;
        c.line = line;
        c.startTick = t0;
        c.startFrame = at[i];
        int ones = 0;
        bool allLow = true;
        for (int k = 0; k < f.dataBits; ++k) {
            const bool l = sample(t0, 1.5 + k);
            if (l == idle) {
                c.value = uint16_t(c.value | (1u << k));
                ++ones;
                allLow = false;
            }
        }
        double cell = 1.5 + f.dataBits;
        if (f.parity) {
            const bool p = sample(t0, cell) == idle;
            allLow = allLow && !p;
            switch (f.parity) {
            case 1: c.parityError = ((ones + p) & 1) == 0; break;
            case 2: c.parityError = ((ones + p) & 1) != 0; break;
            case 3: c.parityError = !p; break;
            case 4: c.parityError = p; break;
            default: break;
            }
            cell += 1;
        }
        c.stopError = sample(t0, cell) != idle;
        c.isBreak = allLow && c.stopError;
        c.decideTick = t0 + uint64_t(std::llround(cell * bit));
        const long last = lv.changeAtOrBefore(c.decideTick);
        c.lastFrame = last >= 0 ? at[size_t(last)] : c.startFrame;
        if (c.startTick >= fromTick)
            out.push_back(c);
        // The next start bit: the first change away from idle after the stop
        // bit's middle (changes back to idle are passed over above).
        i = size_t(std::max<long>(last + 1, long(i + 1)));
    }
}

bool find(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t, uint64_t rate,
          bool modbus, ProtoTrigHit *hit)
{
    const int tx = maskChannel(t.data()), rx = maskChannel(t.data() + 2);
    if (tx < 0 || rx < 0 || tx == rx || frames.empty())
        return false;
    const uint32_t bitTime = uint32_t(t[Buf::BitTime] | t[Buf::BitTime + 1] << 8 | (t[Buf::BitTime + 2] & 0x1F) << 16);
    const uint64_t clock = modbus ? rate : timingClockOf(rate);
    if (bitTime == 0 || clock == 0 || rate == 0)
        return false;
    Framing f;
    f.idleLow = t[Buf::P1] & 0x80;
    f.dataBits = std::min(16, 4 + (t[Buf::DataBits] & 0x0F));
    f.parity = t[Buf::Parity] & 7;
    if (modbus && f.parity > 2)
        f.parity = 0;
    f.bitTicks = double(bitTime) * double(rate) / double(clock);
    if (f.bitTicks < 2)
        return false;

    std::vector<Char> chars;
    decodeLine(frames, tx, 0, f, fromTick, chars);
    decodeLine(frames, rx, 1, f, fromTick, chars);

    // The points at which the monitor decides: start edges and stop-bit middles.
    struct Point {
        uint64_t tick;
        bool start;
        size_t c;
    };
    std::vector<Point> points;
    for (size_t i = 0; i < chars.size(); ++i) {
        points.push_back({chars[i].startTick, true, i});
        points.push_back({chars[i].decideTick, false, i});
    }
    std::stable_sort(points.begin(), points.end(), [](const Point &a, const Point &b) { return a.tick < b.tick; });

    const uint8_t p0 = t[Buf::P0], p1 = t[Buf::P1];
    ClauseProgram program(t.data() + Buf::Program, timingClockOf(rate));
    const bool programOn = program.canFire();
    const double psPerTick = 1e12 / double(rate);

    // Per line: the characters since the last break (values), and their count.
    std::vector<uint16_t> history[2];
    auto fire = [&](size_t frame, ProtoTrigCause cause, int detail) {
        hit->offset = frames[frame].offset;
        hit->tick = frames[frame].tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    };
    for (const Point &p : points) {
        const Char &c = chars[p.c];
        if (p.start) {
            if (p0 & 0x20)
                return fire(c.startFrame, ProtoTrigCause::Simple, 0x20);
            continue;
        }
        if (p0 & 0x08)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x08);
        if ((p0 & 0x40) && c.isBreak)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x40);
        if ((p1 & 0x08) && c.parityError)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x108);
        if ((p1 & 0x04) && c.stopError)
            return fire(c.lastFrame, ProtoTrigCause::Simple, 0x104);
        std::vector<uint16_t> &h = history[c.line];
        if (c.isBreak) {
            h.clear();
            continue;
        }
        h.push_back(c.value);
        uint8_t matches = 0;
        for (int n = 0; n < 4; ++n) {
            const uint8_t *s = t.data() + Buf::Slots + Buf::SlotSize * n;
            if ((s[0] & 1) != c.line)
                continue;
            const size_t count = s[2] & 0x1F;
            const size_t bypass = (s[2] & 0x80) ? s[1] : 0;
            if (count == 0 || count > 16 || h.size() < count + bypass)
                continue;
            bool eq = true;
            for (size_t k = 0; k < count && eq; ++k) {
                const uint16_t v = uint16_t(s[3 + 2 * k] | s[4 + 2 * k] << 8);
                const uint16_t m = uint16_t(s[35 + 2 * k] | s[36 + 2 * k] << 8);
                eq = (h[h.size() - count + k] & m) == (v & m);
            }
            if (eq)
                matches |= uint8_t(1u << n);
        }
        if (matches && programOn && program.onEvents(matches & program.eventsUsed(), uint64_t(double(c.decideTick) * psPerTick)))
            return fire(c.lastFrame, ProtoTrigCause::Program, matches);
    }
    return false;
}

} // namespace

bool findUartTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                     uint64_t rate, ProtoTrigHit *hit)
{
    return find(frames, fromTick, t, rate, false, hit);
}

bool findModbusTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                       uint64_t rate, ProtoTrigHit *hit)
{
    return find(frames, fromTick, t, rate, true, hit);
}

} // namespace simla
