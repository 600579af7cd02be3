#pragma once
// The layer every I2C-family trigger (I2C, SMBus, PMBus, HID over I2C, I3C)
// shares: where the family keeps its settings in the trigger record, its
// 279-byte firmware buffer, the 18-byte event slot with its address layouts,
// the default records and the sample-period conversions.
//
// Record (absolute offsets; a stored format):
//   328 u8   protocol port: SCL on channel 14, SDA on channel 15
//   329 u32  SCL channel, 333 u32 SDA channel
//   337..362 the 26 parameter bytes the buffer carries at 109 (340 the
//            clock-stretching word, 344 the simple-trigger byte, 345 the
//            timing-violation flag in bit 5, 347 eight timing limits)
//   363 + 18 i the event slot of event i (buffer 135 + 18 i)
// Buffer: two channel masks (or 0x80004000 on the port), eight zero masks,
// the clause block at 20, the parameter bytes at 109, the slots at 135.

#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigFamily.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QStringList>

namespace I2CFamily {

namespace Rec {
constexpr int PortFlag = 328;
constexpr int SclChannel = 329;
constexpr int SdaChannel = 333;
constexpr int Params = 337;        // 26 bytes into the buffer
constexpr int StretchWord = 340;   // u32
constexpr int Simple = 344;
constexpr int ViolationFlags = 345;
constexpr int Byte346 = 346;
constexpr int TimingLimits = 347;  // 8 x u16
constexpr int Slots = 363;
constexpr int SlotSize = 18;
constexpr int EnabledBits = 231;
constexpr int ParamLength = 26;
} // namespace Rec

constexpr int kBufferLength = 279;
constexpr int kBufferParams = 109;
constexpr int kBufferSlots = 135;
constexpr int kEvents = 8;
constexpr int kTimingLimits = 8;
// The longest clock-stretching timeout (its period count stays within 24 bits at 4 ns).
constexpr qint64 kTimeoutLimitNs = 67108860;

// Simple-trigger bits of record byte 344.
namespace Simple {
constexpr quint8 Nack = 0x02;
constexpr quint8 Ack = 0x04;
constexpr quint8 Stop = 0x08;
constexpr quint8 RepeatStart = 0x10;
constexpr quint8 Start = 0x20;
constexpr quint8 AlwaysClear = 0x40;
} // namespace Simple

// Bits of the clock-stretching word at record byte 340.
namespace Stretch {
constexpr quint32 Violation = 0x08;
constexpr quint32 Timeout = 0x10;
constexpr quint32 Stretching = 0x20;
constexpr quint32 TimeoutCopy = 0x40;
constexpr quint32 Any = 0x80;      // stretching or violation
constexpr int CountShift = 8;
} // namespace Stretch

// What the capture controller learns of an I2C-family trigger type: its
// name, title prefix and work mode, the 279-byte buffer, the I2C port (SCL
// on channel 14, SDA on 15, offered by every instrument, mapping code 0),
// the port answer from record byte 328 and the silent builder (none: the
// family builds only through its dialog).
LaTrigFamily PortFamily(qint32 trigType, const char* name, const char* titlePrefix, quint32 workMode,
                        ClauseFwBuilder build);

// The sample period in whole ns: 10^9 / rate up to 200 MHz, 4 above, 5 for a
// rate of 0 or below.
qint64 SamplePeriodNs(qint64 rate);
// The divisor between the clauses' 5-ns units and the record's periods:
// 200 MHz / rate truncated, but at least 1. Above 200 MHz the record keeps the
// 5-ns units themselves (the instrument counts the limits in 5-ns steps there),
// so limits survive a save and a reopen at every rate.
int TimingDivisor(qint64 rate);
// A sample rate as the family's conversions take it (below 1: 200 MHz).
qint64 EffectiveRate(quint64 rate);

// An LA channel of the record brought into 0..15 (a channel the 16-bit masks
// cannot name becomes the fallback), as stored settings are normalised.
int NormalizedChannel(qint64 channel, int fallback);
int SclChannel(const TRIG_RECORD& rec);   // 0..15 (fallback 0)
int SdaChannel(const TRIG_RECORD& rec);   // 0..15 (fallback 1)
bool UsesProtocolPort(const TRIG_RECORD& rec);

// The family's default records (the record's sample rate is kept): zeroed,
// header word, start of frame, the port flag, SCL on 0 and SDA on 1; the
// conversion default also sets the timing rate to 200 MHz and takes the two
// channels (SCL first) of the converted capture.
void DefaultRecord(TRIG_RECORD& rec, bool protocolPort);
void ConversionDefaultRecord(TRIG_RECORD& rec, const QList<int>& channels, bool protocolPort);

// The timeout refresh of the I2C, SMBus and PMBus buffers: while the timeout
// check (bit 4 of the word at 340) is on, the period count in bits 8..31 is
// made again from timeoutNs at the given rate. Answers whether it changed.
bool RefreshTimeoutCount(TRIG_RECORD& rec, qint64 timeoutNs, quint64 sampleRate);

// A new zero-filled 279-byte buffer (array new; the caller frees it with array
// delete) with the channel header of the record (the port's masks when
// protocolPort), the clause block and the parameter bytes and slots. The used
// channels go to *used.
quint8* BuildFwBuffer(const TRIG_RECORD& rec, bool protocolPort, QList<int>* used);
// Fills the buffer after the channel header (the family's PackI2CTrigInfo):
// the clause block at out, then 26 parameter bytes and 144 slot bytes, each
// bounded by room. Answers the bytes written (259 with room enough).
int PackI2CTrigInfo(const TRIG_RECORD& rec, quint8* out, int room);

// ---- the event slot --------------------------------------------------------

// Address modes of the event editors.
enum AddrMode : int { Addr7Bit = 0, Addr8Bit = 1, Addr10Bit = 2 };
// The R/W choice: 0 "---", 1 "Read", 2 "Write".
enum RwChoice : int { RwAny = 0, RwRead = 1, RwWrite = 2 };

int AddressWidth(int mode);   // 7, 8 or 10
int AddressKind(int mode);    // 1 for 7- and 8-bit, 2 for 10-bit

struct SlotAddress {
    quint8 value[3] = {};
    quint8 mask[3] = {};
};
// The address bytes of a bit string (width characters '0', '1', 'X', the most
// significant first) in the mode's bus layout: 7-bit A6..A0 and R/W, 8-bit as
// entered, 10-bit 11110 A9 A8 R/W and A7..A0 with the five fixed bits compared.
SlotAddress EncodeAddress(int mode, const char* bits, int rwChoice);
// The bit string (AddressWidth(mode) characters and a terminator) and the R/W
// choice an address of the mode shows; a mode other than 1 and 2 reads as 7-bit.
void DecodeAddress(int mode, const SlotAddress& a, char* bits, int* rwChoice);

// Value and mask of one data byte from an 8-character bit string.
void EncodeByte(const char* bits, quint8* value, quint8* mask);
// The 8-character bit string of a data byte (X where the mask is 0).
void DecodeByte(quint8 value, quint8 mask, char* bits);

// The fields of an event slot (18 bytes) that the I2C-family events write
// alike: byte 0 bits 0-1 the kind (address kind, header bytes), bit 7 a
// fixed offset; 1..3 and 4..6 the header (address) values and masks; byte 7
// bits 0-2 and 4-6 the header's NACK and compared ACK bits; 9..12 and
// 13..16 the data values and masks, right-aligned to the compared bytes;
// byte 17 the data's NACK (bits 0-3) and compared ACK bits (4-7); byte 8
// the compared data count plus the offset (which the record keeps apart).
// An event names its own fields for them.
struct SlotFields {
    quint8& kind;
    quint8* headValue;   // 3 bytes
    quint8* headMask;    // 3 bytes
    quint8& headNack;
    quint8& headCare;
    quint8* dataValue;   // 4 bytes
    quint8* dataMask;    // 4 bytes
    quint8& dataNack;    // bit 3 - k: data byte k + 1
    quint8& dataCare;
    quint8& fixedOffset;   // 0 or 1
    quint8& offset;
};
// Writes slot s. Byte 0 takes `own` (the event's other bits) and the bits of
// keptByte0; byte 7 bits 3 and 7 come from keptByte7. With countAcks a
// data byte whose ACK is compared counts as compared and the ACK nibbles
// move with the data; otherwise only the masks count.
void WriteSlot(quint8* s, const SlotFields& f, quint8 keptByte0, quint8 own, quint8 keptByte7, bool countAcks);
// Reads slot s (bits 5 and 6 of byte 0, which no event writes, are cleared
// in s first); offset: the event's offset as the record keeps it. Answers
// the bits byte 0 and byte 7 hold besides the fields (for WriteSlot).
void ReadSlot(quint8* s, quint8 offset, SlotFields* f, quint8* byte0, quint8* byte7);

// The number of compared data bytes of an event: up to the last data byte with
// a compared bit or with a compared ACK bit (bit 3 - k of ackCareBits for data
// byte k + 1).
int ComparedDataBytes(const quint8 mask[4], quint8 ackCareBits);

// Right-aligns n data values and masks (1..3: to positions 4 - n .. 3, the
// leading positions zeroed) and, with nibbles, both nibbles of *ackByte by 4 - n.
void AlignData(quint8 value[4], quint8 mask[4], int n, quint8* ackByte);
// The inverse of AlignData for the values and masks.
void UnalignData(quint8 value[4], quint8 mask[4], int n);

} // namespace I2CFamily
