#include "ethernet/report/EthTrafficTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

namespace {

const QString kEthernet = QStringLiteral("Ethernet");
const QString kIpv4 = QStringLiteral("IPv4");
const QString kIpv6 = QStringLiteral("IPv6");
const QString kTcp = QStringLiteral("TCP");
const QString kUdp = QStringLiteral("UDP");
const QString kVlan = QStringLiteral("VLAN");
const QString kFragments = QStringLiteral("IP Fragments");
const QString kReassembled = QStringLiteral("Reassembled");
const QString kData = QStringLiteral("Data");
const QString kSomeIp = QStringLiteral("SOME/IP");

QString hex2(quint8 v)
{
    return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString hex4(quint16 v)
{
    return QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

QStringList protocolHierarchyPath(const EthPacketDissector &d)
{
    QStringList path;
    path.reserve(6);
    path.append(kEthernet);
    quint16 type = d.etherType;
    if (d.hasVlan) {
        path.append(kVlan);
        type = d.vlan.innerEtherType;
    }
    if (d.hasLlc) {
        path.append(QStringLiteral("IEEE 802.3 / LLC"));
        const QString sap = llcSapName(d.llc.dsap);
        path.append(sap.isEmpty() ? QStringLiteral("DSAP 0x") + hex2(d.llc.dsap) : sap);
        return path;
    }
    if (type > 1500) {
        if (d.hasIpv4 || d.hasIpv6) {
            path.append(d.hasIpv4 ? kIpv4 : kIpv6);
        } else {
            const QString name = etherTypeName(type);
            path.append(name.isEmpty() ? QStringLiteral("EtherType 0x") + hex4(type) : name);
            if (d.hasAvtp && !d.avtp.subtypeName.isEmpty())
                path.append(d.avtp.subtypeName);
            if (d.hasRcpMessage())
                path.append(QStringLiteral("RCP"));
            return path;
        }
    } else {
        path.append(QStringLiteral("IEEE 802.3 (Length)"));
        return path;
    }
    if (d.hasUdp) {
        path.append(kUdp);
    } else if (d.hasTcp) {
        path.append(kTcp);
    } else {
        path.append(ipProtocolName(d.hasIpv4 ? d.ipv4.protocol : d.ipv6.upperProtocol));
        return path;
    }
    const QString label = protocolNameByPortOrType(d);
    if (!label.isEmpty())
        path.append(label);
    else if (d.transportPayloadLength > 0)
        path.append(kData);
    else
        path.append(d.hasTcp ? QStringLiteral("(no payload)") : QStringLiteral("(empty)"));
    return path;
}

QString protocolNameByPortOrType(const EthPacketDissector &d)
{
    if (d.hasSomeIp)
        return d.someIp.isSd ? QStringLiteral("SOME/IP-SD") : kSomeIp;
    if (d.hasDoip)
        return QStringLiteral("DoIP");
    for (const EthDetailSection &s : d.sections) {
        if (s.title == QLatin1String("ICMP") || s.title == QLatin1String("ICMPv6") || s.title == QLatin1String("IGMP"))
            continue;
        if (s.title.startsWith(QLatin1String("EtherCAT")))
            return QStringLiteral("EtherCAT");
        return s.title;
    }
    if (!d.hasUdp && !d.hasTcp)
        return QString();
    const bool tcp = d.hasTcp;
    const quint16 sport = tcp ? d.tcp.sourcePort : d.udp.sourcePort;
    const quint16 dport = tcp ? d.tcp.destinationPort : d.udp.destinationPort;
    const QString name = portApplicationName(tcp, dport);
    return name.isEmpty() ? portApplicationName(tcp, sport) : name;
}

void EthTrafficTracker::countPacket(const EthPacketContext &context, bool someIpStream)
{
    countPacket(context, someIpStream, protocolHierarchyPath(*context.dissector));
}

void EthTrafficTracker::countPacket(const EthPacketContext &c, bool someIpStream, QStringList path)
{
    if (someIpStream && path.last() == kData)
        path.last() = kSomeIp;
    const QString leaf = path.last();
    int first = 0;
    if (c.reassembled) {
        for (int i = 0; i < path.size(); ++i) {
            if (path.at(i) == kIpv4 || path.at(i) == kIpv6) {
                path.insert(i + 1, kFragments);
                path.insert(i + 2, kReassembled);
                first = i + 2;
                break;
            }
        }
    }
    const qint64 bytes = c.length;
    const int row = c.packet->row;
    const quint64 time = quint64(c.packet->time);
    addPath(path, bytes, row, first);
    if (!c.reassembled)
        addAddressPair(kEthernet, c.packet->source, c.packet->destination, leaf, bytes, row, time);
    if (c.hasIp) {
        if (!c.reassembled)
            addAddressPair(c.dissector->hasIpv4 ? kIpv4 : kIpv6, c.sourceIp, c.destinationIp, leaf, bytes, row, time);
        if (c.isUdp || c.isTcp)
            addAddressPair(c.isTcp ? kTcp : kUdp, c.sourceEndpoint, c.destinationEndpoint, leaf, bytes, row, time);
    }
}

void EthTrafficTracker::countFragment(const EthernetReportPacket &packet, bool ipv6, const QString &sourceIp,
                                      const QString &destinationIp, quint32 frameLength)
{
    QStringList path{kEthernet};
    if (ethIsVlanTag(packet.etherType))
        path.append(kVlan);
    path.append(ipv6 ? kIpv6 : kIpv4);
    path.append(kFragments);
    const int row = packet.row;
    const quint64 time = quint64(packet.time);
    addPath(path, frameLength, row, 0);
    addAddressPair(kEthernet, packet.source, packet.destination, kFragments, frameLength, row, time);
    addAddressPair(ipv6 ? kIpv6 : kIpv4, sourceIp, destinationIp, kFragments, frameLength, row, time);
}

void EthTrafficTracker::addPath(const QStringList &path, qint64 bytes, int row, int firstLevel)
{
    QString key = path.join(kEthPathSeparator);
    key += QChar(0x1E);
    key += QString::number(firstLevel);
    auto it = m_pathNodes.find(key);
    if (it == m_pathNodes.end()) {
        QVector<EthProtocolNode *> nodes;
        QString nodeKey;
        for (int p = 0; p < path.size(); ++p) {
            if (p)
                nodeKey += kEthPathSeparator;
            nodeKey += path.at(p);
            if (p >= firstLevel)
                nodes.append(&m_result->protocolTree[nodeKey]);
        }
        it = m_pathNodes.insert(key, nodes);
    }
    for (EthProtocolNode *n : it.value()) {
        n->packets += 1;
        n->bytes += bytes;
        if (n->firstRow == 0)
            n->firstRow = row;
        n->lastRow = row;
    }
}

void EthTrafficTracker::addAddressPair(const QString &type, const QString &source, const QString &destination,
                                       const QString &label, qint64 bytes, int row, quint64 time)
{
    const bool sourceIsA = !(destination < source);
    const QString &a = sourceIsA ? source : destination;
    const QString &b = sourceIsA ? destination : source;
    QString key;
    key.reserve(type.size() + a.size() + b.size() + 2);
    key += type;
    key += QLatin1Char('|');
    key += a;
    key += QLatin1Char('|');
    key += b;
    auto it = m_pairIndex.find(key);
    if (it == m_pairIndex.end()) {
        EthAddressPairRow r;
        r.type = type;
        r.addressA = a;
        r.addressB = b;
        r.firstRow = quint32(row);
        r.firstTime = time;
        m_result->addressPairs.append(r);
        it = m_pairIndex.insert(key, m_result->addressPairs.size() - 1);
    }
    EthAddressPairRow &r = m_result->addressPairs[it.value()];
    r.lastRow = quint32(row);
    r.lastTime = time;
    if (sourceIsA) {
        r.packetsAtoB += 1;
        r.bytesAtoB += quint64(bytes);
    } else {
        r.packetsBtoA += 1;
        r.bytesBtoA += quint64(bytes);
    }
    if (!label.isEmpty() && r.protocols.size() < 16 && !r.protocols.contains(label))
        r.protocols.append(label);
    addEndpoint(type, source, true, bytes, row);
    addEndpoint(type, destination, false, bytes, row);
}

void EthTrafficTracker::addEndpoint(const QString &type, const QString &address, bool sent, qint64 bytes, int row)
{
    QString key;
    key.reserve(type.size() + address.size() + 1);
    key += type;
    key += QLatin1Char('|');
    key += address;
    auto it = m_endpointIndex.find(key);
    if (it == m_endpointIndex.end()) {
        EthEndpointRow r;
        r.type = type;
        r.address = address;
        r.firstRow = quint32(row);
        m_result->endpoints.append(r);
        it = m_endpointIndex.insert(key, m_result->endpoints.size() - 1);
    }
    EthEndpointRow &r = m_result->endpoints[it.value()];
    if (sent) {
        r.txPackets += 1;
        r.txBytes += quint64(bytes);
    } else {
        r.rxPackets += 1;
        r.rxBytes += quint64(bytes);
    }
}
