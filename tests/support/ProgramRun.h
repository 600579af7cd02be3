#pragma once
// The whole program run as a process of its own on the demonstration driver,
// in a folder of its own ("EnvConfig.kvr" naming its "Documents" folder and
// its system log), with the test-only switches of the program: what it
// logged, what it reported on standard output, how it ended.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace programrun {

// The program beside the test binary.
QString programPath();

struct RunFolder {
    QTemporaryDir dir;
    RunFolder();
    QString path() const { return dir.path(); }
    QString log() const { return dir.path() + QStringLiteral("/system.log"); }
    QString documents() const { return dir.path() + QStringLiteral("/Documents"); }
    QString settingsFolder() const { return documents() + QStringLiteral("/Tavik/WYN/"); }
    QString optionsFile() const { return settingsFolder() + QStringLiteral("EnvSettings.kvr"); }
    // Writes the options file with these raw entries ("[key]\r\nvalue;\r\n" each).
    void writeOptions(const QList<QPair<QString, QString>> &entries) const;
};

// The environment of a run: offscreen, no fixed start-up waits, closed
// `quitAfterMs` after the start-up; `extra` adds or replaces variables.
QProcessEnvironment programEnvironment(int quitAfterMs, const QList<QPair<QString, QString>> &extra = {});

void startProgram(QProcess &p, const RunFolder &folder, const QProcessEnvironment &env,
                  const QStringList &arguments = {});

// An X server of its own (Xvfb, screen `width`x`height`x24) on a display
// number that the server itself picks free: runs started at the same time,
// by this test program or any other, never share a display. Ended with the
// object.
class VirtualDisplay
{
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;
    static bool available();          // Xvfb is installed
    bool isRunning() const { return !m_name.isEmpty(); }
    QString name() const { return m_name; }   // ":<number>"
    QString error() const { return m_error; }

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};

// Waits for the end of the run; a run still going after `ms` is killed and
// reported as not ended.
bool waitForEnd(QProcess &p, int ms);

// The system-log messages without their time stamps.
QStringList logMessages(const QString &path);
// Waits until the log holds `message` (or the time is up).
bool waitForLogMessage(const QString &path, const QString &message, int ms);
// Whether `expected` occurs in `lines` in this order (other lines between).
::testing::AssertionResult inOrder(const QStringList &lines, const QStringList &expected);
// The values of "PELLUCAST_TEST <key>=..." lines on standard output.
QStringList reportLines(const QByteArray &out, const char *key);
// The value stored under `key` in a settings file, or a null string.
QString settingsValue(const QString &file, const QString &key);

} // namespace programrun
