// Report files of a logic-analyzer page: the names proposed and written are
// made from the page's file name (a '.' in a folder never cuts it), and the
// main window's save-as with a report writes the current report beside the
// capture file.

#include "support/LaPageFixture.h"
#include "support/ModalAnswer.h"
#include "support/ReportExportAnswer.h"

#include "app/WynPageOps.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaRptSaveThread.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPane.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/TrafficScenario.h"
#include "widgets/cPASaveCSV.h"

#include "page/VirtualSubWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

TEST(LaReportNames, MadeFromTheFileNameNotTheFolders)
{
    struct Stem {
        const char *page;
        bool untitled;
        const char *stem;
    } stems[] = {
        {"/data/run.PLW", false, "/data/run"},
        {"/data/run.1.PLW", false, "/data/run"},
        {"/data/v1.2/run.PLW", false, "/data/v1.2/run"},
        {"C:\\a.b\\trace.PLW", false, "C:\\a.b\\trace"},
        {"/data/v1.2/noext", false, "/data/v1.2/noext"},
        {"untitled3.PLW", true, "/work/untitled3"},
        {"/x.y/untitled3.PLW", true, "/work/untitled3"},
    };
    for (const Stem &s : stems)
        EXPECT_EQ(laReportFileStem(s.page, s.untitled, "/work/"), QString(s.stem)) << s.page;

    struct Beside {
        const char *capture;
        int kind;
        const char *report;
    } besides[] = {
        {"/data/run.PLW", 1, "/data/run.TXT"},
        {"/data/run.1.PLW", 2, "/data/run.1.TXT"},
        {"/data/v1.2/run", 3, "/data/v1.2/run.TXT"},
        {"/data/v1.2/run.PLW", 4, "/data/v1.2/run.html"},
    };
    for (const Beside &b : besides)
        EXPECT_EQ(laReportFileForCapture(b.capture, b.kind), QString(b.report)) << b.capture;

    struct Split {
        const char *file;
        int part;
        const char *name;
    } splits[] = {
        {"rep.csv", 2, "rep_2.csv"},
        {"a.b.csv", 2, "a.b_2.csv"},
        {"/x.y/rep.csv", 0, "/x.y/rep_0.csv"},
        {"C:\\a.b\\rep", 3, "C:\\a.b\\rep_3"},
        {"/x.y/z/rep", 1, "/x.y/z/rep_1"},
    };
    for (const Split &s : splits)
        EXPECT_EQ(SplitFileName(s.file, s.part), QString(s.name)) << s.file;
}

class LaPageReportsTest : public LaPageFixture {
protected:
    // Captures the demonstration counter's first bit until the transition
    // report shows its rows; their count (0 when that did not happen).
    int captureCounterReport(LaSubWindow *page)
    {
        WaveformArea *area = page->waveformArea();
        area->onAddSpecifiedLabel(sim::channels::CounterFirst, QStringLiteral("CNT0"));
        area->emitLabelUpdate();
        page->captureEngine()->setMemorySize(1 << 20);
        page->ribbon()->button("bnLaStart")->click();
        LaReportPane *pane = page->reports();
        if (!waitUntil([&] { return !page->isCapturing(); }, 60000) ||
            !waitUntil([&] { return pane->decodeView()->model() == pane->transitionReport(); }, 5000))
            return 0;
        return pane->transitionReport()->rowCount();
    }
};

