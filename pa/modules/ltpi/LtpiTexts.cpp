/*
 * Turns the numbers the LTPI module works with into display text, and computes the frame CRC-8. A
 * table cell holds one packed integer, and ltpiCodeText unpacks it and hands its parts to the
 * comma, subtype, channel and event name functions. A frame takes a parallel path: its comma and
 * subtype select a type index, and that index selects both its type name and the byte layout of
 * its summary. The name arrays are indexed directly by enum value or type, so their order is part
 * of the contract. The lookup tables are constant once built, so calls need no particular order.
 */
#include "pa/modules/ltpi/LtpiTexts.h"

#include "pa/modules/common/ProtocolHelpers.h"

#include <QStringList>

#include <cmath>

namespace pa::modules::ltpi {

namespace {

// The mask keeps the result at two digits for wider or negative input: 300 (0x12C) gives "2C".
QString hex2(int v) { return QStringLiteral("%1").arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// Indexed by LtpiChannel; entries 0 to 5 are the I2C channels, which have no enumerator of their
// own.
const char *const kChannelNames[ChannelCount] = {"I2C0", "I2C1", "I2C2", "I2C3",  "I2C4", "I2C5",
                                                 "GPIO", "UART0", "UART1", "Link", "Data", "NL GPIO"};
// Indexed by LtpiEvent, so a new event needs its name at the same position. The last two entries
// share a text because EvLinkLost and EvLinkLost2 are separate codes.
const char *const kEventNames[30] = {
    "Read",           "Write",           "Address",           "Data[%1]",        "STOP",
    "Repeated START", "Capture End",     "LL Initial",        "LL Change",       "NL Initial",
    "NL Change",      "GPIO Change",     "GPIO State",        "Data Burst",      "Data Byte",
    "Flow Control",   "Decode Status",   "Link Up",           "Link Fail",       "Memory Read",
    "Memory Write",   "Orphan Completion", "CRC Error",       "Data Burst Limit", "NL Vector Initial",
    "NL Vector Change", "NL Frame Counter Gap", "NL Vector Incomplete", "Link Lost", "Link Lost"};
// Indexed by the result of ltpiFrameType; entry 7 also serves as the fallback for an index out of
// range.
const char *const kFrameTypeNames[8] = {"Link Detect", "Link Speed",  "Advertise",    "Configure",
                                        "Accept",      "Default I/O", "Default Data", "Unknown/OEM"};

// One CRC step for each byte value in both bit orders. The reflected form shifts right and uses
// 0xE0, which is 0x07 with its bits reversed: plain[0x01] is 0x07 and reflected[0x80] is 0xE0.
struct CrcTables {
    quint8 plain[256];
    quint8 reflected[256];
    CrcTables()
    {
        for (int i = 0; i < 256; ++i) {
            quint8 c = quint8(i);
            for (int k = 0; k < 8; ++k)
                c = quint8((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
            plain[i] = c;
            quint8 r = quint8(i);
            for (int k = 0; k < 8; ++k)
                r = quint8((r & 1) ? (r >> 1) ^ 0xE0 : r >> 1);
            reflected[i] = r;
        }
    }
};
const CrcTables &crcTables()
{
    // Built on the first call; C++ guarantees that concurrent first calls construct it once.
    static const CrcTables t;
    return t;
}

// The CRC of bytes 1..14 of a frame (initial 0, no final XOR) is linear in
// them: the XOR of each byte's own part, at[v][i][b] for byte 1 + i of value
// b (the one-byte step applied 14 - i times), so the 14 look-ups do not wait
// on each other.
struct FrameCrcTables {
    quint8 at[2][14][256] = {};
    constexpr FrameCrcTables()
    {
        for (int v = 0; v < 2; ++v) {
            for (int b = 0; b < 256; ++b) {
                quint8 c = quint8(b);
                for (int k = 0; k < 8; ++k) {
                    if (v == 0)
                        c = quint8((c & 0x80) ? (c << 1) ^ 0x07 : c << 1);
                    else
                        c = quint8((c & 1) ? (c >> 1) ^ 0xE0 : c >> 1);
                }
                // Byte 14 of the frame is the last one fed in, so it goes through a single step.
                at[v][13][b] = c;
            }
            // Must run downwards, since row i applies one more step to the finished row i + 1. For
            // value 1 in the plain order, row 13 holds 0x07 and row 12 holds the step of 0x07,
            // which is 0x15.
            for (int i = 12; i >= 0; --i)
                for (int b = 0; b < 256; ++b)
                    at[v][i][b] = at[v][13][at[v][i + 1][b]];
        }
    }
};
constexpr FrameCrcTables kFrameCrc;

} // namespace

// The extern declaration in the header gives this const array external linkage; without it the
// array would be local to this translation unit.
const LtpiSpeedEntry kLtpiSpeeds[9] = {{10, "10MHz"},   {25, "25MHz"}, {50, "50MHz"},   {100, "100MHz"}, {200, "200MHz"},
                                       {500, "500MHz"}, {1000, "1GHz"}, {1200, "1.2GHz"}, {1500, "1.5GHz"}};

// Processes the bytes in order, each look-up depending on the one before. Zero or negative n
// returns 0.
quint8 ltpiCrc8(const quint8 *bytes, int n, bool reflected)
{
    const quint8 *table = reflected ? crcTables().reflected : crcTables().plain;
    quint8 crc = 0;
    for (int i = 0; i < n; ++i)
        crc = table[crc ^ bytes[i]];
    return crc;
}

quint8 ltpiFrameCrc(const quint8 *frame16, bool reflected)
{
    const quint8(*t)[256] = kFrameCrc.at[reflected ? 1 : 0];
    // Skips byte 0, and the last index, 13, reaches byte 14, so neither the comma nor byte 15
    // enters the CRC. The result equals ltpiCrc8(frame16 + 1, 14, reflected).
    const quint8 *b = frame16 + 1;
    return quint8((t[0][b[0]] ^ t[1][b[1]] ^ t[2][b[2]] ^ t[3][b[3]]) ^ (t[4][b[4]] ^ t[5][b[5]] ^ t[6][b[6]]) ^
                  (t[7][b[7]] ^ t[8][b[8]] ^ t[9][b[9]] ^ t[10][b[10]]) ^ (t[11][b[11]] ^ t[12][b[12]] ^ t[13][b[13]]));
}

QString ltpiCommaSymbolName(quint8 comma)
{
    switch (comma) {
    case 0xBC: return QStringLiteral("K28.5");
    case 0xDC: return QStringLiteral("K28.6");
    case 0xFC: return QStringLiteral("K28.7");
    default: return QStringLiteral("Unknown (0x%1)").arg(hex2(comma)).toUpper();
    }
}

QString ltpiFrameSubtypeName(quint8 comma, quint8 subtype)
{
    const char *name = nullptr;
    if (comma == 0xBC) {
        if (subtype == 0)
            name = "Link Detect";
        else if (subtype == 1)
            name = "Link Speed";
    } else if (comma == 0xDC) {
        if (subtype == 0)
            name = "Advertise";
        else if (subtype == 1)
            name = "Configure";
        else if (subtype == 2)
            name = "Accept";
    } else if (comma == 0xFC) {
        // After 0 and 1, subtypes 0x02 to 0x0F are reserved and 0x10 upwards are OEM: 0x05 gives
        // "Reserved (05)", 0x10 gives "OEM Defined (10)".
        if (subtype == 0)
            name = "Default IO";   // the table's "Default I/O", written without the slash here
        else if (subtype == 1)
            name = "Default Data";
        else if ((subtype & 0xF0) == 0)
            name = "Reserved";
        else
            name = "OEM Defined";
    }
    if (name)
        return QStringLiteral("%1 (%2)").arg(QLatin1String(name), hex2(subtype));
    return QStringLiteral("Unknown (%1)").arg(hex2(subtype));
}

// Packs the known pairs into consecutive indices: 0 and 1 for comma 0xBC, 2 to 4 for 0xDC, 5 and 6
// for 0xFC. So 0xDC with subtype 2 gives 4, "Accept". Reserved and OEM subtypes have a text of
// their own in ltpiFrameSubtypeName but share index 7 here.
int ltpiFrameType(quint8 comma, quint8 subtype)
{
    if (comma == 0xBC && subtype <= 1)
        return subtype;
    if (comma == 0xDC && subtype <= 2)
        return 2 + subtype;
    if (comma == 0xFC && subtype <= 1)
        return 5 + subtype;
    return 7;
}

QString ltpiClassifyFrame(quint8 comma, quint8 subtype, QString *subtypeText, int *type)
{
    if (subtypeText)
        *subtypeText = ltpiFrameSubtypeName(comma, subtype);
    if (type)
        *type = ltpiFrameType(comma, subtype);
    return ltpiCommaSymbolName(comma);
}

QString ltpiFrameTypeName(int type) { return QLatin1String(kFrameTypeNames[(type >= 0 && type < 8) ? type : 7]); }

QString ltpiChannelName(int channel)
{
    return (channel >= 0 && channel < ChannelCount) ? QLatin1String(kChannelNames[channel]) : QStringLiteral("?");
}

QString ltpiEventName(int event, int argument)
{
    if (event < 0 || event > 29)
        return QString();
    // Handled ahead of the table because this is the one event whose text carries the argument.
    if (event == EvData)
        return QStringLiteral("Data[%1]").arg(argument);
    return QLatin1String(kEventNames[event]);
}

int ltpiChannelColour(int channel)
{
    // All six I2C channels share one colour number.
    if (channel >= 0 && channel <= 5)
        return 5;
    switch (channel) {
    case ChannelGpio: return 8;
    case ChannelUart0: return 3;
    case ChannelUart1: return 4;
    case ChannelLink: return 11;
    case ChannelData: return 12;
    case ChannelNlGpio: return 1;
    default: return 15;
    }
}

// The low byte selects the text and the higher bits carry its arguments. For a subtype cell, bits
// 8 to 15 hold the comma, bits 16 to 23 the subtype and bit 24 the timeout mark: 0x0101DC07 reads
// "Configure (01) / Timeout".
QString ltpiCodeText(qint64 code)
{
    const int low = int(code & 0xFF);
    const quint8 b1 = quint8((code >> 8) & 0xFF);
    const quint8 b2 = quint8((code >> 16) & 0xFF);
    switch (low) {
    case CodeTx: return QStringLiteral("Tx");
    case CodeRx: return QStringLiteral("Rx");
    case CodeOk: return QStringLiteral("OK");
    case CodeError: return QStringLiteral("Error");
    case CodeNa: return QStringLiteral("N/A");
    case CodeComma: return ltpiCommaSymbolName(b1);
    case CodeIncomplete: return QStringLiteral("Incomplete");
    case CodeSubtype: {
        QString s = ltpiFrameSubtypeName(b1, b2);
        if (code & LtpiSubtypeTimeoutBit)
            s += QStringLiteral(" / Timeout");
        return s;
    }
    case CodeSubtypeUnavailable: return QStringLiteral("Subtype unavailable");
    case CodeTimeout: return QStringLiteral("Timeout");
    case CodeCtoT: return QStringLiteral("C->T");
    case CodeTtoC: return QStringLiteral("T->C");
    case CodeBus: return QStringLiteral("Bus");
    default: break;
    }
    // Channel codes fill 16 to 27 and event codes 32 to 61, so the two ranges cannot overlap; both
    // upper bounds must grow with their enums. Event arguments take 16 bits: 0x0523 is event 3
    // with argument 5, "Data[5]". Codes in neither range give an empty text.
    if (low >= CodeChannelFirst && low <= CodeChannelFirst + 11)
        return ltpiChannelName(low - CodeChannelFirst);
    if (low >= CodeEventFirst && low <= CodeEventFirst + 29)
        return ltpiEventName(low - CodeEventFirst, int((code >> 8) & 0xFFFF));
    return QString();
}

QString ltpiGpioChangeText(quint16 now, quint16 before)
{
    const quint16 changed = quint16(now ^ before);
    if (!changed)
        return QString();
    int bits = 0;
    for (int i = 0; i < 16; ++i)
        bits += (changed >> i) & 1;
    // Up to eight changed bits are listed one by one; beyond that the XOR mask keeps the text
    // short.
    if (bits > 8)
        return QStringLiteral("changed 0x%1").arg(changed, 4, 16, QLatin1Char('0')).toUpper();
    QStringList parts;
    // The arrow shows the new level: now 0x0005 against before 0x0001 gives bit2 with an up arrow.
    for (int i = 0; i < 16; ++i)
        if ((changed >> i) & 1)
            parts << QStringLiteral("bit%1%2").arg(i).arg(((now >> i) & 1) ? QChar(0x2191) : QChar(0x2193));
    return parts.join(QLatin1Char(' '));
}

QString ltpiStatusText(bool error, const QString &detail)
{
    QString s = error ? QStringLiteral("ERROR") : QStringLiteral("OK");
    if (!detail.isEmpty())
        s += QStringLiteral(" | ") + detail;
    return s;
}

QString ltpiUartSetupText(int baud, int dataBits, int parity, int stopBits)
{
    // Indexed by the parity code, 0 none to 4 space; a code out of range shows as N. A typical
    // result is "9600 baud 8N1".
    const char letters[] = "NOEMS";
    const QChar p = QLatin1Char((parity >= 0 && parity <= 4) ? letters[parity] : 'N');
    return QStringLiteral("%1 baud %2%3%4").arg(baud).arg(dataBits).arg(p).arg(stopBits);
}

QString ltpiAsciiText(const quint8 *bytes, int n) { return common::PrintableText(bytes, n); }

QString ltpiHexText(const QByteArray &bytes)
{
    QStringList parts;
    for (char c : bytes)
        parts << hex2(quint8(c));
    return parts.join(QLatin1Char(' '));
}

QString ltpiHexDump(const quint8 *bytes, int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s += (i % 16 == 0) ? QLatin1Char('\n') : QLatin1Char(' ');
        s += hex2(bytes[i]);
    }
    return s;
}

// Reads 16 bytes from the pointer regardless of the frame's type.
QString ltpiRawFrameHex(const quint8 *frame16)
{
    return ltpiHexText(QByteArray(reinterpret_cast<const char *>(frame16), 16));
}

int ltpiNearestSpeedIndex(double rate)
{
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(rate > 0))
        return -1;
    int best = 0;
    double bestDistance = 0;
    for (int i = 0; i < 9; ++i) {
        double d = rate / double(kLtpiSpeeds[i].rateMhz);
        // Folds ratios below 1 so that too slow and too fast count alike. A rate of 36 is 1.44
        // times 25 but only 1.39 times below 50, so 50MHz wins although 25 is nearer by
        // difference.
        if (d < 1)
            d = 1 / d;
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

QString ltpiSpeedCapabilityText(quint8 value, bool secondByte)
{
    static const char *const first[8] = {"25MHz", "50MHz", "75MHz", "100MHz", "150MHz", "200MHz", "250MHz", "300MHz"};
    static const char *const second[4] = {"400MHz", "600MHz", "800MHz", "1GHz"};
    QStringList parts;
    if (!secondByte) {
        for (int b = 0; b < 8; ++b)
            if ((value >> b) & 1)
                parts << QLatin1String(first[b]);
    } else {
        for (int b = 0; b < 4; ++b)
            if ((value >> b) & 1)
                parts << QLatin1String(second[b]);
        // Bit 7 adds DDR or SDR whatever the other bits hold, so "none" can appear only for the
        // first byte. Value 0x88 gives "1GHz/DDR"; bits 4 to 6 are ignored.
        parts << ((value & 0x80) ? QStringLiteral("DDR") : QStringLiteral("SDR"));
    }
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('/'));
}

const char *ltpiDataCommandName(int command)
{
    static const char *const names[5] = {"Memory Read", "Memory Write", "Memory Read Completion",
                                         "Memory Write Completion", "CRC Error"};
    return (command >= 0 && command < 5) ? names[command] : "";
}

int ltpiBaudOfCode(int code)
{
    // Code 0 is a real rate, 300, so callers must test the returned rate, not the code, for
    // "none".
    static const int rates[15] = {300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
                                  230400, 460800, 576000, 921600};
    return (code >= 0 && code < 15) ? rates[code] : 0;
}

// The type is an ltpiFrameType index and b points at the comma byte, so b[2] is the first byte
// after the subtype. Bytes up to b[9] are read. A null frame or type 7 gives an empty text.
QString ltpiCapabilitySummary(const quint8 *b, int type)
{
    if (!b)
        return QString();
    QString s;
    switch (type) {
    case 0:
    case 1:
        // Byte 2 holds the version as two nibbles, 0x12 being 1.2. The speed word is stored low
        // byte first, hence b[4] is printed before b[3].
        s = QStringLiteral("v%1.%2  Speed=0x%3%4").arg(b[2] >> 4).arg(b[2] & 15).arg(hex2(b[4]), hex2(b[3]));
        break;
    case 2: s = QStringLiteral("Platform=0x%1%2  Cap=0x%3").arg(hex2(b[2]), hex2(b[3]), hex2(b[4])); break;
    case 3:
    case 4: s = QStringLiteral("Cap=0x%1").arg(hex2(b[2])); break;
    case 5: s = QStringLiteral("FrmCnt=%1  LLGPIO=0x%2%3").arg(b[2]).arg(hex2(b[4]), hex2(b[3])); break;
    case 6: {
        // The bound matches the five names of ltpiDataCommandName, whose empty result would
        // otherwise leave the field blank; other commands show their hex value.
        const QString cmd = b[5] <= 4 ? QLatin1String(ltpiDataCommandName(b[5])) : QStringLiteral("0x%1").arg(hex2(b[5]));
        // Unlike the speed and LLGPIO words, the address is printed in frame order, b[6] first.
        s = QStringLiteral("Cmd=%1  Tag=0x%2  Addr=0x%3%4%5%6")
                .arg(cmd, hex2(b[4]), hex2(b[6]), hex2(b[7]), hex2(b[8]), hex2(b[9]));
        break;
    }
    default: return QString();
    }
    return s.toUpper();
}

} // namespace pa::modules::ltpi
