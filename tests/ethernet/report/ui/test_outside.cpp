// The report's pages on the report fixture, read directly into packets,
// against outside tools reading the same file (support/EthReportOutside.h:
// capinfos, tshark's statistics and tshark -Y). The page's tests run the
// same checks on the fixture replayed by the demonstration instrument.

#include "ethernet/report/ui/EthernetReportDlg.h"

#include "support/EthReportOutside.h"
#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kFixture = QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/report.pcap");

class OutsideTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!ethoutside::toolsPresent())
            GTEST_SKIP() << "tshark and capinfos are needed";
        ASSERT_TRUE(testenv::readPcapReportPackets(kFixture, packets));
        dlg = std::make_unique<EthernetReportDlg>([this](QVector<EthernetReportPacket> &out, const EthProgressFunction &) {
            out = packets;
        });
        dlg->show();
        QTest::mouseClick(dlg->findChild<QPushButton *>(QStringLiteral("m_pAnalyzeBtn")), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg->analysisRunning(); }, 60000));
        ASSERT_EQ(dlg->result().packetCount, packets.size());
    }

    QVector<EthernetReportPacket> packets;
    std::unique_ptr<EthernetReportDlg> dlg;
};

TEST_F(OutsideTest, CapturedColumnEqualsCapinfos) { ethoutside::checkCapturedColumnAgainstCapinfos(*dlg, kFixture); }

TEST_F(OutsideTest, ConversationsEqualTsharksInFramesAndBytes)
{
    ethoutside::checkConversationsAgainstTshark(*dlg, kFixture);
}

TEST_F(OutsideTest, IpEndpointsEqualTsharksTxAndRx) { ethoutside::checkIpEndpointsAgainstTshark(*dlg, kFixture); }

TEST_F(OutsideTest, HierarchyEqualsTsharksForTheBaseNodes) { ethoutside::checkHierarchyAgainstTshark(*dlg, kFixture); }

TEST_F(OutsideTest, IoGraphExportEqualsTsharksIoStatAtHundredMilliseconds)
{
    ethoutside::checkIoGraphAgainstTshark(*dlg, kFixture);
}

TEST_F(OutsideTest, PacketListUnderAnExpressionEqualsTsharksFrames)
{
    ethoutside::checkPacketListAgainstTshark(*dlg, kFixture);
}

} // namespace
