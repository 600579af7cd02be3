// The demonstration instrument's CAN trigger (work mode 104, 336-byte
// buffers): decodes the bus line of the capture with the buffer's bit
// lengths and sample points and runs the simple conditions and the clause
// program over the frames.
//
// The buffer as this instrument reads it: the bus mask at 0 (its lowest
// channel); the clause program at 20; byte 109 bit 0 overload frame, 1 error
// frame, 2 remote frame, 3 data frame, 4 end of frame, 5 start of frame;
// byte 110 bit 1 ACK error, bit 2 CRC error, bit 7 the line is CAN H (dominant
// high; else dominant low); the nominal bit length and sample point at 111
// and 113, the data-phase ones at 115 and 117 (sample periods); byte 119 bit
// 6 the ISO CRC of CAN FD. Events 0..7 at 120 + 27 n: the mode code in bits
// 13-15 of the u16 at 1 (000: not used; bit 13 an identifier, bit 14 of 29
// bits, bit 15 data), the identifier value and mask and the data offset in
// the u16 at 1 and the u64 at 3 as the trigger layer packs them, eight data
// values at 11 and masks at 19.
//
// Bits are sampled at the sample point of each bit; every change to dominant
// starts a bit again (resynchronization). A frame starts with a dominant bit
// after the bus was idle; its bits are de-stuffed from start of frame through
// the data (CAN FD) or the CRC (classical); a CAN FD frame's CRC field holds a
// fixed stuff bit before every four bits; a frame with the bit-rate switch
// runs its data phase from the bit after BRS up to the CRC delimiter. Six
// equal bits where a stuff bit belongs are an error flag: an error frame, or
// an overload frame when it starts within the intermission after a frame.
// Where the conditions are decided: start of frame on its edge; the frame
// kinds and end of frame at the last bit of the end of frame; an error or
// overload frame at the sixth bit of its flag; ACK error at the ACK slot; CRC
// error at the CRC delimiter (the CRC of the bits received against the CRC
// field: CRC-15, CAN FD CRC-17 or CRC-21); an identifier event at the last
// bit of the control field, a data event at the last bit of its last
// compared byte. The trigger frame is the last change at or before that bit.
// Only frames that start after the pre-trigger part are watched.

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/CANWordSource.h"

#include <algorithm>
#include <cstring>

