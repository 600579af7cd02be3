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
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

// ---- the level line written straight into the frame's image ----
//
// A channel's level line is a polyline through every drawn column, at two
// heights. What QPainter lights in one column (a one-pixel opaque pen,
// aliased, without a transform) depends only on the segments near it: those
// of the column, of its two neighbours on each side (the joins). So the line
// can be written into the image column by column from patterns: each local
// shape of five columns is drawn once with QPainter into a scratch image and
// its middle column kept, then every column takes the pattern of its shape,
// written scanline by scanline as runs of pixels. The picture is QPainter's
// without a path of up to four points per column.

// The shape of one column: its height at the left edge (top or not), and
// whether it holds both levels and then whether it ends at the other height
// (a column without both levels ends where it starts); kNone outside the line.
constexpr int kShapes = 7;
constexpr int kNone = 6;
constexpr int kWindow = 5;   // columns around the one drawn

int columnShape(bool startTop, bool endTop, bool dense)
{
    return (startTop ? 1 : 0) | (!dense ? 0 : endTop == startTop ? 2 : 4);
}
bool shapeStartsTop(int shape) { return shape & 1; }
bool shapeDense(int shape) { return shape & 6; }
bool shapeEndsTop(int shape) { return (shape & 4) ? !(shape & 1) : (shape & 1); }

// The points QPainter gets for a run of columns given by their shapes
// (kNone before the first and after the last column of the line; `last`:
// the run ends where the line ends), from column x on.
void linePoints(const int *shapes, int count, int x, int top, int bottom, bool last, std::vector<QPoint> &pts)
{
    pts.clear();
    auto Y = [&](bool t) { return t ? top : bottom; };
    int i = 0;
    while (i < count && shapes[i] == kNone)
        ++i;
    if (i == count)
        return;
    bool prevTop = shapeStartsTop(shapes[i]);
    pts.emplace_back(x + i, Y(prevTop));
    int end = i;
    for (; i < count && shapes[i] != kNone; ++i) {
        const bool sTop = shapeStartsTop(shapes[i]), eTop = shapeEndsTop(shapes[i]), dense = shapeDense(shapes[i]);
        const int X = x + i;
        if (prevTop != sTop)
            pts.emplace_back(X, Y(prevTop));
        pts.emplace_back(X, Y(sTop));
        if (dense) {
            pts.emplace_back(X, Y(!sTop));
            pts.emplace_back(X, Y(sTop));
        }
        prevTop = eTop;
        end = i + 1;
    }
    if (last)
        pts.emplace_back(x + end, Y(prevTop));
}

// The patterns of one height (d = bottom - top): per window of shapes the
// pattern drawn in its middle column, as an index into `patterns` (rows from
// top - 2 to bottom + 1, the clip a row gives: 1 lit).
struct LinePatterns {
    std::vector<qint16> ofWindow;        // kShapes^kWindow entries, -1 not drawn yet
    std::vector<qint16> ofWindowAtEnd;   // the same for windows that reach the end of the line
    std::vector<std::vector<quint8>> patterns;
};

LinePatterns &linePatterns(int d)
{
    thread_local std::vector<std::unique_ptr<LinePatterns>> byHeight;
    if (size_t(d) >= byHeight.size())
        byHeight.resize(size_t(d) + 1);
    if (!byHeight[size_t(d)]) {
        byHeight[size_t(d)] = std::make_unique<LinePatterns>();
        int windows = 1;
        for (int k = 0; k < kWindow; ++k)
            windows *= kShapes;
        byHeight[size_t(d)]->ofWindow.assign(size_t(windows), -1);
        byHeight[size_t(d)]->ofWindowAtEnd.assign(size_t(windows), -1);
    }
    return *byHeight[size_t(d)];
}

int windowKey(const int *shapes)
{
    int key = 0;
    for (int k = 0; k < kWindow; ++k)
        key = key * kShapes + shapes[k];
    return key;
}

