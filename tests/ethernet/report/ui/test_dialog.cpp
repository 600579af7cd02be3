// The Ethernet report window on the report fixture, through its widgets: the
// Analysis button, the display filter box, the pages, double clicks, the
// kept report, CSV export, closing during an analysis, and the launcher a
// page opens it with.

#include "ethernet/filter/DisplayFilter.h"
#include "ethernet/report/ui/EthRptIoGraphWidget.h"
#include "ethernet/report/ui/EthernetReportDlg.h"
#include "ethernet/report/ui/EthernetReportLauncher.h"

#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthPacketStore.h"
#include "support/PcapReader.h"
#include "support/TestEnv.h"
#include "widgets/kVMessageBox.h"

#include "../ReportFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <atomic>

using namespace reportframes;

namespace {

// The numbers in the tests below, such as 93 packets, 30 AVTP frames or "Frame 1: 42 bytes",
// belong to this capture. A change to the capture means new numbers in many of them.
QVector<EthernetReportPacket> fixturePackets()
{
    QVector<EthernetReportPacket> v;
    testenv::readPcapReportPackets(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/report.pcap"), v);
    return v;
}

// A page's table of frames: one layout, the type as the page shows it.
class PacketRows : public EthHandoffRows
{
public:
    // Takes its own copy of the packets, so the rows stay valid whatever happens to the caller's
    // vector.
    explicit PacketRows(QVector<EthernetReportPacket> p) : packets(std::move(p)) {}
    QVector<EthernetReportPacket> packets;
    int rowCount() const override { return packets.size(); }
    int layoutCount() const override { return 1; }
    EthHandoffCells cells(int row, int) const override
    {
        const EthernetReportPacket &p = packets.at(row);
        // The type is a text as a page shows it, padded to four hex digits: 0x0800 gives "0x0800
        // (name)". The launcher's provider has to get the number back out of it, or the eth.type
        // filters below would find nothing.
        return EthHandoffCells{p.destination, p.source,
                               QStringLiteral("0x%1 (name)").arg(p.etherType, 4, 16, QLatin1Char('0')), p.payload};
    }
    qint64 rowTime(int row) const override { return packets.at(row).time; }
};

// Builds what a page hands to the launcher. The lambdas hold the packets by value, so the hooks
// may outlive the vector passed in. The pointer selected is kept as it is and must stay valid as
// long as rows can be selected; null means that nobody listens.
EthReportPageHooks hooksFor(const QVector<EthernetReportPacket> &packets, std::vector<int> *selected = nullptr,
                            const QString &workingDirectory = QString())
{
    EthReportPageHooks h;
    h.captureRunning = []() { return false; };
    // Every call makes a fresh set of rows that belongs to the caller. Copying the QVector is
    // cheap, as the data is shared until someone changes it.
    h.rows = [packets]() { return std::make_unique<PacketRows>(packets); };
    h.rowSelector = [selected](int row) {
        if (selected)
            selected->push_back(row);
    };
    // The identity is built from the packet count, the first and last time and a name. The same
    // packets therefore give the same text, which the reopening test needs. An empty table gives
    // an empty text, and the check also keeps first() and last() from being called on an empty
    // vector.
    h.identity = [packets]() {
        return packets.isEmpty() ? QString()
                                 : ethReportIdentityText(0, false, packets.size(), packets.first().time,
                                                         packets.last().time, QStringLiteral("page.plw"));
    };
    h.workingDirectory = workingDirectory;
    return h;
}

// The dialogs are fed through the launcher's own provider and not with ready packets, so these
// tests also cover the way from the cells of a page to a packet.
EthReportPacketProvider providerOf(const QVector<EthernetReportPacket> &packets)
{
    return EthernetReportLauncher::reportProvider(hooksFor(packets), QStringLiteral("Ethernet Report"));
}

// Finds a widget by object name and returns null with a recorded failure when there is none, since
// a function with a result cannot use ASSERT.
template <class T>
T *child(QWidget *dlg, const char *name)
{
    T *w = dlg->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Presses the button and handles events until the worker is done. It gives false if the analysis
// still runs after 60 seconds, so callers wrap it in ASSERT_TRUE and do not go on with unfinished
// pages.
bool analyse(EthernetReportDlg &dlg)
{
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pAnalyzeBtn"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return !dlg.analysisRunning(); }, 60000);
}

// Counts the rows of the model behind the view, which is what is left after filtering, not what
// the analysis found.
int proxyRows(EthernetReportDlg &dlg, const char *view)
{
    return child<QTableView>(&dlg, view)->model()->rowCount();
}

// Goes through the edit and the Apply button, as a user does. The state can be read as soon as the
// call returns.
void applyFilter(EthernetReportDlg &dlg, const QString &text)
{
    QLineEdit *edit = child<QLineEdit>(&dlg, "m_pPacketFilterEdit");
    edit->setText(text);
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pPacketFilterApplyBtn"), Qt::LeftButton);
}

// A double click on a cell as the user makes it (a click first, so the view
// knows the pressed cell).
void doubleClick(QTableView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// The colour group is named because the test window may or may not be the active one, and the
// current group would change with that.
QColor baseOf(QWidget *w)
{
    return w->palette().color(QPalette::Active, QPalette::Base);
}

// The whole text of an entry must match, at any depth. An entry that carries a count after the
// analysis, such as "Packets (93)", is not found by its bare name. No match gives null, through
// value(0), besides the recorded failure.
QTreeWidgetItem *navItem(EthernetReportDlg &dlg, const char *text)
{
    const auto items = child<QTreeWidget>(&dlg, "m_pNavTree")
                           ->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(items.size(), 1) << text;
    return items.value(0);
}

// Changes the page by making the entry current, without a mouse event, so it works for entries
// that are scrolled out of sight.
void showNav(EthernetReportDlg &dlg, const char *text)
{
    child<QTreeWidget>(&dlg, "m_pNavTree")->setCurrentItem(navItem(dlg, text));
}

class ReportDialogTest : public ::testing::Test
{
protected:
    // With the responder on, message boxes are recorded for the test to read through asked() and
    // do not wait for a user.
    void SetUp() override { KvBoxResponder::enable(); }
    void TearDown() override
    {
        KvBoxResponder::disable();
        // The chooser is static and outlasts the dialog. The export test sets one that refers to a
        // local variable, so it has to be taken away before the next test could call it.
        EthernetReportDlg::setSaveFileChooser(nullptr);
    }
    // The files and the packet store that the tests write go below this folder.
    testenv::ScopedTestFolder folder;
};

TEST_F(ReportDialogTest, AnalysisFillsThePacketListAndThePages)
{
    const QVector<EthernetReportPacket> packets = fixturePackets();
    EthernetReportDlg dlg(providerOf(packets));
    dlg.show();
    // First the state before any analysis: a hint in the info line, no export, and a properties
    // page that says so.
    EXPECT_EQ(child<QLabel>(&dlg, "m_pInfoLabel")->text(),
              QStringLiteral("Click \"Analysis\" to load the report's packets."));
    EXPECT_FALSE(child<QPushButton>(&dlg, "m_pExportBtn")->isEnabled());
    EXPECT_TRUE(child<QTextBrowser>(&dlg, "m_pPropertiesBrowser")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Not analysed yet")));
    ASSERT_TRUE(analyse(dlg));
    EXPECT_EQ(proxyRows(dlg, "m_pPacketView"), packets.size());
    EXPECT_TRUE(child<QPushButton>(&dlg, "m_pExportBtn")->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(&dlg, "m_pProgressBar")->isVisible());
    // The bytes C2 B7 are the UTF-8 form of the middle dot, which is why the text goes through
    // fromUtf8. The check covers the start of the line and leaves the rest open.
    EXPECT_TRUE(child<QLabel>(&dlg, "m_pInfoLabel")
                    ->text()
                    .startsWith(QString::fromUtf8("Packets: 93 \xC2\xB7 Displayed: 93 (100.0%) \xC2\xB7 Duration: 4.043 s")))
        << child<QLabel>(&dlg, "m_pInfoLabel")->text().toStdString();
    // The first row is current and its detail shown.
    QTreeWidget *detail = child<QTreeWidget>(&dlg, "m_pPacketDetailTree");
    // Items 0 and 1 are read next, so there must be at least two: the frame line that the dialog
    // puts on top and the first section of the dissector.
    ASSERT_GT(detail->topLevelItemCount(), 1);
    EXPECT_EQ(detail->topLevelItem(0)->text(0), QStringLiteral("Frame 1: 42 bytes captured"));
    // Then the sections of the dissector's table, without the table's heading.
    EXPECT_EQ(detail->topLevelItem(1)->text(0),
              QStringLiteral("Ethernet II, Src: 02-00-AC-5E-00-01, Dst: FF-FF-FF-FF-FF-FF"));
    // "FieldValue" is what the two heading cells "Field" and "Value" would read as when run
    // together into one item.
    EXPECT_TRUE(detail->findItems(QStringLiteral("FieldValue"), Qt::MatchRecursive | Qt::MatchExactly).isEmpty());
    ASSERT_GT(detail->topLevelItem(1)->childCount(), 0);
    EXPECT_EQ(detail->topLevelItem(1)->child(0)->text(0), QStringLiteral("Destination: FF-FF-FF-FF-FF-FF"));
    // The dump shows the offset, then the bytes with a wider gap after the eighth: the broadcast
    // destination, the source, and 08 06, the type of ARP.
    EXPECT_TRUE(child<QPlainTextEdit>(&dlg, "m_pPacketBytesEdit")
                    ->toPlainText()
                    .startsWith(QStringLiteral("0000   ff ff ff ff ff ff 02 00  ac 5e 00 01 08 06")));
    QAbstractItemModel *list = child<QTableView>(&dlg, "m_pPacketView")->model();
    EXPECT_EQ(list->data(list->index(0, 1)).toString(), QStringLiteral("0.000000"));
    EXPECT_TRUE(child<QTabWidget>(&dlg, "m_pConvTabs")->tabText(0).startsWith(QStringLiteral("Ethernet (")));
    QTreeWidget *proto = child<QTreeWidget>(&dlg, "m_pProtoTree");
    // Every frame is an Ethernet frame, so the hierarchy has one root, and it holds 100 percent of
    // both shares.
    ASSERT_EQ(proto->topLevelItemCount(), 1);
    EXPECT_EQ(proto->topLevelItem(0)->text(0), QStringLiteral("Ethernet"));
    EXPECT_EQ(proto->topLevelItem(0)->text(1), QStringLiteral("100.0"));
    EXPECT_EQ(proto->topLevelItem(0)->text(3), QStringLiteral("100.0"));
    EXPECT_EQ(proto->topLevelItem(0)->text(6), QStringLiteral("0"));   // every packet goes on below Ethernet
    // 4.043 s at 100 ms.
    EXPECT_EQ(child<EthRptIoGraphWidget>(&dlg, "m_pIoGraph")->values().size(), 41);
}

TEST_F(ReportDialogTest, TheFilterBoxTakesExpressionsAndElseSearchesTheText)
{
    EthernetReportDlg dlg(providerOf(fixturePackets()));
    dlg.show();
    ASSERT_TRUE(analyse(dlg));
    QLineEdit *edit = child<QLineEdit>(&dlg, "m_pPacketFilterEdit");
    QLabel *status = child<QLabel>(&dlg, "m_pPacketFilterStatus");
    // The pointer is taken once and used for all the filters below; filtering changes the rows of
    // this model and does not replace it.
    QAbstractItemModel *list = child<QTableView>(&dlg, "m_pPacketView")->model();
    applyFilter(dlg, QStringLiteral("eth.type == 0x22f0"));
    // The colour of the box, the status text and the mode say the same thing in three ways: green
    // and mode 1 for an expression, yellow and mode 2 for a text search, the normal colour and
    // mode 0 for no filter.
    EXPECT_EQ(baseOf(edit), QColor(175, 255, 175));
    EXPECT_EQ(status->text(), QStringLiteral("Filter expression"));
    EXPECT_EQ(dlg.packetFilterMode(), 1);
    const int avtp = list->rowCount();
    EXPECT_EQ(avtp, 30);   // tshark -Y "eth.type == 0x22f0" on the fixture
    // 30 of 93 packets are 32.26 percent, shown as 32.3%. The properties page follows the filter
    // without a new analysis.
    EXPECT_TRUE(child<QTextBrowser>(&dlg, "m_pPropertiesBrowser")->toPlainText().contains(QStringLiteral("30 (32.3%)")));

    // "who" is no field: a search of the texts, in any letter case.
    applyFilter(dlg, QStringLiteral("who HAS"));
    // The yellow box warns that the text was not understood as an expression, and the tooltip
    // gives the parser's reason.
    EXPECT_EQ(baseOf(edit), QColor(255, 255, 175));
    EXPECT_EQ(status->text(), QStringLiteral("Text search"));
    EXPECT_TRUE(status->toolTip().startsWith(QStringLiteral("Not a filter expression: ")));
    ASSERT_EQ(list->rowCount(), 3);
    // Column 6 is the Info text. The filter says "who HAS" and the rows say "Who has", so the
    // search ignores letter case.
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(list->data(list->index(r, 6)).toString().startsWith(QStringLiteral("Who has"))) << r;
    // The protocol path text is searched too.
    applyFilter(dlg, QStringLiteral(":vlan:"));
    EXPECT_EQ(list->rowCount(), 4);

    // Blanks count as no filter: the box gets its normal colour back, the status is cleared and
    // all 93 packets return.
    applyFilter(dlg, QStringLiteral("   "));
    EXPECT_EQ(dlg.packetFilterMode(), 0);
    EXPECT_EQ(baseOf(edit), QPalette().color(QPalette::Active, QPalette::Base));
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(list->rowCount(), 93);

    // A filter that hides every packet.
    applyFilter(dlg, QStringLiteral("eth.type == 0x1234"));
    EXPECT_EQ(list->rowCount(), 0);
    // With no packet displayed there is nothing to take an average or a time span from, so the
    // page has to show "N/A" and must not divide by zero.
    const QString props = child<QTextBrowser>(&dlg, "m_pPropertiesBrowser")->toPlainText();
    EXPECT_TRUE(props.contains(QStringLiteral("0 (0.0%)")));
    EXPECT_TRUE(props.contains(QStringLiteral("N/A")));
    // Clear works at once, without a press on Apply.
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pPacketFilterClearBtn"), Qt::LeftButton);
    EXPECT_EQ(list->rowCount(), 93);
}

// The box takes 32,767 characters: an expression too deep or too long for
// the filter is a text search with the reason, never a crash.
TEST_F(ReportDialogTest, TooDeepOrTooLongExpressionsAreSearchedWithTheReason)
{
    EthernetReportDlg dlg(providerOf(fixturePackets()));
    dlg.show();
    ASSERT_TRUE(analyse(dlg));
    QLabel *status = child<QLabel>(&dlg, "m_pPacketFilterStatus");
    // Each text is shorter than the 32,767 characters the box takes, so nothing is cut off before
    // it reaches the filter. The first has 9000 + 2 + 9000 = 18002 characters and the last 5460 *
    // 6 + 2 = 32762, both over the limit of 8192. The second is one level over the depth bound and
    // so gives the other reason.
    const struct {
        QString text;
        const char *reason;
    } cases[] = {
        {QString(9000, QLatin1Char('(')) + QStringLiteral("ip") + QString(9000, QLatin1Char(')')),
         "The expression is too long (at most 8192 characters)"},
        {QString(kDisplayFilterMaxDepth + 1, QLatin1Char('!')) + QStringLiteral("ip"),
         "The expression is nested too deeply"},
        {QStringLiteral("ip or ").repeated(5460) + QStringLiteral("ip"), "The expression is too long"},
    };
    for (const auto &c : cases) {
        applyFilter(dlg, c.text);
        // A refused expression still filters, as a text search, so the user gets a result together
        // with the explanation.
        EXPECT_EQ(dlg.packetFilterMode(), 2);
        EXPECT_EQ(status->text(), QStringLiteral("Text search"));
        EXPECT_TRUE(status->toolTip().contains(QLatin1String(c.reason))) << status->toolTip().left(200).toStdString();
    }
    // At the depth bound the expression filters as any other.
    applyFilter(dlg, QString(kDisplayFilterMaxDepth, QLatin1Char('(')) + QStringLiteral("eth.type == 0x22f0")
                         + QString(kDisplayFilterMaxDepth, QLatin1Char(')')));
    // This pins the depth bound from below, while the case with one more level above pins it from
    // the other side. The 30 rows are the same as for the expression without parentheses.
    EXPECT_EQ(dlg.packetFilterMode(), 1);
    EXPECT_EQ(child<QTableView>(&dlg, "m_pPacketView")->model()->rowCount(), 30);
}

TEST_F(ReportDialogTest, NavigationShowsTheFirstPageOfAGroup)
{
    EthernetReportDlg dlg(providerOf(fixturePackets()));
    dlg.show();
    // The entries have a reliable place on the screen once the window is exposed, and the click
    // and the width check below both use visualItemRect.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTreeWidget *nav = child<QTreeWidget>(&dlg, "m_pNavTree");
    QStackedWidget *stack = child<QStackedWidget>(&dlg, "m_pStack");
    QTreeWidgetItem *statistics = navItem(dlg, "Statistics");
    // "Statistics" is a group without a page of its own. The stack shows the page of its first
    // entry, but the group stays the current item, so the selection does not jump away under the
    // mouse.
    QTest::mouseClick(nav->viewport(), Qt::LeftButton, Qt::NoModifier, nav->visualItemRect(statistics).center());
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("m_pPropertiesPage"));
    EXPECT_EQ(nav->currentItem(), statistics);
    showNav(dlg, "Analysis");
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("m_pExpertPage"));
    EXPECT_EQ(nav->topLevelItemCount(), 3);
    EXPECT_EQ(nav->topLevelItem(1)->childCount(), 5);
    EXPECT_EQ(nav->topLevelItem(2)->childCount(), 8);
    // Every entry reads in full, down to "SOME/IP Service Discovery".
    for (QTreeWidgetItemIterator it(nav); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        // The width an entry needs is its indent, its icon with a gap of 4 pixels if it has one,
        // its text in its own font, and 8 pixels of margin. If the sum is larger than the
        // viewport, the end of the text would be cut off.
        const int icon = item->icon(0).isNull() ? 0 : nav->iconSize().width() + 4;
        const int text = QFontMetrics(item->font(0)).horizontalAdvance(item->text(0));
        EXPECT_LE(nav->visualItemRect(item).left() + icon + text + 8, nav->viewport()->width())
            << item->text(0).toStdString();
    }
}

TEST_F(ReportDialogTest, DoubleClicksReachThePacketAndThePage)
{
    std::vector<int> selected;
    EthernetReportDlg dlg(providerOf(fixturePackets()));
    dlg.setRowSelector([&selected](int row) { selected.push_back(row); });
    // A fixed size makes the layout, and with it the clicked cells, independent of the default
    // size of the window.
    dlg.resize(1180, 720);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ASSERT_TRUE(analyse(dlg));
    QTableView *list = child<QTableView>(&dlg, "m_pPacketView");
    // Index 2 is the third line, and the packets are numbered from 1, so the page is told row 3.
    doubleClick(list, list->model()->index(2, 0));
    EXPECT_EQ(selected, std::vector<int>{3});

    // The "Packets" cell of a conversation: the conversation's first packet.
    showNav(dlg, "Conversations");
    // Tab 3 holds the TCP conversations. The result of the wait below is dropped because the
    // assert after it reports an empty table anyway.
    child<QTabWidget>(&dlg, "m_pConvTabs")->setCurrentIndex(3);
    QTableView *conv = child<QTableView>(&dlg, "m_pConvTcpView");
    (void)QTest::qWaitFor([&] { return conv->model()->rowCount() > 0; }, 10000);
    ASSERT_GT(conv->model()->rowCount(), 0);
    // Fixes the meaning of column 4 before it is double-clicked, so a moved column fails here with
    // a clear message.
    EXPECT_EQ(conv->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("Packets"));
    // The list is emptied before each step, so that the next check sees just the rows that step
    // has selected.
    selected.clear();
    doubleClick(conv, conv->model()->index(0, 4));
    ASSERT_EQ(selected.size(), 1u);
    // The double click leaves the conversations, goes to the packet list and makes the packet
    // current there; the number in column 0 must be the one given to the page.
    EXPECT_EQ(child<QStackedWidget>(&dlg, "m_pStack")->currentWidget()->objectName(), QStringLiteral("m_pPacketsPage"));
    ASSERT_TRUE(list->currentIndex().isValid());
    EXPECT_EQ(list->model()->index(list->currentIndex().row(), 0).data().toInt(), selected.front());

    // A packet hidden by the display filter: the filter goes, the packet is shown.
    applyFilter(dlg, QStringLiteral("arp"));
    selected.clear();
    // The line has to be visible to become current, so the dialog drops the filter "arp" by
    // itself, and the mode goes back to 0.
    dlg.selectPacketOfRow(5);
    EXPECT_EQ(dlg.packetFilterMode(), 0);
    EXPECT_EQ(list->model()->index(list->currentIndex().row(), 0).data().toInt(), 5);
    EXPECT_EQ(selected, std::vector<int>{5});
    // No row: nothing happens; a row without a packet still reaches the page.
    dlg.selectPacketOfRow(0);
    // Row 500 is beyond the 93 packets. The list has nothing to show for it, but the page may
    // still have such a row, so it is passed on; row 0 is not.
    dlg.selectPacketOfRow(500);
    EXPECT_EQ(selected, (std::vector<int>{5, 500}));
}

TEST_F(ReportDialogTest, IssuesOnlyAndTheStatisticsText)
{
    EthernetReportDlg dlg(providerOf(fixturePackets()));
    dlg.show();
    ASSERT_TRUE(analyse(dlg));
    QTest::mouseClick(child<QCheckBox>(&dlg, "m_pIssuesOnlyCheck"), Qt::LeftButton);
    // No Ethernet or UDP conversation partner in this capture has an issue, so these tables become
    // empty while the packet list keeps the packets with warnings.
    EXPECT_EQ(proxyRows(dlg, "m_pConvEthView"), 0);
    EXPECT_EQ(proxyRows(dlg, "m_pEpUdpView"), 0);
    // The packets of the trackers' warnings (the fixture's incomplete IPv6
    // fragment set among them), and nothing else.
    QSet<int> warned;
    // One packet can have several warnings, so the rows go into a set; the list shows such a
    // packet once. Items of severity "Info" do not count as issues.
    for (const EthExpertItemRow &item : dlg.result().expertItems)
        if (item.severity != QLatin1String("Info"))
            warned.insert(item.row);
    // Without this check an empty list would agree with an empty set, and the comparison below
    // would say nothing.
    EXPECT_FALSE(warned.isEmpty());
    EXPECT_EQ(proxyRows(dlg, "m_pPacketView"), warned.size());
    EXPECT_GT(child<QTreeWidget>(&dlg, "m_pProtoTree")->topLevelItemCount(), 0);
    // The second click takes the box off again, so that the text filter below starts from the full
    // tables.
    QTest::mouseClick(child<QCheckBox>(&dlg, "m_pIssuesOnlyCheck"), Qt::LeftButton);
    // The statistics text filters the tables but never the packet list.
    child<QLineEdit>(&dlg, "m_pFilterEdit")->setText(QStringLiteral("192.168.2.254"));
    EXPECT_EQ(proxyRows(dlg, "m_pPacketView"), 93);
    // This filter takes effect as the text is set; there is no button to press as there is for the
    // packet list.
    EXPECT_EQ(proxyRows(dlg, "m_pConvIp4View"), 2);   // the DNS and the DHCP server
    // A hierarchy item stays when a descendant matches, showing only that branch.
    child<QLineEdit>(&dlg, "m_pFilterEdit")->setText(QStringLiteral("dhcp"));
    QTreeWidget *proto = child<QTreeWidget>(&dlg, "m_pProtoTree");
    EXPECT_FALSE(proto->topLevelItem(0)->isHidden());
    // Counts the items that are not hidden at every depth. The match on DHCP must keep the three
    // items above it, or the branch could not be reached.
    int visible = 0;
    QTreeWidgetItemIterator it(proto);
    while (*it) {
        visible += (*it)->isHidden() ? 0 : 1;
        ++it;
    }
    EXPECT_EQ(visible, 4);   // Ethernet, IPv4, UDP, DHCP
    child<QLineEdit>(&dlg, "m_pFilterEdit")->setText(QStringLiteral("  "));
    // Blanks count as no text here too, so the hidden branches come back.
    EXPECT_FALSE(proto->topLevelItem(0)->child(0)->isHidden());
}

TEST_F(ReportDialogTest, DetailRowsAreWarningsByTheirOwnMarkupOnly)
{
    // A DNS name holding the letters "red", and an ACF message too long for its frame.
    const QByteArray query = dns(0x0102, 0x0100, dnsName({"Ordered", "example", "com"}));
    // The name "Ordered" is the trap: code that looks for the word "red" anywhere in a line, and
    // not in its markup, would show this harmless query as a warning.
    const EthernetReportPacket named =
        frame(kB, kA, 0x0800, ipv4(17, "10.0.0.1", "10.0.0.2", udp(40000, 53, query)), 1);
    // The length 2 is given because the second byte is zero and would otherwise end the literal.
    const EthernetReportPacket broken = frame(kB, kA, 0x22F0, ntscf(QByteArray("\x1A\x00", 2)), 2, 1000);
    EthernetReportDlg dlg(providerOf({named, broken}));
    dlg.show();
    ASSERT_TRUE(analyse(dlg));
    QTableView *list = child<QTableView>(&dlg, "m_pPacketView");
    QTreeWidget *detail = child<QTreeWidget>(&dlg, "m_pPacketDetailTree");
    // Walks the detail tree anew on each call, so it gives the lines of the packet that is current
    // at that moment. With redOnly it keeps the lines in the warning colour.
    auto rows = [&](bool redOnly) {
        QStringList out;
        QTreeWidgetItemIterator it(detail);
        while (*it) {
            if (!redOnly || (*it)->foreground(0).color() == QColor(180, 0, 0))
                out.append((*it)->text(0));
            ++it;
        }
        return out;
    };
    // Making a row current fills the detail tree before the call returns, so it can be read in the
    // next line.
    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_TRUE(rows(false).join(QLatin1Char('\n')).contains(QStringLiteral("Ordered.example.com")));
    EXPECT_TRUE(rows(true).isEmpty()) << rows(true).join(QLatin1Char('|')).toStdString();
    list->setCurrentIndex(list->model()->index(1, 0));
    const QStringList red = rows(true);
    // A failure prints all the lines of the packet, which shows whether the warning is missing or
    // has just lost its colour.
    ASSERT_FALSE(red.isEmpty()) << rows(false).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(red.first().startsWith(QStringLiteral("Warning: ")));
}

TEST_F(ReportDialogTest, ExportWritesTheCurrentPage)
{
    QVector<EthernetReportPacket> packets = fixturePackets();
    // A request line that a spreadsheet would take for a formula.
    packets.append(frame(kB, kA, 0x0800,
                         ipv4(6, "192.168.2.1", "192.168.2.2", tcp(40100, 80, PSH | ACK, 1, 1, "=HYPERLINK(\"x\") /\r\n")),
                         94, packets.last().time + 1000000));
    EthernetReportDlg dlg(providerOf(packets));
    dlg.show();
    ASSERT_TRUE(analyse(dlg));
    // The chooser below refers to this variable and does not copy it, so each new value is the
    // file of the next export.
    QString answer = folder.file(QStringLiteral("packets.csv"));
    // Takes the place of the file dialog, which would wait for a user, and checks the caption and
    // the file filter on every export.
    EthernetReportDlg::setSaveFileChooser([&answer](QWidget *, const QString &caption, const QString &filter) {
        EXPECT_EQ(caption, QStringLiteral("Export CSV"));
        EXPECT_EQ(filter, QStringLiteral("CSV files (*.csv)"));
        return answer;
    });
    // The export writes what the list shows, so the filter decides the rows: the first one in the
    // file is packet 20, not packet 1.
    applyFilter(dlg, QStringLiteral("tcp.port == 80"));
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pExportBtn"), Qt::LeftButton);
    QByteArray csv = testenv::readFile(answer);
    // EF BB BF is the UTF-8 byte order mark, by which spreadsheets recognise the encoding. The
    // lines end in CR LF.
    EXPECT_TRUE(csv.startsWith(
        "\xEF\xBB\xBF\"No.\",\"Time\",\"Source\",\"Destination\",\"Protocol\",\"Length\",\"Info\"\r\n\"20\",\""));
    EXPECT_EQ(csv.count("\r\n"), 1 + 5);   // the four segments to port 80 and the one added
    // A cell that starts with "=" gets an apostrophe in front, so a spreadsheet takes it as text,
    // and quotes inside a cell are doubled: =HYPERLINK("x") / becomes "'=HYPERLINK(""x"") /".
    EXPECT_TRUE(csv.contains(",\"'=HYPERLINK(\"\"x\"\") /\"\r\n"));

    // The I/O graph in bytes per 100 ms.
    showNav(dlg, "I/O Graph");
    // Entry 1 of the unit box is bytes, and the heading of the second column has to follow it.
    // Numbers are written without quotes, unlike texts.
    child<QComboBox>(&dlg, "m_pIoUnitCombo")->setCurrentIndex(1);
    answer = folder.file(QStringLiteral("io.csv"));
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pExportBtn"), Qt::LeftButton);
    csv = testenv::readFile(answer);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF\"Interval start (s)\",\"Bytes\"\r\n0.000000,")) << csv.left(80).toStdString();

    // The hierarchy as a tree.
    showNav(dlg, "Protocol Hierarchy");
    answer = folder.file(QStringLiteral("proto.csv"));
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pExportBtn"), Qt::LeftButton);
    csv = testenv::readFile(answer);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF\"Protocol\",\"Percent Packets\",\"Packets\""));
    // A CSV file has no levels, so each line gives the whole path to its protocol, joined with " /
    // ".
    EXPECT_TRUE(csv.contains("\r\n\"Ethernet / IPv4 / UDP\",\""));

    // Conversations: only the current tab.
    showNav(dlg, "Conversations");
    // Tab 1 holds the IPv4 conversations. One heading line in the file and as many lines as that
    // table has rows show that the other tabs are left out.
    child<QTabWidget>(&dlg, "m_pConvTabs")->setCurrentIndex(1);
    answer = folder.file(QStringLiteral("conv.csv"));
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pExportBtn"), Qt::LeftButton);
    csv = testenv::readFile(answer);
    EXPECT_EQ(csv.count("\"Address A\""), 1);
    EXPECT_EQ(csv.count("\r\n"), 1 + proxyRows(dlg, "m_pConvIp4View"));

    // A file that cannot be written: the warning box, nothing else.
    answer = folder.file(QStringLiteral("no/such/folder/x.csv"));
    QTest::mouseClick(child<QPushButton>(&dlg, "m_pExportBtn"), Qt::LeftButton);
    // Read after the click, so that the list holds the box of the failed export. The check for an
    // empty list must come before last(), which needs an entry.
    const auto asked = KvBoxResponder::asked();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.last().title, QStringLiteral("Export CSV"));
    EXPECT_EQ(asked.last().text, QStringLiteral("Cannot write %1").arg(answer));
}

