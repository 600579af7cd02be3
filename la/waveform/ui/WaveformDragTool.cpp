// The pointer-drag tool of the waveform view: pan and the glide after a
// fling, the oscilloscope delay drag, the column splitters, row heights, the
// analog rows' zero-line markers and the right-button measurement.

#include "la/waveform/ui/WaveformTools.h"
#include "la/waveform/ui/WaveformArea.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/ui/WaveformPointers.h"
#include "widgets/ChannelLabel.h"

#include <QReadLocker>
#include <QTimer>

bool WaveformDragTool::pressLabelSplitter(const QPoint &p)
{
    if (!a.m_layout.labelSplitter.contains(p))
        return false;
    // 0 stands for the label column's splitter, c + 1 for side column c, and -1 for no splitter
    // drag.
    m_dragSplitter = 0;
    a.setCursor(Qt::SizeHorCursor);
    return true;
}

bool WaveformDragTool::pressRowBoundary(const QPoint &p)
{
    // The label widgets' geometry is relative to the label column, so the pointer is brought into
    // the same coordinates first.
    const int yy = p.y() - a.m_rcLabel.top();
    for (int i = 0; i < a.m_table.count(); ++i) {
        ChannelLabel *w = a.m_rowWidgets[size_t(i)];
        // The grab zone reaches from 4 pixels above a row's bottom edge to 6 below it: for a
        // bottom at 50, from 46 to 56. Where the zones of low rows overlap, the upper row wins
        // because it is tested first.
        if (w && yy >= w->geometry().bottom() - 4 && yy <= w->geometry().bottom() + 6) {
            m_dragRowHeight = i;
            a.setCursor(Qt::SplitVCursor);
            return true;
        }
    }
    return false;
}

bool WaveformDragTool::pressSideSplitter(const QPoint &p)
{
    for (int c = 0; c < kLaSideColumns; ++c) {
        if (a.m_layout.sideOn[c] && a.m_layout.sideSplitter[c].contains(p)) {
            m_dragSplitter = c + 1;
            a.setCursor(Qt::SizeHorCursor);
            return true;
        }
    }
    return false;
}

bool WaveformDragTool::pressMarker(const QPoint &p, Qt::KeyboardModifiers mods)
{
    const int marker = markerAt(p);
    if (marker < 0)
        return false;
    m_dragMarker = marker;
    a.setCursor(WaveformPointers::analogMarker());
    if (a.isLaPage()) {
        a.m_selection->select(marker, mods);
        a.m_currentRow = marker;
    }
    return true;
}

bool WaveformDragTool::pressWave(const QPoint &p, Qt::KeyboardModifiers mods)
{
    if (!a.m_rcWave.contains(p))
        return false;
    // Shift alone is not enough for a delay drag: the pointer must also be in an oscilloscope row,
    // at least 4 pixels from its top and bottom. Otherwise the press pans as usual.
    bool delay = false;
    if (mods & Qt::ShiftModifier) {
        a.forEachVisibleRow([&](int, const CHINFO &r, int top, int h) {
            if (!delay && r.iLabelType == kLaRowExtDso && p.y() >= top + 4 && p.y() <= top + h - 4)
                delay = true;
        });
    }
    if (delay)
        m_delayDrag = true;
    else
        m_pan = true;
    startPanFrom(p);
    return true;
}

void WaveformDragTool::startPanFrom(const QPoint &p)
{
    a.setMouseTracking(true);
    a.setCursor(Qt::ClosedHandCursor);
    // A glide still running from the last fling would move the view away under the held pointer.
    a.m_newtonTimer->stop();
    pressPos = p;
    // Both times start at the press; releaseLeft compares them to tell a fling from a drag that
    // had come to rest.
    m_lastMoveMs = 0;
    m_pressClock.restart();
}

