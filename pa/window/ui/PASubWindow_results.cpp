// The protocol-analyzer page's result windows, bookmarks and record searches,
// each per record table: table 0 (main) and, for a module with two tables,
// table 1. A result window lists rows of one table (the search hits, the
// decoder's trigger marks, the records of the selected statistics item, the
// bookmarks); the page answers its cells and bookmark marks. Everything here
// runs in the GUI thread; the searches run on threads of their own and are
// read under their hit locks.

#include "pa/window/ui/PASubWindow.h"

#include "core/settings/EnvSetting.h"
#include "la/window/ui/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/cRecordList.h"
#include "ui_PASubWindow.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {

constexpr const char *kGreen = "border:1px solid grey; border-radius: 5px;background:rgb(204, 255, 204)";
constexpr const char *kSearchMissed = "border:1px solid grey; border-radius: 5px;background:rgb(255, 153, 104)";

void insertSorted(QVector<qint64> &list, qint64 row)
{
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it == list.end() || *it != row)
        list.insert(it, row);
}

void removeSorted(QVector<qint64> &list, qint64 row)
{
    const auto it = std::lower_bound(list.begin(), list.end(), row);
    if (it != list.end() && *it == row)
        list.erase(it);
}

bool containsSorted(const QVector<qint64> &list, qint64 row)
{
    return std::binary_search(list.begin(), list.end(), row);
}

} // namespace

// ---- table rows ------------------------------------------------------------------------------------

qint64 PASubWindow::recordOfViewRow(int table, int viewRow) const
{
    PAFilterModel *proxy = m_proxies[table & 1];
    if (!proxy || viewRow < 0 || viewRow >= proxy->rowCount())
        return -1;
    return proxy->SourceRowOf(viewRow);
}

int PASubWindow::viewRowOfRecord(int table, qint64 record) const
{
    const int t = table & 1;
    if (!m_models[t] || record < 0 || record >= m_models[t]->LockedRowCount())
        return -1;
    const qint32 view = m_proxies[t]->ViewRowOf(qint32(record));
    return view >= 0 && view < m_proxies[t]->rowCount() ? view : -1;
}

int PASubWindow::currentDisplayRow(int table) const { return int(recordView(table)->currentRow()); }

void PASubWindow::selectDisplayRow(int table, int row, bool atTop)
{
    PARecordTableView *view = recordView(table);
    view->setCurrentRow(row);
    if (atTop)
        view->setTopRow(row);
}

void PASubWindow::onGotoRec(int viewRow, int table)
{
    const int t = m_singleTable ? 0 : (table < 0 ? m_currentTable : table) & 1;
    if (t != m_currentTable)
        onTableCurrentChanged(t);
    const bool toTop = viewRow < 0;
    const int row = toTop ? -viewRow : viewRow;
    PAFilterModel *proxy = m_proxies[t];
    if (row >= proxy->rowCount())
        return;
    setFollow(false);
    selectDisplayRow(t, row, toTop);
    ui->bnPaLine->setText(QString::number(row + 1));
    showDetail();
}

void PASubWindow::onPALineTextEdited(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    const int count = m_proxies[m_singleTable ? 0 : m_currentTable]->rowCount();
    if (!ok || count == 0)
        return;
    onGotoRec(qBound(0, n - 1, count - 1), -1);
}

// ---- searches --------------------------------------------------------------------------------------

void PASubWindow::setUpSearches()
{
    // One search per table, each on its own thread for the page's whole life.
    for (int t = 0; t < 2; ++t) {
        TableSearch &s = m_searches[t];
        s.search = new PASearch;
        s.search->moveToThread(&s.thread);
        connect(&s.thread, &QThread::started, s.search, &PASearch::process);
        // A found record is shown while its table is the current one (a
        // search restarted in the other table leaves the user's place alone).
        connect(s.search, &PASearch::sig_FoundRec, this,
                [this, t](int row) {
                    if (t == (m_singleTable ? 0 : m_currentTable))
                        onGotoRec(row, t);
                },
                Qt::QueuedConnection);
        s.thread.setObjectName(t == 0 ? QStringLiteral("PASearch") : QStringLiteral("PASearch2"));
        s.thread.start(QThread::LowestPriority);
        s.refresh = new PASearchUI(s.search);
        s.refresh->moveToThread(&s.refreshThread);
        connect(&s.refreshThread, &QThread::started, s.refresh, &PASearchUI::UpdateUI);
        connect(s.search, &PASearch::sig_ShowFindingUI, this, &PASubWindow::onShowFindingUI, Qt::QueuedConnection);
        connect(s.search, &PASearch::sig_ShowFindItemsUI, this, &PASubWindow::onShowFindItemsUI,
                Qt::QueuedConnection);
        s.refreshThread.setObjectName(t == 0 ? QStringLiteral("PASearchUI") : QStringLiteral("PASearchUI2"));
    }
}

