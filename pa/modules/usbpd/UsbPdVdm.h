#pragma once
// The user's vendor-defined message layouts ("USBPD_VDM.txt" in the data
// folder): the parser of the file, its bounded definition structure and the
// matching of VDM headers and VDOs against it. The file is outside input:
// blocks, rows and texts beyond the structure's bounds are left out, each
// with a note.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace pa::modules::usbpd {

extern const char *const UsbPdVdmFileName;   // "USBPD_VDM.txt"
// The built-in default file (carriage return and line feed line ends).
QByteArray UsbPdDefaultVdmText();

constexpr int UsbPdVdmMaxBlocks = 32;
constexpr int UsbPdVdmMaxRows = 128;
constexpr int UsbPdVdmRangeChars = 15;
constexpr int UsbPdVdmNameChars = 63;
constexpr int UsbPdVdmVdoTextChars = 127;

struct UsbPdVdmRow {
    quint32 mask = 0;
    int width = 0;
    int high = 0;
    int low = 0;
    quint8 kind = 0;      // 1 header field, 0 VDO field
    int vdo = 0;          // the VDO number (0 for header fields)
    qint64 value = -1;    // -1: any value
    char range[UsbPdVdmRangeChars + 1] = {};
    char name[UsbPdVdmNameChars + 1] = {};
};

struct UsbPdVdmEntry {
    int number = 0;
    int lastRow = 0;
    UsbPdVdmRow rows[UsbPdVdmMaxRows];
};

struct UsbPdVdmDefinitions {
    UsbPdVdmEntry entries[UsbPdVdmMaxBlocks];
    double version = 0;
    int currentMarker = 0;
    int completed = 0;     // completed VDM blocks (the index of the entry being filled)
    int row = 0;           // the row index within the entry
    bool inHeader = false, inVdo = false, headerState = false, vdoState = false;
    bool vdmOpen = false, headerOpen = false, vdoOpen = false;
    int vdoNumber = 0;
    // What was left out or cut (at most a few dozen notes).
    QStringList notes;
};

// Parses the text of a definition file into `defs` (cleared first).
void UsbPdParseVdmText(UsbPdVdmDefinitions &defs, const QByteArray &text);
// Reads and parses a file; false when it cannot be read.
bool UsbPdParseVdmFile(UsbPdVdmDefinitions &defs, const QString &path);
// The definitions of the data folder's file, null when it cannot be read.
std::unique_ptr<UsbPdVdmDefinitions> UsbPdLoadVdmDefinitions();

// Names of a structured VDM header: true when any header row matched.
bool UsbPdVdmMatchHeader(const UsbPdVdmDefinitions &defs, quint32 header, QString &svidName, QString &commandName);
// The names of the fields of VDO `vdo` of `command` whose values match, one
// a line (at most UsbPdVdmVdoTextChars characters); true when any was written.
bool UsbPdVdmMatchVdo(const UsbPdVdmDefinitions &defs, int command, int vdo, quint32 value, QString &out);

} // namespace pa::modules::usbpd
