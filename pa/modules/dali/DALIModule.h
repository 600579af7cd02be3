#pragma once
// The DALI protocol module (protocol id 122): the instrument's byte events
// assembled into forward frames (16 and 24 bits) and backward frames, the
// command names and the answer decoding (DaliTables.h), the address, command,
// answer and error statistics, the address/data/command/class filter, the
// settings with the firmware parameter block and the logic-analyzer record.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QHash>
#include <QString>

#include <memory>

namespace pa::modules::dali {

constexpr qint32 DALIProtocolId = 122;
constexpr int DALIParamBlobSize = 144;
constexpr int DALIFwParamSize = 290;
constexpr int DALIFilterBlobSize = 1480;
constexpr int DALIMaxConditions = 20;
constexpr int DALIMaxExcluded = 300;
constexpr int DALICommandItems = 288;   // 256 standard and 32 special commands
constexpr quint32 DALILaDecoderWord = 0x08AD6538;

void registerModule();

namespace DALIParamField {
enum : int {
    Interface = 120,   // i32, the block carries 1 << code
    Polarity = 124,    // i32 0 "D+", 1 "D-"
    Channel = 128,     // i32 LA channel of the DALI line
    BitRateCopy = 132, // i32
};
}

namespace DALIFilterField {
enum : int {
    Enabled = 4,
    ConditionCount = 169,   // u8
    Kind = 170,             // u8[20]: bit set = bound absent (8 address low, 4 address high, 2 data low, 1 data high)
    AddressLow = 190,       // u8[20]
    AddressHigh = 210,
    DataLow = 230,
    DataHigh = 250,
    ExcludedCount = 270,    // u16
    Excluded = 272,         // i32[300]
    HideShort = 1472,       // u8 x 5: Short, Group, Broadcast, Special, Response
};
}
enum DaliConditionKind : quint8 { AddressLowAbsent = 8, AddressHighAbsent = 4, DataLowAbsent = 2, DataHighAbsent = 1 };

// Row cells (cell k is shown in column k + 1).
namespace DALICell {
enum : int { Data = 0, Type = 1, Address = 2, Description = 3, Error = 4 };
}

// The address class of a frame.
enum class DaliClass { Short, Group, Broadcast, Special, Unknown, None };
// The class of a forward frame's address byte (16-bit frames: bytes = 2;
// 24-bit frames test for special commands first and have no Unknown class).
DaliClass DaliAddressClass(int address, int bytes);

// The description of a backward frame answering command c with byte a; the
// "Res = " line shows the answer byte in decimal.
QString DaliAnswerText(int command, int answer);

// What a DALI row holds, from a compact row or from the cells of a row read
// from a file. False for a row of the framework's own ("*** Data Lost").
struct DaliRowFields {
    int byteCount = 0;          // 1 backward frame, 2 or 3 forward frame
    quint8 bytes[3] = {0, 0, 0};
    DaliClass cls = DaliClass::None;
    int command = -1;           // the number before "_" of the description, -1 without one
};
bool DaliReadRow(const PAReportRecord &row, DaliRowFields &out);
// The command a backward frame's row answers (the last forward frame's, as
// its description was made); -1 for any other row and for a row read from a
// file (which keeps the description only).
int DaliAnsweredCommand(const PAReportRecord &row);
// The detail of a row: a forward frame's address byte, class and command;
// a backward frame's answer, the query it answers and the decoded value; the
// frame errors. False for a row of the framework's own.
bool DaliRowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out);

// ---- settings -----------------------------------------------------------------------------

class cDALIParam : public cModuleParam<DALIParamBlobSize, DALIFwParamSize> {
public:
    cDALIParam();
    void SetDefaults() override;
    void Validate() override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    // One 392-byte record; `display` receives "DALI2".
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;
    const quint8 *BuildFwBlock();

    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    // The channel the instrument samples: 14 on the protocol port.
    int SampledChannel() const { return PortFlag() ? 14 : Field(DALIParamField::Channel); }
};

// ---- statistics ---------------------------------------------------------------------------

