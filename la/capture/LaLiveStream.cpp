#include "la/capture/LaLiveStream.h"
#include "platform/MemoryAdvice.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaSummaryLevels.h"

#include "core/device/DrvLib.h"
#include "core/logging/KvLogger.h"
#include "la/capture/LaCapture.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"

#include <QReadLocker>
#include <QWriteLocker>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// ---- LiveBufferPool --------------------------------------------------------------

LiveBufferPool::LiveBufferPool(int count, int len)
    : m_sizes(size_t(qMax(count, 3)), 0), m_len(qMax(len, 1)), m_count(qMax(count, 3))
{
    // One region from the system: its pages become resident only as slots are written.
    m_buffers = static_cast<uchar *>(platform::allocateZeroedRegion(size_t(m_count) * size_t(m_len)));
    if (!m_buffers)
        throw std::bad_alloc();
}

LiveBufferPool::~LiveBufferPool()
{
    platform::freeZeroedRegion(m_buffers, size_t(m_count) * size_t(m_len));
}

uchar *LiveBufferPool::writeBuffer()
{
    // The reader has consumed every block (it advances past a block only once
    // it is done with it), so nothing is read from the slots while they rewind.
    QMutexLocker lock(&m_mutex);
    if (m_read == m_write) {
        m_read = m_write = 0;
        // A backlog that went deep (the converter fell behind for a while)
        // touched many slots: beyond the first ones their pages go back to
        // the system, so the ring's memory follows the backlog, not its peak.
        const int touched = m_touched.load();
        if (touched > 2 * kKeptSlots) {
            platform::discardPages(m_buffers + qint64(kKeptSlots) * m_len, size_t(touched - kKeptSlots) * size_t(m_len));
            m_touched.store(kKeptSlots);
        }
    }
    if (m_write + 1 > m_touched.load())
        m_touched.store(m_write + 1);
    return m_buffers + qint64(m_write) * m_len;
}

bool LiveBufferPool::commitWrite(int size)
{
    m_sizes[size_t(m_write)] = size;
    QMutexLocker lock(&m_mutex);
    const int next = (m_write + 1) % m_count;
    const int after = (next + 1) % m_count;
    if (next == m_read || after == m_read)
        return false;
    m_write = next;
    return true;
}

bool LiveBufferPool::hasData()
{
    QMutexLocker lock(&m_mutex);
    return m_write != m_read;
}

void LiveBufferPool::advanceRead()
{
    QMutexLocker lock(&m_mutex);
    m_read = (m_read + 1) % m_count;
}

// ---- converters ------------------------------------------------------------------

TrWaveConverterLive::TrWaveConverterLive(int bytesPerEntry, qint64 initialCapacity) : m_bytesPerEntry(bytesPerEntry)
{
    m_times.reserve(size_t(initialCapacity));
    m_states.reserve(size_t(initialCapacity) * size_t(bytesPerEntry) + 16);
}

TrWaveConverterLive::~TrWaveConverterLive() = default;

void TrWaveConverterLive::addEntry(quint64 time, quint32 state)
{
    if (m_haveEntry && time <= m_lastTime) {
        if (time == m_lastAsked && !m_times.empty()) {
            m_states[m_states.size() - 2] = quint8(state);
            m_states[m_states.size() - 1] = quint8(state >> 8);
            return;
        }
        if (m_lastTime == std::numeric_limits<quint64>::max())
            return;
        m_lastAsked = time;
        time = m_lastTime + 1;
    } else {
        m_lastAsked = time;
    }
    m_haveEntry = true;
    m_lastTime = time;
    m_times.push_back(time);
    m_states.push_back(quint8(state));
    m_states.push_back(quint8(state >> 8));
}

quint64 TrWaveConverterLive::timeOfTicks(qint64 ticks) const
{
    quint64 time = 0;
    if (ticks < 0 || __builtin_mul_overflow(quint64(ticks), m_periodPs, &time))
        return std::numeric_limits<quint64>::max();
    return time;
}

int TrWaveConverterLive::AppendBufferToWfmList(WFM_LIST *store, LaBlockSummary *summary, LaSummaryLevels *levels)
{
    // The pending states are m_bytesPerEntry bytes each: a store of another
    // entry width would read them with the wrong stride, past their end.
    if (!m_times.empty() && store && store->pTimeList && store->pDataList
        && store->u16SampleBytes == m_bytesPerEntry) {
        {
            QWriteLocker lock(&store->rwLock);
            store->appendEntries(m_times.data(), m_states.data(), qint64(m_times.size()), false);
        }
        if (levels) {
            QReadLocker lock(&store->rwLock);
            levels->sync(*store);
            if (summary) {
                summary->setLocked(true);
                summary->updateFrom(store, *levels);
                summary->setLocked(false);
            }
        } else if (summary) {
            summary->setLocked(true);
            summary->update(store);
            summary->setLocked(false);
        }
    }
    m_times.clear();
    m_states.clear();
    return 0;
}

