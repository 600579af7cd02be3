#pragma once
// The USB Power Delivery protocol module (protocol id 124): the decoder that
// turns the instrument's 5-bit CC-line symbols into packets (ordered set,
// message header, extended header, data objects or extended data bytes,
// CRC-32, EOP) and one row per data object; the settings with the firmware
// parameter block and the LA configuration block, the message statistics,
// the SOP and message-type row filter, the detail view and the registry entry.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/usbpd/UsbPdFormat.h"
#include "pa/modules/usbpd/UsbPdTables.h"

#include <QMutex>

#include <QString>


namespace pa::modules::usbpd {

constexpr qint32 UsbPdProtocolId = 124;
constexpr int UsbPdParamBlobSize = 400;
constexpr int UsbPdFwParamSize = 562;
constexpr int UsbPdFilterBlobSize = 336;
constexpr int UsbPdLaConfigSize = 392;
constexpr int UsbPdMaxSymbols = 1024;
constexpr int UsbPdMaxSvids = 64;
constexpr int UsbPdPositions = 15;      // the per-position PDO tables
constexpr int UsbPdTypePositions = 8;   // the PDO types of the latest capabilities message
constexpr int UsbPdMaxExtBytes = 512;

void registerModule();

namespace UsbPdParamField {
enum : int {
    LayoutMark = 14,    // u8: 32 and above the 13-column layout
    Option = 120,       // i32: firmware byte 114 = (1 << value) | 2
    Cc1Channel = 124,   // i32
    Cc2Channel = 128,   // i32
    Show5b = 132,       // u8
    CustomVdm = 133,    // u8
    Svids = 136,        // i32[64]
    SvidCount = 392,    // i32
};
}

namespace UsbPdFilterField {
enum : int { Enabled = 4, Messages = 40, MessageOn = 296, Sops = 300, SopOn = 332 };
constexpr int MessageSlots = 64;
constexpr int SopSlots = 8;
}

// Row values (value n is shown in table column n + 1 of the 13-column layout).
namespace UsbPdCell {
enum : int {
    Sequence = 0, MessageType = 1, Role = 2, CablePlug = 3, Rev = 4, MessageId = 5, ObjectCount = 6, Extended = 7,
    ExtHeader = 8, DataObjects = 9, Error = 10, Information = 11,
};
}

// The event word's fields.
struct UsbPdEvent {
    int symbol = 0;        // bits 0-4
    bool end = false;      // bit 5
    bool start = false;    // bit 6
    bool valid = false;    // bit 7
    int error = 0;         // bits 8-10
    quint32 levels = 0;    // bits 12-27
};
quint32 UsbPdEncodeEvent(const UsbPdEvent &e);

// ---- settings ------------------------------------------------------------------

class cUSB_PDParam : public cModuleParam<UsbPdParamBlobSize, UsbPdFwParamSize> {
public:
    cUSB_PDParam();
    void SetDefaults() override;
    void Validate() override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;
    const quint8 *BuildFwBlock();
    void BuildLaConfig(quint8 *out) const;

    bool LongLayout() const { return m_data[UsbPdParamField::LayoutMark] >= 32; }
    bool CustomVdm() const { return m_data[UsbPdParamField::CustomVdm] != 0; }
    int Cc1() const { return Field(UsbPdParamField::Cc1Channel); }
    int Cc2() const { return Field(UsbPdParamField::Cc2Channel); }
    // The SVIDs saved at the last capture's end (none when the count is out of range).
    QList<quint16> SavedSvids() const;
    void SaveSvids(const quint16 *svids, int count);
};

// The column layout for the blob's layout mark, made active in the context.
void UsbPdSelectColumnLayout(PAModuleCtx *ctx, bool longLayout);
const PAColumnDesc *UsbPdColumns(bool longLayout);

// ---- statistics ----------------------------------------------------------------

class cUSB_PDStat : public cProtocolStat {
public:
    explicit cUSB_PDStat(PAModuleCtx *ctx);
    ~cUSB_PDStat() override;
    void ResetTree() override;
    // A decoded header of message `index` on row `row`.
    void CountMessage(int index, qint32 row);
    // Data of message `index`: `message` counts the message, `bytes` are added.
    void CountData(int index, bool message, int bytes, qint32 row);
    PTC_STAT_LIST Snapshot();

private:
    PTC_STAT *node(int index);
};

// ---- filter --------------------------------------------------------------------

class cUSB_PDFilter : public cProtocolFilter {
public:
    explicit cUSB_PDFilter(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;
    quint8 RowPredicate(qint64 row, int table) override;
    void RowPredicates(qint64 first, qint64 count, int table, quint8 *out) override;
    // The answer for one row of a store.
    bool Shows(const PARowStore &store, qint64 row) const;

private:
    bool hidesOwn(const PAReportRecord &row) const;
    quint8 m_data[UsbPdFilterBlobSize];
};

// ---- decoder -------------------------------------------------------------------

class cPAUSB_PD_FWData final : public cPAFWData {
public:
    cPAUSB_PD_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPAUSB_PD_FWData() override;

    bool OnEvent() override;
    void EmitRow() override {}
    void EmitPacket();
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);   // StartCapture
    void FinishDecode();                       // FinishCapture
    bool CaptureStarted() const { return m_started; }

