#include "la/trigger/protocols/spi/SpiClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>

using namespace SpiTrig;

namespace {

bool bitAt(const quint8* field, int i) { return (field[i / 8] >> (i % 8)) & 1; }
void putBit(quint8* field, int i, bool on)
{
    if (on)
        field[i / 8] |= quint8(1u << (i % 8));
}

} // namespace

namespace SpiTrig {

int WordsThatFit(int wordSize)
{
    if (wordSize <= 0)
        return 0;
    return qMin(kWords, 128 / wordSize);
}

} // namespace SpiTrig

int SPI_TrigObj::packedWords() const
{
    const int limit = WordsThatFit(wordSize);
    int n = 0;
    for (int k = 0; k < limit; ++k)
        if (maskWords[k])
            n = k + 1;
    return n;
}

namespace {

// The largest fixed offset whose pattern end, (offset + words) x word size
// - 1, still fits the slot's 12 bits: a record's end position reads back
// into the offset it was written from.
int maxFixedOffset(int wordSize, int words)
{
    return wordSize > 0 ? qMax(0, 0x1000 / wordSize - words) : 0;
}

} // namespace

bool SPI_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    quint8* rec = record->bytes();
    if (toRecord) {
        TrigKit::setBits(s[0], 0x20, eventFlags & Flag::MisoDelay);
        TrigKit::setBits(s[0], 0x10, eventFlags & Flag::Dual);
        TrigKit::setBits(s[0], 0x08, eventFlags & Flag::FixedOffset);
        const int w = qBound(0, wordSize, 32);
        const int words = packedWords();
        std::memset(s + 3, 0, 32);
        int bit = 0;
        for (int k = words - 1; k >= 0; --k)
            for (int b = 0; b < w; ++b, ++bit) {
                putBit(s + 3, bit, (valueWords[k] >> b) & 1);
                putBit(s + 19, bit, (maskWords[k] >> b) & 1);
            }
        quint16 end = 0;
        if ((eventFlags & Flag::FixedOffset) && w && words)
            end = quint16((qBound(0, fixedOffset, maxFixedOffset(w, words)) + words) * w - 1) & 0x0FFF;
        const quint16 old = qFromLittleEndian<quint16>(s + 1);
        qToLittleEndian(quint16((old & 0xF000) | end), s + 1);
        eventByte(record, Rec::Direction) = eventFlags & Flag::DirectionMask;
        eventByte(record, Rec::WordCount) = quint8(words);
        return true;
    }
    eventFlags = quint8(((s[0] & 0x20) ? Flag::MisoDelay : 0) | ((s[0] & 0x10) ? Flag::Dual : 0)
                        | ((s[0] & 0x08) ? Flag::FixedOffset : 0));
    wordSize = rec[Rec::WordSize] & 0x3F;
    const int words = eventByte(record, Rec::WordCount);
    std::memset(valueWords, 0, sizeof valueWords);
    std::memset(maskWords, 0, sizeof maskWords);
    const int w = wordSize;
    int read = 0;
    if (w > 0 && w <= 32) {
        for (int bit = 0; read < words && read < kWords && bit + w <= 128; ++read) {
            const int k = words - 1 - read;
            quint32 v = 0, m = 0;
            for (int b = 0; b < w; ++b, ++bit) {
                v |= quint32(bitAt(s + 3, bit)) << b;
                m |= quint32(bitAt(s + 19, bit)) << b;
            }
            if (k >= 0 && k < kWords) {
                valueWords[k] = v;
                maskWords[k] = m;
            }
        }
    }
    fixedOffset = 0;
    if (w && (eventFlags & Flag::FixedOffset) && words) {
        const unsigned end = qFromLittleEndian<quint16>(s + 1) & 0x0FFF;
        fixedOffset = qBound(0, int((end + 1) / unsigned(w)) - words, maxFixedOffset(w, words));
    }
    eventFlags |= eventByte(record, Rec::Direction) & Flag::DirectionMask;
    return true;
}

// ---------------------------------------------------------------------------
SPI_ClauseStruct::SPI_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Clock, Rec::Clock + 4, Rec::Clock + 8, Rec::Clock + 12})
{
}

bool SPI_ClauseStruct::transferProtocol(bool toRecord)
{
    const bool ok = transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            TrigKit::setBits(rec[Rec::Param0], 0x20, optionBits & Option::NoChipSelect);
            TrigKit::setBits(rec[Rec::Param0], 0x40, optionBits & Option::FallingEdge);
            TrigKit::setBits(rec[Rec::Param0], 0x80, optionBits & Option::CsActiveHigh);
            rec[Rec::Param1] = quint8((rec[Rec::Param1] & 0xF0) | ((optionBits >> Option::DelayShift) & 0x0F));
            trigWriteU16(m_record, Rec::Guard, quint16(frameGuardNs & 0xFFFF));
            rec[Rec::GuardHigh] = quint8((frameGuardNs >> 16) & 0x03);
            rec[Rec::WordSize] = quint8((rec[Rec::WordSize] & 0xC0) | (wordSize & 0x3F));
            return;
        }
        optionBits = quint8(((rec[Rec::Param0] & 0x20) ? Option::NoChipSelect : 0)
                            | ((rec[Rec::Param0] & 0x40) ? Option::FallingEdge : 0)
                            | ((rec[Rec::Param0] & 0x80) ? Option::CsActiveHigh : 0)
                            | ((rec[Rec::Param1] & 0x0F) << Option::DelayShift));
        frameGuardNs = quint32(rec[Rec::GuardHigh] & 0x03) << 16 | trigReadU16(m_record, Rec::Guard);
        wordSize = rec[Rec::WordSize] & 0x3F;
    });
    if (!toRecord && (m_record.bytes()[Rec::Param6] & kPresetMarker)) {
        channelsPreset = true;
        setProgramPresent(false);
    }
    return ok;
}

// ---------------------------------------------------------------------------
namespace SpiTrig {

void SetDefaultRecord(TRIG_RECORD& rec)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    rec.bytes()[Rec::WordSize] = 8;
    rec.bytes()[Rec::Param6] = kPresetMarker;
    trigWriteI32(rec, Rec::Clock, 1);
    trigWriteI32(rec, Rec::ChipSelect, 0);
    trigWriteI32(rec, Rec::Mosi, 2);
    trigWriteI32(rec, Rec::Miso, 3);
}

void SetConversionRecord(TRIG_RECORD& rec, const QList<int>& ch)
{
    SetDefaultRecord(rec);
    const int at[4] = {Rec::ChipSelect, Rec::Mosi, Rec::Miso, Rec::Clock};
    for (int k = 0; k < 4 && k < ch.size(); ++k)
        trigWriteI32(rec, at[k], ch.at(k) & 0xFFFF);
    rec.u64TimingRate = 200000000;
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    const ClauseFamilyLayout* layout = clauseFamilyLayout(LaTrigSPI);
    if (!out || !layout)
        return false;
    FwTrigBuffer buffer(kBufferLength);
    quint8* b = buffer.data();
    const QList<int> used = writeFwTrigChannelHeader(
        b, {trigReadI32(rec, Rec::Clock), trigReadI32(rec, Rec::ChipSelect), trigReadI32(rec, Rec::Mosi),
            trigReadI32(rec, Rec::Miso)},
        false);
    packClauseFamily(rec, *layout, b);
    if (usedChannels)
        *usedChannels = used;
    *out = std::move(buffer);
    return true;
}

} // namespace SpiTrig
