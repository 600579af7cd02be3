// The logic-channel and bus row painters.

#include "la/waveform/ui/LaRowPainters.h"

#include "core/base/Helpers.h"
#include "core/settings/EnvSetting.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaAreaLayout.h"
#include "la/waveform/LaMeasure.h"
#include "la/store/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace {
// Display types of the "Waveform Display Type" option.
enum { kTimingValue = 0, kLogicValue = 1, kNoValue = 2, kTimingNoUnit = 3 };

int levelY(int level, bool inverted, int top, int bottom)
{
    return (level != 0) != inverted ? top : bottom;
}

QString trText(const char *text)
{
    return QCoreApplication::translate("WaveformArea", text);
}
} // namespace

QColor laRowColor(const CHINFO &r)
{
    return laPaletteColor(int(r.iColorIdx & 15));
}

// ---- Logic channel rows ----------------------------------------------------------------

QString LaChannelRowPainter::segmentText(const CHINFO &, int channel, qint64 firstIdx, qint64, bool level, int widthPx,
                                  const QFontMetrics &fm, int displayType) const
{
    if (displayType == kLogicValue)
        return level ? QStringLiteral("1") : QStringLiteral("0");
    LaPulse pulse;
    if (!laFindPulseAtIndex(*m_f.store, *m_f.levels, channel, firstIdx, &pulse))
        return QString();
    const quint64 w = pulse.endPs - pulse.startPs;
    if (displayType == kTimingNoUnit)
        return LaTime::formatTime(w, true, false, true);
    const QString withS = LaTime::formatTime(w, false);
    if (fm.horizontalAdvance(withS) <= widthPx)
        return withS;
    return LaTime::formatTime(w, true);
}

void LaChannelRowPainter::paint(QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h,
                                quint64 bitPeriod) const
{
    if (!m_f.map || !m_f.columns)
        return;
    const std::vector<qint64> &map = *m_f.map;
    if (w <= 0 || h <= 0 || map.empty() || row.iChCount <= 0 || map[0] >= m_f.store->count())
        return;
    const int c = row.piChList[0];
    const bool inv = (row.uFlags & kLaRowFlagInverted) != 0;
    const int top = y + 2, bottom = y + h - 2;
    thread_local std::vector<LaLevelColumn> cols;
    m_f.columns->channelColumns(c, cols);
    const int n = qMin<int>(int(cols.size()), w);
    if (n <= 0)
        return;

    const int displayType = EnvSetting::value(EnvSetting::WaveformDisplayType).toInt();
    const QFontMetrics fm(pt.font());
    const bool texts = displayType != kNoValue && fm.height() < h;
    const int minTextWidth = fm.horizontalAdvance(QStringLiteral("1 s"));

    QPainterPath path;
    int prev = cols[0].start;
    path.moveTo(x, levelY(prev, inv, top, bottom));
    int segStart = 0;
    bool firstSeg = true;
    thread_local std::vector<int> stretchStart, stretchY;
    stretchStart.clear();
    stretchY.clear();
    if (bitPeriod) {
        stretchStart.push_back(0);
        stretchY.push_back(levelY(prev, inv, top, bottom));
    }
    auto drawSegText = [&](int from, int to, int level, bool first, bool last) {
        if (!texts || to - from <= minTextWidth)
            return;
        if ((displayType == kTimingValue || displayType == kTimingNoUnit) && (first || last))
            return;
        const QRect tr(x + from, top, to - from, bottom - 1 - top);
        // The pulse's sample: the last one of the column before the one that ends it.
        const qint64 idx = qMax<qint64>(map[size_t(from)], map[size_t(to)] - 1);
        const QString s = segmentText(row, c, idx, 0, level != 0, tr.width(), fm, displayType);
        if (!s.isEmpty() && fm.horizontalAdvance(s) <= tr.width())
            pt.drawText(tr, Qt::AlignCenter, s);
    };
    for (int i = 0; i < n; ++i) {
        const LaLevelColumn &col = cols[size_t(i)];
        const int X = x + i;
        const bool changed = prev != col.start;
        if (changed)
            path.lineTo(X, levelY(prev, inv, top, bottom));
        path.lineTo(X, levelY(col.start, inv, top, bottom));
        if (col.dense) {
            path.lineTo(X, levelY(!col.start, inv, top, bottom));
            path.lineTo(X, levelY(col.start, inv, top, bottom));
        }
        if (changed || col.dense) {
            drawSegText(segStart, i, prev, firstSeg, false);
            segStart = i;
            firstSeg = false;
            if (bitPeriod) {
                stretchStart.push_back(i);
                stretchY.push_back(levelY(col.end, inv, top, bottom));
            }
        }
        prev = col.end;
    }
    // The last level runs to the end of the drawn columns.
    path.lineTo(x + n, levelY(prev, inv, top, bottom));
    if (displayType == kLogicValue)
        drawSegText(segStart, n, prev, firstSeg, true);
    pw.setPen(QPen(laRowColor(row), 1));
    pw.setBrush(Qt::NoBrush);
    pw.drawPath(path);
    if (bitPeriod)
        paintBitTicks(pw, c, bitPeriod, x, n, stretchStart, stretchY);
}

