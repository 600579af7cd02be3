// The main window runs what the remote-control server delivers: precondition
// bits against the current page, the answer pair of every outcome, the JSON
// payloads and requests, the argument readers, and the identification,
// window, page and file commands on test pages (through the server's own
// in-process client, wired as the program wires it).

#include "app/RemoteHandlers.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "core/settings/EnvSetting.h"
#include "page/VirtualSubWindow.h"
#include "remote/KvVISA.h"
#include "remote/RemoteCommandTree.h"
#include "remote/RemotePageHooks.h"
#include "sim/core/SimDriverControl.h"
#include "support/RemoteInProcess.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSystemTrayIcon>

#include <limits>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The remote-control client is built on the window, and visa is borrowed from that client. Both
// therefore have to go before the window, which is the order TearDown keeps.
struct RemoteDispatchTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ctl.clearSettings();
        // With the settings cleared before the load, the pages of these tests run on the
        // demonstration device.
        ASSERT_TRUE(DrvLib::load());
        win = PageTestSurroundings::makeWindow();
        remote.reset(new RemoteInProcess(win.get()));
        visa = remote->engine();
    }
    void TearDown() override
    {
        // The hooks are shared by the whole program, and tests put lambdas there that refer to
        // their own locals. They are reset first, before closing the window could call one of
        // them.
        RemotePageHooks::get() = RemotePageHooks();
        remote.reset();
        win.reset();
        surroundings.reset();
    }
    // Each command is also checked for having ended: when the answer is back, the window must no
    // longer count itself as running one.
    RemoteAnswer send(const char *line)
    {
        const RemoteAnswer a = remote->send(QString::fromUtf8(line));
        EXPECT_FALSE(win->isRemoteCommandRunning()) << line;
        return a;
    }
    // The page is handed straight to the window, past the *FILE:ADDPAGE command and its checks,
    // and becomes the current page.
    TestPage *addPage(int kind)
    {
        auto *page = new TestPage(win.get(), kind);
        win->showNewPage(page);
        return page;
    }
    QString path(const QString &name) const { return folder.file(name); }

    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
    std::unique_ptr<RemoteInProcess> remote;
    KvVISA *visa = nullptr;
};

