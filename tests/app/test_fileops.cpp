// The main window's file operations with the test page: save, save all, save
// as, automatic save, open from the recent list, drops, damaged files, and the
// environment restored at the next start.

#include "core/device/DrvLib.h"
#include "app/Entry.h"
#include "core/settings/EnvSetting.h"
#include "app/LabelFont.h"
#include "app/OptionsDlg.h"
#include "core/base/Helpers.h"
#include "core/settings/RecentFiles.h"
#include "page/VirtualSubWindow.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/storage/cBinStream.h"
#include "core/device/cDeviceManager.h"
#include "core/settings/cKeyFile.h"
#include "la/files/CaptureFile.h"
#include "la/files/ui/SaveAsDlg.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"
#include "widgets/HintMsgWidget.h"
#include "widgets/kVMessageBox.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

void flushEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Reads a 64-bit value stored least significant byte first.
quint64 littleEndian64(const QByteArray &bytes, int at)
{
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

// A widget of the save-as form by its object name.
template <class T>
T *formWidget(QObject *dlg, const char *name)
{
    T *w = dlg->findChild<T *>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The values a test page reads back from a capture file (empty when it cannot).
QVector<qint32> valuesIn(WYNMainWindow *win, const QString &file)
{
    CaptureFileReader reader;
    TestPage check(win, 1);
    if (reader.open(file) != CaptureFileStatus::Ok || !check.Load(*reader.bodyStream(), false))
        return {-1};
    return check.values;
}

quint32 bigEndian32(const QByteArray &bytes, int at)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ctl.clearSettings();
        ASSERT_TRUE(DrvLib::load());
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &start, const QString &) {
            dialogStarts << start;
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        makeWindow();
    }
    void TearDown() override
    {
        win.reset();
        surroundings.reset();
    }
    void makeWindow()
    {
        win = PageTestSurroundings::makeWindow();
        ops = WynPageOps::of(win.get());
    }
    QMdiSubWindow *sub(int i) const { return win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(i); }
    TestPage *page(int i) const { return qobject_cast<TestPage *>(virtualPageOf(sub(i))); }
    // A new logic-analyzer test page holding `values`, modified.
    TestPage *addPage(const QVector<qint32> &values)
    {
        ops->onAddLA_triggered();
        TestPage *p = page(ops->pageCount() - 1);
        p->values = values;
        p->On_DataChange();
        return p;
    }
    QString path(const QString &name) const { return folder.file(name); }

    testenv::ScopedTestFolder folder;
    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
    QStringList dialogStarts;
};

} // namespace

TEST_F(FileOpsTest, SaveCloseReopenFromRecentAndRestoreAtTheNextStart)
{
    TestPage *p = addPage({10, 20, 30});
    p->settings = QStringLiteral("fast clock");
    const QString file = path(QStringLiteral("run1.PLW"));

    // Save: the untitled page asks for a name; the file job runs on a worker.
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(p->fileName(), file);
    // No recent file yet: the document folder, as every file dialog proposes.
    EXPECT_EQ(dialogStarts, QStringList{folder.documentFolder() + QStringLiteral("/untitled1.PLW")});
    EXPECT_FALSE(p->isModified());
    EXPECT_FALSE(p->isUntitled());
    EXPECT_NE(p->saveThread, QThread::currentThread());
    EXPECT_EQ(sub(0)->windowTitle(), p->pageTitle());

    // The header, read with plain byte arithmetic.
    const QByteArray bytes = testenv::readFile(file);
    ASSERT_GE(bytes.size(), 20);
    EXPECT_EQ(bigEndian32(bytes, 0), 12u);
    EXPECT_EQ(bigEndian32(bytes, 4), 0x16118B03u);
    EXPECT_EQ(littleEndian64(bytes, 8), quint64(bytes.size()));
    EXPECT_EQ(probeCaptureFileKind(file), 1);

    QStringList recent;
    win->systemEnv().loadRecentFromSystemEnv(recent);
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first(), toNativeCleanPath(file));

    // A second untitled page starts in the folder of the newest recent file.
    TestPage *second = addPage({1});
    dialogAnswers << path(QStringLiteral("second.PLW"));
    ASSERT_TRUE(ops->onSave_triggered(sub(1)));
    EXPECT_EQ(dialogStarts.value(1), folderOfPath(recent.first()) + QStringLiteral("untitled2.PLW"));
    second->setModified(false);
    win->pageArea()->setActiveSubWindow(sub(1));
    ops->closeActivePage();
    flushEvents();
    win->pageArea()->setActiveSubWindow(sub(0));

    // Close it, then open it again from the recent list.
    ops->closeActivePage();
    flushEvents();
    ASSERT_EQ(ops->pageCount(), 0);
    KvBoxResponder::enable();
    ops->slot_actionOpenSelFile_triggered(recent.first());
    ASSERT_EQ(ops->pageCount(), 1);
    TestPage *back = page(0);
    EXPECT_EQ(back->values, QVector<qint32>({10, 20, 30}));
    EXPECT_EQ(back->settings, QStringLiteral("fast clock"));
    EXPECT_NE(back->loadThread, QThread::currentThread());
    EXPECT_EQ(back->fileName(), toNativeCleanPath(file));
    EXPECT_FALSE(back->isModified());
    EXPECT_EQ(back->pageKind(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());

    // Exit: the current page is kept for the next start.
    win->systemEnv().pageCount = 1;
    ASSERT_TRUE(ops->saveLastEnvironment());
    const QString tab0 = EnvSetting::workingDirectory() + QStringLiteral("Tab0.PLW");
    EXPECT_TRUE(QFileInfo::exists(tab0));
    cKeyFile env;
    ASSERT_EQ(env.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")), 0);
    int count = 0;
    env.readInt(QStringLiteral("ENV_PAGE_COUNT"), count, 0);
    EXPECT_EQ(count, 1);
    win.reset();

    // Next start: the start-up reopens the environment through the page loader.
    makeWindow();
    win->setStartupFile(QStringLiteral("LastEnvironment.kvr"), true);
    win->OnStartupBuild();
    ASSERT_EQ(win->pageCount(), 1);
    TestPage *restored = page(0);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->settings, QStringLiteral("fast clock"));
    EXPECT_TRUE(restored->values.isEmpty()); // settings only, no captured data
    EXPECT_EQ(restored->fileName(), toNativeCleanPath(tab0));
    int bad = 0;
    env.readInt(QStringLiteral("Bad_File"), bad, 0);
    EXPECT_EQ(bad, -1);
    win.reset();

    // The start page's resume does the same, one page after the other.
    makeWindow();
    ops->onResumeLast_triggered();
    QElapsedTimer t;
    t.start();
    while (ops->isReopeningEnvironment() && t.elapsed() < 60000) // generous: a busy machine under the sanitizers
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(ops->isReopeningEnvironment());
    ASSERT_EQ(ops->pageCount(), 1);
    EXPECT_EQ(page(0)->settings, QStringLiteral("fast clock"));
}

