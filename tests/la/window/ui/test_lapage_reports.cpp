// Report files of a logic-analyzer page: the names proposed and written are
// made from the page's file name (a '.' in a folder never cuts it), and the
// main window's save-as with a report writes the current report beside the
// capture file.

#include "support/ReportExportAnswer.h"
#include "support/LaPageFixture.h"

#include "app/WynPageOps.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/report/LaRptSaveThread.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/LaReportPane.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "la/window/ui/LaToolBar.h"
#include "sim/core/TrafficScenario.h"

#include "page/VirtualSubWindow.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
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

class LaPageReportsTest : public LaPageFixture {};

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

    WaveformArea *area = page->waveformArea();
    area->onAddSpecifiedLabel(sim::channels::CounterFirst, QStringLiteral("CNT0"));
    area->emitLabelUpdate();
    page->captureEngine()->setMemorySize(1 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == pane->transitionReport(); }, 5000));
    const int rows = pane->transitionReport()->rowCount();
    ASSERT_GT(rows, 10);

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
