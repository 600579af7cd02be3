#pragma once
// The address statistics the SMBus, PMBus and HID over I2C modules keep: one
// node per address (7-bit, or 10-bit for HID, in the order first seen) with
// its "Read" and "Write" entries and a detail list of acknowledge counts
// ("Acknowledgement", "ACK" and "NACK" with their "Address" and "Data") and a
// length histogram ("Length", "<= 16" .. "> 1024"). Every entry carries the
// rows it counts (at most 9,999,999 each).
//
// SMBus and PMBus count a segment (an address byte and the data bytes after
// it) in one step, under one hold of the mutex (none while a block's batch
// holds it); the segment's row is the pending row (0 is counted as 1). A
// module with steps of its own (HID over I2C) builds them from the protected
// steps below, each under a StatLock of its own.

#include "pa/framework/ProtocolBases.h"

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
    qint32 PendingRow();
    // A copy of the working tree as it is now.
    PTC_STAT_LIST Snapshot();

protected:
    static constexpr int MaxRowsPerItem = 9999999;

    // The node of `key` becomes the current one, added when new (named with
    // 7 bits, or 10 with `tenBit`).
    void selectNode(qint32 key, bool tenBit);
    // The node of `key` becomes the current one when there is one; false (and
    // no current node) otherwise.
    bool selectExistingNode(qint32 key);
    // The current node's address byte: its count, its direction's and the
    // acknowledge entries, each with the pending row.
    void countAddress(int rw, int ack);
    // n data bytes of the current node, `nacks` of them not acknowledged.
    void countData(int n, int nacks);
    // The end of a segment of n counted bytes: the data entries' rows and
    // the length histogram.
    void closeSegment(int n);

private:
    bool hasDetailList() const;
    int findNode(qint32 key) const;
    void addRow(PTC_STAT &item)
    {
        if (item.rows.size() < MaxRowsPerItem)
            item.rows.append(m_value);
    }

    const char *m_rootName;
    qint32 m_node = -1;
    quint8 m_rw = 0;
    qint32 m_addressCount = 0;
};

} // namespace pa::modules::common
