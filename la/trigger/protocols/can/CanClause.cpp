/*
 * Packs CAN trigger events and bus settings into the trigger record and builds the firmware buffer
 * from it. Each CAN_TrigObj writes its own slot, while the clause writes the shared flags, rates
 * and bit lengths. Lengths are counted in sample periods and so depend on the sample rate;
 * BuildFwBuffer therefore makes them again on a copy of the record, after RateProblem has accepted
 * the rates. Event identifiers are held in slot order, with the upper 11 bits of a 29-bit
 * identifier lowest.
 */
#include "la/trigger/protocols/can/CanClause.h"

#include "la/trigger/TimingClock.h"
#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace CanTrig;

namespace CanTrig {

// The result fits in three bits, which CAN_TrigObj::transfer places in bits 13-15 of the slot's
// word. A mode not listed gets 1.
quint16 ModeCode(int mode)
{
    switch (mode) {
    case Id29: return 0x3;
    case DataOnly: return 0x4;
    case Id11Data: return 0x5;
    case Id29Data: return 0x7;
    default: return 0x1;
    }
}

// Gives the length of a bit and the distance to its sample point, both rounded. 200 MHz at 400000
// bit/s and 50 % gives 500 and 250. A bit rate of 0 returns before the division.
Lengths LengthsFor(quint64 sampleRate, quint32 bitRate, int samplePointPercent)
{
    Lengths l;
    if (bitRate == 0)
        return l;
    const double b = double(sampleRate) / double(bitRate);
    const double s = double(samplePointPercent) / 100.0;
    const quint64 bit = trigCountOf(b + 0.5), sample = trigCountOf(b * s + 0.5);
    // Both lengths must fit 16 bits. At 200 MHz, 3000 bit/s needs 66667 periods, so ok is false
    // and bit holds only the low 16 bits, 1131. Callers have to look at ok before relying on the
    // numbers.
    l.ok = bit >= 1 && bit <= 0xFFFF && sample <= 0xFFFF;
    l.bit = quint16(bit & 0xFFFF);
    l.sample = quint16(sample & 0xFFFF);
    return l;
}

// Moves identifier bits 18-28 down to bits 0-10 and bits 0-17 up to bits 11-28: 0x40001 becomes
// 0x801. SlotOrderToExtended is the exact inverse for 29-bit values; higher bits are dropped.
quint32 ExtendedToSlotOrder(quint32 id)
{
    return ((id >> 18) & 0x7FF) | ((id & 0x3FFFF) << 11);
}

quint32 SlotOrderToExtended(quint32 v)
{
    return ((v & 0x7FF) << 18) | ((v >> 11) & 0x3FFFF);
}

} // namespace CanTrig

// Layout after the slot's first byte: the word at 1 has identifier bits 0-10 and the mode code in
// bits 13-15. The 64-bit value at 3 has mask bits 0-10, the upper 18 value bits from bit 16, the
// upper 18 mask bits from bit 40 and the data offset from bit 58. Data values start at 11 and
// masks at 19. Without a slot the members stay unchanged.
bool CAN_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    s[0] &= 0xFC;
    if (toRecord) {
        quint16 w = qFromLittleEndian<quint16>(s + 1);
        quint64 q = qFromLittleEndian<quint64>(s + 3);
        // Each field is cleared before it is set, so the bits between the fields keep what the
        // record held. An idValue of 0x801 puts 1 here and 1 at bit 16 of q.
        w = quint16((w & ~0x07FFu) | (idValue & 0x7FF));
        q = (q & ~quint64(0x7FF)) | (idMask & 0x7FF);
        q = (q & ~(quint64(0x3FFFF) << 40)) | (quint64((idMask >> 11) & 0x3FFFF) << 40);
        q = (q & ~(quint64(0x3FFFF) << 16)) | (quint64((idValue >> 11) & 0x3FFFF) << 16);
        std::memcpy(s + 19, dataMask, 8);
        std::memcpy(s + 11, dataValue, 8);
        // Six bits hold offsets 0 to 63; a larger value would lose its upper bits.
        q = (q & ~(quint64(0x3F) << 58)) | (quint64(dataOffset & 0x3F) << 58);
        // The mode is also kept in a byte of its own, and loading reads that byte. The code alone
        // could not restore it, since ModeCode gives 1 for several inputs.
        eventByte(record, Rec::Modes) = mode;
        w = quint16((w & 0x1FFF) | (ModeCode(mode) << 13));
        qToLittleEndian(w, s + 1);
        qToLittleEndian(q, s + 3);
        return true;
    }
    const quint16 w = qFromLittleEndian<quint16>(s + 1);
    const quint64 q = qFromLittleEndian<quint64>(s + 3);
    dataOffset = quint8(q >> 58);
    idMask = quint32(q & 0x7FF) | (quint32((q >> 40) & 0x3FFFF) << 11);
    idValue = quint32(w & 0x7FF) | (quint32((q >> 16) & 0x3FFFF) << 11);
    std::memcpy(dataMask, s + 19, 8);
    std::memcpy(dataValue, s + 11, 8);
    mode = eventByte(record, Rec::Modes);
    return true;
}

