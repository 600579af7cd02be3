#pragma once
// The compact form of an SMBus row (module-internal): the field word and the
// bytes after it; the cells are made from them when they are read.
//
//   bits 0..1    Status: 0 a further Information token of the row before, 1 Start, 2 Repeat Start
//   bit 2        the transaction's command is known (bits 14..21) though the Command cell is empty
//   bit 3        read segment
//   bits 4..11   the Address cell's value (the 7-bit address, or the address byte in 8-bit mode)
//   bit 13       the address byte was not acknowledged
//   bits 14..21  the command byte
//   bits 22..23  the Command cell: 0 empty, 1 "%02X", 2 the Smart Battery name, 3 the SPD field name
//   bit 24       the Byte Count cell is set, bits 25..32 its value
//   bits 33..40  the PEC byte, bit 41 the PEC cell is set, bit 42 the PEC byte was not acknowledged
//   bits 43..46  the Error cell's condition code (0 empty)
//   bits 47..48  Information: 0 empty, 1 the address class, 2 "Clock Stretching", 3 the device value
//   bits 49..52  the address class
//   battery value (bit 63 clear): bits 53..58 the command it is formatted with,
//                bits 59..62 0 the whole text, k its token k - 1
//   SPD value (bit 63 set): bits 53..60 the offset; five state bytes follow the bytes
// The bytes: the Data bytes, their acknowledge bits (eight a byte), then for
// an SPD value the state it is formatted in (previous value, bank, upper
// nibbles, timebase dividend and divisor).

#include "pa/modules/smbus/SMBusModule.h"

namespace pa::modules::smbus {

namespace SMBusFields {
constexpr quint64 StatusMask = 3;
constexpr quint64 InheritedCommand = 1ull << 2;
constexpr quint64 Read = 1ull << 3;
constexpr int AddressShift = 4;
constexpr quint64 Nack = 1ull << 13;
constexpr int CommandShift = 14;
constexpr int CommandKindShift = 22;
constexpr quint64 HasByteCount = 1ull << 24;
constexpr int ByteCountShift = 25;
constexpr int PecShift = 33;
constexpr quint64 HasPec = 1ull << 41;
constexpr quint64 PecNack = 1ull << 42;
constexpr int ErrorShift = 43;
constexpr int InfoKindShift = 47;
constexpr int ClassShift = 49;
constexpr int ValueShift = 53;
constexpr int TokenShift = 59;
constexpr quint64 SpdValue = 1ull << 63;
constexpr int SpdStateBytes = 5;

enum CommandKind { CommandNone = 0, CommandHex = 1, CommandSbs = 2, CommandSpd = 3 };
enum InfoKind { InfoNone = 0, InfoClass = 1, InfoStretching = 2, InfoValue = 3 };
} // namespace SMBusFields

// The SPD state a value is formatted in, as a row keeps it.
struct SMBusSpdSnapshot {
    quint8 previous = 0, bank = 0, upper = 0;
    quint8 dividend = 0, divisor = 0;   // the medium timebase: dividend / divisor, 0 when the divisor is
};

// The layout of the compact rows: the word (with SpdValue for an SPD value),
// the data bytes with their acknowledge bits and, for an SPD value, its state
// (SpdStateBytes: previous, bank, upper, dividend, divisor).
const PACompactLayout *SMBusCompactLayout();
// Makes the row compact: the word, the data bytes with their acknowledge
// bits and, for an SPD value, its state.
void SMBusSetCompactRow(PAReportRecord &row, quint64 fields, const quint8 *bytes, const quint8 *acks, int n,
                        const SMBusSpdSnapshot *spd);
// The number of Information tokens of a battery value (0 when it has no text).
int SMBusBatteryTokens(int command, const quint8 *bytes, int n);

} // namespace pa::modules::smbus
