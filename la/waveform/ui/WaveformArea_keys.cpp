// WaveformArea: keyboard input (zoom, pan, cursor and row keys, the
// developer keys) and the reset of a pointer drag that a key ends.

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

// ---- Keyboard -------------------------------------------------------------------------------

void WaveformArea::resetDragState()
{
    m_dragCursor = -1;
    m_dragRowHeight = -1;
    m_dragSplitter = -1;
    m_rowPressed = m_rowDrag = m_rowMoved = false;
    m_pressRow = -1;
    m_pan = false;
    m_delayDrag = false;
}

void WaveformArea::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (key == Qt::Key_F2 && ctrl) {
        refuseWhileCapturing();
        return;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !ctrl) {
        const int n = key - Qt::Key_A;
        if (shift) {
            placeCursorSnapped(mapFromGlobal(QCursor::pos()), n);
            emit sig_CursorUpdate(&m_cursors);
        } else {
            gotoCursor(n);
        }
        return;
    }
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        const QPoint p = mapFromGlobal(QCursor::pos());
        QWheelEvent w(QPointF(p), QPointF(QCursor::pos()), QPoint(), QPoint(0, key == Qt::Key_Plus ? 120 : -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheelEvent(&w);
        return;
    }
    if (key == Qt::Key_Escape) {
        const bool active = m_dragCursor >= 0 || m_dragRowHeight >= 0 || m_rowPressed || m_rowDrag || m_pan;
        resetDragState();
        if (active)
            setCursor(Qt::ArrowCursor);
        else
            e->ignore();
        return;
    }
    if (key == Qt::Key_Delete) {
        if (isLaPage()) {
            emit sig_CloseChSetting();
            onDeleteBnClicked();
        }
        return;
    }
    if (key == Qt::Key_F12 && shift) {
        runPulseStatistics();
        return;
    }
    if (key == Qt::Key_F3 && ctrl) {
        runPulseWidthSearchDialog();
        return;
    }
    if (key == Qt::Key_9 && ctrl) {
        for (int i = 0; i < kLaCursorCount; ++i)
            m_cursors.fCursorOn[i] = 0;
        update();
        return;
    }
    if (key == Qt::Key_0 && ctrl) {
        for (int i : {0, 1, 2, 3, 4, kLaTriggerCursor})
            m_cursors.fCursorOn[i] = 1;
        update();
        return;
    }
    e->ignore();
}
