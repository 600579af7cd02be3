#pragma once
// The 10BASE-T1S protocol module (protocol id 0x1100514): the decoder that
// assembles the instrument's byte and delimiter events into Ethernet MAC
// frames and PLCA BEACON rows, the capture settings with the firmware
// parameter block (the 10BASE-T1S trigger buffer), the statistics of errors,
// addresses and data lengths, and the registry operations. Its rows are
// Ethernet frames (capability bit 1): the page offers the packet exports.

#include "ethernet/filter/DisplayFilter.h"
#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

#include <cstring>

namespace pa::modules::t1s {

constexpr qint32 XBaseT1SProtocolId = 0x1100514;
constexpr int XBaseT1SParamBlobSize = 208;
constexpr int XBaseT1STriggerKind = 48;
constexpr int XBaseT1STriggerLength = 536;
constexpr int XBaseT1SFwParamSize = 538;   // the trigger buffer and two zero bytes
constexpr int XBaseT1SFilterBlobSize = 384;
constexpr int XBaseT1SFrameDataSize = 2048;   // data bytes kept per frame (after the EtherType)
constexpr int XBaseT1SEventSize = 52;         // one event object of the trigger buffer

void registerModule();

namespace T1SParamField {
enum : int {
    PreambleMax = 124,     // i32 1..16
    PreambleMin = 128,     // i32 1..PreambleMax
    FirstPosition = 132,   // i32 ps
    SecondPosition = 136,  // i32 ps
    Channel = 140,         // i32 LA channel (15 with the port flag)
    TriggerSelect = 144,   // u32 bits below
    EventDefined = 148,    // u8
    Event = 149,           // 52 bytes, the defined event object
};
}

// Bits of the trigger selection and the parameter byte and bit each sets in
// the firmware block (EventTrigger puts the defined event into object slot 0).
enum T1STriggerBit : quint32 {
    T1STrigStartOfFrame = 1u << 0,
    T1STrigEndOfFrame = 1u << 1,
    T1STrigBeacon = 1u << 2,
    T1STrigCommit = 1u << 3,
    T1STrigEsdBrs = 1u << 4,
    T1STrigEsdOk = 1u << 5,
    T1STrigEsdHb = 1u << 6,
    T1STrigEsdJab = 1u << 7,
    T1STrigPreambleError = 1u << 8,
    T1STrigSsd = 1u << 9,
    T1STrigFrameError = 1u << 10,
    T1STrigFcsError = 1u << 11,
    T1STrigNotInTable = 1u << 12,
    T1STrigEventTrigger = 1u << 13,
    T1STrigEsdErr = 1u << 14,
};
constexpr quint32 T1STriggerBitCount = 15;

// The event codes (bits 17..14) and the receive error codes (bits 13..11) of
// an event word.
enum T1SEventCode : int {
    T1SEventNone = 0, T1SEventSilence = 1, T1SEventSyncCommit = 2, T1SEventEsdErr = 3, T1SEventEsdHb = 4,
    T1SEventEsdOkBrs = 5, T1SEventSsd = 6, T1SEventBeacon = 7, T1SEventEsdJab = 8,
};
enum T1SErrorCode : int {
    T1SErrorNone = 0, T1SErrorPreamble = 1, T1SErrorNotInTable = 2, T1SErrorFormat = 3, T1SErrorFcs = 4,
};
// Error bits of a frame.
enum T1SFrameError : quint8 { T1SErrPreamble = 1, T1SErrNotInTable = 2, T1SErrFormat = 4, T1SErrFcs = 8 };

// Row cells (the time is the row key).
namespace T1SCell {
enum : int {
    Destination = 0, Source = 1, EtherType = 2, IpDestination = 3, IpSource = 4, Protocol = 5, Length = 6,
    Data = 7, Fcs = 8, Esd = 9, Information = 10,
};
}

// A row in its compact form: the field word below, then the destination and
// source addresses (12 bytes) and the stored bytes after the EtherType (the
// frame check sequence among them), at most XBaseT1SFrameDataSize.
enum : quint64 {
    T1SFieldTypeMask = 0xFFFF,      // the EtherType or length
    T1SFieldErrorShift = 16,        // 4 bits, T1SFrameError
    T1SFieldHb = 1ull << 20,
    T1SFieldBrs = 1ull << 21,
    T1SFieldOk = 1ull << 22,
    T1SFieldErr = 1ull << 23,
    T1SFieldJab = 1ull << 24,
    T1SFieldEnded = 1ull << 25,     // the frame end was seen: the FCS cell holds the last stored bytes
    T1SFieldBeacon = 1ull << 26,    // a BEACON row (no bytes)
    T1SFieldCountShift = 32,        // 32 bits: the bytes received after the EtherType
};
const PACompactLayout *T1SCompactRow();

// A frame row read in place: its addresses (destination, then source), its
// EtherType or length and the data bytes of its Data cell (the stored bytes
// after the type, without the frame check sequence). `frame` is false for
// BEACON rows and rows of other layouts.
struct T1SRowView {
    bool frame = false;
    const quint8 *addresses = nullptr;
    quint16 type = 0;
    const quint8 *data = nullptr;
    int dataBytes = 0;
    qint64 wireDataBytes = 0;   // the data bytes the frame had on the wire (more than stored for a long frame)
};
T1SRowView T1SRowViewOf(const PACells &cells);

// The flag byte (row colour) of a frame row's fields.
quint8 T1SRowFlags(quint64 fields);
// Cell 10 of a frame row: the receive error texts, else the EtherType's name.
QString T1SInformationText(quint64 fields);
// Cell 9: "HB " or "BRS " followed by "OK", "ERR" or "JAB".
QString T1SEsdText(quint64 fields);
// The frame check sequence of a frame's stored data bytes: the four before
// k = min(count, stored), the latest most significant (fewer when k < 4).
quint32 T1SFrameFcs(const quint8 *data, int count, int stored);
// The IANA keyword of an IPv4 protocol number ("" for numbers without one).
QString ipProtocolKeyword(int protocol);
// The EtherType names of the Information column (filled once per process).
const QString &T1SEtherTypeName(quint16 value);

struct T1SIpv4Header {
    quint16 totalLength = 0;
    quint8 protocol = 0;
    quint8 source[4] = {0, 0, 0, 0};
    quint8 destination[4] = {0, 0, 0, 0};
};
void clearIpv4Header(T1SIpv4Header &h);
// Reads the header's fields from its first 20 bytes; false (the record
// cleared) for fewer.
bool parseIpv4Header(const quint8 *bytes, int n, T1SIpv4Header &h);

// ---- settings ------------------------------------------------------------------

class cXBaseT1SParam : public cModuleParam<XBaseT1SParamBlobSize, XBaseT1SFwParamSize> {
public:
    cXBaseT1SParam();
    void SetDefaults() override;
    void Validate() override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;

