// WaveformArea: layout of the area, stacking of the label rows, the scroll
// ranges, and the label-row operations (add, default rows, delete, move).

#include "la/waveform/ui/WaveformArea.h"
#include "ui_WaveformArea.h"

#include "core/settings/EnvSetting.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "widgets/ChannelLabel.h"
#include "widgets/ProtocolPicker.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QReadLocker>
#include <QScrollBar>

// Keeps the row records in m_table, the ChannelLabel widgets in m_rowWidgets and the rows'
// decoders in step by row index. A change goes to the table first, then to decoders, widgets and
// selection marks; restackRows refreshes and places the widgets, updateScrollBars fits the ranges,
// and emitLabelUpdate tells listeners unless m_batch holds the notice back. layoutArea sets the
// rectangles that stacking and scrolling read, so it comes first when the size or columns change.
// While a file loads, rows are added without widgets and reloadUserComments completes them.
int WaveformArea::defaultLabelHeight()
{
    const int h = EnvSetting::value(EnvSetting::DefaultLabelHeight).toInt();
    // The limits themselves are accepted: 10 and 500 are kept, while 9, 501 or a setting that does
    // not convert to a number (toInt gives 0) falls back to 45.
    return h >= 10 && h <= 500 ? h : 45;
}

namespace {
// Accepts null, so callers can pass buttons that the current page never created. Geometry and
// visibility are touched only when they differ, which spares needless layout and paint events.
void moveAndShow(QWidget *w, const QRect &r)
{
    if (!w)
        return;
    if (w->geometry() != r)
        w->setGeometry(r);
    if (!w->isVisible())
        w->show();
}
} // namespace

// ---- Layout -------------------------------------------------------------------------

void WaveformArea::layoutArea(bool force)
{
    // The area fills its parent: its own rectangle in the parent's coordinates
    // plays the parent rectangle's part.
    const QRect parentRect(QPoint(0, 0), size());
    // The cursor bar's flags are 18 pixels high: the bar (one scroll bar
    // height) is never made lower than that.
    const int h = qMax(ui->wdHScrollBar->sizeHint().height(), 20);
    const int v = ui->wdVScrollBar->sizeHint().width();
    bool changed = false;
    // A false return leaves the copied rectangles, the child widgets and the view range as they
    // were, and no signal goes out.
    if (!m_layout.layout(parentRect, h, v, force, &changed))
        return;
    m_rcCursorBar = m_layout.cursorBar;
    m_rcRuler = m_layout.ruler;
    m_rcLabel = m_layout.label;
    m_rcWave = m_layout.wave;
    // A column that is switched off gets an empty rectangle, so a stale one from an earlier layout
    // cannot linger.
    for (int c = 0; c < kLaSideColumns; ++c)
        m_rcColumn[size_t(c)] = m_layout.sideOn[c] ? m_layout.side[c] : QRect();
    ui->wdLabelArea->setGeometry(m_rcLabel);
    ui->wdHScrollBar->setGeometry(m_layout.hScrollBar);
    ui->wdVScrollBar->setGeometry(m_layout.vScrollBar);
    moveAndShow(m_btnNote, m_layout.noteButton);
    if (isPaPage()) {
        moveAndShow(m_btnDecodeStop, m_layout.decodeStopButton);
        moveAndShow(m_btnDecode, m_layout.decodeButton);
    }
    // The view must know the new left and right edges before the signal goes out, because
    // receivers may read the display range at once.
    m_view.setWaveformRect(m_rcWave.left(), m_rcWave.right());
    placeButtons();
    emit sig_DisplayRangeChange();
    // A forced layout alone does not set m_force; that depends on whether the layout reported a
    // change.
    if (changed)
        m_force = true;
}

void WaveformArea::placeButtons()
{
    moveAndShow(m_btnZoomOut, m_layout.zoomOutButton());
    moveAndShow(m_btnZoomIn, m_layout.zoomInButton());
    if (isLaPage()) {
        moveAndShow(m_btnAddLabel, m_layout.addLabelButton());
        moveAndShow(m_btnDelLabel, m_layout.deleteLabelButton());
    }
    // This button is only moved and raised above its siblings; unlike the others it is not shown
    // here, so its visibility stays as it was set elsewhere.
    if (m_btnLivePlay) {
        if (m_btnLivePlay->geometry() != m_layout.livePlayButton())
            m_btnLivePlay->setGeometry(m_layout.livePlayButton());
        m_btnLivePlay->raise();
    }
}

