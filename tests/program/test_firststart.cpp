// The first starts of a new user, through the program's real dialogs: no
// scripted answers, the buttons pressed in the dialogs' own modal loops while
// the start-up's splash still runs. Also run on a plain release build (the
// label "program"), where a freed start-up thread shows as a crash or a hang.

#include "support/ProgramRun.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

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

// The environment of one run: its own single-instance block, so that no
// other program started at the same time (by another test) meets it.
QProcessEnvironment runEnvironment(int quitAfterMs, const QString &presses)
{
    return programEnvironment(quitAfterMs,
                              {{QStringLiteral("PELLUCAST_TEST_PRESS"), presses},
                               {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"),
                                QStringLiteral("pellucast-firststart-") + QUuid::createUuid().toString(QUuid::Id128)}});
}

// What a run that did not end had shown: its output and its log.
std::string hungRunText(QProcess &p, const RunFolder &folder)
{
    return "the program did not end (hung)\nstdout:\n" + p.readAllStandardOutput().toStdString() + "stderr:\n" +
           p.readAllStandardError().toStdString() + "log:\n" +
           logMessages(folder.log()).join(QLatin1Char('\n')).toStdString();
}

// One run pressing `presses` ("<title>=<button>;...").
RunResult runPressing(const RunFolder &folder, const QString &presses)
{
    QProcess p;
    startProgram(p, folder, runEnvironment(200, presses));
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
    ASSERT_TRUE(r.ended) << "the program did not end (hung)\nstdout:\n" << r.out.constData() << "stderr:\n"
                         << r.err.constData() << "log:\n"
                         << logMessages(folder.log()).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.constData();
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    // The scaling is asked for without the deprecated variable (Qt warned of it at every start).
    EXPECT_FALSE(r.err.contains("QT_DEVICE_PIXEL_RATIO")) << r.err.constData();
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
                 runEnvironment(4000, QStringLiteral("Initial Working Directory Setting=bnOK;"
                                                     "Tavik Pellucast     (Ver:2.2.7, Demo mode)=bnAddLA")));
    ASSERT_TRUE(waitForEnd(p, kRunLimitMs)) << hungRunText(p, folder);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    EXPECT_EQ(reportLines(out, "pressed").size(), 2) << out.constData();
    EXPECT_TRUE(inOrder(logMessages(folder.log()),
                        {QStringLiteral("Main window ready"), QStringLiteral("Demo mode started"),
                         QStringLiteral("Application closing, shutting down device manager")}))
        << logMessages(folder.log()).join(QLatin1Char('\n')).toLocal8Bit().constData();
}

TEST(FirstStart, TheFirstPageWindowHoldsTheWholeRibbon)
{
    // The start page's window is narrow; the first page must not keep it so
    // (the ribbon's buttons were squeezed and their texts cut). Run on a real
    // X server: the window size is the program's choice there, without a
    // window manager that maximises it.
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    if (!VirtualDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    const struct {
        int screenWidth, screenHeight;
    } screens[] = {{1600, 1000}, {1024, 768}};
    for (const auto &s : screens) {
        RunFolder folder;
        VirtualDisplay display(s.screenWidth, s.screenHeight);
        ASSERT_TRUE(display.isRunning()) << display.error().toStdString();
        QProcess p;
        QProcessEnvironment env = runEnvironment(5000, QStringLiteral("Initial Working Directory Setting=bnOK;"
                                                                      "Tavik Pellucast     (Ver:2.2.7, Demo mode)=bnAddLA"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display.name());
        // Under AddressSanitizer the X keyboard library's own string copies
        // trip the strict string checks and its caches show as leaks at exit:
        // neither is this program's.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0:detect_leaks=0"));
        startProgram(p, folder, env);
        ASSERT_TRUE(waitForEnd(p, kRunLimitMs)) << hungRunText(p, folder);
        const QByteArray out = p.readAllStandardOutput();
        const QStringList lines = reportLines(out, "window");
        ASSERT_EQ(lines.size(), 1) << out.constData() << p.readAllStandardError().constData();
        // "<width>x<height> ribbon=<width>/<wished width>"
        static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+) ribbon=(\\d+)/(\\d+)$"));
        const QRegularExpressionMatch m = form.match(lines.first());
        ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
        const int width = m.captured(1).toInt(), height = m.captured(2).toInt();
        const int ribbon = m.captured(3).toInt(), wish = m.captured(4).toInt();
        EXPECT_GT(wish, 600);
        EXPECT_LE(width, s.screenWidth);
        EXPECT_LE(height, s.screenHeight);
        if (wish + 40 <= s.screenWidth) {
            EXPECT_GE(ribbon, wish) << lines.first().toStdString();
            EXPECT_GE(height, 700) << lines.first().toStdString();
        } else {
            // A screen narrower than the ribbon: the window takes the screen's width.
            EXPECT_GE(width, s.screenWidth - 20) << lines.first().toStdString();
        }
    }
}
