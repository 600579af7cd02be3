// NC-SI over MCTP: the control packet laid out byte by byte. Every row is
// guarded by the bytes present; a payload length that does not fit the body
// makes the payload run to its end, with no padding or checksum rows.

#include "pa/modules/mctp/MctpNcsi.h"

#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {

QString bytesText(int n) { return QStringLiteral("%1 bytes").arg(n); }

// Eight lower-case digits and "h".
QString hex32(quint32 v) { return QString::asprintf("%08xh", v); }

quint32 be32(const quint8 *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

struct Rows {
    FieldGrid &grid;
    int base;
    void row(int i) { AddGridRow(grid, QStringLiteral("+%1").arg(base + i)); }
    void byteRow(int i, const QString &name, const QString &value)
    {
        row(i);
        AddGridField(grid, name, 8, value, kColourData);
    }
};

// "=" and the four digits of a code, then a blank and its name when it has one.
QString codeText(const quint8 *p, const QString &name)
{
    QString t = QLatin1Char('=') + HexByte(p[0]) + HexByte(p[1]) + QLatin1Char('h');
    if (!name.isEmpty())
        t += QLatin1Char(' ') + name;
    return t;
}

// A big-endian 32-bit field of four rows "<name>[31:24]" .. "<name>[7:0]";
// the first row also gives the whole value.
void word32Rows(Rows &r, const quint8 *body, int at, const QString &name)
{
    static const char *const ranges[4] = {"[31:24]", "[23:16]", "[15:8]", "[7:0]"};
    for (int k = 0; k < 4; ++k) {
        QString value = HexByte(body[at + k]);
        if (k == 0)
            value += QStringLiteral("  (=") + hex32(be32(body + at)) + QLatin1Char(')');
        r.byteRow(at + k, name + QLatin1String(ranges[k]), value);
    }
}

} // namespace

QString NcsiStandardResponseName(int code)
{
    switch (code) {
    case 0: return QStringLiteral("COMMAND_COMPLETED");
    case 1: return QStringLiteral("COMMAND_FAILED");
    case 2: return QStringLiteral("COMMAND_UNAVAILABLE");
    case 3: return QStringLiteral("COMMAND_UNSUPPORTED");
    case 4: return QStringLiteral("DELAYED_RESPONSE");
    default: return QString();
    }
}

QString NcsiResponseCodeName(int code)
{
    if (code & 0x8000)
        return QStringLiteral("OEM/Vendor Response");
    if (code > 0xFF)
        return QString();
    return NcsiStandardResponseName(code);
}

QString NcsiReasonCodeName(int code)
{
    struct Named {
        int code;
        const char *name;
    };
    static const Named names[] = {
        {0x0000, "NO_ERROR"},
        {0x0001, "INTF_INIT_REQUIRED"},
        {0x0002, "PARAMETER_IS_INVALID"},
        {0x0003, "CHANNEL_NOT_READY"},
        {0x0004, "PACKAGE_NOT_READY"},
        {0x0005, "INVALID_PAYLOAD_LENGTH"},
        {0x0006, "INFORMATION_NOT_AVAILABLE"},
        {0x0007, "INTERVENTION_REQUIRED"},
        {0x0008, "LINK_CMD_FAILED_HW_ACCESS_ERROR"},
        {0x0009, "COMMAND_TIMEOUT"},
        {0x000A, "SECONDARY_DEVICE_NOT_POWERED"},
        {0x0901, "Set Link Host OS/Driver Conflict"},
        {0x0902, "Set Link Media Conflict"},
        {0x0903, "Set Link Parameter Conflict"},
        {0x0904, "Set Link Power Mode Conflict"},
        {0x0905, "Set Link Speed Conflict"},
        {0x0906, "Link Command Failed-Hardware Access Error"},
        {0x0907, "Set Link SerDes Conflict"},
        {0x0908, "Set Link FEC Conflict"},
        {0x0909, "Set Link EEE Conflict"},
        {0x090A, "Set Link LT Conflict"},
        {0x090B, "Set Link Parallel Detection Conflict"},
        {0x0A06, "Link Command Failed/Hardware Access Error"},
        {0x0B07, "VLAN Tag Is Invalid"},
        {0x0E08, "MAC Address Is Zero"},
        {0x1409, "Independent transmit and receive enable/disable control is not supported"},
        {0x4C01, "Abort Transfer"},
        {0x4C02, "Invalid Data Handle"},
        {0x4C03, "Sequence count error"},
        {0x4C04, "Insufficient Storage"},
        {0x4D01, "Abort Transfer"},
        {0x4D02, "Invalid Handle Value"},
        {0x4D03, "Sequence count error"},
        {0x7FFF, "Unknown/Unsupported Command Type"},
    };
    for (const Named &n : names)
        if (n.code == code)
            return QString::fromLatin1(n.name);
    if (code >= 0x8000 && code <= 0xFFFF)
        return QStringLiteral("OEM/Vendor Reason");
    return QString();
}

