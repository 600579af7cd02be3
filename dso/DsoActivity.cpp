#include "dso/DsoActivity.h"

#include "core/base/CsvText.h"

#include <QDateTime>
#include <QSaveFile>
#include <QTextStream>

namespace DsoStackV2 {

DsoActivity &DsoActivity::instance()
{
    static DsoActivity activity;
    return activity;
}

void DsoActivity::setStage(const QString &stage, const DsoInterruptPtr &session)
{
    QMutexLocker lock(&m_mutex);
    m_stage = stage;
    if (session)
        m_watched = session;
}

QString DsoActivity::stage()
{
    QMutexLocker lock(&m_mutex);
    return m_stage;
}

int DsoActivity::beginCommand(const QString &resource, const QString &stage, const QString &command,
                              const DsoInterruptPtr &session)
{
    int id = 0;
    {
        QMutexLocker lock(&m_mutex);
        if (m_busy)
            return 0;
        m_current = DsoActivityRow();
        m_current.resource = resource;
        m_current.command = command;
        m_current.stage = stage.isEmpty() ? m_stage : stage;
        m_current.startedMs = QDateTime::currentMSecsSinceEpoch();
        m_busy = true;
        m_currentId = m_nextId;
        m_nextId = m_nextId == 2147483647 ? 1 : m_nextId + 1;
        id = m_currentId;
        if (session)
            m_watched = session;
        ++m_changes;
    }
    // Outside the state lock (the observer reads the state back), under the
    // observer's: it cannot be detached, and so not freed, while it is told.
    QMutexLocker lock(&m_observerMutex);
    if (m_observer)
        m_observer->activityChanged();
    return id;
}

void DsoActivity::endCommand(int id, bool ok, const QString &result)
{
    if (id == 0)
        return;
    QMutexLocker lock(&m_mutex);
    if (!m_busy || m_currentId != id)
        return;
    DsoActivityRow row = m_current;
    row.elapsedMs = int(QDateTime::currentMSecsSinceEpoch() - row.startedMs);
    row.ok = ok;
    row.result = result;
    m_history.append(row);
    while (m_history.size() > kHistoryRows)
        m_history.removeFirst();
    m_busy = false;
    m_currentId = 0;
    m_current = DsoActivityRow();
    ++m_changes;
}

bool DsoActivity::isBusy()
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

DsoActivityRow DsoActivity::current()
{
    QMutexLocker lock(&m_mutex);
    return m_busy ? m_current : DsoActivityRow();
}

qint64 DsoActivity::currentElapsedMs()
{
    QMutexLocker lock(&m_mutex);
    return m_busy ? QDateTime::currentMSecsSinceEpoch() - m_current.startedMs : -1;
}

void DsoActivity::requestInterrupt()
{
    DsoInterruptPtr session;
    {
        QMutexLocker lock(&m_mutex);
        session = m_watched.lock();
    }
    if (session)
        session->request();
}

bool DsoActivity::isInterrupted()
{
    QMutexLocker lock(&m_mutex);
    const DsoInterruptPtr session = m_watched.lock();
    return session && session->isSet();
}

void DsoActivity::setObserver(IDsoActivityObserver *observer)
{
    QMutexLocker lock(&m_observerMutex);
    m_observer = observer;
}

void DsoActivity::clearObserver(IDsoActivityObserver *observer)
{
    QMutexLocker lock(&m_observerMutex);
    if (m_observer == observer)
        m_observer = nullptr;
}

QList<DsoActivityRow> DsoActivity::history()
{
    QMutexLocker lock(&m_mutex);
    return m_history;
}

void DsoActivity::clearHistory()
{
    QMutexLocker lock(&m_mutex);
    m_history.clear();
    ++m_changes;
}

quint64 DsoActivity::changeCount()
{
    return m_changes;
}

void DsoActivity::setNextIdForTest(int id)
{
    QMutexLocker lock(&m_mutex);
    m_nextId = id;
}

QString csvField(const QString &text)
{
    QString t = csvFormulaGuarded(text);
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"'))) {
        t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        t = QLatin1Char('"') + t + QLatin1Char('"');
    }
    return t;
}

bool DsoActivity::exportCsv(const QString &path, QString *error)
{
    const QList<DsoActivityRow> rows = history();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "No,Started,Stage,Resource,Command,ElapsedMs,Ok,Result\n";
    int n = 0;
    for (const DsoActivityRow &r : rows) {
        out << ++n << ','
            << csvField(QDateTime::fromMSecsSinceEpoch(r.startedMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
            << ',' << csvField(r.stage) << ',' << csvField(r.resource) << ',' << csvField(r.command) << ','
            << r.elapsedMs << ',' << (r.ok ? "1" : "0") << ',' << csvField(r.result) << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit()) {
        if (error)
            *error = QStringLiteral("Write failed: %1").arg(file.errorString());
        return false;
    }
    if (error)
        error->clear();
    return true;
}

DsoActivityScope::DsoActivityScope(const QString &resource, const QString &stage, const QString &command,
                                   const DsoInterruptPtr &session)
    : m_id(DsoActivity::instance().beginCommand(resource, stage, command, session))
{
}

DsoActivityScope::~DsoActivityScope()
{
    DsoActivity::instance().endCommand(m_id, m_ok, m_result);
}

void DsoActivityScope::setResult(bool ok, const QString &text)
{
    m_ok = ok;
    m_result = text;
}

QString defaultActivityCsvName()
{
    return QStringLiteral("DsoActivity_%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

} // namespace DsoStackV2