// Each row takes one extra pixel for the gap below it, so three rows of 45 give 3 * 46 = 138.
int WaveformArea::rowHeightSum() const
{
    int sum = 0;
    for (int i = 0; i < m_table.count(); ++i)
        sum += m_table.row(i).iHeight + 1;
    return sum;
}

// Gives the row's top in the area's own coordinates, scroll offset included, with the same
// one-pixel gap as rowHeightSum. With the wave top at 40, an offset of 10 and rows of 45, row 2
// starts at 40 - 10 + 46 + 46 = 122. The result can be negative for rows scrolled off the top.
int WaveformArea::rowTop(int i) const
{
    int y = m_rcWave.top() - m_vScrollOffset;
    for (int k = 0; k < i && k < kLaMaxRows; ++k)
        y += m_table.row(k).iHeight + 1;
    return y;
}

// Copies the row's present state into the widget at the same index. Widgets stay in their slots
// when rows are deleted or moved, so this must run for the shifted rows or they would go on
// showing another row's name and marks.
void WaveformArea::refreshRowWidget(int i)
{
    if (i < 0 || i >= kLaMaxRows)
        return;
    ChannelLabel *w = m_rowWidgets[size_t(i)];
    // A row added during a file load has no widget yet.
    if (!w)
        return;
    const CHINFO &r = m_table.row(i);
    w->m_kind = int(r.iLabelType);
    // The decode-state mark is the expand arrow: a bus always has its values, a
    // protocol row once its decoder has results. The red marker is the glitch mark.
    const LaDecodeHandler *h = decoderAt(i);
    const bool decodeState = r.iLabelType == kLaRowBus || (r.iLabelType == kLaRowProtocol && h && h->hasResults());
    w->m_marker = m_table.glitchMark(i, m_glitchFilter.data(), protocolChannels());
    w->m_expanded = (r.uFlags & kLaRowFlagExpanded) != 0;
    w->m_arrowShown = decodeState;
    w->m_settingIconShown = isLaPage() && (r.iLabelType == kLaRowBus || r.iLabelType == kLaRowProtocol);
    w->setTexts(r.name(), QString::fromLatin1(r.szDisplayName));
}

// Label widgets are children of wdLabelArea, so the rectangles are relative to it, unlike rowTop,
// which starts at the wave rectangle. Slots without a widget are skipped, so this can run while
// rows are still deferred.
void WaveformArea::restackRows()
{
    QVector<int> heights;
    for (int i = 0; i < m_table.count(); ++i)
        heights.append(m_table.row(i).iHeight);
    const QVector<QRect> rows = laStackRows(heights, m_rcLabel.width() - 1, m_vScrollOffset);
    for (int i = 0; i < rows.size(); ++i) {
        if (ChannelLabel *w = m_rowWidgets[size_t(i)]) {
            w->setGeometry(rows[i]);
            refreshRowWidget(i);
        }
    }
    update();
    placeButtons();
}

