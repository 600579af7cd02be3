#pragma once
// Statistics tree of an I2C capture: one node per bus address with read and
// write counts, acknowledge counts and a packet-length histogram, plus the
// ASCII text of the piece being collected.

#include "pa/framework/ProtocolBases.h"

#include <atomic>
#include <memory>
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

    // The decoder's counting steps as notes, each with the row it names (the
    // pending row of the step it stands for): AddAddress, AddAddress10Read,
    // CountDataBytes, ClosePieceCounts and SettleRows. The notes are counted
    // into the working tree, in order and as those steps count, before the
    // tree is read or emptied and when their room is full; a step called
    // directly counts the notes before it first.
    void NoteAddress(qint32 row, qint32 value, int ack, int width)
    {
        note(row, NoteAddressOp, value, width | (ack ? AckBit : 0));
    }
    void NoteAddress10Read(qint32 row, qint32 shifted, quint8 header, int ack)
    {
        note(row, NoteAddress10Op, shifted, header | (ack ? AckBit : 0));
    }
    void NoteDataBytes(qint32 row, const quint8 *acks, int n) { note(row, NoteDataOp, n, NackCount(acks, n)); }
    // A piece of n data bytes, nacks of them not acknowledged.
    void NoteClosePiece(qint32 row, int n, int nacks, bool cut) { note(row, cut ? NoteCutOp : NoteCloseOp, n, nacks); }
    void NoteSettle(qint32 row) { note(row, NoteSettleOp, 0, 0); }
    // The same with this thread holding the mutex for a block (BeginBatch).
    void NoteAddressHeld(qint32 row, qint32 value, int ack, int width)
    {
        noteHeld(row, NoteAddressOp, value, width | (ack ? AckBit : 0));
    }
    void NoteAddress10ReadHeld(qint32 row, qint32 shifted, quint8 header, int ack)
    {
        noteHeld(row, NoteAddress10Op, shifted, header | (ack ? AckBit : 0));
    }
    void NoteClosePieceHeld(qint32 row, int n, int nacks, bool cut)
    {
        noteHeld(row, cut ? NoteCutOp : NoteCloseOp, n, nacks);
    }
    // NoteAddressHeld then NoteClosePieceHeld (not cut) for the same row, in
    // one note: a 7-bit or 8-bit address byte and at most eight data bytes.
    void NoteShortPieceHeld(qint32 row, quint8 value, int ack, int width, int n, int nacks)
    {
        noteHeld(row, NoteShortPieceOp, value | (n << 16), width | (ack ? AckBit : 0) | (nacks << 16));
    }
    // How many of n acknowledge bits (0 or 1 a byte) say not acknowledged.
    static int NackCount(const quint8 *acks, int n)
    {
        int nacks = 0;
        for (int i = 0; i < n; ++i)
            nacks += acks[i] ? 1 : 0;
        return nacks;
    }

protected:
    void Settle() override;

private:
    enum NoteOp : quint32 {
        NoteAddressOp,
        NoteAddress10Op,
        NoteDataOp,
        NoteCloseOp,
        NoteCutOp,
        NoteSettleOp,
        NoteEndOp,
        NoteShortPieceOp,
    };
    enum : qint32 { AckBit = 0x1000 };
    struct Note {
        qint32 row;
        quint32 op;   // the step, and above it the tree's generation it was noted in
        qint32 a;     // the address value, or the data bytes
        qint32 b;     // the width or header byte with AckBit, or the bytes not acknowledged
    };
    static constexpr int NoteRoom = 16384;
    void note(qint32 row, quint32 op, qint32 a, qint32 b);
    void noteHeld(qint32 row, quint32 op, qint32 a, qint32 b)
    {
        if (m_noteCount == NoteRoom)
            countNotes();
        // A reset the page asks for empties the tree (a new generation): the
        // notes of the generation before it count nothing in the new tree.
        m_notes[m_noteCount++] = Note{row, op | (m_treeGeneration << 8), a, b};
    }
    // Counts the notes into the working tree (the mutex held).
    void countNotes();
    void addAddress(qint32 value, int ack, int width);
    void addAddress10Read(qint32 shifted, quint8 header, int ack);
    void closePieceCounts(int n, int nacks, bool cut);
    void countDataCounts(int n, int nacks);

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
    // The notes not counted yet.
    std::unique_ptr<Note[]> m_notes;
    int m_noteCount = 0;
};

} // namespace pa::modules::i2c
