// A DisplayPort AUX capture on the demonstration instrument in the whole
// main window, as a user takes it: DP AUX chosen in the protocol dialog with
// its settings edited there (report detail, HPD row, DP 1.4), a capture run
// and stopped from the ribbon, the transaction rows compared with the
// generator's script, the statistics with the rows, and the detail of a
// native read shown in the detail pane; a capture on the DP AUX port
// converted to a logic-analyzer page. PELLUCAST_TEST_SHOTS=<folder> keeps
// pictures of the settings dialog, the filter panel and the detail pane.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"

#include "core/device/DrvLib.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "la/window/ui/LaSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "pa/modules/dpaux/ui/DP_AUXFilterWidget.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/DpAuxWords.h"
#include "support/PaPageFixture.h"
#include "widgets/cChannelWidget.h"
#include "widgets/kVMessageBox.h"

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
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace pa::modules::dpaux;

namespace {

class PaDpAuxFlow : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 21}", 0); }
};

} // namespace

TEST_F(PaDpAuxFlow, CaptureRowsStatisticsAndDetail)
{
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    win->showNormal();
    win->resize(1920, 1080);

    // DP AUX with detail rows, the HPD row and DP 1.4, set in the protocol dialog.
    auto pick = [&](PAProtocolDlg *dlg) {
        QTest::qWait(50);
        QWidget *form = dlg->findChild<QWidget *>(QStringLiteral("cDP_AUXSetDlg"));
        ASSERT_TRUE(form);
        auto *detail = form->findChild<QCheckBox *>(QStringLiteral("ckDeatil"));
        if (!detail->isChecked())
            QTest::mouseClick(detail, Qt::LeftButton);
        form->findChild<cChannelWidget *>()->setRowChecked(1, true);
        form->findChild<QComboBox *>(QStringLiteral("cbDpVer"))->setCurrentIndex(5);
        keepShot(dlg, QStringLiteral("dpaux-settings"));
    };
    ASSERT_TRUE(page->ribbon()->button("bnPaProtocol")->isEnabled());
    ASSERT_TRUE(pickProtocol(page, DPAUXProtocolId, pick));
    ASSERT_EQ(page->protocolId(), quint32(DPAUXProtocolId));

    ctl.clearJournal();
    ASSERT_TRUE(captureRows(page, 1500));
    QTest::qWait(600);

    // The block the instrument received: AUX on channel 0, HPD on 1, 200 MHz at 1 Mbit/s.
    std::vector<uint8_t> block;
    for (const sim::SentCommand &c : ctl.sentCommands())
        if (c.command == 1)
            block = c.bytes;
    ASSERT_EQ(block.size(), size_t(DPAUXFwParamSize));
    EXPECT_EQ(block[0] | block[1] << 8, 0x0001);
    EXPECT_EQ(block[2] | block[3] << 8, 0x0002);
    EXPECT_EQ(block[109] | block[110] << 8, 50);
    EXPECT_EQ(block[111] | block[112] << 8, 25);
    EXPECT_EQ(block[113] | block[114] << 8, 312);

    // The transaction rows are the script's transactions, in order.
    const PARowStore *store = page->model()->Store();
    QStringList got;
    for (qint64 r = 0; r < store->Count(); ++r) {
        const PAReportRecord &row = *store->At(quint64(r));
        const QString sync = row.cells[DPAUXCell::Sync].toString();
        if (!sync.isEmpty())
            got << sync + QLatin1Char('|') + row.cells[DPAUXCell::Data].toString();
    }
    QStringList want;
    for (uint64_t cycle = 0; want.size() < got.size(); ++cycle)
        for (const simpa::DpAuxItem &it : simpa::DpAuxScript(cycle * simpa::kDpAuxCyclePs, 21)) {
            if (it.kind != simpa::DpAuxItem::Request && it.kind != simpa::DpAuxItem::Reply)
                continue;
            QString data;
            const int from = it.kind == simpa::DpAuxItem::Request && (it.bytes[0] & 0x80) ? 4 : 1;
            for (size_t i = size_t(from); i < it.bytes.size(); ++i)
                data += QStringLiteral("%1 ").arg(it.bytes[i], 2, 16, QLatin1Char('0')).toUpper();
            want << (it.kind == simpa::DpAuxItem::Request ? QStringLiteral("Request|") : QStringLiteral("Reply|")) + data;
        }
    ASSERT_GT(got.size(), 100);
    want = want.mid(0, got.size());
    EXPECT_EQ(got, want);

    // The statistics count the transaction rows.
    PTC_STAT_LIST tree;
    CopyStatTree(tree, *page->session()->statistics(0));
    ASSERT_EQ(tree.size(), 11);
    qint64 counted = 0;
    for (const PTC_STAT &item : tree)
        counted += item.v2;
    EXPECT_EQ(counted, got.size());
    FreeStatTree(tree);

    // The detail of the first reply: its raw bytes and the DPCD registers it read.
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    qint64 reply = -1;
    for (qint64 r = 0; r < store->Count() && reply < 0; ++r)
        if (store->At(quint64(r))->cells[DPAUXCell::Sync].toString() == QStringLiteral("Reply"))
            reply = r;
    ASSERT_GE(reply, 0);
    table->setCurrentIndex(page->proxy()->index(int(reply), DPAUXCell::Raw + 1));
    QTest::qWait(100);
    QTextDocument doc;
    doc.setHtml(table->currentIndex().data(PARoleDetail).toString());
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.contains(QLatin1String("[Raw Data]"))) << text.left(500).toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("DPCD_REV"))) << text.left(500).toStdString();
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->toPlainText().contains(QLatin1String("DPCD_REV")));
    keepShot(win.get(), QStringLiteral("dpaux-page-detail"));
    QTextBrowser view;
    view.resize(720, 560);
    view.setHtml(table->currentIndex().data(PARoleDetail).toString());
    view.show();
    QTest::qWait(50);
    keepShot(&view, QStringLiteral("dpaux-detail-native-read"));

    // The filter panel on the page's filter.
    std::unique_ptr<QWidget> panel(PACreateFilterWidget(32, page->moduleContext(), 0));
    ASSERT_TRUE(qobject_cast<DP_AUXFilterWidget *>(panel.get()));
    panel->show();
    QTest::qWait(50);
    keepShot(panel.get(), QStringLiteral("dpaux-filter"));
}

