#pragma once
// Generator files made from a logic-analyzer capture: a time range of the
// sample store turned into output vectors of one fixed period (the period of
// the generator's working frequency), for the pattern generator (".NTV", a
// text program of command words and data values) and the command-vector
// digital generator (".VRV", a text program of instructions and data bytes).
//
// The shared walk: each state between two stored transitions becomes a run of
// round(gap / period) vectors, gap measured from the output clock (which moves
// by whole vectors, so the rounding of one run is made good by the next); a
// transition that falls inside vectors already written only changes the state.
// The walk ends at the range end, at 95 % of the generator's memory depth (when
// one is set) or at a stop request, and the file is still completed with its
// trailer. A file is written through a temporary file that replaces the
// target at the end.

#include "la/store/WfmList.h"

#include <QAtomicInt>
#include <QString>
#include <QtGlobal>

#include <atomic>

namespace la::files {

// What to convert and how (the export wizard's choices).
struct GeneratorExportSettings {
    quint64 rangeStart = 0;         // ps
    quint64 rangeEnd = 0;           // ps
    quint64 workFrequency = 0;      // Hz
    double ratio = 1.0;             // 1.0 real time; sample rate / working frequency when slowed down
    qint32 channelCount = 0;        // exported channels (at most 64)
    qint32 memoryDepth = 0;         // the model's depth under "Device Limitation", else 0
    qint32 idleThresholdUs = -1;    // -1: idle conversion off
    quint8 repeatOutput = 0;
    quint8 timestamped = 0;
    quint8 remapFlag = 0;
    qint32 channelOffset = 0;
    qint32 deviceCode = 0;
};

// What was converted: the stored timestamps and indexes of the first and last
// converted transitions.
struct ConvertedRange {
    quint64 startTimestamp = 0;
    quint64 endTimestamp = 0;
    quint64 startIndex = 0;
    quint64 endIndex = 0;
};

struct GeneratorJob {
    std::atomic<double> *progress = nullptr;   // 0 .. 1, may be null
    const QAtomicInt *stop = nullptr;          // set by another thread to stop, may be null
    ConvertedRange *range = nullptr;           // filled, may be null
    QString *error = nullptr;                  // why nothing was written, may be null
};

// Vector period in picoseconds: 10^12 / workFrequency / ratio, truncated (0 when unusable).
quint64 generatorVectorPeriod(const GeneratorExportSettings &s);

// Writes the pattern-vector file. False (nothing written) for an empty store, no
// stored timestamp at or after the range start, an unusable frequency or ratio,
// or a file that cannot be written. The caller holds the store's read lock.
bool writePatternVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job);

// ",Data[7..0]:7..0,Data[15..8]:15..8" for n = 15 with ranges (",Data[7..0]" ... without):
// one field per started group of eight channels below n.
QString buildDataFieldList(int n, bool withRanges);

// Writes the command-vector file. False (nothing written) for an empty store, an
// unusable frequency or ratio, or a file that cannot be written. The caller
// holds the store's read lock.
bool writeCommandVectorFile(const QString &path, const WFM_LIST &store, const GeneratorExportSettings &settings,
                            const GeneratorJob &job);

} // namespace la::files
