#include "sim/la/DpAuxTrigEval.h"

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

namespace Buf {
constexpr int Channels = 0;
constexpr int Program = 20;
constexpr int HalfBit = 109;
constexpr int QuarterBit = 111;
constexpr int NoReply = 113;
constexpr int Simple = 115;
constexpr int Slots = 120;
constexpr int SlotSize = 42;
} // namespace Buf

namespace Simple {
constexpr uint8_t NoReply = 0x01, SinkEnd = 0x08, SinkStart = 0x10, SourceEnd = 0x20, SourceStart = 0x40;
}

constexpr uint64_t kNever = ~0ull;

class Monitor {
public:
    Monitor(const std::vector<uint8_t> &t, uint64_t rate)
        : m_t(t.data()), m_program(t.data() + Buf::Program, timingClockOf(rate))
    {
        m_half = uint64_t(t[Buf::HalfBit] | t[Buf::HalfBit + 1] << 8);
        m_quarter = uint64_t(t[Buf::QuarterBit] | t[Buf::QuarterBit + 1] << 8);
        if (m_quarter == 0 || m_quarter >= m_half)
            m_quarter = m_half / 2;
        m_noReply = uint64_t(t[Buf::NoReply] | t[Buf::NoReply + 1] << 8) * 256;
        m_simple = t[Buf::Simple];
        m_periodPs = rate ? 1e12 / double(rate) : 5000.0;
        m_programOn = m_program.canFire();
    }

    bool usable() const { return m_half >= 2; }

    // One transition frame: the AUX level after it at `tick`. True when the trigger fires here.
    bool step(bool aux, uint64_t tick, bool armed, DpAuxTrigHit *hit)
    {
        m_armed = armed;
        m_hit = hit;
        // What falls due at this frame: a frame's first data bit, the end of the no-reply time.
        if (m_sofDue != kNever && tick >= m_sofDue) {
            m_sofDue = kNever;
            if (simple(m_frameIsReply ? Simple::SinkStart : Simple::SourceStart))
                return true;
        }
        if (m_replyDue != kNever && tick >= m_replyDue) {
            m_replyDue = kNever;
            m_waiting = false;
            if (simple(Simple::NoReply))
                return true;
        }
        if (!m_haveLevel) {
            m_haveLevel = true;
            m_level = aux;
            return false;
        }
        if (aux == m_level)
            return false;
        m_level = aux;
        // Any AUX activity after a request's STOP is its answer coming.
        m_replyDue = kNever;
        if (aux) {
            m_riseTick = tick;
            m_riseSeen = true;
            if (m_inFrame)
                m_edges.push_back({tick, true});
            return false;
        }
        const bool longHigh = m_riseSeen && tick - m_riseTick >= 3 * m_half;
        if (!longHigh) {
            if (m_inFrame)
                m_edges.push_back({tick, false});
            return false;
        }
        if (!m_inFrame) {
            // SYNC-END: its low phase of four half bits, then the data.
            m_inFrame = true;
            m_frameIsReply = m_waiting;
            m_dataTick = tick + 4 * m_half;
            m_sofDue = m_dataTick;
            m_edges.clear();
            return false;
        }
        // STOP: the frame is complete.
        m_inFrame = false;
        m_sofDue = kNever;
        decode(m_riseTick);
        const bool reply = m_frameIsReply;
        m_waiting = !reply;
        if (!reply && m_noReply)
            m_replyDue = tick + m_noReply;
        if (simple(reply ? Simple::SinkEnd : Simple::SourceEnd))
            return true;
        // Only the events the program names take part.
        uint8_t matches = 0;
        for (int i = 0; i < 8; ++i)
            if ((m_program.eventsUsed() >> i & 1) && slotMatches(i, reply))
                matches |= uint8_t(1u << i);
        if (matches && m_programOn && m_armed
            && m_program.onEvents(matches, uint64_t(double(tick) * m_periodPs))) {
            fire(DpAuxTrigCause::Program, matches);
            return true;
        }
        return false;
    }

private:
    bool simple(uint8_t bit)
    {
        if (!(m_simple & bit) || !m_armed)
            return false;
        fire(DpAuxTrigCause::Simple, bit);
        return true;
    }
    void fire(DpAuxTrigCause cause, int detail)
    {
        m_hit->cause = cause;
        m_hit->detail = detail;
    }

