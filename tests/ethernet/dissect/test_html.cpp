// The packet detail HTML and the SOME/IP service table behind its names.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/dissect/SomeIpServiceTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

void put16(QByteArray &b, int at, int v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}

std::atomic<qint64> g_now{5000000};
qint64 testClock()
{
    return g_now.load();
}

QByteArray ipv4Udp(int sport, int dport, const QByteArray &payload)
{
    QByteArray ip = hex("45 00 0000 1234 0000 40 11 0000 c0a80201 c0a80202");
    put16(ip, 2, 28 + payload.size());
    QByteArray u(8, 0);
    put16(u, 0, sport);
    put16(u, 2, dport);
    put16(u, 4, 8 + payload.size());
    return ip + u + payload;
}

QByteArray someIp(int service, int method, int type = 0)
{
    QByteArray m = hex("0000 0000 00000008 0001 0001 01 01 00 00");
    put16(m, 0, service);
    put16(m, 2, method);
    m[14] = char(type);
    return m;
}

// The section titles of a detail page, in order.
QStringList titles(const QString &html)
{
    QStringList out;
    const QRegularExpression re(QStringLiteral("<tr><td colspan='2' style='background:[^;]*;'><b>(.*?)</b></td></tr>"));
    auto it = re.globalMatch(html);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QString cell(const QString &html, const QString &field)
{
    const QRegularExpression re(QStringLiteral("<tr><td>%1</td><td[^>]*>(.*?)</td></tr>").arg(QRegularExpression::escape(field)));
    const QRegularExpressionMatch m = re.match(html);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<absent>");
}

class HtmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setEthernetTablesClock(&testClock);
        ASSERT_TRUE(m_dir.isValid());
        setEthernetDataFolder(m_dir.path());
    }
    void TearDown() override
    {
        setEthernetDataFolder(QString());
        setEthernetTablesClock(nullptr);
    }
    QString servicesPath() const { return QDir(m_dir.path()).filePath(QStringLiteral("SomeIpServices.json")); }
    void writeServices(const QByteArray &json, int stamp)
    {
        QFile f(servicesPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000 + stamp), QFileDevice::FileModificationTime));
    }
    QTemporaryDir m_dir;
};

TEST_F(HtmlTest, SectionsInOrder)
{
    EthPacketDissector d;
    const QByteArray dnsQuery = hex("abcd 0100 0001 0000 0000 0000 03 65 63 75 00 0001 0001");
    d.dissect(QStringLiteral("02-00-AC-5E-00-02"), QStringLiteral("02-00-AC-5E-00-01"), 0x0800, ipv4Udp(40000, 53, dnsQuery));
    const QString html = EthPacketHtml(d);
    EXPECT_TRUE(html.startsWith(QLatin1String("<table border='1' cellspacing='0' cellpadding='3'")));
    EXPECT_TRUE(html.endsWith(QLatin1String("</table>")));
    EXPECT_EQ(titles(html), (QStringList{"Ethernet", "IPv4", "UDP", "DNS"}));
    EXPECT_EQ(cell(html, QStringLiteral("Type")), QStringLiteral("0x0800 (Internet Protocol version 4 (IPv4))"));
    EXPECT_EQ(cell(html, QStringLiteral("Destination Port")), QStringLiteral("53 (DNS)"));
    EXPECT_EQ(cell(html, QStringLiteral("Version / IHL")), QStringLiteral("4 / 5 (20 bytes)"));

    d.dissect(QString(), QString(), 0x8100, hex("2064 0026") + hex("42 43 03") + QByteArray(43, 0));
    const QString tagged = EthPacketHtml(d);
    EXPECT_EQ(titles(tagged), (QStringList{"Ethernet", "802.1Q Tag", "IEEE 802.2 LLC"}));
    EXPECT_EQ(cell(tagged, QStringLiteral("Type")), QStringLiteral("0x8100 (VLAN-tagged frame (IEEE 802.1Q))"));
    EXPECT_EQ(cell(tagged, QStringLiteral("Inner Type")), QStringLiteral("0x0026"));
    EXPECT_EQ(cell(tagged, QStringLiteral("Padding")), QStringLiteral("<absent>"));
    EXPECT_EQ(cell(tagged, QStringLiteral("DSAP")), QStringLiteral("0x42 Spanning Tree Protocol (STP/BPDU) (individual)"));
    EXPECT_EQ(cell(tagged, QStringLiteral("SSAP")), QStringLiteral("0x43 Spanning Tree Protocol (STP/BPDU) (response)"));
    EXPECT_EQ(cell(tagged, QStringLiteral("Control")), QStringLiteral("0x03 (unnumbered)"));
}

