#pragma once
// The DisplayPort AUX protocol module (protocol id 126): the decoder that
// frames AUX transactions from the instrument's byte, start, end, wake and
// HPD events, pairs requests with replies and describes native DPCD
// accesses, MST sideband messages and the EDID read over I2C-over-AUX in
// rows below their transactions; the settings with the firmware parameter
// block and the LA configuration blocks; the statistics of commands,
// addresses and replies; and the row filter.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/dpaux/DpAuxRowPool.h"
#include "pa/modules/dpaux/dpcd/DpcdDescribe.h"
#include "pa/modules/dpaux/edid/Edid.h"

#include <QString>

#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

namespace pa::modules::dpaux {

constexpr qint32 DPAUXProtocolId = 126;
constexpr int DPAUXParamBlobSize = 392;
constexpr int DPAUXFwParamSize = 890;
constexpr int DPAUXFilterBlobSize = 1096;
constexpr int DPAUXLaBlockSize = 392;

void registerModule();

namespace DPAUXParamField {
enum : int {
    Constant6 = 120,     // i32, always 6
    AuxChannel = 124,    // i32
    ShowDetail = 132,    // u8: description and sideband rows
    Version = 136,       // 248 bytes: the DP / eDP version choice
    HpdChannel = 384,    // i32
    HpdEnable = 388,     // u8
};
}
// The version choice inside the settings blob (offsets from its start).
namespace DpVersionField {
enum : int { ChoiceSet = 0, EdpSelected = 4, DpIndex = 8, EdpIndex = 12, CodingIndex = 16, Size = 248 };
}

namespace DPAUXFilterField {
enum : int {
    Enabled = 4,
    ListMark = 8,        // u32: the mark of the register list the bitmap numbers (0: not known)
    RequestCount = 40, ReplyCount = 44, AddressCount = 48,
    Requests = 52,       // u8[8], in the order of kAuxRequestNames
    Replies = 60,        // u8[6]: AUX ACK, NACK, DEFER, I2C ACK, NACK, DEFER
    Bitmap = 66,         // u8[1024]: entry j is bit j / 1024 of byte j % 1024; bit 7 of byte 0 the current numbering
    HideDetail = 1090, HideUnknown = 1091, HideWake = 1092, HideWakeAck = 1093,
};
}

// Cells of a row (after the time).
namespace DPAUXCell {
enum : int { Sync = 0, Command = 1, Address = 2, Len = 3, Data = 4, Description = 5, Description2 = 6, Error = 7, Raw = 8 };
}

// The request command table: the six I2C-over-AUX entries and the two native commands.
extern const char *const kAuxRequestNames[8];
extern const quint8 kAuxRequestCodes[8];
// Reply names by code 0..3.
extern const char *const kAuxNativeReplyNames[4];
extern const char *const kAuxI2cReplyNames[4];

// The Command texts a row can show, by code: 0..5 the I2C commands, 6 and 7
// the native ones, 8..23 "Unknown (n)", 24..27 native replies, 28..31 I2C
// replies, 32..36 the AUX_PHY_WAKE and HPD events.
enum DpAuxCommandCode : int {
    CmdI2cFirst = 0, CmdNativeWrite = 6, CmdNativeRead = 7, CmdUnknownFirst = 8, CmdNativeReplyFirst = 24,
    CmdI2cReplyFirst = 28, CmdWake = 32, CmdWakeAck = 33, CmdUnplug = 34, CmdPlug = 35, CmdIrqHpd = 36,
    CmdCodeCount = 37,
};
QString DpAuxCommandText(int code, quint64 durationPs = 0);
// The code of a Command text (-1 for an empty or unknown one).
int DpAuxCommandCodeOf(const QString &text);
// The duration text of an IRQ_HPD event ("300us", "1.5ms").
QString DpAuxDurationText(quint64 ps);

// Rows kept compact: the field word below, then the latest transaction's
// bytes (their count in the word), then the kind's own bytes.
enum DpAuxRowKind : quint64 {
    RowNativeRequest = 0, RowI2cRequest = 1, RowReply = 2, RowDpcdLine = 3, RowText = 4, RowEvent = 5,
};
enum : quint64 {
    DpAuxKindMask = 0xF,
    DpAuxCodeShift = 4,              // 6 bits: the Command code (own or the transaction's)
    DpAuxOwnCommand = 1ull << 10,    // the row shows the Command
    DpAuxAddressShift = 11,          // 20 bits: the address (own or the transaction's)
    DpAuxAddressShown = 1ull << 31,  // the row shows the address
    DpAuxCountShift = 32,            // 9 bits: the transaction's bytes the row carries
    DpAuxLenShift = 41,              // 9 bits: the Len of a native request
    DpAuxLenShown = 1ull << 50,
    DpAuxAddressKnown = 1ull << 51,  // the address field holds the transaction's address
    // The row's strings are references into DpAuxRowPool (4 bytes each): the
    // transaction's bytes (when there are any), then a DPCD line's or a text
    // row's own string; an event's duration follows as it is.
    DpAuxPooled = 1ull << 52,
};
const PACompactLayout *DpAuxCompactRow();

// The DP AUX settings: channels, threshold, rates, detail option, version choice, HPD.
class cDP_AUXParam : public cModuleParam<DPAUXParamBlobSize, DPAUXFwParamSize> {
public:
    cDP_AUXParam();
    void SetDefaults() override;
    void Validate() override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    const quint8 *BuildFwBlock();
    // The LA configuration blocks (one, two with HPD): labels "DP_AuxCh" and buses "Aux" / "HPD".
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;
    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    int AuxChannel() const { return PortFlag() ? 15 : Field(DPAUXParamField::AuxChannel); }
    int HpdChannel() const { return Field(DPAUXParamField::HpdChannel); }
    bool HpdEnabled() const { return m_data[DPAUXParamField::HpdEnable] != 0; }
    bool ShowDetail() const { return m_data[DPAUXParamField::ShowDetail] != 0; }
    quint8 *VersionBlock() { return m_data + DPAUXParamField::Version; }
    const quint8 *VersionBlock() const { return m_data + DPAUXParamField::Version; }
    DpcdVersionState VersionMasks() const;
    // The channel mask the settings dialog stores: HPD and AUX channels (0x8000 with the port).
    void UpdateChannelMask();
};

class cDP_AUXStat : public cProtocolStat {
public:
    explicit cDP_AUXStat(PAModuleCtx *ctx);
    ~cDP_AUXStat() override;
    void ResetTree() override;
    // Every count is made for the statistics row `row`. A step called
    // directly counts the notes made before it first.
    // kind 0 write, 1 read, 10 unknown.
    void CountNativeRequest(int address, int kind, qint32 row);
    // entry 0..5, 8 for none.
    void CountI2cRequest(int entry, qint32 row);
    // the native reply code (0..3), or the whole first byte after an I2C request.
    void CountReply(int value, bool i2c, qint32 row);
    // The same steps as a decoder keeps them for a while (RowCount), then
    // hands them over as notes (NoteCounts): counted into the working tree,
    // in order and as the steps count, when the tree is read and when the
    // notes' room is full (on the noting thread then).
    struct RowCount {
        qint32 row;
        quint32 op;   // the step (bits 1-0) and its second value (bits 7-2)
        qint32 value;
    };
    static RowCount NativeRequestCount(int address, int kind, qint32 row)
    {
        return RowCount{row, NoteNative | (quint32(kind & 0x3F) << 2), address};
    }
    static RowCount I2cRequestCount(int entry, qint32 row) { return RowCount{row, NoteI2c, entry}; }
    static RowCount ReplyCount(int value, bool i2c, qint32 row)
    {
        return RowCount{row, NoteReplyStep | (i2c ? 4u : 0u), value};
    }
    void NoteCounts(const RowCount *counts, int n);
    // The working tree, the notes counted (tests).
    PTC_STAT_LIST Tree();

protected:
    void Settle() override { countNotes(); }

private:
    enum : quint32 { NoteNative = 0, NoteI2c = 1, NoteReplyStep = 2 };
    // A note: a RowCount with the tree's generation it was made in above bit 8 of op.
    using Note = RowCount;
    static constexpr int NoteRoom = 16384;
    // Counts the notes into the working tree (the mutex held).
    void countNotes();
    void countNativeRequest(int address, int kind, qint32 row);
    void countI2cRequest(int entry, qint32 row);
    void countReply(int value, bool i2c, qint32 row);
    void buildTree();
    // Counts a row under top item `top` and its child of `key`, named `name`
    // or by nameOf(key), made only when the child is new (the mutex held).
    void count(int top, qint32 key, const char *name, qint32 row, QByteArray (*nameOf)(qint32) = nullptr);

