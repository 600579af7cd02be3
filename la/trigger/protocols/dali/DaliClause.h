#pragma once
// The DALI trigger program: eight frame events (address, data and opcode
// bytes, each with a value and a compare mask, and five option bits), two
// counters and two timers over a copy of the trigger record, with the DALI
// settings (LA channel, data rate, simple trigger) and the 172-byte firmware
// buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + i .. 160 + i  the editor's choices of event i, a byte each: DALI
//       type, command type, Arc power, address, data and opcode item, Custome
//   168 u32 data rate (bit/s, as entered)
//   172 + i  bit 0, 1, 2: the address, data or opcode choice is the list's
//       "Any" item at 256 (the choice bytes hold 0 then)
//   231 bit i: event i is used
//   329 u32 LA channel   333 u16 27797, 335 u8 1, 336 u16 46667, 338 u8 0
//   339 simple trigger: bit 6 start of frame, 5 end of frame, 7 Trig Data,
//       3 DaliLow, 2 Chk Frame, 1 ChkIdleF, 0 ChkIdleB; bit 4 kept as read
//   340 + 7 i  the slot of event i: 0 options (bit 0 data range, 1 data not,
//       3 backward frame, 6 AUX pattern, 7 AUX mask; 2, 4, 5 kept as read),
//       1..6 address value and mask, data value and mask, opcode value and mask
// Buffer: the channel mask, the clause block at 20, record 333..339 at 109,
// the slots at 116.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace DaliTrig {

namespace Rec {
constexpr int DaliType = 112;
constexpr int CmdType = 120;
constexpr int ArcPower = 128;
constexpr int AddrSel = 136;
constexpr int DataSel = 144;
constexpr int OpcodeSel = 152;
constexpr int Custom = 160;
constexpr int DataRate = 168;   // u32
constexpr int AnyChoice = 172;  // u8 x 8
constexpr int EnabledBits = 231;
constexpr int Channel = 329;    // u32
constexpr int Const1 = 333;     // u16 27797
constexpr int Const2 = 335;     // u8 1
constexpr int Const3 = 336;     // u16 46667
constexpr int Const4 = 338;     // u8 0
constexpr int Simple = 339;
constexpr int Slots = 340;
constexpr int SlotSize = 7;
} // namespace Rec

constexpr int kBufferLength = 172;
constexpr int kEvents = 8;
constexpr int kAnyItem = 256;   // the "Any" item of a list of 257
constexpr int kWorkMode = 122;
constexpr int kRecordMark = 100;

enum SimpleBit : quint8 {
    ChkIdleB = 0x01, ChkIdleF = 0x02, ChkFrame = 0x04, DaliLow = 0x08, Kept = 0x10,
    EndOfFrame = 0x20, StartOfFrame = 0x40, TrigData = 0x80,
};

} // namespace DaliTrig

class DALI_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    qint32 iDaliType = 0, iCmdType = 0, iAddrSel = 0, iDataSel = 0, iOpcodeSel = 0;
    quint8 fArcPower = 0, fCustom = 0, fAuxMask = 0, fAuxPtn = 0, fBackFrame = 0, fDataNot = 0, fDataRange = 0;
    quint8 ucAddr = 0, ucAddrMask = 0, ucData = 0, ucDataMask = 0, ucOpcode = 0, ucOpcodeMask = 0;
};

class DALI_ClauseStruct : public KitClause<DALI_TrigObj>
{
public:
    explicit DALI_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    // Bits 0..6: start of frame, end of frame, Trig Data, DaliLow, Chk Frame, ChkIdleF, ChkIdleB.
    quint16 usSimpleTrig = 0;
    quint32 uiDataRate = 1200;
};

namespace DaliTrig {

// The family's default record (the sample rate kept): channel `channel`,
// start of frame, the firmware constants, the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec, int channel = 0);
// The problem with a record's channel (empty: none): the 16-bit mask
// carries channels 0..15 only.
QString ChannelProblem(const TRIG_RECORD& rec);
// The 172-byte buffer of a record; false with a message for a channel the
// mask cannot carry.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace DaliTrig
