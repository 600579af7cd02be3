/*
 * Names the fields of an SPD memory module EEPROM and formats their bytes, one offset at a time.
 * An offset is either in a region, which has a name but no value text, or in the field table,
 * which supplies a name and usually a formatter. Some bytes can only be read with the help of
 * earlier ones, so SpdDecodeState carries the timebase, the upper nibbles and the manufacturer
 * bank from byte to byte. Bytes therefore have to be passed in ascending order, through
 * FormatSpdValue or, when no text is wanted, TakeSpdValue. The caller supplies the previous value
 * with SetSpdPreviousValue, because neither function records it.
 */
#include "pa/modules/smbus/SpdFields.h"

#include <array>

namespace pa::modules::smbus {

namespace {

using Fmt = QString (*)(SpdDecodeState &, int offset, int a);

// Guards the table lookups against bit patterns without an entry. The length n is written by hand
// at each call and must match its array.
QString pick(const char *const *names, int n, int i, const char *otherwise = "Reserved")
{
    return QLatin1String(i >= 0 && i < n ? names[i] : otherwise);
}

QString bytesUsed(SpdDecodeState &, int, int a)
{
    static const char *const used[] = {"Undefined", "128", "176", "256"};
    static const char *const size[] = {"Undefined", "256"};
    // Three fields in one byte: 0x92 has 2 in the low nibble, 1 in bits 4 to 6 and bit 7 set,
    // which gives "176/256/0~116".
    const int u = a & 0x0F, s = (a >> 4) & 0x07;
    // The test on bits 2 and 3 comes before used[u] is indexed, which keeps u within the four
    // entries.
    return QStringLiteral("%1/%2/%3")
        .arg((u & 0x0C) ? QStringLiteral("Reserved") : QLatin1String(used[u]),
             ((s & 0x02) || s > 2) ? QStringLiteral("Reserved") : pick(size, 2, s),
             QLatin1String((a & 0x80) ? "0~116" : "0~125"));
}

QString revision(SpdDecodeState &, int, int a)
{
    // 0xFF is singled out first, as it would otherwise read as revision 15.15. An ordinary 0x13
    // gives "Revision 1.3".
    if (a == 0xFF)
        return QStringLiteral("Revision Undefined");
    return QString::asprintf("Revision %d.%d", a >> 4, a & 0x0F);
}

QString dramType(SpdDecodeState &, int, int a)
{
    static const char *const t[] = {"Reserved", "Standard FPM DRAM", "EDO", "Pipelined Nibble", "SDRAM", "ROM",
                                    "DDR SGRAM", "DDR SDRAM", "DDR2 SDRAM", "DDR2 SDRAM FB-DIMM",
                                    "DDR2 SDRAM FB-DIMM PROBE", "DDR3 SDRAM"};
    // The whole byte is the index: 0x0B is the last known type, and 0x0C upwards shows as
    // "Reserved".
    return pick(t, 12, a);
}

QString moduleType(SpdDecodeState &, int, int a)
{
    static const char *const t[] = {
        "Undefined", "RDIMM (width = 133.35 mm nom)", "UDIMM (width = 133.35 mm nom)",
        "SO-DIMM (width = 67.6 mm nom)", "Micro-DIMM (width = TBD mm nom)", "Mini-RDIMM (width = 82.0 mm nom)",
        "Mini-UDIMM (width = 82.0 mm nom)", "Mini-CDIMM (width = 67.6 mm nom)", "72b-SO-UDIMM (width = 67.6 mm nom)",
        "72b-SO-RDIMM (width = 67.6 mm nom)", "72b-SO-CDIMM (width = 67.6 mm nom)", "LRDIMM (width = 133.35 mm nom)",
        "16b-SO-DIMM (width = 67.6 mm nom)", "32b-SO-DIMM (width = 67.6 mm nom)"};
    return pick(t, 14, a);
}

QString densityBanks(SpdDecodeState &, int, int a)
{
    static const char *const d[] = {"256Mb", "512Mb", "1Gb", "2Gb", "4Gb", "8Gb", "16Gb"};
    static const char *const b[] = {"3(8 banks)", "4(16 banks)", "5(32 banks)", "6(64 banks)"};
    // 0x03 gives a density of 2Gb and "3(8 banks)". Bit 7 is not looked at.
    return QStringLiteral("Density= %1 Bank Addr= %2").arg(pick(d, 7, a & 0x0F), pick(b, 4, (a >> 4) & 0x07));
}

QString addressing(SpdDecodeState &, int, int a)
{
    static const char *const c[] = {"9 Bits", "10 Bits", "11 Bits", "12 Bits"};
    static const char *const r[] = {"12 Bits", "13 Bits", "14 Bits", "15 Bits", "16 Bits"};
    // 0x19 splits into column code 1 and row code 3, shown as "Col= 10 Bits Row= 15 Bits".
    return QStringLiteral("Col= %1 Row= %2").arg(pick(c, 4, a & 0x07), pick(r, 5, (a >> 3) & 0x07));
}

QString voltage(SpdDecodeState &, int, int a)
{
    // Bit 0 works the other way round from its neighbours: set, it takes 1.5V away, while bits 1
    // and 2 add 1.35V and 1.25V. A zero byte therefore means 1.5V alone. The mask of three bits
    // covers exactly these eight entries.
    static const char *const v[] = {"1.5V",       "",      "1.5V 1.35V",        "1.35V",
                                    "1.5V 1.25V", "1.25V", "1.5V 1.35V 1.25V", "1.35V 1.25V"};
    return QLatin1String(v[a & 0x07]) + QStringLiteral(" operable");
}

QString organization(SpdDecodeState &, int, int a)
{
    static const char *const w[] = {"4 bits", "8 bits", "16 bits", "32 bits"};
    static const char *const r[] = {"1 Rank", "2 Ranks", "3 Ranks", "4 Ranks"};
    // 0x09 has 1 in both fields: 8 bits wide and 2 ranks.
    return QStringLiteral("Width= %1 Rank= %2").arg(pick(w, 4, a & 0x07), pick(r, 4, (a >> 3) & 0x07));
}

QString busWidth(SpdDecodeState &, int, int a)
{
    static const char *const p[] = {"8 bits", "16 bits", "32 bits", "64 bits"};
    static const char *const e[] = {"0 bits(no extension)", "8 bits"};
    // 0x0B gives a 64 bit primary width (code 3) with an 8 bit extension (code 1).
    return QStringLiteral("Primary= %1 Extension= %2").arg(pick(p, 4, a & 0x07), pick(e, 2, (a >> 3) & 0x03));
}

QString fineTimebase(SpdDecodeState &, int, int a)
{
    // Dividend in the high nibble, divisor in the low one: 0x52 is 5 / 2 = 2.50 ps. The zero check
    // avoids a division by zero. This timebase is only displayed and is not kept in the state.
    const int divisor = a & 0x0F;
    if (divisor == 0)
        return QStringLiteral("Timebase: Undefined");
    return QString::asprintf("Timebase: %.2f ps", double((a >> 4) & 0x0F) / divisor);
}

QString mtbDividend(SpdDecodeState &, int, int a) { return QString::asprintf("Dividend: %d", a); }

QString mtbDivisor(SpdDecodeState &s, int, int a)
{
    if (a == 0)
        return QStringLiteral("Divisor: 0 Timebase: Undefined");
    // The timebase already includes this divisor, since takeState runs before the formatter. A
    // dividend of 1 and a divisor of 8 show 0.125 ns.
    return QString::asprintf("Divisor: %d Timebase: %.3f ns", a, s.mediumTimebase);
}

QString cycleTime(SpdDecodeState &s, int, int a)
{
    const double t = a * s.mediumTimebase;
    // Catches a zero byte as well as a timebase that is still 0 because its divisor was 0 or has
    // not been passed. With 0.125 ns a byte of 12 gives 1.500 ns.
    if (t <= 0)
        return QStringLiteral("Coarse tCKmin: Undefined");
    return QString::asprintf("Coarse tCKmin: %.3f ns", t);
}

QString casLatencies(SpdDecodeState &, int offset, int a)
{
    QString s = QStringLiteral("Actual CAS Latencies supported= ");
    bool any = false;
    for (int j = 0; j < 8; ++j) {
        if (!(a & (1 << j)))
            continue;
        if (any)
            s += QStringLiteral(", ");
        any = true;
        // Bit 0 stands for latency 4 in byte 14 and for 12 in byte 15, so the two bytes cover 4 to
        // 11 and 12 to 18. 0x7C at offset 14 lists 6, 7, 8, 9, 10. The top bit of byte 15 has no
        // latency.
        if (offset == 15 && j == 7)
            s += QStringLiteral("Reserved");
        else
            s += QString::number((offset == 14 ? 4 : 12) + j);
    }
    if (!any)
        s += QLatin1Char('-');
    return s;
}

QString timeField(SpdDecodeState &s, int, int a) { return QString::asprintf("%.3f ns", a * s.mediumTimebase); }

QString upperNibbles(SpdDecodeState &, int, int a) { return QString::asprintf("%Xh", a); }

// The low nibble of the stored byte supplies bits 8 to 11 of the time. Upper nibbles 0x11 and a
// byte of 0x20 make 0x120 = 288 units, 36.000 ns at 0.125 ns each.
QString timeLowNibble(SpdDecodeState &s, int, int a)
{
    return QString::asprintf("%.3f ns", (((s.upperNibbles & 0x0F) << 8) | a) * s.mediumTimebase);
}

// Takes the high nibble instead, so the shift is 4 rather than 8: 0x11 and a byte of 0x95 make
// 0x195 = 405 units, 50.625 ns at 0.125 ns each.
QString timeHighNibble(SpdDecodeState &s, int, int a)
{
    return QString::asprintf("%.3f ns", (((s.upperNibbles & 0xF0) << 4) | a) * s.mediumTimebase);
}

QString hexValue(SpdDecodeState &, int, int a) { return QString::asprintf("%Xh", a); }

QString optionalFeatures(SpdDecodeState &, int, int a)
{
    // The mask holds the three bits tested below; a byte with only other bits set counts as no
    // features.
    if (!(a & 0x83))
        return QStringLiteral("No optional features supported");
    QString s;
    if (a & 0x01)
        s += QStringLiteral("RZQ/6 ");
    if (a & 0x02)
        s += QStringLiteral("RZQ/7 ");
    if (a & 0x80)
        s += QStringLiteral("DLL-Off Mode ");
    return s + QStringLiteral("Supported");
}

QString thermalRefresh(SpdDecodeState &, int, int a)
{
    QString s;
    // The refresh rate applies to the extended range, so bit 1 is read only when bit 0 is set.
    // 0x05 gives the 0-95 range, 2X refresh and ASR.
    if (a & 0x01)
        s = QStringLiteral("0-95 degree C supported; ") +
            QLatin1String((a & 0x02) ? "1X refresh at 85-95 degree C; " : "2X refresh at 85-95 degree C; ");
    else
        s = QStringLiteral("0-85 degree C supported; ");
    if (a & 0x04)
        s += QStringLiteral("ASR supported; ");
    if (a & 0x08)
        s += QStringLiteral("ODTS supported; ");
    if (a & 0x80)
        s += QStringLiteral("PASR supported");
    return s;
}

QString thermalSensor(SpdDecodeState &, int, int a)
{
    // Bits 0 to 6 are the accuracy code and bit 7 tells whether a sensor is present; the two are
    // reported independently.
    QString s = (a & 0x7F) ? QString::asprintf("Thermal sensor accuracy code %d; ", a & 0x7F)
                           : QStringLiteral("Thermal sensor accuracy undefined; ");
    return s + QLatin1String((a & 0x80) ? "Thermal sensor incorporated" : "Thermal sensor not incorporated");
}

QString deviceType(SpdDecodeState &, int, int a)
{
    static const char *const loading[] = {"Not specified", "Multi load stack", "Single load stack", "Reserved"};
    static const char *const dies[] = {"Not specified", "Single die", "2 die", "4 die", "8die"};
    return QStringLiteral("Signal Loading= %1 DieCount= %2 SDRAM Device Type= %3")
        .arg(QLatin1String(loading[a & 0x03]), pick(dies, 5, (a >> 4) & 0x07),
             QLatin1String((a & 0x80) ? "Non-Standard Device" : "Standard Monolithic DRAM Device"));
}

QString manufacturerLsb(SpdDecodeState &, int, int a) { return QString::asprintf("%Xh", a); }

QString manufacturerMsb(SpdDecodeState &s, int, int a)
{
    // The code is unique only within its bank, which takeState stored from the LSB one offset
    // earlier. Without a name for the pair the raw byte is shown in hex.
    if (const char *name = Jep106Name(s.manufacturerBank, a); name && *name)
        return QLatin1String(name);
    return QString::asprintf("%Xh", a);
}

QString bcd(const char *what, int a, int base)
{
    // Each nibble is a decimal digit. 0x23 with base 2000 gives 2023, while 0x1A has the digit 10
    // and is reported as invalid instead of being turned into a number.
    const int hi = (a >> 4) & 0x0F, lo = a & 0x0F;
    if (hi > 9 || lo > 9)
        return QString::asprintf("%s: Invalid BCD (%02Xh)", what, a);
    return QString::asprintf("%s: %d", what, base + 10 * hi + lo);
}

QString year(SpdDecodeState &, int, int a) { return bcd("Year", a, 2000); }
QString week(SpdDecodeState &, int, int a) { return bcd("Week", a, 0); }

struct Field {
    int offset;
    const char *name;
    // Null for a field that has a name but no value text, as at offset 13.
    Fmt format;
};
// Offsets must be unique and below 256, because fieldAt uses them as indexes without a check and a
// later duplicate would replace the earlier entry. Together with the ranges in regionName they
// cover 0 to 255 without overlap.
const Field kFields[] = {
    {0, "Number of Bytes Used/SPD Device Size/CRC Coverage", bytesUsed},
    {1, "SPD Revision", revision},
    {2, "Key Byte/DRAM Device Type", dramType},
    {3, "Key Byte/Module Type", moduleType},
    {4, "SDRAM Density and Banks", densityBanks},
    {5, "SDRAM Addressing", addressing},
    {6, "Module Nominal Voltage(VDD)", voltage},
    {7, "Module Organization", organization},
    {8, "Module Memory Bus Width", busWidth},
    {9, "Fine Timebase (FTB) Dividend/Divisor", fineTimebase},
    {10, "Medium Timebase (MTB) Dividend", mtbDividend},
    {11, "Medium Timebase (MTB) Divisor", mtbDivisor},
    {12, "SDRAM Minimum Cycle Time (tCKmin)", cycleTime},
    {13, "Reserved", nullptr},
    {14, "CAS Latencies Supported(LSB)", casLatencies},
    {15, "CAS Latencies Supported(MSB)", casLatencies},
    {16, "Minimum CAS Latency Time(tAAmin)", timeField},
    {17, "Minimum Write Recovery Time(tWRmin)", timeField},
    {18, "Minimum RAS# to CAS# Delay Time(tRCDmin)", timeField},
    {19, "Minimum Row Active to Row Active Delay Time(tRRDmin)", timeField},
    {20, "Minimum Row Precharge Delay Time(tRPmin)", timeField},
    {21, "Upper Nibbles for tRAS and tRC", upperNibbles},
    {22, "Minimum Active to Precharge Delay Time(tRASmin LSB)", timeLowNibble},
    {23, "Minimum Active to Active/Refresh Delay Time(tRCmin LSB)", timeHighNibble},
    {24, "Minimum Refresh Recovery Delay Time(tRFCmin LSB)", hexValue},
    {25, "Minimum Refresh Recovery Delay Time(tRFCmin MSB)", hexValue},
    {26, "Minimum Internal Write to Read Command Delay Time(tWTRmin)", timeField},
    {27, "Minimum Internal Read to Precharge Command Delay Time(tRTPmin)", timeField},
    {28, "Upper Nibble for tFAW", upperNibbles},
    {29, "Minimum Four Activate Window Delay Time(tFAWmin)", timeLowNibble},
    {30, "SDRAM Optional Features", optionalFeatures},
    {31, "SDRAM Thermal and Refresh Options", thermalRefresh},
    {32, "Module Thermal Sensor", thermalSensor},
    {33, "SDRAM Device Type", deviceType},
    {34, "Fine Offset for SDRAM Minimum Cycle Time(tCKmin)", hexValue},
    {35, "Fine Offset for Minimum CAS Latency Time(tAAmin)", hexValue},
    {36, "Fine Offset for Minimum RAS# to CAS# Delay Time(tRCDmin)", hexValue},
    {37, "Fine Offset for Minimum Row Precharge Delay Time(tRPmin)", hexValue},
    {38, "Fine Offset for Minimum Active to Active/Refresh Delay Time(tRCmin)", hexValue},
    {117, "Module Manufacturer ID Code(LSB)", manufacturerLsb},
    {118, "Module Manufacturer ID Code(MSB)", manufacturerMsb},
    {119, "Module Manufacturing Location", hexValue},
    {120, "Module Manufacturing Date", year},
    {121, "Module Manufacturing Date", week},
    {126, "SPD Cyclical Redundancy Code", hexValue},
    {127, "SPD Cyclical Redundancy Code", hexValue},
    {146, "Module Revision Code", hexValue},
    {147, "Module Revision Code", hexValue},
    {148, "DRAM Manufacturer ID Code(LSB)", manufacturerLsb},
    {149, "DRAM Manufacturer ID Code(MSB)", manufacturerMsb},
};

// Null means the offset belongs to the field table or lies outside 0 to 255. The callers ask here
// first, so a field added inside one of these ranges would never be reached.
const char *regionName(int offset)
{
    if (offset >= 39 && offset <= 59)
        return "Reserved";
    if (offset >= 60 && offset <= 116)
        return "Module Type Specific Section";
    if (offset >= 122 && offset <= 125)
        return "Module Serial Number";
    if (offset >= 128 && offset <= 145)
        return "Module Part Number";
    if (offset >= 150 && offset <= 175)
        return "Manufacturer Specific Data";
    if (offset >= 176 && offset <= 255)
        return "Open for Customer Use";
    return nullptr;
}

const Field *fieldAt(int offset)
{
    // The fields by offset (offsets above the last field's have none).
    static const auto table = [] {
        // Value-initialized so that offsets without a field read as null. The table is built once,
        // on the first call, and points into kFields, which lives as long as the program.
        std::array<const Field *, 256> t{};
        for (const Field &f : kFields)
            t[size_t(f.offset)] = &f;
        return t;
    }();
    return offset >= 0 && offset < int(table.size()) ? table[size_t(offset)] : nullptr;
}

// What a value byte `a` of the field at `offset` does to the state: the
// medium timebase from its divisor (and the dividend before it), the upper
// nibbles of the times after them, the manufacturer's bank from the LSB of
// its code.
void takeState(SpdDecodeState &s, int offset, int a)
{
    switch (offset) {
    // Needs the dividend, byte 10, as the previous value at this moment. The division is done in
    // double, so 1 over 8 is 0.125, and a zero divisor gives 0, which the formatters show as
    // undefined.
    case 11: s.mediumTimebase = a == 0 ? 0 : double(s.previousValue) / a; break;
    case 21:
    // Byte 28 overwrites what byte 21 left, so bytes 22 and 23 must be handled before it and byte
    // 29 after it.
    case 28: s.upperNibbles = a; break;
    case 117:
    // Bit 7 is dropped and banks count from 1: an LSB of 0x80 is bank 1, 0x04 is bank 5.
    case 148: s.manufacturerBank = (a & 0x7F) + 1; break;
    default: break;
    }
}

} // namespace

// Belongs before the first byte of another module; otherwise the timebase, upper nibbles and bank
// of the last one would carry over.
void ClearSpdDecodeState(SpdDecodeState &state) { state = SpdDecodeState{}; }

// Within the decoding only the divisor at offset 11 uses this value.
void SetSpdPreviousValue(SpdDecodeState &state, qint32 value) { state.previousValue = value; }

// Succeeds for any offset as long as there is somewhere to write; outside 0 to 255 the name is
// "Unknown".
bool GetSpdFieldName(int offset, QString *out)
{
    if (!out)
        return false;
    *out = QStringLiteral("Unknown");
    if (const char *region = regionName(offset))
        *out = QLatin1String(region);
    else if (const Field *f = fieldAt(offset))
        *out = QLatin1String(f->name);
    return true;
}

bool FormatSpdValue(SpdDecodeState &state, int offset, const qint32 *values, int count, int index, QString *out)
{
    // The output may be null: the state still advances and only the text is dropped.
    if (out)
        out->clear();
    if (!values || count <= 0 || index < 0)
        return false;
    // Regions, and below them fields without a formatter, succeed with an empty text and leave the
    // state alone.
    if (regionName(offset))
        return true;
    const Field *f = fieldAt(offset);
    if (!f || !f->format)
        return true;
    // Only the last of the count values starting at index is decoded: index 0 and count 2 read
    // values[1]. The array must reach that far.
    const int a = values[index + count - 1] & 0xFF;
    // The state comes first, since the divisor's own text prints the timebase computed from it.
    takeState(state, offset, a);
    const QString text = f->format(state, offset, a);
    if (out)
        *out = text;
    return true;
}

// Advances the state as FormatSpdValue would, without building a text. The result is true for the
// offsets that have a value text, so it also tells whether there is one to make later.
bool TakeSpdValue(SpdDecodeState &state, int offset, int a)
{
    if (regionName(offset))
        return false;
    const Field *f = fieldAt(offset);
    if (!f || !f->format)
        return false;
    takeState(state, offset, a & 0xFF);
    return true;
}

} // namespace pa::modules::smbus
