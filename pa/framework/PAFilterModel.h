#pragma once
// The filter proxy of a record table: its rows are the records the module's
// row predicate accepts. A background worker (cHideItems) walks the row store,
// asks the predicate and keeps copies of the accepted records.

#include "pa/framework/PAReportRecord.h"

#include <QMutex>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class PAFilterModel;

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

class PAFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PAFilterModel(QObject *parent = nullptr);
    ~PAFilterModel() override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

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
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    friend class cHideItems;
    static void waitForWorker(cHideItemsState &worker);

    PARowStore *m_source = nullptr;
    std::unique_ptr<PARowStore> m_copy;
    std::unique_ptr<QMutex> m_listLock;
    mutable QMutex m_titleLock;
    std::atomic<bool> m_passThrough{true};
    QVector<bool> m_acceptFlags;
    QVector<qint32> m_acceptedRows;
    // Written only by the GUI thread, always with std::atomic_store / atomic_exchange.
    std::shared_ptr<cHideItemsState> m_worker;
    bool m_stoppedMarker = false;
    int m_columnCount = 0;
    QStringList m_titles;
};
