#include "sim/la/LaFrameEncoder.h"

#include <algorithm>

namespace simla {

namespace {

uint16_t stateMaskOf(const LaFrameLayout &l)
{
    return uint16_t(laLowMask(std::min<int>(l.stateBits, 16)));
}

} // namespace

LaFrameEncoder::LaFrameEncoder(const sim::TrafficScenario &scenario, const LaFrameLayout &layout, int64_t sampleRate,
                             uint16_t channelMask)
    : m_layout(layout),
      m_rate(sampleRate > 0 ? sampleRate : 1),
      m_mask(uint16_t(channelMask & stateMaskOf(layout))),
      m_cursor(scenario, 0, uint16_t(channelMask & stateMaskOf(layout)))
{
    m_batch.resize(4096);
    // Taken now: reading ahead moves the cursor's state.
    m_initialState = uint16_t(m_cursor.state() & m_mask);
    if (1000000000000ull % uint64_t(m_rate) == 0)
        m_exactPeriodPs = 1000000000000ull / uint64_t(m_rate);
    m_reciprocal = m_exactPeriodPs ? ~uint64_t(0) / m_exactPeriodPs : 0;
}

uint64_t LaFrameEncoder::tickOf(uint64_t ps) const
{
    if (m_exactPeriodPs) {
        // ps / period by a multiply with the reciprocal, corrected by one step.
        uint64_t t = uint64_t(((unsigned __int128)ps * m_reciprocal) >> 64);
        if (t * m_exactPeriodPs > ps)
            --t;
        else if ((t + 1) * m_exactPeriodPs <= ps)
            ++t;
        return t;
    }
    return uint64_t((unsigned __int128)ps * uint64_t(m_rate) / 1000000000000ull);
}

uint64_t LaFrameEncoder::psOfTick(uint64_t tick) const
{
    return uint64_t((unsigned __int128)tick * 1000000000000ull / uint64_t(m_rate));
}

void LaFrameEncoder::setGlitchFilter(uint16_t channels, uint64_t widthPs)
{
    m_glitchMask = widthPs ? uint16_t(channels & m_mask) : 0;
    m_glitchWidthPs = widthPs;
    m_rawPrev = m_initialState;
}

bool LaFrameEncoder::fetchRaw()
{
    if (m_rawEnded)
        return false;
    if (m_pendingPos > 0 && m_pendingPos * 2 >= m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingPos));
        m_pendingPos = 0;
    }
    const size_t n = m_cursor.nextBatch(m_batch.data(), m_batch.size(), ~uint64_t(0));
    if (n == 0) {
        m_rawEnded = true;
        return false;
    }
    m_pending.insert(m_pending.end(), m_batch.begin(), m_batch.begin() + std::ptrdiff_t(n));
    return true;
}

bool LaFrameEncoder::nextChange(sim::LevelChange &out)
{
    if (!m_glitchMask) {
        if (m_batchPos >= m_batchCount) {
            m_batchCount = m_cursor.nextBatch(m_batch.data(), m_batch.size(), ~uint64_t(0));
            m_batchPos = 0;
            if (m_batchCount == 0)
                return false;
        }
        out = m_batch[m_batchPos++];
        return true;
    }
    if (m_pendingPos >= m_pending.size() && !fetchRaw())
        return false;
    const sim::LevelChange h = m_pending[m_pendingPos];
    // Holds that ended before this change are over (the level came back).
    for (int c = 0; c < 16; ++c)
        if ((m_holdMask >> c & 1) && h.timePs >= m_holdUntil[c])
            m_holdMask = uint16_t(m_holdMask & ~(1u << c));
    uint16_t toggled = uint16_t((h.state ^ m_rawPrev) & m_glitchMask & ~m_holdMask);
    while (toggled) {
        const int c = __builtin_ctz(toggled);
        toggled = uint16_t(toggled & (toggled - 1));
        // The channel's next toggle, looked for up to the filter width ahead.
        const uint64_t limit = h.timePs + m_glitchWidthPs;
        const uint16_t bit = uint16_t(1u << c);
        size_t k = m_pendingPos + 1;
        for (;;) {
            if (k >= m_pending.size()) {
                if (!fetchRaw())
                    break;
                continue;
            }
            const sim::LevelChange &e = m_pending[k];
            if (e.timePs >= limit)
                break;
            if ((e.state ^ h.state) & bit) {
                // A pulse shorter than the width: the channel keeps its level.
                m_holdMask = uint16_t(m_holdMask | bit);
                m_holdLevel = uint16_t((m_holdLevel & ~bit) | (m_rawPrev & bit));
                m_holdUntil[c] = e.timePs;
                ++m_glitchesDropped;
                break;
            }
            ++k;
        }
    }
    m_rawPrev = h.state;
    ++m_pendingPos;
    out.timePs = h.timePs;
    out.state = uint16_t((h.state & ~m_holdMask) | (m_holdLevel & m_holdMask));
    return true;
}

bool LaFrameEncoder::pull()
{
    // Merges every change that falls into the same sample period.
    for (;;) {
        if (!m_haveNextRaw) {
            if (!nextChange(m_nextRaw))
                return false;
            m_haveNextRaw = true;
        }
        const uint64_t t = tickOf(m_nextRaw.timePs);
        if (m_haveNext && t != m_nextTick)
            return true;
        m_haveNext = true;
        m_nextTick = t;
        m_nextState = uint16_t(m_nextRaw.state & m_mask);
        m_haveNextRaw = false;
    }
}

size_t LaFrameEncoder::fill(uint8_t *out, size_t maxBytes, uint64_t untilTick)
{
    const int fb = m_layout.frameBytes();
    const uint64_t maxDelta = laLowMask(m_layout.deltaBits);
    const uint64_t maxExt = laLowMask(m_layout.extensionBits);
    size_t written = 0;
    auto room = [&] { return maxBytes - written >= size_t(fb); };
    if (!m_started) {
        if (!room())
            return 0;
        m_lastState = m_initialState;
        laWriteFrameWord(out, fb, laEncodeTransition(m_layout, m_lastState, 0));
        written += size_t(fb);
        m_started = true;
    }
    for (;;) {
        if (!m_haveNext && !pull())
            break;
        if (m_nextTick >= untilTick)
            break;
        if (m_nextState == m_lastState) {
            // Changes inside one sample period that end where they began: not seen.
            m_haveNext = false;
            continue;
        }
        uint64_t gap = m_nextTick - m_tick;
        while (gap > maxDelta) {
            if (!room())
                return written;
            const uint64_t e = std::min(gap, maxExt);
            laWriteFrameWord(out + written, fb, laEncodeExtension(m_layout, e));
            written += size_t(fb);
            m_tick += e;
            gap -= e;
        }
        if (!room())
            return written;
        laWriteFrameWord(out + written, fb, laEncodeTransition(m_layout, m_nextState, gap));
        written += size_t(fb);
        m_tick = m_nextTick;
        m_lastState = m_nextState;
        m_haveNext = false;
    }
    return written;
}

} // namespace simla
