// The CCC payload decoders of the detail view: simple payloads, device
// identity (PID, BCR, DCR, ENTDAA records) and the capability and status
// replies that a defining byte selects.

#include "pa/modules/i3c/I3CCcc.h"

#include "pa/framework/PADetailText.h"
#include "pa/modules/i3c/I3cTables.h"

namespace pa::modules::i3c::I3cCcc {

namespace {

QString B(const QString &t) { return ToBoldHtml(t); }
QString B(const char *t) { return ToBoldHtml(QString::fromLatin1(t)); }
QString F(const char *fmt, int v) { return QString::asprintf(fmt, v); }
int bit(int b, int n) { return (b >> n) & 1; }

// A bold label with its value on a line of its own ("\n", label, value, "\n").
void field(QString &t, const char *label, const QString &value, bool lead = true)
{
    if (lead)
        t += QLatin1Char('\n');
    t += B(label) + value + QLatin1Char('\n');
}

struct BitRow {
    const char *format;
    int bit;
    const char *on, *off;
};

void bitRows(QString &t, quint8 b, const BitRow *rows, int n)
{
    for (int i = 0; i < n; ++i)
        t += QString::fromLatin1(rows[i].format)
                 .arg(bit(b, rows[i].bit))
                 .arg(QString::fromLatin1(bit(b, rows[i].bit) ? rows[i].on : rows[i].off));
}

bool sdrSide(int kind, int r) { return (kind == I3cBroadcast && r == 0) || (kind == I3cDirect && r >= 1); }

void decodeEnec(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (!sdrSide(kind, r) || p != 0)
        return;
    static const BitRow rows[] = {
        {"  [3]   ENHJ    %1      %2\n", 3, "Enable Hot-Join event", "Hot-Join unchanged"},
        {"  [1]   ENCR    %1      %2\n", 1, "Enable Controller-Role Request", "CR Request unchanged"},
        {"  [0]   ENINT   %1      %2\n", 0, "Enable Interrupt (IBI)", "Interrupts unchanged"},
    };
    t += QLatin1Char('\n') + B("Enable Target Events Command Byte") +
         QStringLiteral(" (%1h)\n").arg(F("%02X", b)).toUpper();
    t += QStringLiteral("  Bits  Field   Value  Meaning\n");
    t += QStringLiteral("  ----  ------  -----  -----------------------------------\n");
    bitRows(t, b, rows, 3);
}

void decodeDisec(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (!sdrSide(kind, r) || p != 0)
        return;
    static const BitRow rows[] = {
        {"  [3]   DISHJ    %1      %2\n", 3, "Disable Hot-Join event", "Hot-Join unchanged"},
        {"  [1]   DISCR    %1      %2\n", 1, "Disable Controller-Role Request", "CR Request unchanged"},
        {"  [0]   DISINT   %1      %2\n", 0, "Disable Interrupt (IBI)", "Interrupts unchanged"},
    };
    t += QLatin1Char('\n') + B("Disable Target Events Command Byte") +
         QStringLiteral(" (%1h)\n").arg(F("%02X", b)).toUpper();
    t += QStringLiteral("  Bits  Field    Value  Meaning\n");
    t += QStringLiteral("  ----  -------  -----  -----------------------------------\n");
    bitRows(t, b, rows, 3);
}

void decodeMwl(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (!sdrSide(kind, r) || p > 1)
        return;
    field(t, p == 0 ? "MWL MSB" : "MWL LSB", F(": %02X", b));
}

void decodeMrl(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (!sdrSide(kind, r) || p > 2)
        return;
    static const char *const labels[] = {"MRL MSB", "MRL LSB", "IBI Payload Size"};
    field(t, labels[p], F(": %02X", b));
}

void decodeDeftgts(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast || r != 0)
        return;
    if (p == 0) {
        t += QLatin1Char('\n') + B("Count") + F(": %02X", b) + QStringLiteral("\n\n");
        return;
    }
    if (p <= 4) {
        static const char *const labels[] = {"Dynamic Address of AC", "DCR Type of AC", "BCR Type of AC",
                                             "Static Address"};
        t += B(labels[p - 1]) + F(": %02X", b) + QLatin1Char('\n');
        return;
    }
    const int q = p - 1, target = q / 4 - 1, f = q % 4;
    static const char *const labels[] = {"Target or Group Address", "DCR Type of Target or Group",
                                         "BCR Type of Target or Group", "Static Address"};
    if (f == 0)
        t += QLatin1Char('\n');
    t += B(QString::fromLatin1(labels[f]) + QStringLiteral("_%1").arg(target)) + F(": %02X", b) + QLatin1Char('\n');
}

void decodeEnttm(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast || r != 0 || p != 0)
        return;
    const char *fmt = b == 0 ? "Exit Test Mode(%02X)" : b == 1 ? "Vendor Test Mode(%02X)" : "MIPI Reserved(%02X)";
    t += QLatin1Char('\n') + B("Test Mode Byte") + F(fmt, b) + QLatin1Char('\n');
}

