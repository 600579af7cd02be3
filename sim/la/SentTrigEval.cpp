// The demonstration instrument's SENT trigger (work mode 0x11003E8, 260-byte
// buffers): decodes the SENT line of the capture and runs the simple
// conditions and the clause program over its fast-channel and serial
// messages.
//
// The buffer as this instrument reads it: the channel mask at 0 (its lowest
// channel); the clause program at 20; the clock tick in sample periods at
// 109 (u32); byte 113 bits 0-3 the data nibbles per message, bits 5-6 the
// message format the events describe (0 fast-channel, 1 Short, 2 Enhanced
// serial messages); byte 114 bit 2 the recommended CRC (else the legacy
// one), bit 4 a pause pulse follows every message, bits 5, 6, 7 start of an
// Enhanced, a Short serial message, a fast-channel message; byte 115 bit 3
// sync pulse error, 4 pulse period error, 5 Enhanced, 6 Short, 7 Fast CRC
// error (the summary bit 3 of byte 114 is not needed). Events 0..7 at
// 116 + 18 n: fast-channel events compare the status nibble (byte 7) and up
// to four nibbles in each of two groups (bytes 8 and 13: count, bit 7 the
// operator; a group with count 0 compares nothing): with "equal" the
// event holds when every compared nibble bit equals its value, with "not
// equal" (bit 7 of byte 8) when any of them differs; the status nibble is
// always compared for equality. Serial events compare the identifier
// (bytes 1, 2) and data (u16 at 3, mask at 5).
//
// Decoding: pulses run from falling edge to falling edge. A sync pulse lasts
// 56 ticks within 20 %; it calibrates the tick of its message. Each nibble
// pulse is 12..27 calibrated ticks (rounded); a pause pulse 12..768. A pulse
// out of range where a nibble belongs is a pulse period error; a pulse
// where a sync pulse belongs (after the message and its pause) that is
// none is a sync pulse error; the line is then searched for the next sync
// pulse. Serial messages are read from bits 2 and 3 of the status nibbles
// of consecutive messages: a Short one is a 1 in bit 3 followed by fifteen
// 0s (4-bit identifier, 8-bit data, 4-bit CRC in bit 2), an Enhanced one
// six 1s in bit 3 then 0, the configuration bit, four bits, 0, four bits,
// 0 (6-bit CRC and 12 data bits in bit 2; configuration 0: 8-bit
// identifier and 12-bit data, 1: 4-bit identifier and 16-bit data).
//
// Where things are decided: a fast-channel message (its start, its CRC, its
// events) at the end of its CRC nibble; a serial message (its start, its
// CRC, its events) at the end of its last fast-channel message; a pulse
// error at the end of the pulse. The trigger frame is the first edge of
// what was decided: the sync edge of the fast-channel message, of the
// serial message's first one, or the edge that begins the faulty pulse.
// Only what begins after the pre-trigger part is watched; only messages
// with a good CRC match events.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/SentTraffic.h"

#include <algorithm>
#include <cmath>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int Tick = 109;
constexpr int Format = 113;
constexpr int Flags1 = 114;
constexpr int Flags2 = 115;
constexpr int Slots = 116;
constexpr int SlotSize = 18;
} // namespace Buf

// Condition bits as ProtoTrigHit::detail reports them: the bit of byte 114
// (5..7) or of byte 115 shifted by 8 (11..15).
enum Cond {
    StartEnhanced = 5,
    StartShort = 6,
    StartFast = 7,
    SyncError = 11,
    PeriodError = 12,
    EnhancedCrc = 13,
    ShortCrc = 14,
    FastCrc = 15,
};

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

struct Edge {
    uint64_t tick;
    size_t frame;
};

struct Decoded {
    size_t startEdge = 0;    // the sync edge
    uint64_t endTick = 0;    // the end of the CRC nibble
    uint8_t status = 0;
    uint8_t data[8] = {};
    int nibbles = 0;
    bool crcOk = false;
    bool follows = false;    // directly after the message before it
};

struct Point {
    uint64_t tick = 0;       // decided
    size_t edge = 0;         // trigger edge
    int cond = -1;
    uint8_t matches = 0;
};

struct Group {
    int count = 0;
    bool notEqual = false;
    uint16_t value = 0, mask = 0;
};

struct Event {
    uint8_t idValue = 0, idMask = 0;
    uint16_t dataValue = 0, dataMask = 0;
    uint8_t scValue = 0, scMask = 0;
    Group group[2];
};

// Whether a group's nibbles are there and, compared through its mask,
// equal to its value (a group of count 0 compares nothing).
bool groupEqual(const Group &g, const uint8_t *nib, int available, bool *present)
{
    if (g.count == 0)
        return true;
    if (g.count > available) {
        *present = false;
        return false;
    }
    uint16_t v = 0;
    for (int k = 0; k < g.count; ++k)
        v = uint16_t(v << 4 | nib[k]);
    return ((v ^ g.value) & g.mask) == 0;
}

} // namespace

