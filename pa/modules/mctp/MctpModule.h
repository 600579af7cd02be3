#pragma once
// The MCTP protocol modules (MCTP over SMBus/I2C, 0x1100578, and MCTP over
// I3C, 0x11005AA; one set of operations): the transport core's segments
// decoded into packet rows (table 0: every bus transfer, with the SMBus/I2C
// binding fields, the transport header and the PEC verdict) and reassembled
// into message rows (table 1), the endpoints learned from ENTDAA, the
// settings with the firmware block and the logic-analyzer blocks, the row
// filters and statistics of both tables and the registry entries.

#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/RowBytePool.h"
#include "pa/modules/mctp/MctpCore.h"
#include "pa/modules/mctp/MctpFieldGrid.h"
#include "pa/modules/mctp/MctpNames.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <utility>
#include <unordered_map>
#include <vector>

namespace pa::modules::mctp {

constexpr qint32 MctpOverI2cId = 0x01100578;
constexpr qint32 MctpOverI3cId = 0x011005AA;
constexpr int MctpParamBlobSize = 392;
constexpr int MctpFwParamSize = 476;
constexpr int MctpFilterBlobSize = 112;
constexpr int MctpTriggerType = 49;
constexpr int MctpMaxConditions = 8;
constexpr int MctpLaBlockPairSize = 2 * PADecodeSettingSize;

void registerModule();

// 2 (SMBus/I2C) for 0x1100578 and its variants 0x2100578 .. 0x4100578, else 1 (I3C).
int MctpTransportMode(qint32 id);

namespace MctpParamField {
enum : int {
    TransportMode = 120,   // i32: 1 I3C, 2 SMBus/I2C
    FwModeShift = 124,     // i32: firmware block byte 116 = 1 << value
    ClockChannel = 128,    // i32
    DataChannel = 132,     // i32
    StatAddrBlock = 168,   // 32 bytes kept in "MCTP_StatAddr.bin"
    RateIndex = 200,       // i32 0..2
    LaMode5 = 204,         // u8
    LaBit20 = 208,         // u8
    LaBit80 = 209,         // u8
    StartupMode = 212,     // i32 0..4
    StaticBitmap = 216,    // 16 bytes
    EndpointBitmap = 232,  // 16 bytes
    AddressClass = 248,    // 128 bytes: 1 MCTP (I3C), 2 MCTP (I2C)
    SpdmS = 376,           // i32
    SpdmH = 380,           // i32
    SpdmA = 384,           // i32
    SpdmE = 388,           // i32
};
}

namespace MctpFilterField {
enum : int { Enabled = 4, Show = 40, Count = 44, First = 48, Second = 80 };
}

// The packet-table cells by their meaning; MctpPacketCell gives a field's
// cell in the layout of a transport mode (-1: the layout has none).
enum class MctpPacketField : int { Type, SAddr, CC, BC, SSA, HeaderVer, DEID, SEID, SOM, EOM, Seq, TO, Tag, IC,
                                   MsgBody, Raw };
int MctpPacketCell(int mode, MctpPacketField field);
// Whether a packet row of either layout (as decoded, or read from a file)
// carries an MCTP packet whose PEC byte differs from the one computed over
// its bytes: the packet table's error rows (its colours tell the transfer
// kind, not the verdict).
bool MctpPacketPecFailed(const PAReportRecord &row);
namespace MctpMessageCell {
enum : int { MsgType = 0, MsgBody = 1, Pec = 2, Raw = 3, RxPec = 4, CalcPec = 5, PecError = 6, SeqError = 7,
             Number = 8 };
}

// The sample rates of the rate index.
quint64 MctpSampleRate(int index);
// "Broadcast" or "Direct" for a text that is or begins with it and a blank; the text otherwise.
QString MctpTypeBaseText(const QString &text);
bool IsValidI3cDynamicAddress(int address);
// The status text of a code (a CCC name with bit 17, else a state name).
QString MctpStatusText(qint64 code);

// ---- settings ------------------------------------------------------------------------------------

class cMCTPParam : public cModuleParam<MctpParamBlobSize, MctpFwParamSize> {
public:
    cMCTPParam();
    ~cMCTPParam() override;
    bool LoadParam(const void *stored, int available) override;
    void SetDefaults() override;
    void Validate() override;
    bool WriteDeviceOption(void *buffer, int capacity) override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;
    const quint8 *BuildFwBlock();
    // The two logic-analyzer blocks (784 bytes); 0 when out is shorter.
    int BuildLaConfig(quint8 *out, int capacity) const;