// Runs the one drag that is active, tested in a fixed order. The result tells the caller whether
// the event was used and whether its reference point may advance; NotMine leaves the event to
// others.
WaveformDragTool::Move WaveformDragTool::move(const QPoint &p, int dx)
{
    if (m_delayDrag) {
        // Pixels become time by the view's scale: with a span of 1,000,000 over 1000 pixels, dx =
        // 5 adds 5000. The minimum of 1 avoids a division by zero in a collapsed area.
        const int w = qMax(1, a.m_rcWave.width());
        a.m_dsoDelay += qint64(double(a.m_view.span()) * dx / w);
        a.setCursor(Qt::ClosedHandCursor);
        emit a.sig_UpdateDsoStackInfo(a.m_dsoDelay);
        a.m_force = true;
        a.update();
    } else if (m_pan) {
        a.on_SetLivePlay(false);
        {
            QReadLocker lock(&a.m_store->rwLock);
            LaView::panBy(a.m_view, dx, a.m_store->count() > 0 ? a.m_store->timeAt(0) : 0);
        }
        m_lastMoveMs = m_pressClock.isValid() ? m_pressClock.elapsed() : 0;
        a.setCursor(Qt::ClosedHandCursor);
        a.m_force = true;
        a.update();
        emit a.sig_DisplayRangeChange();
    } else if (m_dragRowHeight >= 0) {
        CHINFO &r = a.m_table.row(m_dragRowHeight);
        const int h = r.iHeight + (p.y() - prevPos.y());
        // With height 12 and the reference at y 100, a move to 95 would give 7 and is refused. As
        // the reference stays at 100, a later move to 99 gives 11 and is accepted, so the edge
        // does not drift from the pointer.
        if (h < 10)
            return Move::KeepReference;   // the height stays; the reference point too
        const int nh = qMin(h, 700);
        r.iHeight = nh;
        // The selected rows take on the same height, whether or not the dragged row is one of
        // them.
        for (int i = 0; i < a.m_table.count(); ++i)
            if (a.isRowSelected(i))
                a.m_table.row(i).iHeight = nh;
        a.m_force = true;
        a.restackRows();
        a.updateScrollBars(false);
    } else if (m_dragSplitter >= 0) {
        dragSplitter(dx);
    } else {
        return Move::NotMine;
    }
    return Move::Done;
}

bool WaveformDragTool::moveMarker(const QPoint &p)
{
    if (m_dragMarker < 0)
        return false;
    dragMarker(p);
    a.setCursor(WaveformPointers::analogMarker());
    return true;
}

bool WaveformDragTool::moveMeasurement(const QPoint &p)
{
    if (!m_measure.inProgress)
        return false;
    m_measure.shown = true;
    // The end point is held inside the wave area, and its time is read from the clamped x, so the
    // time and the drawn point agree when the pointer leaves the area.
    const int x = qBound(a.m_rcWave.left(), p.x(), a.m_rcWave.right());
    const int y = qBound(a.m_rcWave.top(), p.y(), a.m_rcWave.bottom());
    m_measure.p2 = QPoint(x, y);
    m_measure.t2 = a.m_view.xToTimestamp(x);
    // A result worked out earlier belongs to the old end point and no longer counts.
    m_measure.valid = false;
    a.update();
    return true;
}

void WaveformDragTool::releaseLeft(const QPoint &p)
{
    if (m_delayDrag) {
        m_delayDrag = false;
        a.setCursor(Qt::OpenHandCursor);
        a.m_force = true;
        emit a.sig_UpdateDsoStackInfo(a.m_dsoDelay);
    } else if (m_pan) {
        m_pan = false;
        a.setCursor(Qt::OpenHandCursor);
        // Fling: a quick release after a move keeps the view gliding.
        const qint64 now = m_pressClock.isValid() ? m_pressClock.elapsed() : 0;
        // Gets the time since the press, the horizontal travel and the pause since the last move.
        // A press at 0 with its last move at 180 ms and release at 200 ms passes 200 and 20; the
        // timer starts only if that yields an active glide.
        m_glide = LaView::fling(now, p.x() - pressPos.x(), now - m_lastMoveMs);
        if (m_glide.active)
            a.m_newtonTimer->start();
    }
    m_dragRowHeight = -1;
    m_dragSplitter = -1;
    m_dragMarker = -1;
}

