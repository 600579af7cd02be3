// The analysis pages of the report dialog after an analysis pressed through
// its button: the Expert Information tree, the analysis tables, the counts
// of the navigation tree and the double click that shows a row's packet.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include "../ReportFrames.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace reportframes;

namespace {

// The path is joined from string literals at compile time, so PC_TEST_SOURCE_DIR must be a macro
// that expands to a string literal; a variable would not compile here.
QString fixture(const char *name)
{
    return QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/") + QString::fromLatin1(name);
}

// An SD offer of service 0x4321 with a TTL that never runs out.
EthernetReportPacket infiniteOffer()
{
    // One 16-byte service discovery entry, filled by offset: the type in byte 0 (1 for an offer),
    // the service in bytes 4 and 5, the instance in 6 and 7, the major version in byte 8 and the
    // TTL in bytes 9 to 11. Bytes not set stay 0.
    QByteArray entry(16, 0);
    entry[0] = char(1);
    put16(entry, 4, 0x4321);
    put16(entry, 6, 1);
    entry[8] = char(1);
    // The TTL is 24 bits wide, and all ones is the value for "until the next reboot".
    // TablesShowTheTrackersRows expects it to read "infinite".
    entry[9] = entry[10] = entry[11] = char(0xFF);
    // The length 4 must be given, because a QByteArray made from the bare literal would stop at
    // the first zero byte. After the flags come the length of the entries as 32 bits (be16(0) and
    // be16(16) together make 16), the entry, and four zero bytes for an empty options array.
    QByteArray body = QByteArray("\x40\x00\x00\x00", 4) + be16(0) + be16(16) + entry + QByteArray(4, 0);
    return frame(kBroadcast, kB, 0x0800,
                 ipv4(17, "10.5.0.2", "224.224.224.245", udp(30490, 30490, someIp(0xFFFF, 0x8100, body, 0x02, 0, 0, 1))));
}

// The SOME/IP and transaction captures one after the other, rows and times
// running on, and the offer at the end.
QVector<EthernetReportPacket> packets()
{
    QVector<EthernetReportPacket> all;
    for (const char *name : {"someip.pcap", "transactions.pcap"}) {
        QVector<EthernetReportPacket> part;
        testenv::readPcapReportPackets(fixture(name), part);
        // The first capture keeps its own times. The second is moved to start from 1000000000
        // after the last packet so far: if that one is at T, a packet with time 5 gets T +
        // 1000000005. Times therefore go on rising across the join.
        const qint64 base = all.isEmpty() ? 0 : all.last().time + 1000000000;
        for (EthernetReportPacket &p : part) {
            // The size is read before the append, so rows count from 1 without a gap. The dialog
            // reports a packet by this row.
            p.row = all.size() + 1;
            p.time += base;
            all.append(p);
        }
    }
    EthernetReportPacket offer = infiniteOffer();
    // The offer goes last, with the next free row. Taking its time from all.last() needs at least
    // one packet read from the captures.
    offer.row = all.size() + 1;
    offer.time = all.last().time + 1000000000;
    all.append(offer);
    return all;
}

// Finds a widget by its object name, so renaming one in the dialog breaks the tests here and not
// at compile time. A gtest ASSERT cannot stand in a function that returns a value; a missing
// widget is recorded as a failure with its name, and null is returned.
template <class T>
T *child(QWidget *dlg, const char *name)
{
    T *w = dlg->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Row -> header -> text of a table as the view shows it.
QString cell(QTableView *view, int row, const QString &header)
{
    // The model is taken from the view, so the row counts in the order shown at the moment, after
    // sorting and filtering. A header that is not found records a failure and gives an empty text,
    // so a check for an empty cell cannot pass on a misspelt header unnoticed.
    QAbstractItemModel *m = view->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == header)
            return m->index(row, c).data().toString();
    ADD_FAILURE() << "no column " << header.toStdString();
    return QString();
}

// Gives -1 for an unknown header and records no failure itself; a caller has to check the result
// before it uses it as a column.
int column(QTableView *view, const QString &header)
{
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    return -1;
}

// Each test of this fixture starts with a shown dialog whose analysis of all the packets has
// ended, and with an empty list of selected rows.
class AnalysisPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = packets();
        // The provider hands out a copy of input when the analysis asks for packets. It reaches
        // input through this, so the fixture must live as long as the dialog can call it.
        dlg = std::make_unique<EthernetReportDlg>(
            [this](QVector<EthernetReportPacket> &out, const EthProgressFunction &) { out = input; });
        // Stands in for the page behind the report: it notes each row the dialog asks it to
        // select, and the tests read the list afterwards.
        dlg->setRowSelector([this](int row) { selected.push_back(row); });
        dlg->show();
        // The click starts the analysis and returns before the results are there. The wait below
        // handles events while it polls, for up to 60 seconds; a failed ASSERT in SetUp keeps the
        // test body from running on half a result.
        QTest::mouseClick(child<QPushButton>(dlg.get(), "m_pAnalyzeBtn"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->analysisRunning(); }, 60000));
        ASSERT_EQ(dlg->result().packetCount, input.size());
    }

    // Declared before dlg, and members are destroyed in reverse order, so the packets are still
    // there while the dialog goes.
    QVector<EthernetReportPacket> input;
    std::unique_ptr<EthernetReportDlg> dlg;
    std::vector<int> selected;
};

} // namespace

