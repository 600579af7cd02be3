// The cursor tool of the waveform view: the cursor under the pointer, its
// drag, and the placing of a cursor snapped to the nearest edge of the row
// under the pointer (LaCursorOps does the search).

#include "la/waveform/ui/WaveformTools.h"
#include "la/waveform/ui/WaveformArea.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/ui/WaveformPointers.h"

#include <QReadLocker>

int WaveformCursorTool::at(const QPoint &pos) const
{
    return LaCursors::hitTest(a.m_cursors, a.m_view, a.m_rcCursorBar, pos.x(), pos.y());
}

void WaveformCursorTool::placeSnapped(const QPoint &pos, int n)
{
    // The number indexes the cursor arrays below, so one out of range leaves every cursor as it
    // was.
    if (n < 0 || n >= kLaCursorCount)
        return;
    m_placed = n;
    int row = -1, ch = -1;
    const int kind = a.rowHitTest(pos.y(), &row, &ch);
    quint64 t;
    {
        QReadLocker lock(&a.m_store->rwLock);
        // The search for an edge narrows with the hit: a single channel if the pointer is on one,
        // otherwise the channels of the row, and off the rows an empty list, which offers no edge
        // to snap to.
        if (row >= 0 && kind == 0 && ch >= 0) {
            const qint32 one = ch;
            t = LaCursors::placeSnapped(*a.m_store, a.m_levels, a.m_view, pos.x(), &one, 1);
        } else if (row >= 0 && kind >= 0) {
            const CHINFO &r = a.m_table.row(row);
            t = LaCursors::placeSnapped(*a.m_store, a.m_levels, a.m_view, pos.x(), r.piChList, r.iChCount);
        } else {
            t = LaCursors::placeSnapped(*a.m_store, a.m_levels, a.m_view, pos.x(), nullptr, 0);
        }
    }
    // Stored and announced after the lock's block has ended, since directly connected slots run
    // inside the emit and may want the store themselves.
    a.m_cursors.ui64CursorPos[n] = t;
    a.m_cursors.fCursorOn[n] = 1;
    emit a.sig_CursorMoved();
    emit a.sig_CursorMoved_WithIdx(n);
    a.update();
}

bool WaveformCursorTool::press(const QPoint &p)
{
    const int hit = at(p);
    if (hit < 0)
        return false;
    m_dragged = hit;
    m_placed = hit;
    // Above the ruler the pointer is on the cursor's handle in the bar and shows a hand in its
    // colour; further down it is on the cursor line.
    if (p.y() < a.m_rcRuler.top())
        a.setCursor(WaveformPointers::dragHand(hit));
    else
        a.setCursor(Qt::SplitHCursor);
    return true;
}

bool WaveformCursorTool::move(const QPoint &p)
{
    if (m_dragged < 0)
        return false;
    // Each move searches again, so the dragged cursor jumps from edge to edge. Listeners get
    // sig_CursorMoved for every step, but sig_CursorUpdate only once, from release().
    placeSnapped(p, m_dragged);
    return true;
}

void WaveformCursorTool::release()
{
    if (m_dragged >= 0)
        emit a.sig_CursorUpdate(&a.m_cursors);
    m_dragged = -1;
}

bool WaveformCursorTool::hover(const QPoint &p)
{
    const int c = at(p);
    if (c < 0)
        return false;
    if (p.y() < a.m_rcRuler.top())
        a.setCursor(WaveformPointers::hand(c));
    else
        a.setCursor(Qt::SplitHCursor);
    return true;
}
