// The demonstration instrument's BiSS-C trigger (work mode 115, 316-byte
// buffers): decodes the MA and SLO lines of the capture into BiSS cycles and
// their control bits, assembles the control frames and runs the simple
// conditions and the clause program over them.
//
// The buffer as this instrument reads it: the MA mask at 0 and the SLO mask
// at 2 (their lowest channels); the clause program at 20; the 2-us length in
// sample periods at 111 (the MA timeout it waits for before it takes the
// master's CDM level); the serial data length at 113; byte 114 bit 5 stop of
// frame, bit 6 start of frame; byte 115 bit 5 CRC-4 error, bit 6 CRC-6 error.
// Events 0..7 at 116 + 25 n: the u16 value and mask words at 1 and 3 (bits
// 0-9 the command's CMD and IDS or the register communication's ADR and ID,
// bit 15 CTS), the IDL value and mask at 5 and 6, the bypass bytes at 7
// (when bit 7 of byte 8 is set), the number of data bytes in bits 0-3 of
// byte 8, the data values at 9 and masks at 17. An event holds for a frame
// when every compared bit agrees: CTS and the command or register fields
// with the master's bits, IDL with the slave's, data byte k with the frame's
// data byte k after the bypass bytes.
//
// Decoding: a cycle is a burst of MA clock periods; SLO is sampled at the MA
// rising edges: the acknowledge (0), the start bit (1), a 0, the CDS bit,
// the position of the serial data length, the error and warning bits and
// the CRC-6 (sent inverted, over the position and the two bits). The CDM
// bit is the MA level 1 us after the burst's last rising edge (low: 1).
// Control frames are assembled from the cycles' bit pairs as the protocol
// module does: the start bit, CTS, then ID, ADR, CRC-4, the write and read
// bits and the slave's two status bits with their data bytes, or IDS, CMD,
// CRC-4 and the broadcast or addressed pattern.
//
// Where things are decided: start of frame at the start bit's cycle, stop of
// frame, CRC-4 and the events at the frame's last cycle, CRC-6 at its cycle.
// The trigger frame is the first MA edge of the deciding cycle (the start
// bit's cycle for events and CRC-4).

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int TwoMicros = 111;
constexpr int DataLength = 113;
constexpr int Frame = 114;
constexpr int Errors = 115;
constexpr int Slots = 116;
constexpr int SlotSize = 25;
} // namespace Buf

// Condition bits as ProtoTrigHit::detail reports them: the bit of byte 114
// (5, 6) or of byte 115 shifted by 8 (13, 14).
enum Cond { StopOfFrame = 5, StartOfFrame = 6, Crc4Error = 13, Crc6Error = 14 };

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

struct Cycle {
    size_t firstFrame = 0;   // the frame of its first MA edge
    uint64_t tick = 0;
    int cdm = 0, cds = 0;
    bool crc6Ok = true;
};

struct Event {
    uint16_t value = 0, mask = 0;
    uint8_t idl = 0, idlMask = 0;
    int bypass = 0, count = 0;
    uint8_t data[8] = {}, dataMask[8] = {};
};

struct Frame {
    size_t startCycle = 0, endCycle = 0;
    int cts = -1;
    uint32_t fields = 0;   // command: IDS << 2 | CMD; register: ID << 7 | ADR
    uint8_t idl = 0;
    std::vector<uint8_t> data;
    bool crc4Ok = true;
};

struct Point {
    size_t cycle = 0;   // decided
    size_t edgeCycle = 0;
    int cond = -1;
    uint8_t matches = 0;
};

uint8_t crcOf(uint32_t value, int n, uint32_t poly, int width)
{
    uint32_t crc = 0;
    const uint32_t top = 1u << (width - 1), mask = (1u << width) - 1;
    for (int i = n - 1; i >= 0; --i) {
        const bool in = (value >> i) & 1u, out = crc & top;
        crc = (crc << 1) & mask;
        if (in != out)
            crc ^= poly & mask;
    }
    return uint8_t(~crc & mask);
}

