#include "la/trigger/protocols/smbus/SMBusClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace I2CFamily;

I2CFamily::SlotFields SMBusFamilyTrigObj::fields()
{
    return {ucHeaderBytes, aucHeaderValue, aucHeaderMask,  ucHeaderNackBits, ucHeaderAckCareBits, aucDataValue,
            aucDataMask,   ucDataNackBits, ucDataAckCareBits, fFixedOffset, ucOffset};
}

void SMBusFamilyTrigObj::saveSlot(quint8* s)
{
    WriteSlot(s, fields(), quint8(m_keptByte0 & 0x1C), 0, m_keptByte7, true);
}

void SMBusFamilyTrigObj::loadSlot(quint8* s, quint8 offset)
{
    SlotFields f = fields();
    ReadSlot(s, offset, &f, &m_keptByte0, &m_keptByte7);
}

// ---------------------------------------------------------------------------

bool SMBus_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, SMBusTrigRec::EnabledBits);
    if (!s)
        return false;
    const int i = number();
    if (toRecord) {
        saveSlot(s);
        eventByte(record, SMBusTrigRec::Offset) = ucOffset;
        eventByte(record, SMBusTrigRec::CmdAsValue) = fCmdAsValue;
        trigWriteU16(*record, SMBusTrigRec::CmdIndex + 2 * i, usCmdIndex);
        eventByte(record, SMBusTrigRec::DataNackBits) = ucDataNackBits;
        eventByte(record, SMBusTrigRec::DataAckCareBits) = ucDataAckCareBits;
        return true;
    }
    loadSlot(s, eventByte(record, SMBusTrigRec::Offset));
    fCmdAsValue = eventByte(record, SMBusTrigRec::CmdAsValue) ? 1 : 0;
    usCmdIndex = trigReadU16(*record, SMBusTrigRec::CmdIndex + 2 * i);
    ucDataNackBits = eventByte(record, SMBusTrigRec::DataNackBits) & 0xF;
    ucDataAckCareBits = eventByte(record, SMBusTrigRec::DataAckCareBits) & 0xF;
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
void SMBusFamilyClause::saveFamilyBlock(quint8 ownFlags)
{
    quint8* rec = m_record.bytes();
    auto was = [this](int offset) { return m_loaded[offset - kTrigProtocolOffset]; };
    // The bytes the SMBus-family triggers do not write keep their value.
    for (int o = Rec::Params; o < Rec::StretchWord; ++o)
        rec[o] = was(o);
    for (int o = Rec::Byte346; o < Rec::Slots; ++o)
        rec[o] = was(o);
    saveSharedFields(m_loaded);
    rec[Rec::Simple] &= quint8(~Simple::AlwaysClear);
    rec[Rec::ViolationFlags] = quint8((was(Rec::ViolationFlags) & 0x1F) | (fCheckPec ? SMBusPec::CheckPec : 0) | ownFlags);
    fRecordValid = 1;
}

void SMBusFamilyClause::loadFamilyBlock()
{
    const quint8* rec = m_record.bytes();
    std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
    loadSharedFields();
    fCheckPec = (rec[Rec::ViolationFlags] & SMBusPec::CheckPec) ? 1 : 0;
    fRecordValid = (m_record.u32Flags & kTrigFlagValid) ? 1 : 0;
}

bool SMBus_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            saveFamilyBlock(0);
            rec[SMBusTrigRec::MainProtocol] = ucMainProtocol;
            rec[SMBusTrigRec::SubProtocol] = ucSubProtocol;
            return;
        }
        loadFamilyBlock();
        ucMainProtocol = rec[SMBusTrigRec::MainProtocol];
        ucSubProtocol = rec[SMBusTrigRec::SubProtocol];
    });
}

// ---- the editor's values ---------------------------------------------------

void applySMBusFamilyCommon(SMBusFamilyTrigObj* obj, const SMBusFamilyChoice& c)
{
    quint8 v = 0, m = 0;
    TrigKit::bitsToByte(c.addrBits, 7, &v, &m);
    obj->aucHeaderValue[0] = quint8(v << 1 | (c.rw == 1 ? 1 : 0));
    obj->aucHeaderMask[0] = quint8(m << 1 | (c.rw != 0 ? 1 : 0));
    obj->ucHeaderNackBits = c.addrAck == 2 ? 1 : 0;
    obj->ucHeaderAckCareBits = c.addrAck != 0 ? 1 : 0;
    obj->ucDataNackBits = 0;
    obj->ucDataAckCareBits = 0;
    for (int j = 0; j < 4; ++j) {
        TrigKit::bitsToByte(c.dataBits[j], 8, &obj->aucDataValue[j], &obj->aucDataMask[j]);
        if (c.dataAck[j] == 2)
            obj->ucDataNackBits |= quint8(1u << (3 - j));
        if (c.dataAck[j] != 0)
            obj->ucDataAckCareBits |= quint8(1u << (3 - j));
    }
    obj->fFixedOffset = c.fixedOffset ? 1 : 0;
    obj->ucOffset = c.fixedOffset ? quint8(qBound(0, c.offset, 255)) : 0;
    obj->setConfigured(true);
}

void smbusFamilyCommonOf(const SMBusFamilyTrigObj* obj, SMBusFamilyChoice* c)
{
    c->rw = !(obj->aucHeaderMask[0] & 1) ? 0 : (obj->aucHeaderValue[0] & 1) ? 1 : 2;
    c->addrBits = TrigKit::byteToBits(quint8(obj->aucHeaderValue[0] >> 1), quint8(obj->aucHeaderMask[0] >> 1), 7);
    c->addrAck = TrigKit::ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 0);
    for (int j = 0; j < 4; ++j) {
        c->dataBits[j] = TrigKit::byteToBits(obj->aucDataValue[j], obj->aucDataMask[j], 8);
        c->dataAck[j] = TrigKit::ackChoice(obj->ucDataAckCareBits, obj->ucDataNackBits, 3 - j);
    }
    c->fixedOffset = obj->fFixedOffset != 0;
    c->offset = obj->ucOffset;
}

void applySMBusChoice(SMBus_TrigObj* obj, const SMBusEventChoice& c)
{
    obj->aucHeaderValue[1] = obj->aucHeaderMask[1] = 0;
    applySMBusFamilyCommon(obj, c);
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
    smbusFamilyCommonOf(obj, &c);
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