void PASubWindow::wakeSearchRefresh(int table)
{
    TableSearch &s = m_searches[table & 1];
    if (!s.refresh || !s.search)
        return;
    // The refresh worker runs while its search does: it is started (again)
    // once the search's thread has taken up its work.
    if (!s.refresh->IsRunning() && !s.refreshThread.isRunning() && s.search->IsRunning())
        s.refreshThread.start(QThread::LowestPriority);
    s.refresh->WakeUI(false);
}

void PASubWindow::onShowFindingUI() { m_toolbar->showSearchProgress(); }

void PASubWindow::onShowFindItemsUI()
{
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t)
        repaintVisibleRows(t);
}

void PASubWindow::stopSearch()
{
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        disconnect(s.search, nullptr, this, nullptr);
        s.search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
        s.search->StopSearch();
        if (s.refresh)
            s.refresh->WakeUI(true);   // lets go of the search
    }
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        s.thread.quit();
        s.thread.wait(5000);
        s.refreshThread.quit();
        s.refreshThread.wait(5000);
        delete s.refresh;
        s.refresh = nullptr;
        delete s.search;
        s.search = nullptr;
    }
}

void PASubWindow::clearSearches(int table)
{
    for (int t = 0; t < 2; ++t) {
        if (m_searches[t].search && (table < 0 || table == t))
            m_searches[t].search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
    }
}

void PASubWindow::breakSearches(bool on)
{
    for (TableSearch &s : m_searches) {
        if (!s.search)
            continue;
        if (on)
            s.search->BreakSearch();
        else
            s.search->ClearBreak();
    }
}

QVector<int> PASubWindow::searchColumns(int table) const
{
    // From column 1 up to the first untitled column, the columns the table shows.
    QVector<int> columns;
    const int t = m_singleTable ? 0 : table & 1;
    for (int c = 1; c < ColumnCount(&m_ctx, t); ++c) {
        if (ColumnTitle(&m_ctx, c, t).isEmpty())
            break;
        if (ColumnWidth(&m_ctx, c, t) != 0)
            columns << c;
    }
    return columns;
}

void PASubWindow::fillSearchFields()
{
    m_fillingFields = true;
    ui->searchField->clear();
    ui->searchField->addItem(QStringLiteral("Search All Field  "), 0);
    m_toolbar->setPaSearchFields(QString());
    m_toolbar->setPaSearchFields(QStringLiteral("Search All Field  "));
    const int table = m_singleTable ? 0 : m_currentTable;
    for (int c : searchColumns(table)) {
        const QString title = ColumnTitle(&m_ctx, c, table);
        ui->searchField->addItem(title, c);
        m_toolbar->setPaSearchFields(title);
    }
    m_fillingFields = false;
}

void PASubWindow::startSearch(int table, const QString &text, int field)
{
    const int t = table & 1;
    TableSearch &s = m_searches[t];
    if (!s.search || !m_models[t])
        return;
    s.text = text;
    s.field = field;
    // Field 0 (and one beyond the searchable columns) searches every column.
    const QVector<int> columns = searchColumns(t);
    const int column = field >= 1 && field <= columns.size() ? columns[field - 1] : 0;
    s.usesFilter = filterActiveOf(t) && !text.isEmpty();
    s.search->StartSearch(m_models[t], m_proxies[t], m_models[t]->Store(), text, column, s.usesFilter);
    wakeSearchRefresh(t);
    m_dataChanged = true;
}

void PASubWindow::restartSearch()
{
    // Each table's search again over the rows its table shows now.
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        const QString text = m_searches[t].text;
        const int field = m_searches[t].field;
        if (m_chartMode)
            continue;
        startSearch(t, text, field < 0 ? ui->searchField->currentIndex() : field);
    }
    OnUpdateResultWinData();
}

void PASubWindow::onSearchChange()
{
    if (m_fillingFields || m_chartMode)
        return;
    const int t = m_singleTable ? 0 : m_currentTable;
    if (!m_searches[t].search || !m_models[t])
        return;
    const QString text = ui->searchEdit->text();
    const int field = ui->searchField->currentIndex();
    if (text == m_searches[t].text && field == m_searches[t].field)
        return;
    // The table's search windows start empty.
    if (cRecordList *list = windowOf(PAResultKind::Search, t))
        list->SetRowCount(-1);
    startSearch(t, text, field);
}

