// Pictures of the report window's pages on the report fixture, for a look by
// eye: written only when PELLUCAST_SCREENSHOT_DIR names a folder (run under
// Xvfb with QT_QPA_PLATFORM=xcb for real fonts). The I/O graph gets issue
// marks from two expert items added to the kept analysis it shows.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

TEST(ReportScreenshots, Pages)
{
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PELLUCAST_SCREENSHOT_DIR is not set";
    QVector<EthernetReportPacket> packets;
    ASSERT_TRUE(testenv::readPcapReportPackets(
        QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/report.pcap"), packets));
    EthRptAnalysisJob job;
    job.packets = packets;
    job.analyze(nullptr, job.result, nullptr);
    EthKeptReport kept;
    kept.key = QStringLiteral("shots");
    kept.packets = job.packets;
    kept.result = job.result;
    for (int i : {20, 61}) {
        const EthPacketSummary &s = kept.result.summaries.at(i);
        addExpertItem(kept.result.expertItems, QStringLiteral("AVTP"), i == 20 ? QStringLiteral("Warning") : QStringLiteral("Error"),
                      QStringLiteral("stream"), QStringLiteral("Sequence gap"), int(s.row), s.timePs);
    }
    ethMarkExpertItems(kept.result);

    EthernetReportDlg dlg(nullptr);
    dlg.resize(1180, 720);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.showKeptReport(&kept, []() { return QStringLiteral("shots"); });
    QDir().mkpath(dir);
    auto shoot = [&](const char *nav, const char *name) {
        if (nav) {
            auto items = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pNavTree"))
                             ->findItems(QString::fromLatin1(nav), Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(items.size(), 1);
            dlg.findChild<QTreeWidget *>(QStringLiteral("m_pNavTree"))->setCurrentItem(items.first());
        }
        QTest::qWait(200);
        EXPECT_TRUE(dlg.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
    };
    dlg.findChild<QLineEdit *>(QStringLiteral("m_pPacketFilterEdit"))->setText(QStringLiteral("udp || arp"));
    dlg.findChild<QPushButton *>(QStringLiteral("m_pPacketFilterApplyBtn"))->click();
    QTableView *list = dlg.findChild<QTableView *>(QStringLiteral("m_pPacketView"));
    list->setCurrentIndex(list->model()->index(4, 0));
    shoot(nullptr, "packets-filter.png");
    dlg.findChild<QLineEdit *>(QStringLiteral("m_pPacketFilterEdit"))->setText(QStringLiteral("who has"));
    dlg.findChild<QPushButton *>(QStringLiteral("m_pPacketFilterApplyBtn"))->click();
    shoot(nullptr, "packets-search.png");
    shoot("Protocol Hierarchy", "hierarchy.png");
    dlg.findChild<QTabWidget *>(QStringLiteral("m_pConvTabs"))->setCurrentIndex(3);
    shoot("Conversations", "conversations-tcp.png");
    dlg.findChild<QTabWidget *>(QStringLiteral("m_pEpTabs"))->setCurrentIndex(1);
    shoot("Endpoints", "endpoints-ipv4.png");
    shoot("Capture File Properties", "properties.png");
    shoot("I/O Graph", "io-graph.png");
    dlg.findChild<QComboBox *>(QStringLiteral("m_pIoUnitCombo"))->setCurrentIndex(1);
    dlg.findChild<QComboBox *>(QStringLiteral("m_pIoIntervalCombo"))->setCurrentIndex(1);
    shoot(nullptr, "io-graph-bytes-10ms.png");
    shoot("Analysis", "analysis-empty.png");
}

// The Expert Information tree and the service discovery tables on the
// SOME/IP and transaction fixtures, one after the other.
TEST(ReportScreenshots, AnalysisPages)
{
    const QString dir = qEnvironmentVariable("PELLUCAST_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "PELLUCAST_SCREENSHOT_DIR is not set";
    EthKeptReport kept;
    kept.key = QStringLiteral("analysis");
    for (const char *name : {"someip.pcap", "transactions.pcap"}) {
        QVector<EthernetReportPacket> part;
        ASSERT_TRUE(testenv::readPcapReportPackets(
            QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/") + QString::fromLatin1(name), part));
        const qint64 base = kept.packets.isEmpty() ? 0 : kept.packets.last().time + 1000000000;
        for (EthernetReportPacket &p : part) {
            p.row = kept.packets.size() + 1;
            p.time += base;
            kept.packets.append(p);
        }
    }
    EthRptAnalysisJob job;
    job.packets = kept.packets;
    job.analyze(nullptr, kept.result, nullptr);

    EthernetReportDlg dlg(nullptr);
    dlg.resize(1180, 720);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.showKeptReport(&kept, []() { return QStringLiteral("analysis"); });
    QDir().mkpath(dir);
    QTreeWidget *nav = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pNavTree"));
    auto shoot = [&](const char *page, const char *name) {
        const auto items = nav->findItems(QString::fromLatin1(page) + QStringLiteral(" ("),
                                          Qt::MatchStartsWith | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << page;
        nav->setCurrentItem(items.first());
        QTest::qWait(200);
        EXPECT_TRUE(dlg.grab().save(QDir(dir).filePath(QString::fromLatin1(name))));
    };
    QTreeWidget *expert = dlg.findChild<QTreeWidget *>(QStringLiteral("m_pExpertTree"));
    if (expert->topLevelItemCount() > 1 && expert->topLevelItem(1)->childCount() > 0)
        expert->topLevelItem(1)->child(0)->setExpanded(true);
    shoot("Expert Information", "expert-information.png");
    shoot("SOME/IP Service Discovery", "someip-service-discovery.png");
}

} // namespace
