#include "ethernet/dissect/protocols/someip/SomeIp.h"

#include "ethernet/dissect/EthDissectRegistry.h"
#include "ethernet/dissect/EthTexts.h"

namespace {

constexpr quint32 kSdMessageId = 0xFFFF8100u;

bool isSomeIpMessageType(quint8 t)
{
    switch (t) {
    case 0x00: case 0x01: case 0x02: case 0x20: case 0x21: case 0x22: case 0x40: case 0x41: case 0x42:
    case 0x80: case 0x81: case 0xA0: case 0xA1: case 0xC0: case 0xC1:
        return true;
    default:
        return false;
    }
}

QString hex2(quint32 v)
{
    return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString hex4(quint32 v)
{
    return QString::number(v, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

void readSdEntries(const uchar *p, quint32 entriesLength, QList<SomeIpSdEntry> &entries)
{
    for (quint32 o = 0; o + 16 <= entriesLength; o += 16) {
        const uchar *e = p + 24 + o;
        SomeIpSdEntry en;
        en.type = e[0];
        en.firstOptionIndex = e[1];
        en.secondOptionIndex = e[2];
        en.firstOptionCount = e[3] >> 4;
        en.secondOptionCount = e[3] & 15;
        en.serviceId = ethRead16(e + 4);
        en.instanceId = ethRead16(e + 6);
        en.majorVersion = e[8];
        en.ttl = ethRead24(e + 9);
        en.minorVersionOrEventgroup = ethRead32(e + 12);
        entries.append(en);
    }
}

} // namespace

void dissectSomeIpSdOptions(const uchar *b, int present, quint32 optionsLength, QList<SomeIpSdOption> &options,
                            QStringList &findings)
{
    const int limit = int(qMin<quint64>(quint64(qMax(0, present)), optionsLength));
    int q = 0;
    while (q + 4 <= limit && options.size() < 64) {
        const int index = options.size();
        const int len = ethRead16(b + q);
        const quint8 type = b[q + 2];
        if (len == 0) {
            findings << QStringLiteral("Option[%1] has an invalid Length (%2)").arg(index).arg(0);
            break;
        }
        if (q + len + 3 > limit) {
            findings << QStringLiteral("Option[%1] (Length %2) runs past the end of the options array").arg(index).arg(len);
            break;
        }
        const uchar *c = b + q + 4;
        const int clen = len - 1;
        SomeIpSdOption o;
        o.type = type;
        int required = 0;
        switch (type) {
        case 0x01: {
            o.name = QStringLiteral("Configuration");
            QStringList parts;
            int i = 0;
            while (i < clen) {
                const int sl = c[i];
                if (sl == 0 || i + 1 + sl > clen)
                    break;
                parts << QString::fromLatin1(reinterpret_cast<const char *>(c + i + 1), sl);
                i += 1 + sl;
            }
            o.detail = parts.join(QStringLiteral("; "));
            break;
        }
        case 0x02:
            o.name = QStringLiteral("Load Balancing");
            required = 5;
            if (clen >= 4)
                o.detail = QStringLiteral("priority %1, weight %2").arg(ethRead16(c)).arg(ethRead16(c + 2));
            break;
        case 0x04: case 0x14: case 0x24:
            o.name = type == 0x04 ? QStringLiteral("IPv4 Endpoint")
                   : type == 0x14 ? QStringLiteral("IPv4 Multicast") : QStringLiteral("IPv4 SD Endpoint");
            required = 9;
            if (clen >= 8)
                o.detail = QStringLiteral("%1, %2 port %3")
                               .arg(ipv4AddressText(c), someIpSdL4ProtocolName(c[5]))
                               .arg(ethRead16(c + 6));
            break;
        case 0x06: case 0x16: case 0x26:
            o.name = type == 0x06 ? QStringLiteral("IPv6 Endpoint")
                   : type == 0x16 ? QStringLiteral("IPv6 Multicast") : QStringLiteral("IPv6 SD Endpoint");
            required = 21;
            if (clen >= 20)
                o.detail = QStringLiteral("%1, %2 port %3")
                               .arg(ipv6AddressText(c), someIpSdL4ProtocolName(c[17]))
                               .arg(ethRead16(c + 18));
            break;
        default:
            o.name = QStringLiteral("Option 0x%1").arg(hex2(type));
            break;
        }
        if (required && len != required)
            findings << QStringLiteral("Option[%1] (%2) has Length %3 but the specification requires %4")
                            .arg(index).arg(o.name).arg(len).arg(required);
        if ((type == 0x24 || type == 0x26) && index != 0)
            findings << QStringLiteral("Option[%1] (%2) must be the first option in the options array (PRS_SOMEIPSD_00651)")
                            .arg(index).arg(o.name);
        options.append(o);
        q += len + 3;
    }
    if (q < limit && findings.isEmpty())
        findings << QStringLiteral("%1 byte(s) at the end of the options array do not form a complete option").arg(limit - q);
}

bool dissectSomeIpMessage(const uchar *p, int n, bool overUdp, SomeIpMessage &msg, int &consumed, bool detail)
{
    if (n < 16 || p[12] != 1 || !isSomeIpMessageType(p[14]))
        return false;
    msg = SomeIpMessage();
    msg.messageId = ethRead32(p);
    msg.serviceId = ethRead16(p);
    msg.methodId = ethRead16(p + 2);
    msg.isEvent = (msg.methodId & 0x8000) != 0;
    msg.length = ethRead32(p + 4);
    msg.requestId = ethRead32(p + 8);
    msg.clientId = ethRead16(p + 8);
    msg.sessionId = ethRead16(p + 10);
    msg.protocolVersion = p[12];
    msg.interfaceVersion = p[13];
    msg.messageType = p[14];
    msg.returnCode = p[15];
    consumed = n;
    QStringList &f = msg.findings;

    int m = n;
    if (msg.length < 8) {
        if (detail)
            f << QStringLiteral("Length field (%1) is smaller than the 8-byte minimum").arg(msg.length);
    } else if (quint64(n) < quint64(msg.length) + 8) {
        if (detail)
            f << QStringLiteral("Length field says the message is %1 bytes but only %2 are in this packet")
                     .arg(quint64(msg.length) + 8).arg(n);
    } else {
        m = int(msg.length + 8);
        consumed = m;
    }
    msg.messageBytes = m;

    if (msg.messageType & 0x20) {
        if (m < 20) {
            if (detail)
                f << QStringLiteral("The message has the TP flag but is too short for the 4-byte TP header");
        } else {
            msg.hasTp = true;
            const quint32 w = ethRead32(p + 16);
            msg.tpOffset = w & ~0xFu;
            msg.tpMoreSegments = (w & 1) != 0;
            if (detail && msg.tpMoreSegments && msg.length >= 12 && (msg.length - 12) % 16 != 0)
                f << QStringLiteral("Segment length (%1 bytes) is not a multiple of 16, but more segments follow (PRS_SOMEIP_00729)")
                         .arg(msg.length - 12);
        }
    }

    if (detail && msg.messageId != kSdMessageId) {
        const int start = msg.hasTp ? 20 : 16;
        if (start < m)
            msg.payload = QByteArray(reinterpret_cast<const char *>(p + start), m - start);
    }

    if (detail) {
        const quint8 t = msg.messageType & ~0x20;
        if ((t == 0x00 || t == 0x01 || t == 0x02) && msg.returnCode != 0)
            f << QStringLiteral("Return Code is 0x%1 but a request/notification must carry 0x00 (E_OK)").arg(hex2(msg.returnCode));
        if (t == 0x81 && msg.returnCode == 0)
            f << QStringLiteral("An ERROR message must not carry Return Code 0x00 (E_OK)");
        if (overUdp && msg.length >= 8) {
            const quint32 s = msg.length - 8 - (msg.hasTp ? 4 : 0);
            const quint32 limit = msg.hasTp ? 1392 : 1400;
            if (msg.length - 8 >= (msg.hasTp ? 4u : 0u) && s > limit)
                f << QStringLiteral("The UDP payload is %1 bytes, above the %2-byte limit").arg(s).arg(limit);
        }
    }

    if (msg.messageId != kSdMessageId)
        return true;

    if (msg.protocolVersion != 1 || msg.interfaceVersion != 1 || msg.messageType != 0x02 || msg.returnCode != 0) {
        if (detail)
            f << QStringLiteral("Uses the SD Message ID 0xFFFF8100 but its header is not a valid SD header (SD requires "
                                "Protocol Version 1, Interface Version 1, Message Type NOTIFICATION, Return Code E_OK)");
        return true;
    }
    if (m < 24) {
        if (detail)
            f << QStringLiteral("SD message is too short for the Flags and Entries Length fields");
        return true;
    }
    msg.isSd = true;
    msg.sdFlags = p[16];
    if (!detail)
        return true;
    if (msg.clientId != 0)
        f << QStringLiteral("SD Client ID is 0x%1 (PRS_SOMEIPSD expects 0x0000)").arg(hex4(msg.clientId));
    if (msg.sessionId == 0)
        f << QStringLiteral("SD Session ID is 0x0000 (it starts at 0x0001)");
    if (!(p[16] & 0x40))
        f << QStringLiteral("The Unicast flag is not set (PRS_SOMEIPSD_00540)");

    quint32 e = ethRead32(p + 20);
    const quint32 room = quint32(m - 24);
    if (e > room) {
        f << QStringLiteral("Entries Length (%1) is larger than the %2 byte(s) present").arg(e).arg(room);
        e = room;
    }
    if (e % 16 != 0)
        f << QStringLiteral("Entries Length (%1) is not a multiple of 16").arg(e);
    msg.sdEntriesLength = e;
    readSdEntries(p, e, msg.sdEntries);

    quint32 o = 0;
    if (quint64(m) < quint64(e) + 28) {
        f << QStringLiteral("The Options Length field is missing (the message ends after the entries)");
    } else {
        o = msg.sdOptionsLength = ethRead32(p + 24 + e);
        const int a = int(m - e - 28);
        if (o > quint32(a))
            f << QStringLiteral("Options Length (%1) is larger than the %2 byte(s) present").arg(o).arg(a);
        dissectSomeIpSdOptions(p + 28 + e, a, o, msg.sdOptions, f);
        if (msg.length >= 8 && quint64(msg.length) != quint64(e) + o + 20)
            f << QStringLiteral("Length (%1) does not match the SD array lengths (expected %2)")
                     .arg(msg.length).arg(quint64(e) + o + 20);
    }

    const int k = msg.sdOptions.size();
    for (int i = 0; i < msg.sdEntries.size(); ++i) {
        const SomeIpSdEntry &en = msg.sdEntries[i];
        for (int r = 1; r <= 2; ++r) {
            const int s = r == 1 ? en.firstOptionIndex : en.secondOptionIndex;
            const int c = r == 1 ? en.firstOptionCount : en.secondOptionCount;
            if (c != 0 && s + c > k)
                f << QStringLiteral("Entry[%1] option run %2 refers to option(s) %3..%4 but only %5 option(s) were decoded")
                         .arg(i).arg(r).arg(s).arg(s + c - 1).arg(k);
            for (int j = s; j < s + c; ++j)
                if (j < k && (msg.sdOptions[j].type == 0x24 || msg.sdOptions[j].type == 0x26))
                    f << QStringLiteral("Entry[%1] references Option[%2], an SD Endpoint option (not allowed, PRS_SOMEIPSD_00548)")
                             .arg(i).arg(j);
        }
        if ((en.type == 6 || en.type == 7) && en.instanceId == 0xFFFF)
            f << QStringLiteral("Entry[%1] is an Eventgroup entry with Instance ID 0xFFFF (not allowed)").arg(i);
    }
    return true;
}

bool parseSomeIpPayload(const uchar *bytes, int length, bool overUdp, SomeIpMessage &message, int &consumed)
{
    return dissectSomeIpMessage(bytes, length, overUdp, message, consumed, true);
}

void dissectSomeIpPayload(EthPacketDissector &d, const uchar *b, int n)
{
    const bool detail = !d.lean();
    int consumed = 0;
    SomeIpMessage first;
    if (!dissectSomeIpMessage(b, n, d.hasUdp, first, consumed, detail))
        return;
    d.hasSomeIp = true;
    d.someIp = std::move(first);
    int o = consumed;
    while (o + 16 <= n && d.moreSomeIp.size() < 31) {
        SomeIpMessage next;
        if (!dissectSomeIpMessage(b + o, n - o, d.hasUdp, next, consumed, detail))
            break;
        d.moreSomeIp.append(std::move(next));
        o += consumed;
    }
    d.someIpTrailingBytes = n - o;
}

namespace ethernet::dissect::protocols::someip {

namespace {

bool anyPort(quint16, quint16, bool)
{
    return true;
}

bool decode(EthPacketDissector &d, const uchar *b, int len)
{
    dissectSomeIpPayload(d, b, len);
    return true;
}

} // namespace

void registerModule()
{
    EthTransportHandler h;
    h.id = EthTransportSomeIp;
    h.kind = EthTransportKind::Fallback;
    h.matches = &anyPort;
    h.decode = &decode;
    registerEthTransportHandler(h);
}

} // namespace ethernet::dissect::protocols::someip
