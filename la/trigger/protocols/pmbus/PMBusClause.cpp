#include "la/trigger/protocols/pmbus/PMBusClause.h"

#include "la/trigger/ClauseEditorModel.h"

#include <cstring>
#include <memory>

using namespace I2CFamily;

namespace {

void setBit(quint8& byte, int bit, bool on)
{
    if (on)
        byte |= quint8(1u << bit);
    else
        byte &= quint8(~(1u << bit));
}

void encodeBits(const QByteArray& bits, quint8* value, quint8* mask)
{
    quint8 v = 0, m = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = i < bits.size() ? bits.at(i) : 'X';
        v = quint8(v << 1);
        m = quint8(m << 1);
        if (c == '0' || c == '1') {
            v |= c == '1' ? 1 : 0;
            m |= 1;
        }
    }
    *value = v;
    *mask = m;
}

QByteArray decodeBits(quint8 value, quint8 mask)
{
    QByteArray out(8, 'X');
    for (int i = 0; i < 8; ++i) {
        const quint8 bit = quint8(0x80 >> i);
        if (mask & bit)
            out[i] = (value & bit) ? '1' : '0';
    }
    return out;
}

int ackChoice(quint8 careBits, quint8 nackBits, int bit)
{
    if (!((careBits >> bit) & 1))
        return 0;
    return ((nackBits >> bit) & 1) ? 2 : 1;
}

} // namespace

PMBus_TrigObj::PMBus_TrigObj(int state, int number)
    : SMBusFamilyTrigObj(state, number)
{
}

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
        setBit(rec[PMBusTrigRec::EnabledBits], i, isConfigured());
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
        encodeBits(c.extBits, &obj->aucHeaderValue[2], &obj->aucHeaderMask[2]);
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
    c.cmdAck = ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 1);
    c.extAck = ackChoice(obj->ucHeaderAckCareBits, obj->ucHeaderNackBits, 2);
    c.extBits = decodeBits(obj->aucHeaderValue[2], obj->aucHeaderMask[2]);
    c.extended = obj->fExtended != 0;
    return c;
}

// ---------------------------------------------------------------------------
bool buildPMBusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels)
{
    if (!out)
        return false;
    auto copy = std::make_unique<TRIG_RECORD>(rec);
    if (!(copy->u32Flags & kTrigFlagValid)) {
        PMBus_ClauseStruct clause(copy.get());
        clause.transferProtocol(false);
        clause.fProtocolPort = 0;
        clause.fStartOfFrame = clause.fRepeatStart = clause.fStopOfFrame = clause.fAck = clause.fNack = 0;
        clause.fCheckPec = clause.fGroupCommand = 0;
        clause.fClkStretchEnable = clause.fClkStretching = clause.fTimeoutCheck = clause.fViolationCheck = 0;
        ClauseEditorModel model(&clause, copy.get(), kEvents);
        model.setTransferUi([&](bool) {
            model.transferStates(true);
            clause.setSignalChannel(0, 0);
            clause.setSignalChannel(1, 1);
            clause.setFormatWord(kTrigFormatClause);
            clause.transferProtocol(true);
            clause.copyRecord(copy.get());
            copy->u64TimingRate = copy->u64SampleRate;
            keepPMBusEnabledBits(clause.record(), copy.get());
            return true;
        });
        model.resetProgram();
        model.rebuildProgramFromObjects();
    }
    RefreshTimeoutCount(*copy, trigReadI32(*copy, I2CFamilyRec::TimeoutNs), copy->u64SampleRate);
    *out = FwTrigBuffer::adopt(BuildFwBuffer(*copy, UsesProtocolPort(*copy), usedChannels), kBufferLength);
    return true;
}
