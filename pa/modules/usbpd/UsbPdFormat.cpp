/*
 * Turns USB PD data objects and extended data blocks into lines of plain text appended to the
 * caller's string. UsbPdFormatObject picks a formatter by the kind in the call, and
 * UsbPdFormatExtended picks one by message index after checking the block's length. The formatters
 * cut bit fields out of 32-bit words or little-endian bytes and name the values through tables.
 * UsbPdFormatState carries facts from one call to the next: the APDO type decides how a later
 * request is read, the product type decides whether a DFP object is shown, and the position list
 * follows a capability list over several chunks. Objects should therefore be formatted with the
 * same state, in packet order.
 */
#include "pa/modules/usbpd/UsbPdFormat.h"

#include "pa/modules/usbpd/UsbPdVdm.h"

namespace pa::modules::usbpd {

namespace {

// Appends one printf-style line. The arguments go to a C-style format unchecked, so each must
// match its conversion, and %s needs a char pointer. That is why callers pass constData() of their
// byte arrays; a temporary array lives until the call has finished.
template <typename... A> void line(QString &o, const char *fmt, A... a)
{
    o += QString::asprintf(fmt, a...);
    o += QLatin1Char('\n');
}
// Appends the string without treating it as a format, so the percent signs in texts such as those
// of peakText stay as they are.
void text(QString &o, const char *t)
{
    o += QLatin1String(t);
    o += QLatin1Char('\n');
}

// Both ends of the range are included, and the range must be narrower than 32 bits because the
// mask shifts by its width. For 0801912C, bits 19 to 10 give 100 and bits 9 to 0 give 300, which
// fixedPdo prints as 5.00 V and 3.00 A.
inline int bits(quint32 v, int hi, int lo) { return int((v >> lo) & ((1u << (hi - lo + 1)) - 1u)); }
inline int bit(quint32 v, int b) { return int((v >> b) & 1u); }

// A table entry, or the last entry for a value beyond the table.
template <size_t N> const char *pick(const char *const (&t)[N], int i)
{
    return (i >= 0 && size_t(i) < N) ? t[i] : t[N - 1];
}

// ---- power data objects -------------------------------------------------------------

const char *const kFastRoleSwap[] = {"Fast Swap not supported", "Default USB Power", "1.5A @ 5V", "3.0A @ 5V"};

// Source and sink objects share the voltage field in 50 mV steps and the current field in 10 mA
// steps, but differ above them. Bit 28 is USB suspend for a source and higher capability for a
// sink. Bits 24 and 23 are two separate flags for a revision 3.0 source and one two-bit field for
// a sink. With epr set a blank line follows, which separates the entries that eprList writes one
// after another.
void fixedPdo(QString &o, quint32 v, bool source, bool rev30, bool epr)
{
    const double volt = bits(v, 19, 10) * 0.05, amp = bits(v, 9, 0) * 0.01;
    if (source) {
        line(o, "Fixed Supply PDO-Source(%08X)", v);
        line(o, "Dual-Role Power(%d)", bit(v, 29));
        line(o, "USB Suspend Supported(%d)", bit(v, 28));
        line(o, "Unconstrained Power(%d)", bit(v, 27));
        line(o, "USB Communications Capable(%d)", bit(v, 26));
        line(o, "Dual-Role Data(%d)", bit(v, 25));
        if (rev30) {
            line(o, "Unchunked Extended Messages Supported(%d)", bit(v, 24));
            line(o, "EPR Mode Capable(%d)", bit(v, 23));
        }
        line(o, "Peak Current(%d)", bits(v, 21, 20));
        line(o, "Voltage(%.2f V)", volt);
        line(o, "Maximum Current(%.2f A)", amp);
    } else {
        line(o, "Fixed Supply PDO-Sink(%08X)", v);
        line(o, "Dual-Role Power(%d)", bit(v, 29));
        line(o, "Higher Capability(%d)", bit(v, 28));
        line(o, "Unconstrained Power(%d)", bit(v, 27));
        line(o, "USB Communications Capable(%d)", bit(v, 26));
        line(o, "Dual-Role Data(%d)", bit(v, 25));
        // The two-bit field cannot exceed 3, so it indexes the four names directly. Before
        // revision 3.0 the line is left out.
        if (rev30)
            line(o, "Fast Role Swap(%s)", kFastRoleSwap[bits(v, 24, 23)]);
        line(o, "Voltage(%.2f V)", volt);
        line(o, "Operational Current(%.2f A)", amp);
    }
    if (epr)
        o += QLatin1Char('\n');
}

// Voltages are in 50 mV steps with the maximum in the higher field, and power is in 250 mW steps,
// so a low field of 40 prints 10.00 W. Both variants of each format take the same single argument,
// which is what allows choosing the format at run time.
void batteryPdo(QString &o, quint32 v, bool source, bool epr)
{
    line(o, source ? "Battery Supply PDO-Source(%8X)" : "Battery Supply PDO-Sink(%8X)", v);
    line(o, "Maximum Voltage(%.2f V)", bits(v, 29, 20) * 0.05);
    line(o, "Minimum Voltage(%.2f V)", bits(v, 19, 10) * 0.05);
    line(o, source ? "Maximum Allowable Power(%.2f W)" : "Operational Power(%.2f W)", bits(v, 9, 0) * 0.25);
    if (epr)
        o += QLatin1Char('\n');
}

void variablePdo(QString &o, quint32 v, bool source, bool epr)
{
    line(o, source ? "Variable Supply(non-Battery) PDO-Source(%08X)" : "Variable Supply(non-Battery) PDO-Sink(%08X)", v);
    line(o, "Maximum Voltage(%.2f V)", bits(v, 29, 20) * 0.05);
    line(o, "Minimum Voltage(%.2f V)", bits(v, 19, 10) * 0.05);
    line(o, source ? "Maximum Current(%.2f W)" : "Operational Current(%.2f W)", bits(v, 9, 0) * 0.01);
    if (epr)
        o += QLatin1Char('\n');
}

const char *const kApdoTypes[] = {"SPR Programmable Power Supply", "EPR Adjust Voltage Supply",
                                  "SPR Adjustable Voltage Supply", "Reserved"};

// Explains the two-bit peak current code of an APDO. The mask keeps the index inside the four
// texts, and the texts go through text() because they contain percent signs.
void peakText(QString &o, int peak)
{
    static const char *const texts[4] = {
        "  Peak current equals IOC (default) or look at extended Source capabilities",
        "   1. Peak current equals 150% IOC for 1ms @ 5% duty cycle (low current equals 97% IOC for 19ms)\n"
        "   2. Peak current equals 125% IOC for 2ms @ 10% duty cycle (low current equals 97% IOC for 18ms)\n"
        "   3. Peak current equals 110% IOC for 10ms @ 50% duty cycle (low current equals 90% IOC for 10ms)",
        "   1. Peak current equals 200% IOC for 1ms @ 5% duty cycle (low current equals 95% IOC for 19ms)\n"
        "   2. Peak current equals 150% IOC for 2ms @ 10% duty cycle (low current equals 94% IOC for 18ms)\n"
        "   3. Peak current equals 125% IOC for 10ms @ 50% duty cycle (low current equals 75% IOC for 10ms)",
        "   1. Peak current equals 200% IOC for 1ms @ 5% duty cycle (low current equals 95% IOC for 19ms)\n"
        "   2. Peak current equals 175% IOC for 2ms @ 10% duty cycle (low current equals 92% IOC for 18ms)\n"
        "   3. Peak current equals 150% IOC for 10ms @ 50% duty cycle (low current equals 50% IOC for 10ms)",
    };
    text(o, texts[peak & 3]);
}

// Formats an augmented object, whose own type sits in bits 29 to 28 below the two bits that mark
// it as augmented. When sourceCaps is set it also records in avsFlag whether this was an
// adjustable voltage supply. ppsRdo reads that flag later, so the last source APDO formatted with
// this state decides how the next request is read.
void apdo(QString &o, quint32 v, bool sourceCaps, UsbPdFormatState &st)
{
    const int type = bits(v, 29, 28);
    switch (type) {
    // For C0DC213C, bits 24 to 17 hold 110, bits 15 to 8 hold 33 and bits 6 to 0 hold 60, which
    // print as 11.00 V, 3.30 V and 3.00 A.
    case 0:
        line(o, "Augmented Power Data Object(APDO)-Source(%08X)", v);
        line(o, "Type(%s)", kApdoTypes[type]);
        line(o, "PPS Power Limited(%d)", bit(v, 27));
        line(o, "Maximum Voltage(%.2f V)", bits(v, 24, 17) * 0.1);
        line(o, "Minimum Voltage(%.2f V)", bits(v, 15, 8) * 0.1);
        line(o, "Maximum Current(%.2f A)", bits(v, 6, 0) * 0.05);
        if (sourceCaps)
            st.avsFlag = 0;
        break;
    case 1:
        line(o, "Augmented Power Data Object(APDO)-Source(%08X)", v);
        line(o, "Type(%s)", kApdoTypes[type]);
        line(o, "Peak Current(%d)", bits(v, 27, 26));
        peakText(o, bits(v, 27, 26));
        // The maximum has nine bits here, one more than in the programmable supply: 28.00 V is
        // stored as 280, which would not fit in eight bits.
        line(o, "Maximum Voltage(%.2f V)", bits(v, 25, 17) * 0.1);
        line(o, "Minimum Voltage(%.2f V)", bits(v, 15, 8) * 0.1);
        line(o, "PDP(%d W)", bits(v, 7, 0));
        if (sourceCaps)
            st.avsFlag = 1;
        break;
    case 2:
        line(o, "Augmented Power Data Object(APDO)-Source(%08X)", v);
        line(o, "Type(%s)", kApdoTypes[type]);
        line(o, "Peak Current(%d)", bits(v, 27, 26));
        peakText(o, bits(v, 27, 26));
        line(o, "For 9V~15V Range Maximum Current(%.2f A)", bits(v, 19, 10) * 0.01);
        line(o, "For 9V~15V Range Maximum Current(%.2f A)", bits(v, 19, 10) * 0.01);
        o += QLatin1Char('\n');
        if (sourceCaps)
            st.avsFlag = 1;
        break;
    default:
        // A reserved type has no known fields, so the lower 28 bits are printed as one number.
        // Unlike the other cases this text ends without a line break.
        o += QString::asprintf("%08X ; %s Type(APDO);Reserved(%07X)", v, kApdoTypes[type], v & 0x0FFFFFFFu);
        if (sourceCaps)
            st.avsFlag = 0;
        break;
    }
}

// ---- request data objects -----------------------------------------------------------

void rdoFlags(QString &o, quint32 v, bool rev30)
{
    // These flags have the same places in fixed, variable and battery requests, so both formatters
    // share them. Bits 23 and 22 are printed just for revision 3.0.
    line(o, "Object position(%d)", bits(v, 30, 28));
    line(o, "GiveBack Flag(%d)", bit(v, 27));
    line(o, "Capability Mismatch(%d)", bit(v, 26));
    line(o, "USB Communications Capable(%d)", bit(v, 25));
    line(o, "No USB Suspend(%d)", bit(v, 24));
    if (rev30) {
        line(o, "Unchunked Extended Messages Supported(%d)", bit(v, 23));
        line(o, "EPR Mode Capable(%d)", bit(v, 22));
    }
}

// Both currents are in 10 mA steps. 1304B12C asks for object position 1 with USB communication and
// no suspend, and holds 300 in both current fields, so each prints 3.00 A.
void fixedRdo(QString &o, quint32 v, bool rev30)
{
    line(o, "Type = Fixed and Variable(%X)", v);
    rdoFlags(o, v, rev30);
    line(o, "Operating current(%.2f A)", bits(v, 19, 10) * 0.01);
    line(o, "Maximum Operating Current(%.2f A)", bits(v, 9, 0) * 0.01);
}

// Same field places as fixedRdo, but the values are power in 250 mW steps: a field of 40 prints
// 10.00 W.
void batteryRdo(QString &o, quint32 v, bool rev30)
{
    line(o, "Type = Battery(%X)", v);
    rdoFlags(o, v, rev30);
    line(o, "Operating Power(%.2f W)", bits(v, 19, 10) * 0.25);
    line(o, "Maximum Operating Power(%.2f W)", bits(v, 9, 0) * 0.25);
}

// Programmable and adjustable voltage requests share one layout and differ in the voltage step,
// which the request itself does not tell. The choice comes from avsFlag, left behind by apdo, and
// counts only for revision 3.0. The flags are written out here instead of through rdoFlags because
// this layout prints no GiveBack line.
void ppsRdo(QString &o, quint32 v, bool rev30, const UsbPdFormatState &st)
{
    const bool avs = rev30 && st.avsFlag;
    line(o, avs ? "Type = AVS(%X)" : "Type = Programmable(%X)", v);
    line(o, "Object position(%d)", bits(v, 30, 28));
    line(o, "Capability Mismatch(%d)", bit(v, 26));
    line(o, "USB Communications Capable(%d)", bit(v, 25));
    line(o, "No USB Suspend(%d)", bit(v, 24));
    if (rev30) {
        line(o, "Unchunked Extended Messages Supported(%d)", bit(v, 23));
        line(o, "EPR Mode Capable(%d)", bit(v, 22));
    }
    // The scale changes with the supply: a field of 400 is 8.00 V at 20 mV a step for a
    // programmable supply and 10.00 V at 25 mV a step for an adjustable one.
    line(o, "Output Voltage(%.2f V)", bits(v, 19, 9) * (avs ? 0.025 : 0.02));
    line(o, "Operating Current(%.2f A)", bits(v, 6, 0) * 0.05);
}

// ---- other data objects -------------------------------------------------------------

void bist(QString &o, quint32 v, bool rev30)
{
    // The mode number means different things by revision: 5 is the plain carrier mode in 3.0 and
    // "BIST Carrier Mode 2" before it. The 3.0 names are sparse and come from a switch, while the
    // older ones fill a table.
    const int mode = bits(v, 31, 28);
    line(o, "Type = BIST(%08X)", v);
    text(o, "BIST Data Object");
    if (rev30) {
        const char *name = "Reserved";
        switch (mode) {
        case 5: name = "BIST Carrier Mode"; break;
        case 8: name = "BIST Test Data"; break;
        case 9: name = "BIST Shared Test Mode Entry"; break;
        case 10: name = "BIST Shared Test Mode Exit"; break;
        default: break;
        }
        line(o, "%s(%d)", name, mode);
        return;
    }
    // The four-bit mode can reach 15, while the table below has nine names. This return keeps the
    // index within 0 to 8.
    if (mode > 8) {
        text(o, "Reserved");
        return;
    }
    static const char *const names[] = {"BIST Receiver Mode",  "BIST Transmit Mode",  "Returned BIST Counters",
                                        "BIST Carrier Mode 0", "BIST Carrier Mode 1", "BIST Carrier Mode 2",
                                        "BIST Carrier Mode 3", "BIST Eye Pattern",    "BIST Test Data"};
    text(o, names[mode]);
    // The low 16 bits are a counter just in the Returned BIST Counters mode, so they are printed
    // for that mode alone.
    if (mode == 2)
        line(o, "BISTErrorCounter(%d)", bits(v, 15, 0));
}

void batteryStatus(QString &o, quint32 v)
{
    line(o, "Battery Status Data Object(BSDO %08X)", v);
    // The capacity is in steps of 0.1 WH, so 523 prints 52.3, and FFFF stands for an unknown
    // capacity.
    const int cap = bits(v, 31, 16);
    const QByteArray soc = cap == 0xFFFF ? QByteArray("unknown") : QByteArray::number(cap * 0.1, 'g', 5);
    line(o, "Battery Present Capacity(Soc=%s WH)", soc.constData());
    static const char *const states[] = {"Battery is Charging", "Battery is Discharging", "Battery is Idle", "Reserved"};
    const char *info = "";
    // An invalid reference wins over the rest. The charging state in bits 11 to 10 is looked up
    // when bit 9 is set; with bits 8 and 9 both clear the info stays empty.
    if (bit(v, 8))
        info = "Invalid Battery reference";
    else if (bit(v, 9))
        info = states[bits(v, 11, 10)];
    line(o, "Battery Info(%s)", info);
}

void alert(QString &o, quint32 v)
{
    static const char *const kinds[] = {"Battery Status Change;", "OCP event;", "OTP event;",
                                        "Operating Condition Change;", "Source Input Change Event;", "OVP event"};
    const int type = bits(v, 31, 24);
    QByteArray types;
    // Several alerts can be set at once, so their names are joined. Names start at bit 1, hence
    // the b - 1: a type byte of 06 yields "Battery Status Change;OCP event;". Bits 0 and 7 add no
    // name.
    for (int b = 1; b <= 6; ++b)
        if (type & (1 << b))
            types += kinds[b - 1];
    static const char *const ext[] = {"Resrv", "Power state change", "Power button press", "Power button release",
                                      "Controller initiated wake"};
    const int e = bits(v, 3, 0);
    line(o, "Type = ADO(%08X)", v);
    line(o, "Type of Alert(%s)", types.constData());
    line(o, "Fixed Batteries(%X)", bits(v, 23, 20));
    line(o, "Hot Swappable Batteries(%X)", bits(v, 19, 16));
    // The event number has four bits but names exist for 1 to 4, so the range test guards the
    // table and the number is printed next to the name.
    line(o, "Extended Alert Event Type(%s, %X)", e >= 1 && e <= 4 ? ext[e] : "Resrv", e);
    o += QLatin1Char('\n');
}

// The tables have exactly as many entries as their fields can select, eight for three bits and
// four for two, so they are indexed without a range check. Reserved entries must stay in place, or
// a reserved code would read past the end.
void enterUsb(QString &o, quint32 v)
{
    static const char *const modes[] = {"USB2.0", "USB3.2", "USB4", "Reserved", "Reserved", "Reserved", "Reserved",
                                        "Resreved"};
    static const char *const speeds[] = {"USB2.0 only", "USB3.2 Gen1", "USB3.2 Gen2 and USB4 Gen2", "USB4 Gen3",
                                         "USB4 Gen4",   "Reserved",    "Reserved",                  "Reserved"};
    static const char *const types[] = {"Passive", "Active Re-timer", "Active Re-driver", "Optically Isolated"};
    static const char *const currents[] = {"VBus Supported", "Reserved", "3A", "5A"};
    line(o, "EUDO(%08X)", v);
    line(o, "USB Mode(%s)", modes[bits(v, 30, 28)]);
    line(o, "USB4 DRD(%d)", bit(v, 26));
    line(o, "USB3 DRD(%d)", bit(v, 25));
    line(o, "Cable Speed(%s)", speeds[bits(v, 23, 21)]);
    line(o, "Cable Type(%s)", types[bits(v, 20, 19)]);
    line(o, "Cable Current(%s)", currents[bits(v, 18, 17)]);
    line(o, "PCIe Support(%d)", bit(v, 16));
    line(o, "DP Support(%d)", bit(v, 15));
    line(o, "TBT Support(%d)", bit(v, 14));
    line(o, "Host Support(%d)", bit(v, 13));
}

void eprMode(QString &o, quint32 v)
{
    static const char *const actions[] = {"Resrv", "Enter", "Enter Ack", "Enter Succeeded", "Enter Failed",
                                          "Exit",  "Resrv", "Resrv"};
    // The data byte has no fixed meaning: for action 1 it is the sink's PDP, for action 4 the
    // reason of the failure, and otherwise it is shown as a bare number. 04010000 prints "Enter
    // Failed" and "Cable not EPR capable". Both fields are eight bits wide, so both table lookups
    // need a bound.
    const int action = bits(v, 31, 24), data = bits(v, 23, 16);
    const char *an = action < 8 ? actions[action] : "Resrv";
    const char *dt = nullptr;
    if (action == 1) {
        dt = "EPR Sink PDP";
    } else if (action == 4) {
        static const char *const causes[] = {"Unknown cause", "Cable not EPR capable", "Source not Vconn",
                                             "Source not Vconn", "Unable to enter EPR Mode", "EPR Capable bit not set"};
        if (data < 6)
            dt = causes[data];
    }
    line(o, "EPRMDO(%08X)", v);
    line(o, "Action(%s, %02X)", an, action);
    if (dt)
        line(o, "Data(%s, %02X)", dt, data);
    else
        line(o, "Data(%02X)", data);
}

// The three PDP bytes are printed in hexadecimal, so a value of 100 appears as 64.
void sourceInfo(QString &o, quint32 v)
{
    line(o, "Source_Info(%08X)", v);
    line(o, "Port Type(%s, %d)", bit(v, 31) ? "Assured Capacity" : "Shared Capacity", bit(v, 31));
    line(o, "Port Max. PDP(%02X)", bits(v, 23, 16));
    line(o, "Port Present PDP(%02X)", bits(v, 15, 8));
    line(o, "Port Report PDP(%02X)", bits(v, 7, 0));
}

// The upper half holds four digits of four bits each: 31180000 prints as Revision 3.1, Version
// 1.8.
void revision(QString &o, quint32 v)
{
    line(o, "Revision(%08X)", v);
    line(o, "Revision %d.%d, Version %d.%d", bits(v, 31, 28), bits(v, 27, 24), bits(v, 23, 20), bits(v, 19, 16));
}

// ---- vendor-defined messages ---------------------------------------------------------

const char *vdmCommandName(int c)
{
    // The names for 16 and 17 are returned whatever the SVID. vdmHeader takes the result as a
    // starting value, which a name from the loaded definitions can replace.
    switch (c) {
    case 1: return "Discover Identity";
    case 2: return "Discover SVIDs";
    case 3: return "Discover Modes";
    case 4: return "Enter Mode";
    case 5: return "Exit Mode";
    case 6: return "Attention";
    case 16: return "DisplayPort Status Update";
    case 17: return "DisplayPort Configure";
    default: return "Reserved";
    }
}

// Prints the first object of a vendor-defined message. Standard IDs have fixed names, other SVIDs
// are looked up in the caller's definitions, and what matches nothing keeps its number. The
// definitions pointer may be null, which skips the lookup.
void vdmHeader(QString &o, const UsbPdObjectCall &c)
{
    const quint32 v = c.object;
    const int svid = bits(v, 31, 16);
    // With bit 15 clear the lower half belongs to the vendor and has no common layout, so just the
    // vendor ID is explained.
    if (!bit(v, 15)) {
        line(o, "%08X", v);
        line(o, "Vendor ID(%04X)", svid);
        text(o, "VDM Type(Unstructured VDM(0))");
        return;
    }
    static const char *const types[] = {"REQ", "ACK", "NAK", "BUSY"};
    static const char *const versions[] = {"1.0", "2.0", "Reserved", "Reserved"};
    const char *version = versions[bits(v, 14, 13)];
    const int position = bits(v, 10, 8);
    const char *type = types[bits(v, 7, 6)];
    QByteArray command = vdmCommandName(bits(v, 4, 0));
    // The lambda captures by reference, so it prints the command name as it stands at the time of
    // the call. The replacement from the definitions must be stored before tail runs.
    auto tail = [&](const char *vdmType) {
        line(o, "VDM Type(%s)", vdmType);
        line(o, "Structured VDM Version(%s)", version);
        line(o, "Object Position(%d)", position);
        line(o, "Command Type(%s)", type);
        line(o, "Command(%s)", command.constData());
    };
    // These two IDs are handled before the definitions are consulted, so a definitions entry
    // cannot change their names.
    if (svid == 0xFF00 || svid == 0xFF01) {
        line(o, "%08X", v);
        line(o, "SVID(%04X; %s)", svid, svid == 0xFF00 ? "PD SID" : "DisplayPort");
        tail("Structured VDM(1)");
        return;
    }
    QString svidName, commandName;
    if (c.defs && UsbPdVdmMatchHeader(*c.defs, v, svidName, commandName)) {
        // A match may lack either name. Without a command name the standard one stays, and without
        // an SVID name the number is printed alone.
        if (!commandName.isEmpty())
            command = commandName.toLatin1();
        line(o, "%08X", v);
        if (!svidName.isEmpty())
            line(o, "SVID(%04X; %s)", svid, svidName.toLatin1().constData());
        else
            line(o, "SVID(%04X)", svid);
        tail("Structured VDM(1)");
        return;
    }
    line(o, "%08X", v);
    line(o, "SVID(%04X)", svid);
    tail("Structured");
}

const char *const kYesNo[] = {"No", "Yes"};
const char *const kDirection[] = {"Fixed", "Configurable"};
const char *const kVoltages[] = {"20V", "30V", "40V", "50V"};

// The latency code has four bits and the table ten entries; pick turns the codes 10 to 15 into
// Reserved.
const char *passiveLatency(int i)
{
    static const char *const t[] = {"Reserved", "<10ns (~1m)", "10ns to 20ns (~2m)", "20ns to 30ns (~3m)",
                                    "30ns to 40ns (~4m)", "40ns to 50ns (~5m)", "50ns to 60ns (~6m)",
                                    "60ns to 70ns (~7m)", "70ns (>~7m)", "Reserved"};
    return pick(t, i);
}
// Codes 1 to 7 read as for a passive cable. From 8 on the two tables part: 8 is 70ns for a passive
// cable and 1000ns for an active one, so they must not be merged.
const char *activeLatency(int i)
{
    static const char *const t[] = {"Reserved", "<10ns (~1m)", "10ns to 20ns (~2m)", "20ns to 30ns (~3m)",
                                    "30ns to 40ns (~4m)", "40ns to 50ns (~5m)", "50ns to 60ns (~6m)",
                                    "60ns to 70ns (~7m)", "1000ns (~100m)", "2000ns (~200m)", "3000ns (~300m)",
                                    "Reserved"};
    return pick(t, i);
}
// The speed code has three bits; 3 and above read as Reserved here, while ss32 has a name for 3.
const char *ss31(int i)
{
    static const char *const t[] = {"USB2.0 only", "USB3.1 Gen1", "USB3.1 Gen1 and Gen2", "Reserved"};
    return pick(t, i);
}
const char *ss32(int i)
{
    static const char *const t[] = {"USB2.0 only", "USB3.2 Gen1", "USB3.2/USB4 Gen2", "USB4 Gen3", "Reserved"};
    return pick(t, i);
}
// Here code 3 means a device that offers just a USB 2.0 billboard, which is why cables and devices
// use separate tables.
const char *bb31(int i)
{
    static const char *const t[] = {"USB2.0 only", "USB3.1 Gen1 and USB2.0", "USB3.1 Gen1,Gen2 and USB2.0",
                                    "USB2.0 billboard only", "Reserved"};
    return pick(t, i);
}
const char *bb32(int i)
{
    static const char *const t[] = {"USB2.0 only", "USB3.2 Gen1 and USB2.0", "USB3.2 Gen1,Gen2 and USB2.0",
                                    "USB2.0 billboard only", "Reserved"};
    return pick(t, i);
}

// Formats the ID header and leaves its product type in the state, where discoverIdentity looks for
// it when the DFP object comes up. dfpCheck goes back to 0 until that object has been accepted.
// Connector and DFP fields are printed for revision 3.0.
void idHeader(QString &o, quint32 v, int flags, UsbPdFormatState &st)
{
    const bool rev30 = flags & 1;
    const int product = bits(v, 29, 27);
    st.savedProductType = product;
    st.dfpCheck = 0;
    line(o, "ID Header VDO(%08X)", v);
    line(o, "USB Host(%d)", bit(v, 31));
    line(o, "USB Device(%d)", bit(v, 30));
    // The same product number has two meanings, told apart by the cable flag: 3 is a passive cable
    // when a cable plug answers and a PSD when a revision 3.0 port does.
    if (flags & 4) {
        const char *name = product == 0 ? "Not a Cable Plug/VPD"
                           : product == 3 ? "Passive Cable"
                           : product == 4 ? "Active Cable"
                                          : "Reserved";
        line(o, "Cable Plug/VPD Product Type(%s, %d)", name, product);
    } else {
        static const char *const ufp30[] = {"Not a UFP", "PDUSB Hub", "PDUSB Peripheral", "PSD", "Reserved",
                                            "Alternate Mode Adapter(AMA)", "Vconn-Powered USB Device(VPD)", "Reserved"};
        static const char *const ufp20[] = {"Undefined", "PDUSB Hub", "PDUSB Peripheral", "Reserved", "Reserved",
                                            "Alternate Mode Adapter(AMA)", "Reserved", "Reserved"};
        line(o, "UFP Product Type(%s, %d)", rev30 ? ufp30[product] : ufp20[product], product);
    }
    line(o, "Modal Operation(%d)", bit(v, 26));
    if (rev30) {
        static const char *const dfp[] = {"Undefined", "PDUSB Hub", "PDUSB Host", "Power Brick",
                                          "Alternate Mode Controller(AMC)", "Reserved", "Reserved", "Reserved"};
        static const char *const conn[] = {"Resrv", "Resrv", "USB Type-C Receptacle", "USB Type-C Plug"};
        line(o, "DFP Product Type(%s, %d)", dfp[bits(v, 25, 23)], bits(v, 25, 23));
        line(o, "Connector Type(%s, %d)", conn[bits(v, 22, 21)], bits(v, 22, 21));
    }
    line(o, "USB Vendor ID(%X)", bits(v, 15, 0));
}

// Formats the fourth or fifth identity object, which has no type of its own: its layout follows
// from the product type of the ID header, carried in flag bits 6 to 4. A type of 0, which is also
// what the flags hold when the ID header was not at hand, falls to the default and prints nothing.
void productVdo(QString &o, quint32 v, int n, int flags, UsbPdFormatState &st)
{
    const bool rev30 = flags & 1;
    const int product = (flags >> 4) & 7;
    // Just the types with a layout below are stored, so a missing type does not wipe out what
    // idHeader saved.
    if (product >= 1 && product <= 6)
        st.savedProductType = product;
    const int hw = bits(v, 31, 28), fw = bits(v, 27, 24);
    static const char *const captive20[] = {"USB Type A", "USB to Type B", "USB Type C", "Captive"};
    static const char *const captive30[] = {"Reserv", "Reserv", "USB Type-C", "Captive"};
    static const char *const current[] = {"Reserv", "3A", "5A", "Reserv"};
    static const char *const current30[] = {"USB Type-C Default Current", "3A", "5A", "Reserved"};
    static const char *const vconn[] = {"1 W", "1.5 W", "2 W", "3 W", "4 W", "5 W", "6 W", "Reserved"};
    switch (product) {
    case 3:   // passive cable
        if (n != 3)
            return;
        line(o, "Passive Cable VDO(%08X)", v);
        line(o, "HW Version(%X)", hw);
        line(o, "Firmwave Version(%X)", fw);
        // The revision changes the meaning of the same bits: 10 and 9 are two signal directions in
        // the older layout and the maximum VBUS voltage in the newer one.
        if (!rev30) {
            static const char *const term[] = {"VCONN not required", "VCONN required", "Reserved", "Reserved"};
            line(o, "USB Captive(%s)", captive20[bits(v, 19, 18)]);
            line(o, "Cable Latency(%s)", passiveLatency(bits(v, 16, 13)));
            line(o, "Cable Termination Type(%s)", term[bits(v, 12, 11)]);
            line(o, "SSTX1 Dir(%s)", kDirection[bit(v, 10)]);
            line(o, "SSTX2 Dir(%s)", kDirection[bit(v, 9)]);
            line(o, "SSRX1 Dir(%s)", kDirection[bit(v, 8)]);
            line(o, "SSRX2 Dir(%s)", kDirection[bit(v, 7)]);
            line(o, "VBUS Current Handling Capability(%s)", current[bits(v, 6, 5)]);
            line(o, "VBus thru cable(%s)", kYesNo[bit(v, 4)]);
            line(o, "USB SuperSpeed Signaling Support(%s)", ss31(bits(v, 2, 0)));
        } else {
            static const char *const term[] = {"VCONN not required", "VCONN required", "Reserved", "Reserved"};
            line(o, "VDO Version(%s %X)", "1.0", 0);
            line(o, "USB Captive(%s)", captive30[bits(v, 19, 18)]);
            line(o, "EPR Capable(%s, %d)", bit(v, 17) ? "EPR Capable" : "Not EPR Capable", bit(v, 17));
            line(o, "Cable Latency(%s)", passiveLatency(bits(v, 16, 13)));
            line(o, "Cable Termination Type(%s)", term[bits(v, 12, 11)]);
            line(o, "Maximum VBUS Voltage(%s)", kVoltages[bits(v, 10, 9)]);
            line(o, "VBUS Current Handling Capability(%s)", current[bits(v, 6, 5)]);
            line(o, "USB SuperSpeed Signaling Support(%s)", ss32(bits(v, 2, 0)));
        }
        return;
    case 4:   // active cable
        // An active cable has two objects. discoverIdentity calls with index 3 or 4, so the other
        // branch handles the second one.
        if (n == 3) {
            static const char *const term[] = {"Reserved", "Reserved", "One end Active,one end passive,VCONN required",
                                               "Both ends Active,VCONN required"};
            line(o, "Active Cable VDO(%08X)", v);
            line(o, "HW Version(%X)", hw);
            line(o, "Firmware Version(%X)", fw);
            if (!rev30) {
                line(o, "USB Captive(%s)", captive20[bits(v, 19, 18)]);
                line(o, "Cable Latency(%s)", activeLatency(bits(v, 16, 13)));
                line(o, "Cable Termination Type(%s)", term[bits(v, 12, 11)]);
                line(o, "SSTX1 Dir(%s)", kDirection[bit(v, 10)]);
                line(o, "SSTX2 Dir(%s)", kDirection[bit(v, 9)]);
                line(o, "SSRX1 Dir(%s)", kDirection[bit(v, 8)]);
                line(o, "SSRX2 Dir(%s)", kDirection[bit(v, 7)]);
                line(o, "VBUS Current Handling Capability(%s)", current[bits(v, 6, 5)]);
                line(o, "VBUS Through Cable(%s)", kYesNo[bit(v, 4)]);
                line(o, "SOP''Controller Present(%s)", kYesNo[bit(v, 3)]);
                line(o, "USB SuperSpeed Signaling Support(%s)", ss31(bits(v, 2, 0)));
            } else {
                // The bit is inverted: clear means that SBU is supported. Active or passive is
                // meaningful just then, so that line depends on it.
                const bool sbu = !bit(v, 8);
                line(o, "VDO Version(%s %X)", "Reserved", 0);
                line(o, "USB Captive(%s)", captive30[bits(v, 19, 18)]);
                line(o, "Cable Latency(%s)", activeLatency(bits(v, 16, 13)));
                line(o, "Cable Termination Type(%s)", term[bits(v, 12, 11)]);
                line(o, "Maximum VBUS Voltage(%s)", kVoltages[bits(v, 10, 9)]);
                line(o, "SBU Supported(%s)", sbu ? "Yes" : "No");
                if (sbu)
                    line(o, "SBU Type(%s)", bit(v, 7) ? "Active" : "Passive");
                line(o, "VBUS Current Handling Capability(%s)", current30[bits(v, 6, 5)]);
                line(o, "VBUS Through Cable(%s)", kYesNo[bit(v, 4)]);
                line(o, "SOP''Controller Present(%s)", kYesNo[bit(v, 3)]);
                line(o, "USB SuperSpeed Signaling Support(%s)", sbu ? bb31(bits(v, 2, 0)) : ss31(bits(v, 2, 0)));
            }
        } else {
            static const char *const power[] = {">10mW", "5-10mW", "1-5mW", "0.5-1mW", "0.2-0.5mW", "20-200uW",
                                                "<50uW", "Reserved"};
            line(o, "Active Cable VDO(%08X)", v);
            line(o, "Maximum Operating Temperature(%02X)", bits(v, 31, 24));
            line(o, "Shutdown Temperature(%02X)", bits(v, 23, 16));
            line(o, "U3/CLd Power(%s)", power[bits(v, 14, 12)]);
            line(o, "U3 to U0 transition mode(%s)", bit(v, 11) ? "U3 to U0 throu U3S" : "U3 to U0 direct");
            line(o, "Physical connection(%s)", bit(v, 10) ? "Optical" : "Copper");
            line(o, "Active element(%s)", bit(v, 9) ? "Active Retimer" : "Active Redriver");
            // Bits 8, 5 and 4 report support with a zero, unlike the flags around them, so their
            // texts are in the order "No", "Yes".
            line(o, "USB4 Supported(%s)", bit(v, 8) ? "No" : "Yes");
            line(o, "USB2.0 Hub Hops(%d)", bits(v, 7, 6));
            line(o, "USB2.0 Supported(%s)", bit(v, 5) ? "No" : "Yes");
            line(o, "USB3.2 Supported(%s)", bit(v, 4) ? "No" : "Yes");
            line(o, "USB Lanes Supported(%s)", bit(v, 3) ? "2 lanes" : "1 lane");
            line(o, "Optically Isolated Active Cable(%s)", bit(v, 2) ? "Yes" : "No");
            line(o, "USB Gen(%s)", bit(v, 0) ? " Gen 2 or higher" : "Gen 1");
        }
        return;
    case 5:   // AMA
        if (n != 3)
            return;
        line(o, "AMA VDO(%08X)", v);
        line(o, "HW Version(%X)", hw);
        line(o, "Firmwave Version(%X)", fw);
        if (!rev30) {
            line(o, "SSTX1 Dir(%s)", kDirection[bit(v, 10)]);
            line(o, "SSTX2 Dir(%s)", kDirection[bit(v, 9)]);
            line(o, "SSRX1 Dir(%s)", kDirection[bit(v, 8)]);
            line(o, "SSRX2 Dir(%s)", kDirection[bit(v, 7)]);
            line(o, "Vconn Power(%s)", vconn[bits(v, 7, 5)]);
            line(o, "Vconn Required(%s)", kYesNo[bit(v, 4)]);
            line(o, "VBus Required(%s)", kYesNo[bit(v, 3)]);
            line(o, "USB SuperSpeed Signaling Support(%s)", bb31(bits(v, 2, 0)));
        } else {
            line(o, "VDO Version(%X)", bits(v, 23, 21));
            line(o, "Vconn Power(%s)", vconn[bits(v, 7, 5)]);
            line(o, "Vconn Required(%s)", kYesNo[bit(v, 4)]);
            line(o, "VBus Required(%s)", kYesNo[bit(v, 3)]);
            line(o, "USB SuperSpeed Signaling Support(%s)", bb32(bits(v, 2, 0)));
        }
        return;
    case 6:   // VPD
        // This product type is explained for revision 3.0 alone, and it has a single object at
        // index 3.
        if (!rev30 || n != 3)
            return;
        line(o, "VPD VDO(%08X)", v);
        line(o, "HW Version(%X)", hw);
        line(o, "Firmware Version(%X)", fw);
        line(o, "VDO Version(%s)", "1.0");
        // Bit 0 tells whether the device supports charge-through. The current and impedance fields
        // describe that path, so without it just the voltage is printed.
        if (bit(v, 0)) {
            line(o, "Maximum VBus Voltage(%s)", kVoltages[bits(v, 16, 15)]);
            line(o, "Charge Through Current Support(%s %d)", bit(v, 14) ? "5A" : "3A", bit(v, 14));
            line(o, "VBus Impedance(%dm ohm)", bits(v, 12, 8) * 4);
            line(o, "Ground Impedance(%dm ohm)", bits(v, 6, 1));
            line(o, "Charge Through Support(%d)", bit(v, 0));
        } else {
            line(o, "Maximum VBus Voltage(%s %d)", kVoltages[bits(v, 16, 15)], bit(v, 0));
        }
        return;
    case 1:
    case 2:   // PDUSB hub or peripheral
        if (!rev30)
            return;
        if (n == 3) {
            static const char *const caps[] = {"USB2.0 ", "USB2.0(Billboard) ", "USB3.2 ", "USB4 "};
            static const char *const modes[] = {"TBT3 ", "USB Type-C 2.0 ", "Not USB Type-C 2.0 "};
            static const char *const power[] = {"1W", "1.5W", "2W", "3W", "4W", "5W", "6W", "Resrv"};
            QByteArray cap, alt;
            // Device capabilities are a bit set, so names are joined in bit order: a field of 5
            // gives "USB2.0 USB3.2 ". The alternate modes below work the same way, with three
            // bits.
            for (int b = 0; b < 4; ++b)
                if (bits(v, 27, 24) & (1 << b))
                    cap += caps[b];
            for (int b = 0; b < 3; ++b)
                if (bits(v, 5, 3) & (1 << b))
                    alt += modes[b];
            line(o, "UFP VDO1(%08X)", v);
            line(o, "UFP VDO Version(%s)", bits(v, 31, 29) == 0 ? "1.0" : "Reserved");
            line(o, "Device Capability(%s)", cap.constData());
            line(o, "Connector Type_Legacy(%d)", bits(v, 23, 22));
            line(o, "VCONN Power(%s, %d)", power[bits(v, 10, 8)], bits(v, 10, 8));
            line(o, "VCONN Required(%d)", bit(v, 7));
            line(o, "VBus Required(%d)", bit(v, 6));
            line(o, "Alternate Modes(%s)", alt.constData());
            line(o, "USB Support(%s)", ss32(bits(v, 2, 0)));
        } else {
            // The second object is padding that keeps the DFP object at its fixed index, so just
            // its value is shown.
            line(o, "UFP VDO2-Pad VDO(%08X)", v);
        }
        return;
    default:
        return;
    }
}

void discoverIdentity(QString &o, quint32 v, int n, int flags, UsbPdFormatState &st)
{
    // The index counts the objects after the VDM header from zero. The first three have fixed
    // layouts, 3 and 4 depend on the product type, and 5 is the DFP object. Higher indexes print
    // nothing.
    switch (n) {
    case 0:
        idHeader(o, v, flags, st);
        return;
    case 1:
        line(o, "CERT STAT VDO(%08X)", v);
        line(o, "XID(%08X)", v);
        return;
    case 2:
        line(o, "PRODUCT VDO(%08X)", v);
        line(o, "USB Product ID(%04X)", bits(v, 31, 16));
        line(o, "bcdDevice(%04X)", bits(v, 15, 0));
        return;
    case 3:
    case 4:
        productVdo(o, v, n, flags, st);
        return;
    case 5: {
        const int carried = (flags >> 4) & 7;
        // The DFP object is shown when the state remembers a hub or peripheral, the type carried
        // in the flags is 1 to 3, and the message is revision 3.0. The remembered type comes from
        // idHeader or productVdo, so this case relies on an earlier call with the same state.
        if ((st.savedProductType == 1 || st.savedProductType == 2) && carried >= 1 && carried <= 3 && (flags & 1)) {
            st.dfpCheck = carried;
            static const char *const caps[] = {"USB2.0 ", "USB3.2 ", "USB4 "};
            QByteArray host;
            for (int b = 0; b < 3; ++b)
                if (bit(v, 24 + b))
                    host += caps[b];
            line(o, "DFP VDO(%08X)", v);
            line(o, "Host Capability(%s)", host.constData());
            line(o, "Connector Type_Legacy(%d)", bits(v, 23, 22));
            line(o, "Port Number(%d)", bits(v, 4, 0));
        }
        return;
    }
    default:
        return;
    }
}

// Returns the text without a line break; the caller adds it through text(). FF01 gives "VDO (SVID:
// DisplayPort(FF01))", other IDs just their number.
QByteArray svidText(int svid, bool first)
{
    (void)first;
    if (svid == 0xFF01)
        return QByteArray("VDO (SVID: ") + QString::asprintf("DisplayPort(%04X)", svid).toLatin1() + ")";
    return QString::asprintf("VDO (SVID: %04X)", svid).toLatin1();
}

const char *pinAssignment(int field, bool dfp)
{
    // The lowest set bit decides the letter, so a field of 0C yields C. Bit 5 is read as F for the
    // DFP side alone; for the UFP side it ends up as reserved.
    if (field == 0)
        return "Not Supported";
    static const char *const letters[] = {"A", "B", "C", "D", "E"};
    for (int b = 0; b < 5; ++b)
        if (field & (1 << b))
            return letters[b];
    if (dfp && (field & 0x20))
        return "F";
    return "Resrv";
}

// Mode objects have a layout defined by their SVID, and just DisplayPort is explained here. For
// others the mode number is printed, one above the zero-based index. For DisplayPort, 00000C05
// reads as no UFP_D pins, DFP_D pin C, a plug, DP v1.3 and UFP_D capability.
void discoverModes(QString &o, quint32 v, int n, int svid)
{
    line(o, "%08X", v);
    if (svid != 0xFF01) {
        line(o, "Mode %d(%08X)", n + 1, v);
        return;
    }
    static const char *const caps[] = {"Reserved", "UFP_D", "DFP_D", "Both UFP_D and DFP_D"};
    line(o, "UFP_D Pin Assignments Supported(%s)", pinAssignment(bits(v, 23, 16), false));
    line(o, "DFP_D Pin Assignments Supported(%s)", pinAssignment(bits(v, 15, 8), true));
    line(o, "USB r2.0 Signalling Not Used(%s)",
         bit(v, 7) ? "Not Required on A6-A7 or B6-B7" : "Required on A6-A7 or B6-B7");
    line(o, "Receptacle Indication(%s)", bit(v, 6) ? "Type-C Receptacle" : "Type-C Plug");
    line(o, "Signalling for Transport of DisplayPort Protoco(%s)",
         bit(v, 2) ? "DP v1.3" : bit(v, 3) ? "USB Gen 2" : "Reserved");
    line(o, "Port Capability(%s)", caps[bits(v, 1, 0)]);
}

// Formats the objects without a kind of their own. DisplayPort status and configuration come
// first, then the user's definitions, then a plain number, and the first match ends the method.
// DisplayPort objects of these commands therefore do not reach the definitions.
void otherVdo(QString &o, const UsbPdObjectCall &c)
{
    const quint32 v = c.object;
    // Attention and Status Update carry the same DisplayPort status object, so the two commands
    // share this layout.
    if (c.svid == 0xFF01 && (c.command == 6 || c.command == 16)) {
        static const char *const conn[] = {"Neither DFP_D nor UFP_D is connected, or Adapter is disabled", "DFP_D",
                                           "UFP_D", "Both DFP_D and UFP_D are connected"};
        line(o, "%08X", v);
        line(o, "IRQ_HPD(%d)", bit(v, 8));
        line(o, "HPD Status(%s)", bit(v, 7) ? "HPD_High" : "HPD_Low");
        line(o, "Exit DisplayPort Mode Request(%s)",
             bit(v, 6) ? "Request exit from DisplayPort Mode (if in DisplayPort Mode)" : "Maintain current mode");
        line(o, "USB Configuration Request(%s)",
             bit(v, 5) ? "Request switch to USB Configuration (if in DisplayPort Configuration)"
                       : "Maintain current configuration");
        line(o, "Multi-function Perferred(%s)",
             bit(v, 4) ? "Multi-function preferred" : "No preference for Multi-function");
        line(o, "Enabled(%s)", bit(v, 3) ? "Adapter DisplayPort functionality is enabled and operational"
                                         : "Adapter DisplayPort functionality is disabled");
        line(o, "Power Low(%s)", bit(v, 2) ? "Adapter has detected low power and disabled DisplayPort support"
                                           : "Adapter is functioning normally or is disabled");
        line(o, "DFP_D/UFP_D Connected(%s)", conn[bits(v, 1, 0)]);
        return;
    }
    if (c.svid == 0xFF01 && c.command == 17) {
        // The whole byte is compared, so a name appears when exactly one known bit is set.
        // 00000406 gives pin C, DP v1.3 and "UFP_U as UFP_D"; a pin byte of 0C would read as
        // Reserved.
        const int pin = bits(v, 15, 8);
        const char *pinName = "Reserved";
        switch (pin) {
        case 0: pinName = "De-select"; break;
        case 1: pinName = "A"; break;
        case 2: pinName = "B"; break;
        case 4: pinName = "C"; break;
        case 8: pinName = "D"; break;
        case 16: pinName = "E"; break;
        case 32: pinName = "F"; break;
        default: break;
        }
        static const char *const sig[] = {"Unspecified", "DP v1.3", "Gen 2"};
        static const char *const sel[] = {"USB", "UFP_U as DFP_D", "UFP_U as UFP_D", "Reserved"};
        const int s = bits(v, 5, 2);
        line(o, "%08X", v);
        line(o, "Configure UFP_U Pin Assignment(%s)", pinName);
        // The signaling field has four bits but the table three names, hence the test before the
        // lookup.
        line(o, "Signaling for Transport of DisplayPort Protocol(%s)", s < 3 ? sig[s] : "Reserved");
        line(o, "Select Configuration(%s)", sel[bits(v, 1, 0)]);
        return;
    }
    // Having definitions is not enough: the SVID must also be in the caller's list, otherwise the
    // object is printed as a plain number below.
    if (c.defs && c.svids.contains(quint16(c.svid))) {
        line(o, "%08X", v);
        line(o, "VDO %d(%08X):", c.vdo, v);
        QString names;
        UsbPdVdmMatchVdo(*c.defs, c.command, c.vdo, v, names);
        o += names;
        return;
    }
    line(o, "%08X", v);
    line(o, "VDO %d(%08X)", c.vdo, v);
}

} // namespace

// Sends one object to its formatter by kind. Flag bit 0 marks revision 3.0, and message index 49
// marks source capabilities, which selects the source wording and lets apdo update the state. The
// blank line after an object is turned off here, as a single object is shown. A kind without a
// case prints nothing.
void UsbPdFormatObject(QString &o, const UsbPdObjectCall &c, UsbPdFormatState &st)
{
    const bool rev30 = c.flags & 1;
    const bool source = c.messageIndex == 49;
    const quint32 v = c.object;
    switch (c.kind) {
    case 0: fixedPdo(o, v, source, rev30, false); break;
    case 1: batteryPdo(o, v, source, false); break;
    case 2: variablePdo(o, v, source, false); break;
    case 3: apdo(o, v, source, st); break;
    case 4: fixedRdo(o, v, rev30); break;
    case 5: batteryRdo(o, v, rev30); break;
    case 6: ppsRdo(o, v, rev30, st); break;
    case 7: bist(o, v, rev30); break;
    case 8: batteryStatus(o, v); break;
    case 9: alert(o, v); break;
    case 10: line(o, "Country Code(%08X)", v); break;
    case 11: vdmHeader(o, c); break;
    case 12: discoverIdentity(o, v, c.vdo, c.flags, st); break;
    // One object carries two SVIDs, the upper half first: FF018087 prints DisplayPort and then
    // 8087.
    case 13:
        line(o, "%08X", v);
        text(o, svidText(bits(v, 31, 16), true).constData());
        text(o, svidText(bits(v, 15, 0), false).constData());
        break;
    case 14: discoverModes(o, v, c.vdo, c.svid); break;
    case 15: otherVdo(o, c); break;
    case 16: enterUsb(o, v); break;
    case 18: eprMode(o, v); break;
    case 19: sourceInfo(o, v); break;
    case 20: revision(o, v); break;
    default: break;
    }
}

// ---- extended messages -------------------------------------------------------------------

namespace {

// Extended blocks store numbers least significant byte first, so the bytes 34 12 read as 1234.
// Neither this nor u32 checks a length; the caller must have made sure that the last byte exists.
inline int u16(const quint8 *d, int at) { return int(d[at]) | (int(d[at + 1]) << 8); }
inline quint32 u32(const quint8 *d, int at)
{
    return quint32(d[at]) | (quint32(d[at + 1]) << 8) | (quint32(d[at + 2]) << 16) | (quint32(d[at + 3]) << 24);
}

// Unpacks one 16-bit peak current word: overload in 10% steps, period in 20 ms steps, duty in 5%
// steps, and a droop flag in bit 15. 082F gives 150%, 20 ms, 5% and no droop.
void peakLine(QString &o, int offset, int n, int v)
{
    int overload = (v & 0x1F) * 10;
    // The five-bit code could express 310%, but values above 25 are held at 250%.
    if ((v & 0x1F) > 25)
        overload = 250;
    line(o, "Offset %d:Peak Current%d(OverLoad %d%%/Period %d ms/Duty %d%%/VBus Droop %d%%)", offset, n, overload,
         ((v >> 5) & 0x3F) * 20, ((v >> 11) & 0xF) * 5, (v & 0x8000) ? 5 : 0);
}

// Reads up to byte 24 without a check of its own, so it needs the 25 bytes that
// UsbPdFormatExtended tests for. Table indexes are masked or limited to the table size because the
// bytes come straight from the captured message.
void sourceCapsExt(QString &o, const quint8 *d)
{
    static const char *const reg[] = {"150mA/us Load Step", "500mA/us Load Step", "Resreved", "Reserved"};
    static const char *const comp[] = {"None", "LPS", "PS1", "LPS/PS1", "PS2", "LPS/PS2", "PS1/PS2", "LPS/PS1/PS2"};
    static const char *const touch[] = {"None", "EPS", "Ground", "EPS/Ground", "Ground intended",
                                        "EPS/Ground intended", "Ground/Ground intended", "EPS/Ground/Ground intended"};
    static const char *const temp[] = {"Default", "TS1", "TS2", "Reserved"};
    static const char *const inputs[] = {"None",
                                         "External supply present",
                                         "Reserved",
                                         "External supply present/External supply is unconstrained",
                                         "Internal Battery present",
                                         "External supply present/Internal Battery present",
                                         "Internal Battery present",
                                         "External supply present/External supply is unconstrained/Internal Battery present"};
    line(o, "Offset 0:VID(%04X)", u16(d, 0));
    line(o, "Offset 2:PID(%04X)", u16(d, 2));
    line(o, "OffSet 4:XID(%08X)", u32(d, 4));
    line(o, "Offset 8:FW Version(%02X)", d[8]);
    line(o, "Offset 9:HW Version(%02X)", d[9]);
    line(o, "Offset 10:Voltage Regulation(%s;%s)", reg[d[10] & 3], (d[10] & 4) ? "90% IoC" : "25% IoC");
    line(o, "Offset 11:Holdup Time(%02X)", d[11]);
    line(o, "Offset 12:Compliance(%s)", comp[d[12] & 7]);
    line(o, "Offset 13:Touch Current(%s)", touch[d[13] & 7]);
    peakLine(o, 14, 1, u16(d, 14));
    peakLine(o, 16, 2, u16(d, 16));
    peakLine(o, 18, 3, u16(d, 18));
    // The byte is limited, not masked: a value of 5 must read as Reserved, while a mask would turn
    // it into TS1.
    line(o, "Offset 20:Touch Temp(%s)", temp[qMin<int>(d[20], 3)]);
    line(o, "Offset 21:Source Inputs(%s)", inputs[d[21] & 7]);
    // One byte holds two counts, hot swappable in the upper half and fixed in the lower: 21 means
    // two and one.
    line(o, "Offset 22:Batteries(%d Hot Swappable Batteries;%d Fixed Batteries)", d[22] >> 4, d[22] & 15);
    line(o, "Offset 23:SPR PDP(%02X)", d[23] & 0x7F);
    line(o, "Offset 24:EPR PDP(%02X)", d[24]);
}

// Handles two blocks told apart by length. Below seven bytes there are just a temperature and a
// shutdown flag, so the method returns early; the long form reads up to byte 6. The caller
// guarantees at least two bytes.
void statusBlock(QString &o, const quint8 *d, int n)
{
    QByteArray temp;
    if (d[0] == 0)
        temp = "feature not supported";
    else if (d[0] == 1)
        temp = "temperature is less than 2 degree C";
    else
        temp = QString::asprintf("%d degree C", d[0]).toLatin1();
    line(o, "Offset 0:Internal Temp(%s)", temp.constData());
    if (n < 7) {
        line(o, "Offset 1:Flags(%s)", (d[1] & 1) ? "Thermal Shutdown On" : "Thermal Shutdown OFF");
        return;
    }
    QByteArray input;
    // The AC or DC bit has meaning just with external power present, so it is tested inside that
    // condition. 0E gives "External Power/AC Internal Power from Battery ".
    if (d[1] & 2)
        input += (d[1] & 4) ? "External Power/AC " : "External Power/DC ";
    if (d[1] & 8)
        input += "Internal Power from Battery ";
    if (d[1] & 16)
        input += "Internal Power from non-Battery";
    line(o, "Offset 1:Present Input(%s)", input.constData());
    // The battery byte is explained when the input flags say that a battery supplies power;
    // otherwise it counts as reserved.
    const QByteArray battery = (d[1] & 8) ? QString::asprintf("Hot Swappable Battery(%d)/Fixed Battery(%d)",
                                                              d[2] >> 4, d[2] & 15).toLatin1()
                                          : QByteArray("Reserved");
    line(o, "Offset 2:Present Battery Input(%s)", battery.constData());
    QByteArray events;
    if (d[3] & 2)
        events += "OCP";
    if (d[3] & 4)
        events += "OTP ";
    if (d[3] & 8)
        events += "Sink(OVP)/Source(Reserved) ";
    events += (d[3] & 16) ? "CF mode" : "CV mode";
    line(o, "Offset 3:Event Flags(%s)", events.constData());
    static const char *const ts[] = {"Not Supported", "Normal", "Warning", "Over temperature"};
    line(o, "Offset 4:Temperature Status(%s)", ts[(d[4] >> 1) & 3]);
    static const char *const ps[] = {"Cable supported current", "Insufficient power", "Insufficient external power",
                                     "Event flags", " Temperature"};
    const char *p[5];
    // The reasons start at bit 1, which is why 2 is shifted instead of 1. A clear bit prints N, so
    // the line keeps its five places.
    for (int b = 0; b < 5; ++b)
        p[b] = (d[5] & (2 << b)) ? ps[b] : "N";
    line(o, "Offset 5:Power Status(%s;%s;%s;%s;%s)", p[0], p[1], p[2], p[3], p[4]);
    static const char *const state[] = {"Not Supported", "S0", "Modern Standby", "S3", "S4", "S5", "G3", "Resrv"};
    static const char *const led[] = {"Off LED", "On LED", "Blinking LED", "Breathing LED", "Resrv"};
    // Both fields have three bits. The state table has all eight names, while the LED table has
    // five and needs pick for the rest. 0B reads as S3 with the LED on.
    const int s = d[6] & 7, l = (d[6] >> 3) & 7;
    line(o, "Offset 6:Power Status Change(New Power State(%s, %d);New Power State Indicator(%s, %d))", state[s], s,
         pick(led, l), l);
}

const char *batteryRef(int v)
{
    return v <= 3 ? "Fixed Batteries" : v <= 7 ? "Hot Swappable Batteries" : "Reserved";
}

QByteArray capacity(int v, const char *unknown)
{
    if (v == 0)
        return "Battery not present";
    if (v == 0xFFFF)
        return unknown;
    return QString::asprintf("%f WH", v * 0.1).toLatin1();
}

// Formats the objects of a capability list that may arrive in several chunks, and keeps track in
// the state of how many were seen and of what type. The flags hold chunked in bit 1, request in
// bit 2, the chunk number in bits 4 to 3 and an object count in bits 7 to 5. Chunk 1 gets a
// summary line and chunk 3 prints nothing; neither touches the state.
void eprList(QString &o, const quint8 *d, int n, int flags, bool source, UsbPdFormatState &st)
{
    const bool chunked = flags & 2, request = flags & 4;
    const int counter = (flags >> 3) & 3, objects = (flags >> 5) & 7;
    if (counter == 1) {
        o += QString::asprintf("Chunked(%d)/Request(%d)/Size(%X)\r\n", int(chunked), int(request), n);
        return;
    }
    if (counter == 3)
        return;
    // Chunk 0 starts a new list even if the previous one did not finish, so the reset below also
    // clears leftovers of an incomplete list.
    if (counter == 0)
        st.listComplete = true;
    if (st.listComplete) {
        // Unused positions are set to -1 because 0 is a valid type, the fixed supply.
        st.posCount = 0;
        for (int &t : st.posTypes)
            t = -1;
        st.listComplete = false;
        if (request)
            return;
    }
    int from = 0, to = n;
    // The first chunk is read up to the object count or the end of the data. Chunk 2 skips what
    // lies before its start: with a count of 2 and 28 bytes it begins at offset 8 and reads five
    // objects.
    if (chunked && !request && counter == 0)
        to = qMin(n, objects * 4);
    else if (counter == 2)
        from = qMax(0, objects * 4 + n - 28);
    // An object is read when its four bytes fit, so a cut-off object at the end is left out: 26
    // bytes hold six.
    for (int at = from; at + 4 <= to; at += 4) {
        // Entries are stored least significant byte first; the top two bits then select the supply
        // type, and 3 means an augmented object.
        const quint32 pdo = u32(d, at);
        const int type = int(pdo >> 30);
        // Types are recorded for the first eight positions. The counter goes on beyond that and
        // stops at 255.
        if (st.posCount < 8)
            st.posTypes[st.posCount] = type;
        if (st.posCount < 255)
            ++st.posCount;
        switch (type) {
        case 0: fixedPdo(o, pdo, source, true, true); break;
        case 1: batteryPdo(o, pdo, source, true); break;
        case 2: variablePdo(o, pdo, source, true); break;
        default: apdo(o, pdo, true, st); break;
        }
    }
    // When the count is reached the list is closed, and the next chunk that gets this far starts
    // with an empty one.
    if (st.posCount == objects)
        st.listComplete = true;
}

} // namespace

// Explains an extended data block chosen by message index. Every layout that needs more than one
// byte tests the length before reading, and a block that is too short prints nothing. Unknown
// indexes are ignored. The flags and the state matter just to the capability lists.
void UsbPdFormatExtended(QString &o, int index, const quint8 *d, int n, int flags, UsbPdFormatState &st)
{
    if (!d || n <= 0)
        return;
    switch (index) {
    case 81:
        if (n >= 25)
            sourceCapsExt(o, d);
        return;
    case 82:
        if (n >= 2)
            statusBlock(o, d, n);
        return;
    case 83:
    case 84:
        // One byte is enough here, and the test at the top has already ensured it.
        line(o, "Offset 0:Battery Cap Ref(%s)", batteryRef(d[0]));
        return;
    case 85:
        // Byte 8 is the last one read, so nine bytes are needed.
        if (n < 9)
            return;
        line(o, "Offset 0:VID(%4X)", u16(d, 0));
        line(o, "Offset 2:PID(%4X)", u16(d, 2));
        line(o, "OffSet 4:Battery Design Capacity(%s)", capacity(u16(d, 4), "design capacity unknown").constData());
        line(o, "Offset 6:Battery Last Full Charge Capacity(%s)",
             capacity(u16(d, 6), "last full charge capacity unknown").constData());
        line(o, "Offset 8:Battery Type(%s)", (d[8] & 1) ? "Invalid Battery reference" : "Reserved");
        return;
    case 86:
        if (n < 2)
            return;
        line(o, "Offset 0:Manufacturer Info Target(%s)", (d[0] & 1) ? "Battery" : "Port/Cable Plug");
        // The reference names a battery just when the target bit says so; for a port or cable plug
        // it is reserved.
        line(o, "Offset 1:Manufacturer Info Ref(%s)", (d[0] & 1) != 1 ? "Reserved" : batteryRef(d[1]));
        return;
    case 87:
        // Four bytes of IDs may be followed by a string of at most 22 bytes; a longer block is not
        // explained.
        if (n < 4 || n > 26)
            return;
        line(o, "Offset 0:VID(%4X)", u16(d, 0));
        line(o, "Offset 2:PID(%4X)", u16(d, 2));
        if (n > 4) {
            // Captured text: the caller escapes the whole output for the page.
            const QByteArray s(reinterpret_cast<const char *>(d + 4), n - 4);
            o += QStringLiteral("Offset 4:Manufacturer String(%1)\n").arg(QString::fromLatin1(s));
        }
        return;
    case 92: {
        if (n < 4)
            return;
        // Voltage is in 20 mV steps and current in 50 mA steps, so 250 and 60 print 5000 mV and
        // 3000 mA. FFFF and FF mean that the source does not report the value.
        const int mv = u16(d, 0);
        const QByteArray volt = mv == 0xFFFF ? QByteArray("Not Supported") : QString::asprintf("%d mV", mv * 20).toLatin1();
        const QByteArray amp = d[2] == 0xFF ? QByteArray("Not Supported") : QString::asprintf("%d mA", d[2] * 50).toLatin1();
        static const char *const ptf[] = {"PTF-Not Supported", "PTF-Normal", "PTF-Warning", "PTF-Over temperature"};
        line(o, "Offset 0:Output Voltage(%s)", volt.constData());
        line(o, "Offset 2:Output Current(%s)", amp.constData());
        line(o, "Offset 3:Real Time Flags(%s;%s)", ptf[(d[3] >> 1) & 3],
             (d[3] & 8) ? "Current Foldback mode" : "Constant Voltage mode");
        return;
    }
    case 93:
        if (n < 4 || n > 260)
            return;
        line(o, "Offset 0:Country Code(%4X)", u16(d, 0));
        line(o, "Offset 2:Reserved(%4X)", u16(d, 2));
        for (int i = 4; i < n; ++i)
            o += QString::asprintf("Offset %d:Country Code(%2X)", i, d[i]);
        return;
    case 94:
        if (n < 4 || n > 260)
            return;
        line(o, "Offset 0:Length(%d)", u16(d, 0));
        // The index points at the second byte of a pair, so the loop condition ensures that both
        // bytes exist. With seven bytes the pairs at 2 and 4 are read, and the odd byte 6 is left
        // out.
        for (int i = 3; i <= n - 1; i += 2)
            o += QString::asprintf("Offset %d:Country Code(%4X)", i - 1, u16(d, i - 1));
        return;
    case 95: {
        if (n < 21)
            return;
        static const char *const load[] = {"150mA/us(Def)", "500mA/us", "Reserved", "Reserved"};
        static const char *const temp[] = {"Default", "TS1", "TS2", "Reserved"};
        line(o, "Offset 0:VID(%04X)", u16(d, 0));
        line(o, "Offset 2:PID(%04X)", u16(d, 2));
        line(o, "OffSet 4:XID(%08X)", u32(d, 4));
        line(o, "Offset 8:FW Version(%02X)", d[8]);
        line(o, "Offset 9:HW Version(%02X)", d[9]);
        line(o, "Offset 10:SKEDB Version(%s)", d[10] == 1 ? "1.0" : "Reserved");
        line(o, "Offset 11:Load Step(%s)", load[d[11] & 3]);
        line(o, "Offset 12:Sink Load Characteristics(%04X)", u16(d, 12));
        // A clear bit gives an empty string, so the separators stay: 05 prints "LPS", two blanks
        // and "PS2". The sink modes below work the same way.
        line(o, "Offset 14:Compliance(%s %s %s)", (d[14] & 1) ? "LPS" : "", (d[14] & 2) ? "PS1" : "",
             (d[14] & 4) ? "PS2" : "");
        line(o, "Offset 15:Touch Temp(%s)", temp[qMin<int>(d[15], 3)]);
        line(o, "Offset 16:Battery Info=Swappable(%X);Fixed(%X)", d[16] >> 4, d[16] & 15);
        line(o, "Offset 17:Sink Modes(%s;%s;%s;%s;%s)", (d[17] & 1) ? "PPS" : "", (d[17] & 2) ? "VBus" : "",
             (d[17] & 4) ? "Mains" : "", (d[17] & 8) ? "Battery" : "", (d[17] & 16) ? "Battery unlimited" : "");
        // Bit 7 of the three PDP bytes is masked off, and the rest is printed in decimal.
        line(o, "Offset 18:Sink Min.PDP(%d)", d[18] & 0x7F);
        line(o, "Offset 19:Sink Operational PDP(%d)", d[19] & 0x7F);
        line(o, "Offset 20:Sink Max.PDP(%d)", d[20] & 0x7F);
        return;
    }
    case 96: {
        if (n < 2)
            return;
        static const char *const types[] = {"Resrv", "EPR_Get_Source_Cap", "EPR_Get_Sink_Cap", "EPR_KeepAlive",
                                            "EPR_KeepAlive"};
        // The type is a whole byte and the table has five names, so larger values must be caught
        // before the lookup; the number is printed in either case.
        line(o, "Offset 0:Type(%s, %d)", d[0] <= 4 ? types[d[0]] : "Resrv", d[0]);
        line(o, "Offset 1:Data(%02X)", d[1]);
        return;
    }
    case 97:
    case 98:
        // Both lists share one routine and one position record in the state; the index just
        // selects the source or sink wording.
        eprList(o, d, n, flags, index == 97, st);
        return;
    case 110: {
        if (n < 4 || n > 260)
            return;
        const quint32 h = u32(d, 0);
        line(o, "VDM Header/VID(%04X)/Unstructured VDM(%d)", int(h >> 16), (h & 0x8080u) ? 1 : 0);
        // The printed offsets count from the first byte after the four-byte header.
        for (int i = 4; i < n; ++i)
            o += QString::asprintf("Offset %d:Country Code(%02X)", i - 4, d[i]);
        return;
    }
    default:
        return;
    }
}

} // namespace pa::modules::usbpd
