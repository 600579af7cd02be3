// The link layer of the dissector (VLAN, 802.3 length, LLC, SNAP), its
// EtherType and SAP tables, the 10BASE-T1S EtherType names and the shared
// text helpers.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"
#include "ethernet/dissect/EtherTypeNames.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// An IPv4 header of 20 bytes with UDP inside (total length 28 + payload).
QByteArray ipv4Udp(int payload)
{
    QByteArray ip = hex("45 00 0000 1234 0000 40 11 0000 c0a80201 c0a80202");
    const int total = 28 + payload;
    ip[2] = char(total >> 8);
    ip[3] = char(total & 0xFF);
    QByteArray udp = hex("1388 1389 0000 0000");
    udp[4] = char((8 + payload) >> 8);
    udp[5] = char((8 + payload) & 0xFF);
    return ip + udp + QByteArray(payload, 'x');
}

TEST(EthLinkLayer, VlanTagThenIpv4)
{
    EthPacketDissector d;
    d.dissect(QStringLiteral("01-02-03-04-05-06"), QStringLiteral("0A-0B-0C-0D-0E-0F"), 0x8100,
              hex("E0 64 08 00") + ipv4Udp(4));
    EXPECT_TRUE(d.hasVlan);
    EXPECT_EQ(d.vlan.tpid, 0x8100);
    EXPECT_EQ(d.vlan.pcp, 7);
    EXPECT_EQ(d.vlan.dei, 0);
    EXPECT_EQ(d.vlan.vid, 100);
    EXPECT_EQ(d.vlan.innerEtherType, 0x0800);
    EXPECT_EQ(d.etherType, 0x8100);
    EXPECT_TRUE(d.hasIpv4);
    EXPECT_TRUE(d.hasUdp);
    EXPECT_EQ(d.transportPayloadOffset, 4 + 20 + 8);
    EXPECT_EQ(d.destination, QStringLiteral("01-02-03-04-05-06"));
    EXPECT_EQ(d.source, QStringLiteral("0A-0B-0C-0D-0E-0F"));
}

TEST(EthLinkLayer, ShortVlanTagDecodesNothing)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x8100, hex("E0 64 08"));
    EXPECT_FALSE(d.hasVlan);
    EXPECT_FALSE(d.hasIpv4);
    EXPECT_FALSE(d.hasLlc);
    EXPECT_TRUE(d.sections.isEmpty());
}

TEST(EthLinkLayer, LlcAndSnapCases)
{
    struct Case {
        const char *name;
        quint16 type;
        const char *bytes;
        bool llc, control, twoByte, snap;
        quint8 dsap;
        quint16 controlValue;
        quint32 oui;
        quint16 pid;
    } cases[] = {
        {"SNAP with IPv4 PID", 0x0026, "AA AA 03 00 00 00 08 00 45 00 00 14", true, true, false, true, 0xAA, 0x03, 0, 0x0800},
        {"STP, no SNAP", 0x0026, "42 42 03", true, true, false, false, 0x42, 0x03, 0, 0},
        {"I-format with 3 bytes", 0x0026, "42 42 00", true, false, false, false, 0x42, 0, 0, 0},
        {"I-format with 4 bytes", 0x0026, "F0 F0 00 01", true, true, true, false, 0xF0, 0x0001, 0, 0},
        {"SNAP header cut", 0x0026, "AA AA 03 00 00 00 08", true, true, false, false, 0xAA, 0x03, 0, 0},
        {"two bytes only", 0x0002, "42 42", false, false, false, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EthPacketDissector d;
        d.dissect(QString(), QString(), c.type, hex(c.bytes));
        EXPECT_EQ(d.hasLlc, c.llc);
        EXPECT_EQ(d.llc.dsap, c.dsap);
        EXPECT_EQ(d.llc.twoByteControl, c.twoByte);
        if (c.control)
            EXPECT_EQ(d.llc.control, c.controlValue);
        else
            EXPECT_EQ(d.llc.control, 0);
        EXPECT_EQ(d.llc.hasSnap, c.snap);
        EXPECT_EQ(d.llc.snapOui, c.oui);
        EXPECT_EQ(d.llc.snapPid, c.pid);
        EXPECT_FALSE(d.hasIpv4) << "nothing is decoded behind an LLC or SNAP header";
    }
}

TEST(EthLinkLayer, LlcAvailableCountsBytesAfterTheTag)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x8100, hex("0005 0028") + QByteArray(46, '\x42'));
    ASSERT_TRUE(d.hasLlc);
    EXPECT_EQ(d.llc.lengthField, 40);
    EXPECT_EQ(d.llc.available, 46);
}