TEST_F(ReportDialogTest, ClosingDuringAnAnalysisReturnsAtOnce)
{
    // Enough frames that the analysis still runs when Close is pressed.
    const QVector<EthernetReportPacket> one = fixturePackets();
    QVector<EthernetReportPacket> many;
    // 3000 times the 93 packets make 279,000.
    for (int i = 0; i < 3000; ++i)
        many += one;
    // The dialog is made with new because WA_DeleteOnClose makes Qt delete it; on the stack it
    // would be destroyed twice.
    auto *dlg = new EthernetReportDlg(providerOf(many));
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The guarded pointer becomes null when the dialog is deleted, which is the one way to see it
    // from outside without touching a dead object.
    QPointer<EthernetReportDlg> alive(dlg);
    dlg->show();
    QTest::mouseClick(child<QPushButton>(dlg, "m_pAnalyzeBtn"), Qt::LeftButton);
    // If the analysis were already over here, the times measured below would prove nothing about
    // closing early.
    ASSERT_TRUE(dlg->analysisRunning());
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(child<QPushButton>(dlg, "m_pCloseBtn"), Qt::LeftButton);
    // The whole analysis takes many seconds here; a
    // close that waited for it would take that long. The bound leaves room
    // for a loaded machine (typically 0.4 s).
    (void)QTest::qWaitFor([&] { return alive.isNull(); }, 10000);
    EXPECT_TRUE(alive.isNull());
    EXPECT_LT(t.elapsed(), 5000);
    // The worker stops at its next check (the whole analysis takes many
    // seconds here): the next job started finds it finished and joins it.
    t.restart();
    // Each round starts a tiny job, which gives the runner the chance to join workers that have
    // ended. A thread count above 1 means that the stopped analysis is still there. The limits on
    // time and rounds keep a worker that does not stop from hanging the test.
    int tries = 0;
    do {
        // The job writes to this local variable by reference, so the round must wait for the write
        // before the variable goes out of scope.
        std::atomic<int> done{0};
        BackgroundJobRunner::run([&done]() { done.store(1); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load() != 0; }, 5000));
    } while (BackgroundJobRunner::threadCount() > 1 && t.elapsed() < 20000 && ++tries < 100000);
    EXPECT_LT(t.elapsed(), 5000);
    // The one thread left is that of the last tiny job.
    EXPECT_EQ(BackgroundJobRunner::threadCount(), 1);
}

