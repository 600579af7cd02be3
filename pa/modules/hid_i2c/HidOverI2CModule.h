#pragma once
// The HID over I2C protocol module (protocol id 121): the I2C event words of
// the instrument collected into whole transactions (START to STOP, across
// repeated STARTs), each classified (HID descriptor read, report descriptor
// read, command, output report, input report) and shown one row per field:
// registers, descriptor fields with their meaning, report-descriptor items,
// the command with its op code, length fields and report data. Settings with
// the firmware block and the LA configuration, statistics per address, the
// row filter and the registry entry.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I2CByteWalk.h"
#include "pa/modules/common/I2CFamilyStat.h"

#include <QMutex>

#include <vector>

namespace pa::modules::hid_i2c {

constexpr qint32 HidOverI2CProtocolId = 121;
constexpr int HidParamBlobSize = 144;
constexpr int HidFwParamSize = 520;
constexpr int HidFilterBlobSize = 64;
constexpr int HidMaxTransaction = 1024;   // bytes; a transaction that reaches it is dropped
constexpr int HidDataTextPairs = 204;     // byte pairs a data text shows

void registerModule();

namespace HidParamField {
enum : int {
    FwOption = 120,      // i32 1..5, the block carries 1 << value
    SclChannel = 124,    // i32 0..15
    SdaChannel = 128,    // i32 0..15
    AddressMode = 132,   // i32 0 7-bit, 1 8-bit, 2 10-bit
    Reserved = 136,      // i32
    LastTenBit = 140,    // i32, written by the decoder
};
}

namespace HidFilterField {
enum : int {
    Enabled = 4,
    HideHidDesc = 40,       // i32
    HideNotHidDesc = 44,
    HideReportDesc = 48,
    HideNotReportDesc = 52,
    HideWrite = 56,         // 3 hides write transactions
    HideRead = 60,          // 2 hides read transactions
};
}

// Row cells (the time column is the row's time).
namespace HidCell {
enum : int { Status = 0, Address = 1, RW = 2, Field = 3, Information = 4 };
}
enum HidStatusCode { HidStart = 0, HidRepeatStart = 1, HidRead = 2, HidWrite = 3 };

// The kinds of the decoder's rows.
enum class HidRowKind : int {
    None = 0,
    HidDescAddress,
    HidDescField,
    ReportDescAddress,
    ReportItem,
    ReportId,
    CommandRegister,
    Command,
    DataRegister,
    LengthField,
    OutputRegister,
    DataText,
    HsMasterCode,
};
// Which report a length field or data text belongs to.
enum HidInfo : int { HidInfoRequest = 0, HidInfoInput = 1, HidInfoOutput = 2 };

// The transaction classes.
enum HidClass : int {
    HidClassNone = -1,
    HidClassHidDescriptor = 0,
    HidClassReportDescriptor = 1,
    HidClassOutputReport = 2,
    HidClassInputReport = 3,
    HidClassCommand = 4,
    HidClassUnclassified = 5,
    HidClassHsMasterCode = 6,   // an Hs-mode master code no repeated START followed
};

// A decoder row as the filter and the tests read it without making cells.
struct HidRowView {
    HidRowKind kind = HidRowKind::None;
    int sub = 0;          // descriptor field number, report info, item entry
    quint32 value = 0;    // the field's value
    bool segmentRead = false;   // the row belongs to a read part of its transaction
    const quint8 *bytes = nullptr;
    int count = 0;
};
bool HidCompactRowView(const PAReportRecord &row, HidRowView &out);

// The Field and Information texts of a HID descriptor field (0..13) for its value.
QString HidDescFieldText(int field, quint32 value);
QString HidDescFieldInfo(int field, quint32 value);
int HidDescFieldBytes(int field);
QString HidCommandInfo(quint16 command);
// The text of a report-descriptor item row from its bytes; its usages are
// named by `usagePage`, the usage page in force at the item.
QString HidReportItemText(const quint8 *bytes, int n, int entry, bool undecodable, bool nameless, quint32 usagePage);
// Report data as "%04X " byte pairs (a last odd byte as "%02X "), at most 204 pairs.
QString HidDataText(const quint8 *bytes, int n);

// ---- settings -------------------------------------------------------------------

class cHIDOverI2CParam : public cModuleParam<HidParamBlobSize, HidFwParamSize> {
public:
    cHIDOverI2CParam();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    void BuildLaConfig(quint8 *out) const;
    qint32 AddressMode() const { return Field(HidParamField::AddressMode); }
};

// Picks the column table of an addressing mode (0 7-bit, 1 8-bit, 2 10-bit).
void HidSelectColumnLayout(PAModuleCtx *ctx, int addressMode);

// ---- statistics -----------------------------------------------------------------

// One counting step of a transaction, in bus order; a run of bytes is one
// step (Bytes) or a step a byte (DataByte, CountByte).
struct HidStatEvent {
    enum Kind : quint8 { Address, Address10Read, DataByte, CountByte, Bytes };
    Kind kind;
    quint8 ack;
    qint32 value;   // Address: the address byte (or the 10-bit address shifted left by one)
    quint8 header;  // Address10Read: the header byte
    bool tenBit;
    // Bytes: the data bytes, how many of them are not acknowledged, and the
    // count bytes (they count in the length only).
    quint16 data = 0, nacks = 0, uncounted = 0;
};

// The family's address statistics (common/I2CFamilyStat.h) counted from a
// transaction's steps: 10-bit addresses get nodes of their own, a 10-bit read
// header counts on the node its write part made, the count byte of a report
// counts in the length only.
class cHIDOverI2CStat : public common::cI2CFamilyStat {
public:
    explicit cHIDOverI2CStat(PAModuleCtx *ctx) : cI2CFamilyStat(ctx, "HIDOverI2C Bus") {}

