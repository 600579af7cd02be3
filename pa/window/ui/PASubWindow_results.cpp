// The protocol-analyzer page's result windows, bookmarks and record searches,
// each per record table: table 0 (main) and, for a module with two tables,
// table 1. A result window lists rows of one table (the search hits, the
// decoder's trigger marks, the records of the selected statistics item, the
// bookmarks); the page answers its cells and bookmark marks. Everything here
// runs in the GUI thread; the searches run on threads of their own and are
// read under their hit locks.

#include "pa/window/ui/PASubWindow.h"

#include "core/settings/EnvSetting.h"
#include "page/ribbon/LaToolBar.h"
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
#include <utility>

namespace {

// The two looks of the search message: refreshSearchMessage picks the green one for message code 1
// and the orange one for code 2. Code 0 clears the style altogether.
constexpr const char *kGreen = "border:1px solid grey; border-radius: 5px;background:rgb(204, 255, 204)";
constexpr const char *kSearchMissed = "border:1px solid grey; border-radius: 5px;background:rgb(255, 153, 104)";

} // namespace

// ---- table rows ------------------------------------------------------------------------------------

int PASubWindow::currentDisplayRow(int table) const { return int(recordView(table)->currentRow()); }

// Makes the row current and, with atTop, also scrolls it to the top of the table. The scroll comes
// second, so it has the last word on which rows are in view.
void PASubWindow::selectDisplayRow(int table, int row, bool atTop)
{
    PARecordTableView *view = recordView(table);
    view->setCurrentRow(row);
    if (atTop)
        view->setTopRow(row);
}

// The common way to a row, used by the line box, the search hits, the bookmarks, the result
// windows and the statistics tree. The sign of viewRow carries a request: -7 means row 7, scrolled
// to the top, while 7 just makes row 7 current. Row 0 has no negative form, so it is selected
// without the scroll.
void PASubWindow::onGotoRec(int viewRow, int table)
{
    // A negative table means the current one, and a single-table module comes out as table 0
    // whatever was passed.
    const int t = singleTable() ? 0 : (table < 0 ? currentTable() : table) & 1;
    if (t != currentTable())
        onTableCurrentChanged(t);
    const bool toTop = viewRow < 0;
    const int row = toTop ? -viewRow : viewRow;
    // A row past the end of the table is ignored. The switch of table above has already been made
    // by then, but follow mode, the selection and the line box stay as they are.
    if (row >= proxy(t)->rowCount())
        return;
    setFollow(false);
    selectDisplayRow(t, row, toTop);
    ui->bnPaLine->setText(QString::number(row + 1));
    showDetail();
}

// Takes a row number counted from 1 and clamps it to the table. With 10 rows, "5" goes to row 4,
// "0" to row 0 and "999" to row 9; onGotoRec then writes the row reached back to the box, so "999"
// turns into 10. Text that is not a number does nothing.
void PASubWindow::onPALineTextEdited(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    const int count = proxy(moduleTable())->rowCount();
    if (!ok || count == 0)
        return;
    onGotoRec(qBound(0, n - 1, count - 1), -1);
}

// ---- searches --------------------------------------------------------------------------------------

void PASubWindow::onShowFindingUI() { m_toolbar->showSearchProgress(); }

// Redraws the tables so that their hit marks follow the search; table 1 is left out for a
// single-table module.
void PASubWindow::onShowFindItemsUI()
{
    for (int t = 0; t < (singleTable() ? 1 : 2); ++t)
        repaintVisibleRows(t);
}

// Refills the field choice of the page and of the toolbar from the columns the module can search
// in the current table. Both get their entries in the same order, because a search field is kept
// and passed on as an index into this list: 0 is all fields, 1 the first search column and so on.
void PASubWindow::fillSearchFields()
{
    // Clearing and filling the box changes its current index. The flag makes onSearchChange ignore
    // that, so no search starts on a half-filled list.
    m_fillingFields = true;
    ui->searchField->clear();
    ui->searchField->addItem(QStringLiteral("Search All Field  "), 0);
    m_toolbar->setPaSearchFields(QString());
    m_toolbar->setPaSearchFields(QStringLiteral("Search All Field  "));
    const int table = moduleTable();
    for (int c : m_session->searchColumns(table)) {
        const QString title = ColumnTitle(ctx(), c, table);
        ui->searchField->addItem(title, c);
        m_toolbar->setPaSearchFields(title);
    }
    m_fillingFields = false;
}

