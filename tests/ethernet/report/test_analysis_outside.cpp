// The analysis trackers on the analysis fixtures against tshark reading the
// same files (tests/ethernet/fixtures/make_fixtures.py --analysis).
//
// Where the names differ on purpose: tshark flags a segment that starts
// before the next expected byte as "retransmission" or, when it comes soon
// after the highest one, "out_of_order"; here a segment that carries bytes
// seen before is a retransmission and one that fills a gap is new data (the
// fixture's repeats come a retransmission timeout late, its fills soon). A
// segment after a gap is tshark's "lost_segment" (previous segment not
// captured) and an out-of-order segment here; in SOME/IP mode every segment
// held behind the gap counts as out of order, so there only the gap itself
// is compared.

#include "ethernet/report/EthReportFormat.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthTcpStreamTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "support/PcapReader.h"

#include "ReportFrames.h"

#include <QMap>
#include <map>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(PC_TEST_SOURCE_DIR "/tests/ethernet/fixtures/") + QString::fromLatin1(name);
}

bool haveTshark()
{
    return !QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty();
}

QString tshark(const QString &file, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("tshark"), QStringList{QStringLiteral("-n"), QStringLiteral("-r"), file} + args);
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The tab-separated fields of every frame.
QList<QStringList> fieldRows(const QString &file, const QStringList &fields, const QStringList &more = {})
{
    QStringList args = more + QStringList{QStringLiteral("-T"), QStringLiteral("fields")};
    for (const QString &f : fields)
        args << QStringLiteral("-e") << f;
    QList<QStringList> rows;
    for (const QString &line : tshark(file, args).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

EthAnalysisResult analyseFile(const QString &file)
{
    EthRptAnalysisJob job;
    EXPECT_TRUE(testenv::readPcapReportPackets(file, job.packets));
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    return r;
}

// The first line of a tshark statistics text that starts with `label`
// (after blanks), cut into its words.
QStringList statLine(const QString &text, const QString &label)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(label))
            return t.mid(label.size()).split(QRegularExpression(QStringLiteral("[\\s|]+")), Qt::SkipEmptyParts);
    }
    return {};
}

// The words of the line below the first line that starts with `header`.
QStringList lineBelow(const QString &text, const QString &header)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].trimmed().startsWith(header))
            return lines[i + 1].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return {};
}

} // namespace

TEST(AnalysisOutside, FragmentRowsEqualTsharksReassembly)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("fragments.pcap");
    const EthAnalysisResult r = analyseFile(file);
    // tshark -2: every fragment names the frame it was reassembled in; that
    // frame carries the count, the length and the overlap conflict.
    struct Datagram {
        int firstFrame = 0;
        int count = 0;
        qint64 length = 0;
        bool conflict = false;
    };
    QMap<int, Datagram> theirs;   // by the frame of reassembly
    int incompleteFrames = 0;
    const QList<QStringList> rows =
        fieldRows(file,
                  {QStringLiteral("frame.number"), QStringLiteral("ip.reassembled_in"),
                   QStringLiteral("ip.fragment.count"), QStringLiteral("ip.reassembled.length"),
                   QStringLiteral("ip.fragment.overlap.conflict"), QStringLiteral("ipv6.reassembled.in"),
                   QStringLiteral("ipv6.fragment.count"), QStringLiteral("ipv6.reassembled.length"),
                   QStringLiteral("ipv6.fragment.overlap.conflict"), QStringLiteral("ip.flags.mf"),
                   QStringLiteral("ip.frag_offset"), QStringLiteral("ipv6.fraghdr.ident")},
                  {QStringLiteral("-2")});
    ASSERT_FALSE(rows.isEmpty());
    for (const QStringList &f : rows) {
        ASSERT_GE(f.size(), 12);
        const int frame = f[0].toInt();
        const QString in = f[1].isEmpty() ? f[5] : f[1];
        const QString count = f[2].isEmpty() ? f[6] : f[2];
        if (!in.isEmpty()) {
            Datagram &d = theirs[in.toInt()];
            d.firstFrame = d.firstFrame == 0 ? frame : qMin(d.firstFrame, frame);
        } else if (!count.isEmpty()) {
            Datagram &d = theirs[frame];
            d.count = count.toInt();
            d.length = (f[3].isEmpty() ? f[7] : f[3]).toLongLong();
            d.conflict = !f[4].isEmpty() || !f[8].isEmpty();
        } else if (f[9] == QLatin1String("1") || f[10].toInt() > 0 || !f[11].isEmpty()) {
            incompleteFrames += 1;
        }
    }
    ASSERT_EQ(theirs.size(), 5);   // four IPv4 datagrams and one IPv6
    // Their overlaps without a conflict (the same bytes twice) are none here.
    EXPECT_EQ(std::count_if(theirs.begin(), theirs.end(), [](const Datagram &d) { return d.conflict; }), 1);
    int complete = 0, incomplete = 0;
    for (const EthIpFragmentRow &row : r.ipFragments) {
        if (row.status.startsWith(QStringLiteral("Complete")))
            complete += 1;
        else
            incomplete += row.fragments;
    }
    EXPECT_EQ(complete, theirs.size());
    EXPECT_EQ(incomplete, incompleteFrames);
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
        const Datagram &d = it.value();
        SCOPED_TRACE(it.key());
        const auto row = std::find_if(r.ipFragments.begin(), r.ipFragments.end(),
                                      [&](const EthIpFragmentRow &x) { return x.firstRow == d.firstFrame; });
        ASSERT_NE(row, r.ipFragments.end());
        EXPECT_TRUE(row->status.startsWith(QStringLiteral("Complete"))) << row->status.toStdString();
        EXPECT_EQ(row->fragments, d.count);
        EXPECT_EQ(row->totalLength, d.length);
        EXPECT_EQ(row->status.contains(QStringLiteral("[fragments overlap with different data]")), d.conflict);
        EXPECT_EQ(row->lastRow, it.key());
    }
}

