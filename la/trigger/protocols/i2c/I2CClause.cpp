#include "la/trigger/protocols/i2c/I2CClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <QtEndian>

#include <cstring>
#include <memory>

using namespace I2CFamily;

bool I2C_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, Rec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        // Byte 0 keeps bit 4 as read; bits 2 and 3: address and data must differ.
        writeSlot(s, quint8((fAddrEqu ? 0 : 0x04) | (fDataEqu ? 0 : 0x08)), 0x10, true);
        eventByte(record, I2CTrigRec::AddrMode) = ucAddrMode;
        eventByte(record, I2CTrigRec::Offset) = ucOffset;
        eventByte(record, I2CTrigRec::NackBits) = ucDataNackBits;
        eventByte(record, I2CTrigRec::AckCareBits) = ucDataAckCareBits;
        return true;
    }
    const quint8 byte0 = readSlot(s, eventByte(record, I2CTrigRec::Offset));
    fAddrEqu = (byte0 & 0x04) ? 0 : 1;
    fDataEqu = (byte0 & 0x08) ? 0 : 1;
    ucAddrMode = eventByte(record, I2CTrigRec::AddrMode);
    ucDataNackBits = eventByte(record, I2CTrigRec::NackBits);
    ucDataAckCareBits = eventByte(record, I2CTrigRec::AckCareBits);
    return true;
}

// ---------------------------------------------------------------------------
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
