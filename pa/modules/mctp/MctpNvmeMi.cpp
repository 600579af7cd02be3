/*
 * Turns one NVMe-MI message into grid rows: the header bytes, a layout chosen by message type,
 * direction and response status, then the data region and the integrity check. DecodeNvmeMiBody
 * wraps the bytes and the grid in a small view whose helpers add the rows. The layout branches
 * leave two results behind, where the data begins and what it is called, and a shared ending uses
 * them to add the data row and split off the check bytes. Control Primitives without an error
 * status leave before that ending, because their check sits at a fixed place.
 */
#include "pa/modules/mctp/MctpNvmeMi.h"

#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {


QString withName(const QString &value, const QString &name)
{
    return name.isEmpty() ? value : value + QStringLiteral(" (") + name + QLatin1Char(')');
}

// Borrows the grid and the bytes, so it must not outlive the decode call. Indexes count from the
// start of the body and base is added just for the label: byte 3 with base 5 is labelled +8.
struct Body {
    FieldGrid &grid;
    const quint8 *b;
    int len, base;

    bool has(int i) const { return i < len; }
    // Opens a new row with its first field; further fields of the same byte are added with
    // AddGridField. It does not test that byte i exists, so callers check the length first.
    void cell(int i, const QString &name, int bits, const QString &value, const QString &colour)
    {
        AddGridRow(grid, QStringLiteral("+%1").arg(base + i));
        AddGridField(grid, name, bits, value, colour);
    }
    // One 8-bit data cell with the byte's hex, when the byte is present.
    void byte(int i, const QString &name)
    {
        if (has(i))
            cell(i, name, 8, HexByte(b[i]), kColourData);
    }
    void bytes(int from, int count, const char *name)
    {
        for (int i = from; i < from + count; ++i)
            byte(i, QString::fromLatin1(name));
    }
    // The four bytes of a little-endian dword, each named "<prefix>[hi:lo]".
    void dword(int at, const QString &prefix)
    {
        for (int j = 0; j < 4; ++j)
            byte(at + j, prefix + QStringLiteral("[%1:%2]").arg(8 * j + 7).arg(8 * j));
    }
    // A 16-bit little-endian value in bytes at and at+1, the high row also
    // showing the value in decimal.
    void word16(int at, const char *name)
    {
        // The high row needs both bytes for its decimal value: 34h 12h gives 52 + 256 * 18 = 4660.
        byte(at, QString::fromLatin1(name) + QStringLiteral("[7:0]"));
        if (has(at + 1))
            cell(at + 1, QString::fromLatin1(name) + QStringLiteral("[15:8]"), 8,
                 HexByte(b[at + 1]) + QStringLiteral(" (%1)").arg(b[at] + 256 * b[at + 1]), kColourData);
    }
    // One cell counting up to max bytes from at.
    void count(int at, const char *name, int max)
    {
        // Needs at below len, or the count would be zero or negative. With len 50, a 24-byte
        // region at 43 shows as 7 bytes.
        cell(at, QString::fromLatin1(name), 8, QStringLiteral("%1 bytes").arg(qMin(len - at, max)), kColourData);
    }
    void mic(int at)
    {
        static const char *const names[4] = {"MIC[7:0] (CRC32C)", "MIC[15:8]", "MIC[23:16]", "MIC[31:24]"};
        for (int j = 0; j < 4; ++j)
            byte(at + j, QString::fromLatin1(names[j]));
    }
};

} // namespace

QString NvmeMiStatusName(int status)
{
    static const char *const low[] = {"Success",         "MoreProcessingReq",   "InternalError",
                                      "InvalidCmdOpcode", "InvalidParameter",   "InvalidCmdSize",
                                      "InvalidCmdInputSize", "AccessDenied"};
    static const char *const high[] = {"VPDUpdatesExceeded", "PCIeInaccessible",   "MEBClearedSanitize",
                                       "EnclSvcFailure",     "EnclSvcXferFailure", "EnclFailure",
                                       "EnclSvcXferRefused", "UnsupEnclFunction",  "EnclSvcUnavailable",
                                       "EnclDegraded",       "SanitizeInProgress"};
    // The codes leave a gap after 07h, hence two tables, the second indexed from 20h: status 22h
    // reads high[2], MEBClearedSanitize. These bounds must follow the table sizes, 8 and 11, when
    // names are added.
    if (status >= 0x00 && status <= 0x07)
        return QString::fromLatin1(low[status]);
    if (status >= 0x20 && status <= 0x2A)
        return QString::fromLatin1(high[status - 0x20]);
    return QString();
}

void DecodeNvmeMiBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int ic)
{
    if (!body || len < 1)
        return;
    Body d{grid, body, len, offsetBase};
    // A first byte of 88h is a response (bit 7) of message type 1 (bits 6:3).
    const bool response = (body[0] & 0x80) != 0;
    const int nmimt = (body[0] >> 3) & 0x0F;
    // Stays 0 for a request and for a response that ends before byte 3, so both take the paths
    // without an error.
    const int status = (response && len > 3) ? body[3] : 0;

    // Four fields share the row of byte 0: cell opens it and the others join, their widths 1 + 4 +
    // 2 + 1 filling the eight bits.
    d.cell(0, QStringLiteral("ROR"), 1, BitText(body[0] >> 7), kColourHeader);
    AddGridField(grid, QStringLiteral("NMIMT"), 4, HexByte(unsigned(nmimt)), kColourHeader);
    AddGridField(grid, QStringLiteral("Rsvd"), 2, HexByte((body[0] >> 1) & 3), kColourHeader);
    AddGridField(grid, QStringLiteral("CSI"), 1, BitText(body[0]), kColourHeader);
    if (len > 1) {
        d.cell(1, QStringLiteral("Rsvd"), 7, HexByte(body[1] >> 1), kColourData);
        AddGridField(grid, QStringLiteral("MEB"), 1, BitText(body[1]), kColourData);
    }
    d.byte(2, QStringLiteral("Reserved"));
    if (len > 3) {
        if (response)
            d.cell(3, QStringLiteral("Status"), 8, withName(HexByte(body[3]), NvmeMiStatusName(body[3])), kColourHeader);
        else
            d.cell(3, nmimt == 0 ? QStringLiteral("CtrlPrim Opcode") : QStringLiteral("Opcode"), 8,
                   withName(HexByte(body[3]), NvmeMiOpcodeName(nmimt, body[3])), kColourHeader);
    }

    // Control Primitive: tag, parameter or response word, and the MIC at a fixed place.
    if (nmimt == 0 && (!response || status == 0)) {
        d.byte(4, QStringLiteral("Tag"));
        if (len > 6)
            d.word16(5, response ? "CPSR" : "CPSP");
        // The check takes bytes 7 to 10 and is shown when the four are present; ic plays no part
        // here.
        if (len >= 11)
            d.mic(7);
        // Going on would add a data row and, with ic set, the check bytes a second time.
        return;
    }

    QString label = response ? QStringLiteral("Response Data") : QStringLiteral("Message Data");
    // Where the data region begins. 4 stands for a type without a layout, so its data follows the
    // header directly.
    int start = 4;
    if (!response) {
        switch (nmimt) {
        case 1:
            d.bytes(4, 3, "Reserved");
            d.dword(7, QStringLiteral("NMD0"));
            d.dword(11, QStringLiteral("NMD1"));
            start = 15;
            label = QStringLiteral("Request Data");
            break;
        case 2:
            d.byte(4, QStringLiteral("Command Flags"));
            if (len > 6)
                d.word16(5, "Controller ID");
            // The submission queue entry is split: dwords 1-5 fill bytes 7-26, offset, length and
            // reserved bytes fill 27-42, and dwords 10-15 fill 43-66, which puts the data at 67.
            if (len > 7)
                d.count(7, "SQE Dword 1-5", 20);
            d.dword(27, QStringLiteral("Data Offset (DOFST)"));
            d.dword(31, QStringLiteral("Data Length (DLEN)"));
            if (len > 35)
                d.count(35, "Reserved", 8);
            if (len > 43)
                d.count(43, "SQE Dword 10-15", 24);
            start = 67;
            label = QStringLiteral("Request Data");
            break;
        case 4:
            d.byte(4, QStringLiteral("Reserved"));
            if (len > 6)
                d.word16(5, "Controller ID");
            for (int k = 0; k < 3; ++k)
                d.dword(7 + 4 * k, QStringLiteral("PCIe Request Dword %1").arg(k));
            start = 19;
            label = QStringLiteral("Request Data (REQD)");
            break;
        default:
            break;
        }
    } else if (status == 0) {
        switch (nmimt) {
        case 1:
            for (int j = 0; j < 3; ++j)
                d.byte(4 + j, QStringLiteral("NMRESP[%1:%2]").arg(8 * j + 7).arg(8 * j));
            start = 7;
            break;
        case 2: {
            d.bytes(4, 3, "Reserved");
            // Completion dword 2 is not carried, so the consecutive dwords at 7, 11 and 15 are
            // labelled 0, 1 and 3.
            static const int dwords[3] = {0, 1, 3};
            for (int k = 0; k < 3; ++k)
                d.dword(7 + 4 * k, QStringLiteral("CQE Dword %1").arg(dwords[k]));
            start = 19;
            break;
        }
        case 4:
            d.bytes(4, 3, "Reserved");
            start = 7;
            break;
        default:
            break;
        }
    } else if (status >= 0xE0) {
        label = QStringLiteral("Response Data (vendor-specific format)");
    } else if (status == 0x04) {
        // InvalidParameter: the low three bits of byte 4 give the bit, and bytes 5 and 6 the byte,
        // of the parameter in error.
        if (len > 4) {
            d.cell(4, QStringLiteral("PEL Reserved"), 5, HexByte(body[4] >> 3), kColourData);
            AddGridField(grid, QStringLiteral("PEL Error Bit"), 3, HexByte(body[4] & 7), kColourData);
        }
        if (len > 6)
            d.word16(5, "PEL Error Byte");
        start = 7;
        label = QStringLiteral("Message Data");
    } else {
        d.bytes(4, 3, "Reserved");
        start = 7;
        label = QStringLiteral("Message Data");
    }

    int end = len;
    // Splits off the check when at least four bytes follow start. A type 2 request of 71 bytes
    // gives end 67, so there is no data row and the check begins at 67. With fewer bytes end stays
    // at len and the data row carries a note instead.
    if (ic && len >= start + 4)
        end = len - 4;
    if (start < end) {
        QString value = QStringLiteral("%1 bytes").arg(end - start);
        if (ic && end == len)
            value += QStringLiteral(" (IC=1: incl. 4B MIC trailer)");
        d.cell(start, label, 8, value, kColourData);
    }
    if (ic && end < len)
        d.mic(len - 4);
}

} // namespace pa::modules::mctp
