// The reports on a real logic-analyzer page: after a demonstration capture the
// transition report fills the report view, the measurement report computes a
// row chosen through its editor, the search bar finds a cell, and the report
// is saved through the page's save button.

#include "app/WYNMainWindow.h"
#include "app/StartPage.h"
#include "core/device/DrvLib.h"
#include "la/report/LaMeasReport.h"
#include "la/report/LaTransitionReport.h"
#include "la/report/ui/AdvSearchDisplayWidget.h"
#include "la/report/ui/AdvSearchHandler.h"
#include "la/report/ui/AdvSearchWidget.h"
#include "la/report/ui/LaReportPane.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "support/LaPageFixture.h"
#include "support/ReportExportAnswer.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableView>
#include <QInputDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

class LaReportPageTest : public LaPageFixture {
protected:
    LaSubWindow *openPage() { return openThrough("bnAddLA"); }
};

} // namespace

TEST_F(LaReportPageTest, CaptureTransitionMeasurementSearchAndSave)
{
    LaSubWindow *page = openPage();
    ASSERT_NE(page, nullptr);
    LaReportPane *pane = page->reports();
    ASSERT_NE(pane, nullptr);
    WaveformArea *area = page->waveformArea();
    area->onAddSpecifiedLabel(sim::channels::CounterFirst, QStringLiteral("CNT0"));
    area->emitLabelUpdate();
    page->captureEngine()->setMemorySize(4 << 20);
    page->ribbon()->button("bnLaStart")->click();
    ASSERT_TRUE(waitUntil([&] { return !page->isCapturing(); }, 60000));

    // The transition report of every label fills the report view.
    ASSERT_TRUE(waitUntil([&] { return pane->decodeView()->model() == pane->transitionReport(); }, 5000));
    LaTransitionReport *tr = pane->transitionReport();
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindTransition);
    EXPECT_TRUE(pane->decodeView()->isVisible());
    ASSERT_GT(tr->rowCount(), 100);
    EXPECT_EQ(tr->columnCount(), area->labelCount() + 1);
    // Each row after the first is a change of one of the page's channels.
    const WFM_LIST *store = area->store();
    for (int r = 1; r < 50; ++r) {
        quint16 a = 0, b = 0;
        store->readSample(tr->rowSample(r - 1), &a);
        store->readSample(tr->rowSample(r), &b);
        quint16 mask = 0;
        for (int l = 0; l < area->labelCount(); ++l)
            mask |= quint16(1u << area->label(l).firstChannel());
        EXPECT_NE(a & mask, b & mask) << r;
    }

    // Search the counter's column for a 1, downward from the first cell.
    AdvSearchWidget *bar = pane->searchBar();
    ASSERT_TRUE(bar->isEnabled());
    pane->search()->setRowScanOverride(1);
    auto *text = bar->findChild<QLineEdit *>(QStringLiteral("edText1"));
    auto *down = bar->findChild<QToolButton *>(QStringLiteral("bnSearchDown"));
    ASSERT_TRUE(text && down);
    pane->search()->condition().kind = SEARCH_COND::Equals;
    pane->search()->condition().columnMask = quint64(1) << area->labelCount();   // the CNT0 column
    text->setText(QStringLiteral("1"));
    pane->decodeView()->setCurrentIndex(tr->index(0, 0));
    QSignalSpy finished(pane->search(), &AdvSearchHandler::sig_SearchFinished);
    QTest::mouseClick(down, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(20000) || finished.count() > 0);
    const QModelIndex hit = pane->decodeView()->currentIndex();
    ASSERT_TRUE(hit.isValid());
    EXPECT_EQ(hit.column(), area->labelCount());
    EXPECT_EQ(tr->index(hit.row(), hit.column()).data().toString(), "1");
    for (int r = 0; r < hit.row(); ++r)
        EXPECT_NE(tr->index(r, hit.column()).data().toString(), "1") << r;
    pane->search()->resultWindow()->close();

    // Go to a row through the page's button; the waveform follows a row's time
    // and a time moves the report to its row.
    pane->setDialogRunner([](QDialog *d) {
        QTimer::singleShot(0, d, [d] {
            static_cast<QInputDialog *>(d)->setIntValue(40);
            d->accept();
        });
        return d->exec();
    });
    QTest::mouseClick(page->findChild<QToolButton *>(QStringLiteral("tbGoto")), Qt::LeftButton);
    EXPECT_EQ(pane->decodeView()->currentIndex().row(), 39);
    const quint64 t50 = tr->index(50, 0).data(Qt::UserRole + 2).toULongLong();
    pane->onReportWindowScrollTS(t50, true);
    EXPECT_EQ(pane->decodeView()->currentIndex().row(), 50);
    pane->onReportWindowScrollTS(t50 + 1, true);   // between rows: the row before
    EXPECT_EQ(pane->decodeView()->currentIndex().row(), 50);

    // Save the transition report through the page's button.
    const QString path = folder.file(QStringLiteral("trans.csv"));
    testenv::answerReportExport(path);
    QSignalSpy saved(pane, &LaReportPane::saveFinished);
    page->findChild<QToolButton *>(QStringLiteral("tbSaveReport"))->click();
    ASSERT_TRUE(saved.wait(30000) || saved.count() > 0);
    EXPECT_EQ(saved.at(0).at(0).toInt(), 0);
    const QByteArray csv = testenv::readFile(path);
    EXPECT_TRUE(csv.startsWith("Row No.,Timestamp,")) << csv.left(80).constData();
    EXPECT_EQ(csv.count('\n'), tr->rowCount());

    // The measurement report: an edge count of the counter's bit over the capture.
    page->findChild<QToolButton *>(QStringLiteral("tbMeasRpt"))->click();
    EXPECT_EQ(pane->reportKind(), LaReportPane::KindMeasurement);
    auto *measView = page->findChild<QTableView *>(QStringLiteral("tbMeasReport"));
    ASSERT_TRUE(measView && measView->isVisible());
    LaMeasReport *meas = pane->measurementReport();
    EXPECT_EQ(measView->model(), meas);
    meas->setData(meas->index(0, 0), 3);
    const int cnt = area->labelCount() - 1;
    meas->setData(meas->index(0, 1), cnt);
    ASSERT_TRUE(meas->waitForCalculation(20000));
    ASSERT_TRUE(meas->isResultValid(0));
    qint64 edges = 0;
    for (qint64 i = 1; i < store->count(); ++i)
        edges += store->sampleBit(i, sim::channels::CounterFirst) != store->sampleBit(i - 1, sim::channels::CounterFirst);
    EXPECT_EQ(meas->index(0, 8).data().toString(), QString::number(edges));
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        if (auto *split = page->findChild<QSplitter *>(QStringLiteral("splitter")))
            split->setSizes({250, 600});
        QTest::qWait(50);
        win->grab().save(dir + QStringLiteral("/report_page.png"));
        pane->search()->resultWindow()->show();
        QTest::qWait(50);
        pane->search()->resultWindow()->grab().save(dir + QStringLiteral("/search_result.png"));
    }
}
