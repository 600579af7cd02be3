// WaveformArea: the paint pipeline (two cached row layers under per-frame
// overlays), the logic and bus rows, the time ruler and cursor marks, the side
// columns and the pointer overlays. Everything drawn here comes from the
// engine's time scale, column data, cursor and measurement operations.

#include "la/waveform/ui/WaveformArea.h"
#include "ui_WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "core/base/Helpers.h"
#include "core/base/PageTables.h"
#include "core/settings/LabelFonts.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaMeasure.h"
#include "widgets/ChannelLabel.h"

#include <QDateTime>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <QPainterPath>
#include <QPicture>
#include <QRegion>
#include <QPaintEvent>
#include <QReadLocker>
#include <QScrollBar>

namespace {
const QColor kBgLa(200, 229, 255);
const QColor kBgOther(203, 230, 230);
const QColor kOddStripe(64, 64, 64);
const QColor kBorder(140, 140, 140);
const QColor kHeaderGrey(160, 160, 164);
} // namespace

// ---- Frame composition ---------------------------------------------------------------

void WaveformArea::paintEvent(QPaintEvent *)
{
    layoutArea(false);
    QPainter p(this);
    if (m_display.locked() && !m_display.liveMode() && !m_frozen.isNull() && m_frozen.size() == size()) {
        p.drawPixmap(0, 0, m_frozen);
        return;
    }
    p.drawImage(0, 0, renderToImage());
    if (m_display.locked() && !m_display.liveMode() && !m_frozen.isNull() && m_frozen.size() != size()) {
        const QString text = tr("Previous captured waveform display disabled due to windows size changed") +
                             QStringLiteral("!");
        p.setFont(QFont(QStringLiteral("Arial"), 12));
        const QFontMetrics fm(p.font());
        const int w = fm.horizontalAdvance(text) + 20, h = fm.height();
        int left = m_rcWave.left() + (m_rcWave.width() - w) / 2;
        left = qMax(left, m_rcWave.left());
        const int bottom = m_rcWave.bottom() - ui->wdHScrollBar->height() - 11;
        const QRect box(left, bottom - h + 1, w, h);
        p.fillRect(box, QColor(192, 192, 192));
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

QImage WaveformArea::renderToImage()
{
    layoutArea(false);
    // One painter draws the frame in layers: fills and lines first, then the
    // texts, marks and readouts that lie over them (see paintMyGL).
    if (m_frameBase.size() != size())
        m_frameBase = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // The frame starts as a plain copy of the row layer when that layer is
    // current (a blit through the painter costs several times a copy); the
    // painter then fills around the waveform rectangle.
    m_frameHasLayer = false;
    if (!rowLayersStale()) {
        QMutexLocker lock(&m_layerMutex);
        if (m_waveLayer.size() == m_frameBase.size() && m_waveLayer.format() == m_frameBase.format()
            && m_waveLayer.bytesPerLine() == m_frameBase.bytesPerLine()) {
            // Only the lines of the waveform rectangle: the painter fills everything around it.
            const QRect wave = m_rcWave & m_frameBase.rect();
            if (!wave.isEmpty()) {
                const qsizetype line = m_frameBase.bytesPerLine();
                std::memcpy(m_frameBase.bits() + wave.top() * line, m_waveLayer.constBits() + wave.top() * line,
                            size_t(line) * size_t(wave.height()));
            }
            m_frameHasLayer = true;
        }
    }
    {
        QPainter p(&m_frameBase);
        paintMyGL(p);
    }
    return m_frameBase;
}

bool WaveformArea::rowLayersStale() const
{
    if (!m_view.hasMap() || m_force)
        return true;
    if (m_stampStart != m_view.viewStart() || m_stampSpan != m_view.span() || m_stampWidth != m_view.width())
        return true;
    return m_waveLayer.size() != size();
}

bool WaveformArea::rowDrawable(int i) const
{
    if (!m_display.rowsDrawable() || m_podB != m_podBShown)
        return false;
    const CHINFO &r = m_table.row(i);
    switch (r.iLabelType) {
    case kLaRowChannel:
    case kLaRowBus:
        if (!m_view.hasMap())
            return false;
        for (int k = 0; k < r.iChCount; ++k) {
            const int c = r.piChList[k];
            if (!channelPresent(c) || !channelInSetting(c))
                return false;
        }
        return m_store->count() > 0;
    case kLaRowProtocol:
        // The decode row painter shows every state of its decoder.
        return true;
    case kLaRowExtDso:
        // The analog row painter draws the stacked oscilloscope's record, or
        // "No Waveform!!" for a channel without samples.
        return true;
    default:
        return false;
    }
}

void WaveformArea::paintMyGL(QPainter &base)
{
    // The frame is painted in layers, in this order: the row layer and the
    // fills around it; the splitters and the header strip; the side columns;
    // the centre-mark band, notes, rubber band and drag selection; the ruler
    // and the cursor marks (cursor lines lie over everything before them); the
    // captions; last the drag measurement's box and the pointer's readout.
    m_painting = true;
    onDataUpdate();
    QReadLocker storeLock(&m_store->rwLock);
    m_levels.sync(*m_store);
    const bool frozen = m_display.locked() && !m_display.liveMode();
    const QColor bg = m_pageKind == 1 ? kBgLa : kBgOther;
    if (m_display.rowsDrawable() && rowLayersStale()) {
        renderRowLayers();
        m_frameHasLayer = false;
    }

    QMutexLocker layerLock(&m_layerMutex);
    // The waveform layer is opaque over the waveform rectangle: it holds the
    // black background and the row stripes under the rows (painted when it was
    // rendered), so the frame copies it instead of blending it.
    const bool layered = !m_waveLayer.isNull() && m_waveLayer.size() == size();
    const QRect black(QPoint(0, 0), QPoint(width() - ui->wdVScrollBar->width() - 2,
                                           height() - ui->wdHScrollBar->height() - 2));
    if (layered) {
        // The waveform rectangle is covered by the layer: fill around it only.
        for (const QRect &r : QRegion(rect()).subtracted(QRegion(black)))
            base.fillRect(r, bg);
        for (const QRect &r : QRegion(black).subtracted(QRegion(m_rcWave)))
            base.fillRect(r, Qt::black);
    } else {
        base.fillRect(rect(), bg);
        base.fillRect(black, Qt::black);
    }

    if (layered && m_frameHasLayer && base.device() == &m_frameBase) {
        // Copied before the painter began (renderToImage).
    } else if (layered) {
        base.setCompositionMode(QPainter::CompositionMode_Source);
        base.drawImage(m_rcWave.topLeft(), m_waveLayer, m_rcWave);
        base.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        paintStripes(base);
    }
    layerLock.unlock();

    base.fillRect(m_layout.labelSplitter, bg);
    for (int c = 0; c < kLaSideColumns; ++c)
        if (m_layout.sideOn[c])
            base.fillRect(m_layout.sideSplitter[c], bg);
    const QRect header = m_layout.headerStrip(ui->wdHScrollBar->height());
    base.fillRect(header, bg);
    base.setPen(Qt::black);
    const int sepY = ui->wdHScrollBar->geometry().top() - 1;
    base.drawLine(0, sepY, width() - 1, sepY);

    base.setFont(getLabelFont(0));
    for (int c = 0; c < kLaSideColumns; ++c) {
        if (!m_layout.sideOn[c])
            continue;
        const QRect r = m_layout.side[c];
        base.save();
        base.setClipRect(r.adjusted(1, 0, -1, 0));
        switch (c) {
        case kLaColChannel: paintChannelColumn(base); break;
        case kLaColValue: paintValueColumn(base); break;
        case kLaColTrigger: paintTriggerColumn(base); break;
        default: paintActivityColumn(base); break;
        }
        base.restore();
    }

    const qint64 count = m_store->count();
    if (!frozen && m_view.centreMarkOn() && count > 0 && m_view.centreMarkTime() >= m_view.viewStart()) {
        const int x = m_view.timestampToX(m_view.centreMarkTime());
        base.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        const QColor dark(50, 50, 50);
        if (x - 50 > m_rcWave.left())
            base.fillRect(QRect(QPoint(m_rcWave.left(), m_rcWave.top()), QPoint(x - 51, m_rcWave.bottom())), dark);
        if (x + 50 <= m_rcWave.right())
            base.fillRect(QRect(QPoint(x + 50, m_rcWave.top()), QPoint(m_rcWave.right(), m_rcWave.bottom())), dark);
        base.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // Notes (the page's): over the rows, clipped to the waveform rectangle.
    if ((!frozen || m_display.liveMode()) && count > 0 && m_hooks.paintNotes) {
        base.save();
        base.setClipRect(m_rcWave);
        m_hooks.paintNotes(*this, base);
        base.restore();
    }
    paintRubberBand(base);
    if (m_drag->measurement().shown)
        paintDragSelection(base);

    base.setPen(Qt::black);
    paintTimeRuler(base);
    paintCursorMarks(base);

    // Time-per-division caption.
    base.setFont(m_mainFont);
    const QString caption = tr("Time/Div = ") + LaTime::formatTime(m_view.timePerDivision());
    const QRect capRect(QPoint(m_rcLabel.left(), m_rcCursorBar.top()), QPoint(m_rcWave.left() - 1, m_rcRuler.top() - 1));
    base.setPen(isEnabled() ? Qt::black : kHeaderGrey);
    base.drawText(capRect, Qt::AlignLeft | Qt::AlignVCenter, caption);
    if (!frozen) {
        const int r = m_rcLabel.left() + QFontMetrics(m_mainFont).horizontalAdvance(caption);
        const int t = m_rcRuler.top();
        const QPoint tri[3] = {QPoint(r + 6, t - 6), QPoint(r + 6, t), QPoint(r, t)};
        base.setBrush(Qt::black);
        base.drawPolygon(tri, 3);
        base.setBrush(Qt::NoBrush);
    }

    // Column headers.
    base.setPen(isEnabled() ? Qt::black : kHeaderGrey);
    const QRect hdr(header.left(), header.top(), 0, header.height());
    auto headerText = [&](int left, const QString &text) {
        base.drawText(QRect(left + 5, hdr.top(), 200, hdr.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    headerText(m_rcLabel.left(), tr("Label"));
    const char *names[kLaSideColumns] = {"Channel", "Value", "Trigger", "Activity"};
    for (int c = 0; c < kLaSideColumns; ++c)
        if (m_layout.sideOn[c])
            headerText(m_layout.side[c].left(), tr(names[c]));

    base.setPen(kBorder);
    base.setBrush(Qt::NoBrush);
    base.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));

    if (m_drag->measurement().shown)
        paintDragMeasurement(base);
    paintHoverReadout(base);
    m_painting = false;
}

// ---- Row layers ---------------------------------------------------------------------------

void WaveformArea::paintStripes(QPainter &p)
{
    // Row stripes (by the heights in the record array, also below the last row).
    for (int i = 0, y = m_rcWave.top() - m_vScrollOffset; i < kLaMaxRows; ++i) {
        const int h = i < m_table.count() ? m_table.row(i).iHeight : 45;
        if (y - m_rcWave.top() >= m_rcWave.height())
            break;
        if (y + h > m_rcWave.top()) {
            QRect r(m_rcWave.left(), qMax(y, m_rcWave.top()), m_rcWave.width(), 0);
            r.setBottom(qMin(y + h - 1, m_rcWave.bottom()));
            p.fillRect(r, (i & 1) ? kOddStripe : QColor(Qt::black));
        }
        y += h + 1;
    }
}

void WaveformArea::renderRowLayers()
{
    {
        QMutexLocker lock(&m_layerMutex);
        m_waveLayer = QImage();
        m_textLayer = QPicture();
    }
    QImage wave(size(), QImage::Format_ARGB32_Premultiplied);
    QPicture text;
    renderRowsInto(wave, text);
    // The texts go into the same layer, over the lines: a frame then copies
    // one image instead of replaying every text of every row.
    {
        QPainter p(&wave);
        p.setClipRect(m_rcWave & QRect(0, m_rcLabel.top(), width(), m_rcLabel.height()));
        p.drawPicture(0, 0, text);
    }
    QMutexLocker lock(&m_layerMutex);
    m_waveLayer = std::move(wave);
    m_textLayer = std::move(text);
    m_stampStart = m_view.viewStart();
    m_stampSpan = m_view.span();
    m_stampWidth = m_view.width();
    m_force = false;
    ++m_layerRebuilds;
}

void WaveformArea::renderRowsInto(QImage &wave, QPicture &text)
{
    QPainter pw(&wave), pt(&text);
    // Transparent outside the wave rectangle; inside it the row stripes, black
    // between and below them: what clearing the image, filling the rectangle
    // black and painting the stripes leave, each pixel written once.
    pw.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : QRegion(wave.rect()).subtracted(QRegion(m_rcWave)))
        pw.fillRect(r, Qt::transparent);
    pw.setCompositionMode(QPainter::CompositionMode_SourceOver);
    {
        int covered = m_rcWave.top();   // rows above it are done
        auto band = [&](int top, int bottom, const QColor &c) {
            if (top > covered)
                pw.fillRect(QRect(m_rcWave.left(), covered, m_rcWave.width(), top - covered), Qt::black);
            pw.fillRect(QRect(m_rcWave.left(), top, m_rcWave.width(), bottom - top + 1), c);
            covered = qMax(covered, bottom + 1);
        };
        for (int i = 0, y = m_rcWave.top() - m_vScrollOffset; i < kLaMaxRows; ++i) {
            const int h = i < m_table.count() ? m_table.row(i).iHeight : 45;
            if (y - m_rcWave.top() >= m_rcWave.height())
                break;
            if (y + h > m_rcWave.top()) {
                const int top = qMax(y, m_rcWave.top()), bottom = qMin(y + h - 1, m_rcWave.bottom());
                if (bottom >= top && top >= covered)
                    band(top, bottom, (i & 1) ? kOddStripe : QColor(Qt::black));
                else if (bottom >= top)
                    pw.fillRect(QRect(m_rcWave.left(), top, m_rcWave.width(), bottom - top + 1),
                                (i & 1) ? kOddStripe : QColor(Qt::black));
            }
            y += h + 1;
        }
        if (covered <= m_rcWave.bottom())
            pw.fillRect(QRect(m_rcWave.left(), covered, m_rcWave.width(), m_rcWave.bottom() - covered + 1),
                        Qt::black);
    }
    pw.setFont(getLabelFont(0));
    pt.setFont(getLabelFont(0));
    m_columns.compute(*m_store, m_levels, m_view.pixelMap());
    paintRows(pw, pt, m_rcWave.width(), m_rcWave.height());
}

LaRowPaintFrame WaveformArea::rowPaintFrame(const std::vector<qint64> *map, const LaColumnData *columns,
                                            quint64 viewStart, quint64 span, bool dataEndsInView) const
{
    LaRowPaintFrame f;
    f.store = m_store;
    f.levels = &m_levels;
    f.map = map;
    f.columns = columns;
    f.viewStart = viewStart;
    f.span = span;
    f.dataEnd = m_view.dataEnd();
    f.dataEndsInView = dataEndsInView;
    f.liveMode = isLiveMode();
    f.channelPresent = [this](int c) { return channelPresent(c); };
    f.channelInSetting = [this](int c) { return channelInSetting(c); };
    if (m_session) {
        f.dso = &m_session->dsoWaveforms();
        f.dsoSummaries = &m_session->dsoSummaries();
    }
    f.dsoTriggerPs = qint64(m_trigPos);
    f.dsoDelayPs = m_dsoDelay;
    f.rulerFont = m_rulerFont;
    return f;
}

const LaRowPainter *WaveformArea::painterFor(int kind) const
{
    switch (kind) {
    case kLaRowChannel: return &m_channelPainter;
    case kLaRowBus: return &m_busPainter;
    case kLaRowProtocol: return &m_protocolPainter;
    case kLaRowExtDso: return &m_analogPainter;
    default: return nullptr;
    }
}

void WaveformArea::paintRow(const LaRowPaintFrame &frame, QPainter &pw, QPainter &pt, int i, const QRect &rr)
{
    const CHINFO &r = m_table.row(i);
    const LaRowPainter *painter = painterFor(r.iLabelType);
    if (!painter)
        return;
    LaRowPaintItem item{r, rr};
    if (r.iLabelType == kLaRowProtocol) {
        item.decoder = decodeHandler(i);
        item.channels = decoderChannelList(i, &item.channelCount);
    }
    painter->paintRow(frame, pw, pt, item, LaRowPaintForm::Full);
}

void WaveformArea::paintRows(QPainter &pw, QPainter &pt, int width, int height)
{
    const LaRowPaintFrame frame = rowPaintFrame(&m_view.pixelMap(), &m_columns, m_view.viewStart(), m_view.span(),
                                                m_view.dataEnd() < m_view.viewEnd());
    int y = m_rcWave.top() - m_vScrollOffset;
    for (int i = 0; i < m_table.count() && i < kLaMaxRows; ++i) {
        const CHINFO &r = m_table.row(i);
        if (y - m_rcWave.top() >= height)
            break;
        const int h = r.iHeight;
        if (y + h > m_rcWave.top()) {
            const QRect rr(m_rcWave.left(), y, width, h - 2);
            if (rowDrawable(i)) {
                pt.setPen(rowColor(r));
                pw.setClipRect(rr);
                paintRow(frame, pw, pt, i, rr);
                pw.setClipping(false);
            } else if ((r.iLabelType == kLaRowChannel || r.iLabelType == kLaRowBus) && m_display.rowsDrawable() &&
                       m_store->count() > 0) {
                m_channelPainter.paintUnavailable(frame, pt, r, rr.x(), rr.y(), rr.width(), rr.height());
            }
        }
        y += h + 1;
    }
}

QColor WaveformArea::rowColor(const CHINFO &r) const
{
    return laRowColor(r);
}

QColor WaveformArea::subRowColor(const CHINFO &r, int channel) const
{
    if (EnvSetting::value(EnvSetting::ExpandedWaveformColor).toInt() == 0)
        return rowColor(r);
    return laPaletteColor(laChannelColorIndex(channel));
}

// ---- Logic and bus rows ----------------------------------------------------------------










// ---- Time ruler and cursor marks ------------------------------------------------------------

void WaveformArea::paintTimeRuler(QPainter &base)
{
    // Texts in the upper half of the ruler, ticks in its lower part.
    const QRect R = m_rcRuler;
    const int H = R.height();
    const int D = 100;   // pixels per division
    const int m = D / 4 * 4;
    const int s = D / 4;
    const int b = R.bottom() - 1;
    const int W = m_rcWave.width();
    const quint64 T = (W > 0 ? m_view.span() / quint64(W) : 0) * quint64(m);
    auto tickTop = [&](int k) {
        switch (k & 3) {
        case 0: return b - H / 3;
        case 2: return b - H / 5;
        default: return b - H / 7;
        }
    };
    base.fillRect(QRect(QPoint(R.left(), R.top() - 1), QPoint(R.right() - 1, R.bottom() - 2)), QColor(192, 192, 192));
    base.setFont(m_rulerFont);
    QPen grid(QColor(0, 110, 110), 1, Qt::CustomDashLine, Qt::SquareCap, Qt::BevelJoin);
    grid.setDashPattern({2, 3});
    const bool dash = EnvSetting::value(EnvSetting::DisplayTimeScaleDashLine).toInt() != 0;
    auto label = [&](int X, const QString &text) {
        base.setPen(Qt::black);
        base.drawText(QRect(X - D / 2, R.top() + 1, D, H / 2 - 1), Qt::AlignCenter | Qt::TextDontClip, text);
        if (dash) {
            base.setPen(grid);
            base.drawLine(X, m_rcWave.top(), X, m_rcWave.bottom());
        }
    };
    base.setPen(Qt::black);
    const quint64 start = m_view.viewStart(), end = m_view.viewEnd();
    const bool trigInView = m_trigValid && m_trigPos >= 0 && quint64(m_trigPos) >= start && quint64(m_trigPos) <= end;
    if (m > 0 && trigInView) {
        const int A = m_view.timestampToX(quint64(m_trigPos));
        for (int k = 0, X = A; X <= m_rcWave.right(); ++k, X += m)
            label(X, LaTime::formatRulerTime(quint64(k) * T, T));
        for (int k = 1, X = A - m; X >= m_rcWave.left(); ++k, X -= m)
            label(X, QStringLiteral("-") + LaTime::formatRulerTime(quint64(k) * T, T));
        base.setPen(Qt::black);
        for (int k = 0, X = A; X <= m_rcWave.right(); ++k, X += s)
            base.drawLine(X, tickTop(k), X, b);
        for (int k = 1, X = A - s; X >= m_rcWave.left(); ++k, X -= s)
            base.drawLine(X, tickTop(k), X, b);
        const QPoint tri[3] = {QPoint(A, b), QPoint(A - 5, b - 5), QPoint(A + 4, b - 4)};
        base.setPen(QColor(255, 0, 0));
        base.setBrush(QColor(255, 0, 0));
        base.drawPolygon(tri, 3);
        base.setBrush(Qt::NoBrush);
    } else if (m > 0) {
        const quint64 r = m_trigValid && m_trigPos > 0 ? quint64(m_trigPos) : 0;
        quint64 t = start + T;
        for (int X = m_rcWave.left() + m; X <= m_rcWave.right(); X += m, t += T)
            label(X, t >= r ? LaTime::formatRulerTime(t - r, T)
                            : QStringLiteral("-") + LaTime::formatRulerTime(r - t, T));
        base.setPen(Qt::black);
        for (int k = 0, X = m_rcWave.left(); X <= m_rcWave.right(); ++k, X += s)
            base.drawLine(X, tickTop(k), X, b);
    }
    const qint64 tb = m_display.absoluteTimeBase();
    if (tb != 0) {
        base.setFont(m_mainFont);
        base.setPen(Qt::black);
        base.drawText(QRect(QPoint(m_rcLabel.left(), R.top() + 1), QPoint(m_rcWave.left() - 1, b - 1)),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         tr("Acquired: ") + QDateTime::fromMSecsSinceEpoch(tb).toString(QStringLiteral("hh:mm:ss.zzz")));
    }
}

int WaveformArea::cursorPixel(int i) const
{
    return LaCursors::pixelOf(m_view, m_cursors.ui64CursorPos[i]);
}

void WaveformArea::paintCursorMarks(QPainter &base)
{
    const QRect B = m_rcCursorBar;
    const int F = B.bottom() - 18;
    const QColor bg = m_pageKind == 1 ? kBgLa : kBgOther;
    base.fillRect(B, bg);
    base.fillRect(QRect(QPoint(B.left(), B.top()), QPoint(B.right(), B.top() + 18)), bg);
    base.setFont(m_cursorFont);
    int px[kLaCursorCount];
    for (int i = 0; i < kLaCursorCount; ++i)
        px[i] = m_cursors.isOn(i) ? cursorPixel(i) : INT_MIN;
    for (int i = kLaCursorCount - 1; i >= 0; --i) {
        if (!m_cursors.isOn(i))
            continue;
        const int x = px[i];
        int k = 0, j = 0;
        for (int o = 0; o < kLaCursorCount; ++o)
            if (px[o] == x && m_cursors.isOn(o)) {
                ++k;
                if (o < i)
                    ++j;
            }
        const QColor col = laPaletteColor(laCursorColorIndex(i));
        if (j == 0) {
            base.setPen(col);
            base.drawLine(x, m_rcRuler.top() - 2, x, m_rcWave.bottom());
        }
        if (j < 9) {
            const int kk = qMin(k, 9);
            const int h = kk < 2 ? 18 : (9 * j - 9 * kk + 9) * 2 / kk + 18;
            // The flag: a pennant of the cursor's colour, cut to its visible height.
            const QRect flag(x - 4, F, 11, qMax(1, h));
            base.fillRect(flag, col);
            base.setPen(col.darker(150));
            base.drawRect(flag.adjusted(0, 0, -1, -1));
        }
        if (j == 0) {
            base.setPen(laPaletteColor(laCursorTextColorIndex(i)));
            const int right = (i == 1 || i == 3) ? x + 6 : x + 4;
            base.drawText(QRect(QPoint(x - 4, F), QPoint(right, B.bottom() - 1)), Qt::AlignHCenter | Qt::AlignTop,
                             QString(CURSOR_INFO::letter(i)));
        }
    }
    if (EnvSetting::value(EnvSetting::ShowCursorSeparateTime).toInt() != 0) {
        QVector<int> order;
        for (int i = 0; i < kLaCursorCount; ++i)
            if (m_cursors.isOn(i))
                order.append(i);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return m_cursors.ui64CursorPos[a] < m_cursors.ui64CursorPos[b]; });
        const QFontMetrics fm(m_cursorFont);
        const int minGap = fm.horizontalAdvance(QStringLiteral("-0s-"));
        for (int k = 1; k < order.size(); ++k) {
            const int a = order[k - 1], b = order[k];
            const int p1 = px[a], p2 = px[b];
            if (p2 - p1 - 11 < minGap)
                continue;
            const QString text = formatTimePs(double(m_cursors.ui64CursorPos[b] - m_cursors.ui64CursorPos[a]), 3, true);
            QRect r(QPoint(p1 + 7, F), QPoint(p2 - 5, 18));
            if (p2 - p1 - 11 < fm.horizontalAdvance(text))
                continue;
            base.setPen(QColor(120, 120, 120));
            base.drawText(r, Qt::AlignCenter, text);
            r.adjust(1, 0, -1, 0);
            const int mid = r.center().y();
            const int tw = fm.horizontalAdvance(text);
            const int tl = r.center().x() - tw / 2, trr = tl + tw;
            base.setPen(QColor(160, 160, 160));
            if (tl > r.left())
                base.drawLine(r.left(), mid, tl, mid);
            if (r.right() > trr)
                base.drawLine(trr, mid, r.right(), mid);
            if (tl - r.left() > 5) {
                base.drawLine(r.left(), mid + 1, r.left() + 2, mid - 1);
                base.drawLine(r.left(), mid, r.left() + 2, mid + 2);
                base.drawLine(r.right(), mid, r.right() - 2, mid - 2);
                base.drawLine(r.right(), mid + 1, r.right() - 2, mid + 3);
            }
        }
        base.setPen(Qt::black);
    }
    base.setFont(m_mainFont);
}

// ---- Side columns ------------------------------------------------------------------------

QString WaveformArea::channelName(const CHINFO &row, int c) const
{
    if ((row.uFlags & kLaRowFlagMappedPort) && m_mapBegin >= 0 && c >= m_mapBegin && c < m_mapBegin + m_mapNames.size())
        return m_mapNames[c - m_mapBegin];
    return dsoChannelName(c);
}

QString WaveformArea::channelListText(const CHINFO &row) const
{
    const int n = row.iChCount;
    if (n <= 0)
        return QString();
    if (n > 1 && row.iLabelType != kLaRowChannel) {
        const int d = row.piChList[n - 1] - row.piChList[0];
        bool run = d == n - 1 || d == -(n - 1);
        const int step = d > 0 ? 1 : -1;
        for (int i = 1; run && i < n; ++i)
            run = row.piChList[i] - row.piChList[i - 1] == step;
        if (run)
            return channelName(row, row.piChList[n - 1]) + QStringLiteral(":") + channelName(row, row.piChList[0]);
    }
    QStringList parts;
    for (int i = n - 1; i >= 0; --i)
        parts << channelName(row, row.piChList[i]);
    return parts.join(QLatin1Char(','));
}

void WaveformArea::forEachVisibleRow(const std::function<void(int, const CHINFO &, int, int)> &fn) const
{
    // Rows lie as in the waveform rectangle: from its top minus the scroll
    // offset, one free pixel between rows; rows above the rectangle are skipped
    // and the walk stops at the first row below it.
    int y = m_rcWave.top() - m_vScrollOffset;
    for (int i = 0; i < m_table.count() && i < kLaMaxRows; ++i) {
        const CHINFO &r = m_table.row(i);
        const int h = r.iHeight;
        if (y - m_rcWave.top() >= m_rcWave.height())
            break;
        if (y + h > m_rcWave.top())
            fn(i, r, y, h);
        y += h + 1;
    }
}

void WaveformArea::paintChannelColumn(QPainter &o)
{
    const QRect col = m_layout.side[kLaColChannel];
    const QFont old = o.font();
    o.setFont(getLabelFont(3));
    const QFontMetrics fm(o.font());
    forEachVisibleRow([&](int, const CHINFO &r, int y, int h) {
        if (y + h > m_rcWave.top()) {
            o.setPen(rowColor(r));
            const bool expanded = (r.uFlags & kLaRowFlagExpanded) && r.iLabelType == kLaRowBus;
            const LaExpandedRow ex = laExpandedRow(h, r.iChCount);
            if (expanded && ex.subHeight > fm.height()) {
                for (int k = 0; k < r.iChCount; ++k) {
                    const int t = y + ex.topHeight + 2 + k * ex.subHeight;
                    o.setPen(subRowColor(r, r.piChList[k]));
                    o.drawText(QRect(QPoint(col.left() + 2, t), QPoint(col.right() + 2, t + ex.subHeight - 1)),
                               Qt::AlignLeft | Qt::AlignVCenter, channelName(r, r.piChList[k]));
                }
            } else {
                o.drawText(QRect(QPoint(col.left() + 2, y), QPoint(col.right() + 2, y + h - 1)),
                           Qt::AlignLeft | Qt::AlignVCenter, channelListText(r));
            }
        }
    });
    o.setFont(old);
}

void WaveformArea::paintValueColumn(QPainter &o)
{
    const bool frozen = m_display.locked() && !m_display.liveMode();
    const qint64 n = m_store->count();
    if (frozen || n == 0)
        return;
    const int cur = qBound(0, m_cursor->placed(), kLaCursorCount - 1);
    const QRect col = m_layout.side[kLaColValue];
    const QFont old = o.font();
    o.setFont(getLabelFont(4));
    const QFontMetrics fm(o.font());
    o.setPen(laPaletteColor(laCursorColorIndex(cur)));
    const qint64 idx = LaTime::sampleAt(*m_store, m_cursors.ui64CursorPos[cur]);
    QByteArray sample(m_store->u16SampleBytes, 0);
    m_store->readSample(idx, sample.data());
    const auto *bytes = reinterpret_cast<const quint8 *>(sample.constData());
    forEachVisibleRow([&](int, const CHINFO &r, int y, int h) {
        if ((r.iLabelType == kLaRowChannel || r.iLabelType == kLaRowBus)) {
            bool present = true;
            for (int k = 0; k < r.iChCount; ++k)
                present = present && channelPresent(r.piChList[k]);
            if (present) {
                const quint64 v = laBusValue(bytes, sample.size(), r.piChList, qMin(r.iChCount, 64));
                const QString text = LaBusRowPainter::valueText(r, v);
                const bool expanded = (r.uFlags & kLaRowFlagExpanded) && r.iLabelType == kLaRowBus;
                const LaExpandedRow ex = laExpandedRow(h, r.iChCount);
                if (expanded && ex.subHeight > fm.height()) {
                    o.drawText(QRect(QPoint(col.left() + 2, y), QPoint(col.right() + 2, y + ex.topHeight - 1)),
                               Qt::AlignLeft | Qt::AlignVCenter, text);
                    for (int k = 0; k < r.iChCount; ++k) {
                        const int c = r.piChList[k];
                        if (!channelInSetting(c))
                            continue;
                        const int t = y + ex.topHeight + 2 + k * ex.subHeight;
                        o.drawText(QRect(QPoint(col.left() + 2, t), QPoint(col.right() + 2, t + ex.subHeight - 1)),
                                   Qt::AlignLeft | Qt::AlignVCenter,
                                   laSampleBit(bytes, sample.size(), c) ? QStringLiteral("1") : QStringLiteral("0"));
                    }
                } else {
                    o.drawText(QRect(QPoint(col.left() + 2, y), QPoint(col.right() + 2, y + h - 1)),
                               Qt::AlignLeft | Qt::AlignVCenter, text);
                }
            }
        }
    });
    o.setFont(old);
}

void WaveformArea::setTriggerInfo(int type, quint16 levelCondition, quint16 levelValue, quint16 edge1,
                                  quint16 edge2)
{
    m_trigInfoValid = true;
    m_trigType = type;
    m_trigLevelCond = levelCondition;
    m_trigLevelValue = levelValue;
    m_trigEdge1 = edge1;
    m_trigEdge2 = edge2;
    update();
}

void WaveformArea::paintTriggerColumn(QPainter &o)
{
    if (isPaPage() || !m_trigInfoValid)
        return;
    const QRect col = m_layout.side[kLaColTrigger];
    const QFont old = o.font();
    o.setPen(QColor(255, 255, 255));
    if (m_trigType != 0 && m_trigType != 2) {
        const QStringList names = triggerModeNames();
        o.setFont(QFont(QStringLiteral("Arial"), 9));
        o.drawText(col, Qt::AlignCenter, m_trigType >= 0 && m_trigType < names.size() ? names[m_trigType] : QString());
        o.setFont(old);
        return;
    }
    // Condition per channel: 0 / 1 level, 2 don't care, 3.. edges.
    auto cond = [this](int c) {
        if (c < 0 || c > 15)
            return 2;
        if ((m_trigLevelCond >> c) & 1)
            return int((m_trigLevelValue >> c) & 1);
        return 2 + int((m_trigEdge1 >> c) & 1) + 2 * int((m_trigEdge2 >> c) & 1);
    };
    o.setFont(getLabelFont(4));
    const QFontMetrics fm(o.font());
    forEachVisibleRow([&](int, const CHINFO &r, int y, int h) {
        if (r.iLabelType != kLaRowExtDso && r.iLabelType != kLaRowMsoAnalog) {
            int n = 0;
            bool edge = false, dontCare = false;
            while (n < r.iChCount && r.piChList[n] >= 0) {
                const int k = cond(r.piChList[n]);
                edge = edge || k > 2;
                dontCare = dontCare || k == 2;
                ++n;
            }
            const int base = y + h / 2 + fm.height() / 2;
            if (edge) {
                // Cells of 12 x 16: the level digits, X, and the edge arrows.
                static const char *const glyph[] = {"0", "1", "X", "\u2191", "\u2193", "\u2195"};
                for (int j = 0; j < n; ++j) {
                    const int k = qMin(cond(r.piChList[j]), 5);
                    o.drawText(QRect(col.left() + 12 * j + 2, y + h / 2 - 8, 12, 16), Qt::AlignCenter,
                               QString::fromUtf8(glyph[k]));
                }
            } else if (dontCare) {
                QString t;
                for (int j = 0; j < n; ++j) {
                    const int k = cond(r.piChList[j]);
                    t += k == 2 ? QLatin1Char('X') : QLatin1Char(k ? '1' : '0');
                }
                if (n > 1)
                    t += QLatin1Char('b');
                o.drawText(col.left() + 2, base, t);
            } else if (n > 0) {
                quint64 v = 0;
                for (int j = 0; j < n && j < 64; ++j)
                    v |= quint64(cond(r.piChList[j]) & 1) << j;
                o.drawText(col.left() + 2, base, LaBusRowPainter::valueText(r, v));
            }
        }
    });
    o.setFont(old);
}

void WaveformArea::paintActivityColumn(QPainter &o)
{
    const bool frozen = m_display.locked() && !m_display.liveMode();
    if (frozen || (m_actZeroL | m_actZeroH | m_actOneL | m_actOneH) == 0)
        return;
    const QRect col = m_layout.side[kLaColActivity];
    const QFont old = o.font();
    o.setFont(getLabelFont(4));
    const QFontMetrics fm(o.font());
    auto bit = [](quint64 lo, quint64 hi, int c) { return c < 64 ? (lo >> c) & 1 : (hi >> (c - 64)) & 1; };
    forEachVisibleRow([&](int, const CHINFO &r, int y, int h) {
        const bool expanded = (r.uFlags & kLaRowFlagExpanded) && r.iLabelType == kLaRowBus;
        if ((r.iLabelType == kLaRowChannel || expanded)) {
            const LaExpandedRow ex = laExpandedRow(h, r.iChCount);
            for (int k = 0; k < r.iChCount; ++k) {
                const int c = r.piChList[k];
                if (c < 0 || c > 127)
                    continue;
                const int t = expanded ? y + ex.topHeight + 2 + k * ex.subHeight : y;
                const int hh = expanded ? ex.subHeight : h;
                if (fm.height() >= hh)
                    continue;
                o.setPen(expanded ? subRowColor(r, c) : rowColor(r));
                const QRect cell(QPoint(col.left() + 2, t), QPoint(col.right(), t + hh - 1));
                QString text;
                if (channelPresent(c) && channelInSetting(c)) {
                    const bool zero = bit(m_actZeroL, m_actZeroH, c), one = bit(m_actOneL, m_actOneH, c);
                    if (zero && one) {
                        // Toggling: a double arrow.
                        const int cx = cell.left() + 6, cy = t + hh / 2;
                        o.drawLine(cx, cy - 6, cx, cy + 6);
                        o.drawLine(cx - 3, cy - 3, cx, cy - 6);
                        o.drawLine(cx + 3, cy - 3, cx, cy - 6);
                        o.drawLine(cx - 3, cy + 3, cx, cy + 6);
                        o.drawLine(cx + 3, cy + 3, cx, cy + 6);
                        continue;
                    }
                    if (!zero && !one)
                        continue;
                    text = one ? QStringLiteral("1") : QStringLiteral("0");
                } else if (channelInSetting(c)) {
                    text = fm.horizontalAdvance(tr("Not Connected")) <= col.width() ? tr("Not Connected")
                                                                                     : QStringLiteral("NC");
                } else {
                    text = fm.horizontalAdvance(tr("Not Included in Setting")) <= col.width()
                               ? tr("Not Included in Setting")
                               : QStringLiteral("N");
                }
                o.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
    });
    o.setFont(old);
}
