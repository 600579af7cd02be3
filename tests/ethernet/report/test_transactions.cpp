// ARP, DHCP, DNS and ICMP echo transactions through the analysis driver:
// exchanges built byte by byte.

#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthTransactionTracker.h"

#include "ReportFrames.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace reportframes;

namespace {

// Each exchange is a list of hand-built frames that analyse() numbers, times and runs through the
// analysis job; the tests then compare the resulting transaction rows and expert items. Expected
// row numbers are therefore positions in the list, counted from 1. Requests and replies are paired
// by what the frames carry, such as addresses, ids and sequence numbers, so the builders set those
// fields and leave most others at zero. One test skips the job and calls the DNS question reader
// directly.
const QByteArray kMacA = QByteArray::fromHex("0200ac5e0001");
const QByteArray kMacB = QByteArray::fromHex("0200ac5e0002");
const QByteArray kMacC = QByteArray::fromHex("0200ac5e0003");

// Takes the frames by value because it overwrites their row and time. Rows start at 1, as 0 in a
// transaction means that the packet is absent.
EthAnalysisResult analyse(QVector<EthernetReportPacket> frames)
{
    for (int i = 0; i < frames.size(); ++i) {
        frames[i].row = i + 1;
        frames[i].time = qint64(i + 1) * 1000000000;   // 1 ms apart
    }
    EthRptAnalysisJob job;
    job.packets = frames;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

// Op 1 is a request and 2 a reply. The Ethernet addresses are the same in every frame; the station
// is told apart by the mac written into the ARP body.
EthernetReportPacket arpFrame(quint16 op, const QByteArray &mac, const char *sender, const char *target)
{
    return frame(kBroadcast, kA, 0x0806, arp(op, mac, sender, target));
}

// A BOOTP message with the DHCP message type option.
EthernetReportPacket dhcpFrame(quint8 type, quint32 xid, const char *src, const char *dst, const char *yiaddr = "0.0.0.0")
{
    // 236 bytes of fixed BOOTP fields plus the 4-byte magic cookie. The options are appended after
    // them.
    QByteArray b(240, 0);
    // Offer (2), ACK (5) and NAK (6) come from the server and carry BOOTP op 2; the other types
    // carry op 1.
    b[0] = char(type == 2 || type == 5 || type == 6 ? 2 : 1);
    b[1] = char(1);
    b[2] = char(6);
    // The transaction id is what ties the messages of one exchange together.
    put32(b, 4, xid);
    b.replace(16, 4, ipv4Bytes(yiaddr));
    // The client hardware address field; the client column of a DHCP row is expected to show this
    // address.
    b.replace(28, 6, kMacC);
    // The cookie 99, 130, 83, 99 marks the options as DHCP; a message with another value is
    // expected to give no transaction.
    b[236] = char(99);
    b[237] = char(130);
    b[238] = char(83);
    b[239] = char(99);
    b += QByteArray("\x00\x00", 2);   // two pads before the type
    // Option 53 with length 1 holds the message type, and 255 ends the list. The pads before it
    // have no length byte, so a reader has to step over them one byte at a time.
    b += char(53);
    b += char(1);
    b += char(type);
    b += char(255);
    const bool fromServer = QByteArray(src) != "0.0.0.0";
    return frame(kBroadcast, kA, 0x0800,
                 ipv4(17, src, dst, udp(fromServer ? 67 : 68, fromServer ? 68 : 67, b)));
}

EthernetReportPacket dnsFrame(bool response, quint16 id, int rcode, const QByteArray &name, int answers = 0)
{
    // 0x8000 is the response bit, 0x0100 is recursion desired, and the response code sits in the
    // low four bits: a response with code 3 has flags 0x8103.
    QByteArray m = dns(id, quint16((response ? 0x8000 : 0) | 0x0100 | rcode), name);
    // Sets only the answer count in the header. No answer records follow, so "2 answer(s)" has to
    // come from this count.
    put16(m, 6, quint16(answers));
    if (response)
        return frame(kA, kB, 0x0800, ipv4(17, "10.0.0.53", "10.0.0.1", udp(53, 40000, m)));
    return frame(kB, kA, 0x0800, ipv4(17, "10.0.0.1", "10.0.0.53", udp(40000, 53, m)));
}

// The header is 8 bytes with the id at offset 4 and the sequence number at 6, followed by 4 bytes
// of data. ICMPv6 echo uses the same layout, so both ping builders share it; the checksum stays
// zero here.
QByteArray icmpEcho(quint8 type, quint16 id, quint16 seq)
{
    QByteArray b(8, 0);
    b[0] = char(type);
    put16(b, 4, id);
    put16(b, 6, seq);
    return b + QByteArray("ping", 4);
}

// Type 8 is the request and 0 the reply. The reply swaps the addresses and keeps the id, so only
// seq tells one ping from the next.
EthernetReportPacket pingFrame(bool reply, quint16 seq)
{
    if (reply)
        return frame(kA, kB, 0x0800, ipv4(1, "10.0.0.2", "10.0.0.1", icmpEcho(0, 0x42, seq)));
    return frame(kB, kA, 0x0800, ipv4(1, "10.0.0.1", "10.0.0.2", icmpEcho(8, 0x42, seq)));
}

// ICMPv6 uses type 128 for the request and 129 for the reply, under next header 58.
EthernetReportPacket ping6Frame(bool reply, quint16 seq)
{
    if (reply)
        return frame(kA, kB, 0x86DD, ipv6(58, "2001:db8::2", "2001:db8::1", icmpEcho(129, 7, seq)));
    return frame(kB, kA, 0x86DD, ipv6(58, "2001:db8::1", "2001:db8::2", icmpEcho(128, 7, seq)));
}

// Compares the whole group name, so "ICMP Echo" doesn't count items of "ICMPv6 Echo".
int itemsOf(const EthAnalysisResult &r, const char *group)
{
    return int(std::count_if(r.expertItems.begin(), r.expertItems.end(),
                             [&](const EthExpertItemRow &e) { return e.group == QLatin1String(group); }));
}

} // namespace

TEST(Transactions, ArpRequestsRepliesAnnouncementsAndProbes)
{
    const EthAnalysisResult r = analyse({
        arpFrame(1, kMacA, "10.0.0.1", "10.0.0.2"),   // 1: who-has, repeated at 2
        arpFrame(1, kMacA, "10.0.0.1", "10.0.0.2"),
        arpFrame(2, kMacB, "10.0.0.2", "10.0.0.1"),   // 3: answers the second
        arpFrame(1, kMacB, "10.0.0.2", "10.0.0.2"),   // 4: gratuitous
        arpFrame(1, kMacC, "0.0.0.0", "10.0.0.9"),    // 5: probe
        arpFrame(2, kMacB, "10.0.0.7", "10.0.0.8"),   // 6: reply alone
    });
    // Six frames give five rows, because the reply in frame 3 shares a row with the request in
    // frame 2. The repeated request doesn't replace the first one, which stays as its own
    // unanswered row.
    ASSERT_EQ(r.transactions.size(), 5);
    // A row number of 0 means that side was not captured. In the last entry only the reply exists,
    // so its target becomes the client and its sender the server. The announcement names the same
    // address as sender and target, has no server and is no issue.
    const struct {
        const char *client, *server, *detail, *status;
        int requestRow;
        quint32 responseRow;
        int issue;
    } expected[] = {
        {"10.0.0.1 (02-00-AC-5E-00-01)", "10.0.0.2", "Who has 10.0.0.2? Tell 10.0.0.1", "No reply", 1, 0, 1},
        {"10.0.0.1 (02-00-AC-5E-00-01)", "10.0.0.2 (02-00-AC-5E-00-02)", "Who has 10.0.0.2? Tell 10.0.0.1",
         "Answered: 10.0.0.2 is at 02-00-AC-5E-00-02", 2, 3, 0},
        {"10.0.0.2 (02-00-AC-5E-00-02)", "", "Announcement of 10.0.0.2", "Gratuitous ARP (no answer expected)", 4, 0,
         0},
        {"0.0.0.0 (02-00-AC-5E-00-03)", "10.0.0.9", "Who has 10.0.0.9? Tell 0.0.0.0", "No reply", 5, 0, 1},
        {"10.0.0.8", "10.0.0.7 (02-00-AC-5E-00-02)", "10.0.0.7 is at 02-00-AC-5E-00-02",
         "Reply without a captured request", 0, 6, 0},
    };
    // Sorted by request time, the reply alone by its response time.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const EthTransactionRow &t = r.transactions[i];
        EXPECT_EQ(t.protocol, QStringLiteral("ARP"));
        EXPECT_EQ(t.client, QString::fromLatin1(expected[i].client));
        EXPECT_EQ(t.server, QString::fromLatin1(expected[i].server));
        EXPECT_EQ(t.detail, QString::fromLatin1(expected[i].detail));
        EXPECT_EQ(t.status, QString::fromLatin1(expected[i].status));
        EXPECT_EQ(t.requestRow, expected[i].requestRow);
        EXPECT_EQ(t.responseRow, expected[i].responseRow);
        EXPECT_EQ(t.issue, expected[i].issue);
    }
    // Two "No reply" warnings at their request rows, no conflict.
    ASSERT_EQ(itemsOf(r, "ARP"), 2);
    // Item 0 belongs to the unanswered request at row 1. Its summary joins the transaction's
    // detail and status, its subject the client and server.
    EXPECT_EQ(r.expertItems[0].row, 1);
    EXPECT_EQ(r.expertItems[0].summary, QStringLiteral("Who has 10.0.0.2? Tell 10.0.0.1: No reply"));
    EXPECT_EQ(r.expertItems[0].subject, QStringLiteral("10.0.0.1 (02-00-AC-5E-00-01) -> 10.0.0.2"));
}

