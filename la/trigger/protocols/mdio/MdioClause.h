#pragma once
// The MDIO trigger program: eight frame events (start code, operation, PHY
// and register address with their operators, the 16-bit data pattern), two
// counters and two timers over a copy of the trigger record, with the MDIO
// settings (MDC and MDIO channels, latch edge, preamble length, start of
// frame, stop of frame and TA error) and the 184-byte firmware buffer.
// Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + i register operator of event i, 120 + i PHY operator (the editor's)
//   231 bit i: event i is used
//   328 u32 MDC channel   332 u32 MDIO channel
//   336 bit 0 TA error, 3 latch on the falling edge, 5 stop of frame, 6 start of frame
//   337 bits 0-6 preamble bits - 1   338 0
//   339 + 9 i the slot of event i: 0 OP one-hot (bits 0-3), ST low bit (4), ST
//       compared (5); 1 PHY value (bits 0-4), range flag (6), negate (7);
//       2 PHY second byte: the care mask, or the upper bound of a range;
//       3, 4 the register the same way; 5-6 data value, 7-8 data mask
//       (big-endian)
//   411 1: the address bytes are written as above. Records of earlier
//       builds (0 here) hold every address test as a range low .. high in
//       bytes 1, 2 and 3, 4; they are read into the form above when loaded.
//
// "=", "!=", ">=" and "<=" write the typed pattern's value and care mask
// (the negate flag for "!=" and "<="); "In Range" and "Not In Range" the two
// values with the range flag, so that the instrument can tell a range from
// a pattern.
// Buffer: the two channel masks, the clause block at 20, record 336..338 at
// 109, the slots at 112.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace MdioTrig {

namespace Rec {
constexpr int RegOperators = 112;
constexpr int PhyOperators = 120;
constexpr int EnabledBits = 231;
constexpr int Mdc = 328;
constexpr int Mdio = 332;
constexpr int Flags = 336;
constexpr int Preamble = 337;
constexpr int Slots = 339;
constexpr int SlotSize = 9;
constexpr int Encoding = 411;
} // namespace Rec

// Record byte 411 of records whose address bytes hold value and care mask.
constexpr quint8 kValueMaskEncoding = 1;
// Slot address byte flags (slot bytes 1 and 3).
constexpr quint8 kRangeFlag = 0x40;
constexpr quint8 kNegateFlag = 0x80;

constexpr int kBufferLength = 184;
constexpr int kEvents = 8;
constexpr int kRevision = 100;

// The operators of the record's index bytes, in the editor's order.
enum Operator { OpEqual = 0, OpNotEqual = 1, OpAtLeast = 2, OpAtMost = 3, OpInRange = 4, OpNotInRange = 5 };
constexpr int kOperatorCount = 6;
// An index byte's operator (another value reads as "=").
int OperatorOf(int index);
bool IsRangeOperator(int op);

// The clause's flag byte (dialog side).
enum Flag : quint8 { StartOfFrame = 0x01, StopOfFrame = 0x02, FallingEdge = 0x04, TaError = 0x08 };

} // namespace MdioTrig

class MDIO_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    MDIO_TrigObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint8 stOp = 0;        // bit 0 ST low bit, 1 ST compared, 2-5 OP one-hot
    quint8 flags = 0;       // bit 0 PHY negate, 1 PHY range, 2 register negate, 3 register range
    quint8 phyValue = 0, phySecond = 0, regValue = 0, regSecond = 0;   // 5 bits each
    quint8 dataHigh = 0, dataLow = 0, maskHigh = 0, maskLow = 0;
    quint8 operators = 0;   // register index << 4 | PHY index
};

class MDIO_ClauseStruct : public KitClause<MDIO_TrigObj>
{
public:
    explicit MDIO_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint8 flagByte = 0;     // MdioTrig::Flag
    quint8 preamble = 31;    // bits - 1
};

namespace MdioTrig {

// The family's default record (sample rate kept): MDC and MDIO channels,
// start of frame set, the program not yet set up.
void SetDefaultRecord(TRIG_RECORD& rec, int mdc = 0, int mdio = 1);
// The 184-byte buffer; used channels MDC, MDIO. A record of the earlier
// range encoding is sent as its ranges mean (UpgradeRangeEncoding). Refused
// (the reason in *error) while MDC or MDIO is a channel beyond the 16 the
// buffer's masks name.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

// An address event field: the slot's bytes for an operator and the patterns
// typed (value and care mask of the first field, value of the second; 5 bits
// each).
struct AddressField {
    quint8 value = 0, second = 0;
    bool negate = false, range = false;
};
AddressField EncodeAddress(int op, quint32 value1, quint32 care1, quint32 value2);

// Rewrites the eight slots of a record of the earlier range encoding (byte
// 411 not kValueMaskEncoding) into the value and care mask form, keeping what
// each address test matches: a range that is a pattern (its low bits free)
// becomes "=" or "!=" with that pattern, any other range "In Range" or "Not
// In Range" with its bounds. Records already in that form are left alone;
// a record without a program only gets the mark.
void UpgradeRangeEncoding(TRIG_RECORD& rec);

} // namespace MdioTrig

// The capture controller's builder of the family (BuildFwBuffer).
bool buildMdioTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
