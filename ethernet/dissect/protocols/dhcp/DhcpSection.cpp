#include "ethernet/dissect/protocols/dhcp/DhcpSection.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

#include <QStringList>

namespace {

bool hasCookie(const uchar *p, int length)
{
    return length >= 240 && p[236] == 0x63 && p[237] == 0x82 && p[238] == 0x53 && p[239] == 0x63;
}

// Walks the options from 240: fn(code, value, n) for each option but pads;
// returns when fn answers false.
template <class Fn>
void walkOptions(const uchar *p, int length, Fn fn)
{
    int o = 240;
    while (o < length) {
        const int code = p[o];
        if (code == 255)
            return;
        if (code == 0) {
            ++o;
            continue;
        }
        if (o + 1 >= length)
            return;
        const int n = p[o + 1];
        if (o + 2 + n > length)
            return;
        if (!fn(code, p + o + 2, n))
            return;
        o += 2 + n;
    }
}

QString zeroTerminated(const uchar *p, int max)
{
    int n = 0;
    while (n < max && p[n] != 0)
        ++n;
    return printableText(p, n);
}

QString optionValue(int code, const uchar *v, int n)
{
    switch (code) {
    case 1: case 28: case 50: case 54:
        return n < 4 ? hexBytesText(v, n) : ipv4AddressText(v);
    case 3: case 4: case 6: case 42: {
        QStringList list;
        for (int i = 0; i + 4 <= n; i += 4)
            list << ipv4AddressText(v + i);
        return list.join(QStringLiteral(", "));
    }
    case 12: case 15: case 56: case 60: case 66: case 67:
        return printableText(v, n);
    case 26: case 57:
        return n < 2 ? hexBytesText(v, n) : decimalText(ethRead16(v));
    case 51: case 58: case 59:
        return n < 4 ? hexBytesText(v, n) : QStringLiteral("%1 s").arg(ethRead32(v));
    case 53:
        return n == 0 ? QString() : QStringLiteral("%1 (%2)").arg(v[0]).arg(dhcpMessageTypeName(v[0]));
    case 55: {
        QStringList list;
        for (int i = 0; i < n && i < 32; ++i)
            list << QString::number(v[i]);
        return list.join(QStringLiteral(", "));
    }
    case 61:
        return (n == 7 && v[0] == 1) ? QStringLiteral("Ethernet %1").arg(macAddressText(v + 1)) : hexBytesText(v, n);
    default:
        return hexBytesText(v, n);
    }
}

} // namespace

QString dhcpMessageTypeName(quint8 type)
{
    static const char *const names[] = {"Discover", "Offer", "Request", "Decline", "ACK", "NAK", "Release", "Inform"};
    return type >= 1 && type <= 8 ? QString::fromLatin1(names[type - 1]) : QString();
}

QString dhcpOptionName(quint8 code)
{
    switch (code) {
    case 1: return QStringLiteral("Subnet Mask");
    case 2: return QStringLiteral("Time Offset");
    case 3: return QStringLiteral("Router");
    case 4: return QStringLiteral("Time Server");
    case 6: return QStringLiteral("Domain Name Server");
    case 12: return QStringLiteral("Host Name");
    case 15: return QStringLiteral("Domain Name");
    case 26: return QStringLiteral("Interface MTU");
    case 28: return QStringLiteral("Broadcast Address");
    case 42: return QStringLiteral("NTP Servers");
    case 43: return QStringLiteral("Vendor-Specific Information");
    case 50: return QStringLiteral("Requested IP Address");
    case 51: return QStringLiteral("IP Address Lease Time");
    case 53: return QStringLiteral("DHCP Message Type");
    case 54: return QStringLiteral("DHCP Server Identifier");
    case 55: return QStringLiteral("Parameter Request List");
    case 56: return QStringLiteral("Message");
    case 57: return QStringLiteral("Maximum DHCP Message Size");
    case 58: return QStringLiteral("Renewal (T1) Time");
    case 59: return QStringLiteral("Rebinding (T2) Time");
    case 60: return QStringLiteral("Vendor Class Identifier");
    case 61: return QStringLiteral("Client Identifier");
    case 66: return QStringLiteral("TFTP Server Name");
    case 67: return QStringLiteral("Bootfile Name");
    case 82: return QStringLiteral("Relay Agent Information");
    case 119: return QStringLiteral("Domain Search");
    case 121: return QStringLiteral("Classless Static Route");
    default: return QStringLiteral("Option %1").arg(code);
    }
}