void decodeSetbuscon(int kind, int, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast)
        return;
    t += QLatin1Char('\n') + B("Context");
    if (p != 0) {
        t += F("Optional(%02X)", b) + QLatin1Char('\n');
        return;
    }
    if (b == 0)
        t += F("Reserved(%02X)", b);
    else if (b <= 0x3F)
        t += F("[5]I3C Specification Editorial Revision(%01X)", bit(b, 5)) + QLatin1Char('\n') +
             F("[4]I3C Specification Family(%01X)", bit(b, 4)) + QLatin1Char('\n') +
             F("[3:0]I3C Specification Minor Version(%01X)", b & 0x0F);
    else if (b <= 0x7F)
        t += F("Other MIPI Working Groups(%02X)", b);
    else if (b <= 0xBF)
        t += F("Other Standards Organizations(%02X)", b);
    else
        t += F("Vendor Custom(%02X)", b);
    t += QLatin1Char('\n');
}

void subCommand(QString &t, const char *name, quint8 b) { t += QLatin1Char('\n') + B(name) + F("(%02X)", b) + QLatin1Char('\n'); }

void decodeEndxfer(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast && kind != I3cDirect)
        return;
    if (r == 0 && p == 0) {
        const char *name = "Reserved";
        switch (b) {
        case 0x55: case 0xAA: name = "Confirm Set-up and Initiate Data Transfer"; break;
        case 0x7F: case 0xF7: name = "SET/GET Data Transfer Early Termination Parameters"; break;
        case 0xFC: name = "Monitoring Device Early Termination Capability"; break;
        default: break;
        }
        subCommand(t, name, b);
        return;
    }
    field(t, "Data", F(": %02X", b));
}

void decodeRstact(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast && kind != I3cDirect)
        return;
    if (r == 0 && p == 0) {
        const char *name = "Reserved";
        switch (b) {
        case 0x00: name = "No Reset on Target Reset Pattern"; break;
        case 0x01: name = "Reset the I3C Peripheral Only"; break;
        case 0x02: name = "Reset the Whole Target"; break;
        case 0x03: name = "Debug Network Adaptor Reset"; break;
        case 0x04: name = "Virtual Target Detect"; break;
        case 0x81: name = "Return Time to Reset Peripheral"; break;
        case 0x82: name = "Return Time to Reset Whole Target"; break;
        case 0x83: name = "Return Time for Debug Network Adaptor Reset"; break;
        case 0x84: name = "Return Virtual Target Indication"; break;
        default: break;
        }
        subCommand(t, name, b);
        return;
    }
    field(t, "Returned Data", F(": %02X", b));
}

void decodeSetxtime(int kind, int, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast)
        return;
    if (p == 0) {
        const char *name = "XTIME Reserved Sub-Command";
        if (b <= 0x1E)
            name = "XTIME Sync Tick";
        else if (b == 0x7F)
            name = "XTIME Async Mode 3";
        else if (b == 0x9F)
            name = "XTIME Async Mode 2";
        else if (b == 0xBF)
            name = "XTIME Async Mode 1";
        else if (b == 0xDF)
            name = "Enter XTIME Async Mode 0";
        else if (b == 0xFF)
            name = "Disable XTIME";
        subCommand(t, name, b);
        return;
    }
    t += B(QStringLiteral("Data byte %1").arg(p - 1)) + F(": %02X", b) + QLatin1Char('\n');
}

