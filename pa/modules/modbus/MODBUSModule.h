#pragma once
// The Modbus serial-line module (protocol id 117): the decoder that turns the
// instrument's UART character events of the Tx and Rx lines into RTU and ASCII
// frames (CRC-16 and LRC computed here), their statistics, the settings with
// the firmware parameter block and the logic-analyzer configuration records,
// the address/function filter and the registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/PendingStatRows.h"

#include <QString>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace pa::modules::modbus {

constexpr qint32 MODBUSProtocolId = 117;
constexpr int MODBUSParamBlobSize = 200;
constexpr int MODBUSFwParamSize = 754;
constexpr int MODBUSFilterBlobSize = 1072;
constexpr int MODBUSFilterValueCount = 128;
constexpr int MODBUSMaxChars = 512;
constexpr qint32 MODBUSRowStamp = 20171212;

void registerModule();

namespace MODBUSParamField {
enum : int {
    Selector = 120,      // i32, always 5; the block carries 1 << selector
    Baud = 124,          // i32
    Mode = 128,          // i32 0 "RTU", 1 "RTU N-8-1", 2 "ASCII"
    DataBits = 132,      // i32 data bits - 4
    Parity = 136,        // i32 0 none, 1 odd, 2 even
    StopBits = 140,      // i32 0 one, 1 one and a half, 2 two
    Polarity = 144,      // i32 0 idle high, 1 idle low
    TxChannel = 152,     // i32
    RxChannel = 156,     // i32
    RowBreakReserved = 164,   // i32 zeroed when the row-break fields are repaired
    RowLength = 168,     // i32 a row holds at most 8 x code data bytes
    BreakOn = 172,       // u8 row break on delimiter
    BreakPair = 173,     // u8 the delimiter is a pair
    Delimiter1 = 176,    // i32
    Delimiter2 = 180,    // i32
    Stamp = 184,         // i32 MODBUSRowStamp once 164..183 are valid
    TimeOut = 192,       // i32 ms (two-wire labelling)
    Interface = 196,     // i32 with the protocol port: 0 two-wire, 1 four-wire
};
}

namespace MODBUSFilterField {
enum : int { Enabled = 4, AddressCount = 40, FunctionCount = 44, Addresses = 48, Functions = 560 };
}

// Row cells (the row key is the start time of the frame's first character).
namespace MODBUSCell {
enum : int { Status = 0, Address = 1, Function = 2, Data = 3, Ascii = 4, Check = 5, Parity = 6, Information = 7 };
}

// The serial-line CRC-16 of `n` bytes (sent low byte first).
quint16 ModbusCrc16(const quint8 *bytes, int n);
// Whether an RTU frame of n bytes ends with the CRC of its other bytes.
bool ModbusCheckCrc(const quint8 *bytes, int n);
// Whether an ASCII frame of n characters (':' first) ends with the LRC of its
// hex pairs, CR and LF.
bool ModbusCheckLrc(const quint8 *chars, int n);
inline QChar ModbusPrintable(quint32 c) { return QLatin1Char(c >= 0x20 && c <= 0x7E ? char(c) : '.'); }

// The Status cell of a frame's first row: the line (bit 0), the mode (bits
// 1-2), the parity (bits 3-4) and the stop bits (bits 5-6), shown as
// "Tx(RTU N-8-1)".
QString ModbusStatusText(quint8 code);

class cMODBUSParam : public cModuleParam<MODBUSParamBlobSize, MODBUSFwParamSize> {
public:
    cMODBUSParam();
    bool LoadParam(const void *stored, int available) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    // Writes the row-break defaults and the stamp when the stamp is missing.
    void RepairRowBreak();
    bool TwoWire() const;
    const quint8 *BuildFwBlock();
};

class cMODBUSStat : public cProtocolStat {
public:
    explicit cMODBUSStat(PAModuleCtx *ctx);
    ~cMODBUSStat() override;
    void ResetTree() override;

