#pragma once
// Statistics tree of an I2C capture: one node per bus address with read and
// write counts, acknowledge counts and a packet-length histogram, plus the
// ASCII text of the piece being collected.

#include "pa/framework/ProtocolBases.h"

#include <atomic>
#include <vector>

namespace pa::modules::i2c {

class cI2CStat : public cProtocolStat {
public:
    explicit cI2CStat(PAModuleCtx *ctx);
    ~cI2CStat() override;

    void ResetTree() override;

    // The decoder counts a whole block under one hold of the mutex: between
    // BeginBatch and EndBatch (same thread) the counting calls do not lock.
    void BeginBatch();
    void EndBatch();
    void UpdateStat() override { EndCapture(); }

    void EndCapture();
    void AddAddress(qint32 value, int ack, int width);
    void AddAddress10Read(qint32 shifted, quint8 header, int ack);
    void AddDataByte(int ack);
    // AddDataByte and AppendAscii for n bytes under one lock.
    void AddDataBytes(const quint8 *bytes, const quint8 *acks, int n);
    void AppendAscii(quint8 byte);
    QString AsciiText(int start);
    void ResetAscii();
    void CutPiece();
    void EndPacket();
    // Closes the piece being collected in one locked step: counts the data
    // bytes not counted yet, then CutPiece (cut) or EndPacket (not cut), and
    // answers the piece's ASCII text; with resetAscii the text is then reset.
    QString ClosePiece(const quint8 *bytes, const quint8 *acks, int n, bool cut, bool resetAscii);
    // The decoder's counting steps, without the ASCII text (its rows make
    // their text from their own bytes): the counts of AddDataBytes; the
    // counts of ClosePiece with resetAscii = cut; the row settling of AsciiText.
    void CountDataBytes(const quint8 *acks, int n);
    void ClosePieceCounts(const quint8 *acks, int n, bool cut);
    void SettleRows();
    // The index the next row will get (the decoder sets it from the row store's
    // count before each counting step).
    void SetPendingRow(qint64 row) { m_pendingRow.store(qint32(row), std::memory_order_relaxed); }
    qint32 PendingRow() const { return m_pendingRow.load(std::memory_order_relaxed); }

private:
    class BatchLocker;
    void commitAckRows();
    void addDataBytes(const quint8 *bytes, const quint8 *acks, int n);
    void countDataBytes(const quint8 *acks, int n);
    void endPacket();
    QString asciiText(int start) const;
    void countDataByte(int ack);
    void appendAscii(quint8 byte);
    bool hasDetailList() const;
    // The current node's items, looked up once while the mutex is held (the
    // tree changes only under it): false when the node has no detail list.
    bool nodeItems();
    bool lookUpNodeItems();
    void addRow(PTC_STAT &item);
    // An address count's row: answers `bit` when it was added (its list is
    // not full), for the rows remembered until the packet's row is known.
    quint32 addAddressRow(PTC_STAT &item, quint32 bit);
    void settleAddressRows();
    void countAddress(int rw, qint32 key, int ack);
    int findNode(qint32 key);
    void newGeneration();

    qint32 m_asciiLength = 0;
    char m_ascii[65537];
    qint32 m_packetLength = 0;
    qint32 m_addressCount = 0;
    qint32 m_node = -1;
    quint8 m_rw = 0;
    quint8 m_ackData = 0;
    quint8 m_nackData = 0;
    // Pending row index: written by the decoder without the mutex, read by
    // the counting steps (under it).
    std::atomic<qint32> m_pendingRow{0};
    // The rows an address count added: a row the walker adds inside the
    // packet ("*** Data Lost") moves the packet's own row on, and these are
    // pointed at it when the packet's first piece closes. Each is the last
    // entry of its list then: the node's (m_working[m_addressNode]), its
    // direction's, and the detail list's acknowledge head, its address entry
    // and the acknowledgement total (a bit each in the mask).
    enum : quint32 {
        AddressRowNode = 1,
        AddressRowDir = 2,
        AddressRowHead = 4,
        AddressRowHeadAddress = 8,
        AddressRowAll = 16,
    };
    struct AddressRow {
        int top;
        int sub;   // -1: the item's own list
    };
    quint32 m_addressRowMask = 0;
    int m_addressNode = -1;
    int m_addressDir = -1;
    int m_addressHead = -1;
    qint32 m_addressRowsAt = 0;   // the row they name
    // nodeItems: the items of each node, valid while their generation is the
    // current one (a new generation each time the mutex is taken)
    static constexpr int DetailItems = 13;
    struct NodeItems {
        quint32 generation = 0;
        PTC_STAT *node = nullptr;
        PTC_STAT *dir[2] = {nullptr, nullptr};   // [read]: Write, Read
        PTC_STAT *detail[DetailItems] = {};      // the detail list's items
        bool hasDetail = false;
    };
    std::vector<NodeItems> m_items;   // by node index / 3
    quint32 m_generation = 1;
    qint32 m_curNode = -1;   // the node and generation of m_cur
    quint32 m_curGeneration = 0;
    NodeItems m_cur;         // nodeItems' answer for m_node
    // The node of each address key (checked against the tree before use).
    qint32 m_nodeOfKey[1024];
};

} // namespace pa::modules::i2c
