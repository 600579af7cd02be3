// WaveformArea: what the pointer drags: rows (their drop place and feedback,
// the move), the analog markers, the column splitter, and the cursors placed
// and found at the pointer.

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

// Drop position of a dragged row at widget y: 0 insert before `*row`
// (row == count: at the end), 1 combine into `*row`.
int WaveformArea::dropTarget(int y, int *row) const
{
    const int yy = y - m_rcLabel.top();
    const int n = m_table.count();
    for (int i = 0; i < n; ++i) {
        ChannelLabel *w = m_rowWidgets[size_t(i)];
        if (!w)
            continue;
        const QRect g = w->geometry();
        if (yy <= g.top() + 4) {
            *row = i;
            return 0;
        }
        if (yy <= g.bottom() - 4) {
            *row = i;
            return 1;
        }
    }
    *row = n;
    return 0;
}

void WaveformArea::showDropFeedback(const QPoint &p)
{
    if (p.x() < m_rcLabel.left() || p.x() > m_rcLabel.right() || m_table.count() == 0) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (decoderRunning())
        return;   // no drop while decoders run: the shape stays
    int row = -1;
    if (dropTarget(p.y(), &row) == 0)
        setCursor(WaveformPointers::insertRow());
    else if (EnvSetting::value(EnvSetting::EnableLabelCombineByDragging).toBool())
        setCursor(WaveformPointers::combineRows());
    else
        setCursor(Qt::ArrowCursor);
}

int WaveformArea::analogMarkerAt(const QPoint &p) const
{
    int hit = -1;
    forEachVisibleRow([&](int i, const CHINFO &r, int top, int h) {
        if (hit < 0 && (r.iLabelType == kLaRowExtDso || r.iLabelType == kLaRowMsoAnalog)
            && LaAnalog::markerHit(top, h, r.iVoltOffset, p.x(), p.y(), m_rcWave.left()))
            hit = i;
    });
    return hit;
}

void WaveformArea::dragAnalogMarker(const QPoint &p)
{
    if (m_dragMarker < 0 || m_dragMarker >= m_table.count())
        return;
    int top = -1, height = 0;
    forEachVisibleRow([&](int i, const CHINFO &r, int y, int h) {
        if (i == m_dragMarker) {
            top = y;
            height = r.iHeight;
            Q_UNUSED(h);
        }
    });
    if (top < 0)
        return;
    CHINFO &r = m_table.row(m_dragMarker);
    const int offset = LaAnalog::offsetForDrag(top, height, p.y());
    if (offset == r.iVoltOffset)
        return;
    r.iVoltOffset = offset;
    m_force = true;
    update();
}

void WaveformArea::dragColumnSplitter(int dx)
{
    if (m_dragSplitter == 0) {
        QRect &r = m_layout.label;
        const int w = qBound(75, r.width() + dx, 500);
        r.setWidth(w);
    } else {
        QRect &r = m_layout.side[m_dragSplitter - 1];
        const int w = r.width() + dx;
        if (w < 35)
            return;
        r.setWidth(qMin(w, 250));
    }
    layoutArea(true);
    restackRows();
    update();
}

void WaveformArea::dropRow(int y)
{
    if (m_pressRow < 0 || decoderRunning())
        return;
    int row = -1;
    const int zone = dropTarget(y, &row);
    if (zone == 1 && !EnvSetting::value(EnvSetting::EnableLabelCombineByDragging).toBool())
        return;
    if (refuseWhileCapturing())
        return;
    if (zone == 1) {
        if (m_hooks.mergeSelectedRows)
            m_hooks.mergeSelectedRows(*this, row);
        return;
    }
    moveSelectedRows(row);
}

bool WaveformArea::moveSelectedRows(int position)
{
    const int n = m_table.count();
    if (position < 0 || position > n || isCapturing())
        return false;
    if (m_hooks.moveSelectedRows) {
        m_hooks.moveSelectedRows(*this, position);
        return true;
    }
    // The new order: the unselected rows before the position, the selected
    // rows in their order, the unselected rows from the position on.
    QVector<int> order, tail;
    for (int i = 0; i < n; ++i) {
        if (isRowSelected(i))
            continue;
        (i < position ? order : tail) << i;
    }
    for (int i = 0; i < n; ++i)
        if (isRowSelected(i))
            order << i;
    order += tail;
    if (order.size() != n)
        return false;
    QVector<int> current(n);   // current[k]: original index of the row now at k
    for (int i = 0; i < n; ++i)
        current[i] = i;
    const bool batch = m_batch;
    m_batch = true;
    bool moved = false;
    for (int k = 0; k < n; ++k) {
        const int at = int(current.indexOf(order[k]));
        if (at == k)
            continue;
        moveLabel(at, k);
        current.move(at, k);
        moved = true;
    }
    m_batch = batch;
    if (moved)
        emitLabelUpdate();
    return true;
}

// ---- Cursors --------------------------------------------------------------------------------

int WaveformArea::cursorAt(const QPoint &pos) const
{
    return LaCursors::hitTest(m_cursors, m_view, m_rcCursorBar, pos.x(), pos.y());
}

void WaveformArea::placeCursorSnapped(const QPoint &pos, int n)
{
    if (n < 0 || n >= kLaCursorCount)
        return;
    m_placedCursor = n;
    int row = -1, ch = -1;
    const int kind = rowHitTest(pos.y(), &row, &ch);
    quint64 t;
    {
        QReadLocker lock(&m_store->rwLock);
        if (row >= 0 && kind == 0 && ch >= 0) {
            const qint32 one = ch;
            t = LaCursors::placeSnapped(*m_store, m_levels, m_view, pos.x(), &one, 1);
        } else if (row >= 0 && kind >= 0) {
            const CHINFO &r = m_table.row(row);
            t = LaCursors::placeSnapped(*m_store, m_levels, m_view, pos.x(), r.piChList, r.iChCount);
        } else {
            t = LaCursors::placeSnapped(*m_store, m_levels, m_view, pos.x(), nullptr, 0);
        }
    }
    m_cursors.ui64CursorPos[n] = t;
    m_cursors.fCursorOn[n] = 1;
    emit sig_CursorMoved();
    emit sig_CursorMoved_WithIdx(n);
    update();
}