void PASubWindow::onSearchNext(bool forward)
{
    const int t = m_singleTable ? 0 : m_currentTable;
    PASearch *search = m_searches[t].search;
    if (!search || m_chartMode)
        return;
    onSearchChange();
    const int from = currentDisplayRow(t);
    if (forward)
        search->FindNext(from);
    else
        search->FindPrev(from);
}

void PASubWindow::refreshSearchMessage()
{
    // Both tables' searches keep up with new rows; the message is the current table's.
    for (int t = 0; t < 2; ++t) {
        if (m_searches[t].search) {
            m_searches[t].search->WakeSearch();
            wakeSearchRefresh(t);
        }
    }
    PASearch *search = m_searches[m_singleTable ? 0 : m_currentTable].search;
    if (!search)
        return;
    QString text;
    const int code = search->GetFindMsg(text);
    if (code == 0) {
        ui->searchMessage->clear();
        ui->searchMessage->setStyleSheet(QString());
    } else if (code == 1 || code == 2) {
        ui->searchMessage->setText(text);
        ui->searchMessage->setStyleSheet(QString::fromLatin1(code == 1 ? kGreen : kSearchMissed));
    }
}

void PASubWindow::UpdatePacketExportActions()
{
    // Modules whose rows carry Ethernet frames offer the frame exports, the
    // PCAP save while the frame table shows a row.
    const bool frames = HasEthernetFrames(&m_ctx);
    m_toolbar->setEthernetActionsVisible(frames);
    const int table = m_protocolId == 0x210041A ? 1 : (m_singleTable ? 0 : m_currentTable);
    bool shows = false;
    if (frames && table <= 1 && !(table == 1 && m_singleTable)) {
        PAFilterModel *proxy = m_proxies[table];
        if (proxy && !proxy->IsPassThrough())
            shows = proxy->rowCount() > 0;
        else
            shows = m_models[table]->LockedRowCount() > 0 || (proxy && proxy->rowCount() > 0);
    }
    m_toolbar->setSavePcapEnabled(shows);
}

// ---- bookmarks ---------------------------------------------------------------------------------

bool PASubWindow::filterActiveOf(int table) const
{
    if (!m_settings)
        return false;
    const int t = m_singleTable ? 0 : table & 1;
    const quint8 *blob = m_settings->FilterBlobOf(m_protocolId, t);
    return blob && m_settings->FilterLength(m_protocolId, t) > 4 && blob[4] != 0;
}

QVector<qint64> &PASubWindow::activeBookmarks(int table)
{
    const int t = bookmarkTable(table);
    return filterActiveOf(t) ? m_bmFiltered[t] : m_bookmarks[t];
}

const QVector<qint64> &PASubWindow::activeBookmarks(int table) const
{
    const int t = bookmarkTable(table);
    return filterActiveOf(t) ? m_bmFiltered[t] : m_bookmarks[t];
}

bool PASubWindow::bookmarkCapacityLeft(int table) const
{
    const int t = bookmarkTable(table);
    return m_bookmarks[t].size() + m_bmFiltered[t].size() < kBookmarkCapacity;
}

bool PASubWindow::addBookmark(int table, qint64 row)
{
    const int t = bookmarkTable(table);
    if (row < 0 || row >= m_models[t]->LockedRowCount() || !bookmarkCapacityLeft(t))
        return false;
    QVector<qint64> &active = activeBookmarks(t);
    if (containsSorted(active, row))
        return false;
    if (&active != &m_bookmarks[t])
        insertSorted(m_bookmarks[t], row);
    insertSorted(active, row);
    return true;
}

void PASubWindow::clearBookmarks()
{
    for (int t = 0; t < 2; ++t) {
        m_bookmarks[t].clear();
        m_bmFiltered[t].clear();
        m_models[t]->SetBookmarks(&activeBookmarks(t));
    }
}

void PASubWindow::RebuildFilteredBookmarks(int table)
{
    const int t = bookmarkTable(table);
    cRecordList *list = windowOf(PAResultKind::Bookmark, t);
    if (list)
        list->SetRowCount(0);
    m_bmFiltered[t].clear();
    if (filterActiveOf(t)) {
        for (qint64 r : m_bookmarks[t]) {
            if (m_proxies[t]->ViewRowOf(qint32(r)) >= 0)
                m_bmFiltered[t] << r;
        }
    }
    const QVector<qint64> &active = activeBookmarks(t);
    if (list && !active.isEmpty())
        list->SetRowCount(active.size());
    m_models[t]->SetBookmarks(&active);
}

