/*
 * Filters the rows of a store on a worker thread and presents the accepted ones as a proxy model.
 * The worker takes rows in batches, has them judged without the list lock, and appends the
 * accepted indexes in ascending order to a chunked list, which the proxy searches by bisection to
 * map rows both ways. Worker and proxy share a state object of flags and counters, through which
 * the proxy wakes, pauses, stops and polls the pass. The proxy announces rows to its views
 * separately from the list's growth: m_shown and m_shownPass hold what the views were last told,
 * and invalidate() brings them up to date.
 */
#include "pa/framework/PAFilterModel.h"

#include "pa/framework/PADataModel.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// ---- worker ----------------------------------------------------------------------------------

cHideItems::cHideItems(PAFilterModel *p, std::shared_ptr<cHideItemsState> st) : proxy(p), state(std::move(st)) {}

// The flags change under wakeLock, so a worker that has just tested them and is about to wait
// cannot miss the wake. stopRequested tells process() to leave before it touches the proxy at all.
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

// The same condition variable serves wakes of the worker and the end of its pass, so busy is
// tested again after each wake.
void cHideItemsState::waitIdle()
{
    QMutexLocker lock(&wakeLock);
    while (busy.load())
        wake.wait(&wakeLock);
}

// wakePending keeps a wake that comes while the worker is filtering: its next wait then returns at
// once and the store is counted again.
void cHideItemsState::wakeUp()
{
    QMutexLocker lock(&wakeLock);
    wakePending = true;
    wake.wakeAll();
}

// Runs on the worker thread until a stop: it filters batches while there are unexamined rows, and
// sleeps when it has caught up or is paused.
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
    constexpr qint32 kBatchRows = 4096;
    QElapsedTimer mark300, mark1000;
    mark300.start();
    mark1000.start();
    // `run` starts true with the state, so a stop requested at any moment is kept.
    auto storeCount = [&]() -> qint64 {
        if (!store)
            return 0;
        // With a PADataModel as source the row count is read under that model's mutex.
        if (model) {
            QMutexLocker lock(model->Mutex());
            return store->Count();
        }
        return store->Count();
    };
    // A pass is reported finished once it has examined rows since its last
    // report (the first pass always): a wake that finds no new rows (the
    // page's row pull wakes the worker twice a second) reports nothing, so
    // the searches and bookmark lists that follow a finished pass are not
    // made anew over the same rows.
    bool examinedSinceReport = true;
    while (st.run.load()) {
        const qint64 count = storeCount();
        if (st.nextRow.load() >= count || st.pauseRequest.load()) {
            if (examinedSinceReport || st.pauseRequest.load())
                emit proxy->sig_Finished();
            examinedSinceReport = false;
            st.updatePending = true;
            {
                QMutexLocker lock(&st.wakeLock);
                while (st.run.load() && !st.wakePending)
                    st.wake.wait(&st.wakeLock);
                st.wakePending = false;
            }
            st.updatePending = false;
            // A pause lasts until the next wake, whatever caused it; the loop then counts the rows
            // anew and goes on at nextRow.
            st.pauseRequest = false;
            continue;
        }
        // A batch of rows examined without the list lock, then appended under
        // it at once (the predicate runs without any lock held).
        const qint32 first = st.nextRow.load();
        // With 10000 rows the batches are 0 to 4095, 4096 to 8191 and 8192 to 9999.
        const qint32 last = qint32(qMin<qint64>(count, qint64(first) + kBatchRows));
        // The accepted rows are not replaced while a batch is appended to them.
        QMutexLocker batch(&proxy->m_batchLock);
        PAFilteredRows *rows = proxy->m_rows.get();
        // The module judges the batch at once (row 0 is always shown).
        quint8 verdicts[kBatchRows];
        if (model)
            PARowPredicates(model->Context(), first, last - first, model->Table(), verdicts);
        else
            std::memset(verdicts, 0, sizeof(verdicts));
        if (first == 0 && last > 0)
            verdicts[0] = 1;
        // When a stop came while the batch was judged, its verdicts are dropped: nothing is
        // appended and nextRow stays where it was.
        const qint32 examined = st.run.load() ? last - first : 0;
        qint64 shown = 0;
        {
            // The list and m_examinedRows change under one lock, so AcceptFlag cannot see a row
            // counted as examined whose verdict is not in the list yet.
            QMutexLocker lock(proxy->m_listLock.get());
            shown = rows->AppendShown(first, verdicts, examined);
            proxy->m_examinedRows = first + examined;
        }
        batch.unlock();
        st.accepted += qint32(shown);
        // Moved on after the append, so TakeProgress reports only rows whose verdicts are already
        // in the list.
        st.nextRow = first + examined;
        if (examined > 0)
            examinedSinceReport = true;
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
    // From here on the proxy may be destroyed, since its destructor waits for just this; the last
    // use of it must stay above. The state itself lives on through the worker's shared pointer.
    st.markIdle();
    emit finished();
}

