#include "ethernet/report/EthIpFragmentTracker.h"

#include "ethernet/dissect/EthTexts.h"

#include <QStringList>

#include <cstring>

namespace {

void put16(QByteArray &b, int o, quint32 v)
{
    b[o] = char((v >> 8) & 0xFF);
    b[o + 1] = char(v & 0xFF);
}

} // namespace

bool parseIpFragment(const EthernetReportPacket &packet, IpFragmentInfo &info)
{
    const QByteArray &bytes = packet.payload;
    const uchar *p = reinterpret_cast<const uchar *>(bytes.constData());
    int n = bytes.size();
    const EthInnerType inner = ethSkipVlanTag(packet.etherType, p, n);
    const quint16 type = inner.type;
    p += inner.offset;
    n -= inner.offset;
    if (type == 0x0800) {
        if (n < 20)
            return false;
        const int hl = (p[0] & 0x0F) * 4;
        if (hl < 20 || hl > n)
            return false;
        const quint16 ff = ethRead16(p + 6);
        const bool more = (ff & 0x2000) != 0;
        const quint32 offset = quint32(ff & 0x1FFF) * 8;
        if (!more && offset == 0)
            return false;
        const int total = ethRead16(p + 2);
        const int end = (total > hl && total < n) ? total : n;
        info.ipv6 = false;
        info.source = ipv4AddressText(p + 12);
        info.destination = ipv4AddressText(p + 16);
        info.protocol = p[9];
        info.identification = ethRead16(p + 4);
        info.offsetBytes = offset;
        info.moreFragments = more;
        info.header = QByteArray(reinterpret_cast<const char *>(p), hl);
        info.payload = QByteArray(reinterpret_cast<const char *>(p) + hl, end - hl);
        return true;
    }
    if (type == 0x86DD) {
        if (n < 48 || p[6] != 44)
            return false;
        const quint16 word = ethRead16(p + 42);
        const int payloadLength = ethRead16(p + 4);
        const int end = (payloadLength > 8 && 40 + payloadLength < n) ? 40 + payloadLength : n;
        info.ipv6 = true;
        info.source = ipv6AddressText(p + 8);
        info.destination = ipv6AddressText(p + 24);
        info.protocol = p[40];
        info.identification = ethRead32(p + 44);
        info.offsetBytes = word & 0xFFF8;
        info.moreFragments = (word & 1) != 0;
        info.header = QByteArray(reinterpret_cast<const char *>(p), 40);
        info.payload = QByteArray(reinterpret_cast<const char *>(p) + 48, end - 48);
        return true;
    }
    return false;
}

QString gapListText(const QVector<QPair<qint64, qint64>> &gaps)
{
    if (gaps.isEmpty())
        return QString();
    QStringList parts;
    for (int i = 0; i < gaps.size() && i < 3; ++i)
        parts << QStringLiteral("%1-%2").arg(gaps.at(i).first).arg(gaps.at(i).second);
    QString text = parts.join(QStringLiteral(", "));
    if (gaps.size() > 3)
        text += QStringLiteral(", ... (%1 gaps)").arg(gaps.size());
    return text;
}

EthCoverage collectSegments(const EthPieceMap &pieces, bool totalKnown, quint32 total)
{
    EthCoverage c;
    QVector<QPair<qint64, qint64>> gaps;
    qint64 covered = 0;
    bool contiguous = true;
    for (const auto &piece : pieces) {
        const qint64 o = piece.first;
        const qint64 n = piece.second.size();
        if (o > covered) {
            gaps.append(qMakePair(covered, o - 1));
            contiguous = false;
        } else if (contiguous && o + n > covered) {
            c.contiguous.append(piece.second.constData() + (covered - o), int(o + n - covered));
        }
        if (o + n > covered) {
            c.received += o + n - qMax(covered, o);
            covered = o + n;
        }
    }
    if (totalKnown && covered < qint64(total))
        gaps.append(qMakePair(covered, qint64(total) - 1));
    c.complete = totalKnown && gaps.isEmpty() && covered >= qint64(total);
    c.gapText = gapListText(gaps);
    return c;
}