void PASubWindow::toggleBookmark()
{
    const int t = m_singleTable ? 0 : m_currentTable;
    const qint64 record = recordOfViewRow(t, currentDisplayRow(t));
    if (record < 0)
        return;
    onBMKOper(containsSorted(activeBookmarks(t), record) ? 1 : 0, 5, int(record), t);
}

void PASubWindow::gotoBookmark(bool forward)
{
    const int t = m_singleTable ? 0 : m_currentTable;
    // Only bookmarks of rows the table shows (a filter may hide some).
    QVector<qint64> shown;
    for (qint64 r : activeBookmarks(t)) {
        if (viewRowOfRecord(t, r) >= 0)
            shown << r;
    }
    if (shown.isEmpty())
        return;
    const qint64 from = recordOfViewRow(t, currentDisplayRow(t));
    qint64 target;
    if (forward) {
        const auto it = std::upper_bound(shown.begin(), shown.end(), from);
        target = it == shown.end() ? shown.first() : *it;
    } else {
        const auto it = std::lower_bound(shown.begin(), shown.end(), from);
        target = it == shown.begin() ? shown.last() : *(it - 1);
    }
    onGotoRec(viewRowOfRecord(t, target), t);
}

void PASubWindow::setUpTableActions()
{
    // Each table's context menu: copy, then the bookmark actions on that table.
    for (int t = 0; t < 2; ++t) {
        const QString suffix = t == 0 ? QString() : QStringLiteral("_2");
        auto *copy = new QAction(this);
        copy->setObjectName(QStringLiteral("actionCopy") + suffix);
        connect(copy, &QAction::triggered, this, [this, t] {
            onTableCurrentChanged(t);
            doCopyAction();
        });
        auto *separator = new QAction(this);
        separator->setSeparator(true);
        auto *add = new QAction(QIcon(QStringLiteral(":/icon/res/RptIcon_bookmark_Add.png")), QString(), this);
        add->setObjectName(QStringLiteral("actionAddBookmark") + suffix);
        auto *del = new QAction(QIcon(QStringLiteral(":/icon/res/RptIcon_bookmark_Del.png")), QString(), this);
        del->setObjectName(QStringLiteral("actionDeleteBookmark") + suffix);
        auto *delAll = new QAction(QIcon(QStringLiteral(":/icon/res/RptIcon_bookmark_DelAll.png")), QString(), this);
        delAll->setObjectName(QStringLiteral("actionDeleteAllBookmarks") + suffix);
        // The menu of a table acts on that table: it becomes the current one.
        connect(add, &QAction::triggered, this, [this, t] {
            onTableCurrentChanged(t);
            doLineAddBMK();
        });
        connect(del, &QAction::triggered, this, [this, t] {
            onTableCurrentChanged(t);
            doLineDelBMK();
        });
        connect(delAll, &QAction::triggered, this, [this, t] {
            onTableCurrentChanged(t);
            doLineDelAllBMK();
        });
        m_tableActions[t] = {copy, add, del, delAll};
        QTableView *view = tableViewOf(t);
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addActions({copy, separator, add, del, delAll});
    }
    retranslateResults();
}

void PASubWindow::doLineAddBMK()
{
    const int t = m_singleTable ? 0 : m_currentTable;
    onBMKOper(0, 5, int(recordOfViewRow(t, currentDisplayRow(t))), t);
}

void PASubWindow::doLineDelBMK()
{
    const int t = m_singleTable ? 0 : m_currentTable;
    onBMKOper(1, 5, int(recordOfViewRow(t, currentDisplayRow(t))), t);
}

void PASubWindow::doLineDelAllBMK() { onBMKOper(3, 5, 0, m_singleTable ? 0 : m_currentTable); }

