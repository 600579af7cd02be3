// Detail pages of the demonstration bus's NC-SI, Ethernet, CXL and
// vendor-defined messages: the decoders' rows reach the "Decoded" list and
// the bit table of the message page, and the packet page numbers a body's
// rows from its place behind the SMBus/I2C binding.

#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/MctpNetTraffic.h"
#include "sim/pa/MctpWords.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
namespace M = MctpMessageCell;

namespace {

struct Capture {
    Capture()
    {
        for (int a : {simpa::kMctpBmc.address, simpa::kMctpEndpoints[0].address, simpa::kMctpEndpoints[1].address})
            page.param()->SetEndpointBit(a, true);
        sim::PaStreamConfig config;
        config.seed = 5;
        config.sampleRate = 10000000;
        sim::TrafficScenario scenario(config.seed);
        config.scenario = &scenario;
        const simpa::MctpDemoCycle cycle = simpa::MctpSmbusCycle(config.seed, scenario.params(), 0);
        auto source = simpa::makeMctpSmbusWordSource(config);
        std::vector<uint32_t> words;
        source->produce(simpa::kMctpFirstCyclePs + cycle.durationPs, words);
        mctptest::Bus bus;
        bus.words.assign(words.begin(), words.end());
        page.capture(bus);
    }
    // The page of the message row that holds exactly this message.
    QString messagePage(int type, const std::vector<uint8_t> &body)
    {
        QByteArray want(1, char(type));
        want.append(reinterpret_cast<const char *>(body.data()), int(body.size()));
        for (qint64 r = 0; r < page.messageRows(); ++r)
            if (page.message(r, M::Raw).toByteArray().mid(6) == want) {
                QString out;
                EXPECT_TRUE(BuildMctpDetail(&page.ctx, &page.messages, r, out));
                return out;
            }
        ADD_FAILURE() << "no message " << want.toHex().toStdString();
        return QString();
    }
    mctptest::Page page;
};

// "name = <b>value</b>" as the "Decoded" list writes a line.
QString line(const char *name, const char *value)
{
    return QString::fromUtf8(name) + QStringLiteral(" = <b>") + QString::fromUtf8(value) + QStringLiteral("</b><br>");
}

QStringList gridLabels(const QString &html)
{
    QStringList out;
    static const QRegularExpression label(
        QStringLiteral("<td rowspan='2' width='64' align='center' style='background:#E8E8E8;'><b>([^<]*)</b>"));
    for (auto it = label.globalMatch(html); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

TEST(MctpNetPages, MessagePagesShowTheDecodedBodies)
{
    Capture c;
    const std::vector<simpa::MctpTrafficMessage> sent = simpa::MctpNetworkTraffic(0);
    ASSERT_GE(sent.size(), 3u);

    // The double-tagged frame: both tags and the EtherType behind them.
    const QString frame = c.messagePage(0x03, sent[0].body);
    for (const QString &l : {line("L2 Tag TPID[15:8]", "88  (=88A8h 802.1ad)"),
                             line("L2 Tag TCI[15:8]", "B0  (PCP 5, DEI 1, VID 100)"),
                             line("L2 Tag TPID[15:8]", "81  (=8100h 802.1Q)"),
                             line("L2 Tag TCI[15:8]", "61  (PCP 3, DEI 0, VID 291)"),
                             line("Ethertype[15:8]", "08  (=0800h IPv4)"), line("Ethernet Payload", "36 bytes")})
        EXPECT_TRUE(frame.contains(l)) << l.toStdString();
    // 25 grid rows (type byte, 23 body bytes, PEC): collapsed to 11, with the link.
    EXPECT_TRUE(frame.contains(QStringLiteral("mctp:toggle?row=")));
    EXPECT_EQ(gridLabels(frame).size(), 11);

    // The padded OEM Command response: manufacturer, return data, padding, checksum.
    const QString oem = c.messagePage(0x02, sent[1].body);
    const uint32_t sum = uint32_t(sent[1].body[32]) << 24 | uint32_t(sent[1].body[33]) << 16 |
                         uint32_t(sent[1].body[34]) << 8 | sent[1].body[35];
    for (const QString &l : {line("Control Packet Type", "D0 (Rsp) OEM Command"),
                             line("Manufacturer ID[31:24]", "00  (=00000157h)"), line("Return Data", "6 bytes"),
                             line("Payload Padding", "2 bytes"),
                             line("Checksum[31:24]", qPrintable(QString::asprintf("%02X  (=%08xh)", sum >> 24, sum)))})
        EXPECT_TRUE(oem.contains(l)) << l.toStdString();

    // A CXL response cut after its return code, and a vendor message too short for its number.
    std::vector<uint8_t> cxl;
    for (const simpa::MctpTrafficMessage &m : sent)
        if (m.type == 0x07 && m.body.size() == 11)
            cxl = m.body;
    ASSERT_EQ(cxl.size(), 11u);
    const QString cut = c.messagePage(0x07, cxl);
    EXPECT_TRUE(cut.contains(line("Return Code[7:0]", "00 (0000 (Success))")));
    EXPECT_FALSE(cut.contains(QStringLiteral("Vendor Status")));
    EXPECT_TRUE(c.messagePage(0x7F, {0x00, 0x00, 0x01}).contains(line("Payload", "3 bytes")));
}

TEST(MctpNetPages, PacketPageNumbersTheBodyBehindTheBinding)
{
    Capture c;
    // The seven-byte NC-SI request travels in one packet: SMBus binding (+0..+3),
    // transport header (+4..+7), type byte (+8), body from +9.
    for (qint64 r = 0; r < c.page.rows(); ++r) {
        const QByteArray raw = c.page.raw(r);
        const QByteArray bytes = raw.mid(11, quint8(raw[1]));
        if (bytes.size() != 17 || quint8(bytes[8]) != 0x02 || quint8(bytes[13]) != 0x0A)
            continue;
        QString out;
        ASSERT_TRUE(BuildMctpDetail(&c.page.ctx, &c.page.packets, r, out));
        const QStringList labels = gridLabels(out);
        EXPECT_TRUE(labels.contains("+9"));
        EXPECT_TRUE(labels.contains("+14"));
        EXPECT_FALSE(labels.contains("+15"));   // bytes 6 and 7 come together or not at all
        // The packet page has the bit table only: cell names bold, values below them.
        EXPECT_TRUE(out.contains(QStringLiteral("<b>MC ID</b>")));
        EXPECT_TRUE(out.contains(QStringLiteral("<td colspan='7' align='center'>0A (Req) Get Link Status</td>")));
        return;
    }
    FAIL() << "no seven-byte NC-SI packet";
}