void decodeDefgrpa(int kind, int, int p, quint8 b, int, QString &t)
{
    if (kind != I3cBroadcast)
        return;
    QString label;
    if (p <= 2)
        label = QString::fromLatin1(p == 0 ? "Group Addr" : p == 1 ? "Group Descriptor" : "Count") +
                QStringLiteral(": ");
    else
        label = QStringLiteral("Dynamic Addr_%1: ").arg(p - 3);
    t += B(label) + F("%02X", b) + QLatin1Char('\n');
}

void decodeSetdasa(int kind, int r, int p, quint8 b, int context, QString &t)
{
    if (kind != I3cDirect || r < 1 || p != 0)
        return;
    const bool one = context == 0x02;
    const char *name = one ? "7'h01(Static)" : "Target Addr(Static)";
    const char *suffix = one ? ((b & 1) ? "/1'b1" : "/1'b0") : ((b & 1) ? "/R" : "/W");
    t += QLatin1Char('\n') + B(name) + B(suffix) + F(": %02X", b >> 1) + QLatin1Char('\n');
}

void decodeSetnewda(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || r < 1 || p != 0)
        return;
    t += QLatin1Char('\n') + B("New 7-bit Dynamic Address") + B((b & 1) ? "/1'b1" : "/1'b0") + F(": %02X", b >> 1) +
         QLatin1Char('\n');
}

void decodeGetacccr(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || r < 1 || p != 0)
        return;
    t += QLatin1Char('\n') + QString::asprintf("7-Bit Dynamic Address: %02X/PAR(%d)", b >> 1, b & 1) +
         QLatin1Char('\n');
}

void decodeSetgrpa(int kind, int, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || p != 0)
        return;
    t += QLatin1Char('\n') + B("7-bit Group Address:") + QStringLiteral("%1 \n").arg(F("%02X", (b >> 1) & 0x7F));
}

void groupsOfThree(int p, quint8 b, QString &t, const char *l1, const char *l2, bool countCarriesFeed)
{
    if (p == 0) {
        t += QLatin1Char('\n') + B("Count") + F(countCarriesFeed ? ": %02X\n" : ": %02X", b);
        if (!countCarriesFeed)
            t += QLatin1Char('\n');
        return;
    }
    const int q = p - 1, g = q / 3, f = q % 3;
    if (f == 0)
        t += QLatin1Char('\n') + B("Dynamic Address") + QString::asprintf("_%d: %02X", g, b >> 1) + QLatin1Char('\n');
    else
        t += B(f == 1 ? l1 : l2) + QString::asprintf("_%d: %02X", g, b) + QLatin1Char('\n');
}

void decodeSetbrgtgt(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || r < 1)
        return;
    groupsOfThree(p, b, t, "ID MSB", "ID LSB", false);
}

void decodeSetroute(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || r < 1)
        return;
    groupsOfThree(p, b, t, "ID", "Start Trans Count", true);
}

void decodeD2dxfer(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect)
        return;
    // Parts after the second repeated START carry data as the third does.
    const char *name = r == 0 ? "Receiver(s) Address" : r == 1 ? "Data Identifier" : "Data";
    t += QLatin1Char('\n') + B(QStringLiteral("%1_%2: ").arg(QString::fromLatin1(name)).arg(p)) + F("%02X", b) +
         QLatin1Char('\n');
}

void decodeGetxtime(int kind, int, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect)
        return;
    static const char *const labels[] = {"State", "Frequency", "Inaccuracy", "Reserved"};
    const QString label = p < 4 ? QString::fromLatin1(labels[p]) : QStringLiteral("Extra byte %1").arg(p - 4);
    t += B(label) + F(": %02X", b) + QLatin1Char('\n');
}

