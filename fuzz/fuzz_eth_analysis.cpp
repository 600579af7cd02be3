// The Ethernet report's analysis over captured frames: IP fragment and TCP
// stream reassembly driven frame by frame (as the analysis driver drives
// them), then the whole analysis job on the same frames.
// Input: frames, each
//   u16 time step in microseconds, u16 EtherType, u16 length (cut to what is
//   left), then that many bytes after the type field.
// Properties: a fragment set never stores more than a datagram's 262,144
// bytes; a TCP stream never holds more than its bounds (held segments, one
// message of at most 1 MiB, the resync window) plus one segment; every
// complete fragment row received its whole length; every stream row has a
// status.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/EthIpFragmentTracker.h"
#include "ethernet/report/EthReportFormat.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/EthTcpStreamTracker.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    QVector<EthernetReportPacket> frames;
    qint64 time = 0;
    int largest = 0;
    while (in.left() >= 6 && frames.size() < 4096) {
        EthernetReportPacket p;
        time += qint64(in.u16()) * 1000000;
        p.etherType = in.u16();
        p.payload = in.take(in.u16());
        p.destination = QStringLiteral("02-00-AC-5E-00-02");
        p.source = QStringLiteral("02-00-AC-5E-00-01");
        p.time = time;
        p.row = frames.size() + 1;
        largest = qMax(largest, p.payload.size());
        frames.append(p);
    }

    EthAnalysisResult result;
    IpFragmentTracker fragments(&result);
    TcpStreamTracker streams(&result);
    EthPacketDissector d;
    EthernetReportPacket working;
    IpFragmentInfo info;
    QList<QByteArray> messages;
    const qint64 streamBound = qint64(kTcpHeldByteLimit) + qint64(kSomeIpMessageLimit) + 8 + 4096 + 2 * largest;
    for (const EthernetReportPacket &frame : frames) {
        const auto answer = fragments.reassemble(frame, working, info);
        FUZZ_CHECK(fragments.largestSetBytes() <= qint64(kIpDatagramLimit));
        if (answer == IpFragmentTracker::Kept)
            continue;
        d.dissect(working.destination, working.source, working.etherType, working.payload);
        if (!d.hasTcp || !(d.hasIpv4 || d.hasIpv6))
            continue;
        EthPacketContext c;
        c.packet = &working;
        c.dissector = &d;
        c.isTcp = true;
        c.sourceEndpoint = formatEndpointText(d.hasIpv4 ? d.ipv4.sourceText : d.ipv6.sourceText, d.tcp.sourcePort);
        c.destinationEndpoint =
            formatEndpointText(d.hasIpv4 ? d.ipv4.destinationText : d.ipv6.destinationText, d.tcp.destinationPort);
        messages.clear();
        streams.addSegment(c, messages);
        FUZZ_CHECK(streams.largestStreamBytes() <= streamBound);
        for (const QByteArray &m : messages)
            FUZZ_CHECK(m.size() >= 16 && quint32(m.size()) <= kSomeIpMessageLimit + 8);
    }
    fragments.finish();
    streams.finish();

    EthRptAnalysisJob job;
    job.packets = frames;
    EthAnalysisResult r;
    job.analyze(nullptr, r, nullptr);
    FUZZ_CHECK(r.packetCount == frames.size());
    for (const EthIpFragmentRow &row : r.ipFragments) {
        FUZZ_CHECK(row.fragments >= 1 && row.bytesReceived <= qint64(kIpDatagramLimit));
        if (row.status.startsWith(QLatin1String("Complete")))
            FUZZ_CHECK(row.totalLength >= 0 && row.bytesReceived >= row.totalLength);
    }
    for (const EthStreamRow &row : r.tcpStreams)
        FUZZ_CHECK(!row.status.isEmpty() && row.missingBytes >= 0);
    return 0;
}
