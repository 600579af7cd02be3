// Two instances of the program with the same settings (the same folder, so
// the same working directory and "Temp" folder): neither removes the live
// temporary files of the other, neither at its start nor in the
// working-directory check that follows the start-up.

#include "support/ProgramRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using namespace programrun;

TEST(SharedSettings, ASecondInstanceKeepsTheTemporaryFilesOfTheFirst)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    RunFolder folder;
    const QString work = folder.path() + QStringLiteral("/work/");
    const QString temp = work + QStringLiteral("Temp/");
    ASSERT_TRUE(QDir().mkpath(temp));
    folder.writeOptions({{QStringLiteral("Working Directory"), work}});
    const QString release = folder.path() + QStringLiteral("/release");
    // Both in an instance block of their own, whatever else runs.
    const QString key = QUuid::createUuid().toString(QUuid::Id128);
    const QList<QPair<QString, QString>> common = {{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("1")},
                                                   {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), key}};

    QProcess first;
    auto firstEnv = programEnvironment(0, common);
    firstEnv.insert(QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), release);
    startProgram(first, folder, firstEnv);
    const bool firstReady = waitForLogMessage(folder.log(), QStringLiteral("Main window ready"), 60000);
    if (!firstReady)
        waitForEnd(first, 0);
    ASSERT_TRUE(firstReady) << first.readAllStandardError().constData();

    // The first instance's temporary file (a page's swap file), a file of
    // this test process (alive as well) and one of a process long gone.
    const QString firstFile = temp + QStringLiteral("Kv%1-0.tmp").arg(first.processId());
    const QString testFile = temp + QStringLiteral("Kv%1-5.tmp").arg(QCoreApplication::applicationPid());
    const QString goneFile = temp + QStringLiteral("Kv999999999-0.tmp");
    for (const QString &f : {firstFile, testFile, goneFile})
        ASSERT_TRUE(testenv::writeFile(f, "data"));

    // Made again by the second one's working-directory check.
    ASSERT_TRUE(QFile::remove(work + QStringLiteral("Test.kvr")));

    QProcess second;
    startProgram(second, folder, programEnvironment(100, common));
    const bool secondEnded = waitForEnd(second, 60000);
    const QByteArray secondOut = second.readAllStandardOutput();
    testenv::writeFile(release, "go");
    const bool firstEnded = waitForEnd(first, 60000);
    ASSERT_TRUE(secondEnded);
    ASSERT_TRUE(firstEnded);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    // The second one went through its start-up and its working-directory check.
    EXPECT_EQ(reportLines(secondOut, "instance").value(0).left(9), QStringLiteral("secondary")) << secondOut.constData();
    EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("Test.kvr")));

    EXPECT_TRUE(QFileInfo::exists(firstFile));
    EXPECT_TRUE(QFileInfo::exists(testFile));
    EXPECT_FALSE(QFileInfo::exists(goneFile));
}
