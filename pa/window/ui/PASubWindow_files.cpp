// The protocol-analyzer page's file body: the session's part (PASessionBody)
// and the page's layout on a save; after a load, the session's rows and the
// page's views, docks and result windows as the file left them. The
// include-waveform mode and the dock sizes a file fixed are here too.

#include "pa/window/ui/PASubWindow.h"

#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "pa/window/PASessionBody.h"
#include "ui_PASubWindow.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <climits>
#include <utility>

void PASubWindow::fillBodyLayout(PAPageBody &body)
{
    PAFillSessionBody(*m_session, body);
    for (int t = 0; t < 2; ++t)
        body.tables[t].currentRow = m_loadedBody.tables[t].currentRow;
    body.elapsedText = m_savedTimeText;
    body.chartMode = chartMode();
    body.progress = &m_progressValue;
    body.forceStop = &m_forceStop;
    // The layout is read in the GUI thread.
    PAWaitStopDlg::runOnGuiThread([this, &body] {
        // The record the user is on in each table (a page where none is
        // chosen keeps the one its load went to).
        for (int t = 0; t < (singleTable() ? 1 : 2); ++t) {
            const qint64 current = m_windows[t] ? m_windows[t]->CurrentRecord() : -1;
            if (current >= 0 && current <= INT_MAX)
                body.tables[t].currentRow = qint32(current);
        }
        saveResultWindowStates(body);
        // The geometry of the window that holds the page (the main window).
        body.geometry = window()->saveGeometry();
        body.dockState = saveState(0);
        body.docks.clear();
        for (QDockWidget *d : findChildren<QDockWidget *>())
            body.docks.push_back(PADockSize{d->width(), d->height(), d->x(), d->y(), d->objectName()});
        body.navigatorWidths.clear();
        for (int c = 0; c < ui->navTreeWidget->columnCount(); ++c)
            body.navigatorWidths << ui->navTreeWidget->columnWidth(c);
        body.statisticsWidths.clear();
        for (int c = 0; c < ui->statTreeWidget->columnCount(); ++c)
            body.statisticsWidths << ui->statTreeWidget->columnWidth(c);
    });
}

void PASubWindow::attachWaveformSection(PAPageBody &body, bool release, qint64 startTime, qint64 endTime)
{
    // The trace pane's section: its waveform block in a file (the part of the
    // saved records' time span), its sample store alone in a page swap.
    WaveformArea *wave = m_wave;
    body.waveform = [this, wave, release, startTime, endTime](cBinStream &s, bool save, bool swap) -> bool {
        if (save && swap)
            return wave->saveSampleStore(s, release, &m_progressValue, false);
        if (save)
            return wave->onSaveLAW(&s, false, &m_progressValue, startTime, endTime, 0, &m_stopRequest);
        if (swap)
            return wave->loadSampleStore(s, &m_progressValue);
        return wave->onLoadLAW(&s, &m_progressValue, &m_stopRequest);
    };
}

bool PASubWindow::SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *)
{
    PAPageBody body;
    fillBodyLayout(body);
    m_forceStop.store(stopRequested());
    const int first = whole || swap ? -1 : start;
    const int last = whole || swap ? -1 : end;
    // A range save bounds the waveform by the times of its first and last
    // displayed rows (the whole waveform at either end left open).
    qint64 startTime = -1, endTime = -1;
    if (first >= 0 || last >= 0) {
        PAWaitStopDlg::runOnGuiThread([&] {
            PAFilterModel *shown = proxy(0);
            int first0 = first > 0 ? first - 1 : 0;
            int last0 = last > 0 ? last - 1 : 0;
            if (first0 > last0)
                std::swap(first0, last0);
            if (first0 > 0)
                startTime = shown->index(first0, 0).data(PARoleRaw).toLongLong();
            if (last0 >= 0 && last0 < shown->rowCount() - 1)
                endTime = shown->index(last0, 0).data(PARoleRaw).toLongLong();
        });
    }
    attachWaveformSection(body, swap && whole, startTime, endTime);
    attachChartSection(body);
    const bool ok = PASaveBody(stream, body, swap, first, last);
    if (swap && whole)
        releaseCaptureData();
    return ok;
}

