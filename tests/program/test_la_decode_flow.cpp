// A UART protocol row in the whole program (the program run as a process of
// its own on the demonstration instrument): a capture started from the
// ribbon's Start button and one started by a remote client both end with the
// row decoded, nobody asking for a decode; the capture saved, closed and
// opened again is decoded again by itself. The row comes from a set-up file
// written by a page of this test's own (a UART row from the QuickSet).
// What the running program decoded is read back through its remote control:
// the capture status and the transition text, whose protocol column holds the
// decoded characters.

#include "app/StartPage.h"
#include "app/WynPageOps.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"
#include "support/LaPageFixture.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QUuid>

using namespace programrun;

namespace {

const char kMainWindow[] = "Tavik Pellucast     (Ver:2.2.7, Demo mode)";

// The whole-program tests' client with the capture waits of these runs.
class Client : public RemoteClient
{
public:
    bool done(const QString &line) { return ask(line) == QStringList{QStringLiteral("S:0,0")}; }
    // Polls the capture status until it reads `status` (false after `ms`).
    // Polls until a capture phase shows, then until the decoders' end shows.
    bool waitForCaptureAndDecode(int ms)
    {
        static const QStringList capturing = {"Capturing", "Pre-Trigger", "Wait For Trigger", "Post-Trigger",
                                              "Data Transferring", "Data Processing", "Capture Finished", "Analyzing"};
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms && !capturing.contains(text(QStringLiteral("*LA:CAPTURE:STATUS?"))))
            QTest::qWait(50);
        return timer.elapsed() < ms && waitForStatus(QStringLiteral("Analysis Finished"), int(ms - timer.elapsed()));
    }
    bool waitForStatus(const QString &status, int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (text(QStringLiteral("*LA:CAPTURE:STATUS?")) == status)
                return true;
            QTest::qWait(100);
        }
        return false;
    }
};

// The decoded characters in a transition text: the protocol row's column
// (the first after the time; the UART row is the page's first row), one entry
// where its text changes ("Timestamp,BUS_UART ,Receive RX", then a line a change).
QStringList decodedCells(const QString &path)
{
    QStringList cells;
    const QList<QByteArray> lines = testenv::readFile(path).split('\n');
    if (lines.isEmpty() || !lines[0].startsWith("Timestamp,BUS_UART"))
        return {QStringLiteral("unexpected header: ") + QString::fromUtf8(lines.value(0))};
    QString last;
    for (int i = 1; i < lines.size(); ++i) {
        const QString cell = QString::fromUtf8(lines[i]).section(QLatin1Char(','), 1, 1).trimmed();
        if (!cell.isEmpty() && cell != last)
            cells << cell;
        last = cell;
    }
    return cells;
}

