#include "ethernet/media/MediaTimeText.h"

namespace {

QString two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

QString formatClockTime(qint64 ms)
{
    const qint64 h = ms / 3600000;
    const qint64 m = (ms / 1000 - h * 3600) / 60;
    const qint64 s = ms / 1000 - (ms / 60000) * 60;
    if (h <= 0)
        return QStringLiteral("%1:%2").arg(m).arg(two(s));
    return QStringLiteral("%1:%2:%3").arg(h).arg(two(m), two(s));
}

QString formatPlayheadTime(qint64 ms)
{
    const qint64 h = ms / 3600000;
    const qint64 m = (ms / 100 - h * 36000) / 600;
    const qint64 s = (ms / 100 - (ms / 60000) * 600) / 10;
    const qint64 tenths = ms / 100 - (ms / 1000) * 10;
    if (h <= 0)
        return QStringLiteral("%1:%2.%3").arg(m).arg(two(s)).arg(tenths);
    return QStringLiteral("%1:%2:%3.%4").arg(h).arg(two(m), two(s)).arg(tenths);
}

QString formatTickLabel(qint64 ms, qint64 interval)
{
    if (interval >= 1000)
        return QStringLiteral("%1:%2").arg(ms / 60000).arg(two(ms / 1000 - (ms / 60000) * 60));
    return QStringLiteral("%1s").arg(double(ms) / 1000.0, 0, 'f', interval < 100 ? 2 : 1);
}
