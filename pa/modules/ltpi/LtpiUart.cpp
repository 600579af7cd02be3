// The receiver that rebuilds UART characters from the line levels the
// Default I/O frames sample.

#include "pa/modules/ltpi/LtpiTrackers.h"

namespace pa::modules::ltpi {

// Turns timed samples of one line into UART characters, idle reports and gap reports. setConfig
// replaces out-of-range settings with defaults through normalised and derives the bit time;
// feedLine then takes samples in time order and reads a bit whenever a bit centre has been passed.
// Between characters it tracks idle runs, which decide whether a change of level may count as a
// start bit. finish delivers a character whose stop bits were cut off by the end of the samples.
LtpiUartConfig LtpiUartConfig::normalised() const
{
    LtpiUartConfig c = *this;
    if (c.baud <= 0)
        c.baud = 9600;
    if (c.dataBits < 5 || c.dataBits > 9)
        c.dataBits = 8;
    if (c.parity < 0 || c.parity > 4)
        c.parity = 0;
    c.stopBits = c.stopBits == 2 ? 2 : 1;
    return c;
}

// A 10 us interval (10000000 ps) at 9600 baud gives about 10.4 samples per bit and passes; at
// 115200 baud it gives 0.87 and fails.
bool ltpiUartSamplesEnough(quint64 interval, int baud)
{
    if (interval == 0 || baud <= 0)
        return false;
    // 10^12 / (interval x baud) within 2 .. 100000, without overflow.
    const long double perBit = 1e12L / (static_cast<long double>(interval) * baud);
    return perBit >= 2.0L && perBit <= 100000.0L;
}

void LtpiUartLineDecoder::clearReceiver()
{
    m_receiving = false;
    m_idleQualified = false;
    m_idleRunActive = false;
    m_idleReported = false;
    m_idleRunStart = 0;
    m_startTime = 0;
    // The largest time value means that no start bit is accepted on time alone; an idle level must
    // come first.
    m_nextStartAllowed = ~0ull;
    m_bitIndex = 0;
    m_shift = 0;
    m_ones = 0;
    m_needFullIdle = false;
}

bool LtpiUartLineDecoder::setConfig(const LtpiUartConfig &c)
{
    const LtpiUartConfig n = c.normalised();
    // An unchanged configuration returns early, so a character in progress is kept.
    if (n == m_config)
        return false;
    m_config = n;
    m_bitTime = 1000000000000ull / quint64(m_config.baud > 0 ? m_config.baud : 9600);
    clearReceiver();
    m_haveLast = false;
    m_lastTime = 0;
    m_lastLevel = idleLevel();
    return true;
}

bool LtpiUartLineDecoder::clear()
{
    const bool inCharacter = m_receiving;
    clearReceiver();
    // Once samples have been seen, the line may be in mid-character, so a full idle run is
    // demanded before the next start bit.
    m_needFullIdle = m_haveLast;
    m_lastLevel = idleLevel();
    return inCharacter;
}

int LtpiUartLineDecoder::feedLine(bool levelIn, quint64 t, quint32 *value, quint32 *errors)
{
    const int level = levelIn ? 1 : 0;
    // Keeps the unsigned time differences below from wrapping.
    if (t < m_lastTime)
        t = m_lastTime;
    const quint64 T = bitTime();
    const int B = bitCount();
    int result = Nothing;
    if (m_receiving) {
        // A pause longer than one bit may hide a bit, so the character is dropped and a full idle
        // run required.
        if (t - m_lastTime > T) {
            m_receiving = m_idleQualified = m_idleRunActive = false;
            m_bitIndex = 0;
            m_shift = 0;
            m_ones = 0;
            m_nextStartAllowed = ~0ull;
            m_needFullIdle = true;
            result = Gap;
        } else {
            while (m_bitIndex < B) {
                // The extra whole bit skips the start bit: with T = 100, data bit 0 is read at
                // start + 150 and bit 1 at start + 250.
                const quint64 centre = m_startTime + quint64(m_bitIndex + 1) * T + T / 2;
                if (centre > t)
                    break;
                // A centre between two samples takes the earlier level, as the line is assumed to
                // hold it until the next sample.
                const int raw = centre == t ? level : m_lastLevel;
                const int bit = m_config.idleHigh ? raw : 1 - raw;
                const int k = m_bitIndex;
                if (k < m_config.dataBits) {
                    m_shift |= quint32(bit) << k;
                    m_ones += bit;
                } else if (k == m_config.dataBits && m_config.parity > 0) {
                    bool bad = false;
                    switch (m_config.parity) {
                    // Parity 1 wants an odd number of ones including the parity bit: data 0x41 has
                    // two, so the bit must be 1. Parity 2 wants an even number, 3 a one and 4 a
                    // zero.
                    case 1: bad = ((m_ones + bit) % 2) == 0; break;
                    case 2: bad = ((m_ones + bit) % 2) == 1; break;
                    case 3: bad = bit == 0; break;
                    case 4: bad = bit == 1; break;
                    default: break;
                    }
                    if (bad)
                        m_shift |= 1u << 9;
                } else if (raw != idleLevel()) {
                    m_shift |= 1u << 10;
                }
                ++m_bitIndex;
            }
            if (m_bitIndex >= B) {
                if (value)
                    *value = m_shift & 0x1FF;
                if (errors)
                    *errors = (m_shift >> 9) & 3;
                result = Character;
                const quint64 start = m_startTime;
                m_receiving = m_idleRunActive = m_idleQualified = false;
                m_bitIndex = 0;
                m_shift = 0;
                m_ones = 0;
                // The character spans the start bit and B more bits. From that time on a start bit
                // is accepted without an idle sample between, which allows back-to-back
                // characters.
                m_nextStartAllowed = start + quint64(B + 1) * T;
                if (level != idleLevel() && t >= m_nextStartAllowed) {
                    m_receiving = true;
                    m_startTime = t;
                }
            }
        }
    } else if (level == idleLevel()) {
        if (!m_idleRunActive) {
            m_idleRunActive = true;
            m_idleReported = false;
            m_idleRunStart = t;
        }
        const bool longRun = t - m_idleRunStart >= quint64(B + 1) * T;
        // Normally one idle sample qualifies the line; after a gap or clear the run must last a
        // whole character.
        if (!m_idleQualified && (!m_needFullIdle || longRun)) {
            m_idleQualified = true;
            m_needFullIdle = false;
        }
        if (longRun && !m_idleReported) {
            m_idleReported = true;
            result = Idle;
        }
    } else {
        m_idleRunActive = false;
        if (m_idleQualified || t >= m_nextStartAllowed) {
            m_idleQualified = false;
            m_receiving = true;
            m_bitIndex = 0;
            m_shift = 0;
            m_ones = 0;
            m_startTime = t;
        }
    }
    m_lastTime = t;
    m_lastLevel = level;
    m_haveLast = true;
    if (m_receiving)
        m_nextCentre = m_startTime + quint64(m_bitIndex + 1) * T + T / 2;
    return result;
}

bool LtpiUartLineDecoder::finish(quint32 *value, quint32 *errors)
{
    // All data and parity bits must be in; only stop bits may be missing, which the added mark 4
    // tells the caller.
    const int needed = m_config.dataBits + (m_config.parity > 0 ? 1 : 0);
    if (!m_receiving || m_bitIndex < needed)
        return false;
    if (value)
        *value = m_shift & 0x1FF;
    if (errors)
        *errors = ((m_shift >> 9) & 3) | 4;
    const bool haveLast = m_haveLast;
    clearReceiver();
    m_haveLast = haveLast;
    return true;
}

} // namespace pa::modules::ltpi
