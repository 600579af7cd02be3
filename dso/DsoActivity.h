#pragma once
// What the generic oscilloscope stack is doing: the stage of the capture
// sequence, the instrument call in progress, the last 200 finished calls and
// the interrupt flag with which the user refuses further calls. One instance
// for the program; every operation is safe from any thread.

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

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

    void setStage(const QString &stage);
    QString stage();
    int beginCommand(const QString &resource, const QString &stage, const QString &command);
    void endCommand(int id, bool ok, const QString &result);
    bool isBusy();
    DsoActivityRow current();
    qint64 currentElapsedMs();
    // The interrupt flag; the abort hook (set by the stack's worker) also ends
    // a call that is already waiting inside a transport.
    void requestInterrupt();
    void clearInterrupt();
    bool isInterrupted();
    void setAbortHook(std::function<void()> hook);
    void setObserver(IDsoActivityObserver *observer);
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
    std::atomic<bool> m_interrupted{false};
    std::atomic<quint64> m_changes{0};
    IDsoActivityObserver *m_observer = nullptr;
    std::function<void()> m_abortHook;
};

// Records one call for the life of a block.
class DsoActivityScope
{
public:
    DsoActivityScope(const QString &resource, const QString &stage, const QString &command);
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