// Used when the rows shown have changed but the search text has not, as after a filter is cleared.
// KeepsRow tells onFoundRecord to drop the first hit of each restarted search while its table has
// a current row, so the user is not moved away from it.
void PASubWindow::restartSearch()
{
    // Each table's search again over the rows its table shows now.
    for (FirstHit &first : m_firstHit)
        first = FirstHit::KeepsRow;
    m_session->restartSearches(ui->searchField->currentIndex());
    OnUpdateResultWinData();
}

// Ends the searches of both tables by starting them with an empty text, and forgets the text kept
// for each table. Without that, onTableCurrentChanged would put the old text back at the next
// switch of tables.
void PASubWindow::clearSearch()
{
    for (int t = 0; t < 2; ++t) {
        m_session->startSearch(t, QString(), 0);
        m_tableState[t].searchText.clear();
        m_tableState[t].searchField = 0;
        // No first hit is awaited any more, so a later report is treated as a plain one.
        m_firstHit[t] = FirstHit::Reported;
    }
    {
        // The boxes are emptied with their signals blocked, since the searches have already been
        // reset above.
        const QSignalBlocker a(ui->searchEdit), b(ui->searchField);
        ui->searchEdit->clear();
        ui->searchField->setCurrentIndex(0);
    }
    m_toolbar->setSearchText(QString(), 0);
    ui->searchMessage->clear();
    ui->searchMessage->setStyleSheet(QString());
    OnUpdateResultWinData();
}

// Receives the hits of a table's search. A first hit in row 7 arrives as -7 and goes on to
// onGotoRec unchanged, which reads the sign as "scroll it to the top"; a Next or Previous hit
// arrives as 7 and is only made current.
void PASubWindow::onFoundRecord(int table, int row)
{
    const int t = table & 1;
    // A search's first hit comes as the negated row (row 0 as 0); the
    // Next and Previous buttons' hits come after it.
    const FirstHit first = std::exchange(m_firstHit[t], FirstHit::Reported);
    if (first == FirstHit::KeepsRow && row <= 0 && recordView(t)->currentRow() >= 0)
        return;
    // A found record is shown while its table is the current one (a search
    // restarted in the other table leaves the user's place alone).
    if (table == moduleTable())
        onGotoRec(row, table);
}

// Starts a search when the text or the field differs from what the session already searches in
// this table. The comparison lets onSearchNext call this method each time without restarting a
// search that is under way. Nothing happens while the field list is being filled or in chart mode.
void PASubWindow::onSearchChange()
{
    if (m_fillingFields || chartMode())
        return;
    const int t = moduleTable();
    if (!search(t))
        return;
    const QString text = ui->searchEdit->text();
    const int field = ui->searchField->currentIndex();
    if (text == m_session->searchText(t) && field == m_session->searchField(t))
        return;
    // The table's search windows start empty.
    if (cRecordList *list = windowOf(PAResultKind::Search, t))
        list->SetRowCount(-1);
    // Set before the search starts, so that its first report already finds Shown and moves the
    // table to the hit.
    m_firstHit[t] = FirstHit::Shown;
    m_session->startSearch(t, text, field);
}

// Moves to the next or previous hit as seen from the current row. The hit itself comes back
// through onFoundRecord.
void PASubWindow::onSearchNext(bool forward)
{
    const int t = moduleTable();
    PASearch *found = search(t);
    if (!found || chartMode())
        return;
    // Takes up a text or field that was changed but not searched yet, so the step runs on what the
    // boxes show.
    onSearchChange();
    const int from = currentDisplayRow(t);
    if (forward)
        found->FindNext(from);
    else
        found->FindPrev(from);
}

