// SOME/IP request and response matching, service discovery and SOME/IP-TP
// reassembly through the analysis driver: datagrams built byte by byte.

#include "ethernet/report/EthRptAnalysisJob.h"

#include "ReportFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace reportframes;

namespace {

// One millisecond in picoseconds, the unit of the packet times; a second is 1000 * kMs.
constexpr qint64 kMs = 1000000000;

// A packet with its capture time. Row and time inside the packet are overwritten by analyse(), so
// one packet can stand in several places of a list.
struct Timed {
    EthernetReportPacket packet;
    qint64 timePs;
};

// Rows follow the order of the list from 1 and the times are taken as given. Nothing is sorted, so
// a list may hold a later row with an earlier time.
EthAnalysisResult analyse(const std::vector<Timed> &frames)
{
    EthRptAnalysisJob job;
    int row = 1;
    for (const Timed &t : frames) {
        EthernetReportPacket p = t.packet;
        p.row = row++;
        p.time = t.timePs;
        job.packets.append(p);
    }
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

// A UDP datagram from the client 10.0.0.1:40000 to the server 10.0.0.2:30501, or back.
EthernetReportPacket udpSomeIp(const QByteArray &message, bool fromServer = false, const char *client = "10.0.0.1")
{
    // MAC addresses, IP addresses and ports are all swapped, so an answer comes from exactly the
    // endpoint the request went to. `client` replaces the address of the client on either way.
    if (fromServer)
        return frame(kA, kB, 0x0800, ipv4(17, "10.0.0.2", client, udp(30501, 40000, message)));
    return frame(kB, kA, 0x0800, ipv4(17, client, "10.0.0.2", udp(40000, 30501, message)));
}

// Client and session form the Request ID by which a response finds its request. Type 0x00 is a
// request that expects an answer.
QByteArray request(quint16 session, quint16 client = 1)
{
    return someIp(0x1234, 0x0001, QByteArray(4, 'q'), 0x00, 0, client, session);
}

// The client is always 1, so the session alone decides whether request() has a partner. Type 0x80
// is a response and 0x81 an error.
QByteArray response(quint16 session, quint8 type = 0x80, quint8 code = 0)
{
    return someIp(0x1234, 0x0001, QByteArray(4, 'r'), type, code, 1, session);
}

// Gives the first item whose summary contains the text, or null. The pointer leads into `r`, so
// the result must be a named object that outlives it and is not assigned anew in between.
const EthExpertItemRow *itemWith(const EthAnalysisResult &r, const QString &text)
{
    const auto it = std::find_if(r.expertItems.begin(), r.expertItems.end(),
                                 [&](const EthExpertItemRow &e) { return e.summary.contains(text); });
    return it == r.expertItems.end() ? nullptr : &*it;
}

} // namespace

TEST(SomeIpMatching, ResponsesErrorsAndOrphans)
{
    // One answer per case to a request with session 7, and what the matching makes of it. Of the
    // last three counts one is 1: a return code other than 0 makes even a plain response an error,
    // and an answer without a request is an orphan only.
    struct Case {
        const char *name;
        QByteArray answer;
        const char *status;
        const char *severity;   // of the item, or none
        int responses, errors, orphans;
    } cases[] = {
        {"ok", response(7), "OK", nullptr, 1, 0, 0},
        {"error", response(7, 0x81, 2), "ERROR response, return code 0x02", "Error", 0, 1, 0},
        {"return code", response(7, 0x80, 2), "Response with return code 0x02", "Warning", 0, 1, 0},
        {"other session", response(8), "Orphan response (no matching request captured): OK", "Info", 0, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EthAnalysisResult r = analyse({{udpSomeIp(request(7)), 0}, {udpSomeIp(c.answer, true), 3 * kMs}});
        EXPECT_EQ(r.someIpMessageCount, 2);
        ASSERT_EQ(r.someIpServices.size(), 1);
        const EthSomeIpServiceRow &s = r.someIpServices[0];
        EXPECT_EQ(s.requests, 1);
        EXPECT_EQ(s.responses, c.responses);
        EXPECT_EQ(s.errors, c.errors);
        EXPECT_EQ(s.orphans, c.orphans);
        EXPECT_EQ(s.firstRow, 1u);
        // An orphan leaves the request open, so there are two transactions: the unanswered request
        // in front and the orphan behind it.
        const bool matched = c.orphans == 0;
        ASSERT_EQ(r.transactions.size(), matched ? 1 : 2);
        const EthTransactionRow &t = r.transactions[matched ? 0 : 1];
        EXPECT_EQ(t.protocol, QStringLiteral("SOME/IP"));
        EXPECT_EQ(t.status, QString::fromLatin1(c.status));
        // The IDs are written with four hex digits, so session 7 reads 0x0007 and the other one
        // 0x0008.
        EXPECT_EQ(t.detail, QStringLiteral("UDP 0x1234 (DoorControl) / 0x0001 (Lock), client 0x0001, session 0x%1, interface 1")
                                .arg(matched ? QStringLiteral("0007") : QStringLiteral("0008")));
        if (matched) {
            EXPECT_EQ(t.client, QStringLiteral("10.0.0.1:40000"));
            EXPECT_EQ(t.server, QStringLiteral("10.0.0.2:30501"));
            EXPECT_EQ(s.latencyCount, 1);
            // One answer three milliseconds after the request, so the sum is that single latency
            // in picoseconds.
            EXPECT_EQ(s.latencySum, quint64(3 * kMs));
            EXPECT_EQ(t.issue, c.severity ? 1 : 0);
        } else {
            EXPECT_EQ(r.transactions[0].status, QStringLiteral("No response"));
            EXPECT_EQ(s.noResponse, 1);
            EXPECT_EQ(t.issue, 1);
            // No request, no row: rows count from 1, so 0 cannot be mistaken for a real one.
            EXPECT_EQ(t.requestRow, 0);
        }
        if (c.severity) {
            // Cut short before the last digit, so that it fits both session 7 and session 8.
            const EthExpertItemRow *e = itemWith(r, QStringLiteral("session 0x000"));
            ASSERT_NE(e, nullptr);
            // Searched over all items and not read from `e`: the orphan case also has an item for
            // the unanswered request, and which of the two comes first is left open.
            const auto severe = std::find_if(r.expertItems.begin(), r.expertItems.end(), [&](const EthExpertItemRow &x) {
                return x.severity == QLatin1String(c.severity);
            });
            EXPECT_NE(severe, r.expertItems.end());
        }
    }
}

TEST(SomeIpMatching, ReusedRequestIdAndNoResponseAtTheEnd)
{
    // Same client and same session twice. An answer could no longer be told apart, so the second
    // request closes the first at once and waits in its place until the end of the run.
    const EthAnalysisResult r = analyse({{udpSomeIp(request(5)), 0}, {udpSomeIp(request(5)), kMs}});
    ASSERT_EQ(r.transactions.size(), 2);
    EXPECT_EQ(r.transactions[0].status, QStringLiteral("No response (Request ID reused by a later request)"));
    EXPECT_EQ(r.transactions[1].status, QStringLiteral("No response"));
    EXPECT_EQ(r.someIpServices[0].noResponse, 2);
    const EthExpertItemRow *end = itemWith(r, QStringLiteral(": no response"));
    ASSERT_NE(end, nullptr);
    // Row 2 shows that this item belongs to the second request, the one still open when the
    // capture ended.
    EXPECT_EQ(end->row, 2);
    EXPECT_EQ(end->severity, QStringLiteral("Warning"));
}

TEST(SomeIpMatching, NotificationPeriodsPerSender)
{
    const QByteArray event = someIp(0x1234, 0x8001, QByteArray(4, 'e'), 0x02);
    // Two senders of one event. The last frame carries an earlier time than the one before, yet
    // within each sender the times rise: 0, 10, 30 and 12, 17. Periods taken across the senders
    // would come out differently.
    const EthAnalysisResult r = analyse({{udpSomeIp(event), 0},
                                         {udpSomeIp(event), 10 * kMs},
                                         {udpSomeIp(event, false, "10.0.0.9"), 12 * kMs},
                                         {udpSomeIp(event), 30 * kMs},
                                         {udpSomeIp(event, false, "10.0.0.9"), 17 * kMs}});
    ASSERT_EQ(r.someIpServices.size(), 1);
    const EthSomeIpServiceRow &s = r.someIpServices[0];
    EXPECT_EQ(s.notifications, 5);
    // 10 and 20 ms from the first sender, 5 ms from the second.
    EXPECT_EQ(s.periodCount, 3);
    EXPECT_EQ(s.periodMin, quint64(5 * kMs));
    EXPECT_EQ(s.periodMax, quint64(20 * kMs));
    // 10 + 20 + 5 milliseconds; the average is left to whoever divides the sum by the count.
    EXPECT_EQ(s.periodSum, quint64(35 * kMs));
    // One sender alone: count 2, 10 to 20 ms, average 15 ms.
    const EthAnalysisResult one =
        analyse({{udpSomeIp(event), 0}, {udpSomeIp(event), 10 * kMs}, {udpSomeIp(event), 30 * kMs}});
    EXPECT_EQ(one.someIpServices[0].periodCount, 2);
    EXPECT_EQ(one.someIpServices[0].periodSum / 2, quint64(15 * kMs));
}

TEST(SomeIpMatching, ServiceRowsAreSortedByServiceThenMethod)
{
    // Sent in an order that is sorted neither by service nor by method, each with another message
    // type or ID, so every frame makes a row of its own.
    const EthAnalysisResult r = analyse({{udpSomeIp(someIp(0x2000, 2, QByteArray(), 0x01)), 0},
                                         {udpSomeIp(someIp(0x1000, 9, QByteArray(), 0x01)), 1},
                                         {udpSomeIp(someIp(0x2000, 1, QByteArray(), 0x40)), 2}});
    ASSERT_EQ(r.someIpServices.size(), 3);
    EXPECT_EQ(r.someIpServices[0].serviceId, 0x1000);
    EXPECT_EQ(r.someIpServices[1].methodId, 1);
    // This is 0x2000 / 1, moved ahead of 0x2000 / 2. Its type 0x40 makes a row but counts neither
    // as a request nor as fire and forget.
    EXPECT_EQ(r.someIpServices[1].requests + r.someIpServices[1].fireAndForget, 0);   // an acknowledgement type
    // Sorting moves the rows and leaves their content alone: the capture row is still 3.
    EXPECT_EQ(r.someIpServices[1].firstRow, 3u);
    EXPECT_EQ(r.someIpServices[2].fireAndForget, 1);
}

// ---- SOME/IP-TP --------------------------------------------------------------------------

namespace {

// The 4-byte TP header stands in front of the segment's bytes, inside the SOME/IP payload, so the
// Length of the message includes it. Type 0x20 is a request with the TP flag set.
QByteArray tpSegment(quint32 offset, const QByteArray &bytes, bool more, quint8 type = 0x20, quint16 session = 3)
{
    // The offset fills the upper 28 bits and so must be a multiple of 16, as the mask would cut
    // off the rest; bit 0 is More Segments. Offset 1392 = 0x570 with more to come gives 0x571.
    const quint32 word = (offset & ~0xFu) | (more ? 1 : 0);
    return someIp(0x4444, 0x0002, be16(quint16(word >> 16)) + be16(quint16(word)) + bytes, type, 0, 1, session);
}

// Steps of 3 from `seed`: two seeds differ at every index, and a segment of 1392 bytes put at a
// wrong cut does not match, as 1392 is no multiple of the pattern's 256.
QByteArray tpData(int size, char seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char(seed + i * 3);
    return b;
}

} // namespace

TEST(SomeIpTp, ThreeSegmentsInAnyOrderComplete)
{
    // 1392 + 1392 + 500 bytes. The segments before the last have a multiple of 16, which the next
    // offset needs.
    const QByteArray whole = tpData(3284, 1);
    const Timed parts[] = {{udpSomeIp(tpSegment(0, whole.left(1392), true)), 0},
                           {udpSomeIp(tpSegment(1392, whole.mid(1392, 1392), true)), kMs},
                           {udpSomeIp(tpSegment(2784, whole.mid(2784), false)), 2 * kMs}};
    std::vector<int> order{0, 1, 2};
    do {
        std::vector<Timed> frames;
        // The packets are taken in the permuted order but get rising times, so just the order of
        // the offsets changes from run to run. `order` starts sorted, which lets the loop reach
        // all six.
        for (int i = 0; i < 3; ++i)
            frames.push_back({parts[order[i]].packet, qint64(i) * kMs});
        const EthAnalysisResult r = analyse(frames);
        ASSERT_EQ(r.someIpTpRows.size(), 1);
        const EthSomeIpTpRow &t = r.someIpTpRows[0];
        EXPECT_EQ(t.status, QStringLiteral("Complete"));
        EXPECT_EQ(t.totalLength, 3284);
        EXPECT_EQ(t.bytesReceived, 3284u);
        // The bytes alone, without the TP header that each segment had.
        EXPECT_EQ(t.payload, whole);
        EXPECT_EQ(t.segments, 3);
        EXPECT_EQ(r.someIpTpSegmentCount, 3);
        // Matching sees the request once, by its first segment.
        ASSERT_EQ(r.someIpServices.size(), 1);
        EXPECT_EQ(r.someIpServices[0].requests, 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SomeIpTp, IncompleteOverlappingShortAndRepeatedSegments)
{
    const QByteArray whole = tpData(3284, 5);
    // Cuts a segment of n bytes at offset o from `whole`, so segments that overlap agree in their
    // bytes unless one is built by hand.
    const auto seg = [&](quint32 o, int n, bool more) { return udpSomeIp(tpSegment(o, whole.mid(int(o), n), more)); };
    // The middle one missing.
    EthAnalysisResult r = analyse({{seg(0, 1392, true), 0}, {seg(2784, 500, false), kMs}});
    ASSERT_EQ(r.someIpTpRows.size(), 1);
    EXPECT_EQ(r.someIpTpRows[0].status, QStringLiteral("Incomplete: missing bytes 1392-2783"));
    // Bytes 0-1391 and 2784-3283 are there. The last segment came, so the end is known and the gap
    // can be named exactly.
    EXPECT_EQ(r.someIpTpRows[0].issue, 1);
    const EthExpertItemRow *gap = itemWith(r, QStringLiteral("missing bytes 1392-2783"));
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->group, QStringLiteral("SOME/IP-TP"));
    // No last segment.
    r = analyse({{seg(0, 1392, true), 0}, {seg(1392, 1392, true), kMs}});
    EXPECT_TRUE(r.someIpTpRows[0].status.endsWith(QStringLiteral("last segment (More Segments = 0) not received")));
    // As with IP fragments, the end is known from the last segment alone; -1 stands for unknown.
    EXPECT_EQ(r.someIpTpRows[0].totalLength, -1);
    // A repeat after completion: counted, noted, not matched again.
    r = analyse({{seg(0, 1392, true), 0},
                 {seg(1392, 1392, true), kMs},
                 {seg(2784, 500, false), 2 * kMs},
                 {seg(0, 1392, true), 3 * kMs},
                 {seg(2784, 500, false), 4 * kMs}});
    ASSERT_EQ(r.someIpTpRows.size(), 1);
    // The repeats join the finished row instead of opening a second one, because their bytes are
    // those already stored. They count as segments and as duplicates.
    EXPECT_EQ(r.someIpTpRows[0].segments, 5);
    EXPECT_EQ(r.someIpTpRows[0].duplicateSegments, 2);
    EXPECT_EQ(r.someIpTpRows[0].status, QStringLiteral("Complete [2 duplicate segment(s)]"));
    // The three segments gave one request, and the repeat of the segment at offset 0 must not add
    // another.
    EXPECT_EQ(r.someIpServices[0].requests, 1);
    // Other bytes at a stored offset, and a segment shorter than its Length.
    QByteArray changed = whole;
    // Byte 1400 lies in the second segment, 1392-2783, which arrives unchanged first and then once
    // more with this byte flipped.
    changed[1400] = char(changed[1400] ^ 0x7F);
    QByteArray cut = tpSegment(2784, whole.mid(2784), false);
    // Cut before the UDP and IP headers are put in front, so their lengths fit the shorter message
    // and the SOME/IP Length alone asks for ten bytes too many.
    cut.chop(10);
    r = analyse({{seg(0, 1392, true), 0},
                 {seg(1392, 1392, true), kMs},
                 {udpSomeIp(tpSegment(1392, changed.mid(1392, 1392), true)), 2 * kMs},
                 {udpSomeIp(cut), 3 * kMs}});
    ASSERT_EQ(r.someIpTpRows.size(), 1);
    // Both notes may stand in one status, so each is looked for by itself and not the whole text
    // compared.
    EXPECT_TRUE(r.someIpTpRows[0].status.contains(QStringLiteral(" [segments overlap with different data]")));
    EXPECT_TRUE(r.someIpTpRows[0].status.contains(QStringLiteral(" [a segment is shorter than its Length says]")));
    EXPECT_EQ(r.someIpTpRows[0].issue, 1);
}

// Segments of other cuts that overlap with the same bytes make no conflict;
// other bytes where they overlap do.
TEST(SomeIpTp, OverlapsConflictOnlyWhereTheBytesDiffer)
{
    const QByteArray whole = tpData(3284, 11);
    QByteArray changed = whole;
    changed[1395] = char(changed[1395] ^ 0x5A);   // inside the 16 bytes both first segments hold
    struct {
        const char *name;
        // A reference to `whole` or `changed`, which both outlive the table; a temporary here
        // would dangle.
        const QByteArray &second;
        const char *status;
    } cases[] = {
        {"the same bytes", whole, "Complete"},
        {"other bytes", changed, "Complete [segments overlap with different data]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first segment has 1408 bytes, so it reaches 16 bytes into the second, which begins
        // at 1392. The changed byte 1395 lies in that stretch.
        const EthAnalysisResult r = analyse({{udpSomeIp(tpSegment(0, whole.left(1408), true)), 0},
                                             {udpSomeIp(tpSegment(1392, c.second.mid(1392, 1392), true)), kMs},
                                             {udpSomeIp(tpSegment(2784, whole.mid(2784), false)), 2 * kMs}});
        ASSERT_EQ(r.someIpTpRows.size(), 1);
        EXPECT_EQ(r.someIpTpRows[0].status, QString::fromLatin1(c.status));
        // 1408 + 1392 + 500 - 16 = 3284: the shared bytes count once, and a conflict takes none of
        // them away.
        EXPECT_EQ(r.someIpTpRows[0].bytesReceived, 3284u);
    }
}

TEST(SomeIpTp, SegmentsBeyondSixteenMebibytesAreDroppedAsOverlaps)
{
    const QByteArray head = tpData(1392, 7), tail = tpData(32, 9);
    // The second segment has 32 bytes: at 16777216 - 32 it ends exactly at 16 MiB and is kept, 16
    // further on it ends behind it. The largest offset plus 32 passes 2^32 and would wrap to 16 in
    // 32 bits, so the end must be computed wider than that.
    const struct {
        const char *name;
        quint32 offset;   // of the second segment (32 bytes, the last)
        bool stored;
    } cases[] = {
        {"ends at the bound", 16777216 - 32, true},
        {"reaches beyond it", 16777216 - 16, false},
        {"at the largest offset the header gives", 0xFFFFFFF0u, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EthAnalysisResult r =
            analyse({{udpSomeIp(tpSegment(0, head, true)), 0}, {udpSomeIp(tpSegment(c.offset, tail, false)), kMs}});
        ASSERT_EQ(r.someIpTpRows.size(), 1);
        const EthSomeIpTpRow &t = r.someIpTpRows[0];
        EXPECT_EQ(t.segments, 2);
        EXPECT_EQ(t.bytesReceived, c.stored ? 1392u + 32u : 1392u);
        // A dropped segment is reported with the same note as a conflict, though no stored byte is
        // touched by it.
        EXPECT_EQ(t.status.contains(QStringLiteral(" [segments overlap with different data]")), !c.stored)
            << t.status.toStdString();
        EXPECT_EQ(t.issue, 1);   // incomplete either way
        // Holds for the kept segment as well: its offset near 16 MiB must not make the payload
        // larger than the bound.
        EXPECT_LE(t.payload.size(), 16777216);
    }
}

TEST(SomeIpTp, AReusedKeyWithOtherFirstBytesStartsASecondRow)
{
    const QByteArray a = tpData(1392, 1), b = tpData(1392, 2);
    // All three segments have the same IDs and session. Other bytes at offset 0 mean a new
    // message, so the first row is closed as it stands, and the segment at 1392 joins the second.
    const EthAnalysisResult r = analyse({{udpSomeIp(tpSegment(0, a, true)), 0},
                                         {udpSomeIp(tpSegment(0, b, true)), kMs},
                                         {udpSomeIp(tpSegment(1392, b.left(100), false)), 2 * kMs}});
    ASSERT_EQ(r.someIpTpRows.size(), 2);
    EXPECT_EQ(r.someIpTpRows[0].status, QStringLiteral("Incomplete: last segment (More Segments = 0) not received"));
    EXPECT_EQ(r.someIpTpRows[1].status, QStringLiteral("Complete"));
    // 1392 + 100: the last segment ends the second message, none of its bytes go to the first.
    EXPECT_EQ(r.someIpTpRows[1].totalLength, 1492);
}

// ---- SOME/IP-SD ----------------------------------------------------------------------------

namespace {

// One SD entry as these tests need it: type 1 offers a service, 6 subscribes to an eventgroup and
// 7 answers a subscription. A `ttl` of 0 turns an offer into a stop and an answer into a refusal.
struct Entry {
    quint8 type;
    quint16 service;
    quint32 ttl;
    quint32 last = 0;     // minor version, or counter and eventgroup
    // -1 leaves the index and count bytes at 0, so the entry names no option although sd() puts
    // one into each message.
    int option = -1;      // index of an endpoint option in both runs
};

// An SD message with its entries and one IPv4 endpoint option.
QByteArray sd(quint16 session, bool reboot, const std::vector<Entry> &entries)
{
    QByteArray e;
    for (const Entry &x : entries) {
        // Each entry has 16 bytes: type, two option indexes, option counts, service at 4, instance
        // at 6 (here 1), major version at 8 (here 1), TTL at 9 and the last field at 12.
        QByteArray b(16, 0);
        b[0] = char(x.type);
        if (x.option >= 0) {
            b[1] = char(x.option);
            b[2] = char(x.option);
            b[3] = char(0x11);   // one option in each run
        }
        put16(b, 4, x.service);
        put16(b, 6, 1);
        b[8] = char(1);
        // The TTL has 24 bits, in seconds. 0xFFFFFF is the largest value that fits; higher bits of
        // `ttl` would be lost.
        b[9] = char(x.ttl >> 16);
        b[10] = char(x.ttl >> 8);
        b[11] = char(x.ttl);
        // For an eventgroup entry the counter stands above the lower 16 bits, which are the
        // eventgroup: 0x00010002 is counter 1, eventgroup 2.
        put32(b, 12, x.last);
        e += b;
    }
    QByteArray option(12, 0);
    // The option's Length leaves out itself and the type byte: 12 bytes in all, 9 after those
    // three. Then follow type 0x04 (IPv4 endpoint), the address at 4, protocol 0x11 (UDP) at 9 and
    // the port at 10.
    put16(option, 0, 9);
    option[2] = char(0x04);
    option.replace(4, 4, ipv4Bytes("10.0.0.2"));
    option[9] = char(0x11);
    put16(option, 10, 30501);
    // Bit 0x80 is the Reboot flag, 0x40 the Unicast flag, which is set in both; three reserved
    // bytes follow.
    QByteArray body = QByteArray(1, char(reboot ? 0xC0 : 0x40)) + QByteArray(3, 0);
    // Both array lengths are 32-bit fields, written as a zero half and a 16-bit half, which is
    // enough for entries below 65,536 bytes.
    body += be16(0) + be16(quint16(e.size())) + e + be16(0) + be16(quint16(option.size())) + option;
    return someIp(0xFFFF, 0x8100, body, 0x02, 0, 0, session);
}

// The sender is told by its IP address: the MAC addresses stay the same whatever `from` is. The
// default goes to a multicast group, as offers do.
EthernetReportPacket sdFrame(const QByteArray &message, const char *from = "10.0.0.2", const char *to = "224.224.224.245")
{
    return frame(kBroadcast, kB, 0x0800, ipv4(17, from, to, udp(30490, 30490, message)));
}

// One message per pair of session ID and Reboot flag, a millisecond apart. Each offers the same
// service with a TTL of 3 seconds, which cannot run out within these few milliseconds, so the
// items found come from the session IDs alone.
std::vector<Timed> sessions(const std::vector<std::pair<int, bool>> &ids)
{
    std::vector<Timed> frames;
    qint64 t = 0;
    for (const auto &id : ids)
        frames.push_back({sdFrame(sd(quint16(id.first), id.second, {{1, 0x1234, 3}})), t += kMs});
    return frames;
}

// Summaries of the SD group in the order of the items; without `severity` all of them are taken.
QStringList sdSummaries(const EthAnalysisResult &r, const char *severity = nullptr)
{
    QStringList out;
    for (const EthExpertItemRow &e : r.expertItems)
        if (e.group == QLatin1String("SOME/IP-SD") && (!severity || e.severity == QLatin1String(severity)))
            out << e.summary;
    return out;
}

} // namespace

TEST(SomeIpSd, SessionIdsAndRebootFlags)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, bool>> ids;
        // The complete list expected, in order. The gap counts the session IDs between two
        // messages: 6 to 9 lacks 7 and 8. From 65534 to 2 it lacks 65535 and 1, because the ID
        // goes from 0xFFFF to 1 and 0 is not used.
        QStringList items;
    } cases[] = {
        {"first message", {{77, false}}, {}},
        {"jump", {{5, false}, {6, false}, {9, false}},
         {"Session ID jumped 6 -> 9: 2 SD message(s) of this pair not captured"}},
        {"wrap", {{0xFFFF, false}, {1, false}, {2, false}}, {}},
        {"jump across the wrap", {{0xFFFE, false}, {2, false}},
         {"Session ID jumped 65534 -> 2: 2 SD message(s) of this pair not captured"}},
        {"backwards", {{9, false}, {4, false}}, {"Session ID went backwards (9 -> 4) without the Reboot flag"}},
        {"wrap clears the flag", {{0xFFFF, true}, {1, false}}, {}},
        {"flag cleared early", {{10, true}, {11, false}},
         {"Reboot flag cleared before the Session ID wrapped (Session ID 10 -> 11)"}},
        {"reboot", {{20, false}, {1, true}}, {"Reboot of 10.0.0.2 detected: Reboot flag changed 0 -> 1"}},
        {"restart while set", {{3, true}, {1, true}},
         {"Reboot of 10.0.0.2 detected: Session ID restarted (3 -> 1) while the Reboot flag is set"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EthAnalysisResult r = analyse(sessions(c.ids));
        EXPECT_EQ(r.someIpSdMessageCount, int(c.ids.size()));
        QStringList items = sdSummaries(r);
        // Compares whole lists, so a case with an empty one also shows that a regular wrap, with
        // or without the flag being cleared, is no finding.
        EXPECT_EQ(items, c.items);
    }
}

TEST(SomeIpSd, ARebootInvalidatesTheSendersServicesAndSubscriptions)
{
    // One sender both offers a service and subscribes to another. Its next message has no entries:
    // the Reboot flag and the restarted session ID are enough to end both.
    const EthAnalysisResult r = analyse({{sdFrame(sd(20, false, {{1, 0x1234, 3}, {6, 0x5555, 3, 0x00010002}})), 0},
                                         {sdFrame(sd(1, true, {})), kMs}});
    ASSERT_EQ(r.sdServices.size(), 1);
    EXPECT_EQ(r.sdServices[0].state, QStringLiteral("Invalidated (sender rebooted)"));
    ASSERT_EQ(r.sdSubscriptions.size(), 1);
    EXPECT_EQ(r.sdSubscriptions[0].state, QStringLiteral("Invalidated (subscriber rebooted)"));
    EXPECT_EQ(r.sdSubscriptions[0].eventgroupId, 2);
    EXPECT_EQ(r.sdSubscriptions[0].counter, 1);
    // Their end-of-run items are notes.
    EXPECT_EQ(sdSummaries(r, "Info").size(), 3);
}

TEST(SomeIpSd, OffersExpireStopAndCarryTheirEndpoints)
{
    // TTL 3, last entry 5 s before the capture's end: expired.
    const EthernetReportPacket other = udpSomeIp(request(1));
    // The entry names option 0 in both of its runs, so the endpoint would appear twice if the runs
    // were simply joined.
    EthAnalysisResult r = analyse({{sdFrame(sd(1, false, {{1, 0x1234, 3, 0, 0}})), 0}, {other, 5000 * kMs}});
    ASSERT_EQ(r.sdServices.size(), 1);
    EXPECT_EQ(r.sdServices[0].state, QStringLiteral("Expired (TTL ran out before the capture ended)"));
    EXPECT_TRUE(r.sdServices[0].endpoints.startsWith(QStringLiteral("IPv4 Endpoint ")))
        << r.sdServices[0].endpoints.toStdString();
    EXPECT_TRUE(r.sdServices[0].endpoints.contains(QStringLiteral("10.0.0.2")));
    EXPECT_EQ(sdSummaries(r, "Warning"),
              QStringList{QStringLiteral("Offer 0x1234 (DoorControl) instance 0x0001: Expired (TTL ran out before the capture ended)")});
    // Both option runs name the same option: listed once.
    EXPECT_FALSE(r.sdServices[0].endpoints.isEmpty());
    EXPECT_FALSE(r.sdServices[0].endpoints.contains(QLatin1Char(';')));
    // TTL 0xFFFFFF never expires.
    r = analyse({{sdFrame(sd(1, false, {{1, 0x1234, 0xFFFFFF}})), 0}, {other, 5000 * kMs}});
    EXPECT_EQ(r.sdServices[0].state, QStringLiteral("Offered"));
    EXPECT_TRUE(sdSummaries(r).isEmpty());
    // A stop offer turns the row to "Stopped", two entries, no item; a
    // second sender has its own row.
    r = analyse({{sdFrame(sd(1, false, {{1, 0x1234, 3}})), 0},
                 {sdFrame(sd(2, false, {{1, 0x1234, 0}})), kMs},
                 {sdFrame(sd(1, false, {{1, 0x1234, 0}}), "10.0.0.3"), 2 * kMs}});
    ASSERT_EQ(r.sdServices.size(), 2);
    EXPECT_EQ(r.sdServices[0].state, QStringLiteral("Stopped"));
    // The offer and its stop share a row; neither opens a second one.
    EXPECT_EQ(r.sdServices[0].entries, 2);
    EXPECT_EQ(r.sdServices[1].source, QStringLiteral("10.0.0.3"));
    EXPECT_TRUE(sdSummaries(r).isEmpty());
}

TEST(SomeIpSd, SubscriptionsAckedRejectedOrNeverAnswered)
{
    const quint32 group = 0x00000010;
    // The capture ends with the subscription itself, so it is not expired but unanswered, and that
    // is a warning.
    EthAnalysisResult r = analyse({{sdFrame(sd(1, false, {{6, 0x5555, 3, group}}), "10.0.0.1", "10.0.0.2"), 0}});
    ASSERT_EQ(r.sdSubscriptions.size(), 1);
    EXPECT_EQ(r.sdSubscriptions[0].state, QStringLiteral("Subscribed, never acknowledged"));
    EXPECT_EQ(sdSummaries(r, "Warning"),
              QStringList{QStringLiteral("Subscription to 0x5555 eventgroup 0x0010: Subscribed, never acknowledged")});
    // The answer goes the other way, so the addresses are swapped. Both messages may carry session
    // 1, because session IDs are followed for each sender and receiver. Type 7 with a TTL of 0 is
    // the refusal.
    r = analyse({{sdFrame(sd(1, false, {{6, 0x5555, 3, group}}), "10.0.0.1", "10.0.0.2"), 0},
                 {sdFrame(sd(1, false, {{7, 0x5555, 0, group}}), "10.0.0.2", "10.0.0.1"), kMs}});
    // The answer changes the row of the subscription it belongs to and adds none of its own.
    ASSERT_EQ(r.sdSubscriptions.size(), 1);
    EXPECT_EQ(r.sdSubscriptions[0].state, QStringLiteral("Rejected (NACK)"));
    EXPECT_EQ(r.sdSubscriptions[0].server, QStringLiteral("10.0.0.2"));
    const EthExpertItemRow *nack = itemWith(r, QStringLiteral("Rejected (NACK)"));
    ASSERT_NE(nack, nullptr);
    // The item stands at the refusal in row 2, not at the subscription.
    EXPECT_EQ(nack->row, 2);
    // The same answer with a TTL above 0 is an acknowledgement, and then no item is written.
    r = analyse({{sdFrame(sd(1, false, {{6, 0x5555, 3, group}}), "10.0.0.1", "10.0.0.2"), 0},
                 {sdFrame(sd(1, false, {{7, 0x5555, 3, group}}), "10.0.0.2", "10.0.0.1"), kMs}});
    EXPECT_EQ(r.sdSubscriptions[0].state, QStringLiteral("Acknowledged"));
    EXPECT_TRUE(sdSummaries(r).isEmpty());
}
