// CXL FM API and Type 3 CCI messages: the 12-byte CCI header as rows, read
// as far as the body goes. Only bit 0 of the category byte tells a response.

#include "pa/modules/mctp/MctpCxl.h"

#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {

struct Rows {
    FieldGrid &grid;
    int base;
    void row(int i) { AddGridRow(grid, QStringLiteral("+%1").arg(base + i)); }
    void byteRow(int i, const QString &name, const QString &value, const QString &colour)
    {
        row(i);
        AddGridField(grid, name, 8, value, colour);
    }
};

// The 16-bit value written high byte first, then " (" name ")" when named.
QString wordText(quint8 low, quint8 high, const QString &name)
{
    QString t = HexByte(high) + HexByte(low);
    if (!name.isEmpty())
        t += QStringLiteral(" (") + name + QLatin1Char(')');
    return t;
}

} // namespace

QString CxlReturnCodeName(int code)
{
    static const char *const names[] = {
        "Success", "BackgroundCmdStarted", "InvalidInput", "Unsupported", "InternalError", "RetryRequired",
        "BusyOrRunning", "MediaDisabled", "FWTransferInProgress", "FWTransferOutOfOrder", "FWAuthFailed",
        "InvalidSlot", "ActivationFailed", "ActivationFailedColdResetReq", "InvalidHandle", "InvalidPhysicalAddr",
        "InjectPoisonLimitReached", "PermanentMediaFailure", "Aborted", "InvalidSecurityState",
        "IncorrectPassphrase", "UnsupportedMailboxCmd", "PayloadInvalidLen",
    };
    if (code < 0 || code >= int(sizeof(names) / sizeof(names[0])))
        return QString();
    return QString::fromLatin1(names[code]);
}

void DecodeCxlCciBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int fmApi)
{
    if (!body || len < 1)
        return;
    Rows r{grid, offsetBase};
    const bool response = (body[0] & 1) != 0;
    r.byteRow(0, QStringLiteral("Category"), HexByte(body[0]) + (response ? QStringLiteral(" (Rsp)") : QStringLiteral(" (Req)")),
              kColourHeader);
    if (len > 1)
        r.byteRow(1, QStringLiteral("Msg Tag"), HexByte(body[1]), kColourHeader);
    if (len > 2)
        r.byteRow(2, QStringLiteral("Resv"), HexByte(body[2]), kColourData);
    if (len == 4) {
        r.byteRow(3, QStringLiteral("Command"), HexByte(body[3]), kColourHeader);
    } else if (len >= 5) {
        const int opcode = body[3] + 256 * body[4];
        const QString name = fmApi ? CxlFmApiOpcodeName(opcode) : CxlCciOpcodeName(opcode);
        r.byteRow(3, QStringLiteral("Opcode[7:0]"),
                  HexByte(body[3]) + QStringLiteral(" (") + wordText(body[3], body[4], name) + QLatin1Char(')'),
                  kColourHeader);
        r.byteRow(4, QStringLiteral("Opcode[15:8]"), HexByte(body[4]), kColourHeader);
    }
    if (len >= 5 && len < 8) {
        for (int i = 5; i < len; ++i)
            r.byteRow(i, QStringLiteral("Payload Length"), HexByte(body[i]), kColourData);
    } else if (len >= 8) {
        const quint32 v = body[5] + 256u * body[6] + 65536u * body[7];
        r.byteRow(5, QStringLiteral("Payload Length[7:0]"),
                  HexByte(body[5]) + QStringLiteral(" (len=") + QString::number(v & 0x1FFFFF) + QLatin1Char(')'),
                  kColourData);
        r.byteRow(6, QStringLiteral("Payload Length[15:8]"), HexByte(body[6]), kColourData);
        r.row(7);
        AddGridField(grid, QStringLiteral("BgOp[23]"), 1, BitText(v >> 23), kColourData);
        AddGridField(grid, QStringLiteral("Resv[22:21]"), 2, QString::number((v >> 21) & 3), kColourData);
        AddGridField(grid, QStringLiteral("Payload Length[20:16]"), 5, QString::number((v >> 16) & 0x1F), kColourData);
    }
    if (!response) {
        for (int i = 8; i < 12 && i < len; ++i)
            r.byteRow(i, QStringLiteral("Reserved (RC/VendorStatus in Rsp)"), HexByte(body[i]), kColourData);
    } else {
        if (len > 9) {
            const int code = body[8] + 256 * body[9];
            r.byteRow(8, QStringLiteral("Return Code[7:0]"),
                      HexByte(body[8]) + QStringLiteral(" (") + wordText(body[8], body[9], CxlReturnCodeName(code)) +
                          QLatin1Char(')'),
                      kColourHeader);
            r.byteRow(9, QStringLiteral("Return Code[15:8]"), HexByte(body[9]), kColourHeader);
        }
        if (len > 11) {
            r.byteRow(10, QStringLiteral("Vendor Status[7:0]"), HexByte(body[10]), kColourData);
            r.byteRow(11, QStringLiteral("Vendor Status[15:8]"), HexByte(body[11]), kColourData);
        }
    }
    if (len > 12)
        r.byteRow(12, QStringLiteral("Payload"), QStringLiteral("%1 bytes").arg(len - 12), kColourData);
}

} // namespace pa::modules::mctp
