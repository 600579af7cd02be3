#include "ethernet/report/EthPacketInfo.h"

#include "ethernet/dissect/EthTexts.h"
#include "ethernet/report/EthReportFormat.h"

namespace {

const QChar kArrow(0x2192);

inline int byteAt(const QByteArray &b, int i)
{
    return quint8(b.at(i));
}

// The type after one VLAN tag, and where the network header starts.
quint16 effectiveEtherType(const EthernetReportPacket &p, int &headerOffset)
{
    const EthInnerType inner = ethSkipVlanTag(p.etherType, p.payload);
    headerOffset = inner.offset;
    return inner.type;
}

QString ipv4Text(const QByteArray &b, int o)
{
    return ipv4AddressText(reinterpret_cast<const uchar *>(b.constData()) + o);
}

QString pathLabelText(const QString &label)
{
    QString s = label.toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    s.remove(QLatin1Char('/'));
    s.remove(QLatin1Char('('));
    s.remove(QLatin1Char(')'));
    return s;
}

// The innermost payload of the dissection when it lies inside the bytes.
bool innermostPayload(const EthPacketDissector &d, const QByteArray &payload, int &offset, int &length)
{
    offset = d.transportPayloadOffset;
    length = d.transportPayloadLength;
    if (offset < 0 || length < 1 || qint64(offset) + length > payload.size()) {
        offset = -1;
        length = 0;
        return false;
    }
    return true;
}

QString arpInfo(const QByteArray &b, int h)
{
    if (b.size() - h < 28 || ethRead16(b, h + 2) != 0x0800)
        return QString();
    const quint16 opcode = ethRead16(b, h + 6);
    const QString sender = ipv4Text(b, h + 14);
    const QString target = ipv4Text(b, h + 24);
    if (opcode == 1) {
        if (sender == target)
            return QStringLiteral("ARP Announcement for ") + sender;
        return QStringLiteral("Who has %1? Tell %2").arg(target, sender);
    }
    if (opcode == 2) {
        QStringList mac;
        for (int i = 0; i < 6; ++i)
            mac.append(QString::number(byteAt(b, h + 8 + i), 16).rightJustified(2, QLatin1Char('0')));
        return QStringLiteral("%1 is at %2").arg(sender, mac.join(QLatin1Char(':')));
    }
    return QStringLiteral("ARP opcode %1").arg(opcode);
}

QString igmpInfo(const QByteArray &b, int t)
{
    const int type = byteAt(b, t);
    switch (type) {
    case 0x11:
        return QStringLiteral("Membership Query");
    case 0x12:
    case 0x16:
        return QStringLiteral("Membership Report group ") + ipv4Text(b, t + 4);
    case 0x17:
        return QStringLiteral("Leave Group ") + ipv4Text(b, t + 4);
    case 0x22:
        return QStringLiteral("Membership Report (v3), %1 group record(s)").arg(ethRead16(b, t + 6));
    default:
        return QStringLiteral("IGMP type %1").arg(hexText(quint64(type), 2));
    }
}

QString acfInfo(const EthPacketDissector &d, quint8 &colorClass)
{
    QStringList parts;
    bool errorResponse = false;
    for (int i = 0; i < d.rcpMessages.size(); ++i) {
        const RcpMessage &m = d.rcpMessages.at(i);
        if (m.isRcp && m.rsp && m.err)
            errorResponse = true;
        if (i < 8)
            parts.append(m.isRcp ? m.summary() : QStringLiteral("ACF ") + acfMessageTypeName(m.acfType));
    }
    if (d.rcpMessages.size() > 8)
        parts.append(QStringLiteral("... (%1 messages)").arg(d.rcpMessages.size()));
    if (errorResponse)
        colorClass = 11;
    return parts.join(QStringLiteral(", "));
}

bool portIs(const EthPacketContext &c, quint16 port)
{
    return c.sourcePort == port || c.destinationPort == port;
}

QString someIpList(const QList<SomeIpMessage> &messages)
{
    QStringList parts;
    parts.reserve(messages.size());
    for (const SomeIpMessage &m : messages)
        parts.append(EthPacketInfo::someIpInfo(m));
    return parts.join(QStringLiteral(", "));
}

QString tcpInfo(const EthPacketContext &c, const QStringList &path, const QList<SomeIpMessage> &messages,
                bool someIpOverTcp, bool valid, int offset, int length, quint8 &colorClass)
{
    const EthPacketDissector &d = *c.dissector;
    const quint16 f = d.tcp.flags;
    if (f & 0x04)
        colorClass = 8;
    else if (f & 0x03)
        colorClass = 7;
    else if (portIs(c, 80) || portIs(c, 8080))
        colorClass = 6;
    else
        colorClass = 9;
    const QString segment = QStringLiteral("%1 %2 %3 [%4] Seq=%5 Ack=%6 Win=%7 Len=%8")
                                .arg(c.sourcePort)
                                .arg(kArrow)
                                .arg(c.destinationPort)
                                .arg(tcpFlagsText(f))
                                .arg(d.tcp.sequence)
                                .arg(d.tcp.acknowledgement)
                                .arg(d.tcp.window)
                                .arg(valid ? length : 0);
    if (!messages.isEmpty())
        return someIpList(messages);
    if (someIpOverTcp)
        return valid ? QStringLiteral("[TCP segment of a reassembled PDU] ") + segment : segment;
    const QString &last = path.last();
    if (valid && (last == QLatin1String("HTTP") || last == QLatin1String("RTSP") || last == QLatin1String("SIP"))) {
        const QString line = firstPayloadLine(c.packet->payload, offset, length);
        return line.isEmpty() ? segment : line;
    }
    return segment;
}

QString udpInfo(const EthPacketContext &c, const QStringList &path, const QList<SomeIpMessage> &messages, bool valid,
                int offset, int length, quint8 &colorClass)
{
    const EthPacketDissector &d = *c.dissector;
    colorClass = 10;
    const QString datagram =
        QStringLiteral("%1 %2 %3 Len=%4").arg(c.sourcePort).arg(kArrow).arg(c.destinationPort).arg(valid ? length : 0);
    if (!messages.isEmpty())
        return someIpList(messages);
    if (d.hasDoip)
        return d.doip.payloadTypeName.isEmpty() ? QStringLiteral("DoIP %1").arg(hexText(d.doip.payloadType, 4))
                                                : d.doip.payloadTypeName;
    if (!valid)
        return datagram;
    const QByteArray &b = c.packet->payload;
    if (portIs(c, 53) || portIs(c, 5353) || portIs(c, 5355))
        return EthPacketInfo::dnsInfo(b, offset, length);
    if (portIs(c, 67) || portIs(c, 68))
        return EthPacketInfo::dhcpInfo(b, offset, length);
    if (path.last() == QLatin1String("SIP")) {
        const QString line = firstPayloadLine(b, offset, length);
        if (!line.isEmpty()) {
            if (line.startsWith(QLatin1String("SIP/")))
                return QStringLiteral("Status: ") + line.mid(8);
            return QStringLiteral("Request: ") + line;
        }
    }
    return datagram;
}

const char *ptpMessageName(int type)
{
    switch (type) {
    case 0: return "Sync Message";
    case 1: return "Delay_Req Message";
    case 2: return "Path Delay_Req Message";
    case 3: return "Path Delay_Resp Message";
    case 8: return "Follow_Up Message";
    case 9: return "Delay_Resp Message";
    case 10: return "Path Delay_Resp_Follow_Up Message";
    case 11: return "Announce Message";
    case 12: return "Signaling Message";
    case 13: return "Management Message";
    default: return "Reserved";
    }
}

QString nonTransportProtocol(const QString &p, const EthPacketDissector &d, const QByteArray &b, int h, quint16 type)
{
    const int n = b.size();
    if (p == QLatin1String("IGMP") && d.hasIpv4) {
        const int g = h + 4 * d.ipv4.headerLength;
        if (n < g + 2)
            return p;
        const int igmpType = byteAt(b, g);
        const int igmpLength = int(d.ipv4.totalLength) - 4 * d.ipv4.headerLength;
        switch (igmpType) {
        case 0x11:
            if (igmpLength < 12)
                return byteAt(b, g + 1) != 0 ? QStringLiteral("IGMPv2") : QStringLiteral("IGMPv1");
            return QStringLiteral("IGMPv3");
        case 0x12: return QStringLiteral("IGMPv1");
        case 0x16:
        case 0x17: return QStringLiteral("IGMPv2");
        case 0x22: return QStringLiteral("IGMPv3");
        default: return p;
        }
    }
    if (type == 0x88A4)
        return QStringLiteral("ECAT");
    if (type == 0x88F7 && n >= h + 2)
        return QStringLiteral("PTPv%1").arg(byteAt(b, h + 1) & 0x0F);
    if (type == 0x8892 && n >= h + 2) {
        const quint16 id = ethRead16(b, h);
        if (id >= 0xFEFC)
            return QStringLiteral("PN-DCP");
        if (id == 0xFC01 || id == 0xFE01)
            return QStringLiteral("PNIO-AL");
        if ((id >= 0x0100 && id <= 0xFEFF) || id >= 0xFF90)
            return QStringLiteral("PNIO");
        return QStringLiteral("PN-PTCP");
    }
    if (d.hasRcpMessage())
        return QStringLiteral("RCP");
    if (d.hasAvtp) {
        const quint8 s = d.avtp.subtype;
        if (s == 0xFA || s == 0xFB || s == 0xFC)
            return QStringLiteral("IEEE1722-1");
        if (s == 0xFE)
            return QStringLiteral("MAAP");
        return QStringLiteral("IEEE1722");
    }
    switch (type) {
    case 0x888E: return QStringLiteral("EAPOL");
    case 0x0842: return QStringLiteral("WOL");
    case 0x88AB: return QStringLiteral("EPL");
    case 0x8809:
        if (n > h && byteAt(b, h) == 1)
            return QStringLiteral("LACP");
        break;
    default:
        break;
    }
    return p;
}

QString transportProtocol(const QString &p, const QString &t, const EthPacketDissector &d, const QByteArray &all,
                          bool hasSomeIpMessages)
{
    int offset = 0, length = 0;
    if (!innermostPayload(d, all, offset, length))
        return t;
    const QByteArray b = QByteArray::fromRawData(all.constData() + offset, length);
    if (p == QLatin1String("SOME/IP") && d.hasTcp && !hasSomeIpMessages)
        return t;
    const bool sipOverTcp = p == QLatin1String("SIP") && d.hasTcp;
    if (p == QLatin1String("HTTP") || p == QLatin1String("RTSP") || sipOverTcp) {
        if (!firstPayloadLine(all, offset, length).contains(p + QLatin1Char('/')))
            return t;
    }
    if (p == QLatin1String("SIP") || p == QLatin1String("SIP/SDP")) {
        const int end = b.indexOf("\r\n\r\n");
        if (end < 0)
            return QStringLiteral("SIP");
        return b.left(end).toLower().contains("application/sdp") ? QStringLiteral("SIP/SDP") : QStringLiteral("SIP");
    }
    if (p == QLatin1String("HTTPS")) {
        if (b.size() >= 5 && byteAt(b, 0) >= 20 && byteAt(b, 0) <= 23) {
            QString label;
            if (b.size() >= 11 && byteAt(b, 0) == 22 && (byteAt(b, 5) == 1 || byteAt(b, 5) == 2))
                label = tlsVersionLabel(quint8(byteAt(b, 9)), quint8(byteAt(b, 10)));
            else
                label = tlsVersionLabel(quint8(byteAt(b, 1)), quint8(byteAt(b, 2)));
            return label.isEmpty() ? t : label;
        }
        return t;
    }
    if (p == QLatin1String("RTP") || p == QLatin1String("RTCP"))
        return t;
    if (p == QLatin1String("NBDS"))
        return b.contains("\\MAILSLOT\\BROWSE") ? QStringLiteral("BROWSER") : p;
    if (p == QLatin1String("DB-LSP-DISC"))
        return b.startsWith('{') ? QStringLiteral("DB-LSP-DISC/JSON") : p;
    if (p == QLatin1String("WS-Discovery"))
        return b.startsWith('<') ? QStringLiteral("UDP/XML") : t;
    if (p == QLatin1String("PTP") && b.size() >= 2)
        return QStringLiteral("PTPv%1").arg(byteAt(b, 1) & 0x0F);
    if (p == QLatin1String("EtherCAT"))
        return QStringLiteral("ECAT");
    return p;
}

} // namespace

