#pragma once
// The SMBus trigger program: eight SMBus events (address with R/W and ACK,
// command code with its ACK, up to four data bytes at any or a fixed offset
// with their ACK/NACK), two counters and two timers over a copy of the trigger
// record, with the I2C family's port, channels, simple triggers and clock
// stretching, and the SMBus options: Check PEC and the command vocabulary of
// the editors (plain SMBus, Smart Battery commands, SPD bytes of a memory
// type). The event layer is shared with the PMBus trigger. Works without
// editors (silent rebuilds, default programs).

#include "la/trigger/protocols/i2c/I2CFamilyClause.h"

#include <QString>
#include <QStringList>

namespace SMBusTrigRec {
constexpr int MainProtocol = 118;   // 0 "SMBus", 1 "SBS", 2 "SPD"
constexpr int SubProtocol = 119;    // SPD memory type: 0 DDR4, 1 DDR3, 2 DDR2, 3 DDR, 4 SPD SDRAM
constexpr int Offset = 120;         // + i
constexpr int CmdAsValue = 128;     // + i
constexpr int CmdIndex = 136;       // + 2 i, u16
constexpr int DataNackBits = 152;   // + i
constexpr int DataAckCareBits = 160;// + i
constexpr int EnabledBits = 231;
} // namespace SMBusTrigRec

// Bits of record byte 345 (buffer byte 117).
namespace SMBusPec {
constexpr quint8 CheckPec = 0x80;
constexpr quint8 GroupCommand = 0x40;   // PMBus
} // namespace SMBusPec

// One SMBus-family event as its 18-byte slot holds it.
class SMBusFamilyTrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;


    quint8 ucHeaderBytes = 0;
    quint8 aucHeaderValue[3] = {};
    quint8 aucHeaderMask[3] = {};
    quint8 aucDataValue[4] = {};
    quint8 aucDataMask[4] = {};
    quint8 fFixedOffset = 0;
    quint8 ucOffset = 0;
    quint8 ucHeaderNackBits = 0;      // bit 0 address, 1 command, 2 extended command
    quint8 ucHeaderAckCareBits = 0;
    quint8 ucDataNackBits = 0;        // bit 3 - k: data byte k + 1 NACKed
    quint8 ucDataAckCareBits = 0;     // bit 3 - k: its ACK bit compared

protected:
    // The event's slot s from the fields.
    void saveSlot(quint8* s);
    // The fields from the event's slot s; offset: the event's data offset as
    // the record keeps it apart from the slot. (The data's ACK bits are the
    // record's: the transfer reads them after.)
    void loadSlot(quint8* s, quint8 offset);

private:
    I2CFamily::SlotFields fields();

    quint8 m_keptByte0 = 0;   // bits 2-4
    quint8 m_keptByte7 = 0;   // bits 3 and 7
};

class SMBus_TrigObj : public SMBusFamilyTrigObj
{
    Q_OBJECT
public:
    using SMBusFamilyTrigObj::SMBusFamilyTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The dialog's protocol choice; the editor refills its command list.
    void setMainProtocol(int index);
    void setSubProtocol(int index);

    quint8 fCmdAsValue = 0;
    quint8 ucMainProtocol = 0;
    quint8 ucSubProtocol = 0;
    quint16 usCmdIndex = 0;

signals:
    // The protocol choice changed: the editor refills its command list.
    void mainProtocolChanged();
    void subProtocolChanged();
};

// The protocol block as the SMBus and the PMBus trigger keep it: the shared
// I2C-family fields, the Check PEC flag, and the bytes neither writes as read.
class SMBusFamilyClause : public I2CFamilyClause
{
public:
    using I2CFamilyClause::I2CFamilyClause;

    quint8 fRecordValid = 0;
    quint8 fCheckPec = 0;

protected:
    // Into the record copy: the kept bytes, the shared fields and the
    // violation flags (bits 0..4 as read, Check PEC, and ownFlags).
    void saveFamilyBlock(quint8 ownFlags);
    // From the record copy: the block as read, the shared fields, Check PEC
    // and whether the record holds settings.
    void loadFamilyBlock();

    quint8 m_loaded[kTrigProtocolSize] = {};
};

class SMBus_ClauseStruct : public KitEvents<SMBus_TrigObj, SMBusFamilyClause>
{
public:
    using KitEvents::KitEvents;

    bool transferProtocol(bool toRecord) override;
    int stretchKind() const override { return StretchSMBus; }

    quint8 ucMainProtocol = 0;
    quint8 ucSubProtocol = 0;
};

// ---- what the event editors offer ----------------------------------------

namespace SMBusTrigLists {
enum MainProtocol : int { SMBus = 0, SBS = 1, SPD = 2 };
// "XXh" and one entry per Smart Battery command 00h..3Fh (65 entries).
const QStringList& sbsCommands();
// "XXh" and one entry per SPD byte 00h..FFh of a memory type (257 entries;
// 0 DDR4, 1 DDR3, 2 DDR2, 3 DDR, 4 SPD SDRAM; any other value DDR4).
const QStringList& spdBytes(int memoryType);
} // namespace SMBusTrigLists

// An event of the SMBus family (SMBus, PMBus) as the editor shows it.
// Address and value texts are bit strings ('0', '1', 'X', the most
// significant first: 7 characters for the address, 8 for the others); a
// null text means all don't care.
struct SMBusFamilyChoice {
    QByteArray addrBits;          // 7 bits
    int rw = 0;                   // 0 ---, 1 Read, 2 Write
    int addrAck = 0;              // 0 ---, 1 ACK, 2 NACK
    int cmdListPos = 0;           // 0 "XXh", k: code k - 1
    int cmdAck = 0;
    QByteArray dataBits[4];       // 8 bits each
    int dataAck[4] = {};
    bool fixedOffset = false;
    int offset = 0;
};
struct SMBusEventChoice : SMBusFamilyChoice {
    bool cmdAsValue = true;       // the command typed (cmdBits) or picked (cmdListPos)
    QByteArray cmdBits;           // 8 bits
};
// The editor's values into the event (the editor's save).
void applySMBusChoice(SMBus_TrigObj* obj, const SMBusEventChoice& c);
// The editor's values of an event (the editor's load); the command shows as
// typed when fCmdAsValue, else as a list position.
SMBusEventChoice smbusChoiceOf(const SMBus_TrigObj* obj);

// Shared with the PMBus choice: the address, data rows and offset of an event.
void applySMBusFamilyCommon(SMBusFamilyTrigObj* obj, const SMBusFamilyChoice& c);
void smbusFamilyCommonOf(const SMBusFamilyTrigObj* obj, SMBusFamilyChoice* c);

// The SMBus trigger's firmware buffer of a record (the timeout count refreshed
// for the record's rate first) with its used channels, for the capture
// controller's silent builds; a record without settings gets the dialog's
// defaults and the default program first.
bool buildSMBusTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
