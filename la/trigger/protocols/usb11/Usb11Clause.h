#pragma once
// The USB 1.1 trigger program: eight packet events (a PID, an 11-bit frame
// number, a 7-bit address compared by an operator, up to four data bytes at
// any or at a fixed offset), two counters and two timers over a copy of the
// trigger record, with the D+ and D- channels, the bus speed, the simple
// and error conditions, and the 269-byte firmware buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + i  u8 the address operator of event i   120 + i  u8 its PID index
//   231 bit i: event i is used
//   329 u32 D+ channel   333 u32 D- channel
//   337 u8 samples per low-speed bit (1.5 Mbit/s) at the sample rate, 338 half of it
//   339 bit 0 low speed, bit 1 full speed
//   340 bit 1 Idle State, 2 Bus Idle, 3 SE0, 4 End of frame, 6 Start of frame,
//       7 an event compares data
//   341 bit 0 Bit Stuff Error, 1 EOP Error, 2 CRC16 Error, 3 CRC5 Error, 4 PID Error
//   345 + 19 i the slot of event i: 1 PID code (bits 0-3) and mask (bits
//       4-7); 2 a byte carried as read; u16 frame number at 3, its mask at 5
//       (11 bits each); 7 the first address (bits 0-6) and the negation (bit
//       7); 8 the address mask, or the second address of a range; 9 the
//       fixed offset of the first data byte; 10 bits 0-2 the data byte
//       count, bit 6 the address is a range, bit 7 fixed offset; 11..14 the
//       data bytes, 15..18 their masks
// Buffer: the D+ and D- masks at 0 and 2, the clause block at 20, record
// 337..344 at 109, the slots at 117.
//
// The slot carries one address reading the instrument can tell apart:
// value under mask (equal, or not equal with the negation) or a range
// (inside, or outside with the negation; bit 6 of byte 10). Operators 2
// and 3 (">=", "<=") of records written elsewhere read as "=" and "!=",
// which is what their bytes say.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace Usb11Trig {

namespace Rec {
constexpr int AddrOp = 112;
constexpr int PidKind = 120;
constexpr int EnabledBits = 231;
constexpr int Dp = 329;   // u32
constexpr int Dn = 333;   // u32
constexpr int BitTime = 337;
constexpr int HalfBit = 338;
constexpr int Speed = 339;
constexpr int Simple = 340;
constexpr int Errors = 341;
constexpr int Slots = 345;
constexpr int SlotSize = 19;
} // namespace Rec

constexpr int kBufferLength = 269;
constexpr int kEvents = 8;
constexpr quint32 kLowSpeedRate = 1500000;

// The bits of the dialog's choices (usTrigOption), and where they go.
enum Option : quint16 {
    OptBitStuffError = 1u << 0,
    OptBusIdle = 1u << 1,
    OptCrc5Error = 1u << 2,
    OptCrc16Error = 1u << 3,
    OptEndOfFrame = 1u << 4,
    OptEopError = 1u << 5,
    OptIdleState = 1u << 6,
    OptPidError = 1u << 7,
    OptSe0 = 1u << 8,
    OptStartOfFrame = 1u << 9,
    OptFullSpeed = 1u << 10,
};

// The PID choices: "Any", "SOF", "SETUP", "IN", "OUT", "DATA0", "DATA1",
// "ACK", "NACK", "STALL", "PRE", and the slot byte each gives (0 for "Any",
// else the 4-bit PID code with the mask 0xF0).
constexpr int kPidChoices = 11;
const char* PidText(int index);
quint8 PidSlotByte(int index);

// The address operators: "=", "!=", ">=", "<=", "In Range", "Not In Range".
enum AddrOperator : quint8 { OpEqual = 0, OpNotEqual, OpAtLeast, OpAtMost, OpInRange, OpNotInRange };
constexpr int kAddrOperators = 6;
const char* AddrOperatorText(int op);
// The operator a stored one stands for: ">=" and "<=" are the bytes of "="
// and "!=", an unknown one "=".
int CarriedOperator(int op);

// The address condition's two slot bytes: the first value with the negation
// in bit 7 and the second byte (the mask of the first text for "=" and
// "!=", the second value for the ranges).
struct AddressBytes {
    quint8 first = 0, second = 0;
    bool range = false;
};
AddressBytes EncodeAddressCondition(int op, quint32 firstValue, quint32 firstMask, quint32 secondValue);

// The bit time at 1.5 Mbit/s (record 337) and its half (338) for a sample rate.
quint8 BitTimeSamples(quint64 sampleRate);
quint8 HalfBitSamples(quint64 sampleRate);

} // namespace Usb11Trig

class USB11_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint8 addrOp = 0;
    quint8 pidKind = 0;
    quint8 carried = 0;
    quint16 frameValue = 0, frameMask = 0;
    quint8 addrFirst = 0, addrSecond = 0;
    quint8 dataOffset = 0;
    quint8 dataCtrl = 0;   // bits 0-2 the byte count, bit 3 fixed offset
    quint8 dataValue[4] = {0, 0, 0, 0};
    quint8 dataMask[4] = {0, 0, 0, 0};
};

class USB11_ClauseStruct : public KitClause<USB11_TrigObj>
{
public:
    explicit USB11_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint16 usTrigOption = Usb11Trig::OptFullSpeed;
};

namespace Usb11Trig {

// The family's default record (sample rate kept): D+ and D- on the given
// channels, full speed unless `fullSpeed` is false, "Start of frame", the
// bit time of the sample rate, the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec, int dp = 0, int dn = 1, bool fullSpeed = true);
// The bit time (337, 338) of the record's sample rate.
void UpdateBitTiming(TRIG_RECORD& rec);
// The problem with a record's channels (empty: none): the 16-bit masks
// carry channels 0..15 only.
QString ChannelProblem(const TRIG_RECORD& rec);
// The 269-byte buffer; false with a message for a channel the masks cannot carry.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace Usb11Trig
