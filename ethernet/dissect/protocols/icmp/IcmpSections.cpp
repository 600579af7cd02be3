#include "ethernet/dissect/protocols/icmp/IcmpSections.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

namespace {

QString withName(quint64 value, const QString &name)
{
    return decimalText(value) + (name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name));
}

} // namespace

QString icmpTypeName(quint8 type)
{
    switch (type) {
    case 0: return QStringLiteral("Echo Reply");
    case 3: return QStringLiteral("Destination Unreachable");
    case 4: return QStringLiteral("Source Quench");
    case 5: return QStringLiteral("Redirect");
    case 8: return QStringLiteral("Echo Request");
    case 9: return QStringLiteral("Router Advertisement");
    case 10: return QStringLiteral("Router Solicitation");
    case 11: return QStringLiteral("Time Exceeded");
    case 12: return QStringLiteral("Parameter Problem");
    case 13: return QStringLiteral("Timestamp Request");
    case 14: return QStringLiteral("Timestamp Reply");
    case 17: return QStringLiteral("Address Mask Request");
    case 18: return QStringLiteral("Address Mask Reply");
    default: return QString();
    }
}

QString icmpv6TypeName(quint8 type)
{
    switch (type) {
    case 1: return QStringLiteral("Destination Unreachable");
    case 2: return QStringLiteral("Packet Too Big");
    case 3: return QStringLiteral("Time Exceeded");
    case 4: return QStringLiteral("Parameter Problem");
    case 128: return QStringLiteral("Echo Request");
    case 129: return QStringLiteral("Echo Reply");
    case 130: return QStringLiteral("Multicast Listener Query");
    case 131: return QStringLiteral("Multicast Listener Report");
    case 132: return QStringLiteral("Multicast Listener Done");
    case 133: return QStringLiteral("Router Solicitation");
    case 134: return QStringLiteral("Router Advertisement");
    case 135: return QStringLiteral("Neighbor Solicitation");
    case 136: return QStringLiteral("Neighbor Advertisement");
    case 137: return QStringLiteral("Redirect");
    case 143: return QStringLiteral("Multicast Listener Report v2");
    default: return QString();
    }
}

QString icmpCodeName(quint8 type, quint8 code)
{
    switch ((type << 8) | code) {
    case 0x0300: return QStringLiteral("Network unreachable");
    case 0x0301: return QStringLiteral("Host unreachable");
    case 0x0302: return QStringLiteral("Protocol unreachable");
    case 0x0303: return QStringLiteral("Port unreachable");
    case 0x0304: return QStringLiteral("Fragmentation needed and DF set");
    case 0x0305: return QStringLiteral("Source route failed");
    case 0x0309: return QStringLiteral("Network administratively prohibited");
    case 0x030A: return QStringLiteral("Host administratively prohibited");
    case 0x030D: return QStringLiteral("Communication administratively prohibited");
    case 0x0500: return QStringLiteral("Redirect for network");
    case 0x0501: return QStringLiteral("Redirect for host");
    case 0x0502: return QStringLiteral("Redirect for TOS and network");
    case 0x0503: return QStringLiteral("Redirect for TOS and host");
    case 0x0B00: return QStringLiteral("TTL exceeded in transit");
    case 0x0B01: return QStringLiteral("Fragment reassembly time exceeded");
    case 0x0C00: return QStringLiteral("Pointer indicates the error");
    case 0x0C01: return QStringLiteral("Missing a required option");
    default: return QString();
    }
}

QString icmpv6CodeName(quint8 type, quint8 code)
{
    switch ((type << 8) | code) {
    case 0x0100: return QStringLiteral("No route to destination");
    case 0x0101: return QStringLiteral("Communication administratively prohibited");
    case 0x0103: return QStringLiteral("Address unreachable");
    case 0x0104: return QStringLiteral("Port unreachable");
    case 0x0300: return QStringLiteral("Hop limit exceeded in transit");
    case 0x0301: return QStringLiteral("Fragment reassembly time exceeded");
    case 0x0400: return QStringLiteral("Erroneous header field");
    case 0x0401: return QStringLiteral("Unrecognized Next Header");
    case 0x0402: return QStringLiteral("Unrecognized IPv6 option");
    default: return QString();
    }
}

void addNdpOptionRows(const uchar *p, int length, int offset, EthDetailSection &s)
{
    while (offset + 2 <= length) {
        const int type = p[offset], size = p[offset + 1];
        if (size == 0 || offset + 8 * size > length)
            break;
        if (type == 1 || type == 2)
            s.addRow(type == 1 ? QStringLiteral("Source Link-Layer Address") : QStringLiteral("Target Link-Layer Address"),
                     macAddressText(p + offset + 2));
        else if (type == 5)
            s.addRow(QStringLiteral("MTU"), decimalText(ethRead32(p + offset + 4)));
        else if (type == 3 && size >= 4)
            s.addRow(QStringLiteral("Prefix"), QStringLiteral("%1/%2 (valid %3 s, preferred %4 s)")
                                                   .arg(ipv6AddressText(p + offset + 16))
                                                   .arg(p[offset + 2])
                                                   .arg(ethRead32(p + offset + 4))
                                                   .arg(ethRead32(p + offset + 8)));
        offset += 8 * size;
    }
}

