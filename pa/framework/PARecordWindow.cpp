/*
 * Presents a slice of a larger source model as a model of its own, translating between three
 * numberings: window rows, display rows and record numbers. Three values define the slice, the
 * total, the first display row and the row count, and they are updated together before views are
 * told that a change is complete. Source signals enter through the onSource handlers, while
 * scrolling enters through Cover, which tests the margin and hands a centred start to MoveTo. A
 * chosen record missing from the shown rows stays pending, and later source insertions retry it.
 */
#include "pa/framework/PARecordWindow.h"

#include "pa/framework/PAFilterModel.h"

#include <algorithm>

PARecordWindow::PARecordWindow(QObject *parent) : PAFlatRowProxy(parent) {}

PAFilterModel *PARecordWindow::filterSource() const { return qobject_cast<PAFilterModel *>(sourceModel()); }

void PARecordWindow::setSourceModel(QAbstractItemModel *model)
{
    // This reset stays open while the source is exchanged; onSourceReset at the end closes it,
    // also when the new model is null.
    beginResetModel();
    replaceSource(model);
    if (model) {
        followSource(connect(model, &QAbstractItemModel::rowsInserted, this, &PARecordWindow::onSourceRowsInserted));
        followSource(connect(model, &QAbstractItemModel::dataChanged, this, &PARecordWindow::onSourceDataChanged));
        followSource(connect(model, &QAbstractItemModel::headerDataChanged, this,
                             [this](Qt::Orientation o, int first, int last) {
                                 // Only horizontal headers are passed on, because the vertical
                                 // ones are numbered by this model and not by the source.
                                 if (o == Qt::Horizontal)
                                     emit headerDataChanged(o, first, last);
                             }));
        followSource(connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                             &PARecordWindow::onSourceLayoutAboutToBeChanged));
        followSource(connect(model, &QAbstractItemModel::layoutChanged, this, &PARecordWindow::onSourceLayoutChanged));
        // Opens the reset that onSourceReset ends on modelReset, so the two connections only work
        // as a pair.
        followSource(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }));
        followSource(connect(model, &QAbstractItemModel::modelReset, this, &PARecordWindow::onSourceReset));
        // Rows removed or moved, column changes: the view starts again.
        restartOnStructureChanges([this] {
            beginResetModel();
            onSourceReset();
        });
    }
    onSourceReset();
}

void PARecordWindow::SetCapacity(int rows)
{
    rows = qMax(64, rows);
    if (rows == m_capacity)
        return;
    beginResetModel();
    m_capacity = rows;
    // A larger capacity can pull the start back so that the window stays full: with 10000 rows and
    // a start of 9000, a capacity of 4096 gives 5904.
    m_first = qBound<qint64>(0, m_first, qMax<qint64>(0, m_total - m_capacity));
    m_rows = windowRowsFor(m_first);
    endResetModel();
}

int PARecordWindow::windowRowsFor(qint64 first) const
{
    // With 10000 rows, a capacity of 4096 and a start of 8000 this gives 2000; a start at or past
    // the end gives 0.
    return int(qBound<qint64>(0, m_total - first, m_capacity));
}

QModelIndex PARecordWindow::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!sourceModel() || !proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= m_rows)
        return QModelIndex();
    const qint64 row = m_first + proxyIndex.row();
    // Display rows are 64-bit but a Qt model index takes an int, so the range is checked before
    // narrowing.
    if (row > INT_MAX)
        return QModelIndex();
    return sourceModel()->index(int(row), proxyIndex.column());
}

QModelIndex PARecordWindow::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    return index(WindowRowOf(sourceIndex.row()), sourceIndex.column());
}

QVariant PARecordWindow::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || section < 0 || section >= m_rows)
            return QVariant();
        // Sections count from 0 within the window, so section 0 of a window starting at display
        // row 5000 reads 5001.
        return qlonglong(m_first + section + 1);
    }
    return sourceModel() ? sourceModel()->headerData(section, orientation, role) : QVariant();
}

qint64 PARecordWindow::DisplayRowOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    if (index.model() == this)
        return index.row() < m_rows ? m_first + index.row() : -1;
    if (sourceModel() && index.model() == sourceModel())
        return index.row();
    return -1;
}

int PARecordWindow::WindowRowOf(qint64 displayRow) const
{
    const qint64 row = displayRow - m_first;
    return displayRow >= 0 && row >= 0 && row < m_rows ? int(row) : -1;
}

QModelIndex PARecordWindow::IndexOfDisplayRow(qint64 displayRow, int column) const
{
    const int row = WindowRowOf(displayRow);
    return row < 0 ? QModelIndex() : index(row, column);
}

qint64 PARecordWindow::RecordOf(qint64 displayRow) const
{
    if (displayRow < 0 || displayRow >= m_total)
        return -1;
    // Through the mapping the filter's views were told of (during its layout
    // changes that is not yet the new one).
    if (PAFilterModel *f = filterSource()) {
        // The cast to int cannot overflow: displayRow is below m_total, which was itself taken
        // from an int rowCount().
        const QModelIndex source = f->mapToSource(f->index(int(displayRow), 0));
        return source.isValid() ? source.row() : -1;
    }
    return displayRow;
}