void decodeGetpid(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind != I3cDirect || r < 1 || p > 5)
        return;
    t += QLatin1Char('\n') + B("Byte ") + B(QString::number(5 - p)) + F(": %02X", b) + QLatin1Char('\n');
    switch (p) {
    case 0: t += F(" [47:40]MIPI Manufacturer ID[14:7]: 0x%02X\n", b); break;
    case 1:
        t += F(" [39:33]MIPI Manufacturer ID[6:0]: 0x%02X\n", b >> 1);
        t += QString::asprintf(" [32]ID Type Selector: %d (%s)\n", b & 1, (b & 1) ? "Random Value" : "Vendor Fixed Value");
        break;
    case 2: t += F(" [31:24]Part ID[15:8]: 0x%02X\n", b); break;
    case 3: t += F(" [23:16]Part ID[7:0]: 0x%02X\n", b); break;
    case 4:
        t += QString::asprintf(" [15:12]Instance ID: 0x%X (%d)\n", b >> 4, b >> 4);
        t += F(" [11:8]Extra Info[11:8]: 0x%X\n", b & 0x0F);
        break;
    default: t += F(" [7:0]Extra Info[7:0]: 0x%02X\n", b); break;
    }
}

void decodeGetbcr(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind == I3cDirect && r >= 1 && p == 0)
        decodeBcr(b, t);
}

void decodeGetdcr(int kind, int r, int p, quint8 b, int, QString &t)
{
    if (kind == I3cDirect && r >= 1 && p == 0)
        decodeDcr(b, t);
}

// ---- capability and status replies ----

const char *definingByteName(int ccc, int d)
{
    switch (ccc) {
    case 0x95:
        switch (d) {
        case 0x00: return "TGTCAPS";
        case 0x5A: return "TESTPAT";
        case 0x91: return "CRCAPS";
        case 0x93: return "VTCAPS";
        case 0xD7: return "DBGCAPS";
        default: return "Reserved";
        }
    case 0x94:
        switch (d) {
        case 0x00: return "WRRDTURN";
        case 0x91: return "CRHDLY";
        default: return "Reserved";
        }
    default:
        switch (d) {
        case 0x00: return "TGTSTAT";
        case 0x91: return "PRECR";
        case 0xD7: return "NASTAT";
        case 0xD8: return "SCMSTAT";
        default: return "Reserved";
        }
    }
}

// The first part of the transaction: the defining byte named. True when the byte was of it.
bool firstRow(int ccc, int r, int p, quint8 b, QString &t)
{
    if (r != 0)
        return false;
    if (p == 0)
        t += QLatin1Char('\n') + B(definingByteName(ccc, b)) + F("(%02X)", b) + QLatin1Char('\n');
    return true;
}

void lines(QString &t, std::initializer_list<QString> list)
{
    for (const QString &l : list)
        t += l + QLatin1Char('\n');
}

void decodeGetcaps(int kind, int r, int p, quint8 b, int d, QString &t)
{
    if (kind != I3cDirect || firstRow(0x95, r, p, b, t))
        return;
    if (d > 4) {
        if (p == 0)
            t += QLatin1Char('\n') + B(definingByteName(0x95, d)) + QLatin1Char('\n');
        const char *fmt = d == 0x5A ? "TESTPAT%d: %02X" : d == 0x91 ? "CRCAP%d: %02X" : d == 0x93 ? "VTCAP%d: %02X"
                          : d == 0xD7 ? "DBGCAP%d: %02X" : nullptr;
        t += (fmt ? QString::asprintf(fmt, p + 1, b) : F("Reserved: %02X", b)) + QLatin1Char('\n');
        return;
    }
    if (p > 3)
        return;
    t += QLatin1Char('\n') + B(QStringLiteral("GETCAP%1").arg(p + 1)) + QLatin1Char('\n');
    switch (p) {
    case 0:
        for (int k = 7; k >= 0; --k)
            t += QString::asprintf("[%d]HDR Mode %d: %01X\n", k, k, bit(b, k));
        break;
    case 1:
        lines(t, {F("[7]HDR-DDR Abort CRC: %01X", bit(b, 7)), F("[6]HDR-DDR Write Abort: %01X", bit(b, 6)),
                  F("[5:4]Group Address Capabilities: %01X", (b >> 4) & 3),
                  F("[3:0]I3C 1.x Specification Version: %01X", b & 0x0F)});
        break;
    case 2:
        lines(t, {F("[6]IBI MDB Support for Pending Read Notification: %01X", bit(b, 6)),
                  F("[5]HDR-BT CRC-32 Support: %01X", bit(b, 5)),
                  F("[4]Defining Byte Support in GETSTATUS: %01X", bit(b, 4)),
                  F("[3]Defining Byte Support in GETCAPS: %01X", bit(b, 3)),
                  F("[2]Device to Device Transfer(D2DXFER) IBI Capable: %01X", bit(b, 2)),
                  F("[1]Device to Device Transfer(D2DXFER) Support: %01X", bit(b, 1)),
                  F("[0]Multi-Lane (ML) Data Transfer Support0: %01X", bit(b, 0))});
        break;
    default:
        lines(t, {F("[7]HDR Mode 7 (Reserved): %01X", bit(b, 7)), F("[6]HDR Mode 6 (Reserved): %01X", bit(b, 6)),
                  F("[5]HDR Mode 5 (Reserved): %01X", bit(b, 5)), F("[4]HDR Mode 4 (Reserved): %01X", bit(b, 4)),
                  F("[3]HDR Mode 3: HDR-BT CCCs Supported: %01X", bit(b, 3)),
                  F("[2]HDR Mode 2: HDR-TSL CCCs Supported: %01X", bit(b, 2)),
                  F("[1]HDR Mode 1: HDR-TSP CCCs Supported: %01X", bit(b, 1)),
                  F("[0]HDR Mode 0: HDR-DDR CCCs Supported: %01X", bit(b, 0))});
        break;
    }
}

