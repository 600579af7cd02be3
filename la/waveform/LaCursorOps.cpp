#include "la/waveform/LaCursorOps.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaColumns.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace LaCursors {

int addNew(CURSOR_INFO &c, const LaTimeScale &scale, quint64 dataEnd)
{
    const int W = scale.width();
    const quint64 offset = W > 0 ? quint64(double(scale.span()) / double(W) * 15.0) : 0;
    int i = 0;
    while (i < kLaCursorCount && c.fCursorOn[i])
        ++i;
    if (i == kLaCursorCount)
        return -1;
    const quint64 base = i == 0 ? scale.viewStart() : c.ui64CursorPos[i - 1];
    quint64 pos = base + offset;
    if (pos > dataEnd)
        pos = scale.viewStart() + scale.span() / 2;
    c.fCursorOn[i] = 1;
    c.ui64CursorPos[i] = pos;
    return i;
}

bool remove(CURSOR_INFO &c, int i, int *placing)
{
    if (i == -1) {
        std::fill(std::begin(c.fCursorOn), std::end(c.fCursorOn), quint8(0));
        if (placing)
            *placing = 0;
        return true;
    }
    if (i < 0 || i >= kLaCursorCount)
        return false;
    if (placing && *placing == i)
        *placing = 0;
    if (!c.fCursorOn[i])
        return false;
    c.fCursorOn[i] = 0;
    return true;
}

void placeTrigger(CURSOR_INFO &c, quint64 pos, bool valid, bool storeEmpty, quint64 lastSampleTime,
                  qint64 *trigPos, qint64 *prevTrigPos)
{
    c.fCursorOn[kLaTriggerCursor] = 1;
    if (valid) {
        if (prevTrigPos)
            *prevTrigPos = qint64(c.ui64CursorPos[kLaTriggerCursor]);
        c.ui64CursorPos[kLaTriggerCursor] = pos;
        if (trigPos)
            *trigPos = qint64(pos);
    } else if (!storeEmpty) {
        c.ui64CursorPos[kLaTriggerCursor] = lastSampleTime;
        if (trigPos)
            *trigPos = qint64(lastSampleTime);
    }
}

int dropOnTime(CURSOR_INFO &c, quint64 t)
{
    for (int i = 0; i < kLaCursorCount; ++i) {
        if (!c.fCursorOn[i]) {
            c.fCursorOn[i] = 1;
            c.ui64CursorPos[i] = t;
            return i;
        }
        if (c.ui64CursorPos[i] == t)
            return -1;
    }
    return -1;
}

int shiftForNewTrigger(CURSOR_INFO &c, quint64 oldTrig, quint64 newTrig)
{
    int n = 0;
    for (int i = 0; i < kLaCursorCount; ++i) {
        if (i == kLaTriggerCursor)
            continue;
        const quint64 g = c.ui64CursorPos[i];
        if (g == 0)
            continue;
        // g > oldTrig - newTrig without wrapping: g + newTrig > oldTrig.
        const bool later = newTrig >= oldTrig || g > oldTrig - newTrig;
        if (!later)
            continue;
        c.ui64CursorPos[i] = newTrig >= oldTrig ? g + (newTrig - oldTrig) : g - (oldTrig - newTrig);
        ++n;
    }
    return n;
}

void allOff(CURSOR_INFO &c)
{
    std::fill(std::begin(c.fCursorOn), std::end(c.fCursorOn), quint8(0));
}

void defaultSetOn(CURSOR_INFO &c)
{
    for (int i : {0, 1, 2, 3, 4, kLaTriggerCursor})
        c.fCursorOn[i] = 1;
}

int pixelOf(const LaTimeScale &s, quint64 pos)
{
    if (pos < s.viewStart())
        return s.left();
    if (pos > s.viewEnd())
        return s.right();
    if (s.span() == 0)
        return s.left();
    return s.left() + int(double(pos - s.viewStart()) * double(s.width()) / double(s.span()));
}