QString NcsiAenTypeName(int type)
{
    static const char *const names[] = {
        "Link Status Change", "Configuration Required", "Host NC Driver Status Change", "Delayed Response Ready",
        "InfiniBand Link Status Change", "Fibre Channel Link Status Change", "Transceiver Event",
        "Request Data Transfer", "Partition Link Status Change", "Thermal Shutdown Event",
    };
    if (type >= 0 && type <= 0x09)
        return QString::fromLatin1(names[type]);
    switch (type) {
    case 0x70: return QStringLiteral("Medium Change");
    case 0x71: return QStringLiteral("Pending PLDM Request");
    case 0x72: return QStringLiteral("Pending SPDM Request");
    default: break;
    }
    if (type >= 0x73 && type <= 0x7F)
        return QStringLiteral("Transport-specific AEN");
    if (type >= 0x80 && type <= 0xFF)
        return QStringLiteral("OEM AEN");
    return QString();
}

void DecodeNcsiBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase)
{
    if (!body || len < 1)
        return;
    Rows r{grid, offsetBase};
    r.byteRow(0, QStringLiteral("MC ID"), HexByte(body[0]));
    if (len > 1)
        r.byteRow(1, QStringLiteral("Header Revision"), HexByte(body[1]));
    if (len > 2)
        r.byteRow(2, QStringLiteral("Reserved"), HexByte(body[2]));
    if (len > 3)
        r.byteRow(3, QStringLiteral("Instance ID"), HexByte(body[3]));
    if (len <= 4)
        return;

    const int type = body[4];
    const int command = type & 0x7F;
    const bool response = (type & 0x80) != 0;
    const bool aen = type == 0xFF;
    QString typeText = HexByte(type);
    if (!aen)
        typeText += response ? QStringLiteral(" (Rsp)") : QStringLiteral(" (Req)");
    // A request carrying command 7Fh is not an AEN and gets no name.
    const QString name = type == 0x7F ? QString() : NcsiCommandName(command);
    if (!name.isEmpty())
        typeText += QLatin1Char(' ') + name;
    r.row(4);
    AddGridField(grid, QStringLiteral("Rsp"), 1, BitText(type >> 7), kColourHeader);
    AddGridField(grid, QStringLiteral("Control Packet Type"), 7, typeText, kColourHeader);
    if (len > 5) {
        r.row(5);
        AddGridField(grid, QStringLiteral("Pkg"), 3, QString::number(body[5] >> 5), kColourData);
        AddGridField(grid, QStringLiteral("Channel"), 5, QString::number(body[5] & 0x1F), kColourData);
    }

    int payloadEnd = len;
    int checksumAt = -1;
    int pad = 0;
    if (len > 7) {
        const int payloadLength = ((body[6] & 0x0F) << 8) | body[7];
        pad = (-payloadLength) & 3;
        if (aen) {
            r.byteRow(6, QStringLiteral("Reserved"), HexByte(body[6]));
            r.byteRow(7, QStringLiteral("Payload Length"),
                      QString::number(body[7]) + QStringLiteral(" (") + HexByte(body[7]) + QStringLiteral("h)"));
        } else {
            const int flags = body[6] >> 4;
            r.row(6);
            AddGridField(grid, QStringLiteral("Flags[7:4]"), 4,
                         QString::number(flags) + ((flags & 1) ? QStringLiteral(" (Poll Ind.)") : QString()),
                         kColourData);
            AddGridField(grid, QStringLiteral("Payload Length[11:8]"), 4,
                         QString::number(body[6] & 0x0F) + QStringLiteral(" (len=") +
                             QString::number(payloadLength) + QLatin1Char(')'),
                         kColourData);
            r.byteRow(7, QStringLiteral("Payload Length[7:0]"),
                      QString::number(body[7]) + QStringLiteral(" (") + HexByte(body[6] & 0x0F) + HexByte(body[7]) +
                          QStringLiteral("h)"));
        }
        if (payloadLength + pad + 20 <= len) {
            payloadEnd = 16 + payloadLength;
            checksumAt = payloadEnd + pad;
        }
    }
    for (int i = 8; i < 16 && i < len; ++i)
        r.byteRow(i, QStringLiteral("Reserved Byte %1").arg(i - 8), HexByte(body[i]));

    if (!response) {
        if (payloadEnd >= 17)
            r.byteRow(16, QStringLiteral("Control Packet Payload"), bytesText(payloadEnd - 16));
    } else if (!aen) {
        if (payloadEnd > 17) {
            const int code = (body[16] << 8) | body[17];
            r.byteRow(16, QStringLiteral("Response Code[15:8]"),
                      HexByte(body[16]) + QStringLiteral("  (") + codeText(body + 16, NcsiResponseCodeName(code)) +
                          QLatin1Char(')'));
            r.byteRow(17, QStringLiteral("Response Code[7:0]"), HexByte(body[17]));
        }
        if (payloadEnd > 19) {
            const int reason = (body[18] << 8) | body[19];
            r.byteRow(18, QStringLiteral("Reason Code[15:8]"),
                      HexByte(body[18]) + QStringLiteral("  (") + codeText(body + 18, NcsiReasonCodeName(reason)) +
                          QLatin1Char(')'));
            r.byteRow(19, QStringLiteral("Reason Code[7:0]"), HexByte(body[19]));
        }
        if (command == 0x0A) {
            if (payloadEnd >= 21) {
                if (payloadEnd > 23)
                    word32Rows(r, body, 20, QStringLiteral("Link Status"));
                if (payloadEnd > 27)
                    word32Rows(r, body, 24, QStringLiteral("Other Indications"));
                if (payloadEnd > 31)
                    word32Rows(r, body, 28, QStringLiteral("OEM Link Status"));
                if (payloadEnd >= 33)
                    r.byteRow(32, QStringLiteral("Response Payload (tail)"), bytesText(payloadEnd - 32));
            }
        } else if (command == 0x50 && payloadEnd > 23) {
            word32Rows(r, body, 20, QStringLiteral("Manufacturer ID"));
            if (payloadEnd >= 25)
                r.byteRow(24, QStringLiteral("Return Data"), bytesText(payloadEnd - 24));
        } else if (payloadEnd >= 21) {
            r.byteRow(20, QStringLiteral("Response Payload"), bytesText(payloadEnd - 20));
        }
    } else {
        for (int i = 16; i < 19 && i < payloadEnd; ++i)
            r.byteRow(i, QStringLiteral("Reserved"), HexByte(body[i]));
        if (payloadEnd > 19) {
            const QString name = NcsiAenTypeName(body[19]);
            r.byteRow(19, QStringLiteral("AEN Type"),
                      name.isEmpty() ? HexByte(body[19]) : HexByte(body[19]) + QStringLiteral(" (") + name + QLatin1Char(')'));
        }
        if (payloadEnd >= 21)
            r.byteRow(20, QStringLiteral("AEN Data"), bytesText(payloadEnd - 20));
    }

    if (checksumAt < 0)
        return;
    if (pad > 0)
        r.byteRow(payloadEnd, QStringLiteral("Payload Padding"), bytesText(pad));
    const quint32 sum = be32(body + checksumAt);
    QString sumText = QStringLiteral("  (=") + hex32(sum);
    if (sum == 0)
        sumText += QStringLiteral(" (0 = not implemented)");
    sumText += QLatin1Char(')');
    r.byteRow(checksumAt, QStringLiteral("Checksum[31:24]"), HexByte(body[checksumAt]) + sumText);
    r.byteRow(checksumAt + 1, QStringLiteral("Checksum[23:16]"), HexByte(body[checksumAt + 1]));
    r.byteRow(checksumAt + 2, QStringLiteral("Checksum[15:8]"), HexByte(body[checksumAt + 2]));
    r.byteRow(checksumAt + 3, QStringLiteral("Checksum[7:0]"), HexByte(body[checksumAt + 3]));
    if (checksumAt + 4 < len)
        r.byteRow(checksumAt + 4, QStringLiteral("Pad"), bytesText(len - checksumAt - 4));
}

} // namespace pa::modules::mctp