void LaChannelRowPainter::paintBitTicks(QPainter &pw, int channel, quint64 bitPeriod, int x, int n,
                                        const std::vector<int> &starts, const std::vector<int> &ys) const
{
    const quint64 span = m_f.span;
    const qint64 count = m_f.store->count();
    if (!bitPeriod || !span || n <= 0 || count == 0 || starts.empty() || !m_f.map || m_f.map->empty()
        || channel < 0 || channel >= 8 * m_f.levels->bytesPerSample())
        return;
    const double ppx = double(bitPeriod) * n / double(span);   // pixels per bit
    if (ppx < 4 || m_f.levels->countChanges(*m_f.store, 0, count - 1, channel) == 0)
        return;
    // The tick grid of the first stretch: whole periods from the last edge
    // before the view start (none without such an edge).
    bool firstKnown = false;
    double firstAnchor = 0;
    {
        const qint64 s0 = qBound<qint64>(0, (*m_f.map)[0], count - 1);
        quint8 ref[16] = {}, mask[16] = {};
        m_f.store->readSample(s0, ref);
        mask[channel >> 3] = quint8(1u << (channel & 7));
        const qint64 prev = m_f.levels->findPrevChange(*m_f.store, 0, s0, mask, ref);
        if (prev >= 0) {
            const quint64 edge = m_f.store->timeAt(prev + 1), vs = m_f.viewStart;
            const quint64 t0 = edge <= vs ? edge + (vs - edge) / bitPeriod * bitPeriod : edge;
            firstAnchor = x + (double(t0) - double(vs)) * n / double(span);
            firstKnown = true;
        }
    }
    const int minStretch = int(std::ceil(ppx));
    QPainterPath ticks;
    for (size_t k = 0; k < starts.size(); ++k) {
        const bool last = k + 1 == starts.size();
        const int sx = x + starts[k], ex = x + (last ? n : starts[k + 1]);
        if (ex - sx <= minStretch || (k == 0 && !firstKnown))
            continue;
        const double anchor = k == 0 ? firstAnchor : double(sx);
        const int limit = last ? x + n - 1 : ex - 2;
        const int y = ys[k];
        double tx = anchor + ppx;
        if (tx <= sx)
            tx += std::floor((sx - tx) / ppx + 1) * ppx;
        for (; tx <= limit; tx += ppx) {
            const int ix = int(std::lround(tx));
            if (ix <= 0)
                continue;
            ticks.moveTo(ix, y - 1);
            ticks.lineTo(ix, y + 1);
        }
    }
    if (!ticks.isEmpty())
        pw.drawPath(ticks);
}