void WaveformArea::updateScrollBars(bool keepEnabled)
{
    QScrollBar *hb = ui->wdHScrollBar;
    LaHScroll hs;
    {
        // The read lock covers only the calculation from the sample store; it is released before
        // the widgets are touched.
        QReadLocker lock(&m_store->rwLock);
        hs = m_view.hScroll(*m_store);
    }
    if (hb->maximum() != hs.maximum || hb->minimum() != 0 || hb->pageStep() != 1 || hb->value() != hs.position ||
        (!keepEnabled && hb->isEnabled() != hs.enabled)) {
        // Signals are blocked so that fitting the range and position is not taken for a scroll by
        // the user. The vertical bar below is not blocked: if its range shrinks under its value,
        // Qt clamps the value and emits valueChanged.
        const QSignalBlocker block(hb);
        hb->setRange(0, hs.maximum);
        hb->setPageStep(1);
        hb->setValue(hs.position);
        if (!keepEnabled)
            hb->setEnabled(hs.enabled);
    }

    QVector<int> heights;
    for (int i = 0; i < m_table.count(); ++i)
        heights.append(m_table.row(i).iHeight);
    // A maximum of 0 means there is nothing to scroll, and the bar is then disabled unless
    // keepEnabled is set.
    const int maximum = laVScrollMaximum(heights, m_rcLabel);
    QScrollBar *vb = ui->wdVScrollBar;
    if (vb->maximum() != maximum || vb->minimum() != 0 || vb->isEnabled() != (maximum > 0)) {
        vb->setRange(0, maximum);
        if (!keepEnabled)
            vb->setEnabled(maximum > 0);
        if (keepEnabled)
            return;
    }
    placeButtons();
}

// Each step moves 10 pixels, and positive steps move towards the top: from 50, three steps give
// 20. The result is clamped to the bar's range, and m_vScrollOffset is set to the same value
// before the rows are restacked.
void WaveformArea::scrollRowsByWheel(int steps)
{
    QScrollBar *vb = ui->wdVScrollBar;
    const int v = qBound(vb->minimum(), vb->value() - 10 * steps, vb->maximum());
    vb->setValue(v);
    m_vScrollOffset = v;
    m_force = true;
    restackRows();
}

void WaveformArea::applyColumnSettings()
{
    readColumnSwitches();
    layoutArea(true);
    update();
}

void WaveformArea::readColumnSwitches()
{
    // This page shows the channel column alone, whatever the stored settings say; the other page
    // reads one setting per column.
    if (isPaPage()) {
        m_layout.sideOn[kLaColChannel] = true;
        for (int c = 1; c < kLaSideColumns; ++c)
            m_layout.sideOn[c] = false;
    } else {
        m_layout.sideOn[kLaColChannel] = EnvSetting::value(EnvSetting::ShowChannelInformation).toInt() != 0;
        m_layout.sideOn[kLaColValue] = EnvSetting::value(EnvSetting::ShowValueInformation).toInt() != 0;
        m_layout.sideOn[kLaColTrigger] = EnvSetting::value(EnvSetting::ShowTriggerInformation).toInt() != 0;
        m_layout.sideOn[kLaColActivity] = EnvSetting::value(EnvSetting::ShowChannelActivity).toInt() != 0;
    }
}

// Changes only the layout's switch and does not write the setting, so the next readColumnSwitches
// replaces it with the stored value.
void WaveformArea::setColumnVisible(int column, bool on)
{
    if (column < 0 || column >= kLaSideColumns)
        return;
    m_layout.sideOn[column] = on;
    layoutArea(true);
    update();
}

// Overwrites the height of every row, including rows that had a height of their own. The total
// height changes with it, so the scroll range is fitted again after stacking.
void WaveformArea::applyDefaultLabelHeight()
{
    const int h = defaultLabelHeight();
    for (int i = 0; i < m_table.count(); ++i)
        m_table.row(i).iHeight = h;
    m_force = true;
    restackRows();
    updateScrollBars(false);
}

// ---- Row services ----------------------------------------------------------------------

bool WaveformArea::isRowSelected(int i) const
{
    // The selection mark lives in the row's widget, not in the table. A row without a widget
    // therefore counts as unselected, and code that shifts rows must save the marks first and
    // write them back.
    return i >= 0 && i < m_table.count() && m_rowWidgets[size_t(i)] && m_rowWidgets[size_t(i)]->m_selected;
}

void WaveformArea::setRowSelected(int i, bool on)
{
    if (i < 0 || i >= m_table.count() || !m_rowWidgets[size_t(i)])
        return;
    if (m_rowWidgets[size_t(i)]->m_selected != on) {
        m_rowWidgets[size_t(i)]->m_selected = on;
        m_rowWidgets[size_t(i)]->update();
    }
}

void WaveformArea::selectOnly(int row)
{
    m_selection->selectOnly(row);
}

void WaveformArea::clearSelection()
{
    m_selection->clear();
}