    // The decoder's counting steps. d: the decoding direction (0 Tx, 1 Rx);
    // row: the statistics row; a, b: what the step counts.
    enum NoteOp : quint32 {
        NoteAddressOp,           // a: the address key
        NoteFunctionOp,          // a: the function key
        NoteAddressFunctionOp,   // the address a, then the function b, for the same row
        NoteCrcErrorOp,
        NoteTimingErrorOp,
        NoteDataBytesOp,         // a: the row's data bytes
        // An RTU frame's first row: its address (a bits 0-7) and function
        // (bits 8-15), its data bytes (b), then a CRC error when bit 16 of a
        // is set; as those steps one after another.
        NoteRtuFrameOp,
    };
    // Each step is kept as a note with its row. The notes are counted into
    // the working tree in the order they came, as the steps count, when the
    // tree is read (Settle) and when their room is full; notes of a tree the
    // page emptied since count nothing. Note takes the mutex; NoteHeld is for
    // a caller that holds it (a block's batch).
    void Note(NoteOp op, int d, qint32 row, quint32 a = 0, quint32 b = 0);
    void NoteHeld(NoteOp op, int d, qint32 row, quint32 a = 0, quint32 b = 0)
    {
        if (m_noteCount == NoteRoom)
            countNotes();
        m_notes[m_noteCount++] = StepNote{row, quint32(op) | quint32(d & 1) << 7 | m_treeGeneration << 8, a, b};
    }
    // The room of the notes not counted yet.
    static constexpr int NoteRoom = 16384;

protected:
    // The notes are counted; the keys first counted since the tree was last
    // read become its items.
    void Settle() override;

private:
    struct StepNote {
        qint32 row;
        quint32 op;   // NoteOp, the direction in bit 7, the tree's generation above
        quint32 a, b;
    };
    // Counts the notes into the working tree (the mutex held).
    void countNotes();
    void buildTree();
    PTC_STAT *root(int d);
    void countKey(int item, qint32 key, int d, qint32 row);
    // countKey of the address, then of the function, for the same row.
    void countAddressAndFunction(quint32 address, quint32 function, int d, qint32 row);
    // The key item's and the key's counts (the direction's root aside).
    void countChild(int item, qint32 key, int d, qint32 row);
    void countError(int item, int d, qint32 row);
    void countDataBytes(int d, int count, qint32 row);
    // Reads the keys of the tree's key items again when the tree is not the
    // one they were read of.
    void settleKeys();
    void materialize(int d, int item);

    // A key first counted since the tree was last read: its count and rows,
    // until Settle makes its item after the key item's others, in the order
    // the keys came.
    struct PendingKey {
        quint32 key = 0;
        qint32 count = 0;
        common::PendingStatRows rows;
    };
    // Per direction and key item (address, function): the keys of its
    // children after the placeholder, in their order, then those pending; a
    // key below 256 also by place (its index in that order + 1, 0 for none).
    // Valid for m_keysGeneration.
    struct Keys {
        std::vector<quint32> tree;
        std::vector<PendingKey> pending;
        quint16 byPlace[256] = {};
        void clear()
        {
            tree.clear();
            pending.clear();
            std::fill(std::begin(byPlace), std::end(byPlace), quint16(0));
        }
        // The key's index in tree then pending, or -1.
        int find(quint32 key) const;
    };
    Keys m_keys[2][2];
    quint32 m_keysGeneration = 0;
    std::unique_ptr<StepNote[]> m_notes;
    int m_noteCount = 0;
};

// The address and function a Modbus row belongs to, as the values a filter
// list names may stand in their texts: every pair of hexadecimal digits the
// text shows (the byte of an RTU frame; in ASCII mode the two characters'
// codes, and the characters themselves when they are hexadecimal digits). A
// frame's later rows belong to the address and function of its first row.
// False for a row of the framework's own.
struct ModbusRowKeys {
    int addressCount = 0, functionCount = 0;
    quint8 address[3] = {0, 0, 0}, function[3] = {0, 0, 0};
};
bool ModbusKeysOfRow(const PARowStore &store, qint64 row, ModbusRowKeys &out);

// The address and function filter: a field filter over the values of the
// rows' Address and Function texts.
class cMODBUSFilter : public cFieldFilterBase {
public:
    enum Field { FieldAddress = 0, FieldFunction = 3 };   // three of each
    explicit cMODBUSFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, MODBUSFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

    // The value lists as the user typed them (for the filter widget; not stored).
    QString addressText, functionText;

private:
    quint8 m_data[MODBUSFilterBlobSize];
};

class cPAMODBUS_FWData final : public cPAFWData {
public:
    cPAMODBUS_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPAMODBUS_FWData() override;

