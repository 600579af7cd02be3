// Shell pieces in one process: settings files and recent lists, the instance
// block, the configuration-type table, the start page, the busy dialog's job
// run, the working-directory dialog and the main window's title and close.

#include "core/settings/EnvSetting.h"
#include "app/KvApplication.h"
#include "core/settings/RecentFiles.h"
#include "app/StartPage.h"
#include "app/PageOperations.h"
#include "app/WYNMainWindow.h"
#include "app/WorkDirDlg.h"
#include "core/settings/cKeyFile.h"
#include "app/cSystemEnv.h"
#include "la/files/CaptureFile.h"
#include "pa/framework/ui/PAWaitStopDlg.h"
#include "remote/KvVISA.h"
#include "support/TestEnv.h"
#include "widgets/NewPageWidget.h"
#include "widgets/kVMessageBox.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTest>
#include <QDataStream>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QUuid>
#include <QTimer>
#include <atomic>

namespace {

// Switches KvBoxResponder on for one scope. The destructor switches it off even when a failed
// ASSERT leaves the test early, so queued answers do not reach the next test.
struct ResponderOn {
    explicit ResponderOn(const QList<int> &answers = {}) { KvBoxResponder::enable(answers); }
    ~ResponderOn() { KvBoxResponder::disable(); }
};

// Builds the path from the test folder's own document folder, so a test reads back the file that
// the code under test wrote there.
QString settingsFile(const testenv::ScopedTestFolder &folder, const char *name)
{
    return folder.documentFolder() + QStringLiteral("/Tavik/WYN/") + QLatin1String(name);
}

} // namespace

TEST(SystemEnv, RoundTripKeepsRecentFilesAndLimitsPages)
{
    // Set up before any settings object, so that what follows reads and writes below the test's
    // document folder.
    testenv::ScopedTestFolder folder;
    cSystemEnv env;
    // The recent list is saved before the other settings and read back after them, so
    // saveSystemEnvSettings() has to leave the list's entries in place.
    EXPECT_TRUE(env.saveRecentToSystemEnv({QStringLiteral("/a/one.PLW"), QStringLiteral("/a/two.PLW")}));
    env.pageCount = 2;
    env.deviceTexts[0] = QStringLiteral("SN0001");
    // Entries 0 and 1 get different fields on purpose: the reload then shows that each value
    // returns at its own index, and that entry 0, whose active flag was not set, stays inactive.
    env.protocolIds[1] = 0x110041A;
    env.fileNames[1] = QStringLiteral("/w/Tab0.PLW");
    env.activeFlags[1] = true;
    env.memoryPercent = 70;
    env.language = 2;
    env.u2TransferSize = 64;
    env.loggerFolder = QStringLiteral("/logs");
    ASSERT_TRUE(env.saveSystemEnvSettings());

    cSystemEnv back;
    ASSERT_TRUE(back.loadSystemEnvSettings());
    EXPECT_EQ(back.pageCount, 2);
    EXPECT_EQ(back.deviceTexts[0], QStringLiteral("SN0001"));
    EXPECT_EQ(back.protocolIds[1], 0x110041Au);
    EXPECT_EQ(back.fileNames[1], QStringLiteral("/w/Tab0.PLW"));
    EXPECT_TRUE(back.activeFlags[1]);
    EXPECT_FALSE(back.activeFlags[0]);
    EXPECT_EQ(back.memoryPercent, 70);
    EXPECT_EQ(back.language, 2);
    EXPECT_EQ(back.u2TransferSize, 64);
    EXPECT_EQ(back.loggerFolder, QStringLiteral("/logs"));
    QStringList recent;
    EXPECT_TRUE(back.loadRecentFromSystemEnv(recent));
    EXPECT_EQ(recent, (QStringList{QStringLiteral("/a/one.PLW"), QStringLiteral("/a/two.PLW")}));

    // No page open at exit: no "MDI Count" key at all.
    back.pageCount = 0;
    ASSERT_TRUE(back.saveSystemEnvSettings());
    EXPECT_FALSE(testenv::readFile(cSystemEnv::filePath()).contains("MDI Count"));

    // An "MDI Count" of 40 fills only the 32 entries.
    cKeyFile raw;
    ASSERT_EQ(raw.open(cSystemEnv::filePath()), 0);
    // The key file stays open while another object loads the same path, so the test relies on each
    // write being visible to a new reader at once.
    raw.writeInt(QStringLiteral("MDI Count"), 40);
    for (int i = 0; i < 40; ++i)
        raw.writeString(QStringLiteral("MDI_FILE %1").arg(i), QStringLiteral("f%1").arg(i));
    cSystemEnv many;
    ASSERT_TRUE(many.loadSystemEnvSettings());
    // The file holds f0 to f39. Index 31 is the last of the 32 entries, so f31 must arrive there
    // while f32 to f39 have no place to go.
    EXPECT_EQ(many.fileNames[31], QStringLiteral("f31"));
}

