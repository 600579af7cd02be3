// SOME/IP-TP reassembly of SomeIpTracker.

#include "ethernet/report/EthSomeIpTracker.h"

#include "ethernet/report/EthReportFormat.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kDuplicateSuffix = QStringLiteral(" duplicate segment(s)]");

QString tpKey(const EthPacketContext &c, const SomeIpMessage &m)
{
    const quint32 messageId = (quint32(m.serviceId) << 16) | m.methodId;
    const quint32 requestId = (quint32(m.clientId) << 16) | m.sessionId;
    return QStringLiteral("%1|%2>%3|%4|%5|%6")
        .arg(c.isTcp ? QStringLiteral("TCP") : QStringLiteral("UDP"), c.sourceEndpoint, c.destinationEndpoint)
        .arg(messageId, 8, 16, QLatin1Char('0'))
        .arg(requestId, 8, 16, QLatin1Char('0'))
        .arg(m.messageType & ~0x20);
}

} // namespace

void someIpTpStatus(EthSomeIpTpRow &row, const EthPieceMap &segments, bool last, quint32 totalLength, bool overlap,
                    bool shortSegment)
{
    const EthCoverage c = collectSegments(segments, last, totalLength);
    row.payload = c.contiguous;
    row.bytesReceived = quint64(c.received);
    row.complete = c.complete ? 1 : 0;
    row.totalLength = last ? qint64(totalLength) : -1;
    if (c.complete) {
        row.status = QStringLiteral("Complete");
    } else {
        QStringList parts;
        if (!c.gapText.isEmpty())
            parts << QStringLiteral("missing bytes %1").arg(c.gapText);
        if (!last)
            parts << QStringLiteral("last segment (More Segments = 0) not received");
        row.status = QStringLiteral("Incomplete: ") + parts.join(QStringLiteral("; "));
    }
    if (overlap)
        row.status += QStringLiteral(" [segments overlap with different data]");
    if (shortSegment)
        row.status += QStringLiteral(" [a segment is shorter than its Length says]");
    if (row.duplicateSegments > 0)
        row.status += QStringLiteral(" [%1").arg(row.duplicateSegments) + kDuplicateSuffix;
    row.issue = (!c.complete || overlap || shortSegment) ? 1 : 0;
}

void updateDuplicateNote(EthSomeIpTpRow &row)
{
    if (row.status.contains(QLatin1String(" [")) && row.status.endsWith(kDuplicateSuffix))
        row.status.truncate(row.status.lastIndexOf(QLatin1String(" [")));
    if (row.duplicateSegments > 0)
        row.status += QStringLiteral(" [%1").arg(row.duplicateSegments) + kDuplicateSuffix;
}