    // A transaction's steps under one hold of the mutex, with `row` (the row
    // its first row gets) as the pending row; with `close` the length of its
    // last segment is counted.
    void CountTransaction(const HidStatEvent *events, int n, qint32 row, bool close);
};

// ---- filter ---------------------------------------------------------------------

class cHIDOverI2CFilter : public cFieldFilterBase {
public:
    enum Field { FieldRW = 0, FieldHidDesc = 1, FieldReportDesc = 2 };
    explicit cHIDOverI2CFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, HidFilterBlobSize) {}

    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    // The RW of each plain row's transaction part (rows read from a file): made
    // in ascending order as far as asked, once per row, so a row of any order
    // costs one look-up. 0 unknown, 2 read, 3 write.
    qint32 plainRowRw(const PARowStore &store, qint64 row) const;

    quint8 m_data[HidFilterBlobSize];
    mutable QMutex m_indexLock;
    mutable std::vector<quint8> m_rwIndex;
    mutable const PARowStore *m_indexStore = nullptr;
    mutable qint32 m_indexRw = 0;   // the RW the index ends with
};

// ---- decoder --------------------------------------------------------------------

class cPAHIDOverI2C_FWData : public common::cI2CByteWalker {
public:
    cPAHIDOverI2C_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;
    void EmitRow() override {}

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block (WalkEvents with this decoder's fields): a data
    // byte that comes alone inside a transaction, after its address, is
    // taken there as OnEvent takes it; every other event goes to OnEvent.
    void WalkBlockEvents();
    // Its bytes alone (cI2CByteWalker::WalkByteRuns): data bytes while
    // plainBytesNext() holds, with room left in the transaction.
    int ByteRoom() const { return m_plainBytes ? HidMaxTransaction - m_count : 0; }
    // Its taker of those bytes (kept in registers by the walk): each byte
    // into the transaction and counted as a data byte's step, as OnEvent
    // takes it; in the 10-bit mode a write header ends the run (the byte
    // after it is an address's).
    struct ByteTaker {
        cPAHIDOverI2C_FWData &d;
        int count;
        int steps;   // m_eventSteps
        int data;    // m_run's counts
        int nacks;
        qint64 time = 0;
        int prev = -1;
        bool Take(quint32 w, qint64 at)
        {
            if (steps == EventCapacity) {
                // The steps so far handed on (addByteEvent's flush).
                End();
                d.flushEvents(false);
                steps = d.m_eventSteps;
                data = d.m_run.data;
                nacks = d.m_run.nacks;
            }
            const quint8 b = quint8(w >> 1);
            const int k = int(w & 1);
            ++steps;
            ++data;
            nacks += k;
            d.m_acks[count] = quint8(k);
            d.m_times[count] = at;
            d.m_bytes[count] = b;
            ++count;
            time = at;
            prev = b;
            if (d.m_walkTenBit) {
                d.m_prevByte = b;
                if (d.tenBitSecondNext()) {
                    End();
                    d.m_plainBytes = false;
                    return false;
                }
            }
            return true;
        }
        void End()
        {
            d.m_count = count;
            d.m_eventSteps = steps;
            d.m_run.data = quint16(data);
            d.m_run.nacks = quint16(nacks);
            if (prev >= 0) {
                d.m_packetStart = time;
                d.m_prevByte = prev;
            }
        }
    };
    ByteTaker ByteRun() { return ByteTaker{*this, m_count, m_eventSteps, m_run.data, m_run.nacks}; }

    // The class of the transaction collected now (HidClass; -1 no row).
    int ClassifyTransaction() const;
    // Transactions of 1,024 bytes or more dropped since the capture began.
    qint64 DroppedTransactions() const { return m_dropped; }

private:
    inline cHIDOverI2CParam *param() const;
    inline cHIDOverI2CStat *stat() const;
    bool tenBitTransaction() const;
    int deviceKey() const;
    // The class of a read whose bytes start at `from` (no repeated START after them).
    int classifyRead(int from) const;
    void addEvent(HidStatEvent::Kind kind, int ack, qint32 value = 0, quint8 header = 0, bool tenBit = false);
    // A data byte's (or with `counted` false a count byte's) step: into the
    // run of bytes being collected (a step of its own when the next step
    // that is not a byte comes, or the steps are handed over).
    void addByteEvent(int ack, bool counted = true)
    {
        if (m_eventSteps == EventCapacity)
            flushEvents(false);
        ++m_eventSteps;
        if (counted) {
            ++m_run.data;
            m_run.nacks = quint16(m_run.nacks + (ack & 1));
        } else {
            ++m_run.uncounted;
        }
    }
    void endByteRun()
    {
        if (m_run.data || m_run.uncounted) {
            m_events[m_eventCount++] = m_run;
            m_run = HidStatEvent{HidStatEvent::Bytes, 0, 0, 0, false};
        }
    }
    bool onEvent();
    // Whether the next byte that comes alone is a data byte of the
    // transaction (the walk's to take): inside one, after its address, and
    // not the second byte of a 10-bit address.
    bool plainBytesNext() const;
    // In the 10-bit mode: the next byte is the second of an address.
    bool tenBitSecondNext() const;
    void flushEvents(bool close);
    void clearTransaction();
    void closeTransaction();
    void emitTransaction(int cls);
    // What the Status, Address and RW cells of the next row hold.
    struct Head {
        int status = -1;   // -1 none, else HidStart / HidRepeatStart
        bool hasAddress = false;
        quint32 address = 0;
        bool nack = false;
        int rw = 0;        // 0 none, HidRead, HidWrite
    };
    // How a row uses them: shows them (and leaves them for the next row),
    // shows them and clears them after, clears them before, shows them only
    // when a read address has just set them (clearing them otherwise).
    enum HeadUse { Keep, KeepThenClear, ClearFirst, KeepIfJustSet };
    void addRow(HidRowKind kind, int sub, quint32 value, const quint8 *bytes, int n, int timeAt, HeadUse use,
                int entry = 0);
    void repeatedStartHead();
    void emitDescriptorFields(int from);
    void emitReportItems(int from);
    void emitCommand(int from);
    void emitData(int from, int info, HeadUse use);
    quint32 pairAt(int i) const { return quint32(m_bytes[i]) | quint32(m_bytes[i + 1]) << 8; }

    // event fields
    qint32 m_ack = 0, m_stop = 0, m_restart = 0, m_start = 0, m_byteDone = 0, m_data = 0;

public:
    static constexpr PAEventField<cPAHIDOverI2C_FWData> kEventFields[] = {
        {&cPAHIDOverI2C_FWData::m_ack, 0, 1},      {&cPAHIDOverI2C_FWData::m_stop, 9, 1},
        {&cPAHIDOverI2C_FWData::m_restart, 10, 1}, {&cPAHIDOverI2C_FWData::m_start, 11, 1},
        {&cPAHIDOverI2C_FWData::m_byteDone, 12, 1}, {&cPAHIDOverI2C_FWData::m_data, 8, 8},
        {&cPAHIDOverI2C_FWData::m_lineLevels, 27, 11},
    };

private:

    quint8 m_bytes[HidMaxTransaction];
    quint8 m_acks[HidMaxTransaction];
    qint64 m_times[HidMaxTransaction];
    int m_count = 0;
    bool m_inTransaction = false;
    bool m_repeatedStart = false;
    bool m_stopSeen = false;
    bool m_addressPhase = false;
    int m_writeLength = 0;     // bytes written before the repeated START, the address not counted
    int m_srPos = -1;          // the read address byte's position, -1 no repeated START
    int m_tenBitSecond = 0;
    qint32 m_address10Shifted = 0;
    int m_prevByte = -1;
    int m_prevClass = HidClassNone;
    // The output register each device's HID descriptor named (-1: none read
    // yet), by deviceKey(): 7-bit addresses 0..127, 10-bit ones from 128.
    qint32 m_outputRegister[128 + 1024];
    bool m_started = false;
    qint64 m_dropped = 0;
    // The transaction's counting steps (runs of bytes in one); they are
    // handed over when the transaction ends, and when EventCapacity steps
    // of a byte each have come since the last time.
    static constexpr int EventCapacity = HidMaxTransaction + 4;
    HidStatEvent m_events[EventCapacity];
    int m_eventCount = 0;
    int m_eventSteps = 0;
    HidStatEvent m_run{HidStatEvent::Bytes, 0, 0, 0, false};
    bool m_plainBytes = false;   // plainBytesNext() after the last event
    bool m_walkTenBit = false;   // the 10-bit addressing mode, for the block walk
    // while rows are emitted
    Head m_head;
    bool m_headJustSet = false;
    bool m_segmentRead = false;
    quint8 m_colour = 15;
};

// The module's description (pa/modules/common/ModuleKit.h).
struct HidOverI2CTraits {
    static constexpr qint32 Id = HidOverI2CProtocolId;
    using Decoder = cPAHIDOverI2C_FWData;
    using Param = cHIDOverI2CParam;
    using Stat = cHIDOverI2CStat;
    using Filter = cHIDOverI2CFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {5, 0, 1, 2, 3, 4};
    static constexpr int FwParamSize = HidFwParamSize;
    static constexpr const char *StatusTexts[] = {"Start", "Repeat Start", "Rd", "Wr", "S", "RS", "P"};
    static void Customize(ProtocolModuleOps &ops);
    // The detail of a row: the fields the row has, and what a length field,
    // a command or a report's bytes say.
    static bool RowDetail(PAModuleCtx *ctx, const PAReportRecord &row, int table, QString &out);
};

} // namespace pa::modules::hid_i2c