TEST(EthLinkLayer, PtpNoteSectionAndNothingElse)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x88F7, hex("00 02 00 2c 00 00"));
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("PTP"));
    EXPECT_EQ(d.sections[0].colour, QStringLiteral("#F6DDCC"));
    ASSERT_EQ(d.sections[0].rows.size(), 1);
    EXPECT_EQ(d.sections[0].rows[0].field, QStringLiteral("EtherType"));
    EXPECT_EQ(d.sections[0].rows[0].value,
              QStringLiteral("0x88F7 -- PTP (also used for PROFINET time synchronization)"));

    d.dissect(QString(), QString(), 0x8892, QByteArray(10, 0));
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("PROFINET"));
}

TEST(EthLinkLayer, UndecodedTypesLeaveTheRecordEmpty)
{
    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x88CC, QByteArray(40, 1));
    EXPECT_TRUE(d.sections.isEmpty());
    EXPECT_FALSE(d.hasIpv4 || d.hasIpv6 || d.hasAvtp || d.hasLlc || d.hasVlan);
    d.dissect(QString(), QString(), 0x0800, QByteArray(19, 0x45));
    EXPECT_FALSE(d.hasIpv4);
    EXPECT_EQ(d.transportPayloadOffset, -1);
}

TEST(EthLinkLayer, SecondDissectionKeepsNothingOfTheFirst)
{
    EthPacketDissector d;
    // A UDP frame with two SOME/IP messages, then an ARP frame.
    const QByteArray someip = hex("1234 0001 00000008 0001 0001 01 01 00 00");
    QByteArray frame = ipv4Udp(32);
    frame.replace(28, 32, someip + someip);
    d.dissect(QString(), QString(), 0x0800, frame);
    ASSERT_TRUE(d.hasSomeIp);
    EXPECT_EQ(d.moreSomeIp.size(), 1);
    d.dissect(QStringLiteral("a"), QStringLiteral("b"), 0x0806,
              hex("0001 0800 06 04 0001 020000000001 0a000001 000000000000 0a000002"));
    EXPECT_FALSE(d.hasSomeIp);
    EXPECT_TRUE(d.moreSomeIp.isEmpty());
    EXPECT_FALSE(d.hasIpv4);
    EXPECT_FALSE(d.hasUdp);
    EXPECT_EQ(d.transportPayloadOffset, -1);
    EXPECT_EQ(d.transportPayloadLength, 0);
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("ARP"));
    EXPECT_EQ(d.payloadBase, nullptr);
}

TEST(EthNames, EtherTypeTable)
{
    EXPECT_EQ(etherTypeName(1500), QStringLiteral("Length"));
    EXPECT_EQ(etherTypeName(1501), QString());
    EXPECT_EQ(etherTypeName(0), QString());
    EXPECT_EQ(etherTypeName(0x88CC), QStringLiteral("LLDP"));
    EXPECT_EQ(etherTypeDescription(46),
              QStringLiteral("IEEE 802.3 Length field (46 bytes of data follow, LLC header first)"));
    EXPECT_EQ(etherTypeDescription(0xF1C1), QStringLiteral("Redundancy tag (R-TAG, IEEE 802.1CB FRER)"));
    EXPECT_EQ(etherTypeDescription(0x1234), QString());
    EXPECT_EQ(etherTypeLabel(0x88F7), QStringLiteral("88F7 (PTP)"));
    EXPECT_EQ(etherTypeLabel(0x1234), QStringLiteral("1234"));
    EXPECT_EQ(etherTypeLabel(0x0800), QStringLiteral("0800 (IPv4)"));
    EXPECT_EQ(etherTypeLabel(0x0040), QStringLiteral("0040 (Length)"));
}

TEST(EthNames, SapNamesClearTheLowestBit)
{
    EXPECT_EQ(llcSapName(0x43), QStringLiteral("Spanning Tree Protocol (STP/BPDU)"));
    EXPECT_EQ(llcSapName(0x42), QStringLiteral("Spanning Tree Protocol (STP/BPDU)"));
    EXPECT_EQ(llcSapName(0xAB), QStringLiteral("SNAP"));
    EXPECT_EQ(llcSapName(0x44), QString());
}

TEST(EthNames, LeadingToken)
{
    EXPECT_EQ(leadingToken(QStringLiteral("  0x88F7 (PTP)")), QStringLiteral("0x88F7"));
    EXPECT_EQ(leadingToken(QStringLiteral("0x0800(IPv4)")), QStringLiteral("0x0800"));
    EXPECT_EQ(leadingToken(QStringLiteral("0800 IPv4")), QStringLiteral("0800"));
    EXPECT_EQ(leadingToken(QStringLiteral("\t86DD \n")), QStringLiteral("86DD"));
    EXPECT_EQ(leadingToken(QString()), QString());
}