WYNTrWaveConverterLive::WYNTrWaveConverterLive(const LaFrameLayout *layout, quint64 sampleRate, qint64 initialCapacity)
    : TrWaveConverterLive(2, initialCapacity), m_layout(layout)
{
    m_rate = sampleRate;
    m_periodPs = sampleRate ? quint64(1e12 / double(sampleRate)) : 0;
}

bool WYNTrWaveConverterLive::decode(const uchar *frame)
{
    const LaFrameLayout &l = *m_layout;
    const LaFrame f = laDecodeFrame(laReadFrameWord(frame, l.frameBytes()), l);
    switch (f.type) {
    case LaFrameTimeExtension:
        m_ticks += qint64(f.ticks);
        return true;
    case LaFrameMemoryFull:
        m_ticks += qint64(f.ticks);
        m_fullTimes.push_back(qint64(qMin<quint64>(timeOfTicks(m_ticks), quint64(std::numeric_limits<qint64>::max()))));
        return false;
    case LaFrameTransitionA:
    case LaFrameTransitionB:
        m_ticks += qint64(f.ticks);
        if (m_noStateYet || f.state != m_lastState) {
            addEntry(timeOfTicks(m_ticks), f.state);
            m_lastState = f.state;
            m_noStateYet = false;
        }
        return true;
    default:
        return true;
    }
}

void WYNTrWaveConverterLive::feed(const char *data, size_t len)
{
    const int fb = m_layout ? m_layout->frameBytes() : 0;
    if (fb != 2 && fb != 4) {
        if (!m_loggedUnsupported) {
            m_loggedUnsupported = true;
            KvLogger::info(QStringLiteral("WYNTrWaveConverterLive: unsupported frame size %1 bits, Live data not "
                                          "converted; logged once")
                               .arg(m_layout ? m_layout->frameBits : 0)
                               .toUtf8()
                               .constData());
        }
        return;
    }
    if (hasRecordEnd() || !data)
        return;
    const qint64 ticksBefore = m_ticks;
    const qint64 entriesBefore = pendingCount();
    const uchar *p = reinterpret_cast<const uchar *>(data);
    size_t pos = 0;
    bool ended = false;
    if (m_partialCount > 0) {
        const size_t need = size_t(fb - m_partialCount);
        if (len < need) {
            std::memcpy(m_partial + m_partialCount, p, len);
            m_partialCount += int(len);
            return;
        }
        std::memcpy(m_partial + m_partialCount, p, need);
        m_partialCount = 0;
        pos = need;
        ended = !decode(m_partial);
    }
    while (!ended && pos + size_t(fb) <= len) {
        ended = !decode(p + pos);
        pos += size_t(fb);
    }
    if (ended) {
        m_partialCount = 0;
    } else {
        m_partialCount = int(len - pos);
        std::memcpy(m_partial, p + pos, size_t(m_partialCount));
    }
    // Blocks without a transition still move the waveform on, to one sample
    // period before the block's end: the next block may start with a transition
    // at the end time itself (a zero delta after an extension that used the
    // whole gap), and the store's times must stay strictly increasing.
    if (pendingCount() == entriesBefore && m_ticks != ticksBefore && !hasRecordEnd() && !m_noStateYet) {
        const quint64 movedOn = timeOfTicks(m_ticks - 1);
        if (movedOn > m_lastTime)
            addEntry(movedOn, m_lastState);
    }
}

void WYNTrWaveConverterLive::finish()
{
    // No closing entry at the time of the last one.
    if (!m_noStateYet && !hasRecordEnd() && timeOfTicks(m_ticks) > m_lastTime)
        addEntry(timeOfTicks(m_ticks), m_lastState);
}

// ---- LiveModeThreadHelper --------------------------------------------------------------

