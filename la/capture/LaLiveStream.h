#pragma once
// Live streaming: a reader task pulls blocks from the instrument into a ring of
// buffers, a converter task turns their frames into store entries, keeps the
// store within the capture memory by dropping its oldest entries, and wakes the
// streaming decoders. LiveModeThreadHelper owns the ring, the synchronisation
// objects and the tasks of one run.

#include "la/capture/LaFrameLayout.h"

#include <QMutex>
#include <QObject>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

struct WFM_LIST;
class LaBlockSummary;
class LaCaptureSession;
class LaSummaryLevels;
class LaCapture;
class QThreadPool;

// Ring of preallocated blocks between the reader and the converter.
class LiveBufferPool {
public:
    LiveBufferPool(int count, int len);
    ~LiveBufferPool();
    LiveBufferPool(const LiveBufferPool &) = delete;
    LiveBufferPool &operator=(const LiveBufferPool &) = delete;

    // The slot the next block is read into. An empty ring starts again at its
    // first slot, so only as many slots are ever touched (resident) as blocks
    // wait for the converter at once, not the whole ring.
    uchar *writeBuffer();
    // Records the block at the write slot and moves on; false (nothing moved) when full.
    bool commitWrite(int size);
    bool hasData();
    const uchar *readBuffer() const { return m_buffers + qint64(m_read) * m_len; }
    int readSize() const { return m_sizes[m_read]; }
    void advanceRead();
    int count() const { return m_count; }
    int len() const { return m_len; }
    // Slots written since their pages were last given back (resident).
    int slotsTouched() const { return m_touched.load(); }
    // Slots whose pages stay resident however far the backlog went.
    static constexpr int kKeptSlots = 64;

private:
    uchar *m_buffers;   // count x len bytes in one region, touched only as slots are used
                        // (the writer rewinds to slot 0 whenever the ring is empty)
    std::vector<int> m_sizes;
    int m_len;
    int m_count;
    int m_write = 0;
    int m_read = 0;
    std::atomic<int> m_touched{0};
    QMutex m_mutex;
};

// Frames to pending entries, then into the store.
class TrWaveConverterLive {
public:
    TrWaveConverterLive(int bytesPerEntry, qint64 initialCapacity);
    virtual ~TrWaveConverterLive();
    virtual void feed(const char *data, size_t len) = 0;
    // Moves the pending entries into the store (one bulk append per list) and
    // updates the summary; returns 0.
    // Appends the pending entries; the index (when given) follows the store
    // and the block summary's new blocks are read from it, else from the samples.
    virtual int AppendBufferToWfmList(WFM_LIST *store, LaBlockSummary *summary, LaSummaryLevels *levels = nullptr);
    virtual void finish() = 0;

    qint64 pendingCount() const { return qint64(m_times.size()); }
    qint64 tickTotal() const { return m_ticks; }

protected:
    // Adds an entry, keeping the times strictly increasing: a change at the time
    // of the last entry replaces its state while that entry is still pending (the
    // last state within one sample wins, as in a memory capture); once it is in
    // the store, the change follows one picosecond after it.
    void addEntry(quint64 time, quint32 state);
    // Picoseconds of a tick total (the largest time when it does not fit).
    quint64 timeOfTicks(qint64 ticks) const;

    uchar m_partial[16] = {};
    int m_partialCount = 0;
    std::vector<quint64> m_times;
    std::vector<quint8> m_states;
    int m_bytesPerEntry;
    bool m_noStateYet = true;
    qint64 m_ticks = 0;
    bool m_haveEntry = false;
    quint64 m_lastTime = 0;         // time of the last entry added
    quint64 m_lastAsked = 0;        // the time it was added for (before a move past a stored entry)
    quint64 m_rate = 0;
    quint64 m_periodPs = 0;
};

class WYNTrWaveConverterLive : public TrWaveConverterLive {
public:
    WYNTrWaveConverterLive(const LaFrameLayout *layout, quint64 sampleRate, qint64 initialCapacity = 0xA00000);
    void feed(const char *data, size_t len) override;
    void finish() override;
    bool hasRecordEnd() const { return !m_fullTimes.empty(); }
    const std::vector<qint64> &memoryFullTimes() const { return m_fullTimes; }

private:
    // Decodes one frame; false once a memory-full marker ended the record.
    bool decode(const uchar *frame);