    std::unique_ptr<Note[]> m_notes;
    int m_noteCount = 0;
};

class cDP_AUXFilter : public cFieldFilterBase {
public:
    enum Field { FieldCode = 0, FieldOwn = 1, FieldAddressSelected = 2 };
    explicit cDP_AUXFilter(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    PARowStore *FilterStore() const override;
    bool AddressSelected(int address) const;
    // Rebuilds the enabled byte and the counts from the selections.
    void UpdateCounts();

private:
    quint8 m_data[DPAUXFilterBlobSize];
    // The selected addresses, one bit per 20-bit address (made by Compile).
    mutable std::vector<quint8> m_selected;
};

// Whether a selected address of the blob occurs in the text (the five digits of an address text).
bool DpAuxFilterAddressMatch(const quint8 *blob, const QString &text);
// Converts a blob numbered by an earlier list (the fixed ranges when bit 7 of
// the bitmap's first byte is clear, an earlier register list by its mark) to
// the current list; false when it already numbers the current one.
bool DpAuxFilterMigrateAddresses(quint8 *blob);

// The MST sideband message checks.
quint8 SidebandHeaderCrc4(const quint8 *header, int length);   // over the header but its last nibble
quint8 SidebandBodyCrc8(const quint8 *body, int length);       // over the body bytes before the CRC byte

// Follows I2C-over-AUX transfers to the EDID addresses (0x30 segment
// pointer, 0x50 EDID) and collects the bytes read from and written to the
// EDID; a block that completes (all 128 bytes seen) is handed out once.
class DpAuxEdidTracker {
public:
    struct Buffer {
        quint8 data[2048];
        quint8 seen[2048];
        int counts[16];
        quint8 blocks[16][128];
        quint8 present[16];
        quint16 full;   // bit k: all 128 bytes of block k seen (counts[k] == 128)
        void reset();
    };
    DpAuxEdidTracker() { reset(); }
    void reset();
    // An I2C request: address, command nibble, the data bytes after the header.
    void request(int address, int command, const quint8 *data, int count);
    void cancel() { m_pending = false; }
    // A reply after an I2C request: reply code (b0 >> 4) and the bytes after b0.
    // Answers 1 when block 0 of the read buffer completed, 4 for the written one.
    int reply(int code, const quint8 *data, int count);
    // The (buffer, block) pairs completed beyond block 0 at the last reply (0 read, 1 written).
    const std::vector<std::pair<int, int>> &queue() const { return m_queue; }
    const Buffer &buffer(int which) const { return which ? m_written : m_read; }

private:
    void start();
    void storeByte(Buffer &b, quint8 byte);
    void storeBytes(Buffer &b, const quint8 *bytes, int count);
    void processWritten(int upTo);
    int complete(Buffer &b, int which, int flag);
    void finish(bool nack);

