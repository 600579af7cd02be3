#include "ethernet/report/EthernetReportTableModel.h"

#include "ethernet/report/EthReportFormat.h"

#include <QHash>

#include <algorithm>

// ---- cells ------------------------------------------------------------------------

EthRptCell EthRptCell::fromText(const QString &text)
{
    return EthRptCell(text, text);
}

EthRptCell EthRptCell::fromInteger(qint64 value)
{
    return EthRptCell(QString::number(value), QVariant(value));
}

EthRptCell EthRptCell::fromDuration(quint64 ps)
{
    return EthRptCell(formatDuration(ps), QVariant(qint64(ps)));
}

EthRptCell EthRptCell::fromOptionalDuration(bool valid, quint64 ps)
{
    return valid ? fromDuration(ps) : EthRptCell(QString(), QVariant(qint64(-1)));
}

EthRptCell EthRptCell::fromRow(qint64 row)
{
    return row <= 0 ? EthRptCell(QString(), QVariant(qint64(-1))) : EthRptCell(QString::number(row), QVariant(row));
}

EthRptCell EthRptCell::fromSeconds(quint64 ps)
{
    return EthRptCell(formatSeconds(ps), QVariant(quint64(ps)));
}

// ---- model ------------------------------------------------------------------------

EthernetReportTableModel::EthernetReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void EthernetReportTableModel::addColumn(const QString &header, CellFunction cell, bool rightAligned)
{
    m_columns.append(Column{header, std::move(cell), rightAligned});
}

int EthernetReportTableModel::reportRowOf(int row) const
{
    return m_reportRow ? m_reportRow(row) : 0;
}

void EthernetReportTableModel::resetModel()
{
    beginResetModel();
    endResetModel();
}

int EthernetReportTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_rowCount)
        return 0;
    return m_rowCount();
}

int EthernetReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

QModelIndex EthernetReportTableModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || column >= m_columns.size())
        return QModelIndex();
    return createIndex(row, column);
}

QVariant EthernetReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.column() >= m_columns.size()
        || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const Column &c = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return c.cellFunction ? c.cellFunction(row).text : QString();
    case Qt::TextAlignmentRole:
        return c.rightAligned ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    case Qt::BackgroundRole:
        if (m_background) {
            const QColor color = m_background(row);
            return color.isValid() ? QVariant(color) : QVariant();
        }
        if (m_issue && m_issue(row))
            return QColor(255, 220, 220);
        return QVariant();
    case Qt::ForegroundRole:
        if (m_foreground) {
            const QColor color = m_foreground(row);
            return color.isValid() ? QVariant(color) : QVariant();
        }
        return QVariant();
    case Qt::UserRole: {
        if (!c.cellFunction)
            return QString();
        const EthRptCell cell = c.cellFunction(row);
        return cell.sortValue.isValid() ? cell.sortValue : QVariant(cell.text);
    }
    case Qt::UserRole + 1:
        return bool(m_issue && m_issue(row));
    default:
        return QVariant();
    }
}

QVariant EthernetReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- proxy ------------------------------------------------------------------------

EthernetReportFilterProxy::EthernetReportFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(Qt::UserRole);
    setDynamicSortFilter(false);
    // The keys of the old contents must not be used once the source changes:
    // the generation moves before the base class re-sorts on a reset.
    connect(this, &QSortFilterProxyModel::sourceModelChanged, this, [this]() {
        disconnect(m_resetConnection);
        sourceChanging();
        if (sourceModel())
            m_resetConnection = connect(sourceModel(), &QAbstractItemModel::modelAboutToBeReset, this,
                                        [this]() { sourceChanging(); });
    });
}

void EthernetReportFilterProxy::sourceChanging()
{
    ++m_generation;
    m_numberKeys.clear();
    m_numberKeys.shrink_to_fit();
    m_textKeys.clear();
    m_textKeys.shrink_to_fit();
    m_ranks.clear();
    m_ranks.shrink_to_fit();
    m_keyColumn = -1;
}

// A changed filter rebuilds the row list in one layout change: the base
// class's incremental filter change tells the views about every run of
// hidden rows, which on a million rows costs the views far more than the
// filter itself.
void EthernetReportFilterProxy::setFilter(const QString &text, bool issuesOnly)
{
    m_filterText = text;
    m_issuesOnly = issuesOnly;
    invalidate();
}

void EthernetReportFilterProxy::setRowPredicate(std::function<bool(int)> predicate)
{
    m_rowPredicate = std::move(predicate);
    invalidate();
}

