// The protocol-analyzer page's views of its records: the statistics trees of
// the navigator and its save button, the display range, the filter widget,
// the tables shown and the current one, the double-click between tables,
// the hover hints and the copy of a row.

#include "pa/window/ui/PASubWindow.h"

#include "la/waveform/ui/WaveformArea.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/framework/ui/cRecordList.h"
#include "widgets/kVMessageBox.h"
#include "ui_PASubWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

// ---- statistics and the navigator ---------------------------------------------------------------

void PASubWindow::fillTree(QTreeWidget *tree, const PTC_STAT_LIST *list, int parent)
{
    if (!list) {
        tree->clear();
        return;
    }
    auto valueText = [](qint32 v) { return v < 0 ? QString() : QString::number(v); };
    // Count of the tree's items (each with its descendants).
    int existing = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++existing;
    if (existing != list->size()) {
        // Rebuild, keeping the expansion of the items that stay (by their
        // place in the list); new items come unfolded.
        QVector<bool> expanded;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            expanded << (*it)->isExpanded();
        const QVariant selectedKey = tree->currentItem() ? tree->currentItem()->data(0, Qt::UserRole) : QVariant();
        const QSignalBlocker block(tree);
        tree->clear();
        int i = 0;
        std::function<QTreeWidgetItem *(int)> make = [&](int depth) -> QTreeWidgetItem * {
            const PTC_STAT &s = (*list)[i];
            auto *item = new QTreeWidgetItem;
            item->setText(0, QString::fromUtf8(s.name));
            item->setData(0, Qt::UserRole, (i << 16) | (parent & 0xFFFF));
            ++i;
            for (int c = 0; c < s.childCount && i < list->size() && depth < 64; ++c)
                item->addChild(make(depth + 1));
            return item;
        };
        while (i < list->size())
            tree->addTopLevelItem(make(0));
        int k = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++k) {
            (*it)->setExpanded(k < expanded.size() ? expanded[k] : true);
            if (selectedKey.isValid() && (*it)->data(0, Qt::UserRole) == selectedKey)
                tree->setCurrentItem(*it);
        }
        // The items' names show whole ("Address 0x50", not "Addres...").
        const int names = static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0);
        if (tree->columnWidth(0) < names)
            tree->setColumnWidth(0, names);
    }
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it && i < list->size(); ++it, ++i) {
        (*it)->setText(1, valueText((*list)[i].v2));
        (*it)->setText(2, valueText((*list)[i].v3));
    }
}

void PASubWindow::fitNavigatorTitles(QTreeWidget *tree)
{
    // Every column title shows whole ("Descriptio" was cut): the columns
    // before the last are at least as wide as their titles; when the last
    // title does not fit, the number columns between give up what their
    // titles and values do not need; the last one stretches over the rest
    // while that holds its title, else it keeps its title's width and the
    // tree scrolls sideways.
    QHeaderView *header = tree->header();
    const int last = tree->columnCount() - 1;
    if (last < 0)
        return;
    const int need = header->sectionSizeHint(last);
    int others = 0;
    for (int c = 0; c < last; ++c) {
        if (tree->columnWidth(c) < header->sectionSizeHint(c))
            tree->setColumnWidth(c, header->sectionSizeHint(c));
        others += tree->columnWidth(c);
    }
    for (int c = 1; c < last && tree->viewport()->width() - others < need; ++c) {
        const int fits = qMax(header->sectionSizeHint(c), static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(c));
        if (tree->columnWidth(c) > fits) {
            others -= tree->columnWidth(c) - fits;
            tree->setColumnWidth(c, fits);
        }
    }
    const bool room = tree->viewport()->width() - others >= need;
    if (header->stretchLastSection() != room)
        header->setStretchLastSection(room);
    if (!room && tree->columnWidth(last) < need)
        tree->setColumnWidth(last, need);
}

PTC_STAT_LIST PASubWindow::rangeStatistics(const PTC_STAT_LIST &list) const
{
    PTC_STAT_LIST out;
    for (const PTC_STAT &s : list) {
        PTC_STAT c = s;
        c.subList = nullptr;
        c.rows.clear();
        for (qint32 r : s.rows) {
            if (m_rangeStart <= r + 1 && r + 1 <= m_rangeEnd)
                c.rows.push_back(r);
        }
        c.v2 = c.rows.size();
        c.v3 = -1;
        out.append(c);
    }
    return out;
}

