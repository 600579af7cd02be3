#pragma once
// The filter proxy of a record table: its rows are the records the module's
// row predicate accepts. A background worker (cHideItems) walks the row store,
// asks the predicate and lists the accepted rows; they are read where they lie
// in the store (nothing is copied).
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
#include <limits>
#include <memory>
#include <vector>

class PAFilterModel;
class PARowMatcher;

// Index chunks of lists a filter no longer shows, kept for the lists of the
// passes that follow: a pass then writes into memory that is mapped already
// (a fresh list of 10^8 rows costs more page faults and page clearing than
// judging its rows). Every chunk is in a list or here, so together they
// never take more than the largest list did. The caller serialises the use
// (the filter proxy's list lock).
class PAIndexChunkPool {
public:
    PAIndexChunkPool() = default;
    ~PAIndexChunkPool();
    PAIndexChunkPool(const PAIndexChunkPool &) = delete;
    PAIndexChunkPool &operator=(const PAIndexChunkPool &) = delete;

    // A kept chunk (the one given last), null when none is kept.
    qint32 *Take();
    void Give(qint32 *chunk);
    qint64 Count() const { return qint64(m_chunks.size()); }

private:
    std::vector<qint32 *> m_chunks;
};

// The rows a filter shows: row p is the source store's row that the p-th
// accepted index names. The indexes climb and live in chunks that never move,
// so a reader on another thread reads below Count() without a lock while the
// worker appends (the writer is the filter's worker alone). A row the source
// no longer holds (its store was emptied) reads as an empty record.
class PAFilteredRows final : public PARowSource {
public:
    explicit PAFilteredRows(const PARowStore *source = nullptr);
    ~PAFilteredRows() override;
    PAFilteredRows(const PAFilteredRows &) = delete;
    PAFilteredRows &operator=(const PAFilteredRows &) = delete;

    qint64 Count() const override { return m_count.load(std::memory_order_acquire); }
    const PAReportRecord *At(quint64 p) const override;
    // The source row of row p (-1 outside the rows).
    qint32 SourceRow(qint64 p) const
    {
        return p >= 0 && p < Count() ? m_chunks[p >> ChunkShift][p & (ChunkRows - 1)] : -1;
    }
    // Appends n source rows (climbing, above the last one) and counts them.
    void Append(const qint32 *rows, qint64 n);
    // Appends the source rows first + k (k < n, above the last one) whose
    // verdicts[k] is not 0 and counts them; answers how many.
    qint64 AppendShown(qint32 first, const quint8 *verdicts, qint64 n);
    // The first row whose source row is at least (above) `sourceRow`.
    qint64 LowerBound(qint32 sourceRow) const;
    qint64 UpperBound(qint32 sourceRow) const;
    const PARowStore *Source() const { return m_source; }
    // Gives the indexes (and their memory) to `other`, which must have no readers.
    void MoveTo(PAFilteredRows &other);
    // New chunks come from `pool` while it keeps any (null: always new memory).
    void SetChunkPool(PAIndexChunkPool *pool) { m_pool = pool; }
    // Empties the rows; their chunks go to the pool (freed without one). No
    // reader may hold a row read before.
    void ReleaseChunks();

    // The search over the rows, as the store's: row p from `start` that
    // matches, -1 when none (stops at the search limit and the stop flag).
    qint64 IndexOf(PARowMatcher &matcher, qint64 start);
    qint64 IndexOf(const PAReportRecord &key, qint64 start);
    void setStopFlag(const std::atomic<bool> *flag) { m_stop = flag; }
    void setSearchLimit(qint64 limit) { m_searchLimit = limit; }
    void SetLock(QMutex *lock) { m_lock = lock; }
    QMutex *Lock() const { return m_lock; }
    void SetMatchContext(PAModuleCtx *ctx) { m_matchCtx.store(ctx); }

private:
    static constexpr int ChunkShift = 20;
    static constexpr qint64 ChunkRows = qint64(1) << ChunkShift;
    static constexpr int ChunkSlots = 2048;   // 2^31 rows
    void freeChunks();
    // The chunk that holds place `at` (made or taken from the pool when missing).
    qint32 *chunkFor(qint64 at);

    const PARowStore *m_source;
    PAIndexChunkPool *m_pool = nullptr;
    qint32 *m_chunks[ChunkSlots] = {};
    std::atomic<qint64> m_count{0};
    const std::atomic<bool> *m_stop = nullptr;
    qint64 m_searchLimit = std::numeric_limits<qint64>::max();
    QMutex *m_lock = nullptr;
    std::atomic<PAModuleCtx *> m_matchCtx{nullptr};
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
    // Row p of the rows shown (null outside them).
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
    // Whether a source row is among the accepted rows (false when not
    // examined); read under the list lock.
    bool AcceptFlag(qint32 sourceRow) const;

    PARowStore *SourceStore() const { return m_source; }
    // The rows the filter shows (read in the source store).
    PAFilteredRows *FilteredRows() const { return m_rows.get(); }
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
    // Empties the accepted rows (under the list lock); their chunks are kept
    // for the next pass.
    void retireFilterLists();
    void onSourceRowsInserted(const QModelIndex &parent, int first, int last);
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);

    PARowStore *m_source = nullptr;
    // The chunks of accepted rows no longer shown (under the list lock).
    PAIndexChunkPool m_spareChunks;
    // The accepted rows, in the order of the source (the proxy's mapping).
    std::unique_ptr<PAFilteredRows> m_rows;
    std::unique_ptr<QMutex> m_listLock;
    // Held by the worker while a batch is judged and its rows appended;
    // SetSourceStore takes it before it replaces the accepted rows.
    QMutex m_batchLock;
    mutable QMutex m_titleLock;
    std::atomic<bool> m_passThrough{true};
    // The source rows the worker has examined (below it, a row is shown when
    // it is among the accepted rows); under the list lock.
    qint32 m_examinedRows = 0;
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