TEST(AnalysisOutside, TcpStreamCountsEqualTsharksAnalysis)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("tcp_streams.pcap");
    const EthAnalysisResult r = analyseFile(file);
    struct Counts {
        int retransmissions = 0;
        int lost = 0;
        int segments = 0;
        int rst = 0;
        qint64 bytes = 0;     // distinct payload bytes
        qint64 missing = 0;   // bytes between the first and the last one never seen
    };
    // Where our names differ from tshark's on purpose:
    //   retransmissions (a segment that carries bytes seen before)
    //       = tcp.analysis.retransmission; a gap filled soon after is
    //         tshark's out_of_order and no retransmission here;
    //   outOfOrder of an accounted stream (a segment beyond the next expected
    //       byte, a gap before it) = tcp.analysis.lost_segment;
    //   a SOME/IP stream's gap that never filled (missingBytes > 0)
    //       = tcp.analysis.lost_segment, once per stream.
    // Bytes and missing bytes come from tshark's sequence numbers and
    // lengths: the union of [seq, seq + len) per connection (tcp.stream).
    QMap<QString, Counts> theirs;   // by flow text
    QMap<QString, std::map<qint64, qint64>> ranges;   // flow|stream -> begin -> end
    const QList<QStringList> rows = fieldRows(
        file,
        {QStringLiteral("ip.src"), QStringLiteral("tcp.srcport"), QStringLiteral("ip.dst"),
         QStringLiteral("tcp.dstport"), QStringLiteral("tcp.len"), QStringLiteral("tcp.analysis.retransmission"),
         QStringLiteral("tcp.analysis.out_of_order"), QStringLiteral("tcp.analysis.lost_segment"),
         QStringLiteral("tcp.flags.reset"), QStringLiteral("tcp.stream"), QStringLiteral("tcp.seq")});
    int reorderedFills = 0;
    for (const QStringList &f : rows) {
        ASSERT_GE(f.size(), 11);
        const QString flow = f[0] + QLatin1Char(':') + f[1] + QStringLiteral(" -> ") + f[2] + QLatin1Char(':') + f[3];
        Counts &c = theirs[flow];
        c.segments += f[4].toInt() > 0 ? 1 : 0;
        c.retransmissions += f[5].isEmpty() ? 0 : 1;
        reorderedFills += f[6].isEmpty() ? 0 : 1;
        c.lost += f[7].isEmpty() ? 0 : 1;
        c.rst += (f[8] == QLatin1String("1") || f[8] == QLatin1String("True")) ? 1 : 0;
        if (f[4].toInt() > 0) {
            qint64 &end = ranges[flow + QLatin1Char('|') + f[9]][f[10].toLongLong()];
            end = qMax(end, f[10].toLongLong() + f[4].toLongLong());
        }
    }
    for (auto it = ranges.constBegin(); it != ranges.constEnd(); ++it) {
        Counts &c = theirs[it.key().section(QLatin1Char('|'), 0, 0)];
        qint64 covered = -1, seen = 0;
        const qint64 first = it.value().begin()->first;
        for (const auto &r : it.value()) {
            const qint64 from = qMax(r.first, covered);
            if (r.second > from)
                seen += r.second - from;
            covered = qMax(covered, r.second);
        }
        c.bytes += seen;
        c.missing += covered - first - seen;
    }
    EXPECT_EQ(reorderedFills, 1) << "the fixture reorders one segment";
    // Two rows for the reused 4-tuple (tshark: two tcp.stream numbers), one
    // for every other direction.
    QMap<QString, int> rowsPerFlow;
    QMap<QString, Counts> ours;
    for (const EthStreamRow &s : r.tcpStreams) {
        rowsPerFlow[s.flow] += 1;
        Counts &c = ours[s.flow];
        c.segments += s.segments;
        c.rst += s.rst;
        const bool someIp = s.someIpMessages > 0;
        c.retransmissions += s.retransmissions;
        c.lost += someIp ? (s.missingBytes > 0 ? 1 : 0) : s.outOfOrder;
        c.bytes += s.bytes;
        c.missing += s.missingBytes;
    }
    EXPECT_EQ(ours.keys(), theirs.keys());
    for (auto it = theirs.constBegin(); it != theirs.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const Counts o = ours.value(it.key());
        EXPECT_EQ(o.segments, it.value().segments);
        EXPECT_EQ(o.retransmissions, it.value().retransmissions);
        EXPECT_EQ(o.lost, it.value().lost);
        EXPECT_EQ(o.rst, it.value().rst);
        EXPECT_EQ(o.bytes, it.value().bytes);
        EXPECT_EQ(o.missing, it.value().missing);
    }
    const auto reordered = std::find_if(r.tcpStreams.begin(), r.tcpStreams.end(), [](const EthStreamRow &s) {
        return s.flow == QLatin1String("10.1.0.1:41003 -> 10.1.0.2:8082");
    });
    ASSERT_NE(reordered, r.tcpStreams.end());
    EXPECT_EQ(reordered->status, QStringLiteral("100 byte(s) not seen in order (gaps); 2 out-of-order segment(s)"));
    EXPECT_EQ(rowsPerFlow.value(QStringLiteral("10.1.0.1:41001 -> 10.1.0.2:8081")), 2);
    EXPECT_EQ(rowsPerFlow.value(QStringLiteral("10.1.0.2:8081 -> 10.1.0.1:41001")), 2);
    // The gap of the SOME/IP stream: tshark's sequence number after the
    // lost segment minus the next expected one.
    const QList<QStringList> seq = fieldRows(
        file, {QStringLiteral("tcp.seq"), QStringLiteral("tcp.len"), QStringLiteral("tcp.analysis.lost_segment")},
        {QStringLiteral("-o"), QStringLiteral("tcp.relative_sequence_numbers:FALSE"), QStringLiteral("-Y"),
         QStringLiteral("tcp.dstport == 30501")});
    qint64 gap = 0, next = 0;
    for (const QStringList &f : seq) {
        if (!f.value(2).isEmpty() && gap == 0)
            gap = f[0].toLongLong() - next;
        next = f[0].toLongLong() + f[1].toLongLong();
    }
    const auto someIp = std::find_if(r.tcpStreams.begin(), r.tcpStreams.end(), [](const EthStreamRow &s) {
        return s.flow == QLatin1String("10.1.0.1:41002 -> 10.1.0.2:30501");
    });
    ASSERT_NE(someIp, r.tcpStreams.end());
    EXPECT_GT(gap, 0);
    EXPECT_EQ(someIp->missingBytes, gap);
    EXPECT_TRUE(someIp->status.startsWith(QStringLiteral("%1 byte(s) lost in a gap that never filled").arg(gap)));
}

