#include "la/trigger/protocols/smbus/SMBusClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>

using namespace I2CFamily;

quint8* SMBusFamilyTrigObj::saveSlot(TRIG_RECORD* record)
{
    if (editor())
        editor()->applyToObject();
    quint8* s = record->bytes() + Rec::Slots + Rec::SlotSize * number();
    s[0] = quint8((m_keptByte0 & 0x1C) | (ucHeaderBytes & 3));
    s[7] = quint8((m_keptByte7 & 0x88) | ((ucHeaderAckCareBits & 7) << 4) | (ucHeaderNackBits & 7));
    s[17] = quint8((ucDataAckCareBits & 0xF) << 4 | (ucDataNackBits & 0xF));
    std::memcpy(s + 1, aucHeaderValue, 3);
    std::memcpy(s + 4, aucHeaderMask, 3);
    std::memcpy(s + 9, aucDataValue, 4);
    std::memcpy(s + 13, aucDataMask, 4);
    const int n = ComparedDataBytes(aucDataMask, ucDataAckCareBits);
    AlignData(s + 9, s + 13, n, s + 17);
    if (fFixedOffset)
        s[0] |= 0x80;
    s[8] = quint8(n + ucOffset);
    return s;
}

quint8* SMBusFamilyTrigObj::loadSlot(TRIG_RECORD* record, quint8 offset)
{
    quint8* s = record->bytes() + Rec::Slots + Rec::SlotSize * number();
    s[0] &= quint8(~0x60);
    m_keptByte0 = s[0] & 0x1C;
    m_keptByte7 = s[7] & 0x88;
    ucHeaderBytes = s[0] & 3;
    fFixedOffset = (s[0] & 0x80) ? 1 : 0;
    ucHeaderAckCareBits = (s[7] >> 4) & 7;
    ucHeaderNackBits = s[7] & 7;
    std::memcpy(aucHeaderValue, s + 1, 3);
    std::memcpy(aucHeaderMask, s + 4, 3);
    std::memcpy(aucDataValue, s + 9, 4);
    std::memcpy(aucDataMask, s + 13, 4);
    ucOffset = offset;
    UnalignData(aucDataValue, aucDataMask, int(s[8]) - int(offset));
    return s;
}

// ---------------------------------------------------------------------------

bool SMBus_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int i = number();
    if (!record || i < 0 || i >= kEvents)
        return false;
    quint8* rec = record->bytes();
    if (toRecord) {
        saveSlot(record);
        rec[SMBusTrigRec::Offset + i] = ucOffset;
        rec[SMBusTrigRec::CmdAsValue + i] = fCmdAsValue;
        trigWriteU16(*record, SMBusTrigRec::CmdIndex + 2 * i, usCmdIndex);
        rec[SMBusTrigRec::DataNackBits + i] = ucDataNackBits;
        rec[SMBusTrigRec::DataAckCareBits + i] = ucDataAckCareBits;
        TrigKit::setBit(rec[SMBusTrigRec::EnabledBits], i, isConfigured());
        return true;
    }
    loadSlot(record, rec[SMBusTrigRec::Offset + i]);
    fCmdAsValue = rec[SMBusTrigRec::CmdAsValue + i] ? 1 : 0;
    usCmdIndex = trigReadU16(*record, SMBusTrigRec::CmdIndex + 2 * i);
    ucDataNackBits = rec[SMBusTrigRec::DataNackBits + i] & 0xF;
    ucDataAckCareBits = rec[SMBusTrigRec::DataAckCareBits + i] & 0xF;
    setConfigured((rec[SMBusTrigRec::EnabledBits] >> i) & 1);
    return true;
}

void SMBus_TrigObj::setMainProtocol(int index)
{
    ucMainProtocol = quint8(index);
    emit mainProtocolChanged();
}

void SMBus_TrigObj::setSubProtocol(int index)
{
    ucSubProtocol = quint8(index);
    emit subProtocolChanged();
}

// ---------------------------------------------------------------------------
SMBus_ClauseStruct::SMBus_ClauseStruct(const TRIG_RECORD* record)
    : I2CFamilyClause(record, 12, 8, 12)
{
    createObjects([](int state, int number) { return new SMBus_TrigObj(state, number); });
}

SMBus_TrigObj* SMBus_ClauseStruct::event(int i) const
{
    return i >= 0 && i < kEvents ? static_cast<SMBus_TrigObj*>(object(i)) : nullptr;
}

bool SMBus_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            auto was = [this](int offset) { return m_loaded[offset - kTrigProtocolOffset]; };
            // The bytes the SMBus trigger does not write keep their value.
            for (int o = Rec::Params; o < Rec::StretchWord; ++o)
                rec[o] = was(o);
            for (int o = Rec::Byte346; o < Rec::Slots; ++o)
                rec[o] = was(o);
            saveSharedFields(m_loaded);
            rec[Rec::Simple] &= quint8(~Simple::AlwaysClear);
            rec[Rec::ViolationFlags] = quint8((was(Rec::ViolationFlags) & 0x1F) | (fCheckPec ? SMBusPec::CheckPec : 0));
            rec[SMBusTrigRec::MainProtocol] = ucMainProtocol;
            rec[SMBusTrigRec::SubProtocol] = ucSubProtocol;
            fRecordValid = 1;
            return;
        }
        std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
        loadSharedFields();
        fCheckPec = (rec[Rec::ViolationFlags] & SMBusPec::CheckPec) ? 1 : 0;
        ucMainProtocol = rec[SMBusTrigRec::MainProtocol];
        ucSubProtocol = rec[SMBusTrigRec::SubProtocol];
        fRecordValid = (m_record.u32Flags & kTrigFlagValid) ? 1 : 0;
    });
}