TEST_F(LaPageReportsTest, ReportSavesAreNamedAfterThePageFile)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    ASSERT_NE(pane, nullptr);

    // Nothing to save yet: the save-as with a report says there is no report.
    int error = 0;
    EXPECT_FALSE(page->saveReportAs(folder.file("none.PLW"), 0, error));
    EXPECT_EQ(error, 3);
    EXPECT_TRUE(page->defaultReportFileName().endsWith(QStringLiteral("untitled%1.csv").arg(page->pageNumber())))
        << page->defaultReportFileName().toStdString();

    const int rows = captureCounterReport(page);
    ASSERT_GT(rows, 10);
    // An untitled page proposes the document folder (as every file dialog
    // does), never the working directory.
    cPASaveCSVDat untitledProposal;
    testenv::answerReportExport({}, false, &untitledProposal);
    page->findChild<QToolButton *>(QStringLiteral("tbSaveReport"))->click();
    EXPECT_EQ(untitledProposal.strFileName,
              folder.documentFolder() + QStringLiteral("/untitled%1.csv").arg(page->pageNumber()));

    const QString dir = folder.file("v1.2");
    ASSERT_TRUE(QDir().mkpath(dir));
    page->setFileName(dir + "/run.1.PLW", page->pageNumber());
    cPASaveCSVDat proposed;
    testenv::answerReportExport({}, false, &proposed);
    page->findChild<QToolButton *>(QStringLiteral("tbSaveReport"))->click();
    EXPECT_EQ(proposed.strFileName, dir + "/run.csv");
    EXPECT_EQ(proposed.iRangeKind, 0);   // cursor spans

    // The main window's save-as with a report: the capture file and the
    // transition report beside it.
    SAVE_AS_OPTION option;
    option.strFileName = dir + "/cap.2.PLW";
    option.iType = SaveAsSettingDlg::CaptureWithReport;
    option.iRangeStart = 0;
    option.iRangeEnd = 0;
    WynPageOps::of(win.get())->saveAsJob(page, nullptr, option);
    EXPECT_TRUE(QFile::exists(dir + "/cap.2.PLW"));
    QFile report(dir + "/cap.2.TXT");
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << "the report is named after the capture file";
    const QByteArray text = report.readAll();
    EXPECT_EQ(text.count('\n'), rows) << text.left(200).constData();
    EXPECT_FALSE(QFile::exists(folder.file("v1_0.2")));

    // Opened again, a capture shows the report it was saved with.
    WynPageOps *ops = WynPageOps::of(win.get());
    ops->onOpenFile(dir + "/cap.2.PLW");
    ASSERT_EQ(ops->pageCount(), 2);
    auto *reopened = qobject_cast<LaSubWindow *>(
        virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(1)));
    ASSERT_NE(reopened, nullptr);
    LaReportPane *again = reopened->reports();
    ASSERT_TRUE(waitUntil([&] { return again->decodeView()->model() == again->transitionReport(); }, 5000));
    EXPECT_EQ(again->transitionReport()->rowCount(), rows);
    EXPECT_EQ(reopened->reportKind(), LaReportPane::KindTransition);

    page->findChild<QToolButton *>(QStringLiteral("tbMeasRpt"))->click();
    ASSERT_EQ(page->reportKind(), LaReportPane::KindMeasurement);
    option.strFileName = dir + "/meas.PLW";
    option.iType = SaveAsSettingDlg::CaptureFile;
    ops->saveAsJob(page, nullptr, option);
    ops->onOpenFile(dir + "/meas.PLW");
    ASSERT_EQ(ops->pageCount(), 3);
    auto *third = qobject_cast<LaSubWindow *>(
        virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(2)));
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(waitUntil([&] { return third->reports()->reportKind() == LaReportPane::KindMeasurement; }, 5000));
    EXPECT_TRUE(third->findChild<QTableView *>(QStringLiteral("tbMeasReport"))->isVisibleTo(third));
    EXPECT_EQ(third->reportKind(), LaReportPane::KindMeasurement);
}