// ---- the rows shown ---------------------------------------------------------------------------

PAIndexChunkPool::~PAIndexChunkPool()
{
    for (qint32 *chunk : m_chunks)
        delete[] chunk;
}

// Passes ownership of the chunk to the caller, the one given last first. The pool takes no lock,
// so lists sharing it must be changed under a common one.
qint32 *PAIndexChunkPool::Take()
{
    if (m_chunks.empty())
        return nullptr;
    qint32 *chunk = m_chunks.back();
    m_chunks.pop_back();
    return chunk;
}

void PAIndexChunkPool::Give(qint32 *chunk)
{
    if (chunk)
        m_chunks.push_back(chunk);
}

PAFilteredRows::PAFilteredRows(const PARowStore *source) : m_source(source) {}

PAFilteredRows::~PAFilteredRows()
{
    freeChunks();
}

// Deletes the chunks and leaves the pool alone, so the destructor does not depend on the pool
// still existing. ReleaseChunks is the way to keep them for reuse.
void PAFilteredRows::freeChunks()
{
    for (qint32 *&chunk : m_chunks) {
        delete[] chunk;
        chunk = nullptr;
    }
    m_count.store(0, std::memory_order_release);
}

// Never returns null: a position without a row, or one whose source row the store no longer has,
// gives a shared empty record.
const PAReportRecord *PAFilteredRows::At(quint64 p) const
{
    static const PAReportRecord empty;
    const qint32 r = SourceRow(qint64(p));
    if (r < 0 || !m_source || r >= m_source->Count())
        return &empty;
    return m_source->At(quint64(r));
}

// Finds the chunk that holds position `at` and fills an empty slot from the pool or the heap. The
// position must lie below ChunkSlots * ChunkRows, which both append methods ensure by shortening
// their input.
qint32 *PAFilteredRows::chunkFor(qint64 at)
{
    qint32 *&chunk = m_chunks[at >> ChunkShift];
    if (!chunk && m_pool)
        chunk = m_pool->Take();
    if (!chunk)
        chunk = new qint32[size_t(ChunkRows)];   // its pages are touched as indexes are written
    return chunk;
}

// The indexes must be ascending and above those already held, because LowerBound bisects the list.
// Rows beyond the list's capacity are dropped silently.
void PAFilteredRows::Append(const qint32 *rows, qint64 n)
{
    qint64 at = m_count.load(std::memory_order_relaxed);
    n = qMin<qint64>(n, qint64(ChunkSlots) * ChunkRows - at);
    for (qint64 i = 0; i < n;) {
        qint32 *chunk = chunkFor(at);
        const qint64 offset = at & (ChunkRows - 1);
        // Copies up to the end of the chunk at most: with 10 places left and 25 rows to add, the
        // first run takes 10 and the next starts a new chunk.
        const qint64 run = qMin(n - i, ChunkRows - offset);
        std::copy(rows + i, rows + i + run, chunk + offset);
        at += run;
        i += run;
    }
    // Published last and with release order, so a reader that acquires the new count also finds
    // the indexes below it written.
    m_count.store(at, std::memory_order_release);
}

#ifdef __SSE2__
namespace {
// Of four rows with verdicts `m` (bit j: row j shown), the offsets of the
// shown ones in order in the first lanes, and how many there are.
struct ShownOfFour {
    qint32 offset[16][4];
    int count[16];
};
constexpr ShownOfFour makeShownOfFour()
{
    ShownOfFour t{};
    for (int m = 0; m < 16; ++m) {
        int n = 0;
        for (int j = 0; j < 4; ++j) {
            // For m = 10 (binary 1010) rows 1 and 3 are shown: the offsets become 1, 3, 0, 0 and
            // the count 2.
            if (m & (1 << j))
                t.offset[m][n++] = j;
        }
        t.count[m] = n;
    }
    return t;
}
// _mm_load_si128 needs addresses that are multiples of 16; each row of offsets is 16 bytes long
// and the table starts the struct, so aligning the whole aligns every row.
alignas(16) constexpr ShownOfFour kShownOfFour = makeShownOfFour();
} // namespace
#endif