// Shows what the current table's search has to say. A code other than 0, 1 and 2 leaves the
// message as it stands.
void PASubWindow::refreshSearchMessage()
{
    // Both tables' searches keep up with new rows; the message is the current table's.
    m_session->wakeSearches();
    PASearch *current = search(moduleTable());
    if (!current)
        return;
    QString text;
    const int code = current->GetFindMsg(text);
    if (code == 0) {
        ui->searchMessage->clear();
        ui->searchMessage->setStyleSheet(QString());
    } else if (code == 1 || code == 2) {
        ui->searchMessage->setText(text);
        ui->searchMessage->setStyleSheet(QString::fromLatin1(code == 1 ? kGreen : kSearchMissed));
    }
}

// Decides on the same table that on_SavePCAP reads, so the choice of the frame table must stay the
// same in both. With a filter applied only the accepted rows count: a table of 500 records whose
// filter accepts none leaves the save disabled.
void PASubWindow::UpdatePacketExportActions()
{
    // Modules whose rows carry Ethernet frames offer the frame exports, the
    // PCAP save while the frame table shows a row.
    const bool frames = HasEthernetFrames(ctx());
    m_toolbar->setEthernetActionsVisible(frames);
    const int table = m_protocolId == 0x210041A ? 1 : moduleTable();
    bool shows = false;
    if (frames && table <= 1 && !(table == 1 && singleTable())) {
        PAFilterModel *filtered = proxy(table);
        if (filtered && !filtered->IsPassThrough())
            shows = filtered->rowCount() > 0;
        else
            shows = model(table)->LockedRowCount() > 0 || (filtered && filtered->rowCount() > 0);
    }
    m_toolbar->setSavePcapEnabled(shows);
}

// ---- bookmarks ---------------------------------------------------------------------------------

void PASubWindow::clearBookmarks() { m_session->clearBookmarks(); }

// Rebuilds the list of bookmarks that goes with the filter. Needed after the filter is applied or
// cleared, because the bookmark window reads its rows by their index in that list.
void PASubWindow::RebuildFilteredBookmarks(int table)
{
    const int t = m_session->bookmarkTable(table);
    cRecordList *list = windowOf(PAResultKind::Bookmark, t);
    // The window is emptied before the list changes and gets its new count afterwards, so it does
    // not ask for rows of a list that is being rebuilt.
    if (list)
        list->SetRowCount(0);
    m_session->rebuildFilteredBookmarks(t);
    const QVector<qint64> &active = m_session->bookmarks(t);
    if (list && !active.isEmpty())
        list->SetRowCount(active.size());
}

// Adds or removes the bookmark of the current row. The type 5 passed to onBMKOper says that the
// number is already a record row and not a row of a result window.
void PASubWindow::toggleBookmark()
{
    const int t = moduleTable();
    const qint64 record = m_session->recordOfViewRow(t, currentDisplayRow(t));
    if (record < 0)
        return;
    onBMKOper(m_session->isBookmarked(t, record) ? 1 : 0, 5, int(record), t);
}

// Goes to the nearest bookmark after or before the current record and wraps around at the ends.
// With bookmarks on records 3, 8 and 20 and the current record 8, forward gives 20 and back gives
// 3; from 20 forward gives 3, and from 3 back gives 20.
void PASubWindow::gotoBookmark(bool forward)
{
    const int t = moduleTable();
    // Only bookmarks of rows the table shows (a filter may hide some).
    QVector<qint64> shown;
    // The comparison is by record, not by view row, and the binary searches below need the
    // session's bookmarks in ascending order.
    for (qint64 r : m_session->bookmarks(t)) {
        if (m_session->viewRowOfRecord(t, r) >= 0)
            shown << r;
    }
    if (shown.isEmpty())
        return;
    const qint64 from = m_session->recordOfViewRow(t, currentDisplayRow(t));
    qint64 target;
    if (forward) {
        // The first bookmark beyond the current record; upper_bound skips the one the user stands
        // on.
        const auto it = std::upper_bound(shown.begin(), shown.end(), from);
        target = it == shown.end() ? shown.first() : *it;
    } else {
        // The first bookmark not before the current record, so the entry in front of it is the
        // previous one, also when the current record is itself bookmarked.
        const auto it = std::lower_bound(shown.begin(), shown.end(), from);
        target = it == shown.begin() ? shown.last() : *(it - 1);
    }
    onGotoRec(m_session->viewRowOfRecord(t, target), t);
}

