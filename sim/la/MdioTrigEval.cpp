// The demonstration instrument's MDIO trigger (work mode 103, 184-byte
// buffers): decodes the management frames on the MDC and MDIO channels and
// runs the frame-level conditions and the clause program over them.
//
// The buffer as this instrument reads it: the MDC and MDIO masks at 0 and 2;
// the clause program at 20; byte 109 bit 6 start of frame, bit 5 stop of
// frame, bit 0 TA error, bit 3 data latched on the falling MDC edge (else
// the rising one); byte 110 the preamble bits - 1 a frame needs before its
// start code. Events 0..7 at 112 + 9 n: byte 0 bits 0-3 the operations
// (one bit per code; none: any), bit 5 whether the start code is compared
// and bit 4 its low bit (0 clause 45, 1 clause 22); bytes 1, 2 the PHY
// address test: byte 1 the value (bits 0-4), byte 2 its care mask, or with
// the range flag (bit 6 of byte 1) the range value .. byte 2, bounds
// included; bit 7 of byte 1 inverts the test; bytes 3, 4 the register or
// device address likewise; the data (big-endian) at 5 compared under the
// mask at 7.
//
// Decoding: MDIO is sampled on every latching MDC edge; a run of at least
// the preamble's 1 bits followed by 0 starts a frame, whose 32 bits follow
// (ST OP PHYAD REGAD TA DATA). A TA error is a read (clause 22 OP 10,
// clause 45 OP 10 or 11) whose second turnaround bit is not 0. The start
// of frame fires on the edge of the first start bit, the TA error on the
// edge of the second turnaround bit, the stop of frame and the events on
// the edge of the last data bit.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

struct Frame {
    size_t startChange = 0, taChange = 0, endChange = 0;
    int st = 0, op = 0, phy = 0, reg = 0, ta = 0, data = 0;
};

bool addressMatches(uint8_t first, uint8_t second, int a)
{
    const int value = first & 0x1F, other = second & 0x1F;
    const bool hit = (first & 0x40) ? a >= value && a <= other : ((a ^ value) & other) == 0;
    return (first & 0x80) ? !hit : hit;
}

} // namespace

bool findMdioTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                     uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int mdcCh = maskChannel(b), mdioCh = maskChannel(b + 2);
    if (mdcCh < 0 || mdioCh < 0 || frames.empty() || rate == 0)
        return false;
    const bool falling = b[109] & 0x08;
    const int preamble = (b[110] & 0x7F) + 1;
    const ChannelLevels mdc(frames, mdcCh), mdio(frames, mdioCh);
    const std::vector<uint64_t> &ticks = mdc.changeTicks();

    // The latching edges and the bits sampled there.
    std::vector<size_t> edges;
    std::vector<int> bits;
    for (size_t i = 0; i < ticks.size(); ++i)
        if (mdc.levelAt(ticks[i]) != falling) {
            edges.push_back(i);
            bits.push_back(mdio.levelAt(ticks[i]) ? 1 : 0);
        }
    std::vector<Frame> found;
    int ones = 0;
    for (size_t k = 0; k + 1 < bits.size(); ++k) {
        if (bits[k]) {
            ++ones;
            continue;
        }
        const bool enough = ones >= preamble;
        ones = 0;
        if (!enough || k + 32 > bits.size())
            continue;
        uint32_t w = 0;
        for (size_t j = 0; j < 32; ++j)
            w = w << 1 | uint32_t(bits[k + j]);
        Frame f;
        f.startChange = edges[k];
        f.taChange = edges[k + 15];
        f.endChange = edges[k + 31];
        f.st = int(w >> 30);
        f.op = int(w >> 28) & 3;
        f.phy = int(w >> 23) & 0x1F;
        f.reg = int(w >> 18) & 0x1F;
        f.ta = int(w >> 16) & 3;
        f.data = int(w & 0xFFFF);
        found.push_back(f);
        k += 31;
        ones = 0;
    }

    ClauseProgram program(b + 20, timingClockOf(rate));
    const uint8_t used = program.eventsUsed();
    const bool programOn = program.canFire() && used;
    const double psPerTick = 1e12 / double(rate);
    struct Point {
        size_t change;
        int cause;   // 0 start, 1 TA, 2 stop, 3 events
        uint8_t matches;
    };
    std::vector<Point> pts;
    for (const Frame &f : found) {
        if (ticks[f.startChange] < fromTick)
            continue;
        const bool read = (f.st == 1 && f.op == 2) || (f.st == 0 && f.op >= 2);
        if (b[109] & 0x40)
            pts.push_back({f.startChange, 0, 0});
        if ((b[109] & 0x01) && read && (f.ta & 1))
            pts.push_back({f.taChange, 1, 0});
        if (b[109] & 0x20)
            pts.push_back({f.endChange, 2, 0});
        uint8_t m = 0;
        for (int n = 0; n < 8; ++n) {
            const uint8_t *s = b + 112 + 9 * n;
            const int ops = s[0] & 0x0F;
            if (ops && !((ops >> f.op) & 1))
                continue;
            if ((s[0] & 0x20) && ((s[0] >> 4) & 1) != (f.st & 1))
                continue;
            if (f.st > 1 && (s[0] & 0x20))
                continue;
            if (!addressMatches(s[1], s[2], f.phy) || !addressMatches(s[3], s[4], f.reg))
                continue;
            const int value = s[5] << 8 | s[6], mask = s[7] << 8 | s[8];
            if (((f.data ^ value) & mask) != 0)
                continue;
            m |= uint8_t(1u << n);
        }
        if (m)
            pts.push_back({f.endChange, 3, m});
    }
    std::stable_sort(pts.begin(), pts.end(), [&](const Point &x, const Point &y) { return ticks[x.change] < ticks[y.change]; });
    for (const Point &p : pts) {
        ProtoTrigCause cause = ProtoTrigCause::None;
        int detail = 0;
        if (p.cause < 3) {
            cause = ProtoTrigCause::Simple;
            detail = p.cause == 0 ? 0x40 : p.cause == 1 ? 0x01 : 0x20;
        } else if (programOn && program.onEvents(p.matches & used, uint64_t(double(ticks[p.change]) * psPerTick))) {
            cause = ProtoTrigCause::Program;
            detail = p.matches;
        }
        if (cause == ProtoTrigCause::None)
            continue;
        const FrameEdge &f = frames[mdc.changeFrames()[p.change]];
        hit->offset = f.offset;
        hit->tick = f.tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    }
    return false;
}

} // namespace simla
