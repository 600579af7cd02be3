#include "pa/framework/PAFilterModel.h"

#include "pa/framework/PADataModel.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

// ---- worker ----------------------------------------------------------------------------------

cHideItems::cHideItems(PAFilterModel *p, std::shared_ptr<cHideItemsState> st) : proxy(p), state(std::move(st)) {}

void cHideItemsState::requestStop()
{
    QMutexLocker lock(&wakeLock);
    stopRequested = true;
    run = false;
    wakePending = true;
    wake.wakeAll();
}

void cHideItemsState::markIdle()
{
    QMutexLocker lock(&wakeLock);
    busy = false;
    wake.wakeAll();
}

void cHideItemsState::waitIdle()
{
    QMutexLocker lock(&wakeLock);
    while (busy.load())
        wake.wait(&wakeLock);
}

void cHideItemsState::wakeUp()
{
    QMutexLocker lock(&wakeLock);
    wakePending = true;
    wake.wakeAll();
}

void cHideItems::process()
{
    cHideItemsState &st = *state;
    st.busy = true;
    if (st.stopRequested.load()) {
        // Stopped before the pass began: the proxy may already be gone.
        st.markIdle();
        emit finished();
        return;
    }
    auto *model = qobject_cast<PADataModel *>(proxy->sourceModel());
    PARowStore *store = proxy->m_source;
    st.reportedRow = 0;
    st.nextRow = 0;
    st.accepted = 0;
    QElapsedTimer mark300, mark1000;
    mark300.start();
    mark1000.start();
    // `run` starts true with the state, so a stop requested at any moment is kept.
    auto storeCount = [&]() -> qint64 {
        if (!store)
            return 0;
        if (model) {
            QMutexLocker lock(model->Mutex());
            return store->Count();
        }
        return store->Count();
    };
    while (st.run.load()) {
        const qint64 count = storeCount();
        if (st.nextRow.load() >= count || st.pauseRequest.load()) {
            emit proxy->sig_Finished();
            st.updatePending = true;
            {
                QMutexLocker lock(&st.wakeLock);
                while (st.run.load() && !st.wakePending)
                    st.wake.wait(&st.wakeLock);
                st.wakePending = false;
            }
            st.updatePending = false;
            st.pauseRequest = false;
            continue;
        }
        const qint32 row = st.nextRow.load();
        bool ok = row == 0;
        if (!ok && model)
            ok = PARowPredicate(model->Context(), row, model->Table()) != 0;
        const PAReportRecord copy = *store->At(quint64(row));
        {
            QMutexLocker lock(proxy->m_listLock.get());
            if (ok) {
                proxy->m_acceptedRows.append(row);
                proxy->m_copy->Append(copy);
            }
            proxy->m_acceptFlags.append(ok);
        }
        st.accepted += ok ? 1 : 0;
        st.nextRow = row + 1;
        if (mark300.elapsed() >= 300) {
            mark300.restart();
            QCoreApplication::processEvents();
        }
        if (mark1000.elapsed() >= 1000) {
            mark1000.restart();
            st.updatePending = true;
        }
    }
    st.updatePending = true;
    st.nextRow = qint32(storeCount());
    st.reportedRow = 0;
    emit proxy->sig_Finished();
    st.markIdle();
    emit finished();
}

// ---- proxy ----------------------------------------------------------------------------------

PAFilterModel::PAFilterModel(QObject *parent) : QSortFilterProxyModel(parent), m_copy(new PARowStore) {}

PAFilterModel::~PAFilterModel()
{
    if (m_worker) {
        auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
        w->requestStop();
        waitForWorker(*w);
    }
}

QVariant PAFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    QMutexLocker lock(&m_titleLock);
    if (section < 0 || section >= m_titles.size() || m_titles.at(section).isEmpty())
        return QVariant();
    return m_titles.at(section);
}

void PAFilterModel::SetSourceStore(PARowStore *store)
{
    if (!m_listLock)
        m_listLock.reset(new QMutex);
    QMutexLocker lock(m_listLock.get());
    m_source = store;
    m_copy.reset(new PARowStore);
}

void PAFilterModel::SetColumns(const QStringList &titles)
{
    QMutexLocker lock(&m_titleLock);
    m_titles = titles;
    m_columnCount = titles.size();
}