// A capture on the DP AUX port of a demonstration model that has it,
// converted to a logic-analyzer page: the instrument gets the port's channel
// 15 in its firmware block, while the trace carries the port's AUX line on
// channel 12, the last of its 13 lines; the converted page shows the AUX row
// on channel 12 and the AUX levels there.
TEST_F(PaDpAuxFlow, PortCaptureConvertedCarriesAuxOnChannel12)
{
    registerLaPageFactories();   // the converted capture opens as a logic-analyzer page
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    win->showNormal();
    win->resize(1920, 1080);
    auto pick = [&](PAProtocolDlg *dlg) {
        QTest::qWait(50);
        QWidget *form = dlg->findChild<QWidget *>(QStringLiteral("cDP_AUXSetDlg"));
        ASSERT_TRUE(form);
        form->findChild<cChannelWidget *>()->selectExtPort(true);
    };
    ASSERT_TRUE(pickProtocol(page, DPAUXProtocolId, pick));
    auto portFlag = [&] {
        qint32 id = 0;
        qint64 rate = 0, bitRate = 0;
        bool port = false;
        quint16 threshold = 0;
        EXPECT_TRUE(page->GetLaConversionInfo(id, rate, bitRate, nullptr, port, threshold));
        EXPECT_EQ(id, qint32(DPAUXProtocolId));
        return port;
    };
    // The demonstration PL-2016 has no DP AUX port: the dialog keeps the probes.
    EXPECT_EQ(page->queryDeviceModel(0), 131);
    EXPECT_FALSE(portFlag());
    // Settings made on an instrument with the port (as a page file brings them).
    QByteArray blob(40960, '\0');
    const qint32 n = PAGetParam(page->moduleContext(), blob.data(), blob.size());
    ASSERT_GT(n, 128);
    blob[PAParam::PortFlag] = 1;
    ASSERT_TRUE(PASetParam(page->moduleContext(), blob.constData(), n));
    ASSERT_TRUE(portFlag());

    // The trace recorded, its rows from the module's set-ups.
    page->on_IncludeWavefrom(1, true, false);
    ctl.clearJournal();
    ASSERT_TRUE(captureRows(page, 300));
    QTest::qWait(300);

    std::vector<uint8_t> block;
    for (const sim::SentCommand &c : ctl.sentCommands())
        if (c.command == 1)
            block = c.bytes;
    ASSERT_EQ(block.size(), size_t(DPAUXFwParamSize));
    EXPECT_EQ(block[0] | block[1] << 8, 0x8000) << "the port's channel in the firmware block";

    // The trace: AUX on line 12 (high after bytes whose last bit is 1), HPD on line 1.
    auto linesSeen = [](WFM_LIST *s, int *count) {
        quint16 any = 0, all = 0xFFFF;
        *count = int(s->count());
        for (qint64 i = 0; i < s->count(); ++i) {
            quint16 v = 0;
            s->readSample(i, &v);
            any |= v;
            all &= v;
        }
        return std::make_pair(any, all);
    };
    WaveformArea *pane = page->waveformArea();
    ASSERT_TRUE(pane);
    int paneSamples = 0;
    const auto lines = linesSeen(pane->store(), &paneSamples);
    ASSERT_GT(paneSamples, 100);
    EXPECT_EQ(lines.first, quint16((1u << 12) | (1u << 1))) << "only the AUX and HPD lines";
    EXPECT_EQ(lines.second & (1u << 12), 0u) << "AUX is also low";

    QToolButton *convert = page->ribbon()->button("bnCvtToLA");
    ASSERT_TRUE(convert && convert->isEnabled());
    const int before = pages().size();
    KvBoxResponder::enable({0, 0, 0});
    convert->click();
    const bool opened = waitUntil([&] { return pages().size() > before; }, 20000);
    const QStringList boxes = KvBoxResponder::askedTitles();
    KvBoxResponder::disable();
    ASSERT_TRUE(opened) << boxes.join(QLatin1Char('|')).toStdString();
    auto *la = qobject_cast<LaSubWindow *>(virtualPageOf(pages().last()));
    ASSERT_TRUE(la);
    EXPECT_TRUE(la->fileError().isEmpty()) << la->fileError().toStdString();
    WaveformArea *b = la->waveformArea();
    // The AUX line's channel row (beside the decoder's row) is channel 12.
    QList<int> auxChannels;
    for (int r = 0; r < b->labelCount(); ++r)
        if (b->label(r).iLabelType == 0 && b->label(r).name().startsWith(QStringLiteral("Aux")))
            auxChannels << b->label(r).firstChannel();
    EXPECT_EQ(auxChannels, QList<int>{12});
    int laSamples = 0;
    const auto converted = linesSeen(b->store(), &laSamples);
    EXPECT_EQ(laSamples, paneSamples);
    EXPECT_TRUE(converted.first & (1u << 12)) << "the AUX levels on channel 12";
    EXPECT_FALSE(converted.first & (1u << 15)) << "nothing on the port's channel 15";
}