// The control frames of the cycles' bit pairs.
std::vector<Frame> assemble(const std::vector<Cycle> &cycles)
{
    std::vector<Frame> out;
    Frame f;
    bool active = false, wait1 = false, wait2 = false, read = false;
    int phase = 0, n = 0, k = 0;
    uint32_t m = 0, s = 0, crc = 0;
    for (size_t i = 0; i < cycles.size(); ++i) {
        const int cdm = cycles[i].cdm, cds = cycles[i].cds;
        if (!active) {
            if (cdm) {
                f = Frame();
                f.startCycle = i;
                active = true;
                phase = n = k = 0;
                m = s = 0;
                wait1 = wait2 = read = false;
            }
            continue;
        }
        if (cdm == 1 && cds == 0 && ((wait1 && n == 1) || (wait2 && n == 0)))
            continue;
        wait1 = wait2 = false;
        ++n;
        ++k;
        m = (m << 1) | uint32_t(cdm);
        s = (s << 1) | uint32_t(cds);
        bool end = false;
        if (phase == 0) {
            if (n == 1)
                f.cts = cdm;
            if (k == 8)
                f.idl = uint8_t(s & 0xFF);
            if (f.cts == 0) {
                if (n == 11)
                    f.fields = m & 0x3FF;
                if (n == 15) {
                    crc = m & 15;
                    f.crc4Ok = crcOf(f.fields, 10, 0x13, 4) == crc;
                    phase = 1;
                }
            } else {
                if (n == 11)
                    f.fields = m & 0x3FF;
                if (n == 15) {
                    crc = m & 15;
                    f.crc4Ok = crcOf(f.fields, 10, 0x13, 4) == crc;
                }
                if (k == 18) {
                    const uint32_t status = s & 3;
                    if (status == 1 || status == 2) {
                        phase = 1;
                        n = 1;
                        k = 0;
                        wait1 = true;
                        read = status == 2;
                        s = 0;
                        m = uint32_t(cdm);
                    } else {
                        end = true;
                    }
                }
            }
        } else if (f.cts == 0) {
            end = (n == 17 && (m & 3) == 3) || n >= 25;
        } else if (k == 14) {
            n = k = 0;
            m = s = 0;
            if (cdm)
                wait2 = true;
            else
                end = true;
        } else if (read && k == 9) {
            f.data.push_back(uint8_t(s & 0xFF));
        } else if (!read && n == 9) {
            f.data.push_back(uint8_t(m & 0xFF));
        }
        if (end || f.data.size() > 1000) {
            f.endCycle = i;
            out.push_back(f);
            active = false;
        }
    }
    return out;
}

bool holds(const Event &e, const Frame &f)
{
    if (f.cts < 0)
        return false;
    const uint16_t word = uint16_t((f.fields & 0x3FF) | (f.cts ? 0x8000 : 0));
    if (((word ^ e.value) & e.mask & 0x83FF) != 0)
        return false;
    if (((f.idl ^ e.idl) & e.idlMask) != 0)
        return false;
    for (int j = 0; j < e.count; ++j) {
        const size_t at = size_t(e.bypass + j);
        if (e.dataMask[j] == 0)
            continue;
        if (at >= f.data.size() || ((f.data[at] ^ e.data[j]) & e.dataMask[j]) != 0)
            return false;
    }
    return true;
}

} // namespace