// Rows outside the list lose their mark. An empty list clears the marks but leaves m_currentRow
// alone; otherwise the first entry as given, not the lowest index, becomes current.
void WaveformArea::setHighlightedRows(const QList<int> &rows)
{
    for (int i = 0; i < m_table.count(); ++i)
        setRowSelected(i, rows.contains(i));
    if (!rows.isEmpty())
        m_currentRow = rows.first();
}

quint64 WaveformArea::channelMask() const
{
    return m_table.channelMask(protocolChannels());
}

LaLabelTable::ProtocolChannels WaveformArea::protocolChannels() const
{
    // A protocol row with a decoder counts its decoder's inputs, else its own list.
    return [this](int row) {
        int n = 0;
        const int *map = decoderChannelList(row, &n);
        QVector<int> channels;
        if (map) {
            for (int k = 0; k < n && k < 128; ++k)
                channels << map[k];
        } else {
            const CHINFO &r = m_table.row(row);
            for (int k = 0; k < r.iChCount && r.piChList; ++k)
                channels << r.piChList[k];
        }
        return channels;
    };
}

void WaveformArea::emitLabelUpdate()
{
    // Callers that set m_batch save the old value and restore it, so batches can nest: an inner
    // one ending inside an outer one still sends nothing.
    if (m_batch)
        return;
    emit sig_ChannelMaskUpdate(channelMask());
    emit sig_LabelUpdate(nullptr, 0, nullptr);
}

// True means the caller must stop; the hint has then already been shown.
bool WaveformArea::refuseWhileCapturing()
{
    if (!isCapturing())
        return false;
    showHint(tr("Labels and decodes cannot be changed while capturing."));
    return true;
}

void WaveformArea::setLabelButtonsEnabled(bool on)
{
    if (m_btnAddLabel)
        m_btnAddLabel->setEnabled(on);
    if (m_btnDelLabel)
        m_btnDelLabel->setEnabled(on);
}

// ---- Adding and deleting rows -----------------------------------------------------------

bool WaveformArea::onAddLabel(LPCHINFO lpChInfo, bool fTemp)
{
    if (!lpChInfo || m_table.isFull())
        return false;
    if (lpChInfo->iLabelType == kLaRowProtocol && lpChInfo->szDisplayName[0])
        addRecentProtocol(QString::fromUtf8(lpChInfo->szDisplayName,
                                            int(qstrnlen(lpChInfo->szDisplayName, sizeof lpChInfo->szDisplayName))));
    const int i = m_table.add(*lpChInfo);
    if (i < 0)
        return false;
    if (fTemp) {
        // A capture file is loading: the row's widget is made by reloadUserComments.
        ++m_deferredRows;
        emitLabelUpdate();
        m_force = true;
        return true;
    }
    auto *w = new ChannelLabel(ui->wdLabelArea);
    m_rowWidgets[size_t(i)] = w;
    refreshRowWidget(i);
    w->show();
    restackRows();
    updateScrollBars(false);
    // Scrolls to near the bottom so the added row comes into view. This needs the range just set
    // by updateScrollBars, and it is skipped within a batch to avoid a jump for each row.
    if (!m_batch && isLaPage()) {
        QScrollBar *vb = ui->wdVScrollBar;
        vb->setValue(qMax(0, vb->maximum() - m_table.row(i).iHeight));
    }
    emitLabelUpdate();
    m_force = true;
    update();
    return true;
}

// A negative channel asks the table for its default record; otherwise the given channel and name
// are used. With keepSelection both the selection and m_currentRow stay untouched. Without it the
// new row becomes current even when focus is false, in which case selectOnly gets -1 instead of a
// row.
bool WaveformArea::addDefaultChannelRow(bool focus, int channel, const QString &name, bool keepSelection)
{
    CHINFO rec = channel < 0 ? m_table.defaultChannelRecord(defaultLabelHeight())
                             : m_table.specifiedChannelRecord(channel, name, defaultLabelHeight());
    const bool ok = onAddLabel(&rec);
    rec.clear();
    if (!ok)
        return false;
    if (!keepSelection) {
        selectOnly(focus ? m_table.count() - 1 : -1);
        m_currentRow = m_table.count() - 1;
    }
    return true;
}

