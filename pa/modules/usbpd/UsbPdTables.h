#pragma once
// The fixed texts and tables of the USB Power Delivery module: the 112
// status texts behind the mapped-text cells, the SOP names of the filter and
// its widget, the widget's message list, the event error texts, the 4b5b
// code, the ordered sets, the row classes and the object-kind choice of the
// capabilities and request objects. Read-only, any thread.

#include <QString>

namespace pa::modules::usbpd {

constexpr int UsbPdStatusTextCount = 112;
// Status text n; an empty text outside 0 .. 111.
const char *UsbPdStatusText(qint64 n);

// Message indexes: 16 + control type, 48 + data type, 80 + extended type.
constexpr int UsbPdControlBase = 16;
constexpr int UsbPdDataBase = 48;
constexpr int UsbPdExtendedBase = 80;

// The SOP names the row filter and the filter widget list (7, then null).
extern const char *const UsbPdFilterSopNames[8];
constexpr int UsbPdSopNameCount = 7;
// The SOP kind of a name, -1 when no name matches.
int UsbPdSopKindOfName(const QString &name);

// The filter widget's message list: name and message index (-1 for "Reserved").
struct UsbPdMessageItem {
    const char *name;
    int index;
};
constexpr int UsbPdWidgetMessageCount = 36;
extern const UsbPdMessageItem UsbPdWidgetMessages[UsbPdWidgetMessageCount];

// The error texts of the event error codes 0 .. 4 (empty outside).
const char *UsbPdErrorText(int code);

// The nibble of a 4b5b data symbol (0 for a symbol outside the code).
int UsbPd4b5bNibble(int symbol);
// The symbol of a nibble.
int UsbPdNibbleSymbol(int nibble);

// K-codes.
enum UsbPdKCode : int { KSync1 = 0x18, KSync2 = 0x11, KSync3 = 0x06, KRst1 = 0x07, KRst2 = 0x19, KEop = 0x0D };
// The four K-codes of SOP kind 0 .. 6.
extern const int UsbPdOrderedSets[7][4];
// The SOP kind of four received symbols: the first set with at least three
// of its K-codes in place, 7 ("Unknown SOP") when none.
int UsbPdMatchOrderedSet(const int symbols[4]);

// The row class of a message index (0 for an index outside the table).
int UsbPdRowClass(int messageIndex);

// The type of a power data object (bits 31-30): 0 fixed, 1 battery,
// 2 variable, 3 augmented.
inline int UsbPdPdoType(quint32 pdo) { return int(pdo >> 30); }
// The formatter kind of a request whose referenced object has `pdoType`
// (-1: the position is not known): 4 fixed/variable, 5 battery, 6 PPS/AVS.
int UsbPdRdoKind(int pdoType);

} // namespace pa::modules::usbpd
