#pragma once
// The MIPI I3C protocol module (protocol id 125): the I3C event words
// collected into bus frames (legacy I2C, private SDR, broadcast and direct
// CCCs, ENTDAA rounds, Hot-Join, HDR-DDR/TSP/TSL/BT words), one row per
// frame plus the HDR restart and exit rows, the SDR error checks TE0..TE5,
// the HDR-DDR parity and CRC-5, CCC data lengths, the dynamic addresses
// ENTDAA assigned; settings with the firmware block and the LA block, the
// error statistics, the frame/CCC row filter and the registry entry.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/I3cFrameBuffer.h"
#include "pa/modules/common/I3cFrameWalk.h"
#include "pa/modules/common/RowBytePool.h"
#include "pa/modules/i3c/I3cTables.h"

#include <QMutex>

#include <memory>

namespace pa::modules::i3c {

constexpr qint32 I3CProtocolId = 125;
constexpr int I3CParamBlobSize = 216;
constexpr int I3CFwParamSize = 280;
constexpr int I3CFilterBlobSize = 112;
constexpr int I3CTriggerType = 32;
constexpr int I3CMaxCustomAddresses = 6;   // the LA block's custom static addresses

void registerModule();

namespace I3CParamField {
enum : int {
    LayoutVersion = 14,     // u8: below 2 the Stop layout, 2 and above the End layout
    FwModeBit = 120,        // i32: firmware block byte 116 = 1 << value
    SclChannel = 124,       // i32
    SdaChannel = 128,       // i32
    PacketTrigger = 132,    // u8
    TriggerTe0 = 133,       // u8 x 6: TE0 .. TE5
    TriggerCrc = 139,       // u8
    TriggerParity = 140,    // u8
    TriggerPreamble = 141,  // u8
    TriggerDdrNack = 142,   // u8
    PacketTriggerSet = 143, // u8
    PacketObject = 144,     // 16 bytes
    PacketExtra = 160,      // u16
    StaticBitmap = 164,     // 32 bytes
    RateChoice = 196,       // i32 0..2
    FlagA = 200,            // u8
    FlagB = 204,            // u8
    FlagC = 205,            // u8
    StartupMode = 208,      // i32 0..4
};
}
constexpr int I3CPacketObjectSize = 18;   // 144 .. 161

namespace I3CFilterField {
enum : int { Enabled = 4, Mode = 40, Count = 44, Frame = 48, Command = 80 };
}
constexpr int I3CMaxConditions = 8;

// Row cells (cell k is shown in column k + 1).
namespace I3CCell {
enum : int { Type = 0, Ccc = 1, StartKind = 2, Address = 3, RW = 4, Ack = 5, Data = 6, Error = 7, Information = 8,
             End = 9, Raw = 10 };
}

extern const char *const I3cCustomStaticAddrFile;   // "I3C_CustomStaticAddr.bin"
extern const char *const I3cStatAddrFile;           // "I3C_StatAddr.bin"

// The custom static addresses of the data folder's file: bytes 08h..77h in
// file order, at most `limit` of them (-1: all).
QList<int> I3cReadCustomStaticAddresses(int limit);

// The sample rates of the rate choice.
quint64 I3cSampleRate(int choice);

// ---- settings -------------------------------------------------------------------

class cI3CParam : public cModuleParam<I3CParamBlobSize, I3CFwParamSize> {
public:
    cI3CParam();
    void SetDefaults() override;
    void Validate() override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;
    const quint8 *BuildFwBlock();
    void BuildLaConfig(quint8 *out) const;

    quint8 LayoutVersion() const { return m_data[I3CParamField::LayoutVersion]; }
    void SetLayoutVersion(quint8 v) { m_data[I3CParamField::LayoutVersion] = v; }
    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    int StartupMode() const { return Field(I3CParamField::StartupMode); }

};

// The table layout for a layout version, made active in the context when it differs.
void I3CSelectColumnLayout(PAModuleCtx *ctx, int layoutVersion);
// Whether the context shows the Stop layout (layout version below 2).
bool I3CStopLayoutActive(const PAModuleCtx *ctx);

// ---- statistics -----------------------------------------------------------------

class cI3CStat : public cProtocolStat {
public:
    explicit cI3CStat(PAModuleCtx *ctx);
    ~cI3CStat() override;
    void ResetTree() override;
    void UpdateStat() override {}
    // One error of the row being built (the row index set before).
    void CountError(int code);
    // The errors of row `row`: `distinct` codes, each as often as counts[code] says.
    void CountErrors(qint32 row, const quint8 *codes, int distinct, const quint16 *counts);
    void SetRowIndex(qint32 row);
    PTC_STAT_LIST Snapshot();
};

// ---- filter ---------------------------------------------------------------------

// The row flag a frame condition requires (1 .. 6): 3 broadcast rows (3),
// 4 direct rows (2), 5 HDR rows (9); condition 1, legacy I2C, matches rows
// of Type 2 instead of a flag (no row carries flag 8).
int I3cFrameFilterCode(int condition);

class cI3CFilter : public cFieldFilterBase {
public:
    enum Field { FieldFlag = 0, FieldCcc = 1, FieldType = 2 };
    explicit cI3CFilter(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[I3CFilterBlobSize];
};

// ---- decoder --------------------------------------------------------------------

// What one ENTDAA round assigned to a dynamic address.
struct I3cDaaEntry {
    quint8 assigned = 0;
    quint8 pid[6] = {0, 0, 0, 0, 0, 0};
    quint8 bcr = 0;
    quint8 dcr = 0;
    quint32 round = 0;
};

class cPAI3C_FWData final : public common::i3c::cI3cFrameWalker {
public:
    cPAI3C_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPAI3C_FWData() override;

