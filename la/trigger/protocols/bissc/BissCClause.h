#pragma once
// The BiSS-C trigger program: eight control-frame events over a copy of the
// trigger record, for the master's control data (CDM: a command with its CMD
// and IDS, or a register communication with its ID, ADR, bypass and up to
// eight data bytes) or the slave's (CDS: the IDL byte, bypass and data
// bytes), two counters and two timers, with the BiSS-C settings (the MA and
// SLO channels, the serial data length, the start-of-frame, stop-of-frame,
// CRC-4 and CRC-6 conditions) and the 316-byte firmware buffer. Works
// without editors.
//
// Record (absolute offsets; a stored format):
//   112 type of data of all events (0 CDM, 1 CDS)   231 bit i: event i is used
//   328 u32 MA channel   332 u32 SLO channel
//   336 u16 2000   338 u16 sample periods in 2 us   340 serial data length
//   341 bit 5 stop of frame, bit 6 start of frame
//   342 bit 5 CRC-4 error, bit 6 CRC-6 error, bit 7 always set, bits 3-4 clear
//   343 + 25 i the slot of event i: 0 reserved (bits 6-7 clear); u16 value
//       word at 1 and mask word at 3 (bits 0-9 the command or register
//       fields, bit 15 CTS); 5 IDL value, 6 IDL mask; 7 bypass bytes; 8 data
//       bytes in bits 0-3, bypass on in bit 7; 9..16 data values, 17..24 masks
// Buffer: 1 << MA at 0, 1 << SLO at 2, the clause block at 20, record
// 336..342 at 109 (the 2-us length made again from the record's sample
// rate), the slots at 116.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>

namespace BissCTrig {

namespace Rec {
constexpr int DataType = 112;
constexpr int EnabledBits = 231;
constexpr int MaChannel = 328;    // u32
constexpr int SloChannel = 332;   // u32
constexpr int Magic = 336;        // u16, 2000
constexpr int TwoMicros = 338;    // u16
constexpr int DataLength = 340;
constexpr int Frame = 341;
constexpr int Errors = 342;
constexpr int Slots = 343;
constexpr int SlotSize = 25;
} // namespace Rec

constexpr int kBufferLength = 316;
constexpr int kEvents = 8;
constexpr int kDataBytes = 8;
constexpr int kMaxBypass = 244;
enum DataType : quint8 { Cdm = 0, Cds = 1 };

// The sample periods in 2 us: 2 / (1,000,000 / rate) + 0.5, truncated (400
// at 200 MHz); 0 for a rate of 0.
quint16 TwoMicrosecondPeriods(quint64 sampleRate);
// The family's default record (sample rate kept): start of frame, MA 0, SLO
// 1, data length 12, the 2-us length of 50 MHz, the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec);
// The record of a trigger converted from a protocol-analyzer capture: 200
// MHz, start of frame, MA and SLO the first two of `channels`.
void SetConversionRecord(TRIG_RECORD& rec, const QList<int>& channels);
// The 316-byte buffer; the 2-us length is made from the record's sample rate.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);

} // namespace BissCTrig

class BissC_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The dialog's type of data; the editor follows it.
    void setDataType(int type);

    quint16 valueWord = 0, maskWord = 0;   // 10 significant bits each
    quint8 ctsValue = 0, ctsCompared = 0;
    quint8 idlValue = 0, idlMask = 0;
    quint8 dataValue[BissCTrig::kDataBytes] = {};
    quint8 dataMask[BissCTrig::kDataBytes] = {};
    quint8 dataCount = 0;
    quint8 bypassCount = 0;
    quint8 bypassOn = 0;
    quint8 dataType = BissCTrig::Cdm;
};

// The editor side of a BiSS-C event: follows the dialog's type of data (the
// widget library implements it).
class BissCEventEditor
{
public:
    virtual ~BissCEventEditor() = default;
    virtual void applyDataType(int type) = 0;
};

class BissC_ClauseStruct : public KitClause<BissC_TrigObj>
{
public:
    explicit BissC_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    bool stopOfFrame = false, startOfFrame = false, crc4Error = false, crc6Error = false;
    int dataLength = 12;
    quint8 dataType = BissCTrig::Cdm;
};