bool EthernetReportFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!source)
        return true;
    if (m_rowPredicate && !m_rowPredicate(sourceRow))
        return false;
    if (m_issuesOnly && !source->data(source->index(sourceRow, 0, sourceParent), Qt::UserRole + 1).toBool())
        return false;
    if (m_filterText.isEmpty())
        return true;
    const int columns = source->columnCount(sourceParent);
    for (int c = 0; c < columns; ++c) {
        if (source->data(source->index(sourceRow, c, sourceParent), Qt::DisplayRole)
                .toString()
                .contains(m_filterText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void EthernetReportFilterProxy::sort(int column, Qt::SortOrder order)
{
    if (column >= 0)
        buildKeys(column);
    QSortFilterProxyModel::sort(column, order);
}

void EthernetReportFilterProxy::buildKeys(int column) const
{
    if (m_keyColumn == column && m_keyGeneration == m_generation)
        return;
    const QAbstractItemModel *source = sourceModel();
    m_numberKeys.clear();
    m_textKeys.clear();
    m_ranks.clear();
    m_keyKind = KeyKind::None;
    m_keyColumn = column;
    m_keyGeneration = m_generation;
    ++m_keyBuilds;
    if (!source)
        return;
    const int n = source->rowCount();
    std::vector<QVariant> values;
    values.reserve(size_t(n));
    bool numeric = true;
    for (int r = 0; r < n; ++r) {
        values.push_back(source->data(source->index(r, column), sortRole()));
        switch (values.back().userType()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            break;
        default:
            numeric = false;
            break;
        }
    }
    if (numeric) {
        m_keyKind = KeyKind::Number;
        m_numberKeys.resize(size_t(n));
        for (int r = 0; r < n; ++r) {
            const QVariant &v = values[size_t(r)];
            switch (v.userType()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
                m_numberKeys[size_t(r)] = (long double)v.toLongLong();
                break;
            case QMetaType::ULongLong:
            case QMetaType::UInt:
                m_numberKeys[size_t(r)] = (long double)v.toULongLong();
                break;
            default:
                m_numberKeys[size_t(r)] = (long double)v.toDouble();
                break;
            }
        }
    } else {
        m_keyKind = KeyKind::Text;
        m_textKeys.resize(size_t(n));
        for (int r = 0; r < n; ++r)
            m_textKeys[size_t(r)] = values[size_t(r)].toString();
    }
    values.clear();
    values.shrink_to_fit();
    if (m_keyKind != KeyKind::Text)
        return;
    // Texts repeat (a protocol name, the same Info line): each distinct text
    // is sorted once, and each row gets the rank of its text, so that a
    // comparison during the sort is one integer comparison.
    QHash<QString, int> distinct;
    std::vector<int> idOfRow(static_cast<size_t>(n));
    std::vector<QString> texts;
    for (int r = 0; r < n; ++r) {
        auto it = distinct.find(m_textKeys[size_t(r)]);
        if (it == distinct.end()) {
            it = distinct.insert(m_textKeys[size_t(r)], int(texts.size()));
            texts.push_back(m_textKeys[size_t(r)]);
        }
        idOfRow[size_t(r)] = it.value();
    }
    m_textKeys.clear();
    m_textKeys.shrink_to_fit();
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    const bool localeAware = isSortLocaleAware();
    const Qt::CaseSensitivity cs = sortCaseSensitivity();
    const auto less = [&](int a, int b) {
        return localeAware ? QString::localeAwareCompare(texts[size_t(a)], texts[size_t(b)]) < 0
                           : QString::compare(texts[size_t(a)], texts[size_t(b)], cs) < 0;
    };
    std::sort(order.begin(), order.end(), less);
    std::vector<int> rankOfId(texts.size(), 0);
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && less(order[i - 1], order[i]))
            ++rank;
        rankOfId[size_t(order[i])] = rank;
    }
    m_ranks.resize(size_t(n));
    for (int r = 0; r < n; ++r)
        m_ranks[size_t(r)] = rankOfId[size_t(idOfRow[size_t(r)])];
}

bool EthernetReportFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const int column = left.column();
    buildKeys(column);
    const size_t l = size_t(left.row());
    const size_t r = size_t(right.row());
    if (m_keyKind == KeyKind::Number && l < m_numberKeys.size() && r < m_numberKeys.size())
        return m_numberKeys[l] < m_numberKeys[r];
    if (m_keyKind == KeyKind::Text && l < m_ranks.size() && r < m_ranks.size())
        return m_ranks[l] < m_ranks[r];
    return QSortFilterProxyModel::lessThan(left, right);
}
