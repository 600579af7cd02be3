// The demonstration instrument's SPI trigger (work mode 101, 396-byte
// buffers): collects the bits of each SPI frame on the latch edges and runs
// the clause program over the data-pattern events.
//
// The buffer as this instrument reads it: the clock, chip-select, MOSI and
// MISO masks at 0, 2, 4, 6 (the lowest channel of each); the clause program
// at 20; byte 109 bit 5 chip select not used, bit 6 latch on the falling
// clock edge, bit 7 chip select active high; byte 110 bits 0-3 the output
// delay in 5 ns steps; the frame guard time in ns at 111 (u16 and bits 0-1 of
// 113); byte 114 bits 0-5 the word size W (0 read as 8). Events 0..7 at
// 116 + 35 n: byte 0 bit 3 fixed offset, bit 4 dual data, bit 5 MISO with the
// output delay; bits 0-11 of the u16 at 1 the pattern end position; the
// 128-bit value and care mask at 3 and 19.
//
// A frame runs while chip select is active, or without chip select from the
// first clock edge after the clock rested for the guard time until it rests
// that long again. On each latch edge inside a frame MOSI and MISO are read
// (MISO the output delay later); the MOSI stream takes one bit, the MISO
// stream one, the dual stream two (MISO, then MOSI), most significant first.
// An event reads the MISO stream with bit 5 alone, the dual stream with bit
// 4, else MOSI; a slot whose mask is zero is not used. It holds at a word
// boundary of its stream (a multiple of W bits) when the last L bits of the
// frame (L = the highest mask bit + 1) equal the value under the mask; with
// a fixed offset only where the frame holds end + 1 bits. The trigger frame
// is the latch edge of the pattern's last bit. Frames that begin before the
// pre-trigger part ends are not watched.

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
constexpr int Guard = 111;
constexpr int WordSize = 114;
constexpr int Slots = 116;
constexpr int SlotSize = 35;
} // namespace Buf

typedef unsigned __int128 Bits;

struct Event {
    bool used = false, fixed = false, dual = false, miso = false;
    int end = 0, length = 0;
    Bits value = 0, mask = 0;
};

Bits read128(const uint8_t *p)
{
    Bits v = 0;
    for (int i = 15; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

int highestBit(Bits v)
{
    int h = -1;
    for (int i = 0; i < 128; ++i)
        if ((v >> i) & 1)
            h = i;
    return h;
}

struct Stream {
    Bits window = 0;
    int count = 0;
    void push(bool b)
    {
        window = (window << 1) | (b ? 1 : 0);
        ++count;
    }
};

} // namespace

bool findSpiTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                    uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int clk = maskChannel(b), cs = maskChannel(b + 2), mosi = maskChannel(b + 4), miso = maskChannel(b + 6);
    const bool useCs = !(b[Buf::P0] & 0x20);
    if (clk < 0 || mosi < 0 || miso < 0 || (useCs && cs < 0) || frames.empty() || rate == 0)
        return false;
    const bool falling = b[Buf::P0] & 0x40;
    const bool csHigh = b[Buf::P0] & 0x80;
    const double tickPs = 1e12 / double(rate);
    const uint64_t delayTicks = uint64_t(std::llround(double(b[Buf::P1] & 0x0F) * 5000.0 / tickPs));
    const uint32_t guardNs = uint32_t(b[Buf::Guard] | b[Buf::Guard + 1] << 8 | (b[Buf::Guard + 2] & 3) << 16);
    const uint64_t guardTicks = uint64_t(std::llround(double(guardNs) * 1000.0 / tickPs));
    int w = b[Buf::WordSize] & 0x3F;
    if (w == 0 || w > 32)
        w = 8;

    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Event &e = ev[n];
        e.fixed = s[0] & 0x08;
        e.dual = s[0] & 0x10;
        e.miso = s[0] & 0x20;
        e.end = (s[1] | s[2] << 8) & 0x0FFF;
        e.value = read128(s + 3);
        e.mask = read128(s + 19);
        e.length = highestBit(e.mask) + 1;
        e.used = e.length > 0;
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    if (!program.canFire())
        return false;

    const ChannelLevels misoLevels(frames, miso);
    bool inFrame = false, watched = false;
    Stream streams[4];   // MOSI, MISO (delayed), dual, dual with MISO delayed
    uint64_t lastClockEdge = 0;
    bool haveClockEdge = false;
    uint16_t prev = frames.front().state;
    auto beginFrame = [&](uint64_t tick) {
        inFrame = true;
        watched = tick >= fromTick;
        for (Stream &s : streams)
            s = Stream();
    };
    if (useCs && (((prev >> cs) & 1) == (csHigh ? 1 : 0)))
        beginFrame(frames.front().tick);
    for (size_t i = 1; i < frames.size(); ++i) {
        const FrameEdge &f = frames[i];
        const uint16_t changed = uint16_t(prev ^ f.state);
        const uint16_t now = f.state;
        prev = now;
        if (useCs && (changed >> cs) & 1) {
            const bool active = ((now >> cs) & 1) == (csHigh ? 1 : 0);
            if (active)
                beginFrame(f.tick);
            else
                inFrame = false;
        }
        if (!((changed >> clk) & 1))
            continue;
        if (!useCs) {
            if (!haveClockEdge || f.tick - lastClockEdge >= guardTicks)
                beginFrame(f.tick);
            haveClockEdge = true;
            lastClockEdge = f.tick;
        }
        const bool level = (now >> clk) & 1;
        if (!inFrame || level == falling)
            continue;   // not a latch edge
        const bool mo = (now >> mosi) & 1;
        const bool mi = misoLevels.levelAt(f.tick);
        const bool miDelayed = misoLevels.levelAt(f.tick + delayTicks);
        streams[0].push(mo);
        streams[1].push(miDelayed);
        streams[2].push(mi);
        streams[2].push(mo);
        streams[3].push(miDelayed);
        streams[3].push(mo);
        if (!watched)
            continue;
        uint8_t matches = 0;
        for (int n = 0; n < 8; ++n) {
            const Event &e = ev[n];
            if (!e.used)
                continue;
            const Stream &s = e.dual ? streams[e.miso ? 3 : 2] : e.miso ? streams[1] : streams[0];
            if (s.count % w != 0 || s.count < e.length)
                continue;
            if (e.fixed && s.count != e.end + 1)
                continue;
            if ((s.window & e.mask) == (e.value & e.mask))
                matches |= uint8_t(1u << n);
        }
        if (matches && program.onEvents(matches & program.eventsUsed(), uint64_t(double(f.tick) * tickPs))) {
            hit->offset = f.offset;
            hit->tick = f.tick;
            hit->cause = ProtoTrigCause::Program;
            hit->detail = matches;
            return true;
        }
    }
    return false;
}

} // namespace simla
