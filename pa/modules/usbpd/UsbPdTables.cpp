/*
 * Constant lookup tables of the module and the small functions that read them by index. A message
 * is known by one number, the base of its group plus its type, so Accept is 16 + 3 = 19 (0x13);
 * that number picks its status text, its row class and its value in the widget's message list. SOP
 * kinds work alike: a set's position in UsbPdOrderedSets is also the position of its name in the
 * status texts and in UsbPdFilterSopNames, so these orders have to change together. An index
 * outside a table gives a fallback value, not a read past the end.
 */
#include "pa/modules/usbpd/UsbPdTables.h"

#include <cstring>

namespace pa::modules::usbpd {

namespace {

// Position is the lookup key, so an entry put in or taken out shifts the texts after it away from
// the message bases 16, 48 and 80. The "Reserved" entries keep each message group at 32 places.
const char *const kStatusTexts[UsbPdStatusTextCount] = {
    // 0-7 start-of-packet kinds
    "SOP", "SOP'", "SOP''", "SOP'_Debug", "SOP''_Debug", "Hard Reset", "Cable Reset", "Unknown SOP",
    // 8-9
    "N", "Y",
    // 10-11
    "From a DFP or UFP", "From a Cable Plug",
    // 12-15 specification revision
    "1.0", "2.0", "3.0", "Reserved",
    // 16-47 control messages
    "Reserved", "GoodCRC", "GotoMin", "Accept", "Reject", "Ping", "PS_RDY", "Get_Source_Cap", "Get_Sink_Cap",
    "DR_Swap", "PR_Swap", "VCONN_Swap", "Wait", "Soft_Reset", "Data_Reset", "Data_Reset_Complete", "Not_Supported",
    "Get_Source_Cap_Extended", "Get_Status", "FR_Swap", "Get_PPS_Status", "Get_Country_Codes",
    "Get_Sink_Cap_Extended", "Get_Source_Info", "Get_Revision", "Reserved", "Reserved", "Reserved", "Reserved",
    "Reserved", "Reserved", "Reserved",
    // 48-79 data messages
    "Reserved", "Source_Capabilities", "Request", "BIST", "Sink_Capabilities", "Battery_Status", "Alert",
    "Get_Country_Info", "Enter_USB", "EPR_Request", "EPR_Mode", "Source_Info", "Revision", "Reserved", "Reserved",
    "Vendor_Defined(VDM)", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
    // 80-111 extended messages
    "Reserved", "Source_Capabilities_Extended", "Status", "Get_Battery_Cap", "Get_Battery_Status",
    "Battery_Capabilities", "Get_Manufacturer_Info", "Manufacturer_Info", "Security_Request", "Security_Response",
    "Firmware_Update_Request", "Firmware_Update_Response", "PPS_Status", "Country_Info", "Country_Codes",
    "Sink_Capabilities_Extended", "Extended_Control", "EPR_Source_Capabilities", "EPR_Sink_Capabilities",
    "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved", "Reserved",
    "Reserved", "Reserved", "Vendor_Defined_Extended", "Reserved",
};

} // namespace

const char *UsbPdStatusText(qint64 n)
{
    // The test runs on the full 64-bit number before it becomes an index, so a huge n cannot wrap
    // into the table. The fallback is an empty string, not null.
    return (n >= 0 && n < UsbPdStatusTextCount) ? kStatusTexts[n] : "";
}

// The closing null ends the loops that walk this list, here and in the filter widget. Kind 7,
// "Unknown SOP", has no entry.
const char *const UsbPdFilterSopNames[8] = {"SOP",         "SOP'",       "SOP''",       "SOP'_Debug",
                                            "SOP''_Debug", "Hard Reset", "Cable Reset", nullptr};

// The comparison is exact and case-sensitive: "SOP'" gives 1, "sop'" gives -1.
int UsbPdSopKindOfName(const QString &name)
{
    for (int i = 0; UsbPdFilterSopNames[i]; ++i)
        if (name == QLatin1String(UsbPdFilterSopNames[i]))
            return i;
    return -1;
}

// The second number is the message index, e.g. Sink_Capabilities = 48 + 4 = 0x34. The filter
// widget also uses an entry's position as its slot in the filter data, so reordering entries
// changes what stored slots refer to.
const UsbPdMessageItem UsbPdWidgetMessages[UsbPdWidgetMessageCount] = {
    {"Reserved", -1},
    {"GoodCRC", 0x11},
    {"GotoMin", 0x12},
    {"Accept", 0x13},
    {"Reject", 0x14},
    {"Ping", 0x15},
    {"PS_RDY", 0x16},
    {"Get_Source_Cap", 0x17},
    {"Get_Sink_Cap", 0x18},
    {"DR_Swap", 0x19},
    {"PR_Swap", 0x1A},
    {"VCONN_Swap", 0x1B},
    {"Wait", 0x1C},
    {"Soft_Reset", 0x1D},
    {"Not_Supported", 0x20},
    {"Get_Source_Cap_Extended", 0x21},
    {"Get_Status", 0x22},
    {"FR_Swap", 0x23},
    {"Source_Capabilities", 0x31},
    {"Request", 0x32},
    {"BIST", 0x33},
    {"Sink_Capabilities", 0x34},
    {"Battery_Status", 0x35},
    {"Alert", 0x36},
    {"Vendor_Defined", 0x3F},
    {"Source_Capabilities_Extended", 0x51},
    {"Status", 0x52},
    {"Get_Battery_Cap", 0x53},
    {"Get_Battery_Status", 0x54},
    {"Battery_Capabilities", 0x55},
    {"Get_Manufacturer_Info", 0x56},
    {"Manufacturer_Info", 0x57},
    {"Security_Request", 0x58},
    {"Security_Response", 0x59},
    {"Firmware_Update_Request", 0x5A},
    {"Firmware_Update_Response", 0x5B},
};

const char *UsbPdErrorText(int code)
{
    static const char *const texts[5] = {"", "SOP", "EOP", "CRC-32", "Chunked Bit"};
    return (code >= 0 && code < 5) ? texts[code] : "";
}

// Inverse of UsbPdNibbleSymbol: 0x09 gives 1 and 0x1E gives 0. A symbol outside the code also
// gives 0, so the result alone does not tell it from a real zero nibble.
int UsbPd4b5bNibble(int symbol)
{
    static const signed char table[32] = {
        -1, -1, -1, -1, -1, -1, -1, -1, -1, 1,  4,  5,  -1, -1, 6,  7,
        -1, -1, 8,  9,  2,  3,  10, 11, -1, -1, 12, 13, 14, 15, 0,  -1,
    };
    if (symbol < 0 || symbol > 31)
        return 0;
    return table[symbol] < 0 ? 0 : table[symbol];
}

int UsbPdNibbleSymbol(int nibble)
{
    static const quint8 symbols[16] = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                                       0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};
    // The mask drops higher bits, so 0x1A is treated as 0xA and gives 0x16.
    return symbols[nibble & 15];
}

