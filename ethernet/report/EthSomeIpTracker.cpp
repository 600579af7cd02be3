/*
 * Turns the SOME/IP messages of each packet into rows, counters and expert items of the analysis
 * result. track() hands a message to trackSd() or trackRequests(); a TP segment gets to
 * trackRequests() only when collectTpSegment() returns true. A request waits in m_pending until a
 * response, a reuse of its key or finish() settles its transaction row. Open requests are held as
 * list indexes, so the transaction list may only grow until finish() has closed them.
 */
#include "ethernet/report/EthSomeIpTracker.h"

#include "ethernet/report/EthReportFormat.h"

#include <algorithm>

namespace {

QString transportText(const EthPacketContext &c)
{
    return c.isTcp ? QStringLiteral("TCP") : QStringLiteral("UDP");
}

QString flowText(const EthPacketContext &c)
{
    return c.sourceEndpoint + QStringLiteral(" -> ") + c.destinationEndpoint;
}

// The two endpoints are passed in so that a response can find its request by swapping them: a
// request from A to B and its answer from B to A both give "UDP|A|B|...". A difference in any
// other part, the interface version included, leaves them unmatched.
QString requestKey(const EthPacketContext &c, const QString &from, const QString &to, const SomeIpMessage &m)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(transportText(c), from, to)
        .arg(m.serviceId)
        .arg(m.methodId)
        .arg(m.clientId)
        .arg(m.sessionId)
        .arg(m.interfaceVersion);
}

// The first sample sets the minimum whatever it held before; a starting value of 0 would otherwise
// never be replaced. Samples 30 and then 10 add 40 to the sum and end with minimum 10.
void takeSample(quint64 value, quint64 &sum, quint64 &minimum, quint64 &maximum, qint32 &count)
{
    sum += value;
    if (count == 0 || value < minimum)
        minimum = value;
    if (value > maximum)
        maximum = value;
    count += 1;
}

} // namespace

QString someIpTransactionDetail(const EthPacketContext &c, const SomeIpMessage &m)
{
    return QStringLiteral("%1 %2 / %3, client %4, session %5, interface %6")
        .arg(transportText(c), someIpServiceText(m.serviceId), someIpMethodText(m.serviceId, m.methodId),
             hexWordText(m.clientId), hexWordText(m.sessionId))
        .arg(m.interfaceVersion);
}

// Finds or adds the row, with the service in the upper half of the key: 0x1234 and 0x0421 give
// 0x12340421. The reference points into a list that can grow here, so a call for a new pair may
// invalidate an earlier one.
EthSomeIpServiceRow &SomeIpTracker::serviceRow(quint16 serviceId, quint16 methodId)
{
    const quint32 key = (quint32(serviceId) << 16) | methodId;
    auto it = m_serviceIndex.find(key);
    if (it == m_serviceIndex.end()) {
        EthSomeIpServiceRow row;
        row.serviceId = serviceId;
        row.methodId = methodId;
        m_result->someIpServices.append(row);
        it = m_serviceIndex.insert(key, m_result->someIpServices.size() - 1);
    }
    return m_result->someIpServices[it.value()];
}

void SomeIpTracker::track(const EthPacketContext &c, const QList<SomeIpMessage> &messages)
{
    const EthernetReportPacket &p = *c.packet;
    for (const SomeIpMessage &m : messages) {
        m_result->someIpMessageCount += 1;
        // Findings are reported before the dispatch, so a message that goes no further still gets
        // its expert items.
        for (const QString &finding : m.findings)
            addExpertItem(m_result->expertItems, m.isSd ? QStringLiteral("SOME/IP-SD") : QStringLiteral("SOME/IP"),
                          QStringLiteral("Warning"), flowText(c),
                          QStringLiteral("%1 / %2: %3").arg(hexWordText(m.serviceId), hexWordText(m.methodId), finding),
                          p.row, quint64(p.time));
        if (m.isSd)
            trackSd(c, m);
        else if (!m.hasTp || collectTpSegment(c, m))
            trackRequests(c, m);
    }
}

// Leaves m_pending alone: the caller removes the entry, which lets finish() call this while it
// iterates over the map.
void SomeIpTracker::closePending(int index, const QString &status, const QString &summary)
{
    EthTransactionRow &row = m_result->transactions[index];
    row.status = status;
    row.issue = 1;
    const quint32 pair = m_rowService.value(index);
    serviceRow(quint16(pair >> 16), quint16(pair)).noResponse += 1;
    addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP"), QStringLiteral("Warning"),
                  row.client + QStringLiteral(" -> ") + row.server, summary, row.requestRow, row.requestTime);
}