class LiveModeThreadHelper::Task : public QRunnable {
public:
    Task(LiveModeThreadHelper *owner, std::function<void()> body, std::atomic<int> *decodeCounter)
        : m_owner(owner), m_body(std::move(body)), m_decode(decodeCounter)
    {
        setAutoDelete(true);
    }
    void run() override
    {
        m_body();
        // The last touch of the owner: after this the owner may be destroyed.
        QMutexLocker lock(&m_owner->m_endMutex);
        if (m_decode)
            m_decode->fetch_sub(1);
        m_owner->m_running.fetch_sub(1);
        m_owner->m_ended.wakeAll();
    }

private:
    LiveModeThreadHelper *m_owner;
    std::function<void()> m_body;
    std::atomic<int> *m_decode;
};

LiveModeThreadHelper::LiveModeThreadHelper(QThreadPool *pool)
    : m_threadPool(pool ? pool : QThreadPool::globalInstance()), m_permits(new QSemaphore(kPermits))
{
}

LiveModeThreadHelper::~LiveModeThreadHelper()
{
    // Nothing the tasks use goes before the last of them has ended.
    abortAndWait();
}

void LiveModeThreadHelper::abortAndWait()
{
    m_finishRequested = 1;
    stop();
    waitForAllTasks();
}

void LiveModeThreadHelper::launch(std::function<void()> body, std::atomic<int> *decodeCounter)
{
    m_running.fetch_add(1);
    if (decodeCounter)
        decodeCounter->fetch_add(1);
    // Every task of a run must be able to run at once.
    if (m_threadPool->activeThreadCount() >= m_threadPool->maxThreadCount())
        m_threadPool->setMaxThreadCount(m_threadPool->activeThreadCount() + 1);
    m_threadPool->start(new Task(this, std::move(body), decodeCounter));
}

void LiveModeThreadHelper::waitForAllTasks()
{
    QMutexLocker lock(&m_endMutex);
    while (m_running.load() > 0)
        m_ended.wait(&m_endMutex, 50);
}

void LiveModeThreadHelper::start(LaLiveView *view, LaCapture *capture, const QList<LaLiveDecodeHandler *> &handlers)
{
    abortAndWait();   // a late task of the previous run never meets this run's objects

    m_finishRequested = 0;
    m_abort = 0;
    m_recordFull = false;
    m_view = view;
    m_capture = capture;
    if (capture)
        capture->attachLiveHelper(this);
    m_handlers = handlers;
    m_permits.reset(new QSemaphore(kPermits));

    // The ring takes at most a quarter of the capture memory.
    const int len = capture ? capture->liveBlockSize() : kLaLiveBlockSize;
    const qint64 memory = capture ? capture->memorySize() : 0;
    const qint64 byMemory = memory > 0 ? memory / 4 / len : kPoolBuffers;
    const int count = int(qBound<qint64>(64, byMemory, kPoolBuffers));
    m_pool.reset();
    m_pool.reset(new LiveBufferPool(count, len));

    for (int i = 0; i < m_handlers.size(); ++i)
        m_handlers[i]->startLiveDecode(i, m_permits.get(), &m_newData, &m_mutex, &m_abort);
    for (LaLiveDecodeHandler *h : m_handlers) {
        launch([h] { h->liveDecodeStep(false); }, &m_decodeRunning);
        launch([h] { h->liveReportStep(); }, &m_decodeRunning);
    }
    if (!m_view || !m_capture) {
        m_abort = 1;
        return;
    }
    launch([this] { readerTask(); }, nullptr);
    launch([this] { converterTask(); }, nullptr);
}

bool LiveModeThreadHelper::stop()
{
    if (!m_finishRequested.load()) {
        m_finishRequested = 1;
        return true;
    }
    m_abort = 1;
    {
        QMutexLocker lock(&m_mutex);
        m_newData.wakeAll();
    }
    for (int i = 0; i <= 10000; ++i) {
        if (m_running.load() == 0)
            return true;
        QThread::msleep(1);
    }
    return m_running.load() == 0;
}

void LiveModeThreadHelper::readerTask()
{
    DrvLib::UseGuard useDriver;   // the driver library stays loaded while this task reads
    while (!m_abort.load()) {
        if (m_capture->readLiveBlock(m_pool->writeBuffer())) {
            const int size = m_capture->lastLiveBlockSize();
            while (!m_pool->commitWrite(size)) {
                if (m_abort.load())
                    return;
                QThread::msleep(1);
            }
        } else {
            QThread::msleep(1);
        }
    }
}

WFM_LIST *LaSessionLiveView::liveStore()
{
    return m_session->store();
}

LaBlockSummary *LaSessionLiveView::liveBlockSummary()
{
    return m_session->blockSummary();
}

