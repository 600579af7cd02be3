#pragma once
// The texts of USB PD data objects (power, request, BIST, battery status,
// alert, country code, Enter_USB, EPR mode, source information, revision),
// of vendor-defined message objects and of the data blocks of extended
// messages. Each formatter appends its lines to the output.

#include <QList>
#include <QString>

namespace pa::modules::usbpd {

struct UsbPdVdmDefinitions;

// What the formatters keep between calls and what a call needs beside the object.
struct UsbPdFormatState {
    int savedProductType = 0;
    int dfpCheck = 0;
    int avsFlag = 0;
    // The decoder's position table for EPR capability lists (types of the
    // positions, the position counter and whether the last list was complete).
    int posTypes[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int posCount = 0;
    bool listComplete = true;
};

struct UsbPdObjectCall {
    int kind = -1;
    quint32 object = 0;
    int flags = 0;            // bit 0 revision 3.0; Discover Identity: bit 2 cable plug, bits 4-6 product type
    int messageIndex = 0;     // 49 selects the Source forms of power objects
    int vdo = 0;              // the VDO number
    int svid = 0;
    int command = 0;
    const UsbPdVdmDefinitions *defs = nullptr;   // the custom definitions (option on and loaded)
    QList<quint16> svids;     // the SVIDs of the capture (custom VDOs are named only for these)
};

// Appends the text of one object.
void UsbPdFormatObject(QString &out, const UsbPdObjectCall &call, UsbPdFormatState &state);

// Appends the text of an extended message's data block (`index` 80 + type);
// `flags` is the blob's flags byte (bit 1 chunked, bit 2 request chunk,
// bits 3-4 the EPR chunk counter, bits 5-7 the object count).
void UsbPdFormatExtended(QString &out, int index, const quint8 *data, int length, int flags, UsbPdFormatState &state);

} // namespace pa::modules::usbpd