TEST(RecentFiles, GroupsAreCaseInsensitiveAndHoldTwenty)
{
    testenv::ScopedTestFolder folder;
    // Adds one file more than the group holds. The newest goes to the front, so after f0 to f20
    // the list runs from f20 down to f1 and f0 has dropped out.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(addRecentFile(QStringLiteral("WFM_FILE"), QStringLiteral("/d/f%1.PLW").arg(i)));
    QStringList list;
    ASSERT_TRUE(loadRecentFileList(QStringLiteral("WFM_FILE"), list));
    ASSERT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("/d/f20.PLW"));
    EXPECT_EQ(list.last(), QStringLiteral("/d/f1.PLW"));

    // The same path in other letter case replaces the f5 entry and moves to the front in its new
    // spelling.
    ASSERT_TRUE(addRecentFile(QStringLiteral("WFM_FILE"), QStringLiteral("/D/F5.plw")));
    loadRecentFileList(QStringLiteral("WFM_FILE"), list);
    EXPECT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), QStringLiteral("/D/F5.plw"));
    // The size alone proves nothing here, because the limit would hold it at 20 even with a
    // duplicate. Counting the matches does: "f15" does not contain "f5", so a second match could
    // only be the old entry.
    EXPECT_EQ(list.filter(QStringLiteral("f5"), Qt::CaseInsensitive).size(), 1);

    // The empty string in the middle tells the two loaders apart: loadRecentFileList() returns all
    // three entries, loadRecentFileList2() drops the empty one.
    ASSERT_TRUE(saveRecentFileList(QStringLiteral("TXT_FILE"),
                                   {QStringLiteral("a"), QString(), QStringLiteral("c")}));
    loadRecentFileList(QStringLiteral("TXT_FILE"), list);
    EXPECT_EQ(list.size(), 3);
    EXPECT_TRUE(loadRecentFileList2(QStringLiteral("TXT_FILE"), list));
    EXPECT_EQ(list, (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

    // The second argument is returned while the key has no value. Once 1 is written, the same
    // default of 7 must no longer show through.
    EXPECT_EQ(readRecentFileInt(QStringLiteral("ProtocolPickerExpand"), 7), 7);
    EXPECT_TRUE(writeRecentFileInt(QStringLiteral("ProtocolPickerExpand"), 1));
    EXPECT_EQ(readRecentFileInt(QStringLiteral("ProtocolPickerExpand"), 7), 1);
}

TEST(InstanceBlock, FirstIsPrimarySecondCountsItselfAndPrimaryCanReturn)
{
    // A fresh UUID in the name keeps this run away from a block that another run or a parallel
    // test holds.
    const QString name = QStringLiteral("pellucast-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // Made on the heap so that the primary can be destroyed while the second instance is still
    // registered.
    auto *first = new SingleInstanceBlock(name);
    QString error;
    ASSERT_TRUE(first->registerInstance(true, &error)) << error.toStdString();
    EXPECT_TRUE(first->isPrimary());
    EXPECT_EQ(first->instanceId(), 0u);
    InstancesInfo info = first->snapshot();
    EXPECT_TRUE(info.primary);
    EXPECT_EQ(info.primaryPid, QCoreApplication::applicationPid());
    // Recomputing the checksum from the snapshot shows that registration updated the stored sum
    // together with the fields it covers.
    EXPECT_EQ(info.checksum, SingleInstanceBlock::checksumOf(info));

    SingleInstanceBlock second(name);
    ASSERT_TRUE(second.registerInstance(true, &error));
    EXPECT_FALSE(second.isPrimary());
    EXPECT_EQ(second.instanceId(), 1u);

    delete first;   // the primary ends normally
    // The second instance still holds the block, so it can see what the primary left behind: the
    // primary flag cleared, its pid set to -1 and the count of secondaries untouched.
    info = second.snapshot();
    EXPECT_FALSE(info.primary);
    EXPECT_EQ(info.primaryPid, -1);
    EXPECT_EQ(info.secondary, 1u);

    // Registers while the block is alive but has no primary. It takes the vacant role, so it is
    // not counted as a secondary and the count stays at 1.
    SingleInstanceBlock third(name);
    ASSERT_TRUE(third.registerInstance(true, &error));
    EXPECT_TRUE(third.isPrimary());
    EXPECT_EQ(third.snapshot().secondary, 1u);   // never reset while the block lives
}

TEST(InstanceBlock, NameDependsOnUserAndPathOptions)
{
    // Equal options must give the same name each time, because instances find one another by it.
    // Changing either option must lead to another name.
    const QString a = SingleInstanceBlock::blockName(SingleInstanceBlock::User);
    EXPECT_EQ(a, SingleInstanceBlock::blockName(SingleInstanceBlock::User));
    EXPECT_NE(a, SingleInstanceBlock::blockName(0));
    EXPECT_NE(a, SingleInstanceBlock::blockName(SingleInstanceBlock::User | SingleInstanceBlock::ExcludeAppPath));
    EXPECT_FALSE(a.contains(QLatin1Char('/')));
}

TEST(ConfigTypes, LookupsBothWays)
{
    CodeNameTable table;
    int count = 0;
    const CodeNameTable::Row *rows = jsonConfigTypeRows(&count);
    // The table looks up in the bound rows, so the row count has to come from the same call that
    // returned the rows.
    table.bind(rows, count);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(table.codeOf(QStringLiteral("Trigger")), 3);
    // Two texts share code 3. The way back from the code yields just one of them, "Trigger".
    EXPECT_EQ(table.codeOf(QStringLiteral("JX Trigger")), 3);
    // Lookups that find nothing return a marker instead of failing: -1 for an unknown text,
    // "Unknown" for an unknown code.
    EXPECT_EQ(table.codeOf(QStringLiteral("nothing")), -1);
    EXPECT_EQ(table.textOf(3), QStringLiteral("Trigger"));
    EXPECT_EQ(table.textOf(9), QStringLiteral("Unknown"));
}

TEST(StartPage, RecentEntriesRemovalAndBusyGuard)
{
    testenv::ScopedTestFolder folder;
    wynStartMenu page;
    // An empty list must hide all 20 entry widgets. The list of 25 further down fills the same 20,
    // and its last five files get no entry.
    page.setRecentFiles({});
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(page.entry(i)->isHidden());
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << folder.file(QStringLiteral("f%1.PLW").arg(i));
    // Replaces the file probe, since none of these files exists. A name ending in "1.PLW" counts
    // as kind 1, so entry 1 (f1.PLW) is labelled "[LA] " and entry 0 (f0.PLW) "[Unknown] ".
    wynStartMenu::setFileKindProbe([](const QString &p) { return p.endsWith(QLatin1String("1.PLW")) ? 1 : 0; });
    page.setRecentFiles(many);
    // The probe is static and shared by all start pages, so the real one is put back at once. The
    // labels checked below were already made by setRecentFiles().
    wynStartMenu::setFileKindProbe(&probeCaptureFileKind);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(page.entry(i)->isHidden());
    EXPECT_TRUE(page.entry(1)->nameText().startsWith(QStringLiteral("[LA] ")));
    EXPECT_TRUE(page.entry(0)->nameText().startsWith(QStringLiteral("[Unknown] ")));

    // A missing file: "Yes" removes its entry from a copy of the list.
    page.setRecentFiles(many.mid(0, 5));
    QSignalSpy update(&page, &wynStartMenu::sig_UpdateRecentList);
    QSignalSpy open(&page, &wynStartMenu::sig_OpenFile);
    {
        // Answer 0 stands for "Yes" in the question about the missing file. The block ends the
        // responder before the results are checked.
        ResponderOn on({0});
        emit page.entry(2)->sig_ClickedFile(many.at(2));
    }
    ASSERT_EQ(update.count(), 1);
    QStringList expected = many.mid(0, 5);
    // The signal must carry the five names without the clicked one, the rest in their old order.
    expected.removeAt(2);
    EXPECT_EQ(update.at(0).at(0).toStringList(), expected);
    EXPECT_EQ(page.recentFiles(), many.mid(0, 5));   // the page changes nothing itself
    {
        // With answer 1 the entry is kept, so the signal count below stays at 1.
        ResponderOn on({1});
        emit page.entry(2)->sig_ClickedFile(many.at(2));
    }
    EXPECT_EQ(update.count(), 1);
    // Once the file exists, a click emits sig_OpenFile without a question. No responder is enabled
    // here to answer one.
    testenv::writeFile(many.at(3), "x");
    emit page.entry(3)->sig_ClickedFile(many.at(3));
    EXPECT_EQ(open.count(), 1);

    // A click while a new-page signal is still being handled is ignored.
    int added = 0;
    // The slot calls the click handler again from inside the signal. Without the page's guard this
    // would recurse without end; with it, the inner call returns and the count stays at 1.
    QObject::connect(&page, &wynStartMenu::sig_AddLA, [&]() {
        ++added;
        page.on_AddLaClicked(false);
    });
    page.on_AddLaClicked(false);
    EXPECT_EQ(added, 1);
}

TEST(StartPage, LowScreenMakesItCompactForGood)
{
    wynStartMenu::setAvailableHeightForTests(300);
    wynStartMenu page;
    page.setRecentFiles({});
    EXPECT_TRUE(page.isCompact());
    // Plenty of height now, but the layout must not grow back: compact is a one-way state for the
    // page.
    wynStartMenu::setAvailableHeightForTests(5000);
    page.adjustButtonSizes();
    EXPECT_TRUE(page.isCompact());
    // The height is static, so it is reset for the start pages that later tests create. The test
    // uses no ASSERT, so this line is reached even after a failed check.
    wynStartMenu::setAvailableHeightForTests(0);
}

namespace {

// A stand-in page for the shell.
class FakePage : public QWidget, public ShellPage
{
public:
    // Tests steer the page through the public fields further down, and read the counters there to
    // see which calls the window made.
    int pageKind() const override { return kind; }
    QString pageTitle() const override { return QStringLiteral("Page"); }
    QString pageIconPath() const override { return QStringLiteral(":/icon/res/NewLA.png"); }
    QString fileName() const override { return file; }
    // A fixed text that the close test looks for in "SystemEnv.kvr" to see that the page was
    // recorded.
    QString deviceText(int) const override { return QStringLiteral("SN42"); }
    quint32 protocolId() const override { return 0x110041A; }
    bool isPageActive() const override { return active; }
    void setPageActive(bool a) override { active = a; }
    bool isModified() const override { return modified; }
    void setModified(bool m) override { modified = m; }
    bool isBusy() const override { return false; }
    void requestStopCapture() override { ++stopRequests; }
    void startDeviceCheckTimer() override {}
    void stopDeviceCheckTimer() override { ++timerStops; }
    void disconnectDevicesForSuspend() override { ++suspends; }
    // Notes the calling thread, so a test can tell whether the window moved the call to the GUI
    // thread. Setting reconnects to false plays a failed resume.
    bool reconnectDevicesAfterResume() override
    {
        reconnectThread = QThread::currentThread();
        return reconnects;
    }
    bool savePage(const QString &name, bool) override
    {
        saved << name;
        return testenv::writeFile(name, "page");
    }

    int kind = 1;
    QString file;
    bool active = false;
    bool modified = false;
    int stopRequests = 0;
    QStringList saved;
    QThread *reconnectThread = nullptr;
    bool reconnects = true;
    int suspends = 0;
    int timerStops = 0;
};

} // namespace

TEST(MainWindow, TitleNewPageSeamAndOrderedClose)
{
    testenv::ScopedTestFolder folder;
    // With no answers queued the responder still records each box, which the checks read through
    // asked().
    ResponderOn on;
    WYNMainWindow win(ServerConfig{});
    // The test program may have no application version. The window then puts its built-in number
    // in the title, so the expected text needs the same fallback.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral("2.2.7");
    EXPECT_EQ(win.windowTitle(), QStringLiteral("Tavik Pellucast     (Ver:") + version + QStringLiteral(", Demo mode)"));

    // No page management installed: the user is told the page kind is not available.
    win.onAddPA_triggered();
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().at(0).text.contains(QStringLiteral("Protocol Analyzer")));
    EXPECT_EQ(win.pageCount(), 0);

    // The window takes the page over, while the test keeps the pointer to read its counters. They
    // are read once more after the accepted close, so the page has to outlive that close.
    auto *made = new FakePage;
    made->modified = true;
    made->file = QDir::current().filePath(QStringLiteral("cap.PLW"));
    win.showNewPage(made);
    ASSERT_EQ(win.pageCount(), 1);
    EXPECT_TRUE(win.startPage()->isHidden());
    EXPECT_FALSE(win.newPageWidget()->isHidden());

    // The save prompt (the file operations') says cancel: the window stays
    // open with its page, the captures were asked to stop.
    QList<bool> prompts;
    // Captured by reference: changing it between the two closes turns the same prompt from a
    // refusal into consent.
    bool answer = false;
    QStringList order;
    struct Prompting : PageOperations {
        std::function<bool(bool)> all;
        std::function<bool()> last;
        std::optional<bool> saveAll(bool close) override { return all(close); }
        std::optional<bool> saveLastEnvironment() override { return last(); }
    };
    // The callbacks are filled in before the object is moved into the window, because the pointer
    // here is empty after that.
    auto ops = std::make_unique<Prompting>();
    ops->all = [&](bool fClose) {
        prompts << fClose;
        order << QStringLiteral("save");
        return answer;
    };
    ops->last = [&]() {
        // The pages are recorded in "SystemEnv.kvr" before.
        EXPECT_TRUE(testenv::readFile(settingsFile(folder, "SystemEnv.kvr")).contains("SN42"));
        order << QStringLiteral("last");
        return true;
    };
    win.setPageOperations(std::move(ops));
    QSignalSpy exited(&win, &WYNMainWindow::exited);
    // A QCloseEvent starts out accepted, so the window must call ignore() for the refusal to show.
    // sendEvent() returns after the handling, so the results can be checked right away.
    QCloseEvent refused;
    QCoreApplication::sendEvent(&win, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(exited.count(), 0);
    // The stop request comes before the prompt, so a refused close has already counted one; the
    // second close makes it two.
    EXPECT_EQ(made->stopRequests, 1);
    EXPECT_FALSE(win.isClosing());
    EXPECT_EQ(win.pageCount(), 1);

    answer = true;
    QCloseEvent accepted;
    QCoreApplication::sendEvent(&win, &accepted);
    EXPECT_TRUE(accepted.isAccepted());
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(prompts, (QList<bool>{true, true}));
    // The refused close adds just "save". The accepted one adds "save" and then "last", so the
    // environment is saved after the user has agreed.
    EXPECT_EQ(order, (QStringList{QStringLiteral("save"), QStringLiteral("save"), QStringLiteral("last")}));
    EXPECT_EQ(made->stopRequests, 2);
    const QByteArray env = testenv::readFile(settingsFile(folder, "SystemEnv.kvr"));
    // The key file writes a key in brackets and its value on the next line, closed by a semicolon,
    // with CR LF line ends. One page was open, hence 1.
    EXPECT_TRUE(env.contains("[MDI Count]\r\n1;")) << env.constData();
    // The page's protocol id 0x110041A is stored in decimal: 17825792 + 1050 = 17826842.
    EXPECT_TRUE(env.contains("[MDI_ID 0]\r\n17826842;")) << env.constData();
}

TEST(WaitDialog, ResumeJobRunsOnTheWorkerAndPageStateOnTheGuiThread)
{
    testenv::ScopedTestFolder folder;
    ResponderOn on;
    WYNMainWindow win(ServerConfig{});
    auto *page = new FakePage;
    win.addPageWidget(page);
    PAWaitStopDlg dlg(&win);
    dlg.SetResumeJob(&win);
    dlg.exec();
    EXPECT_EQ(dlg.resumeResult(), 1u);
    // The job runs on the worker, yet the page must be called on the GUI thread, which is the
    // thread running this test.
    EXPECT_EQ(page->reconnectThread, QThread::currentThread());
    EXPECT_EQ(dlg.busyWidget(), nullptr);
}

TEST(WaitDialog, CustomJobRunsOffTheGuiThreadAndShowsFileProgress)
{
    testenv::ScopedTestFolder folder;
    WYNMainWindow win(ServerConfig{});
    PAWaitStopDlg dlg(&win);
    QThread *ran = nullptr;
    // The job uses the test's locals by reference. That holds because exec() returns after the job
    // has ended.
    dlg.SetCustomJob(7, QStringLiteral("Working"), [&]() {
        ran = QThread::currentThread();
        // Emitted from the worker while the dialog lives on the GUI thread. The flag true makes
        // the label start with "Loading: "; the check leaves open how the long path is shown.
        emit win.sig_OnFileProcStart(true, QStringLiteral("/very/long/folder/name/for/the/capture/file.PLW"));
        win.setFileJobProgress(10000);
        // The bar follows the job's progress on a GUI-thread timer; the job
        // lasts until the bar has shown it (bounded, so a fault fails the
        // check below instead of hanging).
        for (int waited = 0; waited < 10000; waited += 20) {
            int shown = 0;
            // A widget may be used on the GUI thread only. The call has to wait for the lambda,
            // since shown is read in the next statement.
            PAWaitStopDlg::runOnGuiThread([&]() { shown = dlg.progressBar()->value(); });
            if (shown == 10000)
                break;
            // Sleeping on the worker leaves the GUI event loop free to run the timer that moves
            // the bar.
            QThread::msleep(20);
        }
    });
    dlg.exec();
    EXPECT_NE(ran, nullptr);
    EXPECT_NE(ran, QThread::currentThread());
    EXPECT_TRUE(dlg.messageLabel()->text().startsWith(QStringLiteral("Loading: ")));
    EXPECT_EQ(dlg.progressBar()->maximum(), 10000);
    EXPECT_EQ(dlg.progressBar()->value(), 10000);
}

TEST(WorkingDirectory, OkCreatesTheFolderAndInitialModeStoresIt)
{
    testenv::ScopedTestFolder folder;
    // The trailing slash matters: the check for "Test.kvr" below appends the name directly.
    const QString wanted = folder.file(QStringLiteral("work/sub/"));
    {
        WorkDirSelDlg dlg(QString(), nullptr);
        // An empty start path makes the dialog offer the default folder.
        EXPECT_EQ(dlg.pathEdit()->text(), WorkDirSelDlg::defaultWorkingDirectory());
        EXPECT_TRUE(dlg.pathEdit()->text().endsWith(QStringLiteral("Tavik/WYN/")));
        dlg.pathEdit()->setText(wanted);
        dlg.updateTempDirLabel();
        EXPECT_TRUE(dlg.tempDirLabel()->text().endsWith(QStringLiteral("work/sub/Temp/")));
    }
    ResponderOn on({QDialog::Accepted});
    // The last argument selects the initial mode, in which the choice is also stored, as the check
    // of EnvSetting below shows. Paths are compared through absolutePath() so that a trailing
    // slash makes no difference.
    const QString chosen = selectWorkingDirectory(wanted, nullptr, true);
    EXPECT_EQ(QDir(chosen).absolutePath(), QDir(wanted).absolutePath());
    EXPECT_TRUE(QFileInfo::exists(wanted + QStringLiteral("Test.kvr")));
    EXPECT_EQ(QDir(EnvSetting::workingDirectory()).absolutePath(), QDir(wanted).absolutePath());

    // A folder that cannot be made keeps the dialog open with the warning.
    KvBoxResponder::enable({QDialog::Accepted});
    // Folders cannot be created below /proc, not even by root, so accepting the dialog leads to
    // the warning and an empty result.
    EXPECT_TRUE(selectWorkingDirectory(QStringLiteral("/proc/no/such/folder"), nullptr, false).isEmpty());
    EXPECT_TRUE(KvBoxResponder::askedTitles().contains(QStringLiteral("Working directory not accessible")));
}

TEST(MainWindow, SuspendDisconnectsAndAFailedResumeWarnsAndStopsDeviceChecks)
{
    testenv::ScopedTestFolder folder;
    ResponderOn on;
    WYNMainWindow win(ServerConfig{});
    auto *page = new FakePage;
    win.addPageWidget(page);
    win.onSystemSuspend();
    EXPECT_TRUE(WYNMainWindow::isSystemSuspended());
    EXPECT_FALSE(win.isEnabled());
    EXPECT_EQ(page->suspends, 1);

    win.onSystemResume();
    EXPECT_FALSE(WYNMainWindow::isSystemSuspended());
    EXPECT_TRUE(win.isEnabled());
    // A resume that reconnects the page stays silent.
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());

    page->reconnects = false;
    win.onSystemSuspend();
    win.onSystemResume();
    // The list of titles covers both rounds, so this single entry comes from the failed resume.
    EXPECT_EQ(KvBoxResponder::askedTitles(), QStringList{QStringLiteral("System resumed")});
    // One stop after two suspends and two resumes: neither suspending nor a successful resume
    // stops the timer through this call.
    EXPECT_EQ(page->timerStops, 1);
    EXPECT_TRUE(win.isEnabled());
}

TEST(MainWindow, ReopeningTheLastEnvironmentGuardsEachPageWithBadFile)
{
    testenv::ScopedTestFolder folder;
    // Settings are static, so they are read again under this test's folder. Otherwise
    // workingDirectory() could still name the folder that an earlier test chose.
    EnvSetting::reload();
    const QString work = EnvSetting::workingDirectory();
    QStringList pages;
    for (int i = 0; i < 3; ++i) {
        pages << work + QStringLiteral("Tab%1.PLW").arg(i);
        testenv::writeFile(pages.last(), "page");
    }
    QFile::remove(pages.at(0));   // the first listed file is gone: skipped silently
    cKeyFile env;
    ASSERT_EQ(env.open(work + QStringLiteral("LastEnvironment.kvr")), 0);
    env.writeInt(QStringLiteral("ENV_PAGE_COUNT"), 3);
    for (int i = 0; i < 3; ++i)
        env.writeString(QStringLiteral("ENV_PAGE_%1").arg(i), pages.at(i));
    env.writeInt(QStringLiteral("Bad_File"), 1);   // the previous run ended while loading page 1

    QList<int> attempts;
    // The loader runs inside OnStartupBuild() and opens the environment file afresh, to see what
    // is on disk at the moment of loading.
    WYNMainWindow::setPageLoader([&](WYNMainWindow *w, const QString &path, int attempt) -> QMdiSubWindow * {
        attempts << attempt;
        int badFile = 0;
        cKeyFile check;
        check.open(work + QStringLiteral("LastEnvironment.kvr"));
        // The default of -1 matches no listed page, so a missing key fails the comparison below.
        check.readInt(QStringLiteral("Bad_File"), badFile, -1);
        EXPECT_EQ(pages.indexOf(path), badFile);   // written before the page is loaded
        auto *page = new FakePage;
        page->file = path;
        return w->addPageWidget(page);
    });
    {
        ResponderOn on({1});   // retry the page that crashed
        WYNMainWindow win(ServerConfig{});
        win.setStartupFile(pages.at(0), true);
        win.OnStartupBuild();
        EXPECT_TRUE(win.isStartupDone());
        EXPECT_EQ(win.pageCount(), 2);
        // Attempts count the loads, not the places in the list: page 0 is gone and uses no number,
        // so pages 1 and 2 are loaded as 0 and 1.
        EXPECT_EQ(attempts, (QList<int>{0, 1}));
        ASSERT_EQ(KvBoxResponder::asked().size(), 1);
        EXPECT_EQ(KvBoxResponder::asked().at(0).text, pages.at(1));
        EXPECT_FALSE(win.reopenEnvironment());
        EXPECT_EQ(win.systemEnv().pageCount, 2);
    }
    int badFile = 0;
    // The default is 0 here, so that -1 can only have come from the file: the mark is cleared once
    // all pages are done.
    env.readInt(QStringLiteral("Bad_File"), badFile, 0);
    EXPECT_EQ(badFile, -1);

    // Skipping the crashed page: it is not loaded.
    env.writeInt(QStringLiteral("Bad_File"), 2);
    attempts.clear();
    {
        // Answer 2 skips the suspected page 2. With page 0 still missing, page 1 is the one page
        // loaded, as attempt 0.
        ResponderOn on({2});
        WYNMainWindow win(ServerConfig{});
        win.setStartupFile(pages.at(1), true);
        win.OnStartupBuild();
        EXPECT_EQ(win.pageCount(), 1);
        EXPECT_EQ(attempts, QList<int>{0});
    }
    // The static loader refers to this test's locals, so it must be removed before they go out of
    // scope.
    WYNMainWindow::setPageLoader({});
}

namespace {

// The length that goes ahead of each frame: QDataStream writes a qint64 as eight bytes, high byte
// first.
QByteArray header(qint64 length)
{
    QByteArray h;
    QDataStream out(&h, QIODevice::WriteOnly);
    out << length;
    return h;
}

QByteArray introduction(const QString &name, quint8 type, qint32 id, bool goodChecksum = true)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << name.toLatin1() << type << id;
    // The sum covers the name, type and id, so it is taken before the checksum itself is appended.
    // QDataStream puts a four-byte length in front of the name.
    const quint16 sum = qChecksum(frame.constData(), uint(frame.size()));
    // XOR with a constant other than zero changes the sum whatever its value, so the bad frame can
    // never match by chance.
    out << quint16(goodChecksum ? sum : sum ^ 0x5a5a);
    return frame;
}

} // namespace

