#include "core/logging/cSystemLog.h"

#include <QDateTime>
#include <QFile>

#include <atomic>

namespace {
std::atomic<cSystemLog *> g_systemLog{nullptr};
}

cSystemLog *systemLog() { return g_systemLog.load(std::memory_order_acquire); }

void setSystemLog(cSystemLog *log) { g_systemLog.store(log, std::memory_order_release); }

void writeSystemLog(int level, const QString &message, int sourceLine)
{
    if (cSystemLog *log = systemLog())
        log->write(level, message, sourceLine);
}

cSystemLog::cSystemLog(const QString &path)
    : m_enabled(!path.isEmpty())
    , m_path(path)
{
    if (m_enabled && QFile::exists(m_path)) {
        QFile f(m_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.close();
    }
}

void cSystemLog::write(int level, const QString &message, int sourceLine) const
{
    Q_UNUSED(level)
    Q_UNUSED(sourceLine)
    if (!m_enabled)
        return;
    QFile f(m_path);
    // Unbuffered append: the whole line reaches the system in one write call.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    // Formatted by hand: QDateTime::toString goes through the locale, whose
    // first use from several threads at once could give an empty text.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    const QString stamp = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
                                            t.hour(), t.minute(), t.second(), t.msec());
    const QByteArray line = QStringLiteral("[%1] %2\r\n").arg(stamp, message).toUtf8();
    f.write(line);
}

void cSystemLog::write(int level, const char *utf8Message, int sourceLine) const
{
    write(level, QString::fromUtf8(utf8Message ? utf8Message : ""), sourceLine);
}