// Builds the menu actions of both tables once. They have no text until retranslateResults, called
// at the end, names them.
void PASubWindow::setUpTableActions()
{
    // Each table's context menu: copy, then the bookmark actions on that table.
    for (int t = 0; t < 2; ++t) {
        const QString suffix = t == 0 ? QString() : QStringLiteral("_2");
        auto *copy = new QAction(this);
        copy->setObjectName(QStringLiteral("actionCopy") + suffix);
        // The switch has to come first: doCopyAction and the bookmark handlers work on
        // moduleTable(), not on the table whose menu was opened.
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
        // The order is fixed: retranslateResults and updateBookmarkControls address these actions
        // by index, 0 copy, 1 add, 2 delete, 3 delete all.
        m_tableActions[t] = {copy, add, del, delAll};
        QTableView *view = tableViewOf(t);
        // With this policy Qt shows the view's own actions as its context menu, in the order they
        // are added below.
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        view->addActions({copy, separator, add, del, delAll});
    }
    retranslateResults();
}

void PASubWindow::doLineAddBMK()
{
    const int t = moduleTable();
    onBMKOper(0, 5, int(m_session->recordOfViewRow(t, currentDisplayRow(t))), t);
}

void PASubWindow::doLineDelBMK()
{
    const int t = moduleTable();
    onBMKOper(1, 5, int(m_session->recordOfViewRow(t, currentDisplayRow(t))), t);
}

void PASubWindow::doLineDelAllBMK() { onBMKOper(3, 5, 0, moduleTable()); }

// Carries out bookmark changes from the tables and the result windows: iOper 0 adds, 1 removes, 2
// adds a run of rows and 3 removes all. Another value only refreshes the views. For iOper 2, iLine
// is a count: 40 adds rows 0 to 39, or fewer if the room for bookmarks runs out first.
void PASubWindow::onBMKOper(int iOper, int iType, int iLine, int iID)
{
    const int t = m_session->bookmarkTable(iID);
    // Type 5 gives a record row directly; another type is the kind of a result window, and the
    // line is a row in it that must first be turned into a record.
    auto recordOf = [&](int line) { return iType == 5 ? qint64(line) : resultRecordRow(iType, line, t); };
    switch (iOper) {
    case 0:
        m_session->addBookmark(t, recordOf(iLine));
        break;
    case 1:
        m_session->removeBookmark(t, recordOf(iLine));
        break;
    case 2:
        for (int i = 0; i < iLine && m_session->bookmarkCapacityLeft(t); ++i)
            m_session->addBookmark(t, recordOf(i));
        break;
    case 3:
        m_session->removeAllBookmarks(t);
        break;
    default:
        break;   // a change made elsewhere: refresh only
    }
    setModified(true);
    m_statRowsCount = -1;
    // Dropping the count first makes the update below set it anew, so the bookmark windows are not
    // left with rows from the old list.
    for (cRecordList *list : m_lists[PAResultKind::Bookmark])
        list->SetRowCount(-1);
    OnUpdateResultWinData();
    for (int table = 0; table < (singleTable() ? 1 : 2); ++table)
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
    // The kind may be -1, as when currentResultList asks while no result list is chosen; the
    // answer is then null.
    if (kind < 0 || kind > 3)
        return nullptr;
    for (cRecordList *list : m_lists[kind]) {
        if (list->TableId() == table)
            return list;
    }
    return nullptr;
}

