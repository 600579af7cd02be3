// The 10BASE-T1S filter panel and packet detail through the page, on a
// fixture capture the demonstration instrument replays as 10BASE-T1S words:
// display-filter expressions typed into the panel and applied with the
// filter dock's button keep exactly the frames of tshark's frame list for the
// same expression on the same file (BEACON rows stay); the address,
// EtherType and data boxes with and without "Not" keep the frames the
// file's bytes say; the detail of an NTSCF frame's Data cell shows the
// stream header section and one section per ACF message, in order.
// PELLUCAST_TEST_SHOTS=<folder> keeps pictures of the panel with an
// expression applied and of frame details.

#include "app/StartPage.h"
#include "app/WYNMainWindow.h"
#include "app/WynPageOps.h"
#include "core/device/DrvLib.h"
#include "page/ribbon/LaToolBar.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/modules/t1s/T1SModule.h"
#include "pa/window/ui/PAProtocolDlg.h"
#include "pa/window/ui/PASubWindow.h"
#include "page/VirtualSubWindow.h"
#include "sim/core/SimDriverControl.h"
#include "support/PageTestTools.h"
#include "support/PcapReader.h"
#include "support/TestEnv.h"
#include "support/TestPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pa::modules::t1s;

namespace {

// Makes every tab and dock that holds `w` the current one, so that it is laid out and shown.
void bringForward(QWidget *w)
{
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(p))
            stack->setCurrentWidget(child);
        else if (auto *dock = qobject_cast<QDockWidget *>(p)) {
            dock->show();
            dock->raise();
        }
    QTest::qWait(50);
}

