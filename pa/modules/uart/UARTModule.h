#pragma once
// The UART protocol module (protocol id 102): settings with the firmware
// parameter block and the logic-analyzer configuration records, the decoder of
// the instrument's character events, the per-line value statistics, the line
// filter and the registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

#include <memory>
#include <vector>

namespace pa::modules::uart {

constexpr qint32 UARTProtocolId = 102;
constexpr int UARTParamBlobSize = 184;
constexpr int UARTFwParamSize = 754;
constexpr int UARTFilterBlobSize = 44;
constexpr qint32 UARTWrapStamp = 20171212;
// Characters a pending row can hold; the wrap length is bounded so that a row
// never outgrows it (a two-byte pattern adds at most two after the check).
constexpr int UARTRowCapacity = 256;
constexpr qint32 UARTMaxWrapLength = UARTRowCapacity - 2;

void registerModule();

namespace UARTParamField {
enum : int {
    Interface = 120,     // i32, the block carries 1 << code
    Baud = 124,          // i32
    DataBits = 128,      // i32 index = data bits - 4 (0..12)
    Parity = 132,        // i32 0 None 1 Odd 2 Even 3 Mark 4 Space
    StopBits = 136,      // i32 index 0..7 ("1" .. "4.5")
    Polarity = 140,      // i32 0 idle high, 1 idle low
    WrapCopy = 148,      // i32 copy of the wrap length (settings dialog)
    TxChannel = 152,     // i32
    RxChannel = 156,     // i32
    IdleWrap = 160,      // u8
    WrapLength = 164,    // i32
    PatternOn = 168,     // u8
    TwoBytePattern = 169,// u8
    Pattern1 = 172,      // i32
    Pattern2 = 176,      // i32
    Stamp = 180,         // i32 UARTWrapStamp when +160..+176 are valid
};
}

namespace UARTFilterField {
enum : int { Enabled = 4, HiddenLine = 40 };   // hidden line: 0 none, 1 Tx, 2 Rx
}

// Row cells (the row key is the time of the row's first character).
namespace UARTCell {
enum : int { Status = 0, Data = 1, Ascii = 2, ParityError = 3, StopError = 4, Information = 5 };
}

// The ASCII text of a character value (bits above the eighth are ignored).
const QString &UartAsciiText(quint32 value);

class cUARTParam : public cModuleParam<UARTParamBlobSize, UARTFwParamSize> {
public:
    cUARTParam();
    bool LoadParam(const void *stored, int available) override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    // Two 392-byte records (Tx, Rx); names, when given, holds one label buffer
    // per record; display receives the bus label.
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    // Writes the stamp and the line-wrap defaults when the stamp is missing.
    void EnsureWrapStamp();
    const quint8 *BuildFwBlock();
    int DataBits() const { return Field(UARTParamField::DataBits) + 4; }
};

class cUARTStat : public cProtocolStat {
public:
    explicit cUARTStat(PAModuleCtx *ctx);
    ~cUARTStat() override;
    void ResetTree() override;
    // Counts one character of line (0 Tx, 1 Rx) for the row `row`.
    void CountValue(quint32 value, int line, qint32 row, quint32 dataMask);
    // Counts a row's n characters as the row keeps them (one byte each, two,
    // low byte first, for a mask wider than eight bits). The row waits in a
    // log until the tree is read (or the log is full): then its characters
    // are counted into their values' items, in the order the rows came.
    void CountValues(const quint8 *chars, int n, int line, qint32 row, quint32 dataMask);
    // Index of the value's node among the line's children (the child count when
    // absent), in the tree as it was last read (rows logged since are not in it).
    int FindValueNode(quint32 value, int line) const;

private:
    // A value's item and the last row its list holds (-1: none yet).
    struct Slot {
        PTC_STAT *item = nullptr;
        qint64 lastRow = -1;
    };
    void buildTree();
    // Points the slots at the working tree (rebuilt when the page emptied it).
    void settleSlots();
    void countValue(quint32 value, int line, qint32 row, quint32 dataMask);
    // One row's characters into the line's item and their values' items.
    void countRow(const quint8 *chars, int n, int line, qint32 row, quint32 dataMask);
    // Counts the rows waiting in the log.
    void applyLog();
    void Settle() override;
    // The line's value slots, as many as the mask has values.
    Slot *slotsFor(int line, quint32 dataMask);
    // The value's item (made on its first count) counts it and lists the row.
    void countChild(Slot &slot, quint32 value, int line, qint32 row, quint32 dataMask);
    // The item of a value counted for the first time, appended to the line's list.
    PTC_STAT *newChild(quint32 v, int line, quint32 dataMask);
    // Per line the line's item and each value's slot, valid for m_slotGeneration.
    PTC_STAT *m_top[2] = {nullptr, nullptr};
    std::vector<Slot> m_slots[2];
    quint32 m_slotGeneration = 0;
    // The rows not counted yet, one after another: the row, then the mask,
    // the line and the count (mask | line << 16 | n << 17), then the
    // characters' bytes, in whole words. Room for one more row and a copy of
    // the in-place size past kLogLimit.
    static constexpr size_t kLogLimit = 65536;
    static constexpr size_t kLogRoom = kLogLimit + 2 + (2 * UARTRowCapacity + 16) / 4;
    std::unique_ptr<quint32[]> m_log;
    size_t m_logSize = 0;
};

// The line of a UART row (0 Tx, 1 Rx); false for a row without one (the
// framework's own, "*** Data Lost").
bool UARTRowLine(const PAReportRecord &row, qint64 &line);

// The line filter: a field filter over the rows' line.
class cUARTFilter : public cFieldFilterBase {
public:
    enum Field { FieldLine = 0 };
    explicit cUARTFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, UARTFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[UARTFilterBlobSize];
};

class cPAUART_FWData final : public cPAFWData {
public:
    cPAUART_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;      // one character event
    void EmitRow() override;      // Flush: ends the rows a wrap rule cut, in time order

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

private:
    struct Line {
        qint64 start = 0;
        qint64 last = 0;
        qint32 count = 0;
        quint8 anyError = 0;
        bool held = false;
        qint32 heldValue = 0;
        qint32 heldError = 0;
        // The characters as the row keeps them: a byte each, or two (low byte
        // first) for more than eight data bits. Each is stored as two bytes,
        // the next character overwriting the high byte of a narrow one; the
        // rest is room for a copy of the row's in-place size.
        quint8 chars[2 * UARTRowCapacity + 16];
        // Each character's error code (0..3); room for reading eight at a time.
        quint8 errors[UARTRowCapacity + 8];
    };
    void emitLine(int line);
    void addChar(int line, quint32 c, int error);
    void resetLine(int line);
    // Whether `now` is more than two character times after `last`, as the
    // doubles compare them (in integers below the doubles' exact range).
    bool idleGapPassed(qint64 last, qint64 now) const
    {
        if (quint64(now) < m_exactBelow && quint64(last) < m_exactBelow)
            return now - last > m_idleGap;
        return double(now) > double(last) + 2.0 * double(m_idleUnit);
    }

