#pragma once
// The SPI trigger program: eight data-pattern events (up to eight words of
// the bus word size, 128 bits at most, at any or at a fixed word offset, on
// MOSI, MISO or both), two counters and two timers over a copy of the trigger
// record, with the SPI settings of the protocol block and the 396-byte
// firmware buffer. Works without editors.
//
// Record (absolute offsets; a stored format):
//   112 + n u8 data direction of event n   120 + n u8 pattern words of event n
//   328 i32 clock   332 i32 chip select   336 i32 MOSI   340 i32 MISO
//   344 bit 5 CS not used, bit 6 latch on the falling edge, bit 7 CS active high
//   345 bits 0-3 output delay (5 ns steps)   346 u16 + 348 bits 0-1 frame guard time (ns)
//   349 bits 0-5 word size   350 bit 3 channels preset (defaults keep the channels)
//   351 + 35 n the slot of event n: byte 0 bit 3 fixed offset, bit 4 dual data,
//   bit 5 MISO with output delay; 1..2 bits 0-11 pattern end position (bits);
//   3..18 value, 19..34 care mask (128 bits, bit i in byte i / 8; the last word
//   in the lowest bits)
// Buffer: the four channel masks, the clause block at 20, record 344..350 at
// 109, the eight slots at 116.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/TrigObj.h"
#include "la/trigger/TrigRecord.h"

#include <QList>

namespace SpiTrig {

namespace Rec {
constexpr int Direction = 112;   // u8 x 8
constexpr int WordCount = 120;   // u8 x 8
constexpr int EnabledBits = 231;
constexpr int Clock = 328;       // i32
constexpr int ChipSelect = 332;
constexpr int Mosi = 336;
constexpr int Miso = 340;
constexpr int Param0 = 344;
constexpr int Param1 = 345;
constexpr int Guard = 346;       // u16 + 2 bits at 348
constexpr int GuardHigh = 348;
constexpr int WordSize = 349;
constexpr int Param6 = 350;
constexpr int Slots = 351;
constexpr int SlotSize = 35;
} // namespace Rec

constexpr int kBufferLength = 396;
constexpr int kEvents = 8;
constexpr int kWords = 8;
constexpr quint8 kPresetMarker = 0x08;   // byte 350
constexpr quint32 kGuardMax = 0x3FFFF;   // 18 bits of ns

// Option bits of the clause (optionBits).
namespace Option {
constexpr quint8 NoChipSelect = 0x01;
constexpr quint8 FallingEdge = 0x02;
constexpr quint8 CsActiveHigh = 0x04;
constexpr int DelayShift = 3;            // bits 3-6
} // namespace Option

// Event flags (eventFlags).
namespace Flag {
constexpr quint8 DirectionMask = 0x1F;
constexpr quint8 MisoDelay = 0x20;
constexpr quint8 Dual = 0x40;
constexpr quint8 FixedOffset = 0x80;
} // namespace Flag

// The words that fit 128 bits at a word size (at most 8).
int WordsThatFit(int wordSize);

} // namespace SpiTrig

class SPI_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The pattern words N the slot holds: the last word with a care bit, among
    // those that fit 128 bits.
    int packedWords() const;

    quint8 eventFlags = 0;
    quint32 valueWords[SpiTrig::kWords] = {};
    quint32 maskWords[SpiTrig::kWords] = {};
    int fixedOffset = 0;
    int wordSize = 8;
};

class SPI_ClauseStruct : public KitClause<SPI_TrigObj>
{
public:
    explicit SPI_ClauseStruct(const TRIG_RECORD* record);

    // 0 clock, 1 chip select, 2 MOSI, 3 MISO; others -1 / ignored.
    bool transferProtocol(bool toRecord) override;

    quint8 optionBits = 0;
    quint32 frameGuardNs = 0;
    quint8 wordSize = 8;
    bool channelsPreset = false;
};

namespace SpiTrig {

// Clears the record: word size 8, the channels-preset marker, clock 1, CS 0,
// MOSI 2, MISO 3.
void SetDefaultRecord(TRIG_RECORD& rec);
// As the default, with the channels chip select, MOSI, MISO, clock of a
// converted capture and a timing rate of 200 MHz.
void SetConversionRecord(TRIG_RECORD& rec, const QList<int>& csMosiMisoClock);
// The 396-byte buffer of a record.
bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);

} // namespace SpiTrig