void PAFilterModel::waitForWorker(cHideItemsState &worker)
{
    worker.waitIdle();
}

void PAFilterModel::StartFilter()
{
    StopFilter();
    if (!m_listLock)
        m_listLock.reset(new QMutex);
    m_passThrough = false;
    auto *thread = new QThread;
    auto state = std::make_shared<cHideItemsState>();
    std::atomic_store(&m_worker, state);
    auto *worker = new cHideItems(this, state);
    m_stoppedMarker = false;
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &cHideItems::finished, thread, &QThread::quit);
    connect(worker, &cHideItems::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::started, worker, &cHideItems::process);
    thread->start();
    QThread::yieldCurrentThread();
    thread->setPriority(QThread::LowestPriority);
    invalidateFilter();
    setDynamicSortFilter(true);
}

void PAFilterModel::StopFilter()
{
    m_passThrough = true;
    if (m_worker) {
        auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
        w->requestStop();
        waitForWorker(*w);
        m_stoppedMarker = true;
    }
    if (m_listLock) {
        QMutexLocker lock(m_listLock.get());
        m_acceptFlags.clear();
        m_acceptedRows.clear();
        m_copy->Clear();
    }
    setDynamicSortFilter(false);
    invalidateFilter();
}

void PAFilterModel::EndWorker()
{
    if (!m_worker)
        return;
    auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
    m_stoppedMarker = false;
    w->requestStop();
    waitForWorker(*w);
}

bool PAFilterModel::UpdateRecordSize()
{
    if (!m_worker)
        return false;
    {
        QMutexLocker lock(m_listLock.get());
        if (m_copy->Count() == 0 && !m_acceptFlags.isEmpty()) {
            m_acceptFlags.clear();
            m_acceptedRows.clear();
            m_worker->reportedRow = 0;
            m_worker->nextRow = 0;
            m_worker->accepted = 0;
        }
    }
    m_worker->wakeUp();
    return true;
}

bool PAFilterModel::TakeProgress(qint32 &reported, qint32 &examined)
{
    if (m_stoppedMarker) {
        m_stoppedMarker = false;
        return true;
    }
    if (!m_worker)
        return false;
    reported = m_worker->reportedRow.load();
    examined = m_worker->nextRow.load();
    const bool pending = m_worker->updatePending.exchange(false);
    if (pending)
        m_worker->reportedRow = examined;
    return pending;
}

void PAFilterModel::PauseFilter()
{
    if (m_worker && !m_worker->pauseRequest.load())
        m_worker->pauseRequest = true;
}

bool PAFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!sourceModel())
        return false;
    if (m_passThrough.load())
        return true;
    return AcceptFlag(sourceRow);
}

bool PAFilterModel::AcceptFlag(qint32 sourceRow) const
{
    if (!m_listLock)
        return false;
    QMutexLocker lock(m_listLock.get());
    return sourceRow >= 0 && sourceRow < m_acceptFlags.size() && m_acceptFlags.at(sourceRow);
}

qint32 PAFilterModel::ViewRowOf(qint32 sourceRow) const
{
    if (m_passThrough.load())
        return sourceRow;
    if (!m_listLock)
        return -1;
    QMutexLocker lock(m_listLock.get());
    const auto it = std::lower_bound(m_acceptedRows.cbegin(), m_acceptedRows.cend(), sourceRow);
    if (it == m_acceptedRows.cend() || *it != sourceRow)
        return -1;
    return qint32(it - m_acceptedRows.cbegin());
}

qint32 PAFilterModel::SourceRowOf(qint32 proxyRow) const
{
    if (m_passThrough.load())
        return proxyRow;
    if (!m_listLock)
        return -1;
    QMutexLocker lock(m_listLock.get());
    return (proxyRow >= 0 && proxyRow < m_acceptedRows.size()) ? m_acceptedRows.at(proxyRow) : -1;
}

qint32 PAFilterModel::SourceRowOfIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return -1;
    return SourceRowOf(index.row());
}

const PAReportRecord *PAFilterModel::CopyRow(qint32 proxyRow) const
{
    if (proxyRow < 0 || proxyRow >= m_copy->Count())
        return nullptr;
    return m_copy->At(quint64(proxyRow));
}

qint64 PAFilterModel::FindInCopy(const PAReportRecord &key, qint64 start) const
{
    return m_copy->IndexOf(key, start);
}
