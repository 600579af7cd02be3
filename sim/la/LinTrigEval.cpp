// The demonstration instrument's LIN trigger (work mode 110, 269-byte
// buffer): decodes the LIN line of the capture with the buffer's bit time
// and runs the simple conditions, the error conditions and the clause
// program over its frames.
//
// The buffer as this instrument reads it: the LIN channel's mask at 0; the
// clause program at 20; byte 109 bit 1 wake-up, bit 2 data frame, bit 3 end
// of frame, bit 4 sync frame, bit 5 start of frame; byte 110 bit 1 stop-bit
// error, bit 2 checksum error, bit 3 parity error, bit 4 sync error, bit 5
// LIN 2.x, bit 6 the enhanced checksum; the bit time in samples at 111
// (u16 and 3 bits at 113). Events 0..7 at 117 + 19 n: byte 0 bits 2-4 the
// data length - 1; byte 1 identifier and parity bits, byte 2 their care
// mask; data values at 3, their masks at 11.
//
// The line idles high. A dominant pulse of 11 bit times or more followed by
// a falling edge within 4 bit times is a break: a frame starts at its
// falling edge, its characters (8N1, LSB first, sampled in the middle of
// each bit) follow one another with gaps of at most 4 bit times; the last
// one is the checksum. A dominant pulse of 250 us or more that is not a
// break is a wake-up, decided at its rising edge. Start of frame fires on
// the break's falling edge, sync frame (a sync field of 55h) and sync error
// (any other) in the middle of the sync field's stop bit, parity error in
// that of the identifier's, stop-bit error in that of a character with a
// low stop bit, end of frame, data frame (one data byte or more), checksum
// error and the events in that of the checksum. The checksum is the
// enhanced one (identifier included) with LIN 2.x and the enhanced model,
// except for identifiers 3Ch and 3Dh; else the classic one. An event holds
// on a frame whose identifier byte and data bytes equal its values under
// their masks (in LIN 2.x, when it compares data, its data length too); a
// cared-for byte the frame lacks does not match; a frame whose sync field
// is not 55h matches no event. Only frames whose break starts after the
// pre-trigger part are watched.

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
constexpr int Slots = 117;
constexpr int SlotSize = 19;
} // namespace Buf

struct LinChar {
    uint64_t startTick = 0, decideTick = 0;
    uint8_t value = 0;
    bool stopError = false;
};

struct Frame {
    uint64_t breakTick = 0;
    std::vector<LinChar> chars;   // sync, identifier, data..., checksum
};

struct WakeUp {
    uint64_t tick = 0;
};

uint8_t protectedId(uint8_t id)
{
    auto b = [id](int k) { return (id >> k) & 1; };
    return uint8_t((id & 0x3F) | ((b(0) ^ b(1) ^ b(2) ^ b(4)) << 6) | ((1 ^ b(1) ^ b(3) ^ b(4) ^ b(5)) << 7));
}

uint8_t checksum(const std::vector<LinChar> &c, int pid)
{
    unsigned sum = pid >= 0 ? unsigned(pid) : 0u;
    for (size_t k = 2; k + 1 < c.size(); ++k) {
        sum += c[k].value;
        if (sum > 0xFF)
            sum -= 0xFF;
    }
    return uint8_t(~sum);
}

void decode(const ChannelLevels &lv, double bit, uint64_t wakeTicks, uint64_t fromTick, std::vector<Frame> &frames,
            std::vector<WakeUp> &wakeUps)
{
    const std::vector<uint64_t> &ticks = lv.changeTicks();
    auto sample = [&](uint64_t t0, double cells) { return lv.levelAt(t0 + uint64_t(std::llround(cells * bit))); };
    auto readChar = [&](uint64_t t0) {
        LinChar c;
        c.startTick = t0;
        for (int k = 0; k < 8; ++k)
            if (sample(t0, 1.5 + k))
                c.value = uint8_t(c.value | (1u << k));
        c.stopError = !sample(t0, 9.5);
        c.decideTick = t0 + uint64_t(std::llround(9.5 * bit));
        return c;
    };
    size_t i = 0;
    while (i < ticks.size()) {
        const uint64_t t0 = ticks[i];
        if (lv.levelAt(t0)) {   // a rising edge
            ++i;
            continue;
        }
        const uint64_t t1 = lv.nextChangeAfter(t0);
        if (t1 == ~0ull)
            break;
        const uint64_t t2 = lv.nextChangeAfter(t1);
        const double low = double(t1 - t0);
        const bool followed = t2 != ~0ull && double(t2 - t1) <= 4 * bit;
        if (low >= 11 * bit && followed) {
            Frame f;
            f.breakTick = t0;
            uint64_t start = t2;
            for (;;) {
                const LinChar c = readChar(start);
                f.chars.push_back(c);
                // The next character: the first falling edge after the middle of the stop bit.
                uint64_t next = lv.nextChangeAfter(c.decideTick);
                if (next != ~0ull && lv.levelAt(next))
                    next = lv.nextChangeAfter(next);
                if (next == ~0ull || double(next - c.decideTick) > 4.5 * bit || f.chars.size() >= 12)
                    break;
                start = next;
            }
            if (t0 >= fromTick)
                frames.push_back(f);
            const long last = lv.changeAtOrBefore(f.chars.back().decideTick);
            i = size_t(std::max<long>(last + 1, long(i + 1)));
            continue;
        }
        if (t1 - t0 >= wakeTicks && t0 >= fromTick)
            wakeUps.push_back({t1});
        ++i;
    }
}

} // namespace

