#pragma once
// The compact form of a HID over I2C row (module-internal): the field word
// and the bytes after it. The cells are made from them when they are read.
//
//   bits 0..4    the row kind (HidRowKind)
//   bits 5..6    the Status cell: 0 none, 1 Start, 2 Repeat Start
//   bit 7        the Address cell is set
//   bits 8..17   the address (10 bits)
//   bit 18       the address byte was not acknowledged
//   bits 19..20  the RW cell: 0 none, else HidRead / HidWrite
//   bit 21       the row belongs to a read part of its transaction
//   bits 22..25  sub: the descriptor field, the report a length or data row belongs to
//   bits 26..31  report items: the item table entry
//   bits 32..63  the field's value
// Report items keep their bytes (prefix and data); data rows their data.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"

namespace pa::modules::hid_i2c {

namespace HidFields {
constexpr int KindMask = 0x1F;
constexpr int StatusShift = 5;
constexpr quint64 HasAddress = 1u << 7;
constexpr int AddressShift = 8;
constexpr quint64 Nack = 1u << 18;
constexpr int RwShift = 19;
constexpr quint64 SegmentRead = 1u << 21;
constexpr int SubShift = 22;
constexpr int EntryShift = 26;
constexpr int ValueShift = 32;
// Flags of a report item's sub field.
constexpr int ItemUndecodable = 1;
constexpr int ItemNameless = 2;
} // namespace HidFields

// Makes the row compact.
void HidSetCompactRow(PAReportRecord &row, quint64 fields, const quint8 *bytes, int n);
// The layout of those rows (the word, then the n bytes).
const PACompactLayout *HidCompactLayout();

} // namespace pa::modules::hid_i2c
