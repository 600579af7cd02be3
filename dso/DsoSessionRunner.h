#pragma once
// Runs a DsoStackSession on a worker thread of its own, so that no
// instrument exchange blocks the caller's thread: requests are queued and run
// one after the other in the order given; the caller's timers read a
// snapshot of the session's state, which every finished request refreshes.
// cancel() sets the interrupt flag at once, so a call waiting inside a
// transport gives up within its next 100 ms slice.

#include "dso/DsoStackSession.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>

namespace DsoStackV2 {

struct DsoSessionSnapshot {
    bool open = false;
    int state = StateIdle;
    int channelCount = 0;
    int probedChannelCount = 0;
    qint64 sampleRate = 0;
    QString identity;
    QString errorText;
    bool lastOk = false;          // result of the last finished request
};

class DsoSessionRunner : public QObject
{
    Q_OBJECT

public:
    explicit DsoSessionRunner(QObject *parent = nullptr);
    ~DsoSessionRunner() override;

    void connectDevice(const DsoConnectParams &params);
    void setupCapture(const DsoCaptureSetup &setup);
    void pollCapture(bool stopRequested);
    // Reads `count` records; readRecords() hands them over when done.
    void readWaveform(int count);
    void stopDevice();
    // Interrupts at once, then stops the device on the worker.
    void cancel();
    void disconnectDevice();

    DsoSessionSnapshot snapshot() const;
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
    void requestFinished(int kind, bool ok);

public:
    enum Kind { Connect = 1, Setup, Poll, Read, Stop, Cancel, Disconnect };

private:
    void post(int kind, std::function<bool(DsoStackSession &)> work);

    QThread m_thread;
    QObject *m_worker = nullptr;
    DsoStackSession *m_session = nullptr;   // lives on the worker thread
    mutable QMutex m_mutex;
    DsoSessionSnapshot m_snapshot;
    QVector<DsoChannelWaveform> m_records;
    std::atomic<int> m_pending{0};
};

} // namespace DsoStackV2