TEST_F(FileOpsTest, AFailedSaveLeavesThePreviousFileAndSaysSo)
{
    TestPage *p = addPage({1, 2, 3});
    const QString file = path(QStringLiteral("keep.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    const QByteArray good = testenv::readFile(file);

    p->values = {9, 9, 9, 9};
    p->On_DataChange();
    p->failSave = true;
    KvBoxResponder::enable({0}); // Yes to the replace question
    EXPECT_FALSE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(testenv::readFile(file), good);
    EXPECT_TRUE(p->isModified());
    const QStringList titles = KvBoxResponder::askedTitles();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(KvBoxResponder::asked().at(1).text.startsWith(QStringLiteral("Failed to save the file:")));
    // Nothing of the failed save is left in the folder.
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("keep*")}, QDir::Files), QStringList{QStringLiteral("keep.PLW")});
}

TEST_F(FileOpsTest, ReplaceQuestionAndUnmodifiedPages)
{
    TestPage *p = addPage({1});
    const QString file = path(QStringLiteral("a.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    const QByteArray first = testenv::readFile(file);

    // Not modified: nothing is written and no question asked.
    QFile::remove(file);
    EXPECT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_FALSE(QFileInfo::exists(file));
    testenv::writeFile(file, first);

    // No to the replace question: the file stays and the user is told.
    p->values = {2};
    p->On_DataChange();
    KvBoxResponder::enable({1});
    EXPECT_FALSE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(testenv::readFile(file), first);
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_TRUE(KvBoxResponder::asked().at(0).text.startsWith(QStringLiteral("The selected file already exists.")));
    bool hinted = false;
    for (HintMsgWidget *h : win->findChildren<HintMsgWidget *>())
        hinted = hinted || h->messageLabel()->text() == QStringLiteral("Save was canceled; nothing was written to disk.");
    EXPECT_TRUE(hinted);

    // While a remote command runs the file is replaced without asking.
    ops->setRemoteCommandRunning(true);
    KvBoxResponder::enable();
    EXPECT_TRUE(ops->onSave_triggered(sub(0)));
    ops->setRemoteCommandRunning(false);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
    EXPECT_NE(testenv::readFile(file), first);
}

// The page's close question shows the file's path whole: on one line while
// it fits, otherwise broken after folder separators only, never inside a
// name at its hyphen ("la-" / "t69.PLW").
TEST_F(FileOpsTest, CloseQuestionKeepsNamesInThePathWhole)
{
    KvBoxResponder::disable();
    const QString folders = QStringLiteral("/bench-rig-a-second-session-folder/another-level-of-run-data"
                                           "/yet-another-dated-folder-2026-12-29");
    const struct {
        QString path;
        bool oneLine;
    } cases[] = {
        {QStringLiteral("/tmp/trial69-home/Documents/bench-a-run-la-t69.PLW"), true},
        {QStringLiteral("/tmp/trial69-home/Documents") + folders + folders + QStringLiteral("/la-t69.PLW"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TestPage *p = addPage({1});
        p->setFileName(c.path, 1);
        p->On_DataChange();
        ASSERT_TRUE(p->isModified());
        QString shown;
        int labelWidth = 0, labelHeight = 0, lineSpacing = 0, widest = 0;
        bool seen = false;
        std::function<void()> look = [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(20, look);
                return;
            }
            seen = true;
            QCoreApplication::processEvents();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
                shown = label->text();
                labelWidth = label->width();
                labelHeight = label->height();
                lineSpacing = label->fontMetrics().lineSpacing();
                for (const QString &line : shown.split(QLatin1Char('\n')))
                    widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
                if (label->wordWrap())
                    widest = -1; // the label would break lines on its own
            }
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Cancel"))
                    b->click();
        };
        QTimer::singleShot(0, look);
        EXPECT_FALSE(p->confirmCloseWithChanges());
        ASSERT_TRUE(seen);
        EXPECT_EQ(QString(shown).remove(QLatin1Char('\n')), c.path);
        EXPECT_GE(widest, 0) << "the path label wraps by itself";
        EXPECT_LE(widest, labelWidth);
        const QStringList lines = shown.split(QLatin1Char('\n'));
        if (c.oneLine) {
            EXPECT_EQ(lines.size(), 1);
            EXPECT_LT(labelHeight, 2 * lineSpacing);
        } else {
            EXPECT_GT(lines.size(), 1);
            for (int i = 0; i + 1 < lines.size(); ++i)
                EXPECT_TRUE(lines[i].endsWith(QLatin1Char('/'))) << lines[i].toStdString();
            EXPECT_GE(labelHeight, lines.size() * lineSpacing - 2);
        }
    }
}

TEST_F(FileOpsTest, SaveAllQuestions)
{
    for (int i = 0; i < 3; ++i) {
        TestPage *p = addPage({i});
        p->setFileName(path(QStringLiteral("p%1.PLW").arg(i)), i);
        p->On_DataChange();
    }
    // Save All on the first question saves the three pages without asking again.
    KvBoxResponder::enable({1});
    EXPECT_TRUE(ops->onSaveAll_triggered(true));
    EXPECT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).buttons.size(), 5);
    EXPECT_TRUE(KvBoxResponder::asked().at(0).text.startsWith(QStringLiteral("Save changes to...") + QString(33, QLatin1Char(' '))));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("p%1.PLW").arg(i))));
        EXPECT_FALSE(page(i)->isModified());
    }

    // No to All leaves them and clears their modified flags.
    for (int i = 0; i < 3; ++i)
        page(i)->On_DataChange();
    KvBoxResponder::enable({3});
    EXPECT_TRUE(ops->onSaveAll_triggered(true));
    EXPECT_EQ(KvBoxResponder::asked().size(), 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(page(i)->isModified());

    // A single modified page: Save, No, Cancel; Cancel keeps the window open.
    page(1)->On_DataChange();
    KvBoxResponder::enable({2});
    EXPECT_FALSE(ops->onSaveAll_triggered(true));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).buttons.size(), 3);
    EXPECT_TRUE(page(1)->isModified());
}

