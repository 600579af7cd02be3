#pragma once
// The CAN / CAN FD trigger program: eight frame events (an 11- or 29-bit
// identifier, up to eight data bytes at a byte offset, or both), two
// counters and two timers over a copy of the trigger record, with the CAN
// settings (port or LA channel, bit rates, sample point, CAN FD and its CRC
// variant, simple conditions) and the 336-byte firmware buffer. Works
// without editors.
//
// Record (absolute offsets; a stored format):
//   112 u8 CAN port   113 + i u8 trigger mode of event i   121 u32 bit rate
//   125 u32 data-phase bit rate   129 u32 sample point (%)   133 u8 CAN FD
//   328 u8 port flag of a default record   329 u32 bus channel
//   333 simple conditions (bit 0 overload, 1 error, 2 remote, 3 data frame,
//       4 end, 5 start of frame)   334 bit 1 ACK error, 2 CRC error, 7 CAN H
//   335 u16 bit length   337 u16 sample point   339 u16 data-phase bit length
//   341 u16 data-phase sample point (sample periods)   343 bit 6 ISO CRC
//   344 + 27 i the slot of event i: byte 0 reserved; u16 W at 1 (identifier
//   bits 0-10, mode code in 13-15); u64 Q at 3 (identifier mask 0-10 in 0-10,
//   identifier bits 11-28 in 16-33, mask 11-28 in 40-57, data offset in
//   58-63); data values at 11, masks at 19
// Buffer: the bus mask (0x8000 on the port), the clause block at 20, record
// 333..343 at 109, the slots at 120.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace CanTrig {

namespace Rec {
constexpr int PortFlag = 112;
constexpr int Modes = 113;        // u8 x 8
constexpr int BitRate = 121;      // u32
constexpr int DataRate = 125;     // u32
constexpr int SamplePoint = 129;  // u32
constexpr int Fd = 133;
constexpr int EnabledBits = 231;
constexpr int DefaultPort = 328;
constexpr int Channel = 329;      // u32
constexpr int Simple1 = 333;
constexpr int Simple2 = 334;
constexpr int BitLength = 335;    // u16
constexpr int SampleLength = 337; // u16
constexpr int DataBitLength = 339;
constexpr int DataSampleLength = 341;
constexpr int CrcVariant = 343;
constexpr int Slots = 344;
constexpr int SlotSize = 27;
} // namespace Rec

constexpr int kBufferLength = 336;
constexpr int kEvents = 8;

// Simple-condition flags of the clause (bits 0-5 byte 333, 8-15 byte 334).
namespace Simple {
constexpr quint32 Overload = 0x01;
constexpr quint32 ErrorFrame = 0x02;
constexpr quint32 RemoteFrame = 0x04;
constexpr quint32 DataFrame = 0x08;
constexpr quint32 EndOfFrame = 0x10;
constexpr quint32 StartOfFrame = 0x20;
constexpr quint32 AckError = 0x200;
constexpr quint32 CrcError = 0x400;
constexpr quint32 CanH = 0x8000;
} // namespace Simple

enum Mode : quint8 { Id11 = 0, Id29 = 1, DataOnly = 2, Id11Data = 3, Id29Data = 4 };
// The mode code of slot bits 13-15 (unknown modes as 11-bit identifier).
quint16 ModeCode(int mode);

// The lengths in sample periods of a rate: rate / bitRate + 0.5 and
// rate / bitRate * sp / 100 + 0.5 (cut to 16 bits). ok: the rate is not 0
// and both fit 16 bits.
struct Lengths {
    quint16 bit = 0, sample = 0;
    bool ok = false;
};
Lengths LengthsFor(quint64 sampleRate, quint32 bitRate, int samplePointPercent);

// Turns a user's 29-bit identifier into the slot order (base identifier in
// bits 0-10, extension in 11-28) and back.
quint32 ExtendedToSlotOrder(quint32 id);
quint32 SlotOrderToExtended(quint32 v);

} // namespace CanTrig

class CAN_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint32 idValue = 0;   // slot order (ExtendedToSlotOrder for 29-bit modes)
    quint32 idMask = 0;
    quint8 dataValue[8] = {};
    quint8 dataMask[8] = {};
    quint8 mode = CanTrig::Id11;
    quint8 dataOffset = 0;
    quint8 anyOffset = 0;
};

class CAN_ClauseStruct : public KitClause<CAN_TrigObj>
{
public:
    explicit CAN_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint32 simpleFlags = 0;
    bool canPort = false;
    quint32 bitRate = 500000;
    quint32 dataRate = 5000000;
    bool isoCrc = false;
    int samplePoint = 80;
    bool canFd = false;
};

namespace CanTrig {

// The family's default record (sample rate kept): start of frame, 400 kbit/s
// with its lengths at the sample rate (the sample point at half a bit), the
// port flag and channel 15 on the port, else `channel`; no sample point,
// data phase or CAN FD stored.
void SetDefaultRecord(TRIG_RECORD& rec, bool port, int channel = 0);
// The record of a converted protocol-analyzer capture: rates 200 MHz, start
// of frame, the channel (15 on the port), the bit rates and CRC variant of
// the capture, the lengths at 200 MHz with the sample point at half a bit.
void SetConversionRecord(TRIG_RECORD& rec, int channel, quint32 bitRate, bool port, quint32 dataRate, bool isoCrc);
// The sample point the lengths are computed with: the record's (1..99 %),
// else half a bit (default and converted records keep none).
int SamplePointOf(const TRIG_RECORD& rec);
bool UsesProtocolPort(const TRIG_RECORD& rec);
// The problem with the rates of a record at its sample rate (empty: none):
// a rate of 0 or lengths that do not fit 16 bits.
QString RateProblem(const TRIG_RECORD& rec);
// The 336-byte buffer, with the lengths computed again for the record's
// sample rate from its rates and sample point; false with a message when
// they cannot be.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace CanTrig