void WaveformDragTool::pressRight(const QPoint &p)
{
    // A measurement belongs to a row, so a press off the rows starts none, and releaseRight then
    // returns false.
    const int row = a.rowAtY(p.y());
    if (row < 0)
        return;
    m_measure.inProgress = true;
    m_measure.row = row;
    m_measure.t1 = m_measure.t2 = a.m_view.xToTimestamp(p.x());
    m_measure.p1 = m_measure.p2 = p;
    m_measure.valid = false;
}

bool WaveformDragTool::releaseRight(const QPoint &p)
{
    if (!m_measure.inProgress)
        return false;
    m_measure.inProgress = false;
    // Releasing on the very point of the press is a plain right click: nothing is shown, and false
    // leaves the click to the caller.
    if (p == m_measure.p1) {
        m_measure.shown = false;
        return false;
    }
    return true;
}

void WaveformDragTool::glideStep()
{
    bool more;
    {
        QReadLocker lock(&a.m_store->rwLock);
        more = LaView::glideStep(a.m_view, m_glide, *a.m_store);
    }
    if (!more)
        a.m_newtonTimer->stop();
    // The step that ends the glide is repainted and announced too, so display and listeners finish
    // on the final range.
    a.m_force = true;
    a.update();
    emit a.sig_DisplayRangeChange();
}

void WaveformDragTool::stopGlide()
{
    a.m_newtonTimer->stop();
}

int WaveformDragTool::markerAt(const QPoint &p) const
{
    int hit = -1;
    a.forEachVisibleRow([&](int i, const CHINFO &r, int top, int h) {
        // The callback cannot end the walk over the rows, so testing hit first keeps the first
        // match and skips the remaining hit tests.
        if (hit < 0 && (r.iLabelType == kLaRowExtDso || r.iLabelType == kLaRowMsoAnalog)
            && LaAnalog::markerHit(top, h, r.iVoltOffset, p.x(), p.y(), a.m_rcWave.left()))
            hit = i;
    });
    return hit;
}

void WaveformDragTool::dragMarker(const QPoint &p)
{
    if (m_dragMarker < 0 || m_dragMarker >= a.m_table.count())
        return;
    // Looks up where the row stands now. If the walk does not reach it, for instance because it is
    // out of view, top stays -1 and the offset is left alone.
    int top = -1, height = 0;
    a.forEachVisibleRow([&](int i, const CHINFO &r, int y, int) {
        if (i == m_dragMarker) {
            top = y;
            height = r.iHeight;
        }
    });
    if (top < 0)
        return;
    CHINFO &r = a.m_table.row(m_dragMarker);
    const int offset = LaAnalog::offsetForDrag(top, height, p.y());
    if (offset == r.iVoltOffset)
        return;
    r.iVoltOffset = offset;
    a.m_force = true;
    a.update();
}

void WaveformDragTool::dragSplitter(int dx)
{
    if (m_dragSplitter == 0) {
        QRect &r = a.m_layout.label;
        const int w = qBound(75, r.width() + dx, 500);
        r.setWidth(w);
    } else {
        QRect &r = a.m_layout.side[m_dragSplitter - 1];
        const int w = r.width() + dx;
        // The label column is clamped to 75 to 500, but a side column refuses a step that would go
        // below 35: from 40, dx = -10 leaves it at 40. Its upper limit of 250 is a clamp.
        if (w < 35)
            return;
        r.setWidth(qMin(w, 250));
    }
    // The layout has to take in the new width before the row widgets are stacked into it.
    a.layoutArea(true);
    a.restackRows();
    a.update();
}

void WaveformDragTool::reset()
{
    m_dragRowHeight = -1;
    m_dragSplitter = -1;
    m_pan = false;
    m_delayDrag = false;
}

void WaveformDragTool::endMeasurement()
{
    // Points and times stay behind, since the flags alone decide whether they count and pressRight
    // writes them anew.
    m_measure.inProgress = false;
    m_measure.shown = false;
    m_measure.valid = false;
}