QString fixture(const char *name)
{
    return QDir(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures")).filePath(QString::fromLatin1(name));
}

// tshark's frame numbers for the expression, with the dissection settings
// the display filter follows.
std::vector<int> tsharkFrames(const QString &file, const QString &expression, QString *failure)
{
    QProcess p;
    p.start(QStringLiteral("tshark"),
            {QStringLiteral("-r"), file, QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("ip.defragment:FALSE"),
             QStringLiteral("-o"), QStringLiteral("tcp.desegment_tcp_streams:FALSE"), QStringLiteral("-o"),
             QStringLiteral("someip.reassemble_tp:FALSE"), QStringLiteral("-d"), QStringLiteral("udp.port==30490,someip"),
             QStringLiteral("-Y"), expression, QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
             QStringLiteral("frame.number")});
    std::vector<int> out;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *failure = QString::fromLocal8Bit(p.readAllStandardError());
        return out;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            out.push_back(line.trimmed().toInt());
    return out;
}

// The ACF messages of an NTSCF payload (after the EtherType): their types, read
// from the bytes (a 12-byte stream header, then messages of 7-bit type and
// 9-bit length in quadlets).
std::vector<int> acfTypes(const QByteArray &payload)
{
    std::vector<int> types;
    if (payload.size() < 12 || quint8(payload[0]) != 0x82)
        return types;
    const int dataLength = (quint8(payload[1]) & 0x07) << 8 | quint8(payload[2]);
    const int end = std::min(payload.size(), 12 + dataLength);
    for (int at = 12; at + 2 <= end;) {
        const int type = quint8(payload[at]) >> 1;
        const int quadlets = (quint8(payload[at]) & 1) << 8 | quint8(payload[at + 1]);
        if (quadlets == 0 || at + 4 * quadlets > end)
            break;
        types.push_back(type);
        at += 4 * quadlets;
    }
    return types;
}

class PaT1SFilterFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        file = fixture("mixed.pcap");
        ASSERT_TRUE(testenv::readPcapRecords(file, sent));
        ASSERT_TRUE(ctl.setSettingsJson(
            QStringLiteral("{\"seed\": 4, \"t1sReplayPcap\": \"%1\"}").arg(file).toStdString()));
        DrvLib::unload();
        ASSERT_TRUE(DrvLib::load());
        registerPaPageFactories();
        win = PageTestSurroundings::makeWindow();
        win->show();
    }
    void TearDown() override
    {
        win.reset();
        TestPage::registerFactories();
        surroundings.reset();
        ctl.clearSettings();
    }

    // The page with the replayed capture, captured from the ribbon.
    PASubWindow *capture()
    {
        auto *add = win->startPage()->findChild<QToolButton *>(QStringLiteral("bnAddPA"));
        add->setVisible(true);
        add->click();
        QTest::qWait(50);
        auto *page = qobject_cast<PASubWindow *>(
            virtualPageOf(win->pageArea()->subWindowList(QMdiArea::CreationOrder).value(0)));
        if (!page)
            return nullptr;
        win->resize(1600, 1000);
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<PAProtocolDlg *>(QApplication::activeModalWidget());
            if (dlg && dlg->selectProtocol(XBaseT1SProtocolId))
                dlg->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        });
        page->ribbon()->button("bnPaProtocol")->click();
        if (page->protocolId() != quint32(XBaseT1SProtocolId))
            return nullptr;
        page->ribbon()->button("bnPaStart")->click();
        const bool all = waitUntil([&] { return frameRows(page).size() >= sent.records.size(); }, 30000);
        page->ribbon()->button("bnPaStop")->click();
        if (!all || !waitUntil([&] { return !page->isCapturing(); }, 20000))
            return nullptr;
        QTest::qWait(300);
        return page;
    }
    static std::vector<qint64> frameRows(PASubWindow *page)
    {
        std::vector<qint64> rows;
        QMutexLocker lock(page->model()->Mutex());
        const PARowStore *store = page->model()->Store();
        for (qint64 r = 0; store && r < store->Count(); ++r)
            if (T1SRowViewOf(store->At(quint64(r))->cells).frame)
                rows.push_back(r);
        return rows;
    }
    static bool isBeacon(PASubWindow *page, qint64 row)
    {
        QMutexLocker lock(page->model()->Mutex());
        const PAReportRecord &r = *page->model()->Store()->At(quint64(row));
        return r.cells.Layout() == T1SCompactRow() && (r.cells.Fields() & T1SFieldBeacon);
    }
    // Applies the panel as it is now with the filter dock's button; answers
    // the frame numbers (1 = the file's first) of the frame rows shown and
    // counts the BEACON rows shown (the page's own rows, such as the capture's
    // start, are neither).
    std::vector<int> apply(PASubWindow *page, int *beaconsShown = nullptr)
    {
        page->findChild<QPushButton *>(QStringLiteral("m_FilterApply"))->click();
        const int rows = int(page->model()->Store()->Count());
        waitUntil([&] { return page->proxy()->ExaminedRows() >= rows; }, 20000);
        waitUntil([&] { return page->proxy()->rowCount() == page->proxy()->AcceptedRows(); }, 10000);
        std::vector<int> numbers;
        int beacons = 0;
        const std::vector<qint64> frames = frameRows(page);
        for (int r = 0; r < page->proxy()->rowCount(); ++r) {
            const qint64 source = page->proxy()->SourceRowOf(r);
            const auto at = std::lower_bound(frames.begin(), frames.end(), source);
            if (at != frames.end() && *at == source)
                numbers.push_back(int(at - frames.begin()) + 1);
            else if (isBeacon(page, source))
                ++beacons;
        }
        if (beaconsShown)
            *beaconsShown = beacons;
        return numbers;
    }

    std::unique_ptr<PageTestSurroundings> surroundings{new PageTestSurroundings};
    sim::DriverControl ctl;
    std::unique_ptr<WYNMainWindow> win;
    QString file;
    testenv::PcapFile sent;
};

} // namespace