TEST_F(AnalysisPagesTest, ExpertTreeGroupsBySeverityThenGroupText)
{
    QTreeWidget *tree = child<QTreeWidget>(dlg.get(), "m_pExpertTree");
    const EthAnalysisResult &r = dlg->result();
    QStringList severities;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        severities << tree->topLevelItem(i)->text(0);
    // The fixtures hold an ERROR response (Error), warnings and notes (Info shown as "Note").
    EXPECT_EQ(severities, (QStringList{QStringLiteral("Error"), QStringLiteral("Warning"), QStringLiteral("Note")}));
    // Counts are checked on three levels: a group's column 3 against its children, a severity's
    // column 3 against the sum of its groups, and the sum of all against the analysis result.
    int total = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = tree->topLevelItem(i);
        EXPECT_TRUE(top->isExpanded());
        // 75 is QFont::Bold on the weight scale of Qt 5; the severity lines are bold.
        EXPECT_EQ(top->font(0).weight(), 75);
        QStringList groups;
        int sum = 0;
        for (int g = 0; g < top->childCount(); ++g) {
            groups << top->child(g)->text(0);
            EXPECT_FALSE(top->child(g)->isExpanded());
            EXPECT_EQ(top->child(g)->text(3).toInt(), top->child(g)->childCount());
            sum += top->child(g)->childCount();
        }
        QStringList sorted = groups;
        std::sort(sorted.begin(), sorted.end());   // plain compare: upper case before lower case
        EXPECT_EQ(groups, sorted);
        EXPECT_EQ(top->text(3).toInt(), sum);
        total += sum;
    }
    // This holds because the items of these captures all have a severity the tree knows. An
    // unknown severity text is left out of the tree, as
    // GroupsSortCaseSensitivelyAndInfoStandsUnderNote shows.
    EXPECT_EQ(total, r.expertItems.size());
    // The notes: the SD session jump and reboot stand under "Note".
    QTreeWidgetItem *notes = tree->topLevelItem(2);
    // The test does not rely on the name of the group that holds the jump, so it looks through
    // every item under "Note".
    bool jump = false;
    for (int g = 0; g < notes->childCount(); ++g)
        for (int i = 0; i < notes->child(g)->childCount(); ++i)
            jump = jump || notes->child(g)->child(i)->text(0).startsWith(QStringLiteral("Session ID jumped 6 -> 9"));
    EXPECT_TRUE(jump);
    // A double click on an item shows its packet.
    QTreeWidgetItem *first = tree->topLevelItem(0)->child(0)->child(0);
    // The row is kept as item data besides being shown in column 2, and the two must agree. It
    // must be above 0 because row 0 stands for no packet.
    const int row = first->data(0, Qt::UserRole + 2).toInt();
    ASSERT_GT(row, 0);
    EXPECT_EQ(first->text(2), QString::number(row));
    // The signal is emitted directly because the item sits in a collapsed group and has no place
    // on the screen to click.
    emit tree->itemDoubleClicked(first, 0);
    EXPECT_EQ(selected, std::vector<int>{row});
}

