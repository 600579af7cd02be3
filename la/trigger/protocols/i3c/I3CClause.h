#pragma once
// The I3C trigger program: eight I3C events (private transfers or CCC frames with
// up to four data bytes), two counters and two timers over a copy of the trigger
// record, with the I3C options of the protocol block. The record layout is that
// of the I2C-family trigger buffer; the event slot of event n is 18 bytes at
// record byte 363 + 18n. Works without editors (imports, silent rebuilds).

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/FwTrigBuffer.h"

class I3C_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    I3C_TrigObj(int state, int number);

    bool transfer(bool toRecord, TRIG_RECORD* record) override;
    void showEditor() override { setEditorShown(true); }
    void hideEditor() override { setEditorShown(false); }
    void reset() override { resetEditorOrForget(); }
    void refreshEditor() override { refreshEditorFromObject(); }

    // Clears the value and mask bytes the compare kind does not use: kind 0 all
    // three, kind 1 the second and third, kind 2 the third.
    void clearUnusedCompare();
    // Every compare field to zero (kind, values, masks, data, T bits, CCC copy).
    void clearCompare();

    quint8 ucFrameKind = 0;        // 0 none, 1 address, 2 CCC
    quint8 aucValue[3] = {};       // address byte, CCC byte, spare
    quint8 aucMask[3] = {};
    quint8 aucDataValue[4] = {};
    quint8 aucDataMask[4] = {};
    quint16 usDataWord = 0;        // HDR word (carried, not written to the slot)
    quint8 fFixedOffset = 0;
    quint8 ucOffset = 0;
    quint8 ucAckBits = 0;          // bit 0 address NACKed, bit 1 CCC T bit
    quint8 ucAckCareBits = 0;
    quint8 ucDataTBits = 0;        // bit 3 - k: data byte k
    quint8 ucDataTCareBits = 0;
    quint16 usCccIndex = 0;        // CCC copy
    quint8 fEntdaaData = 0;
    quint8 ucSpare113 = 0;
    quint8 ucSpare = 0;
};

// I3C timing limits (5 ns units in the clause, sample periods in the record).
constexpr int kI3CTimingLimits = 8;

class I3C_ClauseStruct : public cClauseTrig_Virtual
{
public:
    explicit I3C_ClauseStruct(const TRIG_RECORD* record);

    void setSignalChannel(int k, int channel) override;
    int signalChannel(int k) const override;
    bool transferProtocol(bool toRecord) override;

    I3C_TrigObj* event(int i) const;

    quint8 fStartOfFrame = 0;
    quint8 fRepeatStart = 0;
    quint8 fStopOfFrame = 0;
    quint8 fAck = 0;
    quint8 fNack = 0;
    quint8 fProtocolPort = 0;
    quint8 afTeError[6] = {};
    quint8 fCrcError = 0;
    quint8 fParityError = 0;
    quint8 fPreambleError = 0;
    quint8 fReadDdrNackError = 0;
    quint8 fTimingViolation = 0;
    quint16 usTimingLimit[kI3CTimingLimits] = {};
};

// The I3C firmware trigger buffer (279 bytes) of a record: channel header (SCL,
// SDA from record bytes 329/333, or channels 14 and 15 on the protocol port when
// byte 328 is set), the clause block and the protocol bytes 337..506.
bool buildI3CFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
