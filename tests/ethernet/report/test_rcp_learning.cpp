// RCP endpoint learning through the analysis driver: the EP0 register reads
// of rcp_ep0.pcap, with the endpoint list in a folder of the test's own.

#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/report/EthRcpLearning.h"
#include "ethernet/report/EthRptAnalysisJob.h"

#include "support/PcapReader.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

const char *const kLearned = "RC server 00-1B-21-0A-4C-5D (vendor 0xABCD device 0x0102): bus 5 is GPIO (EP1, ep_type 2), "
                             "read from its EP0 registers";

class RcpLearningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        setRcpEndpointsFolder(dir.path());
        ASSERT_TRUE(testenv::readPcapReportPackets(
            QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/rcp_ep0.pcap"), packets));
    }
    void TearDown() override { setRcpEndpointsFolder(QString()); }

    QString path() const { return QDir(dir.path()).filePath(QStringLiteral("RcpEndpoints.json")); }

    QByteArray fileText() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    EthAnalysisResult analyse(const std::atomic<int> *cancel = nullptr)
    {
        EthRptAnalysisJob job;
        job.packets = packets;
        EthAnalysisResult r;
        job.analyze(nullptr, r, cancel);
        return r;
    }

    QStringList rcpItems(const EthAnalysisResult &r) const
    {
        QStringList out;
        for (const EthExpertItemRow &e : r.expertItems)
            if (e.group == QLatin1String("RCP")) {
                EXPECT_EQ(e.severity, QStringLiteral("Info"));
                out << e.summary;
            }
        return out;
    }

    QTemporaryDir dir;
    QVector<EthernetReportPacket> packets;
};

} // namespace

TEST_F(RcpLearningTest, LearnedEndpointsAreAddedOnceAndDecodeTheSameRun)
{
    const EthAnalysisResult first = analyse();
    EXPECT_EQ(rcpItems(first), QStringList{QString::fromLatin1(kLearned) + QStringLiteral(" -- added to ") + path()});
    // The item stands at the response that completed the table, with its time.
    const auto item = std::find_if(first.expertItems.begin(), first.expertItems.end(),
                                   [](const EthExpertItemRow &e) { return e.group == QLatin1String("RCP"); });
    EXPECT_EQ(item->row, 8);
    EXPECT_EQ(item->timePs, quint64(packets[7].time));
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("\"node\": \"00-1B-21-0A-4C-5D\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"type\": \"GPIO\""));
    // The write to bus 5 in the same run is already read as a GPIO message.
    EXPECT_TRUE(first.summaries.last().info.contains(QStringLiteral("GPIO"))) << first.summaries.last().info.toStdString();

    // Again: nothing added, the file left as it was.
    const EthAnalysisResult second = analyse();
    EXPECT_EQ(rcpItems(second),
              QStringList{QString::fromLatin1(kLearned) + QStringLiteral(" -- already set in RcpEndpoints.json (kept)")});
    EXPECT_EQ(fileText(), text);
}

TEST_F(RcpLearningTest, AFileThatCannotBeWrittenOrReadIsKept)
{
    // A file that is no endpoint list is never written over.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not json");
    f.close();
    const EthAnalysisResult r = analyse();
    EXPECT_EQ(rcpItems(r),
              QStringList{QString::fromLatin1(kLearned) + QStringLiteral(" -- %1 could not be written").arg(path())});
    EXPECT_EQ(fileText(), QByteArray("not json"));
}

TEST_F(RcpLearningTest, CancelledOrWithoutEp0ReadsNothingIsWritten)
{
    std::atomic<int> cancel{1};
    EXPECT_TRUE(scanRcpEndpoints(packets, &cancel).isEmpty());
    analyse(&cancel);
    EXPECT_FALSE(QFile::exists(path()));
    // Without the reads of registers 36 to 42 the server's table is unknown.
    QVector<EthernetReportPacket> partial = packets.mid(2);
    EXPECT_TRUE(scanRcpEndpoints(partial, nullptr).isEmpty());
    // A capture without control frames.
    QVector<EthernetReportPacket> none;
    testenv::readPcapReportPackets(QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/avtp.pcap"), none);
    EthRptAnalysisJob job;
    job.packets = none;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    EXPECT_TRUE(rcpItems(r).isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
    // The scan hands back the times of the rows that carried EP0 messages.
    QHash<int, qint64> times;
    EXPECT_EQ(scanRcpEndpoints(packets, nullptr, &times).size(), 1);
    EXPECT_EQ(times.size(), 8);
    EXPECT_EQ(times.value(1), packets[0].time);
}