// ---- the editor's values ---------------------------------------------------

void applySMBusFamilyCommon(SMBusFamilyTrigObj* obj, const QByteArray& addrBits, int rw, int addrAck,
                            const QByteArray dataBits[4], const int dataAck[4], bool fixedOffset, int offset)
{
    quint8 v = 0, m = 0;
    TrigKit::bitsToByte(addrBits, 7, &v, &m);
    obj->aucHeaderValue[0] = quint8(v << 1 | (rw == 1 ? 1 : 0));
    obj->aucHeaderMask[0] = quint8(m << 1 | (rw != 0 ? 1 : 0));
    obj->ucHeaderNackBits = addrAck == 2 ? 1 : 0;
    obj->ucHeaderAckCareBits = addrAck != 0 ? 1 : 0;
    obj->ucDataNackBits = 0;
    obj->ucDataAckCareBits = 0;
    for (int j = 0; j < 4; ++j) {
        TrigKit::bitsToByte(dataBits[j], 8, &obj->aucDataValue[j], &obj->aucDataMask[j]);
        if (dataAck[j] == 2)
            obj->ucDataNackBits |= quint8(1u << (3 - j));
        if (dataAck[j] != 0)
            obj->ucDataAckCareBits |= quint8(1u << (3 - j));
    }
    obj->fFixedOffset = fixedOffset ? 1 : 0;
    obj->ucOffset = fixedOffset ? quint8(qBound(0, offset, 255)) : 0;
    obj->setConfigured(true);
}

void smbusFamilyCommonOf(const SMBusFamilyTrigObj* obj, QByteArray* addrBits, int* rw, int* addrAck,
                         QByteArray dataBits[4], int dataAck[4], bool* fixedOffset, int* offset)
{
    *rw = !(obj->aucHeaderMask[0] & 1) ? 0 : (obj->aucHeaderValue[0] & 1) ? 1 : 2;
    *addrBits = TrigKit::byteToBits(quint8(obj->aucHeaderValue[0] >> 1), quint8(obj->aucHeaderMask[0] >> 1), 7);
    *addrAck = TrigKit::ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 0);
    for (int j = 0; j < 4; ++j) {
        dataBits[j] = TrigKit::byteToBits(obj->aucDataValue[j], obj->aucDataMask[j], 8);
        dataAck[j] = TrigKit::ackChoice(obj->ucDataAckCareBits, obj->ucDataNackBits, 3 - j);
    }
    *fixedOffset = obj->fFixedOffset != 0;
    *offset = obj->ucOffset;
}

void applySMBusChoice(SMBus_TrigObj* obj, const SMBusEventChoice& c)
{
    obj->aucHeaderValue[1] = obj->aucHeaderMask[1] = 0;
    applySMBusFamilyCommon(obj, c.addrBits, c.rw, c.addrAck, c.dataBits, c.dataAck, c.fixedOffset, c.offset);
    obj->ucHeaderBytes = 2;
    if (c.cmdAsValue) {
        TrigKit::bitsToByte(c.cmdBits, 8, &obj->aucHeaderValue[1], &obj->aucHeaderMask[1]);
    } else if (c.cmdListPos >= 1) {
        obj->aucHeaderValue[1] = quint8(c.cmdListPos - 1);
        obj->aucHeaderMask[1] = 0xFF;
        obj->usCmdIndex = quint16(c.cmdListPos - 1);
    } else {
        obj->usCmdIndex = 0;
    }
    if (c.cmdAck > 0) {
        obj->ucHeaderNackBits |= quint8((c.cmdAck - 1) << 1);
        obj->ucHeaderAckCareBits |= 2;
    }
    obj->fCmdAsValue = c.cmdAsValue ? 1 : 0;
}

SMBusEventChoice smbusChoiceOf(const SMBus_TrigObj* obj)
{
    SMBusEventChoice c;
    smbusFamilyCommonOf(obj, &c.addrBits, &c.rw, &c.addrAck, c.dataBits, c.dataAck, &c.fixedOffset, &c.offset);
    c.cmdAsValue = obj->fCmdAsValue != 0;
    c.cmdBits = TrigKit::byteToBits(obj->aucHeaderValue[1], obj->aucHeaderMask[1], 8);
    c.cmdListPos = obj->aucHeaderMask[1] ? obj->aucHeaderValue[1] + 1 : 0;
    c.cmdAck = TrigKit::ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 1);
    return c;
}

// ---------------------------------------------------------------------------
bool buildSMBusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    return I2CFamilyClause::buildSilently(rec, out, usedChannels, true, [](TRIG_RECORD* copy) {
        // As the dialog opens on a record without settings.
        SMBus_ClauseStruct clause(copy);
        clause.transferProtocol(false);
        clause.clearBusFields();
        clause.clearStretch();
        clause.fCheckPec = 0;
        clause.ucMainProtocol = clause.ucSubProtocol = 0;
        TrigKit::writeDefaultProgram(clause, copy, kEvents);
    });
}