class cDALIStat : public cProtocolStat {
public:
    enum Kind { ShortAddress = 0, GroupAddress, Broadcast, SpecialCommand, Response, Error };
    explicit cDALIStat(PAModuleCtx *ctx);
    ~cDALIStat() override;
    void ResetTree() override;
    // Counts one occurrence of `value` under the top item of `kind` for `row`.
    void CountValue(qint32 value, int kind, qint32 row);
    // The same steps as a decoder keeps them for a while, then hands them
    // over (CountSteps): counted into the working tree, in order.
    struct Step {
        qint32 row;
        qint32 value;
        qint32 kind;
    };
    void CountSteps(const Step *steps, int n);

private:
    void countValue(qint32 value, int kind, qint32 row);
    // Where a kind's item of a value is, for the tree of generation
    // m_indexGeneration: the item of each value below IndexedValues of the
    // kinds but the error kind (null: not there yet), the places of the
    // others in their kind's sub-list by kind and value. The working list
    // is this tree's own (never shared) and its lists hold their items in
    // nodes of their own: an item stays where it is while its list grows.
    static constexpr int IndexedValues = 512;
    void forgetIndex();
    void noteItem(int kind, qint32 value, int at, PTC_STAT *item);
    // The item of `value` under `kind`'s top item, made when new.
    PTC_STAT &itemOf(int kind, qint32 value);
    PTC_STAT *m_top[Error + 1] = {};
    PTC_STAT *m_item[Error][IndexedValues];
    QHash<quint64, int> m_otherIndex;
    quint32 m_indexGeneration = 0;
};

// ---- filter -------------------------------------------------------------------------------

// The row filter: excluded command numbers, address/data range conditions
// and hidden address classes. The blob is judged as it is: its counts are
// bounded by its arrays.
class cDALIFilter : public cProtocolFilter {
public:
    explicit cDALIFilter(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;
    quint8 RowPredicate(qint64 row, int table) override;
    void RowPredicates(qint64 first, qint64 count, int table, quint8 *out) override;
    // Whether a row of these fields is shown by the blob (enabled or not).
    bool Shows(const DaliRowFields &f) const;

private:
    struct Compiled;
    const Compiled &compiled();
    quint8 m_data[DALIFilterBlobSize];
    quint8 m_compiledFrom[DALIFilterBlobSize];
    std::shared_ptr<Compiled> m_compiled;
};

// ---- decoder ------------------------------------------------------------------------------

class cPADALI_FWData final : public cPAFWData {
public:
    cPADALI_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // DecodeEvent
    void EmitRow() override {}

    void BeginDecode(int bytes, bool trace);
    // A frame still open at the end produces no row; the trace gets its last sample.
    void FinishDecode()
    {
        RunEventCallback();
        handSteps();
    }
    bool CaptureStarted() const { return m_started; }
    void WalkBlockEvents();

private:
    // One event: whether a byte came, the byte and its error code, and
    // whether either frame end came with it.
    void step(bool hasByte, quint8 byte, int error, bool end);
    void frameEnd(qint64 now);
    // The statistics steps kept, handed over at a block's end or when
    // kStepsHeld are kept.
    static constexpr int kStepsHeld = 256;
    cDALIStat::Step m_steps[kStepsHeld];
    int m_stepCount = 0;
    void countValue(qint32 value, int kind, qint32 row)
    {
        if (m_stepCount == kStepsHeld)
            handSteps();
        m_steps[m_stepCount++] = cDALIStat::Step{row, value, kind};
    }
    void handSteps();

    qint32 m_endA = 0, m_endB = 0, m_byte = 0, m_hasByte = 0, m_error = 0;
    int m_count = 0;
    qint64 m_firstTime = 0;
    quint8 m_bytes[3] = {0, 0, 0};
    quint8 m_errors = 0;          // two bits per byte of the first three (rows have at most three)
    int m_lastCommand = 0;
    qint64 m_lastRowTime = PANoTime;
    double m_overdue = 0;         // 102 x ten bit periods, ps
    double m_overdueAt = 0;       // the last frame's end plus m_overdue: a frame open after it is overdue
    qint64 m_overdueFrom = 0;     // the first running time that may be after m_overdueAt
    void setOverdueAt(double at);
    bool m_started = false;

public:
    static constexpr PAEventField<cPADALI_FWData> kEventFields[] = {
        {&cPADALI_FWData::m_endA, 8, 1},    {&cPADALI_FWData::m_endB, 9, 1},
        {&cPADALI_FWData::m_byte, 7, 8},    {&cPADALI_FWData::m_hasByte, 10, 1},
        {&cPADALI_FWData::m_error, 12, 2},  {&cPADALI_FWData::m_lineLevels, 27, 15},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct DALITraits {
    static constexpr qint32 Id = DALIProtocolId;
    using Decoder = cPADALI_FWData;
    using Param = cDALIParam;
    using Stat = cDALIStat;
    using Filter = cDALIFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 4, 5};
    static constexpr int FwParamSize = DALIFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    // A frame with a byte in error: its colour is the one broadcast and
    // unknown frames have too, so the error bits tell it.
    static bool ErrorRow(const PAReportRecord &row, int table);
    static bool RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out)
    {
        return DaliRowDetail(ctx, row, table, out);
    }
};

} // namespace pa::modules::dali