TEST(AnalysisOutside, SomeIpMessagesCutFromTcpEqualTsharksFollowedBytes)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("tcp_streams.pcap");
    QVector<EthernetReportPacket> packets;
    ASSERT_TRUE(testenv::readPcapReportPackets(file, packets));
    EthAnalysisResult result;
    TcpStreamTracker tracker(&result);
    QList<QByteArray> messages;
    for (const EthernetReportPacket &p : packets) {
        EthPacketDissector d;
        d.dissect(p.destination, p.source, p.etherType, p.payload);
        if (!d.hasTcp || d.tcp.destinationPort != 30501)
            continue;
        EthPacketContext c;
        c.packet = &p;
        c.dissector = &d;
        c.isTcp = true;
        c.sourceEndpoint = formatEndpointText(d.ipv4.sourceText, d.tcp.sourcePort);
        c.destinationEndpoint = formatEndpointText(d.ipv4.destinationText, d.tcp.destinationPort);
        tracker.addSegment(c, messages);
    }
    // tshark follows the stream up to the lost segment; the messages cut
    // before the gap are exactly those bytes.
    const QString follow = tshark(file, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("follow,tcp,raw,10.1.0.1:41002,10.1.0.2:30501")});
    QByteArray followed;
    for (const QString &line : follow.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('=')) || line.contains(QLatin1Char(':')))
            continue;
        followed += QByteArray::fromHex(line.trimmed().toLatin1());
    }
    ASSERT_FALSE(followed.isEmpty());
    QByteArray cut;
    int before = 0;
    while (before < messages.size() && cut.size() < followed.size())
        cut += messages[before++];
    EXPECT_EQ(cut, followed);
    EXPECT_EQ(before, 5);
    // Behind the gap the stream restarts at the next header: every one of
    // the 33 messages held behind it is delivered whole.
    EXPECT_EQ(messages.size(), 5 + 33);
    for (int i = before; i < messages.size(); ++i)
        EXPECT_EQ(messages[i].size(), 28);
}