// ---------------------------------------------------------------------------
CAN_ClauseStruct::CAN_ClauseStruct(const TRIG_RECORD* record)
    : KitClause(record, {Rec::Channel})
{
}

bool CAN_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            // The upper two bits of this byte belong to the record and are kept, while the next
            // byte is replaced whole. Of simpleFlags only bits 0-5, 9, 10 and 15 are saved.
            rec[Rec::Simple1] = quint8((rec[Rec::Simple1] & 0xC0) | (simpleFlags & 0x3F));
            rec[Rec::Simple2] = quint8((simpleFlags >> 8) & 0x86);
            const Lengths a = LengthsFor(m_record.u64SampleRate, bitRate, samplePoint);
            trigWriteU16(m_record, Rec::BitLength, a.bit);
            trigWriteU16(m_record, Rec::SampleLength, a.sample);
            // Without CAN FD the data phase takes the lengths of the main bit rate, whatever
            // dataRate holds.
            const Lengths d = canFd ? LengthsFor(m_record.u64SampleRate, dataRate, samplePoint) : a;
            trigWriteU16(m_record, Rec::DataBitLength, d.bit);
            trigWriteU16(m_record, Rec::DataSampleLength, d.sample);
            TrigKit::setBits(rec[Rec::CrcVariant], 0x40, isoCrc);
            rec[Rec::PortFlag] = canPort ? 1 : 0;
            trigWriteU32(m_record, Rec::BitRate, bitRate);
            trigWriteU32(m_record, Rec::DataRate, dataRate);
            trigWriteU32(m_record, Rec::SamplePoint, quint32(samplePoint));
            rec[Rec::Fd] = canFd ? 1 : 0;
            return;
        }
        simpleFlags = quint32(rec[Rec::Simple1] & 0x3F) | quint32(rec[Rec::Simple2]) << 8;
        isoCrc = rec[Rec::CrcVariant] & 0x40;
        canPort = rec[Rec::PortFlag] != 0;
        bitRate = trigReadU32(m_record, Rec::BitRate);
        dataRate = trigReadU32(m_record, Rec::DataRate);
        samplePoint = int(trigReadU32(m_record, Rec::SamplePoint));
        canFd = rec[Rec::Fd] != 0;
    });
}

