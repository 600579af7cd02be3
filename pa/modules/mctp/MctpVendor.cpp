// Vendor-defined MCTP messages (PCI and IANA): the identifier and the size of
// what follows it.

#include "pa/modules/mctp/MctpVendor.h"

namespace pa::modules::mctp {

// Looks the identifier up in a fixed list. An unlisted one gives an empty string, which
// DecodeVendorDefinedBody tests so that it shows the bare number without a name.
QString MctpPciVendorName(int vendorId)
{
    switch (vendorId) {
    case 0x1000: return QStringLiteral("Broadcom-LSI");
    case 0x1002: return QStringLiteral("AMD/ATI");
    case 0x1014: return QStringLiteral("IBM");
    case 0x1022: return QStringLiteral("AMD");
    case 0x104C: return QStringLiteral("TI");
    case 0x10DE: return QStringLiteral("NVIDIA");
    case 0x144D: return QStringLiteral("Samsung");
    case 0x14E4: return QStringLiteral("Broadcom");
    case 0x15B3: return QStringLiteral("Mellanox");
    case 0x1B96: return QStringLiteral("Western Digital");
    case 0x1F47: return QStringLiteral("Marvell");
    case 0x8086: return QStringLiteral("Intel");
    default: return QString();
    }
}

QString MctpIanaEnterpriseName(quint32 number)
{
    switch (number) {
    case 311: return QStringLiteral("Microsoft");
    case 343: return QStringLiteral("Intel");
    case 674: return QStringLiteral("Dell");
    case 6876: return QStringLiteral("VMware");
    case 8072: return QStringLiteral("Net-SNMP");
    case 11129: return QStringLiteral("Google");
    case 19046: return QStringLiteral("Lenovo");
    case 25502: return QStringLiteral("Marvell");
    case 27490: return QStringLiteral("Mellanox/NVIDIA");
    case 40310: return QStringLiteral("Cavium");
    default: return QString();
    }
}

// Shows the identifier as one grid row per byte and sums up the rest in a single Payload row. Type
// 7Fh takes the four-byte form; every other msgType is read as the two-byte PCI form, so the
// caller has to pick the right messages. A null or empty body adds no row.
void DecodeVendorDefinedBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int msgType)
{
    if (!body || len < 1)
        return;
    // The row label is the position in the whole message: body index 2 with offsetBase 1 is shown
    // as "+3".
    auto byteRow = [&](int i, const QString &name, const QString &value, const QString &colour) {
        AddGridRow(grid, QStringLiteral("+%1").arg(offsetBase + i));
        AddGridField(grid, name, 8, value, colour);
    };
    // Counts the bytes used by the identifier. It stays 0 when the body is too short for one, so a
    // 7Fh body of 3 bytes shows just "3 bytes" of payload.
    int start = 0;
    if (msgType == 0x7F) {
        if (len >= 4) {
            // Most significant byte first: 00 00 01 57 gives 343, listed as Intel. The casts keep
            // a first byte of 80h or more from being shifted into the sign bit of an int.
            const quint32 e = (quint32(body[0]) << 24) | (quint32(body[1]) << 16) | (quint32(body[2]) << 8) | body[3];
            const QString vendor = MctpIanaEnterpriseName(e);
            QString id = HexByte(body[0]) + HexByte(body[1]) + HexByte(body[2]) + HexByte(body[3]) +
                         QStringLiteral("h (BE)(") + QString::number(e);
            if (!vendor.isEmpty())
                id += QStringLiteral(", ") + vendor;
            id += QLatin1Char(')');
            byteRow(0, QStringLiteral("IANA Enterprise[31:24] (0x7F)"),
                    HexByte(body[0]) + QStringLiteral(" (") + id + QLatin1Char(')'), kColourHeader);
            byteRow(1, QStringLiteral("IANA Enterprise[23:16]"), HexByte(body[1]), kColourHeader);
            byteRow(2, QStringLiteral("IANA Enterprise[15:8]"), HexByte(body[2]), kColourHeader);
            byteRow(3, QStringLiteral("IANA Enterprise[7:0]"), HexByte(body[3]), kColourHeader);
            start = 4;
        }
    } else if (len >= 2) {
        // Also most significant byte first: 80 86 gives 0x8086 and the text "8086h(Intel)".
        const QString vendor = MctpPciVendorName((body[0] << 8) | body[1]);
        QString id = HexByte(body[0]) + HexByte(body[1]) + QLatin1Char('h');
        if (!vendor.isEmpty())
            id += QLatin1Char('(') + vendor + QLatin1Char(')');
        byteRow(0, QStringLiteral("PCI Vendor ID[15:8] (0x7E)"), HexByte(body[0]) + QStringLiteral(" (") + id + QLatin1Char(')'),
                kColourHeader);
        byteRow(1, QStringLiteral("PCI Vendor ID[7:0]"), HexByte(body[1]), kColourHeader);
        start = 2;
    }
    // A body that ends with its identifier gets no Payload row.
    if (start < len)
        byteRow(start, QStringLiteral("Payload"), QStringLiteral("%1 bytes").arg(len - start), kColourData);
}

} // namespace pa::modules::mctp