TEST_F(AnalysisPagesTest, TransactionsWithoutARequestSortFirstByLatency)
{
    QTableView *view = child<QTableView>(dlg.get(), "m_pTransView");
    const int latency = column(view, QStringLiteral("Latency"));
    ASSERT_GE(latency, 0);
    // Sorting goes through the view, and cell() reads the same model, so the loops below see the
    // sorted order.
    view->sortByColumn(latency, Qt::AscendingOrder);
    // Every transaction without a latency (sort value -1) comes before those with one.
    const int rows = view->model()->rowCount();
    // Counts the rows with an empty latency at the top. For the order empty, empty, 5, 9 it stops
    // at 2 and the later loop passes; for empty, 5, empty it stops at 1 and the later loop fails
    // at row 2. The two asserts make sure that both kinds of row are present, or the order would
    // prove nothing.
    int leading = 0;
    while (leading < rows && cell(view, leading, QStringLiteral("Latency")).isEmpty())
        ++leading;
    ASSERT_GT(leading, 0);
    ASSERT_LT(leading, rows);
    for (int i = leading; i < rows; ++i)
        EXPECT_FALSE(cell(view, i, QStringLiteral("Latency")).isEmpty()) << i;
    // Among them the orphan SOME/IP response: no request row, placed at its response.
    int orphan = -1;
    // Looks at the rows without a latency and stops at the first hit. If there is none, orphan
    // stays -1 and the assert ends the test before it is used as a row.
    for (int i = 0; i < leading && orphan < 0; ++i)
        if (cell(view, i, QStringLiteral("Status")).startsWith(QStringLiteral("Orphan response")))
            orphan = i;
    ASSERT_GE(orphan, 0);
    EXPECT_TRUE(cell(view, orphan, QStringLiteral("Req Row")).isEmpty());
    EXPECT_FALSE(cell(view, orphan, QStringLiteral("Time (s)")).isEmpty());
    // Double click on it: the response row's packet.
    const QString responseRow = cell(view, orphan, QStringLiteral("Resp Row"));
    ASSERT_GT(responseRow.toInt(), 0);
    const QModelIndex detail = view->model()->index(orphan, column(view, QStringLiteral("Detail")));
    // The cell has to be scrolled into view first: visualRect gives viewport coordinates, and a
    // point outside the viewport would hit nothing.
    view->scrollTo(detail);
    const QPoint at = view->visualRect(detail).center();
    // The single click makes this cell the pressed one. Qt's item views take a double click on any
    // other cell as a plain press and send no doubleClicked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], responseRow.toInt());
    QTableView *list = child<QTableView>(dlg.get(), "m_pPacketView");
    // The current row of the list is a position in the view, not a packet number. Column 0 of that
    // line holds the number, so the comparison goes through it and holds under any sorting.
    EXPECT_EQ(list->model()->index(list->currentIndex().row(), 0).data().toInt(), responseRow.toInt());
}

