#pragma once
// The PMBus trigger program: eight PMBus events (address with R/W and ACK,
// command code, an optional extended command code after the FEh/FFh prefix,
// each with its ACK, and up to four data bytes), two counters and two timers,
// with the I2C family's port, channels, simple triggers and clock stretching,
// and the PMBus PEC group: Check PEC, with or without Group Command.
//
// The enabled bits of the events sit at record byte 239, the top byte of the
// timing-rate field at 232, which holds the rate in its other 56 bits
// (trigTimingRate, trigSetTimingRate keep both). Group Command is kept in the
// record and read back when the dialog reopens.

#include "la/trigger/protocols/smbus/SMBusClause.h"

namespace PMBusTrigRec {
constexpr int Offset = 118;          // + i
constexpr int Extended = 126;        // + i
constexpr int DataNackBits = 134;    // + i
constexpr int DataAckCareBits = 142; // + i
constexpr int EnabledBits = 239;
} // namespace PMBusTrigRec

class PMBus_TrigObj : public SMBusFamilyTrigObj
{
    Q_OBJECT
public:
    using SMBusFamilyTrigObj::SMBusFamilyTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    quint8 fExtended = 0;
};

class PMBus_ClauseStruct : public KitEvents<PMBus_TrigObj, SMBusFamilyClause>
{
public:
    using KitEvents::KitEvents;

    bool transferProtocol(bool toRecord) override;
    int stretchKind() const override { return StretchPMBus; }

    quint8 fGroupCommand = 0;
};

namespace PMBusTrigLists {
// "XXh" and one entry per command code 00h..FFh (257 entries).
const QStringList& commands();
} // namespace PMBusTrigLists

struct PMBusEventChoice : SMBusFamilyChoice {
    bool extended = false;
    QByteArray extBits;    // 8 bits
    int extAck = 0;
};
void applyPMBusChoice(PMBus_TrigObj* obj, const PMBusEventChoice& c);
PMBusEventChoice pmbusChoiceOf(const PMBus_TrigObj* obj);

bool buildPMBusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