class LaDecodeProgram : public LaPageFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return setup;
        });
        LaPageFixture::SetUp();
        // The set-up: a page with a UART row on the demonstration UART line
        // (and its receive channel), a small memory for a short capture.
        WynPageOps *ops = WynPageOps::of(win.get());
        auto *button = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddLA"));
        ASSERT_NE(button, nullptr);
        button->setVisible(true);
        button->click();
        QElapsedTimer opened;
        opened.start();
        while (win->pageArea()->subWindowList().isEmpty() && opened.elapsed() < 10000)
            QTest::qWait(20);
        QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0);
        auto *page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
        ASSERT_NE(page, nullptr);
        page->captureEngine()->setMemorySize(16 << 20);
        ASSERT_TRUE(page->waveformArea()->addQuickSetProtocol(QStringLiteral("UART (RS232)"), false, true));
        setup = run.path() + QStringLiteral("/uart setup.PLW");
        page->On_DataChange();   // a page with changes is written
        ASSERT_TRUE(ops->onSave_triggered(sub));
        ASSERT_TRUE(QFileInfo(setup).size() > 0);
        win.reset();
    }
    void TearDown() override
    {
        LaPageFixture::TearDown();
        WynPageOps::setFileDialogHook({});
    }

    // Starts the program (with `arguments`, pressing `presses`) and connects a client.
    bool start(Client &client, const QStringList &arguments, const QString &presses = QString())
    {
        QList<QPair<QString, QString>> env = {{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("1")},
                                              {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), key},
                                              {QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), release}};
        if (!presses.isEmpty())
            env << qMakePair(QStringLiteral("PELLUCAST_TEST_PRESS"), presses);
        startProgram(program, run, programEnvironment(0, env), arguments);
        return waitForLogMessage(run.log(), QStringLiteral("Main window ready"), 60000) && client.connectTo(key, 20000);
    }
    bool stop()
    {
        testenv::writeFile(release, "go");
        return waitForEnd(program, 60000);
    }
    // The page's row decoded: its characters in the transition text.
    QStringList decodedNow(Client &client, const QString &name)
    {
        const QString path = run.path() + QLatin1Char('/') + name;
        if (!client.done(QStringLiteral("*FILE:SAVE -TRANSTEXT \"%1\"").arg(path)))
            return {QStringLiteral("save refused")};
        QElapsedTimer timer;
        timer.start();
        // The command answers once the text is written; a save still
        // running would say so in the status.
        const QStringList running = {QStringLiteral("Saving Report"), QStringLiteral("File Saving")};
        while (timer.elapsed() < 30000 && running.contains(client.text(QStringLiteral("*LA:CAPTURE:STATUS?"))))
            QTest::qWait(100);
        return decodedCells(path);
    }
    // Saves the capture, closes every page, opens the file again and waits
    // until its row has decoded; the characters then.
    QStringList reopened(Client &client)
    {
        const QString file = run.path() + QStringLiteral("/captured.PLW");
        if (!client.done(QStringLiteral("*FILE:SAVE -WAVEFILE \"%1\"").arg(file)))
            return {QStringLiteral("save refused")};
        if (!client.done(QStringLiteral("*FILE:CLOSE -ALL")) || !client.done(QStringLiteral("*FILE:LOAD \"%1\"").arg(file)))
            return {QStringLiteral("reopen refused")};
        if (!client.waitForStatus(QStringLiteral("Analysis Finished"), 60000))
            return {QStringLiteral("not decoded: ") + client.text(QStringLiteral("*LA:CAPTURE:STATUS?"))};
        return decodedNow(client, QStringLiteral("reopened.txt"));
    }

    RunFolder run;
    QString key = QStringLiteral("pellucast-decode-") + QUuid::createUuid().toString(QUuid::Id128);
    QString release = run.path() + QStringLiteral("/release");
    QString setup;
    QProcess program;
};

} // namespace

TEST_F(LaDecodeProgram, ACaptureStartedFromTheRibbonEndsWithItsUartRowDecoded)
{
    // The set-up file opens with the program; its page's Start is pressed as a user would.
    Client client;
    ASSERT_TRUE(start(client, {setup}, QString::fromLatin1(kMainWindow) + QStringLiteral("=bnLaStart")))
        << logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
    const bool decoded = client.waitForCaptureAndDecode(90000);
    const QByteArray out = program.readAllStandardOutput();
    ASSERT_TRUE(decoded) << client.text(QStringLiteral("*LA:CAPTURE:STATUS?")).toStdString() << "\n" << out.constData();
    EXPECT_TRUE(reportLines(out, "pressed").contains(QString::fromLatin1(kMainWindow) + QStringLiteral("=bnLaStart")))
        << out.constData();
    const QStringList first = decodedNow(client, QStringLiteral("captured.txt"));
    EXPECT_GT(first.size(), 10) << first.join(QLatin1Char('|')).toStdString();
    const QStringList again = reopened(client);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(stop());
}

TEST_F(LaDecodeProgram, ACaptureStartedByARemoteClientEndsWithItsUartRowDecoded)
{
    Client client;
    ASSERT_TRUE(start(client, {})) << logMessages(run.log()).join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(client.done(QStringLiteral("*FILE:LOAD \"%1\"").arg(setup)));
    ASSERT_TRUE(client.done(QStringLiteral("*LA:CAPTURE:START")));
    ASSERT_TRUE(client.waitForCaptureAndDecode(90000))
        << client.text(QStringLiteral("*LA:CAPTURE:STATUS?")).toStdString();
    const QStringList first = decodedNow(client, QStringLiteral("captured.txt"));
    EXPECT_GT(first.size(), 10) << first.join(QLatin1Char('|')).toStdString();
    const QStringList again = reopened(client);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(stop());
}