    bool m_pending = false;
    int m_address = 0, m_type = 0;
    bool m_mot = false;
    quint8 m_write[256];
    int m_writeCount = 0, m_writeProcessed = 0;
    bool m_started = false;
    bool m_active = false;
    int m_transferAddress = -1, m_transferIsRead = -1, m_transferBytes = 0;
    int m_segment = 0, m_offset = 0;
    Buffer m_read, m_written;
    std::vector<std::pair<int, int>> m_queue;
};

// The digits of a number as a row's text, made without a QString:
// decimal, or upper-case hexadecimal padded with zeros to `width` digits.
struct DpAuxNumber {
    char text[24];
    int length = 0;
    explicit DpAuxNumber(qint64 v, int base = 10, int width = 0) : DpAuxNumber(v < 0 ? quint64(0) - quint64(v) : quint64(v), base, width, v >= 0) {}
    // `v` without a sign (`nonNegative` false: with a minus sign before it).
    DpAuxNumber(quint64 v, int base, int width, bool nonNegative);
};

// A text a row is made of: a QString, or Latin-1 characters (a name from a
// table, the digits of a number) taken as they are.
struct DpAuxText {
    DpAuxText(const QString &s) : string(&s) {}
    DpAuxText(QLatin1String s) : latin1(s) {}
    DpAuxText(const DpAuxNumber &n) : latin1(n.text, n.length) {}
    const QString *string = nullptr;
    QLatin1String latin1;
};

class cPADP_AUX_FWData : public cPAFWData {
public:
    cPADP_AUX_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPADP_AUX_FWData() override;

    bool OnEvent() override;
    void EmitRow() override {}

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    void WalkBlock();

    const DpcdDecodeState &DpcdState() const { return m_dpcd; }
    int PendingCount() const { return int(m_pending.size()); }
    // Whether the detail steps of an access (its DPCD lines, a sideband
    // message's rows) are taken from those an equal step made before (on by
    // default; off, every step is decoded afresh). Rows are the same either way.
    void SetStepMemo(bool on);

