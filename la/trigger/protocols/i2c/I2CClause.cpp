#include "la/trigger/protocols/i2c/I2CClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace I2CFamily;

bool I2C_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int i = number();
    if (!record || i < 0 || i >= kEvents)
        return false;
    quint8* rec = record->bytes();
    quint8* s = rec + Rec::Slots + Rec::SlotSize * i;
    if (toRecord) {
        if (editor())
            editor()->applyToObject();
        s[0] = quint8((m_keptByte0 & 0x10) | (ucAddrKind & 3) | (fAddrEqu ? 0 : 0x04) | (fDataEqu ? 0 : 0x08));
        s[7] = quint8((m_keptByte7 & 0x88) | ((fAddrAckCare & 7) << 4) | (fAddrNack & 7));
        s[17] = quint8((ucDataAckCareBits & 0xF) << 4 | (ucDataNackBits & 0xF));
        std::memcpy(s + 1, aucAddrValue, 3);
        std::memcpy(s + 4, aucAddrMask, 3);
        std::memcpy(s + 9, aucDataValue, 4);
        std::memcpy(s + 13, aucDataMask, 4);
        const int n = ComparedDataBytes(aucDataMask, ucDataAckCareBits);
        AlignData(s + 9, s + 13, n, s + 17);
        if (fFixedOffset)
            s[0] |= 0x80;
        s[8] = quint8(n + ucOffset);
        rec[I2CTrigRec::AddrMode + i] = ucAddrMode;
        rec[I2CTrigRec::Offset + i] = ucOffset;
        rec[I2CTrigRec::NackBits + i] = ucDataNackBits;
        rec[I2CTrigRec::AckCareBits + i] = ucDataAckCareBits;
        TrigKit::setBit(rec[Rec::EnabledBits], i, isConfigured());
        return true;
    }
    s[0] &= quint8(~0x60);
    m_keptByte0 = s[0] & 0x10;
    m_keptByte7 = s[7] & 0x88;
    ucAddrKind = s[0] & 3;
    fAddrEqu = (s[0] & 0x04) ? 0 : 1;
    fDataEqu = (s[0] & 0x08) ? 0 : 1;
    fFixedOffset = (s[0] & 0x80) ? 1 : 0;
    fAddrAckCare = (s[7] >> 4) & 7;
    fAddrNack = s[7] & 7;
    std::memcpy(aucAddrValue, s + 1, 3);
    std::memcpy(aucAddrMask, s + 4, 3);
    std::memcpy(aucDataValue, s + 9, 4);
    std::memcpy(aucDataMask, s + 13, 4);
    ucOffset = rec[I2CTrigRec::Offset + i];
    ucAddrMode = rec[I2CTrigRec::AddrMode + i];
    ucDataNackBits = rec[I2CTrigRec::NackBits + i];
    ucDataAckCareBits = rec[I2CTrigRec::AckCareBits + i];
    UnalignData(aucDataValue, aucDataMask, int(s[8]) - int(ucOffset));
    setConfigured((rec[Rec::EnabledBits] >> i) & 1);
    return true;
}

// ---------------------------------------------------------------------------
I2C_ClauseStruct::I2C_ClauseStruct(const TRIG_RECORD* record)
    : I2CFamilyClause(record, 12, 8, 12)
{
    createObjects([](int state, int number) { return new I2C_TrigObj(state, number); });
}

I2C_TrigObj* I2C_ClauseStruct::event(int i) const
{
    return i >= 0 && i < kEvents ? static_cast<I2C_TrigObj*>(object(i)) : nullptr;
}

bool I2C_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (m_record.u64SampleRate < 1)
            m_record.u64SampleRate = kTrigDefaultSampleRate;
        const qint64 rate = EffectiveRate(m_record.u64SampleRate);
        const int d = TimingDivisor(rate);
        if (save) {
            // The block as read, by record offset.
            auto was = [this](int offset) { return m_loaded[offset - kTrigProtocolOffset]; };
            for (int o = Rec::Params; o < Rec::StretchWord; ++o)
                rec[o] = was(o);
            rec[Rec::ViolationFlags] = quint8((was(Rec::ViolationFlags) & 0x1F) | (fTimingViolation ? 0x20 : 0));
            rec[Rec::Byte346] = was(Rec::Byte346);
            for (int k = 0; k < kTimingLimits; ++k)
                trigWriteU16(m_record, Rec::TimingLimits + 2 * k, quint16(usTimingLimit[k] / d));
            saveSharedFields(m_loaded);
            return;
        }
        std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
        loadSharedFields();
        fTimingViolation = (rec[Rec::ViolationFlags] & 0x20) ? 1 : 0;
        for (int k = 0; k < kTimingLimits; ++k)
            usTimingLimit[k] = quint16(trigReadU16(m_record, Rec::TimingLimits + 2 * k) * d);
    });
}

// ---------------------------------------------------------------------------
bool buildI2CTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    return I2CFamilyClause::buildSilently(rec, out, usedChannels, true, [](TRIG_RECORD* copy) {
        // As the dialog opens on a record without settings: LA channels 0 and
        // 1, no simple trigger, no clock-stretching or timing check, and the
        // default program.
        I2C_ClauseStruct clause(copy);
        clause.transferProtocol(false);
        clause.clearBusFields();
        clause.clearStretch();
        TrigKit::writeDefaultProgram(clause, copy, kEvents);
    });
}