void PASubWindow::onBMKOper(int iOper, int iType, int iLine, int iID)
{
    const int t = bookmarkTable(iID);
    auto recordOf = [&](int line) { return iType == 5 ? qint64(line) : resultRecordRow(iType, line, t); };
    QVector<qint64> &active = activeBookmarks(t);
    const bool filtered = &active != &m_bookmarks[t];
    switch (iOper) {
    case 0:
        addBookmark(t, recordOf(iLine));
        break;
    case 1: {
        const qint64 r = recordOf(iLine);
        if (!containsSorted(active, r))
            break;
        if (filtered)
            removeSorted(m_bookmarks[t], r);
        removeSorted(active, r);
        break;
    }
    case 2:
        for (int i = 0; i < iLine && bookmarkCapacityLeft(t); ++i)
            addBookmark(t, recordOf(i));
        break;
    case 3:
        if (filtered) {
            // The bookmarks the filter hides stay.
            for (qint64 r : m_bmFiltered[t])
                removeSorted(m_bookmarks[t], r);
            m_bmFiltered[t].clear();
        } else {
            m_bookmarks[t].clear();
        }
        break;
    default:
        break;   // a change made elsewhere: refresh only
    }
    m_modified = true;
    m_statRowsCount = -1;
    for (cRecordList *list : m_lists[PAResultKind::Bookmark])
        list->SetRowCount(-1);
    OnUpdateResultWinData();
    for (int table = 0; table < (m_singleTable ? 1 : 2); ++table)
        repaintVisibleRows(table);
}

void PASubWindow::repaintVisibleRows(int table)
{
    // The rows in view redraw, so their bookmark and hit marks follow.
    recordView(table)->viewport()->update();
}

// ---- result windows -------------------------------------------------------------------------------

cRecordList *PASubWindow::windowOf(int kind, int table) const
{
    if (kind < 0 || kind > 3)
        return nullptr;
    for (cRecordList *list : m_lists[kind]) {
        if (list->TableId() == table)
            return list;
    }
    return nullptr;
}

cRecordList *PASubWindow::addResultWindow(int kind, int table)
{
    auto *list = new cRecordList(PAResultKind::title(kind), table, kind, this, tableViewOf(table));
    // Window names tell the docks apart in a saved layout.
    if (table > 0)
        list->setObjectName(list->objectName() + QStringLiteral("_%1").arg(table + 1));
    list->setFont(ui->waveWidget->font());
    // Behind the last window that shares the waveform dock's tabs.
    QDockWidget *last = ui->waveWidget;
    for (QDockWidget *d : tabifiedDockWidgets(ui->waveWidget)) {
        if (!d->isHidden() || qobject_cast<cRecordList *>(d))
            last = d;
    }
    addDockWidget(Qt::BottomDockWidgetArea, list);
    tabifyDockWidget(last, list);
    m_lists[kind].append(list);
    connect(list, &cRecordList::sigQueryDisplayData, this, &PASubWindow::onQueryDisplayData, Qt::DirectConnection);
    connect(list, &cRecordList::sigGotoRecord, this, QOverload<QModelIndex, int, int>::of(&PASubWindow::onGotoRecord));
    connect(list, &cRecordList::sigIsBookmark, this, &PASubWindow::onIsBookmark, Qt::DirectConnection);
    connect(list, &cRecordList::sigBMKOper, this, &PASubWindow::onBMKOper, Qt::DirectConnection);
    connect(list, &cRecordList::sigSaveRptList, this, &PASubWindow::on_SaveRptList);
    return list;
}

void PASubWindow::setUpResultLists()
{
    const bool show = EnvSetting::value(EnvSetting::ShowStatisticReportOnStartup).toBool();
    // The result windows share the bottom area with the waveform dock, as tabs.
    addDockWidget(Qt::BottomDockWidgetArea, ui->waveWidget);
    setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
    for (int kind = 0; kind < 4; ++kind)
        addResultWindow(kind, 0)->SetShown(show);
}

void PASubWindow::matchResultWindowsToTables()
{
    // A two-table module has a second search, trigger and bookmark window, for
    // table 1; the statistics window follows the current table.
    const bool two = !m_singleTable;
    for (int kind : {PAResultKind::Search, PAResultKind::Trigger, PAResultKind::Bookmark}) {
        QVector<cRecordList *> &lists = m_lists[kind];
        if (lists.isEmpty())
            continue;
        if (two && lists.size() < 2) {
            cRecordList *second = addResultWindow(kind, 1);
            // The new window is shown as the first one of its kind was.
            second->SetShown(lists.first()->StateShown() || lists.first()->IsShown());
        }
        while (!two && lists.size() > 1) {
            cRecordList *second = lists.takeLast();
            if (m_chosenResultList == kind && m_chosenResultTable == second->TableId())
                m_chosenResultList = -1;
            removeDockWidget(second);
            delete second;
        }
    }
    if (cRecordList *stats = resultList(PAResultKind::Statistics)) {
        if (m_singleTable)
            stats->SetTableId(0);
    }
    retitleResultWindows();
}

