/*
 * Moves BiSS-C trigger settings between editable objects and the byte layout of a TRIG_RECORD, and
 * turns a finished record into the firmware buffer. Each event object reads and writes its own
 * slot, while the clause handles the frame, error, length and timing fields that all events share.
 * The data type is a single record byte written by both, so the event slots do not hold their own
 * copy. The 2 us length is derived from the sample rate on save and again when the buffer is
 * built.
 */
#include "la/trigger/protocols/bissc/BissCClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace BissCTrig;

namespace BissCTrig {

// Rounds to the nearest whole period: 200 MHz gives 2.0 / 0.005 + 0.5 = 400.5, stored as 400.
// Rates below 250 kHz yield 0, and long results saturate at 0xFFFF instead of wrapping.
quint16 TwoMicrosecondPeriods(quint64 sampleRate)
{
    const qint64 rate = qint64(sampleRate);
    if (rate <= 0)
        return 0;
    const double periods = 2.0 / (1000000.0 / double(rate)) + 0.5;
    return periods >= 65535.0 ? 0xFFFF : quint16(periods);
}

} // namespace BissCTrig

void BissC_TrigObj::setDataType(int type)
{
    // Any value other than Cds falls back to Cdm, the same rule the load paths apply to the record
    // byte.
    dataType = type == Cds ? Cds : Cdm;
    if (auto* e = dynamic_cast<BissCEventEditor*>(editor()))
        e->applyDataType(dataType);
}

bool BissC_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    if (toRecord) {
        // The top two bits of byte 0 are cleared on save and on load, so loading also modifies the
        // slot.
        s[0] &= 0x3F;
        s[8] = quint8((s[8] & 0x70) | (bypassOn ? 0x80 : 0) | (dataCount & 0x0F));
        // A count set while bypass is off is not kept: it is saved as 0 and reads back as 0.
        s[7] = bypassOn ? bypassCount : 0;
        const quint16 value = qFromLittleEndian<quint16>(s + 1), mask = qFromLittleEndian<quint16>(s + 3);
        // Bits 10..14 belong to other settings and must survive. With 0x0400 stored, valueWord
        // 0x155 and ctsValue set, the result is 0x8555.
        qToLittleEndian(quint16((value & 0x7C00) | (valueWord & 0x3FF) | (ctsValue ? 0x8000 : 0)), s + 1);
        qToLittleEndian(quint16((mask & 0x7C00) | (maskWord & 0x3FF) | (ctsCompared ? 0x8000 : 0)), s + 3);
        s[5] = idlValue;
        s[6] = idlMask;
        // The value starts at byte 9 and the mask at 17, so kDataBytes above 8 would let the mask
        // overwrite the value.
        std::memcpy(s + 9, dataValue, kDataBytes);
        std::memcpy(s + 17, dataMask, kDataBytes);
        rec[Rec::DataType] = dataType;
        return true;
    }
    s[0] &= 0x3F;
    bypassOn = (s[8] >> 7) & 1;
    dataCount = s[8] & 0x0F;
    bypassCount = s[7];
    const quint16 value = qFromLittleEndian<quint16>(s + 1), mask = qFromLittleEndian<quint16>(s + 3);
    valueWord = value & 0x3FF;
    maskWord = mask & 0x3FF;
    ctsValue = (value >> 15) & 1;
    ctsCompared = (mask >> 15) & 1;
    idlValue = s[5];
    idlMask = s[6];
    std::memcpy(dataValue, s + 9, kDataBytes);
    std::memcpy(dataMask, s + 17, kDataBytes);
    dataType = rec[Rec::DataType] == Cds ? Cds : Cdm;
    return true;
}

// ---------------------------------------------------------------------------
BissC_ClauseStruct::BissC_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::MaChannel, Rec::SloChannel})
{
}

bool BissC_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            TrigKit::setBits(rec[Rec::Frame], 0x20, stopOfFrame);
            TrigKit::setBits(rec[Rec::Frame], 0x40, startOfFrame);
            // Clears bits 3 and 4, forces bit 7 and keeps the low three: 0x1F becomes 0x87, then
            // 0xC7 if only crc6Error is set.
            rec[Rec::Errors] = quint8((rec[Rec::Errors] & ~0x18) | 0x80);
            TrigKit::setBits(rec[Rec::Errors], 0x20, crc4Error);
            TrigKit::setBits(rec[Rec::Errors], 0x40, crc6Error);
            trigWriteU16(m_record, Rec::TwoMicros, TwoMicrosecondPeriods(m_record.u64SampleRate));
            trigWriteU16(m_record, Rec::Magic, 2000);
            rec[Rec::DataLength] = quint8(dataLength);
            rec[Rec::DataType] = dataType;
            return;
        }
        stopOfFrame = rec[Rec::Frame] & 0x20;
        startOfFrame = rec[Rec::Frame] & 0x40;
        crc4Error = rec[Rec::Errors] & 0x20;
        crc6Error = rec[Rec::Errors] & 0x40;
        dataLength = rec[Rec::DataLength];
        dataType = rec[Rec::DataType] == Cds ? Cds : Cdm;
    });
}

// ---------------------------------------------------------------------------
namespace BissCTrig {

void SetDefaultRecord(TRIG_RECORD& rec)
{
    // Read before the memset, which would otherwise wipe the caller's sample rate.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    r[Rec::Frame] = 0x40;
    r[Rec::Errors] = 0x80;
    trigWriteU32(rec, Rec::MaChannel, 0);
    trigWriteU32(rec, Rec::SloChannel, 1);
    r[Rec::DataLength] = 12;
    trigWriteU16(rec, Rec::Magic, 2000);
    // 100 periods are 2 us at 50 MHz, whatever sample rate was kept; saving the clause or building
    // the buffer recalculates it.
    trigWriteU16(rec, Rec::TwoMicros, 100);
    rec.u64TimingRate = 50000000;
}

void SetConversionRecord(TRIG_RECORD& rec, const QList<int>& channels)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, kTrigRecordHeaderWord);
    rec.u64SampleRate = 200000000;
    rec.u64TimingRate = 200000000;
    quint8* r = rec.bytes();
    r[Rec::Frame] = 0x40;
    // A short list falls back to channels 0 and 1; only the low 16 bits are kept, so -1 becomes
    // 0xFFFF.
    trigWriteU32(rec, Rec::MaChannel, quint32(channels.value(0, 0) & 0xFFFF));
    trigWriteU32(rec, Rec::SloChannel, quint32(channels.value(1, 1) & 0xFFFF));
    r[Rec::DataLength] = 12;
    trigWriteU16(rec, Rec::Magic, 2000);
    trigWriteU16(rec, Rec::TwoMicros, 400);
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    if (!out)
        return false;
    // Works on a heap copy so that the refreshed timing never reaches the caller's record.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The 2-us length of the capture's sample rate, which may have changed
    // since the trigger was saved.
    trigWriteU16(*copy, Rec::TwoMicros, TwoMicrosecondPeriods(copy->u64SampleRate));
    return TrigKit::packFamilyBuffer(*copy, LaTrigBissC,
                                     {int(trigReadU32(*copy, Rec::MaChannel)), int(trigReadU32(*copy, Rec::SloChannel))},
                                     false, out, usedChannels);
}

} // namespace BissCTrig
