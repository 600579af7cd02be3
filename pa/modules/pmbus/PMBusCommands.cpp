#include "pa/modules/pmbus/PMBusCommands.h"

#include "pa/framework/PADetailText.h"

#include <array>
#include <cmath>
#include <string>

namespace pa::modules::pmbus {

namespace {

const std::array<std::string, 256> &names()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (auto &n : t)
            n = "Reserved";
        const char *const listed[] = {
            "PAGE", "OPERATION", "ON_OFF_CONFIG", "CLEAR_FAULTS", "PHASE", "PAGE_PLUS_WRITE", "PAGE_PLUS_READ",
            "ZONE_CONFIG", "ZONE_ACTIVE"};
        for (int i = 0; i < 9; ++i)
            t[size_t(i)] = listed[i];
        const char *const x10[] = {"WRITE_PROTECT", "STORE_DEFAULT_ALL", "RESTORE_DEFAULT_ALL", "STORE_DEFAULT_CODE",
                                   "RESTORE_DEFAULT_CODE", "STORE_USER_ALL", "RESTORE_USER_ALL", "STORE_USER_CODE",
                                   "RESTORE_USER_CODE", "CAPABILITY", "QUERY", "SMBALERT_MASK"};
        for (int i = 0; i < 12; ++i)
            t[size_t(0x10 + i)] = x10[i];
        const char *const x20[] = {"VOUT_MODE", "VOUT_COMMAND", "VOUT_TRIM", "VOUT_CAL_OFFSET", "VOUT_MAX",
                                   "VOUT_MARGIN_HIGH", "VOUT_MARGIN_LOW", "VOUT_TRANSITION_RATE", "VOUT_DROOP",
                                   "VOUT_SCALE_LOOP", "VOUT_SCALE_MONITOR", "VOUT_MIN"};
        for (int i = 0; i < 12; ++i)
            t[size_t(0x20 + i)] = x20[i];
        const char *const x30[] = {
            "COEFFICIENTS", "POUT_MAX", "MAX_DUTY", "FREQUENCY_SWITCH", "POWER_MODE", "VIN_ON", "VIN_OFF",
            "INTERLEAVE", "IOUT_CAL_GAIN", "IOUT_CAL_OFFSET", "FAN_COFIG_1_2", "FAN_COMMAND_1", "FAN_COMMAND_2",
            "FAN_CONFIG_3_4", "FAN_COMMAND_3", "FAN_COMMAND_4", "VOUT_OV_FAULT_LIMIT", "VOUT_OV_FAULT_RESPONSE",
            "VOUT_OV_WARN_LIMIT", "VOUT_UV_WARN_LIMIT", "VOUT_UV_FAULT_LIMIT", "VOUT_UV_FAULT_RESPONSE",
            "IOUT_OC_FAULT_LIMIT", "IOUT_OC_FAULT_RESPONSE", "IOUT_OC_LV_FAULT_LIMIT", "IOUT_OC_LV_FAULT_RESPONSE",
            "IOUT_OC_WARN_LIMIT", "IOUT_UC_FAULT_LIMIT", "IOUT_UC_FAULT_RESPONSE"};
        for (int i = 0; i < 29; ++i)
            t[size_t(0x30 + i)] = x30[i];
        const char *const x4f[] = {
            "OT_FAULT_LIMIT", "OT_FAULT_RESPONSE", "OT_WARN_LIMIT", "UT_WARN_LIMIT", "UT_FAULT_LIMIT",
            "UT_FAULT_RESPONSE", "VIN_OV_FAULT_LIMIT", "VIN_OV_FAULT_RESPONSE", "VIN_OV_WARN_LIMIT",
            "VIN_UV_WARN_LIMIT", "VIN_UV_FAULT_LIMIT", "VIN_UV_FAULT_RESPONSE", "IIN_OC_FAULT_LIMIT",
            "IIN_OC_FAULT_RESPONSE", "IIN_OC_WARN_LIMIT", "POWER_GOOD_ON", "POWER_GOOD_OFF", "TON_DELAY", "TON_RISE",
            "TON_MAX_FAULT_LIMIT", "TON_MAX_FAULT_RESPONSE", "TOFF_DELAY", "TOFF_FALL", "TOFF_MAX_WARN_LIMIT",
            "Reserved (Was Used In Rev. 1.0)", "POUT_OP_FAULT_LIMIT", "POUT_OP_FAULT_RESPONSE", "POUT_OP_WARN_LIMIT",
            "PIN_OP_WARN_LIMIT"};
        for (int i = 0; i < 29; ++i)
            t[size_t(0x4F + i)] = x4f[i];
        const char *const x70[] = {"Reserved (Test Input Fuse A)", "Reserved (Test Input Fuse B)",
                                   "Reserved (Test Input OR-ing A)", "Reserved (Test Input OR-ing B)",
                                   "Reserved (Test Output OR-ing)"};
        for (int i = 0; i < 5; ++i)
            t[size_t(0x70 + i)] = x70[i];
        const char *const x78[] = {
            "STATUS_BYTE", "STATUS_WORD", "STATUS_VOUT", "STATUS_IOUT", "STATUS_INPUT", "STATUS_TEMPERATURE",
            "STATUS_CML", "STATUS_OTHER", "STATUS_MFR_SPECIFIC", "STATUS_FANS_1_2", "STATUS_FANS_3_4",
            "READ_KWH_IN", "READ_KWH_OUT", "READ_KWH_CONFIG", "READ_EIN", "READ_EOUT", "READ_VIN", "READ_IIN",
            "READ_VCAP", "READ_VOUT", "READ_IOUT", "READ_TEMPERATURE_1", "READ_TEMPERATURE_2", "READ_TEMPERATURE_3",
            "READ_FAN_SPEED_1", "READ_FAN_SPEED_2", "READ_FAN_SPEED_3", "READ_FAN_SPEED_4", "READ_DUTY_CYCLE",
            "READ_FREQUENCY", "READ_POUT", "READ_PIN", "PMBUS_REVISION", "MFR_ID", "MFR_MODEL", "MFR_REVISION",
            "MFR_LOCATION", "MFR_DATE", "MFR_SERIAL", "APP_PROFILE_SUPPORT", "MFR_VIN_MIN", "MFR_VIN_MAX",
            "MFR_IIN_MAX", "MFR_PIN_MAX", "MFR_VOUT_MIN", "MFR_VOUT_MAX", "MFR_IOUT_MAX", "MFR_POUT_MAX",
            "MFR_TAMBIENT_MAX", "MFR_TAMBIENT_MIN", "MFR_EFFICIENCY_LL", "MFR_EFFICIENCY_HL", "MFR_PIN_ACCURACY",
            "IC_DEVICE_ID", "IC_DEVICE_REV"};
        for (int i = 0; i < 55; ++i)
            t[size_t(0x78 + i)] = x78[i];
        for (int i = 0; i < 16; ++i)
            t[size_t(0xB0 + i)] = QString::asprintf("USER_DATA_%02d", i).toStdString();
        t[0xC0] = "MFR_MAX_TEMP_1";
        t[0xC1] = "MFR_MAX_TEMP_2";
        t[0xC2] = "MFR_MAX_TEMP_3";
        for (int c = 0xC4; c <= 0xFD; ++c)
            t[size_t(c)] = QString::asprintf("MFR_SPECIFIC_%02X", c).toStdString();
        t[0xFE] = "MFR_SPECIFIC_COMMAND_EXT";
        t[0xFF] = "PMBUS_COMMAND_EXT";
        return t;
    }();
    return table;
}