bool findLinTrigger(const std::vector<FrameEdge> &edges, uint64_t fromTick, const std::vector<uint8_t> &t,
                    uint64_t rate, ProtoTrigHit *hit)
{
    const int channel = maskChannel(t.data());
    if (channel < 0 || edges.empty() || rate == 0)
        return false;
    const uint32_t bitTime = uint32_t(t[Buf::BitTime] | t[Buf::BitTime + 1] << 8 | (t[Buf::BitTime + 2] & 7) << 16);
    if (bitTime < 4)
        return false;
    const ChannelLevels lv(edges, channel);
    std::vector<Frame> frames;
    std::vector<WakeUp> wakeUps;
    decode(lv, double(bitTime), uint64_t(250e-6 * double(rate)), fromTick, frames, wakeUps);

    const uint8_t p0 = t[Buf::P0], p1 = t[Buf::P1];
    const bool lin2x = p1 & 0x20, enhanced = p1 & 0x40;
    ClauseProgram program(t.data() + Buf::Program, timingClockOf(rate));
    const bool programOn = program.canFire();
    const double psPerTick = 1e12 / double(rate);

    // The points at which the monitor decides, in time order.
    enum Kind { Start, Wake, Sync, Pid, Char, End };
    struct Point {
        uint64_t tick;
        Kind kind;
        size_t frame, index;
    };
    std::vector<Point> points;
    for (const WakeUp &w : wakeUps)
        points.push_back({w.tick, Wake, 0, 0});
    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame &fr = frames[f];
        points.push_back({fr.breakTick, Start, f, 0});
        for (size_t k = 0; k < fr.chars.size(); ++k) {
            const Kind kind = k == 0 ? Sync : k == 1 ? Pid : Char;
            points.push_back({fr.chars[k].decideTick, kind, f, k});
            if (k + 1 == fr.chars.size() && k >= 2)
                points.push_back({fr.chars[k].decideTick, End, f, k});
        }
    }
    std::stable_sort(points.begin(), points.end(), [](const Point &a, const Point &b) { return a.tick < b.tick; });

    auto fire = [&](uint64_t tick, ProtoTrigCause cause, int detail) {
        const long c = lv.changeAtOrBefore(tick);
        const size_t frame = c >= 0 ? lv.changeFrames()[size_t(c)] : 0;
        hit->offset = edges[frame].offset;
        hit->tick = edges[frame].tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    };
    for (const Point &p : points) {
        if (p.kind == Wake) {
            if (p0 & 0x02)
                return fire(p.tick, ProtoTrigCause::Simple, 0x02);
            continue;
        }
        const Frame &fr = frames[p.frame];
        if (p.kind == Start) {
            if (p0 & 0x20)
                return fire(p.tick, ProtoTrigCause::Simple, 0x20);
            continue;
        }
        const LinChar &c = fr.chars[p.index];
        if (p.kind != End && (p1 & 0x02) && c.stopError)
            return fire(p.tick, ProtoTrigCause::Simple, 0x102);
        if (p.kind == Sync) {
            if ((p0 & 0x10) && c.value == 0x55)
                return fire(p.tick, ProtoTrigCause::Simple, 0x10);
            if ((p1 & 0x10) && c.value != 0x55)
                return fire(p.tick, ProtoTrigCause::Simple, 0x110);
            continue;
        }
        if (p.kind == Pid) {
            if ((p1 & 0x08) && protectedId(c.value & 0x3F) != c.value)
                return fire(p.tick, ProtoTrigCause::Simple, 0x108);
            continue;
        }
        if (p.kind != End)
            continue;
        const uint8_t pid = fr.chars[1].value;
        const size_t dataCount = fr.chars.size() - 3;
        if (p0 & 0x08)
            return fire(p.tick, ProtoTrigCause::Simple, 0x08);
        if ((p0 & 0x04) && dataCount > 0)
            return fire(p.tick, ProtoTrigCause::Simple, 0x04);
        const bool useEnhanced = lin2x && enhanced && (pid & 0x3F) != 0x3C && (pid & 0x3F) != 0x3D;
        if ((p1 & 0x04) && checksum(fr.chars, useEnhanced ? pid : -1) != fr.chars.back().value)
            return fire(p.tick, ProtoTrigCause::Simple, 0x104);
        if (!programOn || fr.chars[0].value != 0x55)
            continue;   // events hold on frames with a good sync field only
        uint8_t matches = 0;
        for (int n = 0; n < 8; ++n) {
            const uint8_t *s = t.data() + Buf::Slots + Buf::SlotSize * n;
            bool eq = (pid & s[2]) == (s[1] & s[2]);
            if (lin2x && dataCount != size_t(((s[0] >> 2) & 7) + 1) && (s[0] & 0x02))
                eq = false;
            for (int k = 0; k < 8 && eq; ++k) {
                const uint8_t m = s[11 + k];
                if (!m)
                    continue;
                eq = size_t(k) < dataCount && (fr.chars[2 + size_t(k)].value & m) == (s[3 + k] & m);
            }
            if (eq)
                matches |= uint8_t(1u << n);
        }
        if (matches && program.onEvents(matches & program.eventsUsed(), uint64_t(double(p.tick) * psPerTick)))
            return fire(p.tick, ProtoTrigCause::Program, matches);
    }
    return false;
}

} // namespace simla
