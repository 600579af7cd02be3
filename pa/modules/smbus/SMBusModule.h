#pragma once
// The SMBus protocol module (protocol id 118): the I2C event words of the
// instrument collected into transaction segments (START or repeated START to
// the next repeated START or STOP), the packet error code checked over the
// whole transaction, the SMBus protocol shapes told apart by their byte
// counts, and one row per segment, with the Smart Battery commands (address
// 0Bh) and the SPD fields of DDR3 modules (50h..5Fh) named and their values
// formatted. Settings with the firmware block and the LA configuration,
// statistics per address, the row filter and the registry entry.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I2CFamilyStat.h"
#include "pa/modules/common/SmbusFamilyDecoder.h"
#include "pa/modules/smbus/SpdFields.h"

#include <QMutex>

namespace pa::modules::smbus {

constexpr qint32 SMBusProtocolId = 118;
constexpr int SMBusParamBlobSize = 160;
constexpr int SMBusFwParamSize = 280;
constexpr int SMBusFilterBlobSize = 368;
constexpr int SMBusMaxSegment = common::cSmbusFamilyDecoder::MaxTransfer;   // bytes; a segment that reaches it is dropped
constexpr int SMBusTriggerType = 27;

void registerModule();

namespace SMBusParamField {
enum : int {
    FwOption = 120,        // i32 1..5, the block carries 1 << value
    SclChannel = 124,      // i32 0..15
    SdaChannel = 128,      // i32 0..15
    AddressMode = 132,     // i32 0 7-bit, 1 8-bit (R/W bit in the address)
    Pec = 136,             // i32 0/1: every transaction ends with a PEC byte
    StretchEnabled = 140,  // u8
    StretchCheck = 141,    // u8
    TimeoutCheck = 142,    // u8
    TimeoutNs = 144,       // i32 0 .. 67,108,860
    ViolationCheck = 148,  // u8
    SamplePeriod = 152,    // i32 ns, recomputed from the sample rate
};
}

namespace SMBusFilterField {
enum : int {
    Enabled = 4,         // u8
    SpareFlag = 5,       // u8 0/1
    AddressValue = 40,   // i32
    AddressNot = 44,     // i32 0/1
    AddressOn = 48,      // u8
    SpareValue = 52,     // i32, 8 bits
    CommandNot = 56,     // i32 0/1
    HideWrite = 60,      // i32 3 hides write rows
    HideRead = 64,       // i32 2 hides read rows
    CommandOn = 68,      // u8
    NotSpd = 69,         // u8 hide rows of addresses outside 50h..5Fh
    HideValidPec = 70,   // u8
    HideInvalidPec = 71, // u8
    HideAckedAddress = 72,   // u8
    HideNackedAddress = 73,  // u8
    Commands = 76,       // i32[8]
    CommandCount = 108,  // i32 0..8
};
}

// Row cells (the time column is the row's time).
namespace SMBusCell {
enum : int {
    Status = 0, Address = 1, RW = 2, Command = 3, ByteCount = 4, Data = 5, Ascii = 6, Pec = 7, Error = 8,
    Information = 9
};
}
enum SMBusStatusCode { SMBusStart = 0, SMBusRepeatStart = 1, SMBusRead = 2, SMBusWrite = 3 };

// The address class texts of a segment's first byte (0..13; 13 is " ").
int ClassifySMBusAddress(quint8 byte);
QString SMBusAddressClassText(int index);
// The condition texts by code: 1 "PEC", 12..14 the clock-stretching ones.
QString SMBusConditionText(int code);

// What a row of the decoder holds, read without making its cells (for the
// filter and the tests); false for a row it did not build compact.
struct SMBusRowView {
    bool continuation = false;   // a further Information token of the row before it
    bool read = false;
    quint32 address = 0;         // the Address cell's number (the NACK in bit 24)
    bool hasCommand = false;     // the command of the row's transaction is known
    quint8 command = 0;
    bool commandShown = false;   // the row's Command cell shows it
    bool hasPec = false;
    bool pecError = false;       // the Error cell reads "PEC"
    int dataCount = 0;
};
bool SMBusCompactRowView(const PAReportRecord &row, SMBusRowView &out);

// ---- settings -------------------------------------------------------------------

// The settings of SMBus, and (with its own trigger type and LA block) of
// PMBus, whose settings blob has the same layout.
class cSMBusParam : public cModuleParam<SMBusParamBlobSize, SMBusFwParamSize> {
public:
    cSMBusParam() : cSMBusParam(SMBusTriggerType) {}
    explicit cSMBusParam(int triggerType);
    ~cSMBusParam() override;
    bool LoadParam(const void *stored, int available) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    virtual void BuildLaConfig(quint8 *out) const;
    qint32 AddressMode() const { return Field(SMBusParamField::AddressMode); }
    bool PecOn() const { return Field(SMBusParamField::Pec) != 0; }

protected:
    // The bus label of the LA configuration ("SMBus").
    virtual const char *BusLabel() const { return "SMBus"; }
};

// Picks the column table of an addressing mode (0 7-bit, 1 8-bit).
void SMBusSelectColumnLayout(PAModuleCtx *ctx, int addressMode);

// ---- statistics -----------------------------------------------------------------

class cSMBusStat : public common::cI2CFamilyStat {
public:
    explicit cSMBusStat(PAModuleCtx *ctx) : cI2CFamilyStat(ctx, "SMBus Bus") {}
};

// ---- filter ---------------------------------------------------------------------

class cSMBusFilter : public cFieldFilterBase {
public:
    enum Field { FieldAddress = 0, FieldNack = 1, FieldCommand = 2, FieldRW = 3, FieldPec = 4, FieldSpd = 5,
                 FieldFirstRow = 6 };
    enum PecVerdict { PecValid = 1, PecInvalid = 2 };
    explicit cSMBusFilter(PAModuleCtx *ctx);

    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    int addressMode() const;
    quint8 m_data[SMBusFilterBlobSize];
};

// ---- decoder --------------------------------------------------------------------

class cPASMBus_FWData : public common::cSmbusFamilyDecoder {
public:
    cPASMBus_FWData(PAModuleCtx *ctx, int columnCount) : cSmbusFamilyDecoder(ctx, columnCount) {}