TEST(Transactions, ArpAddressConflictsRaiseOneItemPerChange)
{
    const EthAnalysisResult r = analyse({
        arpFrame(1, kMacA, "10.0.0.1", "10.0.0.1"),
        arpFrame(1, kMacC, "10.0.0.1", "10.0.0.1"),   // conflict
        arpFrame(1, kMacC, "10.0.0.1", "10.0.0.1"),   // same again: nothing
        arpFrame(1, kMacA, "10.0.0.1", "10.0.0.1"),   // back: another
        arpFrame(1, kMacA, "0.0.0.0", "10.0.0.1"),    // probes leave the map alone
        arpFrame(1, kMacB, "0.0.0.0", "10.0.0.1"),
    });
    // The items are picked by their text because unanswered probes add "No reply" warnings to the
    // same list.
    QList<EthExpertItemRow> conflicts;
    for (const EthExpertItemRow &e : r.expertItems)
        if (e.summary.contains(QStringLiteral("claimed")))
            conflicts << e;
    ASSERT_EQ(conflicts.size(), 2);
    EXPECT_EQ(conflicts[0].row, 2);
    EXPECT_EQ(conflicts[0].subject, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(conflicts[0].summary, QStringLiteral("IP address 10.0.0.1 claimed by 02-00-AC-5E-00-03, earlier by "
                                                   "02-00-AC-5E-00-01 (address conflict or a changed device)"));
    EXPECT_EQ(conflicts[1].row, 4);
}

TEST(Transactions, DhcpExchanges)
{
    // DORA: one row, four names, the ACK's address.
    EthAnalysisResult r = analyse({dhcpFrame(1, 0xABC, "0.0.0.0", "255.255.255.255"),
                                   dhcpFrame(2, 0xABC, "192.168.2.254", "192.168.2.10", "192.168.2.10"),
                                   dhcpFrame(3, 0xABC, "0.0.0.0", "255.255.255.255"),
                                   dhcpFrame(5, 0xABC, "192.168.2.254", "192.168.2.10", "192.168.2.10")});
    ASSERT_EQ(r.transactions.size(), 1);
    EthTransactionRow t = r.transactions.first();
    EXPECT_EQ(t.protocol, QStringLiteral("DHCP"));
    EXPECT_EQ(t.client, QStringLiteral("02-00-AC-5E-00-03"));
    // The frames carry no server identifier option, so this address can only come from the
    // server's IP header.
    EXPECT_EQ(t.server, QStringLiteral("192.168.2.254"));
    EXPECT_EQ(t.detail, QStringLiteral("xid 0x00000abc: Discover -> Offer -> Request -> ACK"));
    EXPECT_EQ(t.status, QStringLiteral("Address 192.168.2.10 assigned"));
    // The row spans the whole exchange: it starts at the Discover and its response is the closing
    // ACK in packet 4, not the Offer in packet 2.
    EXPECT_EQ(t.requestRow, 1);
    EXPECT_EQ(t.responseRow, 4u);
    EXPECT_EQ(t.issue, 0);
    EXPECT_TRUE(r.expertItems.isEmpty());

    // A NAK: refused, with its warning.
    r = analyse({dhcpFrame(3, 7, "0.0.0.0", "255.255.255.255"), dhcpFrame(6, 7, "192.168.2.254", "255.255.255.255")});
    ASSERT_EQ(r.transactions.size(), 1);
    EXPECT_EQ(r.transactions[0].status, QStringLiteral("Refused (NAK)"));
    EXPECT_EQ(r.transactions[0].issue, 1);
    ASSERT_EQ(r.expertItems.size(), 1);
    EXPECT_EQ(r.expertItems[0].summary, QStringLiteral("xid 0x00000007: Request -> NAK: the server refused (NAK)"));
    // The warning points at the NAK in packet 2, not at the request it refuses.
    EXPECT_EQ(r.expertItems[0].row, 2);

    // A capture that starts at the Offer: request and response are that packet.
    r = analyse({dhcpFrame(2, 9, "192.168.2.254", "192.168.2.10", "192.168.2.10")});
    ASSERT_EQ(r.transactions.size(), 1);
    EXPECT_EQ(r.transactions[0].requestRow, 1);
    EXPECT_EQ(r.transactions[0].responseRow, 1u);
    EXPECT_EQ(r.transactions[0].status, QStringLiteral("Incomplete (no ACK / NAK captured)"));
    // An exchange without an ACK or NAK is an issue even though a server message was seen.
    EXPECT_EQ(r.transactions[0].issue, 1);
    ASSERT_EQ(itemsOf(r, "DHCP"), 1);
}

TEST(Transactions, DnsQueriesAndResponses)
{
    const QByteArray name = dnsName({"gateway", "example", "com"});
    // issue and items are kept apart because they can differ: a response alone marks its row as an
    // issue but raises no expert item.
    struct Case {
        const char *name;
        QVector<EthernetReportPacket> frames;
        const char *status;
        int issue;
        int items;
    } cases[] = {
        {"answered", {dnsFrame(false, 0x1234, 0, name), dnsFrame(true, 0x1234, 0, name, 2)}, "OK, 2 answer(s)", 0, 0},
        {"nxdomain", {dnsFrame(false, 0x1234, 0, name), dnsFrame(true, 0x1234, 3, name)}, "NXDOMAIN", 1, 1},
        {"unanswered", {dnsFrame(false, 0x1234, 0, name)}, "No response", 1, 1},
        {"response alone", {dnsFrame(true, 0x1234, 2, name)}, "Response without a captured query: SERVFAIL", 1, 0},
        {"other id", {dnsFrame(false, 0x1234, 0, name), dnsFrame(true, 0x1235, 0, name)}, "No response", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EthAnalysisResult r = analyse(c.frames);
        // The "other id" case gives two rows, the unanswered query and the response alone. The
        // query is earlier and sorts first, so first() is the row to check in every case.
        ASSERT_GE(r.transactions.size(), 1);
        const EthTransactionRow &t = r.transactions.first();
        EXPECT_EQ(t.detail, QStringLiteral("gateway.example.com A (id 0x1234)"));
        // Holds for the response alone too, where client and server have to be taken from its
        // destination and source.
        EXPECT_EQ(t.client, QStringLiteral("10.0.0.1:40000"));
        EXPECT_EQ(t.server, QStringLiteral("10.0.0.53:53"));
        EXPECT_EQ(t.status, QString::fromLatin1(c.status));
        EXPECT_EQ(t.issue, c.issue);
        EXPECT_EQ(itemsOf(r, "DNS"), c.items);
    }
    // Runs the "nxdomain" case again by its position, so that entry has to stay second in the
    // table.
    const EthAnalysisResult nx = analyse(cases[1].frames);
    EXPECT_EQ(nx.expertItems[0].summary, QStringLiteral("gateway.example.com A (id 0x1234): NXDOMAIN"));
    EXPECT_EQ(nx.expertItems[0].subject, QStringLiteral("10.0.0.1:40000 -> 10.0.0.53:53"));
}

TEST(Transactions, DnsQuestionTextStopsAtAPointerOrTheEnd)
{
    const struct {
        // The \x escapes stand in a literal of their own where a hex digit follows; "\x01a" would
        // be read as the single byte 0x1A.
        QByteArray question;
        const char *text;
    } cases[] = {
        {dnsName({"a", "bc"}) + be16(28) + be16(1), "a.bc AAAA"},
        {QByteArray("\x01" "a\xC0\x0C", 4) + be16(1) + be16(1), "a"},   // compression pointer: no type
        {dnsName({"x"}) + be16(99) + be16(1), "x type 99"},
        {QByteArray("\x05" "ab", 3), ""},                                // label past the end
        {dnsName({"x"}) + QByteArray(1, 0), "x"},                        // no room for the type
    };
    for (const auto &c : cases) {
        // Twelve zero bytes stand in for the DNS header. The pointer C0 0C in the second case
        // therefore leads back to the start of its own name, and following it would never end. In
        // the fourth case the label claims 5 bytes where only 2 are left, which gives an empty
        // text.
        const QByteArray payload = QByteArray(12, 0) + c.question;
        EXPECT_EQ(dnsQuestionText(payload, 0, payload.size()), QString::fromLatin1(c.text))
            << c.question.toHex().toStdString();
    }
}

TEST(Transactions, IcmpAndIcmpv6EchoWithALostReply)
{
    const EthAnalysisResult r = analyse({pingFrame(false, 1), pingFrame(true, 1), pingFrame(false, 2),
                                         ping6Frame(false, 1), ping6Frame(true, 1), ping6Frame(true, 9)});
    // Six frames give two answered pairs, the lost ping with seq 2, and the IPv6 reply with seq 9
    // that no request matches.
    ASSERT_EQ(r.transactions.size(), 4);
    EXPECT_EQ(r.transactions[0].protocol, QStringLiteral("ICMP Echo"));
    EXPECT_EQ(r.transactions[0].detail, QStringLiteral("id 0x0042, seq 1"));
    EXPECT_EQ(r.transactions[0].status, QStringLiteral("Echo reply received"));
    // Request and reply are neighbours in the list, so they are 1 ms apart, or 1,000,000,000 ps.
    EXPECT_EQ(r.transactions[0].responseTime - r.transactions[0].requestTime, 1000000000u);
    EXPECT_EQ(r.transactions[1].status, QStringLiteral("No response"));
    EXPECT_EQ(r.transactions[1].issue, 1);
    EXPECT_EQ(r.transactions[2].protocol, QStringLiteral("ICMPv6 Echo"));
    EXPECT_EQ(r.transactions[2].client, QStringLiteral("2001:db8::1"));
    EXPECT_EQ(r.transactions[2].status, QStringLiteral("Echo reply received"));
    EXPECT_EQ(r.transactions[3].status, QStringLiteral("Reply without a captured request"));
    // The reply went from ::2 to ::1, so its destination is the client and its source the server.
    EXPECT_EQ(r.transactions[3].client, QStringLiteral("2001:db8::1"));
    EXPECT_EQ(r.transactions[3].server, QStringLiteral("2001:db8::2"));
    EXPECT_EQ(r.transactions[3].requestRow, 0);
    ASSERT_EQ(itemsOf(r, "ICMP Echo"), 1);
    // The unmatched reply raises no item; only the lost IPv4 request does.
    EXPECT_EQ(itemsOf(r, "ICMPv6 Echo"), 0);
}

TEST(Transactions, ShortAndOtherPacketsAddNothing)
{
    // An ARP packet for Ethernet and IPv4 has 28 bytes, so this one is a single byte short.
    QByteArray shortArp = arp(1, kMacA, "10.0.0.1", "10.0.0.2").left(27);
    QByteArray shortDhcp = dhcpFrame(1, 1, "0.0.0.0", "255.255.255.255").payload;
    QByteArray badCookie = shortDhcp;
    // The payload starts at the IP header: 20 bytes of IPv4, 8 of UDP and 236 of BOOTP lead to the
    // first cookie byte, changed here from 99 to 98.
    badCookie[20 + 8 + 236] = char(98);
    // Most frames miss by the smallest step: 239 of the 240 bytes up to the end of the cookie, 11
    // of 12 bytes of DNS header, 7 of 8 bytes of ICMP header. The others are complete but carry a
    // wrong cookie, an ICMP type that is no echo, or another EtherType.
    const EthAnalysisResult r = analyse({
        frame(kBroadcast, kA, 0x0806, shortArp),
        frame(kBroadcast, kA, 0x0800, shortDhcp.left(20 + 8 + 239)),
        frame(kBroadcast, kA, 0x0800, badCookie),
        frame(kB, kA, 0x0800, ipv4(17, "10.0.0.1", "10.0.0.53", udp(40000, 53, QByteArray(11, 0)))),
        frame(kB, kA, 0x0800, ipv4(1, "10.0.0.1", "10.0.0.2", icmpEcho(8, 1, 1).left(7))),
        frame(kB, kA, 0x0800, ipv4(1, "10.0.0.1", "10.0.0.2", icmpEcho(3, 1, 1))),   // unreachable
        frame(kB, kA, 0x88B5, QByteArray(40, 0)),
    });
    EXPECT_TRUE(r.transactions.isEmpty());
    EXPECT_TRUE(r.expertItems.isEmpty());
}
