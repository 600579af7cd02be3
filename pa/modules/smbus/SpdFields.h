#pragma once
// The serial-presence-detect fields of DDR3 memory modules (SPD EEPROMs at
// 7-bit addresses 50h..5Fh) as the SMBus table shows them: the name of a byte
// offset and the text of the value read or written there.
//
// A few fields read values seen earlier in the capture (the medium timebase,
// the upper nibbles of tRAS/tRC/tFAW, the manufacturer's bank): those live in
// an SpdDecodeState, which the decoder keeps for the whole capture. Value
// bytes come as 32-bit values, one byte a slot; a formatter works on the last
// of the count bytes.

#include <QString>
#include <QtGlobal>

namespace pa::modules::smbus {

struct SpdDecodeState {
    qint32 previousValue = 0;   // the first value byte of the latest SPD value row
    qint32 manufacturerBank = 0;
    qint32 upperNibbles = 0;
    double mediumTimebase = 0;   // ns; 0 undefined
};

void ClearSpdDecodeState(SpdDecodeState &state);
void SetSpdPreviousValue(SpdDecodeState &state, qint32 value);
// The offset's name: a region's name, a field's name, else "Unknown".
bool GetSpdFieldName(int offset, QString *out);
// The value text of the field at `offset` (empty for a region or an offset
// without a field); the state changes as the field says. False without values,
// without a byte or with a negative index.
bool FormatSpdValue(SpdDecodeState &state, int offset, const qint32 *values, int count, int index, QString *out);
// FormatSpdValue for the value byte `a` without the text: the state changes
// as the field says; true when the field has a value text (every field
// with a value text has one that is not empty).
bool TakeSpdValue(SpdDecodeState &state, int offset, int a);
// The JEP106 name of a manufacturer code byte (with its parity bit) in bank
// 3..6; empty when the list names none there.
const char *Jep106Name(int bank, int code);

} // namespace pa::modules::smbus