bool findBisscTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                      uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int ma = maskChannel(b), slo = maskChannel(b + 2);
    if (ma < 0 || slo < 0 || frames.empty() || rate == 0)
        return false;
    const int length = b[Buf::DataLength];
    const uint16_t conds = uint16_t((b[Buf::Frame] & 0x60) | (b[Buf::Errors] & 0x60) << 8);
    Event ev[8];
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        Event &e = ev[n];
        e.value = u16(s + 1);
        e.mask = u16(s + 3);
        e.idl = s[5];
        e.idlMask = s[6];
        e.bypass = (s[8] & 0x80) ? s[7] : 0;
        e.count = std::min(s[8] & 0x0F, 8);
        std::copy(s + 9, s + 17, e.data);
        std::copy(s + 17, s + 25, e.dataMask);
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;
    const double psPerTick = 1e12 / double(rate);
    const uint64_t gap = std::max<uint64_t>(1, uint64_t(u16(b + Buf::TwoMicros)));   // a cycle ends after 2 us without a clock

    // The cycles: a cycle starts with a falling MA edge after MA was high
    // for more than 2 us; its clock rises are those after a low shorter than
    // 2 us (the CDM low after the burst lasts longer).
    ChannelLevels maLevels(frames, ma), sloLevels(frames, slo);
    const std::vector<uint64_t> &maTicks = maLevels.changeTicks();
    const std::vector<size_t> &maFrames = maLevels.changeFrames();
    std::vector<Cycle> cycles;
    std::vector<uint64_t> rises;
    size_t firstEdge = 0;
    bool open = false;
    auto close = [&]() {
        Cycle c;
        c.firstFrame = maFrames[firstEdge];
        c.tick = maTicks[firstEdge];
        std::vector<int> bits;
        for (uint64_t r : rises)
            bits.push_back(sloLevels.levelAt(r > 0 ? r - 1 : 0) ? 1 : 0);
        // idle 1s, the acknowledge 0s, the start bit, a 0, the CDS bit, the data, error, warning, CRC-6
        size_t at = 0;
        while (at < bits.size() && bits[at] == 1)
            ++at;
        while (at < bits.size() && bits[at] == 0)
            ++at;
        at += 2;
        if (at + 9 + size_t(length) <= bits.size()) {
            c.cds = bits[at];
            uint32_t v = 0;
            for (int i = 0; i < length + 2; ++i)
                v = (v << 1) | uint32_t(bits[at + 1 + size_t(i)]);
            uint32_t sent = 0;
            for (int i = 0; i < 6; ++i)
                sent = (sent << 1) | uint32_t(bits[at + 3 + size_t(length) + size_t(i)]);
            c.crc6Ok = crcOf(v, length + 2, 0x43, 6) == sent;
        }
        // The master's CDM: MA low 1 us after the last clock rise.
        const uint64_t probe = (rises.empty() ? c.tick : rises.back()) + uint64_t(1e6 / psPerTick);
        c.cdm = maLevels.levelAt(probe) ? 0 : 1;
        cycles.push_back(c);
        rises.clear();
    };
    uint64_t lastRise = 0, lastFall = 0;
    bool seenRise = false;
    for (size_t i = 0; i < maTicks.size(); ++i) {
        const uint64_t at = maTicks[i];
        if (!maLevels.levelAt(at)) {
            if (!seenRise || at - lastRise > gap) {
                if (open)
                    close();
                open = true;
                firstEdge = i;
            }
            lastFall = at;
            continue;
        }
        if (open && at - lastFall < gap)
            rises.push_back(at);
        lastRise = at;
        seenRise = true;
    }
    if (open)
        close();

    std::vector<Point> pts;
    for (size_t i = 0; i < cycles.size(); ++i)
        if (!cycles[i].crc6Ok && cycles[i].tick >= fromTick)
            pts.push_back({i, i, Crc6Error, 0});
    for (const Frame &f : assemble(cycles)) {
        if (cycles[f.startCycle].tick < fromTick)
            continue;
        pts.push_back({f.startCycle, f.startCycle, StartOfFrame, 0});
        pts.push_back({f.endCycle, f.endCycle, StopOfFrame, 0});
        if (!f.crc4Ok) {
            pts.push_back({f.endCycle, f.startCycle, Crc4Error, 0});
            continue;
        }
        uint8_t m = 0;
        for (int n = 0; n < 8; ++n)
            if (holds(ev[n], f))
                m |= uint8_t(1u << n);
        if (m)
            pts.push_back({f.endCycle, f.startCycle, -1, m});
    }
    std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &c) { return a.cycle < c.cycle; });
    for (const Point &p : pts) {
        int detail = 0;
        ProtoTrigCause cause = ProtoTrigCause::None;
        if (p.cond >= 0 && ((conds >> p.cond) & 1)) {
            cause = ProtoTrigCause::Simple;
            detail = 1 << p.cond;
        } else if (p.matches && programOn
                   && program.onEvents(p.matches & used, uint64_t(double(cycles[p.cycle].tick) * psPerTick))) {
            cause = ProtoTrigCause::Program;
            detail = p.matches;
        }
        if (cause == ProtoTrigCause::None)
            continue;
        const FrameEdge &fr = frames[cycles[p.edgeCycle].firstFrame];
        hit->offset = fr.offset;
        hit->tick = fr.tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    }
    return false;
}

} // namespace simla
