// WaveformArea: pointer, wheel and gesture input. The events are handed to the
// tool they belong to: the zoom and scrolling (WaveformArea_zoom.cpp), the drags
// of rows, markers, the splitter and the cursors (WaveformArea_drag.cpp), the
// selection and the hover readout here; the arithmetic is the engine's.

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

void WaveformArea::enterEvent(QEvent *)
{
    if (!(isCapturing() && !m_display.liveMode()))
        setMouseTracking(true);
}

void WaveformArea::leaveEvent(QEvent *)
{
    if (!m_pan && m_dragRowHeight < 0 && m_dragSplitter != 0 && m_dragCursor < 0)
        setCursor(Qt::ArrowCursor);
    ui->wdHScrollBar->setAttribute(Qt::WA_TransparentForMouseEvents);
    setMouseTracking(false);
    update();
}

void WaveformArea::mousePressEvent(QMouseEvent *e)
{
    if (isCapturing() && !m_display.liveMode())
        return;
    m_measureShown = false;
    m_view.setCentreMark(false, 0);
    if (e->button() == Qt::LeftButton && !m_measureInProgress)
        handleLeftPress(e);
    else if (e->button() == Qt::RightButton && !m_pan)
        handleRightPress(e);
    update();
}

void WaveformArea::startPanFrom(const QPoint &p)
{
    setMouseTracking(true);
    setCursor(Qt::ClosedHandCursor);
    m_newtonTimer->stop();
    m_pressPos = p;
    m_lastMoveMs = 0;
    m_pressClock.restart();
}

void WaveformArea::handleLeftPress(QMouseEvent *e)
{
    emit sig_CloseChSetting();
    const QPoint p = e->pos();
    m_pressPos = m_curPos = m_prevPos = p;

    const int hit = cursorAt(p);
    if (hit >= 0) {
        m_dragCursor = hit;
        m_placedCursor = hit;
        if (p.y() < m_rcRuler.top())
            setCursor(WaveformPointers::dragHand(hit));
        else
            setCursor(Qt::SplitHCursor);
        return;
    }
    const QRect caption(QPoint(m_rcLabel.left(), m_rcCursorBar.top()), QPoint(m_rcWave.left() - 1, m_rcCursorBar.bottom()));
    if (caption.contains(p) && !isCapturing()) {
        rebuildTimeDivMenu();
        if (!m_timeDivMenu->isEmpty())
            m_timeDivMenu->popup(mapToGlobal(QPoint(m_rcLabel.left(), m_rcRuler.top())));
        return;
    }
    if (m_layout.labelSplitter.contains(p)) {
        m_dragSplitter = 0;
        setCursor(Qt::SizeHorCursor);
        return;
    }
    if (m_rcLabel.contains(p)) {
        const int yy = p.y() - m_rcLabel.top();
        for (int i = 0; i < m_table.count(); ++i) {
            ChannelLabel *w = m_rowWidgets[size_t(i)];
            if (w && yy >= w->geometry().bottom() - 4 && yy <= w->geometry().bottom() + 6) {
                m_dragRowHeight = i;
                setCursor(Qt::SplitVCursor);
                return;
            }
        }
        const int row = rowAtY(p.y());
        bool button = false;
        if (row >= 0) {
            ChannelLabel *w = m_rowWidgets[size_t(row)];
            const QPoint inLabel = p - m_rcLabel.topLeft();
            if (w && w->hitExpandIcon(inLabel)) {
                CHINFO &r = m_table.row(row);
                // Only a row whose label shows the decode-state mark unfolds.
                const bool expandable = w->m_arrowShown;
                const bool on = expandable && !(r.uFlags & kLaRowFlagExpanded);
                r.uFlags = on ? (r.uFlags | kLaRowFlagExpanded) : (r.uFlags & ~kLaRowFlagExpanded);
                m_force = true;
                restackRows();
                button = true;
            } else if (w && w->hitSettingIcon(inLabel)) {
                button = true;
                if (!refuseWhileCapturing() && !decoderRunning())
                    openRowSettings(row);
            } else {
                m_rowPressed = true;
                m_pressRow = row;
            }
        }
        setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (row >= 0 && !button && isLaPage()) {
            if (selectByPress(row, e->modifiers())) {
                m_currentRow = row;
                return;   // selected alone: a move turns the press into a row drag
            }
            m_rowDrag = true;
            m_rowMoved = false;
            m_pressRow = row;
            m_currentRow = row;
            return;
        }
        if (button) {
            m_rowDrag = m_rowMoved = false;
            return;
        }
        clearSelection();
        return;
    }
    for (int c = 0; c < kLaSideColumns; ++c) {
        if (m_layout.sideOn[c] && m_layout.sideSplitter[c].contains(p)) {
            m_dragSplitter = c + 1;
            setCursor(Qt::SizeHorCursor);
            return;
        }
    }
    if (m_noteState == 1) {
        m_noteP1 = m_noteP2 = p;
        m_noteState = 2;
        on_SetLivePlay(false);
        setCursor(Qt::CrossCursor);
        return;
    }
    const int marker = analogMarkerAt(p);
    if (marker >= 0) {
        m_dragMarker = marker;
        setCursor(WaveformPointers::analogMarker());
        if (isLaPage()) {
            selectByPress(marker, e->modifiers());
            m_currentRow = marker;
        }
        return;
    }
    if (m_rcRuler.contains(p) && p.x() >= m_rcWave.left()) {
        emit sig_UpdateTimeStamp(m_view.xToTimestamp(p.x()), true);
        return;
    }
    if (m_rcWave.contains(p)) {
        bool delay = false;
        if (e->modifiers() & Qt::ShiftModifier) {
            forEachVisibleRow([&](int, const CHINFO &r, int top, int h) {
                if (!delay && r.iLabelType == kLaRowExtDso && p.y() >= top + 4 && p.y() <= top + h - 4)
                    delay = true;
            });
        }
        if (delay)
            m_delayDrag = true;
        else
            m_pan = true;
        startPanFrom(p);
        return;
    }
    if (m_layout.sideOn[kLaColChannel] && m_layout.side[kLaColChannel].contains(p))
        clearSelection();
}

