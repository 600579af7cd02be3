#include "sim/la/ProtocolTrigEval.h"

#include "sim/core/LaTriggerLengths.h"

#include <algorithm>

namespace simla {

namespace {
const ProtoTrigMonitor kMonitors[] = {
    {101, 396, findSpiTrigger},
    {104, 336, findCanTrigger},
    {102, 388, findUartTrigger},
    {117, 388, findModbusTrigger},
    {0x11003E8, 260, findSentTrigger},
    {0x1100514, 536, findT1sTrigger},
    {112, 371, findProfibusTrigger},
    {124, 292, findUsbPdTrigger},
    {110, 269, findLinTrigger},
    {111, 269, findUsb11Trigger},
    {113, 50, findI2STrigger},
    {103, 184, findMdioTrigger},
    {122, 172, findDaliTrigger},
    {115, 316, findBisscTrigger},
};
} // namespace

std::vector<FrameEdge> transitionFrames(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout,
                                        uint64_t fromOffset, uint64_t *fromTick)
{
    std::vector<FrameEdge> out;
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
        out.push_back(FrameEdge{off, ticks, uint16_t(fr.state & 0xFFFF)});
    }
    if (!fromSeen && fromTick)
        *fromTick = ticks;
    return out;
}

ChannelLevels::ChannelLevels(const std::vector<FrameEdge> &frames, int channel)
{
    if (frames.empty() || channel < 0 || channel > 15)
        return;
    bool level = (frames.front().state >> channel) & 1;
    m_first = level;
    for (size_t i = 1; i < frames.size(); ++i) {
        const bool l = (frames[i].state >> channel) & 1;
        if (l != level) {
            level = l;
            m_ticks.push_back(frames[i].tick);
            m_levels.push_back(l);
            m_frames.push_back(i);
        }
    }
}

long ChannelLevels::changeAtOrBefore(uint64_t tick) const
{
    const auto it = std::upper_bound(m_ticks.begin(), m_ticks.end(), tick);
    return long(it - m_ticks.begin()) - 1;
}

bool ChannelLevels::levelAt(uint64_t tick) const
{
    const long i = changeAtOrBefore(tick);
    return i < 0 ? m_first : bool(m_levels[size_t(i)]);
}

uint64_t ChannelLevels::nextChangeAfter(uint64_t tick) const
{
    const auto it = std::upper_bound(m_ticks.begin(), m_ticks.end(), tick);
    return it == m_ticks.end() ? ~0ull : *it;
}

int maskChannel(const uint8_t *p)
{
    const unsigned m = unsigned(p[0]) | unsigned(p[1]) << 8;
    for (int c = 0; c < 16; ++c)
        if (m & (1u << c))
            return c;
    return -1;
}

const ProtoTrigMonitor *protoTrigMonitor(int32_t workMode)
{
    for (const ProtoTrigMonitor &m : kMonitors)
        if (m.workMode == workMode)
            return &m;
    return nullptr;
}

bool findProtocolTrigger(int32_t workMode, const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout,
                         uint64_t fromOffset, const std::vector<uint8_t> &trigger, uint64_t sampleRate,
                         ProtoTrigHit *hit, uint64_t *fromTick)
{
    const ProtoTrigMonitor *m = protoTrigMonitor(workMode);
    if (!m || !m->find || trigger.size() != m->bufferLength || !hit)
        return false;
    uint64_t from = 0;
    const std::vector<FrameEdge> frames = transitionFrames(buf, bytes, layout, fromOffset, &from);
    if (fromTick)
        *fromTick = from;
    if (!m->find(frames, from, trigger, sampleRate, hit))
        return false;
    return true;
}

} // namespace simla
