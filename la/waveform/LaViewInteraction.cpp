#include "la/waveform/LaViewInteraction.h"

#include "la/store/WfmList.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace LaView {

namespace {

quint64 roundSpan(const LaTimeScale &s, int index)
{
    return s.spanForIndex(index);
}

// A start limited so that the view centre never passes the data end.
quint64 limitStart(quint64 start, quint64 span, quint64 dataEnd, quint64 first)
{
    const quint64 half = span / 2;
    if (dataEnd < half)
        return first;
    return std::min(start, dataEnd - half);
}

} // namespace

quint64 samplePeriodPs(quint64 rateHz)
{
    return rateHz ? 1000000000000ull / rateHz : 0;
}

bool wheelZoom(LaTimeScale &s, int x, int steps, quint64 rateHz, const WFM_LIST *store, bool locked)
{
    const int W = s.width();
    if (W <= 0 || steps == 0)
        return false;
    const quint64 period = samplePeriodPs(rateHz);
    const int rel = std::max(0, x - s.left());
    const quint64 offset = quint64((unsigned __int128)s.span() * unsigned(rel) / unsigned(W));
    int index = s.timeDivIndex();
    if (steps < 0) {
        if (index >= 49)   // 49 is the largest index ever selected
            return false;
        if (s.maxIndex() < 0)
            s.computeMaxZoomIndex(store, locked);
        if (s.maxIndex() != 0 && index > s.maxIndex())
            return false;
        ++index;
    } else {
        if (index == 0 || LaTime::kTable[index] <= period / 100)
            return false;
        --index;
    }
    const quint64 span = roundSpan(s, index);
    const quint64 newOffset = quint64((unsigned __int128)span * unsigned(rel) / unsigned(W));
    const quint64 old = s.viewStart();
    const quint64 end = s.dataEnd();
    quint64 start;
    if (end < span || old + offset < newOffset)
        start = 0;
    else if (old + offset - newOffset + span / 2 > end)
        start = end - span / 2;
    else
        start = old + offset - newOffset;
    s.setTimeDivIndex(index);
    s.setSpan(span);
    s.setViewStart(start);
    s.setForce();
    return true;
}

bool zoomToRange(LaTimeScale &s, quint64 t1, quint64 t2, quint64 rateHz)
{
    const int W = s.width();
    if (W <= 0)
        return false;
    const quint64 period = samplePeriodPs(rateHz);
    const double d = double(W) / double(LaTime::kPixelsPerDivision);
    const quint64 range = t2 > t1 ? t2 - t1 : t1 - t2;
    int index = s.timeDivIndex();
    while (index > 0 && double(range) < double(LaTime::kTable[index]) * d && LaTime::kTable[index] > period / 100)
        --index;
    index = std::min(index + 1, 49);
    const quint64 span = quint64(double(LaTime::kTable[index]) * d + 0.5);
    const quint64 mid = t1 / 2 + t2 / 2 + ((t1 & 1) + (t2 & 1)) / 2;
    s.setTimeDivIndex(index);
    s.setSpan(span);
    s.setViewStart(mid > span / 2 ? mid - span / 2 : 0);
    s.setForce();
    return true;
}

QVector<int> timeDivMenuIndices(LaTimeScale &s, quint64 rateHz, const WFM_LIST *store, bool locked)
{
    QVector<int> out;
    const quint64 period = samplePeriodPs(rateHz);
    if (period == 0)
        return out;
    if (s.maxIndex() < 0)
        s.computeMaxZoomIndex(store, locked);
    const int max = std::min(s.maxIndex() > 0 ? s.maxIndex() : 49, 49);
    for (int i = 0; i <= max; ++i) {
        if ((i % 3 == 0 || i == max) && LaTime::kTable[i] > period / 100 && LaTime::kTable[i] > 10000)
            out.push_back(i);
    }
    return out;
}

bool selectTimeDivIndex(LaTimeScale &s, int index)
{
    if (index < 0 || index > 49)
        return false;
    const quint64 span = roundSpan(s, index);
    const quint64 centre = s.viewStart() + s.span() / 2;
    s.setTimeDivIndex(index);
    s.setSpan(span);
    s.setViewStart(centre > span / 2 ? centre - span / 2 : 0);
    s.setForce();
    return true;
}