    // The SVIDs seen in VDM headers of this capture.
    QList<quint16> Svids() const;
    // The PDO type of a position of the last Source_Capabilities (-1 unknown).
    int SourcePdoType(int position) const;

    // What the detail view keeps between calls (the capture writes the
    // product type of ID Header VDOs and resets the DFP check per packet).
    mutable QMutex detailLock;
    UsbPdFormatState detailState;

private:
    struct Symbol {
        quint8 code;
        qint64 time;
    };
    struct Pos {
        quint32 raw = 0;
        int type = -1;
    };
    int cell(int value) const;
    void addRow();
    void decodeHeader(quint16 h);
    void dispatchObject(quint32 obj, int n);
    void objectRow(int kind, int sub);
    // The Data Object(s) cell: the object with its four descriptor bytes.
    void objectCell(int b1, int b2, int b3, int b4);
    void vdmObject(quint32 obj, int n);
    void recordPdo(quint32 obj);
    cUSB_PDStat *stat() const;
    // The compact form of the row being built, from what the packet was
    // made of and the cells set (m_cells); n its bytes.
    quint64 compactRow(quint8 *bytes, int &n) const;

    bool m_started = false;
    bool m_inPacket = false;
    bool m_endSeen = false;
    qint64 m_packetStart = 0;
    Symbol m_symbols[UsbPdMaxSymbols];
    int m_symbolCount = 0;
    const char *m_errorText = "";
    int m_lastError = 0;
    // The row being built: its time and colour, and which of its cells are
    // set; their values come from what the packet was made of (the compact
    // form shows them).
    struct RowCells {
        bool sequence = false;
        bool header = false;      // Message Type .. Extended
        bool extHeader = false;
        bool error = false;
        quint8 data = 0;          // Data Object(s): 0 none, 1 an object (desc), 2 the extended data
        quint8 desc[4] = {0, 0, 0, 0};
        quint8 blobFlags = 0;     // the extended data's flags byte
        quint8 info = 0;          // Information: 0 none, 1 "D[p]:NONE;", 2 "D[p]:raw,type;", 3 the bit rate
    };
    RowCells m_cells;
    qint64 m_rowTime = 0;
    quint8 m_rowFlags = 0;
    bool m_longLayout = true;
    // header results
    int m_sopKind = 0;
    bool m_extended = false;
    bool m_rev30 = false;
    int m_objectCount = 0;
    int m_messageIndex = -1;
    int m_dataIndex = -1;
    int m_cablePlug = 0;
    int m_savedClass = 15;
    int m_objectCounter = 0;
    int m_nextRowSymbol = 0;
    // What the row being built was made of, for its compact form.
    quint16 m_header = 0, m_extHeader = 0;
    bool m_headerDecoded = false, m_extHeaderDecoded = false, m_crcAppended = false;
    quint32 m_lastObject = 0, m_crc = 0;
    int m_infoPosition = 0, m_infoType = 0;
    quint32 m_infoRaw = 0;
    // extended header
    int m_chunked = 0, m_request = 0, m_chunkNumber = 0, m_dataSize = 0, m_expected = 0;
    quint8 m_extBytes[UsbPdMaxExtBytes];
    int m_extCount = 0;
    // capture-wide
    Pos m_source[UsbPdPositions];
    Pos m_sink[UsbPdPositions];
    Pos *m_caps = m_source;          // the table of the latest capabilities message
    int m_posTypes[UsbPdTypePositions];
    int m_posCount = 0;
    bool m_capsComplete = true;
    int m_capsObjectCount = 0;        // object count of the last Source_ or Sink_Capabilities
    int m_eprRequestCounter = 0;
    int m_eprChunk = 0;
    quint16 m_svids[UsbPdMaxSvids];
    int m_svidCount = 0;
    int m_vdmCommand = 0, m_vdmCommandType = 0, m_vdmSvid = 0, m_vdmStructured = 0, m_productType = 0;
    bool m_rateShown = false;

    qint32 m_fSymbol = 0, m_fEnd = 0, m_fStart = 0, m_fValid = 0, m_fError = 0;

public:
    static constexpr PAEventField<cPAUSB_PD_FWData> kEventFields[] = {
        {&cPAUSB_PD_FWData::m_fSymbol, 4, 5}, {&cPAUSB_PD_FWData::m_fEnd, 5, 1},
        {&cPAUSB_PD_FWData::m_fStart, 6, 1},  {&cPAUSB_PD_FWData::m_fValid, 7, 1},
        {&cPAUSB_PD_FWData::m_fError, 10, 3}, {&cPAUSB_PD_FWData::m_lineLevels, 27, 16},
    };
};

// The layout of the module's compact rows.
const PACompactLayout &UsbPdCompactLayout();

// The detail text of a row's Data Object(s) cell.
QString UsbPdDetailHtml(PAModuleCtx *ctx, const PARowStore *store, qint64 row, quint32 descriptor,
                        const QByteArray &data);

struct UsbPdTraits {
    static constexpr qint32 Id = UsbPdProtocolId;
    using Decoder = cPAUSB_PD_FWData;
    using Param = cUSB_PDParam;
    using Stat = cUSB_PDStat;
    using Filter = cUSB_PDFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {7, 0, 1, 2, 3, 7, 8, 10};
    static constexpr int FwParamSize = UsbPdFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::usbpd