PTC_STAT_LIST *PASubWindow::UpdateStatistics()
{
    if (!model(0) || model(0)->LockedRowCount() == 0)
        return nullptr;
    const QStringList titles = PAStatisticsTitles(qint32(m_protocolId), singleTable(), currentTable());
    const QStringList headers = {QStringLiteral("Start"), tr(qPrintable(titles[0])), tr(qPrintable(titles[1])),
                                 QStringLiteral("Description")};
    ui->navTreeWidget->setHeaderLabels(headers);
    fitNavigatorTitles(ui->navTreeWidget);
    if (statisticsWindowFollows(currentTable()))
        ui->navTreeWidget->clear();
    PTC_STAT_LIST *list = m_session->statistics(moduleTable());
    if (!list)
        return nullptr;
    if (rangeOn()) {
        const PTC_STAT_LIST ranged = rangeStatistics(*list);
        fillTree(ui->navTreeWidget, &ranged, -1);
    } else {
        fillTree(ui->navTreeWidget, list, -1);
    }
    return list;
}

void PASubWindow::onNavTreeWidget_Changed()
{
    ui->statTreeWidget->clear();
    QTreeWidgetItem *item = ui->navTreeWidget->currentItem();
    if (!item)
        return;
    PTC_STAT_LIST *list = m_session->statistics(moduleTable());
    const int key = item->data(0, Qt::UserRole).toInt();
    const int index = key >> 16;
    if (!list || index < 0 || index >= list->size())
        return;
    const PTC_STAT &s = (*list)[index];
    if (s.subList) {
        fillTree(ui->statTreeWidget, s.subList, index);
    } else if (s.childCount > 0) {
        // A module that keeps its items in one pre-order list: the item's
        // descendants (a slice of the list) stand for its sub-items.
        std::function<int(int, int)> subtree = [&](int i, int depth) {
            int used = 1;
            for (int c = 0; c < (*list)[i].childCount && i + used < list->size() && depth < 64; ++c)
                used += subtree(i + used, depth + 1);
            return used;
        };
        const int n = subtree(index, 0) - 1;
        PTC_STAT_LIST slice;
        for (int k = 0; k < n; ++k) {
            PTC_STAT copy = (*list)[index + 1 + k];
            copy.subList = nullptr;
            slice.append(copy);
        }
        fillTree(ui->statTreeWidget, &slice, index);
    }
    // The statistics list shows the item's records the table shows (and,
    // with the display range on, only those inside it; records count from 1).
    const int table = moduleTable();
    m_statRows.clear();
    const bool ranged = rangeOn();
    for (qint32 r : s.rows) {
        if (ranged && !(m_rangeStart <= qint64(r) + 1 && qint64(r) + 1 <= m_rangeEnd))
            continue;
        if (!m_session->filterActiveOf(table) || m_session->viewRowOfRecord(table, r) >= 0)
            m_statRows << r;
    }
    if (cRecordList *stats = resultList(PAResultKind::Statistics)) {
        stats->Reset(true);
        OnUpdateResultWinData();
    }
    // The first record counted by the item.
    if (!s.rows.isEmpty()) {
        const int view = m_session->viewRowOfRecord(table, s.rows.first());
        if (view >= 0)
            onGotoRec(view, table);
    }
}

// ---- table navigation ----------------------------------------------------------------------------------

qint64 PASubWindow::sourceRowOfView(int viewRow) const
{
    const QModelIndex proxyIndex = proxy(0)->index(viewRow, 0);
    if (!proxyIndex.isValid())
        return -1;
    return proxy(0)->mapToSource(proxyIndex).row();
}

int PASubWindow::viewRowOfSource(qint64 sourceRow) const
{
    if (sourceRow < 0 || sourceRow >= model(0)->rowCount())
        return -1;
    const QModelIndex index = proxy(0)->mapFromSource(model(0)->index(int(sourceRow), 0));
    return index.isValid() ? index.row() : -1;
}

