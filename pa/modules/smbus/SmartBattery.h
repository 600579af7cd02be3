#pragma once
// The Smart Battery commands (7-bit address 0Bh) as the SMBus table shows
// them: the command names 00h..3Fh and the formatting of their values (a
// quantity with its unit, flag names, a date, a version, a string).
//
// Value bytes come as 32-bit values, one byte a slot, with a count and a start
// index; a word is slot[index] | slot[index + 1] << 8 (low byte first, as on
// the bus). The functions keep no state and are safe from any thread.

#include <QString>
#include <QtGlobal>

namespace pa::modules::smbus {

constexpr int SbsCommandCount = 64;
constexpr int SbsBatteryMode = 0x03;
constexpr int SbsBatteryStatus = 0x16;
constexpr int SbsStringLimit = 511;   // characters of a string value

// The command's name ("reserved" for an undefined code); "Unknown" and false above 3Fh.
bool GetSbsCommandName(int code, QString *out);
// The value text of a command; false (and an empty text) when it cannot be
// made: a code above 3Fh, no values, no byte, a negative index, or too few
// bytes for the command's formatter. An undefined code gives "---".
bool FormatSbsValue(int code, const qint32 *values, int count, int index, QString *out);

} // namespace pa::modules::smbus

namespace pa::modules::smbus {
// Whether FormatSbsValue gives a text that is not empty, without making it.
bool SbsValueHasText(int code, int count);
// The words (split at spaces) of the value text of n bytes, for the flag
// commands without making the text.
int SbsValueTokens(int code, const quint8 *bytes, int n);
} // namespace pa::modules::smbus
