// SOME/IP service discovery tracking of SomeIpTracker.

#include "ethernet/report/EthSomeIpTracker.h"

#include "ethernet/report/EthReportFormat.h"

#include <QStringList>

namespace {

constexpr quint32 kInfiniteTtl = 0xFFFFFF;
constexpr quint64 kPsPerSecond = 1000000000000ull;

// The position of a Session ID in the cycle 1 .. 0xFFFF.
int cyclePosition(quint16 id)
{
    return int(id) - 1;
}

bool ttlRanOut(quint64 lastTime, quint64 rowTime, quint32 ttl)
{
    return ttl != kInfiniteTtl && lastTime - rowTime > quint64(ttl) * kPsPerSecond;
}

} // namespace

QString someIpSdEndpointsText(const SomeIpMessage &m, const SomeIpSdEntry &e)
{
    QStringList texts;
    const int runs[2][2] = {{e.firstOptionIndex, e.firstOptionCount}, {e.secondOptionIndex, e.secondOptionCount}};
    for (const auto &run : runs) {
        for (int i = run[0]; i < run[0] + run[1] && i < m.sdOptions.size(); ++i) {
            const SomeIpSdOption &o = m.sdOptions.at(i);
            if ((o.type != 4 && o.type != 6) || o.detail.isEmpty())
                continue;
            const QString text = o.name + QLatin1Char(' ') + o.detail;
            if (!texts.contains(text))
                texts.append(text);
        }
    }
    return texts.join(QStringLiteral("; "));
}

void SomeIpTracker::trackSd(const EthPacketContext &c, const SomeIpMessage &m)
{
    const EthernetReportPacket &p = *c.packet;
    const quint64 time = quint64(p.time);
    m_result->someIpSdMessageCount += 1;
    const QString pair = c.sourceIp + QStringLiteral(" -> ") + c.destinationIp;
    SomeIpSdPairState &state = m_sdPairs[pair];
    const bool reboot = (m.sdFlags & 0x80) != 0;
    const quint16 id = m.sessionId;
    QString reason;
    const auto item = [&](const char *severity, const QString &summary) {
        addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP-SD"), QString::fromLatin1(severity), pair, summary,
                      p.row, time);
    };
    if (state.seen) {
        const quint16 last = state.lastSession;
        if (!state.lastReboot && reboot) {
            reason = QStringLiteral("Reboot flag changed 0 -> 1");
        } else if (state.lastReboot && reboot && last >= id) {
            reason = QStringLiteral("Session ID restarted (%1 -> %2) while the Reboot flag is set").arg(last).arg(id);
        } else {
            const quint16 expected = last == 0xFFFF ? 1 : quint16(last + 1);
            if (id != expected) {
                const bool bothClear = !state.lastReboot && !reboot;
                if (bothClear && last != 0 && id != 0) {
                    // Both flags clear: compared in the cycle of the IDs 1 to 0xFFFF.
                    const int forward = (cyclePosition(id) - cyclePosition(last) + 0xFFFF) % 0xFFFF;
                    if (forward >= 2 && forward <= 0x7FFF)
                        item("Info", QStringLiteral("Session ID jumped %1 -> %2: %3 SD message(s) of this pair not "
                                                    "captured")
                                         .arg(last)
                                         .arg(id)
                                         .arg(forward - 1));
                    else
                        item("Warning",
                             QStringLiteral("Session ID went backwards (%1 -> %2) without the Reboot flag").arg(last).arg(id));
                } else if (!bothClear || last < id) {
                    item("Info", QStringLiteral("Session ID jumped %1 -> %2: %3 SD message(s) of this pair not captured")
                                     .arg(last)
                                     .arg(id)
                                     .arg(quint16(id - expected)));
                } else {
                    item("Warning",
                         QStringLiteral("Session ID went backwards (%1 -> %2) without the Reboot flag").arg(last).arg(id));
                }
            }
            if (state.lastReboot && !reboot && !(last == 0xFFFF && id == 1))
                item("Warning", QStringLiteral("Reboot flag cleared before the Session ID wrapped (Session ID %1 -> %2)")
                                    .arg(last)
                                    .arg(id));
        }
    }
    if (!reason.isEmpty()) {
        item("Info", QStringLiteral("Reboot of %1 detected: %2").arg(c.sourceIp, reason));
        for (EthSessionRow &row : m_result->sdServices) {
            if (row.source == c.sourceIp &&
                (row.state == QLatin1String("Offered") || row.state == QLatin1String("Finding"))) {
                row.state = QStringLiteral("Invalidated (sender rebooted)");
                row.issue = 1;
            }
        }
        for (EthSessionEventRow &row : m_result->sdSubscriptions) {
            if (row.subscriber == c.sourceIp &&
                (row.state.startsWith(QLatin1String("Subscribed")) || row.state == QLatin1String("Acknowledged"))) {
                row.state = QStringLiteral("Invalidated (subscriber rebooted)");
                row.issue = 1;
            }
        }
    }
    state.seen = true;
    state.lastSession = id;
    state.lastReboot = reboot;

    for (const SomeIpSdEntry &e : m.sdEntries) {
        if (e.type == 0 || e.type == 1) {
            const bool offer = e.type == 1;
            const QString kind = offer ? QStringLiteral("Offer") : QStringLiteral("Find");
            const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                                    .arg(kind, c.sourceIp)
                                    .arg(e.serviceId)
                                    .arg(e.instanceId)
                                    .arg(e.majorVersion);
            auto it = m_sdServices.find(key);
            if (it == m_sdServices.end()) {
                EthSessionRow row;
                row.kind = kind;
                row.source = c.sourceIp;
                row.serviceId = e.serviceId;
                row.instanceId = e.instanceId;
                row.majorVersion = e.majorVersion;
                row.firstRow = quint32(qMax(0, p.row));
                row.firstTime = time;
                m_result->sdServices.append(row);
                it = m_sdServices.insert(key, m_result->sdServices.size() - 1);
            }
            EthSessionRow &row = m_result->sdServices[it.value()];
            row.minorVersion = e.minorVersionOrEventgroup;
            row.ttl = e.ttl;
            row.entries += 1;
            row.lastRow = quint32(qMax(0, p.row));
            row.lastTime = time;
            row.issue = 0;
            if (offer) {
                const QString endpoints = someIpSdEndpointsText(m, e);
                if (!endpoints.isEmpty())
                    row.endpoints = endpoints;
                row.state = e.ttl > 0 ? QStringLiteral("Offered") : QStringLiteral("Stopped");
            } else {
                row.state = e.ttl > 0 ? QStringLiteral("Finding") : QStringLiteral("Find stopped");
            }
        } else if (e.type == 6 || e.type == 7) {
            const bool ack = e.type == 7;
            const QString subscriber = ack ? c.destinationIp : c.sourceIp;
            const quint16 eventgroup = quint16(e.minorVersionOrEventgroup);
            const quint8 counter = quint8((e.minorVersionOrEventgroup >> 16) & 0x0F);
            const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                    .arg(subscriber)
                                    .arg(e.serviceId)
                                    .arg(e.instanceId)
                                    .arg(e.majorVersion)
                                    .arg(eventgroup)
                                    .arg(counter);
            auto it = m_sdEventgroups.find(key);
            if (it == m_sdEventgroups.end()) {
                EthSessionEventRow row;
                row.subscriber = subscriber;
                row.serviceId = e.serviceId;
                row.instanceId = e.instanceId;
                row.majorVersion = e.majorVersion;
                row.eventgroupId = eventgroup;
                row.counter = counter;
                row.firstRow = quint32(qMax(0, p.row));
                row.firstTime = time;
                m_result->sdSubscriptions.append(row);
                it = m_sdEventgroups.insert(key, m_result->sdSubscriptions.size() - 1);
            }
            EthSessionEventRow &row = m_result->sdSubscriptions[it.value()];
            row.ttl = e.ttl;
            row.lastRow = quint32(qMax(0, p.row));
            row.lastTime = time;
            if (ack) {
                row.server = c.sourceIp;
                row.state = e.ttl > 0 ? QStringLiteral("Acknowledged") : QStringLiteral("Rejected (NACK)");
                row.issue = e.ttl == 0 ? 1 : 0;
            } else {
                row.state = e.ttl > 0 ? QStringLiteral("Subscribed (waiting for Ack)") : QStringLiteral("Stopped");
                row.issue = 0;
            }
        }
    }
}