// Appends "%s\n" for every set bit, bit 7 first, of the eight texts (bit 7 .. bit 0).
void bitList(QString &s, quint8 v, const char *const (&texts)[8], int lowest = 0)
{
    for (int b = 7; b >= lowest; --b)
        if (v & (1u << b))
            s += QLatin1String(texts[7 - b]) + QLatin1Char('\n');
}

QString hex2(int v) { return QString::asprintf("%02X:\n", v & 0xFF); }
QString hex4(int v) { return QString::asprintf("%04X:\n", v & 0xFFFF); }

} // namespace

const char *PMBusCommandName(int code) { return names()[size_t(code & 0xFF)].c_str(); }

double PMBusPow2(quint32 bits, int width)
{
    if (width == 5) {
        const int n = (bits & 0x10) ? int(bits & 0x1F) - 32 : int(bits & 0x1F);
        return std::ldexp(1.0, n);
    }
    if (width == 11)
        return double((bits & 0x400) ? int(bits & 0x7FF) - 2048 : int(bits & 0x7FF));
    return double(bits);
}

double PMBusLinear11(quint16 w) { return PMBusPow2(w & 0x7FF, 11) * PMBusPow2(w >> 11, 5); }

double PMBusHalf(quint16 w)
{
    const int e = (w >> 10) & 0x1F;
    const int m = w & 0x3FF;
    double v;
    if (e == 0)
        v = std::ldexp(double(m), -24);
    else if (e == 31)
        v = m ? NAN : INFINITY;
    else
        v = std::ldexp(double(m | 0x400), e - 25);
    return (w & 0x8000) ? -v : v;
}