int hitTest(const CURSOR_INFO &c, const LaTimeScale &s, const QRect &cursorBar, int x, int y)
{
    int px[kLaCursorCount];
    for (int i = 0; i < kLaCursorCount; ++i)
        px[i] = c.fCursorOn[i] ? pixelOf(s, c.ui64CursorPos[i]) : 0;
    if (y > cursorBar.bottom()) {
        for (int i = 0; i < kLaCursorCount; ++i) {
            if (c.fCursorOn[i] && px[i] != s.right() && std::abs(px[i] - x) <= 1)
                return i;
        }
        return -1;
    }
    int column = -1;
    for (int i = 0; i < kLaCursorCount; ++i) {
        if (c.fCursorOn[i] && std::abs(px[i] - x) <= 4) {
            column = px[i];
            break;
        }
    }
    if (column < 0)
        return -1;
    int shared[9];
    int k = 0;
    for (int i = 0; i < kLaCursorCount && k < 9; ++i) {
        if (c.fCursorOn[i] && px[i] == column)
            shared[k++] = i;
    }
    if (k == 0)
        return -1;
    const int d = qBound(0, k * (y - cursorBar.bottom() + 18) / 18, k - 1);
    return shared[d];
}

quint64 placeSnapped(const WFM_LIST &store, const LaSummaryLevels &levels, const LaTimeScale &s, int x,
                     const qint32 *channels, int n)
{
    const int L = s.left();
    const int W = s.width();
    quint64 e = x < L || W <= 0 ? s.viewStart()
                                : s.viewStart() + quint64(double(s.span()) * double(x - L) / double(W));
    const qint64 count = store.count();
    if (count == 0 || !channels || n <= 0 || W <= 0)
        return e;
    const double v = s.psPerPixel();
    const quint64 t0 = s.viewStart() + quint64(v * std::max(x - L - 5, 0));
    const quint64 t1 = s.viewStart() + quint64(v * std::max(x - L + 5, 0));
    const qint64 A = LaTime::lowerBound(store, 0, count - 1, t0);
    const qint64 C = LaTime::lowerBound(store, 0, count - 1, t1);
    const int bytes = store.u16SampleBytes;
    std::vector<quint8> mask(static_cast<size_t>(bytes)), ref(static_cast<size_t>(bytes));
    laChannelMask(channels, n, bytes, mask.data());
    qint64 i = store.timeAt(count - 1) < t0 ? 0 : std::max<qint64>(A - 1, 0);
    const qint64 stop = std::min(C + 1, count - 1);
    store.readSample(i, ref.data());
    bool have = false;
    quint64 best = 0;
    // Each level change of the row's channels in the window is a candidate; the
    // summary skips stable stretches.
    qint64 from = i + 1;
    while (from <= stop) {
        const qint64 j = levels.findNextChange(store, from, stop + 1, mask.data(), ref.data());
        if (j < 0)
            break;
        const quint64 t = store.timeAt(j);
        const quint64 dNew = t > e ? t - e : e - t;
        const quint64 dOld = best > e ? best - e : e - best;
        if (!have || dNew < dOld) {
            best = t;
            have = true;
        }
        store.readSample(j, ref.data());
        from = j + 1;
    }
    if (have && std::abs(s.timestampToX(best) - x) <= 5)
        e = best;
    return e;
}

} // namespace LaCursors

namespace LaAnalog {

int markerY(int rowTop, int rowHeight, int offsetTenths)
{
    return rowTop + rowHeight - int((double(offsetTenths) / 10.0 + 4.0) * double(rowHeight / 8));
}

bool markerHit(int rowTop, int rowHeight, int offsetTenths, int x, int y, int waveLeft)
{
    if (x < waveLeft || x > waveLeft + 9)
        return false;
    if (y < rowTop || y >= rowTop + rowHeight)
        return false;
    return std::abs(y - markerY(rowTop, rowHeight, offsetTenths)) <= 9;
}

int offsetForDrag(int rowTop, int rowHeight, int y)
{
    const int div = rowHeight / 8;
    if (div <= 0)
        return 0;
    double u = double(rowTop + rowHeight - y) / double(div) - 4.0;
    u = std::max(-10.0, std::min(10.0, u));
    return int(std::floor(u * 10.0));
}

qint64 stepVoltDiv(qint64 v, int n)
{
    if (v == 0)
        v = 1000000;
    for (int i = 0; i <= 20; ++i) {
        if (qint64(LaTime::kTable[i]) == v) {
            const int k = i - n;
            return (k < 0 || k > 20) ? v : qint64(LaTime::kTable[k]);
        }
    }
    return v;
}

} // namespace LaAnalog