// Appends the index first + k for each verdict k that is not 0 and returns how many were added.
// The capacity cut falls on the rows examined, not on those shown.
qint64 PAFilteredRows::AppendShown(qint32 first, const quint8 *verdicts, qint64 n)
{
    const qint64 from = m_count.load(std::memory_order_relaxed);
    qint64 at = from;
    n = qMin<qint64>(n, qint64(ChunkSlots) * ChunkRows - at);
    for (qint64 k = 0; k < n;) {
        // Every row is written at the next place and kept there when shown:
        // no branch per row. The places written past the count are not read,
        // and none lies past the rows of the run (shown <= rows taken so far).
        qint32 *out = chunkFor(at) + (at & (ChunkRows - 1));
        const qint64 run = qMin(n - k, ChunkRows - (at & (ChunkRows - 1)));
        qint64 shown = 0;
        qint64 j = 0;
#ifdef __SSE2__
        // Sixteen verdicts at a time: four rows' indexes written at once.
        const __m128i zero = _mm_setzero_si128();
        const __m128i four = _mm_set1_epi32(4);
        for (; j + 16 <= run; j += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(verdicts + k + j));
            // The comparison marks the hidden rows; inverted and cut to 16 bits, bit i is set when
            // row i is shown.
            const unsigned mask = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) & 0xFFFFu;
            __m128i rows = _mm_set1_epi32(first + qint32(k + j));
            for (int g = 0; g < 16; g += 4) {
                const unsigned m = (mask >> g) & 15u;
                const __m128i offsets = _mm_load_si128(reinterpret_cast<const __m128i *>(kShownOfFour.offset[m]));
                // With rows starting at 100 and verdicts 1, 0, 0, 1 this writes 100, 103 and two
                // fillers, and shown grows by 2, so the next group overwrites the fillers. At most
                // j + g places are kept by now, so the four lanes end within the run.
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + shown), _mm_add_epi32(rows, offsets));
                shown += kShownOfFour.count[m];
                rows = _mm_add_epi32(rows, four);
            }
        }
#endif
        // Takes the last rows of a run, fewer than sixteen, or all of them where SSE2 is absent.
        for (; j < run; ++j) {
            out[shown] = first + qint32(k + j);
            shown += verdicts[k + j] != 0;
        }
        // The list advances by the rows kept but the input by the whole run, so the next run may
        // go on in the same chunk.
        at += shown;
        k += run;
    }
    m_count.store(at, std::memory_order_release);
    return at - from;
}

void PAFilteredRows::ReleaseChunks()
{
    m_count.store(0, std::memory_order_release);
    if (!m_pool) {
        freeChunks();
        return;
    }
    // The last chunk first: the pool hands out the first chunk (whose pages
    // were all written) first.
    for (int k = ChunkSlots - 1; k >= 0; --k) {
        m_pool->Give(m_chunks[k]);
        m_chunks[k] = nullptr;
    }
}