    // The firmware parameter block (XBaseT1SFwParamSize bytes); BuildFwLength
    // answers the length handed to the instrument, negated when no trigger
    // condition is selected.
    const quint8 *BuildFwBlock();
    qint32 FwLength() const;
    // The 392-byte logic-analyzer configuration record (label "10Base_T1S").
    void BuildLaConfig(quint8 *out) const;

    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    // The port flag with its channel and channel mask (15 and 0xC000 on the port).
    void SetLink(bool port, int channel);
    quint32 TriggerSelect() const { return PAGetLE<quint32>(m_data, T1SParamField::TriggerSelect); }
    void SetTriggerSelect(quint32 bits) { PASetLE<quint32>(m_data, T1SParamField::TriggerSelect, bits); }
    bool EventDefined() const { return m_data[T1SParamField::EventDefined] != 0; }
    // The tick of the sample rate in picoseconds (5,000 at 200 MHz).
    qint64 TickPs() const;
    // The firmware block's eleven parameter bytes.
    void ParameterBytes(quint8 out[11]) const;
};

// The row filter's blob (little-endian, offsets from its start).
namespace T1SFilterField {
enum : int {
    Length = 0,            // i32 384
    Enabled = 4,           // i32
    SourceValue = 40,      // u64
    SourceNot = 48,        // u32
    SourceOn = 52,         // u8
    DestinationValue = 56, // u64
    DestinationNot = 64,   // u32
    DestinationOn = 68,    // u8
    EtherTypeValue = 72,   // i32
    EtherTypeNot = 76,     // u32
    EtherTypeOn = 80,      // u8
    DataValues = 84,       // 8 x i32
    DataNot = 116,         // u32
    DataOn = 120,          // u8
    DataCount = 124,       // i32 0..8
    Expression = 128,      // 256 bytes, Latin-1, zero-terminated
};
constexpr int ExpressionSize = 256;
constexpr int MaxDataValues = 8;
}

// The row filter: destination, source, EtherType and first data bytes, each
// with its "Not", and a display-filter expression judged on the frame of
// every row that has both addresses (BEACON rows are not judged by it).
class cXBaseT1SFilter : public cFieldFilterBase {
public:
    enum Field : int { FieldDestination, FieldSource, FieldEtherType };

    explicit cXBaseT1SFilter(PAModuleCtx *ctx);
    // A stored blob (or none: cleared), then the expression compiled again from it.
    bool LoadFilter(const void *stored, int available) override;
    quint8 RowPredicate(qint64 row, int table) override;
    void RowPredicates(qint64 first, qint64 count, int table, quint8 *out) override;

    // The row predicate on one row of `store`. It changes nothing of the
    // filter (what it makes of the row lives in the call): several threads
    // may judge rows of one page at once.
    bool AcceptRow(const PARowStore &store, qint64 row);

    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;