TEST(AnalysisOutside, AvtpStreamsEqualTsharksSequenceNumbers)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("avtp.pcap");
    const EthAnalysisResult r = analyseFile(file);
    // Per stream ID, tshark's sequence numbers in frame order, judged by
    // their 8-bit distance.
    struct Counts {
        quint32 packets = 0, lost = 0, repeated = 0, reordered = 0;
        int last = -1;
    };
    QMap<QString, Counts> theirs;
    for (const QStringList &f : fieldRows(file, {QStringLiteral("aaf.stream_id"), QStringLiteral("aaf.seqnum"),
                                                 QStringLiteral("cvf.stream_id"), QStringLiteral("cvf.seqnum")})) {
        const QString id = f.value(0).isEmpty() ? f.value(2) : f.value(0);
        const QString seq = f.value(0).isEmpty() ? f.value(3) : f.value(1);
        if (id.isEmpty())
            continue;
        Counts &c = theirs[id.mid(2).toUpper()];
        const int s = seq.toInt();
        c.packets += 1;
        if (c.last >= 0) {
            const int d = (s - c.last + 256) % 256;
            if (d == 0)
                c.repeated += 1;
            else if (d >= 128)
                c.reordered += 1;
            else
                c.lost += quint32(d - 1);
        }
        c.last = s;
    }
    ASSERT_EQ(theirs.size(), 2);
    int checked = 0;
    for (const EthAvtpStreamRow &row : r.avtpStreams) {
        if (!theirs.contains(row.stream))
            continue;
        SCOPED_TRACE(row.stream.toStdString());
        const Counts c = theirs.value(row.stream);
        EXPECT_EQ(row.packets, c.packets);
        EXPECT_EQ(row.lost, c.lost);
        EXPECT_EQ(row.repeated, c.repeated);
        EXPECT_EQ(row.reordered, c.reordered);
        checked += 1;
    }
    EXPECT_EQ(checked, 2);
    // The fixture's audio stream: 3 repeated, 5 after 3, 4 after 5, 10 after 4.
    EXPECT_EQ(theirs.value(QStringLiteral("0200AC5E00010001")).lost, 1u + 5u);
    EXPECT_EQ(r.avtpStreams.size(), 3);   // and the ADP row
}