TEST_F(RemoteDispatchTest, PreconditionsAndUnknownCommandsGiveTheirCodes)
{
    // Answers are pairs. Kind 0 is done without text, kind 1 carries text, and kind 2 is a refusal
    // whose status holds the reason.
    struct Case {
        const char *line;
        quint32 kind;
        quint32 status;
    };
    // No page open.
    const Case noPage[] = {
        {"*IDN?", 2, 1002},
        {"*FILE:SAVE -WAVEFILE x.PLW", 2, 1002},
        {"*FILE:CLOSE -ALL", 2, 1002},
        {"*LA:CAPTURE:STOP", 2, 1002},
        {"*PA:CAPTURE:STATUS?", 2, 1002},
        {"*JX:CAPTURE:STATUS?", 2, 1002},
        {"*WINDOW:SIZE?", 2, 1002},
        {"*WINDOW:SIZE 800x600", 2, 1002},
        {"*FILE:LOADLOG:SPLITCNT?", 2, 1000},
        {"*NOSUCH", 2, 9998},
        {"*FILE", 2, 9998},
        {"", 2, 9998},
        {"*STB?", 1, 0},
    };
    // A known command that needs a page gives 1002 here, while an unknown name, a bare group such
    // as *FILE and an empty line give 9998. *STB? needs no page and is answered even now.
    for (const Case &c : noPage)
        EXPECT_TRUE(answers(send(c.line), c.kind, c.status)) << c.line;

    // A protocol-analyzer page, then a logic-analyzer page (current).
    addPage(PageKinds::ProtocolAnalyzer);
    // The kind of page decides the code: 1005 when a logic-analyzer page is needed, 1006 when a
    // protocol-analyzer page is needed, and 1034 for the JX commands.
    EXPECT_TRUE(answers(send("*LA:CAPTURE:START"), 2, 1005));
    EXPECT_TRUE(answers(send("*JX:REPORT:DATA?"), 2, 1034));
    TestPage *la = addPage(PageKinds::LogicAnalyzer);
    // A group without a final command, such as *LA:CAPTURE, is as unknown as a path that goes on
    // past a complete command.
    const Case onLa[] = {
        {"*PA:CAPTURE:START", 2, 1006},
        {"*JX:CAPTURE:START", 2, 1034},
        {"*LA:CAPTURE", 2, 9998},
        {"*LA:CONNECTION:SKEW", 2, 9998},
        {"*LA:CAPTURE:TRIGGERED?:X", 2, 9998},
        // No report pane shows yet: every report-bound query is refused by its view.
        {"*LA:DECODEREPORT:DATA?", 2, 1007},
        {"*LA:TRANSITIONREPORT:ROWCOUNT?", 2, 1018},
        {"*LA:MEASUREMENTREPORT:DATA?", 2, 1019},
        {"*LA:CUSTOMIZEDREPORT:DATA?", 2, 1007},
    };
    for (const Case &c : onLa)
        EXPECT_TRUE(answers(send(c.line), c.kind, c.status)) << c.line;

    // The report view the page shows decides; the first report bit wins.
    int reportKind = 2;
    RemotePageHooks::get().laReportKind = [&](QObject *page) { return page == la ? reportKind : 0; };
    EXPECT_TRUE(answers(send("*LA:MEASUREMENTREPORT:DATA?"), 2, 1019));
    // The mask holds the bit 0x0010, which stands for report kind 2, so the check passes while
    // that report shows.
    EXPECT_EQ(win->checkRemotePreconditions(0x001C), 0u);
    reportKind = 3;
    // 0x011C holds both 0x0010 and 0x0100. Kind 3 would satisfy 0x0100, but 0x0010 is looked at
    // first and fails, hence 1007. Without that bit, 0x010C passes.
    EXPECT_EQ(win->checkRemotePreconditions(0x011C), 1007u);
    EXPECT_EQ(win->checkRemotePreconditions(0x010C), 0u);

    // A busy page refuses what needs a quiet page, not what does not.
    la->busy = true;
    EXPECT_TRUE(answers(send("*LA:CAPTURE:START"), 2, 1004));
    EXPECT_TRUE(answers(send("*STB?"), 1, 0, "0"));
    // This mask does not ask for a quiet page, so being busy does not matter to it.
    EXPECT_EQ(win->checkRemotePreconditions(0x0008), 0u);
    la->busy = false;
    // *STB? answers "1" when the program is free and "0" when it is busy; it is never refused for
    // being busy.
    EXPECT_TRUE(answers(send("*STB?"), 1, 0, "1"));

    // Four pages: no more may be added.
    addPage(PageKinds::LogicAnalyzer);
    addPage(PageKinds::Exerciser);
    // The limit of four belongs to the remote command. The window itself takes more pages, and the
    // helper above does not ask.
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE LA"), 2, 1003));
    EXPECT_TRUE(answers(send("*JX:CAPTURE:STOP"), 2, 9998));
    // The test's exerciser page is no protocol-analyzer page: its report cannot be read.
    EXPECT_TRUE(answers(send("*JX:REPORT:DATA? 0 0"), 2, 1034));
}

TEST_F(RemoteDispatchTest, AnOpenModalDialogMakesTheProgramBusy)
{
    addPage(PageKinds::LogicAnalyzer);
    QDialog modal(win.get());
    modal.setModal(true);
    // show() returns at once, where exec() would wait for the dialog to close and the commands
    // below would never be sent.
    modal.show();
    // The busy state rests on the active modal widget, so the test makes sure that the dialog
    // really is the one before relying on it.
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    EXPECT_TRUE(answers(send("*STB?"), 1, 0, "0"));
    const RemoteAnswer start = send("*LA:CAPTURE:START");
    // The code is the same as for a busy page, so a client needs no special case for dialogs.
    EXPECT_TRUE(answers(start, 2, 1004));
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE LA"), 2, 1004));
    modal.hide();
    EXPECT_TRUE(answers(send("*STB?"), 1, 0, "1"));
}

