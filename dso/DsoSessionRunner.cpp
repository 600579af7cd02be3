/*
 * Callers put requests in a queue, and one worker thread runs them against the session in order.
 * After each request but the internal ones, run() copies the session's state into the snapshot and
 * announces the result; then it lowers the pending count that waitIdle() watches. m_queueMutex
 * guards the queue, the quit flag and changes of the count, while m_stateMutex guards the snapshot
 * and the records.
 */
#include "dso/DsoSessionRunner.h"

#include "dso/DsoCommandLog.h"

#include <chrono>

namespace DsoStackV2 {

DsoSessionRunner::DsoSessionRunner(QObject *parent)
    : QObject(parent), m_session(std::make_unique<DsoStackSession>()), m_interrupt(m_session->interrupt())
{
    // Started in the body, when all members are built, since run() uses the mutexes and the queue
    // at once.
    m_thread = std::thread([this]() { run(); });
}

DsoSessionRunner::~DsoSessionRunner()
{
    // Nobody waits for what is still queued: it is dropped, the call in
    // progress ends within its read slice (this session's interrupt), then
    // the worker closes the session's device and ends.
    m_interrupt->requestForGood();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // Takes off only the dropped requests; a running one is taken off by run(). With three
        // queued and one running, 4 becomes 1, then 0.
        m_pending -= int(m_queue.size());
        m_queue.clear();
        m_quit = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

void DsoSessionRunner::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueChanged.wait(lock, [this]() { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                break;   // asked to end and nothing left
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        DsoStackSession &session = *m_session;
        const bool ok = job.work(session);
        if (job.kind != Internal) {
            std::lock_guard<std::mutex> lock(m_stateMutex);
            m_snapshot.open = session.isOpen();
            m_snapshot.state = session.state();
            m_snapshot.channelCount = session.channelCount();
            m_snapshot.probedChannelCount = session.probedChannelCount();
            m_snapshot.sampleRate = session.sampleRate();
            m_snapshot.identity = session.identity();
            m_snapshot.errorText = session.errorText();
            m_snapshot.connectErrorCode = session.connectErrorCode();
            m_snapshot.connectRecords = session.connectRecords();
            m_snapshot.lastOk = ok;
        }
        // Announced before it counts as done: whoever waits for the runner
        // to be idle finds the direct receivers run.
        if (job.kind != Internal)
            emit requestFinished(job.kind, ok);
        {
            // Lowered under the lock so that waitIdle() cannot miss the wake-up between its test
            // of the count and its wait.
            std::lock_guard<std::mutex> lock(m_queueMutex);
            --m_pending;
        }
        m_idle.notify_all();
    }
    m_session.reset();
}

void DsoSessionRunner::post(int kind, std::function<bool(DsoStackSession &)> work)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        ++m_pending;
        m_queue.push_back(Job{kind, std::move(work)});
    }
    m_queueChanged.notify_one();
}

void DsoSessionRunner::connectDevice(const DsoConnectParams &params)
{
    connectDevice(params, useV2());
}

void DsoSessionRunner::connectDevice(const DsoConnectParams &params, bool generic)
{
    // Captured by value: the caller's params may be gone when the worker gets to them.
    post(Connect, [params, generic](DsoStackSession &s) { return s.connect(params, generic); });
}

void DsoSessionRunner::setupCapture(const DsoCaptureSetup &setup)
{
    post(Setup, [setup](DsoStackSession &s) { return s.setupCapture(setup); });
}

void DsoSessionRunner::pollCapture(bool stopRequested)
{
    // The result is always true, so lastOk tells only that the poll ran and says nothing of the
    // capture.
    post(Poll, [stopRequested](DsoStackSession &s) {
        s.pollCapture(stopRequested);
        return true;
    });
}

void DsoSessionRunner::readWaveform(int count)
{
    post(Read, [this, count](DsoStackSession &s) {
        QVector<DsoChannelWaveform> records(qMax(count, 0));
        const bool ok = s.readWaveform(records.data(), records.size());
        std::lock_guard<std::mutex> lock(m_stateMutex);
        // A failed read empties the records, so those of an earlier read are not mistaken for its
        // result. They are stored before requestFinished is emitted, so a receiver can take them.
        m_records = ok ? records : QVector<DsoChannelWaveform>();
        return ok;
    });
}

void DsoSessionRunner::stopDevice()
{
    post(Stop, [](DsoStackSession &s) { return s.stopDevice(); });
}

void DsoSessionRunner::cancel()
{
    // Set before posting, because the posted job waits behind the request in progress and could
    // not interrupt it.
    m_interrupt->request();
    post(Cancel, [](DsoStackSession &s) {
        s.cancel();
        return true;
    });
}

void DsoSessionRunner::disconnectDevice()
{
    post(Disconnect, [](DsoStackSession &s) {
        s.disconnect();
        return true;
    });
}

DsoSessionSnapshot DsoSessionRunner::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_snapshot;
}

QVector<DsoChannelWaveform> DsoSessionRunner::takeRecords()
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    QVector<DsoChannelWaveform> out;
    out.swap(m_records);
    return out;
}

// Called in a direct receiver of requestFinished it can only return false, as that request still
// counts as pending.
bool DsoSessionRunner::waitIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(qMax(timeoutMs, 0)), [this]() { return m_pending == 0; });
}

void DsoSessionRunner::releaseDevice()
{
    // Reported under the same kind as disconnectDevice(), so receivers cannot tell the two apart
    // by it.
    post(Disconnect, [](DsoStackSession &s) {
        s.release();
        return true;
    });
}

void DsoSessionRunner::setDeviceFactoryForTest(IDsoDevice *(*factory)(int))
{
    post(Internal, [factory](DsoStackSession &s) {
        s.setDeviceFactoryForTest(factory);
        return true;
    });
}

} // namespace DsoStackV2