// Creates a window for one kind and table, docks it and connects it to the page. The page is its
// parent, and m_lists is where the other methods look it up. Its columns are not set here;
// setWindowColumns does that.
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
        // Hidden docks are passed over, but a result window counts even when hidden, so the
        // windows keep the order in which they were made.
        if (!d->isHidden() || qobject_cast<cRecordList *>(d))
            last = d;
    }
    addDockWidget(Qt::BottomDockWidgetArea, list);
    tabifyDockWidget(last, list);
    m_lists[kind].append(list);
    // Direct, because the slot fills the caller's variable through a reference and the value must
    // be there when the emit returns. The bookmark question below has the same need.
    connect(list, &cRecordList::sigQueryDisplayData, this, &PASubWindow::onQueryDisplayData, Qt::DirectConnection);
    connect(list, &cRecordList::sigGotoRecord, this, QOverload<QModelIndex, int, int>::of(&PASubWindow::onGotoRecord));
    connect(list, &cRecordList::sigIsBookmark, this, &PASubWindow::onIsBookmark, Qt::DirectConnection);
    connect(list, &cRecordList::sigBMKOper, this, &PASubWindow::onBMKOper, Qt::DirectConnection);
    connect(list, &cRecordList::sigSaveRptList, this, &PASubWindow::on_SaveRptList);
    return list;
}

// Makes one window of each kind, all for table 0. Second windows come later from
// matchResultWindowsToTables, once the module's tables are known. The waveform dock has to be
// placed first, since addResultWindow puts its tabs behind it.
void PASubWindow::setUpResultLists()
{
    const bool show = EnvSetting::value(EnvSetting::ShowStatisticReportOnStartup).toBool();
    // The result windows share the bottom area with the waveform dock, as tabs.
    addDockWidget(Qt::BottomDockWidgetArea, ui->waveWidget);
    setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
    for (int kind = 0; kind < 4; ++kind)
        addResultWindow(kind, 0)->SetShown(show);
}

// May be called again at any time: a second window is made only where it is missing and removed
// only where the module has one table. The first window of a kind stays, and the second is
// appended after it, so the position in the list matches the table.
void PASubWindow::matchResultWindowsToTables()
{
    // A two-table module has a second search, trigger and bookmark window, for
    // table 1; the statistics window follows the current table.
    const bool two = !singleTable();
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
            // Taken out of the list before it is deleted, so no later loop over m_lists meets a
            // dead pointer.
            cRecordList *second = lists.takeLast();
            // The user's chosen list is going away; with -1 the report queries fall back to the
            // record table.
            if (m_chosenResultList == kind && m_chosenResultTable == second->TableId())
                m_chosenResultList = -1;
            removeDockWidget(second);
            delete second;
        }
    }
    if (cRecordList *stats = resultList(PAResultKind::Statistics)) {
        if (singleTable())
            stats->SetTableId(0);
    }
    retitleResultWindows();
}

// Gives the names of a module's two tables. For an id not in the list it returns false and leaves
// both strings untouched.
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

// One window of a kind has the plain title. With two, each title gets its table's label, such as
// "[UFS]" for table 1 of module 2000, or the number 1 or 2 if there is no label.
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

// Takes the rows away but keeps the windows; OnUpdateResultWinData gives them their counts again.
void PASubWindow::releaseResultWindows()
{
    for (const QVector<cRecordList *> &lists : m_lists) {
        for (cRecordList *list : lists)
            list->SetRowCount(-1);
    }
}

// The lists are cleared along with the windows, so windowOf finds nothing afterwards and the slots
// that ask it return early.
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
    const int table = singleTable() ? 0 : list->TableId() & 1;
    // Entry 0 is the number of columns and the entries after it are model columns. From {3, 0, 2,
    // 5} the window gets four columns: the record number, then model columns 0, 2 and 5.
    const std::vector<int> &cols = ResultColumns(ctx(), table);
    // Limited to one less than the maximum, which leaves room for the record number column.
    const int n = cols.empty() ? 0 : qBound(0, cols[0], cRecordList::MaxColumns - 1);
    list->SetColumnCount(n + 1);
    for (int k = 1; k <= n && size_t(k) < cols.size(); ++k) {
        const int c = cols[size_t(k)];
        const QString title = ColumnTitle(ctx(), c, table);
        list->SetColumn(k, c, title, PAShownColumnWidth(list->view(), ColumnWidth(ctx(), c, table), title, c == 0));
    }
    list->Reset(true);
}

