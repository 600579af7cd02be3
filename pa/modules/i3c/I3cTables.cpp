/*
 * Turns the numbers the I3C module works with (CCC codes, frame kinds, error codes) into texts, a
 * transfer direction or a colour. The CCC and kind names are first written as plain C strings,
 * then gathered once into a single list of QStrings, from which I3cName hands out references. The
 * other lookups answer straight from a switch or a small array. The only state is function-local
 * static data, built on first use and not changed afterwards. A number outside a table gets a
 * fallback value, so callers need no range check of their own.
 */
#include "pa/modules/i3c/I3cTables.h"

#include <QVector>

namespace pa::modules::i3c {

namespace {

// Both ends belong to the range, so a single code is written with from equal to to, as the 0xFF
// entry does.
struct Range {
    int from, to;
    const char *text;
};

// CCC mnemonics; a range with several names lists them one after another.
const char *cccName(int c)
{
    // These ranges leave gaps exactly where the named list below has an entry, such as 0x12
    // between 0x11 and 0x13. A code given a mnemonic later has to be cut out of its range or the
    // range text becomes a dead second answer.
    static const Range ranges[] = {
        {0x0D, 0x11, "MIPI Reserved"}, {0x13, 0x1F, "MIPI Reserved"}, {0x2E, 0x48, "MIPI Sensor WG Reserved"},
        {0x49, 0x57, "MIPI Reserved for other WG's"}, {0x59, 0x5B, "MIPI Debug WG Reserved"},
        {0x5C, 0x60, "MIPI RIO WG Reserved"}, {0x63, 0x7F, "Vendor Extension"},
        {0x9E, 0xBF, "MIPI Sensor WG Reserved"}, {0xC0, 0xD6, "MIPI Reserved for other WG's"},
        {0xD9, 0xDA, "MIPI Debug WG Reserved"}, {0xDB, 0xDF, "MIPI RIO WG Reserved"},
        {0xE1, 0xFE, "Vendor Extension"}, {0xFF, 0xFF, "MIPI Sensor WG Reserved"},
    };
    struct Named {
        int code;
        const char *text;
    };
    static const Named named[] = {
        {0x00, "ENEC"}, {0x01, "DISEC"}, {0x02, "ENTAS0"}, {0x03, "ENTAS1"}, {0x04, "ENTAS2"}, {0x05, "ENTAS3"},
        {0x06, "RSTDAA"}, {0x07, "ENTDAA"}, {0x08, "DEFTGTS"}, {0x09, "SETMWL"}, {0x0A, "SETMRL"}, {0x0B, "ENTTM"},
        {0x0C, "SETBUSCON"}, {0x12, "ENDXFER"}, {0x20, "ENTHDR0"}, {0x21, "ENTHDR1"}, {0x22, "ENTHDR2"},
        {0x23, "ENTHDR3"}, {0x24, "ENTHDR4"}, {0x25, "ENTHDR5"}, {0x26, "ENTHDR6"}, {0x27, "ENTHDR7"},
        {0x28, "SETXTIME"}, {0x29, "SETAASA"}, {0x2A, "RSTACT"}, {0x2B, "DEFGRPA"}, {0x2C, "RSTGRPA"},
        {0x2D, "MLANE"}, {0x58, "DBGACTION"}, {0x61, "SETHID"}, {0x62, "DEVCTRL"}, {0x80, "ENEC"},
        {0x81, "DISEC"}, {0x82, "ENTAS0"}, {0x83, "ENTAS1"}, {0x84, "ENTAS2"}, {0x85, "ENTAS3"},
        {0x86, "RSTDAA"}, {0x87, "SETDASA"}, {0x88, "SETNEWDA"}, {0x89, "SETMWL"}, {0x8A, "SETMRL"},
        {0x8B, "GETMWL"}, {0x8C, "GETMRL"}, {0x8D, "GETPID"}, {0x8E, "GETBCR"}, {0x8F, "GETDCR"},
        {0x90, "GETSTATUS"}, {0x91, "GETACCCR"}, {0x92, "ENDXFER"}, {0x93, "SETBRGTGT"}, {0x94, "GETMXDS"},
        {0x95, "GETCAPS"}, {0x96, "SETROUTE"}, {0x97, "D2DXFER"}, {0x98, "SETXTIME"}, {0x99, "GETXTIME"},
        {0x9A, "RSTACT"}, {0x9B, "SETGRPA"}, {0x9C, "RSTGRPA"}, {0x9D, "MLANE"}, {0xD7, "DBGOPCODE"},
        {0xD8, "DBGACTION"}, {0xE0, "DEVCAP"},
    };
    // An exact entry wins over a range. 0xD8 is found here as DBGACTION, while 0xD9 passes through
    // to the ranges and gives the debug group's text.
    for (const Named &n : named)
        if (n.code == c)
            return n.text;
    for (const Range &r : ranges)
        if (c >= r.from && c <= r.to)
            return r.text;
    // The two lists together cover 0x00 to 0xFF, so the empty text is reached only for a number
    // that is not a byte.
    return "";
}

const char *kindName(int k)
{
    // The position is the number, so the empty strings are place holders and must stay: they keep
    // "DDR" at 33 and "S" at 48. "Broadcast" stands at both 5 and 8, so a name cannot be turned
    // back into its number.
    static const char *const names[66] = {
        "IDLE", "WAIT_ADDR", "I2C_STATIC", "WAIT_CCC", "TYPE_WAIT_DEFINING_BYTE", "Broadcast", "Direct", "Private",
        "Broadcast", "HDR", "HDR-DDR", "HDR-TSP", "HDR-TSL", "HDR-BT", "HDR-ML", "Hot-Join", "HDR Restart",
        "HDR Exit", "IBI", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "DDR", "TSL", "TSP", "BT", "ML",
        "", "", "", "", "", "", "", "", "", "", "S", "Sr", "Address", "Wr", "Rd", "CCC", "Premble", "Data", "A", "N",
        "Tbit", "Parity", "P", "HDR_RESTART", "HDR Cmd", "HDR Data", "HDR CRC", "HDR_EXIT",
    };
    return (k >= 0 && k < 66) ? names[k] : "";
}

const QVector<QString> &nameTable()
{
    // The lambda runs on the first call only, and C++ makes that initialisation safe when several
    // threads arrive together.
    static const QVector<QString> table = [] {
        QVector<QString> t(I3cNameCount);
        for (int c = 0; c < 256; ++c)
            t[c] = QString::fromLatin1(cccName(c));
        // Kind names follow the 256 CCC names, so the last one lands at 256 + 65 = 321, the final
        // slot of the table. Adding a name means raising the 66 here and in kindName together with
        // I3cNameCount, or the write runs past the end.
        for (int k = 0; k < 66; ++k)
            t[256 + k] = QString::fromLatin1(kindName(k));
        return t;
    }();
    return table;
}

} // namespace

const QString &I3cName(int index)
{
    // The function returns a reference, so the fallback text must outlive the call; a temporary
    // would dangle.
    static const QString empty;
    const QVector<QString> &t = nameTable();
    return (index >= 0 && index < t.size()) ? t[index] : empty;
}

const char *I3cCccDescription(int code)
{
    // Codes listed here take their own text first; the rest drop to the range test below the
    // switch. The result is a string literal in every case, never null and not to be freed.
    switch (code) {
    case 0x00: return "Enable Events";
    case 0x01: return "Disable Events";
    case 0x02: case 0x03: case 0x04: case 0x05: return "Enter Activity State";
    case 0x06: return "Reset Dynamic Addr";
    case 0x07: return "Enter DAA";
    case 0x08: return "Define Targets";
    case 0x09: return "Set Max Write Len";
    case 0x0A: return "Set Max Read Len";
    case 0x0B: return "Enter Test Mode";
    case 0x0C: return "Set Bus Config";
    case 0x12: return "End HDR Transfer";
    case 0x20: return "Enter HDR-DDR";
    case 0x21: return "Enter HDR-TSP";
    case 0x22: return "Enter HDR-TSL";
    case 0x23: return "Enter HDR-BT";
    case 0x28: return "Set External Time";
    case 0x29: return "Set Addr=Static";
    case 0x2A: return "Reset Action";
    case 0x2B: return "Define Group Addr";
    case 0x2C: return "Reset Group Addr";
    case 0x2D: return "Multi-Lane Ctrl";
    case 0x80: return "Enable Events [D]";
    case 0x81: return "Disable Events [D]";
    case 0x82: case 0x83: case 0x84: case 0x85: return "Enter Activity State [D]";
    case 0x86: return "Reset Dynamic Addr [D]";
    case 0x87: return "Set Dyn Addr from Static";
    case 0x88: return "Set New Dynamic Addr";
    case 0x89: return "Set Max Wr Len [D]";
    case 0x8A: return "Set Max Rd Len [D]";
    case 0x8B: return "Get Max Write Len";
    case 0x8C: return "Get Max Read Len";
    case 0x8D: return "Get PID";
    case 0x8E: return "Get BCR";
    case 0x8F: return "Get DCR";
    case 0x90: return "Get Status";
    case 0x91: return "Get Accept Controller Role";
    case 0x92: return "End HDR Transfer [D]";
    case 0x93: return "Set Bridge Target";
    case 0x94: return "Get Max Data Speed";
    case 0x95: return "Get Capabilities";
    case 0x96: return "Set Route";
    case 0x97: return "Device to Device Xfer";
    // The direct form of SETXTIME, named like the broadcast one.
    case 0x98: return "Set External Time [D]";
    case 0x99: return "Get External Time";
    case 0x9A: return "Reset Action [D]";
    case 0x9B: return "Set Group Addr [D]";
    case 0x9C: return "Reset Group Addr [D]";
    case 0x9D: return "Multi-Lane Ctrl [D]";
    default: break;
    }
    // Only codes without a case get here: 0x63 becomes "Vendor CCC", 0x9E "Reserved CCC".
    if ((code >= 0x60 && code <= 0x7F) || (code >= 0xE0 && code <= 0xFE))
        return "Vendor CCC";
    return "Reserved CCC";
}

int I3cDirectCccDirection(int c)
{
    // The two long runs are tested as ranges and the mixed codes 0x92 to 0x9C one by one. For
    // example 0x87 gives 0 (write), 0x8D gives 1 (read), 0x92 gives 2, and the broadcast code 0x07
    // gives -1.
    if (c >= 0x80 && c <= 0x8A)
        return 0;
    if (c >= 0x8B && c <= 0x91)
        return 1;
    switch (c) {
    case 0x92: case 0x97: case 0x9A: return 2;
    case 0x93: case 0x96: case 0x98: case 0x9B: case 0x9C: return 0;
    case 0x94: case 0x95: case 0x99: return 1;
    default: return -1;
    }
}

const char *I3cErrorName(int code)
{
    // TE0 to TE5 sit at 5 to 10, so TEn is code 5 + n. Codes 0 and 15 have no text.
    static const char *const names[16] = {"",     "PEC ", "DDR-CRC ", "DDR-Preamble ", "DDR Parity ", "TE0 ",
                                          "TE1 ", "TE2 ", "TE3 ",     "TE4 ",          "TE5 ",        "DDR NACK ",
                                          "Position ", "Clock Stretching ", "Timeout ", ""};
    return (code >= 0 && code < 16) ? names[code] : "";
}

QString I3cErrorText(int code)
{
    QString t = QString::fromLatin1(I3cErrorName(code));
    // Only the last blank goes, so "DDR Parity " keeps the one inside. The empty text does not end
    // with a blank and stays as it is.
    if (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

QColor I3cTypeColor(int kind)
{
    // The numbers are positions in the kindName list, for example 10 for "HDR-DDR"; a kind moved
    // there must be moved here too. Kinds without a case, such as 7 "Private" or 18 "IBI", share
    // the default blue.
    switch (kind) {
    case 2: return QColor(85, 85, 85);
    case 10: return QColor(31, 107, 74);
    case 11: return QColor(138, 91, 0);
    case 12: return QColor(178, 87, 0);
    case 13: return QColor(107, 68, 35);
    case 14: return QColor(26, 105, 115);
    case 16: case 17: return QColor(68, 68, 68);
    default: return QColor(44, 90, 160);
    }
}

} // namespace pa::modules::i3c
