#pragma once
// The demonstration instrument's I2C-family trigger: reads the 279-byte buffer
// the I2C and HID over I2C triggers send (channel masks, clause program at 20,
// parameter bytes at 109, eight 18-byte event slots at 135) and evaluates it on
// the SCL/SDA levels of the capture's frames, as the instrument's bus monitor
// does.
//
// What fires, whichever comes first after the pre-trigger part:
// - the simple conditions of byte 116: START (bit 5), repeated START (bit 4),
//   STOP (bit 3), a byte ACKed (bit 2) or NACKed (bit 1), each at the frame of
//   the condition (the ACK bit's rising SCL edge for bytes);
// - the clock-stretching word at 112: with the timeout check (bit 4) an SCL low
//   phase inside a transfer longer than the period count (bits 8..31, in
//   whole-ns sample periods); with the violation check (bit 3) a stretch inside
//   a byte (after a data bit rather than after the ACK bit); with clock
//   stretching alone (bit 5) any stretch. A stretch is an SCL low phase longer
//   than twice the first one of its transfer. Each fires at the rising edge
//   that ends the low phase;
// - with the timing-violation flag (byte 117 bit 5) a measured bus time
//   shorter than its limit (bytes 119..134: tSU;STA, tHD;STA, tSU;DAT,
//   tHD;DAT, tSU;STO, tBUF, tLOW, tHIGH; 0 = not checked), in units of
//   5 ns x max(1, 200 MHz / rate), at the edge that ends the measurement;
// - the clause program over the eight event slots.
//
// The event slots as this instrument reads them: byte 0 bits 0-1 the address
// kind (0: slot not used, 1: one address byte, 2: two), bit 2 the address
// comparison negated, bit 3 the data comparison negated, bit 7 the data at a
// fixed offset; bytes 1-6 address value and mask in bus order; byte 7 bits 4-6
// the address ACK compared, bits 0-2 a NACK expected; byte 8 the data count n
// plus the offset (without a fixed offset byte 8 is n; with one, n counts from
// the first data position with a mask or an ACK condition); bytes 9-16 the
// right-aligned data values and masks; byte 17 the per-position ACK-compared
// (high nibble) and NACK-expected (low nibble) bits. Slot bit 4 of byte 0 and
// bits 3 and 7 of byte 7 are not read. An event matches once per addressed
// part of a transfer (START or repeated START to the next one or STOP): at the
// address byte when n is 0, else at the last byte of the first n consecutive
// data bytes that compare (any offset) or of those at the offset. With the data
// comparison negated the compared bytes must differ; with n = 0 it has no
// effect.
//
// In the SMBus and PMBus work modes (118, 119) the slots read as those
// triggers write them: byte 0 bits 0-1 the header bytes compared (address,
// command, PMBus extended command), byte 7 bits 4-6 and 0-2 an ACK compared
// and a NACK expected per header byte, no negation; the timing-violation flag
// is not read. Byte 117 bit 7 (Check PEC) fires at the STOP of the first
// transaction whose last byte is not the CRC-8 (polynomial 07h) of the bytes
// before it, addresses included (an address and one byte more, every byte but
// the last ACKed; shorter or cut-short transactions are not judged); with
// bit 6 (PMBus Group Command) each part of a transaction, from its START or
// repeated START, is judged alone, at the condition that ends it.

#include "la/capture/LaFrameLayout.h"

#include <cstdint>
#include <vector>

namespace simla {

constexpr size_t kI2cFamilyTrigBytes = 279;

// In the I3C work mode (125) the ninth bit of a data unit is its T bit (SDA
// high = 1; a slot's "NACK expected" bit asks for T = 1) and the slots read as
// the I3C trigger writes them: byte 0 bits 0-1 1 a private transfer (the
// address unit of any segment: bytes 1 and 4, its ACK in byte 7 bits 4 and
// 0), 2 a CCC frame (7Eh/W and the CCC of the frame's first segment: bytes 1,
// 2 and 4, 5, a class mask 80h included; the address ACK as above and the
// CCC's T bit in byte 7 bits 5 and 1), no negation; the data follow the
// header in the same segment, for a CCC of exactly 07h (ENTDAA) in each
// round's answer after 7Eh/R, in 9-bit units whose ninth bit is the unit's T
// position; the T nibbles of byte 17 are in the order of entry (bit 3 - j for
// the j-th compared unit), not right-aligned like the values. Byte 118 bits 7..2 fire on the SDR errors TE0..TE5 at the unit
// that shows them (TE5 at the STOP): TE0 an address after START that is 7Eh
// with one bit wrong, TE1 a CCC whose T bit is not its odd parity, TE2 a
// written data byte whose T bit is not its odd parity, TE3 an ENTDAA answer
// whose dynamic address has a wrong parity bit, TE4 an ENTDAA round that does
// not begin with 7Eh/R, TE5 a direct CCC ended by STOP without a repeated
// START. ACK/NACK conditions, HDR-DDR words and the DDR error bits of byte
// 117 are not evaluated (the demonstration drives no HDR words).

// Work modes whose 279-byte buffers this evaluator reads (I2C, HID over I2C,
// SMBus, PMBus, I3C and MCTP over I3C).
bool isI2cTrigWorkMode(int32_t workMode);

enum class I2cTrigCause { None = 0, Simple = 1, Stretch = 2, Timing = 3, Program = 4, Pec = 5, SdrError = 6 };

struct I2cTrigHit {
    uint64_t offset = 0;   // byte offset of the trigger frame
    uint64_t tick = 0;     // its sample tick (from the first frame)
    I2cTrigCause cause = I2cTrigCause::None;
    int detail = 0;        // Simple: the bit of byte 116; Timing: the limit index 0..7; Pec: the PEC byte
                           // seen; SdrError: the error type k of TEk
};

// Walks the transition frames of buf (bytes, whole frames) and returns true with
// the first trigger at or after fromOffset. The tick of the frame at fromOffset
// goes to fromTick when given.
bool findI2cFamilyTrigger(const uint8_t *buf, uint64_t bytes, const LaFrameLayout &layout, uint64_t fromOffset,
                          const std::vector<uint8_t> &trigger, uint64_t sampleRate, I2cTrigHit *hit,
                          uint64_t *fromTick = nullptr, int32_t workMode = 100);

} // namespace simla
