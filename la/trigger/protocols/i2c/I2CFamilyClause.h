#pragma once
// The part of a clause program that the I2C-family triggers with clock
// stretching (I2C, SMBus, PMBus) share: SCL and SDA channels, the five simple
// triggers of byte 344, the protocol-port flag, the Clock Stretching box
// (+113) with its timeout (+114, ns) and the clock-stretching word at +340.
// Each trigger adds its own events and the bits of +345 it owns.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/common/KitClause.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"

#include <functional>

namespace I2CFamilyRec {
constexpr int ClkStretchEnable = 113;   // u8: the dialog's Clock Stretching box
constexpr int TimeoutNs = 114;          // u32, as entered
} // namespace I2CFamilyRec

// An event that compares an address and up to four data bytes (the I2C and
// the HID over I2C events), as its 18-byte slot holds it (SlotFields).
class I2CAddressTrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    quint8 ucAddrMode = 0;          // 0 7-bit, 1 8-bit with R/W, 2 10-bit
    quint8 ucAddrKind = 1;          // 1 7- or 8-bit, 2 10-bit
    quint8 aucAddrValue[3] = {};
    quint8 aucAddrMask[3] = {};
    quint8 fAddrNack = 0;
    quint8 fAddrAckCare = 0;
    quint8 aucDataValue[4] = {};
    quint8 aucDataMask[4] = {};
    quint8 ucDataNackBits = 0;      // bit 3 - k: data byte k + 1 NACKed
    quint8 ucDataAckCareBits = 0;   // bit 3 - k: its ACK bit compared
    quint8 fFixedOffset = 0;
    quint8 ucOffset = 0;

protected:
    // The fields into slot s (the editor's values taken before): byte 0 takes
    // `own`, and the bits of keptMask as read; countAcks as WriteSlot.
    void writeSlot(quint8* s, quint8 own, quint8 keptMask, bool countAcks);
    // The fields from slot s; offset: the event's offset as the record keeps
    // it. Answers byte 0 as read.
    quint8 readSlot(quint8* s, quint8 offset);

private:
    I2CFamily::SlotFields fields();

    // Slot bits the event does not write, as it read them.
    quint8 m_keptByte0 = 0;
    quint8 m_keptByte7 = 0;   // bits 3 and 7
};

// What every I2C-family trigger dialog edits besides its events: the
// protocol-port choice and the five simple triggers of byte 344.
struct I2CBusFields {
    quint8 fStartOfFrame = 0;
    quint8 fRepeatStart = 0;
    quint8 fStopOfFrame = 0;
    quint8 fAck = 0;
    quint8 fNack = 0;
    quint8 fProtocolPort = 0;

    // The simple-trigger byte (344) of the five fields, with bits 0 and 7
    // as in `kept`; and the fields from such a byte.
    quint8 simpleByte(quint8 kept) const;
    void readSimpleByte(quint8 byte);
    // Every field off (the dialog's Default and the silent builds).
    void clearBusFields();
};

// The program of a trigger on the two I2C lines (every I2C-family trigger):
// SCL (signal 0) and SDA (signal 1) at record bytes 329 and 333, kept as LA
// channels 0..15 (a channel the 16-bit masks cannot name becomes 0 or 1).
class I2CBusClause : public cClauseTrig_Virtual
{
public:
    I2CBusClause(const TRIG_RECORD* record, int nObjects, int nEvents, int nStates)
        : cClauseTrig_Virtual(record, nObjects, nEvents, nStates)
    {
    }

    void setSignalChannel(int k, int channel) override;
    int signalChannel(int k) const override;
};

class I2CFamilyClause : public I2CBusClause, public I2CBusFields
{
public:
    // Which clock-stretching settings the clause carries (the kinds of the
    // clock-stretching dialog).
    enum StretchKind : int { StretchI2C = 0, StretchSMBus = 1, StretchPMBus = 2 };

    I2CFamilyClause(const TRIG_RECORD* record, int nObjects, int nEvents, int nStates);

    virtual int stretchKind() const = 0;

    quint8 fClkStretching = 0;
    quint8 fTimeoutCheck = 0;
    qint32 iTimeoutNs = 0;
    quint8 fViolationCheck = 0;
    quint8 fClkStretchEnable = 0;

    // The Clock Stretching box and its three checks off.
    void clearStretch();

    // The firmware buffer of a record for the capture controller's silent
    // builds, as every I2C-family trigger makes it: a record without a
    // program of the family gets the defaults first (writeDefaults on a
    // copy, which writes the family's default program into it); with
    // refreshTimeout the timeout count follows the rate.
    static bool buildSilently(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* used, bool refreshTimeout,
                              const std::function<void(TRIG_RECORD* copy)>& writeDefaults);

protected:
    // The shared fields to the record copy. loaded: the protocol block as it
    // was read (bits 0 and 7 of +344 and bits 0..2 of the stretching word, and
    // its count while the timeout check is off, keep their value from it).
    void saveSharedFields(const quint8* loaded);
    // The shared fields from the record copy.
    void loadSharedFields();
};