bool WaveformArea::selectByPress(int row, Qt::KeyboardModifiers mods)
{
    if (m_anchorRow >= 0 && (mods & Qt::ShiftModifier)) {
        const int a = qMin(m_anchorRow, row), b = qMax(m_anchorRow, row);
        for (int i = 0; i < m_table.count(); ++i)
            setRowSelected(i, i >= a && i <= b);
    } else if (m_anchorRow >= 0 && (mods & Qt::ControlModifier)) {
        setRowSelected(row, !isRowSelected(row));
        m_anchorRow = row;
    } else if (!isRowSelected(row)) {
        selectOnly(row);
        return true;
    }
    return false;
}

void WaveformArea::handleRightPress(QMouseEvent *e)
{
    const QPoint p = e->pos();
    if (m_rcWave.contains(p)) {
        const int row = rowAtY(p.y());
        if (row >= 0) {
            m_measureInProgress = true;
            m_measureRow = row;
            m_measureT1 = m_measureT2 = m_view.xToTimestamp(p.x());
            m_measureP1 = m_measureP2 = p;
            m_measureValid = false;
        }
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
    m_curPos = p;
    if (p.y() >= m_rcLabel.top() && p.y() <= m_rcLabel.bottom())
        m_vScrollTimer->stop();
    const int dx = p.x() - m_prevPos.x();
    if (m_delayDrag) {
        const int w = qMax(1, m_rcWave.width());
        m_dsoDelay += qint64(double(m_view.span()) * dx / w);
        setCursor(Qt::ClosedHandCursor);
        emit sig_UpdateDsoStackInfo(m_dsoDelay);
        m_force = true;
        update();
    } else if (m_pan) {
        on_SetLivePlay(false);
        {
            QReadLocker lock(&m_store->rwLock);
            LaView::panBy(m_view, dx, m_store->count() > 0 ? m_store->timeAt(0) : 0);
        }
        m_lastMoveMs = m_pressClock.isValid() ? m_pressClock.elapsed() : 0;
        setCursor(Qt::ClosedHandCursor);
        m_force = true;
        update();
        emit sig_DisplayRangeChange();
    } else if (m_dragRowHeight >= 0) {
        CHINFO &r = m_table.row(m_dragRowHeight);
        const int h = r.iHeight + (p.y() - m_prevPos.y());
        if (h >= 10) {
            const int nh = qMin(h, 700);
            r.iHeight = nh;
            for (int i = 0; i < m_table.count(); ++i)
                if (isRowSelected(i))
                    m_table.row(i).iHeight = nh;
            m_force = true;
            restackRows();
            updateScrollBars(false);
        } else {
            return;   // the height stays; the reference point too
        }
    } else if (m_dragSplitter >= 0) {
        dragColumnSplitter(dx);
    } else if (m_noteState == 2) {
        m_noteP2 = p;
        setCursor(Qt::CrossCursor);
        update();
    } else if (m_dragCursor >= 0) {
        placeCursorSnapped(p, m_dragCursor);
    } else if (m_dragMarker >= 0) {
        dragAnalogMarker(p);
        setCursor(WaveformPointers::analogMarker());
    } else if (m_rowPressed || (m_rowDrag && (e->buttons() & Qt::LeftButton))) {
        m_rowDrag = true;
        m_rowMoved = true;
        if ((p.y() < m_rcLabel.top() || p.y() > m_rcLabel.bottom()) && !m_vScrollTimer->isActive())
            m_vScrollTimer->start(100);
        showDropFeedback(p);
    } else if (m_measureInProgress) {
        m_measureShown = true;
        const int x = qBound(m_rcWave.left(), p.x(), m_rcWave.right());
        const int y = qBound(m_rcWave.top(), p.y(), m_rcWave.bottom());
        m_measureP2 = QPoint(x, y);
        m_measureT2 = m_view.xToTimestamp(x);
        m_measureValid = false;
        update();
    } else {
        hoverPointer(p);
    }
    // The scroll bar and the note button take the pointer only while it is over them.
    ui->wdHScrollBar->setAttribute(Qt::WA_TransparentForMouseEvents, !ui->wdHScrollBar->geometry().contains(p));
    if (m_btnNote) {
        const bool over = m_btnNote->isVisible() && m_btnNote->geometry().contains(p);
        m_btnNote->setAttribute(Qt::WA_TransparentForMouseEvents, !over);
        if (over)
            setCursor(Qt::PointingHandCursor);
    }
    m_prevPos = p;
}

void WaveformArea::hoverPointer(const QPoint &p)
{
    if (analogMarkerAt(p) >= 0) {
        setCursor(WaveformPointers::analogMarker());
        return;
    }
    const int c = cursorAt(p);
    if (c >= 0) {
        if (p.y() < m_rcRuler.top())
            setCursor(WaveformPointers::hand(c));
        else
            setCursor(Qt::SplitHCursor);
        return;
    }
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
    else if (e->button() == Qt::RightButton)
        handleRightRelease(e);
    update();
}

void WaveformArea::handleLeftRelease(QMouseEvent *e)
{
    const QPoint p = e->pos();
    m_vScrollTimer->stop();
    if (m_delayDrag) {
        m_delayDrag = false;
        setCursor(Qt::OpenHandCursor);
        m_force = true;
        emit sig_UpdateDsoStackInfo(m_dsoDelay);
    } else if (m_pan) {
        m_pan = false;
        setCursor(Qt::OpenHandCursor);
        // Fling: a quick release after a move keeps the view gliding.
        const qint64 now = m_pressClock.isValid() ? m_pressClock.elapsed() : 0;
        m_glide = LaView::fling(now, p.x() - m_pressPos.x(), now - m_lastMoveMs);
        if (m_glide.active)
            m_newtonTimer->start();
    }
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
    if (m_dragCursor >= 0)
        emit sig_CursorUpdate(&m_cursors);
    m_dragCursor = -1;
    m_dragRowHeight = -1;
    m_dragSplitter = -1;
    m_dragMarker = -1;
    const bool modifiers = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    if (m_rowDrag) {
        if (!m_rowMoved && m_pressRow >= 0 && !modifiers) {
            clearSelection();   // a plain click on a selected row clears the selection
        } else if (m_rowMoved && p.x() >= m_rcLabel.left() && p.x() <= m_rcLabel.right()) {
            dropRow(p.y());
        }
        m_rowDrag = false;
        m_pressRow = -1;
        m_rowMoved = false;
        setCursor(Qt::ArrowCursor);
    } else if (m_rowPressed) {
        int selected = 0, only = -1;
        for (int i = 0; i < m_table.count(); ++i)
            if (isRowSelected(i)) {
                ++selected;
                only = i;
            }
        if (selected == 1 && rowAtY(p.y()) == only && m_rcLabel.contains(p) && !decoderRunning()) {
            m_currentRow = only;
            openChannelSettingsFor(only);
        }
    }
    m_rowPressed = false;
}

void WaveformArea::handleRightRelease(QMouseEvent *e)
{
    if (!m_measureInProgress)
        return;
    m_measureInProgress = false;
    if (e->pos() == m_measureP1) {
        m_measureShown = false;
        return;
    }
    showContextMenu(e->pos(), 1);
}

void WaveformArea::wheelEvent(QWheelEvent *e)
{
    if (isCapturing() && !m_display.liveMode())
        return;
    on_SetLivePlay(false);
    m_measureShown = false;
    m_view.setCentreMark(false, 0);
    m_newtonTimer->stop();
    int n = e->angleDelta().y() / 120;
    if (n == 0)
        n = e->angleDelta().y() > 0 ? 1 : (e->angleDelta().y() < 0 ? -1 : 0);
    if (n == 0)
        return;
    const QPoint p = e->position().toPoint();
    const int marker = analogMarkerAt(p);
    if (marker >= 0) {
        CHINFO &r = m_table.row(marker);
        const qint64 v = LaAnalog::stepVoltDiv(r.i64VoltDiv, n);
        if (v != (r.i64VoltDiv ? r.i64VoltDiv : 1000000)) {
            r.i64VoltDiv = v;
            m_force = true;
            update();
        }
        return;
    }
    if (m_rcLabel.contains(p)) {
        scrollRowsByWheel(n);
        return;
    }
    zoomByWheel(p.x(), n > 0 ? 1 : -1);
}

void WaveformArea::handleGestureEvent(QGestureEvent *e)
{
    if (auto *pinch = static_cast<QPinchGesture *>(e->gesture(Qt::PinchGesture))) {
        const QPoint c = mapFromGlobal(pinch->centerPoint().toPoint());
        if (!m_rcLabel.contains(c) && analogMarkerAt(c) < 0) {
            m_pan = false;
            if (pinch->state() == Qt::GestureStarted)
                m_pinchScale = pinch->totalScaleFactor();
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                const qreal total = pinch->totalScaleFactor();
                if (total > m_pinchScale + 0.1) {
                    zoomByWheel(m_rcWave.center().x(), 1);
                    m_pinchScale = total;
                } else if (total < m_pinchScale - 0.1) {
                    zoomByWheel(m_rcWave.center().x(), -1);
                    m_pinchScale = total;
                }
            }
        }
    }
    e->accept();
}
