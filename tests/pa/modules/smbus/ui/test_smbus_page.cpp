// SMBus and PMBus in the whole program (offscreen, demonstration
// instrument): picked in the protocol selection dialog (SMBus with its PEC
// box checked there), a capture run from the ribbon, the rows against the
// device mixes' transactions for the seed, the statistics against the rows,
// and for PMBus the detail pane of a READ_VOUT row.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of the dialogs, panels and
// pages.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/SMBusDevices.h"
#include "support/PaPageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

class SmbusFamilyPageTest : public PaPageTestBase {
protected:
    // Picks the protocol in the selection dialog (its setting panel adjusted
    // by `adjust`), then captures until the store holds `rows` rows.
    PASubWindow *capture(qint32 id, const char *shot, const std::function<void(QWidget *)> &adjust, int rows)
    {
        PASubWindow *page = openFromStartPage();
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        EXPECT_TRUE(pickProtocol(page, quint32(id), [&](PAProtocolDlg *dlg) {
            if (adjust)
                adjust(dlg->settingWidget());
            keepShot(dlg, QString::fromLatin1(shot));
        }));
        EXPECT_EQ(page->protocolId(), quint32(id));
        captureRows(page, rows, 40000);
        QTest::qWait(400);
        return page;
    }
    // The segments of the mix's transactions that ended before `end`.
    static int segmentsBefore(const std::vector<sim::I2cTransaction> &txs, uint64_t end, int *transactions)
    {
        int n = 0;
        *transactions = 0;
        for (const sim::I2cTransaction &t : txs) {
            if (t.stopPs >= end)
                break;
            n += int(t.segments.size());
            ++*transactions;
        }
        return n;
    }
    static qint64 statSegments(PAModuleCtx *ctx)
    {
        qint64 n = 0;
        if (PTC_STAT_LIST *tree = PAStatistics(ctx, 0))
            for (int i = 1; i + 2 < tree->size(); i += 3)
                n += tree->at(i).v2;
        return n;
    }
};

TEST_F(SmbusFamilyPageTest, SMBusWithPecCapturedAndCounted)
{
    using namespace pa::modules::smbus;
    startWindow("{\"seed\": 41, \"smbusPec\": true}");
    PASubWindow *page = capture(SMBusProtocolId, "smbus-settings",
                                [](QWidget *w) { w->findChild<QCheckBox *>("m_CK_PEC")->setChecked(true); }, 300);
    ASSERT_TRUE(page);
    keepShot(win.get(), QStringLiteral("smbus-page"));
    PAModuleCtx *ctx = page->moduleContext();
    EXPECT_EQ(static_cast<cSMBusParam *>(ctx->param)->Field(SMBusParamField::Pec), 1);
    PARowStore &store = *page->model()->Store();
    const uint64_t end = uint64_t(ctx->decoder->RunningTime());
    int transactions = 0;
    const int segments =
        segmentsBefore(simpa::SmbusMixTransactions(ctl.seed(), sim::ScenarioParams(), true, 0, end), end, &transactions);
    int heads = 0, pecErrors = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        heads += row->cells[SMBusCell::Status].isValid() ? 1 : 0;
        pecErrors += row->cells[SMBusCell::Error].toString() == QLatin1String("PEC") ? 1 : 0;
    }
    ASSERT_GT(transactions, 50);
    // The rows are the segments (the transaction the Stop cut may add a few).
    EXPECT_GE(heads, segments);
    EXPECT_LE(heads, segments + 4);
    EXPECT_EQ(statSegments(ctx), heads);
    EXPECT_GT(pecErrors, 0);
    EXPECT_LT(pecErrors, transactions / 5);

    std::unique_ptr<QWidget> panel(PACreateFilterWidget(32, ctx, 0));
    ASSERT_TRUE(panel);
    panel->show();
    QTest::qWait(50);
    keepShot(panel.get(), QStringLiteral("smbus-filter"));
}

TEST_F(SmbusFamilyPageTest, PMBusCapturedWithTheReadVoutDetail)
{
    using namespace pa::modules::pmbus;
    startWindow("{\"seed\": 41}");
    PASubWindow *page = capture(PMBusProtocolId, "pmbus-settings",
                                [](QWidget *w) { w->findChild<QCheckBox *>("m_CK_PEC")->setChecked(true); }, 300);
    ASSERT_TRUE(page);
    PAModuleCtx *ctx = page->moduleContext();
    PARowStore *store = page->model()->Store();
    const uint64_t end = uint64_t(ctx->decoder->RunningTime());
    int transactions = 0;
    const int segments =
        segmentsBefore(simpa::PmbusMixTransactions(ctl.seed(), sim::ScenarioParams(), false, 0, end), end, &transactions);
    ASSERT_GT(transactions, 40);
    // The decoder's rows (the page adds its own: capture started, demo mode, stopped).
    int rows = 0;
    for (qint64 r = 0; r < store->Count(); ++r)
        rows += store->At(quint64(r))->cells[PMBusCell::Status].isValid() ? 1 : 0;
    EXPECT_GE(rows, segments);
    EXPECT_LE(rows, segments + 4);
    EXPECT_EQ(statSegments(ctx), rows);

    // The detail pane of a READ_VOUT read shows its voltage.
    qint64 readVout = -1;
    for (qint64 r = 1; r < store->Count() && readVout < 0; ++r)
        if (store->At(quint64(r - 1))->cells[PMBusCell::Command].toString() == QLatin1String("READ_VOUT (8B)"))
            readVout = r;
    ASSERT_GE(readVout, 0);
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    table->setCurrentIndex(page->proxy()->index(int(readVout), PMBusCell::Data + 1));
    QTest::qWait(100);
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->toPlainText().contains(QLatin1String("Voltage(1.20 V)"))) << browser->toPlainText().toStdString();
    keepShot(win.get(), QStringLiteral("pmbus-page-detail"));
    QTextBrowser view;
    view.resize(560, 420);
    view.setHtml(table->currentIndex().data(PARoleDetail).toString());
    view.show();
    QTest::qWait(50);
    keepShot(&view, QStringLiteral("pmbus-detail-read-vout"));

    std::unique_ptr<QWidget> panel(PACreateFilterWidget(32, ctx, 0));
    ASSERT_TRUE(panel);
    panel->show();
    QTest::qWait(50);
    keepShot(panel.get(), QStringLiteral("pmbus-filter"));
}

} // namespace
