#pragma once
// What each pixel column of the waveform rectangle shows, computed once per
// frame for all rows from the pixel map (LaTimeScale) and the summary levels
// (LaSummaryLevels): per column the sample bytes in effect at its left edge,
// the bytes of its last sample and the OR / AND of all its samples. Row
// painters derive their columns from that: a channel's levels (start, end,
// "both levels" when it changes inside the column, which also shows a
// one-sample glitch at any zoom), a bus's values and its change marks.
//
// Cost: one range query per column (O(width x levels)), independent of the
// capture length. Thread contract: compute() reads the store and the summary;
// the caller holds the store's read lock. The result is plain data.

#include <QtGlobal>

#include <vector>

struct WFM_LIST;
class LaSummaryLevels;

// One column of a channel row.
struct LaLevelColumn {
    quint8 start = 0;    // level of the sample in effect at the column's left edge
    quint8 end = 0;      // level of the column's last sample (= start without own samples)
    bool dense = false;  // the level changes inside the column (draw both levels)
};

// One column of a bus row.
struct LaBusColumn {
    quint64 start = 0;   // bus value (bit i = level of the i-th listed channel)
    quint64 end = 0;
    bool dense = false;  // the value changes inside the column
};

class LaColumnData {
public:
    // Computes the columns of `map` (LaTimeScale::pixelMap(): width + 1 entries).
    // An empty map or store gives no columns.
    void compute(const WFM_LIST &store, const LaSummaryLevels &levels, const std::vector<qint64> &map);

    int columns() const { return m_columns; }
    // Columns to draw: stops after the column whose map[x + 1] is the last stored
    // sample (no line past the end of the data).
    int drawnColumns() const { return m_drawn; }
    int bytesPerSample() const { return m_bytes; }
    const quint8 *startBytes(int x) const { return &m_start[size_t(x) * m_bytes]; }
    const quint8 *endBytes(int x) const { return &m_end[size_t(x) * m_bytes]; }
    const quint8 *orBytes(int x) const { return &m_or[size_t(x) * m_bytes]; }
    const quint8 *andBytes(int x) const { return &m_and[size_t(x) * m_bytes]; }

    // Channel c of column x (a channel outside the sample width reads as low).
    LaLevelColumn level(int x, int channel) const;
    // All columns of one channel (drawnColumns() entries).
    void channelColumns(int channel, std::vector<LaLevelColumn> &out) const;
    // All columns of a bus (channel i of `channels` is bit i of the value;
    // at most 64 channels, channels outside the sample width read as 0).
    void busColumns(const qint32 *channels, int n, std::vector<LaBusColumn> &out) const;

private:
    int m_columns = 0, m_drawn = 0, m_bytes = 0;
    std::vector<quint8> m_start, m_end, m_or, m_and;
};

// Bus value of raw sample bytes: bit i = bit channels[i] of the sample.
quint64 laBusValue(const quint8 *sample, int bytes, const qint32 *channels, int n);
// Byte mask of the listed channels over `bytes` bytes (channels outside are ignored).
void laChannelMask(const qint32 *channels, int n, int bytes, quint8 *mask);
// Level of channel c in raw sample bytes (0 outside the width).
inline int laSampleBit(const quint8 *sample, int bytes, int c)
{
    return (c >= 0 && c < bytes * 8) ? (sample[c >> 3] >> (c & 7)) & 1 : 0;
}