    SharedDisplayFilter &displayFilter() { return m_display; }
    char *ExpressionBuffer() { return reinterpret_cast<char *>(m_data + T1SFilterField::Expression); }

private:
    // What one judging pass turns rows into: the packet the expression reads
    // (reused row after row within the pass; its payload keeps its room) and
    // the frame read from plain cells.
    struct Scratch {
        DisplayFilterPacket packet;
        PAEthernetFrame plainFrame;
    };
    // Whether the expression keeps the row; rows without both addresses are kept.
    static bool expressionKeeps(const DisplayFilter &filter, const PAReportRecord &row, Scratch &scratch);

    quint8 m_data[XBaseT1SFilterBlobSize];
    SharedDisplayFilter m_display;
};

// The packet detail of a Data cell: the Ethernet dissection of the frame,
// the frame table (FCS and ESD) and a hex dump of the data bytes. `cell` is
// the table's position (its column one past the row's cell). True in every
// case; `out` untouched when the cell holds no bytes.
bool t1sFrameDetailHtml(const PARowStore *store, quint32 value, const QByteArray &data, const QModelIndex &cell,
                        QString &out);

// ---- statistics ----------------------------------------------------------------------

// The tree: "10BaseT1S" with "Error:" (four error kinds), "Destination
// Address" and "Source Address", one item per address with a child list of
// data-length buckets. The decoder counts a whole block under one hold of the
// mutex (BeginBatch .. EndBatch).
class cXBaseT1SStat : public cProtocolStat {
public:
    explicit cXBaseT1SStat(PAModuleCtx *ctx);
    ~cXBaseT1SStat() override;
    void ResetTree() override;

    void BeginBatch();
    void EndBatch();

    // The counts of one frame that ended, for the row it has: its error bits;
    // without errors its addresses (17-character texts) and data length.
    void CountFrame(qint32 row, quint8 errors, const char *destination, const char *source, qint32 dataLength);
    // A frame closed by the next frame start: only its error bits.
    void CountErrors(qint32 row, quint8 errors);

    // Positions of the tree (for tests).
    static constexpr int RootItem = 0, ErrorItem = 1, DestinationGroup = 6;
    int SourceGroup() const { return m_sourceGroup; }

private:
    class Locker;
    void buildBaseTree();
    void countErrors(qint32 row, quint8 errors);
    int countAddress(const char *text, qint32 row, bool destination);
    void countLength(int position, qint32 row, qint32 length);

    bool m_batched = false;   // the decoder's thread holds the mutex for its block
    int m_sourceGroup = 7;
    int m_destinationCount = 0;
    int m_sourceCount = 0;
};

// ---- decoder ---------------------------------------------------------------------------

class cPAXBaseT1S_FWData : public cPAFWData {
public:
    cPAXBaseT1S_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // one event word (DecodeEvent)
    void EmitRow() override;   // the frame row of the frame state

    void BeginDecode(int bytes, bool trace);   // PrepareCapture
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // Walks the block: the words, the rows staged in the store, the
    // statistics counted under one hold of their mutex.
    void WalkBlock();

private:
    void addFrameByte();
    void buildBeaconRow();
    void buildFrameRow();
    void resetFrameState();
    void startFrame();
    cXBaseT1SStat *stat() const;

    // event fields
    qint32 m_eventCode = 0, m_errorCode = 0, m_dataValid = 0, m_frameStart = 0, m_frameEnd = 0, m_dataByte = 0;
    // frame
    quint8 m_frameData[XBaseT1SFrameDataSize];
    qint32 m_frameDataCount = 0;
    quint32 m_frameByteCount = 0;
    quint8 m_addresses[12];   // destination, then source
    quint16 m_frameEtherType = 0;
    quint8 m_frameErrors = 0;
    qint64 m_rowTime = 0;
    // events since the last reset of the frame state
    bool m_syncSeen = false, m_ssdSeen = false, m_beaconSeen = false, m_esdErrSeen = false, m_esdHbSeen = false,
         m_esdOkSeen = false, m_esdBrsSeen = false, m_esdJabSeen = false;
    bool m_inFrame = false, m_frameEndSeen = false, m_beaconRowDone = false;
    bool m_started = false;
};

// The module's description (pa/modules/common/ModuleKit.h).
struct XBaseT1STraits {
    static constexpr qint32 Id = XBaseT1SProtocolId;
    using Decoder = cPAXBaseT1S_FWData;
    using Param = cXBaseT1SParam;
    using Stat = cXBaseT1SStat;
    using Filter = cXBaseT1SFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    static constexpr int FwParamSize = XBaseT1SFwParamSize;
    static constexpr const char *StatusTexts[] = {"n"};
    // Frames with preamble or FCS errors are coloured 6, unknown or malformed ones 7.
    static constexpr quint16 ErrorColours[2] = {(1u << 6) | (1u << 7), 1u << 0};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::t1s
