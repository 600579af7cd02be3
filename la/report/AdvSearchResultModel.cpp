/*
 * Shows search hits as table rows by forwarding each cell to the report at the hit's row. Hits
 * keep absolute row numbers while the report's model counts from its present first row, so
 * baseRow() is subtracted wherever a row is looked up or numbered. appendHits() removes leading
 * hits that lie before that first row, and a report left without columns clears the list.
 */
#include "la/report/AdvSearchResultModel.h"

#include <QColor>
#include <QReadLocker>

AdvSearchResultModel::AdvSearchResultModel(QObject *parent) : QAbstractTableModel(parent) {}

void AdvSearchResultModel::setSource(QAbstractItemModel *report)
{
    // The old report is let go first, or its layout changes could still clear hits that belong to
    // the new one.
    if (m_report)
        disconnect(m_report, &QAbstractItemModel::layoutChanged, this, &AdvSearchResultModel::onSrcModelLayoutChanged);
    beginResetModel();
    // Hits belong to the report they were found in.
    if (report != m_report)
        m_hits.clear();
    m_report = report;
    m_lock = report ? reportLock(report) : nullptr;
    endResetModel();
    if (report)
        connect(report, &QAbstractItemModel::layoutChanged, this, &AdvSearchResultModel::onSrcModelLayoutChanged);
}

qint64 AdvSearchResultModel::baseRow() const { return m_report ? reportBaseRow(m_report) : 0; }

quint64 AdvSearchResultModel::appendHits(SearchHitList hits)
{
    emit layoutAboutToBeChanged();
    const bool none = hits.isEmpty();
    // Read before the swap below, which leaves the caller's list empty.
    const qint64 lastRow = none ? 0 : hits.last().row;
    if (m_hits.isEmpty())
        m_hits.swap(hits);
    else
        m_hits.append(hits);
    const qint64 base = baseRow();
    int drop = 0;
    // The count stops at the first hit still held, so it relies on ascending rows: with base 100,
    // hits at 90, 99 and 100 give drop = 2.
    while (drop < m_hits.size() && m_hits[drop].row < base)
        ++drop;
    m_hits.removeFirst(drop);
    emit layoutChanged();
    if (none || !m_report)
        return 0;
    // A null m_lock is fine here: QReadLocker then locks nothing.
    QReadLocker l(m_lock);
    return m_report->index(int(lastRow - base), 0).data(Qt::UserRole + 2).toULongLong();
}

void AdvSearchResultModel::clear()
{
    emit layoutAboutToBeChanged();
    m_hits.clear();
    emit layoutChanged();
}

int AdvSearchResultModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_hits.size(); }

int AdvSearchResultModel::columnCount(const QModelIndex &parent) const
{
    return (parent.isValid() || !m_report) ? 0 : m_report->columnCount();
}

QVariant AdvSearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!m_report || !index.isValid() || index.row() >= m_hits.size())
        return QVariant();
    QReadLocker l(m_lock);
    const SEARCH_HIT h = m_hits[index.row()];
    if (index.column() == h.column && role == Qt::BackgroundRole)
        return QColor(Qt::yellow);
    return m_report->index(int(h.row - baseRow()), index.column()).data(role);
}

QVariant AdvSearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_report)
        return QVariant();
    if (orientation == Qt::Horizontal || role != Qt::DisplayRole)
        return m_report->headerData(section, orientation, role);
    if (section < 0 || section >= m_hits.size())
        return QVariant();
    // Counted from the report's present first row: hit row 104 with base 100 shows 5.
    return QString::number(m_hits[section].row - baseRow() + 1);
}

void AdvSearchResultModel::onSrcModelLayoutChanged(const QList<QPersistentModelIndex> &,
                                                   QAbstractItemModel::LayoutChangeHint)
{
    if (m_report && m_report->columnCount() == 0) {
        clear();
        disconnect(m_report, &QAbstractItemModel::layoutChanged, this, &AdvSearchResultModel::onSrcModelLayoutChanged);
    }
}