bool findSentTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                     uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int ch = maskChannel(b);
    const uint32_t tick = uint32_t(b[Buf::Tick]) | uint32_t(b[Buf::Tick + 1]) << 8 | uint32_t(b[Buf::Tick + 2]) << 16
                          | uint32_t(b[Buf::Tick + 3]) << 24;
    if (ch < 0 || frames.empty() || rate == 0 || tick == 0)
        return false;
    const int nibbles = b[Buf::Format] & 0x0F;
    const int format = (b[Buf::Format] >> 5) & 3;
    const bool recommended = b[Buf::Flags1] & 0x04;
    const bool pause = b[Buf::Flags1] & 0x10;
    const uint16_t conds = uint16_t((b[Buf::Flags1] & 0xE0) | (b[Buf::Flags2] & 0xF8) << 8);
    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Event &e = ev[n];
        e.idValue = s[1];
        e.idMask = s[2];
        e.dataValue = u16(s + 3);
        e.dataMask = u16(s + 5);
        e.scValue = s[7] & 0x0F;
        e.scMask = s[7] >> 4;
        for (int g = 0; g < 2; ++g) {
            e.group[g].count = std::min(s[8 + 5 * g] & 7, 4);
            e.group[g].notEqual = s[8 + 5 * g] & 0x80;
            e.group[g].value = u16(s + 9 + 5 * g);
            e.group[g].mask = u16(s + 11 + 5 * g);
        }
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;
    const double psPerTick = 1e12 / double(rate);

    // The falling edges of the line.
    std::vector<Edge> edges;
    bool level = (frames.front().state >> ch) & 1;
    for (size_t i = 1; i < frames.size(); ++i) {
        const bool l = (frames[i].state >> ch) & 1;
        if (l != level && !l)
            edges.push_back({frames[i].tick, i});
        level = l;
    }

    std::vector<Point> pts;
    std::vector<Decoded> msgs;
    const double nominal = 56.0 * double(tick);
    bool expectSync = false;   // a sync pulse belongs at the next edge
    bool follows = false;
    size_t i = 0;
    while (i + 1 < edges.size()) {
        const double p = double(edges[i + 1].tick - edges[i].tick);
        if (std::fabs(p - nominal) > 0.2 * nominal) {
            if (expectSync && edges[i].tick >= fromTick)
                pts.push_back({edges[i + 1].tick, i, SyncError, 0});
            expectSync = follows = false;
            ++i;
            continue;
        }
        // A message: sync, status, data nibbles, CRC.
        const double cal = p / 56.0;
        Decoded d;
        d.startEdge = i;
        d.nibbles = nibbles;
        d.follows = follows;
        uint8_t values[10] = {};
        const int count = nibbles + 2;
        bool ok = i + 1 + size_t(count) < edges.size();
        int k = 0;
        for (; ok && k < count; ++k) {
            const size_t e = i + 1 + size_t(k);
            const long v = std::lround(double(edges[e + 1].tick - edges[e].tick) / cal) - 12;
            if (v < 0 || v > 15) {
                if (edges[i].tick >= fromTick)
                    pts.push_back({edges[e + 1].tick, e, PeriodError, 0});
                ok = false;
                break;
            }
            values[k] = uint8_t(v);
        }
        if (!ok) {
            // The faulty pulse may begin the next message.
            expectSync = follows = false;
            i += 1 + size_t(k);
            continue;
        }
        size_t next = i + 1 + size_t(count);
        d.endTick = edges[next].tick;
        d.status = values[0];
        for (int n = 0; n < nibbles; ++n)
            d.data[n] = values[1 + n];
        d.crcOk = sentCrc4(d.data, nibbles, recommended) == values[count - 1];
        if (pause && next + 1 < edges.size()) {
            const long v = std::lround(double(edges[next + 1].tick - edges[next].tick) / cal);
            if (v < 12 || v > 768) {
                if (edges[i].tick >= fromTick)
                    pts.push_back({edges[next + 1].tick, next, PeriodError, 0});
                msgs.push_back(d);
                expectSync = follows = false;
                i = next + 1;
                continue;
            }
            ++next;
        }
        msgs.push_back(d);
        expectSync = follows = true;
        i = next;
    }

    // Fast-channel messages.
    for (const Decoded &d : msgs) {
        if (edges[d.startEdge].tick < fromTick)
            continue;
        pts.push_back({d.endTick, d.startEdge, StartFast, 0});
        if (!d.crcOk) {
            pts.push_back({d.endTick, d.startEdge, FastCrc, 0});
            continue;
        }
        if (format != 0)
            continue;
        uint8_t m = 0;
        for (int n = 0; n < 8; ++n) {
            const Event &e = ev[n];
            bool present = true;
            const bool equal = groupEqual(e.group[0], d.data, d.nibbles, &present)
                               & groupEqual(e.group[1], d.data + 4, d.nibbles - 4, &present);
            if (((d.status ^ e.scValue) & e.scMask) == 0 && present && equal != e.group[0].notEqual)
                m |= uint8_t(1u << n);
        }
        if (m)
            pts.push_back({d.endTick, d.startEdge, -1, m});
    }

    // Serial messages over runs of consecutive messages.
    auto bit3 = [&](size_t j) { return (msgs[j].status >> 3) & 1; };
    auto bit2 = [&](size_t j) { return (msgs[j].status >> 2) & 1; };
    size_t from = 0;   // the first message a new serial message may begin with
    for (size_t j = 0; j < msgs.size(); ++j) {
        if (!msgs[j].follows)
            from = j;
        bool found = false, enhanced = false;
        size_t first = 0;
        if (j + 1 >= from + 18) {
            first = j - 17;
            found = true;
            const int pattern[18] = {1, 1, 1, 1, 1, 1, 0, -1, -1, -1, -1, -1, 0, -1, -1, -1, -1, 0};
            for (int r = 0; r < 18 && found; ++r)
                found = pattern[r] < 0 || bit3(first + size_t(r)) == pattern[r];
            enhanced = found;
        }
        if (!found && j + 1 >= from + 16) {
            first = j - 15;
            found = bit3(first) == 1;
            for (int r = 1; r < 16 && found; ++r)
                found = bit3(first + size_t(r)) == 0;
        }
        if (!found)
            continue;
        from = j + 1;
        const uint64_t startTick = edges[msgs[first].startEdge].tick;
        if (startTick < fromTick)
            continue;
        int id = 0, data = 0;
        bool crcOk = false;
        if (enhanced) {
            int crc = 0;
            for (int r = 0; r < 6; ++r)
                crc = crc << 1 | bit2(first + size_t(r));
            const bool config = bit3(first + 7);
            uint8_t bits[24];
            int hi = 0, lo = 0;
            for (int r = 6; r < 18; ++r) {
                bits[2 * (r - 6)] = uint8_t(bit2(first + size_t(r)));
                bits[2 * (r - 6) + 1] = uint8_t(bit3(first + size_t(r)));
                data = data << 1 | bit2(first + size_t(r));
            }
            for (int r = 8; r <= 11; ++r)
                hi = hi << 1 | bit3(first + size_t(r));
            for (int r = 13; r <= 16; ++r)
                lo = lo << 1 | bit3(first + size_t(r));
            if (config) {
                id = hi;
                data |= lo << 12;
            } else {
                id = hi << 4 | lo;
            }
            crcOk = sentCrc6(bits, 24) == crc;
        } else {
            int word = 0;
            for (int r = 0; r < 16; ++r)
                word = word << 1 | bit2(first + size_t(r));
            id = word >> 12;
            data = (word >> 4) & 0xFF;
            const uint8_t nib[3] = {uint8_t(id), uint8_t(data >> 4), uint8_t(data & 0xF)};
            crcOk = sentCrc4(nib, 3, recommended) == (word & 0xF);
        }
        const uint64_t at = msgs[j].endTick;
        const size_t edge = msgs[first].startEdge;
        pts.push_back({at, edge, enhanced ? StartEnhanced : StartShort, 0});
        if (!crcOk) {
            pts.push_back({at, edge, enhanced ? EnhancedCrc : ShortCrc, 0});
            continue;
        }
        if (format != (enhanced ? 2 : 1))
            continue;
        uint8_t m = 0;
        const uint16_t dataMask = enhanced ? 0xFFFF : 0xFF;
        for (int n = 0; n < 8; ++n) {
            const Event &e = ev[n];
            if (((uint8_t(id) ^ e.idValue) & e.idMask) == 0
                && ((uint16_t(data) ^ e.dataValue) & e.dataMask & dataMask) == 0)
                m |= uint8_t(1u << n);
        }
        if (m)
            pts.push_back({at, edge, -1, m});
    }

    std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &c) { return a.tick < c.tick; });
    for (const Point &p : pts) {
        int detail = 0;
        ProtoTrigCause cause = ProtoTrigCause::None;
        if (p.cond >= 0 && (conds >> p.cond) & 1) {
            cause = ProtoTrigCause::Simple;
            detail = 1 << p.cond;
        } else if (p.matches && programOn
                   && program.onEvents(p.matches & used, uint64_t(double(p.tick) * psPerTick))) {
            cause = ProtoTrigCause::Program;
            detail = p.matches;
        }
        if (cause == ProtoTrigCause::None)
            continue;
        const FrameEdge &f = frames[edges[p.edge].frame];
        hit->offset = f.offset;
        hit->tick = f.tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    }
    return false;
}

} // namespace simla
