// The analysis driver with the Protocol and Info columns and the traffic
// counting: tables of frames built byte by byte, each analysed on its own.

#include "ethernet/report/EthPacketInfo.h"
#include "ethernet/report/EthReportFormat.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthTrafficTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"

#include "ReportFrames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace reportframes;

namespace {

// The Info column separates ports with this character; the tables below write "->" and convert it
// with arrowed().
const QChar kArrow(0x2192);

// Runs the full driver, trackers included, on its own copy of the frames, because analyze()
// reorders the job's list.
EthAnalysisResult analyse(const QVector<EthernetReportPacket> &packets)
{
    EthRptAnalysisJob job;
    job.packets = packets;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

// The columns of one frame as the Info builder makes them: without the
// analysis trackers, whose warnings (an ARP request alone gets "No reply")
// would turn the colour class of the frame to 11.
EthPacketSummary summaryOf(const EthernetReportPacket &p)
{
    EthRptAnalysisJob job;
    job.packets = {p};
    job.trackers = false;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    // An empty result yields a default summary, so a missing row shows up as failed comparisons
    // and not as first() on an empty list.
    return r.summaries.isEmpty() ? EthPacketSummary() : r.summaries.first();
}

// Dissects the frame directly and asks for its path, without a job, so path errors show apart from
// errors in the counting.
QStringList pathOf(const EthernetReportPacket &p)
{
    EthPacketDissector d;
    d.dissect(p.destination, p.source, p.etherType, p.payload);
    return protocolHierarchyPath(d);
}

QString arrowed(const char *text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("->"), QString(kArrow));
}

const QByteArray kMacA = QByteArray::fromHex("0200ac5e0001");
const QByteArray kMacB = QByteArray::fromHex("0200ac5e0002");

// dst changes the destination MAC alone; the IP addresses stay fixed. The ICMP broadcast case
// therefore has an Ethernet broadcast around a unicast IP packet.
EthernetReportPacket ipv4Frame(quint8 protocol, const QByteArray &body, const QString &dst = kB)
{
    return frame(dst, kA, 0x0800, ipv4(protocol, "192.168.2.1", "192.168.2.2", body));
}

EthernetReportPacket udpFrame(quint16 sport, quint16 dport, const QByteArray &payload)
{
    return ipv4Frame(17, udp(sport, dport, payload));
}

// Sequence 1000 and acknowledgment 2000 are fixed here and reappear as Seq and Ack in the expected
// Info texts.
EthernetReportPacket tcpFrame(quint16 sport, quint16 dport, quint16 flags, const QByteArray &payload = QByteArray())
{
    return ipv4Frame(6, tcp(sport, dport, flags, 1000, 2000, payload));
}

// Builds a TLS record with a hello cut off after the empty session id. The record and the hello
// take separate minor versions, so a test can tell which of them names the protocol.
QByteArray tlsHello(quint8 handshake, quint8 recordMinor, quint8 helloMinor)
{
    QByteArray hello = QByteArray("\x03", 1) + char(helloMinor) + QByteArray(32, '\x11') + QByteArray("\x00", 1);
    // The hello has 2 + 32 + 1 = 35 bytes, so two zero bytes and one size byte make up the 24-bit
    // handshake length; a hello above 255 bytes would not fit this form. The record length then
    // becomes 39.
    QByteArray hs = QByteArray(1, char(handshake)) + QByteArray("\x00\x00", 2) + char(hello.size()) + hello;
    return QByteArray("\x16\x03", 2) + char(recordMinor) + be16(quint16(hs.size())) + hs;
}

// Builds a SOME/IP service discovery message with the given number of offers. A ttl of 0 turns an
// offer into a stop offer, since both share the same entry type.
QByteArray sdMessage(int entries, quint32 ttl = 3)
{
    QByteArray e;
    for (int i = 0; i < entries; ++i) {
        QByteArray entry(16, 0);
        entry[0] = char(1);   // OfferService
        // Service ids count up from 0x1000, so the Info text shows which entries were listed and
        // in what order.
        put16(entry, 4, quint16(0x1000 + i));
        put16(entry, 6, 1);
        entry[8] = char(1);
        // The TTL takes 24 bits, high byte first, next to the major version in byte 8; the default
        // 3 gives 00 00 03.
        entry[9] = char(ttl >> 16);
        entry[10] = char(ttl >> 8);
        entry[11] = char(ttl);
        e += entry;
    }
    // The body is the flags word, the byte length of the entries, the entries, and an options
    // length of zero.
    QByteArray body = QByteArray("\xC0\x00\x00\x00", 4);
    QByteArray len(4, 0);
    put32(len, 0, quint32(e.size()));
    body += len + e + QByteArray(4, 0);
    QByteArray h(16, 0);
    put16(h, 0, 0xFFFF);
    put16(h, 2, 0x8100);
    // The SOME/IP length counts the 8 header bytes behind the length field and the body. One entry
    // gives a body of 4 + 4 + 16 + 4 = 28 bytes, so the field holds 36.
    put32(h, 4, quint32(8 + body.size()));
    put16(h, 10, 1);
    h[12] = char(1);
    h[13] = char(1);
    h[14] = char(2);
    return h + body;
}

TEST(AnalysisDriver, NoFramesGiveAnEmptyResultAndOneProgressCall)
{
    EthRptAnalysisJob job;
    EthAnalysisResult r;
    std::vector<std::pair<int, int>> progress;
    job.analyze([&](int d, int n) { progress.emplace_back(d, n); }, r, nullptr);
    EXPECT_EQ(r.packetCount, 0);
    EXPECT_TRUE(r.summaries.isEmpty());
    EXPECT_TRUE(r.protocolTree.isEmpty());
    EXPECT_TRUE(r.addressPairs.isEmpty());
    // Progress is still reported once as 0 of 0, so a caller waiting for a progress call gets one
    // even without frames.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 0}}));
}

// Rows 1 to 4 have the times 5, 3, 3 and 1 and must come out as 4, 2, 3, 1. Rows 2 and 3 share a
// time, so the sort has to be stable.
TEST(AnalysisDriver, FramesAreAnalysedInTimeOrderEqualTimesKeepingTheirOrder)
{
    EthRptAnalysisJob job;
    for (const auto &t : std::vector<std::pair<int, qint64>>{{1, 5}, {2, 3}, {3, 3}, {4, 1}})
        job.packets.append(frame(kB, kA, 0x88B5, QByteArray(10, 0), t.first, t.second));
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    ASSERT_EQ(r.summaries.size(), 4);
    EXPECT_EQ(r.summaries[0].row, 4u);
    EXPECT_EQ(r.summaries[1].row, 2u);
    EXPECT_EQ(r.summaries[2].row, 3u);
    EXPECT_EQ(r.summaries[3].row, 1u);
    EXPECT_EQ(job.packets[1].row, 2);   // the job's frames are left in that order
    EXPECT_EQ(r.firstTime, 1u);
    EXPECT_EQ(r.lastTime, 5u);
    // Four frames of 10 payload bytes plus the 14-byte Ethernet header.
    EXPECT_EQ(r.totalBytes, 4 * 24);
    // One frame: first and last time are its time.
    const EthAnalysisResult one = analyse({frame(kB, kA, 0x88B5, QByteArray(1, 0), 1, 77)});
    EXPECT_EQ(one.firstTime, 77u);
    EXPECT_EQ(one.lastTime, 77u);
}

TEST(AnalysisDriver, ACancelledRunLeavesAnEmptyResult)
{
    EthRptAnalysisJob job;
    // 1200 frames exceed two check intervals of 500, so the second run below can be stopped well
    // before its end.
    for (int i = 0; i < 1200; ++i)
        job.packets.append(udpFrame(7000, 7001, "abc"));
    // The flag is already set when the first run starts, so that run must end without any rows.
    std::atomic<int> cancel{1};
    EthAnalysisResult r;
    job.analyze(nullptr, r, &cancel);
    EXPECT_EQ(r.packetCount, 0);
    EXPECT_TRUE(r.summaries.isEmpty());
    // Set while the pass runs: it stops at the next check, 500 frames on.
    cancel.store(0);
    int calls = 0;
    // The second progress call raises the flag from inside the pass. If the driver missed it and
    // went on to report 1000 frames, the bound of 500 would fail.
    job.analyze([&](int done, int) {
        if (++calls == 2)
            cancel.store(1);
        EXPECT_LE(done, 500);
    }, r, &cancel);
    // What was analysed before the stop is dropped too: a cancelled run gives no partial result.
    EXPECT_EQ(r.packetCount, 0);
}

TEST(ProtocolHierarchy, Paths)
{
    const QByteArray dnsQuery = dns(0x1a2b, 0x0100, dnsName({"ecu", "example", "com"}));
    // A type field of 38, 10 or 2 is an IEEE 802.3 length, not an EtherType; two bytes are too few
    // for the three-byte LLC header, so that path ends at the length node. Under TCP and UDP a
    // named port decides the last node even without payload (a SYN to port 80 gives HTTP), with
    // the source port as fallback. Between unnamed ports the node tells whether there was payload.
    const struct {
        const char *what;
        EthernetReportPacket packet;
        QStringList path;
    } cases[] = {
        {"VLAN, IPv4, UDP 53 with a DNS section",
         frame(kB, kA, 0x8100, vlan(10, 0x0800, ipv4(17, "10.1.0.1", "10.1.0.53", udp(40010, 53, dnsQuery)))),
         {"Ethernet", "VLAN", "IPv4", "UDP", "DNS"}},
        {"LLC with DSAP 0x42", frame(kB, kA, 38, QByteArray("\x42\x42\x03", 3) + QByteArray(35, 0)),
         {"Ethernet", "IEEE 802.3 / LLC", "Spanning Tree Protocol (STP/BPDU)"}},
        {"LLC with an unnamed DSAP", frame(kB, kA, 10, QByteArray("\x5A\x5A\x03", 3) + QByteArray(7, 0)),
         {"Ethernet", "IEEE 802.3 / LLC", "DSAP 0x5A"}},
        {"length without an LLC header", frame(kB, kA, 2, QByteArray(2, 0)), {"Ethernet", "IEEE 802.3 (Length)"}},
        {"unnamed EtherType", frame(kB, kA, 0x88B5, QByteArray(40, 0)), {"Ethernet", "EtherType 0x88B5"}},
        {"ARP", frame(kBroadcast, kA, 0x0806, arp(1, kMacA, "192.168.2.1", "192.168.2.2")), {"Ethernet", "ARP"}},
        {"TCP without payload between unnamed ports", tcpFrame(40000, 40001, ACK),
         {"Ethernet", "IPv4", "TCP", "(no payload)"}},
        {"empty UDP datagram", udpFrame(40000, 40001, QByteArray()), {"Ethernet", "IPv4", "UDP", "(empty)"}},
        {"UDP data", udpFrame(40000, 40001, "x"), {"Ethernet", "IPv4", "UDP", "Data"}},
        {"TCP SYN to port 80", tcpFrame(40100, 80, SYN), {"Ethernet", "IPv4", "TCP", "HTTP"}},
        {"source port named when the destination is not", udpFrame(123, 40000, QByteArray(48, 0)),
         {"Ethernet", "IPv4", "UDP", "NTP"}},
        {"ICMP", ipv4Frame(1, QByteArray("\x08\x00\x00\x00\x00\x01\x00\x01", 8)), {"Ethernet", "IPv4", "ICMP"}},
        {"IPv6 TCP", frame(kB, kA, 0x86DD, ipv6(6, "2001:db8::1", "2001:db8::2", tcp(40300, 443, SYN))),
         {"Ethernet", "IPv6", "TCP", "HTTPS"}},
        {"SOME/IP-SD", udpFrame(30490, 30490, sdMessage(2)), {"Ethernet", "IPv4", "UDP", "SOME/IP-SD"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathOf(c.packet), c.path) << c.what;
}

TEST(ProtocolHierarchy, EachNodeOfAPathCountsThePacketOnce)
{
    const QByteArray dnsQuery = dns(0x1a2b, 0x0100, dnsName({"ecu", "example", "com"}));
    const EthernetReportPacket p =
        frame(kB, kA, 0x8100, vlan(10, 0x0800, ipv4(17, "10.1.0.1", "10.1.0.53", udp(40010, 53, dnsQuery))), 7);
    const EthAnalysisResult r = analyse({p});
    // Tree keys are the labels from the root down, joined by U+001F, so a label may itself hold
    // spaces, slashes or brackets.
    const QChar sep(0x1F);
    // arg() replaces every %1 in the text at once, so one call fills in all separators.
    const QStringList keys = {QStringLiteral("Ethernet"), QStringLiteral("Ethernet%1VLAN").arg(sep),
                              QStringLiteral("Ethernet%1VLAN%1IPv4").arg(sep),
                              QStringLiteral("Ethernet%1VLAN%1IPv4%1UDP").arg(sep),
                              QStringLiteral("Ethernet%1VLAN%1IPv4%1UDP%1DNS").arg(sep)};
    // Comparing the whole key list also proves that no extra node was made beside the path.
    EXPECT_EQ(r.protocolTree.keys(), keys);
    for (const QString &k : keys) {
        const EthProtocolNode n = r.protocolTree.value(k);
        EXPECT_EQ(n.packets, 1);
        // Every level counts the full frame, headers included, and not just the bytes left at that
        // level.
        EXPECT_EQ(n.bytes, p.payload.size() + 14);
        EXPECT_EQ(n.firstRow, 7);
        EXPECT_EQ(n.lastRow, 7);
    }
    ASSERT_EQ(r.summaries.size(), 1);
    // The summary keeps the path in another form than the tree: lower case and joined by colons.
    EXPECT_EQ(r.summaries[0].protocolPath, QStringLiteral("ethernet:vlan:ipv4:udp:dns"));
    EXPECT_EQ(r.summaries[0].protocol, QStringLiteral("DNS"));
    EXPECT_EQ(r.summaries[0].info, QStringLiteral("Standard query 0x1a2b A ecu.example.com"));
}

// One row of the table below: a frame and the columns expected for it. A null info leaves that
// column unchecked, as for the TLS rows, where the protocol name is what matters.
struct Column {
    const char *what;
    EthernetReportPacket packet;
    QString protocol;
    QString info;
    int colorClass;
};

TEST(PacketColumns, ProtocolInfoAndColourClass)
{
    // The ARP protocol type is 0x86DD here and not IPv4, so the addresses must not be read as IPv4
    // and the general EtherType text stays.
    QByteArray arpOtherType = arp(1, kMacA, "192.168.2.1", "192.168.2.2", 0x86DD);
    const QByteArray http = "GET /index.html HTTP/1.1\r\nHost: ecu\r\n\r\n";
    const QByteArray sipOk = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1\r\n\r\n";
    const QByteArray sipSdp = "INVITE sip:b@10.0.0.2 SIP/2.0\r\nContent-Type: Application/SDP\r\n\r\nv=0\r\n";
    // DHCP options start at byte 240. The end option (255) stands first there, so no option 53 is
    // found and the type shows as 0. The 239-byte case falls one byte short of the options and
    // shows just the name.
    QByteArray dhcpNoType(240 + 4, 0);
    dhcpNoType[0] = 1;
    put32(dhcpNoType, 4, 0x1234);
    dhcpNoType[240] = char(255);
    // Info lists at most eight messages and then the total, so nine is the smallest count that
    // shows the cut.
    QByteArray nine;
    for (int i = 0; i < 9; ++i)
        nine += acfCan(0x100 + quint32(i));
    // Three queries that differ in what tells the IGMP versions apart: 8 bytes with a nonzero
    // second byte is version 2, 8 bytes with zero there is version 1, and 12 bytes is version 3.
    QByteArray igmpV2(8, 0);
    igmpV2[0] = char(0x11);
    igmpV2[1] = char(100);
    QByteArray igmpV1 = igmpV2;
    igmpV1[1] = 0;
    QByteArray igmpV3(12, 0);
    igmpV3[0] = char(0x11);
    igmpV3[1] = char(100);
    // The label "ecu" is followed by a compression pointer to offset 12, where the first question
    // name of a DNS message starts, so following it would loop. The expected text holds the label
    // once and an empty type, hence the two spaces. The literal is split because "e" and "c" would
    // otherwise be read as part of the hex escape.
    const QByteArray compressed = dns(0x0001, 0x0100, QByteArray("\x03" "ecu" "\xC0\x0C", 6));

    // The colour classes also pin which rule wins. A broadcast ARP request stays 2, while a
    // broadcast ICMP frame becomes 1 instead of 3. A SYN to port 80 is 7 and not the 6 of other
    // port 80 traffic, and port 80 keeps 6 even when the payload is not readable as HTTP. For TLS,
    // a hello of version 3.3 in a 3.1 record is named after the hello.
    const Column cases[] = {
        {"broadcast ARP request", frame(kBroadcast, kA, 0x0806, arp(1, kMacA, "192.168.2.1", "192.168.2.2")),
         "ARP", "Who has 192.168.2.2? Tell 192.168.2.1", 2},
        {"ARP announcement", frame(kBroadcast, kA, 0x0806, arp(1, kMacA, "192.168.2.9", "192.168.2.9")), "ARP",
         "ARP Announcement for 192.168.2.9", 2},
        {"ARP reply", frame(kA, kB, 0x0806, arp(2, kMacB, "192.168.2.2", "192.168.2.1")), "ARP",
         "192.168.2.2 is at 02:00:ac:5e:00:02", 2},
        {"ARP for another protocol keeps the base text", frame(kA, kB, 0x0806, arpOtherType), "ARP",
         etherTypeDescription(0x0806), 2},
        {"ARP behind a VLAN tag", frame(kBroadcast, kA, 0x8100, vlan(100, 0x0806, arp(1, kMacA, "10.1.0.1", "10.1.0.9"))),
         "ARP", "Who has 10.1.0.9? Tell 10.1.0.1", 2},
        {"broadcast of an unnamed EtherType", frame(kBroadcast, kA, 0x88B6, QByteArray(20, 0)), "0x88b6",
         "EtherType 0x88b6", 1},
        {"TCP SYN to port 80", tcpFrame(40100, 80, SYN), "TCP",
         arrowed("40100 -> 80 [SYN] Seq=1000 Ack=2000 Win=8192 Len=0"), 7},
        {"HTTP request line", tcpFrame(40100, 80, PSH | ACK, http), "HTTP", "GET /index.html HTTP/1.1", 6},
        {"port 80 with bytes outside 32..126", tcpFrame(40100, 80, PSH | ACK, QByteArray("\x01\x02GET", 5)), "TCP",
         arrowed("40100 -> 80 [PSH, ACK] Seq=1000 Ack=2000 Win=8192 Len=5"), 6},
        {"TCP reset", tcpFrame(40500, 7777, RST | ACK), "TCP",
         arrowed("40500 -> 7777 [RST, ACK] Seq=1000 Ack=2000 Win=8192 Len=0"), 8},
        {"TCP FIN", tcpFrame(40500, 7777, FIN | ACK), "TCP",
         arrowed("40500 -> 7777 [FIN, ACK] Seq=1000 Ack=2000 Win=8192 Len=0"), 7},
        {"other TCP", tcpFrame(7100, 7101, ACK, "abc"), "TCP",
         arrowed("7100 -> 7101 [ACK] Seq=1000 Ack=2000 Win=8192 Len=3"), 9},
        {"TLS ServerHello of version 3.3", tcpFrame(443, 40400, PSH | ACK, tlsHello(2, 3, 3)), "TLSv1.2", QString(), 9},
        {"TLS ClientHello in a 3.1 record", tcpFrame(40400, 443, PSH | ACK, tlsHello(1, 1, 3)), "TLSv1.2", QString(), 9},
        {"TLS record of version 3.5", tcpFrame(443, 40400, PSH | ACK, QByteArray("\x17\x03\x05\x00\x02\xAA\xBB", 7)),
         "TCP", QString(), 9},
        {"UDP", udpFrame(7000, 7001, "tagged"), "UDP", arrowed("7000 -> 7001 Len=6"), 10},
        {"SIP status line", udpFrame(5060, 5060, sipOk), "SIP", "Status: 200 OK", 10},
        {"SIP with SDP in another letter case", udpFrame(5060, 5060, sipSdp), "SIP/SDP",
         "Request: INVITE sip:b@10.0.0.2 SIP/2.0", 10},
        {"DNS response, no such name", udpFrame(53, 40000, dns(0x0007, 0x8183, dnsName({"x", "local"}))), "DNS",
         "Standard query response 0x0007 A x.local No such name", 10},
        {"DNS response, rcode 2", udpFrame(53, 40000, dns(0x0008, 0x8182, dnsName({"x"}), 28)), "DNS",
         "Standard query response 0x0008 AAAA x (rcode 2)", 10},
        {"DNS query with a compressed name", udpFrame(40000, 53, compressed), "DNS", "Standard query 0x0001  ecu", 10},
        {"DHCP of 239 bytes", udpFrame(68, 67, QByteArray(239, 0)), "DHCP", "DHCP", 10},
        {"DHCP without option 53", udpFrame(68, 67, dhcpNoType), "DHCP", "DHCP type 0 - Transaction ID 0x00001234",
         10},
        {"IGMPv2 query", ipv4Frame(2, igmpV2), "IGMPv2", "Membership Query", 5},
        {"IGMPv1 query", ipv4Frame(2, igmpV1), "IGMPv1", "Membership Query", 5},
        {"IGMPv3 query", ipv4Frame(2, igmpV3), "IGMPv3", "Membership Query", 5},
        {"ICMP echo of 4 bytes", ipv4Frame(1, QByteArray("\x08\x00\x00\x00", 4)), "ICMP", "Echo (ping) request", 3},
        {"ICMP echo", ipv4Frame(1, QByteArray("\x08\x00\x00\x00\x00\x01\x00\x01", 8)), "ICMP",
         "Echo (ping) request id=0x0001, seq=1", 3},
        {"ICMP of 3 bytes to a broadcast", ipv4Frame(1, QByteArray("\x08\x00\x00", 3), kBroadcast), "ICMP", "ICMP", 1},
        {"ICMP unreachable", ipv4Frame(1, QByteArray("\x03\x03\x00\x00\x00\x00\x00\x00", 8)), "ICMP",
         "Destination unreachable (code 3)", 4},
        {"NTSCF of nine ACF messages", frame(kB, kA, 0x22F0, ntscf(nine)), "IEEE1722",
         "ACF CAN, ACF CAN, ACF CAN, ACF CAN, ACF CAN, ACF CAN, ACF CAN, ACF CAN, ... (9 messages)", 0},
        {"SOME/IP-SD of ten entries", udpFrame(30490, 30490, sdMessage(10)), "SOME/IP-SD",
         "SOME/IP-SD [Offer 0x1000] [Offer 0x1001] [Offer 0x1002] [Offer 0x1003] [Offer 0x1004] [Offer 0x1005] "
         "[Offer 0x1006] [Offer 0x1007] ... (10 entries)",
         10},
        {"stop offer", udpFrame(30490, 30490, sdMessage(1, 0)), "SOME/IP-SD", "SOME/IP-SD [StopOffer 0x1000]", 10},
    };
    for (const Column &c : cases) {
        const EthPacketSummary s = summaryOf(c.packet);
        EXPECT_EQ(s.protocol, c.protocol) << c.what;
        // isNull() and not isEmpty(), so that a row could still demand an empty text.
        if (!c.info.isNull()) {
            EXPECT_EQ(s.info, c.info) << c.what;
        }
        EXPECT_EQ(int(s.colorClass), c.colorClass) << c.what;
    }
}

TEST(PacketColumns, BaseFillOfEveryFrame)
{
    // The time passes through unchanged in picoseconds (3 s here), and the length is 46 payload
    // bytes plus the 14-byte header.
    const EthPacketSummary s = summaryOf(frame(kB, kA, 0x88B5, QByteArray(46, 0), 12, 3000000000000LL));
    EXPECT_EQ(s.row, 12u);
    EXPECT_EQ(s.timePs, 3000000000000ULL);
    EXPECT_EQ(s.length, 60u);
    EXPECT_EQ(s.source, kA);
    EXPECT_EQ(s.destination, kB);
    EXPECT_EQ(s.protocolPath, QStringLiteral("ethernet:ethertype0x88b5"));
    // IP frames show their IP addresses.
    const EthPacketSummary u = summaryOf(udpFrame(7000, 7001, "x"));
    EXPECT_EQ(u.source, QStringLiteral("192.168.2.1"));
    EXPECT_EQ(u.destination, QStringLiteral("192.168.2.2"));
    EXPECT_EQ(u.protocolPath, QStringLiteral("ethernet:ipv4:udp:data"));
}

// Calls the fragment text builder directly, with no frame or job behind it.
TEST(PacketColumns, FragmentTexts)
{
    IpFragmentInfo f;
    f.source = QStringLiteral("192.168.2.1");
    f.destination = QStringLiteral("192.168.2.2");
    f.protocol = 17;
    // 99 is 0x63. It prints with four hex digits for IPv4 and eight for IPv6, matching the 16-bit
    // and 32-bit identification fields.
    f.identification = 99;
    f.offsetBytes = 1480;
    EthPacketSummary s;
    EthPacketInfo::fragmentInfo(f, s);
    EXPECT_EQ(s.protocol, QStringLiteral("IPv4"));
    EXPECT_EQ(s.info, QStringLiteral("Fragmented IP protocol (proto=UDP 17, off=1480, ID=0x0063)"));
    // Fragment paths begin with "eth", whereas the dissected frames above begin with "ethernet";
    // code that matches on the first part must know both.
    EXPECT_EQ(s.protocolPath, QStringLiteral("eth:ipv4:fragment"));
    f.ipv6 = true;
    // The same summary is filled a second time, so the new text has to replace the old one and not
    // be added to it.
    EthPacketInfo::fragmentInfo(f, s);
    EXPECT_EQ(s.info, QStringLiteral("Fragmented IP protocol (proto=UDP 17, off=1480, ID=0x00000063)"));
}

// Three summaries with rows 10 to 12 and colour class 10 are marked from hand-made items, so the
// result depends on ethMarkExpertItems() alone.
TEST(ExpertMarks, WarningsAndErrorsColourTheirFrames)
{
    EthAnalysisResult r;
    r.summaries.resize(3);
    for (int i = 0; i < 3; ++i) {
        r.summaries[i].row = quint32(10 + i);
        r.summaries[i].colorClass = 10;
    }
    // Row 10 gets an Info and then a Warning: the higher severity, 2, must win and change the
    // colour to 11. The lone Info on row 11 sets severity 1 but leaves the colour.
    addExpertItem(r.expertItems, QStringLiteral("AVTP"), QStringLiteral("Info"), QString(), QString(), 10, 0);
    addExpertItem(r.expertItems, QStringLiteral("AVTP"), QStringLiteral("Warning"), QString(), QString(), 10, 0);
    addExpertItem(r.expertItems, QStringLiteral("TCP"), QStringLiteral("Info"), QString(), QString(), 11, 0);
    // Rows 99 and 0 belong to no summary. These errors must be passed over without touching
    // another frame, so row 12 keeps severity 0.
    addExpertItem(r.expertItems, QStringLiteral("TCP"), QStringLiteral("Error"), QString(), QString(), 99, 0);
    addExpertItem(r.expertItems, QStringLiteral("TCP"), QStringLiteral("Error"), QString(), QString(), 0, 0);
    ethMarkExpertItems(r);
    EXPECT_EQ(r.summaries[0].severity, 2);
    EXPECT_EQ(r.summaries[0].colorClass, 11);
    EXPECT_EQ(r.summaries[1].severity, 1);
    EXPECT_EQ(r.summaries[1].colorClass, 10);
    EXPECT_EQ(r.summaries[2].severity, 0);
}

TEST(ReportFormat, Texts)
{
    // The unit is chosen before rounding: 999999999 ps is still below 1 ms, so it rounds up to
    // 1000.0 us. One picosecond more switches to ms.
    EXPECT_EQ(formatDuration(999999999ULL), QStringLiteral("1000.0 us"));
    EXPECT_EQ(formatDuration(1000000000ULL), QStringLiteral("1.000 ms"));
    EXPECT_EQ(formatDuration(1000000000000ULL), QStringLiteral("1.000 s"));
    EXPECT_EQ(formatDuration(0), QStringLiteral("0.0 us"));
    EXPECT_EQ(formatEndpointText(QStringLiteral("fe80::1"), 30490), QStringLiteral("[fe80::1]:30490"));
    EXPECT_EQ(formatEndpointText(QStringLiteral("10.0.0.1"), 80), QStringLiteral("10.0.0.1:80"));
    EXPECT_EQ(formatSeconds(0), QStringLiteral("0.000000"));
    EXPECT_EQ(formatSeconds(4043186000000ULL), QStringLiteral("4.043186"));
    // Seconds are rounded to whole microseconds with halves going up: 1499999 ps gives 1 us and
    // 1500000 ps gives 2 us.
    EXPECT_EQ(formatSeconds(1499999ULL), QStringLiteral("0.000001"));
    EXPECT_EQ(formatSeconds(1500000ULL), QStringLiteral("0.000002"));
    // This value lies above the signed 64-bit range but still fits an unsigned one, so a signed
    // step in the conversion would show here.
    EXPECT_EQ(formatSeconds(18000000000000123456ULL), QStringLiteral("18000000.000000"));
    EXPECT_EQ(hexWordText(0xA1), QStringLiteral("0x00A1"));
    EXPECT_EQ(hexByteText(0x0F), QStringLiteral("0x0F"));
    EXPECT_EQ(hexText(0x88B6, 4), QStringLiteral("0x88b6"));
    // The digit count is a minimum: a longer value is printed in full and not cut. hexText()
    // writes lower-case digits, while the word and byte forms above write upper-case ones.
    EXPECT_EQ(hexText(0x12345, 4), QStringLiteral("0x12345"));
    EXPECT_TRUE(isBroadcastMac(QStringLiteral("ff:FF:ff:ff:ff:ff")));
    EXPECT_FALSE(isBroadcastMac(QStringLiteral("FF-FF-FF-FF-FF-FE")));
    // Seven groups of FF are refused, so a match on the first six groups is not enough.
    EXPECT_FALSE(isBroadcastMac(QStringLiteral("FF-FF-FF-FF-FF-FF-FF")));
    // With all six bits set the names follow a fixed order starting with SYN, not the order of the
    // bits.
    EXPECT_EQ(tcpFlagsText(0x3F), QStringLiteral("SYN, FIN, RST, PSH, ACK, URG"));
    // 0x20 gets the same label as a plain request, whereas a type without a name is shown as its
    // number.
    EXPECT_EQ(someIpMessageTypeLabel(0x20), QStringLiteral("REQUEST"));
    EXPECT_EQ(someIpMessageTypeLabel(0x13), QStringLiteral("0x13"));
}

TEST(ReportFormat, HexDump)
{
    QByteArray b;
    for (int i = 0; i < 20; ++i)
        b += char(0x41 + i);
    // The zero byte replaces "B" and must appear as a middle dot in the text column.
    b[1] = '\x00';
    // 16 of the 20 bytes are shown and the remaining 4 are announced. The literals are split after
    // \xB7 because the following "C" is a hex digit and would join the escape.
    EXPECT_EQ(hexDumpText(b, 16),
              QString::fromUtf8("0000   41 00 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50   A\xC2\xB7" "CDEFGH IJKLMNOP\n"
                                "... (4 more bytes not shown)\n"));
    // A short last line is padded, so its text column starts where that of a full line does.
    EXPECT_EQ(hexDumpText(b.left(3), 100),
              QString::fromUtf8("0000   41 00 43                                           A\xC2\xB7" "C\n"));
    EXPECT_EQ(hexDumpText(QByteArray(), 10), QString());
    // Offsets up to 70000 do not fit four hex digits, so eight are used from the first line on.
    EXPECT_TRUE(hexDumpText(QByteArray(70000, 'a'), 70000).startsWith(QStringLiteral("00000000   ")));
}

TEST(Traffic, TwoDirectionsMakeOneConversationAndTwoEndpoints)
{
    EthernetReportPacket there = udpFrame(7000, 7001, "abcd");
    // The reply swaps the MAC addresses, IP addresses and ports together; leaving one pair
    // unswapped would open a second conversation on that level.
    EthernetReportPacket back = frame(kA, kB, 0x0800, ipv4(17, "192.168.2.2", "192.168.2.1", udp(7001, 7000, "xy")), 2,
                                      1000);
    const EthAnalysisResult r = analyse({there, back});
    int ethernet = 0;
    for (const EthAddressPairRow &p : r.addressPairs) {
        EXPECT_EQ(p.packetsAtoB, 1u) << p.type.toStdString();
        EXPECT_EQ(p.packetsBtoA, 1u) << p.type.toStdString();
        EXPECT_EQ(p.protocols, QStringList{QStringLiteral("Data")});
        if (p.type == QLatin1String("Ethernet")) {
            ++ethernet;
            // Side A is the sender of the first frame, so the A to B bytes are those of "there"
            // and the B to A bytes those of "back".
            EXPECT_EQ(p.addressA, kA);
            EXPECT_EQ(p.bytesAtoB, quint64(there.payload.size() + 14));
            EXPECT_EQ(p.bytesBtoA, quint64(back.payload.size() + 14));
            EXPECT_EQ(p.firstRow, 1u);
            EXPECT_EQ(p.lastRow, 2u);
            EXPECT_EQ(p.lastTime, 1000u);
        }
        if (p.type == QLatin1String("UDP")) {
            EXPECT_EQ(p.addressA, QStringLiteral("192.168.2.1:7000"));
            EXPECT_EQ(p.addressB, QStringLiteral("192.168.2.2:7001"));
        }
    }
    // The checks inside the loop run just for rows that exist; this count proves that the Ethernet
    // row was there, and once.
    EXPECT_EQ(ethernet, 1);
    // One conversation each for Ethernet, IP and UDP, with two endpoints on every level, makes 3
    // and 6.
    EXPECT_EQ(r.addressPairs.size(), 3);
    EXPECT_EQ(r.endpoints.size(), 6);
    for (const EthEndpointRow &e : r.endpoints) {
        EXPECT_EQ(e.txPackets, 1u);
        EXPECT_EQ(e.rxPackets, 1u);
    }
}

TEST(Traffic, FragmentsAndTheirDatagramAreCountedOnTheirLevels)
{
    EthAnalysisResult r;
    EthTrafficTracker t(&r);
    const QByteArray datagram = ipv4(17, "192.168.2.1", "192.168.2.2", udp(6000, 6001, QByteArray(3000, 0)));
    // The UDP header and data, 8 + 3000 = 3008 bytes, split into 1480 + 1480 + 48. With 20 bytes
    // of IP header and 14 of Ethernet, the frames are 1514, 1514 and 82 bytes long.
    const int lengths[] = {1514, 1514, 82};
    for (int i = 0; i < 3; ++i) {
        EthernetReportPacket f = frame(kB, kA, 0x0800, QByteArray(lengths[i] - 14, 0), 41 + i);
        // The fragment contents are zeros, so the addresses have to come from the arguments and
        // not from the payload.
        t.countFragment(f, false, QStringLiteral("192.168.2.1"), QStringLiteral("192.168.2.2"), quint32(lengths[i]));
    }
    EthernetReportPacket whole = frame(kB, kA, 0x0800, datagram, 41);
    EthPacketDissector d;
    d.dissect(whole.destination, whole.source, whole.etherType, whole.payload);
    // The context is filled by hand in place of the driver. It points to the local packet and
    // dissector, so both must stay alive until countPacket() returns.
    EthPacketContext c;
    c.packet = &whole;
    c.dissector = &d;
    // The datagram is counted by its IP length, without an Ethernet header, because no frame of
    // that size was on the wire.
    c.length = quint32(datagram.size());
    // This flag keeps the datagram out of the Ethernet and IPv4 counts, which already hold its
    // fragments; without it the Ethernet node below would show 4 packets and not 3.
    c.reassembled = true;
    c.hasIp = true;
    c.sourceIp = QStringLiteral("192.168.2.1");
    c.destinationIp = QStringLiteral("192.168.2.2");
    c.isUdp = true;
    c.sourceEndpoint = QStringLiteral("192.168.2.1:6000");
    c.destinationEndpoint = QStringLiteral("192.168.2.2:6001");
    t.countPacket(c, false);
    const QChar s(0x1F);
    auto node = [&](const QString &k) { return r.protocolTree.value(k); };
    EXPECT_EQ(node(QStringLiteral("Ethernet")).packets, 3);
    EXPECT_EQ(node(QStringLiteral("Ethernet")).bytes, 1514 + 1514 + 82);
    EXPECT_EQ(node(QStringLiteral("Ethernet%1IPv4").arg(s)).packets, 3);
    EXPECT_EQ(node(QStringLiteral("Ethernet%1IPv4%1IP Fragments").arg(s)).packets, 3);
    // The rebuilt datagram and the UDP node hang below the fragments node, so the tree keeps them
    // apart from UDP that arrived whole.
    const EthProtocolNode re = node(QStringLiteral("Ethernet%1IPv4%1IP Fragments%1Reassembled").arg(s));
    EXPECT_EQ(re.packets, 1);
    EXPECT_EQ(re.bytes, datagram.size());
    EXPECT_EQ(node(QStringLiteral("Ethernet%1IPv4%1IP Fragments%1Reassembled%1UDP").arg(s)).packets, 1);
    // Ethernet and IPv4 conversations hold the three fragments; UDP the datagram.
    for (const EthAddressPairRow &p : r.addressPairs) {
        if (p.type == QLatin1String("UDP"))
            EXPECT_EQ(p.bytesAtoB, quint64(datagram.size()));
        else
            EXPECT_EQ(p.packetsAtoB, 3u) << p.type.toStdString();
    }
}

// Twenty different labels go to one conversation and the first sixteen, L0 to L15, are kept. Later
// packets still count although their label is dropped.
TEST(Traffic, AConversationListsAtMostSixteenLabels)
{
    EthAnalysisResult r;
    EthTrafficTracker t(&r);
    for (int i = 0; i < 20; ++i)
        t.addAddressPair(QStringLiteral("Ethernet"), kA, kB, QStringLiteral("L%1").arg(i % 20), 60, i + 1, 0);
    // L3 is already listed: the repeat adds a packet, making 21, but no second entry.
    t.addAddressPair(QStringLiteral("Ethernet"), kA, kB, QStringLiteral("L3"), 60, 21, 0);
    ASSERT_EQ(r.addressPairs.size(), 1);
    EXPECT_EQ(r.addressPairs[0].protocols.size(), 16);
    EXPECT_EQ(r.addressPairs[0].protocols.last(), QStringLiteral("L15"));
    EXPECT_EQ(r.addressPairs[0].packetsAtoB, 21u);
}

} // namespace