bool panBy(LaTimeScale &s, int dx, quint64 first)
{
    const int W = s.width();
    if (W <= 0 || dx == 0)
        return false;
    const double dtd = double(s.span()) * double(dx) / double(W);
    const qint64 dt = qint64(dtd);
    quint64 start;
    if (dt > 0 && quint64(dt) > s.viewStart())
        start = first;
    else if (dt > 0)
        start = s.viewStart() - quint64(dt);
    else
        start = s.viewStart() + quint64(-dt);
    start = limitStart(start, s.span(), s.dataEnd(), first);
    s.setViewStart(std::max(start, first));
    return true;
}

bool scrollAction(LaTimeScale &s, const WFM_LIST &store, int action)
{
    const qint64 n = store.count();
    const int W = s.width();
    if (n == 0 || W <= 0)
        return false;
    const quint64 first = store.timeAt(0), last = store.timeAt(n - 1);
    const quint64 step = (s.span() / quint64(W)) * quint64((LaTime::kPixelsPerDivision / 4) * 4);
    const quint64 st = s.viewStart();
    quint64 c;
    switch (action) {
    case 1: c = st + step; break;
    case 2: c = st > step ? st - step : 0; break;
    case 3: c = st + s.span(); break;
    case 4: c = st > s.span() ? st - s.span() : 0; break;
    case 5: c = first; break;
    case 6: c = last; break;
    default: c = st; break;
    }
    if (c < first)
        c = first;
    const quint64 half = s.span() / 2;
    quint64 start;
    if (last < half)
        start = first;
    else if (c < last - half)
        start = c;
    else
        start = last - half;
    s.setViewStart(start);
    s.setForce();
    return true;
}

bool scrollDragged(LaTimeScale &s, const WFM_LIST &store, int value, int maximum)
{
    const qint64 n = store.count();
    if (n == 0 || s.width() <= 0 || s.span() == 0 || maximum <= 0)
        return false;
    const quint64 first = store.timeAt(0), last = store.timeAt(n - 1);
    if (last == 0)
        return false;
    const double f = double(std::max(0, value)) / double(maximum);
    quint64 c = first + quint64(f * double(last - first));
    const quint64 half = s.span() / 2;
    quint64 start;
    if (last < half)
        start = first;
    else if (c < last - half)
        start = c;
    else
        start = last - half;
    s.setViewStart(start);
    s.setForce();
    return true;
}

bool scrollUnits(LaTimeScale &s, const WFM_LIST &store, int value)
{
    const qint64 n = store.count();
    const quint64 start = quint64(std::max(0, value)) << 32;
    const quint64 first = n ? store.timeAt(0) : 0, last = n ? store.timeAt(n - 1) : 0;
    const quint64 half = s.span() / 2;
    if (last < s.span())
        s.setViewStart(first);
    else if (last < start + half)
        s.setViewStart(last - half);
    else
        s.setViewStart(start);
    return true;
}

Glide fling(qint64 elapsedMs, int dx, qint64 msSinceLastMove)
{
    Glide g;
    if (elapsedMs < 100 || std::abs(dx) < 100 || msSinceLastMove > 200)
        return g;
    const double v = double(dx) / double(elapsedMs);
    g.forward = v < 0;
    g.velocity = std::fabs(v) * 0.5;
    g.deceleration = g.velocity * 5.0 / double(elapsedMs);
    g.base = 0.0005;
    g.active = true;
    return g;
}

bool glideStep(LaTimeScale &s, Glide &g, const WFM_LIST &store)
{
    if (!g.active)
        return false;
    const int W = s.width();
    const qint64 n = store.count();
    if (W <= 0 || n == 0) {
        g.active = false;
        return false;
    }
    const double d = g.velocity;
    g.velocity -= g.deceleration;
    const double dist = double(s.span()) / double(W) * (d * 5000.0 + g.base);
    if (dist < 0) {
        g.active = false;
        return false;
    }
    const quint64 dd = quint64(dist);
    const quint64 first = store.timeAt(0), last = store.timeAt(n - 1);
    const quint64 st = s.viewStart();
    quint64 start = g.forward ? st + dd : (st < dd ? first : st - dd);
    const quint64 half = s.span() / 2;
    if (start < first) {
        g.active = false;
        start = first;
    } else if (last < half) {
        g.active = false;
        start = first;
    } else if (start >= last - half) {
        g.active = false;
        start = last - half > 0 ? last - half - 1 : 0;
    }
    s.setViewStart(start);
    return g.active;
}