TEST_F(RemoteDispatchTest, IdentificationListsEveryDeviceOfThePage)
{
    TestPage *page = addPage(PageKinds::LogicAnalyzer);
    // Command names are matched without regard to case.
    EXPECT_TRUE(answers(send("*idn?"), 1, 0, "Model: Demo, Serial No.: Demo;"));
    // The count is raised and the texts are set by hand; no second instrument is connected.
    page->setDeviceCount(2);
    page->m_deviceTexts[0] = QStringLiteral("SN-A");
    page->m_deviceTexts[1] = QStringLiteral("SN-B");
    const RemoteAnswer a = send("*IDN?");
    ASSERT_EQ(a.kind, 1u);
    // Entries are parted by "; " and the text ends with ";" alone. Splitting two devices therefore
    // gives exactly two parts, and only the last keeps its semicolon.
    const QStringList entries = QString::fromUtf8(a.text).split(QStringLiteral("; "));
    ASSERT_EQ(entries.size(), 2) << a.text.constData();
    EXPECT_TRUE(entries[0].startsWith(QStringLiteral("Model: "))) << a.text.constData();
    EXPECT_TRUE(entries[0].endsWith(QStringLiteral(", Serial No.: SN-A"))) << a.text.constData();
    EXPECT_TRUE(entries[1].endsWith(QStringLiteral(", Serial No.: SN-B;"))) << a.text.constData();
}

TEST_F(RemoteDispatchTest, WindowSizeHideAndShow)
{
    addPage(PageKinds::LogicAnalyzer);
    win->showNormal();
    win->setGeometry(100, 100, 1000, 700);
    // Taken before any resize, because a new size is applied around the middle of the window and
    // not from its top left corner.
    const QPoint centre = win->geometry().center();
    struct Case {
        const char *line;
        quint32 kind;
        quint32 status;
        QSize size;   // invalid: unchanged
    };
    // With several sizes the last one wins, so "800x600 1024x768" gives 1024x768. A size is also
    // found inside a word, as in size=640x480. A line without any size is refused with 1015.
    const Case cases[] = {
        {"*WINDOW:SIZE", 2, 1015, {}},
        {"*WINDOW:SIZE big", 2, 1015, {}},
        {"*WINDOW:SIZE 800x600 1024x768", 0, 0, {1024, 768}},
        {"*WINDOW:SIZE size=640x480", 0, 0, {640, 480}},
    };
    for (const Case &c : cases) {
        // The size is noted anew for each case, so a refused command is checked against what the
        // case before it left.
        const QSize before = win->size();
        EXPECT_TRUE(answers(send(c.line), c.kind, c.status)) << c.line;
        EXPECT_EQ(win->size(), c.size.isValid() ? c.size : before) << c.line;
    }
    // The centre stays (within the rounding of the halves).
    EXPECT_LE((win->geometry().center() - centre).manhattanLength(), 4);
    EXPECT_TRUE(answers(send("*WINDOW:SIZE?"), 1, 0, "640x480"));
    // The maximize option outweighs the sizes on either side of it.
    EXPECT_TRUE(answers(send("*WINDOW:SIZE 800x600 -MAXIMIZE 300x300"), 0, 0));
    EXPECT_TRUE(win->isMaximized());
    EXPECT_TRUE(answers(send("*WINDOW:SCREEN?"), 1, 0, "0"));
    // A number is accepted even if it is as high as 7; only a missing one is refused.
    EXPECT_TRUE(answers(send("*WINDOW:SCREEN 7"), 0, 0));
    EXPECT_TRUE(answers(send("*WINDOW:SCREEN"), 2, 1015));

    EXPECT_TRUE(answers(send("*WINDOW:HIDE"), 0, 0));
    QSystemTrayIcon *icon = win->trayIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(win->isVisible());
    // Hiding twice must keep the first tray icon; a second one would stay behind when the window
    // is shown again.
    EXPECT_TRUE(answers(send("*WINDOW:HIDE"), 0, 0));
    EXPECT_EQ(win->trayIcon(), icon);
    EXPECT_EQ(win->findChildren<QSystemTrayIcon *>().size(), 1);
    // Commands keep running while the window is hidden.
    EXPECT_TRUE(answers(send("*STB?"), 1, 0, "1"));
    EXPECT_TRUE(answers(send("*WINDOW:SHOW"), 0, 0));
    // Showing the window removes the icon, so the icon exists only while the window is hidden.
    EXPECT_EQ(win->trayIcon(), nullptr);
    EXPECT_TRUE(win->isVisible());
    // Showing a visible window is no error, just like hiding a hidden one.
    EXPECT_TRUE(answers(send("*WINDOW:SHOW"), 0, 0));
}