namespace EthPacketInfo {

void etherTypeLabel(const EthernetReportPacket &frame, quint32 length, EthPacketSummary &s)
{
    s.row = quint32(frame.row);
    s.timePs = quint64(frame.time);
    s.length = length;
    s.source = frame.source;
    s.destination = frame.destination;
    int h = 0;
    const quint16 type = effectiveEtherType(frame, h);
    const QString name = etherTypeName(type);
    s.protocol = name.isEmpty() ? hexText(type, 4) : name;
    const QString description = etherTypeDescription(type);
    s.info = description.isEmpty() ? QStringLiteral("EtherType ") + hexText(type, 4) : description;
    s.protocolPath = QStringLiteral("eth");
    s.colorClass = isBroadcastMac(frame.destination) ? 1 : 0;
}

void fragmentInfo(const IpFragmentInfo &f, EthPacketSummary &s)
{
    s.source = f.source;
    s.destination = f.destination;
    s.protocol = f.ipv6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
    s.info = QStringLiteral("Fragmented IP protocol (proto=%1 %2, off=%3, ID=%4)")
                 .arg(ipProtocolName(f.protocol))
                 .arg(f.protocol)
                 .arg(f.offsetBytes)
                 .arg(hexText(f.identification, f.ipv6 ? 8 : 4));
    s.protocolPath = f.ipv6 ? QStringLiteral("eth:ipv6:fragment") : QStringLiteral("eth:ipv4:fragment");
}

void infoText(const EthPacketContext &c, const QStringList &path, const QList<SomeIpMessage> &messages,
              bool someIpOverTcp, int fragmentCount, EthPacketSummary &s)
{
    const EthPacketDissector &d = *c.dissector;
    const EthernetReportPacket &frame = *c.packet;
    const QByteArray &b = frame.payload;

    QStringList texts;
    texts.reserve(path.size());
    for (const QString &label : path)
        texts.append(pathLabelText(label));
    s.protocolPath = texts.join(QLatin1Char(':'));

    if (c.hasIp) {
        s.source = c.sourceIp;
        s.destination = c.destinationIp;
    }

    int h = 0;
    const quint16 type = effectiveEtherType(frame, h);
    QString p = path.isEmpty() ? QString() : path.last();
    // A path that ends in an EtherType without a name keeps the base fill's
    // short form ("0x88b6", not "EtherType 0x88B6") as its protocol.
    if (!c.hasIp && p == QStringLiteral("EtherType 0x") + QString::number(type, 16).toUpper().rightJustified(4, QLatin1Char('0')))
        p = s.protocol;
    if (path.size() >= 2 && (p == QLatin1String("Data") || p.startsWith(QLatin1Char('('))))
        p = path.at(path.size() - 2);
    if (someIpOverTcp && p == QLatin1String("TCP"))
        p = QStringLiteral("SOME/IP");
    if (d.hasAvtp)
        p = QStringLiteral("AVTP");

    QString info;
    if (type == 0x0806 || type == 0x8035) {
        p = type == 0x0806 ? QStringLiteral("ARP") : QStringLiteral("RARP");
        s.colorClass = 2;
        info = arpInfo(b, h);
    } else if (!c.hasIp && d.hasAvtp && !d.rcpMessages.isEmpty()) {
        info = acfInfo(d, s.colorClass);
    } else if (!c.hasIp && d.hasAvtp) {
        info = d.avtp.subtypeName;
        if (d.avtp.streamValid && !d.avtp.controlFormat)
            info += QStringLiteral(", stream %1, seq %2")
                        .arg(QString::number(d.avtp.streamId, 16).toUpper().rightJustified(16, QLatin1Char('0')))
                        .arg(d.avtp.sequence);
    } else if (!c.hasIp && type == 0x88F7) {
        p = QStringLiteral("PTP");
        info = ptpInfo(b, h);
    } else if (!c.hasIp && d.hasLlc) {
        p = QStringLiteral("LLC");
        const QString sap = llcSapName(d.llc.dsap);
        info = QStringLiteral("DSAP %1 SSAP %2").arg(sap.isEmpty() ? hexByteText(d.llc.dsap) : sap,
                                                      hexByteText(d.llc.ssap));
    } else if (c.hasIp) {
        const quint8 protocol = d.hasIpv4 ? d.ipv4.protocol : d.ipv6.upperProtocol;
        int t = 0;
        if (d.hasIpv4)
            t = h < b.size() ? h + 4 * (byteAt(b, h) & 0x0F) : b.size();
        else
            t = h + 40 + d.ipv6.extensionBytes;
        int offset = 0, length = 0;
        const bool valid = innermostPayload(d, b, offset, length);
        if ((protocol == 1 && d.hasIpv4) || (protocol == 58 && d.hasIpv6)) {
            info = icmpInfo(b, t, protocol == 58, s.colorClass);
        } else if (protocol == 2 && t + 8 <= b.size()) {
            s.colorClass = 5;
            info = igmpInfo(b, t);
        } else if (c.isTcp) {
            info = tcpInfo(c, path, messages, someIpOverTcp, valid, offset, length, s.colorClass);
        } else if (!c.isUdp) {
            info = QStringLiteral("%1 (protocol %2)").arg(ipProtocolName(protocol)).arg(protocol);
        } else {
            info = udpInfo(c, path, messages, valid, offset, length, s.colorClass);
        }
    }
    if (!info.isEmpty())
        s.info = info;
    s.protocol = protocolColumn(p, d, b, h, type, !messages.isEmpty());
    if (fragmentCount > 0)
        s.info += QStringLiteral(" [reassembled from %1 fragments, first in #%2]").arg(fragmentCount).arg(frame.row);
    if (s.colorClass == 0 && isBroadcastMac(frame.destination))
        s.colorClass = 1;
}

QString protocolColumn(const QString &p, const EthPacketDissector &d, const QByteArray &payload, int h,
                       quint16 etherType, bool hasSomeIpMessages)
{
    if (d.hasTcp)
        return transportProtocol(p, QStringLiteral("TCP"), d, payload, hasSomeIpMessages);
    if (d.hasUdp)
        return transportProtocol(p, QStringLiteral("UDP"), d, payload, hasSomeIpMessages);
    return nonTransportProtocol(p, d, payload, h, etherType);
}

QString icmpInfo(const QByteArray &b, int o, bool v6, quint8 &colorClass)
{
    const int n = b.size() - o;
    if (o < 0 || n < 4)
        return v6 ? QStringLiteral("ICMPv6") : QStringLiteral("ICMP");
    const int type = byteAt(b, o);
    const int code = byteAt(b, o + 1);
    QString suffix;
    if (n >= 8)
        suffix = QStringLiteral(" id=%1, seq=%2").arg(hexText(ethRead16(b, o + 4), 4)).arg(ethRead16(b, o + 6));
    colorClass = 3;
    if (!v6) {
        switch (type) {
        case 0: return QStringLiteral("Echo (ping) reply") + suffix;
        case 3:
            colorClass = 4;
            return QStringLiteral("Destination unreachable (code %1)").arg(code);
        case 5: return QStringLiteral("Redirect");
        case 8: return QStringLiteral("Echo (ping) request") + suffix;
        case 11:
            colorClass = 4;
            return QStringLiteral("Time-to-live exceeded");
        case 12:
            colorClass = 4;
            return QStringLiteral("Parameter problem");
        default: return QStringLiteral("Type %1, code %2").arg(type).arg(code);
        }
    }
    const QString target =
        n >= 24 ? ipv6AddressText(reinterpret_cast<const uchar *>(b.constData()) + o + 8) : QString();
    switch (type) {
    case 1: colorClass = 4; return QStringLiteral("Destination Unreachable");
    case 2: colorClass = 4; return QStringLiteral("Packet Too Big");
    case 3: colorClass = 4; return QStringLiteral("Time Exceeded");
    case 4: colorClass = 4; return QStringLiteral("Parameter Problem");
    case 128: return QStringLiteral("Echo (ping) request") + suffix;
    case 129: return QStringLiteral("Echo (ping) reply") + suffix;
    case 130: return QStringLiteral("Multicast Listener Query");
    case 131: return QStringLiteral("Multicast Listener Report");
    case 132: return QStringLiteral("Multicast Listener Done");
    case 133: return QStringLiteral("Router Solicitation");
    case 134: return QStringLiteral("Router Advertisement");
    case 135: return QStringLiteral("Neighbor Solicitation for ") + target;
    case 136: return QStringLiteral("Neighbor Advertisement ") + target;
    case 143: return QStringLiteral("Multicast Listener Report Message v2");
    default: return QStringLiteral("Type %1").arg(type);
    }
}

QString dnsInfo(const QByteArray &b, int o, int n)
{
    if (n < 12 || o < 0 || qint64(o) + n > b.size())
        return QStringLiteral("DNS");
    const int end = o + n;
    QStringList labels;
    int pos = o + 12;
    bool endedOnZero = false;
    while (pos < end) {
        const int len = byteAt(b, pos);
        if (len == 0) {
            endedOnZero = true;
            break;
        }
        if (len & 0xC0)
            break;   // a compression pointer (or a reserved form) ends the name
        if (pos + 1 + len > end)
            break;
        labels.append(QString::fromLatin1(b.constData() + pos + 1, len));
        pos += 1 + len;
    }
    QString typeText;
    if (endedOnZero && pos + 3 <= end) {
        const quint16 qtype = ethRead16(b, pos + 1);
        switch (qtype) {
        case 1: typeText = QStringLiteral("A"); break;
        case 5: typeText = QStringLiteral("CNAME"); break;
        case 12: typeText = QStringLiteral("PTR"); break;
        case 28: typeText = QStringLiteral("AAAA"); break;
        case 33: typeText = QStringLiteral("SRV"); break;
        default: typeText = QStringLiteral("type %1").arg(qtype); break;
        }
    }
    const bool response = byteAt(b, o + 2) & 0x80;
    QString text = response ? QStringLiteral("Standard query response ") : QStringLiteral("Standard query ");
    text += hexText(ethRead16(b, o), 4) + QLatin1Char(' ') + typeText + QLatin1Char(' ')
            + labels.join(QLatin1Char('.'));
    if (response) {
        const int rcode = byteAt(b, o + 3) & 0x0F;
        if (rcode == 3)
            text += QStringLiteral(" No such name");
        else if (rcode != 0)
            text += QStringLiteral(" (rcode %1)").arg(rcode);
    }
    return text;
}

QString dhcpInfo(const QByteArray &b, int o, int n)
{
    if (n < 240 || o < 0 || qint64(o) + n > b.size())
        return QStringLiteral("DHCP");
    const int end = o + n;
    int messageType = 0;
    int pos = o + 240;
    while (pos < end) {
        const int option = byteAt(b, pos);
        if (option == 0) {
            ++pos;
            continue;
        }
        if (option == 255 || pos + 1 >= end)
            break;
        const int len = byteAt(b, pos + 1);
        if (option == 53 && len >= 1 && pos + 2 < end)
            messageType = byteAt(b, pos + 2);
        pos += len + 2;
    }
    static const char *const names[] = {nullptr,   "Discover", "Offer", "Request", "Decline",
                                        "ACK",     "NAK",      "Release", "Inform"};
    const QString name = messageType >= 1 && messageType <= 8 ? QString::fromLatin1(names[messageType])
                                                              : QStringLiteral("type %1").arg(messageType);
    return QStringLiteral("DHCP %1 - Transaction ID %2").arg(name, hexText(ethRead32(b, o + 4), 8));
}

QString ptpInfo(const QByteArray &b, int o)
{
    if (o < 0 || o >= b.size())
        return QStringLiteral("PTP");
    return QString::fromLatin1(ptpMessageName(byteAt(b, o) & 0x0F));
}

QString someIpInfo(const SomeIpMessage &m)
{
    if (!m.isSd) {
        QString t = QStringLiteral("%1 %2/%3 client %4 session %5")
                        .arg(someIpMessageTypeLabel(m.messageType), someIpServiceText(m.serviceId),
                             someIpMethodText(m.serviceId, m.methodId), hexWordText(m.clientId),
                             hexWordText(m.sessionId));
        if ((m.messageType & ~0x20) >= 0x80 && m.returnCode != 0)
            t += QStringLiteral(" return code %1").arg(hexByteText(m.returnCode));
        if (m.hasTp)
            t += QStringLiteral(" [TP offset %1%2]")
                     .arg(m.tpOffset)
                     .arg(m.tpMoreSegments ? QStringLiteral(", more") : QStringLiteral(", last"));
        return t;
    }
    QString t = QStringLiteral("SOME/IP-SD");
    for (int i = 0; i < m.sdEntries.size() && i < 8; ++i) {
        const SomeIpSdEntry &e = m.sdEntries.at(i);
        t += QStringLiteral(" [") + someIpSdEntryLabel(e) + QLatin1Char(' ') + someIpServiceText(e.serviceId)
             + QLatin1Char(']');
    }
    if (m.sdEntries.size() > 8)
        t += QStringLiteral(" ... (%1 entries)").arg(m.sdEntries.size());
    return t;
}

} // namespace EthPacketInfo

