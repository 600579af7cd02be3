/*
 * Checks a GUI program from two sides: the built executable is started as a child process and
 * judged by its exit code, its output streams and its system log, while the start-up functions for
 * cleanup, file choice, style and record type are called directly in the test process. Child runs
 * go through runProgram, and their log is read back with logMessages once the child has ended.
 * Files are created in temporary test folders. Environment variables and the message box responder
 * are process-wide, so a test sets them just before the call that needs them and resets them
 * afterwards.
 */
#include "app/Entry.h"
#include "core/settings/EnvSetting.h"
#include "widgets/GuiHelpers.h"
#include "core/base/ZkaFwTrigInfo.h"
#include "core/settings/cKeyFile.h"
#include "support/TestEnv.h"
#include "widgets/myStyle.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include <memory>

using testenv::readFile;
using testenv::writeFile;

// GoogleTest finds this printer by argument-dependent lookup in the global namespace, where
// QString lives. Inside the unnamed namespace below it would not be found, and failed comparisons
// would not print as readable text.
static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// ---- the program's command line, run as a separate process ------------------------

struct ProgramRun {
    // Keeps -1 when the program could not be started. After a kill the value means nothing, so
    // check finished first.
    int exitCode = -1;
    QByteArray out, err;
    // True only if the process ended by itself within the time limit; a failed start and a killed
    // run both leave it false.
    bool finished = false;
};

// Runs the executable to its end, or kills it after waitMs milliseconds, and returns what it left
// behind. A timeout is not a test failure here: callers decide by looking at finished, and output
// written before the kill is still returned.
ProgramRun runProgram(const QStringList &arguments, const QString &workingDirectory, int waitMs = 30000)
{
    ProgramRun r;
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pellucast");
    EXPECT_TRUE(QFileInfo(program).isExecutable()) << "the program is built beside the tests: " << program.toStdString();
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workingDirectory);
    // A copy of the test process's environment at this moment, so variables a test sets with
    // qputenv before the call reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform plugin lets the program create its windows on a machine without a
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start();
    if (!p.waitForStarted())
        return r;
    r.finished = p.waitForFinished(waitMs);
    if (!r.finished) {
        p.kill();
        // Waits for the killed child to be gone, so its log file no longer changes when the caller
        // reads it and the QProcess is not destroyed while still running.
        p.waitForFinished();
    }
    r.exitCode = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Returns the text of each log line without its timestamp, in file order. Lines without a
// timestamp of the expected form are skipped, so callers compare only messages.
QStringList logMessages(const QString &path)
{
    QStringList messages;
    // Splitting at the line feed leaves the carriage return on each line, and the pattern demands
    // it: a line ending in a bare line feed would be skipped. The group captures what lies between
    // the timestamp and that carriage return.
    static const QRegularExpression re(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] (.*)\\r$"));
    for (const QByteArray &line : readFile(path).split('\n')) {
        const auto m = re.match(QString::fromUtf8(line));
        if (m.hasMatch())
            messages << m.captured(1);
    }
    return messages;
}

TEST(Entry, HelpListsTheOptions)
{
    testenv::ScopedTestFolder folder(true);
    writeFile(folder.systemLogFile(), "line of an earlier run\r\n");
    const ProgramRun r = runProgram({QStringLiteral("--help")}, folder.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(0, r.exitCode);
    const QString out = QString::fromUtf8(r.out);
    const char *const patterns[] = {
        "^Usage: \\S*pellucast \\[options\\]$",
        "^Pellucast$",
        "^  -v, --version +Displays version information\\.$",
        "^  -h, --help +Displays help on commandline options\\.$",
        "^  --host <type> +Select KvVISA server host <type>$",
        "^  --port <port> +Select KvVISA host <port>$",
    };
    // With MultilineOption, ^ and $ match at each line of the output, so a pattern must fit one
    // whole line but the order of the lines is not checked. The " +" parts accept any column width
    // between option and description.
    for (const char *pattern : patterns)
        EXPECT_TRUE(out.contains(QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::MultilineOption)))
            << pattern << "\n" << out.toStdString();
    // The system log was emptied and holds the one line written before the command line.
    EXPECT_EQ(QStringList{QStringLiteral("Application started")}, logMessages(folder.systemLogFile()));
}