    // A row waiting in the holding list (one cache line).
    struct Pending {
        qint64 time = 0;
        quint64 fields = 0;
        // The bytes of a pooled row (its references, an event's duration) in
        // place, those of any other row in `bytes`.
        std::vector<quint8> bytes;
        // what the statistics count when the row reaches the table
        qint32 statA = 0, statB = 0;
        quint8 place[PACells::InlineBytes];
        quint8 placeCount = 0;
        quint8 flag = 15;
        qint8 statKind = -1;   // 0 native request, 1 I2C request, 2 reply
    };

    // The holding list: rows sorted by time in a ring of slots; a slot keeps
    // its byte buffer for the rows after it, so that rows cost no allocation
    // of their own on the way to the table.
    class PendingRing {
    public:
        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        Pending &front() { return m_slots[m_head]; }
        Pending &at(size_t i) { return m_slots[(m_head + i) & m_mask]; }
        // The slot after the last row, now the last row.
        Pending &append()
        {
            if (m_size == m_slots.size())
                grow();
            ++m_size;
            return at(m_size - 1);
        }
        // Moves the last row before the rows of a later time and those of its
        // own time (it came after them in time order only by being late).
        void settleBack()
        {
            if (m_size > 1 && at(m_size - 2).time > at(m_size - 1).time)
                settleLate();
        }
        void popFront()
        {
            m_head = (m_head + 1) & m_mask;
            --m_size;
        }
        void clear() { m_head = m_size = 0; }

    private:
        void grow();
        void settleLate();
        std::vector<Pending> m_slots;
        size_t m_head = 0, m_size = 0, m_mask = 0;
    };

private:
    // The fields of an event word (the constructor's list).
    void cutEventFields(quint32 w)
    {
        m_eventFlags[1] = quint8((w >> 28) & 1);
        m_byte = qint32(w & 0xFF);
        m_end = qint32((w >> 8) & 1);
        m_start = qint32((w >> 9) & 1);
        m_valid = qint32((w >> 10) & 1);
        m_unused = qint32((w >> 11) & 1);
        m_wake = qint32((w >> 12) & 1);
        m_hpdEdge = qint32((w >> 13) & 1);
        m_hpdLevel = qint32((w >> 14) & 1);
        m_lineLevels = qint32((w >> 15) & 0x1FFF);
    }
    // rows
    Pending &newRow(DpAuxRowKind kind, qint64 time, quint8 flag)
    {
        // The row is built in its slot of the holding list (in the byte
        // buffer an earlier row left there, when it holds its bytes).
        Pending &row = m_pending.append();
        row.time = time;
        m_ageFrom = std::min(m_ageFrom, time);
        row.flag = flag;
        row.statKind = -1;
        if (m_recording)
            noteRecorded(kind, flag);
        if (m_lastCount == 0) {
            row.fields = quint64(kind) | DpAuxPooled;
            row.placeCount = 0;
        } else if (m_lastRef != 0) {
            row.fields = quint64(kind) | (quint64(m_lastCount) << DpAuxCountShift) | DpAuxPooled;
            std::memcpy(row.place, &m_lastRef, 4);
            row.placeCount = 4;
        } else {
            holdLast(row, kind);
        }
        return row;
    }
    // A row that holds the latest transaction's bytes itself.
    void holdLast(Pending &row, DpAuxRowKind kind);
    void noteRecorded(DpAuxRowKind kind, quint8 flag);
    // Hands the front row to the table.
    void popToTable();
    // The latest transaction's bytes, which the rows after it carry.
    void setLast(const quint8 *bytes, int count);
    // Adds the kind's own string to a row: a reference to `pooled` when the
    // row is pooled and the pool keeps it, else `raw` after the
    // transaction's bytes (the row then holds its bytes itself).
    void appendOwn(Pending &row, const quint8 *pooled, int pooledCount, const quint8 *raw, int rawCount,
                   quint32 ref = 0);
    void unpool(Pending &row);
    // The row newRow made is complete: it takes its place by time, and the
    // rows the holding list may give up go to the table.
    void emitPending();
    void toTable(Pending &row);
    // The statistics count of a row that reached the table as row `index`.
    void countRow(const Pending &row, qint32 index);
    void flushAged();
    void flushAll();
    // Rows after this time wait: an HPD low phase gives its row at the
    // falling edge's time once it ends (or at the unplug check), a first
    // AUX_PHY_WAKE pulse at its own time.
    qint64 horizon() const
    {
        qint64 h = m_hpdEnabled && !m_hpdHigh ? m_hpdEdgeTime : std::numeric_limits<qint64>::max();
        return m_wakePending ? std::min(h, m_wakeTime) : h;
    }
    void eventRow(qint64 time, int code, quint8 flag, quint64 duration = 0);
    void textRow(DpAuxText address, DpAuxText label, DpAuxText value, int flag = -1);
    void dpcdLine(const DpcdLine &line);
    // transactions
    void endTransaction();
    void nativeRequest();
    void i2cRequest();
    void reply();
    void dpcdHandOff();
    void describeBytes(int address, const quint8 *bytes, int count, bool plain);
    void hpdStep();
    void edidRows(int buffer, int block);
    // sideband
    void sidebandHeader(const quint8 *p, int n, const char *title, int *headerLength, int *bodyLength, int tail[5]);
    void sidebandTail(const int tail[5], bool showCrc);
    void sidebandDownRequest(const quint8 *data, int count);
    bool sidebandCollectUp(int which, int offset, const quint8 *data, int count, bool reply);
    void sidebandUpPacket(int which, const quint8 *p, int length, bool reply);
    void sidebandFlushDownReply();
    void flushDownReply();
    bool dataCarryingHalf() const;