QString someIpSdEntryLabel(const SomeIpSdEntry &e)
{
    const bool stop = e.ttl == 0;
    switch (e.type) {
    case 0: return stop ? QStringLiteral("StopFind") : QStringLiteral("Find");
    case 1: return stop ? QStringLiteral("StopOffer") : QStringLiteral("Offer");
    case 6: return stop ? QStringLiteral("StopSubscribe") : QStringLiteral("Subscribe");
    case 7: return stop ? QStringLiteral("SubscribeNack") : QStringLiteral("SubscribeAck");
    default: return QStringLiteral("Entry %1").arg(hexByteText(e.type));
    }
}

QString someIpMessageTypeLabel(quint8 type)
{
    switch (type & ~0x20) {
    case 0x00: return QStringLiteral("REQUEST");
    case 0x01: return QStringLiteral("REQUEST_NO_RETURN");
    case 0x02: return QStringLiteral("NOTIFICATION");
    case 0x40: return QStringLiteral("REQUEST_ACK");
    case 0x41: return QStringLiteral("REQUEST_NO_RETURN_ACK");
    case 0x42: return QStringLiteral("NOTIFICATION_ACK");
    case 0x80: return QStringLiteral("RESPONSE");
    case 0x81: return QStringLiteral("ERROR");
    case 0xC0: return QStringLiteral("RESPONSE_ACK");
    case 0xC1: return QStringLiteral("ERROR_ACK");
    default: return hexByteText(type);
    }
}