// The first position whose source row is not below the given one, or Count() if there is none. For
// a list of 0, 3, 7 the rows 3, 4 and 8 give 1, 2 and 3.
qint64 PAFilteredRows::LowerBound(qint32 sourceRow) const
{
    qint64 lo = 0, hi = Count();
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (m_chunks[mid >> ChunkShift][mid & (ChunkRows - 1)] < sourceRow)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

qint64 PAFilteredRows::UpperBound(qint32 sourceRow) const
{
    // The largest value is handled apart because adding 1 to it would overflow.
    return sourceRow == std::numeric_limits<qint32>::max() ? Count() : LowerBound(sourceRow + 1);
}

// Hands over the chunks without copying an index. What the other list held is deleted first, and
// this list stays usable but empty.
void PAFilteredRows::MoveTo(PAFilteredRows &other)
{
    other.freeChunks();
    std::copy(std::begin(m_chunks), std::end(m_chunks), std::begin(other.m_chunks));
    std::fill(std::begin(m_chunks), std::end(m_chunks), nullptr);
    other.m_source = m_source;
    other.m_count.store(Count(), std::memory_order_release);
    m_count.store(0, std::memory_order_release);
}

// Gives -1 for no match as well as for a search ended by the limit or the stop flag; a caller that
// must tell them apart has to look at the flag. Rows appended after the start are not searched.
qint64 PAFilteredRows::IndexOf(PARowMatcher &matcher, qint64 start)
{
    const qint64 n = Count();
    for (qint64 p = qMax<qint64>(start, 0); p < n; ++p) {
        if (p >= m_searchLimit || (m_stop && m_stop->load(std::memory_order_relaxed)))
            return -1;
        if (matcher.Matches(*At(quint64(p))))
            return p;
    }
    return -1;
}

qint64 PAFilteredRows::IndexOf(const PAReportRecord &key, qint64 start)
{
    if (Count() == 0)
        return -1;
    PARowMatcher matcher(key, m_matchCtx.load());
    return IndexOf(matcher, start);
}

// ---- proxy ----------------------------------------------------------------------------------

PAFilterModel::PAFilterModel(QObject *parent) : PAFlatRowProxy(parent), m_rows(new PAFilteredRows)
{
    m_rows->SetChunkPool(&m_spareChunks);
}

// The worker reads the proxy's members during its pass, so it must be stopped, waited for and its
// thread joined before they are destroyed.
PAFilterModel::~PAFilterModel()
{
    if (m_worker) {
        auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
        w->requestStop();
        waitForWorker(*w);
    }
    joinWorkerThread();
}

QVariant PAFilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    // Numbers the rows as they are shown, from 1, not by their place in the source.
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
    // The worker holds a plain pointer to the list during a batch, so replacing the list waits for
    // the batch to end. The batch lock is taken before the list lock here as in the worker; the
    // opposite order could deadlock.
    QMutexLocker batch(&m_batchLock);
    QMutexLocker lock(m_listLock.get());
    m_source = store;
    // Saves the chunks in the pool, since the list's destructor would delete them.
    m_rows->ReleaseChunks();
    // m_examinedRows keeps its old value on purpose: an empty list with examined rows is how
    // UpdateRecordSize sees that the pass must start again.
    m_rows.reset(new PAFilteredRows(store));
    m_rows->SetChunkPool(&m_spareChunks);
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

void PAFilterModel::joinWorkerThread()
{
    if (!m_workerThread)
        return;
    m_workerThread->quit();   // its pass has returned: the thread's loop ends at once
    m_workerThread->wait();
    delete m_workerThread;
    m_workerThread = nullptr;
}

void PAFilterModel::StartFilter()
{
    // Ends an earlier pass first, so at most one worker fills the list. It also switches
    // pass-through on, which is why that is switched off only afterwards.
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
    m_workerThread = thread;
    // The thread object belongs to the thread that created it, so this quit is delivered through
    // that thread's event loop. joinWorkerThread blocks that loop while it waits and therefore
    // calls quit itself.
    connect(worker, &cHideItems::finished, thread, &QThread::quit);
    connect(worker, &cHideItems::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::started, worker, &cHideItems::process);
    thread->start();
    QThread::yieldCurrentThread();
    // setPriority acts only on a running thread, so it has to follow start().
    thread->setPriority(QThread::LowestPriority);
    invalidate();
}

void PAFilterModel::StopFilter()
{
    m_passThrough = true;
    if (m_worker) {
        auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
        w->requestStop();
        waitForWorker(*w);
        joinWorkerThread();
        m_stoppedMarker = true;
    }
    // The records stay selected where the view shows them again.
    changeLayout([this] {
        // Runs inside changeLayout because the old list is still needed to find the source rows of
        // the selection before it is emptied.
        if (m_listLock) {
            QMutexLocker lock(m_listLock.get());
            retireFilterLists();
        }
    });
}

void PAFilterModel::retireFilterLists()
{
    // The lists leave at once; the next pass writes its lists into their chunks.
    m_rows->ReleaseChunks();
    // Without this UpdateRecordSize would take the emptied list for a replaced one, and AcceptFlag
    // would go on searching it.
    m_examinedRows = 0;
}

// Ends the worker but, unlike StopFilter, keeps the list and the filtered view, so the rows
// accepted so far stay shown.
void PAFilterModel::EndWorker()
{
    if (!m_worker)
        return;
    auto w = std::atomic_exchange(&m_worker, std::shared_ptr<cHideItemsState>());
    m_stoppedMarker = false;
    w->requestStop();
    waitForWorker(*w);
    joinWorkerThread();
}

bool PAFilterModel::UpdateRecordSize()
{
    if (!m_worker)
        return false;
    bool restart = false;
    {
        QMutexLocker lock(m_listLock.get());
        // The worker always accepts row 0, so a list that is empty although rows were examined
        // must have been replaced or emptied.
        restart = m_rows->Count() == 0 && m_examinedRows > 0;
    }
    if (restart) {
        // The accepted rows were replaced (SetSourceStore): the pass starts again at row 0.
        changeLayout([this] {
            QMutexLocker lock(m_listLock.get());
            m_examinedRows = 0;
            m_worker->reportedRow = 0;
            m_worker->nextRow = 0;
            m_worker->accepted = 0;
        });
    }
    m_worker->wakeUp();
    return true;
}

bool PAFilterModel::TakeProgress(qint32 &reported, qint32 &examined)
{
    // The first call after StopFilter answers true once and leaves both output values untouched.
    if (m_stoppedMarker) {
        m_stoppedMarker = false;
        return true;
    }
    if (!m_worker)
        return false;
    reported = m_worker->reportedRow.load();
    examined = m_worker->nextRow.load();
    // Taking the flag clears it, so each update is handed out once. With 4096 reported and 12288
    // examined, rows 4096 to 12287 are new, and the next call starts from 12288.
    const bool pending = m_worker->updatePending.exchange(false);
    if (pending)
        m_worker->reportedRow = examined;
    return pending;
}

// The worker notices the request between two batches, so a batch already begun is still finished
// and appended.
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
    if (sourceRow < 0 || sourceRow >= m_examinedRows)
        return false;
    // The bisection yields the place where the row would stand, so the index there must be
    // compared: in 0, 3, 7 row 4 leads to the place of 7 and is refused.
    return m_rows->SourceRow(m_rows->LowerBound(sourceRow)) == sourceRow;
}