    bool OnEvent() override;   // DecodeEvent
    // OnEvent's steps for a START and for a STOP (the walk takes them so).
    void TakeStart();
    void TakeStop();
    void EmitRow() override {}
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);   // StartCapture
    void FinishDecode() { RunEventCallback(); }
    bool CaptureStarted() const { return m_started; }

    void LoadStaticAddresses();
    // A copy of the entry of a 7-bit address, taken under the table's lock
    // (the capture thread writes the table while the GUI thread reads it).
    I3cDaaEntry DaaEntry(int address) const;
    const common::i3c::I3cFrameBuffer &Frame() const { return m_frame; }
    // A plain frame ended by STOP takes a short way to its row (the same
    // row); off, every row is built the general way (for the tests that
    // compare both ways).
    void SetShortPlainRows(bool on) { m_shortPlainRows = on; }
    // A frame the row builder met before (the same symbols, values, bits
    // and errors) gets the rows it got then, the capture's state (ENTDAA
    // round and table, DEFTGTS static addresses, row time and flag,
    // statistics) taken as the builder takes it; off, every frame is built
    // afresh (for the tests that compare both ways).
    void SetRowMemo(bool on) { m_rowMemo = on; }

private:
    // OnEvent's steps for every event but an address byte after a START.
    bool takeEvent();
    void emitPacket(bool bySr);
    // The rows of a frame worth them (emitPacket's work).
    void emitRows(bool bySr);
    // The row of a plain frame ended by STOP, as emitRows builds it; false
    // (nothing done) for any other frame.
    bool emitPlainRow();
    struct RowMemo;
    // The rows of a frame as emitRows built them for the same frame before;
    // false (nothing done) when none are remembered.
    bool replayRows(bool bySr, RowMemo *&slot);
    // emitRows' steps for the ENTDAA table and for DEFTGTS.
    void storeDaaEntry();
    void takeDefinedTargets();
    void addSymbol(int code, int kind);
    // addSymbol for a value symbol the frame takes in SDR mode (AddSdrValue).
    void addSdrValue(int code, int kind);
    cI3CStat *stat() const;

    common::i3c::I3cFrameBuffer m_frame;
    common::RowBytePoolCache m_pool;   // the rows' bytes kept once
    const common::RowBytePool &m_bytePool;   // (its epoch, for the row memo)
    quint8 m_staticFlags[256];
    QList<int> m_staticList;
    mutable QMutex m_daaLock;
    I3cDaaEntry m_daa[128];
    quint32 m_daaRound = 0;
    qint64 m_rowTime = 0;
    quint8 m_rowFlag = 0;
    bool m_started = false;
    bool m_shortPlainRows = true;
    bool m_rowMemo = true;
    std::unique_ptr<RowMemo[]> m_memo;   // by the frame key's hash
    quint64 m_memoClock = 0;

    // The event's bits 0 .. 16, cut whole: the T bit (0), the byte (1 .. 8),
    // STOP (9), repeated START (10), START (11), the byte-done bit (12) and
    // the firmware's error code (13 .. 16).
    qint32 m_event = 0;
    int tbit() const { return m_event & 1; }
    int dataByte() const { return (m_event >> 1) & 0xFF; }
    int fwError() const { return (m_event >> 13) & 0xF; }

public:
    static constexpr PAEventField<cPAI3C_FWData> kEventFields[] = {
        {&cPAI3C_FWData::m_event, 16, 17},
        {&cPAI3C_FWData::m_lineLevels, 27, 11},
    };
};

// The raw-data cell of a row as the decoder builds it (for rows of files and tests alike).
struct I3cRawCell {
    int n = 0, preambleCount = 0, parityCount = 0, tCount = 0;
    int restartCount = 0, kind = 0, mode = 0, ccc = 255;
    const quint8 *values = nullptr;
    const quint8 *symbols = nullptr;
    const quint8 *triples = nullptr;
    int tripleCount = 0;
    // Reads a cell; false when it is shorter than its five header bytes.
    // Every read beyond the cell's real length reads 0.
    bool Read(const QByteArray &cell);
    quint8 Value(int i) const { return i >= 0 && i < valuesAvail ? values[i] : 0; }
    quint8 Symbol(int i) const { return i >= 0 && i < symbolsAvail ? symbols[i] : 0; }
    quint8 Triple(int i) const { return i >= 0 && i < tripleCount ? triples[i] : 0; }
    int valuesAvail = 0, symbolsAvail = 0;
    QByteArray bytes;   // the cell read (the pointers above point into it)
};

// The detail text of a row (the detail pane).
QString I3cDetailHtml(const cPAI3C_FWData *decoder, const PARowStore *store, qint64 row, int column);

struct I3CTraits {
    static constexpr qint32 Id = I3CProtocolId;
    using Decoder = cPAI3C_FWData;
    using Param = cI3CParam;
    using Stat = cI3CStat;
    using Filter = cI3CFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {7, 0, 1, 2, 3, 4, 5, 7};
    static constexpr int FwParamSize = I3CFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::i3c
