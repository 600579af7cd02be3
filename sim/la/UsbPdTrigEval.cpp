// The demonstration instrument's USB PD trigger (work mode 124, 292-byte
// buffers): decodes the BMC CC line of the capture into packets and runs
// the simple conditions and the clause program over them.
//
// The buffer as this instrument reads it: the channel mask at 0 (its lowest
// channel); the clause program at 20; the half-bit time in samples at 109
// (u16, bits 0-9); byte 114 bit 5 end of frame, bit 6 start of frame; byte
// 115 bit 0 CRC32 error, bit 1 SOP error, bit 2 EOP error (bit 3, the
// chunked-bit error, never occurs on this line). Events 0..7 at 116 + 22 n:
// the match kind in bits 12-14 of the first u16 (4 a data object at the
// byte offset in bits 0-8, 1 extended data bytes from that offset; other
// kinds compare the ordered set and headers only), the ordered set's K-code
// nibbles and mask, the header, the extended header, the data value and
// mask (most significant byte first: a data object's value, or the bytes
// D1..D4).
//
// Decoding: an interval between level changes of about a half bit is half
// of a 1, about a whole bit a 0; a gap of more than two bits ends the
// packet. The ordered set is the first K-code after the preamble with at
// least three of the four K-codes of a set in place (none: SOP error); the
// symbols follow up to the EOP K-code (none: EOP error); the last four bytes
// are the CRC-32 of the others. Start of frame is decided at the ordered
// set, everything else at the packet's last edge; the trigger frame is the
// first edge of the ordered set. Only packets that begin after the
// pre-trigger part are watched; events match only packets with a good CRC.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/UsbPdWords.h"

#include <algorithm>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int HalfBit = 109;
constexpr int Flags1 = 114;
constexpr int Flags2 = 115;
constexpr int Slots = 116;
constexpr int SlotSize = 22;
} // namespace Buf

enum Cond { EndOfFrame = 5, StartOfFrame = 6, CrcError = 8, SopError = 9, EopError = 10 };

const uint8_t kSets[7][4] = {
    {0x18, 0x18, 0x18, 0x11}, {0x18, 0x18, 0x06, 0x06}, {0x18, 0x06, 0x18, 0x06}, {0x18, 0x19, 0x19, 0x06},
    {0x18, 0x19, 0x06, 0x11}, {0x07, 0x07, 0x07, 0x19}, {0x07, 0x18, 0x07, 0x06},
};

int kcodeNibble(uint8_t s)
{
    switch (s) {
    case 0x18: return 0;
    case 0x11: return 1;
    case 0x06: return 2;
    case 0x07: return 3;
    case 0x19: return 4;
    default: return -1;
    }
}

int dataNibble(uint8_t s)
{
    static const int8_t t[32] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, 1,  4,  5,  -1, -1, 6,  7,
                                 -1, -1, 8,  9,  2,  3,  10, 11, -1, -1, 12, 13, 14, 15, 0,  -1};
    return t[s & 31];
}

struct Packet {
    size_t sopChange = 0;   // index of the change that starts the ordered set
    size_t endChange = 0;
    int sopKind = -1;       // -1: no ordered set
    uint16_t kcodes = 0;
    std::vector<uint8_t> bytes;
    bool eop = false;
    bool crcOk = false;
};

