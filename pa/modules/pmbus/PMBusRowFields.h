#pragma once
// The compact form of a PMBus row (module-internal): the field word, then the
// bytes after the address byte and their acknowledge bits (eight a byte).
//
//   bit 0        opened by a repeated START
//   bit 1        read
//   bits 2..9    the Address cell's value, bit 10 the address byte's NACK
//   bit 11       the address byte alone: every cell after RW is empty
//   bit 12       the extended command form (prefix FEh/FFh, the code after it)
//   bits 13..14  Data: 0 none, 1 raw bytes, 2 the command blob
//   bits 15..22  the command the blob carries
//   bits 23..25  VOUT_MODE mode 0..3, 7 unknown; bits 26..31 its exponent, 63 unknown
//   bits 32..33  where the Data bytes start in the stored bytes (the first data byte's index - 1)
//   bit 34       the last stored byte is the PEC byte (Data and ASCII leave it out)
//   bit 35       closed by a repeated START: the ASCII text leaves one more out
//   bit 36       the PEC cell shows the last byte
//   bits 37..40  the Error cell's condition code, bits 41..44 the Information cell's
//   bit 45       the Command cell names the first stored byte

#include "pa/modules/pmbus/PMBusModule.h"

namespace pa::modules::pmbus::PMBusFields {
constexpr quint64 RepeatStart = 1ull << 0;
constexpr quint64 Read = 1ull << 1;
constexpr int AddressShift = 2;
constexpr quint64 Nack = 1ull << 10;
constexpr quint64 AddressOnly = 1ull << 11;
constexpr quint64 Extended = 1ull << 12;
constexpr int DataKindShift = 13;
constexpr int CommandShift = 15;
constexpr int ModeShift = 23;
constexpr int ExponentShift = 26;
constexpr int DataStartShift = 32;
constexpr quint64 PecByte = 1ull << 34;
constexpr quint64 ClosedByRepeat = 1ull << 35;
constexpr quint64 HasPec = 1ull << 36;
constexpr int ErrorShift = 37;
constexpr int InfoShift = 41;
constexpr quint64 CommandShown = 1ull << 45;
enum DataKind { DataNone = 0, DataRaw = 1, DataBlob = 2 };
} // namespace pa::modules::pmbus::PMBusFields

namespace pa::modules::pmbus {
// The layout of the compact rows: the word, the m bytes after the address
// and their acknowledge bits (pa/modules/common/AckedBytes.h).
const PACompactLayout *PMBusCompactLayout();
} // namespace pa::modules::pmbus
