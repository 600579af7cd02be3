/*
 * Turns I3C transfer bytes into the lines of a detail page, partly through the shared I3C
 * decoders, whose output is adjusted here in place. The heading overwrites the text, so it has to
 * be written first; the other writers append. A CCC is decoded one byte per call, and the caller
 * keeps definingByte and context between those calls, because bytes seen earlier can decide how a
 * later one is decoded.
 */
#include "pa/modules/mctp/MctpI3cText.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/i3c/I3CCcc.h"
#include "pa/modules/i3c/I3cTables.h"
#include "pa/modules/mctp/MctpCore.h"

namespace pa::modules::mctp {

namespace ccc = pa::modules::i3c::I3cCcc;

namespace {

QString Hh(int v) { return QString::asprintf("%02X", v & 0xFF); }

// SETXTIME as a direct CCC: the state, frequency and inaccuracy bytes.
void DirectSetxtime(int state, int p, quint8 b, QString &t)
{
    if (state != 6)
        return;
    static const char *const labels[] = {"State", "Frequency", "Inaccuracy", "Reserved"};
    // Positions 0 to 3 have fixed labels; numbering starts again after them, so p = 4 is "Extra
    // byte 0".
    const QString label = p < 4 ? QString::fromLatin1(labels[p]) : QStringLiteral("Extra byte %1").arg(p - 4);
    t += ToBoldHtml(label) + QStringLiteral(": ") + Hh(b) + QLatin1Char('\n');
}

// The shared I3C writers print the value of the ENEC, DISEC and BCR heading
// lines as " (09H)"; these pages keep the suffix in lower case: " (09h)".
void LowerHexSuffix(QString &text, int from, quint8 value)
{
    const QString upper = QStringLiteral(" (%1H)\n").arg(Hh(value));
    const int at = text.indexOf(upper, from);
    // The match for 09h is " (09H)" plus a line break, 7 characters, so the H sits at offset 7 - 3
    // = 4. Only that one character changes and the text keeps its length.
    if (at >= 0)
        text[at + upper.size() - 3] = QLatin1Char('h');
}

} // namespace

bool DecodeCccByte(int state, int code, int r, int p, quint8 byte, quint8 segmentAddress, int &definingByte,
                   int &context, QString &text)
{
    // This code is handled before the table lookup, so the shared decoder is not run for it and
    // definingByte and context stay as they were.
    if (code == 0x98) {
        DirectSetxtime(state, p, byte, text);
        return true;
    }
    // GETXTIME's reply has no decoder of its own here.
    if (code == 0x99)
        return false;
    const ccc::Entry e = ccc::Lookup(code);
    if (!e.decode)
        return false;
    // The table entry says which extra value its decoder wants: the segment's address, the
    // defining byte remembered from an earlier call, or none.
    const int arg = e.context == 1 ? segmentAddress : e.context == 2 ? definingByte : 0;
    // Taken before decoding, so the suffix search covers only what this byte appends and not
    // earlier lines that show the same value.
    const int from = text.size();
    e.decode(state, r, p, byte, arg, text);
    if (code == 0x00 || code == 0x80 || code == 0x01 || code == 0x81 || code == 0x8E)
        LowerHexSuffix(text, from, byte);
    // The remembered values are updated after the decoder ran, so that call still saw the earlier
    // defining byte.
    const bool firstByte = r == 0 && p == 0;
    switch (code) {
    case 0x90: case 0x94: case 0x95:
        if (state == 6 && firstByte)
            definingByte = byte;
        break;
    case 0x12: case 0x92: case 0x2A: case 0x9A:
        if ((state == 5 || state == 6) && firstByte)
            context = byte;
        break;
    case 0x28:
        if (state == 5 && p == 0)
            context = byte;
        break;
    default:
        break;
    }
    return true;
}

QString CccDescriptionLine(int code)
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

QColor I3cHeadingText(int state, int code, QString &text)
{
    const QColor colour = pa::modules::i3c::I3cTypeColor(state);
    text = ToColorSpanHtml(ToBoldHtml(I3cStateName(state)), colour);
    // Code FFh stands for no CCC, and the heading is then the state name alone.
    if (code != 0xFF)
        text += QStringLiteral(" - ") + ToColorSpanHtml(ToBoldHtml(pa::modules::i3c::I3cName(code & 0xFF)), colour);
    text += QStringLiteral("\n===============================\n");
    return colour;
}

void EntdaaTargetText(const cPAMctpI3cCore_FWData &core, quint8 addressByte, int state, QString &text)
{
    // The shift drops the read/write bit: address byte 13h is address 9.
    const int a = addressByte >> 1;
    if (state == 7 || a < 1 || a > 125)
        return;
    const EntdaaDevice d = core.DeviceEntry(a);
    if (!d.valid)
        return;
    text += QStringLiteral("  Target   : assigned in ENTDAA Round %1\n").arg(d.round);
    text += QStringLiteral("    PID    : %1 %2 %3 %4 %5 %6\n")
                .arg(Hh(d.pid[0]), Hh(d.pid[1]), Hh(d.pid[2]), Hh(d.pid[3]), Hh(d.pid[4]), Hh(d.pid[5]));
    text += QStringLiteral("    BCR    : %1h\n").arg(Hh(d.bcr));
    text += QStringLiteral("    DCR    : %1h\n").arg(Hh(d.dcr));
}

void EntdaaRoundText(const quint8 values[8], const quint8 tbits[8], quint8 record[9], QString &text)
{
    // The record has to be assembled first, since the lines below are decoded from it: the PID
    // from its start, BCR at 6, DCR at 7 and the address at 8.
    ccc::assembleDaaRecord(values, tbits, record);
    ccc::decodeProvisionedId(record, text);
    const int from = text.size();
    ccc::decodeBcr(record[6], text);
    LowerHexSuffix(text, from, record[6]);
    ccc::decodeDcr(record[7], text);
    ccc::decodeDaaAddress(record[8], text);
}

void PrivateDataText(quint8 byte, int ack, bool write, bool ackKnown, QString &text)
{
    QString line = Hh(byte) + QStringLiteral(", ") + (ack ? QStringLiteral("T1") : QStringLiteral("T0"));
    // Data and T bit together must hold an odd number of ones. 03h with T1 has three and passes;
    // with T0 it has two and is marked, provided it is a write and the T bit is known.
    const int ones = __builtin_popcount(unsigned(byte)) + (ack ? 1 : 0);
    if (write && ackKnown && ones % 2 == 0)
        line = ToColorSpanHtml(line + QStringLiteral(" (TE2 Error)"), QColor(200, 0, 0));
    text += QLatin1Char('\n') + line + QLatin1Char('\n');
}

} // namespace pa::modules::mctp
