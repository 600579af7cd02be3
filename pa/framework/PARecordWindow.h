#pragma once
// A bounded window over the rows of a record table. A table view of 10^8 rows
// pays per row: its header keeps one section per row and recomputes their
// positions after every insertion. The view therefore shows this model, which
// holds at most Capacity() rows, the display rows [FirstRow(), FirstRow() +
// rowCount()) of its source (the filter proxy, or any flat table model); the
// page scrolls over all display rows with a scroll bar of its own and moves
// the window along.
//
// Moving the window is a layout change: the view's persistent indexes (its
// current index and selection) follow their rows while they stay inside and
// become invalid when they leave. The record the user chose is kept as a
// record number (a row of the filter proxy's source), so it survives window
// moves, filter changes and filter passes that have not reached it yet.
//
// Display rows and record numbers are 64-bit here; the scroll bar's int
// range is reached by scaling (BarValueOf / TopOfBarValue).

#include "pa/framework/PAFlatRowProxy.h"

#include <QPersistentModelIndex>
#include <QVector>

class PAFilterModel;

class PARecordWindow : public PAFlatRowProxy {
    Q_OBJECT
public:
    static constexpr int kDefaultCapacity = 4096;

    explicit PARecordWindow(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    // Row headers number the display rows from 1.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // At least 64 rows; a smaller window than the rows shown is of no use.
    void SetCapacity(int rows);
    int Capacity() const { return m_capacity; }
    // Rows on each side of the visible part the window keeps where the rows allow.
    int Margin() const { return m_capacity / 4; }

    qint64 TotalRows() const { return m_total; }
    qint64 FirstRow() const { return m_first; }
    // The display row of an index of this model or of the source (-1 for others).
    qint64 DisplayRowOf(const QModelIndex &index) const;
    // The window row of a display row (-1 outside the window).
    int WindowRowOf(qint64 displayRow) const;
    QModelIndex IndexOfDisplayRow(qint64 displayRow, int column = 0) const;

    // Record numbers: the filter proxy's source rows (the display rows
    // themselves over any other source). -1 when not shown / not a record.
    qint64 RecordOf(qint64 displayRow) const;
    qint64 DisplayRowOfRecord(qint64 record) const;

    // The record the user chose (-1: none). Kept across window moves and
    // source layout changes; a source reset forgets it.
    void SetCurrentRecord(qint64 record);
    qint64 CurrentRecord() const { return m_currentRecord; }
    // The display row of the current record (-1 while it is not shown).
    qint64 CurrentDisplayRow() const { return DisplayRowOfRecord(m_currentRecord); }

    // Moves the window to start at `first` (kept inside the rows); true when it moved.
    bool MoveTo(qint64 first);
    // Where a window must start to hold the rows [top, top + pageRows) with
    // the margin on both sides where the rows allow (centred on them).
    static qint64 StartFor(qint64 top, int pageRows, qint64 total, int capacity);
    // Whether the rows [top, top + pageRows) lack the margin (or lie outside).
    bool NeedsMove(qint64 top, int pageRows) const;
    // Moves the window when NeedsMove says so; true when it moved.
    bool Cover(qint64 top, int pageRows);

    // The scroll bar over every display row: its maximum for a largest top
    // row of maxTop, and the two directions of the mapping (identity while
    // maxTop fits kBarLimit, scaled beyond).
    static constexpr int kBarLimit = 1 << 30;
    static int BarMaximum(qint64 maxTop);
    static int BarValueOf(qint64 top, qint64 maxTop);
    static qint64 TopOfBarValue(int value, qint64 maxTop);

signals:
    // The source's row count changed (rows arrived, a filter changed them).
    void totalChanged(qint64 total);
    // The window now starts at another display row.
    void windowMoved(qint64 first);
    // The current record is shown again at `displayRow` after the source
    // changed the rows it shows (filter applied or cleared, or a filter pass
    // reached it): the view selects it and brings it into sight.
    void currentRecordShown(qint64 displayRow);

protected:
    int shownRows() const override { return m_rows; }

private:
    PAFilterModel *filterSource() const;
    int windowRowsFor(qint64 first) const;
    // Persistent indexes as display rows, and back after a change.
    QVector<qint64> persistentDisplayRows() const;
    void remapPersistent(const QVector<qint64> &displayRows);
    void onSourceRowsInserted(const QModelIndex &parent, int first, int last);
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onSourceLayoutAboutToBeChanged();
    void onSourceLayoutChanged();
    void onSourceReset();
    // After the source showed other rows: a current record that became
    // visible is centred and announced.
    void seekCurrentRecord();

    int m_capacity = kDefaultCapacity;
    qint64 m_total = 0;
    qint64 m_first = 0;
    int m_rows = 0;
    qint64 m_currentRecord = -1;
    bool m_seekingCurrent = false;
    // Between the source's layout-change signals: the persistent indexes'
    // records (or display rows when the source has no records).
    QVector<qint64> m_layoutRecords;
};
