#pragma once
// The filter proxy of a record table: its rows are the records the module's
// row predicate accepts. A background worker (cHideItems) walks the row store,
// asks the predicate and keeps copies of the accepted records.
//
// The proxy's row mapping is the worker's ascending list of accepted rows (or
// the identity while it passes every row through): mapping a row costs one
// lookup or one binary search, and new rows are announced as appended rows,
// so a table of 10^8 records costs no per-row work in the GUI thread (a
// sorting proxy rebuilds a mapping vector of every row on each change).

#include "pa/framework/PAFlatRowProxy.h"
#include "pa/framework/PAReportRecord.h"

#include <QMutex>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class PAFilterModel;

// Lists of a dropped filter being freed on a pool thread: a new pass waits
// until they are gone, so two filters' copies never take memory at once.
struct PARetiringLists {
    QMutex lock;
    QWaitCondition done;
    int pending = 0;   // guarded by lock
    void begin();
    void end();
    void waitUntilNone();
};

// The state a row-hiding pass shares with its proxy. The proxy keeps it after
// the worker object has deleted itself, so waiting for the pass to end never
// touches a deleted worker.
struct cHideItemsState {
    std::atomic<bool> run{true};
    std::atomic<bool> busy{true};            // from construction until the pass has ended
    std::atomic<bool> stopRequested{false};  // honoured even before the pass begins
    std::atomic<qint32> reportedRow{0};
    std::atomic<qint32> nextRow{0};
    std::atomic<qint32> accepted{0};
    std::atomic<bool> updatePending{false};
    std::atomic<bool> pauseRequest{false};
    QWaitCondition wake;
    QMutex wakeLock;
    bool wakePending = false;                // guarded by wakeLock

    // Asks the pass to end (run false and a wake, under the wake lock).
    void requestStop();
    void wakeUp();
    // The worker's last step (busy false and a wake, under the wake lock);
    // waitIdle blocks until it has happened.
    void markIdle();
    void waitIdle();
};

class cHideItems : public QObject {
    Q_OBJECT
public:
    cHideItems(PAFilterModel *proxy, std::shared_ptr<cHideItemsState> state);

    PAFilterModel *proxy;
    std::shared_ptr<cHideItemsState> state;

signals:
    void finished();
    void sig_UpdateHideItems(int, int);

public slots:
    void process();
};

class PAFilterModel : public PAFlatRowProxy {
    Q_OBJECT
public:
    explicit PAFilterModel(QObject *parent = nullptr);
    ~PAFilterModel() override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setSourceModel(QAbstractItemModel *model) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;

    // Whether a source row is shown: true in pass-through, otherwise its
    // accept flag (false while the worker has not examined it).
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent = QModelIndex()) const;
    // Brings the shown rows up to the accepted rows the source model has
    // announced (appended rows are announced as inserted; fewer rows are a
    // layout change that keeps the selection on the records it names).
    void invalidate();
    void invalidateFilter() { invalidate(); }
    // Kept for callers of the former sorting base: new rows are always
    // taken as they are announced.
    void setDynamicSortFilter(bool) {}

    void SetSourceStore(PARowStore *store);
    void SetColumns(const QStringList &titles);
    void StartFilter();
    void StopFilter();
    void EndWorker();

    qint32 ViewRowOf(qint32 sourceRow) const;
    qint32 SourceRowOf(qint32 proxyRow) const;
    qint32 SourceRowOfIndex(const QModelIndex &index) const;
    // Row p of the filtered copy (callers keep p below AcceptedRows()).
    const PAReportRecord *CopyRow(qint32 proxyRow) const;
    qint64 FindInCopy(const PAReportRecord &key, qint64 start) const;
    bool IsFiltering() const { return m_worker != nullptr; }
    bool IsPassThrough() const { return m_passThrough.load(); }
    bool TakeProgress(qint32 &reported, qint32 &examined);
    // Also read by the search thread: the worker member is loaded atomically.
    qint32 ExaminedRows() const
    {
        const auto w = std::atomic_load(&m_worker);
        return w ? w->nextRow.load() : 0;
    }
    qint32 AcceptedRows() const
    {
        const auto w = std::atomic_load(&m_worker);
        return w ? w->accepted.load() : 0;
    }
    void PauseFilter();
    // Accept flag of a source row (false when not examined); read under the list lock.
    bool AcceptFlag(qint32 sourceRow) const;

    PARowStore *SourceStore() const { return m_source; }
    PARowStore *FilteredCopy() const { return m_copy.get(); }
    QMutex *ListLock() const { return m_listLock.get(); }

    qint32 focusRow = 0;

signals:
    void sig_Finished();

public slots:
    bool UpdateRecordSize();

protected:
    int shownRows() const override { return m_shown; }

private:
    friend class cHideItems;
    static void waitForWorker(cHideItemsState &worker);
    // Ends the stopped worker's thread and deletes it (GUI thread).
    void joinWorkerThread();
    // The number of rows the mapping shows now: the source model's rows in
    // pass-through, else the accepted rows below them.
    int targetRows() const;
    // Source rows of the proxy's persistent indexes, under the mapping shown.
    QVector<int> persistentSourceRows() const;
    // Moves the persistent indexes to the rows their records have under the
    // new mapping (or makes them invalid when the record is not shown).
    void remapPersistent(const QVector<int> &sourceRows);
    // A mapping change announced as a layout change.
    void changeLayout(const std::function<void()> &change);
    // Empties the accept flags, the accepted rows and the filtered copy (under
    // the list lock); their memory is freed in the background.
    void retireFilterLists();
    void onSourceRowsInserted(const QModelIndex &parent, int first, int last);
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    PARowStore *m_source = nullptr;
    std::unique_ptr<PARowStore> m_copy;
    std::unique_ptr<QMutex> m_listLock;
    // Held by the worker while a batch builds copies past the copy's count
    // (outside the list lock) and commits them; SetSourceStore takes it
    // before it replaces the copy.
    QMutex m_batchLock;
    std::shared_ptr<PARetiringLists> m_retiring = std::make_shared<PARetiringLists>();
    mutable QMutex m_titleLock;
    std::atomic<bool> m_passThrough{true};
    QVector<bool> m_acceptFlags;
    QVector<qint32> m_acceptedRows;
    // Written only by the GUI thread, always with std::atomic_store / atomic_exchange.
    std::shared_ptr<cHideItemsState> m_worker;
    // The worker's thread, owned here: joined when the worker stops, so that
    // none outlives its pass (nor the program).
    QThread *m_workerThread = nullptr;
    bool m_stoppedMarker = false;
    int m_columnCount = 0;
    QStringList m_titles;
    // What the views were told (GUI thread): the rows shown and whether they
    // map one to one (pass-through) or through the accepted rows.
    int m_shown = 0;
    bool m_shownPass = true;
    QVector<int> m_layoutRows;   // between the source's layout-change signals
};