void decodeGetmxds(int kind, int r, int p, quint8 b, int d, QString &t)
{
    if (kind != I3cDirect || firstRow(0x94, r, p, b, t))
        return;
    if (d < 1) {
        if (p == 0) {
            t += QLatin1Char('\n') + B("maxWr") + F("\n[7:4]Maximum Supported Read and Write Frequency: %01X", b >> 4) +
                 QLatin1Char('\n');
            lines(t, {F("[3]Defining Byte Support: %01X", bit(b, 3)), F("[2:0]Maximum Sustained Data Rate: %01X", b & 7)});
        } else if (p == 1) {
            t += QLatin1Char('\n') + B("maxRd") + F("\n[6]Write-to-Read Permits Stop Between: %01X", bit(b, 6)) +
                 QLatin1Char('\n');
            lines(t, {F("[5:3]Clock to Data Turnaround Time: %01X", (b >> 3) & 7),
                      F("[2:0]Maximum Sustained Data Rate: %01X", b & 7)});
        }
        return;
    }
    if (p == 0)
        t += QLatin1Char('\n') + B(d == 0x91 ? "CRHDLY" : "Reserved") + QLatin1Char('\n');
    if (d == 0x91) {
        if (p == 0)
            lines(t, {F("[2]Set Bus Activity State: %01X", bit(b, 2)),
                      F("[1:0]Controller Handoff Activity State: %01X", b & 3)});
        return;
    }
    t += F("Reserved: %02X", b) + QLatin1Char('\n');
}

void decodeGetstatus(int kind, int r, int p, quint8 b, int d, QString &t)
{
    if (kind != I3cDirect || firstRow(0x90, r, p, b, t))
        return;
    if (p > 1)
        return;
    if (d < 1) {
        if (p == 0) {
            t += QLatin1Char('\n') + B("MSB") + F("\n[15:8]Vendor Reserved: %02X", b) + QLatin1Char('\n');
            return;
        }
        static const char *const modes[4] = {"Normal", "Activity State 1", "Activity State 2", "Activity State 3"};
        t += QLatin1Char('\n') + B("LSB") + QLatin1Char('\n');
        t += QStringLiteral("  Bits   Field              Value  Meaning\n");
        t += QStringLiteral("  -----  -----------------  -----  --------------------\n");
        t += QStringLiteral("  [7:6]  Activity Mode      %1      %2\n").arg(b >> 6).arg(QString::fromLatin1(modes[b >> 6]));
        t += QStringLiteral("  [5]    Protocol Error     %1      %2\n")
                 .arg(bit(b, 5))
                 .arg(bit(b, 5) ? QStringLiteral("Yes (target detected an error)") : QStringLiteral("No"));
        t += QStringLiteral("  [3:0]  Pending Interrupt  %1h     %2\n")
                 .arg(QString::asprintf("%x", b & 0x0F))
                 .arg((b & 0x0F) ? QStringLiteral("Interrupt pending") : QStringLiteral("No pending"));
        return;
    }
    if (p == 0) {
        const char *name = d == 0x91 ? "PRECR" : d == 0xD7 ? "NASTAT" : d == 0xD8 ? "SCMSTAT" : "Reserved";
        t += QLatin1Char('\n') + B(name) + QLatin1Char('\n');
    }
    switch (d) {
    case 0x91:
        if (p == 0)
            lines(t, {F("[15:8]Vendor Reserved: %02X", b)});
        else
            lines(t, {F("[7:2]Reserved: %02X", b >> 2), F("[1]Handoff Delay NACK: %01X", bit(b, 1)),
                      F("[0]Deep Sleep Detected: %01X", bit(b, 0))});
        break;
    case 0xD7:
        if (p == 0)
            lines(t, {F("[7:0]Current Status: %02X", b)});
        break;
    case 0xD8:
        if (p == 0)
            lines(t, {F("[7:0]Status: %02X", b)});
        break;
    default:
        lines(t, {F("Reserved: %02X", b)});
        break;
    }
}

} // namespace

