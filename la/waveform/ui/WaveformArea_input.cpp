// WaveformArea: view operations, scrolling and zoom slots, pointer, wheel,
// gesture and keyboard input. The arithmetic is the engine's (LaTimeScale,
// LaCursors, the zoom operations); this file turns events into calls.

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
    bool more;
    {
        QReadLocker lock(&m_store->rwLock);
        more = LaView::glideStep(m_view, m_glide, *m_store);
    }
    if (!more)
        m_newtonTimer->stop();
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

void WaveformArea::onZoomBtnClicked()
{
    // The buttons act as one wheel step at the centre of the waveform (the
    // wheel also ends live play, the drag measurement and the centre mark).
    const bool out = sender() == static_cast<QObject *>(m_btnZoomOut);
    const QPoint centre = m_rcWave.center();
    QWheelEvent wheel(QPointF(centre), QPointF(mapToGlobal(centre)), QPoint(), QPoint(0, out ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    wheelEvent(&wheel);
}

void WaveformArea::zoomByWheel(int x, int steps)
{
    if (parentSubWindow() == this || steps == 0)
        return;
    bool ok;
    {
        QReadLocker lock(&m_store->rwLock);
        ok = LaView::wheelZoom(m_view, x, steps, quint64(qMax<qint64>(0, m_sampleRate)), m_store,
                               m_display.locked());
    }
    if (!ok)
        return;
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

void WaveformArea::zoomToRange(quint64 t1, quint64 t2)
{
    if (!LaView::zoomToRange(m_view, qMin(t1, t2), qMax(t1, t2), quint64(qMax<qint64>(0, m_sampleRate))))
        return;
    endPointerMeasurement();
    m_force = true;
    update();
    emit sig_DisplayRangeChange();
}

void WaveformArea::rebuildTimeDivMenu()
{
    QVector<int> indices;
    {
        QReadLocker lock(&m_store->rwLock);
        indices = LaView::timeDivMenuIndices(m_view, quint64(qMax<qint64>(0, m_sampleRate)), m_store,
                                             m_display.locked());
    }
    if (indices.isEmpty())
        return;
    m_timeDivMenu->clear();
    for (int i : indices) {
        QAction *a = m_timeDivMenu->addAction(LaTime::formatTime(LaTime::kTable[i]));
        a->setData(i);
        a->setCheckable(true);
        a->setChecked(i == m_view.timeDivIndex());
    }
}

void WaveformArea::onTimeDivMenuClicked(QAction *pAction)
{
    if (!pAction)
        return;
    if (LaView::selectTimeDivIndex(m_view, pAction->data().toInt())) {
        m_force = true;
        update();
        emit sig_DisplayRangeChange();
    }
}

void WaveformArea::showContextMenu(const QPoint &pos, int mode)
{
    if (isPaPage())
        return;
    if (!m_rbtnMenu) {
        m_rbtnMenu = new QMenu(this);
        m_rbtnMenu->setFont(font());
        connect(m_rbtnMenu, &QMenu::triggered, this, &WaveformArea::onRBtnMenuClicked);
    }
    // The protocol sub-menu of the last opening goes with its entry.
    for (QAction *a : m_rbtnMenu->actions())
        if (QMenu *sub = a->menu())
            sub->deleteLater();
    m_rbtnMenu->clear();
    int flags = 0;
    int selected = 0;
    bool busSelected = false;
    for (int i = 0; i < m_table.count(); ++i)
        if (isRowSelected(i)) {
            ++selected;
            busSelected = busSelected || m_table.row(i).iLabelType == kLaRowBus;
        }
    if (selected)
        flags |= 0x01;
    if (busSelected)
        flags |= 0x02;
    if (selected >= 2)
        flags |= 0x04;
    const QStringList protocols = DecoderCatalog::displayNames();
    if (!protocols.isEmpty())
        flags |= 0x08;
    if (m_table.count())
        flags |= 0x10;
    if (!isCapturing())
        flags |= 0x40;
    if (isLaPage())
        flags |= 0x100;
    struct Entry { int need; int id; const char *text; const char *icon; };
    static const Entry labelMenu[] = {
        {0x40, 0, "Add Label", ":/icon/res/RYX_AddLabel.png"},
        {0x40, 1, "Add Parallel Bus", nullptr},
        {0x48, 2, "Add Protocol Decode", nullptr},
        {0x40, 3, "Add All Labels", nullptr},
        {0, -1, nullptr, nullptr},
        {0x41, 4, "Delete Label", ":/icon/res/RYX_DelLabel.png"},
        {0x50, 5, "Delete All Labels", nullptr},
        {0, -1, nullptr, nullptr},
        {0x44, 6, "Combine Selected Labels", nullptr},
        {0x42, 7, "Decompose Selected Label", nullptr},
        {0, -1, nullptr, nullptr},
        {0x41, 8, "Add a Copy of Selected Label(s)", nullptr},
        {0x40, 9, "Import channel label from CSV", nullptr},
    };
    static const Entry rangeMenu[] = {{0, 10, "Zoom Area", ":/icon/res/ZoomIn.png"}};
    static const Entry headerMenu[] = {{0, 11, "Show/Hide Channel", nullptr}, {0, 12, "Show/Hide Value", nullptr},
                                       {0x100, 13, "Show/Hide Trigger", nullptr},
                                       {0x100, 14, "Show/Hide Activity", nullptr}};
    const Entry *list = mode == 0 ? labelMenu : mode == 1 ? rangeMenu : headerMenu;
    const int n = mode == 0 ? int(std::size(labelMenu)) : mode == 1 ? 1 : 4;
    for (int i = 0; i < n; ++i) {
        const Entry &e = list[i];
        if (!e.text) {
            m_rbtnMenu->addSeparator();
            continue;
        }
        bool enabled = (flags & e.need) == e.need;
        // The page's label operations: without them the entry stays disabled.
        if ((e.id == 6 && !m_hooks.mergeSelectedRows) || (e.id == 7 && !m_hooks.decomposeBus)
            || (e.id == 9 && !m_hooks.importLabelsFromCsv))
            enabled = false;
        if (e.need & 0x08) {
            QMenu *sub = m_rbtnMenu->addMenu(tr(e.text));
            sub->setEnabled(enabled);
            if (!protocols.isEmpty()) {
                ProtocolPickerWidget *picker = ProtocolPickerWidget::attachToMenu(sub, protocols);
                connect(picker, &ProtocolPickerWidget::sig_ProtocolSelected, this, &WaveformArea::onProtocolPicked);
            }
            continue;
        }
        QAction *a = e.icon ? m_rbtnMenu->addAction(QIcon(QString::fromLatin1(e.icon)), tr(e.text))
                            : m_rbtnMenu->addAction(tr(e.text));
        if (e.id == 6)
            a->setIcon(WaveformPointers::combineRows().pixmap());
        a->setData(e.id);
        a->setEnabled(enabled);
    }
    if (!m_rbtnMenu->isEmpty())
        m_rbtnMenu->popup(mapToGlobal(pos));
}

bool WaveformArea::confirmDeleteAll()
{
    QMessageBox box(QMessageBox::Warning, tr("Warning"), tr("Do you wish to delete all labels?"), QMessageBox::NoButton,
                    this);
    box.setObjectName(QStringLiteral("deleteAllLabelsBox"));
    QFont f(QStringLiteral("Arial"), 9);
    QPushButton *yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(tr("No"), QMessageBox::NoRole);
    yes->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_OK.png")));
    no->setIcon(QIcon(QStringLiteral(":/icon/res/RYX_BTN_CANCEL.png")));
    for (QPushButton *b : {yes, no}) {
        b->setFont(f);
        b->setMinimumWidth(80);
    }
    box.setDefaultButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void WaveformArea::onRBtnMenuClicked(QAction *pAction)
{
    if (!pAction || !pAction->data().isValid() || pAction->data().type() == QVariant::String)
        return;
    const int id = pAction->data().toInt();
    if (id < 0 || id > 14)
        return;
    if (id <= 9 && refuseWhileCapturing())
        return;
    auto selectedRows = [this] {
        QVector<int> rows;
        for (int i = 0; i < m_table.count(); ++i)
            if (isRowSelected(i))
                rows << i;
        return rows;
    };
    switch (id) {
    case 0: onAddDefaultLabel(true); break;
    case 1: onAddDefaultParallelBus(true); break;
    case 2: onAddDefaultProtocol(pAction->text()); break;
    case 3:
        // One channel row per channel of the instrument; the change notice goes out with the last.
        addDefaultRows(m_channelCount, false, 1);
        break;
    case 4: onDeleteBnClicked(); break;
    case 5:
        if (m_table.count() >= 2) {
            if (confirmDeleteAll())
                for (int i = m_table.count(); i > 0; --i)
                    onDelLabel(0, false);
        } else {
            onDeleteBnClicked();
        }
        break;
    case 6: {
        const QVector<int> rows = selectedRows();
        if (m_hooks.mergeSelectedRows && rows.size() >= 2)
            m_hooks.mergeSelectedRows(*this, rows.first());
        break;
    }
    case 7: {
        const QVector<int> rows = selectedRows();
        for (int k = rows.size() - 1; k >= 0 && m_hooks.decomposeBus; --k)
            if (rows[k] < m_table.count() && m_table.row(rows[k]).iLabelType == kLaRowBus)
                m_hooks.decomposeBus(*this, rows[k]);
        break;
    }
    case 8:
        for (int i : selectedRows()) {
            CHINFO copy;
            std::memset(static_cast<void *>(&copy), 0, sizeof copy);
            copy.assign(m_table.row(i));
            onAddLabel(&copy);
            copy.clear();
        }
        break;
    case 9:
        if (m_hooks.importLabelsFromCsv)
            m_hooks.importLabelsFromCsv(*this);
        break;
    case 10: zoomToRange(m_measureT1, m_measureT2); break;
    default:
        setColumnVisible(id - 11, !m_layout.sideOn[id - 11]);
        break;
    }
    update();
}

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

// ---- Zoom window ----------------------------------------------------------------------------

int WaveformArea::zoomWindowHeight(int sel) const
{
    const int n = m_table.count();
    if (sel == -2)
        return 70;
    if (sel > 0)
        return qMin(qMin(n, sel), 4) * 16 + 6;
    int selected = 0;
    for (int i = 0; i < n && selected < 4; ++i)
        if (isRowSelected(i))
            ++selected;
    return (selected ? selected : qMin(n, 4)) * 16 + 6;
}

QPixmap WaveformArea::GetZoomWaveform(int sel, int width, int height)
{
    const bool overlapped = sel == -2;
    if (width <= 0 || height <= 0)
        return overlapped ? QPixmap() : QPixmap(width > 0 ? width : 0, height > 0 ? height : 0);
    QVector<int> rows;
    const int n = m_table.count();
    if (overlapped) {
        // Every channel and bus row, all in one strip.
        for (int i = 0; i < n; ++i)
            if (m_table.row(i).iLabelType == kLaRowChannel || m_table.row(i).iLabelType == kLaRowBus)
                rows << i;
    } else if (sel > 0) {
        for (int i = 0; i < qMin(qMin(n, sel), 4); ++i)
            rows << i;
    } else {
        for (int i = 0; i < n && rows.size() < 4; ++i)
            if (isRowSelected(i))
                rows << i;
        if (rows.isEmpty())
            for (int i = 0; i < qMin(n, 4); ++i)
                rows << i;
    }

    QReadLocker lock(&m_store->rwLock);
    if (overlapped && (rows.isEmpty() || m_store->count() == 0))
        return QPixmap();
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.fillRect(img.rect(), Qt::white);
    p.fillRect(QRect(0, 0, width - 1, height - 1), QColor(160, 160, 160));
    p.fillRect(QRect(1, 1, width - 2, height - 2), QColor(227, 227, 227));
    p.fillRect(QRect(1, 1, width - 3, height - 3), QColor(105, 105, 105));
    p.fillRect(QRect(2, 2, width - 4, height - 4), Qt::black);

    m_levels.sync(*m_store);
    // The overlapped strip spans the whole width; the stacked lanes leave the frame.
    const int w = overlapped ? width : width - 4;
    std::vector<qint64> map;
    if (w > 0)
        LaView::wholeCaptureMap(*m_store, w, map, &m_levels);
    LaColumnData cols;
    if (!map.empty())
        cols.compute(*m_store, m_levels, map);
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter text(&scratch);
    // The strip's own map and columns over the whole capture; the view is untouched.
    const qint64 count = m_store->count();
    const quint64 first = count ? m_store->timeAt(0) : 0, last = count ? m_store->timeAt(count - 1) : 0;
    const LaRowPaintFrame frame = rowPaintFrame(&map, &cols, first, qMax<quint64>(1, last - first), true);
    auto drawRow = [&](int i, const QRect &r) {
        const CHINFO &row = m_table.row(i);
        p.setPen(rowColor(row));
        switch (row.iLabelType) {
        case kLaRowChannel:
            if (row.iChCount > 0)
                LaChannelRowPainter(frame).paint(p, text, row, r.x(), r.y(), r.width(), r.height());
            break;
        case kLaRowBus:
            if (row.iChCount > 0)
                LaBusRowPainter(frame).paintCompact(p, text, row, r.x(), r.y(), r.width(), r.height());
            break;
        case kLaRowProtocol:
            LaProtocolRowPainter(frame, decodeHandler(i), nullptr, 0)
                .paintResults(p, text, row, r.x(), r.y(), r.width(), r.height());
            break;
        default: break;   // analog rows: drawn by the oscilloscope work
        }
    };
    if (overlapped) {
        const int fifth = height / 5;
        const QRect lane(0, fifth, width, 3 * fifth);
        for (int i : rows) {
            if (fifth <= 0 || map.empty() || !rowDrawable(i))
                continue;
            p.setClipRect(lane);
            drawRow(i, lane);
            p.setClipping(false);
        }
    } else {
        int y = 0;
        for (int i : rows) {
            p.setClipRect(QRect(QPoint(0, y), QPoint(width - 5, y + 14)));
            if (rowDrawable(i) && !map.empty() && w > 0)
                drawRow(i, QRect(0, y, w, 15));
            else
                LaChannelRowPainter(frame).paintUnavailable(p, m_table.row(i), 0, y, w, 15);
            p.setClipping(false);
            y += 16;
        }
    }
    p.end();
    return QPixmap::fromImage(img);
}

void WaveformArea::drawZoomViewMask(QPainter *p, int width, int height)
{
    LaView::StripRange r;
    {
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0)
            return;
        r = LaView::stripRange(m_view, *m_store, width);
    }
    const QPainter::CompositionMode old = p->compositionMode();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const QColor grey(96, 96, 96);
    if (r.u - 1 >= 0)
        p->fillRect(QRect(QPoint(0, 2), QPoint(r.u - 1, height - 3)), grey);
    const int v2 = r.u == r.v ? r.v + 1 : r.v;
    if (v2 <= width - 5)
        p->fillRect(QRect(QPoint(v2, 2), QPoint(width - 5, height - 3)), grey);
    p->setCompositionMode(old);
    if (r.narrow) {
        const int m = (r.u + r.v) / 2;
        p->fillRect(QRect(QPoint(m - 3, 0), QPoint(m + 3, 2)), Qt::red);
        p->fillRect(QRect(QPoint(m - 3, height - 3), QPoint(m + 3, height - 1)), Qt::red);
    }
}

void WaveformArea::drawZoomCursorMarks(QPainter *p, int width, int height)
{
    QReadLocker lock(&m_store->rwLock);
    if (m_store->count() == 0)
        return;
    const QPen old = p->pen();
    for (int i = 0; i < kLaCursorCount; ++i) {
        if (!m_cursors.isOn(i))
            continue;
        const int x = LaView::stripCursorX(*m_store, width, m_cursors.ui64CursorPos[i]);
        p->setPen(laPaletteColor(laCursorColorIndex(i)));
        p->drawLine(x, 0, x, height - 2);
        const QPoint tri[3] = {QPoint(x, 2), QPoint(x - 2, 0), QPoint(x + 3, 0)};
        p->drawPolygon(tri, 3);
    }
    p->setPen(old);
}

void WaveformArea::ZoomWindowMouseEvent(QEvent *pEvent, int iZoomWidth)
{
    if (!pEvent)
        return;
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(pEvent);
        QReadLocker lock(&m_store->rwLock);
        if (m_store->count() == 0)
            return;
        bool jumped = false;
        const bool inside = LaView::stripPress(m_view, *m_store, iZoomWidth, me->pos().x(), &jumped);
        lock.unlock();
        if (inside) {
            m_zoomWinDrag = true;
            m_zoomWinPrevX = me->pos().x();
            setCursor(Qt::ClosedHandCursor);
        } else if (jumped) {
            m_force = true;
            update();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_zoomWinDrag = false;
        setCursor(Qt::OpenHandCursor);
        break;
    case QEvent::MouseMove: {
        if (!m_zoomWinDrag)
            return;
        auto *me = static_cast<QMouseEvent *>(pEvent);
        {
            QReadLocker lock(&m_store->rwLock);
            LaView::stripDrag(m_view, *m_store, iZoomWidth, me->pos().x() - m_zoomWinPrevX);
        }
        m_zoomWinPrevX = me->pos().x();
        setCursor(Qt::ClosedHandCursor);
        m_force = true;
        update();
        break;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(pEvent);
        const QPoint c = m_rcWave.center();
        QWheelEvent w(QPointF(c), mapToGlobal(c), QPoint(), we->angleDelta(), we->buttons(), we->modifiers(),
                      Qt::NoScrollPhase, false);
        wheelEvent(&w);
        break;
    }
    default:
        break;
    }
}
