// I3C in the whole program (offscreen, demonstration instrument with its
// faults): picked in the protocol selection dialog (its OK stores the
// settings panel: 200 MHz), a capture run from the ribbon, the rows against
// the demonstration bus's script for the seed, the statistics against the
// rows' errors, and the detail pane of an ENTDAA round and an HDR-DDR row
// against their golden texts.
//
// PELLUCAST_TEST_SHOTS=<folder> keeps screenshots of the page and the
// detail panes; PELLUCAST_WRITE_GOLDEN=1 writes the golden texts anew.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/i3c/I3CModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "page/ribbon/LaToolBar.h"
#include "sim/core/SimDriverControl.h"
#include "sim/pa/I3CWords.h"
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

using namespace pa::modules::i3c;
namespace C = I3CCell;

namespace {

QString normalise(QString t)
{
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    for (QString &l : lines)
        while (l.endsWith(QLatin1Char(' ')))
            l.chop(1);
    return lines.join(QLatin1Char('\n'));
}

void expectGolden(const QString &html, const char *name)
{
    const QString path =
        QStringLiteral(PC_TEST_SOURCE_DIR "/tests/pa/modules/i3c/golden/%1.html").arg(QLatin1String(name));
    QFile f(path);
    if (qEnvironmentVariableIntValue("PELLUCAST_WRITE_GOLDEN") == 1) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(normalise(html).toStdString(), normalise(QString::fromUtf8(f.readAll())).toStdString());
}

class I3cPageTest : public PaPageTestBase {
protected:
    void SetUp() override { startWindow("{\"seed\": 7, \"i3cFaults\": true}"); }
};

TEST_F(I3cPageTest, DemonstrationCaptureRowsStatisticsAndDetails)
{
    {
        QFile f(QDir(GetUserDataDir()).filePath(QStringLiteral("I3C_CustomStaticAddr.bin")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1, char(simpa::kI3cLegacyAddress)));
    }
    PASubWindow *page = openFromStartPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(pickProtocol(page, I3CProtocolId, [](PAProtocolDlg *dlg) {
        QTest::qWait(50);
        keepShot(dlg, QStringLiteral("i3c-settings"));
    }));
    ASSERT_EQ(page->protocolId(), quint32(I3CProtocolId));
    PAModuleCtx *ctx = page->moduleContext();
    EXPECT_EQ(static_cast<cI3CParam *>(ctx->param)->GetSampleRate(), 200000000u);

    ASSERT_TRUE(captureRows(page, 400, 40000));
    QTest::qWait(400);
    keepShot(win.get(), QStringLiteral("i3c-page"));

    // The decoder's rows (the page adds its own message rows).
    PARowStore &store = *page->model()->Store();
    std::vector<qint64> decoded;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        if (row->cells.Layout() || row->cells[C::Information].toString() == QLatin1String("*** Data Lost"))
            decoded.push_back(r);
    }
    const std::vector<simpa::I3cDemoRow> expected = simpa::I3cScriptRows(ctl.seed(), true, 2000000000000ull);
    ASSERT_GT(decoded.size(), 300u);
    ASSERT_LE(decoded.size(), expected.size());
    int mismatches = 0;
    for (size_t i = 0; i < decoded.size() && mismatches < 5; ++i) {
        const PAReportRecord *row = store.At(quint64(decoded[i]));
        const simpa::I3cDemoRow &e = expected[i];
        const QVariant type = row->cells[C::Type], ccc = row->cells[C::Ccc];
        const QString want = e.address < 0 ? QString()
                             : (e.address >> 1) == 0x7E ? QStringLiteral("Broadcast Addr.(7Eh)")
                                                        : QString::asprintf("%02Xh", e.address >> 1);
        const bool same = (type.isValid() ? type.toInt() : -1) == e.type &&
                          (ccc.isValid() ? (ccc.toInt() & 0xFF) : -1) == e.ccc &&
                          row->cells[C::Address].toString() == want &&
                          row->cells[C::Error].toString().toStdString() == e.error &&
                          (e.info.empty() || row->cells[C::Information].toString().toStdString() == e.info);
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "row " << decoded[i] << " (frame " << i << "): type " << type.toInt() << " error "
                          << row->cells[C::Error].toString().toStdString() << ", expected type " << e.type
                          << " error " << e.error;
        }
    }

    // The statistics: every error of the rows counted under its item and
    // under "Error Type", with the row's index.
    std::map<QString, std::vector<qint32>> byName;
    std::vector<qint32> all;
    for (qint64 r : decoded) {
        const QString text = store.At(quint64(r))->cells[C::Error].toString();
        for (const QString &piece : text.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            const QString name = piece.section(QLatin1Char(' '), 0, 0) == QLatin1String("DDR") ? piece.section(QLatin1Char(' '), 0, 1) : piece.section(QLatin1Char(' '), 0, 0);
            byName[name].push_back(qint32(r));
            all.push_back(qint32(r));
        }
    }
    ASSERT_GT(all.size(), 20u);
    PTC_STAT_LIST *tree = PAStatistics(ctx, 0);
    ASSERT_TRUE(tree && tree->size() == 1 && tree->at(0).subList);
    const PTC_STAT_LIST &items = *tree->at(0).subList;
    auto rowsOf = [](const PTC_STAT &item) {
        std::vector<qint32> v;
        for (int i = 0; i < item.rows.size(); ++i)
            v.push_back(item.rows.at(i));
        return v;
    };
    EXPECT_EQ(items[0].v2, qint32(all.size()));
    EXPECT_EQ(rowsOf(items[0]), all);
    const std::pair<int, const char *> named[] = {{1, "DDR-CRC"}, {2, "DDR-Preamble"}, {3, "DDR Parity"},
                                                  {4, "TE0"},     {5, "TE1"},          {6, "TE2"},
                                                  {7, "TE3"},     {8, "TE4"},          {9, "TE5"},
                                                  {10, "DDR NACK"}};
    for (const auto &n : named) {
        SCOPED_TRACE(n.second);
        const std::vector<qint32> &want = byName[QString::fromLatin1(n.second)];
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(items[n.first].v2, qint32(want.size()));
        EXPECT_EQ(rowsOf(items[n.first]), want);
    }

    // The detail pane of the first ENTDAA round and of the first HDR-DDR row.
    qint64 round = -1, hdr = -1, caps = -1;
    for (qint64 r : decoded) {
        const PAReportRecord *row = store.At(quint64(r));
        if (round < 0 && row->cells[C::Information].toString() == QLatin1String("ENTDAA Round 1"))
            round = r;
        if (hdr < 0 && row->cells[C::Type].toInt() == I3cHdrDdr && row->cells[C::Type].isValid())
            hdr = r;
        if (caps < 0 && r > 0 && store.At(quint64(r - 1))->cells[C::Ccc].toInt() == (0x20000 | 0x95) &&
            !row->cells[C::Type].isValid())
            caps = r;
    }
    ASSERT_GE(round, 0);
    ASSERT_GE(hdr, 0);
    ASSERT_GE(caps, 0);
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    auto *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    const struct {
        qint64 row;
        const char *golden;
        const char *line;
    } panes[] = {{round, "demo_entdaa_round1", "Dynamic Address:3A"},
                 {hdr, "demo_hdr_ddr", "CRC-5 Checksum"},
                 {caps, "demo_getcaps", "GETCAP1"}};
    for (const auto &p : panes) {
        SCOPED_TRACE(p.golden);
        table->setCurrentIndex(page->proxy()->index(int(p.row), C::Raw + 1));
        QTest::qWait(100);
        EXPECT_TRUE(browser->toPlainText().contains(QLatin1String(p.line))) << browser->toPlainText().toStdString();
        expectGolden(table->currentIndex().data(PARoleDetail).toString(), p.golden);
        keepShot(win.get(), QStringLiteral("i3c-page-") + QLatin1String(p.golden));
        QTextBrowser view;
        view.resize(640, 720);
        view.setHtml(table->currentIndex().data(PARoleDetail).toString());
        view.show();
        QTest::qWait(50);
        keepShot(&view, QStringLiteral("i3c-detail-") + QLatin1String(p.golden));
    }
}

} // namespace
