#pragma once
// What the oscilloscope stack is doing: the stage of the capture sequence,
// the instrument call in progress, the last 200 finished calls. One
// instance for the program; every operation is safe from any thread.
//
// The interrupt belongs to each session (DsoInterrupt); the activity only
// remembers whose stage or call it shows last, so the monitor's Interrupt
// ends that session's sequence and no other.
//
// The observer (the monitor) is told on the thread that begins a call,
// under a lock of its own: detaching it waits for a notice in progress, so
// an observer may go as soon as it has detached.

#include "dso/DsoInterrupt.h"

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

namespace DsoStackV2 {

struct DsoActivityRow {
    QString resource;
    QString stage;
    QString command;
    QString result;
    qint64 startedMs = 0;
    int elapsedMs = -1;
    bool ok = false;
};

class IDsoActivityObserver
{
public:
    virtual ~IDsoActivityObserver() = default;
    virtual void activityChanged() = 0;
};

class DsoActivity
{
public:
    static constexpr int kHistoryRows = 200;

    static DsoActivity &instance();

    // The session's interrupt comes along, so the monitor reaches it.
    void setStage(const QString &stage, const DsoInterruptPtr &session = DsoInterruptPtr());
    QString stage();
    int beginCommand(const QString &resource, const QString &stage, const QString &command,
                     const DsoInterruptPtr &session = DsoInterruptPtr());
    void endCommand(int id, bool ok, const QString &result);
    bool isBusy();
    DsoActivityRow current();
    qint64 currentElapsedMs();
    // Interrupts the session of the call in progress, or when idle the
    // session that reported last; whether that one is interrupted.
    void requestInterrupt();
    bool isInterrupted();
    // Replaces the observer; null detaches it. clearObserver detaches only
    // that one (a monitor that closes leaves a later one in place).
    void setObserver(IDsoActivityObserver *observer);
    void clearObserver(IDsoActivityObserver *observer);
    QList<DsoActivityRow> history();
    void clearHistory();
    // Grows with every begun or finished call and every history change, so a
    // monitor can tell that something changed once the history is full.
    quint64 changeCount();
    // Written through a temporary file renamed into place.
    bool exportCsv(const QString &path, QString *error);
    // Next id to hand out (tests of the wrap-around).
    void setNextIdForTest(int id);

private:
    DsoActivity() = default;
    QMutex m_mutex;
    QString m_stage;
    bool m_busy = false;
    DsoActivityRow m_current;
    QList<DsoActivityRow> m_history;
    int m_nextId = 1;
    int m_currentId = 0;
    std::weak_ptr<DsoInterrupt> m_watched;   // the session shown last
    std::atomic<quint64> m_changes{0};
    QMutex m_observerMutex;                  // held while the observer is told
    IDsoActivityObserver *m_observer = nullptr;
};

// Records one call for the life of a block.
class DsoActivityScope
{
public:
    DsoActivityScope(const QString &resource, const QString &stage, const QString &command,
                     const DsoInterruptPtr &session = DsoInterruptPtr());
    ~DsoActivityScope();
    void setResult(bool ok, const QString &text);

private:
    int m_id;
    bool m_ok = false;
    QString m_result;
};

QString defaultActivityCsvName();
QString csvField(const QString &text);

} // namespace DsoStackV2
