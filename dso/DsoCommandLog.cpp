/*
 * Decides once per process which stack to use and keeps a bounded record of instrument traffic.
 * The route lives in an atomic, where a negative value means undecided; the log's list and flags
 * live behind one mutex. The public log calls test isEnabled(), format their text outside the lock
 * and hand it to append(), which tests the flag again. Export works on a copy, so logging can go
 * on while the file is written.
 */
#include "dso/DsoCommandLog.h"

#include <QDateTime>
#include <QSaveFile>
#include <QSettings>
#include <QTextStream>

#include <atomic>

namespace DsoStackV2 {

namespace {

const char kStackVariable[] = "VOZIZUVER_EZA_DIDID_U2";

// The cached route: -1 not decided yet, else 0 (dedicated) or 1 (generic).
// Written on the window's thread, read wherever a connect is asked for.
std::atomic<int> g_route{-1};

} // namespace

bool useV2()
{
    const int cached = g_route.load();
    if (cached >= 0)
        return cached == 1;
    bool generic = false;
    const QByteArray env = qgetenv(kStackVariable);
    if (!env.isEmpty()) {
        // Only the first character counts: "0" chooses the dedicated drivers, while any other
        // text, even "false", chooses the generic stack.
        generic = env.at(0) != '0';
    } else {
        QSettings s;
        generic = s.value(QStringLiteral("DsoStack/UseV2"), false).toBool();
    }
    // The first decision stands: a setUseV2 meanwhile wins.
    int expected = -1;
    // Stores the result only if the route is still -1. If setUseV2(true) ran while false was being
    // read here, the exchange fails and the 1 stays, which is why the next line loads the route
    // again instead of returning generic.
    g_route.compare_exchange_strong(expected, generic ? 1 : 0);
    return g_route.load() == 1;
}

bool stackSetByEnvironment()
{
    return !qgetenv(kStackVariable).isEmpty();
}

// Takes effect at once, even over the environment variable, but on the next start a non-empty
// variable is consulted before this setting.
void setUseV2(bool on)
{
    QSettings s;
    s.setValue(QStringLiteral("DsoStack/UseV2"), on);
    g_route.store(on ? 1 : 0);
}

QString stackRouteName()
{
    return useV2() ? QStringLiteral("DSO Stack Generic") : QStringLiteral("DSO Stack (legacy)");
}

void resetRouteCacheForTest()
{
    g_route.store(-1);
}

QString dsoLogSanitize(const QString &text)
{
    QString t = text;
    // Cuts before escaping, so the limit counts input characters: 512 line feeds still become 1024
    // characters plus the marker.
    if (t.size() > 512)
        t = t.left(512) + QStringLiteral("...<truncated>");
    QString out;
    out.reserve(t.size() + 16);
    for (QChar c : t) {
        switch (c.unicode()) {
        // Escaping the backslash itself keeps a real carriage return distinct from a backslash
        // followed by 'r' in the text.
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c; break;
        }
    }
    return out;
}

DsoCommandLog &DsoCommandLog::instance()
{
    static DsoCommandLog log;
    return log;
}

bool DsoCommandLog::isEnabled()
{
    QMutexLocker lock(&m_mutex);
    // The setting is read on the first call only; later changes come through setEnabled().
    if (!m_enabledRead) {
        QSettings s;
        m_enabled = s.value(QStringLiteral("DsoStack/LogEnabled"), false).toBool();
        m_enabledRead = true;
    }
    return m_enabled;
}

void DsoCommandLog::setEnabled(bool on)
{
    {
        // The lock covers just the flags; the setting is written after its release, so threads
        // that log need not wait for that.
        QMutexLocker lock(&m_mutex);
        m_enabled = on;
        m_enabledRead = true;
    }
    QSettings s;
    s.setValue(QStringLiteral("DsoStack/LogEnabled"), on);
}

void DsoCommandLog::logCommand(const QString &context, const char *text)
{
    if (!isEnabled() || !text)
        return;
    append(Tx, context, dsoLogSanitize(QString::fromLatin1(text)));
}

void DsoCommandLog::logReply(const QString &context, const char *data, int length)
{
    if (!isEnabled())
        return;
    // A null pointer or a negative length means no reply at all; a length of 0 is logged as an
    // empty reply.
    if (!data || length < 0)
        append(Rx, context, QStringLiteral("<no reply>"));
    else
        append(Rx, context, dsoLogSanitize(QString::fromLatin1(data, length)));
}

void DsoCommandLog::logData(const QString &context, const char *data, int length)
{
    if (!isEnabled())
        return;
    QString text = QStringLiteral("%1 bytes").arg(length);
    if (data && length > 0) {
        // Shows at most 16 bytes: a 20-byte block is logged as "20 bytes" with 16 hex pairs and "
        // ...".
        const int n = qMin(length, 16);
        QString hex;
        for (int i = 0; i < n; ++i) {
            // Through uchar a byte such as 0xFE prints as "fe"; a negative char would not give two
            // digits.
            hex += QStringLiteral("%1").arg(uchar(data[i]), 2, 16, QLatin1Char('0'));
            if (i + 1 < n)
                hex += QLatin1Char(' ');
        }
        text += QStringLiteral("  [%1%2]").arg(hex, length > 16 ? QStringLiteral(" ...") : QString());
    }
    append(Data, context, text);
}

void DsoCommandLog::logNote(const QString &context, const QString &text)
{
    if (!isEnabled())
        return;
    append(Note, context, dsoLogSanitize(text));
}

void DsoCommandLog::append(qint32 direction, const QString &context, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    // Logging may have been switched off since the caller's own test. The flag is also false until
    // isEnabled() or setEnabled() has run, so a direct call before that adds nothing.
    if (!m_enabled)
        return;
    DsoLogEntry e;
    e.timeMs = QDateTime::currentMSecsSinceEpoch();
    e.direction = direction;
    e.context = context;
    e.text = text;
    m_entries.append(e);
    // Drops the oldest entries first, so the log keeps the latest 20000.
    while (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}

void DsoCommandLog::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

int DsoCommandLog::count()
{
    QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

QList<DsoLogEntry> DsoCommandLog::entries()
{
    QMutexLocker lock(&m_mutex);
    return m_entries;
}

void DsoCommandLog::resetForTest()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    m_enabled = false;
    m_enabledRead = false;
}

bool DsoCommandLog::exportTo(const QString &path, QString *error)
{
    const QList<DsoLogEntry> copy = entries();
    if (copy.isEmpty()) {
        if (error)
            *error = QStringLiteral("The log is empty, nothing to export.");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("Cannot write to file: %1").arg(path);
        return false;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "# Dararidad DSO Stack command log\n";
    out << "# exported: " << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << '\n';
    out << "# entries : " << copy.size() << '\n';
    out << "#\n";
    out << "# time         dir  context                command / reply\n";
    out << '\n';
    static const char *const kDir[] = {"TX  ", "RX  ", "DATA", "----"};
    for (const DsoLogEntry &e : copy) {
        // kDir is indexed by DsoLogDirection, so its order must follow the enum. A value outside 0
        // to 3 is shown like a note.
        const char *dir = (e.direction >= 0 && e.direction <= 3) ? kDir[e.direction] : "----";
        out << QDateTime::fromMSecsSinceEpoch(e.timeMs).toString(QStringLiteral("hh:mm:ss.zzz")) << "  " << dir
            << "  " << e.context.leftJustified(20, QLatin1Char(' ')) << "  " << e.text << '\n';
    }
    // Text may still sit in the stream's buffer; without the flush, commit() could rename an
    // incomplete file into place.
    out.flush();
    // On a stream error commit() is not reached, and QSaveFile then discards its temporary file
    // and leaves an existing target as it was.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        if (error)
            *error = QStringLiteral("Error while writing file: %1").arg(path);
        return false;
    }
    if (error)
        error->clear();
    return true;
}

QString DsoCommandLog::defaultCommandLogFileName()
{
    return QStringLiteral("DsoCmdLog_%1.txt").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss")));
}

} // namespace DsoStackV2