bool PASubWindow::SaveSettings(cBinStream &stream)
{
    PAPageBody body;
    fillBodyLayout(body);
    return PASaveSettingsBody(stream, body);
}

void PASubWindow::applyLoadedSettings()
{
    if (!settings())
        return;
    ApplyProtocolSelection(m_protocolId);
    m_session->applyStoredParam();
    // The protocol's settings say whether it draws a chart (as the protocol
    // dialog reads them): a file of settings alone has no chart section.
    const QByteArray stored = storedParam();
    m_session->setChartMode(stored.size() > PAParam::ChartFlag && stored[PAParam::ChartFlag] != 0);
    // Selecting the protocol made its filter anew: it takes the stored one
    // again (the one the rows were filtered by, as a capture would), and the
    // filter widget shows it.
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    for (int t = 0; t < (singleTable() ? 1 : 2); ++t) {
        const int n = settings()->CopyFilter(m_protocolId, filter.data(), t);
        if (n > 0)
            PASetFilter(ctx(), filter.constData(), n, t);
    }
    emit sig_FilterUpdate2UI();
}

bool PASubWindow::Load(cBinStream &stream, bool swap)
{
    PAPageBody body;
    PAPrepareSessionLoad(*m_session, body);
    body.progress = &m_progressValue;
    body.forceStop = &m_forceStop;
    body.applyLoadedSettings = [this] { PAWaitStopDlg::runOnGuiThread([this] { applyLoadedSettings(); }); };
    attachWaveformSection(body, false, -1, -1);
    attachChartSection(body);
    const bool ok = PALoadBody(stream, body, swap);
    if (body.settingsFormatChanged)
        m_settingsFormatChanged = true;
    m_loadedBody = body;
    m_loadedBody.settings = nullptr;
    m_loadedPending = true;
    PAWaitStopDlg::runOnGuiThread([this, swap] {
        if (swap) {
            // A swap copy holds no view state: the page keeps its searches
            // and its time text as the user left them.
            for (int t = 0; t < 2; ++t) {
                m_loadedBody.tables[t].searchText = m_session->searchText(t);
                m_loadedBody.tables[t].searchField = qMax(0, m_session->searchField(t));
            }
            m_loadedBody.elapsedText = m_savedTimeText;
        }
        applyLoadedBody(m_loadedBody, swap);
    });
    return ok;
}

