#pragma once
// The HID over I2C trigger program: eight events, each an I2C transfer (address
// with R/W and ACK) and one data pattern of the HID over I2C items (the length
// field of the HID descriptor, or the prefix byte of a report-descriptor
// item), two counters and two timers over a copy of the trigger record, with
// the port, channels and simple triggers of the I2C family's block. Works
// without editors.

#include "la/trigger/ClauseTrig.h"
#include "la/trigger/protocols/i2c/I2CFamilyClause.h"
#include "la/trigger/protocols/i2c/I2CFamilyTrig.h"

#include <QString>

// Per-event bytes of the HID over I2C trigger (record offsets + event index).
namespace HidTrigRec {
constexpr int AddrMode = 113;
constexpr int DescriptorIndex = 121;
constexpr int Offset = 129;
} // namespace HidTrigRec

// One data pattern an event can look for; the value and mask bytes are data
// bytes 0..3, little-endian.
struct HidDataPattern {
    QString text;
    quint32 value = 0;
    quint32 mask = 0;
    bool fixedOffset = false;
    quint8 offset = 0;
};

constexpr int kHidDataPatterns = 60;
constexpr int kHidPatternSeparator = 2;   // "--- Report Descriptor ---", never kept selected
// The patterns in the order of the editor's list: "XXh", the HID descriptor's
// length field, the separator, then 57 report-descriptor item prefixes.
const HidDataPattern& HidDataPatternTable(int index);

class HIDoverI2C_TrigObj : public cTrigObj
{
    Q_OBJECT
public:
    using cTrigObj::cTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The pattern of the table entry into the data fields (the separator and
    // indexes outside the table leave them as they are).
    void applyPattern(int index);

    quint8 ucAddrKind = 1;
    quint8 aucAddrValue[3] = {};
    quint8 aucAddrMask[3] = {};
    quint8 aucDataValue[4] = {};
    quint8 aucDataMask[4] = {};
    quint8 fFixedOffset = 0;
    quint8 ucOffset = 0;
    quint8 fAddrNack = 0;
    quint8 fAddrAckCare = 0;
    quint8 ucDataNackBits = 0;
    quint8 ucDataAckCareBits = 0;
    quint8 ucAddrMode = 0;
    quint8 ucDescriptorIndex = 0;

private:
    quint8 m_keptByte0 = 0;   // bits 2..4
    quint8 m_keptByte7 = 0;   // bits 3 and 7
};

class HIDoverI2C_ClauseStruct : public I2CBusClause, public I2CBusFields
{
public:
    explicit HIDoverI2C_ClauseStruct(const TRIG_RECORD* record);

    bool transferProtocol(bool toRecord) override;

    HIDoverI2C_TrigObj* event(int i) const;

private:
    quint8 m_loaded[kTrigProtocolSize] = {};
};

// The HID over I2C trigger's firmware buffer of a record (no timeout refresh),
// for the capture controller's silent builds; a record without a program gets
// the default program first.
bool buildHidTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
