#include "ethernet/report/EthIoGraphData.h"

#include <cmath>

quint64 ethIoIntervalPs(double seconds)
{
    const double ps = seconds * 1e12;
    if (!(ps >= 1.0))
        return 1;
    if (ps >= 1.8e19)
        return quint64(1.8e19);
    return quint64(ps);
}

double ethIoValue(const EthPacketSummary &s, EthIoUnit unit)
{
    switch (unit) {
    case EthIoUnit::Bytes:
        return double(s.length);
    case EthIoUnit::Bits:
        return double(s.length) * 8.0;
    case EthIoUnit::Packets:
    default:
        return 1.0;
    }
}

QString ethIoUnitText(EthIoUnit unit)
{
    switch (unit) {
    case EthIoUnit::Bytes:
        return QStringLiteral("Bytes");
    case EthIoUnit::Bits:
        return QStringLiteral("Bits");
    case EthIoUnit::Packets:
    default:
        return QStringLiteral("Packets");
    }
}

EthIoSeries ethIoSeries(const EthAnalysisResult &r, double intervalSeconds, EthIoUnit unit,
                        const QString &intervalText)
{
    EthIoSeries out;
    out.intervalSeconds = intervalSeconds > 0 ? intervalSeconds : 1.0;
    out.axisLabel = ethIoUnitText(unit) + QStringLiteral(" / ") + intervalText;
    if (r.summaries.isEmpty())
        return out;
    const quint64 divisor = ethIoIntervalPs(intervalSeconds);
    const quint64 span = r.lastTime - r.firstTime;
    const quint64 count = span / divisor + 1;
    const int n = count > quint64(kEthIoMaxIntervals) ? kEthIoMaxIntervals : int(count);
    out.values.fill(0.0, n);
    out.issues.fill(0, n);
    double *values = out.values.data();
    int *issues = out.issues.data();
    for (const EthPacketSummary &s : r.summaries) {
        quint64 i = (s.timePs - r.firstTime) / divisor;
        if (i > quint64(n - 1))
            i = quint64(n - 1);
        values[i] += ethIoValue(s, unit);
        if (s.severity >= 2)
            issues[i] += 1;
    }
    return out;
}

int ethIoFirstRowOfInterval(const EthAnalysisResult &r, int interval, double intervalSeconds)
{
    if (interval < 0)
        return 0;
    const quint64 start = r.firstTime + quint64(double(interval) * intervalSeconds * 1e12);
    for (const EthPacketSummary &s : r.summaries) {
        if (s.timePs >= start)
            return int(s.row);
    }
    return 0;
}

double niceAxisStep(double range, int steps)
{
    if (range <= 0 || steps <= 0)
        return 1.0;
    const double raw = range / steps;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / p;
    if (m <= 1)
        return p;
    if (m <= 2)
        return 2 * p;
    if (m <= 5)
        return 5 * p;
    return 10 * p;
}