bool PATableLabels(qint32 id, QString &main, QString &second)
{
    static const struct {
        qint32 id;
        const char *main;
        const char *second;
    } known[] = {{2000, "[UniPro]", "[UFS]"}, {0x210041A, "[PCS]", "[GMII]"}, {0x210044C, "[Main Link]", "[DP_Aux]"}};
    for (const auto &k : known) {
        if (k.id == id) {
            main = QString::fromLatin1(k.main);
            second = QString::fromLatin1(k.second);
            return true;
        }
    }
    return false;
}

void PASubWindow::setTableLabels(qint32 id)
{
    PATableLabels(id, m_tableLabels[0], m_tableLabels[1]);
    retitleResultWindows();
}

void PASubWindow::retitleResultWindows()
{
    for (int kind = 0; kind < 4; ++kind) {
        const QVector<cRecordList *> &lists = m_lists[kind];
        for (int j = 0; j < lists.size(); ++j) {
            QString title = PAResultKind::title(kind);
            if (lists.size() > 1) {
                const QString label = m_tableLabels[j & 1];
                title = QStringLiteral("%1 %2").arg(title, label.isEmpty() ? QString::number(j + 1) : label);
            }
            lists[j]->setWindowTitle(title);
        }
    }
}

void PASubWindow::retranslateResults()
{
    retitleResultWindows();
    for (const QList<QAction *> &actions : m_tableActions) {
        if (actions.size() != 4)
            continue;
        actions[0]->setText(tr("Copy"));
        actions[1]->setText(tr("Add Bookmark"));
        actions[2]->setText(tr("Delete Bookmark"));
        actions[3]->setText(tr("Delele All Bookmarks"));
    }
}

void PASubWindow::releaseResultWindows()
{
    for (const QVector<cRecordList *> &lists : m_lists) {
        for (cRecordList *list : lists)
            list->SetRowCount(-1);
    }
}

void PASubWindow::deleteResultWindows()
{
    for (QVector<cRecordList *> &lists : m_lists) {
        qDeleteAll(lists);
        lists.clear();
    }
}

void PASubWindow::setWindowColumns(cRecordList *list)
{
    // A window's columns: the record number, then the module's result
    // columns of the window's table.
    const int table = m_singleTable ? 0 : list->TableId() & 1;
    const std::vector<int> &cols = ResultColumns(&m_ctx, table);
    const int n = cols.empty() ? 0 : qBound(0, cols[0], cRecordList::MaxColumns - 1);
    list->SetColumnCount(n + 1);
    for (int k = 1; k <= n && size_t(k) < cols.size(); ++k)
        list->SetColumn(k, cols[size_t(k)], ColumnTitle(&m_ctx, cols[size_t(k)], table),
                        ColumnWidth(&m_ctx, cols[size_t(k)], table));
    list->Reset(true);
}

void PASubWindow::setResultColumns()
{
    matchResultWindowsToTables();
    for (const QVector<cRecordList *> &lists : m_lists) {
        for (cRecordList *list : lists)
            setWindowColumns(list);
    }
}

bool PASubWindow::statisticsWindowFollows(int table)
{
    cRecordList *stats = resultList(PAResultKind::Statistics);
    const int t = m_singleTable ? 0 : table & 1;
    if (!stats || stats->TableId() == t)
        return false;
    stats->SetTableId(t);
    m_statRows.clear();
    m_statRowsCount = -1;
    setWindowColumns(stats);
    return true;
}

qint64 PASubWindow::resultRecordRow(int kind, int i, int table) const
{
    const int t = m_singleTable ? 0 : table & 1;
    if (i < 0 || !m_models[t])
        return -1;
    qint64 r = -1;
    switch (kind) {
    case PAResultKind::Search: {
        const TableSearch &s = m_searches[t];
        int row = -1;
        if (!s.search || !s.search->GetFoundRow(i, row))
            return -1;
        r = s.usesFilter ? m_proxies[t]->SourceRowOf(row) : row;
        break;
    }
    case PAResultKind::Statistics:
        r = i < m_statRows.size() ? m_statRows[i] : -1;
        break;
    case PAResultKind::Trigger:
        r = m_ctx.decoder ? m_ctx.decoder->MarkAt(t, i) : -1;
        break;
    case PAResultKind::Bookmark: {
        const QVector<qint64> &active = activeBookmarks(t);
        r = i < active.size() ? active[i] : -1;
        break;
    }
    default:
        return -1;
    }
    // Never outside the rows the table holds, also while a capture grows.
    return (r >= 0 && r < m_models[t]->LockedRowCount()) ? r : -1;
}