TEST(InstanceServer, IntroductionsAndMessagesFrameByFrame)
{
    const QString name = QStringLiteral("pellucast-test-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstanceServer server(name, SingleInstanceBlock::User);
    ASSERT_TRUE(server.listen());
    QSignalSpy started(&server, &SingleInstanceServer::instanceStarted);
    QSignalSpy messages(&server, &SingleInstanceServer::receivedMessage);

    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    const QByteArray intro = introduction(name, 1, 3);
    client.write(header(intro.size()));
    // Five bytes are the four of the name's length and its first character, while the header
    // already announced the full size.
    client.write(intro.left(5));   // only part of the introduction: the server waits
    client.flush();
    QTest::qWait(100);
    EXPECT_EQ(started.count(), 0);
    client.write(intro.mid(5));
    client.flush();
    // Client and server share this thread, so the wait must run the event loop. A timeout is
    // reported by the check that follows.
    QTest::qWaitFor([&]() { return started.count() == 1; }, 5000);
    EXPECT_EQ(started.count(), 1);

    const QByteArray message("hello");
    client.write(header(message.size()));
    client.write(message);
    client.flush();
    QTest::qWaitFor([&]() { return messages.count() == 1; }, 5000);
    EXPECT_EQ(messages.count(), 1);
    // The message itself carries no sender. The id 3 is the one the introduction gave for this
    // connection.
    EXPECT_EQ(messages.at(0).at(0).toUInt(), 3u);
    EXPECT_EQ(messages.at(0).at(1).toByteArray(), message);

    // A wrong checksum, or another block's name, closes the connection.
    for (const QByteArray &bad : {introduction(name, 1, 4, false), introduction(QStringLiteral("other"), 1, 4)}) {
        QLocalSocket intruder;
        intruder.connectToServer(name);
        ASSERT_TRUE(intruder.waitForConnected(2000));
        // The announced length is right for both frames, so it is the content that gets refused.
        // The second frame has a matching checksum and fails by its name alone.
        intruder.write(header(bad.size()));
        intruder.write(bad);
        intruder.flush();
        EXPECT_TRUE(QTest::qWaitFor([&]() { return intruder.state() == QLocalSocket::UnconnectedState; }, 5000));
    }
    EXPECT_EQ(started.count(), 1);

    // A second server under a live name does not take it over.
    SingleInstanceServer second(name, SingleInstanceBlock::User);
    EXPECT_FALSE(second.listen());
}

TEST(RemoteServer, LocalSocketIsPrivateAndNeverTakenOver)
{
    const QString name = QStringLiteral("pellucast-visa-") + QUuid::createUuid().toString(QUuid::Id128);
    KvVISA first(name);
    ASSERT_TRUE(first.startLocalServer());
    EXPECT_FALSE(first.startLocalServer());   // already listening
    const QFileInfo socketFile(first.localServerFullName());
    EXPECT_TRUE(socketFile.exists());
    // The mask holds the read and write rights of group and others; none of these bits may be set.
    EXPECT_FALSE(socketFile.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));

    KvVISA second(name);
    EXPECT_FALSE(second.startLocalServer());
    EXPECT_TRUE(first.isLocalListening());
    // A real connection shows that the refused second server did not remove the first one's socket
    // file.
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(2000));
    QTest::qWaitFor([&]() { return first.clientCount() == 1; }, 5000);
    EXPECT_EQ(first.clientCount(), 1);

    // Clients that come and go are forgotten: the server holds no entry per
    // past connection.
    for (int i = 0; i < 3; ++i) {
        QLocalSocket passing;
        passing.connectToServer(name);
        ASSERT_TRUE(passing.waitForConnected(2000));
        // Two means the client that stays connected plus the passing one. If a closed connection
        // kept its entry, the second round would count three.
        QTest::qWaitFor([&]() { return first.clientCount() == 2; }, 5000);
        EXPECT_EQ(first.clientCount(), 2);
        passing.disconnectFromServer();
        QTest::qWaitFor([&]() { return first.clientCount() == 1; }, 5000);
        EXPECT_EQ(first.clientCount(), 1);
    }

    // After the first one stops, a leftover socket file does not block a new server.
    first.stopServers();
    KvVISA third(name);
    EXPECT_TRUE(third.startLocalServer());
}