bool WaveformArea::onAddDefaultLabel(bool fFocus)
{
    return addDefaultChannelRow(fFocus, -1, QString(), false);
}

bool WaveformArea::onAddSpecifiedLabel(int iCh, QString strLabelName)
{
    return addDefaultChannelRow(false, iCh, strLabelName, true);
}

bool WaveformArea::onAddDefaultMSOLabel(bool fFocus)
{
    CHINFO rec = m_table.defaultMsoRecord(defaultLabelHeight());
    const bool ok = onAddLabel(&rec);
    rec.clear();
    if (ok) {
        selectOnly(fFocus ? m_table.count() - 1 : -1);
        m_currentRow = m_table.count() - 1;
    }
    return ok;
}

bool WaveformArea::onAddDefaultParallelBus(bool fFocus)
{
    CHINFO rec = m_table.defaultBusRecord(defaultLabelHeight());
    const bool ok = onAddLabel(&rec);
    rec.clear();
    if (ok) {
        selectOnly(fFocus ? m_table.count() - 1 : -1);
        m_currentRow = m_table.count() - 1;
        for (int i = 0; i < m_table.count(); ++i)
            refreshRowWidget(i);
    }
    return ok;
}

bool WaveformArea::onAddLabels(QList<int> iaLACh, QList<int> iaMSOCh)
{
    // Deletes from the bottom up, so the indexes still to be visited do not shift.
    for (int i = m_table.count() - 1; i >= 0; --i)
        onDelLabel(i);
    const bool batch = m_batch;
    m_batch = true;
    // setChannels fills the table directly without going through onAddLabel, so the widgets have
    // to be created in the loop that follows.
    const bool ok = m_table.setChannels(iaLACh, iaMSOCh, defaultLabelHeight());
    for (int i = 0; i < m_table.count(); ++i) {
        if (!m_rowWidgets[size_t(i)]) {
            m_rowWidgets[size_t(i)] = new ChannelLabel(ui->wdLabelArea);
            m_rowWidgets[size_t(i)]->show();
        }
        refreshRowWidget(i);
    }
    m_batch = batch;
    clearSelection();
    restackRows();
    updateScrollBars(false);
    // Sent after m_batch is restored, so one notice covers the whole new set, or none if the
    // caller is itself batching.
    emitLabelUpdate();
    m_currentRow = m_table.count() - 1;
    m_force = true;
    return ok;
}

void WaveformArea::onDelLabel(int iIndex, bool fTemp)
{
    // Rows stay put while decoders run, since the decoders are tied to row indexes. Callers that
    // delete in a loop get no report of a refused deletion.
    if (iIndex < 0 || iIndex >= kLaMaxRows || iIndex >= m_table.count() || m_runningDecoders > 0)
        return;
    // Selection marks move with their rows.
    QVector<bool> selected;
    for (int i = 0; i < m_table.count(); ++i)
        selected.append(isRowSelected(i));
    if (!m_table.remove(iIndex))
        return;
    removeDecodeHandler(iIndex);   // a row's decoder goes with it
    selected.remove(iIndex);
    const int n = m_table.count();
    // The widget that goes is the last one, not the deleted row's, because widgets belong to
    // slots. Deleting row 1 of 5 leaves n = 4: slot 4 is emptied, and slots 1 to 3 take over the
    // marks of the old rows 2 to 4, with their texts following in restackRows.
    if (ChannelLabel *w = m_rowWidgets[size_t(n)]) {
        if (fTemp) {
            // While a file loads, widgets are parked; reloadUserComments frees them.
            w->hide();
            m_parkedWidgets.append(w);
        } else {
            delete w;
        }
        m_rowWidgets[size_t(n)] = nullptr;
    }
    for (int i = iIndex; i < n; ++i)
        setRowSelected(i, selected[i]);
    // The report row follows its label: with row 1 deleted, a report row of 3 becomes 2, and one
    // that was itself deleted becomes -1.
    if (m_reportRow == iIndex)
        m_reportRow = -1;
    else if (m_reportRow > iIndex)
        --m_reportRow;
    // Becomes -1 when the last remaining row is deleted.
    if (m_currentRow >= n)
        m_currentRow = n - 1;
    m_selection->rowsRemoved(n);
    // During a load, stacking, scroll ranges and notices are left to reloadUserComments.
    if (fTemp)
        return;
    restackRows();
    updateScrollBars(false);
    emitLabelUpdate();
    m_force = true;
}