TEST_F(FileOpsTest, AutoSaveNamesNeverOverwrite)
{
    const QString wd = folder.file(QStringLiteral("w/"));
    QDir().mkpath(wd);
    const QDateTime when(QDate(2025, 1, 1), QTime(8, 30, 5));
    const QString name = autoSaveFileName(wd, when, 0);
    EXPECT_EQ(name, wd + QStringLiteral("PL_20250101_083005_0.PLW"));
    testenv::writeFile(name, "x");
    EXPECT_EQ(autoSaveFileName(wd, when, 0), name + QStringLiteral("_1"));
    testenv::writeFile(name + QStringLiteral("_1"), "x");
    testenv::writeFile(name + QStringLiteral("_2"), "x");
    EXPECT_EQ(autoSaveFileName(wd, when, 0), name + QStringLiteral("_3"));
    EXPECT_EQ(loadProgressText(1, QStringLiteral("/d/") + QString(16, QLatin1Char('a')) + QStringLiteral("b").repeated(20) + QStringLiteral(".PLW")),
              QStringLiteral("Load file #2 - ...") + QStringLiteral("b").repeated(20) + QStringLiteral(".PLW"));
    EXPECT_EQ(loadProgressText(0, QStringLiteral("/d/short.PLW")), QStringLiteral("Load file #1 - short.PLW"));
    EXPECT_EQ(autoSaveFileName(wd, when, 12), wd + QStringLiteral("PL_20250101_083005_12.PLW"));

    // An unmodified page writes nothing but advances its counter; a modified one is written.
    TestPage *p = addPage({5});
    p->setModified(false);
    const QStringList before = QDir(EnvSetting::workingDirectory()).entryList({QStringLiteral("PL_*")});
    EXPECT_TRUE(ops->onAutoSave_triggered(sub(0)));
    EXPECT_EQ(p->autoSaveCounter(), 1);
    EXPECT_EQ(QDir(EnvSetting::workingDirectory()).entryList({QStringLiteral("PL_*")}), before);
    p->On_DataChange();
    ops->setBusy(true); // a request from inside a running job is not refused
    EXPECT_TRUE(ops->onAutoSave_triggered(sub(0)));
    EXPECT_TRUE(ops->isBusy());
    ops->setBusy(false);
    EXPECT_EQ(p->autoSaveCounter(), 2);
    const QStringList written = QDir(EnvSetting::workingDirectory()).entryList({QStringLiteral("PL_*_1.PLW")});
    ASSERT_EQ(written.size(), 1);
    EXPECT_FALSE(p->isModified());
}

