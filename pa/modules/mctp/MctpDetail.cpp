/*
 * Builds the HTML detail text for one row of the packet or message table. BuildMctpDetail fetches
 * the row's record, gathers what the page builders share in a Page and picks one of three:
 * MessagePage for an assembled message, TransferTextPage for a bus transfer told value by value,
 * PacketPage for a single MCTP packet. MessagePage and PacketPage collect their fields in a
 * FieldGrid and hand the body to DecodeMessageBody, which matches the message type with its
 * decoder. The output string is written only once a page is complete, so a false result leaves it
 * untouched.
 */
#include "pa/modules/mctp/MctpDetail.h"

#include "pa/framework/PADetailText.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpI3cText.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpNames.h"
#include "pa/modules/i3c/I3cTables.h"

#include <QCoreApplication>

namespace pa::modules::mctp {

namespace {

const QColor kErrorRed(200, 0, 0);
const QString kRule = QStringLiteral("\n===============================\n");
const QString kSectionDiv = QStringLiteral(
    "<div style='color:#1B4F72;font-weight:bold;margin-top:8px;font-family:Tahoma,Arial,sans-serif;'>%1</div>");

// Keeps the low byte only and pads it to two upper-case digits: 5 gives 05, 1A7h gives A7.
QString Hh(int v) { return QString::asprintf("%02X", v & 0xFF); }

// The length of a transfer record without the endpoint byte the decoder appends.
int TransferRecordLength(const quint8 *r, int size)
{
    // r[4] is the last byte read here, so five bytes are enough; -1 marks a shorter record.
    if (size < 5)
        return -1;
    // Eleven header bytes, then a value byte and a symbol byte for each of the r[1] values, then
    // the flags, which take the larger of the counts r[2] and r[4]. With r[1] = 9, r[2] = 8 and
    // r[4] = 9 that is 11 + 18 + 9 = 38, so the appended byte sits at index 38 of a 39-byte
    // record.
    return 11 + 2 * r[1] + qMax(r[2], r[4]);
}

} // namespace

// A function and not a constant, so the text is looked up in the translator installed at the time
// of the call. The shortened grid in MessagePage spells 展開全部 out in its own literal; change the
// two together.
QString MctpExpandLinkText() { return QCoreApplication::translate("MctpDetail", "[ -- 展開全部 -- ]"); }
QString MctpCollapseLinkText() { return QCoreApplication::translate("MctpDetail", "[ -- 收合 -- ]"); }

// Returns true when the type has a decoder, and false with the grid untouched when it has none;
// both callers then add one row per body byte. The type must come without its IC bit, and len must
// leave out whatever follows the body, such as a packet's PEC, because the decoders take all len
// bytes as body.
bool DecodeMessageBody(FieldGrid &grid, int type, const quint8 *body, int len, int offsetBase, int ic,
                       const SpdmSizeState &sizes)
{
    // One line per message type whose decoder exists; the others show their
    // body byte by byte.
    switch (type) {
    case 0x00: DecodeMctpControl(grid, body, len, offsetBase); return true;
    case 0x01: DecodePldm(grid, body, len, offsetBase); return true;
    // The only decoder told about the integrity check. A caller that holds one packet of a longer
    // message must pass 0 unless that packet is the last.
    case 0x04: DecodeNvmeMiBody(grid, body, len, offsetBase, ic); return true;
    case 0x05: DecodeSpdm(grid, body, len, offsetBase, sizes); return true;
    case 0x06: DecodeSecuredMessage(grid, body, len, offsetBase); return true;
    case 0x02: DecodeNcsiBody(grid, body, len, offsetBase); return true;
    case 0x03: DecodeEthernetBody(grid, body, len, offsetBase); return true;
    case 0x07: DecodeCxlCciBody(grid, body, len, offsetBase, 1); return true;
    case 0x08: DecodeCxlCciBody(grid, body, len, offsetBase, 0); return true;
    case 0x7E: case 0x7F: DecodeVendorDefinedBody(grid, body, len, offsetBase, type); return true;
    default: return false;
    }
}

namespace {

// The inputs shared by the page builders. The pointers are borrowed for the one BuildMctpDetail
// call that fills them in. mode selects the record's cell layout, while binding selects the header
// layout in PacketPage; they start equal and can differ once the settings are read.
struct Page {
    PAModuleCtx *ctx;
    const cPAMCTP_FWData *decoder;
    const PARowStore *store;
    qint64 row;
    int mode;       // 1 I3C, 2 SMBus/I2C
    int binding;    // the settings' transport binding
    SpdmSizeState sizes;
};

// An SPDM message does not itself carry all the sizes needed to split it into fields, so both grid
// pages print the ones they used.
QString SpdmSizesNote(const SpdmSizeState &s)
{
    return QStringLiteral("<div style='color:#566573;font-family:Tahoma,Arial,sans-serif;font-size:8pt;'>"
                          "SPDM sizes in force at this message: (S=%1) (H=%2) (A=%3) (E=%4)"
                          "</div>")
        .arg(s.s)
        .arg(s.h)
        .arg(s.a)
        .arg(s.e);
}

// ---- transfer text page --------------------------------------------------------------------------

bool TransferTextPage(const Page &pg, const QByteArray &raw, const PAReportRecord &record, QString &out)
{
    // The caller has refused records under 11 bytes, so the header up to r[10] may be read before
    // the length check below. n counts the values and their symbols, c the flags; restart is
    // stored high byte first.
    const auto *r = reinterpret_cast<const quint8 *>(raw.constData());
    const int size = raw.size();
    const int n = r[1], c = r[4];
    const int restart = (r[6] << 8) | r[7];
    const int state = r[8];
    const int code = r[10];
    // The record must hold 11 + 2n + c bytes, which bounds the three arrays set up below. With n =
    // 3 and c = 3 that is 20 bytes; 19 bytes give 13 < 14 and the notice. This still counts as a
    // finished page, so the result is true.
    if (size - 6 < 5 || size - 6 < 2 * n + c + 5 || n < 1) {
        out = ToCourierPreHtml(ToBoldHtml(I3cStateName(state)) + QStringLiteral("\n\n[Insufficient data]\n"));
        return true;
    }
    // values and symbols run in step, but flags has an index of its own (k), as it may hold fewer
    // entries.
    const quint8 *values = r + 11, *symbols = r + 11 + n, *flags = r + 11 + 2 * n;

    // After a repeated start the defining byte is not among this row's values. It is taken from
    // the row before as its third value, at 11 + 2 = 13; -1 means none was found.
    int defining = -1;
    if (pg.row > 0 && restart > 0) {
        if (const PAReportRecord *prev = pg.store->At(quint64(pg.row - 1))) {
            // The cell index needs no check: this page is reached only after BuildMctpDetail has
            // read more than five bytes through the same index.
            const QByteArray pr = prev->cells[MctpPacketCell(pg.mode, MctpPacketField::Raw)].toByteArray();
            if (pr.size() > 13 && quint8(pr[1]) > 2)
                defining = quint8(pr[13]);
        }
    }

    QString text;
    const QColor colour = I3cHeadingText(state, code, text);
    text += QLatin1Char('\n');

    // After a repeated start under CCC 07h the data values are gathered into a round of eight
    // instead of being decoded one by one.
    const bool entdaa = code == 0x07 && restart > 0;
    // k is the next unused flag, p the position of a data byte within the CCC's data. p starts so
    // that the first data byte gets 0: address, CCC, data count -2, -1, 0, and after a repeated
    // start address, data count -1, 0.
    int k = 0, p = restart > 0 ? -1 : -2;
    quint8 lastAddress = 0;
    bool mdbShown = false, roundShown = false;
    int context = -1;
    quint8 roundValues[8], roundBits[8], roundRecord[9] = {};
    int collected = 0;
    for (int i = 0; i < n; ++i, ++p) {
        const quint8 b = values[i];
        const char sym = char(symbols[i]);
        // A value past the last stored flag counts as 0. PrivateDataText is also given k < c, so
        // it can tell that from a stored 0.
        const int ack = k < c ? (flags[k] & 1) : 0;
        if (sym == '2') {
            text += QStringLiteral("  Address  : %1h\n").arg(Hh(b >> 1));
            text += QStringLiteral("  R/W      : %1 (%2)\n").arg((b & 1) ? QStringLiteral("Read") : QStringLiteral("Write")).arg(b & 1);
            text += QStringLiteral("  ACK      : %1\n").arg(ack);
            EntdaaTargetText(*pg.decoder, b, state, text);
            // Kept with its R/W bit, from which the direction of the following private data is
            // derived.
            lastAddress = b;
            ++k;
        } else if (sym == '5') {
            text += QLatin1Char('\n') + ToColorSpanHtml(ToBoldHtml(pa::modules::i3c::I3cName(b)), colour)
                    + QStringLiteral(" (CCC %1h)\n").arg(Hh(b));
            text += QStringLiteral("  T-bit    : %1\n").arg(ack ? QStringLiteral("T1") : QStringLiteral("T0"));
            text += b == 0x07 ? QStringLiteral("  Enter Dynamic Address Assignment\n") : CccDescriptionLine(b);
            ++k;
        } else if (sym == '7' && !entdaa) {
            const QString tbit = ack ? QStringLiteral("T1") : QStringLiteral("T0");
            // In state 18 the first data byte is the MDB; mdbShown sends later ones on to the
            // branches below.
            if (state == 18 && !mdbShown) {
                text += QStringLiteral("  MDB      : %1h%2\n")
                            .arg(Hh(b), b == 0xAE ? QStringLiteral(" (MCTP reply ready - DSP0233)") : QString());
                mdbShown = true;
                ++k;
            } else if (DecodeCccByte(state, code, restart, p, b, lastAddress, defining, context, text)) {
                // The byte is decoded, but with no flag stored there is no T-bit to print and k
                // stays where it is.
                if (k >= c)
                    continue;
                if (code != 0x07)
                    text += QStringLiteral(", %1\n").arg(tbit);
                ++k;
            } else {
                if (state == 7)
                    PrivateDataText(b, ack, (lastAddress & 1) == 0, k < c, text);
                else if (state == 2)
                    text += QStringLiteral("\n%1, %2\n").arg(Hh(b), ack ? QStringLiteral("NACK") : QStringLiteral("ACK"));
                else
                    text += QStringLiteral("\n%1, %2\n").arg(Hh(b), tbit);
                ++k;
            }
        } else if (sym == '7') {
            // Only eight values are stored, which keeps both arrays within bounds. collected goes
            // on counting and equals 8 just once, so a row prints one round at most.
            if (collected < 8) {
                roundValues[collected] = b;
                roundBits[collected] = quint8(ack);
            }
            ++collected;
            ++k;
            if (collected == 8) {
                // An ENTDAA round is a six-byte provisioned ID, BCR and DCR, so the DCR is read
                // from index 7 of the assembled record.
                EntdaaRoundText(roundValues, roundBits, roundRecord, text);
                if (roundRecord[7] == 0xCC)
                    text += QStringLiteral("  (DCR CCh: an MCTP endpoint - DSP0233)\n");
                roundShown = true;
                text += QLatin1Char('\n');
            }
        }
    }

    // The errors the row lists at the end of its summary.
    const QString summary = record.cells[MctpPacketCell(pg.mode, MctpPacketField::MsgBody)].toString();
    // Takes the text between the last '[' and a closing ']'. For "abc [x, y]" open is 4 and the
    // size 10, so mid(5, 4) gives "x, y". A summary that does not end in ']' adds no error
    // section.
    const int open = summary.lastIndexOf(QLatin1Char('['));
    if (summary.endsWith(QLatin1Char(']')) && open >= 0) {
        const QString list = summary.mid(open + 1, summary.size() - open - 2).trimmed();
        if (!list.isEmpty()) {
            text += QLatin1Char('\n') + ToColorSpanHtml(ToBoldHtml(QStringLiteral("Errors")), kErrorRed) + QLatin1Char('\n');
            for (const QString &e : list.split(QLatin1Char(','))) {
                const QString t = e.trimmed();
                if (t.isEmpty())
                    continue;
                // The summary is plain text going into an HTML page, so it is escaped before the
                // colour span is put around it.
                text += QStringLiteral("  ") + ToColorSpanHtml(QStringLiteral("- ") + t.toHtmlEscaped(), kErrorRed)
                        + QLatin1Char('\n');
            }
            text += kRule;
        }
    }

    // After a complete ENTDAA round the dump shows its eight assembled bytes, otherwise the n raw
    // values including the address.
    const QByteArray dump = roundShown ? QByteArray(reinterpret_cast<const char *>(roundRecord), 8)
                                       : QByteArray(reinterpret_cast<const char *>(values), n);
    text += QStringLiteral("\n\n") + FormatHexDumpHtml(dump, 8, 0, QStringLiteral("[Raw Data]"), true, 0);
    out = ToCourierPreHtml(text);
    return true;
}

// ---- packet page ---------------------------------------------------------------------------------

bool PacketPage(const Page &pg, const QByteArray &raw, QString &out)
{
    const auto *r = reinterpret_cast<const quint8 *>(raw.constData());
    const int n = r[1];
    const int state = r[8];
    // Only the header and the values are used here, so the symbols and flags need not be present.
    if (raw.size() < 11 + n)
        return false;
    const quint8 *d = r + 11;
    FieldGrid grid;
    auto row = [&](int k) { AddGridRow(grid, QStringLiteral("+%1").arg(k)); };
    // State 2 gets the SMBus header whatever the settings say. h is the offset of the first MCTP
    // transport byte: 4 after address, command code, byte count and source address, or 1 after the
    // I3C address alone.
    const bool binding = pg.binding == 2 || state == 2;
    const int h = binding ? 4 : 1;
    if (n > 0) {
        row(0);
        AddGridField(grid, QStringLiteral("Slave Address"), 7, HexByte(d[0] >> 1) + QLatin1Char('h'), kColourBinding);
        AddGridField(grid, (d[0] & 1) ? QStringLiteral("Rd") : QStringLiteral("Wr"), 1, BitText(d[0]), kColourBinding);
    }
    if (binding) {
        if (n > 1) {
            row(1);
            AddGridField(grid, QStringLiteral("Command Code"), 8,
                         HexByte(d[1]) + (d[1] == 0x0F ? QStringLiteral(" (MCTP)") : QStringLiteral(" (≠ 0Fh!)")),
                         kColourBinding);
        }
        if (n > 2) {
            row(2);
            QString v = HexByte(d[2]);
            // The byte count leaves out the address, command code, the count itself and the PEC. A
            // packet of n = 14 should therefore say 0Ah; any other value is shown with "(exp
            // 0Ah)".
            if (n >= 4 && n != d[2] + 4)
                v += QStringLiteral(" (exp ") + HexByte(n - 4) + QStringLiteral("h)");
            AddGridField(grid, QStringLiteral("Byte Count"), 8, v, kColourBinding);
        }
        if (n > 3) {
            row(3);
            AddGridField(grid, QStringLiteral("Source Slave Addr"), 7, HexByte(d[3] >> 1) + QLatin1Char('h'), kColourBinding);
            AddGridField(grid, (d[3] & 1) ? QStringLiteral("MCTP") : QStringLiteral("!MCTP(IPMI/IPMB)"), 1, BitText(d[3]),
                         kColourBinding);
        }
    }
    // Both stay 0 when the packet ends before its flags byte, so nothing after that is taken for a
    // message type.
    int som = 0, eom = 0;
    if (n > h) {
        row(h);
        AddGridField(grid, QStringLiteral("Resv"), 4, HexNibble(d[h] >> 4), kColourTransport);
        AddGridField(grid, QStringLiteral("Hdr Ver"), 4,
                     HexNibble(d[h] & 0x0F) + ((d[h] & 0x0F) == 1 ? QString() : QStringLiteral(" (invalid!)")),
                     kColourTransport);
    }
    if (n > h + 1) {
        row(h + 1);
        AddGridField(grid, QStringLiteral("Destination EID"), 8, MctpEidText(d[h + 1], true), kColourTransport);
    }
    if (n > h + 2) {
        row(h + 2);
        AddGridField(grid, QStringLiteral("Source EID"), 8, MctpEidText(d[h + 2], false), kColourTransport);
    }
    if (n > h + 3) {
        const quint8 f = d[h + 3];
        som = f >> 7;
        eom = (f >> 6) & 1;
        row(h + 3);
        AddGridField(grid, QStringLiteral("SOM"), 1, BitText(f >> 7), kColourTransport);
        AddGridField(grid, QStringLiteral("EOM"), 1, BitText(f >> 6), kColourTransport);
        AddGridField(grid, QStringLiteral("PktSeq"), 2, QString::number((f >> 4) & 3), kColourTransport);
        AddGridField(grid, QStringLiteral("TO"), 1, BitText(f >> 3), kColourTransport);
        AddGridField(grid, QStringLiteral("Msg Tag"), 3, QString::number(f & 7), kColourTransport);
    }
    int b = h + 4;
    int type = -1, ic = 0;
    // Only the first packet of a message carries the type byte. In later ones type stays -1 and
    // the body starts directly behind the transport header.
    if (som && n > h + 4) {
        type = d[h + 4] & 0x7F;
        ic = d[h + 4] >> 7;
        row(h + 4);
        AddGridField(grid, QStringLiteral("IC"), 1, BitText(ic), kColourHeader);
        AddGridField(grid, QStringLiteral("Msg Type"), 7,
                     MctpMessageTypeName(type) + QStringLiteral(" (") + HexByte(type) + QLatin1Char(')'), kColourHeader);
        b = h + 5;
    }
    // SPDM pages name the sizes they were decoded with.
    const bool spdm = type == 5;
    if (n > b) {
        // The last byte is the PEC and not body. An SMBus first packet with n = 14 has b = 9, so
        // the body is the 4 bytes 9 to 12 and the PEC is byte 13.
        const int len = qMax(0, n - b - 1);
        bool decoded = false;
        if (som && len > 0) {
            // The integrity check closes the whole message, so the decoder hears of it only when
            // this first packet is also the last.
            decoded = DecodeMessageBody(grid, type, d + b, len, b, ic && eom, pg.sizes);
        }
        if (!decoded) {
            // Also reached by continuation packets. The row label counts from the packet start and
            // the field name from the body start, so the first body byte of a later SMBus packet
            // is "+8" with "Msg Body D0".
            for (int i = b; i < b + len; ++i) {
                row(i);
                AddGridField(grid, QStringLiteral("Msg Body D%1").arg(i - b), 8, HexByte(d[i]), kColourData);
            }
        }
        row(n - 1);
        QString pec = HexByte(d[n - 1]);
        if (n > 1) {
            // The PEC covers every byte before it, the address byte included.
            const quint8 calc = MctpPec(d, n - 1);
            pec += calc == d[n - 1] ? QStringLiteral(" (OK)") : QStringLiteral(" (BAD calc %1h)").arg(HexByte(calc));
        }
        AddGridField(grid, QStringLiteral("PEC"), 8, pec, kColourPecBad);
    }
    QString typeText = QStringLiteral("MCTP");
    if (pg.mode == 2) {
        const int target = n > 0 ? d[0] >> 1 : -1;
        const MctpAddressTables tables = pg.decoder->AddressTables();
        typeText = (target >= 0 && target <= 255 && tables.listed[target]) ? QStringLiteral("I2C_STATIC")
                                                                           : QStringLiteral("Private");
    }
    out = QStringLiteral("<b>Type:</b> %1<br><br>").arg(typeText);
    if (spdm)
        out += SpdmSizesNote(pg.sizes);
    out += RenderFieldGrid(grid) + QStringLiteral("<br><br>")
           + ToCourierPreHtml(FormatHexDumpHtml(QByteArray(reinterpret_cast<const char *>(d), n), 8, 0,
                                                QStringLiteral("[Raw Data]"), true, 0));
    return true;
}

// ---- message page --------------------------------------------------------------------------------

bool MessagePage(const Page &pg, const PAReportRecord &record, QString &out)
{
    QByteArray m = record.cells[MctpMessageCell::Raw].toByteArray();
    if (m.size() > 6 && quint8(m[0]) == 3)
        m = m.mid(6);
    if (m.isEmpty())
        return false;
    const auto *bytes = reinterpret_cast<const quint8 *>(m.constData());
    // L counts the type byte too, so the body has L - 1 bytes and its row labels start at +1.
    const int L = m.size();
    const int T = bytes[0] & 0x7F, ic = bytes[0] >> 7;
    const bool expanded = pg.decoder->RowExpanded(pg.row);

    QString page = QStringLiteral(
        "<table width='100%' cellspacing='0' cellpadding='5' style='border-collapse:collapse;"
        "font-family:Tahoma,Arial,sans-serif;'><tr style='background-color:#D4E6F1;'><td style='color:#1B4F72;"
        "font-size:11pt;border:1px solid #A9CCE3;'><b>%1</b> &nbsp;&middot;&nbsp; MsgType %2h &nbsp;&middot;&nbsp; "
        "%3 bytes</td></tr></table>").arg(MctpMessageTypeName(T).toHtmlEscaped(), HexByte(T)).arg(L - 1);
    if (record.cells[MctpMessageCell::SeqError].toInt() != 0)
        page += QStringLiteral("<b style=\"color:#C0392B;\">(PktSeq discontinuous)</b><br>");

    FieldGrid grid;
    AddGridRow(grid, QStringLiteral("+0"));
    AddGridField(grid, QStringLiteral("MsgType: %1 (%2h)").arg(MctpMessageTypeName(T), HexByte(T)), 8, QString(),
                 kColourHeader);
    const bool spdm = T == 5;
    if (L > 1) {
        // The whole message is at hand, so ic is passed on without the EOM test that PacketPage
        // needs.
        const bool decoded = DecodeMessageBody(grid, T, bytes + 1, L - 1, 1, ic, pg.sizes);
        if (!decoded) {
            for (int i = 0; i < L - 1; ++i) {
                AddGridRow(grid, QStringLiteral("+%1").arg(i + 1));
                AddGridField(grid, QStringLiteral("D%1").arg(i), 8, HexByte(bytes[i + 1]), kColourData);
            }
        }
    }
    const int rx = record.cells[MctpMessageCell::RxPec].toInt(), calc = record.cells[MctpMessageCell::CalcPec].toInt();
    const QString R = HexByte(rx) + QLatin1Char('h'), C = HexByte(calc) + QLatin1Char('h');
    AddGridRow(grid, QStringLiteral("PEC"));
    // The error cell decides, not the comparison of the two values. When they agree although the
    // error is set, the pair shown is not the one that failed, and the text points to an earlier
    // packet.
    if (record.cells[MctpMessageCell::PecError].toInt() == 0)
        AddGridField(grid, QStringLiteral("PEC"), 8, R, kColourTransport);
    else
        AddGridField(grid, QStringLiteral("PEC"), 8,
                     QStringLiteral("%1 (exp %2, %3)").arg(R, C, rx == calc ? QStringLiteral("BAD (earlier pkt)")
                                                                            : QStringLiteral("BAD")),
                     kColourPecBad);

    if (spdm)
        page += SpdmSizesNote(pg.sizes);
    page += kSectionDiv.arg(QStringLiteral("Decoded"));
    page += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='6' style='border-collapse:collapse;'>"
                           "<tr style='background-color:#FBFCFC;'><td style='color:#212F3D;border:1px solid #D5DBDB;"
                           "font-family:Consolas,monospace;font-size:9pt;line-height:160%;'>")
            + RenderFieldList(grid) + QStringLiteral("</td></tr></table>");
    page += kSectionDiv.arg(QStringLiteral("Fields"));
    const int N = grid.size();
    if (expanded || N <= 10) {
        page += RenderFieldGrid(grid);
        if (expanded) {
            page += kSectionDiv.arg(QStringLiteral("Raw Data"));
            page += ToCourierPreHtml(FormatHexDumpHtml(m, 16, 0, QStringLiteral("[Raw Data]"), true, 0));
        }
    } else {
        // A long grid keeps its first 8 and last 2 rows. With N = 25 that leaves 25 - 10 = 15 for
        // the "more rows" line. The PEC row is added last, so it stays visible.
        FieldGrid shortGrid = grid.mid(0, 8);
        FieldGridRow more;
        more.label = QStringLiteral("...");
        more.cells.append(FieldTextRow{QStringLiteral("… %1 more rows … (展開全部 to see all)").arg(N - 10), 8, QString(),
                                       kColourMoreRows});
        shortGrid.append(more);
        shortGrid.append(grid[N - 2]);
        shortGrid.append(grid[N - 1]);
        page += RenderFieldGrid(shortGrid);
    }
    // The link carries the row number, the same key by which RowExpanded is asked for the state
    // when the page is built.
    if (N > 10)
        page += QStringLiteral("<br><br><a href=\"mctp:toggle?row=%1\" style=\"color:#1F618D;font-weight:bold;\">%2</a>")
                    .arg(pg.row)
                    .arg((expanded ? MctpCollapseLinkText() : MctpExpandLinkText()).toHtmlEscaped());
    out = page;
    return true;
}

} // namespace

