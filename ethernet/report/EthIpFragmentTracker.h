#pragma once
// IP fragment reassembly of the analysis: IPv4 and IPv6 fragments collected
// per datagram (family, addresses, protocol, identification); a complete
// datagram is handed back rebuilt, so that the transport and application
// trackers see it whole. Every datagram ends as one EthIpFragmentRow, and a
// set that stayed incomplete or whose fragments overlap raises an
// "IP Fragment" warning.
//
// Bounds: a fragment reaching beyond 262,144 bytes of payload is not stored
// (its set counts as overlapping), nor one that would make the set hold more
// than 262,144 bytes (only overlapping pieces can); equal offsets are stored
// once (the longer of two that agree). Overlapping fragments are a conflict
// ("fragments overlap with different data") only where their bytes differ. Completeness is followed incrementally (the
// covered prefix and the furthest end), so a datagram of many fragments costs
// one coverage walk when it completes, not one per fragment.
//
// collectSegments and gapListText judge any offset-to-bytes map (the SOME/IP-TP
// reassembly uses them too).
//
// Threads: one tracker per analysis run, on its worker; no locks.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthernetPackets.h"

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <map>

// The fragment header of one packet.
struct IpFragmentInfo {
    bool ipv6 = false;
    QString source;
    QString destination;
    quint8 protocol = 0;          // IPv4 protocol, or the next header of the IPv6 fragment header
    quint32 identification = 0;   // 16 bits for IPv4, 32 for IPv6
    quint32 offsetBytes = 0;
    bool moreFragments = false;
    QByteArray header;            // IPv4: IHL x 4 bytes; IPv6: the 40-byte fixed header
    QByteArray payload;           // behind the header (IPv6: behind the fragment header)
};

// Fills `info` from the frame (one VLAN tag skipped); false when the frame is
// no IP fragment (a short or inconsistent header is no fragment either).
bool parseIpFragment(const EthernetReportPacket &packet, IpFragmentInfo &info);

// Pieces by offset, as the fragment and segment reassemblies keep them.
using EthPieceMap = std::map<quint32, QByteArray>;

// What taking a piece into a map did.
struct EthPieceTake {
    bool conflict = false;    // a stored piece holds other bytes where both overlap
    bool duplicate = false;   // a stored piece at the offset holds the same bytes
    bool stored = false;      // the piece is in the map now
};

// Takes a piece into the map, comparing the bytes it shares with stored
// pieces: a new offset is always stored; at a stored offset the piece is a
// duplicate when equal, replaces the stored one when it agrees and is
// longer, and is dropped otherwise. `longest` (the longest piece stored
// so far, which bounds the search) and `storedBytes` follow the map.
EthPieceTake takePiece(EthPieceMap &pieces, quint32 &longest, qint64 &storedBytes, quint32 offset,
                       const QByteArray &bytes);

struct EthCoverage {
    QByteArray contiguous;        // the bytes from offset 0 up to the first gap
    qint64 received = 0;          // distinct bytes covered
    QString gapText;              // gapListText of the gaps
    bool complete = false;
};

// The coverage walk: gaps between the pieces (and, with the total known, up
// to the total), the contiguous bytes from 0 and the distinct bytes received.
EthCoverage collectSegments(const EthPieceMap &pieces, bool totalKnown, quint32 total);
// "a-b, c-d, e-f" for the first three gaps (inclusive, decimal), then
// ", ... (N gaps)" when there are more; empty without gaps.
QString gapListText(const QVector<QPair<qint64, qint64>> &gaps);

struct IpFragmentSet {
    EthIpFragmentRow row;
    EthPieceMap pieces;
    QByteArray firstHeader;       // the IP header of the offset-0 fragment
    bool ipv6 = false;
    quint8 firstProtocol = 0;
    bool firstSeen = false;
    bool lastSeen = false;
    quint32 totalLength = 0;
    bool overlap = false;
    // Kept while pieces arrive: the end of the covered run from offset 0 and
    // the furthest end of any piece. Complete needs both equal and at least
    // the total.
    quint32 prefixEnd = 0;
    quint32 maxEnd = 0;
    // Payload bytes stored; more than a datagram can hold means overlapping
    // pieces, which are not stored.
    qint64 storedBytes = 0;
    quint32 longestPiece = 0;
};

// The status of a set into `row` (status, byte counts, issue) and its
// contiguous payload into `payload`; true when the datagram is complete.
bool ipFragmentStatus(EthIpFragmentRow &row, const IpFragmentSet &set, QByteArray &payload);
// The datagram rebuilt from the offset-0 header and the payload (lengths set,
// flags, offset and checksum cleared for IPv4).
QByteArray rebuildIpDatagram(const IpFragmentSet &set, const QByteArray &payload);

class IpFragmentTracker
{
public:
    enum Answer { NoFragment = 0, Kept = 1, Complete = 2 };

    explicit IpFragmentTracker(EthAnalysisResult *result) : m_result(result) {}

    // `out` is first a copy of `packet`; on Complete it holds the rebuilt
    // datagram (EtherType 0x0800 or 0x86DD, the report row of the set's first
    // fragment, the MAC texts and time of this packet, no VLAN tag).
    Answer reassemble(const EthernetReportPacket &packet, EthernetReportPacket &out, IpFragmentInfo &info);
    // After the last packet: every open set published in key order.
    void finish();
    // Appends the row; an issue row also raises its expert item.
    void publishRow(const EthIpFragmentRow &row);

    // Open sets (for the bounds checks of the tests and the harness).
    int openSets() const { return m_sets.size(); }
    qint64 storedBytes() const;
    qint64 largestSetBytes() const;

private:
    EthAnalysisResult *m_result;
    QMap<QString, IpFragmentSet> m_sets;
};

constexpr quint32 kIpDatagramLimit = 262144;
