// The whole program started as a process of its own on the demonstration
// driver, with the test-only switches (no fixed waits, every box answered
// with its default, close shortly after the start-up): system-log lines in
// order, window title, splash texts, files written, clean exit; and a second
// instance started while the first runs.

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

namespace {

QString programPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pellucast");
}

// A folder of its own with EnvConfig.kvr (document folder and system log)
// and an options file that reopens the last environment and names a working
// directory.
struct RunFolder {
    QTemporaryDir dir;
    QString log() const { return dir.path() + QStringLiteral("/system.log"); }
    QString documents() const { return dir.path() + QStringLiteral("/Documents"); }
    QString work() const { return dir.path() + QStringLiteral("/work/"); }

    RunFolder()
    {
        QDir().mkpath(documents() + QStringLiteral("/Tavik/WYN"));
        QDir().mkpath(work());
        testenv::writeEnvConfig(dir.path(), documents(), log());
        const QByteArray options = "[Load Last Environment on Software Start]\r\n1;\r\n[Working Directory]\r\n"
                                   + work().toUtf8() + ";\r\n";
        testenv::writeFile(documents() + QStringLiteral("/Tavik/WYN/EnvSettings.kvr"), options);
    }
};

void startProgram(QProcess &p, const RunFolder &folder, int quitAfterMs, const QString &quitOnFile = QString(),
                  const QString &instanceKey = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLUCAST_TEST_SHORT_WAITS"), QStringLiteral("1"));
    env.insert(QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("1"));
    env.insert(QStringLiteral("PELLUCAST_TEST_QUIT_AFTER_MS"), QString::number(quitAfterMs));
    if (!instanceKey.isEmpty())
        env.insert(QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), instanceKey);
    if (!quitOnFile.isEmpty())
        env.insert(QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), quitOnFile);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.dir.path());
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(programPath(), QStringList());
}

QStringList logMessages(const QString &path)
{
    QStringList lines;
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] "));
    for (const QString &line : QString::fromUtf8(testenv::readFile(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QString l = line;
        lines << l.remove(stamp);
    }
    return lines;
}

// Whether `expected` occurs in `lines` in this order (other lines between).
::testing::AssertionResult inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &e : expected) {
        while (at < lines.size() && lines.at(at) != e)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure() << "missing or out of order: " << e.toStdString() << "\nlog:\n"
                                                 << lines.join(QLatin1Char('\n')).toStdString();
        ++at;
    }
    return ::testing::AssertionSuccess();
}

QStringList reportLines(const QByteArray &out, const char *key)
{
    QStringList values;
    const QString prefix = QStringLiteral("PELLUCAST_TEST ") + QLatin1String(key) + QLatin1Char('=');
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            values << line.mid(prefix.size());
    }
    return values;
}

const QStringList kStartupLines = {
    QStringLiteral("Application started"),
    QStringLiteral("Initializing main window"),
    QStringLiteral("Main window created"),
    QStringLiteral("Preparing main window"),
    QStringLiteral("Checking whether to reopen the last session"),
    QStringLiteral("Startup file check complete"),
    QStringLiteral("Initializing device manager"),
    QStringLiteral("Device manager ready, starting main window"),
    QStringLiteral("Starting application"),
    QStringLiteral("Checking for stacked devices"),
    QStringLiteral("Startup complete"),
    QStringLiteral("Main window ready"),
    QStringLiteral("Application closing, shutting down device manager"),
};

} // namespace

TEST(Startup, WholeStartUpInDemoModeAndCleanExit)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    RunFolder folder;
    QProcess p;
    startProgram(p, folder, 100);
    ASSERT_TRUE(p.waitForFinished(120000)) << p.readAllStandardError().constData();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

    EXPECT_TRUE(inOrder(logMessages(folder.log()), kStartupLines));
    EXPECT_EQ(reportLines(out, "title"), QStringList{QStringLiteral("Tavik Pellucast     (Ver:2.2.7, Demo mode)")});
    EXPECT_EQ(reportLines(out, "splash"),
              (QStringList{QStringLiteral("Demo mode"), QStringLiteral("Load System Environment...")}));
    EXPECT_EQ(reportLines(out, "visible"), QStringList{QStringLiteral("1 startpage=1")});
    EXPECT_TRUE(QFileInfo::exists(folder.documents() + QStringLiteral("/Tavik/WYN/SystemEnv.kvr")));
    EXPECT_TRUE(QFileInfo::exists(folder.work() + QStringLiteral("LastEnvironment.kvr")));
    const QByteArray env = testenv::readFile(folder.documents() + QStringLiteral("/Tavik/WYN/SystemEnv.kvr"));
    EXPECT_TRUE(env.contains("[Memory Percent]\r\n50;")) << env.constData();
    EXPECT_FALSE(env.contains("MDI Count"));
}

TEST(Startup, ASecondInstanceRunsItsOwnCompleteStartUp)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder firstFolder;
    RunFolder secondFolder;
    // The first instance stays open until the second one has ended.
    const QString release = firstFolder.dir.path() + QStringLiteral("/release");
    // Both in an instance block of their own, whatever else runs.
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    startProgram(first, firstFolder, 0, release, key);
    // Wait until the first instance has finished its start-up.
    QElapsedTimer t;
    t.start();
    while (!logMessages(firstFolder.log()).contains(QStringLiteral("Main window ready")) && t.elapsed() < 60000)
        QThread::msleep(50);
    ASSERT_TRUE(logMessages(firstFolder.log()).contains(QStringLiteral("Main window ready")));

    QProcess second;
    startProgram(second, secondFolder, 100, QString(), key);
    const bool secondEnded = second.waitForFinished(60000);
    testenv::writeFile(release, "go");
    ASSERT_TRUE(secondEnded);
    ASSERT_TRUE(first.waitForFinished(60000));
    const QByteArray firstOut = first.readAllStandardOutput();
    const QByteArray secondOut = second.readAllStandardOutput();
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_TRUE(inOrder(logMessages(firstFolder.log()), kStartupLines));
    EXPECT_TRUE(inOrder(logMessages(secondFolder.log()), kStartupLines));
    const QStringList a = reportLines(firstOut, "instance");
    const QStringList b = reportLines(secondOut, "instance");
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(a.first(), QStringLiteral("primary 0"));
    EXPECT_EQ(b.first(), QStringLiteral("secondary 1"));
    EXPECT_EQ(reportLines(secondOut, "title"), QStringList{QStringLiteral("Tavik Pellucast     (Ver:2.2.7, Demo mode)")});
}

TEST(Startup, AKilledPrimaryLeavesNoClaimOnTheInstanceBlock)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder firstFolder;
    RunFolder secondFolder;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    // The first instance never cleans up: it is killed once it runs.
    QProcess first;
    startProgram(first, firstFolder, 0, firstFolder.dir.path() + QStringLiteral("/never"), key);
    QElapsedTimer t;
    t.start();
    while (!logMessages(firstFolder.log()).contains(QStringLiteral("Main window ready")) && t.elapsed() < 60000)
        QThread::msleep(50);
    ASSERT_TRUE(logMessages(firstFolder.log()).contains(QStringLiteral("Main window ready")));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));

    QProcess second;
    startProgram(second, secondFolder, 100, QString(), key);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(reportLines(second.readAllStandardOutput(), "instance"), QStringList{QStringLiteral("primary 0")});
}