// The windows are matched to the tables first, so a second window made on the way gets its columns
// too.
void PASubWindow::setResultColumns()
{
    matchResultWindowsToTables();
    for (const QVector<cRecordList *> &lists : m_lists) {
        for (cRecordList *list : lists)
            setWindowColumns(list);
    }
}

// Points the one statistics window at the given table. True means it has moved, on which
// UpdateStatistics clears the navigator tree, whose items belonged to the other table.
bool PASubWindow::statisticsWindowFollows(int table)
{
    cRecordList *stats = resultList(PAResultKind::Statistics);
    const int t = singleTable() ? 0 : table & 1;
    if (!stats || stats->TableId() == t)
        return false;
    stats->SetTableId(t);
    // These are record rows of the table left behind and would name unrelated records in the new
    // one.
    m_statRows.clear();
    m_statRowsCount = -1;
    setWindowColumns(stats);
    return true;
}

// Turns row i of a result window into the record it stands for, or -1 when there is none. Cells,
// jumps and bookmark changes of the windows go through here, so a row that has meanwhile dropped
// out of its list is caught in one place.
qint64 PASubWindow::resultRecordRow(int kind, int i, int table) const
{
    const int t = singleTable() ? 0 : table & 1;
    if (i < 0 || !model(t))
        return -1;
    qint64 r = -1;
    switch (kind) {
    case PAResultKind::Search:
        r = m_session->searchHitRecord(t, i);
        break;
    case PAResultKind::Statistics:
        r = i < m_statRows.size() ? m_statRows[i] : -1;
        break;
    case PAResultKind::Trigger:
        // Trigger marks come from the decoder, so without one there are no rows.
        r = ctx()->decoder ? ctx()->decoder->MarkAt(t, i) : -1;
        break;
    case PAResultKind::Bookmark: {
        const QVector<qint64> &active = m_session->bookmarks(t);
        r = i < active.size() ? active[i] : -1;
        break;
    }
    default:
        return -1;
    }
    // Never outside the rows the table holds, also while a capture grows.
    return (r >= 0 && r < model(t)->LockedRowCount()) ? r : -1;
}

// Answers one cell of a result window. If the window or the record is not there, dat keeps what
// the caller put in.
void PASubWindow::onQueryDisplayData(QVariant &dat, QModelIndex index, int iType, int iID)
{
    cRecordList *list = windowOf(iType, iID);
    if (!list)
        return;
    const int t = singleTable() ? 0 : iID & 1;
    const qint64 r = resultRecordRow(iType, index.row(), t);
    if (r < 0)
        return;
    if (index.column() == 0) {
        // The displayed row number; 0 while the filter hides the record.
        const int view = m_session->viewRowOfRecord(t, r);
        dat = QString::number(view >= 0 ? view + 1 : 0);
        return;
    }
    PADataModel *rows = model(t);
    // Turns the window's column into the model column that setWindowColumns stored for it.
    const int column = list->ColumnMap(index.column());
    // Only model column 0 is handled as time. Other columns, and a record without a valid time,
    // show the model's own text.
    const qint64 time = column == 0 ? rows->RowTime(r) : PANoTime;
    if (time == PANoTime || time < 0) {
        dat = rows->data(rows->index(int(r), column), Qt::DisplayRole);
        return;
    }
    // The time column: the record's time, then the time since the record of
    // the previous result row (" 0" for the first row).
    QString text;
    if (EnvSetting::value(EnvSetting::DisplayReportTimestamp).toInt() == 1) {
        QString date;
        PADataModel::WallClockText(rows->StartTime(), time, time, false, date, text);
    } else {
        text = PADataModel::TimeText(time);
    }
    // The previous row of this window, not the previous record: for hits on records 10 and 25 the
    // second row shows the time since record 10.
    const qint64 previous = index.row() > 0 ? resultRecordRow(iType, index.row() - 1, t) : -1;
    const qint64 from = previous >= 0 ? rows->RowTime(previous) : PANoTime;
    dat = text + PADataModel::DeltaText(from, time, rows->NanosecondsOnly());
}

void PASubWindow::onGotoRecord(QModelIndex index, int iType, int iID) { onGotoRecord(index, iType, iID, true); }