bool ipFragmentStatus(EthIpFragmentRow &row, const IpFragmentSet &set, QByteArray &payload)
{
    const EthCoverage c = collectSegments(set.pieces, set.lastSeen, set.totalLength);
    payload = c.contiguous;
    row.bytesReceived = c.received;
    row.totalLength = set.lastSeen ? qint64(set.totalLength) : -1;
    const bool complete = c.complete && set.firstSeen;
    if (complete) {
        row.status = QStringLiteral("Complete");
    } else {
        QStringList parts;
        if (!c.gapText.isEmpty())
            parts << QStringLiteral("missing bytes %1").arg(c.gapText);
        if (!set.lastSeen)
            parts << QStringLiteral("last fragment (MF = 0) not received");
        if (!set.firstSeen)
            parts << QStringLiteral("first fragment (offset 0) not received");
        row.status = QStringLiteral("Incomplete: ") + parts.join(QStringLiteral("; "));
    }
    if (set.overlap)
        row.status += QStringLiteral(" [fragments overlap with different data]");
    if (row.duplicates > 0)
        row.status += QStringLiteral(" [%1 duplicate fragment(s)]").arg(row.duplicates);
    row.issue = (!complete || set.overlap) ? 1 : 0;
    return complete;
}

QByteArray rebuildIpDatagram(const IpFragmentSet &set, const QByteArray &payload)
{
    QByteArray d = set.firstHeader;
    if (set.ipv6) {
        if (d.size() >= 40) {
            // A payload above 16 bits is written 0, as a jumbogram's is.
            put16(d, 4, payload.size() <= 0xFFFF ? quint32(payload.size()) : 0);
            d[6] = char(set.firstProtocol);
        }
    } else if (d.size() >= 20) {
        const int total = d.size() + payload.size();
        put16(d, 2, total <= 0xFFFF ? quint32(total) : 0);
        put16(d, 6, 0);
        put16(d, 10, 0);
    }
    d.append(payload);
    return d;
}

EthPieceTake takePiece(EthPieceMap &pieces, quint32 &longest, qint64 &storedBytes, quint32 offset,
                       const QByteArray &bytes)
{
    EthPieceTake take;
    const quint32 end = offset + quint32(bytes.size());
    // A piece that starts more than the longest one before the offset cannot reach it.
    const quint32 from = offset > longest ? offset - longest : 0;
    for (auto it = pieces.lower_bound(from); it != pieces.end() && it->first < end && !take.conflict; ++it) {
        const quint32 begin = qMax(it->first, offset);
        const quint32 stop = qMin(it->first + quint32(it->second.size()), end);
        take.conflict = begin < stop
                        && std::memcmp(it->second.constData() + (begin - it->first),
                                       bytes.constData() + (begin - offset), stop - begin) != 0;
    }
    const auto same = pieces.find(offset);
    if (same != pieces.end() && same->second == bytes) {
        take.duplicate = true;
        return take;
    }
    if (same != pieces.end()) {
        if (take.conflict || bytes.size() <= same->second.size())
            return take;
        storedBytes -= same->second.size();
        pieces.erase(same);
    }
    pieces.emplace(offset, bytes);
    storedBytes += bytes.size();
    longest = qMax(longest, quint32(bytes.size()));
    take.stored = true;
    return take;
}