void PASubWindow::applyLoadedBody(const PAPageBody &body, bool swap)
{
    if (!m_loadedPending)
        return;
    m_loadedPending = false;
    PAFinishSessionLoad(*m_session, body);
    // The table the file left current is current again (before the filters
    // start their passes: the table left pauses its pass), its header marked
    // as the current one also when it is table 0.
    if (!swap)
        onTableCurrentChanged(singleTable() ? 0 : body.currentTable);
    // The rows are shown as they were: through the filters the file keeps on.
    m_session->applyStoredFilters();
    if (body.chartMode) {
        m_session->setChartMode(true);
        restoreLoadedChart();
        refreshTableViews();
    } else if (chartMode()) {
        // A chart page swapped back in (its chart stayed) or read from a file
        // of its settings alone: the module selected anew takes the chart or
        // makes it, and the run-time widget comes back.
        refreshTableViews();
    }
    // The trace pane's notes follow the waveform the file brought.
    m_wave->reloadUserComments(true);
    applyLoadedResults(body);
    m_savedTimeText = body.elapsedText;
    // The saved dock layout (a file without docks keeps the page's own).
    if (!body.docks.isEmpty() && !body.dockState.isEmpty()) {
        restoreState(body.dockState, 0);
        m_layoutPending = !body.geometry.isEmpty();
        // Each named dock first takes the size the file remembers; the sizes
        // are released after the layout has settled (on_UpdateDockWidgetGeo).
        for (const PADockSize &d : body.docks) {
            auto *dock = findChild<QDockWidget *>(d.name);
            if (!dock || d.width <= 0 || d.height <= 0 || d.width > 16777215 || d.height > 16777215)
                continue;
            dock->setMinimumSize(d.width, d.height);
            dock->setMaximumSize(d.width, d.height);
        }
        m_dockReleaseCountdown = 0;
        QMetaObject::invokeMethod(this, &PASubWindow::on_UpdateDockWidgetGeo, Qt::QueuedConnection);
    }
    // A page swapped back in keeps its docks and result windows as the user
    // left them: its copy holds no layout. A file's docks are shown again,
    // the waveform pane only while the page records a waveform.
    if (!swap) {
        for (QDockWidget *d : {ui->detailWidget, ui->navigatorWidget, ui->filterWidget}) {
            if (d->isHidden() && !d->isFloating())
                d->show();
        }
        if (!ui->waveWidget->isFloating())
            ui->waveWidget->setVisible(m_includeWaveform != 0);
    }
    chooseDetailDock();
    for (int i = 0; i < body.navigatorWidths.size() && i < ui->navTreeWidget->columnCount(); ++i)
        ui->navTreeWidget->setColumnWidth(i, body.navigatorWidths[i]);
    // The search box shows the current table's search; the other table's
    // comes back when it is taken up.
    const int shown = singleTable() ? 0 : currentTable();
    if (!swap && !singleTable()) {
        m_tableState[1 - shown].searchText = body.tables[1 - shown].searchText;
        m_tableState[1 - shown].searchField = body.tables[1 - shown].searchField;
    }
    {
        const QSignalBlocker block(ui->searchEdit);
        ui->searchEdit->setText(body.tables[shown].searchText);
    }
    // The rows of a swap copy are the page's own: no change to save.
    if (!swap)
        m_dataChanged = true;
    fillSearchFields();
    {
        const QSignalBlocker block(ui->searchField);
        const int field = body.tables[shown].searchField;
        ui->searchField->setCurrentIndex(field >= 0 && field < ui->searchField->count() ? field : 0);
    }
    restartSearch();
    UpdateStatistics();
    UpdateStatusBar();
    // The rows of a swap copy come back where the user left them.
    // The record the user was on in each table is chosen again; through a
    // filter, once its pass has come by. Choosing them leaves the current
    // table as the file left it.
    for (int t = 0; t < 2; ++t)
        m_recordToRestore[t] = -1;
    if (!(swap && restoreTablePlaces(false))) {
        for (int t = 0; t < (singleTable() ? 1 : 2); ++t) {
            m_recordToRestore[t] = body.tables[t].currentRow;
            if (!proxy(t)->IsFiltering())
                restoreLoadedRecord(t);
        }
    }
    if (swap)
        OnUpdateResultWinData();   // the windows list the rows that came back
    else
        restoreResultWindowStates(body);
}

void PASubWindow::restoreLoadedRecord(int t)
{
    const qint64 record = m_recordToRestore[t];
    m_recordToRestore[t] = -1;
    if (record < 0 || (t != 0 && singleTable()))
        return;
    const int view = m_session->viewRowOfRecord(t, record);
    if (view < 0 || view >= proxy(t)->rowCount())
        return;
    {
        const QScopedValueRollback<bool> keep(m_suppressCurrentChange, true);
        selectDisplayRow(t, view, false);
    }
    if (t != currentTable())
        return;
    setFollow(false);
    ui->bnPaLine->setText(QString::number(view + 1));
    showDetail();
}

void PASubWindow::notePlace(int t)
{
    const PARecordTableView *view = recordView(t);
    const PARecordWindow *window = m_windows[t];
    if (m_viewResizing[t] || m_placesComingBack || !isPageActive() || !view->isVisible() || !window
        || window->TotalRows() <= 0)
        return;
    notePlaceNow(t);
}