QString PMBusDetailLines(const PMBusDetailInput &in)
{
    const int c = int(in.header >> 24);
    const bool vout = c == 0x21 || c == 0x8B;
    const int n = qMin(int(vout ? (in.header & 0xFF) : (in.header & 0xFFFF)), int(in.data.size()));
    if (n <= 0)
        return QString();
    const auto P = [&](int i) { return i < n ? int(quint8(in.data[i])) : 0; };
    const int w = n >= 2 ? (P(1) << 8 | P(0)) : 0;
    QString s;
    // The write part's first three bytes before this row's, for a read after a repeated START.
    auto partTwo = [&](QByteArray &x) {
        if (in.status == 1) {
            x = in.previous.left(3);
            x += in.data.left(n);
            return true;
        }
        x = in.data.left(n);
        return false;
    };
    switch (c) {
    case 0x01:
        s += QStringLiteral("\nOPERATION(01)\n\n") + hex2(P(0));
        s += QStringLiteral("b[7]:%1\n").arg(QLatin1String(P(0) & 0x80 ? "Output ON" : "Output OFF"));
        if (P(0) & 0x80) {
            static const char *const t[] = {"Nominal output voltage is set by VOUT_COMMAND",
                                            "Nominal output voltage is set by VOUT_MARGIN_LOW",
                                            "Nominal output voltage is set by VOUT_MARGIN_HIGH",
                                            "Nominal output voltage is set by AVS_VOUT_COMMAND"};
            s += QStringLiteral("b[5:4]:%1\n").arg(QLatin1String(t[(P(0) >> 4) & 3]));
        } else {
            s += QStringLiteral("b[6]:%1\n")
                     .arg(QLatin1String(P(0) & 0x40 ? "Set in the TOFF_DELAY and TOFF_DELAY"
                                                    : "Output is turned off immediately"));
        }
        s += QStringLiteral("b[1]:%1\n")
                 .arg(QLatin1String(P(0) & 0x02 ? "Nominal output voltage is updated"
                                                : "Nominal output voltage is not updated"));
        break;
    case 0x02: {
        const int v = P(0);
        s += QStringLiteral("\nON_OFF_CONFIG (02)\n\n") + hex2(v);
        s += QStringLiteral("b[4]:%1\n").arg(QLatin1String(
            v & 0x10 ? "Unit does not power up until commanded by the CONTROL pin and OPERATION command"
                     : "Unit powers up any time power is present regardless of state of the CONTROL pin"));
        s += QStringLiteral("b[3]:%1\n").arg(QLatin1String(
            v & 0x08 ? "To start, the unit requires that the on/off portion of the OPERATION command is instructing "
                       "the unit to run"
                     : "Unit ignores the on/off portion of the OPERATION command from serial bus"));
        s += QStringLiteral("b[2]:%1\n").arg(QLatin1String(
            v & 0x04 ? "Unit requires the CONTROL pin to be asserted to start the unit. Depending on bit [3]"
                     : "Unit ignores the CONTROL pin"));
        s += QStringLiteral("b[1]:%1\n").arg(QLatin1String(v & 0x02 ? "Active high" : "Active low"));
        s += QStringLiteral("b[0]:%1\n").arg(QLatin1String(
            v & 0x01 ? "Turn off the output and stop transferring energy to the output as fast as possible"
                     : "Use the programmed turn off delay and fall time"));
        break;
    }
    case 0x05:
        s += QStringLiteral("\nPAGE_PLUS_WRITE (05)\n\n");
        if (n >= 5)
            s += QString::asprintf("BLOCK COUNT(%02X)\nPAGE NUMBER(%02X)\nCOMMADN CODE(%02X)\nLOWER DATA BYTE(%02X)\n"
                                   "UPPER DATA BYTE(%02X)\n",
                                   P(0), P(1), P(2), P(3), P(4));
        break;
    case 0x06:
    case 0x30: {
        QByteArray x;
        const bool two = partTwo(x);
        if (x.isEmpty())
            break;
        auto X = [&](int i) { return int(quint8(x[i])); };
        const int k = int(x.size());
        if (c == 0x06) {
            s += QStringLiteral("\nPAGE_PLUS_READ(06)\n");
            if (k > 0) s += QString::asprintf("BLOCK COUNT=%d\n", X(0));
            if (k > 1) s += QString::asprintf("PAGE NUMBER=%02X\n", X(1));
            if (k > 2) s += QString::asprintf("COMMAND CODE=%02X\n", X(2));
            if (two) {
                if (k > 3) s += QString::asprintf("BLOCK COUNT=%d\n", X(3));
                if (k > 4) s += QString::asprintf("LOWER DATA BYTE=%02X\n", X(4));
                if (k > 5) s += QString::asprintf("UPPER DATA BYTE=%02X\n", X(5));
            }
        } else {
            s += QStringLiteral("\nCOEFFICIENTS(30)\n");
            if (k > 0) s += QString::asprintf("BYTE COUNT=%d\n", X(0));
            if (k > 1) s += QString::asprintf("COMMAND CODE=%02X\n", X(1));
            if (k > 2) s += QLatin1String(X(2) ? "READ(01)\n" : "WRITE(00)\n");
            if (two) {
                if (k > 3) s += QString::asprintf("BYTE COUNT=%d\n", X(3));
                if (k > 4) s += QString::asprintf("m: Low Byte=%02X\n", X(4));
                if (k > 5) s += QString::asprintf("m:High Byte=%02X\n", X(5));
                if (k > 6) s += QString::asprintf("b: Low Byte=%02X\n", X(6));
                if (k > 7) s += QString::asprintf("b:High Byte=%02X\n", X(7));
                if (k > 8) s += QString::asprintf("R: One Byte=%02X\n", X(8));
            }
        }
        break;
    }
    case 0x10: {
        const int v = P(0);
        s += QStringLiteral("\nWRITE_PROTECT (10)\n\n") + hex2(v);
        if (v == 0x80)
            s += QStringLiteral("Disable all writes except to the WRITE_PROTECT command\n");
        else if (v == 0x40)
            s += QStringLiteral("Disable all writes except to the WRITE_PROTECT, OPERATION and PAGE commands\n");
        else if (v >= 1 && v <= 3)
            s += QStringLiteral("Manufacturer specified\n");
        else if (v == 0)
            s += QStringLiteral("Enable writes to all commands\n");
        else
            s += QStringLiteral("Unknown");
        break;
    }
    case 0x19: {
        const int v = P(0);
        static const char *const speed[] = {"Maximum speed:100 kHz", "Maximum speed:400 kHz", "Maximum speed:1 MHz",
                                            "Reserved"};
        s += QStringLiteral("\nCAPABILITY(19)\n\n") + hex2(v);
        s += QStringLiteral("b[7]:%1\nb[6:5]:%2\nb[4]:%3\nb[3]:%4\nb[2]:%5")
                 .arg(QLatin1String(v & 0x80 ? "Packet Error Checking is supported"
                                             : "Packet Error Checking not supported"),
                      QLatin1String(speed[(v >> 5) & 3]),
                      QLatin1String(v & 0x10 ? "Have a SMBALERT#" : "No SMBALERT#"),
                      QLatin1String(v & 0x08 ? "IEEE Half Precision Floating Point"
                                             : "LINEAR11/ULINEAR16/SLINEAR16/DIRECT"),
                      QLatin1String(v & 0x04 ? "AVSBus Supported" : "AVSBus Not Supported"));
        break;
    }
    case 0x1A:
        s += QStringLiteral("\nQUERY(1A)\n\n") + QString::asprintf("Block:%02X\n", P(0));
        if (n >= 2) {
            const int v = P(1);
            s += QString::asprintf("Data:%02X\n", v);
            if (in.rw == 2) {
                static const char *const format[] = {
                    "Linear Data Format used", "16 bit signed number", "Reserved", "Direct Mode Format used",
                    "8 bit unsigned number", "VID Mode Format used", "Manufacturer specific format used",
                    "Command does not return numeric data"};
                s += QStringLiteral("b[7]:%1\nb[6]:%2\nb[5]:%3\nb[4..2]:%4\n")
                         .arg(QLatin1String(v & 0x80 ? "Command is supported" : "Command is not supported"),
                              QLatin1String(v & 0x40 ? "Command is supported for write"
                                                     : "Command is not supported for write"),
                              QLatin1String(v & 0x20 ? "Command is supported for read"
                                                     : "Command is not supported for read"),
                              QLatin1String(format[(v >> 2) & 7]));
            } else {
                s += QString::asprintf("%s (%02X)\n", PMBusCommandName(v), v);
            }
        }
        break;
    case 0x20: {
        const int v = P(0);
        s += QStringLiteral("\nVOUT_MODE(20)\n\n") + hex2(v);
        switch ((v >> 5) & 3) {
        case 0: s += QString::asprintf("Mode:%s\nExponent(%X)\n", "ULINEAR16", v & 0x1F); break;
        case 1: s += QString::asprintf("Mode:%s\nVID Type(%X)\n", "VID", v & 0x1F); break;
        case 2: s += QString::asprintf("Mode:%s\nValue(%X)\n", "Direct", v & 0x1F); break;
        default: s += QString::asprintf("Mode:%s\nValue(%X)\n", "IEEE Half Precision Floating Point", v & 0x1F); break;
        }
        break;
    }
    case 0x21:
    case 0x8B: {
        const int m = int((in.header >> 16) & 0xFF);
        const int x = int((in.header >> 8) & 0xFF);
        if (m > 3)
            break;   // no VOUT_MODE seen in the capture
        s += QLatin1String(c == 0x21 ? "\nVOUT_COMMAND(21)\n\n" : "\nREAD_VOUT(8B)\n\n");
        if (n < 2)
            break;
        s += hex4(w);
        switch (m) {
        case 0:
            if (x != 0xFF)
                s += QString::asprintf("Voltage(%0.2f V)\n", double(w) * PMBusPow2(quint32(x), 5));
            break;
        case 1: s += QString::asprintf("VID(%X)\n", w); break;
        case 2: s += QString::asprintf("Y(%X)\n", w); break;
        default: {
            const double v = PMBusHalf(quint16(w));
            s += (w & 0x8000) ? QString::asprintf("Voltage(-%0.2f V)\n", -v) : QString::asprintf("Voltage(%0.2f V)\n", v);
            break;
        }
        }
        break;
    }
    case 0x78: {
        static const char *const t[] = {"BUSY", "OFF", "VOUT_OV_FAULT", "IOUT_OC_FAULT", "VIN_UV_FAULT",
                                        "TEMPERATURE", "CML", "NONE OF THE ABOVE"};
        s += QStringLiteral("\nSTATUS_BYTE(78)\n\n") + hex2(P(0));
        bitList(s, quint8(P(0)), t);
        break;
    }
    case 0x79: {
        static const char *const lo[] = {"BUSY", "OFF", "VOUT_OV_FAULT", "IOUT_OC_FAULT", "VIN_UV_FAULT",
                                         "TEMPERATURE", "CML", "NONE OF THE ABOVE"};
        static const char *const hi[] = {"VOUT", "IOUT/POUT", "INPUT", "MFR _SPECIFIC", "PG_STATUS#", "FANS",
                                         "OTHER", "UNKNOWN"};
        s += QStringLiteral("\nSTATUS_WORD(79)\n\n");
        if (n >= 2) {
            s += hex4(w);
            bitList(s, quint8(P(0)), lo);
            bitList(s, quint8(P(1)), hi);
        }
        break;
    }
    case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: case 0x81: case 0x82: {
        static const char *const t7a[] = {"VOUT_OV_FAULT", "VOUT_OV_WARNING", "VOUT_UV_WARNING", "VOUT_UV_FAULT",
                                          "VOUT_MAX Warning", "TON_MAX_FAULT", "TOFF_MAX_WARNING",
                                          "VOUT Tracking Error [1]"};
        static const char *const t7b[] = {"IOUT_OC_FAULT", "IOUT_OC_LV_FAULT", "IOUT_OC_WARNING", "IOUT_UC_FAULT",
                                          "Current Share Fault [1]", "In Power Limiting Mode [2]", "POUT_OP_FAULT",
                                          "POUT_OP_WARNING"};
        static const char *const t7c[] = {"VIN_OV_FAULT", "VIN_OV_WARNING", "VIN_UV_WARNING", "VIN_UV_FAULT",
                                          "Unit Off For Insufficient Input Voltage [1]", "IIN_OC_FAULT",
                                          "IIN_OC_WARNING", "PIN_OP_WARNING"};
        static const char *const t7d[] = {"OT_FAULT", "OT_WARNING", "UT_WARNING", "UT_FAULT", "", "", "", ""};
        static const char *const t7e[] = {"Invalid Or Unsupported Command Received",
                                          "Invalid Or Unsupported Data Received", "Packet Error Check Failed",
                                          "Memory Fault Detected [1]", "Processor Fault Detected [2]", "Reserved",
                                          "A communication fault other than the ones listed in this table has occurred",
                                          "Other Memory Or Logic Fault has occurred [3]"};
        static const char *const t7f[] = {"Reserved (Replaced by STATUS_FANS)", "Reserved (Replaced By STATUS_FANS)",
                                          "Input A Fuse Or Circuit Breaker Fault [1]",
                                          "Input B Fuse Or Circuit Breaker Fault [1]", "Input A OR-ing Device Fault [2]",
                                          "Input B OR-ing Device Fault [2]", "Output OR-ing Device Fault [3]",
                                          "First To Assert SMBALERT#"};
        static const char *const t81[] = {"Fan 1 Fault [1]", "Fan 2 Fault [1]", "Fan 1 Warning [2]",
                                          "Fan 2 Warning [2]", "Fan 1 Speed Overridden [3]",
                                          "Fan 2 Speed Overridden [3]", "Airflow Fault [4]", "Airflow Warning [4]"};
        static const char *const t82[] = {"Fan 3 Fault [1]", "Fan 4 Fault [1]", "Fan 3 Warning [2]",
                                          "Fan 4 Warning [2]", "Fan 3 Speed Overridden [3]",
                                          "Fan 4 Speed Overridden [3]", "Reserved", "Reserved"};
        const char *const(*t)[8] = &t7a;
        int lowest = 0;
        switch (c) {
        case 0x7B: t = &t7b; break;
        case 0x7C: t = &t7c; break;
        case 0x7D: t = &t7d; lowest = 4; break;
        case 0x7E: t = &t7e; break;
        case 0x7F: t = &t7f; break;
        case 0x81: t = &t81; break;
        case 0x82: t = &t82; break;
        default: break;
        }
        s += QString::asprintf("\n%s(%02X)\n\n", PMBusCommandName(c), c) + hex2(P(0));
        bitList(s, quint8(P(0)), *t, lowest);
        break;
    }
    case 0x85: {
        s += QStringLiteral("\nREAD_KWH_CONFIG(85)\n\n");
        if (n < 2)
            break;
        static const char *const outUnits[] = {"Output energy units are mW-hours", "Output energy units are W-hours",
                                               "Output energy units are kW-hours", "Reserved"};
        static const char *const inUnits[] = {"Input energy units are mW-hours", "Input energy units are W-hours",
                                              "Input energy units are kW-hours", "Reserved"};
        for (int k = 0; k < 2; ++k) {
            const int v = P(k);
            s += hex2(v);
            s += QStringLiteral("b[7]:%1\n")
                     .arg(QLatin1String(k == 0 ? (v & 0x80 ? "READ_KWH_OUT is supported" : "READ_KWH_IN is not supported")
                                               : (v & 0x80 ? "READ_KWH_IN is supported" : "READ_KWH_IN is not supported")));
            s += QStringLiteral("b[6:5]:%1\n").arg(QLatin1String((k == 0 ? outUnits : inUnits)[(v >> 5) & 3]));
            s += QStringLiteral("b[4]:%1\n")
                     .arg(QLatin1String(v & 0x10 ? "IEEE Single Precision format" : "Unsigned 32 bit integer"));
            s += QStringLiteral("b[3]:%1\n")
                     .arg(QLatin1String(v & 0x08 ? "The reported value is non-volatile"
                                                 : "The accumulated value is volatile"));
        }
        break;
    }
    case 0x88: case 0x89: case 0x8A: case 0x8C: case 0x94: case 0x95: case 0x96: case 0x97: {
        const char *unit = c == 0x88 || c == 0x8A ? "V" : c == 0x89 || c == 0x8C ? "A" : c == 0x94 ? "%"
                           : c == 0x95 ? "KHz" : "W";
        s += QString::asprintf("\n%s(%02X)\n\n", PMBusCommandName(c), c);
        if (n >= 2)
            s += hex4(w) + QString::asprintf("%f %s\n", PMBusLinear11(quint16(w)), unit);
        break;
    }
    case 0x8D: case 0x8E: case 0x8F:
        s += QString::asprintf("\nREAD_TEMPERATURE_%d(%02X)\n\n", c - 140, c);
        if (n >= 2)
            s += hex4(w) + QString::asprintf("%f degree C\n", PMBusLinear11(quint16(w)));
        break;
    case 0x90: case 0x91: case 0x92: case 0x93:
        s += QString::asprintf("\nREAD_FAN_SPEED_%d(%02X)\n\n", c - 143, c);
        if (n >= 2)
            s += hex4(w) + QString::asprintf("%f RPM\n", PMBusLinear11(quint16(w)));
        break;
    case 0x98:
        s += QStringLiteral("\nPMBUS_REVISION(98)\n\n") + hex2(P(0)) +
             QString::asprintf("Part I Rev.:1.%d\nPart II Rev.:1.%d\n", P(0) >> 4, P(0) & 0x0F);
        break;
    case 0x9F: {
        s += QStringLiteral("\nAPP_PROFILE_SUPPORT(9F)\n\n");
        if (n < 5)
            break;
        static const char *const profiles[] = {
            "No Application Profiles Are Supported", "Server AC-DC Power Supply [A06]",
            "DC-DC Converters For Microprocessor Power And Other Computer Applications [A07]",
            "DC-DC Converters For General Purpose Use [A08]"};
        s += QString::asprintf("Block Count(%02X)\n1st APP PROFILE ID BYTE(%02X):\n", P(0), P(1));
        s += P(1) > 3 ? QStringLiteral("N/A\n") : QLatin1String(profiles[P(1)]) + QLatin1Char('\n');
        s += QString::asprintf("1st APP PROFILE REVISION BYTE(%02X)\n2nd APP PROFILE ID BYTE(%02X)\n"
                               "2nd APP PROFILE REVISION BYTE(%02X)\n",
                               P(2), P(3), P(4));
        break;
    }
    case 0xAC:
        s += QStringLiteral("\nMFR_PIN_ACCURACY(AC)\n\n") + hex2(P(0)) + QString::asprintf("%0.2f\n", P(0) * 0.1);
        break;
    case 0xC0: case 0xC1: case 0xC2:
        s += QString::asprintf("\nMFR_MAX_TEMP_%d(%02X)\n\n", c - 191, c);
        if (n >= 2)
            s += hex4(w) + QString::asprintf("%.02f degree C\n", PMBusLinear11(quint16(w)));
        break;
    default:
        break;
    }
    return s;
}

QString PMBusDetailHtml(const PMBusDetailInput &in)
{
    const int c = int(in.header >> 24);
    const bool vout = c == 0x21 || c == 0x8B;
    const int n = qMin(int(vout ? (in.header & 0xFF) : (in.header & 0xFFFF)), int(in.data.size()));
    if (n <= 0)
        return QString();
    QString s = PMBusDetailLines(in);
    s += FormatHexDumpHtml(in.data.left(n), 8, 0, QStringLiteral("[Raw Data]"), true, 0);
    return ToCourierPreHtml(s);
}

} // namespace pa::modules::pmbus