// The result depends on fDoit. Without it nothing moves and the record row is returned; with it
// the table goes to the record and its view row is returned, which differs under a filter. An
// unknown window gives 0, a row without a record -1.
int PASubWindow::onGotoRecord(QModelIndex index, int iType, int iID, bool fDoit)
{
    if (!windowOf(iType, iID))
        return 0;
    const int t = singleTable() ? 0 : iID & 1;
    const qint64 r = resultRecordRow(iType, index.row(), t);
    if (r < 0 || !fDoit)
        return int(r);
    const int view = m_session->viewRowOfRecord(t, r);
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
    state = m_session->isBookmarked(iID, r);
}

// Brings the row counts of all result windows and the bookmark controls up to date. Call it after
// a change to the hits, marks, statistics rows or bookmarks.
void PASubWindow::OnUpdateResultWinData()
{
    cPAFWData *decoder = ctx()->decoder;
    for (int kind = 0; kind < 4; ++kind) {
        for (cRecordList *list : m_lists[kind]) {
            const int t = singleTable() ? 0 : list->TableId() & 1;
            int n = 0;
            // With no records in the table its windows are empty, even if the session still holds
            // bookmarks for it.
            if (model(t)->LockedRowCount() > 0) {
                switch (kind) {
                case PAResultKind::Search:
                    n = search(t) ? search(t)->GetFoundCount() : 0;
                    break;
                case PAResultKind::Trigger:
                    n = decoder ? decoder->MarkCount(t) : 0;
                    break;
                case PAResultKind::Statistics:
                    n = m_statRows.size();
                    break;
                default:
                    n = m_session->bookmarks(t).size();
                    break;
                }
            }
            // A window with the same count may still have other contents, so its cells are
            // announced as changed instead. An empty one is left out, as it has no last row to
            // name.
            if (list->RowCount() != n)
                list->SetRowCount(n);
            else if (n > 0)
                emit list->model()->dataChanged(list->model()->index(0, 0),
                                                list->model()->index(n - 1, list->ColumnCount() - 1));
        }
    }
    updateBookmarkControls();
}

// Enables the bookmark actions by what can be done now. It reads the room left and the bookmarks
// present, so it runs at the end of each update of the result windows.
void PASubWindow::updateBookmarkControls()
{
    for (int t = 0; t < 2; ++t) {
        const int b = m_session->bookmarkTable(t);
        const bool hasRows = model(b)->LockedRowCount() > 0;
        const bool canAdd = m_session->bookmarkCapacityLeft(b);
        const bool any = !m_session->bookmarks(b).isEmpty();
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
            const int t = m_session->bookmarkTable(list->TableId());
            const bool canAdd = m_session->bookmarkCapacityLeft(t);
            const bool any = !m_session->bookmarks(t).isEmpty();
            auto *bar = list->toolbar();
            const bool marks = list->Kind() == PAResultKind::Bookmark;
            // The rows of a bookmark window are bookmarked already, so adding is off there and
            // only the delete buttons can be enabled.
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

void PASubWindow::saveResultWindowStates(PAPageBody &body)
{
    // The first window of each kind: its row and whether it is shown.
    for (int kind = 0; kind < 4; ++kind) {
        if (cRecordList *list = resultList(kind)) {
            // Stores the live row as the window's state first, then copies it to the page body. A
            // window without a current row is saved with row 0.
            list->SetState(qMax(0, list->CurrentRow()), list->StateShown());
            body.resultLists[kind].row = list->StateRow();
            body.resultLists[kind].visible = list->StateShown();
        }
    }
}

void PASubWindow::applyLoadedResults(const PAPageBody &)
{
    // The session holds the file's bookmarks and search texts now.
    m_statRowsCount = -1;
    // The loaded module may have another number of tables than the page had before.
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
        // The row from the file is selected only if the window has that many rows now. This is why
        // the counts are updated at the start, before the states are applied.
        const int row = list->StateRow();
        if (row >= 0 && row < list->RowCount())
            list->view()->setCurrentIndex(list->model()->index(row, 0));
    }
}