TEST_F(RemoteDispatchTest, PagesAreAddedSelectedAndClosed)
{
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE"), 2, 1015));
    // A missing kind and an unknown kind have different codes, 1015 and 13; the kind itself may be
    // written in either case.
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE XY"), 2, 13));
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE la"), 0, 0));
    EXPECT_EQ(win->pageCount(), 1);
    // A listed serial that does not answer: no page.
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE LA -SN NO-SUCH-SERIAL"), 2, 1027));
    // The refused page must not leave an empty window behind.
    EXPECT_EQ(win->pageCount(), 1);
    // "-sn" is no serial option: the page is added without a rescan.
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE LA -sn NO-SUCH-SERIAL"), 0, 0));
    EXPECT_TRUE(answers(send("*FILE:ADDPAGE PA"), 0, 0));
    ASSERT_EQ(win->pageCount(), 3);

    const QList<QMdiSubWindow *> pages = win->pageArea()->subWindowList(QMdiArea::CreationOrder);
    // The page added last is the current one, so the selections below start from index 2.
    EXPECT_EQ(win->currentRemotePage(), pages[2]->widget());
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE 0"), 0, 0));
    EXPECT_EQ(win->currentRemotePage(), pages[0]->widget());
    // Selecting the current page again is done without error and without a switch.
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE 0"), 0, 0));
    EXPECT_EQ(win->currentRemotePage(), pages[0]->widget());
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE 1"), 0, 0));
    EXPECT_EQ(win->currentRemotePage(), pages[1]->widget());
    // With three pages the valid numbers are 0 to 2, so 3 is the first one too high.
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE 3"), 2, 1014));
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE -1"), 2, 1014));
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE"), 2, 1015));
    EXPECT_TRUE(answers(send("*FILE:SELECTPAGE first"), 0, 0));   // no number counts as 0
    EXPECT_EQ(win->currentRemotePage(), pages[0]->widget());

    EXPECT_TRUE(answers(send("*FILE:CLOSE"), 2, 1015));
    EXPECT_TRUE(answers(send("*FILE:CLOSE -SOME"), 2, 1015));
    // The page is marked as changed to show that a remote close goes through all the same. It is
    // the current page, selected by the line before the close commands.
    qobject_cast<TestPage *>(pages[0]->widget())->setModified(true);
    EXPECT_TRUE(answers(send("*FILE:CLOSE -current"), 0, 0));
    // Closed pages are deleted later; without delivering that event the count would still include
    // them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win->pageCount(), 2);
    EXPECT_TRUE(answers(send("*FILE:CLOSE -ALL"), 0, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win->pageCount(), 0);
    EXPECT_TRUE(answers(send("*IDN?"), 2, 1002));
}

TEST_F(RemoteDispatchTest, CloseNeverAsksAboutChangesNobodyCouldAnswer)
{
    // Pages that are changed again while they close: the remote close still
    // closes them without the save question (answered by nobody: its default,
    // Cancel, kept the page and the next load found it in the way).
    KvBoxResponder::enable();
    for (const char *command : {"*FILE:CLOSE -CURRENT", "*FILE:CLOSE -ALL"}) {
        // Two pages per round make the two commands differ: -CURRENT has to leave one of them and
        // -ALL none.
        for (int i = 0; i < 2; ++i) {
            TestPage *page = addPage(PageKinds::LogicAnalyzer);
            page->asksAtClose = true;
            // The flag makes the page count as changed again during its own close, so clearing the
            // modified state once beforehand is not enough to keep the question away.
            page->changesWhileClosing = true;
            page->setModified(true);
        }
        const int before = win->pageCount();
        EXPECT_TRUE(answers(send(command), 0, 0)) << command;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The first round goes from 2 pages to 1 and the second from 2 to 0.
        EXPECT_EQ(win->pageCount(), std::strcmp(command, "*FILE:CLOSE -ALL") == 0 ? 0 : before - 1) << command;
        EXPECT_TRUE(KvBoxResponder::askedTitles().isEmpty()) << command << " asked "
                                                             << KvBoxResponder::askedTitles().join('|').toStdString();
        // A page left open asks again at its own close.
        if (win->pageCount() > 0) {
            auto *left = qobject_cast<TestPage *>(win->pageArea()->subWindowList().first()->widget());
            ASSERT_NE(left, nullptr);
            // Now the page behaves like an ordinary changed one, and closing it by hand must bring
            // up exactly one question.
            left->changesWhileClosing = false;
            win->pageArea()->subWindowList().first()->close();
            EXPECT_EQ(KvBoxResponder::askedTitles().size(), 1) << "a user's close of a changed page asks";
            // The unanswered question kept the page open. With asking switched off it closes now,
            // so the next round starts without pages.
            left->asksAtClose = false;
            win->pageArea()->subWindowList().first()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Switching the responder off and on empties its list; otherwise the question just asked
        // would count against the next command.
        KvBoxResponder::disable();
        KvBoxResponder::enable();
    }
    KvBoxResponder::disable();
}

TEST_F(RemoteDispatchTest, SaveReadsItsOptionsAndSavesThroughTheFileJob)
{
    TestPage *page = addPage(PageKinds::LogicAnalyzer);
    // Three values are enough to compare the exported text byte by byte, with and without the
    // header.
    page->values = {4, 5, 6};
    // The test folder's name holds a blank: every name is quoted.
    const QByteArray withHeader = path(QStringLiteral("a.txt")).toUtf8();
    const QByteArray noHeader = path(QStringLiteral("b.txt")).toUtf8();
    const QByteArray wave = path(QStringLiteral("c.PLW")).toUtf8();
    const QByteArray qNoHeader = '"' + noHeader + '"';
    const QByteArray qWave = '"' + wave + '"';
    struct Case {
        QByteArray line;
        quint32 kind;
        quint32 status;
    };
    // The cases run in this order on one page. A save without a kind, a cursor given only as "B"
    // and an -END without a value are bad options, 1009; a missing file name is 1010. Options may
    // stand before or after the name, and a quoted "Cursor b" counts as one word.
    const Case cases[] = {
        {"*FILE:SAVE -NOTS x.txt", 2, 1009},
        {"*FILE:SAVE -SAMPLETEXT", 2, 1010},
        {"*FILE:SAVE -SAMPLETEXT x.txt -START B", 2, 1009},
        {"*FILE:SAVE -SAMPLETEXT x.txt -END", 2, 1009},
        {"*FILE:SAVE -SAMPLETEXT \"" + withHeader + "\" -START CursorA -END \"Cursor b\" -NOTS", 0, 0},
        {"*FILE:SAVE -NOHEADER -SAMPLETEXT " + qNoHeader, 0, 0},
        // The page has no transitional-text export: the save fails.
        {"*FILE:SAVE -TRANSTEXT \"" + path(QStringLiteral("t.txt")).toUtf8() + '"', 2, 2},
        {"*FILE:SAVE -WAVEFILE " + qWave, 0, 0},
        {"*FILE:SAVE -WAVEFILE " + qWave, 0, 0},
    };
    // The lines are kept as byte arrays because the file names in them are known only at run time;
    // send() needs the plain text.
    for (const Case &c : cases)
        EXPECT_TRUE(answers(send(c.line.constData()), c.kind, c.status)) << c.line.constData();
    EXPECT_EQ(testenv::readFile(QString::fromUtf8(withHeader)), QByteArray("value\n4\n5\n6\n"));
    EXPECT_EQ(testenv::readFile(QString::fromUtf8(noHeader)), QByteArray("4\n5\n6\n"));
    EXPECT_TRUE(QFileInfo(QString::fromUtf8(wave)).size() > 0);
    // The answer comes after the file job has ended, so the files can be read at once and the page
    // is no longer saving.
    EXPECT_FALSE(page->isSaving());
    // The waveform file is in the recent list once, at the front.
    QStringList recent;
    win->systemEnv().loadRecentFromSystemEnv(recent);
    // An ASSERT, because first() needs an entry.
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first(), QString::fromUtf8(wave));
    // The waveform was saved twice under one name, so a list without a check for duplicates would
    // show 2.
    EXPECT_EQ(recent.count(QString::fromUtf8(wave)), 1);

    // Load: a missing file is refused before any file job; a saved one opens a page.
    EXPECT_TRUE(answers(send("*FILE:LOAD"), 2, 1010));
    EXPECT_TRUE(answers(send("*FILE:LOAD /no/such/file.PLW"), 2, 1010));
    // Neither refused load may leave a page behind; the count rises only with the good file below.
    EXPECT_EQ(win->pageCount(), 1);
    EXPECT_TRUE(answers(send(("*FILE:LOAD " + qWave).constData()), 0, 0));
    EXPECT_EQ(win->pageCount(), 2);
}

TEST_F(RemoteDispatchTest, SaveImageOfTheWindowOrItsWaveformArea)
{
    addPage(PageKinds::LogicAnalyzer);
    const QByteArray png = path(QStringLiteral("w.png")).toUtf8();
    const QByteArray qPng = '"' + png + '"';
    // No name at all gives 1010 and one name too many gives 1009, the same split as for saving.
    EXPECT_TRUE(answers(send("*FILE:SAVEIMAGE"), 2, 1010));
    EXPECT_TRUE(answers(send("*FILE:SAVEIMAGE a.png b.png"), 2, 1009));
    EXPECT_TRUE(answers(send(("*FILE:SAVEIMAGE " + qPng).constData()), 0, 0));
    EXPECT_GT(QFileInfo(QString::fromUtf8(png)).size(), 0);
    // The test page has no waveform area.
    EXPECT_TRUE(answers(send(("*FILE:SAVEIMAGE -WAVEAREA " + qPng).constData()), 2, 1002));
    // A picture that cannot be written has its own code, 1017, apart from the errors in the
    // options.
    EXPECT_TRUE(answers(send("*FILE:SAVEIMAGE /no/such/folder/w.png"), 2, 1017));
}

TEST_F(RemoteDispatchTest, JsonPayloadsAndRequests)
{
    struct Case {
        const char *payload;
        quint32 kind;
        quint32 status;
        const char *type;
        const char *answer;
    };
    // Without a page every payload is refused.
    visa->sendJsonFile(7, "{\"importSchema\":\"Trigger\"}");
    RemoteResult r = visa->lastResult();
    EXPECT_EQ(r.uiStatus, 1002u);
    // The type is read from the payload before the refusal, so even this answer names it.
    EXPECT_EQ(r.strCommand, QStringLiteral("JSON configuration: Trigger"));

    addPage(PageKinds::LogicAnalyzer);
    // Schema names have to match in case: "trigger" is unknown although "Trigger" exists. An
    // unknown name is repeated in the answer text, a payload without a schema gives "Unknown" and
    // no text, and only an empty payload gets a message of its own.
    const Case cases[] = {
        {"{\"importSchema\":\"Power Sequence\"}", 2, 1000, "Power Sequence", ""},
        {"{\"importSchema\":\"Analog Measurement\"}", 2, 9995, "Analog Measurement", ""},
        {"{\"importSchema\":\"Electrical Validation\"}", 2, 1016, "Electrical Validation",
         "unknown importSchema: Electrical Validation"},
        {"{\"importSchema\":\"trigger\"}", 2, 1016, "trigger", "unknown importSchema: trigger"},
        {"{\"other\":1}", 2, 1016, "Unknown", ""},
        {"not json at all", 2, 1016, "Unknown", ""},
        {"", 2, 1016, "Unknown", "empty JSON payload"},
        // No trigger import on this page yet.
        {"{\"importSchema\":\"JX Trigger\"}", 2, 1016, "JX Trigger", ""},
    };
    for (const Case &c : cases) {
        visa->sendJsonFile(8, c.payload);
        r = visa->lastResult();
        // Payloads return no answer directly, so each result is read back from the engine after
        // the call.
        EXPECT_EQ(r.uiCmdResult, c.kind) << c.payload;
        EXPECT_EQ(r.uiStatus, c.status) << c.payload;
        EXPECT_EQ(r.strCommand, QStringLiteral("JSON configuration: %1").arg(QLatin1String(c.type))) << c.payload;
        EXPECT_EQ(r.baResponse, QByteArray(c.answer)) << c.payload;
    }
    // A trigger program goes to the page's trigger import, whose code is the answer.
    QByteArray imported;
    // The hook stands in for the page's import: it keeps the bytes it gets, and its 0 becomes the
    // success answer.
    RemotePageHooks::get().loadTriggerJson = [&](QObject *, const QByteArray &json) {
        imported = json;
        return 0u;
    };
    visa->sendJsonFile(9, "{\"importSchema\":\"Trigger\",\"protocol\":\"I2C\"}");
    EXPECT_EQ(visa->lastResult().uiCmdResult, 0u);
    // The import receives the whole payload byte for byte, with the importSchema entry still in
    // it.
    EXPECT_EQ(imported, QByteArray("{\"importSchema\":\"Trigger\",\"protocol\":\"I2C\"}"));
    // A protocol-analyzer page cannot take one.
    addPage(PageKinds::ProtocolAnalyzer);
    visa->sendJsonFile(10, "{\"importSchema\":\"Trigger\"}");
    // The hook is still installed here, so the refusal comes from the kind of page alone.
    EXPECT_EQ(visa->lastResult().uiStatus, 1002u);

    // No configuration can be exported; the answer names the type.
    struct Request {
        qint32 type;
        const char *name;
    };
    // Types 3 and 4 have names, while 0 and 7 stand for numbers without one. All four give 9995,
    // so a known type is no more exportable than an unknown one.
    for (const Request &q : {Request{0, "Unknown"}, Request{3, "Trigger"}, Request{4, "Analog Measurement"},
                             Request{7, "Unknown"}}) {
        char buffer[16] = {};
        qint64 count = 0;
        EXPECT_EQ(visa->requestJsonFile(11, q.type, buffer, sizeof buffer, &count), 9995u) << q.type;
        EXPECT_EQ(visa->lastResult().strCommand, QStringLiteral("JSON configuration: %1").arg(QLatin1String(q.name)));
    }
}

// The families register their tables themselves: a command of each family
// reaches its handler, and a family cannot take a command another one has.
TEST(RemoteFamilies, EachFamilyRegistersItsCommandsOnce)
{
    // No window is made in this test: the table and the handlers have to be complete from the
    // program's start.
    const RemoteCommandNode *tree = remoteCommandTable();
    const int count = remoteCommandCount();
    for (const char *path : {"*IDN?", "*FILE:CLOSE", "*LA:CAPTURE:START", "*LA:DECODEREPORT:DATA?", "*PA:CAPTURE:START"}) {
        const RemoteCommand cmd = makeRemoteCommand(QString::fromLatin1(path), tree, count);
        // An index of 0 means that the path leads to no command, so looking for a handler would
        // make no sense.
        ASSERT_NE(cmd.uiFnpIndex, 0u) << path;
        EXPECT_NE(remoteHandlerFor(cmd.uiFnpIndex), nullptr) << path;
    }
    // The handler in place is kept for comparison, because a refused registration must also leave
    // the old entry as it was.
    const RemoteHandler close = remoteHandlerFor(0x100A);
    const RemoteHandlerEntry taken[] = {{0x100A, [](RemoteCall &) -> quint32 { return 0; }}};
    EXPECT_FALSE(addRemoteHandlers(remoteTable(taken)));
    EXPECT_EQ(remoteHandlerFor(0x100A), close);
}

TEST(RemoteArguments, NumbersTimesCategoriesAndCursorLetters)
{
    struct Number {
        const char *text;
        bool ok;
        qint64 value;
    };
    // Suffixes ignore case, so "100m" is 100 million and not a tenth. Halves are rounded upwards:
    // 2.5 gives 3 and -2.5 gives -2. 1000G still passes and 2000G is too large. A suffix without a
    // number, an unknown unit, a blank between digits and a number beyond the range of a double
    // are refused.
    const Number numbers[] = {
        {"100 MHz", true, 100000000}, {"100m", true, 100000000}, {"1e8", true, 100000000},
        {"100MS/S", true, 100000000}, {" 2.5K ", true, 2500},    {"2.5", true, 3},
        {"-2.5", true, -2},           {".5G", true, 500000000},  {"1000G", true, 1000000000000},
        {"2000G", false, 0},          {"10 kbps", false, 0},     {"", false, 0},
        {"M", false, 0},              {"1e400", false, 0},       {"12 34", false, 0},
    };
    for (const Number &n : numbers) {
        qint64 value = -7;
        EXPECT_EQ(WYNMainWindow::parseRemoteNumber(QLatin1String(n.text), value), n.ok) << n.text;
        // The value is compared only after a success; what a refused text leaves in it is not laid
        // down here.
        if (n.ok) {
            EXPECT_EQ(value, n.value) << n.text;
        }
    }
    struct Time {
        const char *text;
        qint64 ps;
        bool unit;
    };
    // Times come out in picoseconds, so 1.5us is 1500000. Units are read in lower case only:
    // "10NS" gives the bare number 10 and reports no unit. A time too long for 64 bits stops at
    // the largest value and does not wrap around.
    const Time times[] = {
        {"10ns", 10000, true},  {"10NS", 10, false},           {"1.5us", 1500000, true},
        {"2s", 2000000000000, true}, {"3ms", 3000000000, true}, {"7ps", 7, true},
        {"abc", 0, false},      {"1e30s", std::numeric_limits<qint64>::max(), true},
    };
    for (const Time &t : times) {
        // The flag starts as the opposite of what is expected, so a call that did not set it would
        // fail.
        bool unit = !t.unit;
        EXPECT_EQ(WYNMainWindow::parseRemoteTime(QLatin1String(t.text), unit), t.ps) << t.text;
        EXPECT_EQ(unit, t.unit) << t.text;
    }
    // Blanks around the word and its case do not matter, and a short form works as well as the
    // full word. An unknown word gives -1.
    EXPECT_EQ(WYNMainWindow::parseRemoteCategory(QStringLiteral(" stat ")), 2);
    EXPECT_EQ(WYNMainWindow::parseRemoteCategory(QStringLiteral("Statistics")), 2);
    EXPECT_EQ(WYNMainWindow::parseRemoteCategory(QStringLiteral("bookmark")), 3);
    EXPECT_EQ(WYNMainWindow::parseRemoteCategory(QStringLiteral("SEARCHES")), -1);
    // The result is the character code of the capital letter, so "CursorB" gives 66 and "CURSOR
    // a" gives 65. Blanks before the letter are optional, but the word is not: "B" alone gives -1,
    // as does a digit in place of the letter.
    const QPair<const char *, int> cursors[] = {
        {"CursorB", 66}, {"cursor z", 90}, {"CURSOR  a", 65}, {"B", -1}, {"Cursor", -1}, {"Cursor1", -1},
    };
    for (const auto &c : cursors)
        EXPECT_EQ(WYNMainWindow::parseCursorLetter(QLatin1String(c.first)), c.second) << c.first;
}

} // namespace
