#pragma once
// The LIN trigger program: eight frame events (identifier and parity bits,
// up to eight data bytes, each a value with a care mask), two counters and
// two timers over a copy of the trigger record, with the LIN settings (LA
// channel, bit rate, LIN version, checksum model, the simple frame
// triggers and the error triggers) and the 269-byte firmware buffer. Works
// without editors.
//
// Record (absolute offsets, little-endian; a stored format):
//   112 u32 bit rate in bit/s      231 bit i: event i is used
//   328 u32 LA channel
//   332 bit 1 wake-up frame, 2 data frame, 3 end of frame, 4 sync frame,
//       5 start of frame
//   333 bit 1 stop bit error, 2 checksum error, 3 parity error, 4 sync
//       error, 5 LIN 2.x, 6 enhanced checksum
//   334 u16 + 336 bits 0-2: the bit time in samples (19 bits)
//   337 u16 + 339 bits 0-2: the half bit time
//   340 + 19 i the slot of event i: 0 bit 0 identifier compared, bit 1 data
//       compared, bits 2-4 data length - 1; 1 identifier (bits 0-5) and
//       parity (bits 6-7); 2 their care mask; 3..10 data values; 11..18
//       data care masks
// Buffer: the channel mask, the clause block at 20, record 332..339 at 109,
// the slots at 117.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace LinTrig {

namespace Rec {
constexpr int BitRate = 112;
constexpr int EventBits = 231;
constexpr int Channel = 328;
constexpr int Simple = 332;
constexpr int Flags = 333;
constexpr int BitTime = 334;
constexpr int HalfBitTime = 337;
constexpr int Slots = 340;
constexpr int SlotSize = 19;
} // namespace Rec

constexpr int kBufferLength = 269;
constexpr int kEvents = 8;
constexpr quint32 kMaxBitTime = 0x7FFFF;   // 19 bits
constexpr quint32 kDefaultBitRate = 9600;
constexpr quint64 kConversionSampleRate = 200000000;

// The simple-trigger bits of byte 332 and the flags of byte 333.
enum Simple : quint8 { WakeUpFrame = 0x02, DataFrame = 0x04, EndOfFrame = 0x08, SyncFrame = 0x10, StartOfFrame = 0x20 };
enum Flags : quint8 {
    StopBitError = 0x02,
    ChecksumError = 0x04,
    ParityError = 0x08,
    SyncError = 0x10,
    Lin2x = 0x20,
    Enhanced = 0x40,
};

// Samples per bit and per half bit: R / B rounded, (R / B) / 2 rounded; 0
// for a bit rate of 0.
struct BitTimes {
    quint32 bit = 0, half = 0;
};
BitTimes ComputeBitTimes(quint64 sampleRate, quint32 bitRate);
// Empty when the bit times of the rates fit their 19-bit fields, else a
// message (the times are refused, never cut).
QString BitTimeProblem(quint64 sampleRate, quint32 bitRate);
// Writes bytes 334-339 (the times must fit).
void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t);
BitTimes ReadBitTimes(const TRIG_RECORD& rec);
// The bit times again from the record's sample rate and bit rate; false
// with a message (the record left alone) when they do not fit.
bool RescaleBitTimes(TRIG_RECORD& rec, QString* error = nullptr);

// The family's default record (sample rate kept): channel 0, 9600 bit/s
// with its bit times, start of frame; the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec);
// The record of a protocol-analyzer capture turned into a logic-analyzer
// page: start of frame on `channel` at `bitRate`, bit times for 200 MHz, LIN
// 2.x unless the module's settings (`settings`, its payload's LIN version at
// 128) say "LIN 1.3".
void InitRecordForChannels(TRIG_RECORD& rec, int channel, quint32 bitRate, const void* settings, int length);
// The problem with a record's channel (empty: none).
QString ChannelProblem(const TRIG_RECORD& rec);
// The 269-byte buffer with the bit times of the record's sample rate; false
// with a message for a channel the mask cannot carry or bit times that do
// not fit.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace LinTrig

class LIN_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The dialog's version choice; the editor follows it.
    void setLin2x(bool on);

    quint8 idByte = 0, idMask = 0;
    quint8 data[8] = {};
    quint8 dataMask[8] = {};
    quint8 dataLength = 1;
    bool lin2x = false;
};

// The editor side of a LIN event: follows the dialog's version choice (the
// widget library implements it).
class LinEventEditor
{
public:
    virtual ~LinEventEditor() = default;
    virtual void updateEnables() = 0;
};

class LIN_ClauseStruct : public KitClause<LIN_TrigObj>
{
public:
    explicit LIN_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint8 simple = 0;   // byte 332's trigger bits
    quint8 errors = 0;   // byte 333's error bits
    bool enhanced = false;
    bool lin2x = false;
    quint32 bitRate = 0;
};