Entry Lookup(int ccc)
{
    switch (ccc) {
    case 0x00: case 0x80: return {decodeEnec, 0};
    case 0x01: case 0x81: return {decodeDisec, 0};
    case 0x08: return {decodeDeftgts, 0};
    case 0x09: case 0x89: case 0x8B: return {decodeMwl, 0};
    case 0x0A: case 0x8A: case 0x8C: return {decodeMrl, 0};
    case 0x0B: return {decodeEnttm, 0};
    case 0x0C: return {decodeSetbuscon, 0};
    case 0x12: case 0x92: return {decodeEndxfer, 0};
    case 0x28: return {decodeSetxtime, 0};
    case 0x2A: case 0x9A: return {decodeRstact, 0};
    case 0x2B: return {decodeDefgrpa, 0};
    case 0x87: return {decodeSetdasa, 1};
    case 0x88: return {decodeSetnewda, 0};
    case 0x8D: return {decodeGetpid, 0};
    case 0x8E: return {decodeGetbcr, 0};
    case 0x8F: return {decodeGetdcr, 0};
    case 0x90: return {decodeGetstatus, 2};
    case 0x91: return {decodeGetacccr, 0};
    case 0x93: return {decodeSetbrgtgt, 0};
    case 0x94: return {decodeGetmxds, 2};
    case 0x95: return {decodeGetcaps, 2};
    case 0x96: return {decodeSetroute, 0};
    case 0x97: return {decodeD2dxfer, 0};
    case 0x99: return {decodeGetxtime, 0};
    case 0x9B: return {decodeSetgrpa, 0};
    default: return {};
    }
}

void assembleDaaRecord(const quint8 *v, const quint8 *t, quint8 *b)
{
    b[0] = v[0];
    for (int k = 1; k <= 7; ++k)
        b[k] = quint8(((v[k - 1] & ((1 << (k - 1)) - 1)) << (9 - k)) | ((t[k - 1] & 1) << (8 - k)) | (v[k] >> k));
    b[8] = quint8(((v[7] & 0x7F) << 1) | (t[7] & 1));
}

void decodeProvisionedId(const quint8 *b, QString &t)
{
    t += B("\nProvisioned ID") + QString::asprintf("(%02X%02X%02X%02X%02X%02X)", b[0], b[1], b[2], b[3], b[4], b[5]) +
         QLatin1Char('\n');
    const int m = (b[0] << 7) | (b[1] >> 1);
    t += QString::asprintf(" [47:33]MIPI Manufacturer ID: 0x%04X (%d)\n", m, m);
    t += QString::asprintf(" [32]ID Type Selector: %d (%s)\n", b[1] & 1, (b[1] & 1) ? "Random Value" : "Vendor Fixed Value");
    const int part = (b[2] << 8) | b[3];
    t += QString::asprintf(" [31:16]Part ID: 0x%04X (%d)\n", part, part);
    t += QString::asprintf(" [15:12]Instance ID: 0x%X (%d)\n", b[4] >> 4, b[4] >> 4);
    const int extra = ((b[4] & 0x0F) << 8) | b[5];
    t += QString::asprintf(" [11:0]Extra Info: 0x%03X (%d)\n", extra, extra);
}

