// WaveformArea: the zoom window, a strip of the whole capture above the view
// (its rows drawn by the row painters over a map of its own), the view's mask
// and cursor marks on it, and its pointer input.

#include "la/waveform/ui/WaveformArea.h"
#include "ui_WaveformArea.h"

#include "la/decode/DecoderCatalog.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaViewInteraction.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"
#include "la/waveform/ui/WaveformPointers.h"
#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"

#include <QApplication>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPinchGesture>
#include <QReadLocker>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

// ---- Zoom window ----------------------------------------------------------------------------

int WaveformArea::zoomWindowHeight(int sel) const
{
    // Every lane takes 16 pixels and the frame 6 more, for at most four lanes: three selected rows
    // give 3 * 16 + 6 = 54. A positive sel asks for the first sel rows, 0 or -1 for the selected
    // ones, and without a selection the first four count. GetZoomWaveform picks its rows by the
    // same rules, so a change here has to be made there too.
    const int n = m_table.count();
    if (sel == -2)
        return 70;
    if (sel > 0)
        return qMin(qMin(n, sel), 4) * 16 + 6;
    int selected = 0;
    for (int i = 0; i < n && selected < 4; ++i)
        if (isRowSelected(i))
            ++selected;
    return (selected ? selected : qMin(n, 4)) * 16 + 6;
}

// Renders the strip into an image of its own, with a local map and local columns over the whole
// capture, so the view's range and its cached columns are not disturbed. With no samples the
// overlapped form returns a null pixmap, while the stacked form still returns the frame with its
// rows painted as unavailable.
QPixmap WaveformArea::GetZoomWaveform(int sel, int width, int height)
{
    const bool overlapped = sel == -2;
    if (width <= 0 || height <= 0)
        return overlapped ? QPixmap() : QPixmap(width > 0 ? width : 0, height > 0 ? height : 0);
    QVector<int> rows;
    const int n = m_table.count();
    if (overlapped) {
        // Every channel and bus row, all in one strip.
        for (int i = 0; i < n; ++i)
            if (m_table.row(i).iLabelType == kLaRowChannel || m_table.row(i).iLabelType == kLaRowBus)
                rows << i;
    } else if (sel > 0) {
        for (int i = 0; i < qMin(qMin(n, sel), 4); ++i)
            rows << i;
    } else {
        for (int i = 0; i < n && rows.size() < 4; ++i)
            if (isRowSelected(i))
                rows << i;
        if (rows.isEmpty())
            for (int i = 0; i < qMin(n, 4); ++i)
                rows << i;
    }

    // Held until the method returns, because the level sync, the map, the columns and the time
    // lookups below all read the store and must see the same capture.
    QReadLocker lock(&m_store->rwLock);
    if (overlapped && (rows.isEmpty() || m_store->count() == 0))
        return QPixmap();
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    // Each fill covers the inside of the one before, which leaves a bevel of single-pixel lines.
    // At width 100, column 0 stays mid grey, column 1 dark grey, columns 2 to 97 black, column 98
    // light grey and column 99 white.
    p.fillRect(img.rect(), Qt::white);
    p.fillRect(QRect(0, 0, width - 1, height - 1), QColor(160, 160, 160));
    p.fillRect(QRect(1, 1, width - 2, height - 2), QColor(227, 227, 227));
    p.fillRect(QRect(1, 1, width - 3, height - 3), QColor(105, 105, 105));
    p.fillRect(QRect(2, 2, width - 4, height - 4), Qt::black);

    // Must come before the map and the columns, as both are computed with the help of these
    // levels.
    m_levels.sync(*m_store);
    // The overlapped strip spans the whole width; the stacked lanes leave the frame.
    const int w = overlapped ? width : width - 4;
    std::vector<qint64> map;
    // A stacked strip of 4 pixels or less has no lane width; the map then stays empty and the rows
    // go to paintUnavailable.
    if (w > 0)
        LaView::wholeCaptureMap(*m_store, w, map, &m_levels);
    LaColumnData cols;
    if (!map.empty())
        cols.compute(*m_store, m_levels, map);
    // The row painters expect a second painter for text. This one sits on a throwaway one-pixel
    // image, so whatever is drawn through it never reaches the strip.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter text(&scratch);
    // The strip's own map and columns over the whole capture; the view is untouched.
    const qint64 count = m_store->count();
    // An empty store gives 0 for both times. The span handed to the frame is at least 1 even for
    // one sample or none, so it can be divided by.
    const quint64 first = count ? m_store->timeAt(0) : 0, last = count ? m_store->timeAt(count - 1) : 0;
    const LaRowPaintFrame frame = rowPaintFrame(&map, &cols, first, qMax<quint64>(1, last - first), true);
    auto drawRow = [&](int i, const QRect &r) {
        const CHINFO &row = m_table.row(i);
        p.setPen(rowColor(row));
        const LaRowPainter *painter = painterFor(row.iLabelType);
        // A row without channels has nothing to draw, except a protocol row, which gets its
        // content from the decoder set on the item below.
        if (!painter || (row.iLabelType != kLaRowProtocol && row.iChCount <= 0))
            return;
        LaRowPaintItem item{row, r};
        if (row.iLabelType == kLaRowProtocol)
            item.decoder = decodeHandler(i);
        painter->paintRow(frame, p, text, item, LaRowPaintForm::Lane);
    };
    if (overlapped) {
        // The rows share the middle three fifths, later ones over earlier ones. Height 70 gives a
        // fifth of 14 and a lane from y 14 to 55; below 5 pixels the fifth is 0 and no row is
        // drawn.
        const int fifth = height / 5;
        const QRect lane(0, fifth, width, 3 * fifth);
        for (int i : rows) {
            if (fifth <= 0 || map.empty() || !rowDrawable(i))
                continue;
            p.setClipRect(lane);
            drawRow(i, lane);
            p.setClipping(false);
        }
    } else {
        int y = 0;
        for (int i : rows) {
            // A QRect made from two points includes both corners, so the clip is 15 pixels high
            // and width - 4 wide, the same area as the lane. The step of 16 leaves one free pixel
            // between lanes.
            p.setClipRect(QRect(QPoint(0, y), QPoint(width - 5, y + 14)));
            if (rowDrawable(i) && !map.empty() && w > 0)
                drawRow(i, QRect(0, y, w, 15));
            else
                m_channelPainter.paintUnavailable(frame, p, m_table.row(i), 0, y, w, 15);
            p.setClipping(false);
            y += 16;
        }
    }
    p.end();
    return QPixmap::fromImage(img);
}

