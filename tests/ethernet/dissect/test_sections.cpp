// The detail sections of ARP, ICMP, IGMP, DHCP, DNS, EtherCAT and SIP.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/protocols/arp/ArpSections.h"
#include "ethernet/dissect/protocols/dhcp/DhcpSection.h"
#include "ethernet/dissect/protocols/dns/DnsSection.h"
#include "ethernet/dissect/protocols/ethercat/EtherCatSection.h"
#include "ethernet/dissect/protocols/icmp/IcmpSections.h"
#include "ethernet/dissect/protocols/igmp/IgmpSections.h"
#include "ethernet/dissect/protocols/sip/SipSection.h"

#include <gtest/gtest.h>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

const uchar *u(const QByteArray &b)
{
    return reinterpret_cast<const uchar *>(b.constData());
}

QString rowValue(const EthDetailSection &s, const char *field)
{
    for (const EthDetailRow &r : s.rows)
        if (r.field == QLatin1String(field))
            return r.value;
    return QStringLiteral("<absent>");
}

QStringList fields(const EthDetailSection &s)
{
    QStringList out;
    for (const EthDetailRow &r : s.rows)
        out << r.field;
    return out;
}

// ---- ARP ----------------------------------------------------------------------------------

QByteArray arp(int opcode, const char *senderIp, const char *targetIp, int hw = 6, int proto = 4)
{
    QByteArray b = hex("0001 0800 06 04 0000 0200ac5e0001") + hex(senderIp) + hex("000000000000") + hex(targetIp);
    b[4] = char(hw);
    b[5] = char(proto);
    b[7] = char(opcode);
    return b;
}