    int TransportMode() const { return Field(MctpParamField::TransportMode); }
    bool PortFlag() const { return m_data[PAParam::PortFlag] != 0; }
    bool StaticBit(int a) const { return a >= 0 && a < 128 && ((m_data[MctpParamField::StaticBitmap + a / 8] >> (a % 8)) & 1); }
    bool EndpointBit(int a) const { return a >= 0 && a < 128 && ((m_data[MctpParamField::EndpointBitmap + a / 8] >> (a % 8)) & 1); }
    void SetStaticBit(int a, bool on);
    void SetEndpointBit(int a, bool on);
    quint8 AddressClass(int a) const { return (a >= 0 && a < 128) ? m_data[MctpParamField::AddressClass + a] : 0; }
    const quint8 *Data() const { return m_data; }
    quint8 *Data() { return m_data; }
};

// ---- statistics ----------------------------------------------------------------------------------

// What a completed message counts in the message statistics (AddMessage,
// and AddPecError for a PEC error).
struct MctpMessageStat {
    qint32 type = -1;
    qint32 length = 0;
    qint32 commandKey = -1;
    QString commandName;
    qint32 row = 0;
    bool pecError = false;
};

class cMCTPStat : public cProtocolStat {
public:
    explicit cMCTPStat(PAModuleCtx *ctx);
    ~cMCTPStat() override;
    void ResetTree() override;
    // A copy of the working tree (pre-order, direct child counts).
    PTC_STAT_LIST Tree();