qint32 PAFilterModel::ViewRowOf(qint32 sourceRow) const
{
    if (m_passThrough.load())
        return sourceRow;
    if (!m_listLock)
        return -1;
    QMutexLocker lock(m_listLock.get());
    const qint64 p = m_rows->LowerBound(sourceRow);
    // Testing sourceRow keeps a negative argument from equalling the negative answer SourceRow
    // gives for no row.
    return sourceRow >= 0 && m_rows->SourceRow(p) == sourceRow ? qint32(p) : -1;
}

qint32 PAFilterModel::SourceRowOf(qint32 proxyRow) const
{
    if (m_passThrough.load())
        return proxyRow;
    if (!m_listLock)
        return -1;
    QMutexLocker lock(m_listLock.get());
    return m_rows->SourceRow(proxyRow);
}

qint32 PAFilterModel::SourceRowOfIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !index.model())
        return -1;
    return SourceRowOf(index.row());
}

// Takes the row as a position in the accepted list even in pass-through, unlike SourceRowOf; after
// StopFilter the list is empty and the result is null.
const PAReportRecord *PAFilterModel::CopyRow(qint32 proxyRow) const
{
    if (proxyRow < 0 || proxyRow >= m_rows->Count())
        return nullptr;
    return m_rows->At(quint64(proxyRow));
}

qint64 PAFilterModel::FindInCopy(const PAReportRecord &key, qint64 start) const
{
    return m_rows->IndexOf(key, start);
}

// ---- the row mapping ---------------------------------------------------------------------------

void PAFilterModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    replaceSource(model);
    if (model) {
        followSource(connect(model, &QAbstractItemModel::rowsInserted, this, &PAFilterModel::onSourceRowsInserted));
        followSource(connect(model, &QAbstractItemModel::dataChanged, this, &PAFilterModel::onSourceDataChanged));
        followSource(
            connect(model, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged));
        followSource(connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
            emit layoutAboutToBeChanged();
            // Taken while the old mapping still holds, and kept until layoutChanged arrives.
            m_layoutRows = persistentSourceRows();
        }));
        followSource(connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
            // The shown mode must be set before targetRows(), which reads it, and both before the
            // remapping, which goes through them.
            m_shownPass = m_passThrough.load();
            m_shown = targetRows();
            remapPersistent(m_layoutRows);
            m_layoutRows.clear();
            emit layoutChanged();
        }));
        followSource(connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }));
        followSource(connect(model, &QAbstractItemModel::modelReset, this, [this] {
            m_shownPass = m_passThrough.load();
            m_shown = targetRows();
            endResetModel();
        }));
        // Rows removed, moved, and column changes: the views start again.
        restartOnStructureChanges([this] {
            beginResetModel();
            m_shownPass = m_passThrough.load();
            m_shown = targetRows();
            endResetModel();
        });
    }
    m_shownPass = m_passThrough.load();
    m_shown = targetRows();
    endResetModel();
}