void SomeIpTracker::trackRequests(const EthPacketContext &c, const SomeIpMessage &m)
{
    const EthernetReportPacket &p = *c.packet;
    const quint64 time = quint64(p.time);
    EthSomeIpServiceRow &service = serviceRow(m.serviceId, m.methodId);
    if (service.firstRow == 0)
        service.firstRow = quint32(qMax(0, p.row));
    service.warnings += m.findings.size();
    // Clearing bit 0x20 gives a TP message its plain type: 0x20 is handled as request 0x00 and
    // 0xA1 as error 0x81.
    const quint8 type = m.messageType & ~0x20;
    if (type == 0x01) {
        service.fireAndForget += 1;
        return;
    }
    if (type == 0x02) {
        service.notifications += 1;
        // Periods are kept per service, method and sender. The first notification only stores its
        // time, so times 1000, 1100 and 1250 give two samples, 100 and 150.
        const QString key = QStringLiteral("%1|%2|%3").arg(m.serviceId).arg(m.methodId).arg(c.sourceEndpoint);
        const auto last = m_lastNotification.find(key);
        if (last != m_lastNotification.end()) {
            takeSample(time - last.value(), service.periodSum, service.periodMin, service.periodMax,
                       service.periodCount);
            last.value() = time;
        } else {
            m_lastNotification.insert(key, time);
        }
        return;
    }
    if (type != 0x00 && type != 0x80 && type != 0x81)
        return;
    if (type == 0x00) {
        service.requests += 1;
        const QString key = requestKey(c, c.sourceEndpoint, c.destinationEndpoint, m);
        // Inserting the same key again would overwrite the entry and leave the earlier row at
        // "Waiting", so that one is closed first. Both requests have the same service and method,
        // so closePending() adds no service row and the reference in service stays valid.
        const auto earlier = m_pending.find(key);
        if (earlier != m_pending.end()) {
            const int index = earlier.value();
            m_pending.erase(earlier);
            const QString status = QStringLiteral("No response (Request ID reused by a later request)");
            closePending(index, status, m_result->transactions.at(index).detail + QStringLiteral(": ") + status);
        }
        EthTransactionRow row;
        row.protocol = QStringLiteral("SOME/IP");
        row.client = c.sourceEndpoint;
        row.server = c.destinationEndpoint;
        row.detail = someIpTransactionDetail(c, m);
        row.requestRow = p.row;
        row.requestTime = time;
        row.status = QStringLiteral("Waiting");
        m_result->transactions.append(row);
        const int index = m_result->transactions.size() - 1;
        m_pending.insert(key, index);
        m_rowService.insert(index, (quint32(m.serviceId) << 16) | m.methodId);
        return;
    }
    // A plain response with a return code other than 0 also counts as an error, but raises a
    // Warning; only type 0x81 raises an Error.
    const bool isError = type == 0x81 || m.returnCode != 0;
    const QString status =
        type == 0x81 ? QStringLiteral("ERROR response, return code %1").arg(hexByteText(m.returnCode))
        : m.returnCode != 0 ? QStringLiteral("Response with return code %1").arg(hexByteText(m.returnCode))
                            : QStringLiteral("OK");
    const auto pending = m_pending.find(requestKey(c, c.destinationEndpoint, c.sourceEndpoint, m));
    if (pending != m_pending.end()) {
        EthTransactionRow &row = m_result->transactions[pending.value()];
        row.responseRow = quint32(qMax(0, p.row));
        row.responseTime = time;
        row.status = status;
        row.issue = isError ? 1 : 0;
        (isError ? service.errors : service.responses) += 1;
        takeSample(time - row.requestTime, service.latencySum, service.latencyMin, service.latencyMax,
                   service.latencyCount);
        if (isError)
            addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP"),
                          type == 0x81 ? QStringLiteral("Error") : QStringLiteral("Warning"), flowText(c),
                          row.detail + QStringLiteral(": ") + status, p.row, time);
        // A request takes one response; a repeated response finds no entry and is recorded as an
        // orphan.
        m_pending.erase(pending);
        return;
    }
    // With no request to go by, the receiver of the response is taken as the client. Orphans stay
    // out of the response, error and latency figures.
    EthTransactionRow row;
    row.protocol = QStringLiteral("SOME/IP");
    row.client = c.destinationEndpoint;
    row.server = c.sourceEndpoint;
    row.detail = someIpTransactionDetail(c, m);
    row.responseRow = quint32(qMax(0, p.row));
    row.responseTime = time;
    row.status = QStringLiteral("Orphan response (no matching request captured): ") + status;
    row.issue = 1;
    m_result->transactions.append(row);
    service.orphans += 1;
    addExpertItem(m_result->expertItems, QStringLiteral("SOME/IP"), QStringLiteral("Info"), flowText(c),
                  row.detail + QStringLiteral(": response without a captured request"), p.row, time);
}

void SomeIpTracker::finish(quint64 lastTime)
{
    finishTp();
    for (auto it = m_pending.constBegin(); it != m_pending.constEnd(); ++it)
        closePending(it.value(), QStringLiteral("No response"),
                     m_result->transactions.at(it.value()).detail + QStringLiteral(": no response"));
    m_pending.clear();
    // closePending() looks rows up through m_serviceIndex, so the sort has to wait until all
    // requests are closed. Afterwards the stored positions no longer fit and are dropped.
    std::stable_sort(m_result->someIpServices.begin(), m_result->someIpServices.end(),
                     [](const EthSomeIpServiceRow &a, const EthSomeIpServiceRow &b) {
                         return a.serviceId != b.serviceId ? a.serviceId < b.serviceId : a.methodId < b.methodId;
                     });
    m_serviceIndex.clear();
    finishSd(lastTime);
}