void decodeBcr(quint8 b, QString &t)
{
    static const char *const roles[4] = {"I3C Target", "I3C Controller-capable", "Reserved", "Reserved"};
    static const BitRow rows[] = {
        {"  [5]    Advanced Capabilities          %1      %2\n", 5, "Supports v1.1 advanced CCCs", "Basic CCC set only"},
        {"  [4]    Virtual Target Support         %1      %2\n", 4, "Virtual targets present", "Single target"},
        {"  [3]    Offline Capable                %1      %2\n", 3, "May go offline (retains state)", "Always online"},
        {"  [2]    IBI Payload                    %1      %2\n", 2, "IBI carries MDB + data", "MDB only / no IBI payload"},
        {"  [1]    IBI Request Capable            %1      %2\n", 1, "Target can request IBI", "No IBI request capability"},
        {"  [0]    Max Data Speed Limitation      %1      %2\n", 0, "SDR speed limited (see GETMXDS)", "Full SDR speed"},
    };
    t += QLatin1Char('\n') + B("BCR") + QStringLiteral(" (%1h)\n").arg(F("%02X", b)).toUpper();
    t += QStringLiteral("  Bits   Field                          Value  Meaning\n");
    t += QStringLiteral("  -----  -----------------------------  -----  ----------------------------\n");
    t += QStringLiteral("  [7:6]  Device Role                    %1      %2\n").arg(b >> 6).arg(QString::fromLatin1(roles[b >> 6]));
    bitRows(t, b, rows, 6);
}

QString dcrName(quint8 b)
{
    struct Group {
        int from;
        std::initializer_list<const char *> names;
    };
    static const Group groups[] = {
        {0x00, {"Generic (for v1.0 Devices)", "Do Not Use", "Heart Rate Sensor", "ECG sensor", "EKG sensor",
                "GSR (Galvanic Skin Response)", "Breathalyzer", "Glucose (Blood Glucose)", "Oxymeter (Blood Oxygenation)"}},
        {0x21, {"Touch", "Gesture (Touchless)", "Grip", "Fingerprint", "Haptic", "Gesture (Acoustic Ultrasonic)",
                "Audio Alarm"}},
        {0x41, {"Accelerometer", "Gyroscope", "Magnetometer", "Accel/Gyro Combo", "Accel/Mag Combo",
                "Accel/Gyro/Mag Combo"}},
        {0x61, {"Ambient Light", "Pressure", "Temperature", "Humidit", "UV sensor", "Air Quality", "IR sensor"}},
        {0x81, {"Proximity", "RGB", "Accelerometer (Mechanical Shock)", "Oxygen sensor", "Mass flow sensor",
                "Switch or Solenoid Valve Control", "Goniometer", "Position sensor", "Throttle Control",
                "Force/Stress sensor"}},
        {0xA1, {"NFC (Near Field Communication)", "IR data link", "RF data link"}},
        {0xC1, {"Bridge", "Hub", "Bus Monitor", "Secondary Master", "Memory", "Microcontroller", "PMIC", "IO Expander",
                "Debug Target System (TS)", "Debug and Test System (DTS)", "Dual Role Debug System (TS and DTS)", "MCTP"}},
        {0xE1, {"FPGA/PLD Configuration", "Camera Photometer", "Camera Shutter Control", "Camera Focus Control"}},
    };
    for (const Group &g : groups)
        if (b >= g.from && b < g.from + int(g.names.size()))
            return QString::fromLatin1(*(g.names.begin() + (b - g.from)));
    return QString();
}

void decodeDcr(quint8 b, QString &t)
{
    t += QLatin1Char('\n') + B("DCR") + F("(%02X)\n", b);
    const QString name = dcrName(b);
    if (!name.isEmpty())
        t += QStringLiteral(" [7:0]:%1(%2)\n").arg(name, F("%02X", b));
}

void decodeDaaAddress(quint8 b8, QString &t)
{
    t += QLatin1Char('\n') + B("Dynamic Address:") + F("%02X ", (b8 >> 1) & 0x7F) + B(",Parity:") +
         F("%d\n", b8 & 1);
}

} // namespace pa::modules::i3c::I3cCcc