void PASubWindow::onQueryDisplayData(QVariant &dat, QModelIndex index, int iType, int iID)
{
    cRecordList *list = windowOf(iType, iID);
    if (!list)
        return;
    const int t = m_singleTable ? 0 : iID & 1;
    const qint64 r = resultRecordRow(iType, index.row(), t);
    if (r < 0)
        return;
    if (index.column() == 0) {
        // The displayed row number; 0 while the filter hides the record.
        const int view = viewRowOfRecord(t, r);
        dat = QString::number(view >= 0 ? view + 1 : 0);
        return;
    }
    PADataModel *model = m_models[t];
    const int column = list->ColumnMap(index.column());
    const qint64 time = column == 0 ? model->RowTime(r) : PANoTime;
    if (time == PANoTime || time < 0) {
        dat = model->data(model->index(int(r), column), Qt::DisplayRole);
        return;
    }
    // The time column: the record's time, then the time since the record of
    // the previous result row (" 0" for the first row).
    QString text;
    if (EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt() == 1) {
        QString date;
        PADataModel::WallClockText(model->StartTime(), time, time, false, date, text);
    } else {
        text = PADataModel::TimeText(time);
    }
    const qint64 previous = index.row() > 0 ? resultRecordRow(iType, index.row() - 1, t) : -1;
    const qint64 from = previous >= 0 ? model->RowTime(previous) : PANoTime;
    dat = text + PADataModel::DeltaText(from, time, model->NanosecondsOnly());
}

void PASubWindow::onGotoRecord(QModelIndex index, int iType, int iID) { onGotoRecord(index, iType, iID, true); }

int PASubWindow::onGotoRecord(QModelIndex index, int iType, int iID, bool fDoit)
{
    if (!windowOf(iType, iID))
        return 0;
    const int t = m_singleTable ? 0 : iID & 1;
    const qint64 r = resultRecordRow(iType, index.row(), t);
    if (r < 0 || !fDoit)
        return int(r);
    const int view = viewRowOfRecord(t, r);
    if (view < 0)
        return -1;   // hidden by the filter: the table stays where it is
    onGotoRec(view, t);
    return view;
}

void PASubWindow::onIsBookmark(bool &state, QModelIndex index, int iType, int iID)
{
    if (!windowOf(iType, iID))
        return;
    const qint64 r = resultRecordRow(iType, index.row(), iID);
    state = r >= 0 && containsSorted(activeBookmarks(iID), r);
}

void PASubWindow::OnUpdateResultWinData()
{
    cPAFWData *decoder = m_ctx.decoder;
    for (int kind = 0; kind < 4; ++kind) {
        for (cRecordList *list : m_lists[kind]) {
            const int t = m_singleTable ? 0 : list->TableId() & 1;
            int n = 0;
            if (m_models[t]->LockedRowCount() > 0) {
                switch (kind) {
                case PAResultKind::Search:
                    n = m_searches[t].search ? m_searches[t].search->GetFoundCount() : 0;
                    break;
                case PAResultKind::Trigger:
                    n = decoder ? decoder->MarkCount(t) : 0;
                    break;
                case PAResultKind::Statistics:
                    n = m_statRows.size();
                    break;
                default:
                    n = activeBookmarks(t).size();
                    break;
                }
            }
            if (list->RowCount() != n)
                list->SetRowCount(n);
            else if (n > 0)
                emit list->model()->dataChanged(list->model()->index(0, 0),
                                                list->model()->index(n - 1, list->ColumnCount() - 1));
        }
    }
    updateBookmarkControls();
}

void PASubWindow::updateBookmarkControls()
{
    for (int t = 0; t < 2; ++t) {
        const int b = bookmarkTable(t);
        const bool hasRows = m_models[b]->LockedRowCount() > 0;
        const bool canAdd = bookmarkCapacityLeft(b);
        const bool any = !activeBookmarks(b).isEmpty();
        // The table's context menu: copy, add while there is room, delete
        // while there are bookmarks; nothing on an empty table.
        const QList<QAction *> &actions = m_tableActions[t];
        if (actions.size() == 4) {
            actions[0]->setEnabled(hasRows);
            actions[1]->setEnabled(hasRows && canAdd);
            actions[2]->setEnabled(hasRows && any);
            actions[3]->setEnabled(hasRows && any);
        }
    }
    for (const QVector<cRecordList *> &lists : m_lists) {
        for (cRecordList *list : lists) {
            const int t = bookmarkTable(list->TableId());
            const bool canAdd = bookmarkCapacityLeft(t);
            const bool any = !activeBookmarks(t).isEmpty();
            auto *bar = list->toolbar();
            const bool marks = list->Kind() == PAResultKind::Bookmark;
            bar->EnableAddBookmark(!marks && canAdd);
            bar->EnableBookmarkAll(!marks && canAdd);
            bar->EnableDeleteBookmark(any);
            bar->EnableDeleteAll(any);
        }
    }
}