TEST_F(AnalysisPagesTest, TablesShowTheTrackersRows)
{
    const EthAnalysisResult &r = dlg->result();
    QTableView *services = child<QTableView>(dlg.get(), "m_pSomeIpView");
    ASSERT_EQ(services->model()->rowCount(), r.someIpServices.size());
    // Both flags start false, so a missing row fails the test just as a wrong kind does. They are
    // assigned and not combined: if several rows start with the same ID, the last one decides.
    bool event = false, method = false;
    for (int i = 0; i < services->model()->rowCount(); ++i) {
        const QString m = cell(services, i, QStringLiteral("Method / Event"));
        const QString kind = cell(services, i, QStringLiteral("Kind"));
        if (m.startsWith(QStringLiteral("0x8001")))
            event = kind == QStringLiteral("Event");
        if (m.startsWith(QStringLiteral("0x0001")))
            method = kind == QStringLiteral("Method");
    }
    EXPECT_TRUE(event);
    EXPECT_TRUE(method);
    QTableView *sd = child<QTableView>(dlg.get(), "m_pSdServiceView");
    // The texts are collected first, so the test does not depend on the order of the services. The
    // offer added by packets() has the all-ones TTL and must give an "infinite".
    QStringList ttls;
    for (int i = 0; i < sd->model()->rowCount(); ++i)
        ttls << cell(sd, i, QStringLiteral("TTL (s)"));
    EXPECT_TRUE(ttls.contains(QStringLiteral("infinite"))) << ttls.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(ttls.contains(QStringLiteral("3")));
    QTableView *tp = child<QTableView>(dlg.get(), "m_pTpView");
    // One reassembled message is expected, and equal figures for got and total mean that no
    // segment is missing.
    ASSERT_EQ(tp->model()->rowCount(), 1);
    EXPECT_EQ(cell(tp, 0, QStringLiteral("Bytes (got / total)")), QStringLiteral("3284 / 3284"));
    EXPECT_EQ(cell(tp, 0, QStringLiteral("Msg Type")), QStringLiteral("0x20"));
    // The navigation entries carry their counts.
    QTreeWidget *nav = child<QTreeWidget>(dlg.get(), "m_pNavTree");
    // The iterator visits the entries at every depth, so the search below does not care which
    // group an entry stands in.
    QStringList texts;
    QTreeWidgetItemIterator it(nav);
    while (*it) {
        texts << (*it)->text(0);
        ++it;
    }
    // The service discovery entry counts two tables together, services and subscriptions. An entry
    // without rows still shows its 0, as with the AVTP streams, while "Statistics" is a group and
    // has no count.
    for (const QString &expected :
         {QStringLiteral("Packets (%1)").arg(input.size()), QStringLiteral("Expert Information (%1)").arg(r.expertItems.size()),
          QStringLiteral("Transactions (%1)").arg(r.transactions.size()),
          QStringLiteral("SOME/IP Service Discovery (%1)").arg(r.sdServices.size() + r.sdSubscriptions.size()),
          QStringLiteral("SOME/IP-TP (1)"), QStringLiteral("AVTP Streams (0)"), QStringLiteral("Statistics")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
}

TEST(ExpertTreeOrder, GroupsSortCaseSensitivelyAndInfoStandsUnderNote)
{
    // The order is mixed on purpose: "avtp" comes first here and must end last in its severity, so
    // a tree in order of arrival would fail. The last entry has "info" in lower case, which is not
    // the severity "Info".
    const struct {
        const char *group;
        const char *severity;
        const char *summary;
    } items[] = {
        {"avtp", "Info", "lower-case group"},   {"TCP", "Warning", "retransmission"},
        {"TCP", "Info", "window full"},         {"avtp", "Warning", "sequence jump"},
        {"ARP", "Info", "gratuitous"},          {"dns", "Error", "no answer"},
        {"TCP", "Info", "second of its group"}, {"IP Fragment", "Info", "complete"},
        {"Zeta", "info", "unknown severity text: not shown"},
    };
    EthKeptReport kept;
    kept.key = QStringLiteral("kept");
    // The row is the index plus 1, and it is the number after the "@" in the expected text: "no
    // answer" has index 5 and shows as "no answer@6".
    for (size_t i = 0; i < std::size(items); ++i)
        addExpertItem(kept.result.expertItems, QString::fromLatin1(items[i].group), QString::fromLatin1(items[i].severity),
                      QStringLiteral("subject"), QString::fromLatin1(items[i].summary), int(i) + 1, 1000 * i);
    // The provider delivers nothing. What the tree shows can come from the kept report alone,
    // without an analysis.
    EthernetReportDlg dlg([](QVector<EthernetReportPacket> &, const EthProgressFunction &) {});
    // The dialog gets a pointer to kept, which is declared before it and so outlives it. The
    // second argument gives the same text as the key of the kept report.
    dlg.showKeptReport(&kept, [] { return QStringLiteral("kept"); });
    QTreeWidget *tree = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pExpertTree"));
    ASSERT_TRUE(tree);
    // severity (count) -> group (count): summaries with their packets
    QStringList shown;
    // Flattens the tree into lines of text, so that one comparison checks nesting, order, counts
    // and packet numbers, and a failure prints the whole tree.
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        QTreeWidgetItem *top = tree->topLevelItem(t);
        shown << top->text(0) + QStringLiteral(" (") + top->text(3) + QLatin1Char(')');
        for (int g = 0; g < top->childCount(); ++g) {
            QTreeWidgetItem *group = top->child(g);
            QStringList entries;
            for (int i = 0; i < group->childCount(); ++i)
                entries << group->child(i)->text(0) + QLatin1Char('@') + group->child(i)->text(2);
            shown << QStringLiteral("  ") + group->text(0) + QStringLiteral(" (") + group->text(3) +
                         QStringLiteral("): ") + entries.join(QStringLiteral(", "));
        }
    }
    // Six of the nine items have an Info-like severity, but "Note" counts 5 because "Zeta" is left
    // out. Upper-case letters have lower codes than lower-case ones, so "TCP" stands before
    // "avtp". Within a group the order of arrival stays: row 3 before row 7.
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("Error (1)"),
                         QStringLiteral("  dns (1): no answer@6"),
                         QStringLiteral("Warning (2)"),
                         QStringLiteral("  TCP (1): retransmission@2"),
                         QStringLiteral("  avtp (1): sequence jump@4"),
                         QStringLiteral("Note (5)"),
                         QStringLiteral("  ARP (1): gratuitous@5"),
                         QStringLiteral("  IP Fragment (1): complete@8"),
                         QStringLiteral("  TCP (2): window full@3, second of its group@7"),
                         QStringLiteral("  avtp (1): lower-case group@1"),
                     }))
        << shown.join(QLatin1Char('\n')).toStdString();
}
