#include "la/waveform/ui/LaRowPainters.h"

#include "core/base/Helpers.h"
#include "la/store/LaWaveformRecords.h"

#include <QPainter>
#include <QPainterPath>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

using DsoStackV2::DsoChannelWaveform;

namespace {

std::atomic<int> g_lastPoints{0};

qint64 rowScaleUv(const CHINFO &row)
{
    return row.i64VoltDiv != 0 ? row.i64VoltDiv : 1000000;
}

// Full scale of the strip (eight divisions) in millivolts.
double fullScaleMv(const CHINFO &row)
{
    const qint64 perDiv = rowScaleUv(row) / 1000;
    return perDiv < 1 ? 8000.0 : double(perDiv) * 8.0;
}

double rawSample(const DsoChannelWaveform &r, qint64 i)
{
    if (r.isSixteenBit()) {
        qint16 w = 0;
        std::memcpy(&w, r.samples.constData() + 2 * i, 2);
        return w;
    }
    return double(uchar(r.samples.constData()[i]));
}

// The trace value of a raw sample, in millivolts.
double traceValue(const DsoChannelWaveform &r, double raw)
{
    const double p = r.probe > 0 ? r.probe : 1;
    if (r.rowSampleType() == 3)
        return p * (r.gain * (raw - r.zeroCode) + r.offset);
    return p * (r.gain * (raw - r.zeroCode - 128.0) + r.offset);
}

} // namespace

const DsoChannelWaveform *LaAnalogRowPainter::recordOf(const LaRowPaintFrame &frame, const CHINFO &row)
{
    if (!frame.dso || row.iChCount < 1 || !row.piChList)
        return nullptr;
    const int index = row.piChList[0] - kLaExtDsoChannelBase;
    if (index < 0 || index >= frame.dso->size())
        return nullptr;
    const DsoChannelWaveform &r = frame.dso->at(index);
    if (r.zeroCode == 0 && r.offset == 0 && r.gain == 0)
        return nullptr;
    if (r.byteCount <= 0 || r.samples.size() < r.byteCount || r.sampleCount() <= 0 || r.sampleIntervalPs <= 0)
        return nullptr;
    return &r;
}

QString LaAnalogRowPainter::caption(const CHINFO &row, bool current)
{
    qint64 v = rowScaleUv(row);
    const QString unit = current ? scaleCurrentUnit(v) : scaleVoltageUnit(v);
    return QStringLiteral("%1 ").arg(v) + unit + QStringLiteral("/Div \nOffset ")
           + QStringLiteral("%1 Scale ").arg(QString::number(row.iVoltOffset / 10.0, 'g'));
}

double LaAnalogRowPainter::traceY(const CHINFO &row, double u, int y, int h)
{
    const double s = fullScaleMv(row);
    const double z = (row.iVoltOffset / 10.0 + 4.0) * s / 8.0;
    const double bottom = y + h - 2;
    return bottom - ((u + z) * double(h - 4) + s / 2.0) / s;
}

int LaAnalogRowPainter::lastPointCount()
{
    return g_lastPoints.load();
}

