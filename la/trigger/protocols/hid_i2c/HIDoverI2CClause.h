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

class HIDoverI2C_TrigObj : public I2CAddressTrigObj
{
    Q_OBJECT
public:
    using I2CAddressTrigObj::I2CAddressTrigObj;

    bool transfer(bool toRecord, TRIG_RECORD* record) override;

    // The pattern of the table entry into the data fields (the separator and
    // indexes outside the table leave them as they are).
    void applyPattern(int index);

    quint8 ucDescriptorIndex = 0;
};

class HIDoverI2C_ClauseStruct : public KitEvents<HIDoverI2C_TrigObj, I2CBusClause>, public I2CBusFields
{
public:
    using KitEvents::KitEvents;

    bool transferProtocol(bool toRecord) override;

private:
    quint8 m_loaded[kTrigProtocolSize] = {};
};

// The HID over I2C trigger's firmware buffer of a record (no timeout refresh),
// for the capture controller's silent builds; a record without a program gets
// the default program first.
bool buildHidTrigFwBuffer(const TRIG_RECORD& rec, FwTrigBuffer* out, QList<int>* usedChannels);
