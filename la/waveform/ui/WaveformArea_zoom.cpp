// WaveformArea: the view's time window: its start and division, the zoom
// buttons and menu slots (the zoom tool does the zooming), the glide timer and
// the scroll bars. The arithmetic is the engine's (LaTimeScale,
// LaViewInteraction); this file turns slots into calls.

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

// ---- View ------------------------------------------------------------------------------

quint64 WaveformArea::viewStart() const
{
    return m_view.viewStart();
}

quint64 WaveformArea::span() const
{
    return m_view.span();
}

int WaveformArea::timeDivIndex() const
{
    return m_view.timeDivIndex();
}

void WaveformArea::setViewStart(quint64 t)
{
    m_view.setViewStart(t);
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

bool WaveformArea::setTimeDivision(quint64 psPerDivision)
{
    if (parentSubWindow() == this)
        return false;
    bool ok;
    {
        QReadLocker lock(&m_store->rwLock);
        ok = m_view.setTimeDivision(psPerDivision, quint64(qMax<qint64>(0, m_sampleRate)), m_store,
                                    m_display.locked());
    }
    if (ok) {
        m_force = true;
        update();
        emit sig_DisplayRangeChange();
    }
    return ok;
}

void WaveformArea::computeMaxZoomIndex()
{
    QReadLocker lock(&m_store->rwLock);
    m_view.computeMaxZoomIndex(m_store, m_display.locked());
}

int WaveformArea::timestampToX(quint64 t) const
{
    return m_view.timestampToX(t);
}

quint64 WaveformArea::xToTimestamp(int x) const
{
    return m_view.xToTimestamp(x);
}

void WaveformArea::ensureVisible(quint64 t, bool placeCursor)
{
    m_newtonTimer->stop();
    {
        QReadLocker lock(&m_store->rwLock);
        const qint64 n = m_store->count();
        t = m_view.ensureVisible(t, n > 0 ? m_store->timeAt(0) : 0, n == 0);
    }
    m_view.setCentreMark(m_searchHighlight, t);
    if (placeCursor && LaCursors::dropOnTime(m_cursors, t) >= 0)
        emit sig_CursorUpdate(&m_cursors);
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

bool WaveformArea::gotoCursor(int n)
{
    if (n < 0 || n >= kLaCursorCount)
        return false;
    if (!m_cursors.isOn(n))
        return true;
    m_newtonTimer->stop();
    m_view.centreOn(m_cursors.ui64CursorPos[n], m_store->count() == 0);
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
    return true;
}

void WaveformArea::applyViewStartLimited(quint64 start)
{
    m_view.setViewStart(start);
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

// ---- Scroll bars and zoom buttons ------------------------------------------------------------

void WaveformArea::onHScroll(int iValue)
{
    quint64 first = 0, last = 0;
    {
        QReadLocker lock(&m_store->rwLock);
        const qint64 n = m_store->count();
        if (n > 0) {
            first = m_store->timeAt(0);
            last = m_store->timeAt(n - 1);
        }
    }
    const quint64 span = m_view.span();
    quint64 start = quint64(qMax(0, iValue)) << 32;
    if (last < span)
        start = first;
    else if (last < start + span / 2)
        start = last - span / 2;
    m_view.setViewStart(start);
    m_force = true;
    update();
}

void WaveformArea::onHScrollBarAction(int iAction)
{
    bool changed;
    {
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0 || m_rcWave.width() <= 0)
            return;
        changed = LaView::scrollAction(m_view, *m_store, iAction);
    }
    Q_UNUSED(changed);
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

void WaveformArea::onHScrollBarDragged(int iValue)
{
    {
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0 || m_rcWave.width() <= 0 || m_view.span() == 0)
            return;
        LaView::scrollDragged(m_view, *m_store, iValue, ui->wdHScrollBar->maximum());
    }
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

void WaveformArea::onVScroll(int iValue)
{
    m_vScrollOffset = iValue;
    m_force = true;
    restackRows();
}

void WaveformArea::onVScrollTimer()
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    int v = m_vScrollOffset;
    if (p.y() < m_rcLabel.top())
        v -= 20;
    else if (p.y() > m_rcLabel.bottom())
        v += 20;
    else
        return;
    QScrollBar *vb = ui->wdVScrollBar;
    if (v > vb->minimum() && v < vb->maximum())
        vb->setValue(v);
}

void WaveformArea::onNewtonTimer()
{
    m_drag->glideStep();
}

void WaveformArea::onZoomBtnClicked()
{
    // The buttons act as one wheel step at the centre of the waveform (the
    // wheel also ends live play, the drag measurement and the centre mark).
    const bool out = sender() == static_cast<QObject *>(m_btnZoomOut);
    const QPoint centre = m_rcWave.center();
    QWheelEvent wheel(QPointF(centre), QPointF(mapToGlobal(centre)), QPoint(), QPoint(0, out ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    m_zoom->wheel(&wheel);
}

void WaveformArea::onTimeDivMenuClicked(QAction *pAction)
{
    m_zoom->pickTimeDiv(pAction);
}