TEST(EthNames, TenBaseT1sEtherTypeNames)
{
    const QVector<QString> names = etherTypeNameTable();
    ASSERT_EQ(names.size(), 65536);
    EXPECT_EQ(names[0x0000], QStringLiteral("IEEE802.3 Length Field"));
    EXPECT_EQ(names[0x0001], QString());
    EXPECT_EQ(names[0x0100], QString());
    EXPECT_EQ(names[0x0150], QStringLiteral("Experimental"));
    EXPECT_EQ(names[0x80F5], QStringLiteral("Apollo Computer"));
    EXPECT_EQ(names[0x8164], QStringLiteral("Charlse River Data System"));
    EXPECT_EQ(names[0x8165], QStringLiteral("Charles River Data System"));
    EXPECT_EQ(names[0x8693], QStringLiteral("WalkerRicher & Quinn"));
    EXPECT_EQ(names[0x8694], QStringLiteral("Idea Courier"));
    EXPECT_EQ(names[0xFFFF], QStringLiteral("Reserved"));
    EXPECT_EQ(names[0xFF10], QString());
    int named = 0;
    for (const QString &n : names)
        named += n.isEmpty() ? 0 : 1;
    EXPECT_EQ(named, 1731) << "values that get a text: singles and whole ranges";
}

TEST(EthTexts, NumbersBytesAddresses)
{
    EXPECT_EQ(hexValueText(2048, 4), QStringLiteral("0x0800"));
    EXPECT_EQ(hexValueText(0x12345, 4), QStringLiteral("0x12345"));
    EXPECT_EQ(hexValueText(255, 2), QStringLiteral("0xFF"));
    EXPECT_EQ(decimalText(18446744073709551615ull), QStringLiteral("18446744073709551615"));
    QByteArray twenty(20, '\xAB');
    const uchar *b = reinterpret_cast<const uchar *>(twenty.constData());
    EXPECT_EQ(hexBytesText(b, 20, 16), QString(QStringLiteral("AB ").repeated(15) + QStringLiteral("AB ...")));
    EXPECT_EQ(hexBytesText(b, 16, 16), QString(QStringLiteral("AB ").repeated(15) + QStringLiteral("AB")));
    EXPECT_EQ(hexBytesText(b, 0, 16), QString());
    const uchar mixed[] = {0x41, 0x00, 0xC3, 0x7E};
    EXPECT_EQ(printableText(mixed, 4), QStringLiteral("A..~"));
    const uchar mac[] = {0x00, 0x1b, 0x21, 0x0a, 0x4c, 0x5d};
    EXPECT_EQ(macAddressText(mac), QStringLiteral("00-1B-21-0A-4C-5D"));
    const uchar ip[] = {192, 168, 0, 255};
    EXPECT_EQ(ipv4AddressText(ip), QStringLiteral("192.168.0.255"));
}

TEST(EthTexts, Ipv6Compression)
{
    struct Case {
        const char *bytes;
        const char *text;
    } cases[] = {
        {"00000000000000000000000000000000", "::"},
        {"00000000000000000000000000000001", "::1"},
        {"fe800000000000000000000000000001", "fe80::1"},
        {"20010db8000000010001000100010001", "2001:db8:0:1:1:1:1:1"},
        {"20010000000000010000000000010001", "2001::1:0:0:1:1"},  // two runs of two: the first wins
        {"20010db8000000000000000000000000", "2001:db8::"},
        {"00010000000000020000000000000003", "1:0:0:2::3"},  // the longer run wins
    };
    for (const Case &c : cases) {
        const QByteArray b = QByteArray::fromHex(c.bytes);
        EXPECT_EQ(ipv6AddressText(reinterpret_cast<const uchar *>(b.constData())), QString::fromLatin1(c.text)) << c.bytes;
    }
}

TEST(EthTexts, AcfAndPayloadTexts)
{
    EXPECT_EQ(acfMessageTypeName(0x10D), QStringLiteral("ACF_GBB"));
    EXPECT_EQ(acfMessageTypeName(12), QStringLiteral("ACF type 0x0C"));
    EXPECT_EQ(acfMessageTypeName(1), QStringLiteral("CAN"));
    EXPECT_EQ(payloadHexText(QByteArray(64, '\x01'), 64), QString(QStringLiteral("01 ").repeated(63) + QStringLiteral("01")));
    EXPECT_EQ(payloadHexText(QByteArray(65, '\x01'), 64),
              QString(QStringLiteral("01 ").repeated(63) + QStringLiteral("01 ... (65 bytes)")));
    EXPECT_EQ(payloadHexText(QByteArray(), 64), QString());
    EXPECT_EQ(ethHtmlEscaped(QStringLiteral("<a href=\"x\">&'")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;'"));
}

} // namespace
