// HID over I2C in the whole program (offscreen, demonstration instrument):
// picked in the protocol selection dialog, a capture run from the ribbon,
// the rows against the touch device's transactions for the seed, the
// statistics against the rows, and the "Write" filter through its panel.

#include "../HidExpectedRows.h"

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/HidI2CDevice.h"
#include "support/PaPageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>

using namespace pa::modules::hid_i2c;

namespace {

// Drives the main window from protocol choice to filtered table, using a demonstration instrument
// started with a fixed seed. The test regenerates the device's transactions from that seed and
// walks them beside the captured rows, noting which rows belong to write parts. Those notes later
// decide which rows the "Write" filter has to hide, so the comparison must come before the filter
// step. The capture's length is not fixed, so the decoder's running time bounds the expected list
// and the last, cut transaction gets some tolerance.
class HidPageTest : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 41}"); }
};

TEST_F(HidPageTest, PickedCapturedReadCountedAndFiltered)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_NE(page, nullptr);
    // Without the environment variable the string is empty and no screenshot is saved; the checks
    // are the same either way.
    const QString shots = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");

    ASSERT_TRUE(pickProtocol(page, HidOverI2CProtocolId, [&](PAProtocolDlg *dlg) {
        EXPECT_EQ(dlg->selectedId(), HidOverI2CProtocolId);
        EXPECT_TRUE(dlg->settingWidget()->findChild<QWidget *>("groupBox_3"));
        if (!shots.isEmpty())
            dlg->grab().save(shots + QStringLiteral("/hid_i2c_settings.png"));
    }));
    ASSERT_EQ(page->protocolId(), quint32(HidOverI2CProtocolId));
    EXPECT_EQ(page->model()->headerData(4, Qt::Horizontal).toString(), "Field");

    ASSERT_TRUE(captureRows(page, 120));
    QTest::qWait(400);
    if (!shots.isEmpty())
        win->grab().save(shots + QStringLiteral("/hid_i2c_page.png"));

    // The rows with a field are the device's transactions, in order.
    PARowStore &store = *page->model()->Store();
    PAModuleCtx *ctx = page->moduleContext();
    const uint64_t end = uint64_t(ctx->decoder->RunningTime());
    // Holds store indexes in ascending order. The binary search in the filter check depends on
    // that order.
    std::vector<qint64> fieldRows;
    for (qint64 i = 0; i < store.Count(); ++i)
        if (!store.At(quint64(i))->cells[HidCell::Field].toString().isEmpty())
            fieldRows.push_back(i);
    // Indexed by store row, not by position in fieldRows. Rows that are never matched stay false,
    // and the filter check does not consult them.
    std::vector<bool> writePart(size_t(store.Count()), false);
    size_t k = 0;
    int addresses = 0;
    for (const simpa::HidTransaction &h : simpa::HidTouchTransactions(ctl.seed(), sim::ScenarioParams(), 0, end)) {
        // The running time is compared directly with the stop time, so a transaction still open
        // when the capture ended is not expected in full.
        if (h.tx.stopPs >= end)
            break;
        addresses += int(h.tx.segments.size());
        // The direction carries over from row to row: it starts as the first segment's and changes
        // only at a row that names one. Rows with an empty R/W cell thus belong to the part opened
        // by the last row that had it.
        bool read = h.tx.segments[0].read;
        for (const hidtest::ExpectedRow &e : hidtest::expectedRows(h)) {
            ASSERT_LT(k, fieldRows.size());
            const PAReportRecord *row = store.At(quint64(fieldRows[k]));
            const QString field = row->cells[HidCell::Field].toString();
            ASSERT_TRUE(field == e.field || (e.field.startsWith('(') && field.startsWith(e.field)))
                << k << " " << field.toStdString() << " / " << e.field.toStdString();
            const QVariant rw = row->cells[HidCell::RW];
            EXPECT_EQ(rw.isValid() ? PAStatusText(ctx, rw.toLongLong()) : QString(), e.rw) << k;
            if (!e.rw.isEmpty())
                read = e.rw == "Rd";
            writePart[size_t(fieldRows[k])] = !read;
            ++k;
        }
    }
    // Keeps the comparison from passing on a nearly empty capture.
    ASSERT_GT(k, 100u);
    // The unsigned subtraction cannot wrap, because k grows only after it was found smaller than
    // fieldRows.size().
    EXPECT_LE(fieldRows.size() - k, 20u);   // the transaction the Stop cut

    // The statistics: one address, counted at each of its address bytes.
    page->UpdateStatistics();
    QTreeWidget *nav = page->navigatorTree();
    ASSERT_EQ(nav->topLevelItemCount(), 1);
    QTreeWidgetItem *bus = nav->topLevelItem(0);
    EXPECT_EQ(bus->text(0), "HIDOverI2C Bus");
    ASSERT_EQ(bus->childCount(), 1);
    EXPECT_EQ(bus->child(0)->text(0), "7 bit Address: 2C");
    const int counted = bus->child(0)->text(1).toInt();
    // The cut transaction is missing from addresses but may already have been counted by the
    // module, hence up to two more: one for its write part and one for its read part.
    EXPECT_GE(counted, addresses);
    EXPECT_LE(counted, addresses + 2);

    // "Write" in the filter panel hides every row of the write parts.
    QWidget *filter = page->filterWidget();
    ASSERT_TRUE(filter);
    filter->findChild<QCheckBox *>("m_CK_Write")->setChecked(true);
    page->findChild<QPushButton *>("m_FilterApply")->click();
    const qint64 n = store.Count();
    PAFilterModel *proxy = page->proxy();
    // The proxy examines rows over time, so the test waits until it has gone through all n before
    // relying on the table.
    ASSERT_TRUE(waitUntil([&] { return proxy->ExaminedRows() >= n; }, 20000));
    QTest::qWait(300);
    std::vector<qint64> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Rows are asked in a shuffled order because the predicate must answer for a row without
    // having been asked about its neighbours. The fixed generator seed makes a failure repeatable.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    int hidden = 0;
    for (qint64 r : order) {
        const bool shown = PARowPredicate(ctx, r, 0) != 0;
        // Only the first k field rows were matched with a known direction. Other rows are not
        // judged here, though they still count in hidden for the table total.
        if (std::binary_search(fieldRows.begin(), fieldRows.begin() + long(k), r))
            EXPECT_EQ(shown, !writePart[size_t(r)]) << r;
        hidden += shown ? 0 : 1;
    }
    EXPECT_GT(hidden, 10);
    // The table shows the others (the proxy always keeps the first row).
    const int shownRows = int(n) - hidden + (PARowPredicate(ctx, 0, 0) ? 0 : 1);
    // With 130 rows and 40 hidden, the table must show 90 if row 0 passes the filter, and 91 if
    // row 0 is among the hidden ones.
    EXPECT_TRUE(waitUntil([&] { return proxy->rowCount() == shownRows; }, 20000)) << proxy->rowCount();
    if (!shots.isEmpty()) {
        win->grab().save(shots + QStringLiteral("/hid_i2c_filtered.png"));
        filter->grab().save(shots + QStringLiteral("/hid_i2c_filter_panel.png"));
    }
}

} // namespace
