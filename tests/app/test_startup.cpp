// The whole program started as a process of its own on the demonstration
// driver, with the test-only switches (no fixed waits, every box answered
// with its default, close shortly after the start-up): system-log lines in
// order, window title, splash texts, files written, clean exit; and a second
// instance started while the first runs.

#include "support/ProgramRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

namespace {

using namespace programrun;

// A folder of its own with EnvConfig.kvr (document folder and system log)
// and an options file that reopens the last environment and names a working
// directory.
struct StartupFolder : RunFolder {
    QString work() const { return path() + QStringLiteral("/work/"); }

    StartupFolder()
    {
        QDir().mkpath(work());
        writeOptions({{QStringLiteral("Load Last Environment on Software Start"), QStringLiteral("1")},
                      {QStringLiteral("Working Directory"), work()}});
    }
};

// Every box answered with its default; closed `quitAfterMs` after the start-up
// (and not before `quitOnFile` exists); in the instance block `instanceKey`.
void startProgram(QProcess &p, const StartupFolder &folder, int quitAfterMs, const QString &quitOnFile = QString(),
                  const QString &instanceKey = QString())
{
    QProcessEnvironment env = programEnvironment(quitAfterMs, {{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("1")}});
    if (!instanceKey.isEmpty())
        env.insert(QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), instanceKey);
    if (!quitOnFile.isEmpty())
        env.insert(QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), quitOnFile);
    programrun::startProgram(p, folder, env);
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
    StartupFolder folder;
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
    StartupFolder firstFolder;
    StartupFolder secondFolder;
    // The first instance stays open until the second one has ended.
    const QString release = firstFolder.dir.path() + QStringLiteral("/release");
    // Both in an instance block of their own, whatever else runs.
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    QProcess first;
    startProgram(first, firstFolder, 0, release, key);
    // Wait until the first instance has finished its start-up.
    ASSERT_TRUE(waitForLogMessage(firstFolder.log(), QStringLiteral("Main window ready"), 60000));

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
    StartupFolder firstFolder;
    StartupFolder secondFolder;
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    // The first instance never cleans up: it is killed once it runs.
    QProcess first;
    startProgram(first, firstFolder, 0, firstFolder.dir.path() + QStringLiteral("/never"), key);
    ASSERT_TRUE(waitForLogMessage(firstFolder.log(), QStringLiteral("Main window ready"), 60000));
    first.kill();
    ASSERT_TRUE(first.waitForFinished(60000));

    QProcess second;
    startProgram(second, secondFolder, 100, QString(), key);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(reportLines(second.readAllStandardOutput(), "instance"), QStringList{QStringLiteral("primary 0")});
}
