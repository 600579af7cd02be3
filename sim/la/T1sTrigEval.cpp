// The demonstration instrument's 10BASE-T1S trigger (work mode 0x1100514,
// 536-byte buffers): decodes the line of the capture (DME, 4B/5B, see
// T1sTraffic.h for the code-groups) with the buffer's reference positions
// and runs the simple conditions and the clause program over its bursts.
//
// The buffer as this instrument reads it: the signal mask at 0 (its lowest
// channel); the clause program at 20; byte 109 bit 0 BEACON, 1 SSD, 2
// COMMIT_SYNC, 3 end of frame, 4 start of frame; byte 110 bit 0 ESD ERR, 1
// ESD JAB, 2 ESD BRS, 3 ESD HB, 4 ESD OK; byte 111 bit 0 FCS error, 1 frame
// error, 2 symbol error, 3 preamble error; byte 112 the preamble window
// (maximum high nibble, minimum low nibble); bytes 113..116 the first and
// second reference position, 100 ns and the second position + 1, in periods
// of 4 ns from a sample rate of 250 MHz on, else of the sample period. Events
// 0..7 at 120 + 52 n as the trigger layer packs them.
//
// Reading of the line: a change of level after silence starts a burst; at
// each clock change the line is looked at the first and the second reference
// position after it: a different level is a 1, the same a 0. The next clock
// change is the first change from the second position + 1 on; none within
// 100 ns ends the burst (a last code-group left incomplete is dropped).
// Code-groups are five bits, the first received leftmost.
//
// Where the conditions are decided, each at the end of its code-group:
// BEACON at the first BEACON; COMMIT_SYNC at the first SYNC of a run; SSD,
// start of frame and (a SYNC run shorter than the minimum or longer than the
// maximum) preamble error at the SSD; symbol error at a code-group not in the
// table inside a frame; end of frame and ESD HB at the ESD, with FCS error
// (the CRC-32 of the bytes before the last four against them, unless a symbol
// error came first) and frame error (an odd number of nibbles, or fewer than
// 64 bytes); ESD OK, ESD ERR, ESD BRS and ESD JAB at the code-group after the
// ESD. An event (destination, source, EtherType/length and data bytes, each
// under its mask; the data from the first byte after the EtherType/length, at
// the slot's offset when its offset flag is set) at the end of its last
// compared byte (of the SSD when it compares nothing); bytes after a symbol
// error and the FCS never match. The trigger frame is the last change at or
// before that point. Only bursts that start after the pre-trigger part are
// watched.

#include "sim/core/EthernetScenario.h"
#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/la/T1sTraffic.h"

#include <algorithm>
#include <cstring>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int G1 = 109;
constexpr int G2 = 110;
constexpr int G3 = 111;
constexpr int Preamble = 112;
constexpr int Pos1 = 113;
constexpr int Pos2 = 114;
constexpr int Len100 = 115;
constexpr int Pos2Plus1 = 116;
constexpr int Slots = 120;
constexpr int SlotSize = 52;
} // namespace Buf

// Simple conditions as bits of g1 | g2 << 8 | g3 << 16.
namespace Cond {
constexpr uint32_t Beacon = 0x01, Ssd = 0x02, Commit = 0x04, End = 0x08, Start = 0x10;
constexpr uint32_t EsdErr = 0x100, EsdJab = 0x200, EsdBrs = 0x400, EsdHb = 0x800, EsdOk = 0x1000;
constexpr uint32_t Fcs = 0x10000, FrameErr = 0x20000, SymbolErr = 0x40000, PreambleErr = 0x80000;
} // namespace Cond

struct Point {
    uint64_t tick = 0;
    uint32_t simple = 0;
    uint8_t matches = 0;
};

struct Event {
    uint8_t value[14 + 8] = {}, mask[14 + 8] = {};   // header bytes 0..13, data bytes 1..8
    int dataAt = 14;                                 // frame index of data byte 1
};

} // namespace