bool SomeIpTracker::collectTpSegment(const EthPacketContext &c, const SomeIpMessage &m)
{
    const EthernetReportPacket &p = *c.packet;
    m_result->someIpTpSegmentCount += 1;
    const QString key = tpKey(c, m);
    const quint32 offset = m.tpOffset;
    auto progress = m_tpInProgress.find(key);
    if (progress == m_tpInProgress.end()) {
        const auto done = m_tpCompleted.find(key);
        if (done != m_tpCompleted.end()) {
            const auto hash = done->hashes.constFind(offset);
            if (hash != done->hashes.constEnd() && hash.value() == qHash(m.payload, 0)) {
                EthSomeIpTpRow &row = m_result->someIpTpRows[done->row];
                row.segments += 1;
                row.duplicateSegments += 1;
                updateDuplicateNote(row);
                return false;
            }
            m_tpCompleted.erase(done);
        }
    } else if (offset == 0) {
        const auto first = progress->segments.find(0);
        if (first != progress->segments.end() && first->second != m.payload) {
            // The same IDs again with other bytes: a new message begins.
            SomeIpTpAssembly &old = *progress;
            someIpTpStatus(old.row, old.segments, old.last, old.totalLength, old.overlap, old.shortSegment);
            m_result->someIpTpRows.append(old.row);
            m_tpInProgress.erase(progress);
            progress = m_tpInProgress.end();
        }
    }
    if (progress == m_tpInProgress.end()) {
        SomeIpTpAssembly a;
        a.row.flow = c.sourceEndpoint + QStringLiteral(" -> ") + c.destinationEndpoint;
        a.row.transport = c.isTcp ? QStringLiteral("TCP") : QStringLiteral("UDP");
        a.row.serviceId = m.serviceId;
        a.row.methodId = m.methodId;
        a.row.clientId = m.clientId;
        a.row.sessionId = m.sessionId;
        a.row.messageType = m.messageType;
        a.row.returnCode = m.returnCode;
        a.row.firstRow = quint32(qMax(0, p.row));
        a.row.firstTime = quint64(p.time);
        progress = m_tpInProgress.insert(key, a);
    }
    SomeIpTpAssembly &a = *progress;
    a.row.segments += 1;
    a.row.lastRow = quint32(qMax(0, p.row));
    a.row.lastTime = quint64(p.time);
    if (m.length > 11 && quint64(m.payload.size()) < quint64(m.length) - 12)
        a.shortSegment = true;

    const qint64 size = m.payload.size();
    const auto same = a.segments.find(offset);
    const qint64 replaced = same != a.segments.end() ? same->second.size() : 0;
    if (qint64(offset) + size > qint64(kSomeIpTpMessageLimit)
        || a.storedBytes - replaced + size > qint64(kSomeIpTpMessageLimit)) {
        a.overlap = true;
    } else if (size > 0 || !m.tpMoreSegments) {
        // Only different data is a conflict.
        const EthPieceTake take = takePiece(a.segments, a.longestSegment, a.storedBytes, offset, m.payload);
        a.overlap = a.overlap || take.conflict;
        a.row.duplicateSegments += take.duplicate ? 1 : 0;
        if (!m.tpMoreSegments) {
            a.last = true;
            a.totalLength = offset + quint32(size);
        }
    }
    if (a.last) {
        EthSomeIpTpRow row = a.row;
        someIpTpStatus(row, a.segments, a.last, a.totalLength, a.overlap, a.shortSegment);
        if (row.complete) {
            m_result->someIpTpRows.append(row);
            SomeIpTpCompleted done;
            done.row = m_result->someIpTpRows.size() - 1;
            for (const auto &s : a.segments)
                done.hashes.insert(s.first, qHash(s.second, 0));
            m_tpCompleted.insert(key, done);
            m_tpInProgress.erase(progress);
        }
    }
    return offset == 0;
}

void SomeIpTracker::finishTp()
{
    for (auto it = m_tpInProgress.begin(); it != m_tpInProgress.end(); ++it) {
        someIpTpStatus(it->row, it->segments, it->last, it->totalLength, it->overlap, it->shortSegment);
        m_result->someIpTpRows.append(it->row);
    }
    m_tpInProgress.clear();
    for (const EthSomeIpTpRow &row : qAsConst(m_result->someIpTpRows))
        if (row.issue)
            addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP-TP"), QStringLiteral("Warning"), row.flow,
                          QStringLiteral("%1 / %2: %3")
                              .arg(someIpServiceText(row.serviceId), someIpMethodText(row.serviceId, row.methodId),
                                   row.status),
                          int(row.firstRow), row.firstTime);
    std::stable_sort(m_result->someIpTpRows.begin(), m_result->someIpTpRows.end(),
                     [](const EthSomeIpTpRow &a, const EthSomeIpTpRow &b) { return a.firstTime < b.firstTime; });
    m_tpCompleted.clear();
}

qint64 SomeIpTracker::largestTpBytes() const
{
    qint64 largest = 0;
    for (const SomeIpTpAssembly &a : m_tpInProgress)
        largest = qMax(largest, a.storedBytes);
    return largest;
}
