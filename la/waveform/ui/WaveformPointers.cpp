/*
 * Draws the waveform view's mouse pointers in code, on transparent 32 by 32 pixmaps, and hands
 * them out as QCursor values. The coloured hands are made one by one when first asked for and kept
 * in static arrays, with separate arrays for the pointing and the gripping form. The remaining
 * shapes are function-local statics, built whole on their first call. Nothing is drawn at program
 * start, which matters because a QPixmap needs the GUI application to exist.
 */
#include "la/waveform/ui/WaveformPointers.h"

#include "la/waveform/LaWaveformRecords.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

// The shapes' coordinates and hot spots are written for this size; changing it alone would crop or
// misplace them.
constexpr int kSize = 32;

QPixmap canvas()
{
    QPixmap pm(kSize, kSize);
    // A new QPixmap has undefined content, so it must be cleared before painting.
    pm.fill(Qt::transparent);
    return pm;
}

// A hand outline: palm with four fingers; `pointing` raises the index finger.
QPainterPath handPath(bool pointing)
{
    QPainterPath p;
    // Palm and fingers overlap. The winding rule keeps the overlaps filled, where odd-even would
    // leave holes, and simplified() merges the parts so that the pen draws only the outer contour.
    p.setFillRule(Qt::WindingFill);
    p.addRoundedRect(QRectF(8, 14, 16, 14), 4, 4);                      // palm
    if (pointing)
        p.addRoundedRect(QRectF(10, 1, 5, 17), 2.5, 2.5);               // raised index finger
    else
        p.addRoundedRect(QRectF(9, 10, 5, 7), 2.5, 2.5);
    p.addRoundedRect(QRectF(14, 10, 4.5, 8), 2.2, 2.2);
    p.addRoundedRect(QRectF(18.5, 11, 4.5, 7), 2.2, 2.2);
    p.addRoundedRect(QRectF(3, 16, 7, 4.5), 2.2, 2.2);                  // thumb
    return p.simplified();
}

QCursor drawHand(int cursorIndex, bool pointing)
{
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(laPaletteColor(laCursorColorIndex(cursorIndex)));
    p.drawPath(handPath(pointing));
    p.end();
    // The hot spot is the tip of the raised finger, which spans x 10 to 15 from y 1; the gripping
    // hand uses the middle of the picture.
    return pointing ? QCursor(pm, 12, 1) : QCursor(pm, 16, 16);
}

QCursor cached(std::array<QCursor, 26> &cache, std::array<bool, 26> &made, int i, bool pointing)
{
    i = qBound(0, i, 25);
    // A default QCursor is a valid arrow, so an empty slot cannot be told from a drawn one and
    // needs its own flag. The index is clamped first: -1 uses slot 0 and 30 uses slot 25.
    if (!made[size_t(i)]) {
        cache[size_t(i)] = drawHand(i, pointing);
        made[size_t(i)] = true;
    }
    return cache[size_t(i)];
}

} // namespace

namespace WaveformPointers {

QCursor hand(int cursorIndex)
{
    static std::array<QCursor, 26> cache;
    static std::array<bool, 26> made{};
    return cached(cache, made, cursorIndex, true);
}

QCursor dragHand(int cursorIndex)
{
    static std::array<QCursor, 26> cache;
    static std::array<bool, 26> made{};
    return cached(cache, made, cursorIndex, false);
}

QCursor analogMarker()
{
    static const QCursor c = [] {
        QPixmap pm = canvas();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        const QPointF up[3] = {QPointF(16, 2), QPointF(9, 11), QPointF(23, 11)};
        const QPointF down[3] = {QPointF(16, 30), QPointF(9, 21), QPointF(23, 21)};
        p.drawPolygon(up, 3);
        p.drawPolygon(down, 3);
        p.drawRect(QRectF(14, 11, 4, 10));
        p.end();
        return QCursor(pm, 16, 16);
    }();
    return c;
}

QCursor insertRow()
{
    static const QCursor c = [] {
        QPixmap pm = canvas();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // A white line over a thicker black one keeps its dark edge, so the shape shows on light
        // and dark rows alike.
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(2, 16, 30, 16);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(3, 16, 29, 16);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::black);
        const QPointF arrow[3] = {QPointF(16, 13), QPointF(11, 5), QPointF(21, 5)};
        p.drawPolygon(arrow, 3);
        p.end();
        return QCursor(pm, 16, 16);
    }();
    return c;
}

QCursor combineRows()
{
    static const QCursor c = [] {
        QPixmap pm = canvas();
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3, 4, 16, 10));
        p.setBrush(QColor(240, 240, 240));
        p.drawRect(QRectF(11, 12, 16, 10));
        p.setPen(QPen(QColor(0, 120, 0), 3));
        p.drawLine(19, 24, 19, 31);
        p.drawLine(15, 27.5, 23, 27.5);
        p.end();
        return QCursor(pm, 16, 16);
    }();
    return c;
}

} // namespace WaveformPointers
