#pragma once
// The address statistics the SMBus, PMBus and HID over I2C modules keep: one
// node per address (7-bit, or 10-bit for HID, in the order first seen) with
// its "Read" and "Write" entries and a detail list of acknowledge counts
// ("Acknowledgement", "ACK" and "NACK" with their "Address" and "Data") and a
// length histogram ("Length", "<= 16" .. "> 1024"). Every entry carries the
// rows it counts (at most 9,999,999 each).
//
// The decoder's counting steps are notes, each with the row it counts: a
// segment of SMBus or PMBus (an address byte and the data bytes after it) in
// one note, the steps of a HID transaction in a few. The notes are counted
// into the working tree, in order and as the steps would have counted, when
// the tree is read (Settle, Snapshot) and when their room is full; a reset
// of the tree drops them with what they would have counted. A step notes
// under one hold of the mutex (none while a block's batch holds it). The
// pending row (0 is counted as 1) is the row a segment counts.

#include "pa/framework/ProtocolBases.h"

#include <memory>
#include <vector>

namespace pa::modules::common {

class cI2CFamilyStat : public cProtocolStat {
public:
    // The detail list's places.
    enum Detail {
        Acknowledgement = 0, Ack = 1, AckAddress = 2, AckData = 3, Nack = 4, NackAddress = 5, NackData = 6,
        Length = 7, Le16 = 8, Le64 = 9, Le256 = 10, Le1024 = 11, Over1024 = 12, DetailCount = 13
    };

    cI2CFamilyStat(PAModuleCtx *ctx, const char *rootName);
    ~cI2CFamilyStat() override;
    void ResetTree() override;

    // One segment: its address byte `first` with acknowledge bit `ack`, then
    // n data bytes with their acknowledge bits (0 or 1). With `close` the
    // segment's length is counted (a segment that was dropped is not).
    void CountSegment(quint8 first, int ack, const quint8 *dataAcks, int n, bool close);
    void SetPendingRow(qint32 row);
    // The same two with this thread holding the mutex for a block (BeginBatch).
    void CountSegmentHeld(quint8 first, int ack, const quint8 *dataAcks, int n, bool close)
    {
        if (m_value == 0)
            m_value = 1;
        int nacks = 0;
        for (int i = 0; i < n; ++i)
            nacks += dataAcks[i] & 1;
        note(m_value, NoteSegmentOp, first | (ack & 1) << 8 | (close ? 1 << 9 : 0), qMax(n, 0) | nacks << 16);
    }
    void SetPendingRowHeld(qint32 row) { m_value = row; }
    qint32 PendingRow();
    // A copy of the working tree as it is now (the notes counted).
    PTC_STAT_LIST Snapshot();

protected:
    static constexpr int MaxRowsPerItem = 9999999;

    void Settle() override;

    // The steps of a transaction as notes, the mutex held (a StatLock of the
    // caller's), each counting with `row`. A note may carry the bytes after
    // its step (`bytes`) and the segment's end (`close`: its length, the
    // bytes since its address, counted).
    struct Bytes {
        int data = 0;        // data bytes of the current node,
        int nacks = 0;       // so many of them not acknowledged,
        int uncounted = 0;   // and bytes that count in the length only
    };
    // An address byte (or a 10-bit address shifted left by one, `tenBit`):
    // its node becomes the current one (added when new, named with 7 bits
    // or 10) and counts the byte; the segment's bytes start anew.
    void noteAddress(qint32 row, qint32 value, int ack, bool tenBit, Bytes bytes, bool close);
    // A read header after a 10-bit address's repeated START: counts on the
    // node of `shifted` (its write part's) when there is one, else no node
    // is current.
    void noteAddress10Read(qint32 row, qint32 shifted, quint8 header, int ack, Bytes bytes, bool close);
    // Bytes (and the end) alone.
    void noteBytes(qint32 row, Bytes bytes, bool close);

private:
    enum NoteOp : quint32 { NoteSegmentOp, NoteAddressOp, NoteAddress10Op, NoteBytesOp };
    // The bytes and the end in a note's second word: close in bit 23, the
    // data bytes in 1..11 and those not acknowledged in 12..22 (bit 0 is
    // an address's acknowledge); the bytes counted in the length only in
    // bits 12..22 of its first word.
    static qint32 bytesWord(Bytes b, bool close) { return b.data << 1 | b.nacks << 12 | (close ? 1 << 23 : 0); }
    struct Note {
        qint32 row;
        quint32 op;   // the step, and above it the tree's generation it was noted in
        qint32 a;
        qint32 b;
    };
    static constexpr int NoteRoom = 16384;
    void countBytes(const Note &n);
    void note(qint32 row, quint32 op, qint32 a, qint32 b)
    {
        if (m_noteCount == NoteRoom)
            countNotes();
        m_notes[m_noteCount++] = Note{row, op | (m_treeGeneration << 8), a, b};
    }
    // Counts the notes into the working tree (the mutex held).
    void countNotes();

    // The items of the current node, looked up once a counting pass (the
    // tree does not change under the mutex but by the pass itself, and its
    // items stay where they are while it grows); null without a current node.
    struct NodeItems {
        quint32 pass = 0;
        PTC_STAT *node = nullptr;
        PTC_STAT *dir[2] = {nullptr, nullptr};   // [read]: Write, Read
        PTC_STAT *detail[DetailCount] = {};
    };
    NodeItems *items();
    // The node of `key` becomes the current one, added when new (named with
    // 7 bits, or 10 with `tenBit`); with `add` false, no node is current
    // when there is none.
    void selectNode(qint32 key, bool tenBit, bool add);
    int findNode(qint32 key);
    void countAddress(qint32 row, int rw, int ack);
    void countData(int n, int nacks);
    void closeSegment(qint32 row, int n);
    static void addRow(PTC_STAT &item, qint32 row)
    {
        if (item.rows.size() < MaxRowsPerItem)
            item.rows.append(row);
    }

    const char *m_rootName;
    qint32 m_node = -1;
    quint8 m_rw = 0;
    qint32 m_addressCount = 0;
    qint32 m_segmentBytes = 0;   // the bytes since the segment's address (the length a close counts)
    std::unique_ptr<Note[]> m_notes;
    int m_noteCount = 0;
    quint32 m_pass = 0;
    std::vector<NodeItems> m_items;   // by node index / 3
    qint16 m_nodeOfKey[1024];         // the node of each key (checked before use)
};

} // namespace pa::modules::common