// ---------------------------------------------------------------------------
namespace CanTrig {

void SetDefaultRecord(TRIG_RECORD& rec, bool port, int channel)
{
    // Saved first because the memset clears the whole record, the sample rate included.
    const quint64 rate = rec.u64SampleRate;
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    rec.u64SampleRate = rate;
    quint8* r = rec.bytes();
    r[Rec::Simple1] = quint8(Simple::StartOfFrame);
    trigWriteU32(rec, Rec::Channel, port ? 15u : quint32(channel & 0xFFFF));
    r[Rec::DefaultPort] = port ? 1 : 0;
    r[Rec::PortFlag] = port ? 1 : 0;
    // At 50 MHz this gives a bit of 125 periods and a sample point of 63, since 62.5 rounds up.
    const Lengths a = LengthsFor(rate, 400000, 50);
    trigWriteU16(rec, Rec::BitLength, a.bit);
    trigWriteU16(rec, Rec::SampleLength, a.sample);
    trigWriteU32(rec, Rec::BitRate, 400000);
}

// The sample rate is fixed at 200 MHz, so the lengths are made for that rate and nothing from the
// old record survives.
void SetConversionRecord(TRIG_RECORD& rec, int channel, quint32 bitRate, bool port, quint32 dataRate, bool isoCrc)
{
    std::memset(rec.bytes(), 0, sizeof(TRIG_RECORD));
    trigWriteU32(rec, 0, 0x006504F0u);
    rec.u64SampleRate = 200000000;
    rec.u64TimingRate = 200000000;
    quint8* r = rec.bytes();
    r[Rec::Simple1] = quint8(Simple::StartOfFrame);
    trigWriteU32(rec, Rec::Channel, port ? 15u : quint32(channel & 0xFFFF));
    r[Rec::PortFlag] = port ? 1 : 0;
    trigWriteU32(rec, Rec::BitRate, bitRate);
    trigWriteU32(rec, Rec::DataRate, dataRate);
    TrigKit::setBits(r[Rec::CrcVariant], 0x40, isoCrc);
    const Lengths a = LengthsFor(200000000, bitRate, 50), d = LengthsFor(200000000, dataRate, 50);
    trigWriteU16(rec, Rec::BitLength, a.bit);
    trigWriteU16(rec, Rec::SampleLength, a.sample);
    trigWriteU16(rec, Rec::DataBitLength, d.bit);
    trigWriteU16(rec, Rec::DataSampleLength, d.sample);
}

// Values outside 1 to 99 become 50. The default and conversion records leave this field at 0, so
// they get 50 here.
int SamplePointOf(const TRIG_RECORD& rec)
{
    const quint32 sp = trigReadU32(rec, Rec::SamplePoint);
    return sp >= 1 && sp <= 99 ? int(sp) : 50;
}

bool UsesProtocolPort(const TRIG_RECORD& rec) { return rec.bytes()[Rec::PortFlag] != 0; }

// An empty string means that the rates can be used. Zero rates are tested first to get their own
// message, and the data rate matters only with CAN FD.
QString RateProblem(const TRIG_RECORD& rec)
{
    const quint32 bit = trigReadU32(rec, Rec::BitRate), data = trigReadU32(rec, Rec::DataRate);
    const int sp = SamplePointOf(rec);
    const bool fd = rec.bytes()[Rec::Fd] != 0;
    if (bit == 0)
        return QStringLiteral("CAN trigger: the bit rate is 0");
    if (fd && data == 0)
        return QStringLiteral("CAN trigger: the data-phase bit rate is 0");
    if (!LengthsFor(rec.u64SampleRate, bit, sp).ok)
        return QStringLiteral("CAN trigger: %1 bit/s does not fit the sample rate of %2 Hz")
            .arg(bit)
            .arg(rec.u64SampleRate);
    if (fd && !LengthsFor(rec.u64SampleRate, data, sp).ok)
        return QStringLiteral("CAN trigger: the data phase of %1 bit/s does not fit the sample rate of %2 Hz")
            .arg(data)
            .arg(rec.u64SampleRate);
    return QString();
}

bool BuildFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels, QString* error)
{
    if (!out)
        return false;
    const QString problem = RateProblem(rec);
    if (!problem.isEmpty())
        return TrigKit::refuse(error, problem);
    // The caller's record is const, so the new lengths go into a copy. The stored ones may have
    // been made for another sample rate.
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    // The lengths of the capture's sample rate with the user's sample point.
    const int sp = SamplePointOf(*copy);
    const bool fd = copy->bytes()[Rec::Fd] != 0;
    const Lengths a = LengthsFor(copy->u64SampleRate, trigReadU32(*copy, Rec::BitRate), sp);
    const Lengths d = fd ? LengthsFor(copy->u64SampleRate, trigReadU32(*copy, Rec::DataRate), sp) : a;
    trigWriteU16(*copy, Rec::BitLength, a.bit);
    trigWriteU16(*copy, Rec::SampleLength, a.sample);
    trigWriteU16(*copy, Rec::DataBitLength, d.bit);
    trigWriteU16(*copy, Rec::DataSampleLength, d.sample);
    return TrigKit::packFamilyBuffer(*copy, LaTrigCAN, {int(trigReadU32(*copy, Rec::Channel))},
                                     UsesProtocolPort(*copy), out, usedChannels);
}

} // namespace CanTrig
