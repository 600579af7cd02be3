#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace testenv {

static QString g_root;

QString rootFolder() { return g_root; }
void setRootFolder(const QString &folder) { g_root = folder; }

TestRoot::TestRoot()
{
    QStandardPaths::setTestModeEnabled(true);
    if (!m_dir.isValid())
        return;
    QDir().mkpath(m_dir.path() + QStringLiteral("/Documents"));
    writeEnvConfig(m_dir.path(), m_dir.path() + QStringLiteral("/Documents"));
    QDir::setCurrent(m_dir.path());
    setRootFolder(m_dir.path());
    // The demonstration instrument fills a memory capture at once in tests (it
    // would take as long as the recorded traffic lasts). A test that hands the
    // driver settings of its own says so itself when it captures into memory.
    if (qEnvironmentVariableIsEmpty("PELLUCAST_SIM_SETTINGS")) {
        const QString settings = m_dir.path() + QStringLiteral("/sim-settings.json");
        writeFile(settings, QByteArrayLiteral("{\"laMemoryPaced\": false}\n"));
        qputenv("PELLUCAST_SIM_SETTINGS", settings.toLocal8Bit());
    }
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

void writeEnvConfig(const QString &folder, const QString &documentFolder, const QString &systemLogFile)
{
    QByteArray text;
    if (!documentFolder.isEmpty())
        text += "[DocumentFolder]\r\n" + documentFolder.toUtf8() + ";\r\n";
    if (!systemLogFile.isEmpty())
        text += "[SystemLogFile]\r\n" + systemLogFile.toUtf8() + ";\r\n";
    writeFile(folder + QStringLiteral("/EnvConfig.kvr"), text);
}

ScopedTestFolder::ScopedTestFolder(bool withSystemLog)
    : m_previous(QDir::currentPath())
{
    QDir().mkpath(documentFolder());
    writeEnvConfig(m_dir.path(), documentFolder(), withSystemLog ? systemLogFile() : QString());
    QDir::setCurrent(m_dir.path());
}

ScopedTestFolder::~ScopedTestFolder() { QDir::setCurrent(m_previous); }

} // namespace testenv
