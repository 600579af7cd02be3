#pragma once
// The SENT trigger program: eight message events (a fast-channel message's
// status nibble and up to eight data nibbles in two groups, or a Short or
// Enhanced serial message's identifier and data), two counters and two
// timers over a copy of the trigger record, with the SENT settings (LA
// channel, clock tick, nibbles per message, version, CRC variant, pause
// pulse, message format, start-of-message and error conditions) and the
// 260-byte firmware buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   226 bit 7 set: bits 0-4 hold the clock-tick index (0..24)
//   227 u8 AUX   228 u8 version (0 "2008", 1 "2010/2016")
//   229 u8 data nibbles per message (1..8)   231 bit i: event i is used
//   329 u32 LA channel
//   333 u32 clock tick in sample periods
//   337 bits 0-3 nibbles, bit 4 always 1, bits 5-6 message format, bit 7 0
//   338 bit 2 CRC recommended, 3 any CRC-error condition, 4 pause pulse,
//       5 start of Enhanced, 6 start of Short, 7 start of a fast message
//   339 bit 3 sync pulse error, 4 pulse period error, 5 Enhanced CRC error,
//       6 Short CRC error, 7 Fast CRC error
//   340 + 18 i the slot of event i: 0 bits 6, 7 AUX; 1 message ID, 2 its
//       mask; u16 data at 3, mask at 5; 7 S&C value (0-3) and mask (4-7);
//       8 group 1 (nibbles 1..4): count in bits 0-2, reserved flag 6,
//       operator 7 (1: not equal); u16 value at 9, mask at 11; 13..17 the
//       same for group 2 (nibbles 5..8)
// Byte 230 (counter and timer flags) and byte 231 stay the framework's: the
// clock-tick index lives in byte 226 and the message format in byte 337.
// A record whose byte 226 lacks bit 7 (written by an older layout) keeps
// the clock-tick index in byte 231.
// Buffer: the channel mask, the clause block at 20, record 333..339 at 109,
// the slots at 116.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace SentTrig {

namespace Rec {
constexpr int TickIndex = 226;
constexpr quint8 TickIndexMark = 0x80;
constexpr int Aux = 227;
constexpr int Version = 228;
constexpr int Nibbles = 229;
constexpr int EnabledBits = 231;
constexpr int Channel = 329;     // u32
constexpr int Tick = 333;        // u32
constexpr int Format = 337;
constexpr int Flags1 = 338;
constexpr int Flags2 = 339;
constexpr int Slots = 340;
constexpr int SlotSize = 18;
} // namespace Rec

constexpr int kBufferLength = 260;
constexpr int kEvents = 8;
constexpr int kTickCount = 25;

enum Format : quint8 { Fast = 0, Short = 1, Enhanced = 2 };

// The clock-tick table in microseconds (index 0..24) and its texts ("4.5 us").
double TickMicroseconds(int index);
QString TickText(int index);
// The clock tick in sample periods: T * 1000 / (10^9 / rate), truncated; 0
// for a rate of 0 or an index outside the table.
quint32 TickSamplePeriods(int index, quint64 sampleRate);
// The clock-tick index a record holds (0 for one outside the table).
int TickIndexOf(const TRIG_RECORD& rec);

} // namespace SentTrig

class SENT_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The dialog's AUX flag and message format; the editor follows them.
    void setAux(bool on);
    void setMessageFormat(int format);

    quint8 auxA = 0, auxB = 0;
    quint8 idValue = 0, idMask = 0;
    quint16 dataValue = 0, dataMask = 0;
    quint8 scValue = 0, scMask = 0;
    struct Group {
        quint8 count = 0, reserved = 0, notEqual = 0;
        quint16 value = 0, mask = 0;
    } group[2];
    bool aux = false;
    quint8 version = 1;
    quint8 nibbles = 6;
    quint8 format = SentTrig::Fast;
};

// The editor side of a SENT event: follows the dialog's message format and
// AUX flag (the widget library implements it).
class SentEventEditor
{
public:
    virtual ~SentEventEditor() = default;
    virtual void applyMessageFormat(int format) = 0;
    virtual void updateAuxGroup() = 0;
};

class SENT_ClauseStruct : public KitClause<SENT_TrigObj>
{
public:
    explicit SENT_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint32 tick = 0;           // sample periods
    quint8 nibbles = 6;
    quint8 bit4 = 0;            // byte 337 bit 4 as read
    quint8 format = SentTrig::Fast;
    quint8 bit7 = 0;            // byte 337 bit 7 as read
    bool crcRecommended = true;
    bool crcErrorTrigger = false;
    bool pause = false;
    bool startEnhanced = false, startShort = false, startFast = false;
    bool syncError = false, periodError = false;
    bool enhancedCrcError = false, shortCrcError = false, fastCrcError = false;
    bool aux = false;
    quint8 version = 1;
    quint8 tickIndex = 0;
};

namespace SentTrig {

// The family's default record (sample rate kept): channel `channel`, "3 us",
// 6 nibbles, "2010/2016", recommended CRC, no pause pulse, fast messages, no
// condition, the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec, int channel = 0);
// The problem with a record's channel (empty: none): the 16-bit mask
// carries channels 0..15 only.
QString ChannelProblem(const TRIG_RECORD& rec);
// The 260-byte buffer, with the clock tick computed again from the record's
// tick index and sample rate; false with a message for a channel the mask
// cannot carry.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace SentTrig