TEST(WaitDialog, PageModeWaitsForTheCaptureAndTheDecodingOrACancel)
{
    // Polls every 10 ms instead of 300 so that the short waits below span several polls. The
    // setting is static and is put back at the end.
    PAWaitStopDlg::setPagePollMs(10);
    {
        PAWaitStopDlg none(PageWait{}, nullptr);
        EXPECT_EQ(none.exec(), 0);   // no capture worker: nothing to wait for
    }
    // Atomic because the dialog's worker and the GUI thread both use these values through the
    // callbacks.
    std::atomic<bool> running{true};
    std::atomic<int> updates{0};
    PageWait page;
    page.hasCaptureWorker = true;
    page.storeEmpty = true;
    page.awaitDecoding = true;
    page.captureRunning = [&running]() { return running.load(); };
    page.statusUpdate = [&updates]() { ++updates; };
    {
        PAWaitStopDlg dlg(page, nullptr);
        // Ends the capture after 60 ms, which at 10 ms a poll leaves room for the two or more
        // status updates expected below.
        QTimer::singleShot(60, [&]() { running = false; });
        // Once the capture has stopped the worker offers Cancel while the
        // decoding is awaited; the decoding then reports (bounded wait, so a
        // fault fails the check instead of hanging).
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            // Does nothing while the capture runs, or while Cancel is still hidden and the ten
            // seconds are not over.
            if (running || (dlg.cancelButton()->isHidden() && waited.elapsed() < 10000))
                return;
            // Stopped first, so that a later timeout cannot report the decoding a second time.
            poll.stop();
            EXPECT_FALSE(dlg.cancelButton()->isHidden());
            // The share done is shown in percent: 0.5 gives 50, and the report of 1.0 gives 100
            // and lets exec() return.
            dlg.DecodeProcess(0.5, 1);
            EXPECT_EQ(dlg.progressBar()->value(), 50);
            dlg.DecodeProcess(1.0, 6);
        });
        poll.start();
        dlg.exec();
        EXPECT_EQ(dlg.progressBar()->value(), 100);
        EXPECT_GE(updates.load(), 2);
        EXPECT_FALSE(dlg.cancelled());
    }
    // A decoding that never completes: Cancel ends the wait.
    running = false;
    {
        PAWaitStopDlg dlg(page, nullptr);
        // No decoding report is made in this block, so the click on Cancel is what ends exec().
        QTimer::singleShot(80, [&]() { dlg.cancelButton()->click(); });
        dlg.exec();
        EXPECT_TRUE(dlg.cancelled());
    }
    PAWaitStopDlg::setPagePollMs(300);
}

