#pragma once
// The BiSS-C protocol module (protocol id 115): the control communication of
// a BiSS C interface, one control-bit pair (CDM from the master, CDS from the
// slave) per cycle. The decoder assembles the bits into register accesses and
// commands, one row per control frame; the statistics count per register
// address; the filter hides rows by address, status and command kind; the
// settings build the firmware parameter block and the three LA decoder
// set-up records.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

namespace pa::modules::bissc {

constexpr qint32 BissCProtocolId = 115;
constexpr int BissCParamBlobSize = 136;
constexpr int BissCFwParamSize = 610;
constexpr int BissCFilterBlobSize = 104;
constexpr int BissCLaBlockCount = 3;
constexpr int BissCItemLimit = 1024;
// A command whose master bits match neither command pattern ends here (the
// longest command frame: the addressed pattern ends at master bit 25).
constexpr int BissCLongestCommand = 25;

void registerModule();

namespace BissCParamField {
enum : int {
    TimingShift = 120,   // i32, 6
    MaChannel = 124,     // i32
    SloChannel = 128,    // i32
    DataLength = 132,    // i32 serial data length, bits
};
}

namespace BissCFilterField {
enum : int {
    Enabled = 4,
    Addresses = 40,      // i32[8]
    AddressCount = 72,   // i32
    AddressNot = 76,     // i32
    AddressOn = 80,      // u8
    WriteCode = 84,      // i32: 1 hides register writes
    ReadCode = 88,       // i32: 2 hides register reads
    NonImplCode = 92,    // i32: 3 hides non-implemented accesses
    HideAddressed = 96,  // i32
    HideBroadcast = 100, // i32
};
}

// Row cells (the row key is the time of the frame's start bit).
namespace BissCCell {
enum : int { Cts = 0, Id = 1, Address = 2, Status = 3, Data = 4, Error = 5, Information = 6 };
}

// Item tags of a control frame's fields.
enum : quint32 {
    BissCItemCts = 0x80000000u,
    BissCItemId = 0x40000000u,
    BissCItemAddress = 0x20000000u,
    BissCItemCrc4 = 0x10000000u,
    BissCItemWriteBit = 0x08000000u,
    BissCItemReadBit = 0x04000000u,
    BissCItemIds = 0x02000000u,
    BissCItemCommand = 0x01000000u,
    BissCItemIdl8 = 0x00400000u,
    BissCItemIdl9 = 0x00200000u,
    BissCItemIda = 0x00100000u,
    BissCItemStatus1 = 0x00080000u,
    BissCItemStatus2 = 0x00040000u,
    BissCItemBroadcast = 0x00020000u,
    BissCItemAddressed = 0x00010000u,
    BissCItemWriteData = 0x00008000u,
    BissCItemReadData = 0x00004000u,
};

// "" "Read/Write" "IDA != IDS" "CRC-6" "CRC-4" for the instrument's codes 0..4; "" above.
QString BissCErrorText(int code);

// The compact form of a row: the field word (below) and the data bytes.
//
//   bit 0        the row has a CTS cell, bits 1..8 its value
//   bit 9        the row has an ID/IDS cell, bits 10..17 its value
//   bit 18       the row has an Address/Command cell, bits 19..26 its value
//   bit 27       the row has a Status cell, bits 28..29 its value
//   bits 30..32  the Error text: 0 none, 1..4 the instrument's code, 5 an unknown command
//   bits 33..41  the Information items in order, three bits each (BissCInfo, 0 none)
//   bits 42..50  the IDL value, bits 51..58 the IDA value
namespace BissCFields {
constexpr quint64 HasCts = 1ull << 0;
constexpr int CtsShift = 1;
constexpr quint64 HasId = 1ull << 9;
constexpr int IdShift = 10;
constexpr quint64 HasAddress = 1ull << 18;
constexpr int AddressShift = 19;
constexpr quint64 HasStatus = 1ull << 27;
constexpr int StatusShift = 28;
constexpr int ErrorShift = 30;
constexpr int ErrorUnknownCommand = 5;
constexpr int InfoShift = 33;
constexpr int InfoSlots = 3;
constexpr int IdlShift = 42;
constexpr int IdaShift = 51;
}
enum BissCInfo : int { BissCInfoIdl8 = 1, BissCInfoIdl9 = 2, BissCInfoIda = 3, BissCInfoBroadcast = 4, BissCInfoAddressed = 5 };

// The layout of the module's compact rows.
const PACompactLayout &BissCCompactLayout();
// The text of a command frame that matches neither command pattern.
QString BissCUnknownCommandText();

class cBissCParam : public cModuleParam<BissCParamBlobSize, BissCFwParamSize> {
public:
    cBissCParam();
    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    qint32 MaChannel() const { return Field(BissCParamField::MaChannel); }
    qint32 SloChannel() const { return Field(BissCParamField::SloChannel); }
    qint32 DataLength() const { return Field(BissCParamField::DataLength); }
};

class cBissCStat : public cProtocolStat {
public:
    explicit cBissCStat(PAModuleCtx *ctx);
    ~cBissCStat() override;
    void ResetTree() override;