void WaveformArea::deleteSelectedRows()
{
    // Finds the topmost selected row. The deletion loop runs upwards from the bottom, so this is
    // the last one deleted: with rows 1, 4 and 6 selected, 6 and 4 go silently and row 1 sends the
    // notice.
    int top = -1;
    for (int i = 0; i < m_table.count() && top < 0; ++i)
        if (isRowSelected(i))
            top = i;
    if (top < 0)
        return;
    const bool batch = m_batch;
    m_batch = true;
    for (int i = m_table.count() - 1; i >= top; --i) {
        if (!isRowSelected(i))
            continue;
        if (i == top)
            m_batch = batch;   // the last deletion sends the change notice
        onDelLabel(i);
    }
    m_batch = batch;
}

void WaveformArea::onDeleteBnClicked()
{
    if (m_runningDecoders > 0 || refuseWhileCapturing())
        return;
    // Sent before the confirmation, so the channel setting is asked to close even if the table is
    // empty or the user declines.
    emit sig_CloseChSetting();
    if (m_table.count() == 0)
        return;
    bool any = false;
    for (int i = 0; i < m_table.count() && !any; ++i)
        any = isRowSelected(i);
    if (!confirmDelete(any ? tr("Do you wish to delete all selected labels?") : tr("Do you wish to delete all labels?")))
        return;
    if (any) {
        deleteSelectedRows();
    } else {
        const bool batch = m_batch;
        m_batch = true;
        for (int i = m_table.count() - 1; i >= 0; --i) {
            // Row 0 is deleted last, so restoring the flag here lets a single notice out for the
            // whole run.
            if (i == 0)
                m_batch = batch;
            onDelLabel(i);
        }
        m_batch = batch;
    }
    update();
}

void WaveformArea::onDelLabelOptionClicked(int iLabelDelOption)
{
    if (m_runningDecoders > 0 || refuseWhileCapturing())
        return;
    for (int i = m_table.count() - 1; i >= 0; --i) {
        // Option 0 drops the rows that cannot be drawn, 1 the selected ones, and any other value
        // drops all rows. No confirmation is asked here.
        const bool drop = iLabelDelOption == 0 ? !rowDrawable(i) : iLabelDelOption == 1 ? isRowSelected(i) : true;
        if (drop)
            onDelLabel(i);
    }
    update();
}

// The before argument is an insertion point from 0 to n, counted with the row still in its old
// place; n means after the last row. A capture refuses the move without showing a hint.
bool WaveformArea::moveLabel(int from, int before)
{
    const int n = m_table.count();
    if (from < 0 || from >= n || before < 0 || before > n || isCapturing())
        return false;
    // Taking the row out shifts later positions down by one: moving row 1 before 4 gives to = 3,
    // while moving row 3 before 1 gives to = 1. Dropping a row before itself or before its next
    // neighbour changes nothing and counts as success.
    const int to = before > from ? before - 1 : before;
    if (to == from)
        return true;
    QVector<bool> selected;
    for (int i = 0; i < n; ++i)
        selected.append(isRowSelected(i));
    if (!m_table.move(from, to))
        return false;
    // The decoder must move by the same pair of indexes as the record, or it would end up attached
    // to another row.
    moveDecodeHandler(from, to);
    const bool s = selected[from];
    selected.remove(from);
    selected.insert(to, s);
    for (int i = 0; i < n; ++i)
        setRowSelected(i, selected[i]);
    if (m_currentRow == from)
        m_currentRow = to;
    restackRows();
    emitLabelUpdate();
    m_force = true;
    update();
    return true;
}