LaSummaryLevels *LaSessionLiveView::liveLevels()
{
    return m_session->levels();
}

qint64 LiveModeThreadHelper::deleteCount(WFM_LIST *store, qint64 limit, qint64 entrySize)
{
    QReadLocker lock(&store->rwLock);
    const qint64 used = store->count() * entrySize;
    return used > limit ? (used - limit) / entrySize : 0;
}

bool LiveModeThreadHelper::acquireAllPermits()
{
    while (!m_permits->tryAcquire(kPermits, 100)) {
        if (m_abort.load())
            return false;
    }
    if (m_abort.load()) {
        m_permits->release(kPermits);
        return false;
    }
    return true;
}

void LiveModeThreadHelper::releasePermitsAndWake(WFM_LIST *store)
{
    QMutexLocker lock(&m_mutex);
    m_permits->release(kPermits);
    bool any;
    {
        QReadLocker storeLock(&store->rwLock);
        any = store->count() > 0;
    }
    if (any)
        m_newData.wakeAll();
}

void LiveModeThreadHelper::converterTask()
{
    WFM_LIST *store = m_view->liveStore();
    LaBlockSummary *summary = m_view->liveBlockSummary();
    LaSummaryLevels *levels = m_view->liveLevels();
    if (levels)
        levels->clear();   // the live store starts empty
    {
        // Live entries are two bytes wide. A store that still has the width of a
        // file loaded before starts afresh at that width (as a capture into PC
        // memory does), so no entry is read with another stride.
        QWriteLocker lock(&store->rwLock);
        if (store->u16SampleBytes != 2 || store->u16SampleBits != 16) {
            store->clearEntries();
            store->u16SampleBits = 16;
            store->u16SampleBytes = 2;
        }
    }
    const qint64 limit = (m_capture->memorySize() / 1048576) * 1048576;
    const qint64 entrySize = qint64(store->u16SampleBytes) + 8;
    // The pending arrays hold one block's entries; they start small within the memory setting.
    const qint64 capacity = qBound<qint64>(8192, limit / 16 / entrySize, 0xA00000);
    std::unique_ptr<WYNTrWaveConverterLive> conv(
        new WYNTrWaveConverterLive(m_capture->frameLayout(), quint64(m_capture->capturedSampleRate()), capacity));
    if (summary) {
        summary->clear();
        // Under the summary's mutex: the painters read the format from it.
        summary->setLocked(true);
        summary->width = store->u16SampleBits;
        summary->bytesPerSample = quint16(store->u16SampleBits / 8);
        summary->setLocked(false);
    }

    while (!m_abort.load()) {
        if (!m_pool->hasData()) {
            if (m_finishRequested.load()) {
                conv->finish();
                if (!m_abort.load() && acquireAllPermits()) {
                    conv->AppendBufferToWfmList(store, summary, levels);
                    releasePermitsAndWake(store);
                    // These permits stay taken until the closing steps release them.
                    if (!m_abort.load() && acquireAllPermits())
                        m_view->resetLiveSnapshot();
                }
                m_abort = 1;
                break;
            }
            QThread::msleep(1);
            continue;
        }
        conv->feed(reinterpret_cast<const char *>(m_pool->readBuffer()), size_t(m_pool->readSize()));
        if (conv->hasRecordEnd())
            m_recordFull = true;
        m_pool->advanceRead();
        // A capture memory of 0 (every allocation failed) is a limit too: the
        // store then keeps only the newest block instead of growing without end.
        const qint64 drop = deleteCount(store, limit, entrySize);
        if (m_abort.load() || !acquireAllPermits())
            break;
        conv->AppendBufferToWfmList(store, summary, levels);
        if (drop > 0) {
            const quint64 first = store->RemoveItemFromHead(quint64(drop), 0);
            if (levels)
                levels->trimFront(drop);
            if (summary)
                summary->trimFront(drop);
            for (LaLiveDecodeHandler *h : m_handlers)
                h->dropResultsBefore(first);
        }
        for (LaLiveDecodeHandler *h : m_handlers)
            h->markLiveResults();
        m_view->resetLiveSnapshot();
        releasePermitsAndWake(store);
    }

    // Closing steps.
    m_abort = 1;
    m_permits->release(kPermits);
    while (m_decodeRunning.load() > 0) {
        QMutexLocker lock(&m_mutex);
        m_newData.wakeAll();
        lock.unlock();
        QThread::yieldCurrentThread();
    }
    conv.reset();
    emit sig_ThFwCvtFinished();
}
