#pragma once
// The USB Power Delivery trigger program (trigger type 25, LA work mode
// 124): eight packet events (the ordered set, the message header and a data
// object, or the extended header and four data bytes at a fixed or any
// offset), two counters and two timers over a copy of the trigger record,
// with the CC channel, the data rate, the start/end-of-frame and error
// conditions and the 292-byte firmware buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + i SOP kind of event i   120 + i data object index   128 + i fixed position
//   136 + 2 i u16 fixed offset    152 u32 data rate (kbit/s)  231 bit i: event i used
//   329 u32 CC channel
//   333 u16 bits 0-9 the half-bit time, 335 u16 bits 0-9 the quarter-bit time (samples)
//   337 u8 quarter bits in 25 us
//   338 bits 0-1 data-match kind (0 extended data bytes, 2 data object), 5 end of
//       frame, 6 start of frame, 7 an event has a data condition
//   339 bit 0 CRC32 error, 1 SOP error, 2 EOP error, 3 chunked-bit error, 5-6 carried
//   340 + 22 i the slot of event i: u16 offset (bits 0-8) and match kind (bits 12-14),
//       u16 SOP value and mask, u16 header value and mask, u16 extended header value
//       and mask, data value and mask (most significant byte first)
// Buffer: the channel mask, the clause block at 20, record 333..339 at 109,
// the slots at 116.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace UsbPdTrig {

namespace Rec {
constexpr int SopKind = 112;
constexpr int DataObjIndex = 120;
constexpr int FixedPos = 128;
constexpr int FixedOffset = 136;
constexpr int DataRate = 152;
constexpr int EnabledBits = 231;
constexpr int Channel = 329;
constexpr int HalfBit = 333;
constexpr int QuarterBit = 335;
constexpr int Window = 337;
constexpr int Flags1 = 338;
constexpr int Flags2 = 339;
constexpr int Slots = 340;
constexpr int SlotSize = 22;
} // namespace Rec

constexpr int kBufferLength = 292;
constexpr int kEvents = 8;
constexpr int kWorkMode = 124;

// The option bits of the dialog (usTrigOption).
enum Option : quint16 {
    OptStart = 1 << 0, OptEnd = 1 << 1, OptDataCondition = 1 << 2, OptCrc = 1 << 3, OptSopError = 1 << 4,
    OptEopError = 1 << 5, OptChunkError = 1 << 6, OptCarried5 = 1 << 7, OptCarried6 = 1 << 8,
};

// The SOP table of the event editor: text, value (K-code nibbles) and mask.
struct SopKind {
    const char *text;
    quint16 value;
    quint16 mask;
};
constexpr int kSopKinds = 8;
extern const SopKind kSopTable[kSopKinds];

// The bit timing of a sample rate and data rate (kbit/s): the half bit and
// the quarter bit in samples (low 10 bits) and the quarter bits in
// `windowUs` microseconds (low 8 bits); all 0 for a data rate of 0.
struct BitTiming {
    quint16 half = 0, quarter = 0;
    quint8 window = 0;
};
BitTiming TimingFor(quint64 sampleRate, quint32 kbps, double windowUs);

// Writes the timing of the record's sample rate and data rate (+333, +335;
// +337 too when `window`), keeping bits 10-15.
void ApplyTiming(TRIG_RECORD &rec, quint32 kbps, bool window);

// The default record of the dialog's Default (rate kept): CC 0, start of
// frame with data-object matching, bit 6 of +339, timing for 300 kbit/s.
void SetDefaultRecord(TRIG_RECORD &rec);
// The default record for a CC channel (a protocol-mode default): start of frame only.
void SetDefaultRecordForChannel(TRIG_RECORD &rec, int channel);
// The 292-byte buffer; false for a channel the mask cannot carry.
bool BuildFwBuffer(const TRIG_RECORD &rec, FwTrigBuffer *out, QList<int> *usedChannels, QString *error = nullptr);

// The data rate as the dialog's edit shows it, read back unchanged ("300", "1500").
QString DataRateText(quint32 kbps);

} // namespace UsbPdTrig

class USBPD_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD *record) override;

    bool extended() const { return headerMask != 0 && (headerValue & 0x8000); }

    quint8 sopKind = 0;
    quint8 dataObjIndex = 0;
    quint8 fixedPos = 0;
    quint16 fixedOffset = 0;
    quint16 sopValue = 0, sopMask = 0;
    quint16 headerValue = 0, headerMask = 0;
    quint16 extHeaderValue = 0, extHeaderMask = 0;
    quint32 dataValue = 0, dataMask = 0;
    quint16 matchWord = 0;   // bits 0-8 byte offset, 9-11 match kind (4 data object, 1 extended bytes)
};

class USBPD_ClauseStruct : public KitClause<USBPD_TrigObj>
{
public:
    explicit USBPD_ClauseStruct(const TRIG_RECORD *record);

    bool transferProtocol(bool toRecord) override;

    quint16 usTrigOption = 0;
    quint32 uiDataRate = 0;
};