qint64 PARecordWindow::DisplayRowOfRecord(qint64 record) const
{
    if (record < 0 || record > INT_MAX)
        return -1;
    qint64 row = record;
    if (PAFilterModel *f = filterSource()) {
        QAbstractItemModel *records = f->sourceModel();
        row = records ? f->mapFromSource(records->index(int(record), 0)).row() : -1;
    }
    // The filter may know rows its views were not told of yet.
    return row >= 0 && row < m_total ? row : -1;
}

void PARecordWindow::SetCurrentRecord(qint64 record)
{
    // Every negative number is stored as -1, the one value for no record. A pending seek is
    // dropped too, so that rows arriving later do not pull the window to an earlier choice.
    m_currentRecord = record < 0 ? -1 : record;
    m_seekingCurrent = false;
}

qint64 PARecordWindow::StartFor(qint64 top, int pageRows, qint64 total, int capacity)
{
    if (total <= capacity)
        return 0;
    // Splits the spare rows evenly around the page. For top 10000, 40 page rows, a capacity of
    // 4096 and plenty of rows, the start is 10000 - 2028 = 7972, leaving 2028 rows on either side.
    // That exceeds the margin of 1024, so about a thousand rows can be scrolled before the next
    // move.
    const qint64 first = top - (capacity - qMax(0, pageRows)) / 2;
    return qBound<qint64>(0, first, total - capacity);
}

bool PARecordWindow::NeedsMove(qint64 top, int pageRows) const
{
    const qint64 end = m_first + m_rows;
    const qint64 bottom = top + qMax(0, pageRows);
    // A page taller than the whole table also lands here; MoveTo then finds the same start and
    // count and reports no move.
    if (top < m_first || bottom > end)
        return true;
    const int margin = Margin();
    // A side counts only while the table has more rows beyond it. Without that condition, a window
    // already at the first or last row would keep asking for a move.
    return (m_first > 0 && top - m_first < margin) || (end < m_total && end - bottom < margin);
}

bool PARecordWindow::Cover(qint64 top, int pageRows)
{
    if (!NeedsMove(top, pageRows))
        return false;
    return MoveTo(StartFor(top, pageRows, m_total, m_capacity));
}

bool PARecordWindow::MoveTo(qint64 first)
{
    first = qBound<qint64>(0, first, qMax<qint64>(0, m_total - m_capacity));
    const int rows = windowRowsFor(first);
    if (first == m_first && rows == m_rows)
        return false;
    const QList<QPersistentModelIndex> none;
    // Must come before the persistent indexes are read, since selection models may create further
    // ones in response to this signal.
    emit layoutAboutToBeChanged(none, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from) {
        // Goes from the old window row to the display row and on to the new window row. When the
        // start moves from 0 to 2000, row 2500 becomes 500, while row 100 becomes -1900 and its
        // index turns invalid.
        const qint64 row = m_first + i.row() - first;
        to << (row >= 0 && row < rows ? createIndex(int(row), i.column()) : QModelIndex());
    }
    // The new window has to be in place before layoutChanged, as views query rows and data again
    // on that signal.
    m_first = first;
    m_rows = rows;
    changePersistentIndexList(from, to);
    emit layoutChanged(none, QAbstractItemModel::VerticalSortHint);
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    emit windowMoved(m_first);
    return true;
}

int PARecordWindow::BarMaximum(qint64 maxTop)
{
    return int(qBound<qint64>(0, maxTop, kBarLimit));
}

// The product is formed in 128 bits because top times 2^30 overflows 64 bits once top reaches
// 2^33. With maxTop 2^31, tops 4 and 5 both give bar value 2, and TopOfBarValue(2) returns 4. The
// division is reached only with maxTop above kBarLimit, so never with zero.
int PARecordWindow::BarValueOf(qint64 top, qint64 maxTop)
{
    top = qBound<qint64>(0, top, qMax<qint64>(0, maxTop));
    if (maxTop <= kBarLimit)
        return int(top);
    // Rounded down, so that the top row of a bar value maps back to that value.
    return int(static_cast<__int128>(top) * kBarLimit / maxTop);
}

qint64 PARecordWindow::TopOfBarValue(int value, qint64 maxTop)
{
    if (maxTop <= kBarLimit)
        return qBound<qint64>(0, value, qMax<qint64>(0, maxTop));
    value = qBound(0, value, kBarLimit);
    // Rounded up: the first top row whose bar value is `value`.
    const __int128 scaled = static_cast<__int128>(value) * maxTop;
    return qint64((scaled + kBarLimit - 1) / kBarLimit);
}

// ---- the source's changes ----------------------------------------------------------------------------