TEST_F(ReportDialogTest, AReopenedReportShowsTheKeptAnalysisOrReadsTheStore)
{
    const QVector<EthernetReportPacket> packets = fixturePackets();
    // Declared before the launcher, which gets its address, so the page is destroyed after it.
    QWidget page;
    EthernetReportLauncher launcher(&page);
    EthReportPageState state;
    state.packetCapable = true;
    state.table = 0;
    // Counts how often the rows of the page are asked for; this is how the test tells a kept
    // report from one that is read again.
    int provided = 0;
    // Unlike in the other tests a working directory is given, so the packet store is written below
    // the test folder.
    EthReportPageHooks hooks = hooksFor(packets, nullptr, folder.file(QStringLiteral("work")));
    // The original function is copied first. The lambda that replaces hooks.rows calls this copy;
    // calling hooks.rows would make it call itself.
    const auto rows = hooks.rows;
    hooks.rows = [rows, &provided]() {
        ++provided;
        return rows();
    };
    launcher.open(state, hooks);
    EthernetReportDlg *dlg = launcher.dialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(analyse(*dlg));
    const QString store = dlg->storeFolder();
    // The store may be finished later than the analysis. Its key can be read once it is complete
    // enough to be used again, so the test waits for that before it closes the dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !EthPacketStore::storedKey(store).isEmpty(); }, 20000));
    // The key is the identity text of the page, and comparing the two is what tells whether the
    // stored packets belong to the report being opened.
    EXPECT_EQ(EthPacketStore::storedKey(store), hooks.identity());
    dlg->close();
    // The dialog is deleted through the event loop after close(), so the launcher forgets it a
    // little later. Opening again before that would find the old dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.dialog() == nullptr; }, 5000));

    // Same key: the kept result at once, no job, no reading of the rows.
    provided = 0;
    launcher.open(state, hooks);
    dlg = launcher.dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->analysisRunning());
    // The result is complete right after open() without any waiting, which is the difference to
    // the reading from the store further down.
    EXPECT_EQ(dlg->result().packetCount, packets.size());
    EXPECT_TRUE(child<QLabel>(dlg, "m_pInfoLabel")
                    ->text()
                    .endsWith(QString::fromUtf8(
                        " \xC2\xB7 Kept from the last analysis -- click \"Analysis\" to read the report again")));
    EXPECT_EQ(provided, 1);   // the launcher's check for an empty table only
    dlg->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.dialog() == nullptr; }, 5000));

    // Nothing kept by the page, but the store holds the key: read back on the worker.
    launcher.kept().discard();
    // With the kept result gone, the dialog starts a job by itself, without a press on the button,
    // and the info line names the folder it reads from.
    launcher.open(state, hooks);
    dlg = launcher.dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->analysisRunning());
    EXPECT_TRUE(child<QLabel>(dlg, "m_pInfoLabel")->text().startsWith(QStringLiteral("Reading the packets kept in ")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->analysisRunning(); }, 60000));
    EXPECT_EQ(dlg->result().packetCount, packets.size());
    EXPECT_TRUE(child<QLabel>(dlg, "m_pInfoLabel")
                    ->text()
                    .endsWith(QString::fromUtf8(" \xC2\xB7 Analysed from the packets kept in ")
                              + QDir::toNativeSeparators(store)));
    // The analysis made from the store is kept by the launcher in its turn, so the next opening
    // would not need the store.
    EXPECT_EQ(launcher.kept().result.packetCount, packets.size());
}

