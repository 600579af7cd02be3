// Whole program: a logger recording opened from the main window goes through
// the conversion window (its real buttons), and the section it chose to load
// opens as a logic-analyzer page with the recorded samples.

#include "support/LaPageFixture.h"

#include "app/WynPageOps.h"
#include "la/files/LaLoggerConvert.h"
#include "la/files/ui/LaLoggerConvertDlg.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/VirtualSubWindow.h"
#include "widgets/GuiHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace la::files;

namespace {

QStringList g_boxTitles;
int answerOk(QMessageBox *box)
{
    g_boxTitles << box->windowTitle();
    return QMessageBox::Ok;
}

} // namespace

class LaPageLoggerTest : public LaPageFixture {};

TEST_F(LaPageLoggerTest, ARecordingIsConvertedAndTheChosenSectionOpens)
{
    LoggerRecording head;
    head.sampleBytes = 2;
    head.channels = 16;
    std::vector<std::vector<qint64>> times(2);
    std::vector<QByteArray> samples(2);
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 50 * (s + 1); ++i) {
            times[size_t(s)].push_back(1000000 * (s + 1) + 20000 * i);
            const quint16 v = quint16((s << 12) | i);
            samples[size_t(s)].append(reinterpret_cast<const char *>(&v), 2);
        }
    const QString log = folder.file("bench.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeLoggerRecording(f, head, times, samples));
    }

    g_boxTitles.clear();
    setMessageBoxResponder(answerOk);
    bool pressed = false;
    QTimer::singleShot(200, win.get(), [&] {
        auto *dlg = qobject_cast<LaLogOpenDlg *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        dlg->setOutputDirectory(folder.path());
        dlg->setFreeSpaceQuery([](const QString &) { return qint64(64) << 30; });
        QTest::mouseClick(dlg->loadButton(1), Qt::LeftButton);
        pressed = true;
        QTest::mouseClick(dlg->findChild<QPushButton *>("bnCvt"), Qt::LeftButton);
    });
    WynPageOps::of(win.get())->onOpenFile(log);
    setMessageBoxResponder(nullptr);
    ASSERT_TRUE(pressed) << "the conversion window was shown";
    EXPECT_EQ(g_boxTitles, QStringList{"Conversion Finished!"});
    EXPECT_TRUE(QFile::exists(folder.file("bench.PLW")));
    ASSERT_TRUE(QFile::exists(folder.file("bench_001.PLW")));

    QMdiSubWindow *sub = win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0);
    auto *page = qobject_cast<LaSubWindow *>(virtualPageOf(sub));
    ASSERT_NE(page, nullptr) << "the loaded section opened as a logic-analyzer page";
    EXPECT_TRUE(page->fileError().isEmpty()) << page->fileError().toStdString();
    WFM_LIST *store = page->waveformArea()->store();
    ASSERT_EQ(store->count(), 100);
    for (qint64 i = 0; i < 100; ++i) {
        ASSERT_EQ(store->timeAt(i), quint64(20000 * i));
        quint16 v = 0;
        store->readSample(i, &v);
        ASSERT_EQ(v, quint16((1 << 12) | i));
    }
    EXPECT_EQ(page->waveformArea()->labelCount(), 16);
    // The loaded capture shows its transition report, as a finished capture does.
    LaReportPane *pane = page->reports();
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == pane->transitionReport(); }, 5000));
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindTransition);
    EXPECT_EQ(pane->transitionReport()->rowCount(), 100);
}

TEST_F(LaPageLoggerTest, ADamagedRecordingShowsItsMessageAndNothingElse)
{
    const QString log = folder.file("broken.log");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PLLOGREC") + QByteArray(100, '\x01'));
    }
    g_boxTitles.clear();
    setMessageBoxResponder(answerOk);
    bool windowShown = false;
    QTimer::singleShot(300, win.get(), [&] {
        if (auto *dlg = qobject_cast<LaLogOpenDlg *>(QApplication::activeModalWidget())) {
            windowShown = true;
            dlg->done(QDialog::Rejected);
        }
    });
    WynPageOps::of(win.get())->onOpenFile(log);
    QTest::qWait(400);   // past the look for a conversion window
    waitUntil([&] { return !g_boxTitles.isEmpty(); }, 10000);
    setMessageBoxResponder(nullptr);
    EXPECT_EQ(g_boxTitles, QStringList{"Conversion Failed!"});
    EXPECT_FALSE(windowShown) << "no conversion window for a recording that cannot be read";
    EXPECT_TRUE(win->pageArea()->subWindowList().isEmpty());
}