    bool OnEvent() override;
    void EmitRow() override {}
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    // Segments of 1,024 bytes dropped since the capture began.
    qint64 DroppedSegments() const { return m_dropped; }

    // The block walk's bytes alone (cI2CByteWalker::WalkByteRuns): taken
    // inside a transaction with room left in the segment, and counted as
    // read or written.
    int ByteRoom() const { return m_inTransaction ? SMBusMaxSegment - m_count : 0; }
    ByteTaker<true> ByteRun() { return cSmbusFamilyDecoder::ByteRun<true>(); }

private:
    inline cSMBusParam *param() const;
    inline cSMBusStat *stat() const;
    void dropSegment();
    void emitSegment();
    void clearTransaction();
    // The value formatting of n bytes from index `from` (battery and SPD addresses).
    void formatValue(int from, int n);
    void addRow(quint64 fields, int from, int n, quint8 colour, bool spd);

    int m_lastCondition = 0;
    int m_statusText = 0;   // condition code of the status text, 0 empty
    int m_sbsCommand = -1;
    int m_spdOffset = -1;
    qint32 m_spdPrevious = 0;
    SpdDecodeState m_spd;
    // The command of the transaction's command row (for the rows after it).
    int m_transactionCommand = -1;
    // The medium timebase as the last divisor field made it.
    quint8 m_mtbDividend = 0, m_mtbDivisor = 0;
    // What the value formatting of the row being built found.
    int m_valueKind = 0;   // 0 none, 1 battery, 2 SPD
    int m_valueCommand = 0;
    bool m_valueText = false;   // the value has a text
    quint8 m_valueSpd[5] = {};
};

// The module's description (pa/modules/common/ModuleKit.h).
struct SMBusTraits {
    static constexpr qint32 Id = SMBusProtocolId;
    using Decoder = cPASMBus_FWData;
    using Param = cSMBusParam;
    using Stat = cSMBusStat;
    using Filter = cSMBusFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {7, 0, 1, 2, 3, 4, 5, 6};
    static constexpr int FwParamSize = SMBusFwParamSize;
    static constexpr const char *StatusTexts[] = {"Start", "Repeat Start", "Rd", "Wr", "S", "RS", "P"};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::smbus
