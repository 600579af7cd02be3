#pragma once
// The tables of the Ethernet report hold no rows: a table is a list of
// columns, each a header and a function from table row to cell, plus a
// row-count function and optional per-row functions (issue, colours, the
// report row to jump to). The dialog fills them with functions over its
// current analysis result; a new result only needs a model reset.
//
// A cell is its text and a separate value to sort by (Qt::UserRole). The
// proxy adds the "Issues only" switch, a free-text search over all columns
// and a row predicate (the packet display filter). It filters and sorts only
// when asked or invalidated. Sorting reads each row's sort value once per
// column and result into a key table (numbers as they are; texts as the rank
// of each distinct text, sorted once) and compares keys: never a cell
// function per comparison.
//
// Roles: Qt::UserRole the sort value, Qt::UserRole + 1 the row's issue flag.
//
// Threads: GUI thread only.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

struct EthRptCell {
    QString text;         // shown (display and tooltip)
    QVariant sortValue;   // sorted by; the text when invalid

    EthRptCell() = default;
    EthRptCell(const QString &t, const QVariant &v) : text(t), sortValue(v) {}

    static EthRptCell fromText(const QString &text);
    static EthRptCell fromInteger(qint64 value);
    static EthRptCell fromDuration(quint64 ps);
    // Empty with sort value -1 without the flag.
    static EthRptCell fromOptionalDuration(bool valid, quint64 ps);
    // 0 or less: empty, sorting as -1.
    static EthRptCell fromRow(qint64 row);
    static EthRptCell fromSeconds(quint64 ps);
};

class EthernetReportTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using CellFunction = std::function<EthRptCell(int row)>;
    struct Column {
        QString header;
        CellFunction cellFunction;
        bool rightAligned = false;
    };

    explicit EthernetReportTableModel(QObject *parent = nullptr);

    void addColumn(const QString &header, CellFunction cell, bool rightAligned = false);
    void setRowCountFunction(std::function<int()> f) { m_rowCount = std::move(f); }
    void setIssuePredicate(std::function<bool(int)> f) { m_issue = std::move(f); }
    void setReportRowFunction(std::function<int(int)> f) { m_reportRow = std::move(f); }
    void setBackgroundFunction(std::function<QColor(int)> f) { m_background = std::move(f); }
    void setForegroundFunction(std::function<QColor(int)> f) { m_foreground = std::move(f); }

    bool hasIssuePredicate() const { return bool(m_issue); }
    // The report row of a table row; 0 without a report-row function.
    int reportRowOf(int row) const;
    const QList<Column> &columns() const { return m_columns; }
    // Begins and ends a model reset (a new result is shown).
    void resetModel();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Without the row-count check of the base: the proxy asks an index per
    // comparison while it sorts; data() checks the row.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;

private:
    QList<Column> m_columns;
    std::function<int()> m_rowCount;
    std::function<bool(int)> m_issue;
    std::function<int(int)> m_reportRow;
    std::function<QColor(int)> m_background;
    std::function<QColor(int)> m_foreground;
};

class EthernetReportFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit EthernetReportFilterProxy(QObject *parent = nullptr);

    void setFilter(const QString &text, bool issuesOnly);
    void setRowPredicate(std::function<bool(int sourceRow)> predicate);
    QString filterText() const { return m_filterText; }
    bool issuesOnly() const { return m_issuesOnly; }
    bool hasRowPredicate() const { return bool(m_rowPredicate); }

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Sort keys built since construction (for the tests: once per column and result).
    int sortKeyBuilds() const { return m_keyBuilds; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void buildKeys(int column) const;
    void sourceChanging();

    QString m_filterText;
    bool m_issuesOnly = false;
    std::function<bool(int)> m_rowPredicate;

    // The sort keys of one column of the current source contents.
    enum class KeyKind { None, Number, Text };
    mutable KeyKind m_keyKind = KeyKind::None;
    mutable int m_keyColumn = -1;
    mutable quint64 m_keyGeneration = 0;
    mutable std::vector<long double> m_numberKeys;
    mutable std::vector<QString> m_textKeys;
    mutable std::vector<int> m_ranks;   // text keys: per source row, its text's place among the texts
    mutable int m_keyBuilds = 0;
    quint64 m_generation = 1;
    QMetaObject::Connection m_resetConnection;
};