void PARecordWindow::onSourceRowsInserted(const QModelIndex &parent, int first, int)
{
    if (parent.isValid())
        return;
    const qint64 oldTotal = m_total;
    // Appended rows start exactly at the old total, which also holds for the first rows of an
    // empty table.
    if (first < oldTotal) {
        // Rows inside the table (not appended): the view starts again.
        beginResetModel();
        m_total = sourceModel()->rowCount();
        m_first = qBound<qint64>(0, m_first, qMax<qint64>(0, m_total - m_capacity));
        m_rows = windowRowsFor(m_first);
        endResetModel();
    } else {
        m_total = sourceModel()->rowCount();
        const int rows = windowRowsFor(m_first);
        // Appended rows reach the view only while the window has room. At start 0, growing from
        // 4000 to 5000 rows inserts window rows 4000 to 4095; after that, appends change just the
        // total.
        if (rows > m_rows) {
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        }
    }
    if (m_total != oldTotal)
        emit totalChanged(m_total);
    // The new rows may include the chosen record that an earlier layout change left unshown.
    if (m_seekingCurrent)
        seekCurrentRecord();
}

void PARecordWindow::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                         const QVector<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || m_rows == 0)
        return;
    // Cuts the changed range down to the window and then shifts it to window rows. With a window
    // over 1000 to 5095, a change of rows 900 to 1010 is forwarded as 0 to 10.
    const qint64 first = qMax<qint64>(topLeft.row(), m_first);
    const qint64 last = qMin<qint64>(bottomRight.row(), m_first + m_rows - 1);
    if (first > last)
        return;
    emit dataChanged(index(int(first - m_first), topLeft.column()), index(int(last - m_first), bottomRight.column()),
                     roles);
}

QVector<qint64> PARecordWindow::persistentDisplayRows() const
{
    // Invalid indexes get a -1 entry instead of being skipped, because remapPersistent matches
    // entries to indexes by position.
    QVector<qint64> rows;
    for (const QModelIndex &i : persistentIndexList())
        rows << (i.isValid() ? m_first + i.row() : -1);
    return rows;
}

void PARecordWindow::onSourceLayoutAboutToBeChanged()
{
    emit layoutAboutToBeChanged();
    // The source's mapping is still the old one: display rows become records.
    m_layoutRecords = persistentDisplayRows();
    for (qint64 &row : m_layoutRecords)
        row = RecordOf(row);
}

void PARecordWindow::remapPersistent(const QVector<qint64> &records)
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (int i = 0; i < from.size(); ++i) {
        // Indexes beyond the saved list count as having no record and become invalid.
        const qint64 record = i < records.size() ? records[i] : -1;
        const int row = WindowRowOf(DisplayRowOfRecord(record));
        to << (row < 0 ? QModelIndex() : createIndex(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
}

void PARecordWindow::onSourceLayoutChanged()
{
    const qint64 oldTotal = m_total, oldFirst = m_first;
    // The total is refreshed first, because CurrentDisplayRow rejects rows at or beyond it.
    m_total = sourceModel() ? sourceModel()->rowCount() : 0;
    // The window goes to the current record when the rows show it, else stays
    // where it was as far as the rows allow.
    const qint64 current = CurrentDisplayRow();
    // Half a capacity before the record puts it mid-window: record row 50000 with capacity 4096
    // starts at 47952, before clamping to the table.
    qint64 first = current >= 0 ? current - m_capacity / 2 : m_first;
    m_first = qBound<qint64>(0, first, qMax<qint64>(0, m_total - m_capacity));
    m_rows = windowRowsFor(m_first);
    // Needs the new m_first and m_rows, since WindowRowOf decides with them which records still
    // have a window row.
    remapPersistent(m_layoutRecords);
    m_layoutRecords.clear();
    emit layoutChanged();
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
    if (m_total != oldTotal)
        emit totalChanged(m_total);
    if (m_first != oldFirst)
        emit windowMoved(m_first);
    if (current >= 0) {
        m_seekingCurrent = false;
        emit currentRecordShown(current);
    } else {
        // Not shown now, but a record is chosen: onSourceRowsInserted keeps looking for it.
        m_seekingCurrent = m_currentRecord >= 0;
    }
}

// Ends a reset that the caller must already have begun. The current record is forgotten because
// its number may mean another row in the new contents.
void PARecordWindow::onSourceReset()
{
    m_total = sourceModel() ? sourceModel()->rowCount() : 0;
    m_first = 0;
    m_rows = windowRowsFor(0);
    m_currentRecord = -1;
    m_seekingCurrent = false;
    endResetModel();
    emit totalChanged(m_total);
    emit windowMoved(0);
}

void PARecordWindow::seekCurrentRecord()
{
    const qint64 current = CurrentDisplayRow();
    if (current < 0)
        return;
    m_seekingCurrent = false;
    // A record well inside the window causes no move, yet it is still announced below so that the
    // view can select it.
    if (WindowRowOf(current) < 0 || NeedsMove(current, 1))
        MoveTo(StartFor(current, 1, m_total, m_capacity));
    emit currentRecordShown(current);
}