void wholeCaptureMap(const WFM_LIST &store, int width, std::vector<qint64> &map, const LaSummaryLevels *levels)
{
    map.clear();
    const qint64 n = store.count();
    if (n == 0 || width <= 0)
        return;
    const quint64 first = store.timeAt(0), last = store.timeAt(n - 1);
    const quint64 span = last > first ? last - first : 1;
    map.resize(size_t(width) + 1);
    qint64 prev = 0;
    for (int x = 0; x < width; ++x) {
        const quint64 t = first + quint64((unsigned __int128)span * unsigned(x) / unsigned(width));
        qint64 k;
        if (t < last) {
            k = levels ? levels->lowerBound(store, prev, n - 1, t) : LaTime::lowerBound(store, prev, n - 1, t);
            if (k > 0 && store.timeAt(k) != t)
                --k;
        } else {
            k = n - 1;
        }
        map[size_t(x)] = k;
        prev = k;
    }
    map[size_t(width)] = n;
}

namespace {

bool stripScale(const WFM_LIST &store, int width, quint64 *first, quint64 *last, double *scale)
{
    const qint64 n = store.count();
    if (n == 0 || width <= 4)
        return false;
    *first = store.timeAt(0);
    *last = store.timeAt(n - 1);
    const quint64 range = *last > *first ? *last - *first : 1;
    *scale = double(width - 4) / double(range);
    return true;
}

} // namespace

StripRange stripRange(const LaTimeScale &s, const WFM_LIST &store, int width)
{
    StripRange r;
    quint64 first, last;
    double scale;
    if (!stripScale(store, width, &first, &last, &scale))
        return r;
    const double a = s.renderedStart() > first ? double(s.renderedStart() - first) : 0.0;
    r.u = int(a * scale);
    r.v = int((a + double(s.span())) * scale);
    r.narrow = r.v - r.u <= 5;
    return r;
}

int stripCursorX(const WFM_LIST &store, int width, quint64 t)
{
    quint64 first, last;
    double scale;
    if (!stripScale(store, width, &first, &last, &scale))
        return 2;
    const double rel = t > first ? double(t - first) : 0.0;
    int x = int(scale * rel + 2);
    if (x <= 1)
        x = 2;
    else
        x = std::min(x, width - 4);
    return x;
}

bool stripPress(LaTimeScale &s, const WFM_LIST &store, int width, int x, bool *jumped)
{
    if (jumped)
        *jumped = false;
    quint64 first, last;
    double scale;
    if (!stripScale(store, width, &first, &last, &scale))
        return false;
    const double a = s.viewStart() > first ? double(s.viewStart() - first) : 0.0;
    const double u = a * scale, v = (a + double(s.span())) * scale;
    const double margin = v - u < 7 ? 3 : 0;
    if (x >= u - margin && x <= v + margin)
        return true;   // inside the view box: drag it
    // Jump: the time under x (from the first stored timestamp) goes to the centre.
    const double rel = double(std::max(0, x - 2)) / scale;
    const quint64 t = first + quint64(std::min(rel, double(last - first)));
    const quint64 half = s.span() / 2;
    quint64 start = t > first + half ? t - half : first;
    if (last - first > s.span()) {
        if (start > last - s.span())
            start = last - s.span();
    } else {
        start = first;
    }
    s.setViewStart(start);
    if (jumped)
        *jumped = true;
    return false;
}

bool stripDrag(LaTimeScale &s, const WFM_LIST &store, int width, int dx)
{
    quint64 first, last;
    double scale;
    if (!stripScale(store, width, &first, &last, &scale) || dx == 0)
        return false;
    const double dt = double(dx) / scale;
    quint64 start;
    if (dt < 0 && quint64(-dt) > s.viewStart() - std::min(s.viewStart(), first))
        start = first;
    else if (dt < 0)
        start = s.viewStart() - quint64(-dt);
    else
        start = s.viewStart() + quint64(dt);
    start = limitStart(start, s.span(), last, first);
    s.setViewStart(std::max(start, first));
    return true;
}

} // namespace LaView
