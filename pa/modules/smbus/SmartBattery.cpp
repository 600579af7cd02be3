/*
 * Turns a Smart Battery command code and its value bytes into a name and a display text. Both come
 * from one table indexed by the code, whose entry holds the name, the unit and the choice of
 * formatter. FormatSbsValue checks the arguments and the entry, then leaves the text to
 * formatWith. SbsValueHasText and SbsValueTokens predict properties of that text from the same
 * table, so a change to a formatter, a unit or a flag name must be matched in them.
 */
#include "pa/modules/smbus/SmartBattery.h"

#include <QStringList>

#include <vector>

namespace pa::modules::smbus {

namespace {

// Only the Word formatter looks at the kind, to choose between hex, decimal and TRUE/FALSE; the
// other formatters ignore it.
enum Kind { Hex = 0, Decimal = 1, Special = 2, Boolean = 3 };
// None counts as success with an empty text. String works from a single byte; the remaining
// formatters need a whole word.
enum Formatter { None, Word, Mode, Status, Date, SpecInfo, String };

struct Command {
    const char *name;
    const char *unit;
    Kind kind;
    bool defined;
    Formatter formatter;
};

constexpr Command reserved(const char *name) { return Command{name, " ", Hex, false, None}; }

// The position in the table is the command code, so an entry can be replaced but not inserted or
// removed without shifting all codes after it. With fewer than 64 initializers the tail would be
// zero-filled and its names would be null pointers.
const Command kCommands[SbsCommandCount] = {
    {"ManufacturerAccess", "", Hex, true, Word},
    {"RemainingCapacityAlarm", "mAh/10mWh", Decimal, true, Word},
    {"RemainingTimeAlarm", "minutes", Decimal, true, Word},
    {"BatteryMode", "(Unit:bitflags)", Special, true, Mode},
    {"AtRate", "mA/10mW", Decimal, true, Word},
    {"AtRateTimeToFull", "minutes", Decimal, true, Word},
    {"AtRateTimeToEmpty", "minutes", Decimal, true, Word},
    {"AtRateOK", "boolean", Boolean, true, Word},
    {"Temperature", "0.1degreeK", Decimal, true, Word},
    {"Voltage", "mV", Decimal, true, Word},
    {"Current", "mA", Decimal, true, Word},
    {"AverageCurrent", "mA", Decimal, true, Word},
    {"MaxError", "%", Decimal, true, Word},
    {"RelativeStateOfCharge", "%", Decimal, true, Word},
    {"AbsoluteStateOfCharge", "%", Decimal, true, Word},
    {"RemainingCapacity", "mAh/10mWh", Decimal, true, Word},
    {"FullChargeCapacity", "mAh/10mWh", Decimal, true, Word},
    {"RunTimeToEmpty", "minutes", Decimal, true, Word},
    {"AverageTimeToEmpty", "minutes", Decimal, true, Word},
    {"AverageTimeToFull", "minutes", Decimal, true, Word},
    {"ChargingCurrent", "mA", Decimal, true, Word},
    {"ChargingVoltage", "mV", Decimal, true, Word},
    {"BatteryStatus", "(Unit:bitflags)", Hex, true, Status},
    {"CycleCount", "count", Decimal, true, Word},
    {"DesignCapacity", "mAh/10mWh", Decimal, true, Word},
    {"DesignVoltage", "mV", Decimal, true, Word},
    {"SpecificationInfo", "unsigned int", Special, true, SpecInfo},
    {"ManufactureDate", "D/M/Y", Special, true, Date},
    {"SerialNumber", "number", Decimal, true, Word},
    reserved("reserved"), reserved("reserved"), reserved("reserved"),   // 1D-1F
    {"ManufacturerName", "string", Special, true, String},
    {"DeviceName", "string", Special, true, String},
    {"DeviceChemistry", "string", Special, true, String},
    {"ManufacturerData", "data", Hex, true, None},
    reserved("reserved"), reserved("reserved"), reserved("reserved"), reserved("reserved"),   // 24-27
    reserved("reserved"), reserved("resreved"), reserved("reserved"), reserved("reserved"),   // 28-2B
    reserved("reserved"), reserved("resreved"), reserved("reserved"),                          // 2C-2E
    {"OptionalMfgFunction5", "data", Hex, true, None},
    reserved("resreved"), reserved("reserved"), reserved("resreved"), reserved("reserved"),   // 30-33
    reserved("resreved"), reserved("reserved"), reserved("resreved"), reserved("resreved"),   // 34-37
    reserved("resreved"), reserved("reserved"), reserved("reserved"), reserved("resreved"),   // 38-3B
    {"OptionalMfgFunction4", "word", Hex, true, None},
    {"OptionalMfgFunction3", "word", Hex, true, None},
    {"OptionalMfgFunction2", "word", Hex, true, None},
    {"OptionalMfgFunction1", "word", Hex, true, None},
};

// A flag and its label. The trailing space in each label separates the words of the text, and
// SbsValueTokens relies on a label being exactly one word. The order of an array is the order of
// the output, not of the bits.
struct Bit {
    quint16 mask;
    const char *name;
};
const Bit kModeBits[] = {
    {0x0001, "INTERNAL_CHARGE_CONTROLLER "}, {0x0002, "PRIMARY_BATTERY_SUPPORT "}, {0x0080, "CONDITION_FLAG "},
    {0x0100, "CHARGE_CONTROLLER_ENABLED "},  {0x0200, "PRIMARY_BATTERY "},         {0x2000, "ALARM_MODE "},
    {0x4000, "CHARGER_MODE "},               {0x8000, "CAPACITY_MODE "},
};
const Bit kAlarmBits[] = {
    {0x8000, "OVER_CHARGED_ALARM "}, {0x4000, "TERMINATE_CHARGE_ALARM "},    {0x2000, "Reserved "},
    {0x1000, "OVER_TEMP_ALARM "},    {0x0800, "TERMINATE_DISCHARGE_ALARM "}, {0x0400, "Reserved "},
    {0x0200, "REMAINING_CAPACITY_ALARM "}, {0x0100, "REMAINING_TIME_ALARM "},
};
const Bit kStatusBits[] = {
    {0x0080, "INITIALIZED "}, {0x0040, "DISCHARGING "}, {0x0020, "FULLY_CHARGED "}, {0x0010, "FULLY_DISCHARGED "},
};
// Indexed by the low four bits of the status word, so all 16 entries must be present.
const char *const kErrorCodes[16] = {"None",   "Busy",         "ReservedCommand", "UnsupportedCommand",
                                     "AccessDenied", "Overflow/Underflow", "BadSize", "UnknownError",
                                     "--", "--", "--", "--", "--", "--", "--", "--"};

// A group of flags: "Head{" before the first set member, "}" after the last.
template <size_t N> void appendGroup(QString &out, const Bit (&bits)[N], quint32 w, const char *head)
{
    // The set flags are counted first so that the second pass knows which one is the last and can
    // close the brace there. For the alarm bits 0x8100 gives "Alarms{OVER_CHARGED_ALARM
    // REMAINING_TIME_ALARM }"; with no flag set nothing is added, not even the head.
    int set = 0;
    for (const Bit &b : bits)
        set += (w & b.mask) ? 1 : 0;
    int seen = 0;
    for (const Bit &b : bits) {
        if (!(w & b.mask))
            continue;
        if (seen == 0)
            out += QLatin1String(head);
        out += QLatin1String(b.name);
        if (++seen == set)
            out += QLatin1Char('}');
    }
}

struct SpecVersion {
    int revision, version;
    const char *name;
};
const SpecVersion kSpecVersions[] = {
    {1, 1, "Version 1.0 "}, {1, 2, "Version 1.1 "}, {1, 3, "Version 1.1 with optional PEC support "}};

// Expects an output already cleared and arguments already checked by FormatSbsValue. The count is
// the number of slots from index onwards, so values must hold index + count entries.
bool formatWith(const Command &c, int code, const qint32 *values, int count, int index, QString *out)
{
    if (c.formatter == None)
        return true;
    if (c.formatter == String) {
        // No length byte or terminator is interpreted here: each slot becomes one character, and a
        // zero byte shows as a dot like any other unprintable one. The string starts
        // uninitialized, which works because the loop writes all n characters.
        const int n = qMin(count, SbsStringLimit);
        QString s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i) {
            const int b = values[index + i] & 0xFF;
            s[i] = QLatin1Char(b >= 32 && b <= 126 ? char(b) : '.');
        }
        *out = s;
        return true;
    }
    // The remaining formatters read two slots; a single byte fails with the text left empty.
    if (count < 2)
        return false;
    const quint32 w = quint32(values[index] & 0xFF) | quint32(values[index + 1] & 0xFF) << 8;
    const QLatin1String unit(c.unit);
    switch (c.formatter) {
    case Word: {
        qint32 v = qint32(w);
        // AtRate, Current and AverageCurrent are signed, so the upper half of the range wraps to
        // negative: 0xFF38 is 65336 - 65536 = -200. Other decimal words stay unsigned, up to
        // 65535.
        if ((code == 0x04 || code == 0x0A || code == 0x0B) && w > 0x7FFF)
            v -= 0x10000;
        switch (c.kind) {
        case Hex: *out = QString::asprintf("%04Xh ", w) + unit; break;
        case Decimal: *out = QString::number(v) + QLatin1Char(' ') + unit; break;
        case Boolean: *out = QLatin1String(w ? "TRUE " : "FALSE ") + unit; break;
        default: *out = QStringLiteral(" "); break;
        }
        return true;
    }
    case Mode: {
        QString s;
        for (const Bit &b : kModeBits)
            if (w & b.mask)
                s += QLatin1String(b.name);
        *out = s + unit;
        return true;
    }
    case Status: {
        QString s;
        // Alarms, status and error code share one word: the high byte, bits 4 to 7 and bits 0 to
        // 3. The error part is written even when it is "None", so the text is never empty.
        appendGroup(s, kAlarmBits, w, "Alarms{");
        appendGroup(s, kStatusBits, w, "Status{");
        s += QStringLiteral("Error{%1}").arg(QLatin1String(kErrorCodes[w & 0x0F]));
        *out = s + unit;
        return true;
    }
    // Day in bits 0 to 4, month in bits 5 to 8, years since 1980 in bits 9 to 15. 0x3D0F gives 15,
    // 8 and 30, shown as "15/8/2010 D/M/Y". The fields are not checked against the calendar.
    case Date:
        *out = QString::asprintf("%d/%d/%d ", int(w & 0x1F), int((w >> 5) & 0x0F), int(1980 + ((w >> 9) & 0x7F))) +
               unit;
        return true;
    case SpecInfo: {
        const int revision = int(w & 0x0F), version = int((w >> 4) & 0x0F);
        // Stays in place when no revision and version pair matches. 0x0031 has revision 1 and
        // version 3, which selects the entry with PEC support; both scale nibbles are then 0.
        const char *name = "Reserved ";
        for (const SpecVersion &v : kSpecVersions)
            if (v.revision == revision && v.version == version) {
                name = v.name;
                break;
            }
        *out = QString::asprintf("%s Vscale=%d IPScale=%d ", name, int((w >> 8) & 0x0F), int((w >> 12) & 0x0F)) +
               unit;
        return true;
    }
    default:
        return true;
    }
}

} // namespace