int PASubWindow::currentViewRow() const { return int(ui->tableView->currentRow()); }

int PASubWindow::currentSourceRow() const
{
    const int view = currentViewRow();
    return view < 0 ? -1 : int(sourceRowOfView(view));
}

void PASubWindow::onGotoRec(int viewRow) { onGotoRec(viewRow, -1); }

// ---- filters -------------------------------------------------------------------------------------

void PASubWindow::ResetFilterSettings()
{
    if (m_filterWidget) {
        disconnect(this, &PASubWindow::sig_FilterApplyClick, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterClearClick, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterApplyOnly, nullptr, nullptr);
        disconnect(this, &PASubWindow::sig_FilterUpdate2UI, nullptr, nullptr);
        delete m_filterWidget.data();
    }
    // The filter widget of the module table (the current table of a two-table module).
    QWidget *made = PACreateFilterWidget(int(m_slots[0]), ctx(), moduleTable());
    m_filterWidget = qobject_cast<cCommonFilterDlg *>(made);
    if (!m_filterWidget) {
        delete made;
        ui->saFilterWidget->takeWidget();
        ui->m_FilterApply->setEnabled(false);
        ui->m_FilterClear->setEnabled(false);
        return;
    }
    // A panel that is not resizable keeps the size its form gives it as its
    // largest; in a lower dock it gives up height down to its minimum before
    // it scrolls, so that the buttons under its condition list stay in view.
    if (!IsFilterResizable(ctx(), int(m_slots[0]))) {
        m_filterWidget->adjustSize();
        m_filterWidget->setMaximumSize(m_filterWidget->size().expandedTo(m_filterWidget->minimumSizeHint()));
    }
    ui->saFilterWidget->setWidget(m_filterWidget);
    ui->saFilterWidget->setWidgetResizable(true);
    ui->m_FilterApply->setEnabled(true);
    ui->m_FilterClear->setEnabled(true);
    cCommonFilterDlg *w = m_filterWidget;
    connect(this, &PASubWindow::sig_FilterApplyClick, w, &cCommonFilterDlg::FilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterApplyClick, this, &PASubWindow::OnFilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterClearClick, this, &PASubWindow::OnFilterClear, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterClearClick, w, &cCommonFilterDlg::FilterClear, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterApplyOnly, w, &cCommonFilterDlg::FilterApply, Qt::DirectConnection);
    connect(this, &PASubWindow::sig_FilterUpdate2UI, w, &cCommonFilterDlg::FilterUpdate2UI, Qt::DirectConnection);
}

void PASubWindow::on_m_FilterApply_clicked()
{
    // A box the filter cannot read leaves the filter as it was.
    const QString why = m_filterWidget ? m_filterWidget->invalidField() : QString();
    if (!why.isEmpty()) {
        KvBoxResponder::ask(this, QMessageBox::Warning, tr("Hide Items"), why);
        return;
    }
    ui->m_FilterApply->setEnabled(false);
    QCoreApplication::processEvents();
    emit sig_FilterApplyClick();
    ui->m_FilterApply->setEnabled(true);
}

void PASubWindow::on_m_FilterClear_clicked() { emit sig_FilterClearClick(); }

void PASubWindow::OnFilterApply()
{
    m_session->applyFilter();
    RebuildFilteredBookmarks(moduleTable());
    m_dataChanged = true;
    m_session->pullRows();
    UpdatePacketExportActions();
}

void PASubWindow::OnFilterClear()
{
    if (!m_session->clearFilter()) {
        UpdatePacketExportActions();
        return;
    }
    RebuildFilteredBookmarks(moduleTable());
    restartSearch();
    emit sig_DataChange();
    UpdatePacketExportActions();
}

// ---- display range -------------------------------------------------------------------------------