TEST_F(LaPageReportsTest, TheReportExportDialogChoosesCursorSpansSplitsAndColumns)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    WaveformArea *area = page->waveformArea();
    const int rows = captureCounterReport(page);
    ASSERT_GT(rows, 30);
    auto lines = [](const QString &path) {
        QList<QByteArray> l = testenv::readFile(path).split('\n');
        while (!l.isEmpty() && l.last().trimmed().isEmpty())
            l.removeLast();
        return l;
    };
    auto save = [&](const std::function<void(cPASaveCSV &)> &fill, cPASaveCSVDat *opened = nullptr) {
        QSignalSpy saved(pane, &LaReportPane::saveFinished);
        testenv::answerReportExport(fill, true, opened);
        page->findChild<QToolButton *>(QStringLiteral("tbSaveReport"))->click();
        return saved.wait(30000) || saved.count() > 0;
    };

    // The whole report; the dialog offers the page's cursors and the boxes the
    // transition writer reads.
    const QString whole = folder.file("whole.csv");
    cPASaveCSVDat opened;
    QStringList cursorEntries;
    bool rowNumbersShown = false, advShown = true;
    ASSERT_TRUE(save([&](cPASaveCSV &dlg) {
        auto *from = dlg.findChild<QComboBox *>(QStringLiteral("m_cbRangeFrom"));
        for (int i = 0; i < from->count(); ++i)
            cursorEntries << from->itemText(i);
        rowNumbersShown = dlg.findChild<QCheckBox *>(QStringLiteral("ckIncludeRowNum"))->isVisibleTo(&dlg);
        advShown = dlg.findChild<QCheckBox *>(QStringLiteral("m_cbAdvReport"))->isVisibleTo(&dlg);
        testenv::setReportExportName(dlg, whole);
    }, &opened));
    EXPECT_EQ(opened.iRangeKind, 0);
    EXPECT_EQ(opened.iTotalRows, rows);
    EXPECT_TRUE(opened.u64Options & cPASaveCSVDat::OptRowNumbers);
    QStringList wanted{QStringLiteral("Buffer Head")};
    for (int i = 0; i < kLaCursorCount; ++i)
        if (area->cursorInfo()->isOn(i))
            wanted << QStringLiteral("Cursor %1").arg(QChar('A' + i));
    EXPECT_EQ(cursorEntries, wanted);
    EXPECT_TRUE(rowNumbersShown);
    EXPECT_FALSE(advShown);
    const QList<QByteArray> all = lines(whole);
    ASSERT_GT(all.size(), rows - 1);
    EXPECT_TRUE(all.first().startsWith("Row No.,"));

    // Without row numbers (the box unticked) the column is gone.
    const QString bare = folder.file("bare.csv");
    ASSERT_TRUE(save([&](cPASaveCSV &dlg) {
        dlg.findChild<QCheckBox *>(QStringLiteral("ckIncludeRowNum"))->click();
        testenv::setReportExportName(dlg, bare);
    }));
    EXPECT_FALSE(lines(bare).value(0).startsWith("Row No.,")) << lines(bare).value(0).constData();

    // Split into three parts.
    const int per = rows / 3 + 1;
    const QString parts = folder.file("parts.csv");
    ASSERT_TRUE(save([&](cPASaveCSV &dlg) {
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveSplit"))->click();
        dlg.findChild<QLineEdit *>(QStringLiteral("m_edSaveSplit_Lines"))->setText(QString::number(per));
        testenv::setReportExportName(dlg, parts);
    }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFile::exists(SplitFileName(parts, i))) << i;
    EXPECT_FALSE(QFile::exists(SplitFileName(parts, 3)));
    EXPECT_FALSE(QFile::exists(parts));

    // A cursor span: fewer rows than the whole report, none outside it.
    const QString span = folder.file("span.csv");
    ASSERT_TRUE(save([&](cPASaveCSV &dlg) {
        dlg.findChild<QRadioButton *>(QStringLiteral("m_rbSaveRange"))->click();
        dlg.findChild<QGroupBox *>(QStringLiteral("m_gbRangeSel"))->setChecked(true);
        auto *from = dlg.findChild<QComboBox *>(QStringLiteral("m_cbRangeFrom"));
        auto *to = dlg.findChild<QComboBox *>(QStringLiteral("m_cbRangeTo"));
        from->setCurrentIndex(from->findText(QStringLiteral("Cursor A")));
        to->setCurrentIndex(to->findText(QStringLiteral("Cursor B")));
        testenv::setReportExportName(dlg, span);
    }, &opened));
    EXPECT_EQ(page->reports()->reportKind(), LaReportPane::KindTransition);
    const QList<QByteArray> spanned = lines(span);
    EXPECT_GT(spanned.size(), 1);
    EXPECT_LT(spanned.size(), all.size());
}