TEST_F(ReportDialogTest, TheLauncherChecksBeforeOpeningAndRaisesAnOpenReport)
{
    QWidget page;
    EthernetReportLauncher launcher(&page);
    const EthReportPageHooks hooks = hooksFor(fixturePackets());
    EthReportPageState state;
    state.packetCapable = true;
    state.table = 0;
    // The state is changed one condition at a time from here on, so each box can be put down to a
    // single cause. The launcher reads the state before it creates a dialog, hence none is found
    // below the page.
    state.captureRunning = true;
    launcher.open(state, hooks);
    EXPECT_EQ(launcher.dialog(), nullptr);
    EXPECT_TRUE(page.findChildren<EthernetReportDlg *>().isEmpty());
    ASSERT_EQ(KvBoxResponder::asked().size(), 1);
    EXPECT_EQ(KvBoxResponder::asked().last().title, QStringLiteral("Ethernet Report"));
    EXPECT_EQ(KvBoxResponder::asked().last().text,
              QStringLiteral("Please pause or stop the capture before analyzing the report."));
    state.captureRunning = false;
    state.packetCapable = false;
    launcher.open(state, hooks);
    EXPECT_EQ(KvBoxResponder::asked().last().text,
              QStringLiteral("Ethernet Report is only supported for protocols with PCAP support."));
    state.packetCapable = true;
    // The rows come from the hooks and not from the state, so an empty table is noticed by asking
    // the page for them.
    launcher.open(state, hooksFor({}));
    EXPECT_EQ(KvBoxResponder::asked().last().text, QStringLiteral("No report data to scan."));
    EXPECT_EQ(launcher.dialog(), nullptr);

    launcher.open(state, hooks);
    EthernetReportDlg *first = launcher.dialog();
    ASSERT_NE(first, nullptr);
    // Minimized on purpose: a second open() must bring the same window back, not make another one
    // and not leave it in the task bar.
    first->showMinimized();
    // The number of boxes so far is noted, because earlier steps have asked some; what counts is
    // that none is added.
    const int boxes = KvBoxResponder::asked().size();
    launcher.open(state, hooks);
    EXPECT_EQ(launcher.dialog(), first);
    EXPECT_EQ(page.findChildren<EthernetReportDlg *>().size(), 1);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(KvBoxResponder::asked().size(), boxes);

    // The provider refuses while a capture runs, with the box.
    bool running = true;
    EthReportPageHooks live = hooks;
    // The variable is read at each call, so changing it later acts like a capture that starts or
    // stops while the report is open. The check when opening cannot catch that, so the provider
    // asks again.
    live.captureRunning = [&running]() { return running; };
    QVector<EthernetReportPacket> out;
    // The provider is called directly, without a dialog and with no progress function. After a
    // refusal the list stays empty.
    EthernetReportLauncher::reportProvider(live, QStringLiteral("Ethernet Report"))(out, nullptr);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(KvBoxResponder::asked().last().text,
              QStringLiteral("Please pause or stop the capture before analyzing the report."));
    running = false;
    EthernetReportLauncher::reportProvider(live, QStringLiteral("Ethernet Report"))(out, nullptr);
    EXPECT_EQ(out.size(), 93);
}