// Returns false for a missing context, store or record, a decoder of another type, a row out of
// range, or a record too short for any page.
bool BuildMctpDetail(PAModuleCtx *ctx, const PARowStore *store, qint64 row, QString &out)
{
    const auto *decoder = ctx ? dynamic_cast<const cPAMCTP_FWData *>(ctx->decoder) : nullptr;
    if (!decoder || !store || row < 0 || row >= qint64(store->Count()))
        return false;
    const PAReportRecord *record = store->At(quint64(row));
    if (!record)
        return false;
    // An SPDM message reads with the sizes in force when it passed (the
    // start-up sizes before the capture's first algorithm exchange).
    Page pg{ctx, decoder, store, row, decoder->TransportMode(), decoder->TransportMode(), decoder->SpdmSizesAt(record->time)};
    // The settings override the binding; without MCTP settings the decoder's own mode stays in
    // place.
    if (const auto *param = dynamic_cast<const cMCTPParam *>(ctx->param))
        pg.binding = param->TransportMode();

    // Also tells the two tables apart: a row with five bytes or fewer in the packet table's Raw
    // cell is treated as a message row.
    const int rawCell = MctpPacketCell(pg.mode, MctpPacketField::Raw);
    const QByteArray raw = rawCell >= 0 ? record->cells[rawCell].toByteArray() : QByteArray();
    if (raw.size() <= 5)
        return MessagePage(pg, *record, out);

    // Packet table.
    if (raw.size() < 6 || raw.size() - 6 < 5)
        return false;
    // At least 11 bytes are present from here on, so the header reads here and in both page
    // builders stay inside the record.
    const auto *r = reinterpret_cast<const quint8 *>(raw.constData());
    const int restart = (r[6] << 8) | r[7];
    const int state = r[8];
    const int code = r[10];
    bool mctp;
    const int blob = TransferRecordLength(r, raw.size());
    // One byte more than the computed length means the decoder's endpoint byte is there, and it
    // settles the question.
    if (raw.size() == blob + 1) {
        mctp = r[blob] != 0;
    } else {
        // Without that byte the first value is read as the address, 7 bits after the shift, and
        // must be configured or learned in the decoder's tables. With no value the address is -1
        // and the row is not MCTP.
        const int address = r[1] > 0 && raw.size() > 11 ? r[11] >> 1 : -1;
        const MctpAddressTables t = decoder->AddressTables();
        mctp = address >= 0 && address < 128 && (t.configured[address] || t.learned[address]);
    }
    // The text page takes state 18, transfers outside MCTP endpoints, and I3C transfers in state 5
    // or 6 that follow a repeated start under a CCC other than FFh. What remains is laid out as an
    // MCTP packet.
    const bool text = state == 18 || (pg.mode == 1 && restart > 0 && code != 0xFF && (state == 5 || state == 6)) || !mctp;
    if (text)
        return TransferTextPage(pg, raw, *record, out);
    return PacketPage(pg, raw, out);
}

} // namespace pa::modules::mctp