    bool OnEvent() override;   // one character event
    void EmitRow() override;   // the row under construction of the current direction

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

private:
    struct Dir;
    // A counting step of the statistics (cMODBUSStat::NoteOp), noted for the row.
    void note(cMODBUSStat::NoteOp op, int d, qint32 row, quint32 a = 0, quint32 b = 0);
    // Adds a complete character at time t to a direction's frame.
    void addChar(Dir &dir, quint64 t, quint32 c, bool parityError);
    // Whether a character at time t comes more than the frame gap after the
    // direction's last one (compared as doubles; times are below 2^63, so as
    // signed numbers they convert to the same ones).
    bool endsFrame(const Dir &dir, quint64 t) const;
    // Whether the time between two characters' starts is more than 1.5
    // characters (compared as a double with the limit).
    bool interGap(quint64 since) const;
    void flushFrames(int d);
    void finishFrame(int d);
    // finishFrame of an RTU frame of one row (its data fit the row) whose
    // characters have no flag, in a mode without delimiters.
    void finishOneRowFrame(Dir &dir, int d);
    // The same of a frame whose data take more than one row.
    void finishRowsFrame(Dir &dir, int d);
    void buildDataRows(int first, int end);
    void appendData(quint32 c, bool parity);
    // The data row: n characters of the frame's bytes (and their parity flags).
    void takeRun(const quint8 *chars, const quint8 *parity, int n);
    void flushDataRow(bool send);
    void asciiField(int kind, int first, int n);

    qint32 m_char = 0, m_complete = 0, m_unused = 0, m_break = 0, m_error = 0, m_line = 0;
    Dir *m_dirs;
    int m_cur = 0;
    bool m_ascii = false, m_breakSingle = false, m_breakPair = false, m_twoWire = false, m_prevResponse = true;
    quint64 m_charTime = 0, m_frameGap = 0, m_timeOut = 0, m_lastEnd = 0;
    double m_interLimit = 0;
    quint64 m_interLimitWhole = 0;   // the limit's whole part, when it is below 2^53
    bool m_interWhole = false;
    // A frame whose last character ended later than this (the character
    // time; never when the 1.5-character limit is not whole) can be plain.
    quint64 m_fastAfter = ~quint64(0);
    // An event word's bits that make it a complete character to decode:
    // complete, not a break, and in two-wire mode not of the Rx line.
    quint32 m_charTest = 0x50000u;
    quint32 m_mask = 0xFF;
    int m_digits = 2, m_rowLimit = 0;
    qint32 m_delim1 = 0, m_delim2 = 0;
    quint8 m_status[2] = {0, 0};   // the Status cell's code per direction (MODBUSStatusCode)
    qint32 m_nextRow = 0;          // the index of the next row a frame adds (set as a frame ends)
    bool m_started = false;

public:
    static constexpr PAEventField<cPAMODBUS_FWData> kEventFields[] = {
        {&cPAMODBUS_FWData::m_char, 15, 16},  {&cPAMODBUS_FWData::m_complete, 16, 1},
        {&cPAMODBUS_FWData::m_unused, 17, 1}, {&cPAMODBUS_FWData::m_break, 18, 1},
        {&cPAMODBUS_FWData::m_error, 20, 1},  {&cPAMODBUS_FWData::m_line, 21, 1},
        {&cPAMODBUS_FWData::m_lineLevels, 27, 6},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct MODBUSTraits {
    static constexpr qint32 Id = MODBUSProtocolId;
    using Decoder = cPAMODBUS_FWData;
    using Param = cMODBUSParam;
    using Stat = cMODBUSStat;
    using Filter = cMODBUSFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int FwParamSize = MODBUSFwParamSize;
    static constexpr const char *StatusTexts[] = {"Tx(Break)", "Rx(Break)", "Tx(RTU)", "Rx(RTU)", "Tx(ASCII) 3Ah", "Rx(ASCII) 3Ah"};
    // The detail view of a row: its frame header and a dump of its data.
    static void Customize(ProtocolModuleOps &ops);
    // The same detail for the page's table, whose data column is text.
    static bool RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out);
    // A row whose check failed ("(Err)") or whose characters have parity
    // errors (its colour is its direction's).
    static bool ErrorRow(const PAReportRecord &row, int table);
};

} // namespace pa::modules::modbus