TEST_F(FileOpsTest, DamagedFilesAreRefusedWithTheirMessage)
{
    TestPage *p = addPage({1, 2, 3, 4});
    const QString good = path(QStringLiteral("good.PLW"));
    dialogAnswers << good;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    const QByteArray bytes = testenv::readFile(good);
    ops->closeActivePage();
    flushEvents();
    ASSERT_EQ(ops->pageCount(), 0);
    Q_UNUSED(p);

    // A page section claiming far more values than the file holds.
    QByteArray huge;
    {
        QBuffer buffer(&huge);
        buffer.open(QIODevice::WriteOnly);
        cBinStream s(&buffer);
        CaptureFileHeader h;
        h.pageKind = 1;
        h.deviceTexts = QStringList{QString()};
        writeCaptureFileHeader(s, h, false);
        s << QStringLiteral("x") << quint32(0x7FFFFFFF) << qint32(1);
        s.finish();
    }
    QByteArray version13 = bytes;
    version13[3] = 13;
    QByteArray badMagic = bytes;
    badMagic[5] = 0;
    QByteArray longer = bytes;
    longer[8] = char(quint8(longer[8]) + 1); // recorded length one byte more than the file
    QByteArray corruptBlock = bytes;
    for (int i = 40; i < corruptBlock.size(); ++i)
        corruptBlock[i] = char(0x5A);

    // A refused header gives the message and, on a line of its own, why.
    struct Case {
        const char *name;
        QByteArray data;
        const char *message;
        const char *cause;   // a part of the second line (none: the message alone)
    };
    const Case cases[] = {
        {"v13.PLW", version13, "The file is not validated.", "Unsupported file version 13"},
        {"magic.PLW", badMagic, "The file is not validated.", "not a capture file"},
        {"longer.PLW", longer, "The file is not validated.", "(truncated)"},
        {"cut2.PLW", bytes.left(2), "The file is not validated.", "damaged"},
        {"cut6.PLW", bytes.left(6), "The file is not validated.", "damaged"},
        {"cut12.PLW", bytes.left(12), "The file is not validated.", "damaged"},
        {"cut30.PLW", bytes.left(30), "The file is not validated.", ""},
        {"block.PLW", corruptBlock, "The file is not validated.", ""},
        {"huge.PLW", huge, "Unable to open the file due to data corruption.", nullptr},
    };
    for (const Case &c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        testenv::writeFile(file, c.data);
        KvBoxResponder::enable();
        ops->onOpenFile(file);
        EXPECT_EQ(ops->pageCount(), 0) << c.name;
        ASSERT_EQ(KvBoxResponder::asked().size(), 1) << c.name;
        const QStringList lines = KvBoxResponder::asked().at(0).text.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), QString::fromLatin1(c.message)) << c.name;
        if (c.cause) {
            ASSERT_EQ(lines.size(), 2) << c.name;
            EXPECT_TRUE(lines[1].contains(QString::fromLatin1(c.cause))) << c.name << ": " << lines[1].toStdString();
            EXPECT_GT(lines[1].size(), 5) << c.name;
        } else {
            EXPECT_EQ(lines.size(), 1) << c.name;
        }
        EXPECT_FALSE(ops->isBusy());
    }
    KvBoxResponder::enable();
    ops->onOpenFile(path(QStringLiteral("missing.PLW")));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).text, QStringLiteral("Unable to open file!"));
}

TEST_F(FileOpsTest, DropsOpenNewFilesAndResumeSkipsMissingOnes)
{
    TestPage *p = addPage({1});
    const QString a = path(QStringLiteral("a.PLW"));
    const QString b = path(QStringLiteral("b.PLW"));
    dialogAnswers << a;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    p->setFileName(b, 1);
    p->On_DataChange();
    ASSERT_TRUE(ops->onSave_triggered(sub(0))); // b.PLW, the page now shows b
    EXPECT_TRUE(ops->canAcceptDrop(true));
    EXPECT_FALSE(ops->canAcceptDrop(false));

    ops->dropFiles({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    EXPECT_EQ(ops->pageCount(), 2);
    int hints = 0;
    for (HintMsgWidget *h : win->findChildren<HintMsgWidget *>())
        hints += h->messageLabel()->text() == QStringLiteral("Target File Already Opened!") ? 1 : 0;
    EXPECT_EQ(hints, 1);

    // Three pages were open at the last exit; the second file is gone.
    cKeyFile env;
    ASSERT_EQ(env.open(EnvSetting::workingDirectory() + QStringLiteral("LastEnvironment.kvr")), 0);
    env.writeInt(QStringLiteral("ENV_PAGE_COUNT"), 3);
    env.writeString(QStringLiteral("ENV_PAGE_0"), a);
    env.writeString(QStringLiteral("ENV_PAGE_1"), path(QStringLiteral("gone.PLW")));
    env.writeString(QStringLiteral("ENV_PAGE_2"), b);
    win.reset();
    makeWindow();
    KvBoxResponder::enable();
    ops->onResumeLast_triggered();
    QElapsedTimer t;
    t.start();
    while (ops->isReopeningEnvironment() && t.elapsed() < 60000) // generous: a busy machine under the sanitizers
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ops->pageCount(), 2);
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());
}

