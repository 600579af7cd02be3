// WaveformArea: pointer, wheel and key input. Each event goes to the tool it
// belongs to (WaveformTools.h: zoom, cursors, pointer drags, selection, keys);
// the note rubber band and the hover pointer shapes stay here.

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

// ---- Pointer --------------------------------------------------------------------------------
// The area finds the tool a press, move, release or wheel belongs to and hands
// it the event; each tool keeps its own gesture's state (WaveformTools.h).

void WaveformArea::enterEvent(QEvent *)
{
    if (!(isCapturing() && !m_display.liveMode()))
        setMouseTracking(true);
}

void WaveformArea::leaveEvent(QEvent *)
{
    if (!m_drag->keepsPointerShape() && m_cursor->dragged() < 0)
        setCursor(Qt::ArrowCursor);
    ui->wdHScrollBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(false);
    update();
}

void WaveformArea::mousePressEvent(QMouseEvent *e)
{
    if (isCapturing() && !m_display.liveMode())
        return;
    m_drag->measurement().shown = false;
    m_view.setCentreMark(false, 0);
    if (e->button() == Qt::LeftButton && !m_drag->measurement().inProgress)
        handleLeftPress(e);
    else if (e->button() == Qt::RightButton && !m_drag->pan())
        handleRightPress(e);
    update();
}

void WaveformArea::handleLeftPress(QMouseEvent *e)
{
    emit sig_CloseChSetting();
    const QPoint p = e->pos();
    m_drag->pressPos = m_drag->prevPos = p;

    if (m_cursor->press(p))
        return;
    const QRect caption(QPoint(m_rcLabel.left(), m_rcCursorBar.top()), QPoint(m_rcWave.left() - 1, m_rcCursorBar.bottom()));
    if (caption.contains(p) && !isCapturing()) {
        m_zoom->popupTimeDivMenu();
        return;
    }
    if (m_drag->pressLabelSplitter(p))
        return;
    if (m_rcLabel.contains(p)) {
        if (!m_drag->pressRowBoundary(p))
            m_selection->pressLabel(e);
        return;
    }
    if (m_drag->pressSideSplitter(p))
        return;
    if (m_noteState == 1) {
        m_noteP1 = m_noteP2 = p;
        m_noteState = 2;
        on_SetLivePlay(false);
        setCursor(Qt::CrossCursor);
        return;
    }
    if (m_drag->pressMarker(p, e->modifiers()))
        return;
    if (m_rcRuler.contains(p) && p.x() >= m_rcWave.left()) {
        emit sig_UpdateTimeStamp(m_view.xToTimestamp(p.x()), true);
        return;
    }
    if (m_drag->pressWave(p, e->modifiers()))
        return;
    if (m_layout.sideOn[kLaColChannel] && m_layout.side[kLaColChannel].contains(p))
        clearSelection();
}

void WaveformArea::handleRightPress(QMouseEvent *e)
{
    const QPoint p = e->pos();
    if (m_rcWave.contains(p)) {
        m_drag->pressRight(p);
        return;
    }
    if (m_rcLabel.contains(p)) {
        const int row = rowAtY(p.y());
        if (row >= 0 && !isRowSelected(row))
            selectOnly(row);
        showContextMenu(p, 0);
        return;
    }
    const QRect header(QPoint(m_rcLabel.left(), m_rcLabel.bottom()),
                       QPoint(m_rcWave.left() - 1, m_rcLabel.bottom() + ui->wdHScrollBar->height()));
    if (header.contains(p)) {
        showContextMenu(p, 2);
        return;
    }
    if (m_layout.sideOn[kLaColTrigger] && m_layout.side[kLaColTrigger].contains(p) && !isPaPage())
        emit sig_OpenTrigSettingDlg(m_trigType != 0 ? m_trigType : 2);   // free run opens the single-level dialog
}

