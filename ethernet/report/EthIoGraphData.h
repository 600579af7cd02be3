#pragma once
// The I/O graph's numbers: the analysed packets (all of them, not only those
// the packet filter shows) put into equal intervals from the first packet,
// one value per interval (packets, bytes or bits) and the count of packets
// with a warning or an error per interval; and the axis step of the plot.
//
// Interval indexes are whole-picosecond divisions of the time since the
// first packet, so a packet exactly on a boundary starts the next interval.
// Pure; any thread.

#include "ethernet/report/EthAnalysisResult.h"

#include <QString>
#include <QVector>

enum class EthIoUnit { Packets = 0, Bytes = 1, Bits = 2 };

struct EthIoSeries {
    QVector<double> values;
    QVector<int> issues;
    double intervalSeconds = 1.0;
    QString axisLabel;
};

constexpr int kEthIoMaxIntervals = 100000;

// The interval in picoseconds (truncated; 1 for an interval below 1 ps).
quint64 ethIoIntervalPs(double seconds);
// One packet's value in the unit.
double ethIoValue(const EthPacketSummary &s, EthIoUnit unit);
// The unit's axis text: "Packets", "Bytes" or "Bits".
QString ethIoUnitText(EthIoUnit unit);
// The series of the result (empty values without packets); at most
// kEthIoMaxIntervals intervals, the last holding every later packet.
EthIoSeries ethIoSeries(const EthAnalysisResult &result, double intervalSeconds, EthIoUnit unit,
                        const QString &intervalText);
// The report row of the first packet (in summary order) at or after the
// start of the interval; 0 when there is none.
int ethIoFirstRowOfInterval(const EthAnalysisResult &result, int interval, double intervalSeconds);
// The step of an axis over `range` in about `steps` steps: 1, 2 or 5 times
// a power of ten (1 for a range of 0 or less).
double niceAxisStep(double range, int steps);
