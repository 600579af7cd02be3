#pragma once
// Runs a DsoStackSession on a worker thread of its own, so that no
// instrument exchange blocks the caller's thread: requests are queued and run
// one after the other in the order given; the caller's timers read a
// snapshot of the session's state, which every finished request refreshes.
// cancel() sets the session's interrupt at once, so a call waiting inside a
// transport gives up within its next read slice (100 ms at the most); the
// interrupt is this runner's session's own: no other runner (another page,
// the settings dialog's Connect) notices it. A connect runs on the route
// chosen when it is asked for.
//
// The hand-over is a queue of our own under a std::mutex with a condition
// variable (not Qt's event queue), so every exchange between the caller and
// the worker is ordered by a lock the thread sanitizer sees.

#include "dso/DsoStackSession.h"

#include <QObject>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace DsoStackV2 {

struct DsoSessionSnapshot {
    bool open = false;
    int state = StateIdle;
    int channelCount = 0;
    int probedChannelCount = 0;
    qint64 sampleRate = 0;
    QString identity;
    QString errorText;
    int connectErrorCode = 0;     // of the last failed connect
    QList<StackConnectRecord> connectRecords;
    bool lastOk = false;          // result of the last finished request
};

class DsoSessionRunner : public QObject
{
    Q_OBJECT

public:
    explicit DsoSessionRunner(QObject *parent = nullptr);
    ~DsoSessionRunner() override;

    // On the route in use now (useV2), or on the route given.
    void connectDevice(const DsoConnectParams &params);
    void connectDevice(const DsoConnectParams &params, bool generic);
    void setupCapture(const DsoCaptureSetup &setup);
    void pollCapture(bool stopRequested);
    // Reads `count` records; takeRecords() hands them over when done.
    void readWaveform(int count);
    void stopDevice();
    // Interrupts at once, then stops the device on the worker.
    void cancel();
    void disconnectDevice();
    // Lets the device go without closing a connection it shares (the
    // settings dialog leaves the dedicated route's connection standing).
    void releaseDevice();

    DsoSessionSnapshot snapshot() const;
    // The session's interrupt (what cancel() sets).
    const DsoInterruptPtr &interrupt() const { return m_interrupt; }
    // Requests queued or running.
    int pending() const { return m_pending; }
    bool isBusy() const { return m_pending > 0; }
    // The records of the last read (moved out).
    QVector<DsoChannelWaveform> takeRecords();
    // Waits until every queued request has run (tests, and the settings
    // dialog's connection test); false on time-out.
    bool waitIdle(int timeoutMs);
    // For tests: the session's device factory.
    void setDeviceFactoryForTest(IDsoDevice *(*factory)(int));

signals:
    // Emitted on the worker thread when a request has run (receivers in
    // other threads connect queued).
    void requestFinished(int kind, bool ok);

public:
    enum Kind { Connect = 1, Setup, Poll, Read, Stop, Cancel, Disconnect, Internal };

private:
    struct Job {
        int kind;
        std::function<bool(DsoStackSession &)> work;
    };

    void post(int kind, std::function<bool(DsoStackSession &)> work);
    void run();

    std::unique_ptr<DsoStackSession> m_session;   // used by the worker only
    DsoInterruptPtr m_interrupt;                  // the session's, set from any thread
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;      // a job queued, or the end asked
    std::condition_variable m_idle;              // the last pending job has run
    std::deque<Job> m_queue;
    bool m_quit = false;
    std::atomic<int> m_pending{0};

    mutable std::mutex m_stateMutex;
    DsoSessionSnapshot m_snapshot;
    QVector<DsoChannelWaveform> m_records;

    std::thread m_thread;                        // started last
};

} // namespace DsoStackV2
