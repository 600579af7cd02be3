// The detail pages of the LTPI tables: the frame page (its fields by the
// frame layouts, the vendor rows, the CRC and the raw bytes) and the page of
// a tunnel row built from its transaction payload; and the payload builders
// the decoder stores in the RAW cell.

#include "pa/modules/ltpi/LTPIModule.h"

#include <QStringList>

namespace pa::modules::ltpi {

namespace {

// Builds the HTML detail pages of report rows, and the byte payloads that some of these pages are
// made from. A payload starts with a family byte and a format byte, followed by fields at fixed
// offsets with the low byte first; the builders and the row functions further down share these
// layouts and have to change together. ltpiDetailHtml is the entry point: by the channel cell it
// sends tunnel rows to ltpiTransactionHtml, which picks a row function from the first two bytes,
// and other rows to ltpiFrameHtml. A payload that fails its checks gives false and leaves the
// output string as it was.
QString esc(const QString &s) { return s.toHtmlEscaped(); }
// The mask keeps the low byte, so a negative value still gives two digits: -1 prints as FF.
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }
QString hex4Text(int v) { return QStringLiteral("0x%1").arg(v & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper(); }
QString bin16(int v) { return QStringLiteral("b%1").arg(v & 0xFFFF, 16, 2, QLatin1Char('0')); }
// Reads the 16-bit fields of the payloads, low byte first: 34 12 gives 0x1234.
int le16(const quint8 *p) { return p[0] | (p[1] << 8); }

// The order is fixed by the readers: data bits, parity, stop bits, idle level. The block sits at
// offset 4 of a burst payload, and a sample payload holds the same four bytes at offset 5.
void appendConfig(QByteArray &p, const LtpiUartConfig &c)
{
    p.append(char(c.dataBits)).append(char(c.parity)).append(char(c.stopBits)).append(char(c.idleHigh ? 1 : 0));
}
// Low byte first, to match PAGetLE in the row functions: 115200 (0x0001C200) is stored as 00 C2 01
// 00.
void appendLe32(QByteArray &p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

// ---- payloads -------------------------------------------------------------------------------

QByteArray ltpiUartBurstPayload(const QByteArray &bytes, quint32 errors, int first, int last, const LtpiUartConfig &c)
{
    // Layout read back by uartBurstRows: 0 family, 1 format, 2 a constant 3 that the reader tests,
    // 3 errors, 4 to 7 setup, 8 and 9 first and last frame, 10 to 13 baud, 14 and 15 length, data
    // from 16.
    QByteArray p;
    p.append(char(2)).append(char(2)).append(char(3)).append(char(errors & 0xFF));
    appendConfig(p, c);
    // One byte per frame number, so a value of 300 would be stored as 44.
    p.append(char(first & 0xFF)).append(char(last & 0xFF));
    appendLe32(p, quint32(c.baud));
    // The length field has 16 bits while the bytes are appended whole; the two agree for bursts of
    // up to 65535 bytes.
    p.append(char(bytes.size() & 0xFF)).append(char((bytes.size() >> 8) & 0xFF));
    p.append(bytes);
    return p;
}

// A fixed 14 bytes, read back by uartSampleRows: 2 mode, 3 value, 4 errors, 5 to 8 setup, 9 frame,
// 10 to 13 baud. In mode 0 the value is a UART byte, in the other modes a level.
QByteArray ltpiUartSamplePayload(int mode, int value, quint32 errors, int frame, const LtpiUartConfig &c)
{
    QByteArray p;
    p.append(char(2)).append(char(1)).append(char(mode)).append(char(value & 0xFF)).append(char(errors & 0xFF));
    p.append(char(c.dataBits)).append(char(c.parity)).append(char(c.stopBits)).append(char(c.idleHigh ? 1 : 0));
    p.append(char(frame & 0xFF));
    appendLe32(p, quint32(c.baud));
    return p;
}

// A header of 17 bytes, then the old and the new vector, whose lengths stand at 13 and 15. The new
// vector follows the old one directly, so with an empty oldBits, as in an initial record, it
// starts at offset 17.
QByteArray ltpiNlVectorPayload(const LtpiNlRecord &r)
{
    QByteArray p;
    p.append(char(4)).append(char(2)).append(char(r.kind)).append(char(r.lane)).append(char(r.reason));
    p.append(char(r.flags & 0xFF));
    p.append(char(r.width & 0xFF)).append(char((r.width >> 8) & 0xFF));
    p.append(char(r.sliceCount)).append(char(r.seenCount)).append(char(r.frameCounter & 0xFF));
    p.append(char(r.previousFc & 0xFF)).append(char(r.skipped & 0xFF));
    p.append(char(r.oldBits.size() & 0xFF)).append(char((r.oldBits.size() >> 8) & 0xFF));
    p.append(char(r.newBits.size() & 0xFF)).append(char((r.newBits.size() >> 8) & 0xFF));
    p.append(r.oldBits).append(r.newBits);
    return p;
}

// ---- the frame page ---------------------------------------------------------------------------

QString ltpiFrameHtml(const quint8 *f, int lane, const QByteArray &info, bool reflected, const cLTPIParam *param)
{
    // f must hold 16 bytes, the last being the CRC. A mismatch does not stop the page: the fields
    // are still listed, and the result is shown in the heading and in the CRC row.
    const bool ok = ltpiFrameCrc(f, reflected) == f[15];
    QString subtype;
    const QString comma = ltpiClassifyFrame(f[0], f[1], &subtype);
    QString h = QStringLiteral("<html><body style='font-family:Consolas,monospace;'>");
    h += QStringLiteral("<b>%1</b> &nbsp; (%2)&nbsp; Dir: <b>%3</b>&nbsp; CRC: <b style='color:%4'>%5</b><br>")
             .arg(esc(comma), esc(subtype), lane == 0 ? QStringLiteral("Tx") : QStringLiteral("Rx"),
                  ok ? QStringLiteral("#2c7") : QStringLiteral("#e33"), ok ? QStringLiteral("OK") : QStringLiteral("ERROR"));
    const auto *ib = reinterpret_cast<const quint8 *>(info.constData());
    // The speed line is optional. The size is tested before the bytes are read, and byte 2 must be
    // 1 to 9 because it is a 1-based index: 1 selects entry 0 of kLtpiSpeeds, while 0 would fall
    // in front of the table.
    if (info.size() >= 20 && ib[0] == 0xA1 && ib[2] >= 1 && ib[2] <= 9)
        h += QStringLiteral("Speed: <b>%1 %2</b><br>")
                 .arg(QLatin1String(kLtpiSpeeds[ib[2] - 1].name), (ib[3] & 1) ? QStringLiteral("DDR") : QStringLiteral("SDR"));
    h += QStringLiteral("<table cellspacing='0' cellpadding='2' border='1' style='border-collapse:collapse;'>");
    h += QStringLiteral("<tr style='background:#eee;'><th>Byte</th><th>Bits</th><th>Field</th><th>Value</th><th>Decoded</th></tr>");
    std::vector<LtpiFrameField> fields;
    ltpiWalkFrameFields(f, ok, fields);
    for (const LtpiFrameField &x : fields) {
        // A negative lowBit marks a row for the whole byte, which is shaded. Other rows show a bit
        // or a range: highBit 7 with lowBit 4 gives [7:4].
        const bool whole = x.lowBit < 0;
        QString bits;
        if (whole)
            bits = QStringLiteral("[7:0]");
        else if (x.highBit == x.lowBit)
            bits = QStringLiteral("[%1]").arg(x.lowBit);
        else
            bits = QStringLiteral("[%1:%2]").arg(x.highBit).arg(x.lowBit);
        // The value table comes first. The speed capability text is a fallback for whole-byte rows
        // of four kinds, where the flag is false for 12 and 14 and true for 13 and 15.
        QString decoded = ltpiValueName(x.values, x.value);
        if (decoded.isEmpty() && whole) {
            if (x.kind == 12 || x.kind == 14)
                decoded = ltpiSpeedCapabilityText(quint8(x.value), false);
            else if (x.kind == 13 || x.kind == 15)
                decoded = ltpiSpeedCapabilityText(quint8(x.value), true);
        }
        // The last four texts go in through one arg call, which replaces them in a single pass, so
        // a percent sequence inside a field name is not taken for a placeholder.
        h += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                 .arg(whole ? QStringLiteral(" style='background:#f4f4ff;'") : QString())
                 .arg(x.byte)
                 .arg(bits, esc(x.name), QStringLiteral("0x%1").arg(hex2(x.value)).toUpper(), esc(decoded));
    }
    // param may be null, and the vendor rows are then left out. When enabled they stand between
    // the decoded fields and the CRC row.
    if (param && param->Field(LTPIField::OemParsing))
        h += ltpiVendorRows(f, param->Field(LTPIField::OemAdvanced) != 0);
    h += QStringLiteral("<tr style='background:#f4f4ff;'><td>15</td><td>[7:0]</td><td>CRC8</td><td>0x%1</td><td>%2</td></tr>")
             .arg(hex2(f[15]), ok ? QStringLiteral("OK") : QStringLiteral("ERROR"))
             .toUpper();
    h += QStringLiteral("</table>");
    h += QStringLiteral("<br>Raw: <code>%1</code></body></html>").arg(ltpiRawFrameHex(f));
    return h;
}

// Returns false without touching out when the row does not exist or holds no usable payload. The
// raw argument matters for frame rows; tunnel rows take their bytes from the Raw cell.
bool ltpiDetailHtml(cPALTPI_FWData *decoder, PARowStore *store, const QByteArray &raw, qint64 r, QString &out,
                    const cLTPIParam *param)
{
    if (!store || r < 0 || r >= store->Count())
        return false;
    const PAReportRecord &row = *store->At(quint64(r));
    const QVariant c0 = row.cells[0];
    // An empty cell becomes -1, which is outside the tunnel codes and is later shown as lane 0.
    const int channel = c0.isValid() ? c0.toInt() : -1;
    // Twelve consecutive codes starting at CodeChannelFirst mark the tunnel rows; other values are
    // handled as frame rows.
    if (c0.isValid() && channel >= CodeChannelFirst && channel <= CodeChannelFirst + 11) {
        const QByteArray p = row.cells[LTPICell::Raw].toByteArray();
        // Byte 0 is a leading 3 in front of the family byte. The call below therefore gets the
        // pointer moved on by one and the size less one, and the minimum of 3 leaves it the two
        // bytes it needs to choose a layout.
        if (p.size() < 3 || quint8(p[0]) != 3)
            return false;
        const QString html =
            ltpiTransactionHtml(reinterpret_cast<const quint8 *>(p.constData()) + 1, p.size() - 1, row);
        // An empty page means an unknown layout or a payload too short for it.
        if (html.isEmpty())
            return false;
        out = html;
        return true;
    }
    QByteArray payload = row.cells[LTPICell::Data].toByteArray();
    // Bytes handed in by the caller replace those of the cell, provided they begin with the same
    // marker 3.
    if (!raw.isEmpty() && quint8(raw[0]) == 3)
        payload = raw;
    // The Data cell must hold a byte array even if raw supplied the bytes. The 22 is made of 6
    // bytes in front of the frame and the 16 of the frame, so the copy below stays inside the
    // payload.
    if (row.cells[LTPICell::Data].type() != QVariant::ByteArray || payload.size() < 22 || quint8(payload[0]) != 3)
        return false;
    quint8 f[16];
    std::memcpy(f, payload.constData() + 6, 16);
    // Without a decoder the CRC is checked in the form that is not reflected.
    const bool reflected = decoder && decoder->UseReflected();
    out = ltpiFrameHtml(f, channel == 1 ? 1 : 0, row.cells[LTPICell::Info].toByteArray(), reflected, param);
    return true;
}

// ---- the tunnel transaction page -------------------------------------------------------------

namespace {

// Escapes the three texts, so callers pass plain text and must not escape it first. The colour
// goes into the style as it is and has to be a colour value; when empty, the row stays unshaded.
void detailRow(QString &h, const QString &label, const QString &decoded, const QString &meaning,
               const QString &colour = QString())
{
    h += QStringLiteral("<tr%1><td><b>%2</b></td><td>%3</td><td style='color:#555;'>%4</td></tr>")
             .arg(colour.isEmpty() ? QString() : QStringLiteral(" style='background:%1;'").arg(colour), esc(label),
                  esc(decoded), esc(meaning));
}

QString frameNo(int v) { return QString::number(v); }

// Offsets: 2 address, 3 operation, 4 flags, 5 ACK count, 6 NACK position, 7 termination, 8 and 9
// data length, data from 10. A payload shorter than this header is refused before a row is added.
bool i2cRows(QString &h, const quint8 *p, int n)
{
    if (n < 10)
        return false;
    const int address = p[2], op = p[3], flags = p[4], acks = p[5], nackIndex = p[6], term = p[7];
    // The stored length is clipped to the bytes present: a length of 20 in a payload of 16 bytes
    // shows 6.
    const int length = qMin(le16(p + 8), n - 10);
    detailRow(h, QStringLiteral("Operation"),
              op == 1 ? QStringLiteral("Read (Target -> Controller)")
              : op == 0 ? QStringLiteral("Write (Controller -> Target)")
                        : QStringLiteral("Address only"),
              QStringLiteral("Reconstructed from paired C2T/T2C LTPI events"));
    // The wire byte is the address shifted left by one with the read flag in bit 0: address 0x50
    // gives 0xA1 for a read and 0xA0 otherwise.
    detailRow(h, QStringLiteral("7-bit address"), QStringLiteral("0x%1").arg(hex2(address)).toUpper(),
              QStringLiteral("Wire address byte 0x%1").arg(hex2(((address << 1) & 0xFF) | (op == 1 ? 1 : 0))).toUpper());
    // Bit 0 is a NACK that counts as an error. Bit 1 is the NACK that normally ends a read, so it
    // gets neither the red shading nor the error row.
    const bool nack = flags & 1;
    QString result;
    if (nack)
        result = (nackIndex >= 1 && nackIndex <= 254) ? QStringLiteral("NACK at data[%1]").arg(nackIndex - 1)
                                                      : QStringLiteral("NACK at address");
    else
        result = (flags & 2) ? QStringLiteral("NACK(end, normal read termination)") : QStringLiteral("ACK");
    detailRow(h, QStringLiteral("Result"), result,
              QStringLiteral("%1 ACK event%2").arg(acks).arg(acks == 1 ? QString() : QStringLiteral("s")),
              nack ? QStringLiteral("#FFE6E6") : QString());
    static const char *const terms[5] = {"STOP", "Repeated START", "Capture ended before STOP",
                                         "Open (transaction so far)", "Link lost before STOP"};
    // Codes outside 1 to 4 fall back to entry 0, STOP, which also keeps the index inside the
    // table.
    detailRow(h, QStringLiteral("Termination"), QLatin1String(terms[(term >= 1 && term <= 4) ? term : 0]),
              QStringLiteral("Transaction boundary"));
    detailRow(h, QStringLiteral("Data length"), QString::number(length), QStringLiteral("bytes"));
    detailRow(h, QStringLiteral("Data (hex)"), ltpiHexDump(p + 10, length), QStringLiteral("Index [0] starts at the left"));
    detailRow(h, QStringLiteral("Data (ASCII)"), ltpiAsciiText(p + 10, length), QStringLiteral("Non-printable bytes shown as '.'"));
    if (nack)
        h += QStringLiteral("<tr style='background:#FFE0E0; color:#A00000;'><td colspan='3'><b>Error:</b> %1</td></tr>").arg(esc(result));
    return true;
}

// cfg points at the four setup bytes. The fourth, the idle level, is not used here; the callers
// read it themselves at offset 7 or 8.
QString setupOf(const quint8 *cfg, quint32 baud)
{
    return ltpiUartSetupText(int(baud), cfg[0], cfg[1], cfg[2]);
}

// The test on byte 2 matches the constant written by ltpiUartBurstPayload, so a payload with
// another value there is refused.
bool uartBurstRows(QString &h, const quint8 *p, int n, bool tx)
{
    if (n < 16 || p[2] != 3)
        return false;
    // Bit 0 is a parity error, bit 1 a framing error and bit 2 a final stop bit that was not
    // captured. They apply to the burst as a whole and do not tell which byte was affected.
    const int errors = p[3];
    const quint32 baud = PAGetLE<quint32>(p, 10);
    // Clipped to what follows offset 16. Since n is at least 16 here, the result cannot be
    // negative.
    const int length = qMin(le16(p + 14), n - 16);
    detailRow(h, QStringLiteral("Source"), tx ? QStringLiteral("TxD stream") : QStringLiteral("RxD stream"),
              QStringLiteral("Default I/O frame #%1 to #%2").arg(frameNo(p[8]), frameNo(p[9])));
    detailRow(h, QStringLiteral("UART setup"), setupOf(p + 4, baud), p[7] ? QStringLiteral("Idle high") : QStringLiteral("Idle low"));
    detailRow(h, QStringLiteral("Burst length"), QString::number(length), QStringLiteral("bytes"));
    detailRow(h, QStringLiteral("Data (hex)"), ltpiHexDump(p + 16, length), QStringLiteral("Consecutive reconstructed UART bytes"));
    detailRow(h, QStringLiteral("Data (ASCII)"), ltpiAsciiText(p + 16, length), QStringLiteral("Non-printable bytes shown as '.'"));
    detailRow(h, QStringLiteral("Parity"), (errors & 1) ? QStringLiteral("ERROR") : QStringLiteral("OK"),
              QStringLiteral("Aggregate burst result"), (errors & 1) ? QStringLiteral("#FFE6E6") : QString());
    // With both bits set, the framing error decides the decoded text and the colour. A stop bit
    // that was not captured is shaded yellow, not red.
    detailRow(h, QStringLiteral("Framing"),
              (errors & 2) ? QStringLiteral("ERROR") : (errors & 4) ? QStringLiteral("Not captured") : QStringLiteral("OK"),
              (errors & 4) ? QStringLiteral("Capture ended before final stop bit") : QStringLiteral("Aggregate burst result"),
              (errors & 2) ? QStringLiteral("#FFE6E6") : (errors & 4) ? QStringLiteral("#FFF2CC") : QString());
    return true;
}

// This layout has no variable part, so the one size test covers all the offsets read below, the
// last being the baud at 10 to 13.
bool uartSampleRows(QString &h, const quint8 *p, int n, bool tx)
{
    if (n < 14)
        return false;
    const int mode = p[2], value = p[3], errors = p[4];
    const quint32 baud = PAGetLE<quint32>(p, 10);
    detailRow(h, QStringLiteral("Source"), tx ? QStringLiteral("TxD / RTS samples") : QStringLiteral("RxD / CTS samples"),
              QStringLiteral("Default I/O frame #%1").arg(frameNo(p[9])));
    detailRow(h, QStringLiteral("UART setup"), setupOf(p + 5, baud), p[8] ? QStringLiteral("Idle high") : QStringLiteral("Idle low"));
    // Mode 0 is a UART byte and gets parity and framing rows. Mode 1 is a flow control level and
    // other modes a plain line level, for which those checks have no meaning.
    if (mode == 0) {
        // Values from 0x20 to 0x7E are printable ASCII; the rest show as a dot.
        const QChar ch = (value >= 0x20 && value <= 0x7E) ? QChar(ushort(value)) : QLatin1Char('.');
        // The character is joined on after toUpper, so 0x61 still shows as a and not as A.
        detailRow(h, QStringLiteral("Byte"), QStringLiteral("0x%1 / %2 / '").arg(hex2(value)).arg(value).toUpper() + ch + QLatin1Char('\''),
                  QStringLiteral("b%1").arg(value, 8, 2, QLatin1Char('0')));
        detailRow(h, QStringLiteral("Parity"), (errors & 1) ? QStringLiteral("ERROR") : QStringLiteral("OK"),
                  QStringLiteral("Sampled parity bit"), (errors & 1) ? QStringLiteral("#FFE6E6") : QString());
        detailRow(h, QStringLiteral("Framing"),
                  (errors & 2) ? QStringLiteral("ERROR") : (errors & 4) ? QStringLiteral("Not captured") : QStringLiteral("OK"),
                  (errors & 4) ? QStringLiteral("Capture ended before stop bit") : QStringLiteral("Stop bit check"),
                  (errors & 2) ? QStringLiteral("#FFE6E6") : (errors & 4) ? QStringLiteral("#FFF2CC") : QString());
    } else {
        detailRow(h, mode == 1 ? QStringLiteral("Flow control") : QStringLiteral("Line level"),
                  value ? QStringLiteral("High") : QStringLiteral("Low"),
                  mode == 1 ? QStringLiteral("RTS/CTS state") : QStringLiteral("Edge-only decode"));
    }
    detailRow(h, QStringLiteral("Sampling"),
              (errors & 8) ? QStringLiteral("Bit clock unavailable") : QStringLiteral("3 samples per LTPI I/O frame"),
              QStringLiteral("UART bytes are reconstructed from oversampled line states"),
              (errors & 8) ? QStringLiteral("#FFF2CC") : QString());
    // Mask 3 covers parity and framing. A stop bit that was not captured (4) or an unavailable bit
    // clock (8) is shaded above but does not add the error row.
    if (errors & 3)
        h += QStringLiteral("<tr style='background:#FFE0E0; color:#A00000;'><td colspan='3'><b>Error:</b> UART parity/framing check failed</td></tr>");
    return true;
}

// Offsets: 2 frame counter, 3 flags, then four 16-bit values: previous LL at 4, current LL at 6,
// previous NL at 8 and current NL at 10.
bool gpioSliceRows(QString &h, const quint8 *p, int n)
{
    if (n < 12)
        return false;
    const int fc = p[2], flags = p[3];
    const int llPrev = le16(p + 4), ll = le16(p + 6), nlPrev = le16(p + 8), nl = le16(p + 10);
    detailRow(h, QStringLiteral("Frame Counter"), QString::number(fc), QStringLiteral("Selects NL GPIO slice"));
    detailRow(h, QStringLiteral("LL previous"), hex4Text(llPrev), bin16(llPrev));
    // Flag 2 decides whether LL counts as changed; the two values are not compared here.
    detailRow(h, QStringLiteral("LL current"), hex4Text(ll),
              (flags & 2) ? ltpiGpioChangeText(quint16(ll), quint16(llPrev)) : QStringLiteral("unchanged"),
              (flags & 2) ? QStringLiteral("#EAF4FF") : QString());
    detailRow(h, QStringLiteral("NL[%1] previous").arg(fc), hex4Text(nlPrev), bin16(nlPrev));
    // Flag 4, a change, goes before flag 8, the first value of a slice. A baseline has nothing to
    // be compared with, so it gets its own text and colour.
    detailRow(h, QStringLiteral("NL[%1] current").arg(fc), hex4Text(nl),
              (flags & 4)   ? ltpiGpioChangeText(quint16(nl), quint16(nlPrev))
              : (flags & 8) ? QStringLiteral("new slice baseline")
                            : QStringLiteral("unchanged"),
              (flags & 4) ? QStringLiteral("#EAF4FF") : (flags & 8) ? QStringLiteral("#FFF8DC") : QString());
    return true;
}

bool gpioBankRows(QString &h, const quint8 *p, int n)
{
    if (n < 8)
        return false;
    const bool nlBank = p[2] != 0;
    const int current = le16(p + 3), mask = le16(p + 5), fc = p[7];
    // The payload holds no previous value. Flipping the changed bits brings it back: current
    // 0x0005 with mask 0x0003 gives 0x0006.
    const int previous = current ^ mask;
    detailRow(h, QStringLiteral("Bank"), nlBank ? QStringLiteral("Normal Latency GPIO slice") : QStringLiteral("Low Latency GPIO"),
              nlBank ? QStringLiteral("Frame Counter selects the NL slice") : QStringLiteral("Direct low-latency value"));
    detailRow(h, QStringLiteral("Frame Counter"), QString::number(fc),
              nlBank ? QStringLiteral("NL slice index context") : QStringLiteral("Source I/O frame"));
    detailRow(h, QStringLiteral("Previous"), hex4Text(previous), bin16(previous));
    detailRow(h, QStringLiteral("Current"), hex4Text(current), bin16(current));
    // A mask of 0 stands for the first value seen, not for a change, and Previous then equals
    // Current.
    detailRow(h, QStringLiteral("Changed mask"), hex4Text(mask),
              mask ? ltpiGpioChangeText(quint16(current), quint16(previous)) : QStringLiteral("Initial baseline"),
              mask ? QStringLiteral("#EAF4FF") : QStringLiteral("#FFF8DC"));
    return true;
}

// Reads the layout of ltpiNlVectorPayload. Kind 0 is the first full vector, 1 a change, 2 a frame
// counter jump and 3 a vector closed before all its slices were seen.
bool nlVectorRows(QString &h, const quint8 *p, int n)
{
    if (n < 17)
        return false;
    const int kind = p[2], reason = p[4], flags = p[5], width = le16(p + 6), slices = p[8], seen = p[9];
    const int fc = p[10], prevFc = p[11], skipped = p[12];
    const int pl = le16(p + 13), cl = le16(p + 15);
    // A payload cut short is refused here, where the I2C and UART burst rows clip the length. The
    // new vector is found through the length of the old one, so both must fit before either is
    // read.
    if (n < 17 + pl + cl)
        return false;
    const quint8 *prev = p + 17, *cur = p + 17 + pl;
    detailRow(h, QStringLiteral("NL GPIO count"), QString::number(width),
              QStringLiteral("%1 slice%2 of 16 bits").arg(slices).arg(slices == 1 ? QString() : QStringLiteral("s")));
    // A jump has no vectors, so its rows show the two counters and the number of slices skipped.
    // With previous 2 and current 5 in a vector of 4 slices, that is 2 of 4.
    if (kind == 2) {
        detailRow(h, QStringLiteral("Frame Counter"), QStringLiteral("%1 -> %2").arg(prevFc).arg(fc),
                  QStringLiteral("Previous good frame -> this frame"), QStringLiteral("#FFE6E6"));
        detailRow(h, QStringLiteral("Slices skipped"), QStringLiteral("%1 of %2").arg(skipped).arg(slices),
                  QStringLiteral("Skipped NL slices keep their last value but may be stale"));
    } else {
        detailRow(h, QStringLiteral("Frame Counter"), QString::number(fc), QStringLiteral("Frame that closed this row"));
        if (kind == 3)
            detailRow(h, QStringLiteral("Slices seen"), QStringLiteral("%1 of %2").arg(seen).arg(slices),
                      QStringLiteral("Unseen slices read as 0"), QStringLiteral("#FFF2CC"));
        if (kind == 1) {
            QStringList diffs;
            // Lists all changed bits, while ltpiNlDecodedText stops after 8. GPIO i is bit i % 8
            // of byte i / 8, and the tests on pl and cl end the loop if a vector is shorter than
            // the width requires.
            for (int i = 0; i < width && i / 8 < pl && i / 8 < cl; ++i) {
                const int o = (prev[i / 8] >> (i % 8)) & 1, c = (cur[i / 8] >> (i % 8)) & 1;
                if (o != c)
                    diffs << QStringLiteral("NL[%1] %2->%3").arg(i).arg(o).arg(c);
            }
            detailRow(h, QStringLiteral("Changed bits"), QString::number(diffs.size()), diffs.join(QStringLiteral(", ")),
                      QStringLiteral("#EAF4FF"));
        }
        if (cl > 0)
            detailRow(h, QStringLiteral("Vector (hex)"), ltpiHexDump(cur, cl), QStringLiteral("Byte [0] = NL[7:0]; bit i = NL GPIO i"));
    }
    // These are the bits the tracker sets: 1 for a gap, 2 for a change across a gap, 8 for a cycle
    // cut short. Bit 4, an incomplete vector, has no row here because kind 3 already shows the
    // slices seen.
    if (flags & 1)
        detailRow(h, QStringLiteral("Frame Counter gap"), QStringLiteral("yes"), QStringLiteral("Frames were lost or dropped for CRC"),
                  QStringLiteral("#FFE6E6"));
    if (flags & 2)
        detailRow(h, QStringLiteral("Stale slice"), QStringLiteral("yes"), QStringLiteral("Changed while a slice was missing, time uncertain"),
                  QStringLiteral("#FFE6E6"));
    if (flags & 8)
        detailRow(h, QStringLiteral("Cut short"),
                  reason == 1 ? QStringLiteral("link lost") : reason == 2 ? QStringLiteral("end of capture") : QStringLiteral("NL GPIO count change"),
                  QStringLiteral("Cycle did not complete"), QStringLiteral("#FFE6E6"));
    return true;
}

} // namespace

// p points at the family byte, behind the leading 3 of the Raw cell. The result is empty if the
// layout is unknown or the row function refuses the payload; the HTML gathered so far is then
// dropped.
QString ltpiTransactionHtml(const quint8 *p, int n, const PAReportRecord &row)
{
    if (!p || n < 2 || (p[1] != 1 && p[1] != 2))
        return QString();
    const QString t0 = ltpiCodeText(row.cells[0].toLongLong());
    const QString t1 = ltpiCodeText(row.cells[1].toLongLong());
    const QString t2 = ltpiCodeText(row.cells[2].toLongLong());
    const QString details = row.cells[LTPICell::Status].toString();
    QString status = QStringLiteral("OK"), colour = QStringLiteral("#1B7F3A");
    // The state comes from how the text of the Status cell begins, not from the payload. A text
    // with neither prefix is shown as OK, so changing those prefixes changes this heading.
    if (details.startsWith(QLatin1String("ERROR")))
        status = QStringLiteral("ERROR"), colour = QStringLiteral("#C62828");
    else if (details.startsWith(QLatin1String("WARN")))
        status = QStringLiteral("WARNING"), colour = QStringLiteral("#B26A00");
    QString h = QStringLiteral("<html><body style='font-family:Consolas,monospace; font-size:9pt;'>");
    h += QStringLiteral("<div style='background:#D4E6F1; padding:4px;'><b>%1 &middot; %2 &middot; %3</b><br>")
             .arg(esc(t0), esc(t1), esc(t2));
    h += QStringLiteral("Status: <b style='color:%1'>%2</b></div>").arg(colour, status);
    h += QStringLiteral("<table width='100%' cellspacing='0' cellpadding='3' border='1' style='border-collapse:collapse;'>");
    h += QStringLiteral("<tr style='background:#EEEEEE;'><th>Field</th><th>Decoded</th><th>Debug meaning</th></tr>");
    // The direction is taken from the displayed text of cell 1 and matters for the UART rows
    // alone, where it selects TxD or RxD.
    const bool tx = t1 == QLatin1String("Tx");
    bool ok = false;
    // Family and format choose the layout together: 2 and 2 is a UART burst, 2 and 1 a UART
    // sample. A pair without a branch leaves ok false, so a new payload type needs its branch
    // here.
    if (p[0] == 1 && p[1] == 1)
        ok = i2cRows(h, p, n);
    else if (p[0] == 2 && p[1] == 2)
        ok = uartBurstRows(h, p, n, tx);
    else if (p[0] == 2 && p[1] == 1)
        ok = uartSampleRows(h, p, n, tx);
    else if (p[0] == 3 && p[1] == 2)
        ok = gpioSliceRows(h, p, n);
    else if (p[0] == 3 && p[1] == 1)
        ok = gpioBankRows(h, p, n);
    else if (p[0] == 4 && p[1] == 2)
        ok = nlVectorRows(h, p, n);
    if (!ok)
        return QString();
    h += QStringLiteral("</table>");
    h += QStringLiteral("<p style='color:#666;'>%1</p></body></html>").arg(esc(details));
    return h;
}

} // namespace pa::modules::ltpi