void LaAnalogRowPainter::paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, const LaRowPaintItem &item,
                                  LaRowPaintForm) const
{
    const CHINFO &row = item.row;
    const int x = item.rect.x(), y = item.rect.y(), w = item.rect.width(), h = item.rect.height();
    if (w <= 0 || h <= 0 || row.iChCount < 1)
        return;
    const DsoChannelWaveform *r = recordOf(frame, row);
    if (!r) {
        LaChannelRowPainter().paintUnavailable(frame, text, row, x, y, w, h);
        const QString t = QStringLiteral("No Waveform!!");
        const QFontMetrics fm(text.font());
        const QRect box(x + (w - fm.horizontalAdvance(t) - 10) / 2, y + (h - fm.height()) / 2, fm.horizontalAdvance(t) + 10,
                        fm.height());
        text.fillRect(box, Qt::black);
        text.drawText(QRect(x, y, w, h), Qt::AlignCenter, t);
        g_lastPoints = 0;
        return;
    }
    wave.save();
    wave.setClipRect(item.rect);
    const double pixelPs = qMax(1.0, double(frame.span) / double(w));
    const qint64 count = r->sampleCount();
    const double dt = double(r->sampleIntervalPs);
    const double base = double(frame.dsoTriggerPs + frame.dsoDelayPs) - double(r->triggerIndex) * dt;
    auto timeOf = [&](qint64 s) { return qMax(0.0, base + double(s) * dt); };
    auto pixelOf = [&](double t) {
        return t < double(frame.viewStart) ? double(x) : double(x) + (t - double(frame.viewStart)) / pixelPs;
    };
    // Only the samples in view (and one either side) are walked.
    const double viewEnd = double(frame.viewStart) + double(frame.span);
    qint64 first = qint64(std::floor((double(frame.viewStart) - base) / dt)) - 1;
    qint64 last = qint64(std::ceil((viewEnd - base) / dt)) + 1;
    first = qBound<qint64>(0, first, count - 1);
    last = qBound<qint64>(0, last, count - 1);
    // Four points per pixel column at most: the buffer follows the row's width.
    std::vector<QPointF> points;
    points.reserve(size_t(4) * size_t(w + 2));
    auto yOf = [&](double raw) { return traceY(row, traceValue(*r, raw), y, h); };
    const double x0 = pixelOf(timeOf(first));
    const int index = row.piChList[0] - kLaExtDsoChannelBase;
    const QVector<qint16> *summary =
        (frame.dsoSummaries && index < frame.dsoSummaries->size()) ? &frame.dsoSummaries->at(index) : nullptr;
    const double perColumn = pixelPs / dt;
    if (summary && perColumn > 4.0 * DsoStackV2::kDsoSummaryBlock
        && summary->size() >= 2 * ((count + DsoStackV2::kDsoSummaryBlock - 1) / DsoStackV2::kDsoSummaryBlock)) {
        // Many samples per column: whole blocks from their minima and maxima,
        // only the partial blocks at a column's ends sample by sample.
        const qint64 B = DsoStackV2::kDsoSummaryBlock;
        qint64 s = first;
        while (s <= last && points.size() + 4 <= points.capacity()) {
            const double colStart = timeOf(s);
            // The first sample of the next column: at or after colStart + pixelPs.
            qint64 e = qint64(std::ceil((colStart + pixelPs - base) / dt));
            e = qBound<qint64>(s + 1, e, last + 1);
            int lo = r->rawAt(s), hi = lo;
            qint64 i = s;
            while (i < e && (i % B) != 0) {
                const int v = r->rawAt(i++);
                lo = qMin(lo, v);
                hi = qMax(hi, v);
            }
            while (i + B <= e) {
                lo = qMin<int>(lo, summary->at(int(2 * (i / B))));
                hi = qMax<int>(hi, summary->at(int(2 * (i / B) + 1)));
                i += B;
            }
            while (i < e) {
                const int v = r->rawAt(i++);
                lo = qMin(lo, v);
                hi = qMax(hi, v);
            }
            const double cx = pixelOf(colStart);
            points.emplace_back(cx, yOf(r->rawAt(s)));
            points.emplace_back(cx, yOf(hi));
            points.emplace_back(cx, yOf(lo));
            points.emplace_back(cx, yOf(r->rawAt(e - 1)));
            s = e;
        }
    } else {
        double t = timeOf(first);
        double colX = pixelOf(t);
        double threshold = t;
        double rf = rawSample(*r, first), rmax = rf, rmin = rf, prev = rf;
        for (qint64 s = first + 1; s <= last; ++s) {
            const double ts = timeOf(s);
            const double raw = rawSample(*r, s);
            if (ts < threshold) {
                rmax = qMax(rmax, raw);
                rmin = qMin(rmin, raw);
            } else {
                if (points.size() + 4 > points.capacity())
                    break;
                points.emplace_back(colX, yOf(rf));
                points.emplace_back(colX, yOf(rmax));
                points.emplace_back(colX, yOf(rmin));
                points.emplace_back(colX, yOf(prev));
                colX = pixelOf(ts);
                rf = rmax = rmin = raw;
                threshold += pixelPs;
                if (threshold <= ts)
                    threshold = ts + pixelPs;
            }
            prev = raw;
        }
        if (points.size() + 4 <= points.capacity()) {
            points.emplace_back(colX, yOf(rf));
            points.emplace_back(colX, yOf(rmax));
            points.emplace_back(colX, yOf(rmin));
            points.emplace_back(colX, yOf(prev));
        }
    }
    g_lastPoints = int(points.size());
    paintScale(wave, text, frame, row, x, y, w, h);
    QPainterPath path(QPointF(x0, y + h - 2));
    if (!points.empty()) {
        path.lineTo(x0, points.front().y());
        for (const QPointF &p : points)
            path.lineTo(p);
    }
    wave.setPen(laRowColor(row));
    wave.setBrush(Qt::NoBrush);
    wave.drawPath(path);
    wave.restore();
}

void LaAnalogRowPainter::paintScale(QPainter &wave, QPainter &text, const LaRowPaintFrame &frame, const CHINFO &row, int x,
                                    int y, int w, int h) const
{
    const double m = y + h / 2.0;
    const double d = h / 8.0;
    QPen grid(QColor(0, 110, 110), 1, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    grid.setDashPattern({2, 3});
    wave.setPen(grid);
    for (int j = -4; j <= 4; ++j)
        wave.drawLine(QPointF(x, m + j * d), QPointF(x + w, m + j * d));
    const QFont old = text.font();
    text.setFont(frame.rulerFont);
    const DsoChannelWaveform *r = recordOf(frame, row);
    text.drawText(QRect(x, y, w - 2, h), Qt::AlignRight | Qt::AlignTop, caption(row, r && r->probeIsDivider != 0));
    text.setFont(old);
    const QColor c = laRowColor(row);
    const QBrush oldBrush = wave.brush();
    wave.setPen(c);
    wave.setBrush(c);
    const double z = (m + 4 * d) - (row.iVoltOffset / 10.0 + 4.0) * d;
    if (z < y) {
        const QPointF up[3] = {{double(x + 6), double(y)}, {double(x + 12), double(y + 6)}, {double(x), double(y + 6)}};
        wave.drawPolygon(up, 3);
    } else if (z > y + h) {
        const QPointF down[3] = {{double(x + 6), double(y + h)}, {double(x + 12), double(y + h - 6)}, {double(x), double(y + h - 6)}};
        wave.drawPolygon(down, 3);
    } else {
        const QPointF right[3] = {{double(x), z - 9}, {double(x), z + 9}, {double(x + 9), z}};
        wave.drawPolygon(right, 3);
    }
    wave.setBrush(oldBrush);
}
