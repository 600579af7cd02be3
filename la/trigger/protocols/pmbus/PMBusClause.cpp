#include "la/trigger/protocols/pmbus/PMBusClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>

using namespace I2CFamily;

bool PMBus_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    const int i = number();
    if (!record || i < 0 || i >= kEvents)
        return false;
    quint8* rec = record->bytes();
    if (toRecord) {
        saveSlot(record);
        rec[PMBusTrigRec::Offset + i] = ucOffset;
        rec[PMBusTrigRec::Extended + i] = fExtended;
        rec[PMBusTrigRec::DataNackBits + i] = ucDataNackBits;
        rec[PMBusTrigRec::DataAckCareBits + i] = ucDataAckCareBits;
        TrigKit::setBit(rec[PMBusTrigRec::EnabledBits], i, isConfigured());
        return true;
    }
    loadSlot(record, rec[PMBusTrigRec::Offset + i]);
    fExtended = rec[PMBusTrigRec::Extended + i] ? 1 : 0;
    ucDataNackBits = rec[PMBusTrigRec::DataNackBits + i] & 0xF;
    ucDataAckCareBits = rec[PMBusTrigRec::DataAckCareBits + i] & 0xF;
    setConfigured((rec[PMBusTrigRec::EnabledBits] >> i) & 1);
    return true;
}

// ---------------------------------------------------------------------------
PMBus_ClauseStruct::PMBus_ClauseStruct(const TRIG_RECORD* record)
    : I2CFamilyClause(record, 12, 8, 12)
{
    createObjects([](int state, int number) { return new PMBus_TrigObj(state, number); });
}

PMBus_TrigObj* PMBus_ClauseStruct::event(int i) const
{
    return i >= 0 && i < kEvents ? static_cast<PMBus_TrigObj*>(object(i)) : nullptr;
}

bool PMBus_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        quint8* rec = m_record.bytes();
        if (save) {
            auto was = [this](int offset) { return m_loaded[offset - kTrigProtocolOffset]; };
            for (int o = Rec::Params; o < Rec::StretchWord; ++o)
                rec[o] = was(o);
            for (int o = Rec::Byte346; o < Rec::Slots; ++o)
                rec[o] = was(o);
            saveSharedFields(m_loaded);
            rec[Rec::Simple] &= quint8(~Simple::AlwaysClear);
            rec[Rec::ViolationFlags] = quint8((was(Rec::ViolationFlags) & 0x1F)
                                              | (fCheckPec ? SMBusPec::CheckPec : 0)
                                              | (fGroupCommand ? SMBusPec::GroupCommand : 0));
            fRecordValid = 1;
            return;
        }
        std::memcpy(m_loaded, rec + kTrigProtocolOffset, sizeof m_loaded);
        loadSharedFields();
        fCheckPec = (rec[Rec::ViolationFlags] & SMBusPec::CheckPec) ? 1 : 0;
        // Read back, so that a reopened program keeps its Group Command.
        fGroupCommand = (rec[Rec::ViolationFlags] & SMBusPec::GroupCommand) ? 1 : 0;
        fRecordValid = (m_record.u32Flags & kTrigFlagValid) ? 1 : 0;
    });
}

void keepPMBusEnabledBits(const TRIG_RECORD& clauseCopy, TRIG_RECORD* dest)
{
    if (dest)
        dest->bytes()[PMBusTrigRec::EnabledBits] = clauseCopy.bytes()[PMBusTrigRec::EnabledBits];
}

// ---------------------------------------------------------------------------
void applyPMBusChoice(PMBus_TrigObj* obj, const PMBusEventChoice& c)
{
    for (int k = 1; k < 3; ++k)
        obj->aucHeaderValue[k] = obj->aucHeaderMask[k] = 0;
    applySMBusFamilyCommon(obj, c.addrBits, c.rw, c.addrAck, c.dataBits, c.dataAck, c.fixedOffset, c.offset);
    obj->ucHeaderBytes = 2;
    if (c.cmdListPos >= 1 && c.cmdListPos <= 256) {
        obj->aucHeaderValue[1] = quint8(c.cmdListPos - 1);
        obj->aucHeaderMask[1] = 0xFF;
    }
    if (c.cmdAck > 0) {
        obj->ucHeaderNackBits |= quint8((c.cmdAck - 1) << 1);
        obj->ucHeaderAckCareBits |= 2;
    }
    obj->fExtended = c.extended ? 1 : 0;
    if (c.extended) {
        TrigKit::bitsToByte(c.extBits, 8, &obj->aucHeaderValue[2], &obj->aucHeaderMask[2]);
        if (obj->aucHeaderMask[2])
            obj->ucHeaderBytes = 3;
        if (c.extAck > 0) {
            obj->ucHeaderNackBits |= quint8((c.extAck - 1) << 2);
            obj->ucHeaderAckCareBits |= 4;
        }
    }
}

PMBusEventChoice pmbusChoiceOf(const PMBus_TrigObj* obj)
{
    PMBusEventChoice c;
    smbusFamilyCommonOf(obj, &c.addrBits, &c.rw, &c.addrAck, c.dataBits, c.dataAck, &c.fixedOffset, &c.offset);
    c.cmdListPos = obj->aucHeaderMask[1] ? obj->aucHeaderValue[1] + 1 : 0;
    c.cmdAck = TrigKit::ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 1);
    c.extAck = TrigKit::ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 2);
    c.extBits = TrigKit::byteToBits(obj->aucHeaderValue[2], obj->aucHeaderMask[2], 8);
    c.extended = obj->fExtended != 0;
    return c;
}

// ---------------------------------------------------------------------------
bool buildPMBusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    return I2CFamilyClause::buildSilently(rec, out, usedChannels, true, [](TRIG_RECORD* copy) {
        PMBus_ClauseStruct clause(copy);
        clause.transferProtocol(false);
        clause.clearBusFields();
        clause.clearStretch();
        clause.fCheckPec = clause.fGroupCommand = 0;
        TrigKit::writeDefaultProgram(clause, copy, kEvents,
                                     [&] { keepPMBusEnabledBits(clause.record(), copy); });
    });
}