int PAFilterModel::targetRows() const
{
    const QAbstractItemModel *model = sourceModel();
    if (!model)
        return 0;
    const int rows = model->rowCount();
    if (m_shownPass)
        return rows;
    if (!m_listLock)
        return 0;
    QMutexLocker lock(m_listLock.get());
    // The worker may be ahead of what the source model has announced. With 0, 3, 7, 12 accepted
    // and 10 rows in the model, 3 rows can be shown.
    return int(m_rows->LowerBound(rows));
}

QModelIndex PAFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    QAbstractItemModel *model = sourceModel();
    if (!model || !proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const int row = proxyIndex.row();
    // Limited by m_shown and not by the list's length: rows accepted since the last invalidate()
    // are unknown to the views.
    if (row < 0 || row >= m_shown)
        return QModelIndex();
    int source = row;
    if (!m_shownPass) {
        if (!m_listLock)
            return QModelIndex();
        QMutexLocker lock(m_listLock.get());
        source = m_rows->SourceRow(row);
        if (source < 0)
            return QModelIndex();
    }
    return model->index(source, proxyIndex.column());
}

QModelIndex PAFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    const int source = sourceIndex.row();
    int row = source;
    if (!m_shownPass) {
        if (!m_listLock)
            return QModelIndex();
        QMutexLocker lock(m_listLock.get());
        const qint64 p = m_rows->LowerBound(source);
        if (m_rows->SourceRow(p) != source)
            return QModelIndex();
        row = int(p);
    }
    return index(row, sourceIndex.column());
}

// One source row per persistent index, in the order of persistentIndexList(), with -1 where an
// index has none.
QVector<int> PAFilterModel::persistentSourceRows() const
{
    const QModelIndexList list = persistentIndexList();
    QVector<int> rows;
    rows.reserve(list.size());
    for (const QModelIndex &i : list)
        rows << mapToSource(i).row();
    return rows;
}

// Pairs rows and indexes by position, so no persistent index may come or go since
// persistentSourceRows(). A row that is now hidden gets an invalid index, and a selection on it is
// lost.
void PAFilterModel::remapPersistent(const QVector<int> &sourceRows)
{
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (int i = 0; i < from.size(); ++i) {
        const int source = i < sourceRows.size() ? sourceRows[i] : -1;
        to << (source < 0 || !sourceModel() ? QModelIndex()
                                            : mapFromSource(sourceModel()->index(source, from[i].column())));
    }
    changePersistentIndexList(from, to);
}

// The one frame for switching the mapping: note the source rows under the old one, apply the
// change, recount, then move the persistent indexes. `change` must not touch m_shown itself.
void PAFilterModel::changeLayout(const std::function<void()> &change)
{
    emit layoutAboutToBeChanged();
    const QVector<int> rows = persistentSourceRows();
    change();
    m_shownPass = m_passThrough.load();
    m_shown = targetRows();
    remapPersistent(rows);
    emit layoutChanged();
}

void PAFilterModel::invalidate()
{
    // Switching between all rows and accepted rows moves rows throughout, so it cannot be told as
    // an insertion.
    if (m_shownPass != m_passThrough.load()) {
        changeLayout([] {});
        return;
    }
    const int target = targetRows();
    // The list grows at its end only, so more rows are always an insertion behind the last: from 3
    // to 5 inserts rows 3 and 4. Fewer rows go through a layout change.
    if (target > m_shown) {
        beginInsertRows(QModelIndex(), m_shown, target - 1);
        m_shown = target;
        endInsertRows();
    } else if (target < m_shown) {
        changeLayout([] {});
    }
}

// The inserted range is ignored because invalidate() recounts. While filtering, new rows appear
// once the worker has accepted them and invalidate() runs again.
void PAFilterModel::onSourceRowsInserted(const QModelIndex &parent, int, int)
{
    if (!parent.isValid())
        invalidate();
}

void PAFilterModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // Rows the worker accepted meanwhile appear first.
    invalidate();
    int first = topLeft.row(), last = bottomRight.row();
    if (!m_shownPass) {
        if (!m_listLock)
            return;
        QMutexLocker lock(m_listLock.get());
        // Narrows the range to the shown rows inside it. With 0, 3, 7 accepted, a change of 4 to 9
        // becomes position 2 alone; a change of 4 to 6 gives first 2 and last 1, and nothing is
        // emitted.
        first = int(m_rows->LowerBound(first));
        last = int(m_rows->UpperBound(last)) - 1;
    }
    // The worker may have added rows since invalidate(), so the end is held to what the views
    // know.
    last = qMin(last, m_shown - 1);
    if (first > last)
        return;
    emit dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()), roles);
}
