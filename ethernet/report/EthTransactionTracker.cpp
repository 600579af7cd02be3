#include "ethernet/report/EthTransactionTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

#include <QStringList>

namespace {

const QString kWaiting = QStringLiteral("Waiting");
const QString kInProgress = QStringLiteral("In progress");

const uchar *at(const QByteArray &b, int o)
{
    return reinterpret_cast<const uchar *>(b.constData()) + o;
}

QString hex(quint32 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

} // namespace

QString dhcpMessageTypeName(int type)
{
    static const char *const names[] = {"Discover", "Offer", "Request", "Decline", "ACK", "NAK", "Release", "Inform"};
    if (type >= 1 && type <= 8)
        return QString::fromLatin1(names[type - 1]);
    return QStringLiteral("type %1").arg(type);
}

QString dnsQueryTypeName(int type)
{
    switch (type) {
    case 1: return QStringLiteral("A");
    case 2: return QStringLiteral("NS");
    case 5: return QStringLiteral("CNAME");
    case 6: return QStringLiteral("SOA");
    case 12: return QStringLiteral("PTR");
    case 15: return QStringLiteral("MX");
    case 16: return QStringLiteral("TXT");
    case 28: return QStringLiteral("AAAA");
    case 33: return QStringLiteral("SRV");
    case 255: return QStringLiteral("ANY");
    default: return QStringLiteral("type %1").arg(type);
    }
}

QString dnsRcodeName(int code)
{
    static const char *const names[] = {"NOERROR", "FORMERR", "SERVFAIL", "NXDOMAIN", "NOTIMP", "REFUSED"};
    if (code >= 0 && code <= 5)
        return QString::fromLatin1(names[code]);
    return QStringLiteral("RCODE %1").arg(code);
}

QString dnsQuestionText(const QByteArray &data, int o, int end)
{
    end = qMin(end, data.size());
    QStringList labels;
    int pos = o + 12;
    bool atZero = false;
    while (pos < end) {
        const int length = uchar(data[pos]);
        if (length == 0) {
            atZero = true;
            break;
        }
        if (length >= 64 || pos + 1 + length > end)
            break;
        labels.append(QString::fromLatin1(data.constData() + pos + 1, length));
        pos += 1 + length;
    }
    QString text = labels.join(QLatin1Char('.'));
    if (atZero && end >= pos + 5)
        text += QLatin1Char(' ') + dnsQueryTypeName(ethRead16(data, pos + 1));
    return text;
}

int EthTransactionTracker::append(const EthTransactionRow &row, bool pending)
{
    m_result->transactions.append(row);
    const int index = m_result->transactions.size() - 1;
    if (pending)
        m_pending.append(index);
    return index;
}

void EthTransactionTracker::track(const EthPacketContext &c)
{
    const EthernetReportPacket &p = *c.packet;
    const QByteArray &data = p.payload;
    const EthInnerType inner = ethSkipVlanTag(p.etherType, data);
    const quint16 type = inner.type;
    const int tag = inner.offset;
    if (type == 0x0806) {
        trackArp(c, data, tag);
        return;
    }
    if (!c.hasIp || tag >= data.size())
        return;
    const EthPacketDissector &d = *c.dissector;
    if (d.hasIpv4) {
        if (d.ipv4.protocol == 1) {
            if (d.ipv4.fragmentOffset == 0)
                trackIcmpEcho(c, data, tag + 4 * (uchar(data[tag]) & 0x0F), false);
            return;
        }
    } else if (d.hasIpv6 && d.ipv6.upperProtocol == 58) {
        if (!d.ipv6.isLaterFragment)
            trackIcmpEcho(c, data, tag + 40 + d.ipv6.extensionBytes, true);
        return;
    }
    if (!d.hasUdp)
        return;
    const int o = d.transportPayloadOffset;
    const int n = d.transportPayloadLength;
    if (o < 0 || n <= 0 || qint64(o) + n > data.size())
        return;
    const auto port = [&](quint16 v) { return c.sourcePort == v || c.destinationPort == v; };
    if (port(53))
        trackDns(c, data, o, n);
    else if (port(67) || port(68))
        trackDhcp(c, data, o, n);
}

void EthTransactionTracker::trackArp(const EthPacketContext &c, const QByteArray &data, int o)
{
    if (data.size() < o + 28 || ethRead16(data, o) != 0x0001 || ethRead16(data, o + 2) != 0x0800)
        return;
    const EthernetReportPacket &p = *c.packet;
    const int opcode = ethRead16(data, o + 6);
    const QString senderMac = macAddressText(at(data, o + 8));
    const QString senderIp = ipv4AddressText(at(data, o + 14));
    const QString targetIp = ipv4AddressText(at(data, o + 24));
    const QString senderPair = senderIp + QStringLiteral(" (") + senderMac + QLatin1Char(')');

    if (senderIp != QLatin1String("0.0.0.0")) {
        const auto known = m_arpAddresses.constFind(senderIp);
        if (known != m_arpAddresses.constEnd() && known.value() != senderMac)
            addExpertItem(m_result->expertItems, QStringLiteral("ARP"), QStringLiteral("Warning"), senderIp,
                          QStringLiteral("IP address %1 claimed by %2, earlier by %3 (address conflict or a changed "
                                         "device)")
                              .arg(senderIp, senderMac, known.value()),
                          p.row, quint64(p.time));
        m_arpAddresses.insert(senderIp, senderMac);
    }
    EthTransactionRow row;
    row.protocol = QStringLiteral("ARP");
    if (opcode == 1) {
        row.client = senderPair;
        row.requestRow = p.row;
        row.requestTime = quint64(p.time);
        if (senderIp == targetIp) {
            row.detail = QStringLiteral("Announcement of %1").arg(senderIp);
            row.status = QStringLiteral("Gratuitous ARP (no answer expected)");
            append(row, false);
        } else {
            row.server = targetIp;
            row.detail = QStringLiteral("Who has %1? Tell %2").arg(targetIp, senderIp);
            row.status = kWaiting;
            m_arpRequests.insert(senderIp + QLatin1Char('|') + targetIp, append(row, true));
        }
    } else if (opcode == 2) {
        const auto it = m_arpRequests.find(targetIp + QLatin1Char('|') + senderIp);
        if (it != m_arpRequests.end()) {
            EthTransactionRow &r = m_result->transactions[it.value()];
            r.server = senderPair;
            r.responseRow = quint32(qMax(0, p.row));
            r.responseTime = quint64(p.time);
            r.status = QStringLiteral("Answered: %1 is at %2").arg(senderIp, senderMac);
            m_arpRequests.erase(it);
        } else {
            row.client = targetIp;
            row.server = senderPair;
            row.detail = QStringLiteral("%1 is at %2").arg(senderIp, senderMac);
            row.responseRow = quint32(qMax(0, p.row));
            row.responseTime = quint64(p.time);
            row.status = QStringLiteral("Reply without a captured request");
            append(row, false);
        }
    }
}

void EthTransactionTracker::trackDhcp(const EthPacketContext &c, const QByteArray &data, int o, int n)
{
    if (n < 240 || uchar(data[o + 236]) != 99 || uchar(data[o + 237]) != 130 || uchar(data[o + 238]) != 83 ||
        uchar(data[o + 239]) != 99)
        return;
    const EthernetReportPacket &p = *c.packet;
    const quint32 xid = ethRead32(data, o + 4);
    int type = 0;
    const int end = o + n;
    for (int pos = o + 240; pos < end;) {
        const int option = uchar(data[pos]);
        if (option == 0) {
            pos += 1;
            continue;
        }
        if (option == 255 || pos + 1 >= end)
            break;
        const int length = uchar(data[pos + 1]);
        if (option == 53 && length > 0 && pos + 2 < end) {
            type = uchar(data[pos + 2]);
            break;
        }
        pos += length + 2;
    }
    auto it = m_dhcp.find(xid);
    if (it == m_dhcp.end()) {
        EthTransactionRow row;
        row.protocol = QStringLiteral("DHCP");
        row.client = macAddressText(at(data, o + 28));
        row.requestRow = p.row;
        row.requestTime = quint64(p.time);
        it = m_dhcp.insert(xid, append(row, true));
    }
    EthTransactionRow &row = m_result->transactions[it.value()];
    row.detail += (row.detail.isEmpty() ? QStringLiteral("xid 0x%1: ").arg(hex(xid, 8)) : QStringLiteral(" -> ")) +
                  dhcpMessageTypeName(type);
    if (type == 2 || type == 5 || type == 6) {
        row.server = c.sourceIp;
        row.responseRow = quint32(qMax(0, p.row));
        row.responseTime = quint64(p.time);
    }
    if (type == 5)
        row.status = QStringLiteral("Address %1 assigned").arg(ipv4AddressText(at(data, o + 16)));
    else if (type == 6)
        row.status = QStringLiteral("Refused (NAK)");
    else
        row.status = kInProgress;
    row.issue = type == 6 ? 1 : 0;
    if (type == 6)
        addExpertItem(m_result->expertItems, QStringLiteral("DHCP"), QStringLiteral("Warning"), row.client,
                      QStringLiteral("%1: the server refused (NAK)").arg(row.detail), p.row, quint64(p.time));
}

void EthTransactionTracker::trackDns(const EthPacketContext &c, const QByteArray &data, int o, int n)
{
    if (n < 12)
        return;
    const EthernetReportPacket &p = *c.packet;
    const quint16 id = ethRead16(data, o);
    const bool response = (uchar(data[o + 2]) & 0x80) != 0;
    const int rcode = uchar(data[o + 3]) & 0x0F;
    const QString detail = dnsQuestionText(data, o, o + n) + QStringLiteral(" (id 0x%1)").arg(hex(id, 4));
    if (!response) {
        EthTransactionRow row;
        row.protocol = QStringLiteral("DNS");
        row.client = c.sourceEndpoint;
        row.server = c.destinationEndpoint;
        row.detail = detail;
        row.requestRow = p.row;
        row.requestTime = quint64(p.time);
        row.status = kWaiting;
        m_dns.insert(QStringLiteral("%1|%2|%3").arg(c.sourceEndpoint, c.destinationEndpoint).arg(id),
                     append(row, true));
        return;
    }
    const QString status =
        rcode == 0 ? QStringLiteral("OK, %1 answer(s)").arg(ethRead16(data, o + 6)) : dnsRcodeName(rcode);
    const auto it = m_dns.find(QStringLiteral("%1|%2|%3").arg(c.destinationEndpoint, c.sourceEndpoint).arg(id));
    if (it != m_dns.end()) {
        EthTransactionRow &row = m_result->transactions[it.value()];
        row.responseRow = quint32(qMax(0, p.row));
        row.responseTime = quint64(p.time);
        row.status = status;
        row.issue = rcode != 0 ? 1 : 0;
        if (rcode != 0)
            addExpertItem(m_result->expertItems, QStringLiteral("DNS"), QStringLiteral("Warning"),
                          c.destinationEndpoint + QStringLiteral(" -> ") + c.sourceEndpoint,
                          QStringLiteral("%1: %2").arg(row.detail, status), p.row, quint64(p.time));
        m_dns.erase(it);
        return;
    }
    EthTransactionRow row;
    row.protocol = QStringLiteral("DNS");
    row.client = c.destinationEndpoint;
    row.server = c.sourceEndpoint;
    row.detail = detail;
    row.responseRow = quint32(qMax(0, p.row));
    row.responseTime = quint64(p.time);
    row.status = QStringLiteral("Response without a captured query: ") + status;
    row.issue = rcode != 0 ? 1 : 0;
    append(row, false);
}

void EthTransactionTracker::trackIcmpEcho(const EthPacketContext &c, const QByteArray &data, int o, bool ipv6)
{
    if (o < 0 || data.size() < o + 8)
        return;
    const int type = uchar(data[o]);
    const bool request = type == (ipv6 ? 128 : 8);
    const bool reply = type == (ipv6 ? 129 : 0);
    if (!request && !reply)
        return;
    const EthernetReportPacket &p = *c.packet;
    const quint16 identifier = ethRead16(data, o + 4);
    const quint16 sequence = ethRead16(data, o + 6);
    EthTransactionRow row;
    row.protocol = ipv6 ? QStringLiteral("ICMPv6 Echo") : QStringLiteral("ICMP Echo");
    row.detail = QStringLiteral("id 0x%1, seq %2").arg(hex(identifier, 4)).arg(sequence);
    if (request) {
        row.client = c.sourceIp;
        row.server = c.destinationIp;
        row.requestRow = p.row;
        row.requestTime = quint64(p.time);
        row.status = kWaiting;
        m_icmp.insert(QStringLiteral("%1|%2|%3|%4").arg(c.sourceIp, c.destinationIp).arg(identifier).arg(sequence),
                      append(row, true));
        return;
    }
    const auto it =
        m_icmp.find(QStringLiteral("%1|%2|%3|%4").arg(c.destinationIp, c.sourceIp).arg(identifier).arg(sequence));
    if (it != m_icmp.end()) {
        EthTransactionRow &r = m_result->transactions[it.value()];
        r.responseRow = quint32(qMax(0, p.row));
        r.responseTime = quint64(p.time);
        r.status = QStringLiteral("Echo reply received");
        m_icmp.erase(it);
        return;
    }
    row.client = c.destinationIp;
    row.server = c.sourceIp;
    row.responseRow = quint32(qMax(0, p.row));
    row.responseTime = quint64(p.time);
    row.status = QStringLiteral("Reply without a captured request");
    append(row, false);
}

void EthTransactionTracker::finish()
{
    for (int index : qAsConst(m_pending)) {
        EthTransactionRow &row = m_result->transactions[index];
        if (row.status == kWaiting)
            row.status = row.protocol == QLatin1String("ARP") ? QStringLiteral("No reply") : QStringLiteral("No response");
        else if (row.status == kInProgress)
            row.status = QStringLiteral("Incomplete (no ACK / NAK captured)");
        else
            continue;
        row.issue = 1;
        addExpertItem(m_result->expertItems, row.protocol, QStringLiteral("Warning"),
                      row.server.isEmpty() ? row.client : row.client + QStringLiteral(" -> ") + row.server,
                      QStringLiteral("%1: %2").arg(row.detail, row.status), row.requestRow, row.requestTime);
    }
    m_pending.clear();
}