void PASubWindow::onEnableRangeToggled(bool checked)
{
    ui->rangeStartEdit->setEnabled(checked);
    ui->rangeEndEdit->setEnabled(checked);
    m_rangeTimer.stop();
    if (checked) {
        const qint64 n = RecordCount();
        {
            const QSignalBlocker a(ui->rangeStartEdit), b(ui->rangeEndEdit);
            ui->rangeStartEdit->setText(QStringLiteral("2"));
            ui->rangeEndEdit->setText(QString::number(n));
        }
        m_rangeStart = 2;
        m_rangeEnd = n;
    } else {
        const QSignalBlocker a(ui->rangeStartEdit), b(ui->rangeEndEdit);
        ui->rangeStartEdit->clear();
        ui->rangeEndEdit->clear();
        m_rangeStart = m_rangeEnd = 0;
    }
    ui->navTreeWidget->clear();
    UpdateStatistics();
}

void PASubWindow::onRangeEditApply()
{
    m_rangeTimer.stop();
    if (!ui->enableRangeCheckBox->isChecked())
        return;
    bool a = false, b = false;
    const qint64 start = ui->rangeStartEdit->text().toLongLong(&a);
    const qint64 end = ui->rangeEndEdit->text().toLongLong(&b);
    if (!a || !b || end < start || (start == m_rangeStart && end == m_rangeEnd))
        return;
    m_rangeStart = start;
    m_rangeEnd = end;
    UpdateStatistics();
}

// ---- tables: which are shown, the current one, hints ---------------------------------------------

void PASubWindow::onTableView_Show(int mode)
{
    switch (mode) {
    case 0:
        ui->tableView->show();
        ui->tableView_2->setVisible(!singleTable());
        break;
    case 1:
        ui->tableView->show();
        ui->tableView_2->hide();
        onTableCurrentChanged(0);
        break;
    case 2:
        if (singleTable())
            break;
        ui->tableView->hide();
        ui->tableView_2->show();
        onTableCurrentChanged(1);
        break;
    default:
        break;
    }
}

void PASubWindow::onTableCurrentChanged(int table)
{
    if (m_suppressCurrentChange || model(0)->LockedRowCount() == 0)
        return;
    if (singleTable())
        table = 0;
    const bool changed = table != currentTable();
    if (changed) {
        // The table left keeps its search text and its trees' state.
        TableViewState &left = m_tableState[currentTable() & 1];
        left.searchText = ui->searchEdit->text();
        left.searchField = ui->searchField->currentIndex();
        saveTreeState(ui->navTreeWidget, left.navExpanded, left.navSelected);
        saveTreeState(ui->statTreeWidget, left.statExpanded, left.statSelected);
    }
    m_session->setCurrentTable(table);
    // The current table's header stands out.
    tableViewOf(table)->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView { font-weight:bold; color:rgb(0, 0, 220);}"));
    if (!singleTable())
        tableViewOf(1 - table)->horizontalHeader()->setStyleSheet(QString());
    showDetail();
    if (changed) {
        proxy(1 - table)->PauseFilter();
        ResetFilterSettings();
        emit sig_FilterUpdate2UI();
        ui->navTreeWidget->clear();
        ui->statTreeWidget->clear();
        UpdateStatistics();
        fillSearchFields();
        // The table taken up gets back its search text and its trees' state.
        const TableViewState &taken = m_tableState[table & 1];
        {
            const QSignalBlocker a(ui->searchEdit), b(ui->searchField);
            ui->searchEdit->setText(taken.searchText);
            ui->searchField->setCurrentIndex(qBound(0, taken.searchField, qMax(0, ui->searchField->count() - 1)));
        }
        m_toolbar->setSearchText(taken.searchText, qMax(0, taken.searchField));
        restoreTreeState(ui->navTreeWidget, taken.navExpanded, taken.navSelected);
        restoreTreeState(ui->statTreeWidget, taken.statExpanded, taken.statSelected);
        // The counts and the record bar are the table's taken up.
        UpdateStatusBar();
    }
}

void PASubWindow::saveTreeState(QTreeWidget *tree, QVector<bool> &expanded, int &selected)
{
    expanded.clear();
    selected = -1;
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i) {
        expanded << (*it)->isExpanded();
        if ((*it)->isSelected())
            selected = i;
    }
}

void PASubWindow::restoreTreeState(QTreeWidget *tree, const QVector<bool> &expanded, int selected)
{
    const QSignalBlocker block(tree);
    int i = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++i) {
        if (i < expanded.size())
            (*it)->setExpanded(expanded[i]);
        (*it)->setSelected(i == selected);
    }
}

