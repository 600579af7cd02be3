// The zoom window of the logic-analyzer page: a strip under the report tabs
// that shows the whole capture of a few rows, with the visible range and the
// cursors marked on it; a click or drag in it moves the waveform view.

#include "la/window/ui/LaSubWindow.h"

#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "ui_LaSubWindow.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

void LaSubWindow::installZoomWindow()
{
    ui->lbZoomWfm->hide();
    ui->lbZoomWfm->installEventFilter(this);
    ui->lbZoomWfm->setMouseTracking(true);
    connect(m_toolbar, &LaToolBar::sig_UpdateZoomWnd, this, &LaSubWindow::onUpdateZoomWindow);
    connect(waveform, &WaveformArea::sig_DisplayRangeChange, this, &LaSubWindow::onZoomUpdate_Mask);
    connect(waveform, &WaveformArea::sig_CursorMoved, this, &LaSubWindow::onZoomUpdate_Mask);
    connect(waveform, &WaveformArea::sig_LabelUpdate, this, [this] { onZoomUpdate_Entire(); });
}

QLabel *LaSubWindow::zoomWindowLabel() const
{
    return ui->lbZoomWfm;
}

void LaSubWindow::onUpdateZoomWindow(qint32 i32ZoomSel)
{
    m_zoomSelection = i32ZoomSel;
    QLabel *label = ui->lbZoomWfm;
    if (i32ZoomSel == -1) {
        label->hide();
        m_zoomPixmap = QPixmap();
        return;
    }
    label->show();
    const int height = waveform->zoomWindowHeight(i32ZoomSel);
    label->setFixedHeight(height);
    const int width = label->width();
    if (width <= 0) {
        m_zoomPixmap = QPixmap();
        return;
    }
    m_zoomPixmap = waveform->GetZoomWaveform(i32ZoomSel, width, height);
    onZoomUpdate_Mask();
}

void LaSubWindow::onZoomUpdate_Entire()
{
    if (ui->lbZoomWfm->isVisible() || m_zoomSelection != -1)
        onUpdateZoomWindow(m_zoomSelection);
}

void LaSubWindow::onZoomUpdate_Mask()
{
    if (m_zoomPixmap.isNull())
        return;
    QPixmap shown = m_zoomPixmap;
    {
        QPainter p(&shown);
        waveform->drawZoomViewMask(&p, shown.width(), shown.height());
        waveform->drawZoomCursorMarks(&p, shown.width(), shown.height());
    }
    ui->lbZoomWfm->setPixmap(shown);
}

bool LaSubWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lbZoomWfm) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            waveform->ZoomWindowMouseEvent(event, ui->lbZoomWfm->width());
            onZoomUpdate_Mask();
            break;
        default:
            break;
        }
    }
    return VirtualSubWindow::eventFilter(watched, event);
}