TEST(Entry, VersionAndCommandLineErrors)
{
    testenv::ScopedTestFolder folder;
    const ProgramRun version = runProgram({QStringLiteral("--version")}, folder.path());
    ASSERT_TRUE(version.finished);
    EXPECT_EQ(0, version.exitCode);
    EXPECT_EQ(QByteArray("Pellucast 2.2.7\n"), version.out);

    // Each bad command line must exit with 1, explain itself on the error stream and leave
    // standard output empty.
    const struct {
        QStringList arguments;
        const char *error;
    } errors[] = {
        {{QStringLiteral("--bogus")}, "Pellucast: Unknown option 'bogus'.\n"},
        {{QStringLiteral("--port")}, "Pellucast: Missing value after '--port'.\n"},
    };
    for (const auto &e : errors) {
        const ProgramRun r = runProgram(e.arguments, folder.path());
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(1, r.exitCode) << e.error;
        // Searches instead of comparing, because other text may share the error stream with the
        // message.
        EXPECT_TRUE(r.err.contains(e.error)) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
    }
}

// Tells whether expected occurs in lines in the given order, with other lines allowed in between.
// For expected A, B the lines A, X, B move the index 0, 1, 1, 2 and succeed; the lines B, A stop
// at 1 and fail. An empty expected list succeeds, and an entry listed twice needs two matching
// lines.
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    // The bounds check comes first, since expected[at] would be past the end once all entries are
    // found.
    for (const QString &line : lines)
        if (at < expected.size() && line == expected[at])
            ++at;
    return at == expected.size();
}

TEST(Entry, StartUpLogsItsStepsInOrder)
{
    testenv::ScopedTestFolder folder(true);
    // A working directory is set, so the first start does not ask for one.
    const QString settings = folder.documentFolder() + QStringLiteral("/Tavik/WYN/");
    QDir().mkpath(settings);
    QDir().mkpath(folder.file(QStringLiteral("work")));
    // The settings format is a bracketed section line followed by the value closed with a
    // semicolon, both with CRLF endings.
    writeFile(settings + QStringLiteral("EnvSettings.kvr"),
              "[Working Directory]\r\n" + folder.file(QStringLiteral("work")).toUtf8() + ";\r\n");
    // The main window's test switches: no fixed waits, boxes answered, and
    // the window closes itself shortly after the start-up.
    qputenv("PELLUCAST_TEST_SHORT_WAITS", "1");
    qputenv("PELLUCAST_TEST_AUTO_ANSWER", "1");
    qputenv("PELLUCAST_TEST_QUIT_AFTER_MS", "200");
    // Until the window closes itself, the run is stopped after a while and only
    // the lines up to the driver load are checked.
    const ProgramRun r = runProgram({}, folder.path(), 6000);
    // Removed right after the run, as later child processes would otherwise inherit the switches.
    qunsetenv("PELLUCAST_TEST_SHORT_WAITS");
    qunsetenv("PELLUCAST_TEST_AUTO_ANSWER");
    qunsetenv("PELLUCAST_TEST_QUIT_AFTER_MS");
    const QStringList lines = logMessages(folder.systemLogFile());
    const QStringList preparing{QStringLiteral("Application started"),
                                QStringLiteral("Initializing main window"),
                                QStringLiteral("Main window created"),
                                QStringLiteral("Preparing main window"),
                                QStringLiteral("Checking whether to reopen the last session"),
                                QStringLiteral("Startup file check complete"),
                                QStringLiteral("Initializing device manager")};
    EXPECT_TRUE(inOrder(lines, preparing)) << lines.join(QLatin1Char('|')).toStdString();
    // The second list starts with the entry that ends the first one, which ties the two sequences
    // together. It is checked only for a run that closed itself, because a killed one may have
    // stopped anywhere.
    if (r.finished) {
        EXPECT_EQ(0, r.exitCode);
        const QStringList running{QStringLiteral("Initializing device manager"),
                                  QStringLiteral("Device manager ready, starting main window"),
                                  QStringLiteral("Starting application"),
                                  QStringLiteral("Checking for stacked devices"),
                                  QStringLiteral("Startup complete"),
                                  QStringLiteral("Main window ready"),
                                  QStringLiteral("Application closing, shutting down device manager")};
        EXPECT_TRUE(inOrder(lines, running)) << lines.join(QLatin1Char('|')).toStdString();
    }
}

// ---- stale temporary files -----------------------------------------------------------