void PASubWindow::TableViewDBClicked_Proc(const QModelIndex &index, int table)
{
    if (!index.isValid())
        return;
    const int t = singleTable() ? 0 : table;
    // The record's time centres the waveform pane.
    const qint64 display = recordView(table)->displayRowOf(index);
    const qint32 source = display < 0 ? -1 : proxy(t)->SourceRowOf(qint32(display));
    if (source < 0 || source >= model(t)->LockedRowCount())
        return;
    const qint64 time = model(t)->RowTime(source);
    if (time != PANoTime && time >= 0)
        m_wave->onSetCenterTimeStamp(quint64(time));
    setFollow(false);
    if (singleTable())
        return;
    // The other table: the record of that time (or the last one before it).
    const int other = 1 - t;
    if (model(other)->LockedRowCount() == 0)
        return;
    const qint64 found = model(other)->FindRowByTime(time);
    if (found < 0)
        return;
    const qint32 view = proxy(other)->ViewRowOf(qint32(found));
    if (view < 0)
        return;
    m_suppressCurrentChange = true;
    recordView(other)->setCurrentRow(view);
    m_suppressCurrentChange = false;
}

void PASubWindow::setHintsEnabled(bool on)
{
    m_hintsOff = !on;
    if (!on) {
        m_hintTimer.stop();
        QToolTip::hideText();
    }
}

void PASubWindow::on_tableView_entered(const QModelIndex &index)
{
    if (!isActiveWindow() || m_hintsOff)
        return;
    if (!m_hovered.isValid() || index.row() != m_hovered.row()) {
        m_hintTimer.start();
        QToolTip::hideText();
    }
    m_hovered = index;
}

QString PASubWindow::hoverHint(const QModelIndex &index) const
{
    PAFilterModel *filtered = proxy(0);
    // An index of the view (its window) or of the filtered rows.
    const qint64 row = index.model() == filtered || index.model() == m_windows[0] ? ui->tableView->displayRowOf(index) : -1;
    if (m_hintsOff || row <= 0 || row >= filtered->rowCount())
        return QString();
    const QString title = filtered->headerData(index.column(), Qt::Horizontal).toString();
    if (title != QLatin1String("Data") && title != QLatin1String("Data(h)"))
        return QString();
    const int marked = FirstMarkedColumn(ctx(), 0);
    const QModelIndex detailIndex = filtered->index(int(row), marked >= 0 ? marked : index.column());
    return PAHintText(detailIndex.data(PARoleDetail).toString());
}

void PASubWindow::on_TableViewHintTimer()
{
    m_hintTimer.stop();
    if (!isActiveWindow())
        return;
    const QString text = hoverHint(m_hovered);
    if (text.isEmpty())
        return;
    QToolTip::setFont(QFont(QStringLiteral("Courier"), 10));
    QToolTip::showText(QCursor::pos(), text, ui->tableView);
}

void PASubWindow::doCopyAction()
{
    const int table = moduleTable();
    if (!model(table) || model(table)->LockedRowCount() == 0)
        return;
    QTableView *view = table == 0 ? ui->tableView : ui->tableView_2;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid())
        return;
    QString text;
    for (int c = 0; c < ColumnCount(ctx(), table); ++c)
        text += view->model()->index(current.row(), c).data().toString() + QStringLiteral(", ");
    QGuiApplication::clipboard()->setText(text);
}

void PASubWindow::on_NavSaveBtnClicked()
{
    // The first save of the page proposes a name made from the page's in the
    // folder every file dialog proposes; later ones the last name chosen.
    const QString start = m_navigatorFileName.isEmpty()
                              ? proposedReportStem()
                                    + QStringLiteral("_Navigator.csv")
                              : m_navigatorFileName;
    const QString name = QFileDialog::getSaveFileName(this, tr("Save CSV file"), start,
                                                      tr("Comma Seperated Values (*.csv)"));
    if (name.isEmpty())
        return;
    // The statistics list of the result windows is read again after the save.
    m_statRowsCount = -1;
    m_navigatorFileName = name;
    SaveNavigator(name);
}
