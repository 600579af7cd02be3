/*
 * Follows each direction of a TCP connection as its own stream and turns it into a result row with
 * counters and a status. TcpStreamTracker::addSegment() finds or creates the state, then passes
 * the payload to SomeIpStreamBuffer, which orders it and cuts out messages, or has
 * accountSegment() work on offsets alone. Both paths measure a segment against nextSequence and
 * advance it. closeStream() writes the row, either when a new connection takes over the endpoints
 * or from finish(), which has to follow the last packet.
 */
#include "ethernet/report/EthTcpStreamTracker.h"

#include "ethernet/dissect/EthBytes.h"
#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/EthTrafficTracker.h"

#include <QStringList>

#include <algorithm>

namespace {

// One less than the 16-byte header: a header starting in the last 15 bytes cannot be tested yet,
// so they are kept for the next segment.
constexpr int kResyncKeep = 15;
constexpr int kResyncLimit = 4096;

// The signed result stays right when sequence numbers wrap: 0x00000010 against 0xFFFFFFF0 gives 32
// ahead, not a huge step back. This holds for distances below 2 GiB.
qint32 distance(quint32 sequence, quint32 next)
{
    return qint32(sequence - next);
}

bool validType(quint8 t)
{
    switch (t) {
    case 0x00: case 0x01: case 0x02: case 0x20: case 0x21: case 0x22: case 0x40: case 0x41: case 0x42:
    case 0x80: case 0x81: case 0xA0: case 0xA1: case 0xC0: case 0xC1:
        return true;
    default:
        return false;
    }
}

// Appends bytes to the buffer, first dropping what was already cut off.
void appendToBuffer(TcpStreamState &s, const char *bytes, int n)
{
    if (s.bufferHead > 0) {
        s.buffer.remove(0, s.bufferHead);
        s.bufferHead = 0;
    }
    s.buffer.append(bytes, n);
}

// The held segment nearest to the next expected byte (smallest signed
// distance, so that a wrap of the sequence numbers keeps the stream order).
std::map<quint32, QByteArray>::iterator nearestHeld(TcpStreamState &s)
{
    // The map sorts by plain number, so its first entry can be the wrong one: with 0xFFFFFE00
    // expected, 0x00000010 stands first but is 528 ahead, while 0xFFFFFF00 is only 256 ahead.
    auto best = s.held.end();
    qint32 bestDistance = 0;
    for (auto it = s.held.begin(); it != s.held.end(); ++it) {
        const qint32 d = distance(it->first, s.nextSequence);
        if (best == s.held.end() || d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    return best;
}

// Opens the gap [begin, end) after the last one; past the limit the oldest
// is given up as missing.
void openGap(TcpStreamState &s, qint64 begin, qint64 end)
{
    // Bytes that arrive later for a gap given up find nothing to fill, and accountSegment() counts
    // their segment as a retransmission.
    if (int(s.gaps.size()) >= kTcpGapLimit) {
        s.row.missingBytes += s.gaps.front().second - s.gaps.front().first;
        s.gaps.erase(s.gaps.begin());
    }
    s.gaps.emplace_back(begin, end);
}

// Takes [begin, end) out of the open gaps; the number of bytes it filled.
qint64 fillGaps(TcpStreamState &s, qint64 begin, qint64 end)
{
    qint64 filled = 0;
    std::vector<std::pair<qint64, qint64>> kept;
    kept.reserve(s.gaps.size() + 1);
    for (const auto &g : s.gaps) {
        // The part of the gap that the range covers; what is left on either side stays open.
        // Filling [120, 150) in the gap [100, 200) keeps [100, 120) and [150, 200) and adds 30.
        const qint64 from = qMax(g.first, begin), to = qMin(g.second, end);
        if (from >= to) {
            kept.push_back(g);
            continue;
        }
        filled += to - from;
        if (g.first < from)
            kept.emplace_back(g.first, from);
        if (to < g.second)
            kept.emplace_back(to, g.second);
    }
    s.gaps.swap(kept);
    // A fill in the middle of a gap splits it in two, which can take the list one over the limit.
    if (int(s.gaps.size()) > kTcpGapLimit) {
        s.row.missingBytes += s.gaps.front().second - s.gaps.front().first;
        s.gaps.erase(s.gaps.begin());
    }
    return filled;
}

} // namespace

bool SomeIpStreamBuffer::plausibleHeader(const uchar *p, int available)
{
    if (available < 16)
        return false;
    if (p[12] != 1 || !validType(p[14]) || p[15] > 0x5E)
        return false;
    // The length field counts from byte 8 on, so the rest of the header alone makes it 8;
    // extractMessages() adds the 8 bytes before.
    const quint32 length = ethRead32(p + 4);
    return length >= 8 && length <= kSomeIpMessageLimit;
}

void SomeIpStreamBuffer::extractMessages(TcpStreamState &s, QList<QByteArray> &messages)
{
    const uchar *base = reinterpret_cast<const uchar *>(s.buffer.constData());
    while (s.resync) {
        const int size = s.buffer.size() - s.bufferHead;
        int found = -1;
        for (int i = 0; i + 16 <= size; ++i) {
            if (plausibleHeader(base + s.bufferHead + i, size - i)) {
                found = i;
                break;
            }
        }
        if (found >= 0) {
            s.bufferHead += found;
            s.resync = false;
        } else {
            if (size > kResyncLimit) {
                // This replaces the data that base points to, so the function has to return
                // without using base again.
                s.buffer = s.buffer.right(kResyncKeep);
                s.bufferHead = 0;
            }
            return;
        }
    }
    for (;;) {
        const int size = s.buffer.size() - s.bufferHead;
        if (size < 16)
            break;
        const uchar *p = base + s.bufferHead;
        // The next header must follow directly after a message. If it does not, everything
        // buffered is dropped and the search begins with the bytes of a later segment.
        if (!plausibleHeader(p, size)) {
            s.row.lostSync += 1;
            s.buffer.clear();
            s.bufferHead = 0;
            s.resync = true;
            return;
        }
        // A length field of 20 means 28 bytes in all. Until they have arrived the message stays in
        // the buffer for a later segment to complete.
        const qint64 whole = qint64(ethRead32(p + 4)) + 8;
        if (size < whole)
            break;
        messages.append(s.buffer.mid(s.bufferHead, int(whole)));
        s.row.someIpMessages += 1;
        s.bufferHead += int(whole);
    }
    if (s.bufferHead == s.buffer.size()) {
        s.buffer.clear();
        s.bufferHead = 0;
    }
}

void SomeIpStreamBuffer::addSegment(TcpStreamState &s, quint32 sequence, const QByteArray &payload,
                                    QList<QByteArray> &messages)
{
    if (payload.isEmpty())
        return;
    s.row.segments += 1;
    const int n = payload.size();
    const qint32 d = distance(sequence, s.nextSequence);
    // Only the new part of an early segment is used: with 1000 expected, 150 bytes from 900 lose
    // their first 100, the other 50 are appended and 1050 is expected next.
    if (d < 0) {
        s.row.retransmissions += 1;
        if (qint64(-qint64(d)) >= n)
            return;
        const int cut = -d;
        appendToBuffer(s, payload.constData() + cut, n - cut);
        s.nextSequence += quint32(n - cut);
        s.row.bytes += n - cut;
    } else if (d > 0) {
        s.row.outOfOrder += 1;
        if (s.held.count(sequence)) {
            s.row.retransmissions += 1;
            return;
        }
        s.held.emplace(sequence, payload);
        s.heldBytes += n;
        if (int(s.held.size()) <= kTcpHeldSegmentLimit && s.heldBytes <= kTcpHeldByteLimit)
            return;
        // The gap is given up: the stream goes on at the nearest held segment.
        const auto nearest = nearestHeld(s);
        s.row.missingBytes += distance(nearest->first, s.nextSequence);
        s.nextSequence = nearest->first;
        // A message begun in the buffer has lost its continuation, and the held segment may start
        // in the middle of another one, so a header has to be searched for.
        s.buffer.clear();
        s.bufferHead = 0;
        s.resync = true;
    } else {
        appendToBuffer(s, payload.constData(), n);
        s.nextSequence += quint32(n);
        s.row.bytes += n;
    }
    // Drain the held segments that the stream has reached.
    while (!s.held.empty()) {
        const auto it = nearestHeld(s);
        const qint32 ahead = distance(it->first, s.nextSequence);
        if (ahead > 0)
            break;
        const int size = it->second.size();
        // A held segment can overlap what has arrived since. Only its bytes from nextSequence on
        // are appended, and one that is wholly covered is just removed.
        if (qint64(-qint64(ahead)) < size) {
            const int cut = -ahead;
            appendToBuffer(s, it->second.constData() + cut, size - cut);
            s.nextSequence += quint32(size - cut);
            s.row.bytes += size - cut;
        }
        s.heldBytes -= size;
        s.held.erase(it);
    }
    extractMessages(s, messages);
}

bool TcpStreamTracker::isSomeIpStream(const QString &sourceEndpoint, const QString &destinationEndpoint) const
{
    const auto it = m_streams.constFind(sourceEndpoint + QStringLiteral(" -> ") + destinationEndpoint);
    return it != m_streams.constEnd() && it->someIpMode;
}

bool TcpStreamTracker::addSegment(const EthPacketContext &c, QList<QByteArray> &messages)
{
    const EthPacketDissector &d = *c.dissector;
    const EthernetReportPacket &packet = *c.packet;
    const QString flow = c.sourceEndpoint + QStringLiteral(" -> ") + c.destinationEndpoint;
    const bool syn = (d.tcp.flags & 0x02) != 0;
    const bool fin = (d.tcp.flags & 0x01) != 0;
    const bool rst = (d.tcp.flags & 0x04) != 0;
    const int offset = d.transportPayloadOffset;
    const int length = d.transportPayloadLength;
    // Payload is used only when it lies wholly inside the packet's bytes; the sum is made in 64
    // bits so that it cannot overflow.
    const bool usable = offset >= 0 && length > 0 && qint64(offset) + length <= packet.payload.size();
    const quint32 sequence = d.tcp.sequence;

    auto it = m_streams.find(flow);
    if (it != m_streams.end() && syn && it->ended) {
        // A new connection on the endpoints of one that ended: its own row.
        closeStream(*it);
        m_streams.erase(it);
        it = m_streams.end();
    }
    const QString label = protocolNameByPortOrType(d);
    if (it == m_streams.end()) {
        TcpStreamState s;
        s.row.flow = flow;
        s.row.protocol = label;
        s.row.firstRow = quint32(qMax(0, packet.row));
        s.row.firstTime = quint64(packet.time);
        // A SYN takes up one sequence number: after a SYN with 5000 the first data byte is 5001.
        // For a stream first seen without its SYN, this segment's own number is the start.
        s.nextSequence = sequence + (syn ? 1 : 0);
        s.someIpMode = d.hasSomeIp;
        it = m_streams.insert(flow, s);
    }
    TcpStreamState &s = *it;
    s.row.lastRow = quint32(qMax(0, packet.row));
    s.row.lastTime = quint64(packet.time);
    s.row.syn += syn ? 1 : 0;
    s.row.fin += fin ? 1 : 0;
    s.row.rst += rst ? 1 : 0;
    if (fin || rst)
        s.ended = true;
    if (rst) {
        // A reset ends the connection for both directions.
        const auto reverse = m_streams.find(c.destinationEndpoint + QStringLiteral(" -> ") + c.sourceEndpoint);
        if (reverse != m_streams.end())
            reverse->ended = true;
    }
    if (s.row.protocol.isEmpty())
        s.row.protocol = label;

    if (s.someIpMode) {
        if (usable)
            SomeIpStreamBuffer::addSegment(s, sequence, packet.payload.mid(offset, length), messages);
        return true;
    }
    if (usable)
        accountSegment(s, sequence, length);
    // A FIN takes up a sequence number too. position moves along with nextSequence because
    // accountSegment() derives every offset from the pair.
    if (fin) {
        s.nextSequence += 1;
        s.position += 1;
    }
    return false;
}

// Keeps no bytes, only offsets. With position 100 at sequence 5100, 50 bytes from 5150 open the
// gap [100, 150) and move position to 200; 50 bytes from 5100 then get offset 100, fill the gap
// and are no retransmission.
void TcpStreamTracker::accountSegment(TcpStreamState &s, quint32 sequence, int length)
{
    s.row.segments += 1;
    const qint64 begin = s.position + distance(sequence, s.nextSequence);
    const qint64 end = begin + length;
    bool repeated = false;
    if (begin < s.position) {
        // Bytes before the next expected one: new where they fill a gap.
        const qint64 before = qMin(end, s.position);
        const qint64 filled = fillGaps(s, begin, before);
        s.row.bytes += filled;
        // A single byte that filled no gap marks the segment as repeated, and it is counted once
        // however many there are.
        repeated = filled < before - begin;
    }
    if (end > s.position) {
        const qint64 from = qMax(begin, s.position);
        if (from > s.position) {
            s.row.outOfOrder += 1;
            openGap(s, s.position, from);
        }
        s.row.bytes += end - from;
        s.position = end;
        s.nextSequence = sequence + quint32(length);
    }
    if (repeated)
        s.row.retransmissions += 1;
}

// Issues set the flag and raise a Warning, while the other notes only show in the status: two
// retransmitted segments alone give a status text, issue 0 and no expert item. A reset sets the
// flag too, but its item is an Info. Callers must drop the state afterwards, since a second call
// would append the row again.
void TcpStreamTracker::closeStream(TcpStreamState &s)
{
    EthStreamRow &row = s.row;
    // Only accounting mode has open gaps; in SOME/IP mode missingBytes was already raised when a
    // gap was given up.
    for (const auto &g : s.gaps)
        row.missingBytes += g.second - g.first;
    s.gaps.clear();
    row.bufferedAtEnd = s.buffer.size() - s.bufferHead;
    qint64 held = 0;
    for (const auto &h : s.held)
        held += h.second.size();
    QStringList issues;
    if (row.missingBytes > 0)
        issues << QStringLiteral("%1 byte(s) %2")
                      .arg(row.missingBytes)
                      .arg(s.someIpMode ? QStringLiteral("lost in a gap that never filled")
                                        : QStringLiteral("not seen in order (gaps)"));
    if (held > 0)
        issues << QStringLiteral("%1 byte(s) held back behind a missing segment at the end").arg(held);
    if (row.lostSync > 0)
        issues << QStringLiteral("lost sync %1 time(s) (no SOME/IP header where one was expected)").arg(row.lostSync);
    if (row.bufferedAtEnd > 0)
        issues << QStringLiteral("last message incomplete (%1 byte(s) buffered)").arg(row.bufferedAtEnd);
    QStringList notes = issues;
    if (row.rst > 0)
        notes << QStringLiteral("reset (RST) %1 time(s)").arg(row.rst);
    if (row.retransmissions > 0)
        notes << QStringLiteral("%1 retransmitted segment(s)").arg(row.retransmissions);
    if (row.outOfOrder > 0)
        notes << QStringLiteral("%1 out-of-order segment(s)").arg(row.outOfOrder);
    row.issue = (!issues.isEmpty() || row.rst > 0) ? 1 : 0;
    row.status = notes.isEmpty() ? QStringLiteral("OK") : notes.join(QStringLiteral("; "));
    if (!issues.isEmpty()) {
        const QString text = issues.join(QStringLiteral("; "));
        addExpertItem(m_result->expertItems, QStringLiteral("TCP"), QStringLiteral("Warning"), row.flow,
                      row.protocol.isEmpty() ? text : row.protocol + QStringLiteral(": ") + text, int(row.firstRow),
                      row.firstTime);
    }
    if (row.rst > 0)
        addExpertItem(m_result->expertItems, QStringLiteral("TCP"), QStringLiteral("Info"), row.flow,
                      QStringLiteral("Connection reset (RST) %1 time(s)").arg(row.rst), int(row.lastRow),
                      row.lastTime);
    m_result->tcpStreams.append(row);
}

void TcpStreamTracker::finish()
{
    // A hash has no fixed order, so sorting the flows keeps the report the same for the same
    // capture. Rows of streams closed earlier by a new SYN already stand before these.
    QStringList flows = m_streams.keys();
    std::sort(flows.begin(), flows.end());
    for (const QString &flow : flows)
        closeStream(m_streams[flow]);
    m_streams.clear();
}

qint64 TcpStreamTracker::heldBytes() const
{
    // The buffer size includes bytes before bufferHead: already cut into messages, they stay in
    // memory until the buffer is next compacted or cleared.
    qint64 total = 0;
    for (const TcpStreamState &s : m_streams)
        total += s.buffer.size() + s.heldBytes;
    return total;
}

qint64 TcpStreamTracker::largestStreamBytes() const
{
    qint64 largest = 0;
    for (const TcpStreamState &s : m_streams)
        largest = qMax(largest, qint64(s.buffer.size()) + s.heldBytes);
    return largest;
}