const int UsbPdOrderedSets[7][4] = {
    {KSync1, KSync1, KSync1, KSync2}, {KSync1, KSync1, KSync3, KSync3}, {KSync1, KSync3, KSync1, KSync3},
    {KSync1, KRst2, KRst2, KSync3},   {KSync1, KRst2, KSync3, KSync2},  {KRst1, KRst1, KRst1, KRst2},
    {KRst1, KSync1, KRst1, KSync3},
};

// No two sets agree in more than two places, so an intact set finds only its own kind. With one
// damaged symbol two sets can both reach three, and then the lower kind wins: KSync1, KSync1,
// KSync1, KSync3 fits kinds 0 and 1 and returns 0.
int UsbPdMatchOrderedSet(const int symbols[4])
{
    for (int k = 0; k < 7; ++k) {
        int same = 0;
        for (int i = 0; i < 4; ++i)
            same += UsbPdOrderedSets[k][i] == symbols[i];
        if (same >= 3)
            return k;
    }
    return 7;
}

int UsbPdRowClass(int index)
{
    if (index < 0 || index >= UsbPdStatusTextCount)
        return 0;
    // The bases are tested from the highest down, as an extended index also passes the two lower
    // tests. Index 52 skips this block, becomes 52 - 48 = 4 in the next and returns 3.
    if (index >= UsbPdExtendedBase) {
        switch (index - UsbPdExtendedBase) {
        case 1: case 2: case 5: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        case 16: case 17: case 18: case 30:
            return 4;
        case 3: case 4: case 6:
            return 13;
        default:
            return 6;
        }
    }
    if (index >= UsbPdDataBase) {
        switch (index - UsbPdDataBase) {
        case 1: case 2: case 3: case 4: case 5: case 6: case 8: case 9: case 10: case 11: case 12:
            return 3;
        case 7: case 15:
            return 9;
        default:
            return 6;
        }
    }
    if (index >= UsbPdControlBase) {
        switch (index - UsbPdControlBase) {
        case 4:
            return 1;
        case 1: case 2: case 3: case 5: case 6: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
        case 19:
            return 2;
        case 7: case 8: case 17: case 18: case 20: case 21: case 22: case 23: case 24:
            return 8;
        default:
            return 6;   // Reserved and Not_Supported
        }
    }
    // Indexes 0 to 15 are status texts but not messages, and get the same class as an index
    // outside the table.
    return 0;
}

int UsbPdRdoKind(int pdoType)
{
    switch (pdoType) {
    case 1:
        return 5;
    case 3:
        return 6;
    default:
        return 4;   // fixed, variable, or a position not known
    }
}

} // namespace pa::modules::usbpd