void LaChannelRowPainter::paintUnavailable(QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    pt.fillRect(QRect(QPoint(x, y + 2), QPoint(x + w - 1, y + h - 3)), QBrush(laRowColor(row), Qt::Dense5Pattern));
    const QFontMetrics fm(pt.font());
    for (int k = 0; k < row.iChCount; ++k) {
        const int c = row.piChList[k];
        const bool present = !m_f.channelPresent || m_f.channelPresent(c);
        const bool inSetting = !m_f.channelInSetting || m_f.channelInSetting(c);
        QString msg;
        if (inSetting && !present)
            msg = trText("Not Connected");
        else if (present && !inSetting)
            msg = trText("Channel Not Operating");
        else if (!present && !inSetting)
            msg = trText("Not Connected") + QStringLiteral(", ") + trText("Channel Not Operating");
        if (msg.isEmpty())
            continue;
        const QSize sz = fm.size(0, msg);
        const QRect box(x + (w - sz.width()) / 2, y + (h - sz.height()) / 2, sz.width(), sz.height());
        pt.fillRect(box, Qt::black);
        const QPen old = pt.pen();
        pt.setPen(Qt::yellow);
        pt.drawText(box, Qt::AlignCenter, msg);
        pt.setPen(old);
    }
}

// ---- Bus rows ----------------------------------------------------------------------------

void LaBusRowPainter::paint(QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (row.uFlags & kLaRowFlagExpanded)
        paintExpanded(pw, pt, row, x, y, w, h);
    else
        paintCompact(pw, pt, row, x, y, w, h);
}

QString LaBusRowPainter::valueText(const CHINFO &row, quint64 value)
{
    return formatValueByRadix(int(row.uFlags & 1), value, row.iValueType, row.iChCount);
}

void LaBusRowPainter::paintCompact(QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (w <= 0 || h <= 0 || row.iChCount <= 0)
        return;
    if (row.iValueType == 6 || row.iValueType == 7)
        paintChart(pw, row, x, y, w, h);
    else
        paintValues(pw, pt, row, x, y, w, h);
}

void LaBusRowPainter::paintValues(QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (!m_f.columns)
        return;
    thread_local std::vector<LaBusColumn> cols;
    m_f.columns->busColumns(row.piChList, qMin(row.iChCount, 64), cols);
    const int n = qMin<int>(int(cols.size()), w);
    if (n <= 0)
        return;
    const int top = y + 2, bottom = y + h - 2, mid = y + h / 2;
    const QFontMetrics fm(pt.font());
    const bool texts = fm.height() < h;
    const int estimate = fm.horizontalAdvance(valueText(row, 0));
    QPainterPath path;
    quint64 prevValue = cols[0].start;
    int lastX = 0;
    auto boxText = [&](int from, int to, quint64 v) {
        if (!texts || from + estimate >= to)
            return;
        const QString s = valueText(row, v);
        if (to - from >= fm.horizontalAdvance(s))
            pt.drawText(QRect(x + from, top, to - from, bottom - 1 - top), Qt::AlignCenter, s);
    };
    for (int i = 0; i < n; ++i) {
        const LaBusColumn &col = cols[size_t(i)];
        if (col.start == prevValue && !col.dense) {
            prevValue = col.end;
            continue;
        }
        const int F = i, G = lastX;
        const int H = F - G < 3 ? (F - G) / 2 : 2;
        if (G != 0) {
            path.moveTo(x + G + H, bottom);
            path.lineTo(x + G, mid);
            path.lineTo(x + G + H, top);
            path.lineTo(x + F - H, top);
            path.lineTo(x + F, mid);
            path.lineTo(x + F - H, bottom);
            path.lineTo(x + G + H, bottom);
        } else {
            path.moveTo(x + H, top);
            path.lineTo(x + F - H, top);
            path.lineTo(x + F, mid);
            path.lineTo(x + F - H, bottom);
            path.lineTo(x + H, bottom);
        }
        if (col.dense) {
            path.moveTo(x + F, bottom);
            path.lineTo(x + F, top);
        }
        boxText(G, F, prevValue);
        prevValue = col.end;
        lastX = F;
    }
    // The final box up to the earlier of the data end and the view end.
    const int E = n;
    if (E != lastX) {
        const int diff = E - lastX;
        const int bevel = diff <= 2 ? diff / 2 : 2;
        const bool dataEndsInView = m_f.dataEndsInView;
        if (lastX == 0) {
            path.moveTo(x, top);
            path.lineTo(x + E, top);
            path.moveTo(x, bottom);
            path.lineTo(x + E, bottom);
        } else if (dataEndsInView) {
            path.moveTo(x + lastX, top);
            path.lineTo(x + E - bevel, top);
            path.lineTo(x + E - bevel, bottom);
            path.lineTo(x + lastX, bottom);
        } else {
            path.moveTo(x + lastX, top);
            path.lineTo(x + lastX, bottom);
            path.moveTo(x + lastX, top);
            path.lineTo(x + E, top);
            path.moveTo(x + lastX, bottom);
            path.lineTo(x + E, bottom);
        }
        boxText(lastX, E, prevValue);
    }
    pw.setPen(QPen(laRowColor(row), 1));
    pw.setBrush(Qt::NoBrush);
    pw.drawPath(path);
}

