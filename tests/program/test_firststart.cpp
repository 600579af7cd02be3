// The first starts of a new user, through the program's real dialogs: no
// scripted answers, the buttons pressed in the dialogs' own modal loops while
// the start-up's splash still runs. Also run on a plain release build (the
// label "program"), where a freed start-up thread shows as a crash or a hang.

#include "support/ProgramRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace programrun;

namespace {

constexpr int kRunLimitMs = 90000;

struct RunResult {
    bool ended = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out;
    QByteArray err;
};

// One run pressing `presses` ("<title>=<button>;...").
RunResult runPressing(const RunFolder &folder, const QString &presses)
{
    QProcess p;
    startProgram(p, folder, programEnvironment(200, {{QStringLiteral("PELLUCAST_TEST_PRESS"), presses}}));
    RunResult r;
    r.ended = waitForEnd(p, kRunLimitMs);
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

void expectCleanRun(const RunResult &r, const RunFolder &folder)
{
    ASSERT_TRUE(r.ended) << "the program did not end (hung)\n" << r.out.constData() << r.err.constData();
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.constData();
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(inOrder(logMessages(folder.log()),
                        {QStringLiteral("Startup complete"), QStringLiteral("Main window ready"),
                         QStringLiteral("Application closing, shutting down device manager")}));
    // It kept running after the start-up: the window was shown with its start page.
    EXPECT_EQ(reportLines(r.out, "visible"), QStringList{QStringLiteral("1 startpage=1")}) << r.out.constData();
}

} // namespace

TEST(FirstStart, OkInTheWorkingDirectoryDialogStoresTheProposedFolder)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    RunFolder folder;   // no options file: nothing chosen yet
    const RunResult r = runPressing(folder, QStringLiteral("Initial Working Directory Setting=bnOK"));
    expectCleanRun(r, folder);
    EXPECT_EQ(reportLines(r.out, "pressed"), QStringList{QStringLiteral("Initial Working Directory Setting=bnOK")});
    EXPECT_EQ(settingsValue(folder.optionsFile(), QStringLiteral("Working Directory")), folder.settingsFolder());
    EXPECT_TRUE(QFileInfo(folder.settingsFolder() + QStringLiteral("Test.kvr")).isFile());
}

TEST(FirstStart, CancelInTheWorkingDirectoryDialogStoresNothing)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder folder;
    const RunResult r = runPressing(folder, QStringLiteral("Initial Working Directory Setting=bnCancel"));
    expectCleanRun(r, folder);
    EXPECT_EQ(reportLines(r.out, "pressed"), QStringList{QStringLiteral("Initial Working Directory Setting=bnCancel")});
    EXPECT_TRUE(settingsValue(folder.optionsFile(), QStringLiteral("Working Directory")).isEmpty());
}

TEST(FirstStart, UnwritableStoredWorkingDirectoryAnsweredNoKeepsIt)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder folder;
    // A folder that exists but in which nobody, not even the superuser, can create a file.
    const QString unwritable = QStringLiteral("/proc/");
    ASSERT_TRUE(QFileInfo(unwritable).isDir());
    folder.writeOptions({{QStringLiteral("Working Directory"), unwritable}});
    const RunResult r = runPressing(folder, QStringLiteral("Working directory not accessible=No"));
    expectCleanRun(r, folder);
    EXPECT_TRUE(reportLines(r.out, "pressed").contains(QStringLiteral("Working directory not accessible=No")))
        << r.out.constData();
    EXPECT_EQ(settingsValue(folder.optionsFile(), QStringLiteral("Working Directory")), unwritable);
}

TEST(FirstStart, UnwritableStoredWorkingDirectoryAnsweredYesLeadsToAWritableOne)
{
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder folder;
    folder.writeOptions({{QStringLiteral("Working Directory"), QStringLiteral("/proc/")}});
    // Yes opens the dialog on the refused folder; its OK is refused again
    // (a box over the dialog), then Default and OK.
    const RunResult r = runPressing(folder, QStringLiteral("Working directory not accessible=Yes;"
                                                           "Initial Working Directory Setting=bnOK;"
                                                           "Working directory not accessible=OK;"
                                                           "Initial Working Directory Setting=bnDefault;"
                                                           "Initial Working Directory Setting=bnOK"));
    expectCleanRun(r, folder);
    EXPECT_EQ(reportLines(r.out, "pressed").size(), 5) << r.out.constData();
    EXPECT_EQ(settingsValue(folder.optionsFile(), QStringLiteral("Working Directory")), folder.settingsFolder());
}

TEST(FirstStart, TheStartPageOpensALogicAnalyzerPageOnTheDemonstrationInstrument)
{
    // The window takes its page operations and page kinds when it is made: a
    // program that installed them afterwards answered every start-page button
    // with "not available".
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    RunFolder folder;
    QProcess p;
    startProgram(p, folder,
                 programEnvironment(4000, {{QStringLiteral("PELLUCAST_TEST_PRESS"),
                                            QStringLiteral("Initial Working Directory Setting=bnOK;"
                                                           "Tavik Pellucast     (Ver:2.2.7, Demo mode)=bnAddLA")}}));
    ASSERT_TRUE(waitForEnd(p, kRunLimitMs)) << p.readAllStandardError().constData();
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(reportLines(out, "pressed").size(), 2) << out.constData();
    EXPECT_TRUE(inOrder(logMessages(folder.log()),
                        {QStringLiteral("Main window ready"), QStringLiteral("Demo mode started"),
                         QStringLiteral("Application closing, shutting down device manager")}))
        << logMessages(folder.log()).join(QLatin1Char('\n')).toLocal8Bit().constData();
}
