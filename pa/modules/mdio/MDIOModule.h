#pragma once
// The MDIO protocol module (protocol id 103): settings with the firmware
// parameter block and the logic-analyzer configuration record, the decoder of
// the instrument's frame-byte events (one row per clause-22 or clause-45
// management frame, TA rows for turnaround errors), the clause-45 device and
// register names, the per-PHY statistics, the "Hide Items" filter and the
// registry operations.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

namespace pa::modules::mdio {

constexpr qint32 MDIOProtocolId = 103;
constexpr int MDIOParamBlobSize = 144;
constexpr int MDIOFwParamSize = 346;
constexpr int MDIOFilterBlobSize = 92;
constexpr int MDIOFrameBufferSize = 1024;
constexpr quint8 MDIOTextLayoutMark = 32;

// The sample rates of the settings dialog's combo, in its order.
extern const quint64 MdioSampleRates[2];

void registerModule();

namespace MDIOParamField {
enum : int {
    Mode = 120,           // i32, always 6 (the block carries 1 << mode)
    MdcChannel = 124,     // i32
    MdioChannel = 128,    // i32
    BypassTa = 132,       // u8
    PreambleBits = 136,   // i32 3..32
};
}

namespace MDIOFilterField {
enum : int {
    Enabled = 4,
    PhyValue = 40, PhyNot = 44, PhyOn = 48,
    RegValue = 52, RegNot = 56, RegOn = 60,
    DataValue = 64, DataNot = 68, DataOn = 72,
    HideWrite = 76, HideRead = 80, HideAddress = 84, HideReadInc = 88,
};
}

// Row cells (the row key is the time of the frame's start).
namespace MDIOCell {
enum : int { ST = 0, OP = 1, PhyAddr = 2, RegAddr = 3, Data = 4, Error = 5, Information = 6 };
}

// The name tables of the decoder.
extern const char *const MdioClauseNames[2];
extern const char *const MdioClause22OpNames[4];
extern const char *const MdioClause45OpNames[4];
extern const char *const MdioErrorTexts[2];
// The error text of a frame that completed with fewer than four bytes.
extern const char *const MdioShortFrameText;

struct MdioDeviceTypeEntry {
    qint32 number;
    char name[32];
};
struct MdioRegisterEntry {
    qint32 deviceType;
    qint32 reg;
    char name[64];
};
// The device-type names, sorted, ending with {-1, "Reserved"}.
const MdioDeviceTypeEntry *MdioDeviceTypeTable(int *count = nullptr);
// The clause-45 register names (645 entries with the group ends and the end entry).
const MdioRegisterEntry *MdioRegisterTable(int *count = nullptr);
// The names copied into a buffer of `size` bytes (cut, always terminated).
void MdioDeviceTypeName(int number, char *text, int size);
void MdioRegisterName(int deviceType, int reg, char *text, int size);
QString MdioDeviceTypeText(int number);
QString MdioRegisterText(int deviceType, int reg);

class cMDIOParam : public cModuleParam<MDIOParamBlobSize, MDIOFwParamSize> {
public:
    cMDIOParam();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
};

class cMDIOStat : public cProtocolStat {
public:
    explicit cMDIOStat(PAModuleCtx *ctx);
    ~cMDIOStat() override;
    void ResetTree() override;
    // The counts of one frame (CountFrame then CountBytes) at row index `row`.
    void CountFrame(int st, int phy, int op, qint32 row);
    // The same with this thread holding the mutex for a block (BeginBatch).
    void CountFrameHeld(int st, int phy, int op, qint32 row);
    int PhyCount() const { return m_phyCount; }

protected:
    // The items that count as others do take their counts.
    void Settle() override;

private:
    void buildTree();
    // The items of PHY `phy` (made with its group when new).
    struct PhyItems {
        PTC_STAT *group = nullptr;   // null: no group yet
        PTC_STAT *leaf[4];           // Read, Write, Address, Read Inc.
        PTC_STAT *detail[4];         // PHYADDR, Data/Address, Data, Address
    };
    PhyItems &itemsOf(int phy)
    {
        PhyItems &p = m_items[phy];
        return p.group ? p : addPhy(phy);
    }
    PhyItems &addPhy(int phy);
    // 0 Read, 1 Write, 2 Address, 3 Read Inc., -1 none
    static int leafOf(int st, int op)
    {
        switch (op) {
        case 0: return 2;                                   // "Address"
        case 1: return 1;                                   // "Write"
        case 2: return st == 0 ? 3 : st == 1 ? 0 : -1;      // "Read Inc." / "Read"
        default: return 0;                                  // "Read"
        }
    }
    int m_phyCount = 0;
    // Each PHY address's items. The working list is this tree's own (never
    // shared) and holds its items in nodes of their own, so they stay where
    // they are while it grows, until the tree is made anew.
    PhyItems m_items[32];
    quint32 m_generation = 0;
};

// The filter's fields of an MDIO row.
class cMDIOFilter : public cFieldFilterBase {
public:
    enum Field { FieldPhy = 0, FieldReg = 1, FieldData = 2, FieldOp = 3 };
    // FieldOp: the "OP" text as a code.
    enum OpCode { OpWrite = 0, OpRead = 1, OpAddress = 2, OpReadInc = 3, OpOther = 4 };
    explicit cMDIOFilter(PAModuleCtx *ctx) : cFieldFilterBase(ctx, m_data, MDIOFilterBlobSize) {}
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

private:
    quint8 m_data[MDIOFilterBlobSize];
};

class cPAMDIO_FWData final : public cPAFWData {
public:
    cPAMDIO_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // DecodeEvent: one frame event
    void EmitRow() override;   // the row of the frame (or the TA row)

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    void WalkBlockEvents();

private:
    // One event: its start, end and turnaround-error bits, whether its byte
    // is valid, and the byte.
    void step(bool start, bool end, bool taError, bool valid, quint8 byte);
    void emitRow(bool taRow);

    qint32 m_byte = 0, m_end = 0, m_start = 0, m_valid = 0, m_taError = 0;
    quint8 m_frame[4] = {0, 0, 0, 0};   // the frame's first four bytes
    qint32 m_count = 0;                  // bytes of the frame so far
    qint64 m_rowTime = 0;
    bool m_inFrame = false, m_complete = false, m_taToggle = false, m_ta = false;
    bool m_started = false;

public:
    static constexpr PAEventField<cPAMDIO_FWData> kEventFields[] = {
        {&cPAMDIO_FWData::m_byte, 7, 8},     {&cPAMDIO_FWData::m_end, 8, 1},
        {&cPAMDIO_FWData::m_start, 9, 1},    {&cPAMDIO_FWData::m_valid, 10, 1},
        {&cPAMDIO_FWData::m_taError, 11, 1}, {&cPAMDIO_FWData::m_lineLevels, 27, 16},
    };
};

// Picks the column layout for a stored blob's layout mark (32 or more: text).
void MdioSelectColumnLayout(PAModuleCtx *ctx, quint8 layoutMark);

// The module's description (pa/modules/common/ModuleKit.h).
struct MDIOTraits {
    static constexpr qint32 Id = MDIOProtocolId;
    using Decoder = cPAMDIO_FWData;
    using Param = cMDIOParam;
    using Stat = cMDIOStat;
    using Filter = cMDIOFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 4, 5};
    static constexpr int FwParamSize = MDIOFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::mdio