void PASubWindow::notePlaceNow(int t)
{
    const PARecordTableView *view = recordView(t);
    const PARecordWindow *window = m_windows[t];
    TablePlace &place = m_userPlaces[t];
    place.kept = true;
    place.currentRecord = window->CurrentRecord();
    place.topRow = view->topRow();
    place.topRecord = window->RecordOf(place.topRow);
}

void PASubWindow::keepTablePlaces()
{
    PAWaitStopDlg::runOnGuiThread([this] {
        // Rows that came back for a while off screen (a save of every page)
        // were never on screen: the places the user left stay the ones kept.
        if (m_placesComingBack)
            return;
        for (int t = 0; t < 2; ++t) {
            const PARecordWindow *window = m_windows[t];
            m_swapPlaces[t] = window && window->TotalRows() > 0 ? m_userPlaces[t] : TablePlace();
        }
    });
}

bool PASubWindow::restoreTablePlaces(bool last)
{
    bool restored = false;
    bool chosen = false;
    for (int t = 0; t < 2; ++t) {
        const TablePlace place = m_swapPlaces[t];
        if (last)
            m_swapPlaces[t] = TablePlace();
        if (!place.kept || (t != 0 && singleTable()))
            continue;
        PARecordTableView *view = recordView(t);
        const PARecordWindow *window = m_windows[t];
        if (!window || window->TotalRows() <= 0)
            continue;
        const qint64 row = place.currentRecord >= 0 ? window->DisplayRowOfRecord(place.currentRecord) : -1;
        if (row >= 0 && row <= INT_MAX) {
            // Each table's row comes back; the current table stays the one the user left.
            const QScopedValueRollback<bool> keep(m_suppressCurrentChange, true);
            selectDisplayRow(t, int(row), false);
            chosen = true;
        }
        const qint64 top = place.topRecord >= 0 ? window->DisplayRowOfRecord(place.topRecord) : -1;
        view->setTopRow(top >= 0 ? top : place.topRow);
        // A view that came back smaller still shows the chosen row.
        if (row >= 0)
            view->scrollToRow(row);
        restored = true;
    }
    if (chosen) {
        setFollow(false);
        showDetail();
    }
    m_placesComingBack = restored && !last;
    // Where the tables stand now is the user's place again.
    for (int t = 0; restored && last && t < (singleTable() ? 1 : 2); ++t)
        notePlaceNow(t);
    return restored;
}

void PASubWindow::on_IncludeWavefrom(int mode, bool labelChange, bool refreshDecode)
{
    if (m_syncingRibbon)
        return;
    m_includeWaveform = mode;
    if (m_toolbar->includeWaveformMode() != mode) {
        // The ribbon shows the mode too (its change comes back here: ignored).
        m_syncingRibbon = true;
        m_toolbar->setIncludeWaveformMode(mode, false, false);
        m_syncingRibbon = false;
    }
    if (mode == 0)
        m_wave->onForceStopDecode();
    m_session->setTraceFlag(mode);
    // The pane shows the module's decoders over the trace it records.
    if (mode != 0 && (labelChange || refreshDecode) && settings() && settings()->HasParam(m_protocolId))
        ApplyTraceDecoders(refreshDecode);
    ui->waveWidget->setVisible(mode != 0);
    // A trace the module's words leave empty is said so, not shown blank.
    const bool levels = PATraceCarriesLevels(qint32(m_protocolId));
    m_wave->setVisible(levels);
    m_traceNote->setVisible(!levels);
    if (mode != 0)
        ui->waveWidget->raise();
}

void PASubWindow::on_UpdateDockWidgetGeo()
{
    if (m_dockReleaseCountdown < 0)
        return;
    if (m_dockReleaseCountdown > 0) {
        --m_dockReleaseCountdown;
        return;
    }
    for (QDockWidget *dock : findChildren<QDockWidget *>()) {
        dock->setMinimumSize(0, 0);
        dock->setMaximumSize(16777215, 16777215);
    }
    m_dockReleaseCountdown = -1;
}