void WaveformArea::drawZoomViewMask(QPainter *p, int width, int height)
{
    // Only the range needs the store, so the lock ends with the inner block and the painting runs
    // without it.
    LaView::StripRange r;
    {
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0)
            return;
        r = LaView::stripRange(m_view, *m_store, width);
    }
    const QPainter::CompositionMode old = p->compositionMode();
    // XOR with grey 96 turns the black ground grey, and since it maps different colours to
    // different colours, the traces stay readable under the mask: a channel value of 200 becomes
    // 168.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor grey(96, 96, 96);
    if (r.u - 1 >= 0)
        p->fillRect(QRect(QPoint(0, 2), QPoint(r.u - 1, height - 3)), grey);
    // A view that falls into a single column still keeps that column clear. With u = v = 40 the
    // left mask ends at 39 and the right one starts at 41.
    const int v2 = r.u == r.v ? r.v + 1 : r.v;
    if (v2 <= width - 5)
        p->fillRect(QRect(QPoint(v2, 2), QPoint(width - 5, height - 3)), grey);
    // The normal mode has to be back before the marks below, or the red would be XORed with the
    // strip. They are 7 pixels wide and 3 high, centred on the range, and make a very narrow view
    // easy to find.
    p->setCompositionMode(old);
    if (r.narrow) {
        const int m = (r.u + r.v) / 2;
        p->fillRect(QRect(QPoint(m - 3, 0), QPoint(m + 3, 2)), Qt::red);
        p->fillRect(QRect(QPoint(m - 3, height - 3), QPoint(m + 3, height - 1)), Qt::red);
    }
}

void WaveformArea::drawZoomCursorMarks(QPainter *p, int width, int height)
{
    QReadLocker lock(&m_store->rwLock);
    if (m_store->count() == 0)
        return;
    const QPen old = p->pen();
    for (int i = 0; i < kLaCursorCount; ++i) {
        if (!m_cursors.isOn(i))
            continue;
        // The x comes from the strip's own scale over the whole capture, not from the view, so a
        // cursor outside the view is marked as well.
        const int x = LaView::stripCursorX(*m_store, width, m_cursors.ui64CursorPos[i]);
        p->setPen(laPaletteColor(laCursorColorIndex(i)));
        p->drawLine(x, 0, x, height - 2);
        const QPoint tri[3] = {QPoint(x, 2), QPoint(x - 2, 0), QPoint(x + 3, 0)};
        p->drawPolygon(tri, 3);
    }
    p->setPen(old);
}

// Positions are taken in strip pixels and converted through iZoomWidth, so it has to be the width
// the mask and the marks were drawn with.
void WaveformArea::ZoomWindowMouseEvent(QEvent *pEvent, int iZoomWidth)
{
    if (!pEvent)
        return;
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(pEvent);
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0)
            return;
        bool jumped = false;
        // A press inside the view's range starts a drag. One outside may move the view instead,
        // reported through jumped, and then only a repaint is due; if neither holds, nothing
        // changes.
        const bool inside = LaView::stripPress(m_view, *m_store, iZoomWidth, me->pos().x(), &jumped);
        // Released early so that the cursor change and the repaint request run without the store
        // lock.
        lock.unlock();
        if (inside) {
            m_zoomWinDrag = true;
            m_zoomWinPrevX = me->pos().x();
            setCursor(Qt::ClosedHandCursor);
        } else if (jumped) {
            m_force = true;
            update();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_zoomWinDrag = false;
        setCursor(Qt::OpenHandCursor);
        break;
    case QEvent::MouseMove: {
        if (!m_zoomWinDrag)
            return;
        auto *me = static_cast<QMouseEvent *>(pEvent);
        {
            QReadLocker lock(&m_store->rwLock);
            LaView::stripDrag(m_view, *m_store, iZoomWidth, me->pos().x() - m_zoomWinPrevX);
        }
        // The drag works in steps from the last event, so the reference follows the pointer.
        // Positions 10, 15 and 18 give steps of 5 and 3; a fixed start would count the first 5
        // twice.
        m_zoomWinPrevX = me->pos().x();
        setCursor(Qt::ClosedHandCursor);
        m_force = true;
        update();
        break;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(pEvent);
        // The wheel is replayed at the centre of the wave area, so zooming from the strip keeps to
        // the middle of the view, wherever the pointer is on the strip.
        const QPoint c = m_rcWave.center();
        QWheelEvent w(QPointF(c), mapToGlobal(c), QPoint(), we->angleDelta(), we->buttons(), we->modifiers(),
                      Qt::NoScrollPhase, false);
        wheelEvent(&w);
        break;
    }
    default:
        break;
    }
}