class LiveProcess {
public:
    // Provides the ID of another process that is really running. The 30 seconds only have to
    // outlast the cleanup under test, as the destructor kills the process earlier. Waiting for the
    // start matters because processId() is 0 before it.
    LiveProcess()
    {
        m_process.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        m_process.waitForStarted();
    }
    ~LiveProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// Returns the ID of a process that has already ended. It relies on the system not giving that ID
// to a new process during the test.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), QStringList());
    p.waitForStarted();
    // Must be read before waitForFinished(), after which processId() returns 0. That wait also
    // reaps the child; as a zombie it would still occupy its ID.
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

TEST(Entry, TempFolderCleanupKeepsFilesOfLiveInstances)
{
    QTemporaryDir dir;
    // The trailing slash is needed, because file names are appended directly.
    const QString temp = dir.path() + QStringLiteral("/Temp/");
    QDir().mkpath(temp + QStringLiteral("sub"));
    LiveProcess other;
    const qint64 live = other.pid(), dead = deadPid();
    const QString own = QString::number(QCoreApplication::applicationPid());
    const QString liveFile = QStringLiteral("Kv%1-0.tmp").arg(live);
    const QString liveNested = QStringLiteral("sub/Kv%1-3.tmp").arg(live);
    // Four names that must go: one of an ended process, one of the test process itself even though
    // it is running, one of another form, and one with a live ID but no dash before the counter.
    // For a live ID of 1234 the last is "Kv12347.tmp", which must not pass for a file of process
    // 1234.
    const QStringList gone{QStringLiteral("Kv%1-0.tmp").arg(dead), QStringLiteral("Kv") + own + QStringLiteral("-1.tmp"),
                           QStringLiteral("other.bin"), QStringLiteral("Kv%1%2.tmp").arg(live).arg(7)};
    for (const QString &name : gone + QStringList{liveFile, liveNested})
        ASSERT_TRUE(writeFile(temp + name, "x"));

    EXPECT_TRUE(removeStaleTempFolderContents(temp));
    EXPECT_TRUE(QFileInfo::exists(temp + liveFile));
    // The same rule has to hold in subfolders, so a folder containing a live instance's file stays
    // as well.
    EXPECT_TRUE(QFileInfo::exists(temp + liveNested));
    for (const QString &name : gone)
        EXPECT_FALSE(QFileInfo::exists(temp + name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST(Entry, StaleFilesOfEarlierVersionsInTheSystemTempFolder)
{
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("TMPDIR");
    // QDir::tempPath() follows TMPDIR on Unix, so the cleanup works in the test's own directory
    // and not in the real system temporary folder.
    qputenv("TMPDIR", dir.path().toUtf8());
    const QStringList stale{QStringLiteral("Tavik Skeldor.abc123"), QStringLiteral("Tavik Logic Analyzer.x")};
    // Near misses that must survive: a stale name without its dot and suffix, a different name
    // with a suffix, and an unrelated file.
    const QStringList kept{QStringLiteral("Tavik Skeldor"), QStringLiteral("Tavik Pellucast.abc"), QStringLiteral("other")};
    for (const QString &name : stale + kept)
        writeFile(dir.path() + QLatin1Char('/') + name, "x");
    // A directory whose name fits the stale pattern has to stay, since only files are to be
    // removed.
    QDir().mkpath(dir.path() + QStringLiteral("/Tavik Skeldor.folder"));
    EXPECT_TRUE(removeStaleTempFiles());
    for (const QString &name : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QLatin1Char('/') + name)) << name.toStdString();
    for (const QString &name : kept + QStringList{QStringLiteral("Tavik Skeldor.folder")})
        EXPECT_TRUE(QFileInfo::exists(dir.path() + QLatin1Char('/') + name)) << name.toStdString();
    qputenv("TMPDIR", previous);
}

// Holds title and text of the last box, joined by '|'. Empty after a clear() means that no box was
// shown.
QString g_boxTitle;
// Answers a message box with Ok in place of a user and records what it said.
int recordingResponder(QMessageBox *box)
{
    g_boxTitle = box->windowTitle() + QLatin1Char('|') + box->text();
    return QMessageBox::Ok;
}

TEST(Entry, FailedCleanupWarnsAndCarriesOn)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const QString temp = EnvSetting::tempFolder();
    QDir().mkpath(temp + QStringLiteral("keep"));
    writeFile(temp + QStringLiteral("keep/.hidden"), "x"); // hidden files stay, so "keep" cannot go
    writeFile(temp + QStringLiteral("old.tmp"), "x");
    setMessageBoxResponder(recordingResponder);
    g_boxTitle.clear();
    EXPECT_FALSE(removeTemporaryFilesAtStart());
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(QStringLiteral("File Access Error|Unable to remove temporary file or directory, please check your "
                             "environment settings and make sure the working directory is accessible!"),
              g_boxTitle);
    // The entry that could not be removed must not keep the others from being deleted.
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("old.tmp")));

    QFile::remove(temp + QStringLiteral("keep/.hidden"));
    // Cleared again, or the warning of the first call would still be there when the check below
    // expects no box.
    g_boxTitle.clear();
    setMessageBoxResponder(recordingResponder);
    EXPECT_TRUE(removeTemporaryFilesAtStart());
    setMessageBoxResponder(nullptr);
    EXPECT_TRUE(g_boxTitle.isEmpty());
    EnvSetting::reload();
}

// ---- the start-up file -------------------------------------------------------------

