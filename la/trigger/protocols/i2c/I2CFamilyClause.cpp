#include "la/trigger/protocols/i2c/I2CFamilyClause.h"

#include <QtEndian>

#include <algorithm>
#include <memory>

using namespace I2CFamily;

I2CFamilyClause::I2CFamilyClause(const TRIG_RECORD* record, int nObjects, int nEvents, int nStates)
    : I2CBusClause(record, nObjects, nEvents, nStates)
{
}

void I2CBusClause::setSignalChannel(int k, int channel)
{
    if (k == 0)
        trigWriteU32(m_record, Rec::SclChannel, quint32(NormalizedChannel(channel, 0)));
    else if (k == 1)
        trigWriteU32(m_record, Rec::SdaChannel, quint32(NormalizedChannel(channel, 1)));
}

int I2CBusClause::signalChannel(int k) const
{
    if (k == 0)
        return SclChannel(m_record);
    if (k == 1)
        return SdaChannel(m_record);
    return -1;
}

I2CFamily::SlotFields I2CAddressTrigObj::fields()
{
    return {ucAddrKind,     aucAddrValue,      aucAddrMask,  fAddrNack, fAddrAckCare, aucDataValue,
            aucDataMask,    ucDataNackBits,    ucDataAckCareBits, fFixedOffset, ucOffset};
}

void I2CAddressTrigObj::writeSlot(quint8* s, quint8 own, quint8 keptMask, bool countAcks)
{
    WriteSlot(s, fields(), quint8(m_keptByte0 & keptMask), own, m_keptByte7, countAcks);
}

quint8 I2CAddressTrigObj::readSlot(quint8* s, quint8 offset)
{
    SlotFields f = fields();
    ReadSlot(s, offset, &f, &m_keptByte0, &m_keptByte7);
    return m_keptByte0;
}

quint8 I2CBusFields::simpleByte(quint8 kept) const
{
    return quint8((kept & 0x81) | (fStartOfFrame ? Simple::Start : 0) | (fRepeatStart ? Simple::RepeatStart : 0)
                  | (fStopOfFrame ? Simple::Stop : 0) | (fAck ? Simple::Ack : 0) | (fNack ? Simple::Nack : 0));
}

void I2CBusFields::readSimpleByte(quint8 simple)
{
    fStartOfFrame = (simple & Simple::Start) ? 1 : 0;
    fRepeatStart = (simple & Simple::RepeatStart) ? 1 : 0;
    fStopOfFrame = (simple & Simple::Stop) ? 1 : 0;
    fAck = (simple & Simple::Ack) ? 1 : 0;
    fNack = (simple & Simple::Nack) ? 1 : 0;
}

void I2CBusFields::clearBusFields()
{
    fStartOfFrame = fRepeatStart = fStopOfFrame = fAck = fNack = fProtocolPort = 0;
}

void I2CFamilyClause::clearStretch()
{
    fClkStretchEnable = fClkStretching = fTimeoutCheck = fViolationCheck = 0;
}

bool I2CFamilyClause::buildSilently(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* used, bool refreshTimeout,
                                    const std::function<void(TRIG_RECORD*)>& writeDefaults)
{
    if (!out)
        return false;
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    if (!(copy->u32Flags & kTrigFlagValid))
        writeDefaults(copy.get());
    if (refreshTimeout)
        RefreshTimeoutCount(*copy, trigReadI32(*copy, I2CFamilyRec::TimeoutNs), copy->u64SampleRate);
    *out = FwTrigBuffer::adopt(BuildFwBuffer(*copy, UsesProtocolPort(*copy), used), kBufferLength);
    return true;
}

void I2CFamilyClause::saveSharedFields(const quint8* loaded)
{
    quint8* rec = m_record.bytes();
    auto was = [loaded](int offset) { return loaded[offset - kTrigProtocolOffset]; };
    rec[Rec::Simple] = simpleByte(was(Rec::Simple));
    rec[I2CFamilyRec::ClkStretchEnable] = fClkStretchEnable ? 1 : 0;
    trigWriteI32(m_record, I2CFamilyRec::TimeoutNs, iTimeoutNs);
    const quint32 p = quint32(SamplePeriodNs(EffectiveRate(m_record.u64SampleRate)));
    const quint32 old = qFromLittleEndian<quint32>(loaded + (Rec::StretchWord - kTrigProtocolOffset));
    quint32 word = old & 0x07;
    if (fClkStretching)
        word |= Stretch::Stretching | Stretch::Any;
    if (fTimeoutCheck)
        word |= Stretch::Timeout | Stretch::TimeoutCopy;
    if (fViolationCheck)
        word |= Stretch::Violation | Stretch::Any;
    if (fTimeoutCheck)
        word |= (quint32(iTimeoutNs) / p) << Stretch::CountShift;
    else
        word |= old & 0xFFFFFF00u;
    trigWriteU32(m_record, Rec::StretchWord, word);
    rec[Rec::PortFlag] = fProtocolPort ? 1 : 0;
}

void I2CFamilyClause::loadSharedFields()
{
    const quint8* rec = m_record.bytes();
    readSimpleByte(rec[Rec::Simple]);
    const quint32 word = trigReadU32(m_record, Rec::StretchWord);
    fClkStretching = (word & Stretch::Stretching) ? 1 : 0;
    fTimeoutCheck = (word & Stretch::Timeout) ? 1 : 0;
    fViolationCheck = (word & Stretch::Violation) ? 1 : 0;
    iTimeoutNs = trigReadI32(m_record, I2CFamilyRec::TimeoutNs);
    fProtocolPort = rec[Rec::PortFlag] ? 1 : 0;
    fClkStretchEnable = rec[I2CFamilyRec::ClkStretchEnable] ? 1 : 0;
}
