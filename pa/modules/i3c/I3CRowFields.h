#pragma once
// The compact form of an I3C row (module-internal): the field word, then
// the raw-data cell's bytes (tag, counts, the raw block) and a trailer.
//
//   bits 0..4    the Type cell's kind, bit 5 the row has a Type cell
//   bit 6        the row has a CCC cell, bits 7..14 its code
//   bits 15..16  S/Sr: 0 none, 1 START, 2 repeated START
//   bit 17       the row has an address, bits 18..25 the address byte
//   bit 26       the RW cell is shown
//   bit 27       the ACK cell is shown, bit 28 its T bit
//   bit 29       the frame ended with STOP
//   bits 30..32  Information: 0 none, 1 the CCC description, 2 the ENTDAA
//                round, 3 the HDR restart row, 4 the HDR exit row
//   bit 33       the data length differs from the CCC's, bits 34..41 the data bytes counted
//   bits 42..46  distinct error codes in the trailer
//   bit 47       the CRC pair is in the trailer
//   bit 48       the frame was cut at the accumulator's bound
//   bits 49..56  header bytes (address and CCC) of the frame
//   bit 57       the Data cell shows the ENTDAA record
//   bit 58       the bytes start with a raw-data cell
//   bit 59       the parity word list is in the trailer
//   bit 60       the raw-data cell is kept in its short form (below)
//   bit 61       the bytes are the row-byte pool's copy (the row holds its address)
//   bit 62       the short form is the plain one (below)
//
// Trailer, after the raw-data cell: the distinct error codes in the order
// found; the received and computed CRC-5; the parity word count and the
// word numbers; the ENTDAA round (u32, little-endian).
//
// The short form of an SDR frame's raw-data cell (no preamble or parity
// bits, a T bit for every value, the data values in at most two symbols):
// the value count (bit 7: a second data symbol), the frame kind in the low
// and the repeated-START count in the high nibble, the CCC byte, the first
// value's symbol, the data symbol and the second one (when bit 7 says so),
// the values, then two bits a value (its T bit, whether it is in the second
// symbol) with a second symbol, else its T bit alone, packed from the low
// bit of the first byte. The cell's bytes are
// made of it when read. The plain short form, for a frame of an address
// symbol and data symbols without a CCC: the value count, the kind and
// repeated-START byte, the values, then a T bit a value (from the low bit).

#include <QtGlobal>

namespace pa::modules::i3c::I3CFields {
constexpr int KindMask = 0x1F;
constexpr quint64 HasType = 1ull << 5;
constexpr quint64 HasCcc = 1ull << 6;
constexpr int CccShift = 7;
constexpr int StartShift = 15;
constexpr quint64 HasAddress = 1ull << 17;
constexpr int AddressShift = 18;
constexpr quint64 HasRW = 1ull << 26;
constexpr quint64 HasAck = 1ull << 27;
constexpr quint64 AckBit = 1ull << 28;
constexpr quint64 End = 1ull << 29;
constexpr int InfoShift = 30;
enum Info { InfoNone = 0, InfoDescription = 1, InfoRound = 2, InfoRestart = 3, InfoExit = 4 };
constexpr quint64 LenMismatch = 1ull << 33;
constexpr int GotShift = 34;
constexpr int ErrorCountShift = 42;
constexpr quint64 HasCrcPair = 1ull << 47;
constexpr quint64 Cut = 1ull << 48;
constexpr int HeaderShift = 49;
constexpr quint64 DaaData = 1ull << 57;
constexpr quint64 HasRaw = 1ull << 58;
constexpr quint64 HasParityList = 1ull << 59;
constexpr quint64 ShortRaw = 1ull << 60;
constexpr quint64 Pooled = 1ull << 61;
constexpr quint64 PlainShort = 1ull << 62;
} // namespace pa::modules::i3c::I3CFields