void addDhcpSection(const uchar *p, int length, QList<EthDetailSection> &sections)
{
    if (!hasCookie(p, length))
        return;
    int messageType = 0;
    walkOptions(p, length, [&](int code, const uchar *v, int n) {
        if (code == 53 && n > 0)
            messageType = v[0];
        return true;
    });
    EthDetailSection s(QStringLiteral("DHCP"), QStringLiteral("#FEF5E7"));
    const QString typeName = dhcpMessageTypeName(quint8(messageType));
    s.addRow(QStringLiteral("Message Type"), (p[0] == 1 ? QStringLiteral("Boot Request") : QStringLiteral("Boot Reply"))
                                                 + (typeName.isEmpty() ? QString() : QStringLiteral(" -- DHCP %1").arg(typeName)));
    s.addRow(QStringLiteral("Hardware Type / Length"),
             QStringLiteral("%1%2 / %3").arg(p[1]).arg(p[1] == 1 ? QStringLiteral(" (Ethernet)") : QString()).arg(p[2]));
    s.addRow(QStringLiteral("Hops"), decimalText(p[3]));
    s.addRow(QStringLiteral("Transaction ID"), hexValueText(ethRead32(p + 4), 8));
    const quint16 flags = ethRead16(p + 10);
    s.addRow(QStringLiteral("Seconds / Flags"), QStringLiteral("%1 / %2%3")
                                                    .arg(ethRead16(p + 8))
                                                    .arg(hexValueText(flags, 4))
                                                    .arg((flags & 0x8000) ? QStringLiteral(" (broadcast)") : QString()));
    s.addRow(QStringLiteral("Client IP"), ipv4AddressText(p + 12));
    s.addRow(QStringLiteral("Your (client) IP"), ipv4AddressText(p + 16));
    s.addRow(QStringLiteral("Next Server IP"), ipv4AddressText(p + 20));
    s.addRow(QStringLiteral("Relay Agent IP"), ipv4AddressText(p + 24));
    const int hlen = p[2];
    if (hlen == 6)
        s.addRow(QStringLiteral("Client MAC"), macAddressText(p + 28));
    else if (hlen >= 1 && hlen <= 16)
        s.addRow(QStringLiteral("Client Hardware Address"), hexBytesText(p + 28, hlen));
    if (p[44] != 0)
        s.addRow(QStringLiteral("Server Host Name"), zeroTerminated(p + 44, 64));
    if (p[108] != 0)
        s.addRow(QStringLiteral("Boot File Name"), zeroTerminated(p + 108, 128));
    int rows = 0;
    walkOptions(p, length, [&](int code, const uchar *v, int n) {
        if (rows >= 40)
            return false;
        s.addRow(dhcpOptionName(quint8(code)), optionValue(code, v, n));
        ++rows;
        return true;
    });
    sections.append(s);
}

namespace ethernet::dissect::protocols::dhcp {

namespace {

bool matches(quint16 sp, quint16 dp, bool overTcp)
{
    return !overTcp && (sp == 67 || sp == 68 || dp == 67 || dp == 68);
}

bool decode(EthPacketDissector &d, const uchar *b, int len)
{
    addDhcpSection(b, len, d.sections);
    return true;
}

bool wouldAppend(const uchar *b, int len, bool)
{
    return hasCookie(b, len);
}

} // namespace

void registerModule()
{
    EthTransportHandler h;
    h.id = EthTransportDhcp;
    h.kind = EthTransportKind::Builder;
    h.matches = &matches;
    h.decode = &decode;
    h.wouldAppend = &wouldAppend;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::dhcp