void addIcmpSection(const uchar *p, int length, bool ipv6, QList<EthDetailSection> &sections)
{
    if (length < 4)
        return;
    EthDetailSection s(ipv6 ? QStringLiteral("ICMPv6") : QStringLiteral("ICMP"), QStringLiteral("#FDEDEC"));
    const quint8 type = p[0], code = p[1];
    s.addRow(QStringLiteral("Type"), withName(type, ipv6 ? icmpv6TypeName(type) : icmpTypeName(type)));
    s.addRow(QStringLiteral("Code"), withName(code, ipv6 ? icmpv6CodeName(type, code) : icmpCodeName(type, code)));
    s.addRow(QStringLiteral("Checksum"), hexValueText(ethRead16(p + 2), 4));
    const bool longEnough = length >= 8;
    const bool echo = ipv6 ? (type == 128 || type == 129) : (type == 0 || type == 8);
    if (echo) {
        if (longEnough) {
            const quint16 id = ethRead16(p + 4);
            s.addRow(QStringLiteral("Identifier"), QStringLiteral("%1 (%2)").arg(id).arg(hexValueText(id, 4)));
            s.addRow(QStringLiteral("Sequence Number"), decimalText(ethRead16(p + 6)));
            s.addRow(QStringLiteral("Data"), QStringLiteral("%1 bytes").arg(length - 8));
        }
    } else if (!ipv6) {
        if (type == 5 && longEnough) {
            s.addRow(QStringLiteral("Gateway Address"), ipv4AddressText(p + 4));
        } else if ((type == 3 || type == 11 || type == 12) && longEnough) {
            if (type == 3 && code == 4)
                s.addRow(QStringLiteral("Next-Hop MTU"), decimalText(ethRead16(p + 6)));
            if (type == 12)
                s.addRow(QStringLiteral("Pointer"), decimalText(p[4]));
            if (length >= 28 && (p[8] >> 4) == 4)
                s.addRow(QStringLiteral("Original Datagram"), QStringLiteral("%1 -> %2, protocol %3")
                                                                  .arg(ipv4AddressText(p + 20), ipv4AddressText(p + 24))
                                                                  .arg(p[17]));
        } else if ((type == 13 || type == 14) && length >= 20) {
            s.addRow(QStringLiteral("Originate / Receive / Transmit"), QStringLiteral("%1 / %2 / %3 ms")
                                                                           .arg(ethRead32(p + 8))
                                                                           .arg(ethRead32(p + 12))
                                                                           .arg(ethRead32(p + 16)));
        }
    } else {
        if (type == 2 && longEnough) {
            s.addRow(QStringLiteral("MTU"), decimalText(ethRead32(p + 4)));
        } else if ((type == 1 || type == 3) && longEnough) {
            s.addRow(QStringLiteral("Original Packet"), QStringLiteral("%1 bytes quoted").arg(length - 8));
        } else if (type == 4 && longEnough) {
            s.addRow(QStringLiteral("Pointer"), decimalText(ethRead32(p + 4)));
        } else if (type == 133 && longEnough) {
            addNdpOptionRows(p, length, 8, s);
        } else if (type == 134 && length >= 16) {
            s.addRow(QStringLiteral("Cur Hop Limit"), decimalText(p[4]));
            s.addRow(QStringLiteral("Flags"), (QString((p[5] & 0x80) ? QStringLiteral("M (managed) ") : QString())
                                               + ((p[5] & 0x40) ? QStringLiteral("O (other config)") : QString()))
                                                  .trimmed());
            s.addRow(QStringLiteral("Router Lifetime"), QStringLiteral("%1 s").arg(ethRead16(p + 6)));
            s.addRow(QStringLiteral("Reachable / Retrans Time"),
                     QStringLiteral("%1 / %2 ms").arg(ethRead32(p + 8)).arg(ethRead32(p + 12)));
            addNdpOptionRows(p, length, 16, s);
        } else if ((type == 135 || type == 136) && length >= 24) {
            if (type == 136)
                s.addRow(QStringLiteral("Flags"), (QString((p[4] & 0x80) ? QStringLiteral("R (router) ") : QString())
                                                   + ((p[4] & 0x40) ? QStringLiteral("S (solicited) ") : QString())
                                                   + ((p[4] & 0x20) ? QStringLiteral("O (override)") : QString()))
                                                      .trimmed());
            s.addRow(QStringLiteral("Target Address"), ipv6AddressText(p + 8));
            addNdpOptionRows(p, length, 24, s);
        } else if (type == 137 && length >= 40) {
            s.addRow(QStringLiteral("Target Address"), ipv6AddressText(p + 8));
            s.addRow(QStringLiteral("Destination Address"), ipv6AddressText(p + 24));
        } else if ((type == 130 || type == 131 || type == 132) && length >= 24) {
            s.addRow(QStringLiteral("Maximum Response Delay"), QStringLiteral("%1 ms").arg(ethRead16(p + 4)));
            s.addRow(QStringLiteral("Multicast Address"), ipv6AddressText(p + 8));
        }
    }
    sections.append(s);
}

namespace ethernet::dissect::protocols::icmp {

namespace {

void decodeIcmp(EthPacketDissector &d, const uchar *p, int n)
{
    addIcmpSection(p, n, d.hasIpv6, d.sections);
}

} // namespace

void registerModule()
{
    registerEthIpProtocolDecoder({1, &decodeIcmp, true});
    registerEthIpProtocolDecoder({58, &decodeIcmp, true});
}

} // namespace ethernet::dissect::protocols::icmp