void SomeIpTracker::finishSd(quint64 lastTime)
{
    const QString expired = QStringLiteral("Expired (TTL ran out before the capture ended)");
    for (EthSessionRow &row : m_result->sdServices) {
        if ((row.state == QLatin1String("Offered") || row.state == QLatin1String("Finding")) &&
            ttlRanOut(lastTime, row.lastTime, row.ttl)) {
            row.state = expired;
            row.issue = 1;
        }
        if (row.issue)
            addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP-SD"),
                          row.state.startsWith(QLatin1String("Invalidated")) ? QStringLiteral("Info")
                                                                              : QStringLiteral("Warning"),
                          row.source,
                          QStringLiteral("%1 %2 instance %3: %4")
                              .arg(row.kind, someIpServiceText(row.serviceId), hexWordText(row.instanceId), row.state),
                          int(row.lastRow), row.lastTime);
    }
    for (EthSessionEventRow &row : m_result->sdSubscriptions) {
        if (row.state.startsWith(QLatin1String("Subscribed")) || row.state == QLatin1String("Acknowledged")) {
            if (ttlRanOut(lastTime, row.lastTime, row.ttl)) {
                row.state = expired;
                row.issue = 1;
            } else if (row.state.startsWith(QLatin1String("Subscribed"))) {
                row.state = QStringLiteral("Subscribed, never acknowledged");
                row.issue = 1;
            }
        }
        if (row.issue)
            addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP-SD"),
                          row.state.startsWith(QLatin1String("Invalidated")) ? QStringLiteral("Info")
                                                                              : QStringLiteral("Warning"),
                          row.subscriber,
                          QStringLiteral("Subscription to %1 eventgroup %2: %3")
                              .arg(someIpServiceText(row.serviceId), hexWordText(row.eventgroupId), row.state),
                          int(row.lastRow), row.lastTime);
    }
}
