#include "ethernet/media/MediaWaveformSummary.h"

#include <algorithm>

namespace {

constexpr int kShift = 4;   // 16 blocks of one level make one of the next

} // namespace

void MediaWaveformSummary::clear()
{
    m_trace = nullptr;
    m_levels.clear();
}

void MediaWaveformSummary::build(const std::vector<qint16> *trace)
{
    clear();
    m_trace = trace;
    if (!trace)
        return;
    const qint64 n = qint64(trace->size());
    // Level 0 from the samples.
    if (n >= 16) {
        std::vector<Span> level(size_t(n >> kShift));
        const qint16 *s = trace->data();
        for (size_t b = 0; b < level.size(); ++b, s += 16) {
            qint16 lo = s[0], hi = s[0];
            for (int i = 1; i < 16; ++i) {
                lo = std::min(lo, s[i]);
                hi = std::max(hi, s[i]);
            }
            level[b] = Span{lo, hi};
        }
        m_levels.push_back(std::move(level));
    }
    while (!m_levels.empty() && m_levels.back().size() >= 16) {
        const std::vector<Span> &below = m_levels.back();
        std::vector<Span> level(below.size() >> kShift);
        for (size_t b = 0; b < level.size(); ++b) {
            Span s = below[b * 16];
            for (int i = 1; i < 16; ++i) {
                s.minimum = std::min(s.minimum, below[b * 16 + size_t(i)].minimum);
                s.maximum = std::max(s.maximum, below[b * 16 + size_t(i)].maximum);
            }
            level[b] = s;
        }
        m_levels.push_back(std::move(level));
    }
}

bool MediaWaveformSummary::rangeMinMax(qint64 first, qint64 end, qint16 &minimum, qint16 &maximum) const
{
    if (!m_trace)
        return false;
    first = std::max<qint64>(first, 0);
    end = std::min<qint64>(end, qint64(m_trace->size()));
    if (first >= end)
        return false;
    qint16 lo = 32767, hi = -32768;
    const qint16 *s = m_trace->data();
    qint64 i = first;
    while (i < end) {
        // The largest block that starts at i and fits in the range.
        int level = -1;
        for (int k = 0; k < int(m_levels.size()); ++k) {
            const int shift = kShift * (k + 1);
            const qint64 size = qint64(1) << shift;
            if ((i & (size - 1)) != 0 || i + size > end || (i >> shift) >= qint64(m_levels[size_t(k)].size()))
                break;
            level = k;
        }
        if (level < 0) {
            // Samples up to the next 16-boundary (or the end).
            const qint64 stop = std::min(end, (i | 15) + 1);
            for (; i < stop; ++i) {
                lo = std::min(lo, s[i]);
                hi = std::max(hi, s[i]);
            }
            continue;
        }
        const Span &b = m_levels[size_t(level)][size_t(i >> (kShift * (level + 1)))];
        lo = std::min(lo, b.minimum);
        hi = std::max(hi, b.maximum);
        i += qint64(1) << (kShift * (level + 1));
    }
    minimum = lo;
    maximum = hi;
    return true;
}