TEST(IoGraphWidget, ClicksInsideThePlotGiveTheirInterval)
{
    // The widget is not shown; its size alone fixes the plot area, so the points below are the
    // same on every screen.
    EthRptIoGraphWidget w;
    w.resize(400, 300);
    std::vector<int> clicked;
    QObject::connect(&w, &EthRptIoGraphWidget::sigIntervalClicked, [&clicked](int i) { clicked.push_back(i); });
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_TRUE(clicked.empty());   // no data
    w.setData({1, 2, 3, 4}, {0, 0, 1, 0}, 0.1, QStringLiteral("Packets / 100 ms"));
    // In a widget of 400 by 300 this leaves 70 pixels on the left, 20 on the right, 16 on top and
    // 40 at the bottom. The points clicked below are the edges of this rectangle.
    EXPECT_EQ(w.plotRect(), QRect(70, 16, 310, 244));
    // The plot covers x from 70 to 379, so 69 and 380 are one pixel outside on either side and
    // give nothing.
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(69, 100));
    QTest::mouseClick(&w, Qt::RightButton, Qt::NoModifier, QPoint(70, 100));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(70 + 309, 16 + 243));
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(70 + 310, 100));
    // The four intervals share 310 pixels, 77.5 each. The click at x = 70, made with the right
    // button, has offset 0 and gives interval 0. The one at x = 379 has offset 309, and 309 / 77.5
    // = 3.99 is cut to 3, the last valid index.
    EXPECT_EQ(clicked, (std::vector<int>{0, 3}));
    // An interval length of 0 is replaced by 1.0, so later divisions by it stay defined.
    w.setData({1}, {0}, 0, QString());
    EXPECT_EQ(w.interval(), 1.0);
    EXPECT_EQ(w.minimumHeight(), 200);
}

} // namespace
