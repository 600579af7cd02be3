#pragma once
// The I3C trigger program: eight I3C events (private transfers or CCC frames with
// up to four data bytes), two counters and two timers over a copy of the trigger
// record, with the I3C options of the protocol block. The record layout is that
// of the I2C-family trigger buffer; the event slot of event n is 18 bytes at
// record byte 363 + 18n. Works without editors (imports, silent rebuilds).

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/protocols/i2c/I2CFamilyClause.h"

class I3C_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // Clears the compare bytes the frame kind does not use: kind 0 address, CCC
    // and spare bytes, kind 1 the CCC and spare bytes, kind 2 the spare bytes.
    void clearUnusedCompare();
    // Every compare field to zero (kind, values, masks, data, T bits, CCC copy).
    void clearCompare();

    quint8 ucFrameKind = 0;        // slot 0 bits 0-1: 1 private transfer, 2 CCC frame
    quint8 ucAddrValue = 0;        // slot 1: address in bits 7..1, bit 0 Read
    quint8 ucCccValue = 0;         // slot 2
    quint8 ucSpare3 = 0;           // slot 3 (carried)
    quint8 ucAddrMask = 0;         // slot 4
    quint8 ucCccMask = 0;          // slot 5: FFh one code, 80h a class, 0 none
    quint8 ucSpare6 = 0;           // slot 6 (carried)
    quint8 aucDataValue[4] = {};   // slot 9..12, right-aligned in the slot
    quint8 aucDataMask[4] = {};    // slot 13..16
    quint8 ucTBits = 0;            // slot 17 low nibble: T values of the data units
    quint8 ucTCareBits = 0;        // slot 17 high nibble
    quint8 fFixedOffset = 0;       // slot 0 bit 7
    quint8 ucOffset = 0;           // record 121 + n (HDR: twice the word offset)
    quint8 ucAckBits = 0;          // bit 0 address NACKed, bit 1 CCC T bit
    quint8 ucAckCareBits = 0;
    quint8 ucDataTBits = 0;        // record 153 + n; bit 3 - k: data byte k "T(1)"
    quint8 ucDataTCareBits = 0;    // record 161 + n
    quint16 usCccIndex = 0;        // record 129 + 2n: CCC list entry - 1 (256/257 the classes)
    quint8 fEntdaaData = 0;        // record 145 + n: the data are a packed ENTDAA answer
    quint8 ucSpare113 = 0;         // record 113 + n (carried)

private:
    // Slot bits this trigger does not write, as read (byte 0 bits 2-4, byte 7
    // bits 3 and 7): a save rebuilds the record body and writes them back.
    quint8 m_keptByte0 = 0;
    quint8 m_keptByte7 = 0;
};

// I3C timing limits (5 ns units in the clause, sample periods in the record).
constexpr int kI3CTimingLimits = 8;

// SCL and SDA are kept as LA channels 0..15 as in every I2C-family trigger.
class I3C_ClauseStruct : public KitEvents<I3C_TrigObj, I2CBusClause>, public I2CBusFields
{
public:
    explicit I3C_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    quint8 afTeError[6] = {};
    quint8 fCrcError = 0;
    quint8 fParityError = 0;
    quint8 fPreambleError = 0;
    quint8 fReadDdrNackError = 0;
    quint8 fTimingViolation = 0;
    quint16 usTimingLimit[kI3CTimingLimits] = {};

private:
    // The protocol block as read: the bytes and bits this trigger does not
    // write (337..343, bits 0 and 7 of 344, bits 0 and 1 of 346) go back unchanged.
    quint8 m_loaded[kTrigProtocolSize] = {};
};

// The I3C firmware trigger buffer (279 bytes) of a record: channel header (SCL,
// SDA from record bytes 329/333, or channels 14 and 15 on the protocol port when
// byte 328 is set), the clause block and the protocol bytes 337..506.
bool buildI3CFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