TEST(EthArpSection, Cases)
{
    QList<EthDetailSection> s;
    addArpSection(u(arp(1, "c0a80201", "c0a80202")), 7, false, s);
    EXPECT_TRUE(s.isEmpty());
    addArpSection(u(arp(1, "c0a80201", "c0a80202")), 27, false, s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(fields(s[0]), (QStringList{"Hardware Type", "Protocol Type", "Hardware / Protocol Size", "Opcode"}));
    EXPECT_EQ(rowValue(s[0], "Hardware Type"), QStringLiteral("1 (Ethernet)"));
    EXPECT_EQ(rowValue(s[0], "Protocol Type"), QStringLiteral("0x0800 (IPv4)"));
    EXPECT_EQ(rowValue(s[0], "Opcode"), QStringLiteral("1 (ARP request)"));

    struct Case {
        QByteArray bytes;
        const char *summary;
    } cases[] = {
        {arp(1, "c0a80201", "c0a80202"), "Who has 192.168.2.2? Tell 192.168.2.1"},
        {arp(1, "00000000", "00000000"), "Gratuitous ARP for 0.0.0.0"},
        {arp(1, "00000000", "c0a80203"), "ARP probe: is 192.168.2.3 in use?"},
        {arp(1, "c0a80205", "c0a80205"), "Gratuitous ARP for 192.168.2.5"},
        {arp(2, "c0a80202", "c0a80201"), "192.168.2.2 is at 02-00-AC-5E-00-01"},
        {arp(7, "c0a80202", "c0a80201"), "<absent>"},
    };
    for (const Case &c : cases) {
        s.clear();
        addArpSection(u(c.bytes), c.bytes.size(), false, s);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(rowValue(s[0], "Summary"), QString::fromLatin1(c.summary));
    }
    EXPECT_EQ(rowValue(s[0], "Opcode"), QStringLiteral("7"));
    EXPECT_EQ(rowValue(s[0], "Sender MAC / IP"), QStringLiteral("02-00-AC-5E-00-01 / 192.168.2.2"));

    EthPacketDissector d;
    d.dissect(QString(), QString(), 0x8035, arp(3, "00000000", "00000000"));
    ASSERT_EQ(d.sections.size(), 1);
    EXPECT_EQ(d.sections[0].title, QStringLiteral("RARP"));
    EXPECT_EQ(d.sections[0].colour, QStringLiteral("#E8F8F5"));
}

// ---- ICMP -----------------------------------------------------------------------------------

TEST(EthIcmpSection, Ipv4Cases)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList rows;
        const char *field;
        const char *value;
    } cases[] = {
        {"echo of 8 bytes", hex("0800 0000 0001 0002"), {"Type", "Code", "Checksum", "Identifier", "Sequence Number", "Data"},
         "Data", "0 bytes"},
        {"echo of 6 bytes", hex("0800 0000 0001"), {"Type", "Code", "Checksum"}, "Type", "8 (Echo Request)"},
        {"unreachable quoting IPv4",
         hex("0303 0000 00000000 4500001c00000000 4011 0000 c0a80201 c0a80202"),
         {"Type", "Code", "Checksum", "Original Datagram"}, "Original Datagram", "192.168.2.1 -> 192.168.2.2, protocol 17"},
        {"unreachable quoting IPv6", hex("0303 0000 00000000 6000001c00000000 4011 0000 c0a80201 c0a80202"),
         {"Type", "Code", "Checksum"}, "Code", "3 (Port unreachable)"},
        {"unreachable of 27 bytes", hex("0303 0000 00000000 4500001c00000000 4011 0000 c0a80201 c0a802"),
         {"Type", "Code", "Checksum"}, "Code", "3 (Port unreachable)"},
        {"fragmentation needed", hex("0304 0000 0000 05dc"), {"Type", "Code", "Checksum", "Next-Hop MTU"}, "Next-Hop MTU", "1500"},
        {"parameter problem", hex("0c00 0000 14000000"), {"Type", "Code", "Checksum", "Pointer"}, "Pointer", "20"},
        {"redirect", hex("0501 0000 0a000001"), {"Type", "Code", "Checksum", "Gateway Address"}, "Gateway Address", "10.0.0.1"},
        {"timestamp", hex("0d00 0000 0001 0001 00000001 00000002 00000003"),
         {"Type", "Code", "Checksum", "Originate / Receive / Transmit"}, "Originate / Receive / Transmit", "1 / 2 / 3 ms"},
        {"unknown type", hex("2a07 abcd"), {"Type", "Code", "Checksum"}, "Checksum", "0xABCD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<EthDetailSection> s;
        addIcmpSection(u(c.bytes), c.bytes.size(), false, s);
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s[0].title, QStringLiteral("ICMP"));
        EXPECT_EQ(fields(s[0]), c.rows);
        EXPECT_EQ(rowValue(s[0], c.field), QString::fromLatin1(c.value));
    }
    QList<EthDetailSection> none;
    addIcmpSection(u(hex("080000")), 3, false, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(EthIcmpSection, Ipv6AndNdpOptions)
{
    QList<EthDetailSection> s;
    // Neighbor advertisement with R and O, one target link-layer option.
    const QByteArray na = hex("8800 0000 a0000000 fe800000000000000000000000000002 0201 0200ac5e0002");
    addIcmpSection(u(na), na.size(), true, s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s[0].title, QStringLiteral("ICMPv6"));
    EXPECT_EQ(rowValue(s[0], "Type"), QStringLiteral("136 (Neighbor Advertisement)"));
    EXPECT_EQ(rowValue(s[0], "Flags"), QStringLiteral("R (router) O (override)"));
    EXPECT_EQ(rowValue(s[0], "Target Address"), QStringLiteral("fe80::2"));
    EXPECT_EQ(rowValue(s[0], "Target Link-Layer Address"), QStringLiteral("02-00-AC-5E-00-02"));

    s.clear();
    const QByteArray noFlags = hex("8800 0000 00000000 fe800000000000000000000000000002");
    addIcmpSection(u(noFlags), noFlags.size(), true, s);
    EXPECT_EQ(rowValue(s[0], "Flags"), QString());

    // Router advertisement: an MTU option, then one of size 0 that ends the options.
    s.clear();
    const QByteArray ra = hex("8600 0000 40 c0 0708 00000001 00000002 0501 0000 000005dc 0100 0200ac5e0002");
    addIcmpSection(u(ra), ra.size(), true, s);
    EXPECT_EQ(rowValue(s[0], "Flags"), QStringLiteral("M (managed) O (other config)"));
    EXPECT_EQ(rowValue(s[0], "Router Lifetime"), QStringLiteral("1800 s"));
    EXPECT_EQ(rowValue(s[0], "MTU"), QStringLiteral("1500"));
    EXPECT_EQ(rowValue(s[0], "Source Link-Layer Address"), QStringLiteral("<absent>"));

    // An option running past the end is not shown.
    s.clear();
    const QByteArray rs = hex("8500 0000 00000000 0102 0200ac5e0001");
    addIcmpSection(u(rs), rs.size(), true, s);
    EXPECT_EQ(fields(s[0]), (QStringList{"Type", "Code", "Checksum"}));

    // A prefix option.
    EthDetailSection prefix;
    const QByteArray opt = hex("0304 40c0 00000e10 00000708 00000000 20010db8000000000000000000000000");
    addNdpOptionRows(u(opt), opt.size(), 0, prefix);
    EXPECT_EQ(rowValue(prefix, "Prefix"), QStringLiteral("2001:db8::/64 (valid 3600 s, preferred 1800 s)"));

    s.clear();
    const QByteArray big = hex("0200 0000 00000500");
    addIcmpSection(u(big), big.size(), true, s);
    EXPECT_EQ(rowValue(s[0], "MTU"), QStringLiteral("1280"));
    EXPECT_EQ(rowValue(s[0], "Type"), QStringLiteral("2 (Packet Too Big)"));
}

// ---- IGMP -----------------------------------------------------------------------------------

TEST(EthIgmpSection, Cases)
{
    QList<EthDetailSection> s;
    addIgmpSection(u(hex("1164 abcd 00000000")), 8, s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(fields(s[0]), (QStringList{"Type", "Max Response Time", "Checksum", "Group Address"}));
    EXPECT_EQ(rowValue(s[0], "Max Response Time"), QStringLiteral("10.0 s"));
    EXPECT_EQ(rowValue(s[0], "Type"), QStringLiteral("0x11 (Membership Query)"));

    s.clear();
    addIgmpSection(u(hex("1164 abcd 00000000 0a 7d 0002")), 12, s);
    EXPECT_EQ(rowValue(s[0], "S Flag / QRV"), QStringLiteral("1 / 2"));
    EXPECT_EQ(rowValue(s[0], "QQIC"), QStringLiteral("125"));
    EXPECT_EQ(rowValue(s[0], "Number of Sources"), QStringLiteral("2"));

    s.clear();
    addIgmpSection(u(hex("3300 1234 e0000001")), 8, s);
    EXPECT_EQ(fields(s[0]), (QStringList{"Type", "Checksum", "Group Address"}));
    EXPECT_EQ(rowValue(s[0], "Type"), QStringLiteral("0x33"));

    // An IGMPv3 report announcing 20 records shows 16.
    QByteArray report = hex("2200 0000 0000 0014");
    for (int i = 0; i < 20; ++i)
        report += hex("04 00 0000 ef010101");
    s.clear();
    addIgmpSection(u(report), report.size(), s);
    EXPECT_EQ(rowValue(s[0], "Group Records"), QStringLiteral("20"));
    EXPECT_EQ(rowValue(s[0], "Record 16"), QStringLiteral("CHANGE_TO_EXCLUDE_MODE, group 239.1.1.1, 0 source(s)"));
    EXPECT_EQ(rowValue(s[0], "Record 17"), QStringLiteral("<absent>"));

    s.clear();
    addIgmpSection(u(hex("2200 0000 0000")), 7, s);
    EXPECT_TRUE(s.isEmpty());
}

// ---- DHCP -----------------------------------------------------------------------------------

QByteArray dhcp(const QByteArray &options, int op = 1, int hlen = 6)
{
    QByteArray b(240, 0);
    b[0] = char(op);
    b[1] = 1;
    b[2] = char(hlen);
    b[4] = 0x12;
    b[7] = 0x34;
    b[10] = char(0x80);
    for (int i = 0; i < 6; ++i)
        b[28 + i] = char(0x10 + i);
    b[236] = 0x63;
    b[237] = char(0x82);
    b[238] = 0x53;
    b[239] = 0x63;
    return b + options;
}

TEST(EthDhcpSection, Cases)
{
    QList<EthDetailSection> s;
    addDhcpSection(u(dhcp(QByteArray())), 239, s);
    EXPECT_TRUE(s.isEmpty());
    QByteArray noCookie = dhcp(QByteArray());
    noCookie[239] = 0;
    addDhcpSection(u(noCookie), noCookie.size(), s);
    EXPECT_TRUE(s.isEmpty());

    const QByteArray two = dhcp(hex("3501 01 00 00 3501 03 ff"));
    addDhcpSection(u(two), two.size(), s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(rowValue(s[0], "Message Type"), QStringLiteral("Boot Request -- DHCP Request"));
    EXPECT_EQ(rowValue(s[0], "Seconds / Flags"), QStringLiteral("0 / 0x8000 (broadcast)"));
    EXPECT_EQ(rowValue(s[0], "Transaction ID"), QStringLiteral("0x12000034"));
    EXPECT_EQ(rowValue(s[0], "Client MAC"), QStringLiteral("10-11-12-13-14-15"));
    EXPECT_EQ(s[0].rows.size(), 12) << "ten header rows and the two option rows; pads add none";

    s.clear();
    const QByteArray none = dhcp(hex("ff"), 2);
    addDhcpSection(u(none), none.size(), s);
    EXPECT_EQ(rowValue(s[0], "Message Type"), QStringLiteral("Boot Reply"));

    s.clear();
    const QByteArray nine = dhcp(hex("3501 09 ff"));
    addDhcpSection(u(nine), nine.size(), s);
    EXPECT_EQ(rowValue(s[0], "Message Type"), QStringLiteral("Boot Request"));
    EXPECT_EQ(rowValue(s[0], "DHCP Message Type"), QStringLiteral("9 ()"));

    QByteArray many;
    for (int i = 0; i < 45; ++i)
        many += hex("9601 00");
    s.clear();
    const QByteArray fortyFive = dhcp(many);
    addDhcpSection(u(fortyFive), fortyFive.size(), s);
    EXPECT_EQ(s[0].rows.size(), 10 + 40);
    EXPECT_EQ(rowValue(s[0], "Option 150"), QStringLiteral("00"));

    QByteArray list = hex("3728");
    for (int i = 1; i <= 40; ++i)
        list += char(i);
    const QByteArray options = list + hex("3d07 01 0200ac5e0001") + hex("3d07 00 0200ac5e0001") + hex("3314 ") +
                               QByteArray(20, 'a') + hex("3304 00000e10 0104 ffffff00 0308 0a000001 0a000002 0c03 414243");
    s.clear();
    const QByteArray full = dhcp(options);
    addDhcpSection(u(full), full.size(), s);
    QString expectedList;
    for (int i = 1; i <= 32; ++i)
        expectedList += (i > 1 ? QStringLiteral(", ") : QString()) + QString::number(i);
    EXPECT_EQ(rowValue(s[0], "Parameter Request List"), expectedList);
    QStringList clientIds;
    for (const EthDetailRow &r : s[0].rows)
        if (r.field == QLatin1String("Client Identifier"))
            clientIds << r.value;
    EXPECT_EQ(clientIds, (QStringList{"Ethernet 02-00-AC-5E-00-01", "00 02 00 AC 5E 00 01"}));
    QStringList leases;
    for (const EthDetailRow &r : s[0].rows)
        if (r.field == QLatin1String("IP Address Lease Time"))
            leases << r.value;
    EXPECT_EQ(leases, (QStringList{"1633771873 s", "3600 s"}));
    EXPECT_EQ(rowValue(s[0], "Subnet Mask"), QStringLiteral("255.255.255.0"));
    EXPECT_EQ(rowValue(s[0], "Router"), QStringLiteral("10.0.0.1, 10.0.0.2"));
    EXPECT_EQ(rowValue(s[0], "Host Name"), QStringLiteral("ABC"));

    EXPECT_EQ(dhcpOptionName(150), QStringLiteral("Option 150"));
    QByteArray longValue = hex("9614") + QByteArray(20, '\x01');
    s.clear();
    const QByteArray withLong = dhcp(longValue);
    addDhcpSection(u(withLong), withLong.size(), s);
    EXPECT_TRUE(rowValue(s[0], "Option 150").endsWith(QLatin1String(" ...")));
}

// ---- DNS ------------------------------------------------------------------------------------

QByteArray dnsHeader(int flags, int questions, int answers, int authority = 0, int additional = 0)
{
    QByteArray h(12, 0);
    h[0] = 0x1a;
    h[1] = 0x2b;
    h[2] = char(flags >> 8);
    h[3] = char(flags);
    h[5] = char(questions);
    h[7] = char(answers);
    h[9] = char(authority);
    h[11] = char(additional);
    return h;
}

TEST(EthDnsSection, FlagsQuestionsRecords)
{
    QList<EthDetailSection> s;
    QByteArray m = dnsHeader(0x8183, 1, 1) + hex("03 65 63 75 00 0001 0001") + hex("c00c 0001 0001 0000012c 0004 c0a80214");
    addDnsSection(u(m), m.size(), false, s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(rowValue(s[0], "Flags"),
              QStringLiteral("0x8183 (Response, Standard query, Recursion desired, Recursion available, Name error (NXDOMAIN))"));
    EXPECT_EQ(rowValue(s[0], "Query 1"), QStringLiteral("ecu, type A, class IN"));
    EXPECT_EQ(rowValue(s[0], "Answer 1"), QStringLiteral("ecu, A IN, TTL 300, 192.168.2.20"));

    // One question and 30 answers: 24 rows and the overflow row.
    QByteArray many = dnsHeader(0x8180, 1, 30) + hex("03 65 63 75 00 0001 0001");
    for (int i = 0; i < 30; ++i)
        many += hex("c00c 0001 8001 0000012c 0004 c0a80214");
    s.clear();
    addDnsSection(u(many), many.size(), false, s);
    EXPECT_EQ(rowValue(s[0], "Answer 23"), QStringLiteral("ecu, A IN, TTL 300, 192.168.2.20"));
    EXPECT_EQ(rowValue(s[0], "Answer 24"), QStringLiteral("<absent>"));
    EXPECT_EQ(rowValue(s[0], "..."), QStringLiteral("7 more record(s)"));

    // A pointer loop fails after 32 pointers: the section keeps the rows made so far.
    s.clear();
    QByteArray loop = dnsHeader(0x0100, 1, 0) + hex("c00c 0001 0001");
    addDnsSection(u(loop), loop.size(), false, s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(fields(s[0]), (QStringList{"Transaction ID", "Flags", "Questions / Answers", "Authority / Additional"}));
    QString name;
    EXPECT_EQ(readDnsName(u(loop), loop.size(), 12, name), -1);
    // 32 pointers in a chain are followed, a 33rd is not.
    QByteArray chain = dnsHeader(0, 0, 0) + hex("00");
    for (int i = 0; i < 32; ++i) {
        const int target = i == 0 ? 12 : 13 + 2 * (i - 1);
        chain += char(0xC0 | (target >> 8));
        chain += char(target & 0xFF);
    }
    EXPECT_EQ(readDnsName(u(chain), chain.size(), chain.size() - 2, name), chain.size());
    EXPECT_EQ(name, QStringLiteral("<Root>"));
    chain += char(0xC0);
    chain += char(chain.size() - 3);
    EXPECT_EQ(readDnsName(u(chain), chain.size(), chain.size() - 2, name), -1);

    // The root with type NS; the cache-flush bit of the class.
    s.clear();
    QByteArray root = dnsHeader(0x0000, 1, 0) + hex("00 0002 8001");
    addDnsSection(u(root), root.size(), false, s);
    EXPECT_EQ(rowValue(s[0], "Query 1"), QStringLiteral("<Root>, type NS, class IN"));

    // OPT, TXT and MX records; over TCP with a length prefix beyond the bytes.
    QByteArray records = dnsHeader(0x8400, 0, 2, 0, 1) + hex("03 61 62 63 00 0010 0001 00000001 0006 02 61 62 02 63 64") +
                         hex("c00c 000f 0001 00000001 0004 000a c00c") + hex("00 0029 1000 00000000 0000");
    QByteArray tcp = hex("0fff") + records;
    s.clear();
    addDnsSection(u(tcp), tcp.size(), true, s);
    EXPECT_EQ(rowValue(s[0], "Answer 1"), QStringLiteral("abc, TXT IN, TTL 1, \"ab\" \"cd\""));
    EXPECT_EQ(rowValue(s[0], "Answer 2"), QStringLiteral("abc, MX IN, TTL 1, preference 10, abc"));
    EXPECT_EQ(rowValue(s[0], "Additional 1"), QStringLiteral("EDNS0 OPT, UDP payload size 4096"));
    EXPECT_EQ(rowValue(s[0], "Flags"), QStringLiteral("0x8400 (Response, Standard query, Authoritative, No error)"));

    s.clear();
    QByteArray shortPrefix = hex("000b") + records;
    addDnsSection(u(shortPrefix), shortPrefix.size(), true, s);
    EXPECT_TRUE(s.isEmpty()) << "a length prefix below 12 gives no section";
    EXPECT_EQ(dnsRecordDataText(u(records), records.size(), 16, 12, 0), QString());
    EXPECT_EQ(dnsTypeName(99), QStringLiteral("TYPE99"));
    EXPECT_EQ(dnsClassName(0x8001), QStringLiteral("IN"));
    EXPECT_EQ(dnsClassName(0x0002), QStringLiteral("CLASS2"));
}

// ---- EtherCAT -------------------------------------------------------------------------------

QByteArray ecatDatagram(int cmd, int index, const QByteArray &address, int dataLength, bool more, int wkc = 1)
{
    QByteArray d;
    d += char(cmd);
    d += char(index);
    d += address;
    const int word = dataLength | (more ? 0x8000 : 0);
    d += char(word & 0xFF);
    d += char(word >> 8);
    d += hex("0000");
    d += QByteArray(dataLength, 0);
    d += char(wkc);
    d += char(0);
    return d;
}

QByteArray ecatFrame(const QByteArray &datagrams, int type = 1, int length = -1)
{
    const int l = length >= 0 ? length : datagrams.size();
    QByteArray h;
    h += char(l & 0xFF);
    h += char(((l >> 8) & 7) | (type << 4));
    return h + datagrams;
}

TEST(EthEtherCatSection, Cases)
{
    QList<EthDetailSection> s;
    addEtherCatSection(u(hex("05")), 1, false, s);
    EXPECT_TRUE(s.isEmpty());
    const QByteArray mailbox = ecatFrame(QByteArray(6, 0), 5);
    addEtherCatSection(u(mailbox), mailbox.size(), false, s);
    EXPECT_EQ(fields(s[0]), (QStringList{"Length", "Type"}));
    EXPECT_EQ(rowValue(s[0], "Type"), QStringLiteral("5 (Mailbox)"));

    const QByteArray three = ecatFrame(ecatDatagram(12, 0, hex("00000100"), 2, true) +
                                       ecatDatagram(4, 1, hex("0110 3001"), 2, true) + ecatDatagram(15, 2, hex("00000000"), 0, false, 3));
    s.clear();
    addEtherCatSection(u(three), three.size(), true, s);
    EXPECT_EQ(s[0].title, QStringLiteral("EtherCAT (over UDP)"));
    EXPECT_EQ(rowValue(s[0], "Datagram 1"),
              QStringLiteral("LRW (12), index 0, logical 0x00010000, data 2 bytes, more follow, IRQ 0x0000, WKC 1"));
    EXPECT_EQ(rowValue(s[0], "Datagram 2"),
              QStringLiteral("FPRD (4), index 1, ADP 0x1001 / ADO 0x0130, data 2 bytes, more follow, IRQ 0x0000, WKC 1"));
    EXPECT_EQ(rowValue(s[0], "Datagram 3"),
              QStringLiteral("cmd (15), index 2, ADP 0x0000 / ADO 0x0000, data 0 bytes, IRQ 0x0000, WKC 3"));

    const QByteArray truncated = ecatFrame(ecatDatagram(1, 0, hex("00000000"), 8, false)).left(20);
    s.clear();
    addEtherCatSection(u(truncated), truncated.size(), false, s);
    EXPECT_TRUE(rowValue(s[0], "Datagram 1").endsWith(QLatin1String("WKC (truncated)")));

    QByteArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty += ecatDatagram(7, i, hex("00000000"), 0, i < 19);
    const QByteArray many = ecatFrame(twenty);
    s.clear();
    addEtherCatSection(u(many), many.size(), false, s);
    EXPECT_EQ(rowValue(s[0], "Datagram 16").left(8), QStringLiteral("BRD (7),"));
    EXPECT_EQ(rowValue(s[0], "Datagram 17"), QStringLiteral("<absent>"));
    EXPECT_EQ(rowValue(s[0], "..."), QStringLiteral("4 more datagram(s)"));

    // A header length that covers one datagram stops the walk there.
    const QByteArray cut = ecatFrame(ecatDatagram(7, 0, hex("00000000"), 0, true) + ecatDatagram(7, 1, hex("00000000"), 0, false), 1, 12);
    s.clear();
    addEtherCatSection(u(cut), cut.size(), false, s);
    EXPECT_EQ(rowValue(s[0], "Datagram 2"), QStringLiteral("<absent>"));
}

// ---- SIP ------------------------------------------------------------------------------------

TEST(EthSipSection, Cases)
{
    QList<EthDetailSection> s;
    const QByteArray invite = "INVITE sip:bob@10.0.0.2 SIP/2.0\r\nv: SIP/2.0/UDP a\r\nX-Other: 1\r\nCall-ID: 77\r\n\r\nbody";
    addSipSection(u(invite), invite.size(), s);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(fields(s[0]), (QStringList{"Request", "Request-URI", "Via", "Call-ID", "Message Body"}));
    EXPECT_EQ(rowValue(s[0], "Request-URI"), QStringLiteral("sip:bob@10.0.0.2"));
    EXPECT_EQ(rowValue(s[0], "Message Body"), QStringLiteral("4 bytes"));

    s.clear();
    const QByteArray two = "REGISTER SIP/2.0\r\n\r\n";
    addSipSection(u(two), two.size(), s);
    EXPECT_EQ(fields(s[0]), (QStringList{"Request"}));

    s.clear();
    const QByteArray ok = "SIP/2.0 200 OK \r\nCSeq: 1 INVITE\r\n\r\n";
    addSipSection(u(ok), ok.size(), s);
    EXPECT_EQ(rowValue(s[0], "Status"), QStringLiteral("200 OK"));
    EXPECT_EQ(rowValue(s[0], "CSeq"), QStringLiteral("1 INVITE"));

    s.clear();
    const QByteArray notSip = "HELLO WORLD!!\r\n";
    addSipSection(u(notSip), notSip.size(), s);
    EXPECT_TRUE(s.isEmpty());

    // The blank line after 4,096 bytes: no body row, headers from the first 4,096 bytes.
    QByteArray big = "OPTIONS sip:x SIP/2.0\r\nFrom: a\r\n";
    big += "X-Pad: " + QByteArray(4100, 'p') + "\r\nTo: late\r\n\r\n" + QByteArray(800, 'b');
    s.clear();
    addSipSection(u(big), big.size(), s);
    EXPECT_EQ(rowValue(s[0], "From"), QStringLiteral("a"));
    EXPECT_EQ(rowValue(s[0], "To"), QStringLiteral("<absent>"));
    EXPECT_EQ(rowValue(s[0], "Message Body"), QStringLiteral("<absent>"));
    EXPECT_EQ(etherCatCommandName(15), QString());
}

} // namespace
