// USB 1.1 in the whole program (offscreen, demonstration instrument): picked
// in the protocol selection dialog with "1500" chosen (its OK stores low
// speed, 100 MHz), a capture run from the ribbon, the rows against the
// board's packets for the seed, the detail pane of the device descriptor's
// first part, and "STALL Packet" ticked in the filter panel (its Apply
// button) hiding exactly the STALL rows.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of the settings dialog,
// the page, the detail pane and the filter panel.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/usb11/USB11Module.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/Usb11Traffic.h"
#include "support/PaPageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace pa::modules::usb11;
namespace C = USB11Cell;

namespace {

class Usb11PageTest : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 4}"); }
};

TEST_F(Usb11PageTest, LowSpeedCaptureDetailAndStallFilter)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, USB11ProtocolId, [](PAProtocolDlg *dlg) {
        auto *rate = dlg->settingWidget()->findChild<QComboBox *>(QStringLiteral("m_DataRateCombo"));
        ASSERT_TRUE(rate);
        rate->setCurrentText(QStringLiteral("1500"));
        QTest::qWait(50);
        keepShot(dlg, QStringLiteral("usb11-settings"));
    }));
    ASSERT_EQ(page->protocolId(), quint32(USB11ProtocolId));
    PAModuleCtx *ctx = page->moduleContext();
    auto *param = static_cast<cUSB11Param *>(ctx->param);
    EXPECT_EQ(param->GetBitRate(), 1500000u);
    EXPECT_EQ(param->Field(USB11ParamField::Speed), 0);
    EXPECT_EQ(param->GetSampleRate(), 100000000u);

    ASSERT_TRUE(captureRows(page, 200, 40000));
    QTest::qWait(400);
    keepShot(win.get(), QStringLiteral("usb11-page"));

    // The decoder's rows against the board's low-speed packets.
    PARowStore &store = *page->model()->Store();
    std::vector<qint64> decoded;
    for (qint64 r = 0; r < store.Count(); ++r)
        if (store.At(quint64(r))->cells.Layout())
            decoded.push_back(r);
    const std::vector<simpa::Usb11Packet> packets = simpa::Usb11Packets(0, 90 * simpa::kUsb11FramePs, false, ctl.seed());
    ASSERT_GT(decoded.size(), 150u);
    qint64 descriptor = -1;
    int stalls = 0;
    for (size_t i = 0; i < decoded.size() && i < packets.size(); ++i) {
        const USB11RowView v = USB11ReadRow(*store.At(quint64(decoded[i])));
        const int index = Usb11PidIndex(packets[i].bytes[0]);
        ASSERT_EQ(v.pid, index < 0 ? Usb11InvalidPidIndex : index) << i;
        if (descriptor < 0 && v.data.size() > 7 && quint8(v.data[6]) == 0x12 && quint8(v.data[7]) == 0x01)
            descriptor = decoded[i];
        stalls += v.pid == 8;
    }
    ASSERT_GE(descriptor, 0);
    ASSERT_GE(stalls, 1);

    // The detail pane of the device descriptor's first part.
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    table->setCurrentIndex(page->proxy()->index(int(descriptor), C::Data + 1));
    QTest::qWait(100);
    const QString text = browser->toPlainText();
    for (const char *line : {"Device Descriptor:", "bLength(12)", "bDescriptorType(Device)", "bcdUSB(0110)",
                             "bMaxPacketSize0(08)", "[Raw Data]"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
    keepShot(win.get(), QStringLiteral("usb11-page-descriptor"));
    QTextBrowser view;
    view.resize(520, 460);
    view.setHtml(table->currentIndex().data(PARoleDetail).toString());
    view.show();
    QTest::qWait(50);
    keepShot(&view, QStringLiteral("usb11-detail-device-descriptor"));

    // "STALL Packet" in the filter panel: the STALL rows go, all others stay.
    QWidget *filter = page->filterWidget();
    ASSERT_TRUE(filter);
    filter->findChild<QCheckBox *>("m_CK_STALL")->setChecked(true);
    page->findChild<QPushButton *>("m_FilterApply")->click();
    const qint64 n = store.Count();
    PAFilterModel *proxy = page->proxy();
    ASSERT_TRUE(waitUntil([&] { return proxy->ExaminedRows() >= n; }, 20000));
    QTest::qWait(300);
    int hidden = 0, stallRows = 0;
    for (qint64 r = 0; r < n; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        const bool stall = row->cells.Layout() && USB11ReadRow(*row).pid == 8;
        stallRows += stall;
        const bool shown = PARowPredicate(ctx, r, 0) != 0;
        EXPECT_EQ(shown, !stall) << r;
        hidden += shown ? 0 : 1;
    }
    EXPECT_EQ(hidden, stallRows);
    keepShot(win.get(), QStringLiteral("usb11-page-filtered"));
    keepShot(filter, QStringLiteral("usb11-filter-panel"));
}

} // namespace