    // event fields
    qint32 m_char = 0, m_received = 0, m_unused = 0, m_break = 0, m_error = 0, m_line = 0;
    Line m_lines[2];
    bool m_idleWrap = false, m_pattern1 = false, m_pattern2 = false;
    qint32 m_patternA = 0, m_patternB = 0;
    qint32 m_wrap = 8;
    quint32 m_mask = 0xFF;
    int m_digits = 2;
    qint64 m_idleUnit = 0;
    qint64 m_idleGap = 0;        // two character times
    quint64 m_exactBelow = 0;    // times below it, plus the gap, are exact as doubles
    int m_charBytes = 1;         // bytes per character in a row
    bool m_started = false;

public:
    static constexpr PAEventField<cPAUART_FWData> kEventFields[] = {
        {&cPAUART_FWData::m_char, 15, 16},  {&cPAUART_FWData::m_received, 16, 1}, {&cPAUART_FWData::m_unused, 17, 1},
        {&cPAUART_FWData::m_break, 18, 1},  {&cPAUART_FWData::m_error, 20, 2},    {&cPAUART_FWData::m_line, 21, 1},
        {&cPAUART_FWData::m_lineLevels, 27, 6},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct UARTTraits {
    static constexpr qint32 Id = UARTProtocolId;
    using Decoder = cPAUART_FWData;
    using Param = cUARTParam;
    using Stat = cUARTStat;
    using Filter = cUARTFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {7, 0, 1, 2, 3, 4, 5, 6};
    static constexpr int FwParamSize = UARTFwParamSize;
    static constexpr const char *StatusTexts[] = {"Tx", "Rx", "Break"};
};

} // namespace pa::modules::uart
