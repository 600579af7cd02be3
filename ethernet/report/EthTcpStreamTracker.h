#pragma once
// TCP stream reassembly of the analysis. Each direction of a connection is
// one stream, keyed by its flow text ("src:port -> dst:port"). A stream whose
// first captured segment carried a SOME/IP message runs in SOME/IP mode: its
// bytes are put in sequence order and cut into whole SOME/IP messages for the
// SOME/IP tracker; every other stream is only accounted (segments, bytes,
// retransmissions, gaps). At the end each stream is one EthStreamRow with a
// status text; problems raise "TCP" expert items.
//
// A SYN on a direction that already saw FIN or RST opens a new connection:
// the old one is closed into its row there and then, and the new one starts
// a row of its own (so a reused 4-tuple never mixes the counts of two
// connections).
//
// An accounted stream counts a byte as seen when it arrives, in order or
// not: a segment that fills an earlier gap adds its bytes and is no
// retransmission (a retransmission carries bytes seen before); the gaps
// still open at the end are the missing bytes. At most kTcpGapLimit gaps
// are kept open; past that the oldest is given up as missing.
//
// Bounds of SOME/IP mode: at most 32 segments or 524,288 bytes held ahead of
// a gap (then the gap is given up), messages of at most 1,048,576 bytes, and
// while no header is found the buffer is cut back to its last 15 bytes once
// it holds more than 4,096. Messages are cut from a read position, the
// buffer compacted once per segment.
//
// Threads: one tracker per analysis run, on its worker; no locks.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketContext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <utility>
#include <vector>

// One direction of a TCP connection.
struct TcpStreamState {
    EthStreamRow row;
    quint32 nextSequence = 0;
    bool someIpMode = false;
    // SOME/IP mode: bytes in order not yet cut into messages (from bufferHead on).
    QByteArray buffer;
    int bufferHead = 0;
    // Segments ahead of the next expected byte, by sequence number.
    std::map<quint32, QByteArray> held;
    qint32 heldBytes = 0;
    bool resync = false;   // no message boundary known
    bool ended = false;    // FIN or RST seen (here, or RST from the other side)
    // Accounting mode: the stream offset of nextSequence (bytes from the
    // first expected one) and the open gaps before it, [begin, end) in
    // ascending order.
    qint64 position = 0;
    std::vector<std::pair<qint64, qint64>> gaps;
};

// The SOME/IP-mode steps on a stream state.
namespace SomeIpStreamBuffer {
// Takes a segment's payload (sequence number `sequence`); appends every
// message it completes to `messages`.
void addSegment(TcpStreamState &state, quint32 sequence, const QByteArray &payload, QList<QByteArray> &messages);
// Cuts whole messages off the buffer.
void extractMessages(TcpStreamState &state, QList<QByteArray> &messages);
// True when `bytes` (at least 16 of them) start with a plausible SOME/IP header.
bool plausibleHeader(const uchar *bytes, int available);
} // namespace SomeIpStreamBuffer

class TcpStreamTracker
{
public:
    explicit TcpStreamTracker(EthAnalysisResult *result) : m_result(result) {}

    bool isSomeIpStream(const QString &sourceEndpoint, const QString &destinationEndpoint) const;
    // A dissected TCP segment: the SOME/IP messages it completes (header and
    // payload) into `messages`; true for a stream in SOME/IP mode.
    bool addSegment(const EthPacketContext &context, QList<QByteArray> &messages);
    // After the last packet: every stream's row and items, in flow order.
    void finish();

    // Bytes held for all streams (buffers and held segments), for the bounds
    // checks of the tests and the harness.
    qint64 heldBytes() const;
    qint64 largestStreamBytes() const;

private:
    void closeStream(TcpStreamState &state);
    static void accountSegment(TcpStreamState &state, quint32 sequence, int length);

    EthAnalysisResult *m_result;
    QHash<QString, TcpStreamState> m_streams;
};

constexpr int kTcpHeldSegmentLimit = 32;
constexpr int kTcpGapLimit = 64;
constexpr int kTcpHeldByteLimit = 524288;
constexpr quint32 kSomeIpMessageLimit = 1048576;