void LaBusRowPainter::paintChart(QPainter &pw, const CHINFO &row, int x, int y, int w, int h) const
{
    // One point pair per pixel column from the column data: the values at the
    // column's edges, and for a column whose value changes inside it the span
    // between the bitwise AND and OR of its samples (every unsigned value of the
    // column lies between the two).
    if (!m_f.columns)
        return;
    thread_local std::vector<LaBusColumn> cols;
    m_f.columns->busColumns(row.piChList, qMin(row.iChCount, 64), cols);
    const int n = qMin<int>(int(cols.size()), w);
    if (n <= 0)
        return;
    const int bits = qMin(row.iChCount, 64);
    const double full = bits >= 64 ? 18446744073709551615.0 : double((quint64(1) << bits) - 1);
    const bool isSigned = row.iValueType == 7;
    const int amp = h - 4;
    const int baseLine = y + h - 2 - (isSigned ? amp / 2 : 0);
    auto yOf = [&](quint64 v) {
        double d = double(v);
        if (isSigned && bits < 64 && (v >> (bits - 1)) & 1)
            d -= double(quint64(1) << bits);
        return baseLine - int(d / (full > 0 ? full : 1) * amp);
    };
    QPainterPath path;
    path.moveTo(x, yOf(cols[0].start));
    for (int i = 0; i < n; ++i) {
        const LaBusColumn &c = cols[size_t(i)];
        path.lineTo(x + i, yOf(c.start));
        if (c.dense && !isSigned) {
            // The column's AND / OR bound its values.
            path.lineTo(x + i, yOf(c.start & c.end));
            path.lineTo(x + i, yOf(c.start | c.end));
        }
        path.lineTo(x + i, yOf(c.end));
    }
    pw.setPen(QPen(laRowColor(row), 1));
    pw.setBrush(Qt::NoBrush);
    pw.drawPath(path);
}

void LaBusRowPainter::paintExpanded(QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    const int n = row.iChCount;
    const LaExpandedRow ex = laExpandedRow(h + 2, n);
    const int f = ex.subHeight;
    const int hTop = ex.topHeight;
    paintCompact(pw, pt, row, x, y, w, hTop);
    if (w <= 0 || f <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        CHINFO one;
        std::memset(static_cast<void *>(&one), 0, sizeof one);
        one.iLabelType = kLaRowChannel;
        one.iChCount = 1;
        one.piChList = row.piChList + i;
        one.uFlags = row.uFlags & ~kLaRowFlagExpanded;
        one.iValueType = row.iValueType;
        const bool byChannel = EnvSetting::value(EnvSetting::ExpandedWaveformColor).toInt() != 0;
        one.iColorIdx = byChannel ? quint32(laChannelColorIndex(row.piChList[i])) : row.iColorIdx;
        const QPen old = pt.pen();
        pt.setPen(laRowColor(one));
        LaChannelRowPainter(m_f).paint(pw, pt, one, x, y + hTop + 2 + i * f, w, f);
        pt.setPen(old);
        one.piChList = nullptr;   // borrowed
    }
}
