#include "sim/la/I2cTrigEval.h"

#include "sim/la/ClauseProgramEval.h"
#include "sim/la/LaTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

// Buffer offsets (the family's parameter bytes start at 109, record +337).
namespace Buf {
constexpr int SclMask = 0;
constexpr int SdaMask = 2;
constexpr int Program = 20;
constexpr int StretchWord = 112;
constexpr int Simple = 116;
constexpr int Violation = 117;
constexpr int Limits = 119;
constexpr int SdrErrors = 118;
constexpr int Slots = 135;
constexpr int SlotSize = 18;
}

enum Limit { tSuSta, tHdSta, tSuDat, tHdDat, tSuSto, tBuf, tLow, tHigh };

int lowestChannel(uint16_t mask)
{
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c))
            return c;
    return -1;
}

uint64_t samplePeriodNs(uint64_t rate)
{
    if (rate == 0)
        return 5;
    return rate <= 200000000 ? 1000000000ull / rate : 4;
}

// The SMBus CRC-8 (polynomial 07h, initial value 0) of one more byte.
uint8_t pecStep(uint8_t crc, uint8_t b)
{
    crc ^= b;
    for (int k = 0; k < 8; ++k)
        crc = uint8_t(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    return crc;
}

struct Slot {
    const uint8_t *s;
    // SMBus and PMBus slots: byte 0 bits 0-1 count the header bytes (address,
    // command, extended command), byte 7 holds one ACK and one NACK bit per
    // header byte, and nothing is negated.
    bool smbus = false;
    int kind() const { return s[0] & 3; }
    int addressBytes() const { return smbus ? kind() : kind() == 2 ? 2 : 1; }
    bool addressNegated() const { return !smbus && (s[0] & 0x04); }
    bool dataNegated() const { return !smbus && (s[0] & 0x08); }
    bool fixedOffset() const { return s[0] & 0x80; }
    bool ackCare(int pos) const { return (s[17] >> (4 + 3 - pos)) & 1; }
    bool nackExpected(int pos) const { return (s[17] >> (3 - pos)) & 1; }
    int count() const
    {
        if (!fixedOffset())
            return std::min<int>(s[8], 4);
        for (int p = 0; p < 4; ++p)
            if (s[13 + p] || ackCare(p))
                return 4 - p;
        return 0;
    }
    int offset() const
    {
        const int n = count();
        return fixedOffset() && s[8] >= n ? s[8] - n : 0;
    }
};

class Monitor {
public:
    Monitor(const std::vector<uint8_t> &t, uint64_t rate, bool smbus, bool i3c = false)
        : m_t(t.data()), m_program(t.data() + Buf::Program, timingClockOf(rate)), m_i3c(i3c)
    {
        m_periodPs = rate ? 1e12 / double(rate) : 5000.0;
        m_simple = m_t[Buf::Simple] & 0x3E;
        const uint32_t w = uint32_t(m_t[Buf::StretchWord]) | uint32_t(m_t[Buf::StretchWord + 1]) << 8
                           | uint32_t(m_t[Buf::StretchWord + 2]) << 16 | uint32_t(m_t[Buf::StretchWord + 3]) << 24;
        m_stretchAny = w & 0x20;
        m_timeoutCheck = w & 0x10;
        m_violationCheck = w & 0x08;
        m_timeoutPs = double(w >> 8) * double(samplePeriodNs(rate)) * 1000.0;
        if (!smbus && (m_t[Buf::Violation] & 0x20)) {
            const uint64_t d = std::max<uint64_t>(1, rate ? 200000000ull / rate : 1);
            for (int k = 0; k < 8; ++k) {
                const unsigned v = m_t[Buf::Limits + 2 * k] | m_t[Buf::Limits + 2 * k + 1] << 8;
                m_limitPs[k] = double(v) * 5000.0 * double(d);
            }
        }
        for (int i = 0; i < 8; ++i) {
            m_slots[i].s = m_t + Buf::Slots + Buf::SlotSize * i;
            m_slots[i].smbus = smbus;
        }
        m_pecCheck = smbus && (m_t[Buf::Violation] & 0x80);
        m_groupCommand = m_pecCheck && (m_t[Buf::Violation] & 0x40);
        m_programOn = m_program.canFire();
        if (m_i3c) {
            m_simple &= 0x38;   // no ACK/NACK conditions on I3C
            m_sdrErrors = m_t[Buf::SdrErrors] & 0xFC;
        }
    }

    // One transition: the levels after it at `tick`. Answers true when the trigger fires here.
    bool step(bool scl, bool sda, uint64_t tick, bool armed, I2cTrigHit *hit)
    {
        m_armed = armed;
        m_hit = hit;
        m_now = tick;
        if (!m_haveLevels) {
            m_haveLevels = true;
            m_scl = scl;
            m_sda = sda;
            return false;
        }
        const bool sclChanged = scl != m_scl, sdaChanged = sda != m_sda;
        if (sdaChanged && scl && m_scl) {
            if (!sda)
                onStart();
            else
                onStop();
        } else if (sdaChanged) {
            if (m_inFrame && !scl && m_sclFallSeen)
                checkLimit(tHdDat, m_now - m_lastSclFall);
            m_lastSdaChange = m_now;
            m_sdaChangeSeen = true;
        }
        m_sda = sda;
        if (sclChanged) {
            m_scl = scl;
            if (scl)
                onSclRise();
            else
                onSclFall();
        }
        return m_fired;
    }

private:
    double ps(uint64_t ticks) const { return double(ticks) * m_periodPs; }

    void fire(I2cTrigCause cause, int detail)
    {
        if (!m_armed || m_fired)
            return;
        m_fired = true;
        m_hit->tick = m_now;
        m_hit->cause = cause;
        m_hit->detail = detail;
    }

    void checkLimit(int k, uint64_t ticks)
    {
        if (m_limitPs[k] > 0 && ps(ticks) < m_limitPs[k])
            fire(I2cTrigCause::Timing, k);
    }

    void simple(uint8_t bit)
    {
        if (m_simple & bit)
            fire(I2cTrigCause::Simple, bit);
    }

    void beginSegment()
    {
        m_bits = 0;
        m_value = 0;
        m_bytes.clear();
        m_acks.clear();
        for (bool &d : m_done)
            d = false;
    }

    // Whether the bytes [from, end) of the transaction end with a wrong PEC: an
    // address and at least one byte more, every byte but the last ACKed.
    void checkPec(size_t from)
    {
        const size_t end = m_all.size();
        if (!m_pecCheck || end < from + 2)
            return;
        for (size_t k = from; k + 1 < end; ++k)
            if (!m_allAcks[k])
                return;   // cut short: no PEC to judge
        uint8_t crc = 0;
        for (size_t k = from; k + 1 < end; ++k)
            crc = pecStep(crc, m_all[k]);
        if (crc != m_all[end - 1])
            fire(I2cTrigCause::Pec, int(m_all[end - 1]));
    }

    void onStart()
    {
        const bool repeated = m_inFrame;
        if (m_inFrame) {
            if (m_sclRiseSeen)
                checkLimit(tSuSta, m_now - m_lastSclRise);
            if (m_groupCommand) {
                // Each part of a group command carries its own PEC.
                checkPec(m_segmentFrom);
                m_segmentFrom = m_all.size();
            }
            simple(0x10);
        } else {
            m_all.clear();
            m_allAcks.clear();
            m_segmentFrom = 0;
            if (m_stopSeen)
                checkLimit(tBuf, m_now - m_lastStop);
            simple(0x20);
            m_inFrame = true;
            m_nominalLow = 0;
        }
        m_startTick = m_now;
        m_sclFallSeen = m_sclRiseSeen = m_sdaChangeSeen = false;
        m_fallsSinceStart = 0;
        beginSegment();
        if (m_i3c)
            i3cStart(repeated);
    }

    void onStop()
    {
        if (!m_inFrame)
            return;
        if (m_sclRiseSeen)
            checkLimit(tSuSto, m_now - m_lastSclRise);
        if (m_i3c && m_directCccOpen)
            sdrError(5);   // a direct CCC ended without its repeated START
        checkPec(m_groupCommand ? m_segmentFrom : 0);
        simple(0x08);
        m_inFrame = false;
        m_lastStop = m_now;
        m_stopSeen = true;
    }

    void onSclFall()
    {
        if (m_inFrame) {
            if (m_sclRiseSeen)
                checkLimit(tHigh, m_now - m_lastSclRise);
            if (m_fallsSinceStart == 0)
                checkLimit(tHdSta, m_now - m_startTick);
            ++m_fallsSinceStart;
        }
        m_lastSclFall = m_now;
        m_sclFallSeen = true;
    }

    void onSclRise()
    {
        if (m_inFrame && m_sclFallSeen) {
            const uint64_t low = m_now - m_lastSclFall;
            checkLimit(tLow, low);
            if (m_sdaChangeSeen && m_lastSdaChange >= m_lastSclFall)
                checkLimit(tSuDat, m_now - m_lastSdaChange);
            if (m_nominalLow == 0) {
                m_nominalLow = low;
            } else {
                const bool stretched = low > 2 * m_nominalLow;
                const bool afterAck = m_bits == 0 && !m_bytes.empty();
                if (m_timeoutCheck && ps(low) > m_timeoutPs)
                    fire(I2cTrigCause::Stretch, 4);
                if (m_violationCheck && stretched && !afterAck && m_bits != 0)
                    fire(I2cTrigCause::Stretch, 3);
                if (m_stretchAny && !m_timeoutCheck && !m_violationCheck && stretched)
                    fire(I2cTrigCause::Stretch, 5);
            }
        }
        m_lastSclRise = m_now;
        m_sclRiseSeen = true;
        if (!m_inFrame)
            return;
        if (m_bits < 8) {
            m_value = uint8_t(m_value << 1 | (m_sda ? 1 : 0));
            ++m_bits;
            return;
        }
        m_bits = 0;
        onByte(m_value, !m_sda);
    }

    void onByte(uint8_t value, bool ack)
    {
        simple(ack ? 0x04 : 0x02);
        m_bytes.push_back(value);
        m_acks.push_back(ack);
        m_all.push_back(value);
        m_allAcks.push_back(ack);
        if (m_i3c)
            i3cErrors(value, !ack);
        uint8_t matches = 0;
        for (int i = 0; i < 8; ++i)
            if (!m_done[i] && (m_i3c ? i3cSlotMatches(i) : slotMatches(i)))
                matches |= uint8_t(1u << i);
        if (matches && m_programOn && m_armed && m_program.onEvents(matches & m_program.eventsUsed(), uint64_t(ps(m_now))))
            fire(I2cTrigCause::Program, matches);
    }

    // Whether slot i completes with the byte just received; marks it done once
    // it can no longer match in this part of the transfer.
    bool slotMatches(int i)
    {
        const Slot &sl = m_slots[i];
        if (sl.kind() == 0) {
            m_done[i] = true;
            return false;
        }
        const int ab = sl.addressBytes();
        const int have = int(m_bytes.size());
        if (have < ab)
            return false;
        const int dataIndex = have - ab - 1;   // -1: the last address byte
        if (dataIndex < 0) {
            bool eq = true;
            for (int k = 0; k < ab; ++k)
                eq = eq && (m_bytes[size_t(k)] & sl.s[4 + k]) == (sl.s[1 + k] & sl.s[4 + k]);
            if (sl.addressNegated())
                eq = !eq;
            if (sl.smbus) {
                for (int k = 0; k < ab && eq; ++k)
                    if ((sl.s[7] >> (4 + k)) & 1)
                        eq = ((sl.s[7] >> k) & 1) ? !m_acks[size_t(k)] : bool(m_acks[size_t(k)]);
            } else {
                const bool ack = m_acks[size_t(ab - 1)];
                if (eq && (sl.s[7] & 0x70))
                    eq = (sl.s[7] & 0x07) ? !ack : ack;
            }
            if (!eq) {
                m_done[i] = true;
                return false;
            }
            if (sl.count() == 0) {
                m_done[i] = true;
                return true;
            }
            return false;
        }
        const int n = sl.count();
        const int from = dataIndex - n + 1;
        if (from < 0)
            return false;
        if (sl.fixedOffset() && from != sl.offset())
            return false;
        bool eq = true, acks = true;
        for (int j = 0; j < n; ++j) {
            const int pos = 4 - n + j;
            const uint8_t v = m_bytes[size_t(ab + from + j)];
            const uint8_t mask = sl.s[13 + pos];
            eq = eq && (v & mask) == (sl.s[9 + pos] & mask);
            if (sl.ackCare(pos))
                acks = acks && (sl.nackExpected(pos) ? !m_acks[size_t(ab + from + j)] : m_acks[size_t(ab + from + j)]);
        }
        const bool ok = (sl.dataNegated() ? !eq : eq) && acks;
        if (ok || sl.fixedOffset())
            m_done[i] = true;
        return ok;
    }

    // ---- I3C SDR: the 9th bit of a data unit is its T bit (SDA high = 1).

    static bool oddParityBit(uint8_t v, int bits)
    {
        int ones = 0;
        for (int k = 0; k < bits; ++k)
            ones += (v >> k) & 1;
        return (ones & 1) == 0;
    }

    void sdrError(int k)
    {
        if (m_sdrErrors & (0x80u >> k))
            fire(I2cTrigCause::SdrError, k);
    }

    void i3cStart(bool repeated)
    {
        if (!repeated) {
            m_segment = 0;
            m_frameCcc = -1;
            m_daa = false;
            for (bool &h : m_cccHeader)
                h = false;
        } else {
            ++m_segment;
        }
        m_directCccOpen = false;
        m_daaAnswer = false;
    }

    // The SDR error checks of one unit (address or byte with its T bit).
    void i3cErrors(uint8_t value, bool t)
    {
        const size_t idx = m_bytes.size() - 1;
        if (idx == 0) {
            const uint8_t a = value >> 1;
            if (m_segment == 0 && a != 0x7E) {
                const uint8_t d = uint8_t(a ^ 0x7E);
                if ((d & (d - 1)) == 0)
                    sdrError(0);   // the broadcast address with one bit wrong
            }
            if (m_segment > 0 && m_daa) {
                if (value != 0xFD)
                    sdrError(4);   // ENTDAA goes on with 7Eh/R only
                else
                    m_daaAnswer = true;
            }
            return;
        }
        if (m_daaAnswer) {
            // Unit 8 of the answer: the last DCR bit, the dynamic address and its parity.
            if (idx == 8 && t != oddParityBit(value & 0x7F, 7))
                sdrError(3);
            return;
        }
        if (m_segment == 0 && m_bytes[0] == 0xFC && idx == 1) {
            if (t != oddParityBit(value, 8))
                sdrError(1);
            m_frameCcc = value;
            m_daa = value == 0x07;
            m_directCccOpen = value >= 0x80;
            return;
        }
        if (!(m_bytes[0] & 1) && t != oddParityBit(value, 8))
            sdrError(2);   // written data carry odd parity
    }

    // Whether slot i completes with the unit just received. Private slots
    // (kind 1) compare the address unit of any segment, CCC slots (kind 2) the
    // broadcast header and CCC of the frame's first segment; the data follow
    // the header in the same segment, for ENTDAA in each round's answer after
    // 7Eh/R.
    bool i3cSlotMatches(int i)
    {
        const Slot &sl = m_slots[i];
        const uint8_t *s = sl.s;
        const int kind = sl.kind();
        const int have = int(m_bytes.size());
        if (kind != 1 && kind != 2) {
            m_done[i] = true;
            return false;
        }
        int ab = 1;
        if (kind == 2) {
            const bool entdaaData = (s[2] & s[5]) == 0x07 && s[5] == 0xFF && m_daaAnswer;
            if (entdaaData) {
                if (!m_cccHeader[i]) {
                    m_done[i] = true;
                    return false;
                }
                ab = 1;
            } else {
                if (m_segment != 0) {
                    m_done[i] = true;
                    return false;
                }
                ab = 2;
                if (have == 1) {
                    if ((m_bytes[0] & s[4]) != (s[1] & s[4])
                        || (((s[7] >> 4) & 1) && (((s[7] & 1) != 0) == bool(m_acks[0])))) {
                        m_done[i] = true;
                    }
                    return false;
                }
                if (have == 2) {
                    const bool t = !m_acks[1];
                    bool eq = (m_bytes[1] & s[5]) == (s[2] & s[5]);
                    if (eq && ((s[7] >> 5) & 1))
                        eq = t == (((s[7] >> 1) & 1) != 0);
                    if (!eq) {
                        m_done[i] = true;
                        return false;
                    }
                    m_cccHeader[i] = true;
                    if (sl.count() == 0 || (s[2] & s[5]) == 0x07) {
                        m_done[i] = true;
                        return sl.count() == 0;
                    }
                    return false;
                }
            }
        } else if (have == 1) {
            bool eq = (m_bytes[0] & s[4]) == (s[1] & s[4]);
            if (eq && ((s[7] >> 4) & 1))
                eq = ((s[7] & 1) != 0) == !m_acks[0];
            if (!eq || sl.count() == 0) {
                m_done[i] = true;
                return eq;
            }
            return false;
        }
        const int dataIndex = have - ab - 1;
        if (dataIndex < 0)
            return false;
        const int n = sl.count();
        const int from = dataIndex - n + 1;
        if (from < 0)
            return false;
        if (sl.fixedOffset() && from != sl.offset())
            return false;
        bool ok = true;
        for (int j = 0; j < n && ok; ++j) {
            const int pos = 4 - n + j;
            const size_t at = size_t(ab + from + j);
            ok = (m_bytes[at] & s[13 + pos]) == (s[9 + pos] & s[13 + pos]);
            // The T nibble keeps the order of entry: bit 3 - j for the j-th byte.
            if (ok && ((s[17] >> (7 - j)) & 1))
                ok = (((s[17] >> (3 - j)) & 1) != 0) == !m_acks[at];
        }
        if (ok || sl.fixedOffset())
            m_done[i] = true;
        return ok;
    }

    const uint8_t *m_t;
    ClauseProgram m_program;
    bool m_programOn = false;
    double m_periodPs = 5000.0;
    uint8_t m_simple = 0;
    bool m_stretchAny = false, m_timeoutCheck = false, m_violationCheck = false;
    double m_timeoutPs = 0;
    double m_limitPs[8] = {};
    Slot m_slots[8];
    bool m_pecCheck = false, m_groupCommand = false;
    std::vector<uint8_t> m_all;   // every byte of the transaction, addresses included
    std::vector<bool> m_allAcks;
    size_t m_segmentFrom = 0;

    bool m_armed = false, m_fired = false;
    I2cTrigHit *m_hit = nullptr;
    uint64_t m_now = 0;
    bool m_haveLevels = false, m_scl = true, m_sda = true;
    bool m_inFrame = false;
    uint64_t m_startTick = 0, m_lastStop = 0, m_lastSclRise = 0, m_lastSclFall = 0, m_lastSdaChange = 0;
    bool m_stopSeen = false, m_sclRiseSeen = false, m_sclFallSeen = false, m_sdaChangeSeen = false;
    int m_fallsSinceStart = 0;
    uint64_t m_nominalLow = 0;
    int m_bits = 0;
    uint8_t m_value = 0;
    std::vector<uint8_t> m_bytes;
    std::vector<bool> m_acks;
    bool m_done[8] = {};

    bool m_i3c = false;
    uint8_t m_sdrErrors = 0;
    int m_segment = 0;
    int m_frameCcc = -1;
    bool m_daa = false, m_daaAnswer = false, m_directCccOpen = false;
    bool m_cccHeader[8] = {};
};

} // namespace

bool isI2cTrigWorkMode(int32_t workMode)
{
    return workMode == 100 || workMode == 121 || workMode == 118 || workMode == 119 || workMode == 125;
}

bool findI2cFamilyTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                          const std::vector<uint8_t> &trigger, uint64_t sampleRate, I2cTrigHit *hit,
                          uint64_t *fromTick, int32_t workMode)
{
    if (trigger.size() != kI2cFamilyTrigBytes || !hit)
        return false;
    const int scl = lowestChannel(uint16_t(trigger[Buf::SclMask] | trigger[Buf::SclMask + 1] << 8));
    const int sda = lowestChannel(uint16_t(trigger[Buf::SdaMask] | trigger[Buf::SdaMask + 1] << 8));
    if (scl < 0 || sda < 0 || scl == sda)
        return false;   // a buffer without both signals never fires
    Monitor mon(trigger, sampleRate, workMode == 118 || workMode == 119, workMode == 125);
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
        if (mon.step((fr.state >> scl) & 1, (fr.state >> sda) & 1, ticks, off >= fromOffset, hit)) {
            hit->offset = off;
            return true;
        }
    }
    return false;
}

} // namespace simla
