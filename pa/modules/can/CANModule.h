#pragma once
// The CAN / CAN FD protocol module (protocol id 104): settings with the
// firmware parameter block and the logic-analyzer configuration record, the
// decoder that reassembles frames from the instrument's byte events, the
// statistics of frame kinds, identifiers and error kinds, the row filter and
// the registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/PendingStatRows.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace pa::modules::can {

constexpr qint32 CANProtocolId = 104;
constexpr int CANParamBlobSize = 152;
constexpr int CANFwParamSize = 650;
constexpr int CANFilterBlobSize = 84;
constexpr int CANFrameBufferSize = 1024;
constexpr int CANDataBufferSize = 256;

void registerModule();

namespace CANParamField {
enum : int {
    Channel = 120,       // i32 LA channel
    TimingShift = 128,   // i32, always 5
    FdEnabled = 132,     // u8
    FdRate = 136,        // i32 data-phase bit rate, kbit/s
    IsoCrc = 140,        // u8 1 ISO, 0 non-ISO
    SamplePoint = 144,   // i32 percent of the bit time
};
}

namespace CANFilterField {
enum : int {
    Enabled = 4,
    Range1On = 40, Range2On = 41, Range1Not = 42, Range2Not = 43,
    Range1Low = 44, Range2Low = 48, Range1High = 52, Range2High = 56,
    Formats = 60,        // bit 0 base format, bit 1 extended format
    LengthOn = 64, LengthNot = 65, LengthLow = 68, LengthHigh = 72,
    ErrorCondition = 80,
};
}

// Row cells (the row key is the time of the frame's start event).
namespace CANCell {
enum : int { Type = 0, Id = 1, Length = 2, Data = 3, Crc = 4, Ack = 5, Error = 6, Information = 7 };
}

enum CANFrameType : quint32 {
    CANDataBase = 0, CANDataExtended = 1, CANRemoteBase = 2, CANRemoteExtended = 3, CANOverload = 4, CANErrorFrame = 5
};

// A frame row in its compact form: the field word below, then the CRC field
// (four bytes, little-endian) and the data bytes of a data frame.
enum : quint64 {
    CANFieldTypeMask = 7,
    CANFieldIdShift = 3,              // 29 bits
    CANFieldLengthShift = 32,         // 7 bits
    CANFieldHasLength = 1ull << 39,
    CANFieldDecoded = 1ull << 40,     // CRC, ACK and Error cells
    CANFieldAck = 1ull << 41,
    CANFieldStuffCount = 1ull << 42,  // the Information cell "SC:n"
    CANFieldStuffShift = 43,          // 3 bits
    CANFieldErrorShift = 46,          // 3 bits: the error code whose text the row shows
    CANFieldData = 1ull << 49,
};
const PACompactLayout *CanCompactRow();

// "" "Stuffing" "Error Flag" "SRR" "Delimiter" "CRC" "ACK" "EOF" for codes 0..7, "" above.
QString CanErrorText(int code);
// The frame type texts of the "Frame Types" column ("" for other codes).
QString CanFrameTypeText(qint64 type);
// Data length of a DLC: the CAN FD table for DLC 9..15 of an FD frame, else the DLC.
int CanDataLength(int dlc, bool fd);
// CRC-15 of a classical frame from its start-of-frame bit through its data.
// Eight bytes or more readable at `data` (`readable`) let the data be read
// as one word.
quint16 CanCrc15(quint32 id, bool extended, bool remote, bool srr, quint8 reservedBits, quint8 dlc, const quint8 *data,
                 int count, int readable = 0);
// CRC-17 (up to 16 data bytes) or CRC-21 of a CAN FD frame over its stuffed
// bits from start of frame through its data; `control` holds res (bit 2),
// BRS (bit 1) and ESI (bit 0). With the ISO CRC (`stuffField` 0..15, the
// stuff count's Gray code and parity as sent) the stuff count follows and the
// register starts with its top bit set; -1 for the CRC without it.
// `stuffCount` receives the dynamic stuff bits modulo 8.
quint32 CanFdCrc(quint32 id, bool extended, bool rrs, bool srr, quint8 control, quint8 dlc, const quint8 *data,
                 int count, int stuffField, int *stuffCount = nullptr);

class cCANParam : public cModuleParam<CANParamBlobSize, CANFwParamSize> {
public:
    cCANParam();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    void SetPortFlag(bool port);
    bool FdEnabled() const { return m_data[CANParamField::FdEnabled] != 0; }
    void SetFdEnabled(bool on) { m_data[CANParamField::FdEnabled] = on ? 1 : 0; }
    bool IsoCrc() const { return m_data[CANParamField::IsoCrc] != 0; }
    void SetIsoCrc(bool on) { m_data[CANParamField::IsoCrc] = on ? 1 : 0; }
    qint32 FdRate() const { return Field(CANParamField::FdRate); }
    void SetFdRate(qint32 kbps) { SetField(CANParamField::FdRate, kbps); }
    qint32 SamplePoint() const { return Field(CANParamField::SamplePoint); }
    void SetSamplePoint(qint32 percent) { SetField(CANParamField::SamplePoint, percent); }
};

