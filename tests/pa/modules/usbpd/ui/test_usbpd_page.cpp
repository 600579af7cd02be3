// USB PD in the whole program (offscreen, demonstration instrument): picked
// in the protocol selection dialog (its OK stores the settings panel), a
// capture run from the ribbon, the rows against the line's packets for the
// seed, and the detail pane of a Source_Capabilities and a vendor VDM.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of the page and the
// detail panes.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/usbpd/UsbPdModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/UsbPdWords.h"
#include "support/PaPageFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>

using namespace pa::modules::usbpd;
namespace C = UsbPdCell;

namespace {

class UsbPdPageTest : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 7}"); }
};

TEST_F(UsbPdPageTest, DemonstrationCaptureRowsAndDetails)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, UsbPdProtocolId, [](PAProtocolDlg *dlg) {
        QTest::qWait(50);
        keepShot(dlg, QStringLiteral("usbpd-settings-in-page"));
    }));
    ASSERT_EQ(page->protocolId(), quint32(UsbPdProtocolId));
    PAModuleCtx *ctx = page->moduleContext();
    EXPECT_EQ(ctx->param->GetSampleRate(), 10000000u);
    EXPECT_EQ(ColumnCount(ctx, 0), 13);   // the dialog's OK wrote the long layout's mark

    ASSERT_TRUE(captureRows(page, 200, 40000));   // more rows than the decoded ones checked below
    QTest::qWait(400);

    // The decoder's rows, in order, against the line's packets for the seed.
    PARowStore &store = *page->model()->Store();
    std::vector<qint64> decoded;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        if (row->cells[C::MessageType].isValid() || row->cells[C::Sequence].toString().startsWith(QLatin1Char(' ')) ||
            row->cells[C::Sequence].toString() == QLatin1String("Hard Reset"))
            decoded.push_back(r);
    }
    const auto timed = simpa::UsbPdScriptUntil(ctl.seed(), 2000000000000ull);
    ASSERT_GT(decoded.size(), 150u);
    size_t at = 0;
    qint64 caps = -1, vdm = -1;
    for (const auto &tp : timed) {
        const simpa::UsbPdPacket &p = tp.packet;
        const size_t n = (p.sop >= 5 || p.cutShort || p.hasExtHeader) ? 1 : std::max<size_t>(1, p.objects.size());
        if (at + n > decoded.size())
            break;
        const qint64 last = decoded[at + n - 1];
        EXPECT_EQ(store.At(quint64(last))->cells[C::Sequence].toString().toStdString(), p.sequence) << "row " << last;
        if (caps < 0 && (p.header & 0x701F) == 0x4001)
            caps = decoded[at];
        if (vdm < 0 && (p.header & 0x1F) == 15 && !p.objects.empty() && p.objects[0] == 0x8087A010u)
            vdm = decoded[at];
        at += n;
    }
    ASSERT_GE(caps, 0);
    ASSERT_GE(vdm, 0);
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    const struct {
        qint64 row;
        const char *name;
        const char *line;
    } panes[] = {{caps, "source-capabilities", "Voltage(5.00 V)"}, {vdm, "vendor-vdm", "SVID(8087)"}};
    for (const auto &p : panes) {
        SCOPED_TRACE(p.name);
        // Any cell of the row brings the row's detail, not only its data cell.
        table->setCurrentIndex(page->proxy()->index(int(p.row), 1));
        QTest::qWait(100);
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String(p.line))) << browser->toPlainText().toStdString();
        table->setCurrentIndex(page->proxy()->index(int(p.row), C::DataObjects + 1));
        QTest::qWait(100);
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String(p.line))) << browser->toPlainText().toStdString();
        keepShot(win.get(), QStringLiteral("usbpd-page-") + QLatin1String(p.name));
        QTextBrowser view;
        view.resize(560, 640);
        view.setHtml(table->currentIndex().data(PARoleDetail).toString());
        view.show();
        QTest::qWait(50);
        keepShot(&view, QStringLiteral("usbpd-detail-") + QLatin1String(p.name));
    }
}

} // namespace
