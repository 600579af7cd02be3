// A packet capture file the way one enters the program: the demonstration
// instrument replays a PCAP named in its settings on the 10BASE-T1S link,
// and its frames go through dissection, the packet detail, the display
// filter and the Ethernet report's analysis. Input: u8 picks a display
// filter expression, the rest is the file. The reader keeps every frame
// within its record and at least 60 bytes long; each frame's detail is one
// table; the lean dissection of the filter gives the values of the full
// one; the expression's verdict does not change when asked twice; the
// analysis counts every frame.

#include "core/base/ModuleRegistry.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthPacketHtml.h"
#include "ethernet/filter/DisplayFilter.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "fuzz/FuzzSupport.h"
#include "sim/pa/T1SWordSource.h"

#include <vector>

namespace {

// Expressions over the grammar: fields of every kind, comparisons, sets of
// operators, prefixes, parentheses and negation.
const char *const kExpressions[] = {
    "",
    "ip",
    "arp or ipv6",
    "udp.port == 30490",
    "not (tcp.flags == 0x02) and tcp",
    "eth.dst == ff:ff:ff:ff:ff:ff",
    "ip.addr == 192.168.0.0/16 and not icmp",
    "ipv6.src == fe80::/10 || vlan.id == 5",
    "someip.serviceid == 0x1234 or someipsd",
    "udp.length > 100 && ip.ttl < 64",
    "eth.type == 0x22f0 || avtp",
    "doip or rcp",
    "tcp.len >= 1 and !(tcp.port == 80)",
};
constexpr int kExpressionCount = int(sizeof kExpressions / sizeof kExpressions[0]);

QString macText(const uint8_t *p)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p), 6).toHex('-').toUpper());
}

quint64 macValue(const uint8_t *p)
{
    quint64 v = 0;
    for (int i = 0; i < 6; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (registerAllModules(), true);
    (void)registered;
    static EthPacketDissector full;
    static EthPacketDissector lean;
    lean.setLean(true);

    FuzzInput in(data, size);
    const char *expression = kExpressions[in.u8() % kExpressionCount];
    DisplayFilter filter;
    QString error;
    const bool filtering = filter.compile(QString::fromLatin1(expression), error);
    FUZZ_CHECK(filtering || !*expression);

    std::vector<simpa::T1SPcapRecord> records;
    (void)simpa::parseT1SPcap(in.here(), in.left(), records);
    QVector<EthernetReportPacket> packets;
    for (const simpa::T1SPcapRecord &r : records) {
        if (packets.size() >= 512)
            break;
        FUZZ_CHECK(r.bytes.size() >= 60 && r.bytes.size() <= 262144);
        const uint8_t *f = r.bytes.data();
        DisplayFilterPacket packet;
        packet.dstMac = macValue(f);
        packet.srcMac = macValue(f + 6);
        packet.typeOrLength = quint16(f[12] << 8 | f[13]);
        packet.payload = QByteArray(reinterpret_cast<const char *>(f + 14), int(r.bytes.size() - 14));
        EthernetReportPacket p;
        p.destination = macText(f);
        p.source = macText(f + 6);
        p.etherType = packet.typeOrLength;
        p.payload = packet.payload;
        // (The instrument plays the file's frames in order, never earlier than the one before.)
        p.time = qMax(packets.isEmpty() ? 0 : packets.last().time, qint64(qMin<quint64>(r.timeUs, 1ull << 40)) * 1000000);
        p.row = packets.size() + 1;

        full.dissect(p.destination, p.source, p.etherType, p.payload);
        const QString html = EthPacketHtml(full);
        FUZZ_CHECK(html.startsWith(QLatin1String("<table ")) && html.endsWith(QLatin1String("</table>")));
        DisplayFilterValues a, b;
        DisplayFilter::extractFields(packet, a, full);
        DisplayFilter::extractFields(packet, b, lean);
        FUZZ_CHECK(a == b);
        if (filtering)
            FUZZ_CHECK(filter.matches(packet) == filter.matches(packet));
        packets.append(p);
    }

    EthRptAnalysisJob job;
    job.packets = packets;
    EthAnalysisResult result;
    job.analyze(nullptr, result, nullptr);
    FUZZ_CHECK(result.packetCount == packets.size());
    return 0;
}