TEST(AnalysisOutside, IcmpDnsAndDhcpTransactionsEqualTsharksStatistics)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("transactions.pcap");
    const EthAnalysisResult r = analyseFile(file);

    // ICMP and ICMPv6 echo: requests, replies, lost and the latencies (ms).
    for (const char *family : {"icmp", "icmpv6"}) {
        SCOPED_TRACE(family);
        const QString protocol = QByteArray(family) == "icmp" ? QStringLiteral("ICMP Echo") : QStringLiteral("ICMPv6 Echo");
        const QString text = tshark(file, {QStringLiteral("-q"), QStringLiteral("-z"),
                                           QString::fromLatin1(family) + QStringLiteral(",srt")});
        const QStringList counts = lineBelow(text, QStringLiteral("Requests"));
        const QStringList times = lineBelow(text, QStringLiteral("Minimum"));
        ASSERT_GE(counts.size(), 3);
        ASSERT_GE(times.size(), 3);
        int requests = 0, replies = 0, lost = 0;
        double minimum = 1e9, maximum = 0, sum = 0;
        for (const EthTransactionRow &t : r.transactions) {
            if (t.protocol != protocol)
                continue;
            requests += t.requestRow > 0 ? 1 : 0;
            lost += t.status == QLatin1String("No response") ? 1 : 0;
            if (t.requestRow > 0 && t.responseRow > 0) {
                replies += 1;
                const double ms = double(t.responseTime - t.requestTime) / 1e9;
                minimum = qMin(minimum, ms);
                maximum = qMax(maximum, ms);
                sum += ms;
            }
        }
        EXPECT_EQ(requests, counts[0].toInt());
        EXPECT_EQ(replies, counts[1].toInt());
        EXPECT_EQ(lost, counts[2].toInt());
        ASSERT_GT(replies, 0);
        EXPECT_NEAR(minimum, times[0].toDouble(), 0.0005);
        EXPECT_NEAR(maximum, times[1].toDouble(), 0.0005);
        EXPECT_NEAR(sum / replies, times[2].toDouble(), 0.0005);
    }

    // DNS: queries, responses, NXDOMAIN, the unanswered and the latencies.
    const QString dns = tshark(file, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("dns,tree")});
    const int queries = statLine(dns, QStringLiteral("Query ")).value(0).toInt();
    const int responses = statLine(dns, QStringLiteral("Response ")).value(0).toInt();
    const int nxdomain = statLine(dns, QStringLiteral("No such name")).value(0).toInt();
    const QStringList srt = statLine(dns, QStringLiteral("request-response time (msec)"));
    ASSERT_GE(srt.size(), 4);
    int ourQueries = 0, ourResponses = 0, ourNx = 0, unanswered = 0;
    double minimum = 1e9, maximum = 0;
    for (const EthTransactionRow &t : r.transactions) {
        if (t.protocol != QLatin1String("DNS"))
            continue;
        ourQueries += t.requestRow > 0 ? 1 : 0;
        ourResponses += t.responseRow > 0 ? 1 : 0;
        ourNx += t.status.endsWith(QLatin1String("NXDOMAIN")) ? 1 : 0;
        unanswered += t.status == QLatin1String("No response") ? 1 : 0;
        if (t.requestRow > 0 && t.responseRow > 0) {
            const double ms = double(t.responseTime - t.requestTime) / 1e9;
            minimum = qMin(minimum, ms);
            maximum = qMax(maximum, ms);
        }
    }
    EXPECT_EQ(ourQueries, queries);
    EXPECT_EQ(ourResponses, responses);
    EXPECT_EQ(ourNx, nxdomain);
    EXPECT_EQ(unanswered, queries - responses);   // every response of the file has its query
    EXPECT_NEAR(minimum, srt[2].toDouble(), 0.0005);
    EXPECT_NEAR(maximum, srt[3].toDouble(), 0.0005);

    // DHCP: the messages of every chain, by type, against tshark's counts.
    const QString dhcp = tshark(file, {QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("dhcp,stat")});
    QMap<QString, int> ours;
    int chains = 0;
    for (const EthTransactionRow &t : r.transactions) {
        if (t.protocol != QLatin1String("DHCP"))
            continue;
        chains += 1;
        for (const QString &name : t.detail.section(QStringLiteral(": "), 1).split(QStringLiteral(" -> ")))
            ours[name] += 1;
    }
    EXPECT_EQ(chains, 3);
    for (const char *name : {"Discover", "Offer", "Request", "ACK", "NAK"})
        EXPECT_EQ(ours.value(QString::fromLatin1(name)), statLine(dhcp, QString::fromLatin1(name)).value(0).toInt())
            << name;
}