    bool m_loggedUnsupported = false;
    quint32 m_lastState = 0xFFFFFFFFu;
    const LaFrameLayout *m_layout;
    std::vector<qint64> m_fullTimes;
};

// What the live run needs of the waveform view.
class LaLiveView {
public:
    virtual ~LaLiveView() = default;
    virtual WFM_LIST *liveStore() = 0;
    virtual LaBlockSummary *liveBlockSummary() = 0;
    // The store's summary index, brought up to the store with each block
    // (the block summary is then read from it); none: the block summary reads
    // the samples.
    virtual LaSummaryLevels *liveLevels() { return nullptr; }
    virtual void resetLiveSnapshot() {}
};

// The live run of a page: it writes into the page's capture session.
class LaSessionLiveView : public LaLiveView {
public:
    explicit LaSessionLiveView(LaCaptureSession *session) : m_session(session) {}
    WFM_LIST *liveStore() override;
    LaBlockSummary *liveBlockSummary() override;
    LaSummaryLevels *liveLevels() override;

private:
    LaCaptureSession *m_session;
};

// A streaming decoder of a protocol row.
class LaLiveDecodeHandler {
public:
    virtual ~LaLiveDecodeHandler() = default;
    virtual bool startLiveDecode(int index, QSemaphore *permits, QWaitCondition *newData, QMutex *mutex,
                                 const std::atomic<int> *abortWord) = 0;
    virtual void liveDecodeStep(bool report) = 0;
    virtual void liveReportStep() = 0;
    virtual void dropResultsBefore(quint64 timePs) = 0;
    virtual void markLiveResults() = 0;
};

class LiveModeThreadHelper : public QObject {
    Q_OBJECT
public:
    static constexpr int kPermits = 1000;
    static constexpr int kPoolBuffers = 10000;

    explicit LiveModeThreadHelper(QThreadPool *pool);
    ~LiveModeThreadHelper() override;

    void start(LaLiveView *view, LaCapture *capture, const QList<LaLiveDecodeHandler *> &handlers);
    // First call: orderly finish, returns at once. Further calls: abort and wait
    // (up to about ten seconds); true when every task has ended.
    bool stop();
    // Aborts the run and waits, without a time limit, until every task has ended.
    void abortAndWait();
    bool isDataReady() const { return m_recordFull.load(); }
    int state() const { return m_recordFull.load() ? 1 : 0; }
    double progress() const { return 0.0; }
    bool tasksRunning() const { return m_running.load() > 0; }
    int poolBufferCount() const { return m_pool ? m_pool->count() : 0; }
    int poolSlotsTouched() const { return m_pool ? m_pool->slotsTouched() : 0; }

signals:
    void sig_ThFwCvtFinished();

private:
    class Task;
    void launch(std::function<void()> body, std::atomic<int> *decodeCounter);
    void readerTask();
    void converterTask();
    bool acquireAllPermits();
    void releasePermitsAndWake(WFM_LIST *store);
    void waitForAllTasks();
    qint64 deleteCount(WFM_LIST *store, qint64 limit, qint64 entrySize);

    QThreadPool *m_threadPool;
    std::atomic<int> m_finishRequested{0};
    std::atomic<int> m_abort{0};
    std::unique_ptr<QSemaphore> m_permits;
    QMutex m_mutex;
    QWaitCondition m_newData;
    LaLiveView *m_view = nullptr;
    LaCapture *m_capture = nullptr;
    QList<LaLiveDecodeHandler *> m_handlers;
    std::unique_ptr<LiveBufferPool> m_pool;
    std::atomic<bool> m_recordFull{false};
    std::atomic<int> m_running{0};          // tasks of the run still running
    std::atomic<int> m_decodeRunning{0};    // decode tasks still running
    QMutex m_endMutex;
    QWaitCondition m_ended;
};