IpFragmentTracker::Answer IpFragmentTracker::reassemble(const EthernetReportPacket &packet, EthernetReportPacket &out,
                                                       IpFragmentInfo &info)
{
    out = packet;
    if (!parseIpFragment(packet, info))
        return NoFragment;
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(info.ipv6 ? 6 : 4)
                            .arg(info.source, info.destination)
                            .arg(info.protocol)
                            .arg(info.identification);
    auto it = m_sets.find(key);
    if (it != m_sets.end() && info.offsetBytes == 0) {
        const auto first = it->pieces.find(0);
        if (first != it->pieces.end() && first->second != info.payload) {
            // Another datagram with the same identification: the old one ends as it stands.
            QByteArray unused;
            ipFragmentStatus(it->row, *it, unused);
            publishRow(it->row);
            m_sets.erase(it);
            it = m_sets.end();
        }
    }
    if (it == m_sets.end()) {
        IpFragmentSet set;
        set.row.family = info.ipv6 ? QStringLiteral("IPv6") : QStringLiteral("IPv4");
        set.row.flow = info.source + QStringLiteral(" -> ") + info.destination;
        set.row.protocol = info.protocol;
        set.row.ident = info.identification;
        set.row.firstRow = packet.row;
        set.row.firstTime = quint64(packet.time);
        set.row.totalLength = -1;
        set.ipv6 = info.ipv6;
        it = m_sets.insert(key, set);
    }
    IpFragmentSet &set = *it;
    set.row.fragments += 1;
    set.row.lastRow = packet.row;
    set.row.lastTime = quint64(packet.time);

    const quint32 offset = info.offsetBytes;
    const quint32 end = offset + quint32(info.payload.size());
    const auto same = set.pieces.find(offset);
    const qint64 replaced = same != set.pieces.end() ? same->second.size() : 0;
    const bool fits = end <= kIpDatagramLimit
                      && set.storedBytes - replaced + info.payload.size() <= qint64(kIpDatagramLimit);
    if (!fits) {
        set.overlap = true;
    } else {
        // Only different data is a conflict.
        const EthPieceTake take = takePiece(set.pieces, set.longestPiece, set.storedBytes, offset, info.payload);
        set.overlap = set.overlap || take.conflict;
        set.row.duplicates += take.duplicate ? 1 : 0;
        if (take.stored) {
            set.maxEnd = qMax(set.maxEnd, end);
            if (offset <= set.prefixEnd && end > set.prefixEnd) {
                const quint32 before = set.prefixEnd;
                set.prefixEnd = end;
                for (auto w = set.pieces.upper_bound(before); w != set.pieces.end() && w->first <= set.prefixEnd; ++w)
                    set.prefixEnd = qMax(set.prefixEnd, w->first + quint32(w->second.size()));
            }
        }
        if (offset == 0) {
            set.firstHeader = info.header;
            set.firstProtocol = info.protocol;
            set.firstSeen = true;
        }
        if (!info.moreFragments) {
            set.lastSeen = true;
            set.totalLength = end;
        }
    }

    if (set.firstSeen && set.lastSeen && set.prefixEnd == set.maxEnd && set.maxEnd >= set.totalLength) {
        EthIpFragmentRow row = set.row;
        QByteArray payload;
        if (ipFragmentStatus(row, set, payload)) {
            out.payload = rebuildIpDatagram(set, payload);
            out.etherType = set.ipv6 ? 0x86DD : 0x0800;
            out.row = set.row.firstRow;
            publishRow(row);
            m_result->reassembledDatagramCount += 1;
            m_sets.erase(it);
            return Complete;
        }
    }
    return Kept;
}

void IpFragmentTracker::publishRow(const EthIpFragmentRow &row)
{
    m_result->ipFragments.append(row);
    if (row.issue)
        addExpertItem(m_result->expertItems, QStringLiteral("IP Fragment"), QStringLiteral("Warning"), row.flow,
                      QStringLiteral("%1 datagram ident %2: %3").arg(row.family).arg(row.ident).arg(row.status),
                      row.firstRow, row.firstTime);
}

void IpFragmentTracker::finish()
{
    for (auto it = m_sets.begin(); it != m_sets.end(); ++it) {
        QByteArray unused;
        ipFragmentStatus(it->row, *it, unused);
        publishRow(it->row);
    }
    m_sets.clear();
}

qint64 IpFragmentTracker::storedBytes() const
{
    qint64 total = 0;
    for (const IpFragmentSet &set : m_sets)
        total += set.storedBytes;
    return total;
}

qint64 IpFragmentTracker::largestSetBytes() const
{
    qint64 largest = 0;
    for (const IpFragmentSet &set : m_sets)
        largest = qMax(largest, set.storedBytes);
    return largest;
}
