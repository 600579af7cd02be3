#pragma once
// The DisplayPort AUX trigger program: eight AUX request or reply patterns
// (each byte a value and a mask), two counters and two timers over a copy of
// the trigger record, with the DP AUX settings of the protocol block (port
// or LA channel, AUX data rate, simple triggers, address-list version) and
// the 456-byte firmware buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + 2 i u16 event flags   128 u32 half-bit rate (Hz)   132 u8 address-list version
//   328 u8 protocol port   329 u32 AUX channel
//   333 u16 samples per half bit   335 u16 per quarter bit   337 u16 no-reply timeout (256 samples)
//   339 u8 simple triggers   340..343 carried   344 + 42 i the slot of event i
// Buffer: channel mask, nine zero words, the clause block at 20, record
// 333..343 at 109, the slots at 120.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace DpAuxTrig {

namespace Rec {
constexpr int EventFlags = 112;   // u16 x 8
constexpr int HalfBitRate = 128;  // u32
constexpr int Version = 132;      // u8
constexpr int EnabledBits = 231;
constexpr int PortFlag = 328;
constexpr int Channel = 329;      // u32
constexpr int HalfBit = 333;      // u16
constexpr int QuarterBit = 335;   // u16
constexpr int NoReply = 337;      // u16
constexpr int Simple = 339;       // u8
constexpr int Slots = 344;
constexpr int SlotSize = 42;
} // namespace Rec

constexpr int kBufferLength = 456;
constexpr int kEvents = 8;
constexpr int kPatternBytes = 20;

// Simple-trigger bits of record byte 339.
namespace Simple {
constexpr quint8 NoReply = 0x01;
constexpr quint8 SinkEnd = 0x08;
constexpr quint8 SinkStart = 0x10;
constexpr quint8 SourceEnd = 0x20;
constexpr quint8 SourceStart = 0x40;
constexpr quint8 Written = NoReply | SinkEnd | SinkStart | SourceEnd | SourceStart;
} // namespace Simple

// The address-list versions of the event editor (18 rows) and their masks.
struct DpcdVersionRow {
    const char* name;
    quint32 dpMask, edpMask, dpMaskForEdp;
};
int DpcdVersionCount();
QString DpcdVersionName(int i);
const DpcdVersionRow* DpcdVersion(int i);

// The sample counts of a rate: samples per half bit and per quarter bit (low
// 16 bits, as the record keeps them), and the no-reply timeout in units of
// 256 samples (at most 0xFFFF). A half-bit rate of 0 gives 0 for the first two.
struct SampleCounts {
    quint16 halfBit = 0, quarterBit = 0, noReply = 0;
    bool fits = true;   // the half-bit count fits 16 bits
};
SampleCounts CountsFor(quint64 sampleRate, quint32 halfBitRate);

// The request commands of the editor (row, name, command byte) and the reply kinds.
extern const char* const kRequestNames[9];
extern const quint8 kRequestCodes[9];
extern const char* const kReplyNames[8];
extern const quint8 kReplyCodes[8];

// The AUX half-bit rate (record +128) of a data-rate text in kHz: the
// number times 2000, truncated; a text that is not a number, a negative one
// and NaN give 0, a rate above the 32-bit field its largest value.
quint32 HalfBitRateOfText(const QString& kHz);

// A data box: at most two characters of 0-9, A-F and X (upper-cased; other
// characters are dropped).
QString SanitizeHexText(const QString& text, int n = 2);
// A data box's value and mask: an empty box compares 00h; the first
// character is the high nibble, the second the low one ("7" is 70h); an X
// nibble is not compared.
quint8 DataByteValue(const QString& box);
quint8 DataByteMask(const QString& box);
// The box text of a value and mask ("XX", "X5", "5X" or two hex digits).
QString FormatDataByteText(quint8 value, quint8 mask);

// An event as the editor describes it.
struct Pattern {
    bool reply = false;
    bool raw = false;
    int command = 0;        // request row 0..8 or reply kind 0..7 (raw mode: the combo's index)
    int address = -1;       // native requests: 0..0xFFFFF, -1 any address
    int length = 0;         // native requests: 0 any, 1..16
    int dataSize = 0;       // cbDataSize (0..16; raw mode 0..20)
    QString data[kPatternBytes];   // the data boxes' texts
};

} // namespace DpAuxTrig

class DP_AUX_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    DP_AUX_TrigObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The value and mask bytes of a described pattern (the editor's save).
    // Bytes the pattern does not name keep their content.
    void setPattern(const DpAuxTrig::Pattern& p);

    quint16 usEventFlags = 0;
    int iByteCount = 0;
    bool fReply = false;
    bool fI2cReply = false;
    bool fSlotFlag6 = false, fSlotFlag7 = false;
    quint8 aucValue[DpAuxTrig::kPatternBytes] = {};
    quint8 aucMask[DpAuxTrig::kPatternBytes] = {};

private:
    quint8 m_keptByte0 = 0;   // bits 1..7 of slot byte 0, as read
};

class DP_AUX_ClauseStruct : public KitClause<DP_AUX_TrigObj>
{
public:
    explicit DP_AUX_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;
    void setAddressListVersion(int v);

    bool fRecordValid = false;
    quint16 usHalfBit = 0, usQuarterBit = 0, usNoReply = 0;
    quint8 ucSimpleTrig = 0;
    quint32 uiHalfBitRate = 0;
    quint8 fProtocolPort = 0;
    int iAddrListVersion = 0;
};

// Fills a default record (the sample rate read first, then the record
// cleared): counts for the default 1000 kHz data rate, SOF(Source), the port
// flag and the AUX channel.
void DpAuxSetDefaultRecord(TRIG_RECORD& rec, bool port, int channel = 0);
// Whether the record's trigger runs on the instrument's DP AUX port.
bool DpAuxUsesProtocolPort(const TRIG_RECORD& rec);
// The 456-byte buffer of a record. The sample counts are computed again for
// the record's sample rate when it differs from the rate they were saved
// for; false (nothing built, with the reason in *error) when the data rate's
// half-bit count does not fit 16 bits at that rate, or when the AUX signal
// comes from an LA channel the 16-bit mask cannot name (16 on).
bool buildDpAuxTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
bool buildDpAuxTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error);