TEST_F(FileOpsTest, SaveAsRangeSettingsOnlyAndAStoppedSave)
{
    TestPage *p = addPage({1, 2, 3, 4, 5});
    const QString file = path(QStringLiteral("range.PLW"));

    // The dialog, answered headless: rows 2..4 of the page.
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        formWidget<QComboBox>(dlg, "cbFileDir")->setEditText(folder.file(QStringLiteral("range")));
    });
    KvBoxResponder::enable({QDialog::Accepted});
    ops->onSaveAs_triggered();
    EXPECT_TRUE(ops->saveResult());
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(p->fileName(), toNativeCleanPath(file)); // a logic-analyzer page takes the new name

    EXPECT_EQ(valuesIn(win.get(), file), QVector<qint32>({1, 2, 3, 4, 5}));

    SAVE_AS_OPTION option;
    option.strFileName = path(QStringLiteral("part.PLW"));
    option.iType = 0;
    option.iRangeStart = 2;
    option.iRangeEnd = 4;
    ops->saveAsPage(p, sub(0), option);
    ASSERT_TRUE(ops->saveResult());
    EXPECT_EQ(valuesIn(win.get(), option.strFileName), QVector<qint32>({2, 3, 4}));

    // Settings only.
    option.strFileName = path(QStringLiteral("settings.PLW"));
    option.iOption = 0x10;
    ops->saveAsPage(p, sub(0), option);
    ASSERT_TRUE(ops->saveResult());
    EXPECT_TRUE(valuesIn(win.get(), option.strFileName).isEmpty());

    // A save stopped half-way leaves the previous file as it was.
    const QByteArray before = testenv::readFile(path(QStringLiteral("part.PLW")));
    option.strFileName = path(QStringLiteral("part.PLW"));
    option.iOption = 0;
    option.iRangeStart = 1;
    option.iRangeEnd = 5;
    p->stopAfterRows = 2;
    ops->saveAsPage(p, sub(0), option);
    EXPECT_FALSE(ops->saveResult());
    EXPECT_EQ(testenv::readFile(option.strFileName), before);

    // Kept on request: the unfinished file replaces it, with a correct length.
    p->clearStopRequest(false);
    p->stopAfterRows = -1;
    {
        SAVE_AS_OPTION o = option;
        o.strFileName = path(QStringLiteral("unfinished.PLW"));
        p->stopAfterRows = 2;
        // The page keeps an unfinished file when asked to.
        const QMetaObject::Connection keep = QObject::connect(
            win.get(), &WYNMainWindow::sig_OnFileProcStart, p,
            [p](bool, const QString &) { p->m_keepUnfinishedFile.storeRelease(1); }, Qt::DirectConnection);
        ops->saveAsPage(p, sub(0), o);
        EXPECT_FALSE(ops->saveResult());
        ASSERT_TRUE(QFileInfo::exists(o.strFileName));
        EXPECT_EQ(probeCaptureFileKind(o.strFileName), 1);
        // ... but never in place of an earlier file.
        ops->saveAsPage(p, sub(0), option);
        EXPECT_EQ(testenv::readFile(option.strFileName), before);
        QObject::disconnect(keep);
        p->m_keepUnfinishedFile.storeRelease(0);
    }

    // An export type goes to the page's export.
    p->stopAfterRows = -1;
    SAVE_AS_OPTION text;
    text.strFileName = path(QStringLiteral("values.txt"));
    text.iType = 2;
    text.iOption = 1;
    ops->saveAsPage(p, sub(0), text);
    EXPECT_TRUE(ops->saveResult());
    EXPECT_TRUE(testenv::readFile(text.strFileName).startsWith("value\n"));
}

TEST_F(FileOpsTest, SaveAsOfSettingsOrAnExportKeepsThePageModified)
{
    // Neither the settings alone nor an export hold the capture: the page
    // stays modified, so the close still asks about it.
    TestPage *p = addPage({1, 2, 3});
    SAVE_AS_OPTION settings;
    settings.strFileName = path(QStringLiteral("settings.PLW"));
    settings.iOption = 0x10;
    ops->saveAsPage(p, sub(0), settings);
    ASSERT_TRUE(ops->saveResult());
    EXPECT_TRUE(p->isModified());

    SAVE_AS_OPTION text;
    text.strFileName = path(QStringLiteral("values.txt"));
    text.iType = 2;
    ops->saveAsPage(p, sub(0), text);
    ASSERT_TRUE(ops->saveResult());
    EXPECT_TRUE(p->isModified());

    KvBoxResponder::enable({2}); // Cancel
    EXPECT_FALSE(ops->onSaveAll_triggered(true));
    EXPECT_EQ(KvBoxResponder::asked().size(), 1);

    // The whole capture in a capture file: saved.
    SAVE_AS_OPTION whole;
    whole.strFileName = path(QStringLiteral("whole.PLW"));
    ops->saveAsPage(p, sub(0), whole);
    ASSERT_TRUE(ops->saveResult());
    EXPECT_FALSE(p->isModified());
    EXPECT_EQ(valuesIn(win.get(), whole.strFileName), QVector<qint32>({1, 2, 3}));
}

