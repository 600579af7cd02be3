#pragma once
// The fixed texts of the USB 1.1 module: the PID column's status texts, the
// PID table (PID byte, name, the packet kind that formats its row), the
// firmware's error texts, the standard request, descriptor-type and class
// names of the detail view.

#include <QtGlobal>

namespace pa::modules::usb11 {

// The PID column's texts by PID index (0 .. 11).
constexpr int Usb11StatusTextCount = 12;
inline constexpr const char *Usb11StatusText[Usb11StatusTextCount] = {
    "SOF(Token)",       "IN(Token)",        "OUT(Token)",       "SETUP(Token)",
    "DATA0(Data)",      "DATA1(Data)",      "ACK(Handshake)",   "NACK(Handshake)",
    "STALL(Handshake)", "PRE(Special)",     "Invalid PID!!",    "EOP",
};
// The index the row shows for a PID byte not in the table.
constexpr int Usb11InvalidPidIndex = 10;

enum class Usb11PacketKind : quint8 { Token, Data, Handshake, Special };

struct Usb11PidEntry {
    quint8 pid;              // 0 ends the table
    const char *name;
    Usb11PacketKind kind;
};
// Ten entries in PID index order and the zero entry that ends the table.
constexpr int Usb11PidCount = 10;
extern const Usb11PidEntry Usb11PidTable[Usb11PidCount + 1];
// The PID index of a PID byte, -1 when the table has none.
int Usb11PidIndex(quint8 pid);

enum : quint8 {
    Usb11PidSof = 0xA5,
    Usb11PidIn = 0x69,
    Usb11PidOut = 0xE1,
    Usb11PidSetup = 0x2D,
    Usb11PidData0 = 0xC3,
    Usb11PidData1 = 0x4B,
    Usb11PidAck = 0xD2,
    Usb11PidNack = 0x5A,
    Usb11PidStall = 0x1E,
    Usb11PidPre = 0x3C,
};

// The firmware's error texts by error code 0 .. 5 ("" for 0); codes 6 and 7 have none.
constexpr int Usb11ErrorTextCount = 6;
extern const char *const Usb11ErrorText[Usb11ErrorTextCount];

// bRequest 0 .. 12 of the standard requests; an empty name above.
const char *Usb11RequestName(int request);
// The descriptor type of a GET_/SET_DESCRIPTOR wValue high byte, null when unnamed.
const char *Usb11DescriptorTypeName(int type);
// The interface class name ("---" for 0 and unlisted codes).
const char *Usb11ClassName(int code);

} // namespace pa::modules::usb11
