// The hand-off of a page's rows to the Ethernet report and the media export:
// the walk over the column layouts, the type text, the identity text; and the
// test-only PCAP reader that stands in for a page.

#include "ethernet/report/EthPacketHandoff.h"

#include "support/PcapReader.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A table of rows, each with the cells of each layout.
class TableRows : public EthHandoffRows
{
public:
    int layouts = 2;
    std::vector<std::vector<EthHandoffCells>> rows;   // [row][layout]
    mutable int cellCalls = 0;

    int rowCount() const override { return int(rows.size()); }
    int layoutCount() const override { return layouts; }
    EthHandoffCells cells(int row, int layout) const override
    {
        ++cellCalls;
        const auto &r = rows[size_t(row)];
        return layout < int(r.size()) ? r[size_t(layout)] : EthHandoffCells();
    }
    qint64 rowTime(int row) const override { return 1000000LL * (row + 1); }
};

EthHandoffCells frame(const QString &type, const QByteArray &payload = QByteArray("\x45\x00", 2))
{
    return EthHandoffCells{QStringLiteral("02-00-AC-5E-00-02"), QStringLiteral("02-00-AC-5E-00-01"), type, payload};
}

QString fixture(const char *name)
{
    return QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/") + QLatin1String(name);
}

TEST(EthHandoff, RowsWithFramesKeepTheirRowNumbers)
{
    TableRows t;
    t.rows.resize(10);
    for (auto &r : t.rows)
        r = {EthHandoffCells(), EthHandoffCells()};
    t.rows[3][0] = frame(QStringLiteral("0800"));
    t.rows[7][0] = frame(QStringLiteral("86DD"));
    QVector<EthernetReportPacket> out;
    std::vector<std::pair<int, int>> progress;
    ethCollectReportPackets(t, out, [&](int d, int n) { progress.emplace_back(d, n); });
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].row, 4);
    EXPECT_EQ(out[1].row, 8);
    EXPECT_EQ(out[0].time, 4000000);
    EXPECT_EQ(out[1].etherType, 0x86DD);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 10}, {10, 10}}));
}

TEST(EthHandoff, TypeTextWithANameGivesTheTypeInBothRecords)
{
    TableRows t;
    t.rows = {{frame(QStringLiteral("0x88F0 (Unknown)"))}};
    QVector<EthernetReportPacket> report;
    QVector<EthernetMediaPacket> media;
    ethCollectReportPackets(t, report, nullptr);
    ethCollectMediaPackets(t, media, nullptr);
    ASSERT_EQ(report.size(), 1);
    ASSERT_EQ(media.size(), 1);
    EXPECT_EQ(report[0].etherType, 0x88F0);
    EXPECT_EQ(media[0].etherType, 0x88F0);
    EXPECT_EQ(media[0].time, 1000000);
    EXPECT_EQ(media[0].payload, QByteArray("\x45\x00", 2));
}

TEST(EthHandoff, SecondLayoutIsTriedWhenTheFirstLacksAField)
{
    TableRows t;
    EthHandoffCells noAddress = frame(QStringLiteral("0800"));
    noAddress.destination.clear();
    EthHandoffCells noType = frame(QString());
    EthHandoffCells noPayload = frame(QStringLiteral("0800"), QByteArray());
    EthHandoffCells second = frame(QStringLiteral("22F0"), QByteArray("\x02", 1));
    t.rows = {{noAddress, second}, {noType, second}, {noPayload, second}, {noPayload, noType}};
    QVector<EthernetReportPacket> out;
    ethCollectReportPackets(t, out, nullptr);
    ASSERT_EQ(out.size(), 3);
    for (const auto &p : out)
        EXPECT_EQ(p.etherType, 0x22F0);
    EXPECT_EQ(out[2].row, 3);
}