    // Detail steps kept by content. A step (the DPCD lines of an access's
    // bytes, a sideband packet or message) makes rows that follow only from
    // its inputs and the decoding state it starts from, and leaves a state
    // behind: both kept, an equal step later adds the same rows (their
    // strings' references) and takes the same state, without decoding.
    // Only rows that hold references (the pool keeping their strings) are
    // kept this way.
    struct StepRow {
        quint32 ref;
        quint8 flag;
        quint8 kind;
    };
    struct StepEntry {
        bool used = false;
        quint64 hash = 0;
        quint64 lastUse = 0;
        int result = 0;
        std::vector<quint8> key;     // the step's inputs and the state it starts from
        std::vector<quint8> after;   // the state it leaves
        std::vector<StepRow> rows;
    };
    static constexpr size_t kStepSlots = 256;
    static constexpr size_t kStepKeyMost = 1024;
    static constexpr size_t kStepRowsMost = 512;
    // The key of the next step, in m_stepKey (its first m_stepKeySize bytes;
    // a key longer than kStepKeyMost is only counted, its step not kept).
    void stepKeyStart(quint8 step)
    {
        m_stepKey[0] = step;
        m_stepKeySize = 1;
    }
    void stepKeyPut(const void *p, size_t n)
    {
        if (n <= kStepKeyMost && m_stepKeySize <= kStepKeyMost - n)
            std::memcpy(m_stepKey + m_stepKeySize, p, n);
        m_stepKeySize += n;
    }
    template <class T> void stepKeyPut(const T &v) { stepKeyPut(&v, sizeof v); }
    // Runs the step `run` (answering an int) keyed by m_stepKey, or adds the
    // rows it made before; `save` appends the state it leaves to a vector,
    // `load` takes that state back from its bytes.
    template <class Run, class Save, class Load> int memoStep(Run &&run, Save &&save, Load &&load);
    void replayStep(const StepEntry &e);