void WaveformArea::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->pos();
    if (p.y() >= m_rcLabel.top() && p.y() <= m_rcLabel.bottom())
        m_vScrollTimer->stop();
    const int dx = p.x() - m_drag->prevPos.x();
    const WaveformDragTool::Move dragged = m_drag->move(p, dx);
    if (dragged == WaveformDragTool::Move::KeepReference)
        return;
    if (dragged == WaveformDragTool::Move::NotMine) {
        if (m_noteState == 2) {
            m_noteP2 = p;
            setCursor(Qt::CrossCursor);
            update();
        } else if (!m_cursor->move(p) && !m_drag->moveMarker(p) && !m_selection->move(e) &&
                   !m_drag->moveMeasurement(p)) {
            hoverPointer(p);
        }
    }
    // The scroll bar and the note button take the pointer only while it is over them.
    ui->wdHScrollBar->setAttribute(Qt::WA_TransparentForMouseEvents, !ui->wdHScrollBar->geometry().contains(p));
    if (m_btnNote) {
        const bool over = m_btnNote->isVisible() && m_btnNote->geometry().contains(p);
        m_btnNote->setAttribute(Qt::WA_TransparentForMouseEvents, !over);
        if (over)
            setCursor(Qt::PointingHandCursor);
    }
    m_drag->prevPos = p;
}

void WaveformArea::hoverPointer(const QPoint &p)
{
    // Armed for a note: the cross over the waveform, where the drag begins.
    if (m_noteState == 1 && m_rcWave.contains(p)) {
        setCursor(Qt::CrossCursor);
        return;
    }
    if (m_drag->markerAt(p) >= 0) {
        setCursor(WaveformPointers::analogMarker());
        return;
    }
    if (m_cursor->hover(p))
        return;
    bool splitter = m_layout.labelSplitter.contains(p);
    for (int k = 0; k < kLaSideColumns; ++k)
        splitter = splitter || (m_layout.sideOn[k] && m_layout.sideSplitter[k].contains(p));
    if (splitter) {
        setCursor(Qt::SizeHorCursor);
        return;
    }
    if (m_rcLabel.contains(p)) {
        const int yy = p.y() - m_rcLabel.top();
        Qt::CursorShape shape = Qt::ArrowCursor;
        int lastBottom = -1;
        for (int i = 0; i < m_table.count(); ++i) {
            ChannelLabel *w = m_rowWidgets[size_t(i)];
            if (!w)
                continue;
            const int bottom = w->geometry().bottom();
            if (yy >= bottom - 4 && yy <= bottom + 6) {
                shape = Qt::SplitVCursor;
                break;
            }
            lastBottom = bottom;
        }
        if (shape != Qt::SplitVCursor && lastBottom >= 0 && yy <= lastBottom + 6)
            shape = Qt::PointingHandCursor;
        setCursor(shape);
        return;
    }
    const int vbThird = ui->wdVScrollBar->width() / 3;
    if (ui->wdHScrollBar->geometry().contains(p) || p.x() > m_rcWave.right() - vbThird) {
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (m_rcWave.contains(p)) {
        setCursor(Qt::OpenHandCursor);
        update();   // hover readout
        return;
    }
    if (m_rcRuler.contains(p)) {
        setCursor(Qt::PointingHandCursor);
        update();
        return;
    }
    setCursor(Qt::ArrowCursor);
}

void WaveformArea::mouseReleaseEvent(QMouseEvent *e)
{
    if (isCapturing() && !m_display.liveMode())
        return;
    if (e->button() == Qt::LeftButton)
        handleLeftRelease(e);
    else if (e->button() == Qt::RightButton && m_drag->releaseRight(e->pos()))
        showContextMenu(e->pos(), 1);
    update();
}

void WaveformArea::handleLeftRelease(QMouseEvent *e)
{
    const QPoint p = e->pos();
    m_vScrollTimer->stop();
    m_drag->releaseLeft(p);
    if (m_noteState != 0) {
        if (m_noteState == 2) {
            m_noteP2 = p;
            m_noteState = 0;
            if (m_hooks.finishAddComment)
                m_hooks.finishAddComment(*this, QRect(m_noteP1, m_noteP2).normalized());
            update();
        }
        setCursor(Qt::OpenHandCursor);
    }
    m_cursor->release();
    m_selection->release(e);
}

void WaveformArea::wheelEvent(QWheelEvent *e)
{
    m_zoom->wheel(e);
}

// ---- Keyboard -------------------------------------------------------------------------------

void WaveformArea::keyPressEvent(QKeyEvent *e)
{
    m_keys->press(e);
}

void WaveformArea::resetDragState()
{
    m_cursor->reset();
    m_drag->reset();
    m_selection->reset();
}