    void AddPacket(int state, int address, bool read, int bytes, qint32 row, bool mctp, int messageType,
                   const QString &typeText);
    void AddMessage(int type, int length, qint32 commandKey, const QString &commandName, qint32 row);
    void AddPecError(int type, qint32 row);
    // The messages of a block counted at its end, in their order, under one lock.
    void AddMessages(const MctpMessageStat *messages, size_t n);

private:
    // The item of the key, made (named by `name()`) when missing.
    template <class Name> int top(qint32 key, Name name);
    template <class Name> int child(int parent, qint32 key, Name name);
    void count(int item, int bytes, qint32 row);
    void addMessage(int type, int length, qint32 commandKey, const QString &commandName, qint32 row);
    void addPecError(int type, qint32 row);
    // The place of each item found so far by its parent's place (0 for the
    // top items) and its key; an item inserted before others moves them, so
    // the places are looked up anew after it, and after the tree emptied.
    static quint64 placeKey(int parent, qint32 key) { return quint64(quint32(parent)) << 32 | quint32(key); }
    void forgetPlaces();
    // The place of a key (-1: not found yet), and a place found or made.
    int findPlace(quint64 key);
    void keepPlace(quint64 key, int place);
    std::unordered_map<quint64, int> m_places;
    quint32 m_placesGeneration = 0;
    // The places taken last, in front of m_places (most packets take the
    // same few): by a hash of the key, ~0 for none.
    struct PlaceMemo {
        quint64 key = ~0ull;
        int place = 0;
    };
    static constexpr int kPlaceMemo = 64;
    PlaceMemo m_placeMemo[kPlaceMemo];
    static int memoSlot(quint64 key) { return int((key * 0x9E3779B97F4A7C15ull) >> 58); }
    // The items a packet counted into (AddPacket), by what they follow from;
    // good while the places are (the same epoch).
    struct PacketPath {
        quint32 epoch = 0;
        int state = 0, address = 0, messageType = 0;
        bool read = false, mctp = false;
        QString typeText;
        int items[4] = {0, 0, 0, 0};
        int count = 0;
    };
    static constexpr int kPathMemo = 256;
    PacketPath m_pathMemo[kPathMemo];
    quint32 m_pathEpoch = 1;
    static int pathSlot(int state, int address, bool read, bool mctp, int messageType)
    {
        const quint64 k = quint64(quint32(state) & 0xFF) | quint64(quint32(address) & 0xFFF) << 8 | quint64(read) << 20 |
                          quint64(mctp) << 21 | quint64(quint32(messageType) & 0x3FF) << 22;
        return int((k * 0x9E3779B97F4A7C15ull) >> 56);
    }
};

// ---- filter --------------------------------------------------------------------------------------

class cMctpI3cFilterBase : public cProtocolFilter {
public:
    explicit cMctpI3cFilterBase(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;
    const quint8 *Data() const { return m_data; }
    quint8 *Data() { return m_data; }

protected:
    quint8 m_data[MctpFilterBlobSize];
};

// The texts of the filter widget's lists the predicate compares with.
QString MctpFrameFilterName(int index);   // transfer kinds; "---" outside
int MctpCmdFilterCode(int index);         // CCC list entries, 1-based; -1 outside
QString MctpMsgTypeFilterName(int index); // message types; "---" outside
QString MctpCmdFilterName(int index);     // CCC list entries; "---" outside
int MctpFrameFilterCount();
int MctpCmdFilterCount();
int MctpMsgTypeFilterCount();

class cMCTPFilter : public cMctpI3cFilterBase {
public:
    cMCTPFilter(PAModuleCtx *ctx, int table);
    quint8 RowPredicate(qint64 row, int table) override;
    bool IsRowVisible(qint64 row);
    int Table() const { return m_table; }

private:
    bool matches(const PARowStore &store, qint64 row, int mode) const;
    PARowStore *store() const;
    int m_table;
};

// The earlier packet row whose segment carries the CCC code of the row's
// later segments, -1 when there is none.
qint64 FindCccOwnerRow(const PARowStore &store, int mode, qint64 row);

// ---- decoder -------------------------------------------------------------------------------------

struct MctpMessageEntry {
    qint32 type = -1;
    QByteArray bytes;
    qint64 startTime = 0;
    qint32 commandKey = -1;
    QString summary;
    qint32 lastSequence = 0;
    quint8 sequenceError = 0;
    quint8 pecError = 0;
    quint8 noSom = 0;
    quint8 ic = 0;
};

struct SpdmSizeState {
    qint32 s = 256, h = 2, a = 1, e = 1;
    qint32 measurementSummary = 1;
    bool operator==(const SpdmSizeState &o) const
    {
        return s == o.s && h == o.h && a == o.a && e == o.e && measurementSummary == o.measurementSummary;
    }
    bool operator!=(const SpdmSizeState &o) const { return !(*this == o); }
};

// The address tables of a decoder, copied under its lock.
struct MctpAddressTables {
    quint8 listed[256];
    quint8 configured[128];
    quint8 learned[128];
    quint8 effective[128];
    quint8 configuredClass[128];
};

class cPAMCTP_FWData final : public cPAMctpI3cCore_FWData {
public:
    cPAMCTP_FWData(PAModuleCtx *ctx, int columnCount);
    ~cPAMCTP_FWData() override;

    void EmitFrame() override;
    void StartCapture(int bytes, bool trace) override;
    void BlockWalked() override;

