// The demonstration instrument's USB 1.1 trigger (work mode 111, 269-byte
// buffers): decodes the D+/D- lines of the capture into packets and runs
// the simple and error conditions and the clause program over them.
//
// The buffer as this instrument reads it: the D+ mask at 0 and the D- mask
// at 2 (their lowest channels); the clause program at 20; byte 111 bit 1
// full speed (else low speed); byte 112 bit 1 Idle State, 2 Bus Idle, 3
// SE0, 4 End of frame, 6 Start of frame; byte 113 bit 0 Bit Stuff Error, 1
// EOP Error, 2 CRC16 Error, 3 CRC5 Error, 4 PID Error. Events 0..7 at
// 117 + 19 n: byte 1 the PID (bits 4-7 its mask; 0: any PID); u16 at 3
// and 5 the frame number and its mask (SOF packets); byte 7 the first
// address, bit 7 the negation; byte 8 the address mask or, with bit 6 of
// byte 10, the range's second address (inside: first < A < second); byte
// 9 the fixed offset; byte 10 bits 0-2 the data byte count, bit 7 the
// fixed offset; 11..14 the data bytes, 15..18 their masks. An event with
// an address condition (a mask or a range) matches tokens only, one that
// compares data DATA0/DATA1 packets only.
//
// Decoding: the line's states from the two channels (J, K, SE0; J is D+
// high at full speed, D- high at low speed). A packet starts at a J to K
// change of the idle line; its bits are read at the middle of each bit
// time (the sample rate over 12 or 1.5 Mbit/s), a 1 where the state stays,
// a 0 where it changes, until SE0; the SYNC (KJKJKJKK) is checked, every
// 0 after six 1s is dropped (a seventh 1 is a bit-stuffing error). The
// bytes are read least significant bit first; the PID's check nibble, a
// token's or SOF's CRC5 and a data packet's CRC16 are checked; an SE0 of
// less than one or more than three bit times ends a packet with an EOP
// error.
//
// Where things are decided: a packet (its conditions and events) at the
// end of its EOP; "Start of frame" is the first edge of a SOF packet,
// "End of frame" the end of an EOP, "SE0" any SE0, "Idle State" the line
// back in J after an EOP, "Bus Idle" the line in J for 3 ms. The trigger
// frame is the first edge of the packet (its SYNC), the edge that ends the
// EOP for End of frame and Idle State, the SE0 edge for SE0, or the edge
// after which the bus was idle. Only what begins after the pre-trigger part
// is watched; only packets without an error match events.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <cmath>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int Speed = 111;
constexpr int Simple = 112;
constexpr int Errors = 113;
constexpr int Slots = 117;
constexpr int SlotSize = 19;
} // namespace Buf

// Condition bits as ProtoTrigHit::detail reports them: the bit of byte 112
// (1..6) or of byte 113 shifted by 8 (8..12).
enum Cond {
    IdleState = 1,
    BusIdle = 2,
    Se0 = 3,
    EndOfFrame = 4,
    StartOfFrame = 6,
    BitStuffError = 8,
    EopError = 9,
    Crc16Error = 10,
    Crc5Error = 11,
    PidError = 12,
};

enum State { SE0 = 0, J = 1, K = 2, SE1 = 3 };

struct Change {
    uint64_t tick;
    size_t frame;
    int state;
};

struct Packet {
    size_t sopChange = 0;     // index into the changes of its first K
    uint64_t endTick = 0;     // the end of its EOP
    size_t endChange = 0;     // the change to J that ends the EOP
    std::vector<uint8_t> bytes;
    int error = -1;           // a Cond of an error, -1 none
};

struct Event {
    uint8_t pidCode = 0, pidMask = 0;
    uint16_t frame = 0, frameMask = 0;
    uint8_t first = 0, second = 0;
    bool negate = false, range = false;
    int count = 0;
    bool fixed = false;
    int offset = 0;
    uint8_t value[4] = {}, mask[4] = {};
};

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

unsigned crc5Residue(const uint8_t *b)
{
    unsigned crc = 0x1F;
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 8; ++i) {
            const unsigned bit = (b[k] >> i) & 1u;
            crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0x14u : crc >> 1;
        }
    return crc;
}

