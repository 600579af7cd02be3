#include "la/waveform/LaTimeScale.h"

#include "la/store/WfmList.h"
#include "la/store/LaSummaryLevels.h"

#include <algorithm>
#include <cmath>

namespace LaTime {

const quint64 kTable[kTableSize] = {
    1ull, 2ull, 5ull,
    10ull, 20ull, 50ull,
    100ull, 200ull, 500ull,
    1000ull, 2000ull, 5000ull,
    10000ull, 20000ull, 50000ull,
    100000ull, 200000ull, 500000ull,
    1000000ull, 2000000ull, 5000000ull,
    10000000ull, 20000000ull, 50000000ull,
    100000000ull, 200000000ull, 500000000ull,
    1000000000ull, 2000000000ull, 5000000000ull,
    10000000000ull, 20000000000ull, 50000000000ull,
    100000000000ull, 200000000000ull, 500000000000ull,
    1000000000000ull, 2000000000000ull, 5000000000000ull,
    10000000000000ull, 20000000000000ull, 50000000000000ull,
    100000000000000ull, 200000000000000ull, 500000000000000ull,
    1000000000000000ull, 2000000000000000ull, 5000000000000000ull,
    10000000000000000ull, 20000000000000000ull, 50000000000000000ull,
    0ull,
};

namespace {
// Picoseconds of the unit a time text uses: seconds from 10^15 ps on, else the
// largest power of 1,000 not above the value.
quint64 unitOf(quint64 v)
{
    if (v >= 1000000000000000ull)
        return 1000000000000ull;
    quint64 unitPs = 1;
    while (v / unitPs >= 1000)
        unitPs *= 1000;
    return unitPs;
}
} // namespace

QString formatTime(quint64 v, bool noSecondsUnit, bool truncate, bool noUnit)
{
    QString unit;
    if (v >= 1000000000000ull)
        unit = QStringLiteral(" ");
    else if (v >= 1000000000ull)
        unit = QStringLiteral(" m");
    else if (v >= 1000000ull)
        unit = QStringLiteral(" u");
    else if (v >= 1000ull)
        unit = QStringLiteral(" n");
    else
        unit = QStringLiteral(" p");
    if (!noSecondsUnit)
        unit += QLatin1Char('s');
    if (noUnit)
        unit.clear();
    // The number in whole units and hundredths, in integer arithmetic: a
    // division in floating point reads 1.2 ms as 1.1999... and truncates it
    // to 1.19 ms.
    const quint64 unitPs = unitOf(v);
    quint64 g = v / unitPs;
    const quint64 rest = v % unitPs;
    quint64 h = quint64(((unsigned __int128)rest * 100 + (truncate ? 0 : unitPs / 2)) / unitPs);
    if (h >= 100) {
        ++g;
        h = 0;
    }
    if (v >= 1000000000000000ull || h == 0)
        return QString::number(g) + unit;
    if (h < 10)
        return QStringLiteral("%1.0%2").arg(g).arg(h) + unit;
    if (h % 10)
        return QStringLiteral("%1.%2").arg(g).arg(h) + unit;
    return QStringLiteral("%1.%2").arg(g).arg(h / 10) + unit;
}

QString formatRulerTime(quint64 v, quint64 step)
{
    const quint64 unitPs = unitOf(v);
    if (step == 0 || unitPs / 100 <= step)
        return formatTime(v, false, true);
    int decimals = 2;
    quint64 resolution = unitPs / 100;
    while (resolution > step && resolution >= 10) {
        resolution /= 10;
        ++decimals;
    }
    const QString text = formatTime(v, false, true);
    const int unitAt = text.indexOf(QLatin1Char(' '));
    QString digits = QString::number((v % unitPs) / resolution).rightJustified(decimals, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString whole = QString::number(v / unitPs);
    return (digits.isEmpty() ? whole : whole + QLatin1Char('.') + digits) + text.mid(unitAt);
}

qint64 lowerBound(const WFM_LIST &store, qint64 lo, qint64 hi, quint64 t)
{
    return store.lowerBound(lo, hi, t);
}

qint64 sampleAt(const WFM_LIST &store, quint64 t)
{
    const qint64 n = store.count();
    if (n <= 0)
        return 0;
    qint64 i = lowerBound(store, 0, n - 1, t);
    if (i > 0 && store.timeAt(i) > t)
        --i;
    return i;
}

ExportRange exportRange(const WFM_LIST &store, quint64 from, quint64 to, quint64 viewStart)
{
    ExportRange r;
    const qint64 n = store.count();
    if (n == 0) {
        r.startTime = viewStart;
        return r;
    }
    if (from == 0)
        from = store.timeAt(0);
    if (to == 0)
        to = store.timeAt(n - 1);
    r.startTime = from;
    r.first = lowerBound(store, 0, n - 1, from);
    r.last = lowerBound(store, 0, n - 1, to);
    if (r.first > 0)
        --r.first;   // the sample in effect at `from` is included
    if (r.last < r.first)
        r.last = r.first;
    r.count = r.last - r.first + 1;
    return r;
}

} // namespace LaTime

using namespace LaTime;

LaTimeScale::LaTimeScale()
{
    m_span = spanForIndex(m_index);
}

void LaTimeScale::setWaveformRect(int left, int right)
{
    if (right < left - 1)
        right = left - 1;   // negative widths read as zero
    if (left == m_left && right == m_right)
        return;
    const bool widthChanged = (right - left) != (m_right - m_left);
    m_left = left;
    m_right = right;
    if (widthChanged) {
        m_span = spanForIndex(m_index);
        if (m_maxIndex > 0 && m_maxIndex < 51)
            m_maxIndex = -1;   // recomputed on the next zoom
    }
    m_force = true;
}

void LaTimeScale::setViewStart(quint64 t)
{
    if (t != m_requestedStart)
        m_force = true;
    m_requestedStart = t;
}

void LaTimeScale::setSpan(quint64 span)
{
    if (span != m_span)
        m_force = true;
    m_span = span;
}

quint64 LaTimeScale::spanForIndex(int index) const
{
    index = qBound(0, index, kTableSize - 1);
    const double divisions = double(std::max(width(), 0)) / double(kPixelsPerDivision);
    return quint64(divisions * double(kTable[index]) + 0.5);
}

quint64 LaTimeScale::rezoomStart(quint64 newSpan) const
{
    const quint64 c = m_requestedStart + m_span / 2;
    const quint64 h = newSpan / 2;
    if (newSpan > m_dataEnd)
        return 0;
    if (c < h)
        return 0;
    if (c > m_dataEnd)
        return m_dataEnd - h;
    return c - h;
}

void LaTimeScale::computeMaxZoomIndex(const WFM_LIST *store, bool locked)
{
    if (width() - 1 < 0) {
        m_maxIndex = -1;
        return;
    }
    if (locked || !store || store->count() == 0) {
        m_maxIndex = 0;
        return;
    }
    const double e = double(store->timeAt(store->count() - 1));
    const double d = double(width()) / double(kPixelsPerDivision);
    int k = 2;
    double span = d * 5.0;
    while (span < e) {
        if (k > 50)
            break;
        ++k;
        span = double(kTable[k]) * d;
    }
    m_maxIndex = k + 1;
}

bool LaTimeScale::setTimeDivision(quint64 wanted, quint64 maxSampleRateHz, const WFM_LIST *store, bool locked)
{
    const quint64 rate = maxSampleRateHz ? maxSampleRateHz : 200000000ull;
    const quint64 period = 1000000000000ull / rate;
    int index = m_index;
    for (int i = 0; i < 51; ++i) {
        if (kTable[i] >= wanted) {
            index = i;
            break;
        }
    }
    if (index == m_index)
        return true;
    if (index >= 50)
        return false;
    if (m_maxIndex < 0)
        computeMaxZoomIndex(store, locked);
    if (m_maxIndex != 0 && index >= m_maxIndex)
        return false;
    if (kTable[index] <= period / 100)
        return false;
    m_index = index;
    const quint64 span = spanForIndex(index);
    m_requestedStart = rezoomStart(span);
    m_span = span;
    m_force = true;
    return true;
}

bool LaTimeScale::zoomSteps(int n, quint64 maxSampleRateHz, const WFM_LIST *store, bool locked)
{
    const int target = qBound(0, m_index + n, 49);
    if (target == m_index)
        return false;
    return setTimeDivision(kTable[target], maxSampleRateHz, store, locked);
}

bool LaTimeScale::saveViewState(int flags)
{
    if (flags & 1)
        m_savedIndex = m_index;
    if (flags & 2)
        m_savedStart = qint64(m_requestedStart);
    return true;
}

bool LaTimeScale::restoreViewState(int flags)
{
    if (flags & 1) {
        if (m_savedIndex < 0)
            return false;
        m_index = m_savedIndex;
        const quint64 span = spanForIndex(m_index);
        m_requestedStart = rezoomStart(span);
        m_span = span;
        m_force = true;
    }
    if (flags & 2) {
        if (m_savedStart < 0)
            return false;
        m_requestedStart = quint64(m_savedStart);
        m_force = true;
    }
    return true;
}

int LaTimeScale::timestampToX(quint64 t) const
{
    const int W = width();
    if (W <= 0 || m_span == 0)
        return m_left;
    double x;
    if (t < m_requestedStart)
        x = double(m_left) - double(m_requestedStart - t) / double(m_span) * W;
    else
        x = double(m_left) + double(t - m_requestedStart) / double(m_span) * W;
    const double lo = double(m_left) - 2.0 * W, hi = double(m_right) + 2.0 * W;
    return int(std::max(lo, std::min(hi, x)));
}

quint64 LaTimeScale::xToTimestamp(int x) const
{
    const int W = width();
    if (W <= 0)
        return m_requestedStart;
    if (x < m_left) {
        const double back = double(m_left - x) / W * double(m_span);
        return back >= double(m_requestedStart) ? 0 : m_requestedStart - quint64(back);
    }
    return m_requestedStart + quint64(double(x - m_left) / W * double(m_span));
}

double LaTimeScale::psPerPixel() const
{
    const int W = width();
    return W > 0 ? double(m_span) / W : 0.0;
}

bool LaTimeScale::update(const WFM_LIST &store, const LaSummaryLevels *levels)
{
    auto lowerBound = [&](qint64 lo, qint64 hi, quint64 t) {
        return levels ? levels->lowerBound(store, lo, hi, t) : LaTime::lowerBound(store, lo, hi, t);
    };
    const qint64 n = store.count();
    const quint64 first = n ? store.timeAt(0) : 0;
    const quint64 last = n ? store.timeAt(n - 1) : ~quint64(0);
    if (m_requestedStart < first)
        m_requestedStart = first;
    if (last < m_requestedStart)
        m_requestedStart = (first + m_span < last) ? last - m_span : first;
    if (m_requestedStart != m_renderedStart)
        m_force = true;
    m_dataEnd = n ? last : 0;
    if (n != m_mapCount)
        m_force = true;
    bool rebuild = false;
    if (n > 0) {
        if (m_requestedStart != m_lastStart || m_span != m_lastSpan || m_force || m_firstVisible >= n
            || m_lastVisible >= n) {
            m_firstVisible = lowerBound(0, n - 1, m_requestedStart);
            m_lastVisible = lowerBound(0, n - 1, m_requestedStart + m_span);
            if (store.timeAt(m_firstVisible) != m_requestedStart && m_firstVisible > 0)
                --m_firstVisible;
            m_renderedStart = m_requestedStart;
            rebuild = true;
        }
    } else {
        m_firstVisible = m_lastVisible = 0;
    }
    const int W = width();
    if (n == 0 || W < 1 || W > kMaxMapWidth) {
        m_map.clear();
        m_mapCount = n;
    } else if (rebuild || m_force || int(m_map.size()) != W + 1 || m_mapCount != n) {
        m_map.resize(size_t(W) + 1);
        qint64 prev = m_firstVisible;
        for (int i = 0; i < W; ++i) {
            const quint64 t = m_requestedStart
                + quint64((unsigned __int128)(m_span) * unsigned(i) / unsigned(W));
            qint64 k;
            if (t < m_dataEnd) {
                k = lowerBound(std::min(prev, m_lastVisible), m_lastVisible, t);
                if (k > 0 && store.timeAt(k) != t)
                    --k;
            } else {
                k = n - 1;
            }
            m_map[size_t(i)] = k;
            prev = k;
        }
        m_map[size_t(W)] = n;
        m_mapCount = n;
    }
    const bool wasForced = m_force;
    m_force = false;
    m_lastStart = m_requestedStart;
    m_lastSpan = m_span;
    return wasForced;
}

quint64 LaTimeScale::ensureVisible(quint64 t, quint64 firstSampleTime, bool emptyStore)
{
    if (t < m_requestedStart || t > m_requestedStart + m_span) {
        const quint64 half = m_span / 2;
        quint64 start = t >= half ? t - half : 0;
        if (m_dataEnd < m_span || t < half)
            start = emptyStore ? 0 : firstSampleTime;
        else if (m_dataEnd < t)
            start = m_dataEnd - half;
        setViewStart(start);
    }
    if (!emptyStore && t < firstSampleTime)
        t = firstSampleTime;
    m_centreOn = true;
    m_centreTime = t;
    return t;
}

void LaTimeScale::centreOn(quint64 pos, bool emptyStore)
{
    const quint64 half = m_span / 2;
    quint64 start;
    if (emptyStore || pos < half)
        start = 0;
    else if (m_dataEnd < pos + half)
        start = m_dataEnd >= half ? m_dataEnd - half : 0;
    else
        start = pos - half;
    setViewStart(start);
}

LaHScroll LaTimeScale::hScroll(const WFM_LIST &store) const
{
    LaHScroll r;
    const qint64 n = store.count();
    if (n == 0 || m_span == 0)
        return r;
    const quint64 f = store.timeAt(0), l = store.timeAt(n - 1);
    const quint64 D = m_dataEnd > f ? m_dataEnd - f : 0;
    const quint64 m = std::min<quint64>(D / m_span, 1000000);
    qint64 pos = 0;
    if (f < m_dataEnd && m_requestedStart >= f)
        pos = qint64(double(m_requestedStart - f) / double(D) * double(m) + 0.5);
    if (m_requestedStart != 0 && pos == 0)
        pos = 1;
    if (m_requestedStart + m_span >= l)
        pos = qint64(m);
    r.maximum = int(m);
    r.position = int(std::min<qint64>(pos, qint64(m)));
    r.enabled = m > 0;
    return r;
}

quint64 LaTimeScale::startForScrollPosition(const WFM_LIST &store, int position) const
{
    const qint64 n = store.count();
    if (n == 0 || m_span == 0)
        return m_requestedStart;
    const quint64 f = store.timeAt(0);
    const quint64 D = m_dataEnd > f ? m_dataEnd - f : 0;
    const quint64 m = std::min<quint64>(D / m_span, 1000000);
    if (m == 0)
        return f;
    position = qBound(0, position, int(m));
    if (quint64(position) >= m)
        return m_dataEnd >= m_span ? std::max(f, m_dataEnd - m_span) : f;
    return f + quint64(double(D) * double(position) / double(m));
}