TEST_F(PaT1SFilterFlow, ExpressionsConditionsAndFrameDetail)
{
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty())
        GTEST_SKIP() << "tshark is not installed";
    PASubWindow *page = capture();
    ASSERT_TRUE(page);
    const std::vector<qint64> frames = frameRows(page);
    ASSERT_EQ(frames.size(), sent.records.size());
    const int allRows = int(page->model()->Store()->Count());
    int beaconRows = 0;
    for (qint64 r = 0; r < allRows; ++r)
        beaconRows += isBeacon(page, r);
    ASSERT_GT(beaconRows, 0);

    QWidget *panel = page->filterWidget();
    ASSERT_TRUE(panel);
    auto edit = [&](const char *name) { return panel->findChild<QLineEdit *>(QLatin1String(name)); };
    auto check = [&](const char *name) { return panel->findChild<QCheckBox *>(QLatin1String(name)); };
    auto clearPanel = [&] {
        page->findChild<QPushButton *>(QStringLiteral("m_FilterClear"))->click();
        waitUntil([&] { return page->proxy()->rowCount() == allRows; }, 10000);
    };

    // Expressions: exactly tshark's frames; every BEACON row stays.
    const struct {
        const char *ours, *tshark;
    } expressions[] = {
        {"udp.port == 30490 && someip.serviceid in {0x1234, 0x5678}", nullptr},
        {"ip.addr == 192.168.0.0/16 and not arp", nullptr},
        {"vlan", nullptr},
        {"tcp", nullptr},
        {"arp or icmp", nullptr},
        {"ipv6", nullptr},
        {"avtp.subtype == 0x82", "ieee1722.subtype == 0x82"},
    };
    for (const auto &e : expressions) {
        SCOPED_TRACE(e.ours);
        QString failure;
        const std::vector<int> want =
            tsharkFrames(file, QString::fromLatin1(e.tshark ? e.tshark : e.ours), &failure);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        ASSERT_FALSE(want.empty());
        clearPanel();
        edit("m_edExpr")->setText(QString::fromLatin1(e.ours));
        int beacons = 0;
        EXPECT_EQ(apply(page, &beacons), want);
        EXPECT_EQ(beacons, beaconRows);
        EXPECT_EQ(panel->findChild<QLabel *>(QStringLiteral("m_stExprStatus"))->text(), QStringLiteral("Applied."));
    }
    bringForward(panel);
    keepShot(win.get(), QStringLiteral("t1s-filter-expression"));
    keepShot(panel, QStringLiteral("t1s-filter-panel"));

    // The boxes: what the file's bytes say, with and without "Not".
    auto framesWhere = [&](const std::function<bool(const QByteArray &)> &keep) {
        std::vector<int> out;
        for (size_t i = 0; i < sent.records.size(); ++i)
            if (keep(sent.records[i].bytes))
                out.push_back(int(i) + 1);
        return out;
    };
    const QByteArray first = sent.records[0].bytes;
    const QString firstDst = QString::fromLatin1(first.left(6).toHex(' '));
    const QString firstSrc = QString::fromLatin1(first.mid(6, 6).toHex('-'));
    // The replayed frames are padded to 60 bytes; the data condition reads the
    // bytes after the type.
    auto dataOf = [](const QByteArray &b) { return b.mid(14).leftJustified(46, '\0'); };
    const struct {
        const char *name;
        const char *box, *notBox;
        QString text;
        std::function<bool(const QByteArray &)> keep;
        bool beaconsStay;   // without "Not" (an empty cell reads as 0)
    } boxes[] = {
        {"destination", "m_edDesAddrValue", "m_CK_NotDesAddr", firstDst,
         [&](const QByteArray &b) { return b.left(6) == first.left(6); }, false},
        {"source", "m_edSouAddrValue", "m_CK_NotSouAddr", firstSrc,
         [&](const QByteArray &b) { return b.mid(6, 6) == first.mid(6, 6); }, false},
        {"EtherType", "m_edEtherValue", "m_CK_NotEther", QStringLiteral("0800"),
         [](const QByteArray &b) { return b.mid(12, 2) == QByteArray::fromHex("0800"); }, false},
        {"data", "m_edDataValue", "m_CK_NotData", QStringLiteral("45 00"),
         [&](const QByteArray &b) { return dataOf(b).startsWith(QByteArray::fromHex("4500")); }, false},
    };
    for (const auto &c : boxes) {
        for (bool negated : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (negated ? " with Not" : ""));
            clearPanel();
            edit(c.box)->setText(c.text);
            check(c.notBox)->setChecked(negated);
            int beacons = 0;
            const std::vector<int> want = framesWhere([&](const QByteArray &b) { return c.keep(b) != negated; });
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(apply(page, &beacons), want);
            EXPECT_EQ(beacons, negated ? beaconRows : 0);
        }
    }
    clearPanel();

    // The detail of each NTSCF frame's Data cell: the stream header section,
    // then one section per ACF message, in order.
    QTableView *table = page->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    QTextBrowser *browser = page->findChild<QTextBrowser *>(QStringLiteral("detialEdit"));
    ASSERT_TRUE(browser);
    int ntscf = 0;
    for (size_t i = 0; i < sent.records.size(); ++i) {
        const QByteArray &b = sent.records[i].bytes;
        if (b.mid(12, 2) != QByteArray::fromHex("22F0") || quint8(b[14]) != 0x82)
            continue;
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        const std::vector<int> acf = acfTypes(b.mid(14));
        ASSERT_FALSE(acf.empty());
        ++ntscf;
        table->setCurrentIndex(page->proxy()->index(int(frames[i]), T1SCell::Data + 1));
        QTest::qWait(50);
        const QString html = table->currentIndex().data(PARoleDetail).toString();
        const int header = html.indexOf(QStringLiteral("IEEE 1722 NTSCF"));
        ASSERT_GE(header, 0) << html.left(2000).toStdString();
        // The section titles between the stream header and the frame table,
        // in the order the HTML has them: one per ACF message.
        const int table = html.indexOf(QStringLiteral("<b>10BASE-T1S Frame</b>"));
        ASSERT_GT(table, header);
        QStringList titles;
        const QRegularExpression title(QStringLiteral("<td colspan='2'[^>]*><b>([^<]*)</b>"));
        // (From the header's title text on, so its own row is not matched.)
        auto m = title.globalMatch(html.mid(header, table - header));
        while (m.hasNext())
            titles << m.next().captured(1);
        ASSERT_EQ(titles.size(), int(acf.size())) << titles.join(QLatin1String(" | ")).toStdString();
        for (size_t k = 0; k < acf.size(); ++k)
            if (acf[k] == 1)   // ACF CAN
                EXPECT_TRUE(titles[int(k)].contains(QLatin1String("CAN"))) << titles[int(k)].toStdString();
        EXPECT_FALSE(browser->toPlainText().isEmpty());
        if (ntscf == 1) {
            bringForward(browser);
            keepShot(win.get(), QStringLiteral("t1s-detail-ntscf"));
            keepShot(browser, QStringLiteral("t1s-detail-ntscf-pane"));
        }
    }
    EXPECT_GT(ntscf, 0);

    // Pictures of the details of a SOME/IP-SD and a CVF H.264 frame, found by tshark.
    if (!qEnvironmentVariableIsSet("PELLUCAST_TEST_SHOTS"))
        return;
    const struct {
        const char *expression, *name;
    } shots[] = {{"someipsd", "t1s-detail-someip-sd"}, {"cvf.format_subtype == 1", "t1s-detail-cvf-h264"}};
    for (const auto &shot : shots) {
        QString failure;
        const std::vector<int> found = tsharkFrames(file, QString::fromLatin1(shot.expression), &failure);
        if (found.empty())
            continue;
        table->setCurrentIndex(page->proxy()->index(int(frames[size_t(found[0] - 1)]), T1SCell::Data + 1));
        QTest::qWait(50);
        keepShot(browser, QString::fromLatin1(shot.name));
        // The whole detail, in a browser tall enough to hold it.
        QTextBrowser whole;
        whole.setOpenLinks(false);
        whole.setHtml(browser->toHtml());
        whole.resize(560, 1800);
        keepShot(&whole, QString::fromLatin1(shot.name) + QStringLiteral("-whole"));
    }
}