// A frequency measurement on the first channel, shown in the pane: after a
// capture started from the ribbon with an I2C trigger (set up in its dialog,
// which moves the trigger cursor) the row is calculated again, and pressing the
// report's button once more keeps figures in it, never "Analyzing..." for good.
TEST_F(LaPageReportsTest, MeasurementsAreCalculatedAgainAfterATriggeredCapture)
{
    LaSubWindow *page = openThrough("bnAddLA");
    ASSERT_NE(page, nullptr);
    page->captureEngine()->setMemorySize(8 << 20);
    LaReportPane *pane = page->reports();
    WaveformArea *area = page->waveformArea();
    auto go = [&] {
        page->ribbon()->button("bnLaStart")->click();
        return waitUntil([&] { return !page->isCapturing(); }, 60000);
    };
    auto *measButton = page->findChild<QToolButton *>(QStringLiteral("tbMeasRpt"));
    ASSERT_TRUE(go());
    measButton->click();
    ASSERT_EQ(pane->reportKind(), LaReportPane::KindMeasurement);
    LaMeasReport *meas = pane->measurementReport();
    meas->setData(meas->index(0, 0), 2);   // Frequency
    meas->setData(meas->index(0, 1), 0);   // CH-00
    ASSERT_EQ(meas->index(0, 0).data().toString(), QStringLiteral("Frequency"));
    ASSERT_TRUE(meas->waitForCalculation(20000));
    ASSERT_TRUE(meas->isResultValid(0));

    // The I2C trigger: its dialog opened from the ribbon's trigger menu, "Start of frame" ticked, OK.
    LaToolBar *bar = page->ribbon();
    bar->rebuildTriggerMenu();
    QAction *i2c = nullptr;
    for (QAction *a : bar->triggerMenu()->actions())
        if (a->text() == QStringLiteral("I2C"))
            i2c = a;
    ASSERT_NE(i2c, nullptr);
    bool ticked = false;
    modalanswer::whenModal([&](QWidget *d) {
        for (QCheckBox *box : d->findChildren<QCheckBox *>())
            if (box->text() == QStringLiteral("Start of frame") && box->isVisible()) {
                box->click();
                ticked = true;
            }
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text().trimmed() == QStringLiteral("OK")) {
                b->click();
                return;
            }
    });
    i2c->trigger();
    ASSERT_TRUE(ticked);
    ASSERT_EQ(bar->button("bnTrigger")->text(), QStringLiteral("Trigger\nI2C"));

    const quint64 trigBefore = area->cursorInfo()->ui64CursorPos[kLaTriggerCursor];
    QSignalSpy calculated(meas, &LaMeasReport::calculationFinished);
    ASSERT_TRUE(go());
    ASSERT_GT(area->session()->store()->count(), 0);
    EXPECT_NE(area->cursorInfo()->ui64CursorPos[kLaTriggerCursor], trigBefore);
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindMeasurement);
    ASSERT_TRUE(waitUntil([&] { return calculated.count() > 0 && !meas->isCalculating(); }, 20000))
        << "no calculation after the capture";
    ASSERT_TRUE(meas->waitForCalculation(20000));
    EXPECT_TRUE(meas->isResultValid(0));
    measButton->click();
    ASSERT_TRUE(meas->waitForCalculation(20000));
    EXPECT_TRUE(meas->isResultValid(0));
    EXPECT_NE(meas->index(0, 5).data().toString(), QStringLiteral("Analyzing..."));
    EXPECT_FALSE(meas->index(0, 7).data().toString().isEmpty());
}