TEST_F(FileOpsTest, ASaveAfterAStoppedSaveAsWritesThePage)
{
    TestPage *p = addPage({1, 2, 3, 4});
    SAVE_AS_OPTION option;
    option.strFileName = path(QStringLiteral("stopped.PLW"));
    option.iRangeStart = 1;
    option.iRangeEnd = 4;
    p->stopAfterRows = 1;
    ops->saveAsPage(p, sub(0), option);
    ASSERT_FALSE(ops->saveResult());
    p->stopAfterRows = -1;

    // The stop request belonged to the stopped job, not to the next one.
    const QString file = path(QStringLiteral("after.PLW"));
    dialogAnswers << file;
    EXPECT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(valuesIn(win.get(), file), QVector<qint32>({1, 2, 3, 4}));
}

// ---------------------------------------------------------------- the save-as dialog

TEST(SaveAsDialog, ProtocolAnalyzerRangeAndPathChecks)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    KvBoxResponder::enable();
    SaveAsSettingDlg dlg(250, folder.file(QStringLiteral("cap")), nullptr);
    EXPECT_EQ(formWidget<QLineEdit>(&dlg, "edRangeStart")->text(), QStringLiteral("1"));
    EXPECT_EQ(formWidget<QLineEdit>(&dlg, "edRangeEnd")->text(), QStringLiteral("250"));
    EXPECT_EQ(formWidget<QComboBox>(&dlg, "cbFileType")->count(), 1);
    formWidget<QLineEdit>(&dlg, "edRangeStart")->setText(QStringLiteral("300"));
    formWidget<QLineEdit>(&dlg, "edRangeEnd")->setText(QStringLiteral("20"));
    dlg.on_bnOK_clicked();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.iRangeStart, 20);
    EXPECT_EQ(dlg.iRangeEnd, 300);
    EXPECT_EQ(dlg.strSavePath, folder.file(QStringLiteral("cap.PLW")));
    // Remembered for the next time.
    QStringList recent;
    loadRecentFileList(QStringLiteral("WFM_FILE"), recent);
    EXPECT_EQ(recent.value(0), toNativeCleanPath(folder.file(QStringLiteral("cap"))));

    SaveAsSettingDlg bad(0, QStringLiteral("nofolder"), nullptr);
    EXPECT_FALSE(formWidget<QLineEdit>(&bad, "edRangeStart")->isEnabled());
    bad.on_bnOK_clicked();
    EXPECT_NE(bad.result(), int(QDialog::Accepted));
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().at(0).text, QStringLiteral("The save path does not exist!"));
    formWidget<QComboBox>(&bad, "cbFileDir")->setEditText(QString());
    EXPECT_FALSE(formWidget<QPushButton>(&bad, "bnOK")->isEnabled());
    formWidget<QComboBox>(&bad, "cbFileDir")->setEditText(QStringLiteral("x"));
    EXPECT_TRUE(formWidget<QPushButton>(&bad, "bnOK")->isEnabled());
    KvBoxResponder::disable();
}

TEST(SaveAsDialog, LogicAnalyzerTypesCursorsEstimateAndOptionBits)
{
    testenv::ScopedTestFolder folder;
    EnvSetting::reload();
    char cursors[26] = {};
    cursors[0] = 1;
    cursors[2] = 1;
    SaveAsSettingDlg dlg(cursors, folder.file(QStringLiteral("wave.PLW")), nullptr);
    EXPECT_EQ(formWidget<QComboBox>(&dlg, "cbFileType")->count(), 11);
    ASSERT_EQ(formWidget<QComboBox>(&dlg, "cbRangeStart")->count(), 3);
    EXPECT_EQ(formWidget<QComboBox>(&dlg, "cbRangeStart")->itemText(2), QStringLiteral("Cursor C"));
    EXPECT_TRUE(formWidget<QCheckBox>(&dlg, "ckSaveSettingOnly")->isVisibleTo(&dlg));

    quint64 estimate = 1610612736ULL;
    dlg.setEstimator([&](int, int, int) { return estimate; });
    formWidget<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(1);
    EXPECT_EQ(formWidget<QLabel>(&dlg, "lbEstSize")->text(), QStringLiteral("1.5GB"));
    EXPECT_TRUE(formWidget<QLabel>(&dlg, "lbEstSize")->isVisibleTo(&dlg));
    estimate = 1073741824ULL;
    formWidget<QComboBox>(&dlg, "cbFileType")->setCurrentIndex(2);
    EXPECT_FALSE(formWidget<QLabel>(&dlg, "lbEstSize")->isVisibleTo(&dlg));
    EXPECT_TRUE(formWidget<QWidget>(&dlg, "wdSaveOption")->isVisibleTo(&dlg));

    formWidget<QComboBox>(&dlg, "cbRangeStart")->setCurrentIndex(2);
    formWidget<QComboBox>(&dlg, "cbRangeEnd")->setCurrentIndex(1);
    formWidget<QComboBox>(&dlg, "cbFileDir")->setEditText(folder.file(QStringLiteral("values")));
    formWidget<QCheckBox>(&dlg, "ckUseTimeS")->setChecked(true);
    dlg.on_bnOK_clicked();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    const SAVE_AS_OPTION o = dlg.option();
    EXPECT_EQ(o.iType, 2);
    EXPECT_EQ(o.iRangeStart, 'C');
    EXPECT_EQ(o.iRangeEnd, 'A');
    EXPECT_EQ(o.strFileName, folder.file(QStringLiteral("values.txt")));
    EXPECT_EQ(o.iOption, 1 | 2 | 4);

    // Restore Last Settings brings the remembered choices back.
    SaveAsSettingDlg again(cursors, folder.file(QStringLiteral("wave.PLW")), nullptr);
    again.on_bnLast_clicked();
    EXPECT_EQ(formWidget<QComboBox>(&again, "cbFileType")->currentIndex(), 2);
    EXPECT_EQ(formWidget<QComboBox>(&again, "cbRangeStart")->currentIndex(), 2);
    EXPECT_TRUE(formWidget<QCheckBox>(&again, "ckUseTimeS")->isChecked());
    EXPECT_TRUE(formWidget<QCheckBox>(&again, "ckIncludeHeader")->isChecked());
}