void WaveformArea::onAddMenuSelected(QAction *pAction)
{
    if (!pAction || refuseWhileCapturing())
        return;
    // String data names a protocol. It is tested first because the rest of the method treats the
    // data as a number.
    if (pAction->data().type() == QVariant::String) {
        onAddDefaultProtocol(pAction->data().toString());
        return;
    }
    const int d = pAction->data().toInt();
    if (d == 20480) {
        onAddDefaultParallelBus(true);
        return;
    }
    // Must come before the mask test below: 1280 is 0x500 and has no bits in 0xF000, so it would
    // pass as a request for 1280 rows.
    if (d == 1280) {
        if (m_hooks.importLabelsFromCsv)
            m_hooks.importLabelsFromCsv(*this);
        return;
    }
    if (d <= 0 || (d & 0xF000))
        return;   // the label-set entries belong to the page's own actions
    // Smaller values are the number of rows to add.
    addDefaultRows(d, true, 2);
    emitLabelUpdate();
}

void WaveformArea::addDefaultRows(int n, bool focus, int noticed)
{
    // The batch flag holds the change notices back for all but the last `noticed` rows.
    const bool batch = m_batch;
    for (int k = 0; k < n; ++k) {
        // With n = 8 and noticed = 2, rows 0 to 5 are added silently and rows 6 and 7 send
        // notices. A batch already open in the caller keeps all of them silent.
        m_batch = batch || k < n - noticed;
        if (!onAddDefaultLabel(focus))
            break;
    }
    m_batch = batch;
}

void WaveformArea::onDsoStackInfoUpdate(QString strSN, int iDsoChNum)
{
    Q_UNUSED(strSN);
    // A count of zero or less leaves the existing rows of this type in place rather than removing
    // them.
    if (iDsoChNum <= 0)
        return;
    const bool batch = m_batch;
    m_batch = true;
    for (int i = m_table.count() - 1; i >= 0; --i)
        if (m_table.row(i).iLabelType == kLaRowExtDso)
            onDelLabel(i);
    // These records are numbered from 1. The loop stops at the first failed add, for example when
    // the table is full, and keeps the rows added so far.
    for (int i = 1; i <= iDsoChNum; ++i) {
        CHINFO rec = LaLabelTable::extDsoRecord(i);
        const bool ok = onAddLabel(&rec);
        rec.clear();
        if (!ok)
            break;
    }
    m_batch = batch;
    emitLabelUpdate();
}

// Completes a load: it frees the parked widgets, gives each row its widget and empties the slots
// past the last row, so that widgets and table rows match one to one again before layout and
// stacking.
void WaveformArea::reloadUserComments(bool deferDecoding)
{
    qDeleteAll(m_parkedWidgets);
    m_parkedWidgets.clear();
    for (int i = 0; i < m_table.count(); ++i) {
        if (!m_rowWidgets[size_t(i)]) {
            m_rowWidgets[size_t(i)] = new ChannelLabel(ui->wdLabelArea);
            m_rowWidgets[size_t(i)]->show();
        }
        refreshRowWidget(i);
    }
    for (int i = m_table.count(); i < kLaMaxRows; ++i) {
        delete m_rowWidgets[size_t(i)];
        m_rowWidgets[size_t(i)] = nullptr;
    }
    updateScrollBars(false);
    // The range has to be set first, because a scroll bar clamps its value to the current range
    // and would cut the offset short.
    ui->wdVScrollBar->setValue(m_vScrollOffset);
    m_deferredRows = 0;
    onDataUpdate();
    // The layout runs before restackRows, which takes the row width from m_rcLabel.
    layoutArea(true);
    restackRows();
    emitLabelUpdate();
    // The protocol rows decode the loaded samples from the event loop; without
    // deferDecoding (a filter pass follows and decodes) they are only set up.
    if (deferDecoding) {
        decodeHeldSamplesLater();
    } else {
        const bool quiet = m_quietDecode;
        // The quiet flag is saved and restored around the call, so a quiet mode already set by the
        // caller survives it.
        m_quietDecode = true;
        startDecoders(-1);
        m_quietDecode = quiet;
    }
    emit sig_CursorUpdate(&m_cursors);
    emit sig_UpdateDsoStackInfo(m_dsoDelay);
}