bool findT1sTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                    uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int ch = maskChannel(b);
    if (ch < 0 || frames.empty() || rate == 0)
        return false;
    const double periodPs = rate >= 250000000 ? 4000.0 : double(1000000000000ull / rate);
    const double ticksPerPs = double(rate) / 1e12;
    auto ticksOf = [&](int periods) { return uint64_t(double(periods) * periodPs * ticksPerPs + 0.5); };
    const uint64_t p1 = ticksOf(b[Buf::Pos1]), p2 = ticksOf(b[Buf::Pos2]);
    const uint64_t len100 = ticksOf(b[Buf::Len100]), p2Next = ticksOf(b[Buf::Pos2Plus1]);
    if (p2 <= p1 || len100 <= p2)
        return false;
    const uint32_t conditions = uint32_t(b[Buf::G1] & 0x1F) | uint32_t(b[Buf::G2] & 0x1F) << 8
                                | uint32_t(b[Buf::G3] & 0x0F) << 16;
    const int preambleMax = b[Buf::Preamble] >> 4, preambleMin = b[Buf::Preamble] & 0xF;
    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Event &e = ev[n];
        std::memcpy(e.value, s + 5, 6);
        std::memcpy(e.mask, s + 11, 6);
        std::memcpy(e.value + 6, s + 17, 6);
        std::memcpy(e.mask + 6, s + 23, 6);
        e.value[12] = s[29];
        e.value[13] = s[30];
        e.mask[12] = s[31];
        e.mask[13] = s[32];
        std::memcpy(e.value + 14, s + 36, 8);
        std::memcpy(e.mask + 14, s + 44, 8);
        if (s[34] & 0x80)
            e.dataAt = 14 + (s[33] | (s[34] & 7) << 8);
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const bool programOn = program.canFire();
    const double psPerTick = 1e12 / double(rate);

    const ChannelLevels lv(frames, ch);
    const std::vector<uint64_t> &changes = lv.changeTicks();

    auto fire = [&](uint64_t tick, ProtoTrigCause cause, int detail) {
        const long i = lv.changeAtOrBefore(tick);
        const size_t frame = i >= 0 ? lv.changeFrames()[size_t(i)] : 0;
        hit->offset = frames[frame].offset;
        hit->tick = frames[frame].tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    };

    size_t ci = 0;
    while (ci < changes.size()) {
        // One burst: its bits from its clock changes.
        uint64_t clock = changes[ci];
        const bool watched = clock >= fromTick;
        std::vector<uint8_t> bits;
        std::vector<uint64_t> starts;
        for (;;) {
            bits.push_back(lv.levelAt(clock + p1) != lv.levelAt(clock + p2) ? 1 : 0);
            starts.push_back(clock);
            const uint64_t next = lv.nextChangeAfter(clock + p2Next - 1);
            if (next == ~0ull || next > clock + len100)
                break;
            clock = next;
        }
        const uint64_t burstEnd = clock + p2;
        while (ci < changes.size() && changes[ci] <= burstEnd)
            ++ci;
        if (!watched)
            continue;
        const size_t nGroups = bits.size() / 5;
        std::vector<uint8_t> groups(nGroups);
        std::vector<uint64_t> groupEnd(nGroups);
        for (size_t g = 0; g < nGroups; ++g) {
            uint8_t v = 0;
            for (int i = 0; i < 5; ++i)
                v = uint8_t(v << 1 | bits[5 * g + size_t(i)]);
            groups[g] = v;
            const size_t last = 5 * g + 4;
            groupEnd[g] = last + 1 < starts.size() ? starts[last + 1] : starts[last] + (starts[last] - starts[last - 1]);
        }

        std::vector<Point> pts;
        size_t k = 0;
        if (nGroups > 0 && groups[0] == T1sCode::Beacon)
            pts.push_back({groupEnd[0], Cond::Beacon, 0});
        int syncs = 0;
        while (k < nGroups && groups[k] == T1sCode::Sync) {
            if (syncs++ == 0)
                pts.push_back({groupEnd[k], Cond::Commit, 0});
            ++k;
        }
        if (k < nGroups && groups[k] == T1sCode::Ssd) {
            const uint64_t ssdEnd = groupEnd[k];
            uint32_t at = Cond::Ssd | Cond::Start;
            if (syncs < preambleMin || syncs > preambleMax)
                at |= Cond::PreambleErr;
            pts.push_back({ssdEnd, at, 0});
            ++k;
            std::vector<uint8_t> bytes;
            std::vector<uint64_t> byteEnd;
            size_t good = ~size_t(0);   // bytes before a symbol error
            int nibbles = 0, low = 0;
            while (k < nGroups && groups[k] != T1sCode::Esd) {
                const int nib = T1sCode::nibble(groups[k]);
                if (nib < 0 && good == ~size_t(0)) {
                    good = bytes.size();
                    pts.push_back({groupEnd[k], Cond::SymbolErr, 0});
                }
                if (nibbles % 2 == 0) {
                    low = nib < 0 ? 0 : nib;
                } else {
                    bytes.push_back(uint8_t(low | (nib < 0 ? 0 : nib) << 4));
                    byteEnd.push_back(groupEnd[k]);
                }
                ++nibbles;
                ++k;
            }
            if (good == ~size_t(0))
                good = bytes.size();
            if (k < nGroups) {
                uint32_t end = Cond::End | Cond::EsdHb;
                if (good == bytes.size() && bytes.size() >= 4) {
                    const size_t n = bytes.size() - 4;
                    const uint32_t fcs = uint32_t(bytes[n]) | uint32_t(bytes[n + 1]) << 8
                                         | uint32_t(bytes[n + 2]) << 16 | uint32_t(bytes[n + 3]) << 24;
                    if (sim::ethernetCrc32(bytes.data(), n) != fcs)
                        end |= Cond::Fcs;
                }
                if (nibbles % 2 != 0 || bytes.size() < 64)
                    end |= Cond::FrameErr;
                pts.push_back({groupEnd[k], end, 0});
                if (k + 1 < nGroups) {
                    const uint8_t d = groups[k + 1];
                    const uint32_t c = d == T1sCode::EsdOk    ? Cond::EsdOk
                                       : d == T1sCode::EsdErr ? Cond::EsdErr
                                       : d == T1sCode::EsdBrs ? Cond::EsdBrs
                                       : d == T1sCode::EsdJab ? Cond::EsdJab
                                                              : 0;
                    if (c)
                        pts.push_back({groupEnd[k + 1], c, 0});
                }
            }
            // The events over the frame's bytes (the FCS excluded).
            const size_t usable = std::min(good, bytes.size() >= 4 ? bytes.size() - 4 : size_t(0));
            for (int n = 0; programOn && n < 8; ++n) {
                if (!(program.eventsUsed() & (1u << n)))
                    continue;
                const Event &e = ev[n];
                bool m = true;
                uint64_t at = ssdEnd;
                for (int j = 0; j < 22 && m; ++j) {
                    if (!e.mask[j])
                        continue;
                    const size_t idx = j < 14 ? size_t(j) : size_t(e.dataAt + (j - 14));
                    if (idx >= usable) {
                        m = false;
                        break;
                    }
                    m = (bytes[idx] & e.mask[j]) == (e.value[j] & e.mask[j]);
                    at = std::max(at, byteEnd[idx]);
                }
                if (m)
                    pts.push_back({at, 0, uint8_t(1u << n)});
            }
        }
        std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &c) { return a.tick < c.tick; });
        // Matches decided at the same point reach the program together.
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point &p = pts[i];
            if (p.simple & conditions) {
                const uint32_t which = p.simple & conditions;
                return fire(p.tick, ProtoTrigCause::Simple, int(which & (~which + 1)));
            }
            if (!p.matches || !programOn)
                continue;
            uint8_t m = p.matches;
            while (i + 1 < pts.size() && pts[i + 1].tick == p.tick && pts[i + 1].matches && !pts[i + 1].simple)
                m |= pts[++i].matches;
            if (program.onEvents(m, uint64_t(double(p.tick) * psPerTick)))
                return fire(p.tick, ProtoTrigCause::Program, m);
        }
    }
    return false;
}

} // namespace simla