bool GetSbsCommandName(int code, QString *out)
{
    if (!out)
        return false;
    // Negative codes get "Unknown" too. A reserved code is inside the table and returns true.
    if (code < 0 || code >= SbsCommandCount) {
        *out = QStringLiteral("Unknown");
        return false;
    }
    *out = QLatin1String(kCommands[code].name);
    return true;
}

bool FormatSbsValue(int code, const qint32 *values, int count, int index, QString *out)
{
    if (!out)
        return false;
    // Cleared before the checks, so a failure never leaves the text of an earlier call behind.
    out->clear();
    if (code < 0 || code >= SbsCommandCount || !values || count < 1 || index < 0)
        return false;
    const Command &c = kCommands[code];
    // Decided before the formatter is looked at, since a reserved entry has None and would
    // otherwise give an empty text.
    if (!c.defined) {
        *out = QStringLiteral("---");
        return true;
    }
    return formatWith(c, code, values, count, index, out);
}

} // namespace pa::modules::smbus

namespace pa::modules::smbus {
int SbsValueTokens(int code, const quint8 *bytes, int n)
{
    if (!bytes || n < 0)
        return 0;
    // The shortcut needs both bytes of the word. A shorter flag value falls through to
    // FormatSbsValue, which fails, and the empty text counts as 0 words.
    if (code >= 0 && code < SbsCommandCount && n >= 2 && kCommands[code].defined) {
        // The flag words: a word a set flag (no name holds a space), and the
        // unit, or the error code and the unit run together.
        const Formatter f = kCommands[code].formatter;
        const quint32 w = quint32(bytes[0]) | quint32(bytes[1]) << 8;
        int set = 0;
        if (f == Mode) {
            for (const Bit &b : kModeBits)
                set += (w & b.mask) ? 1 : 0;
            // The extra word is the unit, which is there even when no flag is set.
            return set + 1;
        }
        if (f == Status) {
            for (const Bit &b : kAlarmBits)
                set += (w & b.mask) ? 1 : 0;
            for (const Bit &b : kStatusBits)
                set += (w & b.mask) ? 1 : 0;
            // The braces add no words, because a closing brace is glued to what follows. 0x8080
            // gives "Alarms{OVER_CHARGED_ALARM }Status{INITIALIZED }Error{None}(Unit:bitflags)",
            // two flags and three words.
            return set + 1;
        }
    }
    // Widened because FormatSbsValue takes one byte per 32-bit slot. Its result can be ignored: on
    // failure the text is empty and splits into nothing. Empty parts are skipped, so the double
    // space in a SpecificationInfo text adds no word.
    std::vector<qint32> values(bytes, bytes + n);
    QString text;
    FormatSbsValue(code, values.data(), n, 0, &text);
    return int(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
}

// Must follow the branches of FormatSbsValue and formatWith: "---" for a reserved code, nothing
// for None, one byte for a string and two for the rest.
bool SbsValueHasText(int code, int count)
{
    if (code < 0 || code >= SbsCommandCount || count < 1)
        return false;
    const Command &c = kCommands[code];
    if (!c.defined)
        return true;
    if (c.formatter == None)
        return false;
    return c.formatter == String || count >= 2;
}
} // namespace pa::modules::smbus
