#pragma once
// The USB 1.1 protocol module (protocol id 111): the firmware's byte events
// of a low- or full-speed bus collected into packets, one row per packet
// (PID, token address and endpoint, data payload, the firmware's error,
// frame number and CRC field), a statistics tree per PID, the detail text of
// a data packet (a standard setup request or a standard descriptor part),
// settings with the firmware block and the LA block, the PID filter and the
// registry entry.

#include "pa/framework/PAFieldFilter.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/usb11/Usb11Tables.h"

#include <QString>

#include <vector>

namespace pa::modules::usb11 {

constexpr qint32 USB11ProtocolId = 111;
constexpr int USB11ParamBlobSize = 136;
constexpr int USB11FwParamSize = 516;
constexpr int USB11FilterBlobSize = 52;
constexpr int USB11PacketLimit = 1024;
constexpr quint32 USB11FullSpeedRate = 12000000;
constexpr quint32 USB11LowSpeedRate = 1500000;

void registerModule();

namespace USB11ParamField {
enum : int {
    FwShift = 120,     // i32: firmware block byte 112 = 1 << value
    Speed = 124,       // i32: 1 full speed, 0 low speed
    DpChannel = 128,   // i32
    DnChannel = 132,   // i32
};
}

namespace USB11FilterField {
enum : int { Enabled = 4, Hide = 40 };   // ten hide bytes, one per PID index 0 .. 9
}

// Row cells (cell k is shown in column k + 1).
namespace USB11Cell {
enum : int { Pid = 0, Address = 1, Endpoint = 2, Data = 3, Error = 4, Information = 5 };
}

// The bits of a byte (or of the low five bits) in reverse order.
inline quint8 Usb11Reverse8(quint8 v)
{
    v = quint8((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = quint8((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return quint8((v & 0xAA) >> 1 | (v & 0x55) << 1);
}
inline quint8 Usb11Reverse5(quint8 v) { return quint8(Usb11Reverse8(quint8(v & 0x1F)) >> 3); }
// The CRC5 field a token or SOF shows: the top five bits of its last byte, reversed.
inline quint8 Usb11Crc5Field(quint8 lastByte) { return Usb11Reverse5(quint8(lastByte >> 3)); }

// The detail text of a data packet's blob (h: bytes 1 .. 4 of the blob,
// payload: its bytes from 6 on), an HTML text; empty when the payload length is 0.
QString Usb11DetailText(quint32 h, const QByteArray &payload);

// ---- settings -------------------------------------------------------------------

class cUSB11Param : public cModuleParam<USB11ParamBlobSize, USB11FwParamSize> {
public:
    cUSB11Param();
    void SetDefaults() override;
    void Validate() override;
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **decoderNames,
                               char *displayName) override;
    const quint8 *BuildFwBlock();
    // The LA conversion block (392 bytes); false when out is null or too small.
    bool BuildLaConfig(quint8 *out, int size) const;
    bool FullSpeed() const { return Field(USB11ParamField::Speed) != 0; }
};

// ---- statistics -----------------------------------------------------------------

class cUSB11Stat : public cProtocolStat {
public:
    explicit cUSB11Stat(PAModuleCtx *ctx);
    ~cUSB11Stat() override;
    void ResetTree() override;
    // A packet's first byte: its PID node (made when missing) counts the
    // packet, with the row the packet becomes.
    void CountPid(quint8 pid, qint32 row);
    // `n` more bytes of the current packet after its PID byte.
    void CountBytes(int n);
    // The end of the current packet (its row `row`): the node's children count it.
    void CountPacket(quint8 pid, qint32 row);
    // The same three with this thread holding the mutex for a block (BeginBatch).
    void CountPidHeld(quint8 pid, qint32 row)
    {
        followTree();
        const int at = m_nodeOfPid[pid];
        if (at == 0) {
            addNode(pid, row);
            return;
        }
        NodeCounts &n = m_counts[size_t(at - 1)];
        n.packets += 1;
        n.rows.append(row);
        m_node = at;
        m_packetBytes = 0;
    }
    void CountBytesHeld(int n)
    {
        followTree();
        if (m_node <= 0)
            return;
        m_counts[size_t(m_node - 1)].bytes += n;
        m_packetBytes += n;
    }
    void CountPacketHeld(quint8 pid, qint32 row)
    {
        followTree();
        if (m_node <= 0 || !EndedChildren(pid))
            return;
        NodeCounts &n = m_counts[size_t(m_node - 1)];
        n.ended += 1;
        n.frameBytes = n.bytes;
        n.dataBytes += m_packetBytes;
        n.endedRows.append(row);
    }
    PTC_STAT_LIST Snapshot();

    // The children of a PID node a packet's end counts (bit k: child k), by its PID byte.
    static quint8 EndedChildren(quint8 pid);

protected:
    // Writes the counts kept beside the tree into its nodes.
    void Settle() override;

private:
    // A PID node's counts, kept beside the tree (a packet touches these
    // only) and written into the node and its children when the tree is
    // read. Every child a packet's end counts gets the same row: the
    // children share one row list.
    struct NodeCounts {
        qint32 packets = 0;      // the node's packets (v2),
        qint32 bytes = 0;        // their bytes after the PID byte (v3),
        PAStatRows rows;         // and their rows
        qint32 ended = 0;        // the packets whose end was counted,
        qint32 frameBytes = 0;   // the node's bytes at the last of them,
        qint32 dataBytes = 0;    // the data bytes of their packets
        PAStatRows endedRows;    // and their rows
    };
    void ensureRoot();
    // Drops the counts when the base emptied the tree.
    void followTree()
    {
        if (m_countsGeneration != m_treeGeneration)
            clearCounts();
    }
    void clearCounts();
    // A PID byte's first packet: its node, made with its children, counts it.
    void addNode(quint8 pid, qint32 row);
    std::vector<NodeCounts> m_counts;   // by node place - 1
    qint16 m_nodeOfPid[256];             // the node place of each PID byte (0: none yet)
    quint32 m_countsGeneration = 0;      // the tree generation the counts belong to
    int m_node = -1;        // the current PID node's place in the list
    qint32 m_packetBytes = 0;
};

// ---- filter ---------------------------------------------------------------------

class cUSB11Filter : public cFieldFilterBase {
public:
    enum Field { FieldPid = 0 };
    explicit cUSB11Filter(PAModuleCtx *ctx);
    bool ReadFields(const PARowStore &store, qint64 row, PARowFields &out, QByteArray &scratch) const override;
    void Compile(PAFieldFilter &out) const override;
    quint32 WordFields() const override { return 1u << FieldPid; }
    bool FieldsFromWord(const PAReportRecord &row) const override;

private:
    quint8 m_data[USB11FilterBlobSize];
};

// ---- decoder --------------------------------------------------------------------

class cPAUSB11_FWData final : public cPAFWData {
public:
    cPAUSB11_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;
    void EmitRow() override { EmitPacket(); }
    void WalkBlockEvents();

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }

    quint8 SetupContext() const { return m_setupContext; }
    quint8 DataStage() const { return m_stage; }

private:
    void EmitPacket();
    void endPacket();
    // The statistics of the packet's PID byte (m_first); the packet's row
    // and its end counted (a packet whose end was seen).
    void countPid();
    void closePacket();
    // The (time word, plain byte) pairs from word i on, taken into the
    // packet; answers the index after them (lastTaken: the last byte's word).
    qint64 byteRun(qint64 i, quint32 &lastTaken);
    cUSB11Stat *stat() const { return m_ctx ? static_cast<cUSB11Stat *>(m_ctx->stat) : nullptr; }
    // Whether this decoder's walk holds the statistics' mutex for the block.
    bool statHeld(const cUSB11Stat *s) const { return s && m_heldStat == s; }

    quint8 m_packet[USB11PacketLimit];
    int m_length = 0;
    qint64 m_rowTime = 0;
    bool m_inPacket = false;
    bool m_endSeen = false;
    bool m_started = false;
    quint8 m_first = 0;
    quint8 m_errorText = 0;    // index into Usb11ErrorText, 0 none
    quint8 m_lastError = 0;
    quint8 m_lastPid = 0;
    quint8 m_setupContext = 0;
    quint8 m_stage = 0;
    // The control transfer under way: its device and the direction of its
    // data stage (bmRequestType bit 7), and the last token's address and
    // endpoint (-1 before the first).
    int m_controlAddress = -1;
    bool m_controlIn = false;
    bool m_inDataStage = false;
    int m_tokenAddress = -1, m_tokenEndpoint = -1;
    qint32 m_byteCounted = 0;  // bytes after the PID byte not yet given to the statistics

    qint32 m_byte = 0, m_end = 0, m_start = 0, m_valid = 0, m_error = 0;

public:
    static constexpr PAEventField<cPAUSB11_FWData> kEventFields[] = {
        {&cPAUSB11_FWData::m_byte, 7, 8},   {&cPAUSB11_FWData::m_end, 8, 1},
        {&cPAUSB11_FWData::m_start, 9, 1},  {&cPAUSB11_FWData::m_valid, 10, 1},
        {&cPAUSB11_FWData::m_error, 13, 3}, {&cPAUSB11_FWData::m_lineLevels, 27, 14},
    };
};

// The PID index, address, endpoint and other fields of a row (compact or plain).
struct USB11RowView {
    int pid = -1;
    int address = -1, endpoint = -1;
    QByteArray data;
    QString error, information;
};
USB11RowView USB11ReadRow(const PAReportRecord &row);

struct USB11Traits {
    static constexpr qint32 Id = USB11ProtocolId;
    using Decoder = cPAUSB11_FWData;
    using Param = cUSB11Param;
    using Stat = cUSB11Stat;
    using Filter = cUSB11Filter;
    static const PAColumnDesc *Columns();
    static constexpr int ResultColumns[] = {5, 0, 1, 2, 3, 4};
    static constexpr int FwParamSize = USB11FwParamSize;
    static constexpr const char *StatusTexts[] = {
        Usb11StatusText[0], Usb11StatusText[1], Usb11StatusText[2],
        Usb11StatusText[3], Usb11StatusText[4], Usb11StatusText[5],
        Usb11StatusText[6], Usb11StatusText[7], Usb11StatusText[8],
        Usb11StatusText[9], Usb11StatusText[10], Usb11StatusText[11]};
    static void Customize(ProtocolModuleOps &ops);
};

} // namespace pa::modules::usb11
