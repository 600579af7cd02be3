#pragma once
// The 10BASE-T1S trigger program: eight frame events (destination and
// source address, EtherType/length and up to eight data bytes at an offset,
// each byte with a care mask), two counters and two timers over a copy of the
// trigger record, with the link settings (the 10BASE-T1S port or an LA
// channel, the preamble-count window, the decoder's two reference positions)
// and the simple conditions, and the 536-byte firmware buffer. Works without
// editors.
//
// Record (absolute offsets; a stored format):
//   129 + i u8 data type of event i (0 raw data, 1 IPv4; editor state only)
//   231 bit i: event i configured   232 u64 timing rate
//   328 i32 LA channel of the signal   332 u8 port flag (the port feeds LA channel 15)
//   333..343 the parameter block (XBaseT1S_TrigParams): 333 bit 0 BEACON,
//       1 SSD, 2 COMMIT_SYNC, 3 end, 4 start of frame; 334 bit 0 ESD ERR,
//       1 ESD JAB, 2 ESD BRS, 3 ESD HB, 4 ESD OK; 335 bit 0 FCS error,
//       1 frame error, 2 symbol error, 3 preamble error; 336 preamble count
//       (maximum high nibble, minimum low nibble); 337, 338 the reference
//       positions, 339 100 ns, 340 the second position + 1 (sample periods)
//   344 + 52 i the event slot of event i (XBaseT1S_EventSlot)
// Buffer: the signal mask (0x8000 on the port), the clause block at 20,
// record 333..343 at 109, the slots at 120.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace T1sTrig {

namespace Rec {
constexpr int DataTypes = 129;   // u8 x 8
constexpr int EnabledBits = 231;
constexpr int Channel = 328;     // i32
constexpr int PortFlag = 332;
constexpr int Params = 333;      // 11 bytes
constexpr int Group1 = 333;
constexpr int Group2 = 334;
constexpr int Group3 = 335;
constexpr int Preamble = 336;
constexpr int FirstPos = 337;
constexpr int SecondPos = 338;
constexpr int Length100 = 339;
constexpr int SecondPos1 = 340;
constexpr int Slots = 344;
constexpr int SlotSize = 52;
} // namespace Rec

constexpr int kBufferLength = 536;
constexpr int kEvents = 8;
constexpr int kParamLength = 11;

enum DataType : quint8 { RawData = 0, IPv4 = 1 };

// The fourteen simple conditions in the order the clause keeps them, and
// where each lives in the parameter block (record byte, bit).
enum Simple {
    Beacon, Ssd, CommitSync, EndOfFrame, StartOfFrame, EsdErr, EsdJab, EsdBrs, EsdHb, EsdOk,
    FcsError, FrameError, PreambleError, SymbolError, SimpleCount
};
struct SimpleBit {
    int offset;
    quint8 bit;
};
SimpleBit SimpleBitOf(int simple);

// The period the reference positions count in, in picoseconds: 4000 from
// 250 MHz on, else 10^12 / rate truncated; 0 for a rate of 0 (no conversion).
quint64 PeriodPs(quint64 sampleRate);
// The four position bytes of 1st and 2nd position (ns) at a period: the
// positions, 100 ns and the second position + 1 (each one byte). False for a
// period of 0 (nothing written).
bool PositionBytes(quint64 periodPs, int firstNs, int secondNs, quint8 out[4]);

} // namespace T1sTrig

#pragma pack(push, 1)
// The 11 parameter bytes (record 333..343, buffer 109..119).
struct XBaseT1S_TrigParams {
    quint8 u8Group1;
    quint8 u8Group2;
    quint8 u8Group3;
    quint8 u8Preamble;
    quint8 u8FirstPos;
    quint8 u8SecondPos;
    quint8 u8Length100;
    quint8 u8SecondPos1;
    quint8 abZero[3];
};
// One event slot (record 344 + 52 i, buffer 120 + 52 i). A mask bit of 1:
// that bit of the frame must equal the value bit.
struct XBaseT1S_EventSlot {
    quint8 abReserved0[3];   // never written
    quint8 abReserved3[2];   // written as zero
    quint8 abDaValue[6];
    quint8 abDaMask[6];
    quint8 abSaValue[6];
    quint8 abSaMask[6];
    quint8 abEtValue[2];     // first transmitted (high-order) byte first
    quint8 abEtMask[2];
    quint8 u8OffsetLow;      // 33
    quint8 u8OffsetHigh;     // 34: bits 0..2 offset bits 8..10, bit 7 offset flag
    quint8 u8DataCount;      // 35: bits 0..3 data bytes with a mask
    quint8 abDataValue[8];
    quint8 abDataMask[8];
};
#pragma pack(pop)
static_assert(sizeof(XBaseT1S_TrigParams) == T1sTrig::kParamLength, "parameter block is 11 bytes");
static_assert(sizeof(XBaseT1S_EventSlot) == T1sTrig::Rec::SlotSize, "event slot is 52 bytes");
static_assert(offsetof(XBaseT1S_EventSlot, abDaValue) == 5, "destination value at 5");
static_assert(offsetof(XBaseT1S_EventSlot, abEtValue) == 29, "EtherType at 29");
static_assert(offsetof(XBaseT1S_EventSlot, u8OffsetLow) == 33, "data offset at 33");
static_assert(offsetof(XBaseT1S_EventSlot, abDataValue) == 36, "data values at 36");
static_assert(offsetof(XBaseT1S_EventSlot, abDataMask) == 44, "data masks at 44");

class XBaseT1S_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    XBaseT1S_TrigObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The slot's fields as the object keeps them (a 52-byte slot apart from
    // the recounted data byte count).
    void toSlot(XBaseT1S_EventSlot* slot) const;
    void fromSlot(const XBaseT1S_EventSlot& slot);
    // The data offset (0..2047).
    int dataOffset() const { return offsetLow | (offsetHigh & 7) << 8; }
    void setDataOffset(int offset);

    quint8 reserved[2] = {};
    quint8 daValue[6] = {}, daMask[6] = {};
    quint8 saValue[6] = {}, saMask[6] = {};
    quint8 etValue[2] = {}, etMask[2] = {};
    quint8 offsetLow = 0, offsetHigh = 0, offsetFlag = 0;
    quint8 dataCount = 0;
    quint8 dataValue[8] = {}, dataMask[8] = {};
    quint8 dataType = T1sTrig::RawData;
};

class XBaseT1S_ClauseStruct : public KitClause<XBaseT1S_TrigObj>
{
public:
    explicit XBaseT1S_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint64 timingRate = 0;
    bool portFlag = false;
    bool simple[T1sTrig::SimpleCount] = {};
    quint8 preamble = 0x61;
    quint8 positions[4] = {};
};

namespace T1sTrig {

// The family's default record (the quick setup's): zeroed with the
// header word, channel 0, preamble 6..1, the positions of 20 and 60 ns (or
// the given ones) at the period of the record's sample rate (none for a rate
// of 0), the one-state program firing on event 0 (every byte open), the
// editor's layout word of it and the port flag. The sample rate, timing rate
// and capture flags stay zero.
void SetDefaultRecord(TRIG_RECORD& rec, bool port, int firstNs = 20, int secondNs = 60);
bool UsesProtocolPort(const TRIG_RECORD& rec);
// The 536-byte buffer of a record; the used channels are 15 on the port,
// else the channel at 328 when the mask can carry it. Positions saved at a
// timing rate of another period than the record's sample rate are sent
// converted to the sample rate's period (through whole nanoseconds, as the
// dialog shows them).
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace T1sTrig

// The capture controller's builder of the family (BuildFwBuffer).
bool buildT1sTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
