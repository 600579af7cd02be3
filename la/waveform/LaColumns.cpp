#include "la/waveform/LaColumns.h"

#include "la/store/WfmList.h"
#include "la/store/LaSummaryLevels.h"

#include <algorithm>
#include <cstring>

quint64 laBusValue(const quint8 *sample, int bytes, const qint32 *channels, int n)
{
    quint64 v = 0;
    for (int i = 0; i < n && i < 64; ++i)
        v |= quint64(laSampleBit(sample, bytes, channels[i])) << i;
    return v;
}

void laChannelMask(const qint32 *channels, int n, int bytes, quint8 *mask)
{
    std::memset(mask, 0, size_t(bytes));
    for (int i = 0; i < n; ++i) {
        const int c = channels[i];
        if (c >= 0 && c < bytes * 8)
            mask[c >> 3] |= quint8(1u << (c & 7));
    }
}

void LaColumnData::compute(const WFM_LIST &store, const LaSummaryLevels &levels, const std::vector<qint64> &map)
{
    const qint64 count = store.count();
    m_bytes = store.u16SampleBytes;
    m_columns = map.size() > 1 && count > 0 ? int(map.size()) - 1 : 0;
    m_drawn = 0;
    const size_t sz = size_t(m_columns) * size_t(m_bytes);
    m_start.resize(sz);
    m_end.resize(sz);
    m_or.resize(sz);
    m_and.resize(sz);
    for (int x = 0; x < m_columns; ++x) {
        const qint64 first = qBound<qint64>(0, map[size_t(x)], count - 1);
        const qint64 next = qBound<qint64>(first, map[size_t(x) + 1], count);
        quint8 *s = &m_start[size_t(x) * m_bytes];
        quint8 *e = &m_end[size_t(x) * m_bytes];
        store.readSample(first, s);
        if (next - 1 > first)
            store.readSample(next - 1, e);
        else
            std::memcpy(e, s, size_t(m_bytes));
        levels.rangeMasks(store, first, std::max(next, first + 1), &m_or[size_t(x) * m_bytes],
                          &m_and[size_t(x) * m_bytes]);
        m_drawn = x + 1;
        if (map[size_t(x) + 1] >= count - 1)
            break;   // this column reaches the last stored sample
    }
}

LaLevelColumn LaColumnData::level(int x, int c) const
{
    LaLevelColumn r;
    if (c < 0 || c >= m_bytes * 8)
        return r;
    const int byte = c >> 3;
    const quint8 bit = quint8(1u << (c & 7));
    const size_t at = size_t(x) * m_bytes + size_t(byte);
    r.start = (m_start[at] & bit) ? 1 : 0;
    r.end = (m_end[at] & bit) ? 1 : 0;
    r.dense = ((m_or[at] ^ m_and[at]) & bit) != 0;
    return r;
}

void LaColumnData::channelColumns(int channel, std::vector<LaLevelColumn> &out) const
{
    out.resize(static_cast<size_t>(m_drawn));
    if (channel < 0 || channel >= m_bytes * 8) {
        std::fill(out.begin(), out.end(), LaLevelColumn());
        return;
    }
    // One byte of every column's four masks, read in a straight walk.
    const size_t stride = size_t(m_bytes);
    const size_t byte = size_t(channel >> 3);
    const quint8 bit = quint8(1u << (channel & 7));
    const quint8 *s = m_start.data() + byte, *e = m_end.data() + byte;
    const quint8 *o = m_or.data() + byte, *a = m_and.data() + byte;
    LaLevelColumn *dst = out.data();
    for (int x = 0; x < m_drawn; ++x, s += stride, e += stride, o += stride, a += stride) {
        dst[x].start = (*s & bit) ? 1 : 0;
        dst[x].end = (*e & bit) ? 1 : 0;
        dst[x].dense = ((*o ^ *a) & bit) != 0;
    }
}

namespace {
// The channels of a bus lie next to each other in the sample (channel i is
// first + i, all inside the width, at most 57 of them): the value is one
// shifted word of the sample instead of a gather of bits.
bool contiguousBus(const qint32 *channels, int n, int bytes, int *first)
{
    if (n <= 0 || n > 57 || channels[0] < 0)
        return false;
    for (int i = 1; i < n; ++i)
        if (channels[i] != channels[0] + i)
            return false;
    if (channels[0] + n > bytes * 8)
        return false;
    *first = channels[0];
    return true;
}

quint64 contiguousValue(const quint8 *sample, int bytes, int first, int n)
{
    const int from = first >> 3;
    const int to = qMin(bytes, from + 8);
    quint64 word = 0;
    for (int k = from; k < to; ++k)
        word |= quint64(sample[k]) << (8 * (k - from));
    return (word >> (first & 7)) & ((quint64(1) << n) - 1);
}
} // namespace

void LaColumnData::busColumns(const qint32 *channels, int n, std::vector<LaBusColumn> &out) const
{
    out.resize(static_cast<size_t>(m_drawn));
    std::vector<quint8> mask(static_cast<size_t>(m_bytes));
    laChannelMask(channels, n, m_bytes, mask.data());
    int first = 0;
    const bool contiguous = contiguousBus(channels, n, m_bytes, &first);
    for (int x = 0; x < m_drawn; ++x) {
        LaBusColumn &c = out[size_t(x)];
        if (contiguous) {
            c.start = contiguousValue(startBytes(x), m_bytes, first, n);
            c.end = contiguousValue(endBytes(x), m_bytes, first, n);
        } else {
            c.start = laBusValue(startBytes(x), m_bytes, channels, n);
            c.end = laBusValue(endBytes(x), m_bytes, channels, n);
        }
        const quint8 *o = orBytes(x), *a = andBytes(x);
        bool dense = false;
        for (int b = 0; b < m_bytes && !dense; ++b)
            dense = ((o[b] ^ a[b]) & mask[size_t(b)]) != 0;
        c.dense = dense;
    }
}