    // The row the counts of the frame being decoded go to.
    void SetRow(qint32 row) { m_row = row; }
    // A register access to `address` begins.
    void CountAddress(quint32 address);
    // A data byte of the current access: 0x8000 | byte written, 0x4000 | byte read.
    void CountData(quint32 value);
    // The current access ended: its data bytes go into the length buckets.
    void CountFrameLength();

private:
    void rebuild();
    // The address entry's index, -1 when the page emptied the tree meanwhile.
    int current() const;

    int m_current = -1;        // index of the current address entry
    int m_addressCount = 0;
    bool m_firstData = false;  // the first data byte of the access is still to come
    int m_frameBytes = 0;
    qint32 m_row = 0;
    quint32 m_generation = 0;
};

// Rows by register address (with "Not"), status and command kind.
class cBissCFilter : public cFieldFilterBase {
public:
    enum Field { FieldCts = 0, FieldAddress = 1, FieldStatus = 2, FieldCommand = 3 };
    // FieldCommand: 1 broadcast, 2 addressed, 0 neither.
    explicit cBissCFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, BissCFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[BissCFilterBlobSize];
};

class cPABissC_FWData final : public cPAFWData {
public:
    cPABissC_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;
    void EmitRow() override;
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }

private:
    void clearFrame();
    void addItem(quint32 item);
    void masterStep();
    void slaveStep();
    void dataStep();
    cBissCStat *stat() const;

    // event fields
    qint32 m_unused2 = 0, m_unused3 = 0, m_pair = 0, m_valid = 0, m_code = 0;
    // frame
    bool m_active = false, m_endPending = false;
    quint8 m_phase = 0;
    qint32 m_controlType = -1;
    bool m_read = false;
    int m_n = 0, m_k = 0;
    quint32 m_m = 0, m_s = 0;
    bool m_wait1 = false, m_wait2 = false;
    quint32 m_items[BissCItemLimit];
    int m_itemCount = 0;
    quint8 m_dataBytes[BissCItemLimit];
    int m_dataCount = 0;
    int m_errorCode = 0;   // BissCFields' error text code, 0 none
    qint64 m_frameTime = 0;
    bool m_started = false;

public:
    static constexpr PAEventField<cPABissC_FWData> kEventFields[] = {
        {&cPABissC_FWData::m_unused2, 2, 1}, {&cPABissC_FWData::m_unused3, 3, 1},
        {&cPABissC_FWData::m_pair, 1, 2},    {&cPABissC_FWData::m_valid, 4, 1},
        {&cPABissC_FWData::m_code, 7, 3},    {&cPABissC_FWData::m_lineLevels, 27, 16},
    };
};

struct BissCTraits {
    static constexpr qint32 Id = BissCProtocolId;
    using Decoder = cPABissC_FWData;
    using Param = cBissCParam;
    using Stat = cBissCStat;
    using Filter = cBissCFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 4, 5};
    static constexpr int FwParamSize = BissCFwParamSize;
    static constexpr const char *StatusTexts[] = {"Non-implement", "Write", "Read", "Non-implement"};
};

} // namespace pa::modules::bissc