    // The frame's bytes from its edges; the STOP's high phase began at stopRise.
    void decode(uint64_t stopRise)
    {
        m_bytes.clear();
        const uint64_t bit = 2 * m_half;
        // STOP's high begins at the end of the last bit, or in its middle when it is a 1.
        const uint64_t span = stopRise > m_dataTick ? stopRise - m_dataTick : 0;
        const uint64_t bits = (span + m_half) / bit;
        size_t e = 0;
        bool level = false;   // SYNC-END's low phase
        uint8_t value = 0;
        for (uint64_t k = 0; k < bits; ++k) {
            const uint64_t at = m_dataTick + k * bit + m_quarter;
            while (e < m_edges.size() && m_edges[e].first <= at)
                level = m_edges[e++].second;
            value = uint8_t(value << 1 | (level ? 0 : 1));
            if (k % 8 == 7) {
                m_bytes.push_back(value);
                value = 0;
            }
        }
    }

    bool slotMatches(int i, bool reply) const
    {
        const uint8_t *s = m_t + Buf::Slots + Buf::SlotSize * i;
        if (bool(s[1] & 0x20) != reply)
            return false;
        const size_t n = std::min<size_t>(s[1] & 0x1F, 20);
        for (size_t k = 0; k < n; ++k) {
            // Positions past the frame's end take part only through their masks.
            const uint8_t mask = s[22 + k];
            if (k >= m_bytes.size()) {
                if (mask)
                    return false;
                continue;
            }
            if ((m_bytes[k] & mask) != (s[2 + k] & mask))
                return false;
        }
        return true;
    }

    const uint8_t *m_t;
    ClauseProgram m_program;
    bool m_programOn = false;
    uint64_t m_half = 0, m_quarter = 0, m_noReply = 0;
    uint8_t m_simple = 0;
    double m_periodPs = 5000.0;

    bool m_armed = false;
    DpAuxTrigHit *m_hit = nullptr;
    bool m_haveLevel = false, m_level = false;
    bool m_riseSeen = false;
    uint64_t m_riseTick = 0;
    bool m_inFrame = false, m_frameIsReply = false, m_waiting = false;
    uint64_t m_dataTick = 0, m_sofDue = kNever, m_replyDue = kNever;
    std::vector<std::pair<uint64_t, bool>> m_edges;
    std::vector<uint8_t> m_bytes;
};

} // namespace

bool isDpAuxTrigWorkMode(int32_t workMode) { return workMode == 126; }

bool findDpAuxTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                      const std::vector<uint8_t> &trigger, uint64_t sampleRate, DpAuxTrigHit *hit,
                      uint64_t *fromTick)
{
    if (trigger.size() != kDpAuxTrigBytes || !hit)
        return false;
    const unsigned mask = unsigned(trigger[Buf::Channels] | trigger[Buf::Channels + 1] << 8);
    int aux = -1;
    for (int c = 0; c < 16 && aux < 0; ++c)
        if (mask & (1u << c))
            aux = c;
    Monitor mon(trigger, sampleRate);
    if (aux < 0 || !mon.usable())
        return false;
    const int fb = layout.frameBytes();
    uint64_t ticks = 0;
    bool fromSeen = false;
    for (uint64_t off = 0; off + uint64_t(fb) <= bytes; off += uint64_t(fb)) {
        const LaFrame fr = laDecodeFrame(laReadFrameWord(buf + off, fb), layout);
        if (fr.type == LaFrameTimeExtension || fr.type == LaFrameMemoryFull) {
            ticks += fr.ticks;
            continue;
        }
        if (fr.type != LaFrameTransitionA && fr.type != LaFrameTransitionB)
            continue;
        ticks += fr.ticks;
        if (!fromSeen && off >= fromOffset) {
            fromSeen = true;
            if (fromTick)
                *fromTick = ticks;
        }
        if (mon.step((fr.state >> aux) & 1, ticks, off >= fromOffset, hit)) {
            hit->offset = off;
            hit->tick = ticks;
            return true;
        }
    }
    return false;
}

} // namespace simla
