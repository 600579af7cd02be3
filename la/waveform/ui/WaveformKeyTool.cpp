// The key tool of the waveform view: one table from a key and its modifiers
// to what the view does (cursor keys, zoom, the end of a drag, delete, the
// developer keys).

#include "la/waveform/ui/WaveformTools.h"
#include "la/waveform/ui/WaveformArea.h"

#include <QCursor>
#include <QKeyEvent>
#include <QWheelEvent>

WaveformKeyTool::Binding WaveformKeyTool::bindingFor(int key, Qt::KeyboardModifiers mods)
{
    // Ctrl and Shift are the only modifiers looked at, so another one such as Alt does not change
    // what a key does.
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (key == Qt::Key_F2 && ctrl)
        return {Action::RefuseWhileCapturing};
    // Qt numbers the letter keys in sequence, so the difference is the cursor index: C goes to
    // cursor 2 and Shift+C places it. With Ctrl held a letter has no binding here and ends as
    // None.
    if (key >= Qt::Key_A && key <= Qt::Key_Z && !ctrl)
        return {shift ? Action::PlaceCursor : Action::GotoCursor, key - Qt::Key_A};
    if (key == Qt::Key_Plus)
        return {Action::ZoomIn};
    if (key == Qt::Key_Minus)
        return {Action::ZoomOut};
    if (key == Qt::Key_Escape)
        return {Action::CancelDrag};
    if (key == Qt::Key_Delete)
        return {Action::DeleteRows};
    if (key == Qt::Key_F12 && shift)
        return {Action::PulseStatistics};
    if (key == Qt::Key_F3 && ctrl)
        return {Action::PulseWidthSearch};
    if (key == Qt::Key_9 && ctrl)
        return {Action::HideCursors};
    if (key == Qt::Key_0 && ctrl)
        return {Action::ShowCursors};
    return {};
}

void WaveformKeyTool::press(QKeyEvent *e)
{
    const Binding b = bindingFor(e->key(), e->modifiers());
    switch (b.action) {
    case Action::RefuseWhileCapturing: a.refuseWhileCapturing(); break;
    case Action::GotoCursor: a.gotoCursor(b.cursor); break;
    case Action::PlaceCursor:
        // A key event carries no position, so the pointer is asked for directly. placeSnapped only
        // reports the move; the final sig_CursorUpdate, which a drag sends on release, has to
        // follow here.
        a.m_cursor->placeSnapped(a.mapFromGlobal(QCursor::pos()), b.cursor);
        emit a.sig_CursorUpdate(&a.m_cursors);
        break;
    case Action::ZoomIn:
    case Action::ZoomOut: {
        // One wheel step at the pointer.
        const QPoint p = a.mapFromGlobal(QCursor::pos());
        // Qt counts wheel angles in eighths of a degree, so 120 is one notch of a common mouse
        // wheel.
        QWheelEvent w(QPointF(p), QPointF(QCursor::pos()), QPoint(),
                      QPoint(0, b.action == Action::ZoomIn ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        a.m_zoom->wheel(&w);
        break;
    }
    case Action::CancelDrag: {
        // Read before the reset, which clears the state it looks at. With no drag to cancel, the
        // key is ignored and so passed on to the parent widget.
        const bool active = a.m_cursor->dragged() >= 0 || a.m_drag->active() || a.m_selection->active();
        a.resetDragState();
        if (active)
            a.setCursor(Qt::ArrowCursor);
        else
            e->ignore();
        break;
    }
    case Action::DeleteRows:
        if (a.isLaPage()) {
            emit a.sig_CloseChSetting();
            a.onDeleteBnClicked();
        }
        break;
    case Action::PulseStatistics: a.runPulseStatistics(); break;
    case Action::PulseWidthSearch: a.runPulseWidthSearchDialog(); break;
    case Action::HideCursors:
        for (int i = 0; i < kLaCursorCount; ++i)
            a.m_cursors.fCursorOn[i] = 0;
        a.update();
        break;
    case Action::ShowCursors:
        // Only the first five cursors and the trigger cursor are switched on, while hiding
        // switches off every one. Positions are untouched by both, so a cursor reappears where it
        // was.
        for (int i : {0, 1, 2, 3, 4, kLaTriggerCursor})
            a.m_cursors.fCursorOn[i] = 1;
        a.update();
        break;
    case Action::None: e->ignore(); break;
    }
}