unsigned crc16Residue(const uint8_t *b, size_t n)
{
    unsigned crc = 0xFFFF;
    for (size_t k = 0; k < n; ++k)
        for (int i = 0; i < 8; ++i) {
            const unsigned bit = (b[k] >> i) & 1u;
            crc = ((crc ^ bit) & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1;
        }
    return crc;
}

bool isToken(uint8_t pid) { return pid == 0x69 || pid == 0xE1 || pid == 0x2D; }
bool isData(uint8_t pid) { return pid == 0xC3 || pid == 0x4B; }

bool matches(const Event &e, const Packet &p)
{
    if (p.bytes.empty())
        return false;
    const uint8_t pid = p.bytes[0];
    if (e.pidMask && ((pid ^ e.pidCode) & e.pidMask & 0x0F))
        return false;
    if (e.frameMask) {
        if (pid != 0xA5 || p.bytes.size() < 3)
            return false;
        const uint16_t frame = uint16_t((p.bytes[1] | p.bytes[2] << 8) & 0x7FF);
        if ((frame ^ e.frame) & e.frameMask)
            return false;
    }
    if (e.range || e.second) {
        if (!isToken(pid) || p.bytes.size() < 3)
            return false;
        const int a = p.bytes[1] & 0x7F;
        const bool hit = e.range ? (e.first < a && a < e.second) : (((a ^ e.first) & e.second) == 0);
        if (hit == e.negate)
            return false;
    } else if (e.negate) {
        return false;   // "not equal" to an address that compares no bit: never
    }
    if (e.count) {
        if (!isData(pid) || p.bytes.size() < 3)
            return false;
        const uint8_t *d = p.bytes.data() + 1;
        const int n = int(p.bytes.size()) - 3;
        auto at = [&](int o) {
            if (o < 0 || o + e.count > n)
                return false;
            for (int k = 0; k < e.count; ++k)
                if ((d[o + k] ^ e.value[k]) & e.mask[k])
                    return false;
            return true;
        };
        if (e.fixed)
            return at(e.offset);
        for (int o = 0; o + e.count <= n; ++o)
            if (at(o))
                return true;
        return false;
    }
    return true;
}

} // namespace