namespace simla {

namespace {

namespace Buf {
constexpr int Program = 20;
constexpr int S1 = 109;
constexpr int S2 = 110;
constexpr int BitLen = 111;
constexpr int SampleLen = 113;
constexpr int DataBitLen = 115;
constexpr int DataSampleLen = 117;
constexpr int Crc = 119;
constexpr int Slots = 120;
constexpr int SlotSize = 27;
} // namespace Buf

uint16_t u16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t u64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

int fdLength(int dlc)
{
    static const int lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return lengths[dlc & 15];
}

struct Timing {
    uint64_t bit = 0, sample = 0;
};

// Reads bits off the line: each bit from its start, sampled at the sample
// point; a change to dominant after the sample point starts the next bit.
class BitReader {
public:
    BitReader(const ChannelLevels &lv, bool dominantHigh) : m_lv(lv), m_domHigh(dominantHigh) {}
    void start(uint64_t tick) { m_start = tick; }
    uint64_t bitStart() const { return m_start; }
    uint64_t lastSample() const { return m_sample; }
    // The bit at the current position (true recessive); moves on.
    bool read(const Timing &t)
    {
        m_sample = m_start + t.sample;
        const bool level = m_lv.levelAt(m_sample);
        const bool recessive = m_domHigh ? !level : level;
        uint64_t next = m_start + t.bit;
        const uint64_t edge = m_lv.nextChangeAfter(m_sample);
        if (edge != ~0ull && edge < m_start + t.bit + t.bit / 2 && isDominantAt(edge))
            next = edge;
        m_start = next;
        return recessive;
    }
    bool isDominantAt(uint64_t tick) const { return m_lv.levelAt(tick) == m_domHigh; }

private:
    const ChannelLevels &m_lv;
    bool m_domHigh;
    uint64_t m_start = 0, m_sample = 0;
};

struct Point {
    uint64_t tick = 0;
    int simpleBit = -1;    // 0..5 of byte 109, 9/10 of byte 110; -1 none
    uint8_t matches = 0;
};

struct Event {
    int code = 0;
    uint32_t idValue = 0, idMask = 0;
    int offset = 0;
    uint8_t value[8] = {}, mask[8] = {};
    int lastByte = -1;   // the last data byte with a mask
};

} // namespace

bool findCanTrigger(const std::vector<FrameEdge> &frames, uint64_t fromTick, const std::vector<uint8_t> &t,
                    uint64_t rate, ProtoTrigHit *hit)
{
    const uint8_t *b = t.data();
    const int ch = maskChannel(b);
    if (ch < 0 || frames.empty() || rate == 0)
        return false;
    const Timing nominal{u16(b + Buf::BitLen), u16(b + Buf::SampleLen)};
    const Timing fast{u16(b + Buf::DataBitLen), u16(b + Buf::DataSampleLen)};
    if (nominal.bit < 2 || fast.bit < 2)
        return false;
    const uint8_t s1 = b[Buf::S1] & 0x3F, s2 = b[Buf::S2] & 0x06;
    const bool canH = b[Buf::S2] & 0x80;
    const bool iso = b[Buf::Crc] & 0x40;
    Event ev[8];
    uint8_t eventsOn = 0;
    for (int n = 0; n < 8; ++n) {
        const uint8_t *s = b + Buf::Slots + Buf::SlotSize * n;
        const uint16_t w = u16(s + 1);
        const uint64_t q = u64(s + 3);
        Event &e = ev[n];
        e.code = w >> 13;
        e.idValue = uint32_t(w & 0x7FF) | uint32_t((q >> 16) & 0x3FFFF) << 11;
        e.idMask = uint32_t(q & 0x7FF) | uint32_t((q >> 40) & 0x3FFFF) << 11;
        e.offset = int(q >> 58);
        std::memcpy(e.value, s + 11, 8);
        std::memcpy(e.mask, s + 19, 8);
        for (int k = 0; k < 8; ++k)
            if (e.mask[k])
                e.lastByte = k;
        if (e.code)
            eventsOn |= uint8_t(1u << n);
    }
    ClauseProgram program(b + Buf::Program, timingClockOf(rate));
    const bool programOn = program.canFire() && eventsOn;
    const double psPerTick = 1e12 / double(rate);

    const ChannelLevels lv(frames, ch);
    BitReader rd(lv, canH);
    const std::vector<uint64_t> &changes = lv.changeTicks();
    uint64_t lastFrameEnd = 0;
    bool haveEnd = false;

    auto fire = [&](uint64_t tick, ProtoTrigCause cause, int detail) {
        const long i = lv.changeAtOrBefore(tick);
        const size_t frame = i >= 0 ? lv.changeFrames()[size_t(i)] : 0;
        hit->offset = frames[frame].offset;
        hit->tick = frames[frame].tick;
        hit->cause = cause;
        hit->detail = detail;
        return true;
    };
    // Evaluates the points of one frame in order; true when the trigger fired.
    auto evaluate = [&](std::vector<Point> &pts, bool watched) {
        if (!watched)
            return false;
        std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &c) { return a.tick < c.tick; });
        for (const Point &p : pts) {
            if (p.simpleBit >= 0 && p.simpleBit < 8 && (s1 >> p.simpleBit) & 1)
                return fire(p.tick, ProtoTrigCause::Simple, 1 << p.simpleBit);
            if (p.simpleBit >= 8 && (s2 >> (p.simpleBit - 8)) & 1)
                return fire(p.tick, ProtoTrigCause::Simple, 0x100 << (p.simpleBit - 8));
            if (p.matches && programOn
                && program.onEvents(p.matches & program.eventsUsed(), uint64_t(double(p.tick) * psPerTick)))
                return fire(p.tick, ProtoTrigCause::Program, p.matches);
        }
        return false;
    };

    size_t ci = 0;
    while (ci < changes.size()) {
        const uint64_t sof = changes[ci];
        if (!rd.isDominantAt(sof)) {
            ++ci;
            continue;
        }
        const bool watched = sof >= fromTick;
        std::vector<Point> pts;
        pts.push_back({sof, 5, 0});
        rd.start(sof);
        // Raw bits with de-stuffing.
        std::vector<uint8_t> raw, bits;
        int run = 0, last = 2;
        bool stuffing = true, errorFlag = false;
        uint64_t errorTick = 0;
        auto next = [&](const Timing &tm) -> int {
            for (;;) {
                const int v = rd.read(tm) ? 1 : 0;
                raw.push_back(uint8_t(v));
                if (stuffing && run == 5) {
                    if (v == last) {   // six equal bits: an error flag
                        errorFlag = true;
                        errorTick = rd.lastSample();
                        return -1;
                    }
                    run = 1;
                    last = v;
                    continue;   // a stuff bit
                }
                run = v == last ? run + 1 : 1;
                last = v;
                bits.push_back(uint8_t(v));
                return v;
            }
        };
        auto field = [&](int n, const Timing &tm, uint32_t *out) {
            uint32_t v = 0;
            for (int i = 0; i < n; ++i) {
                const int x = next(tm);
                if (x < 0)
                    return false;
                v = (v << 1) | uint32_t(x);
            }
            *out = v;
            return true;
        };
        uint32_t sofBit = 0, base = 0, rtr = 0, ide = 0, ext = 0, fdf = 0, resv = 0, brs = 0, esi = 0, dlc = 0;
        bool ok = field(1, nominal, &sofBit) && field(11, nominal, &base) && field(1, nominal, &rtr)
                  && field(1, nominal, &ide);
        if (ok && ide)
            ok = field(18, nominal, &ext) && field(1, nominal, &rtr);
        if (ok)
            ok = field(1, nominal, &fdf);
        if (ok && fdf)
            ok = field(1, nominal, &resv) && field(1, nominal, &brs);
        else if (ok && ide)
            ok = field(1, nominal, &resv);
        const Timing &dataTiming = (fdf && brs) ? fast : nominal;
        if (ok && fdf)
            ok = field(1, dataTiming, &esi);
        if (ok)
            ok = field(4, dataTiming, &dlc);
        const uint64_t controlEnd = rd.lastSample();
        const bool remote = !fdf && rtr;
        const int n = fdf ? fdLength(int(dlc)) : (remote ? 0 : std::min<int>(int(dlc), 8));
        std::vector<uint8_t> data;
        std::vector<uint64_t> byteEnd;
        for (int k = 0; ok && k < n; ++k) {
            uint32_t v = 0;
            ok = field(8, dataTiming, &v);
            data.push_back(uint8_t(v));
            byteEnd.push_back(rd.lastSample());
        }
        (void)resv;
        (void)esi;
        (void)sofBit;
        if (errorFlag) {
            // The flag began five bits before the sixth equal bit.
            const uint64_t flagStart = errorTick > 5 * nominal.bit + nominal.sample ? errorTick - 5 * nominal.bit - nominal.sample : 0;
            const bool overload = haveEnd && flagStart >= lastFrameEnd && flagStart < lastFrameEnd + 3 * nominal.bit + nominal.bit / 2;
            pts.push_back({errorTick, overload ? 0 : 1, 0});
            if (evaluate(pts, watched))
                return true;
            // Past the flag and its delimiter: wait for the bus to go recessive.
            const uint64_t after = errorTick;
            while (ci < changes.size() && changes[ci] <= after)
                ++ci;
            haveEnd = false;
            continue;
        }
        if (!ok)
            break;   // the capture ended inside the frame
        // The identifier and data events.
        const uint32_t id29 = (base << 18) | ext;
        const uint32_t slotOrder = ide ? ((id29 >> 18) & 0x7FF) | ((id29 & 0x3FFFF) << 11) : base;
        uint8_t idMatches = 0, dataAt[8] = {};
        uint64_t dataTick[8] = {};
        for (int e = 0; e < 8; ++e) {
            const Event &x = ev[e];
            if (!x.code)
                continue;
            bool m = true;
            if (x.code & 1) {
                const bool wants29 = x.code & 2;
                m = bool(ide) == wants29 && (slotOrder & x.idMask) == (x.idValue & x.idMask);
            }
            if (m && (x.code & 4)) {
                if (remote || x.lastByte < 0 || x.offset + x.lastByte >= int(data.size())) {
                    m = false;
                } else {
                    for (int k = 0; k <= x.lastByte && m; ++k)
                        m = (data[size_t(x.offset + k)] & x.mask[k]) == (x.value[k] & x.mask[k]);
                    if (m) {
                        dataAt[e] = 1;
                        dataTick[e] = byteEnd[size_t(x.offset + x.lastByte)];
                    }
                }
            } else if (m) {
                idMatches |= uint8_t(1u << e);
            }
        }
        if (idMatches)
            pts.push_back({controlEnd, -1, idMatches});
        for (int e = 0; e < 8; ++e)
            if (dataAt[e])
                pts.push_back({dataTick[e], -1, uint8_t(1u << e)});

        // CRC field.
        uint32_t crc = 0, sc = 0;
        bool crcOk = true;
        if (!fdf) {
            const std::vector<uint8_t> covered(bits.begin(), bits.end());
            ok = field(15, nominal, &crc);
            crcOk = simpa::CANCrcBits(covered, 0x4599, 15, 0) == crc;
        } else {
            // A stuff bit owed after the last data bit is sent before the
            // fixed stuff bit of the CRC field (and counted by its CRC).
            if (run == 5)
                raw.push_back(rd.read(dataTiming) ? 1 : 0);
            std::vector<uint8_t> stream = raw;   // the stuffed bits through the data
            stuffing = false;
            const bool wide = data.size() > 16;
            const int width = wide ? 21 : 17;
            const int total = (iso ? 4 : 0) + width;
            std::vector<uint8_t> fieldBits;
            for (int i = 0; i < total; ++i) {
                if (i % 4 == 0)
                    rd.read(dataTiming);   // the fixed stuff bit
                fieldBits.push_back(rd.read(dataTiming) ? 1 : 0);
            }
            for (int i = 0; i < (iso ? 4 : 0); ++i) {
                sc = (sc << 1) | fieldBits[size_t(i)];
                stream.push_back(fieldBits[size_t(i)]);
            }
            for (int i = iso ? 4 : 0; i < total; ++i)
                crc = (crc << 1) | fieldBits[size_t(i)];
            const uint32_t init = iso ? 1u << (width - 1) : 0;
            crcOk = simpa::CANCrcBits(stream, wide ? 0x102899 : 0x1685B, width, init) == crc;
        }
        stuffing = false;
        const bool delim = rd.read(nominal);
        const uint64_t delimTick = rd.lastSample();
        const bool ackRecessive = rd.read(nominal);
        const uint64_t ackTick = rd.lastSample();
        rd.read(nominal);   // ACK delimiter
        for (int i = 0; i < 7; ++i)
            rd.read(nominal);
        const uint64_t eofTick = rd.lastSample();
        (void)delim;
        if (!crcOk)
            pts.push_back({delimTick, 10, 0});
        if (ackRecessive)
            pts.push_back({ackTick, 9, 0});
        pts.push_back({eofTick, remote ? 2 : 3, 0});
        pts.push_back({eofTick, 4, 0});
        if (evaluate(pts, watched))
            return true;
        lastFrameEnd = rd.bitStart();
        haveEnd = true;
        while (ci < changes.size() && changes[ci] <= eofTick)
            ++ci;
    }
    return false;
}

} // namespace simla