TEST_F(FileOpsTest, ExerciserFilesConvertedSettingsAndBusyRefusals)
{
    TestPage *p = addPage({3, 1});
    const QString ex = path(QStringLiteral("ex.PLW"));
    const QString pa = path(QStringLiteral("pa.PLW"));
    p->setPageKind(3);
    dialogAnswers << ex;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(probeCaptureFileKind(ex), 3);
    p->setPageKind(2);
    SAVE_AS_OPTION option;
    option.strFileName = pa;
    ops->saveAsPage(p, sub(0), option);
    EXPECT_EQ(probeCaptureFileKind(pa), 2);
    const quint32 slot = p->deviceSlot(0);
    ASSERT_NE(slot, 32u);
    ops->closeActivePage();
    flushEvents();
    EXPECT_FALSE(DrvLib::isSlotInUse(slot)); // the closed page let its device go

    // The exerciser file opens as an exerciser page.
    KvBoxResponder::enable();
    ops->onOpenFile(ex);
    ASSERT_EQ(ops->pageCount(), 1);
    EXPECT_EQ(page(0)->pageKind(), 3);
    EXPECT_EQ(page(0)->values, QVector<qint32>({3, 1}));
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty());

    // A protocol-analyzer file whose settings the page had to convert is announced.
    TestPage::convertsSettings = true;
    ops->onOpenFile(pa);
    TestPage::convertsSettings = false;
    ASSERT_EQ(ops->pageCount(), 2);
    EXPECT_EQ(page(1)->pageKind(), 2);
    EXPECT_EQ(KvBoxResponder::askedTitles(), QStringList{QStringLiteral("Settings Format Changed")});

    // While another file job runs: an open does nothing, a save is refused with its box.
    ops->setBusy(true);
    KvBoxResponder::enable({0});
    ops->onOpenFile(ex);
    EXPECT_EQ(ops->pageCount(), 2);
    page(0)->On_DataChange();
    EXPECT_FALSE(ops->onSave_triggered(sub(0)));
    ASSERT_EQ(KvBoxResponder::asked().size(), 2); // the replace question, then the refusal
    EXPECT_TRUE(KvBoxResponder::asked().at(1).text.startsWith(QStringLiteral("Another file operation is in progress.")));
    ops->setBusy(false);
}

// ---------------------------------------------------------------- the main window's own slots