struct Slot {
    int kind = 0, offset = 0;
    uint16_t sopValue = 0, sopMask = 0, hdrValue = 0, hdrMask = 0, extValue = 0, extMask = 0;
    uint32_t dataValue = 0, dataMask = 0;
};

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool slotMatches(const Slot &s, const Packet &p)
{
    if (p.sopKind < 0 || p.bytes.size() < 2 || !p.crcOk)
        return false;
    if (((p.kcodes ^ s.sopValue) & s.sopMask) != 0)
        return false;
    const uint16_t h = uint16_t(p.bytes[0] | p.bytes[1] << 8);
    if (((h ^ s.hdrValue) & s.hdrMask) != 0)
        return false;
    const size_t payload = p.bytes.size() - 4;   // without the CRC
    if (s.kind == 4) {
        if (s.dataMask == 0)
            return true;
        const size_t at = 2 + size_t(s.offset);
        if (at + 4 > payload)
            return false;
        const uint32_t obj = uint32_t(p.bytes[at]) | uint32_t(p.bytes[at + 1]) << 8 | uint32_t(p.bytes[at + 2]) << 16 |
                             uint32_t(p.bytes[at + 3]) << 24;
        return ((obj ^ s.dataValue) & s.dataMask) == 0;
    }
    if (s.kind == 1) {
        if (payload < 4)
            return false;
        const uint16_t x = uint16_t(p.bytes[2] | p.bytes[3] << 8);
        if (((x ^ s.extValue) & s.extMask) != 0)
            return false;
        for (int k = 0; k < 4; ++k) {
            const uint8_t m = uint8_t(s.dataMask >> (24 - 8 * k)), v = uint8_t(s.dataValue >> (24 - 8 * k));
            if (!m)
                continue;
            const size_t at = 4 + size_t(s.offset) + size_t(k);
            if (at >= payload || ((p.bytes[at] ^ v) & m) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

bool findUsbPdTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                      uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int ch = maskChannel(b);
    const uint32_t half = u16(b + Buf::HalfBit) & 0x3FF;
    if (ch < 0 || frames.empty() || rate == 0 || half == 0)
        return false;
    const uint8_t conds1 = b[Buf::Flags1] & 0x60, conds2 = b[Buf::Flags2] & 0x07;
    Slot events[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Slot &e = events[n];
        const uint16_t w = u16(s);
        e.offset = w & 0x1FF;
        e.kind = (w >> 12) & 7;
        e.sopValue = u16(s + 2);
        e.sopMask = u16(s + 4);
        e.hdrValue = u16(s + 6);
        e.hdrMask = u16(s + 8);
        e.extValue = u16(s + 10);
        e.extMask = u16(s + 12);
        e.dataValue = be32(s + 14);
        e.dataMask = be32(s + 18);
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;
    const double psPerTick = 1e12 / double(rate);

    const ChannelLevels line(frames, ch);
    const std::vector<uint64_t> &ticks = line.changeTicks();
    const std::vector<size_t> &changeFrames = line.changeFrames();
    const double bit = 2.0 * half;

    // The packets: runs of changes no more than two bits apart.
    std::vector<Packet> packets;
    size_t i = 0;
    while (i + 1 < ticks.size()) {
        std::vector<int> bits;
        std::vector<size_t> bitChange;   // the change that starts each bit
        size_t j = i;
        while (j + 1 < ticks.size()) {
            const double dt = double(ticks[j + 1] - ticks[j]);
            if (dt > 2.0 * bit)
                break;
            if (dt > 0.75 * bit) {
                bits.push_back(0);
                bitChange.push_back(j);
                j += 1;
            } else {
                if (j + 2 >= ticks.size() || double(ticks[j + 2] - ticks[j + 1]) > 0.75 * bit)
                    break;
                bits.push_back(1);
                bitChange.push_back(j);
                j += 2;
            }
        }
        Packet p;
        p.endChange = j;
        auto symbolAt = [&](size_t at) {
            uint8_t s = 0;
            for (int k = 0; k < 5; ++k)
                s |= uint8_t(bits[at + size_t(k)] << k);
            return s;
        };
        // The ordered set: the first place after the preamble where three of
        // a set's four K-codes stand; else the first K-code (an SOP error).
        auto setAt = [&](size_t a) {
            const uint8_t k[4] = {symbolAt(a), symbolAt(a + 5), symbolAt(a + 10), symbolAt(a + 15)};
            for (int s = 0; s < 7; ++s) {
                int same = 0;
                for (int q = 0; q < 4; ++q)
                    same += kSets[s][q] == k[q];
                if (same >= 3)
                    return s;
            }
            return -1;
        };
        size_t at = 0, firstK = bits.size();
        bool found = false;
        for (; at + 20 <= bits.size(); ++at) {
            if (kcodeNibble(symbolAt(at)) < 0)
                continue;
            firstK = std::min(firstK, at);
            if (setAt(at) >= 0) {
                found = true;
                break;
            }
        }
        if (!found && firstK + 20 <= bits.size()) {
            at = firstK;
            found = true;
        }
        if (found) {
            p.sopChange = bitChange[at];
            p.sopKind = setAt(at);
            const uint8_t k[4] = {symbolAt(at), symbolAt(at + 5), symbolAt(at + 10), symbolAt(at + 15)};
            for (int q = 0; q < 4; ++q)
                p.kcodes = uint16_t(p.kcodes << 4 | (kcodeNibble(k[q]) & 0xF));
            at += 20;
            std::vector<int> nibbles;
            for (; at + 5 <= bits.size(); at += 5) {
                const uint8_t s = symbolAt(at);
                if (s == 0x0D) {
                    p.eop = true;
                    break;
                }
                nibbles.push_back(std::max(0, dataNibble(s)));
            }
            for (size_t n = 0; n + 1 < nibbles.size(); n += 2)
                p.bytes.push_back(uint8_t(nibbles[n] | nibbles[n + 1] << 4));
            if (p.bytes.size() >= 6) {
                const size_t n = p.bytes.size() - 4;
                const uint32_t crc = uint32_t(p.bytes[n]) | uint32_t(p.bytes[n + 1]) << 8 |
                                     uint32_t(p.bytes[n + 2]) << 16 | uint32_t(p.bytes[n + 3]) << 24;
                p.crcOk = simpa::UsbPdCrc32(p.bytes.data(), n) == crc;
            }
            packets.push_back(p);
        }
        i = std::max(j + 1, i + 1);
    }

    struct Point {
        uint64_t tick;
        size_t change;   // the trigger edge
        int cond;
        uint8_t matches;
    };
    std::vector<Point> pts;
    for (const Packet &p : packets) {
        if (ticks[p.sopChange] < fromTick)
            continue;
        const uint64_t endTick = ticks[std::min(p.endChange, ticks.size() - 1)];
        pts.push_back({ticks[p.sopChange], p.sopChange, StartOfFrame, 0});
        if (p.sopKind < 0)
            pts.push_back({endTick, p.sopChange, SopError, 0});
        if (!p.eop && p.sopKind >= 0 && p.sopKind < 5)
            pts.push_back({endTick, p.sopChange, EopError, 0});
        if (p.eop && !p.crcOk)
            pts.push_back({endTick, p.sopChange, CrcError, 0});
        if (p.eop)
            pts.push_back({endTick, p.sopChange, EndOfFrame, 0});
        uint8_t m = 0;
        for (int n = 0; n < 8; ++n)
            if (slotMatches(events[n], p))
                m |= uint8_t(1u << n);
        if (m)
            pts.push_back({endTick, p.sopChange, -1, m});
    }
    std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &c) { return a.tick < c.tick; });
    for (const Point &p : pts) {
        ProtoTrigCause cause = ProtoTrigCause::None;
        int detail = 0;
        const bool condOn = p.cond >= 8 ? ((conds2 >> (p.cond - 8)) & 1) : p.cond >= 0 && ((conds1 >> p.cond) & 1);
        if (p.cond >= 0 && condOn) {
            cause = ProtoTrigCause::Simple;
            detail = 1 << p.cond;
        } else if (p.matches && programOn && program.onEvents(p.matches & used, uint64_t(double(p.tick) * psPerTick))) {
            cause = ProtoTrigCause::Program;
            detail = p.matches;
        }
        if (cause == ProtoTrigCause::None)
            continue;
        const FrameEdge &f = frames[changeFrames[p.change]];
        hit->offset = f.offset;
        hit->tick = f.tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    }
    return false;
}

} // namespace simla