    int TransportMode() const { return m_mode; }
    void SetTransportMode(int mode)
    {
        m_mode = mode;
        m_smbusBinding = mode == 2;
    }
    // Replaces the listed, configured-endpoint and class tables at once.
    void InstallAddressTables(const quint8 listed[256], const quint8 endpoints[128], const quint8 classes[128]);
    MctpAddressTables AddressTables() const;
    // A copy taken under the sizes' lock (the capture updates them).
    SpdmSizeState SpdmSizes() const;
    // The sizes in force at instrument time `time` of this capture: the
    // settings' start-up sizes until the first algorithm exchange, then
    // those of the latest exchange before it.
    SpdmSizeState SpdmSizesAt(qint64 time) const;
    // Clears the messages in progress, the expanded rows and the numbering.
    void ResetMessages();
    int MessagesInProgress() const { return m_messages.size(); }
    bool ToggleExpandedRow(qint64 row);
    bool RowExpanded(qint64 row) const { return m_expanded.contains(row); }
    PARowStore *SecondStore() const { return m_sinkSecond ? m_sinkSecond : m_storeSecond; }

private:
    void decodeSegment();
    void completeMessage(MctpMessageEntry &e, int pecReceived, int pecComputed, qint64 time);
    void restoreClass(int a);
    // `bytes` emptied with room for a message's body: its own, or the spare
    // room of a message completed or dropped (the messages in progress come
    // and go, their rooms stay).
    void emptyWithRoom(QByteArray &bytes);
    // Removes the message in progress under the key, its room kept as the spare.
    void dropMessage(quint32 key);
    // The type text of a packet's row as the statistics name its branch
    // (MctpTypeBaseText of the row's type text), made once for each set of
    // the fields it follows from.
    const QString &statTypeText(int kind, bool marked, bool cccData, int segType, bool hasCcc, int ccc);
    // MctpCommandSummary of a message's body, remembered for the bytes it
    // follows from (the type, the first five body bytes and how many there are).
    const MctpCommand &commandSummary(int type, const quint8 *body, int length);

    int m_mode = 1;
    quint8 m_configured[128];
    quint8 m_learned[128];
    quint8 m_effective[128];
    quint8 m_configuredClass[128];
    mutable QMutex m_spdmLock;   // guards m_spdm and m_spdmHistory: written by the capture, read by the detail view
    SpdmSizeState m_spdm;
    // Each state the sizes took in this capture and the time from which it holds.
    std::vector<std::pair<qint64, SpdmSizeState>> m_spdmHistory;
    QHash<quint32, MctpMessageEntry> m_messages;
    // The message of one packet (SOM and EOM) being completed: it never
    // waits in m_messages, and its bytes keep their room for the next one.
    MctpMessageEntry m_single;
    QByteArray m_spareBytes;
    struct CommandMemo {
        quint64 key = ~0ull;
        MctpCommand command;
    };
    // Room for every command of a busy bus (the SMBus demonstration's made
    // 60 % misses in 64 slots): a summary made anew costs a name's text.
    static constexpr int kCommandMemoBits = 10;
    static constexpr int kCommandMemo = 1 << kCommandMemoBits;
    CommandMemo m_commandMemo[kCommandMemo];
    QSet<qint64> m_expanded;
    qint64 m_messageNumber = 0;
    PAReportRecord m_row;
    PAReportRecord m_messageRow;
    common::RowBytePoolCache m_pool;   // the rows' records, kept once
    // The message statistics of the block being walked, counted at its end
    // (BlockWalked): its packets' statistics hold their lock for the whole
    // block, and a lock for every message would cost more than the counting.
    std::vector<MctpMessageStat> m_messageStats;
    QHash<quint32, QString> m_statTypeTexts;
    // The texts found last, in front of m_statTypeTexts (keys use 28 bits: ~0 for none).
    struct StatTypeMemo {
        quint32 key = ~0u;
        QString text;
    };
    static constexpr int kStatTypeMemo = 64;
    StatTypeMemo m_statTypeMemo[kStatTypeMemo];
    QString m_statTypeScratch;
};

struct MCTPTraits {
    static constexpr qint32 Id = MctpOverI2cId;
    using Decoder = cPAMCTP_FWData;
    using Param = cMCTPParam;
    using Stat = cMCTPStat;
    using Filter = cMCTPFilter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {6, 0, 1, 2, 3, 4, 5};
    static constexpr int FwParamSize = MctpFwParamSize;
    static constexpr const char *StatusTexts[] = {""};
    static void Customize(ProtocolModuleOps &ops);
};

// The column tables (0-terminated) of the packet table in a mode and of the message table.
const PAColumnDesc *MctpPacketColumns(int mode);
const PAColumnDesc *MctpMessageColumns();
// The registry entry of an id (both ids share the operations).
ProtocolModuleOps MctpModuleEntry(qint32 id);

} // namespace pa::modules::mctp