void PASubWindow::showResultWindows(int kind, bool on)
{
    if (kind < 0 || kind > 3)
        return;
    for (cRecordList *list : m_lists[kind])
        list->SetShown(on);
}

// ---- the page file ----------------------------------------------------------------------------------

void PASubWindow::saveResultState(PAPageBody &body)
{
    for (int t = 0; t < 2; ++t) {
        PABodyTable &table = body.tables[t];
        table.searchText = m_searches[t].text;
        table.searchField = qMax(0, m_searches[t].field);
        const bool own = t == 0 || !m_singleTable;
        for (int k = 0; k < 2; ++k) {
            table.bookmarks[k].clear();
            if (!own)
                continue;
            for (qint64 r : (k == 0 ? m_bookmarks[t] : m_bmFiltered[t]))
                table.bookmarks[k] << qint32(r);
        }
    }
    // The view-state section keeps the main table's bookmarks as records.
    for (int k = 0; k < 2; ++k) {
        body.bookmarkRecords[k].clear();
        for (qint64 r : (k == 0 ? m_bookmarks[0] : m_bmFiltered[0]))
            body.bookmarkRecords[k].push_back(PABookmarkRecord{48, qint32(r), 0, 0, QString()});
    }
    for (PAResultListState &r : body.resultLists)
        r.present = true;
}

void PASubWindow::saveResultWindowStates(PAPageBody &body)
{
    // The first window of each kind: its row and whether it is shown.
    for (int kind = 0; kind < 4; ++kind) {
        if (cRecordList *list = resultList(kind)) {
            list->SetState(qMax(0, list->CurrentRow()), list->StateShown());
            body.resultLists[kind].row = list->StateRow();
            body.resultLists[kind].visible = list->StateShown();
        }
    }
}

void PASubWindow::applyLoadedResults(const PAPageBody &body)
{
    // Bookmarks outside the loaded rows are dropped; a filtered list keeps
    // only bookmarks of its full list.
    for (int t = 0; t < 2; ++t) {
        const bool own = t == 0 || !m_singleTable;
        const qint64 loadedRows = own ? m_models[t]->LockedRowCount() : 0;
        auto loadList = [loadedRows](const QVector<qint32> &rows, QVector<qint64> &out) {
            out.clear();
            for (qint32 r : rows) {
                if (r >= 0 && r < loadedRows)
                    out << r;
            }
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
            if (out.size() > kBookmarkCapacity)
                out.resize(kBookmarkCapacity);
        };
        loadList(body.tables[t].bookmarks[0], m_bookmarks[t]);
        loadList(body.tables[t].bookmarks[1], m_bmFiltered[t]);
        QVector<qint64> &full = m_bookmarks[t];
        m_bmFiltered[t].erase(std::remove_if(m_bmFiltered[t].begin(), m_bmFiltered[t].end(),
                                             [&full](qint64 r) { return !containsSorted(full, r); }),
                              m_bmFiltered[t].end());
        // Together they stay within the capacity.
        while (!m_bmFiltered[t].isEmpty() && full.size() + m_bmFiltered[t].size() > kBookmarkCapacity)
            m_bmFiltered[t].removeLast();
        m_models[t]->SetBookmarks(&activeBookmarks(t));
        // Each table's search text comes back (searched again when the rows are shown).
        m_searches[t].text = body.tables[t].searchText;
        m_searches[t].field = body.tables[t].searchField;
    }
    m_statRowsCount = -1;
    matchResultWindowsToTables();
}

void PASubWindow::restoreResultWindowStates(const PAPageBody &body)
{
    // The result windows as the file left them: shown or not, on their row.
    OnUpdateResultWinData();
    for (int kind = 0; kind < 4; ++kind) {
        cRecordList *list = resultList(kind);
        if (!list)
            continue;
        list->SetState(body.resultLists[kind].row, body.resultLists[kind].visible);
        list->RestoreShown();
        const int row = list->StateRow();
        if (row >= 0 && row < list->RowCount())
            list->view()->setCurrentIndex(list->model()->index(row, 0));
    }
}