bool findUsb11Trigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                      uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int dp = maskChannel(b), dn = maskChannel(b + 2);
    if (dp < 0 || dn < 0 || dp == dn || frames.empty() || rate == 0)
        return false;
    const bool full = b[Buf::Speed] & 0x02;
    const double bit = double(rate) / (full ? 12e6 : 1.5e6);
    if (bit < 2.0)
        return false;   // a sample rate this bus cannot be read at
    const uint16_t conds = uint16_t((b[Buf::Simple] & 0x5E) | (b[Buf::Errors] & 0x1F) << 8);
    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Event &e = ev[n];
        e.pidCode = s[1] & 0x0F;
        e.pidMask = s[1] >> 4;
        e.frame = u16(s + 3) & 0x7FF;
        e.frameMask = u16(s + 5) & 0x7FF;
        e.first = s[7] & 0x7F;
        e.negate = s[7] & 0x80;
        e.second = s[8] & 0x7F;
        e.range = s[10] & 0x40;
        e.count = std::min(s[10] & 7, 4);
        e.fixed = s[10] & 0x80;
        e.offset = s[9];
        std::copy(s + 11, s + 15, e.value);
        std::copy(s + 15, s + 19, e.mask);
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;
    const double psPerTick = 1e12 / double(rate);

    // The line's states where they change.
    auto stateOf = [&](uint16_t s) {
        const bool p = (s >> dp) & 1, m = (s >> dn) & 1;
        if (!p && !m)
            return int(SE0);
        if (p && m)
            return int(SE1);
        return (p == full) ? int(J) : int(K);
    };
    std::vector<Change> ch;
    int cur = stateOf(frames.front().state);
    ch.push_back({frames.front().tick, 0, cur});
    for (size_t i = 1; i < frames.size(); ++i) {
        const int s = stateOf(frames[i].state);
        if (s != cur)
            ch.push_back({frames[i].tick, i, s});
        cur = s;
    }

    struct Point {
        uint64_t tick;        // decided
        size_t change;        // trigger edge
        int cond;             // a Cond, or -1 for the program's events
        uint8_t matches;
    };
    std::vector<Point> pts;
    // Changes at or after i: the state at a tick.
    size_t i = 1;
    while (i < ch.size()) {
        if (ch[i].state == SE0 && ch[i].tick >= fromTick && (conds & (1u << Se0)))
            pts.push_back({ch[i].tick, i, Se0, 0});
        if (!(ch[i].state == K && ch[i - 1].state == J)) {
            ++i;
            continue;
        }
        // A packet from change i.
        Packet p;
        p.sopChange = i;
        const uint64_t sop = ch[i].tick;
        std::vector<uint8_t> raw;
        size_t k = i;
        int prev = J;
        bool ended = false;
        for (int n = 0; n < 2000; ++n) {
            const uint64_t at = sop + uint64_t(std::llround((n + 0.5) * bit));
            while (k + 1 < ch.size() && ch[k + 1].tick <= at)
                ++k;
            const int s = ch[k].state;
            if (s == SE0 || s == SE1) {
                ended = true;
                break;
            }
            raw.push_back(s == prev ? 1 : 0);
            prev = s;
        }
        // Past the SE0: the change back to J.
        size_t e = k;
        while (e + 1 < ch.size() && ch[e].state != SE0)
            ++e;
        const size_t se0 = e;
        while (e + 1 < ch.size() && ch[e].state == SE0)
            ++e;
        p.endChange = e;
        p.endTick = ch[e].tick;
        if (!ended || ch[se0].state != SE0) {
            i = e + 1;
            continue;
        }
        const double se0Bits = double(ch[e].tick - ch[se0].tick) / bit;
        // SYNC, then the bits with stuffing taken out.
        static const uint8_t sync[8] = {0, 0, 0, 0, 0, 0, 0, 1};
        bool syncOk = raw.size() >= 8 && std::equal(sync, sync + 8, raw.begin());
        std::vector<uint8_t> bits;
        int ones = 1;
        for (size_t n = 8; syncOk && n < raw.size(); ++n) {
            if (ones == 6) {
                if (raw[n] == 1 && p.error < 0)
                    p.error = BitStuffError;
                ones = 0;
                if (raw[n] == 0)
                    continue;
            }
            bits.push_back(raw[n]);
            ones = raw[n] ? ones + 1 : 0;
        }
        for (size_t n = 0; n + 8 <= bits.size(); n += 8) {
            uint8_t v = 0;
            for (int q = 0; q < 8; ++q)
                v = uint8_t(v | bits[n + size_t(q)] << q);
            p.bytes.push_back(v);
        }
        if (p.error < 0 && (se0Bits < 1.0 || se0Bits > 3.0))
            p.error = EopError;
        if (p.error < 0 && syncOk && !p.bytes.empty()) {
            const uint8_t pid = p.bytes[0];
            if (((pid >> 4) ^ 0x0F) != (pid & 0x0F))
                p.error = PidError;
            else if ((pid == 0xA5 || isToken(pid)) && (p.bytes.size() != 3 || crc5Residue(p.bytes.data() + 1) != 0x06))
                p.error = Crc5Error;
            else if (isData(pid) && (p.bytes.size() < 3 || crc16Residue(p.bytes.data() + 1, p.bytes.size() - 1) != 0xB001))
                p.error = Crc16Error;
        }
        if (ch[i].tick >= fromTick && syncOk) {
            if (p.error >= 0 && (conds & (1u << p.error)))
                pts.push_back({p.endTick, i, p.error, 0});
            if (!p.bytes.empty() && p.bytes[0] == 0xA5 && p.error < 0 && (conds & (1u << StartOfFrame)))
                pts.push_back({p.endTick, i, StartOfFrame, 0});
            if (conds & (1u << EndOfFrame))
                pts.push_back({p.endTick, e, EndOfFrame, 0});
            if (conds & (1u << IdleState))
                pts.push_back({p.endTick, e, IdleState, 0});
            if (p.error < 0 && programOn) {
                uint8_t m = 0;
                for (int n = 0; n < 8; ++n)
                    if ((used & (1u << n)) && matches(ev[n], p))
                        m |= uint8_t(1u << n);
                pts.push_back({p.endTick, i, -1, m});
            }
        }
        // Bus Idle: J for 3 ms after this packet.
        if ((conds & (1u << BusIdle)) && e + 1 < ch.size() && ch[e].tick >= fromTick &&
            double(ch[e + 1].tick - ch[e].tick) * psPerTick >= 3e9)
            pts.push_back({ch[e].tick + uint64_t(3e9 / psPerTick), e, BusIdle, 0});
        i = e + 1;
    }
    std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &b) { return a.tick < b.tick; });
    for (const Point &pt : pts) {
        if (pt.cond >= 0) {
            hit->cause = ProtoTrigCause::Simple;
            hit->detail = pt.cond;
        } else {
            if (!program.onEvents(pt.matches, uint64_t(double(pt.tick) * psPerTick)))
                continue;
            hit->cause = ProtoTrigCause::Program;
            hit->detail = pt.matches;
        }
        const size_t f = ch[pt.change].frame;
        hit->offset = frames[f].offset;
        hit->tick = frames[f].tick;
        return true;
    }
    return false;
}

} // namespace simla
