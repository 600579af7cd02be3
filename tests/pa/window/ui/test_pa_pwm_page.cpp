// The PWM page (the value-over-time chart in place of the record tables) in
// the whole main window on the demonstration instrument, as a user takes it:
// captured, saved as, reopened beside a logic-analyzer page that is then
// closed, and restored by "Load Last Environment" at the next start.

#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/settings/EnvSetting.h"
#include "la/files/ui/SaveAsDlg.h"
#include "la/window/ui/LaSubWindow.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/ui/KvGraphicContainer.h"
#include "pa/modules/pwm/PWMModule.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "support/PaPageFixture.h"
#include "widgets/kVMessageBox.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class PaPwmPage : public PaPageTestBase {
protected:
    void SetUp() override
    {
        WynPageOps::setFileDialogHook([this](bool, const QString &, const QString &, const QString &) {
            return dialogAnswers.isEmpty() ? QString() : dialogAnswers.takeFirst();
        });
        ASSERT_NO_FATAL_FAILURE(startWindow("{\"seed\": 31}", Sized | WithLaPages));
        win->OnStartupBuild();
        ops = WynPageOps::of(win.get());
    }
    void TearDown() override
    {
        SaveAsSettingDlg::setScriptedFill({});
        KvBoxResponder::enable({1, 1, 1});   // pages left modified are not saved
        win.reset();
        KvBoxResponder::disable();
        WynPageOps::setFileDialogHook({});
        closeWindow();
    }
    // The page shows its chart, with points, and no record table.
    static void expectChart(PASubWindow *page, const char *when)
    {
        EXPECT_EQ(page->protocolId(), quint32(pa::modules::pwm::PWMProtocolId)) << when;
        KvGraphicContainer *chart = page->chart();
        ASSERT_TRUE(chart) << when;
        EXPECT_TRUE(chart->isVisible()) << when;
        EXPECT_GT(chart->ViewCount(), 0) << when;
        EXPECT_FALSE(page->tableViewOf(0)->isVisible()) << when;
        EXPECT_FALSE(page->tableViewOf(1)->isVisible()) << when;
    }
    static qint64 points(PASubWindow *page)
    {
        qint64 n = 0;
        if (KvGraphicContainer *chart = page->chart()) {
            for (int v = 0; v < chart->ViewCount(); ++v)
                for (KvGraphicSeries *s : chart->SeriesList(v))
                    n += s->TotalCount();
        }
        return n;
    }
    bool captureChart(PASubWindow *page)
    {
        page->ribbon()->button("bnPaStart")->click();
        const bool filled = waitUntil([&] { return points(page) > 50; }, 20000);
        page->ribbon()->button("bnPaStop")->click();
        return filled && waitUntil([&] { return !page->isCapturing(); }, 20000);
    }

    WynPageOps *ops = nullptr;
    QStringList dialogAnswers;
};

} // namespace

TEST_F(PaPwmPage, SavedAsReopenedBesideALogicAnalyzerPageAndGoAgain)
{
    PASubWindow *page = openFromStartPage(0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, quint32(pa::modules::pwm::PWMProtocolId)));
    ASSERT_NO_FATAL_FAILURE(expectChart(page, "chosen"));
    ASSERT_TRUE(captureChart(page));
    expectChart(page, "captured");

    // Save As: the file is written and the tab takes its name.
    const QString file = folder.file(QStringLiteral("pwm-run.PLW"));
    SaveAsSettingDlg::setScriptedFill([&](SaveAsSettingDlg *dlg) {
        dlg->findChild<QComboBox *>(QStringLiteral("cbFileDir"))->setEditText(file);
    });
    KvBoxResponder::enable({QDialog::Accepted});
    ops->onSaveAs_triggered();
    KvBoxResponder::enable();   // the other boxes (the demonstration notice) get their first answer
    SaveAsSettingDlg::setScriptedFill({});
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_TRUE(pages().value(0)->windowTitle().contains(QStringLiteral("pwm-run.PLW")))
        << pages().value(0)->windowTitle().toStdString();
    EXPECT_FALSE(page->isModified());
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));

    // A logic-analyzer page, the PWM file opened beside it, the logic-analyzer page closed.
    LaSubWindow *la = openLaPageFromTheStrip(0);
    ASSERT_TRUE(la);
    ops->slot_actionOpenSelFile_triggered(file);
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 2; }, 10000));
    auto *back = qobject_cast<PASubWindow *>(virtualPageOf(pages().value(1)));
    ASSERT_TRUE(back);
    ASSERT_TRUE(clickTab(1, back));
    expectChart(back, "reopened");
    ASSERT_TRUE(clickTab(0, la));
    ops->closeActivePage();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 1 && back->isPageActive() && back->isVisible(); }, 20000));
    QTest::qWait(300);
    expectChart(back, "after the logic-analyzer page closed");
    // Go: the chart fills again, no record rows.
    ASSERT_TRUE(captureChart(back));
    expectChart(back, "captured again");
    EXPECT_EQ(back->model(0)->LockedRowCount(), 0) << "a PWM capture fills the chart, not a table";

    // Kept for the next start (the current page, as the program's exit does)
    // and opened from there: the chart again, and Go fills it.
    win->systemEnv().pageCount = 1;
    ASSERT_TRUE(ops->saveLastEnvironment());
    const QString kept = EnvSetting::workingDirectory() + QStringLiteral("Tab0.PLW");
    ASSERT_TRUE(QFileInfo::exists(kept));
    KvBoxResponder::enable({1});   // no save of the page closed
    ops->closeActivePage();
    KvBoxResponder::enable();
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 0; }, 10000));
    ops->slot_actionOpenSelFile_triggered(kept);
    ASSERT_TRUE(waitUntil([&] { return ops->pageCount() == 1; }, 10000));
    auto *next = qobject_cast<PASubWindow *>(virtualPageOf(pages().value(0)));
    ASSERT_TRUE(next);
    QTest::qWait(300);
    expectChart(next, "kept for the next start");
    ASSERT_TRUE(captureChart(next));
    expectChart(next, "kept and captured");
    EXPECT_EQ(next->model(0)->LockedRowCount(), 0);
}