TEST_F(HtmlTest, EthernetLengthRows)
{
    struct Case {
        int length, present;
        const char *padding, *mismatch;
    } cases[] = {
        {40, 46, "6 byte(s) after the 40 data bytes (frame padded to the 46-byte minimum)", "<absent>"},
        {60, 46, "<absent>", "the Length says 60 bytes but only 46 are present"},
        {46, 46, "<absent>", "<absent>"},
    };
    EthPacketDissector d;
    for (const Case &c : cases) {
        d.dissect(QString(), QString(), quint16(c.length), hex("42 42 03") + QByteArray(c.present - 3, 0));
        const QString html = EthPacketHtml(d);
        EXPECT_EQ(cell(html, QStringLiteral("Padding")), QString::fromLatin1(c.padding));
        EXPECT_EQ(cell(html, QStringLiteral("Length mismatch")), QString::fromLatin1(c.mismatch));
        EXPECT_EQ(cell(html, QStringLiteral("Length")),
                  QStringLiteral("%1 bytes (0x%2) -- IEEE 802.3 Length field")
                      .arg(c.length)
                      .arg(QString::number(c.length, 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
    d.dissect(QString(), QString(), 0x0040, hex("42 42 01 00"));
    EXPECT_EQ(cell(EthPacketHtml(d), QStringLiteral("Control")), QStringLiteral("0x0100 (supervisory)"));
    d.dissect(QString(), QString(), 0x0040, hex("42 42 00 01"));
    EXPECT_EQ(cell(EthPacketHtml(d), QStringLiteral("Control")), QStringLiteral("0x0001 (information)"));
}

TEST_F(HtmlTest, AvtpRows)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x22F0, hex("82 00 00 00 001b210a4c5d 0001"));
    QString html = EthPacketHtml(d);
    EXPECT_EQ(titles(html), (QStringList{"Ethernet", "IEEE 1722 (AVTP)", "IEEE 1722 NTSCF (Non-Time-Synchronous Control Format)"}));
    EXPECT_EQ(cell(html, QStringLiteral("Stream ID Valid")), QStringLiteral("<absent>"));

    d.dissect(QString(), QString(), 0x22F0, QByteArray::fromHex("fa00") + QByteArray(66, 0));
    EXPECT_TRUE(EthPacketHtml(d).contains(QLatin1String("<i>Control format header not decoded")));

    d.dissect(QString(), QString(), 0x22F0, hex("02 81 07 00 0200ac5e00010001 00000010 02 00 02 10 0000 0000"));
    html = EthPacketHtml(d);
    EXPECT_EQ(cell(html, QStringLiteral("Sample Rate")), QStringLiteral("USER/unknown"));
    EXPECT_EQ(cell(html, QStringLiteral("Stream ID")), QStringLiteral("0x0200AC5E00010001"));

    d.dissect(QString(), QString(), 0x22F0, hex("03 81 07 00 0200ac5e00010001 00000010 02 01 0000 0006 00 00 00000001 7C 05 00 00"));
    html = EthPacketHtml(d);
    EXPECT_EQ(cell(html, QStringLiteral("Fragment")), QStringLiteral("Middle"));
    EXPECT_EQ(cell(html, QStringLiteral("NAL Type")), QStringLiteral("28 (FU-A)"));
    EXPECT_EQ(cell(html, QStringLiteral("Fragmented NAL Type")), QStringLiteral("5 (IDR slice)"));

    d.dissect(QString(), QString(), 0x22F0, hex("03 81 07 00 0200ac5e00010001 00000010 02 00 0000 0008 10 00 00 00 00 00 01 FF 50 2D"));
    html = EthPacketHtml(d);
    EXPECT_EQ(cell(html, QStringLiteral("Q")), QStringLiteral("255 (quantization tables in the frame's first packet)"));
    EXPECT_EQ(cell(html, QStringLiteral("Picture Size")), QStringLiteral("640 x 360"));
    EXPECT_EQ(cell(html, QStringLiteral("Marker (frame end)")), QStringLiteral("Yes"));
}

TEST_F(HtmlTest, TcpFlags)
{
    EthPacketDissector d;
    QByteArray seg = hex("0050 04d2 00000001 00000002 50 12 1000 0000 0000");
    QByteArray ip = hex("45 00 0028 1234 0000 40 06 0000 c0a80201 c0a80202");
    d.dissect(QString(), QString(), 0x0800, ip + seg);
    EXPECT_EQ(cell(EthPacketHtml(d), QStringLiteral("Flags")), QStringLiteral("ACK SYN"));
    EXPECT_EQ(cell(EthPacketHtml(d), QStringLiteral("Source Port")), QStringLiteral("80 (HTTP)"));
    seg[13] = 0;
    d.dissect(QString(), QString(), 0x0800, ip + seg);
    EXPECT_EQ(cell(EthPacketHtml(d), QStringLiteral("Flags")), QString());
}

TEST_F(HtmlTest, SomeIpMessagesAndServiceNames)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x0800,
              ipv4Udp(30501, 30502, someIp(0x1234, 0x0001) + someIp(0x1234, 0x8001, 2) + someIp(0x4321, 0x0002) + QByteArray(5, 0)));
    const QString html = EthPacketHtml(d);
    EXPECT_EQ(titles(html), (QStringList{"Ethernet", "IPv4", "UDP", "SOME/IP (message 1 of 3)", "SOME/IP (message 2 of 3)",
                                         "SOME/IP (message 3 of 3)"}));
    // Names from the default file created in the data folder.
    EXPECT_TRUE(QFileInfo::exists(servicesPath()));
    EXPECT_TRUE(QFileInfo(servicesPath()).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Service ID</td><td>0x1234 (DoorControl)</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Service Category</td><td>Body</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Method ID</td><td>0x0001 (Lock)</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Event ID</td><td>0x8001 (DoorStateChanged)</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Method ID</td><td>0x0002</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Message Type</td><td>0x02 (NOTIFICATION)</td></tr>")));
    EXPECT_EQ(cell(html, QStringLiteral("Trailing Data")),
              QStringLiteral("5 byte(s) after the last SOME/IP message are not a SOME/IP message"));
}

TEST_F(HtmlTest, ServiceTableFile)
{
    QString name, category, method;
    writeServices(R"({"services": [
        {"id": 4660, "name": "ByNumber", "methods": [{"id": 1, "name": "one"}]},
        {"id": "0x1234", "name": "ByText", "category": "Second", "methods": [{"id": "0x8001", "name": "event"}]},
        {"id": " 4661 ", "name": "Trimmed"},
        {"id": -1, "name": "x"}, {"id": 70000, "name": "x"}, {"id": "12ab", "name": "x"}, {"id": true, "name": "x"},
        {"id": 100.9, "name": "Cut"}
    ]})", 1);
    g_now += 2500;
    ASSERT_TRUE(lookupSomeIpService(0x1234, 0x8001, name, category, method));
    EXPECT_EQ(name, QStringLiteral("ByText"));
    EXPECT_EQ(category, QStringLiteral("Second"));
    EXPECT_EQ(method, QStringLiteral("event"));
    ASSERT_TRUE(lookupSomeIpService(0x1234, 0x0001, name, category, method));
    EXPECT_EQ(method, QString()) << "the later service replaces the earlier one's methods too";
    ASSERT_TRUE(findSomeIpService(0x1235, 0, name, category, method));
    EXPECT_EQ(name, QStringLiteral("Trimmed"));
    ASSERT_TRUE(lookupSomeIpService(100, 0, name, category, method));
    EXPECT_EQ(name, QStringLiteral("Cut"));
    name = QStringLiteral("kept");
    EXPECT_FALSE(lookupSomeIpService(0xFFFF - 1, 0, name, category, method));
    EXPECT_EQ(name, QStringLiteral("kept"));
    quint16 id = 0;
    EXPECT_FALSE(SomeIpServiceTable::parseSomeIpId("70000", id));
    EXPECT_TRUE(SomeIpServiceTable::parseSomeIpId("\"010\"", id));
    EXPECT_EQ(id, 8);

    // An edit within 2 s of the last check is not seen; after it, it is.
    writeServices(R"({"services": [{"id": "0x1234", "name": "Edited"}]})", 2);
    g_now += 1000;
    lookupSomeIpService(0x1234, 0, name, category, method);
    EXPECT_EQ(name, QStringLiteral("ByText"));
    g_now += 1500;
    lookupSomeIpService(0x1234, 0, name, category, method);
    EXPECT_EQ(name, QStringLiteral("Edited"));

    // Invalid JSON: an empty table.
    writeServices("{\"services\": [", 3);
    g_now += 2500;
    EXPECT_FALSE(lookupSomeIpService(0x1234, 0, name, category, method));

    // The file deleted: the built-in default, never a file in the current folder.
    QFile::remove(servicesPath());
    QFile planted(QStringLiteral("SomeIpServices.json"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(R"({"services": [{"id": "0x1234", "name": "Planted"}]})");
    planted.close();
    g_now += 2500;
    ASSERT_TRUE(lookupSomeIpService(0x1234, 0x0002, name, category, method));
    EXPECT_EQ(name, QStringLiteral("DoorControl"));
    EXPECT_EQ(method, QStringLiteral("Unlock"));
    EXPECT_EQ(someIpServiceTablePath(), QStringLiteral(":/Text/res/SomeIp/SomeIpServices.json"));
    setEthernetDataFolder(QDir(m_dir.path()).filePath(QStringLiteral("missing")));
    ASSERT_TRUE(lookupSomeIpService(0x4321, 0x8001, name, category, method));
    EXPECT_EQ(method, QStringLiteral("SpeedNotification"));
    QFile::remove(QStringLiteral("SomeIpServices.json"));
}

TEST_F(HtmlTest, EveryTextIsEscaped)
{
    // A service name from the user's file and texts from the capture.
    writeServices(R"({"services": [{"id": "0x1234", "name": "<b>Door</b>", "category": "A&B"}]})", 10);
    g_now += 2500;
    EthPacketDissector d;
    d.dissect(QStringLiteral("<script>"), QStringLiteral("a\"b"), 0x0800, ipv4Udp(30501, 30502, someIp(0x1234, 1)));
    EthDetailSection s(QStringLiteral("T<1>"), QString());
    s.addRow(QStringLiteral("F&"), QStringLiteral("<img src=x>"));
    d.sections.append(s);
    const QString html = EthPacketHtml(d);
    EXPECT_FALSE(html.contains(QLatin1String("<script>")));
    EXPECT_FALSE(html.contains(QLatin1String("<img")));
    EXPECT_FALSE(html.contains(QLatin1String("<b>Door")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Destination</td><td>&lt;script&gt;</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("0x1234 (&lt;b&gt;Door&lt;/b&gt;)")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>Service Category</td><td>A&amp;B</td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td colspan='2' style='background:#EEEEEE;'><b>T&lt;1&gt;</b></td></tr>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>F&amp;</td><td>&lt;img src=x&gt;</td></tr>")));
}

} // namespace
