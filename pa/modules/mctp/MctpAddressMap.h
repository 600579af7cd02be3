#pragma once
// The files of the data folder that describe an MCTP bus: the address map
// "mctp_address.txt" (one line per 7-bit address with its role, written
// from the settings and read back into the decoder's address tables), the
// OEM field overlay "mctp_oem.txt" (created with its commented default text
// when missing, afterwards the user's) and "MCTP_StatAddr.bin" (32 bytes of
// the settings). The files are outside input: their parsers take any bytes.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

struct PAModuleCtx;

namespace pa::modules::mctp {

class cMCTPParam;
class cPAMCTP_FWData;

extern const char *const MctpAddressFileName;   // "mctp_address.txt"
extern const char *const MctpOemFileName;       // "mctp_oem.txt"
extern const char *const MctpStatAddrFileName;  // "MCTP_StatAddr.bin"

// The type word of an address range, null outside the ranges.
const char *MctpAddressTypeName(int address);
bool IsMctpAddressTypeName(const QString &word);

// The 128-line text of the settings' address map.
QByteArray BuildMctpAddressText(const cMCTPParam &param);
// Reads an address map's text: listed[a] for every MCTP type word and
// "StaticI2C", endpoints[a] for the MCTP type words; both cleared first.
void ParseMctpAddressText(const QByteArray &text, quint8 listed[256], quint8 endpoints[128]);
// The same from the data folder's file; a missing file leaves the tables empty.
void LoadMctpAddressFile(quint8 listed[256], quint8 endpoints[128]);
// Writes the file unless it holds the same text already. False when the
// file could not be written (the failure is in the system log). The text
// built goes to `held` (when given).
bool WriteMctpAddressFile(const cMCTPParam &param, QByteArray *held = nullptr);
// Writes the file, then the decoder's tables from the text it holds (the
// settings' text also when the file could not be written).
void ApplyMctpAddressClasses(PAModuleCtx *ctx);
// The configured transport class of each address.
void MctpConfiguredClasses(const cMCTPParam &param, quint8 classes[128]);

// The default text of the OEM overlay (57 lines, UTF-8).
QByteArray MctpDefaultOemText();
// Creates "mctp_oem.txt" with the default text when no file of that name exists.
void WriteDefaultMctpOemFile();

// One entry of the OEM overlay.
struct MctpOemEntry {
    QString type;       // upper case ("VPCI", "VIANA" ...)
    QString selector;   // "0x8086" or "*"
    QString name;
    qint64 startByte = 0, bit = 0, width = 0;
    bool bigEndian = false;
};
// Reads one line; false for comments, empty and malformed lines.
bool ParseMctpOemLine(const QString &line, MctpOemEntry &out);
// The accepted entries of an overlay text, in file order.
QVector<MctpOemEntry> ParseMctpOemText(const QByteArray &text);
// The text the OEM field editor saves: its three comment lines, then one
// line per entry whose name is not blank ("TYPE:SEL,name,byte,bit,width,LE"),
// commas in a name written as "_", an empty selector as "*".
QByteArray BuildMctpOemText(const QVector<MctpOemEntry> &entries);

// Writes the 32 bytes of the settings from offset 168 to "MCTP_StatAddr.bin";
// false (logged) when the file could not be written.
bool WriteMctpStatAddrFile(const cMCTPParam &param);

} // namespace pa::modules::mctp