TEST(AnalysisOutside, SomeIpServicesAndDiscoveryEqualTsharksTrees)
{
    if (!haveTshark())
        GTEST_SKIP() << "tshark is needed";
    const QString file = fixture("someip.pcap");
    const EthAnalysisResult r = analyseFile(file);
    const QStringList decode{QStringLiteral("-q"), QStringLiteral("-d"), QStringLiteral("udp.port==30501,someip"),
                             QStringLiteral("-d"), QStringLiteral("udp.port==30490,someip"), QStringLiteral("-z")};
    // Messages by method and kind, summed over the senders.
    const QString messages = tshark(file, decode + QStringList{QStringLiteral("someip_messages,tree")});
    QMap<QString, int> theirs;   // "0x0001 Request" -> count
    bool sources = false;
    const QRegularExpression methodLine(QStringLiteral("^\\s+Method (0x[0-9A-Fa-f]{4}) (.+?)\\s{2,}(\\d+)"));
    for (const QString &line : messages.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Source Addresses")))
            sources = true;
        else if (line.startsWith(QLatin1String("Destination Addresses")))
            sources = false;
        const QRegularExpressionMatch m = methodLine.match(line);
        if (sources && m.hasMatch())
            theirs[m.captured(1).toUpper().replace(QLatin1String("0X"), QLatin1String("0x")) + QLatin1Char(' ') +
                   m.captured(2)] += m.captured(3).toInt();
    }
    // The SD messages (method 0x8100) are counted by the discovery below.
    const int sdMessages = theirs.take(QStringLiteral("0x8100 Notification"));
    EXPECT_EQ(r.someIpSdMessageCount, sdMessages);
    ASSERT_FALSE(theirs.isEmpty());
    QMap<QString, int> ours;
    for (const EthSomeIpServiceRow &s : r.someIpServices) {
        ASSERT_EQ(s.serviceId, 0x1234);
        const QString method = QStringLiteral("0x%1 ").arg(s.methodId, 4, 16, QLatin1Char('0')).toUpper()
                                   .replace(QLatin1String("0X"), QLatin1String("0x"));
        const auto put = [&](const char *kind, int count) {
            if (count)
                ours[method + QLatin1String(kind)] += count;
        };
        put("Request", s.requests);
        put("Request no response", s.fireAndForget);
        put("Response", s.responses + s.orphans);
        put("Error", s.errors);
        put("Notification", s.notifications);
    }
    EXPECT_EQ(ours, theirs);

    // Service discovery: the entries by kind and the subscription's answer.
    const QString entries = tshark(file, decode + QStringList{QStringLiteral("someipsd_entries,tree")});
    const int offers = statLine(entries, QStringLiteral("Offer Service  ")).value(0).toInt();
    const int subscribes = statLine(entries, QStringLiteral("Subscribe Eventgroup  ")).value(0).toInt();
    const int acks = statLine(entries, QStringLiteral("Subscribe Eventgroup Ack  ")).value(0).toInt();
    int ourOffers = 0;
    for (const EthSessionRow &row : r.sdServices)
        ourOffers += row.kind == QLatin1String("Offer") ? row.entries : 0;
    EXPECT_EQ(ourOffers, offers);
    EXPECT_EQ(r.sdSubscriptions.size(), subscribes);
    ASSERT_EQ(acks, 1);
    EXPECT_EQ(r.sdSubscriptions.value(0).state, QStringLiteral("Acknowledged"));
    int sdFrames = 0;
    for (const QStringList &f : fieldRows(file, {QStringLiteral("someipsd.flags")}, decode.mid(1, 4)))
        sdFrames += f.value(0).isEmpty() ? 0 : 1;
    EXPECT_EQ(r.someIpSdMessageCount, sdFrames);
    // And the TP request reassembled as tshark reassembles it.
    ASSERT_EQ(r.someIpTpRows.size(), 1);
    EXPECT_EQ(r.someIpTpRows[0].status, QStringLiteral("Complete"));
    EXPECT_EQ(r.someIpTpRows[0].totalLength, 3284);
}