// The pattern of the middle column of a window, drawn with QPainter.
int drawPattern(LinePatterns &lp, int d, const int *shapes, bool endsLine)
{
    const int pad = 4, top = 2, bottom = top + d, rows = d + 4;
    QImage img(kWindow + 2 * pad, rows, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    thread_local std::vector<QPoint> pts;
    linePoints(shapes, kWindow, pad, top, bottom, endsLine, pts);
    if (!pts.empty()) {
        QPainter p(&img);
        p.setPen(QPen(QColor(255, 255, 255), 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.moveTo(pts[0]);
        for (size_t k = 1; k < pts.size(); ++k)
            path.lineTo(pts[k]);
        p.drawPath(path);
    }
    std::vector<quint8> pattern(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        pattern[size_t(r)] = qAlpha(img.pixel(pad + kWindow / 2, r)) ? 1 : 0;
    for (size_t k = 0; k < lp.patterns.size(); ++k)
        if (lp.patterns[k] == pattern)
            return int(k);
    lp.patterns.push_back(std::move(pattern));
    return int(lp.patterns.size()) - 1;
}

// The image and clip of a painter a level line can be written into
// directly, or false (then QPainter draws it).
bool directTarget(QPainter &p, const QColor &color, QImage **image, QRect *clip)
{
    QPaintDevice *dev = p.device();
    if (!dev || dev->devType() != QInternal::Image || color.alpha() != 255)
        return false;
    auto *img = static_cast<QImage *>(dev);
    if (img->format() != QImage::Format_ARGB32_Premultiplied || img->devicePixelRatioF() != 1.0 || !img->isDetached()
        || (p.renderHints() & QPainter::Antialiasing) || p.compositionMode() != QPainter::CompositionMode_SourceOver
        || p.opacity() != 1.0 || !p.combinedTransform().isIdentity())
        return false;
    QRect r = img->rect();
    if (p.hasClipping()) {
        const QRegion region = p.clipRegion();
        if (region.rectCount() != 1)
            return false;
        r &= region.boundingRect();
    }
    *image = img;
    *clip = r;
    return true;
}

// Writes the line of `shapes` (n columns from x) into the image: the pattern
// of every column (n + 1 of them: the line ends one column right of the
// last), scanline by scanline in runs. False when the clip leaves rows the
// patterns do not cover (then QPainter draws the line).
bool writeLine(QImage &img, const QRect &clip, const std::vector<int> &shapes, int x, int top, int bottom,
               QRgb color)
{
    const int d = bottom - top, n = int(shapes.size());
    const int firstRow = top - 2, rows = d + 4;
    if (clip.top() < firstRow || clip.bottom() > firstRow + rows - 1 || d < 1 || n < 1)
        return false;
    LinePatterns &lp = linePatterns(d);
    thread_local std::vector<qint32> ids;
    ids.resize(size_t(n) + 1);
    int window[kWindow];
    auto shapeAt = [&](int c) { return c >= 0 && c < n ? shapes[size_t(c)] : kNone; };
    for (int k = 0; k < kWindow; ++k)
        window[k] = shapeAt(k - kWindow / 2);
    int key = windowKey(window);
    int top4 = 1;   // kShapes^(kWindow - 1)
    for (int k = 1; k < kWindow; ++k)
        top4 *= kShapes;
    for (int X = 0; X <= n; ++X) {
        if (X > 0) {   // the window moves one column right
            const int in = shapeAt(X + kWindow / 2);
            key = (key - window[0] * top4) * kShapes + in;
            for (int k = 0; k + 1 < kWindow; ++k)
                window[k] = window[k + 1];
            window[kWindow - 1] = in;
        }
        // The windows that reach the end of the line draw its last segment.
        const bool endsLine = X + kWindow / 2 >= n;
        qint16 &slot = (endsLine ? lp.ofWindowAtEnd : lp.ofWindow)[size_t(key)];
        if (slot < 0)
            slot = qint16(drawPattern(lp, d, window, endsLine));
        const qint32 id = slot;
        ids[size_t(X)] = id;
    }
    const int cx0 = qMax(clip.left(), x), cx1 = qMin(clip.right(), x + n);
    if (cx0 > cx1)
        return true;
    thread_local std::vector<std::pair<int, int>> runs;
    thread_local std::vector<quint8> lit;
    thread_local std::vector<quint8> lastSig;
    lastSig.clear();
    for (int r = 0; r < rows; ++r) {
        const int yy = firstRow + r;
        if (yy < clip.top() || yy > clip.bottom())
            continue;
        // Which patterns light this scanline.
        lit.resize(lp.patterns.size());
        bool any = false;
        for (size_t k = 0; k < lp.patterns.size(); ++k) {
            lit[k] = lp.patterns[k][size_t(r)];
            any = any || lit[k];
        }
        if (!any)
            continue;
        if (lit != lastSig) {
            runs.clear();
            int start = -1;
            for (int X = cx0; X <= cx1 + 1; ++X) {
                const bool on = X <= cx1 && lit[size_t(ids[size_t(X - x)])];
                if (on && start < 0)
                    start = X;
                if (!on && start >= 0) {
                    runs.emplace_back(start, X - start);
                    start = -1;
                }
            }
            lastSig = lit;
        }
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(yy));
        for (const auto &run : runs)
            std::fill_n(line + run.first, run.second, color);
    }
    return true;
}
} // namespace

// The widths of texts in one font (what QFontMetrics::horizontalAdvance
// gives), remembered across rows and frames: measuring shapes the text, and
// rows show the same few texts again and again.
class LaTextWidths
{
public:
    explicit LaTextWidths(const QFont &font) : frm(font)
    {
        thread_local QHash<QString, std::shared_ptr<QHash<QString, int>>> byFont;
        const QString key = font.key() + QLatin1Char('/') + QString::number(frm.fontDpi());
        std::shared_ptr<QHash<QString, int>> &w = byFont[key];
        if (!w)
            w = std::make_shared<QHash<QString, int>>();
        if (w->size() > 20000)
            w->clear();
        m_widths = w.get();
    }
    int operator()(const QString &text) const
    {
        auto it = m_widths->constFind(text);
        if (it != m_widths->constEnd())
            return it.value();
        const int width = frm.horizontalAdvance(text);
        m_widths->insert(text, width);
        return width;
    }

private:
    QFontMetrics frm;
    QHash<QString, int> *m_widths;
};

QColor laRowColor(const CHINFO &r)
{
    return laPaletteColor(int(r.iColorIdx & 15));
}

// ---- Logic channel rows ----------------------------------------------------------------

QString LaChannelRowPainter::segmentText(const LaRowPaintFrame &fr, const CHINFO &, int channel, qint64 firstIdx, qint64, bool level, int widthPx,
                                  const LaTextWidths &widthOf, int displayType) const
{
    if (displayType == kLogicValue)
        return level ? QStringLiteral("1") : QStringLiteral("0");
    LaPulse pulse;
    if (!laFindPulseAtIndex(*fr.store, *fr.levels, channel, firstIdx, &pulse))
        return QString();
    const quint64 w = pulse.endPs - pulse.startPs;
    if (displayType == kTimingNoUnit)
        return LaTime::formatTime(w, true, false, true);
    const QString withS = LaTime::formatTime(w, false);
    if (widthOf(withS) <= widthPx)
        return withS;
    return LaTime::formatTime(w, true);
}

void LaChannelRowPainter::paint(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h,
                                quint64 bitPeriod) const
{
    if (!fr.map || !fr.columns)
        return;
    const std::vector<qint64> &map = *fr.map;
    if (w <= 0 || h <= 0 || map.empty() || row.iChCount <= 0 || map[0] >= fr.store->count())
        return;
    const int c = row.piChList[0];
    const bool inv = (row.uFlags & kLaRowFlagInverted) != 0;
    const int top = y + 2, bottom = y + h - 2;
    thread_local std::vector<LaLevelColumn> cols;
    fr.columns->channelColumns(c, cols);
    const int n = qMin<int>(int(cols.size()), w);
    if (n <= 0)
        return;

    const int displayType = EnvSetting::value(EnvSetting::WaveformDisplayType).toInt();
    const QFontMetrics fm(pt.font());
    const LaTextWidths widthOf(pt.font());
    const bool texts = displayType != kNoValue && fm.height() < h;
    const int minTextWidth = widthOf(QStringLiteral("1 s"));

    // The line's points (QPainterPath's moveTo / lineTo), drawn at the end.
    // Where the line can be written into the frame's image directly, the
    // points are not kept (the column shapes are enough).
    const QColor color = laRowColor(row);
    QImage *img = nullptr;
    QRect clip;
    const bool direct = directTarget(pw, color, &img, &clip);
    thread_local std::vector<QPoint> points;
    points.clear();
    if (!direct)
        points.reserve(size_t(n) * 4 + 2);
    auto lineTo = [&](int px, int py) {
        if (!direct)
            points.emplace_back(px, py);
    };
    int prev = cols[0].start;
    lineTo(x, levelY(prev, inv, top, bottom));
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
        const QString s = segmentText(fr, row, c, idx, 0, level != 0, tr.width(), widthOf, displayType);
        if (!s.isEmpty() && widthOf(s) <= tr.width())
            pt.drawText(tr, Qt::AlignCenter, s);
    };
    for (int i = 0; i < n; ++i) {
        const LaLevelColumn &col = cols[size_t(i)];
        const int X = x + i;
        const bool changed = prev != col.start;
        if (changed)
            lineTo(X, levelY(prev, inv, top, bottom));
        lineTo(X, levelY(col.start, inv, top, bottom));
        if (col.dense) {
            lineTo(X, levelY(!col.start, inv, top, bottom));
            lineTo(X, levelY(col.start, inv, top, bottom));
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
    lineTo(x + n, levelY(prev, inv, top, bottom));
    if (displayType == kLogicValue)
        drawSegText(segStart, n, prev, firstSeg, true);
    pw.setPen(QPen(color, 1));
    pw.setBrush(Qt::NoBrush);
    bool drawn = false;
    if (direct) {
        thread_local std::vector<int> shapes;
        shapes.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const LaLevelColumn &col = cols[size_t(i)];
            shapes[size_t(i)] = columnShape(levelY(col.start, inv, top, bottom) == top,
                                            levelY(col.end, inv, top, bottom) == top, col.dense);
        }
        drawn = writeLine(*img, clip, shapes, x, top, bottom, color.rgba());
        if (!drawn)
            linePoints(shapes.data(), n, x, top, bottom, true, points);
    }
    if (!drawn) {
        QPainterPath path;
        path.moveTo(points[0]);
        for (size_t k = 1; k < points.size(); ++k)
            path.lineTo(points[k]);
        pw.drawPath(path);
    }
    if (bitPeriod)
        paintBitTicks(fr, pw, c, bitPeriod, x, n, stretchStart, stretchY);
}

void LaChannelRowPainter::paintBitTicks(const LaRowPaintFrame &fr, QPainter &pw, int channel, quint64 bitPeriod, int x, int n,
                                        const std::vector<int> &starts, const std::vector<int> &ys) const
{
    const quint64 span = fr.span;
    const qint64 count = fr.store->count();
    if (!bitPeriod || !span || n <= 0 || count == 0 || starts.empty() || !fr.map || fr.map->empty()
        || channel < 0 || channel >= 8 * fr.levels->bytesPerSample())
        return;
    const double ppx = double(bitPeriod) * n / double(span);   // pixels per bit
    if (ppx < 4 || fr.levels->countChanges(*fr.store, 0, count - 1, channel) == 0)
        return;
    // The tick grid of the first stretch: whole periods from the last edge
    // before the view start (none without such an edge).
    bool firstKnown = false;
    double firstAnchor = 0;
    {
        const qint64 s0 = qBound<qint64>(0, (*fr.map)[0], count - 1);
        quint8 ref[16] = {}, mask[16] = {};
        fr.store->readSample(s0, ref);
        mask[channel >> 3] = quint8(1u << (channel & 7));
        const qint64 prev = fr.levels->findPrevChange(*fr.store, 0, s0, mask, ref);
        if (prev >= 0) {
            const quint64 edge = fr.store->timeAt(prev + 1), vs = fr.viewStart;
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

void LaChannelRowPainter::paintUnavailable(const LaRowPaintFrame &fr, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    pt.fillRect(QRect(QPoint(x, y + 2), QPoint(x + w - 1, y + h - 3)), QBrush(laRowColor(row), Qt::Dense5Pattern));
    const QFontMetrics fm(pt.font());
    for (int k = 0; k < row.iChCount; ++k) {
        const int c = row.piChList[k];
        const bool present = !fr.channelPresent || fr.channelPresent(c);
        const bool inSetting = !fr.channelInSetting || fr.channelInSetting(c);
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

void LaChannelRowPainter::paintRow(const LaRowPaintFrame &fr, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                                   LaRowPaintForm) const
{
    const QRect &r = item.rect;
    paint(fr, wave, text, item.row, r.x(), r.y(), r.width(), r.height());
}

void LaBusRowPainter::paintRow(const LaRowPaintFrame &fr, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                               LaRowPaintForm form) const
{
    const QRect &r = item.rect;
    if (form == LaRowPaintForm::Lane)
        paintCompact(fr, wave, text, item.row, r.x(), r.y(), r.width(), r.height());
    else
        paint(fr, wave, text, item.row, r.x(), r.y(), r.width(), r.height());
}

void LaBusRowPainter::paint(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (row.uFlags & kLaRowFlagExpanded)
        paintExpanded(fr, pw, pt, row, x, y, w, h);
    else
        paintCompact(fr, pw, pt, row, x, y, w, h);
}

QString LaBusRowPainter::valueText(const CHINFO &row, quint64 value)
{
    return formatValueByRadix(int(row.uFlags & 1), value, row.iValueType, row.iChCount);
}

void LaBusRowPainter::paintCompact(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (w <= 0 || h <= 0 || row.iChCount <= 0)
        return;
    if (row.iValueType == 6 || row.iValueType == 7)
        paintChart(fr, pw, row, x, y, w, h);
    else
        paintValues(fr, pw, pt, row, x, y, w, h);
}

void LaBusRowPainter::paintValues(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    if (!fr.columns)
        return;
    thread_local std::vector<LaBusColumn> cols;
    fr.columns->busColumns(row.piChList, qMin(row.iChCount, 64), cols);
    const int n = qMin<int>(int(cols.size()), w);
    if (n <= 0)
        return;
    const int top = y + 2, bottom = y + h - 2, mid = y + h / 2;
    const QFontMetrics fm(pt.font());
    const LaTextWidths widthOf(pt.font());
    const bool texts = fm.height() < h;
    const int estimate = widthOf(valueText(row, 0));
    QPainterPath path;
    quint64 prevValue = cols[0].start;
    int lastX = 0;
    auto boxText = [&](int from, int to, quint64 v) {
        if (!texts || from + estimate >= to)
            return;
        const QString s = valueText(row, v);
        if (to - from >= widthOf(s))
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
        const bool dataEndsInView = fr.dataEndsInView;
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

void LaBusRowPainter::paintChart(const LaRowPaintFrame &fr, QPainter &pw, const CHINFO &row, int x, int y, int w, int h) const
{
    // One point pair per pixel column from the column data: the values at the
    // column's edges, and for a column whose value changes inside it the span
    // between the bitwise AND and OR of its samples (every unsigned value of the
    // column lies between the two).
    if (!fr.columns)
        return;
    thread_local std::vector<LaBusColumn> cols;
    fr.columns->busColumns(row.piChList, qMin(row.iChCount, 64), cols);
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

void LaBusRowPainter::paintExpanded(const LaRowPaintFrame &fr, QPainter &pw, QPainter &pt, const CHINFO &row, int x, int y, int w, int h) const
{
    const int n = row.iChCount;
    const LaExpandedRow ex = laExpandedRow(h + 2, n);
    const int f = ex.subHeight;
    const int hTop = ex.topHeight;
    paintCompact(fr, pw, pt, row, x, y, w, hTop);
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
        LaChannelRowPainter().paint(fr, pw, pt, one, x, y + hTop + 2 + i * f, w, f);
        pt.setPen(old);
        one.piChList = nullptr;   // borrowed
    }
}
