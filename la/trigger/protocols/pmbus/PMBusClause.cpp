/*
 * Moves PMBus events between three forms: the bytes of the trigger record, the fields of
 * PMBus_TrigObj and the PMBusEventChoice an editor works with. transfer links record and object,
 * while applyPMBusChoice and pmbusChoiceOf link object and choice and have to stay inverse to each
 * other. Header byte 1 is the command code and byte 2 the extended code; bits 1 and 2 of the two
 * header ACK fields belong to them.
 */
#include "la/trigger/protocols/pmbus/PMBusClause.h"

#include "la/trigger/protocols/common/TrigKit.h"

#include <cstring>
#include <memory>

using namespace I2CFamily;

bool PMBus_TrigObj::transfer(bool toRecord, TRIG_RECORD* record)
{
    quint8* s = transferSlot(toRecord, record, Rec::Slots, Rec::SlotSize, PMBusTrigRec::EnabledBits);
    if (!s)
        return false;
    if (toRecord) {
        saveSlot(s);
        eventByte(record, PMBusTrigRec::Offset) = ucOffset;
        eventByte(record, PMBusTrigRec::Extended) = fExtended;
        eventByte(record, PMBusTrigRec::DataNackBits) = ucDataNackBits;
        eventByte(record, PMBusTrigRec::DataAckCareBits) = ucDataAckCareBits;
        return true;
    }
    loadSlot(s, eventByte(record, PMBusTrigRec::Offset));
    fExtended = eventByte(record, PMBusTrigRec::Extended) ? 1 : 0;
    // One bit per data byte, at most four, so the upper half of the stored byte is dropped.
    ucDataNackBits = eventByte(record, PMBusTrigRec::DataNackBits) & 0xF;
    ucDataAckCareBits = eventByte(record, PMBusTrigRec::DataAckCareBits) & 0xF;
    return true;
}

// ---------------------------------------------------------------------------
bool PMBus_ClauseStruct::transferProtocol(bool toRecord)
{
    return transferProgramAndFamily(toRecord, [this](bool save) {
        if (save) {
            saveFamilyBlock(fGroupCommand ? SMBusPec::GroupCommand : 0);
            return;
        }
        loadFamilyBlock();
        // Read back, so that a reopened program keeps its Group Command.
        fGroupCommand = (m_record.bytes()[Rec::ViolationFlags] & SMBusPec::GroupCommand) ? 1 : 0;
    });
}

// ---------------------------------------------------------------------------
void applyPMBusChoice(PMBus_TrigObj* obj, const PMBusEventChoice& c)
{
    // The new choice may leave either code open, so values and masks of an earlier choice have to
    // go first.
    for (int k = 1; k < 3; ++k)
        obj->aucHeaderValue[k] = obj->aucHeaderMask[k] = 0;
    applySMBusFamilyCommon(obj, c);
    obj->ucHeaderBytes = 2;
    // Position 0 is the "XXh" entry and leaves the mask at 0. Position 142 gives 8Dh with mask
    // FFh, which pmbusChoiceOf turns back into 142.
    if (c.cmdListPos >= 1 && c.cmdListPos <= 256) {
        obj->aucHeaderValue[1] = quint8(c.cmdListPos - 1);
        obj->aucHeaderMask[1] = 0xFF;
    }
    // 0 leaves the ACK open, 1 sets only the care bit, and 2 also sets the NACK bit: (2 - 1) << 1
    // = 2.
    if (c.cmdAck > 0) {
        obj->ucHeaderNackBits |= quint8((c.cmdAck - 1) << 1);
        obj->ucHeaderAckCareBits |= 2;
    }
    obj->fExtended = c.extended ? 1 : 0;
    if (c.extended) {
        TrigKit::bitsToByte(c.extBits, 8, &obj->aucHeaderValue[2], &obj->aucHeaderMask[2]);
        // The third header byte counts only when at least one of its bits is fixed.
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
    smbusFamilyCommonOf(obj, &c);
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
        // The load has to come first: it would overwrite the fields cleared below.
        clause.transferProtocol(false);
        clause.clearBusFields();
        clause.clearStretch();
        clause.fCheckPec = clause.fGroupCommand = 0;
        TrigKit::writeDefaultProgram(clause, copy, kEvents);
    });
}