TEST(Entry, StartupFileChoice)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    const QString page0 = folder.file(QStringLiteral("page0.PLW"));
    const QString page1 = folder.file(QStringLiteral("page1.PLW"));
    writeFile(page1, "x");
    const QString lastEnv = EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr");
    // Writes both pages whatever the count is, so with a count of 0 the pages are still listed and
    // only the count can make the choice come out empty.
    auto writeLastEnvironment = [&](int count) {
        writeFile(lastEnv, "[ENV_PAGE_COUNT]\r\n" + QByteArray::number(count) + ";\r\n[ENV_PAGE_0]\r\n"
                               + page0.toUtf8() + ";\r\n[ENV_PAGE_1]\r\n" + page1.toUtf8() + ";\r\n");
    };
    // Starts as true so that the first expected false must have been written by the function.
    bool reopen = true;

    // A command-line file wins and is not tested for existence.
    EnvSetting::setValue(EnvSetting::LoadLastEnvironmentOnStart, 1);
    writeLastEnvironment(2);
    writeFile(page0, "x");
    // The option is on and page0 exists, so reopening would be possible; the argument still takes
    // precedence. Only the first of the two arguments is used.
    EXPECT_EQ(QStringLiteral("given.PLW"), chooseStartupFile({QStringLiteral("given.PLW"), QStringLiteral("more")}, &reopen));
    EXPECT_FALSE(reopen);

    // The option on and the first listed page present.
    EXPECT_EQ(page0, chooseStartupFile({}, &reopen));
    EXPECT_TRUE(reopen);

    // The first listed page missing: nothing, even though the second exists.
    QFile::remove(page0);
    EXPECT_EQ(QString(), chooseStartupFile({}, &reopen));
    EXPECT_FALSE(reopen);

    // A page count of 0.
    writeFile(page0, "x");
    writeLastEnvironment(0);
    EXPECT_EQ(QString(), chooseStartupFile({}, &reopen));

    // The option off.
    writeLastEnvironment(2);
    // Count and page0 are valid again here, which leaves the option as the only reason for an
    // empty result.
    EnvSetting::setValue(EnvSetting::LoadLastEnvironmentOnStart, 0);
    EXPECT_EQ(QString(), chooseStartupFile({}, &reopen));
    EXPECT_FALSE(reopen);

    // A missing "LastEnvironment.kvr" is created empty.
    EnvSetting::setValue(EnvSetting::LoadLastEnvironmentOnStart, 1);
    QFile::remove(lastEnv);
    EXPECT_EQ(QString(), chooseStartupFile({}, &reopen));
    EXPECT_TRUE(QFileInfo::exists(lastEnv));
    EnvSetting::reload();
}

// ---- style and queued record --------------------------------------------------------

TEST(Entry, StyleAnswersComboPopupWithZero)
{
    myStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOptionComboBox combo;
    // Fusion's answer to this hint depends on the option: it is non-zero only for a combo box that
    // is not editable. An editable one would make both styles answer 0 and the comparison would
    // show nothing.
    combo.editable = false;
    EXPECT_EQ(0, style.styleHint(QStyle::SH_ComboBox_Popup, &combo));
    EXPECT_NE(0, fusion->styleHint(QStyle::SH_ComboBox_Popup, &combo));
    // Other hints must come through unchanged from Fusion; these three stand as samples.
    for (QStyle::StyleHint hint : {QStyle::SH_Menu_SubMenuPopupDelay, QStyle::SH_ScrollBar_MiddleClickAbsolutePosition,
                                   QStyle::SH_ItemView_ActivateItemOnSingleClick})
        EXPECT_EQ(fusion->styleHint(hint), style.styleHint(hint)) << int(hint);
}

TEST(Entry, FwTrigInfoIsAQueuedSignalType)
{
    // Has to run before the lookups by name, which return 0 for an unregistered type.
    registerZkaFwTrigInfoType();
    const int id = QMetaType::type("ZKA_FW_TRIG_INFO");
    EXPECT_NE(0, id);
    // Queued connections look up a parameter type by its name in the signal's signature, so the
    // reference spelling must lead to the same type ID.
    EXPECT_EQ(id, QMetaType::type("ZKA_FW_TRIG_INFO&"));
    EXPECT_EQ(1024, QMetaType::sizeOf(id));
    ZKA_FW_TRIG_INFO info;
    // A default-constructed record must be all zeros; its size of 1024 is exactly that of the
    // bytes compared here.
    EXPECT_EQ(QByteArray(1024, '\0'), QByteArray(reinterpret_cast<const char *>(info.bytes), 1024));
    // Marks the last byte, so the round trip through QVariant fails if the record is copied short.
    info.bytes[1023] = 0x5A;
    const QVariant v = QVariant::fromValue(info);
    EXPECT_EQ(0x5A, v.value<ZKA_FW_TRIG_INFO>().bytes[1023]);
}

} // namespace