QString tcpFlagsText(quint16 flags)
{
    static const struct {
        quint16 bit;
        const char *name;
    } order[] = {{0x02, "SYN"}, {0x01, "FIN"}, {0x04, "RST"}, {0x08, "PSH"}, {0x10, "ACK"}, {0x20, "URG"}};
    QStringList parts;
    for (const auto &f : order) {
        if (flags & f.bit)
            parts.append(QString::fromLatin1(f.name));
    }
    return parts.join(QStringLiteral(", "));
}

QString tlsVersionLabel(quint8 major, quint8 minor)
{
    if (major != 3)
        return QString();
    switch (minor) {
    case 0: return QStringLiteral("SSLv3");
    case 1: return QStringLiteral("TLSv1");
    case 2: return QStringLiteral("TLSv1.1");
    case 3: return QStringLiteral("TLSv1.2");
    case 4: return QStringLiteral("TLSv1.3");
    default: return QString();
    }
}

QString firstPayloadLine(const QByteArray &bytes, int offset, int length)
{
    if (offset < 0 || length <= 0 || offset >= bytes.size())
        return QString();
    const int n = qMin(qMin(length, 200), bytes.size() - offset);
    const char *p = bytes.constData() + offset;
    int cut = -1;
    for (int i = 0; i < n; ++i) {
        if (p[i] == '\r') {
            cut = i;
            break;
        }
    }
    if (cut < 0) {
        for (int i = 0; i < n; ++i) {
            if (p[i] == '\n') {
                cut = i;
                break;
            }
        }
    }
    const int len = cut < 0 ? n : cut;
    for (int i = 0; i < len; ++i) {
        const uchar c = uchar(p[i]);
        if (c < 32 || c > 126)
            return QString();
    }
    return QString::fromLatin1(p, qMin(len, 100));
}

QString hexText(quint64 value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(digits, QLatin1Char('0'));
}

bool isBroadcastMac(const QString &mac)
{
    int k = 0;
    for (const QChar c : mac) {
        if (c == QLatin1Char('-') || c == QLatin1Char(':'))
            continue;
        if (k >= 12 || (c != QLatin1Char('f') && c != QLatin1Char('F')))
            return false;
        ++k;
    }
    return k == 12;
}