class cCANStat : public cProtocolStat {
public:
    explicit cCANStat(PAModuleCtx *ctx);
    ~cCANStat() override;
    void ResetTree() override;

    // Every count is made for the statistics row `row`. A step called
    // directly counts the notes made before it first.
    void CountFrame(quint32 type, quint32 identifier, qint32 row);
    // CountFrame, then (dataBytes > 0) CountDataBytes for the same frame.
    void CountFrame(quint32 type, quint32 identifier, qint32 row, int dataBytes);
    void CountDataBytes(quint32 identifier, quint32 type, int count);
    void CountErrorState(int code, qint32 row);

    // A frame's counting steps as one note: CountFrame(type, identifier, row,
    // dataBytes) unless `type` is NoFrame, then CountErrorState(errorCode, row)
    // when errorCode is not 0. The notes are counted into the working tree, in
    // order and as those steps count, when the tree is read and when their
    // room is full (on the noting thread then).
    static constexpr quint32 NoFrame = 7;
    void NoteFrame(qint32 row, quint32 type, quint32 identifier, int dataBytes, int errorCode)
    {
        note(row, (type & 7u) | (quint32(errorCode & 7) << 4) | (errorCode ? ErrorStateStep : 0u), identifier,
             dataBytes);
    }
    // CountErrorState(0, row) as a note: the error state's items, made when absent.
    void NoteErrorState(qint32 row) { note(row, NoFrame | ErrorStateStep, 0, 0); }

protected:
    // The notes are counted, then the identifiers counted since the tree was
    // last read become its items.
    void Settle() override;

private:
    // A note: the row its steps name, the steps (frame type or NoFrame in bits
    // 2-0, the error code in bits 6-4, ErrorStateStep) with the tree's
    // generation it was made in above bit 8, the identifier and the data bytes.
    struct Note {
        qint32 row;
        quint32 op;
        quint32 identifier;
        qint32 bytes;
    };
    static constexpr quint32 ErrorStateStep = 0x80;
    static constexpr int NoteRoom = 16384;
    void note(qint32 row, quint32 op, quint32 identifier, qint32 bytes)
    {
        StatLock lock(this);
        if (m_noteCount == NoteRoom)
            countNotes();
        // A reset the page asks for empties the tree (a new generation): notes
        // of the generation before it count nothing in the new tree.
        m_notes[m_noteCount++] = Note{row, op | (m_treeGeneration << 8), identifier, bytes};
    }
    // Counts the notes into the working tree (the mutex held).
    void countNotes();
    void countFrame(quint32 type, quint32 identifier, qint32 row, int dataBytes);
    void countErrorState(int code, qint32 row);

    void buildTree();
    // Points the key items at the working tree (rebuilt when the page emptied it).
    void settleItems()
    {
        if (m_itemGeneration != m_treeGeneration || m_working.isEmpty())
            resettleItems();
    }
    void resettleItems();
    PTC_STAT *keyItem(qint32 key) const { return key >= 0 && key < KeyCount ? m_keyItem[key] : nullptr; }
    void appendCategory(quint32 type);
    static void countItem(PTC_STAT &item, qint32 row)
    {
        item.v2 += 1;
        if (item.rows.isEmpty() || item.rows.last() != row)
            item.rows.append(row);   // as AddStatRow
    }
    // Counts a frame of a format (key 0..3) for its identifier; answers the
    // identifier's data byte count (negative for a remote frame's identifier).
    qint32 *countIdentifier(int format, quint32 identifier, bool dataFrame, qint32 row);
    // The data byte count of an identifier of a format, or null.
    qint32 *identifierBytes(int format, quint32 identifier);
    void addDataBytes(PTC_STAT &format, PTC_STAT &category, qint32 *idBytes, int count);
    void materialize(int format);

