/*
 * Supplies the PID table and the text lookups that the USB 1.1 rows and detail view draw on. The
 * data is constant and the functions keep no state, so a returned name points at a string literal:
 * it stays valid for the whole run and must not be freed. A miss is reported differently by each
 * lookup: -1, an empty string, null or "---", so callers have to test for the right one.
 */
#include "pa/modules/usb11/Usb11Tables.h"

namespace pa::modules::usb11 {

// The position of an entry is its PID index, so the order has to match Usb11StatusText and the
// filter panel's boxes. A new PID goes before the zero entry.
const Usb11PidEntry Usb11PidTable[Usb11PidCount + 1] = {
    {Usb11PidSof, "SOF(Token)", Usb11PacketKind::Token},
    {Usb11PidIn, "IN(Token)", Usb11PacketKind::Token},
    {Usb11PidOut, "OUT(Token)", Usb11PacketKind::Token},
    {Usb11PidSetup, "SETUP(Token)", Usb11PacketKind::Token},
    {Usb11PidData0, "DATA0(Data)", Usb11PacketKind::Data},
    {Usb11PidData1, "DATA1(Data)", Usb11PacketKind::Data},
    {Usb11PidAck, "ACK(Handshake)", Usb11PacketKind::Handshake},
    {Usb11PidNack, "NACK(Handshake)", Usb11PacketKind::Handshake},
    {Usb11PidStall, "STALL(Handshake)", Usb11PacketKind::Handshake},
    {Usb11PidPre, "PRE(Special)", Usb11PacketKind::Special},
    {0, nullptr, Usb11PacketKind::Token},
};

// Scans up to the zero entry, so a PID byte of 0 gives -1 without being compared. 0xC3 gives 4,
// the index of DATA0.
int Usb11PidIndex(quint8 pid)
{
    for (int i = 0; Usb11PidTable[i].pid != 0; ++i)
        if (Usb11PidTable[i].pid == pid)
            return i;
    return -1;
}

const char *const Usb11ErrorText[Usb11ErrorTextCount] = {"", "PID", "CRC-5", "CRC-16", "EOP", "Bit Stuffing"};

const char *Usb11RequestName(int request)
{
    static const char *const names[13] = {
        "GET_STATUS",        "CLEAR_FEATURE",  "Reserved for future use", "SET_FEATURE",   "Reserved for future use",
        "SET_ADDRESS",       "GET_DESCRIPTOR", "SET_DESCRIPTOR",          "GET_CONFIGURATION",
        "SET_CONFIGURATION", "GET_INTERFACE",  "SET_INTERFACE",           "SYNCH_FRAME",
    };
    return request >= 0 && request < 13 ? names[request] : "";
}

const char *Usb11DescriptorTypeName(int type)
{
    static const char *const standard[9] = {
        "Device",           "Configuration",             "String",          "Interface",       "Endpoint",
        "Device Qualifier", "Other Speed Configuration", "Interface Power", "On-The-Go (OTG)",
    };
    static const char *const hid[3] = {"HID (Human interface device)", "Report", "Physical"};
    if (type >= 1 && type <= 9)
        return standard[type - 1];
    // The second range starts at 0x21, so 0x22 reads hid[1], "Report". Values between the two
    // ranges fall through to null.
    if (type >= 0x21 && type <= 0x23)
        return hid[type - 0x21];
    return nullptr;
}

const char *Usb11ClassName(int code)
{
    static const struct {
        int code;
        const char *name;
    } names[] = {
        {0x01, "Audio"},
        {0x02, "Communications and CDC Control"},
        {0x03, "HID (Human Interface Device)"},
        {0x05, "Physical"},
        {0x06, "Image"},
        {0x07, "Printer"},
        {0x08, "Mass Storage"},
        {0x0A, "CDC-Data"},
        {0x0B, "Smart Card"},
        {0x0D, "Content Security"},
        {0x0E, "Video"},
        {0x0F, "Personal Healthcare"},
        {0x10, "Audio/Video Devices"},
        {0x12, "USB Type-C Bridge Class"},
        {0xDC, "Diagnostic Device"},
        {0xE0, "Wireless Controller"},
        {0xEF, "Miscellaneous"},
        {0xFE, "Application Specific"},
        {0xFF, "Vendor Specific"},
    };
    // The codes have gaps, so the list is searched by value instead of being indexed.
    for (const auto &n : names)
        if (n.code == code)
            return n.name;
    return "---";
}

} // namespace pa::modules::usb11
