// The zoom tool of the waveform view: the wheel, the pinch gesture, the
// time-per-division menu and the zoom to a range. The arithmetic is the
// engine's (LaViewInteraction).

#include "la/waveform/ui/WaveformTools.h"
#include "la/waveform/ui/WaveformArea.h"

#include "la/store/WfmList.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaTimeScale.h"

#include <QGestureEvent>
#include <QMenu>
#include <QPinchGesture>
#include <QReadLocker>
#include <QTimer>
#include <QWheelEvent>

// Turns wheel, pinch and menu input into changes of the area's view. Wheel and pinch both end in
// byWheel, while the range zoom and the menu pick call LaView directly. A path that changes the
// time range sets m_force, asks for a repaint and emits sig_DisplayRangeChange; when LaView
// returns false, none of these happens. Calls that are handed the store run under its read lock.
void WaveformZoomTool::wheel(QWheelEvent *e)
{
    if (a.isCapturing() && !a.m_display.liveMode())
        return;
    a.on_SetLivePlay(false);
    a.m_drag->measurement().shown = false;
    a.m_view.setCentreMark(false, 0);
    a.m_drag->stopGlide();
    int n = e->angleDelta().y() / 120;
    // A fine-grained wheel may report less than 120 per event, which the division turns into 0;
    // the sign then counts as a full step, so 40 gives 1 and 240 gives 2.
    if (n == 0)
        n = e->angleDelta().y() > 0 ? 1 : (e->angleDelta().y() < 0 ? -1 : 0);
    if (n == 0)
        return;
    const QPoint p = e->position().toPoint();
    const int marker = a.m_drag->markerAt(p);
    if (marker >= 0) {
        CHINFO &r = a.m_table.row(marker);
        const qint64 v = LaAnalog::stepVoltDiv(r.i64VoltDiv, n);
        // A stored 0 counts as 1000000 here, so a step that ends on the value already in effect
        // causes no repaint.
        if (v != (r.i64VoltDiv ? r.i64VoltDiv : 1000000)) {
            r.i64VoltDiv = v;
            a.m_force = true;
            a.update();
        }
        return;
    }
    if (a.m_rcLabel.contains(p)) {
        a.scrollRowsByWheel(n);
        return;
    }
    // Only the direction is passed on: n = 3 still zooms one step, whereas the row scroll above
    // gets all three.
    byWheel(p.x(), n > 0 ? 1 : -1);
}

void WaveformZoomTool::byWheel(int x, int steps)
{
    if (a.parentSubWindow() == &a || steps == 0)
        return;
    bool ok;
    {
        // The inner block releases the lock before the signal goes out, so a directly connected
        // slot may lock the store itself.
        QReadLocker lock(&a.m_store->rwLock);
        ok = LaView::wheelZoom(a.m_view, x, steps, quint64(qMax<qint64>(0, a.m_sampleRate)), a.m_store,
                               a.m_display.locked());
    }
    if (!ok)
        return;
    a.m_force = true;
    a.update();
    emit a.sig_DisplayRangeChange();
}

void WaveformZoomTool::toRange(quint64 t1, quint64 t2)
{
    // The ends may come in either order. A negative sample rate becomes 0 first, since the
    // unsigned conversion would make it huge.
    if (!LaView::zoomToRange(a.m_view, qMin(t1, t2), qMax(t1, t2), quint64(qMax<qint64>(0, a.m_sampleRate))))
        return;
    a.m_drag->endMeasurement();
    a.m_force = true;
    a.update();
    emit a.sig_DisplayRangeChange();
}

void WaveformZoomTool::pinch(QGestureEvent *e)
{
    if (auto *pinch = static_cast<QPinchGesture *>(e->gesture(Qt::PinchGesture))) {
        const QPoint c = a.mapFromGlobal(pinch->centerPoint().toPoint());
        if (!a.m_rcLabel.contains(c) && a.m_drag->markerAt(c) < 0) {
            a.m_drag->cancelPan();
            if (pinch->state() == Qt::GestureStarted)
                m_pinchScale = pinch->totalScaleFactor();
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                const qreal total = pinch->totalScaleFactor();
                // From a reference of 1.0, a total of 1.05 does nothing and 1.12 zooms in once and
                // becomes the new reference, so the next step in needs more than 1.22.
                if (total > m_pinchScale + 0.1) {
                    byWheel(a.m_rcWave.center().x(), 1);
                    m_pinchScale = total;
                } else if (total < m_pinchScale - 0.1) {
                    byWheel(a.m_rcWave.center().x(), -1);
                    m_pinchScale = total;
                }
            }
        }
    }
    e->accept();
}

void WaveformZoomTool::rebuildTimeDivMenu()
{
    QVector<int> indices;
    {
        QReadLocker lock(&a.m_store->rwLock);
        indices = LaView::timeDivMenuIndices(a.m_view, quint64(qMax<qint64>(0, a.m_sampleRate)), a.m_store,
                                             a.m_display.locked());
    }
    if (indices.isEmpty())
        return;
    a.m_timeDivMenu->clear();
    for (int i : indices) {
        QAction *act = a.m_timeDivMenu->addAction(LaTime::formatTime(LaTime::kTable[i]));
        // The entry carries its index into kTable, which pickTimeDiv reads back.
        act->setData(i);
        act->setCheckable(true);
        act->setChecked(i == a.m_view.timeDivIndex());
    }
}

void WaveformZoomTool::popupTimeDivMenu()
{
    rebuildTimeDivMenu();
    if (!a.m_timeDivMenu->isEmpty())
        a.m_timeDivMenu->popup(a.mapToGlobal(QPoint(a.m_rcLabel.left(), a.m_rcRuler.top())));
}

void WaveformZoomTool::pickTimeDiv(QAction *action)
{
    if (!action)
        return;
    if (LaView::selectTimeDivIndex(a.m_view, action->data().toInt())) {
        a.m_force = true;
        a.update();
        emit a.sig_DisplayRangeChange();
    }
}