    // The items of the keys 0 .. 15 (formats 0 .. 3, categories 4 .. 7, the
    // error state 8 and its codes 9 .. 15), null when absent; valid for m_itemGeneration.
    static constexpr int KeyCount = 16;
    PTC_STAT *m_keyItem[KeyCount] = {};
    quint32 m_itemGeneration = 0;
    // An identifier first counted since the tree was last read: its counts,
    // kept here until Settle makes its item (after the format's items, in the
    // order the identifiers came).
    struct PendingId {
        quint32 identifier = 0;
        qint32 count = 0;
        qint32 bytes = 0;   // -1 for a remote frame's identifier
        common::PendingStatRows rows;
    };
    // Per format (its key 0..3) the item or the pending entry of each
    // identifier: open addressing, a power-of-two table of identifier + 1 (0 empty).
    struct IdSlot {
        quint32 key = 0;
        qint32 pending = -1;       // index in the format's pending list, or -1
        PTC_STAT *item = nullptr;  // the tree's item when not pending
    };
    // Identifiers below DirectIds (every base-format one) have their slot at
    // their own place in `direct`, the others one in `table`.
    struct IdIndex {
        static constexpr quint32 DirectIds = 2048;
        std::vector<IdSlot> direct;
        std::vector<IdSlot> table;
        int used = 0;
        void clear()
        {
            direct.clear();
            table.clear();
            used = 0;
        }
        IdSlot *find(quint32 identifier)
        {
            if (identifier < DirectIds) {
                if (direct.empty())
                    return nullptr;
                IdSlot &s = direct[identifier];
                return s.key ? &s : nullptr;
            }
            return findHashed(identifier);
        }
        IdSlot &insert(quint32 identifier);
        IdSlot *findHashed(quint32 identifier);
    };
    IdIndex m_idIndex[4];
    std::vector<PendingId> m_pending[4];
    // The notes not counted yet.
    std::unique_ptr<Note[]> m_notes;
    int m_noteCount = 0;
};

// The identifier, length and error filter: a field filter over the rows'
// frame type, identifier, data length and error code.
class cCANFilter : public cFieldFilterBase {
public:
    enum Field { FieldType = 0, FieldId = 1, FieldLength = 2, FieldError = 3 };
    explicit cCANFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, CANFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[CANFilterBlobSize];
};

class cPACAN_FWData final : public cPAFWData {
public:
    cPACAN_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // the frame state machine
    void EmitRow() override;   // the pending frame as a row

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block (WalkEvents with this decoder's fields).
    void WalkBlockEvents();

private:
    // Stores a byte of the open frame. The state acts on every byte from its
    // byte index (m_stepAt), but only when the frame's state is read: a step
    // reads the bytes up to the one it acts on from the buffer, and the event
    // fields it reads change only in OnEvent, which catches up first.
    void take(quint8 byte) { m_buf[m_count++] = byte; }
    // The steps of the bytes taken since the last catch-up, as if each had
    // been taken with the state acting on it: the states in order, in one
    // pass over those bytes.
    void catchUp();
    // A new frame from its first byte on (the byte not taken yet).
    inline void openFrame();
    static constexpr int kNever = 1 << 30;
    int baseOffset() const { return (m_type == CANDataExtended || m_type == CANRemoteExtended) ? 6 : 4; }
    quint8 at(int i) const { return (i >= 0 && i < CANFrameBufferSize) ? m_buf[i] : 0; }
    bool crcMatches() const;

    // event fields
    qint32 m_byte = 0, m_endFlag = 0, m_startFlag = 0, m_valid = 0, m_code = 0;
    // frame
    bool m_active = false, m_endPending = false, m_extendedSteps = false, m_typed = false;
    int m_count = 0;
    int m_acted = 0;   // the bytes the state has acted on (catchUp)
    quint8 m_buf[CANFrameBufferSize];
    int m_state = 8;
    int m_stepAt = kNever;   // the byte index from which the state acts
    quint32 m_type = 0, m_id = 0;
    bool m_ide = false, m_rtr = false, m_fd = false;
    int m_length = 0, m_index = 0;
    quint32 m_crc = 0;
    int m_crcWidth = 0, m_crcBits = 0;
    int m_stuff = 0;
    bool m_ack = false;
    int m_error = 0;
    int m_firstError = 0;   // the code whose text the row shows (0: the frame has no error)
    qint64 m_frameTime = 0;
    bool m_iso = true;
    bool m_started = false;

public:
    static constexpr PAEventField<cPACAN_FWData> kEventFields[] = {
        {&cPACAN_FWData::m_byte, 7, 8},  {&cPACAN_FWData::m_endFlag, 8, 1}, {&cPACAN_FWData::m_startFlag, 9, 1},
        {&cPACAN_FWData::m_valid, 10, 1}, {&cPACAN_FWData::m_code, 14, 4},  {&cPACAN_FWData::m_lineLevels, 27, 12},
    };
};

// The module's description (pa/modules/common/ModuleKit.h).
struct CANTraits {
    static constexpr qint32 Id = CANProtocolId;
    using Decoder = cPACAN_FWData;
    using Param = cCANParam;
    using Stat = cCANStat;
    using Filter = cCANFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {5, 0, 1, 2, 3, 4};
    static constexpr int FwParamSize = CANFwParamSize;
    static constexpr const char *StatusTexts[] = {"Data", "Data(Ext)", "Remote", "Remote(Ext)", "Overload", "Error"};
    // The detail of a row: the frame's fields and its error decoded, or
    // what an error or overload frame is.
    static bool RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out);
};

} // namespace pa::modules::can
