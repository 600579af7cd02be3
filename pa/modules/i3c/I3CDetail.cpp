// The detail text of an I3C row: one frame as the decoder stored it in the
// row's raw-data cell, walked value by value (address, CCC code, data bytes
// with their CCC payload meaning, HDR words with their parity and CRC-5),
// the ENTDAA assignment of the addressed target, the errors and a dump.

#include "pa/framework/PADetailText.h"
#include "pa/modules/i3c/I3CCcc.h"
#include "pa/modules/i3c/I3CModule.h"

namespace pa::modules::i3c {

namespace {

const QString kRule = QStringLiteral("===============================");
const QColor kRed(200, 0, 0);

QString hex2(int v) { return QString::asprintf("%02X", v & 0xFF); }
QString bin2(int v) { return QString::asprintf("%d%d", (v >> 1) & 1, v & 1); }
QString coloured(const QString &t, const QColor &c) { return ToColorSpanHtml(t, c); }
QString boldColoured(const QString &t, const QColor &c) { return ToColorSpanHtml(ToBoldHtml(t), c); }

QByteArray rawCellOf(const PARowStore *store, qint64 row, int cell)
{
    if (!store || row < 0 || row >= store->Count() || cell < 0 || cell >= PAReportCellCount)
        return QByteArray();
    return store->At(quint64(row))->cells[cell].toByteArray();
}

QString fixedRow(int kind)
{
    QString t = boldColoured(I3cName(256 + kind), I3cTypeColor(kind));
    t += QLatin1Char('\n') + kRule + QStringLiteral("\n\n");
    if (kind == I3cHdrRestartRow)
        t += QStringLiteral("  Phase    : Repeated START inside HDR transaction\n"
                            "  Meaning  : Master keeps the bus and re-addresses\n"
                            "             without releasing HDR mode.\n");
    else
        t += QStringLiteral("  Phase    : HDR Exit pattern + STOP\n"
                            "  Meaning  : Bus exits HDR mode and returns to SDR.\n"
                            "             Subsequent transactions resume as SDR.\n");
    t += QLatin1Char('\n') + kRule + QLatin1Char('\n');
    return ToCourierPreHtml(t);
}

QString entryLine(int code)
{
    switch (code) {
    case 0x02: return QStringLiteral("  Enter Activity State 0 (no latency requirement)\n");
    case 0x03: return QStringLiteral("  Enter Activity State 1 (~1us latency tolerance)\n");
    case 0x04: return QStringLiteral("  Enter Activity State 2 (~100us latency tolerance)\n");
    case 0x05: return QStringLiteral("  Enter Activity State 3 (~10ms latency tolerance)\n");
    case 0x06: return QStringLiteral("  Reset Dynamic Address Assignment\n");
    case 0x29: return QStringLiteral("  Set All Addresses to Static Address\n");
    case 0x82: return QStringLiteral("  Enter Activity State 0 [Direct] (no latency requirement)\n");
    case 0x83: return QStringLiteral("  Enter Activity State 1 [Direct] (~1us latency tolerance)\n");
    case 0x84: return QStringLiteral("  Enter Activity State 2 [Direct] (~100us latency tolerance)\n");
    case 0x85: return QStringLiteral("  Enter Activity State 3 [Direct] (~10ms latency tolerance)\n");
    case 0x86: return QStringLiteral("  Reset Dynamic Address Assignment [Direct]\n");
    default: return QString();
    }
}

} // namespace

bool I3cRawCell::Read(const QByteArray &cell)
{
    if (cell.size() < 5)
        return false;
    bytes = cell;
    const quint8 *b = reinterpret_cast<const quint8 *>(bytes.constData());
    const int size = bytes.size();
    n = b[1];
    preambleCount = b[2];
    parityCount = b[3];
    tCount = b[4];
    // The raw block from byte 6 on (byte 5 is its type byte); every read is
    // checked against the cell's real length (the cell may come from a file).
    const quint8 *raw = b + 6;
    const int rawSize = qMax(0, size - 6);
    restartCount = rawSize >= 2 ? (raw[0] << 8) | raw[1] : 0;
    kind = rawSize >= 3 ? raw[2] : 0;
    mode = rawSize >= 4 ? raw[3] : 0;
    ccc = rawSize >= 5 ? raw[4] : 255;
    auto clampAvail = [&](int offset, int want) { return qBound(0, qMin(want, rawSize - offset), want); };
    values = raw + 5;
    valuesAvail = clampAvail(5, n);
    symbols = raw + 5 + n;
    symbolsAvail = clampAvail(5 + n, n);
    triples = raw + 5 + 2 * n;
    tripleCount = qMax(0, rawSize - 5 - 2 * n);
    return true;
}

QString I3cDetailHtml(const cPAI3C_FWData *decoder, const PARowStore *store, qint64 row, int column)
{
    const int cellIndex = column >= 1 ? column - 1 : I3CCell::Raw;
    if (!store || row < 0 || row >= store->Count())
        return ToCourierPreHtml(QStringLiteral("(no detail data available)\n"));
    const PAReportRecord &rec = *store->At(quint64(row));
    const QVariant typeCell = rec.cells[I3CCell::Type];
    if (typeCell.isValid() && (typeCell.toInt() == I3cHdrRestartRow || typeCell.toInt() == I3cHdrExitRow))
        return fixedRow(typeCell.toInt());

    I3cRawCell c;
    if (!c.Read(rawCellOf(store, row, cellIndex)))
        return ToCourierPreHtml(QStringLiteral("(no detail data available)\n"));

    // The defining byte the row before carried (its third value).
    int carried = -1;
    if (row > 0) {
        I3cRawCell prev;
        if (prev.Read(rawCellOf(store, row - 1, cellIndex)) && prev.n > 2 && prev.valuesAvail > 2)
            carried = prev.Value(2);
    }

    auto preBit = [&](int j) { return j < c.preambleCount ? (c.Triple(j) >> 2) & 1 : 0; };
    auto parBit = [&](int j) { return j < c.parityCount ? (c.Triple(j) >> 1) & 1 : 0; };
    auto tBit = [&](int j) { return j < c.tCount ? c.Triple(j) & 1 : 0; };
    const int prePairs = (c.preambleCount + 1) / 2, parPairs = (c.parityCount + 1) / 2;
    auto prePair = [&](int k) { return (preBit(2 * k) << 1) | preBit(2 * k + 1); };
    auto parPair = [&](int k) { return (parBit(2 * k) << 1) | parBit(2 * k + 1); };
    auto tName = [&](int j) { return tBit(j) ? QStringLiteral("T1") : QStringLiteral("T0"); };

    const QColor kindColour = I3cTypeColor(c.kind);
    QString t = boldColoured(I3cName(256 + c.kind), kindColour);
    if (c.ccc != 255)
        t += QStringLiteral(" - ") + boldColoured(I3cName(c.ccc), kindColour);
    t += QLatin1Char('\n') + kRule + QStringLiteral("\n\n");

    const QString addressText = rec.cells[I3CCell::Address].toString();
    const QVariant cccCell = rec.cells[I3CCell::Ccc];
    int preIdx = 0, parIdx = 0, tIdx = 0, prevSym = -1, word = 0;
    quint8 crc = 0x1F;
    int lastAddress = 0, payStart = 0, payLen = c.n;
    quint8 daaValues[8], daaT[8], record[9];
    int daaCount = 0;
    bool daaDone = false;
    const int ccc = c.ccc == 255 ? -1 : c.ccc;
    // The parity pairs and the CRC-5 are those of HDR-DDR; the cell keeps no
    // parity bits of the ternary modes' words, so their words are shown
    // without these checks.
    const bool ddr = c.kind == I3cHdrDdr;
    for (int i = 0; i < c.n && !daaDone;) {
        const int sym = c.Symbol(i);
        if (sym == I3cSymAddress) {
            const int a = c.Value(i);
            t += QStringLiteral("  Address  : %1\n").arg(addressText);
            t += QStringLiteral("  R/W      : %1 (%2)\n").arg((a & 1) ? QStringLiteral("Read") : QStringLiteral("Write")).arg(a & 1);
            t += QStringLiteral("  ACK      : %1\n").arg(tBit(tIdx));
            const int a7 = a >> 1;
            if (c.kind != I3cPrivate && a7 >= 1 && a7 <= 125 && decoder) {
                const I3cDaaEntry e = decoder->DaaEntry(a7);
                if (e.assigned) {
                    QString lines = QStringLiteral("  Target   : assigned in ENTDAA Round %1\n").arg(e.round);
                    lines += QStringLiteral("    PID    : %1 %2 %3 %4 %5 %6\n")
                                 .arg(hex2(e.pid[0]), hex2(e.pid[1]), hex2(e.pid[2]), hex2(e.pid[3]), hex2(e.pid[4]),
                                      hex2(e.pid[5]));
                    lines += QStringLiteral("    BCR    : %1h\n    DCR    : %2h\n").arg(hex2(e.bcr), hex2(e.dcr));
                    t += lines.toUpper();
                }
            }
            lastAddress = a;
            ++tIdx;
            if (ccc != 0x07)
                payStart = 1;
            --payLen;
            ++i;
        } else if (sym == I3cSymCcc) {
            const int code = cccCell.isValid() ? (cccCell.toInt() & 0xFF) : (ccc & 0xFF);
            t += QLatin1Char('\n') + boldColoured(I3cName(code), kindColour) +
                 QStringLiteral(" (CCC %1)\n").arg(QStringLiteral("%1h").arg(hex2(code)).toUpper());
            t += QStringLiteral("  T-bit    : %1\n").arg(tName(tIdx));
            t += entryLine(code);
            ++tIdx;
            payStart = 2;
            --payLen;
            ++i;
        } else if (sym == I3cSymData) {
            const quint8 b = c.Value(i);
            const int p = c.restartCount == 0 ? i - 2 : i - 1;
            const I3cCcc::Entry entry = I3cCcc::Lookup(ccc);
            if (ccc == 0x07) {
                if (daaCount < 8) {
                    daaValues[daaCount] = b;
                    daaT[daaCount] = quint8(tBit(tIdx));
                    ++daaCount;
                }
                ++tIdx;
                if (daaCount == 8) {
                    I3cCcc::assembleDaaRecord(daaValues, daaT, record);
                    I3cCcc::decodeProvisionedId(record, t);
                    I3cCcc::decodeBcr(record[6], t);
                    I3cCcc::decodeDcr(record[7], t);
                    I3cCcc::decodeDaaAddress(record[8], t);
                    t += QLatin1Char('\n');
                    daaDone = true;
                }
            } else if (entry.decode) {
                const int context = entry.context == 1 ? lastAddress : entry.context == 2 ? carried : 0;
                entry.decode(c.kind, c.restartCount, p, b, context, t);
                if (tIdx < c.tCount) {
                    t += QStringLiteral(", %1\n").arg(tName(tIdx));
                    ++tIdx;
                }
            } else if (c.kind == I3cPrivate) {
                const bool hasT = tIdx < c.tCount;
                QString line = hex2(b) + QStringLiteral(", ") + (hasT ? tName(tIdx) : QStringLiteral("--"));
                const bool te2 = !(lastAddress & 1) && hasT && !((__builtin_popcount(b) + tBit(tIdx)) & 1);
                if (te2)
                    t += QLatin1Char('\n') + coloured(line + QStringLiteral(" (TE2 Error)"), kRed) + QLatin1Char('\n');
                else
                    t += QLatin1Char('\n') + line + QLatin1Char('\n');
                if (hasT)
                    ++tIdx;
            } else {
                t += QLatin1Char('\n') + hex2(b);
                if (tIdx < c.tCount) {
                    t += QStringLiteral(", ") + (tBit(tIdx) ? QStringLiteral("NACK") : QStringLiteral("ACK"));
                    ++tIdx;
                }
                t += QLatin1Char('\n');
            }
            ++i;
        } else if (sym == I3cSymHdrCmd || sym == I3cSymHdrData || sym == I3cSymHdrCrc) {
            const int v0 = c.Value(i), v1 = c.Value(i + 1);
            const quint16 w = quint16((v0 << 8) | v1);
            tIdx = c.tCount;
            if (sym != prevSym) {
                const char *title = sym == I3cSymHdrCmd ? "Command" : sym == I3cSymHdrData ? "Data" : "CRC-5 Checksum";
                t += QLatin1Char('\n') + boldColoured(QString::fromLatin1(title), kindColour) + QLatin1Char('\n');
            }
            if (sym == I3cSymHdrCrc) {
                const int received = ((v0 & 0x0F) << 1) | (v1 >> 7);
                const bool mismatch = ddr && received != crc;
                QString block = QStringLiteral("  Received : %1h (raw word %2 %3)\n").arg(hex2(received), hex2(v0), hex2(v1));
                block += QStringLiteral("  Computed : %1h%2\n")
                             .arg(hex2(crc), mismatch ? QStringLiteral("    [CRC MISMATCH]") : QString());
                block = block.toUpper();
                t += mismatch ? boldColoured(block, kRed) : block;
                if (preIdx < prePairs)
                    t += QStringLiteral("  Preamble : %1\n").arg(bin2(prePair(preIdx++)));
            } else {
                const int pair = parIdx < parPairs ? parPair(parIdx) : 0;
                const bool fail = ddr && pair != common::i3c::I3cDdrParity(w);
                crc = common::i3c::I3cCrc5Word(crc, w);
                ++word;
                if (sym == I3cSymHdrCmd) {
                    const QString line = QStringLiteral("  Word #%1  : %2 %3%4\n")
                                             .arg(word)
                                             .arg(hex2(v0), hex2(v1), fail ? QStringLiteral("    [PARITY ERR]") : QString())
                                             .toUpper();
                    t += fail ? boldColoured(line, kRed) : line;
                    if (preIdx < prePairs)
                        t += QStringLiteral("  Preamble : %1\n").arg(bin2(prePair(preIdx++)));
                    if (ddr && parIdx < parPairs) {
                        const QString pl = QStringLiteral("  Parity   : %1%2\n")
                                               .arg(bin2(parPair(parIdx++)), fail ? QStringLiteral("   (bad)") : QString());
                        t += fail ? coloured(pl, kRed) : pl;
                    }
                    t += QStringLiteral("  [15]    R/W           : %1\n")
                             .arg((w >> 15) ? QStringLiteral("Read") : QStringLiteral("Write"));
                    t += QStringLiteral("  [14:8]  Command Code  : %1h\n").arg(hex2((w >> 8) & 0x7F)).toUpper();
                    t += QStringLiteral("  [7:1]   Target Address: %1h\n").arg(hex2((w >> 1) & 0x7F)).toUpper();
                    t += QStringLiteral("  [0]     Parity Adjust : %1\n").arg(w & 1);
                } else {
                    QString line = QStringLiteral("  Word #%1 : %2 %3").arg(word).arg(hex2(v0), hex2(v1)).toUpper();
                    if (preIdx < prePairs)
                        line += QStringLiteral("   Preamble=%1").arg(bin2(prePair(preIdx++)));
                    if (ddr && parIdx < parPairs)
                        line += QStringLiteral("   Parity=%1").arg(bin2(parPair(parIdx++)));
                    if (fail)
                        line += QStringLiteral("    [PARITY ERR]");
                    line += QLatin1Char('\n');
                    t += fail ? boldColoured(line, kRed) : line;
                }
            }
            i += 2;
        } else {
            ++i;
        }
        prevSym = sym;
    }

    t += QStringLiteral("\n\n") + kRule + QStringLiteral("\n\n");
    const QString errors = rec.cells[I3CCell::Error].toString();
    if (!errors.trimmed().isEmpty()) {
        t += boldColoured(QStringLiteral("Errors"), kRed) + QLatin1Char('\n');
        for (const QString &piece : errors.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString item = piece.trimmed();
            if (item.isEmpty())
                continue;
            t += QStringLiteral("  ") + coloured(QStringLiteral("- ") + item, kRed) + QLatin1Char('\n');
        }
        t += QLatin1Char('\n') + kRule + QStringLiteral("\n\n");
    }
    QByteArray payload;
    if (daaDone) {
        payload = QByteArray(reinterpret_cast<const char *>(record), 8);
    } else {
        for (int j = payStart; j < payStart + payLen && j < c.n; ++j)
            payload.append(char(c.Value(j)));
    }
    if (!payload.isEmpty())
        t += FormatHexDumpHtml(payload, 8, 0, QStringLiteral("[Raw Data]"), true, 0);
    return ToCourierPreHtml(t);
}

} // namespace pa::modules::i3c
