#pragma once
// The PROFIBUS trigger program: up to eight telegram events (a start
// delimiter SD1, SD2, SD3, SD4 or the short acknowledgement SC with chosen
// header bytes and data-unit bytes), two counters and two timers over a copy
// of the trigger record, with the line settings (an LA channel or the
// instrument's RS-485 port, data rate, start-bit level, parity), the simple
// frame and error conditions and the 371-byte firmware buffer. Works
// without editors.
//
// Record (absolute offsets; a stored format):
//   112 + n u8 frame kind of event n   120 u32 data rate   124 u8 port used
//   231 bit n event n used   328 u8 port preset of the record initialisers
//   329 i32 LA channel   333 u16 bit time (bits 0-14; bit 15 kept)
//   335 u16 half bit time (the same)   337 bits 5, 6, 7: end of frame, start
//   of frame, reserved condition; bits 0-4 kept   338 bit 0 DA/SA error,
//   1 LE error, 2 ED error, 3 SD error, 4 check-sum error, 5 parity error,
//   6 odd parity, 7 start bit high   339 + 32 n the slot of event n
// Event slot: 1 SD code, 2 SD mask, 3 bits 0-2 header count (3-7 kept),
// 4..8 header values, 9..13 header masks, 14 data offset, 15 bits 0-3 data
// count (4-6 kept) and bit 7 fixed offset, 16..23 data values, 24..31 masks.
// Buffer: the channel mask (0x4000 on the port, else 1 << channel), the
// clause block at 20, record 333..338 at 109, the slots at 115.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>
#include <QString>

namespace ProfibusTrig {

namespace Rec {
constexpr int FrameKinds = 112;   // u8 x 8
constexpr int DataRate = 120;     // u32
constexpr int PortUsed = 124;
constexpr int EnabledBits = 231;
constexpr int PortPreset = 328;
constexpr int Channel = 329;      // i32, unaligned
constexpr int BitTime = 333;      // u16
constexpr int HalfBit = 335;      // u16
constexpr int Param4 = 337;
constexpr int Param5 = 338;
constexpr int Slots = 339;
constexpr int SlotSize = 32;
} // namespace Rec

constexpr int kBufferLength = 371;
constexpr int kEvents = 8;
constexpr int kFrameKinds = 5;
constexpr int kMaxFields = 18;      // label/edit pairs of the event editor
constexpr quint32 kBitTimeMax = 0x7FFF;   // 15 bits
constexpr quint64 kDefaultSampleRate = 200000000;

// simpleTrigBits
namespace Simple {
constexpr quint8 EndOfFrame = 0x01, StartOfFrame = 0x02, Reserved = 0x04, DaSaError = 0x08, LeError = 0x10,
                 EdError = 0x20, SdError = 0x40, ChksumError = 0x80;
}
// lineOptionBits
namespace Line {
constexpr quint8 ParityError = 0x01, OddParity = 0x02, StartHigh = 0x04;
}

// The frame kinds of the event editor: each field is a header byte compared
// at a position of the header values (H), data-unit bytes compared at data
// positions 0-7 (D), or shown only (S).
enum class FieldKind { Header, Data, Shown };
struct FrameField {
    const char* label;
    int edits;
    FieldKind kind;
    int position;
    int firstEdit;          // 1..18
    const char* defaultText;
};
struct FrameKind {
    const char* name;
    quint8 code;
    int fieldCount;
    const FrameField* fields;
};
extern const FrameKind ProfiBusFrameKinds[kFrameKinds];
// The number of header fields of a kind (SD1 3, SD2 5, SD3 3, SD4 2, SC 0).
int HeaderCount(int kind);
bool HasDataField(int kind);

// The bit and half bit times in samples: trunc(R / B + 0.5) and
// trunc(R / B / 2 + 0.5); 0 for a rate of 0. fits: both lie in 15 bits.
struct BitTimes {
    quint64 bit = 0, half = 0;
    bool fits = true;
};
BitTimes BitTimesFor(quint64 sampleRate, quint32 dataRate);
// The slowest data rate whose bit time fits 15 bits at the sample rate (0: none).
quint32 SlowestFittingRate(quint64 sampleRate);
// The message naming the slowest rate that fits; empty when the rate fits.
QString BitRateProblem(quint64 sampleRate, quint32 dataRate);
// Writes both bit times into bytes 333 and 335 (bit 15 of each kept).
void WriteBitTimes(TRIG_RECORD& rec, const BitTimes& t);
// The data rate the record's bit times stand for: byte 120, or 9600 for a
// default record that was never saved.
quint32 RecordDataRate(const TRIG_RECORD& rec);

} // namespace ProfibusTrig

// A telegram event.
class ProfiBus_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint8 frameKind = 0;
    quint8 sdCode = 0x10;
    quint8 sdMask = 0xFF;
    quint8 headerCount = 0;       // 3 bits
    quint64 headerValues = 0;     // 40 bits: byte k = header position k
    quint64 headerMasks = 0;
    quint8 dataOffset = 0;
    quint8 dataCount = 0;         // 4 bits
    bool offsetFixed = false;
    quint8 dataValues[8] = {};
    quint8 dataMasks[8] = {};
};

class ProfiBus_ClauseStruct : public KitClause<ProfiBus_TrigObj>
{
public:
    explicit ProfiBus_ClauseStruct(const TRIG_RECORD* record);

    // Signal 0 is the bus line; other signals do not exist (-1).
    bool transferProtocol(bool toRecord) override;

    bool usePort = false;
    quint32 dataRate = 0;
    quint8 simpleTrigBits = 0;
    quint8 lineOptionBits = 0;
    // The port preset (byte 328) the record had when it was read: a save
    // writes it back (the program editor clears the record's body first).
    bool portPreset() const { return m_portPreset; }

private:
    bool m_portPreset = false;
};

namespace ProfibusTrig {

// The family's default record (its sample rate kept; 200 MHz when it has
// none): Start of frame, channel 0, the port preset and flag as given, the
// bit times of 9600 bit/s; the data rate left 0 and the program not set up.
void SetDefaultRecord(TRIG_RECORD& rec, bool port);
// The record of a converted protocol-analyzer capture: 200 MHz, Start of
// frame, the channel, the bit times of the rate, the start-bit level and
// port preset from the module's settings block (byte 132 bit 0, byte 8).
void SetConversionRecord(TRIG_RECORD& rec, int channel, quint32 rate, const quint8* settings, int length);
bool UsesProtocolPort(const TRIG_RECORD& rec);
// The bit times again from the record's sample rate and data rate; false
// (record unchanged, message) when they do not fit their 15 bits.
bool RescaleToSampleRate(TRIG_RECORD& rec, QString* error = nullptr);
// Packs the clause block (from record byte 240), the 6 parameter bytes and
// the 256 bytes of event slots at out (room bytes); answers 351 (0 when the
// room is short).
int PackProfiBusTrigInfo(const TRIG_RECORD& rec, quint8* out, int room);
// The 371-byte buffer, with the bit times of the record's sample rate (a
// copy is rescaled); false with a message when they do not fit or the
// channel is outside the 16-bit mask.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error = nullptr);

} // namespace ProfibusTrig
