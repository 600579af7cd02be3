#pragma once
// The address statistics the SMBus and PMBus modules keep: one node per 7-bit
// address (in the order first seen) with its "Read" and "Write" entries and a
// detail list of acknowledge counts ("Acknowledgement", "ACK" and "NACK" with
// their "Address" and "Data") and a length histogram ("Length", "<= 16" ..
// "> 1024"). Every entry carries the rows it counts.
//
// The decoder counts a segment (an address byte and the data bytes after it)
// in one step, under one hold of the mutex (none while a block's batch holds
// it); the segment's row is the pending row (0 is counted as 1).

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

private:
    bool hasDetailList() const;
    int findNode(qint32 key) const;
    void addRow(PTC_STAT &item) { item.rows.append(m_value); }

    const char *m_rootName;
    qint32 m_node = -1;
    qint32 m_addressCount = 0;
};

} // namespace pa::modules::common