TEST_F(FileOpsTest, MainWindowSlotsReachThePageOperations)
{
    win->onAddLA_triggered();
    ASSERT_EQ(win->pageCount(), 1);
    TestPage *p = page(0);
    p->values = {8, 9};
    p->On_DataChange();

    // Save of the current page, with the file dialog of an untitled page.
    const QString file = path(QStringLiteral("slot.PLW"));
    dialogAnswers << file;
    EXPECT_TRUE(win->onSave_triggered());
    EXPECT_EQ(p->fileName(), file);
    EXPECT_EQ(probeCaptureFileKind(file), 1);

    // Automatic save of a modified page.
    p->On_DataChange();
    EXPECT_TRUE(win->onAutoSave_triggered());
    EXPECT_EQ(p->autoSaveCounter(), 1);
    EXPECT_FALSE(p->isModified());

    // Dropping the page's own file: not opened twice.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(p->fileName())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win.get(), &drop);
    EXPECT_EQ(win->pageCount(), 1);
    p->busy = true; // a busy page refuses drags
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(win.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    p->busy = false;

    // Changed options reach every page, exactly as announced.
    OptionsChangeNotifier::instance()->announce({3, 7});
    ASSERT_EQ(p->envChanges.size(), 1);
    EXPECT_EQ(p->envChanges.at(0), (QList<qint32>{3, 7}));

    // The Font Settings dialog, accepted: the pages get the label-font id alone.
    QTimer::singleShot(0, []() {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    win->onFontSettingClicked();
    ASSERT_EQ(p->envChanges.size(), 2);
    EXPECT_EQ(p->envChanges.at(1), (QList<qint32>{LabelFontsChanged}));

    // The Options dialog accepted without a change tells the pages nothing.
    QTimer::singleShot(0, []() {
        if (auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dlg->accept();
    });
    win->onEnvSettingClicked();
    EXPECT_EQ(p->envChanges.size(), 2);

    QList<QUrl> opened;
    WYNMainWindow::setUrlOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    win->onHelpMenuSupport();
    EXPECT_EQ(opened, QList<QUrl>{WYNMainWindow::supportUrl()});

    // Close through the main window; with no page Save has nothing to do.
    win->on_actionClose_triggered();
    flushEvents();
    EXPECT_EQ(win->pageCount(), 0);
    EXPECT_FALSE(win->onSave_triggered());

    // A page's recent-file menu opens the file again.
    win->slot_actionOpenSelFile_triggered(file);
    ASSERT_EQ(win->pageCount(), 1);
    EXPECT_EQ(page(0)->values, QVector<qint32>({8, 9}));
}

TEST_F(FileOpsTest, TheWindowsCloseKeepsTheCurrentPageForTheNextStart)
{
    TestPage *p = addPage({6, 7});
    p->settings = QStringLiteral("kept");
    dialogAnswers << path(QStringLiteral("close.PLW"));
    ASSERT_TRUE(win->onSave_triggered());

    KvBoxResponder::enable();
    QCloseEvent close;
    QCoreApplication::sendEvent(win.get(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_TRUE(KvBoxResponder::asked().isEmpty()); // nothing modified: no question
    win.reset();
    ASSERT_TRUE(QFileInfo::exists(EnvSetting::workingDirectory() + QStringLiteral("Tab0.PLW")));

    makeWindow();
    win->setStartupFile(QStringLiteral("LastEnvironment.kvr"), true);
    win->OnStartupBuild();
    ASSERT_EQ(win->pageCount(), 1);
    EXPECT_EQ(page(0)->settings, QStringLiteral("kept"));
    EXPECT_TRUE(page(0)->isPageActive());
}

TEST_F(FileOpsTest, TheWindowsCloseNeverOverwritesACaptureSavedIntoTheRestoredPagesFile)
{
    TestPage *p = addPage({1});
    dialogAnswers << path(QStringLiteral("first.PLW"));
    ASSERT_TRUE(win->onSave_triggered());
    KvBoxResponder::enable();
    QCloseEvent close;
    QCoreApplication::sendEvent(win.get(), &close);
    ASSERT_TRUE(close.isAccepted());
    win.reset();

    // The restored page carries the name of the environment file; the user
    // captures and saves into it.
    makeWindow();
    win->setStartupFile(QStringLiteral("LastEnvironment.kvr"), true);
    win->OnStartupBuild();
    ASSERT_EQ(win->pageCount(), 1);
    const QString tab0 = EnvSetting::workingDirectory() + QStringLiteral("Tab0.PLW");
    p = page(0);
    ASSERT_EQ(QFileInfo(p->fileName()), QFileInfo(tab0));
    p->values = {4, 5, 6};
    p->On_DataChange();
    KvBoxResponder::enable({0}); // Yes to the replace question
    ASSERT_TRUE(win->onSave_triggered());
    ASSERT_EQ(valuesIn(win.get(), tab0), QVector<qint32>({4, 5, 6}));

    // The close keeps that page for the next start without writing its
    // settings alone over the saved capture.
    KvBoxResponder::enable();
    QCloseEvent again;
    QCoreApplication::sendEvent(win.get(), &again);
    EXPECT_TRUE(again.isAccepted());
    win.reset();
    EXPECT_EQ(valuesIn(nullptr, tab0), QVector<qint32>({4, 5, 6}));
    makeWindow();
    win->setStartupFile(QStringLiteral("LastEnvironment.kvr"), true);
    win->OnStartupBuild();
    ASSERT_EQ(win->pageCount(), 1);
    EXPECT_EQ(page(0)->values, QVector<qint32>({4, 5, 6}));
}

TEST_F(FileOpsTest, APageWhoseSwapFileCannotBeReadBackIsNotSavedOverItsFile)
{
    TestPage *p = addPage({1, 2, 3});
    const QString file = path(QStringLiteral("good.PLW"));
    dialogAnswers << file;
    ASSERT_TRUE(ops->onSave_triggered(sub(0)));
    const QByteArray good = testenv::readFile(file);
    p->values = {4, 5};
    p->On_DataChange();
    ASSERT_TRUE(p->setPageActive(false, 1, false));
    ASSERT_TRUE(p->values.isEmpty());
    testenv::writeFile(p->tempFileName(), QByteArray("damaged"));

    // The data cannot come back: saving the empty page would replace the good file.
    KvBoxResponder::enable({0, 0});
    EXPECT_FALSE(ops->onSave_triggered(sub(0)));
    EXPECT_EQ(testenv::readFile(file), good);
    EXPECT_FALSE(p->isPageActive());

    // A page that never wrote a swap file is active again after a switch.
    TestPage *fresh = addPage({});
    fresh->setModified(false);
    fresh->m_swapDirty = false;
    fresh->setPageActive(false, 1, false);
    fresh->setPageActive(true, 1, false);
    EXPECT_TRUE(fresh->isPageActive());
}

TEST_F(FileOpsTest, AutoSaveOfAnInactivePageWritesItsData)
{
    TestPage *p = addPage({4, 5});
    ASSERT_TRUE(p->setPageActive(false, 1, false)); // swapped out, as behind another page
    ASSERT_TRUE(p->values.isEmpty());
    EXPECT_TRUE(ops->onAutoSave_triggered(sub(0), true));
    const QStringList written = QDir(EnvSetting::workingDirectory()).entryList({QStringLiteral("PL_*.PLW")});
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(valuesIn(win.get(), EnvSetting::workingDirectory() + written.first()), QVector<qint32>({4, 5}));
}
