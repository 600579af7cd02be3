#pragma once
// Minimum and maximum of any range of a 16-bit trace in time that depends on
// the number of levels, not on the range's length: the trace itself and
// levels of blocks of 16, 256, 4096 ... samples, each block holding the
// minimum and maximum of its samples. A waveform drawn one column at a time
// asks one range per column, so a whole 10-minute stream drawn at any zoom
// costs the same as a short one.
//
// The summary refers to the trace it was built from, which must stay
// unchanged while the summary is used. Reads from any thread once built.

#include <QtGlobal>

#include <vector>

class MediaWaveformSummary
{
public:
    void build(const std::vector<qint16> *trace);
    void clear();
    // Smallest and largest sample in [first, end); false for an empty range.
    bool rangeMinMax(qint64 first, qint64 end, qint16 &minimum, qint16 &maximum) const;

private:
    struct Span {
        qint16 minimum;
        qint16 maximum;
    };
    const std::vector<qint16> *m_trace = nullptr;
    std::vector<std::vector<Span>> m_levels;   // level k: blocks of 16^(k+1) samples
};
