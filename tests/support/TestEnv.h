#pragma once
// Test surroundings: every test program runs in a fresh temporary folder of its
// own, holding its own "EnvConfig.kvr", so no test ever reads or writes the
// user's real document folder.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testenv {

// The folder the test program started in (a fresh temporary folder).
QString rootFolder();

// What both test mains do before the tests: the standard paths in test mode,
// a fresh temporary folder made current, with "EnvConfig.kvr" naming its
// "Documents" sub-folder as document folder, and the demonstration driver told
// to fill memory captures at once (PELLUCAST_SIM_SETTINGS, unless the test
// run sets it). Invalid when no folder could be made.
class TestRoot {
public:
    TestRoot();
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

// Writes "EnvConfig.kvr" into `folder` (byte format of the settings files).
// Empty values leave the key out.
void writeEnvConfig(const QString &folder, const QString &documentFolder, const QString &systemLogFile = QString());

// Reads / writes a whole file as bytes.
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);

// A fresh folder made the current directory for the lifetime of the object,
// with "EnvConfig.kvr" naming its sub-folder "Documents" as document folder
// (and "system.log" as system log when asked). The previous current directory
// is restored on destruction.
class ScopedTestFolder {
public:
    explicit ScopedTestFolder(bool withSystemLog = false);
    ~ScopedTestFolder();
    ScopedTestFolder(const ScopedTestFolder &) = delete;
    ScopedTestFolder &operator=(const ScopedTestFolder &) = delete;

    QString path() const { return m_dir.path(); }
    QString documentFolder() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString systemLogFile() const { return m_dir.path() + QStringLiteral("/system.log"); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace testenv
