#pragma once
// The stack route choice (dedicated drivers or the generic SCPI stack) and the
// in-memory command log of the generic stack's instrument traffic.

#include <QList>
#include <QMutex>
#include <QString>

namespace DsoStackV2 {

// True when the generic stack is chosen: decided on the first call (the
// environment variable, else the setting "DsoStack/UseV2") and cached; safe
// from any thread (a connect takes the route when it is asked for, on the
// window's thread, and keeps it).
bool useV2();
bool stackSetByEnvironment();
void setUseV2(bool on);
QString stackRouteName();
// Forgets the cached choice (tests start each case afresh).
void resetRouteCacheForTest();

enum DsoLogDirection : qint32 { Tx = 0, Rx = 1, Data = 2, Note = 3 };

struct DsoLogEntry {
    qint64 timeMs = 0;
    qint32 direction = Note;
    QString context;
    QString text;
};

QString dsoLogSanitize(const QString &text);

class DsoCommandLog
{
public:
    static constexpr int kMaxEntries = 20000;

    static DsoCommandLog &instance();

    bool isEnabled();
    void setEnabled(bool on);
    void logCommand(const QString &context, const char *text);
    void logReply(const QString &context, const char *data, int length);
    void logData(const QString &context, const char *data, int length);
    void logNote(const QString &context, const QString &text);
    void append(qint32 direction, const QString &context, const QString &text);
    void clear();
    int count();
    QList<DsoLogEntry> entries();
    // Written through a temporary file renamed into place: a failed export
    // leaves no truncated file behind.
    bool exportTo(const QString &path, QString *error);
    static QString defaultCommandLogFileName();
    // Forgets the enabled flag read from the settings (tests).
    void resetForTest();

private:
    DsoCommandLog() = default;
    QMutex m_mutex;
    QList<DsoLogEntry> m_entries;
    bool m_enabled = false;
    bool m_enabledRead = false;
};

} // namespace DsoStackV2