TEST(MainWindow, PageOperationsTakeOverAddingOpeningAndTheSavePrompt)
{
    testenv::ScopedTestFolder folder;
    QList<int> kinds;
    QStringList opened;
    // Only these three are taken; everything else stays the window's own.
    struct Recording : PageOperations {
        // Pointers to the test's lists, because a local struct cannot use the local variables of
        // the function around it.
        QList<int> *kinds;
        QStringList *opened;
        // The comma expression records the call and then returns true, which tells the window that
        // the request has been taken over.
        bool addPage(int kind) override { return *kinds << kind, true; }
        bool openFile(const QString &path) override { return *opened << path, true; }
        // Closing passes true, so the result is false, a refusal. An empty optional would instead
        // leave the decision to the window.
        std::optional<bool> saveAll(bool close) override { return !close; }
    };
    // The factory is static and is installed before the window is made, so the window gets its
    // operations from it without a call to setPageOperations().
    WYNMainWindow::setPageOperationsFactory([&](WYNMainWindow *) -> std::unique_ptr<PageOperations> {
        auto ops = std::make_unique<Recording>();
        ops->kinds = &kinds;
        ops->opened = &opened;
        return ops;
    });
    {
        WYNMainWindow win(ServerConfig{});
        win.onAddPA_triggered();
        win.onAddLA_triggered_Default();
        EXPECT_EQ(kinds, (QList<int>{WYNMainWindow::ProtocolAnalyzer, WYNMainWindow::LogicAnalyzerDefault}));
        emit win.startPage()->sig_OpenFile(QStringLiteral("/x/run1.PLW"));
        EXPECT_EQ(opened, QStringList{QStringLiteral("/x/run1.PLW")});
        QSignalSpy exited(&win, &WYNMainWindow::exited);
        QCloseEvent close;
        QCoreApplication::sendEvent(&win, &close);
        EXPECT_FALSE(close.isAccepted());   // the save prompt said cancel
        EXPECT_EQ(exited.count(), 0);
    }
    // The factory captures local lists by reference, so it is cleared before they end and before
    // another test makes a window.
    WYNMainWindow::setPageOperationsFactory({});
}