    // event fields
    qint32 m_byte = 0, m_end = 0, m_start = 0, m_valid = 0, m_unused = 0, m_wake = 0, m_hpdEdge = 0, m_hpdLevel = 0;
    // transaction
    quint8 m_txn[256];
    int m_txnCount = 0;
    qint64 m_txnStart = 0, m_txnEnd = 0;
    bool m_inTransaction = false;
    bool m_replyPhase = false, m_lastRequestWasI2c = false, m_afterI2cRequest = true;
    int m_requestKind = -1, m_requestCommand = 0, m_requestAddress = 0, m_requestLength = 0;
    bool m_showDetail = false, m_hpdEnabled = false;
    // the bytes of the latest transaction (rows after it carry them) and the Command it showed
    quint8 m_last[256];
    int m_lastCount = 0;
    quint32 m_lastRef = 0;   // their reference in the pool (0: not kept)
    quint64 m_inherit = 0;   // code, address and its known bit of the latest transaction row
    qint64 m_rowTime = 0;
    quint8 m_rowFlag = 15;
    DpcdDecodeState m_dpcd;
    // AUX_PHY_WAKE, HPD
    bool m_wakePending = false;
    qint64 m_wakeTime = 0;
    qint64 m_hpdEdgeTime = 0;
    bool m_hpdHigh = true, m_hpdStartPending = true;
    // the holding list, sorted by time
    PendingRing m_pending;
    // No row of the holding list is older than this (the walk looks for
    // rows to age out only once the running time is kAgePs past it).
    qint64 m_ageFrom = 0;
    DpAuxRowPoolCache m_poolCache;
    // The counts of the rows that reached the table since they were last
    // handed to the statistics (at a block's end, or when kCountsHeld are kept).
    static constexpr size_t kCountsHeld = 256;
    std::vector<cDP_AUXStat::RowCount> m_counts;
    void handCounts();
    std::vector<quint8> m_textScratch;   // the texts of the text row being made
    qint64 m_lastTableTime = 0;
    bool m_started = false;
    DpAuxEdidTracker m_edid;
    // The EDID rows of the last blocks decoded, by the blocks' bytes.
    struct EdidCacheEntry {
        std::vector<quint8> key;
        int groups = 0;   // the groups of the blocks' rows (those made before this block's included)
        std::vector<QByteArray> payloads;
        std::vector<quint32> refs;   // the payloads' references in the pool (0: not kept)
    };
    std::deque<EdidCacheEntry> m_edidCache;
    std::vector<quint8> m_edidKey;
    // the detail steps kept
    std::vector<StepEntry> m_steps;
    quint8 m_stepKey[kStepKeyMost];
    size_t m_stepKeySize = 0;
    std::vector<StepRow> m_recorded;   // the rows of the step being decoded
    bool m_recording = false;
    bool m_stepMemo = true;
    quint64 m_stepClock = 0;
    // sideband
    quint8 m_downRep[64];
    int m_downRepCount = 0;
    bool m_downRepNewMessage = true;
    int m_downRepRequestId = 0xFE;
    struct Resume {
        bool valid = false;
        int field = 0, repetition = 0, index = 0, bit = 0;
        qint64 values[32];
    } m_resume;
    struct Collector {
        quint8 bytes[73];
        int position = 0;
        bool inMessage = false;
        int firstSequenceNo = 0;
    } m_collectors[2];
};

template <class Run, class Save, class Load> int cPADP_AUX_FWData::memoStep(Run &&run, Save &&save, Load &&load)
{
    // Rows that would hold their bytes themselves, and a step inside a step
    // being kept, are decoded as they come.
    if (!m_stepMemo || m_recording || (m_lastCount != 0 && m_lastRef == 0) || m_stepKeySize > kStepKeyMost)
        return run();
    const size_t keySize = m_stepKeySize;
    const quint64 h = DpAuxHashBytes(m_stepKey, quint32(keySize));
    if (m_steps.empty())
        m_steps.resize(kStepSlots);
    // Two places for each hash; a new step takes the one used less lately.
    StepEntry *const set = &m_steps[(h & (kStepSlots / 2 - 1)) * 2];
    ++m_stepClock;
    for (int way = 0; way < 2; ++way) {
        StepEntry &e = set[way];
        if (e.used && e.hash == h && e.key.size() == keySize && std::memcmp(e.key.data(), m_stepKey, keySize) == 0) {
            e.lastUse = m_stepClock;
            replayStep(e);
            load(e.after.data());
            return e.result;
        }
    }
    StepEntry &e = set[set[0].lastUse <= set[1].lastUse ? 0 : 1];
    e.lastUse = m_stepClock;
    e.used = false;
    e.hash = h;
    e.key.assign(m_stepKey, m_stepKey + keySize);
    m_recorded.clear();
    m_recording = true;
    const int result = run();
    m_recording = false;
    bool whole = m_recorded.size() <= kStepRowsMost;
    for (const StepRow &r : m_recorded)
        whole = whole && r.ref != 0;
    if (whole) {
        e.used = true;
        e.result = result;
        e.rows = m_recorded;
        e.after.clear();
        save(e.after);
    }
    return result;
}

// The module's description (pa/modules/common/ModuleKit.h).
struct DPAUXTraits {
    static constexpr qint32 Id = DPAUXProtocolId;
    using Decoder = cPADP_AUX_FWData;
    using Param = cDP_AUXParam;
    using Stat = cDP_AUXStat;
    using Filter = cDP_AUXFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr int FwParamSize = DPAUXFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

// The detail text of a row (the raw bytes and, for a native access, the DPCD description).
QString DpAuxDetailText(PAModuleCtx *ctx, PARowStore *store, qint64 row, const QByteArray &data);

} // namespace pa::modules::dpaux
