#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

namespace testenv {

static QString g_root;

QString rootFolder() { return g_root; }
void setRootFolder(const QString &folder) { g_root = folder; }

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
