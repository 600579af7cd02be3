// The fixed texts of the PROFIBUS module: error texts, FDL function codes,
// DP service access points and the data-unit fields of the DP services.

#include "pa/modules/profibus/ProfibusModule.h"

#include <iterator>

namespace pa::modules::profibus {

// Indexed by ProfiBusCondition, so the strings must keep that enum's order: kind k has its text at
// 2 * k and the "Not" text right after it. SD3 is kind 2, which puts "Not SD3 Packet" at 5, the
// value of CondNotSD3.
const char *const ProfiBusConditionTexts[ProfiBusConditionCount] = {
    "SD1 Packet", "Not SD1 Packet", "SD2 Packet", "Not SD2 Packet", "SD3 Packet",
    "Not SD3 Packet", "SD4 Packet", "Not SD4 Packet", "SC Packet", "Not SC Packet"};

// The highest rate equals the upper limit in cProfiBusParam::Validate; a larger rate added here
// would be set back to 9600 there.
const ProfiBusBaudRate ProfiBusBaudRates[12] = {
    {"9600", 9600},       {"19200", 19200},     {"45450", 45450},     {"93750", 93750},
    {"187500", 187500},   {"500000", 500000},   {"1500000", 1500000}, {"3000000", 3000000},
    {"6000000", 6000000}, {"9000000", 9000000}, {"12000000", 12000000}, {"0", 0}};

const char *const ProfiBusShortText = "Short telegram";

namespace {

// The position is the error code itself; a new text also needs the bound in ProfiBusErrorText
// raised.
const char *const kErrorTexts[7] = {"", "Parity", "FCS", "SD", "ED", "LE", "SA"};

struct CodeName {
    int code;
    const char *name;
};

// Keyed by the low four bits of FC. The table also decides what ProfiBusFcRole takes for a
// request, so adding or removing a row changes more than a text.
const CodeName kRequestNames[] = {
    {4, "SDN low (Send Data with No acknowledge)"},
    {6, "SDN high (Send Data with No acknowledge)"},
    {7, "Reserved/Request Diagnostic Data"},
    {9, "Request FDL Status With Reply"},
    {12, "SRD low (Send and Request Data with acknowledge)"},
    {13, "SRD high (Send and Request Data with acknowledge)"},
    {14, "Request ID With Reply"},
    {15, "Request LSAP Status With Reply"},
};

const CodeName kResponseNames[] = {
    {0, "ACK Positive"},
    {1, "ACK Negative (FDL/FMA1/2 user error UE, interface error)"},
    {2, "ACK Negative (No resource/memory space for Send Data (RR)"},
    {3, "ACK Negative (No service activated (RS), SAP not activated)"},
    {8, "Response FDL/FMA1/2 Data low and Send Data OK)"},
    {9, "ACK Negative (No response FDL/FMA1/2 Data & Send Data OK)"},
    {10, "Response FDL Data High and Send Data OK"},
    {12, "Response FDL Data Low, No resource for Send Data"},
    {13, "Response FDL Data High Resource For Send Data"},
};

const CodeName kSapNames[] = {
    {0, "Write_Read_Data"}, {54, "M-M Communication"}, {55, "Set_Slave_Add"}, {56, "Rd_Inp"},
    {57, "Rd_Outp"},        {58, "Global_Control"},    {59, "Get_Cfg"},       {60, "Slave_Diagnosis"},
    {61, "Set_Prm"},        {62, "Chk_Cfg"},
};

// length limits which data-unit bytes get a name, count is the size of names. count may be the
// smaller one but must be at least 1, since the lookup reads names[count - 1].
struct SapPair {
    int dsap, ssap, length;
    const char *const *names;
    int count;
};

// In this and the following name lists the position is the byte's offset in the data unit, so an
// entry can't be moved or left out.
const char *const kSetSlaveAdd[] = {"New_Slave_Add", "Ident_Number for security check, High Byte",
                                    "Ident_Number for security check, Low Byte",
                                    "LOCK - Enable/Disable Further Address Changes"};
const char *const kSetPrm[] = {"Station_status",          "WD_Fact_1",      "WD_Fact_2",
                               "Min tSDR",                "Ident_Number, High Byte", "Ident_Number, Low Byte",
                               "Group_Ident",             "User_Prm_Data"};
const char *const kChkCfg[] = {"Configuration Telegram DU Byte"};
const char *const kDiagnosis[] = {"Station_status_1",       "Station_status_2",      "Station_status_3",
                                  "Para Master Address",    "Ident_Number High Byte", "Ident_Number Low Byte",
                                  "Ext_Diag_Data"};
const char *const kGlobalControl[] = {"Control_Command To Be Executed", "Group_Select or Group_Ident Number"};

// The order within a pair matters: 62 with 60 finds the diagnosis names, 60 with 62 finds nothing.
const SapPair kPairs[] = {
    {55, 62, 4, kSetSlaveAdd, int(std::size(kSetSlaveAdd))},
    {61, 62, 245, kSetPrm, int(std::size(kSetPrm))},
    {62, 62, 245, kChkCfg, int(std::size(kChkCfg))},
    {62, 60, 245, kDiagnosis, int(std::size(kDiagnosis))},
    {62, 58, 2, kGlobalControl, int(std::size(kGlobalControl))},
};

// Returns null for a code that isn't listed, because 0 is itself a valid code.
template <size_t N> const char *find(const CodeName (&table)[N], int code)
{
    for (const CodeName &c : table)
        if (c.code == code)
            return c.name;
    return nullptr;
}

} // namespace

ProfiBusKind ProfiBusKindOf(int c)
{
    // The whole int is compared, so a value above 0xFF is KindOther.
    switch (c) {
    case 0x10: return KindSD1;
    case 0x68: return KindSD2;
    case 0xA2: return KindSD3;
    case 0xDC: return KindSD4;
    case 0xE5: return KindSC;
    default: return KindOther;
    }
}

QString ProfiBusErrorText(int code)
{
    // The event's error field is three bits wide, so 7 can arrive; the check keeps it from reading
    // past the table.
    return code >= 0 && code < 7 ? QString::fromLatin1(kErrorTexts[code]) : QString();
}

QString ProfiBusFunctionName(int fc)
{
    // Bit 6 picks the table and the other high bits are ignored: 0x49 and 0x09 share code 9 but
    // get a request and a response name, while 0x7D reads as code 13, "SRD high".
    const char *name = (fc & 0x40) ? find(kRequestNames, fc & 0x0F) : find(kResponseNames, fc & 0x0F);
    return name ? QString::fromLatin1(name) : QString();
}

int ProfiBusFcRole(int fc)
{
    // A code its table lacks has no role: 0x45 has bit 6 set, but 5 isn't a request code, so the
    // result is 0.
    if ((fc & 0x40) && find(kRequestNames, fc & 0x0F))
        return 1;
    if (!(fc & 0x40) && find(kResponseNames, fc & 0x0F))
        return 2;
    return 0;
}

QString ProfiBusSapName(int sap)
{
    // The number is matched unmasked; any extra high bit leaves it without a name.
    const char *name = find(kSapNames, sap);
    return name ? QString::fromLatin1(name) : QString();
}

QString ProfiBusDataUnitName(int dsap, int ssap, int index)
{
    for (const SapPair &p : kPairs) {
        if (p.dsap != dsap || p.ssap != ssap)
            continue;
        // For the pair 61 and 62, byte 3 is "Min tSDR", bytes 7 to 244 are all "User_Prm_Data",
        // and byte 245 has no name.
        if (index < 0 || index >= p.length)
            return QString();
        return QString::fromLatin1(p.names[qMin(index, p.count - 1)]);
    }
    return QString();
}

} // namespace pa::modules::profibus
