// Ethernet over MCTP: addresses, tags and EtherType in network order.

#include "pa/modules/mctp/MctpEthernet.h"

namespace pa::modules::mctp {

QString MctpEtherTypeName(int value)
{
    switch (value) {
    case 0x0800: return QStringLiteral("IPv4");
    case 0x0806: return QStringLiteral("ARP");
    case 0x8100: return QStringLiteral("VLAN");
    case 0x86DD: return QStringLiteral("IPv6");
    case 0x8809: return QStringLiteral("LACP/Slow");
    case 0x880B: return QStringLiteral("PPP");
    case 0x88A8: return QStringLiteral("QinQ");
    case 0x88CC: return QStringLiteral("LLDP");
    case 0x88F7: return QStringLiteral("PTP");
    default: return QString();
    }
}

// Walks the frame by offset and stops wherever len ends, so a truncated capture still shows the
// header bytes it has. offsetBase only shifts the printed "+n" labels; body itself is indexed from
// 0.
void DecodeEthernetBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase)
{
    if (!body || len < 1)
        return;
    auto byteRow = [&](int i, const QString &name, const QString &value) {
        AddGridRow(grid, QStringLiteral("+%1").arg(offsetBase + i));
        AddGridField(grid, name, 8, value, kColourData);
    };
    for (int i = 0; i < 12 && i < len; ++i) {
        // k is the byte's place inside its own address. For i = 8, k is 2 and the row reads
        // "Source Address[31:24]".
        const int k = i % 6;
        byteRow(i,
                (i < 6 ? QStringLiteral("Destination Address[%1:%2]") : QStringLiteral("Source Address[%1:%2]"))
                    .arg(47 - 8 * k)
                    .arg(40 - 8 * k),
                HexByte(body[i]));
    }

    // t is the next byte not yet decoded. An 802.1ad tag followed by an 802.1Q tag moves it from
    // 12 to 16 to 20, and the EtherType is then read at 20. A third tag is not consumed and
    // appears as the EtherType, named VLAN.
    int t = 12;
    for (int tags = 0; tags < 2 && t + 1 < len; ++tags) {
        const int v = (body[t] << 8) | body[t + 1];
        const char *tagName = v == 0x8100 ? "802.1Q" : v == 0x88A8 ? "802.1ad" : nullptr;
        if (!tagName)
            break;
        byteRow(t, QStringLiteral("L2 Tag TPID[15:8]"),
                HexByte(body[t]) + QStringLiteral("  (=") + HexByte(body[t]) + HexByte(body[t + 1]) +
                    QStringLiteral("h ") + QLatin1String(tagName) + QLatin1Char(')'));
        byteRow(t + 1, QStringLiteral("L2 Tag TPID[7:0]"), HexByte(body[t + 1]));
        if (t + 2 < len) {
            QString tci = HexByte(body[t + 2]);
            if (t + 3 < len) {
                const int v2 = (body[t + 2] << 8) | body[t + 3];
                // A TCI of 6064h gives PCP 3, DEI 0 and VID 100.
                tci += QStringLiteral("  (PCP %1, DEI %2, VID %3)").arg(v2 >> 13).arg((v2 >> 12) & 1).arg(v2 & 0xFFF);
            }
            byteRow(t + 2, QStringLiteral("L2 Tag TCI[15:8]"), tci);
        }
        if (t + 3 < len)
            byteRow(t + 3, QStringLiteral("L2 Tag TCI[7:0]"), HexByte(body[t + 3]));
        // The clamp makes a frame cut inside a tag leave with t equal to len, so the check after
        // the loop returns before another byte is read.
        t = qMin(t + 4, len);
    }

    if (t >= len)
        return;
    QString high = HexByte(body[t]);
    if (t + 1 < len) {
        const QString name = MctpEtherTypeName((body[t] << 8) | body[t + 1]);
        high += QStringLiteral("  (=") + HexByte(body[t]) + HexByte(body[t + 1]) + QLatin1Char('h');
        if (!name.isEmpty())
            high += QLatin1Char(' ') + name;
        high += QLatin1Char(')');
    }
    byteRow(t, QStringLiteral("Ethertype[15:8]"), high);
    if (t + 1 >= len)
        return;
    byteRow(t + 1, QStringLiteral("Ethertype[7:0]"), HexByte(body[t + 1]));
    t += 2;
    // One row stands for the whole payload: an untagged frame of 60 bytes has t = 14 here and
    // shows "46 bytes".
    if (t < len)
        byteRow(t, QStringLiteral("Ethernet Payload"), QStringLiteral("%1 bytes").arg(len - t));
}

} // namespace pa::modules::mctp
