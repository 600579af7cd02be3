#include "la/trigger/TrigObjValues.h"

#include "la/trigger/TimingClock.h"

#include <cmath>

namespace {
const quint64 kScale[4] = {1ull, 1000ull, 1000000ull, 1000000000ull};
}

QString timerUnitName(int unit)
{
    static const char* const kNames[4] = {"ns", "us", "ms", "S"};
    return QString::fromLatin1(kNames[qBound(0, unit, 3)]);
}

int timerUnitOf(quint64 ns)
{
    if (ns == 0)
        return 0;
    for (int k = 3; k > 0; --k) {
        if (ns % kScale[k] == 0)
            return k;
    }
    return 0;
}

QString timerValueText(quint64 ns, int unit)
{
    unit = qBound(0, unit, 3);
    if (unit == 0)
        return QString::number(ns);
    return QString::number(double(ns) / double(kScale[unit]), 'f', 3 * unit);
}

TimerParse parseTimerValue(const QString& text, int unit, quint64 maxNs, quint64* ns)
{
    unit = qBound(0, unit, 3);
    const QString t = text.trimmed();
    long double value = 0;
    bool ok = false;
    if (unit == 0) {
        const qlonglong v = t.toLongLong(&ok, 10);
        if (!ok) {
            // A whole number too large for 64 bits still reads as "too large".
            bool big = false;
            const double d = t.toDouble(&big);
            if (!big || t.contains(QLatin1Char('.')) || d < 0)
                return TimerParse::Invalid;
            value = (long double)d;
        } else {
            value = (long double)v;
        }
    } else {
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return TimerParse::Invalid;
        value = (long double)d * (long double)kScale[unit];
    }
    if (value < 0)
        return TimerParse::Invalid;
    if (value > (long double)maxNs) {
        *ns = maxNs;
        return TimerParse::Limited;
    }
    *ns = quint64(value);
    return TimerParse::Ok;
}

quint64 timerMaxNs(quint64 sampleRate)
{
    const quint64 tick = 1000000000ull / TimingClockOf(sampleRate);
    const quint64 byTicks = tick > 0 && kTimerTickMask <= ~quint64(0) / tick ? kTimerTickMask * tick : ~quint64(0);
    return qMin(byTicks, kTimerEditorMaxNs);
}

QString formatTick(double tickNs)
{
    const double rounded = std::floor(tickNs * 100.0 + 0.5) / 100.0;
    return QString::number(rounded, 'g', 15);
}
