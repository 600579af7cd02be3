#include "ethernet/report/EthAvtpSequenceTracker.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/dissect/EthTexts.h"

namespace {

QString streamKey(const EthPacketDissector &d, const QString &destination)
{
    if (d.avtp.streamValid && !d.avtp.controlFormat)
        return QStringLiteral("%1").arg(d.avtp.streamId, 16, 16, QLatin1Char('0')).toUpper();
    return d.avtp.subtypeName + QStringLiteral(" to ") + destination;
}

QString formatText(const EthPacketDissector &d)
{
    if (d.hasAaf)
        return QStringLiteral("AAF format %1, %2 ch, %3 bit, rate code %4")
            .arg(d.aaf.format)
            .arg(d.aaf.channelsPerFrame)
            .arg(d.aaf.bitDepth)
            .arg(d.aaf.nominalRateCode);
    if (d.hasCvf)
        return cvfFormatSubtypeName(d.cvf);
    return QString();
}

} // namespace

void AvtpSequenceTracker::check(const EthPacketContext &c)
{
    const EthPacketDissector &d = *c.dissector;
    const EthernetReportPacket &packet = *c.packet;
    const QString key = streamKey(d, packet.destination);
    auto it = m_rows.find(key);
    if (it == m_rows.end()) {
        EthAvtpStreamRow row;
        row.stream = key;
        row.subtype = d.avtp.subtypeName;
        row.format = formatText(d);
        row.destination = packet.destination;
        row.firstRow = quint32(qMax(0, packet.row));
        row.firstTime = quint64(packet.time);
        row.lastSequence = -1;
        m_result->avtpStreams.append(row);
        it = m_rows.insert(key, m_result->avtpStreams.size() - 1);
    }
    EthAvtpStreamRow &row = m_result->avtpStreams[it.value()];
    row.packets += 1;
    row.bytes += c.length;
    row.lastRow = quint32(qMax(0, packet.row));
    row.lastTime = quint64(packet.time);
    if (d.avtp.controlFormat)
        return;
    const int s = d.avtp.sequence;
    if (row.lastSequence >= 0) {
        const int delta = (s - row.lastSequence + 256) % 256;
        QString text;
        if (delta == 0) {
            row.repeated += 1;
            text = QStringLiteral("sequence number %1 repeated").arg(s);
        } else if (delta >= 128) {
            row.reordered += 1;
            text = QStringLiteral("sequence number went back %1 -> %2 (reordered)").arg(row.lastSequence).arg(s);
        } else if (delta >= 2) {
            row.lost += quint32(delta - 1);
            text = QStringLiteral("%1 packet(s) missing (sequence %2 -> %3)").arg(delta - 1).arg(row.lastSequence).arg(s);
        }
        if (!text.isEmpty()) {
            row.issue = 1;
            if (row.problems < kAvtpProblemsListed)
                addExpertItem(m_result->expertItems, QStringLiteral("AVTP"), QStringLiteral("Warning"),
                              QStringLiteral("Stream ") + key, text, packet.row, quint64(packet.time));
            row.problems += 1;
        }
    }
    row.lastSequence = s;
}

void AvtpSequenceTracker::finish()
{
    for (const EthAvtpStreamRow &row : qAsConst(m_result->avtpStreams)) {
        if (row.problems <= kAvtpProblemsListed)
            continue;
        addExpertItem(m_result->expertItems, QStringLiteral("AVTP"), QStringLiteral("Warning"),
                      QStringLiteral("Stream ") + row.stream,
                      QStringLiteral("%1 more sequence problem(s) not listed one by one: %2 lost, %3 repeated, %4 "
                                     "reordered in total")
                          .arg(row.problems - kAvtpProblemsListed)
                          .arg(row.lost)
                          .arg(row.repeated)
                          .arg(row.reordered),
                      int(row.lastRow), row.lastTime);
    }
    m_rows.clear();
}