TEST(EthHandoff, TypeTexts)
{
    struct Case {
        const char *text;
        bool ok;
        quint16 value;
    } cases[] = {
        {"0800", true, 0x0800},       {"0x88F7", true, 0x88F7},     {"0X22f0", true, 0x22F0},
        {"86DD (IPv6)", true, 0x86DD}, {"  88a4(EtherCAT)", true, 0x88A4}, {"5DC", true, 0x05DC},
        {"", false, 0},               {"(0800)", false, 0},         {"0x", false, 0},
        {"0x12345", false, 0},        {"12G4", false, 0},           {"-800", false, 0},
        {"+800", false, 0},           {"0800 x", true, 0x0800},
    };
    for (const Case &c : cases) {
        quint16 v = 0xBEEF;
        EXPECT_EQ(ethEtherTypeFromText(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(EthHandoff, KeepsWhatTheVectorHeldAndReportsEvery2000Rows)
{
    TableRows t;
    t.layouts = 1;
    t.rows.assign(4500, {frame(QStringLiteral("0800"))});
    QVector<EthernetReportPacket> out(1);
    out[0].row = 77;
    std::vector<int> done;
    ethCollectReportPackets(t, out, [&](int d, int n) {
        EXPECT_EQ(n, 4500);
        done.push_back(d);
    });
    EXPECT_EQ(done, (std::vector<int>{0, 2000, 4000, 4500}));
    ASSERT_EQ(out.size(), 4501);
    EXPECT_EQ(out[0].row, 77);
    EXPECT_EQ(out[4500].row, 4500);
    EXPECT_EQ(t.cellCalls, 4500);
}

TEST(EthHandoff, NoRowsYieldNothingButTheFinalProgress)
{
    TableRows t;
    QVector<EthernetReportPacket> out;
    std::vector<std::pair<int, int>> progress;
    ethCollectReportPackets(t, out, [&](int d, int n) { progress.emplace_back(d, n); });
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST(EthHandoff, IdentityText)
{
    EXPECT_EQ(ethReportIdentityText(1, true, 10, 5000, 9000000000000LL, QStringLiteral("/data/a %1.plw")),
              QStringLiteral("1|1|10|5000|9000000000000|/data/a %1.plw"));
    EXPECT_EQ(ethReportIdentityText(0, false, 3, 0, 7, QString()), QStringLiteral("0|0|3|0|7|"));
    EXPECT_TRUE(ethReportIdentityText(0, false, 0, 0, 0, QStringLiteral("x")).isEmpty());
}

TEST(PcapReader, FramesOfTheMixedFixture)
{
    QVector<EthernetReportPacket> packets;
    QString error;
    ASSERT_TRUE(testenv::readPcapReportPackets(fixture("mixed.pcap"), packets, &error)) << error.toStdString();
    ASSERT_GT(packets.size(), 80);
    // The first frame: a broadcast ARP request from 02:00:ac:5e:00:01.
    EXPECT_EQ(packets[0].destination, QStringLiteral("FF-FF-FF-FF-FF-FF"));
    EXPECT_EQ(packets[0].source, QStringLiteral("02-00-AC-5E-00-01"));
    EXPECT_EQ(packets[0].etherType, 0x0806);
    EXPECT_EQ(packets[0].payload.size(), 28);        // the ARP body, no padding
    EXPECT_EQ(packets[0].row, 1);
    EXPECT_EQ(packets[0].time, 0);                   // the fixture starts on a whole second
    EXPECT_EQ(packets[1].time, 125000000);           // 125 us later
    EXPECT_EQ(packets.last().row, packets.size());

    QVector<EthernetMediaPacket> media;
    ASSERT_TRUE(testenv::readPcapMediaPackets(fixture("mixed.pcap"), media));
    ASSERT_EQ(media.size(), packets.size());
    EXPECT_EQ(media[5].payload, packets[5].payload);
    EXPECT_EQ(media[5].time, packets[5].time);
}

TEST(PcapReader, RefusesOtherFiles)
{
    testenv::ScopedTestFolder folder;
    const QString path = QDir::current().filePath(QStringLiteral("not.pcap"));
    ASSERT_TRUE(testenv::writeFile(path, QByteArray(40, 'x')));
    QVector<EthernetReportPacket> packets;
    QString error;
    EXPECT_FALSE(testenv::readPcapReportPackets(path, packets, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(testenv::readPcapReportPackets(QStringLiteral("/nonexistent/x.pcap"), packets));
}

} // namespace
