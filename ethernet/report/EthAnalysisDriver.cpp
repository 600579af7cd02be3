// The analysis driver: one pass over the frames of a report in time order,
// each frame summarised, reassembled, dissected and handed to the trackers
// in a fixed order; then the trackers finish, the lists are sorted and the
// expert items mark their frames.

#include "ethernet/report/EthRptAnalysisJob.h"

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/BackgroundJobRunner.h"
#include "ethernet/report/EthAnalysisTrackers.h"
#include "ethernet/report/EthPacketInfo.h"
#include "ethernet/report/EthReportFormat.h"
#include "ethernet/report/EthTrafficTracker.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr int kCheckEvery = 500;

bool cancelled(const std::atomic<int> *cancel)
{
    return (cancel && cancel->load() != 0) || BackgroundJobRunner::shuttingDown();
}

// Puts the frames into time order (unsigned compare), equal times keeping
// their order; nothing moves when they are in order already or the run is
// cancelled after the sort.
void sortByTime(QVector<EthernetReportPacket> &frames, const std::atomic<int> *cancel)
{
    const int n = frames.size();
    bool ordered = true;
    for (int i = 1; i < n && ordered; ++i)
        ordered = quint64(frames.at(i).time) >= quint64(frames.at(i - 1).time);
    if (ordered)
        return;
    std::vector<std::pair<quint64, int>> keys;
    keys.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = {quint64(frames.at(i).time), i};
    std::sort(keys.begin(), keys.end());
    if (cancelled(cancel))
        return;
    QVector<EthernetReportPacket> sorted;
    sorted.reserve(n);
    for (const auto &k : keys)
        sorted.append(std::move(frames[k.second]));
    frames.swap(sorted);
}

int severityLevel(const QString &severity)
{
    if (severity == QLatin1String("Error"))
        return 3;
    if (severity == QLatin1String("Warning"))
        return 2;
    return 1;
}

} // namespace

void ethMarkExpertItems(EthAnalysisResult &r)
{
    QHash<quint32, int> byRow;
    byRow.reserve(r.summaries.size());
    for (int i = 0; i < r.summaries.size(); ++i)
        byRow.insert(r.summaries.at(i).row, i);
    for (const EthExpertItemRow &item : r.expertItems) {
        if (item.row <= 0)
            continue;
        const auto it = byRow.constFind(quint32(item.row));
        if (it == byRow.constEnd())
            continue;
        EthPacketSummary &s = r.summaries[it.value()];
        const int level = severityLevel(item.severity);
        s.severity = quint8(qMax(int(s.severity), level));
        if (level >= 2)
            s.colorClass = 11;
    }
}

namespace {

template <class List, class Key>
void stableSortBy(List &list, Key key)
{
    std::stable_sort(list.begin(), list.end(), [&](const auto &a, const auto &b) { return key(a) < key(b); });
}

} // namespace

void EthRptAnalysisJob::analyze(const EthProgressFunction &progress, EthAnalysisResult &r,
                                const std::atomic<int> *cancel)
{
    r.clear();
    if (packets.size() >= 2)
        sortByTime(packets, cancel);
    if (cancelled(cancel))
        return;

    EthAnalysisTrackers trackers(&r, this->trackers);
    trackers.learnRcpEndpoints(packets, cancel);
    if (cancelled(cancel)) {
        r.clear();
        return;
    }
    EthTrafficTracker traffic(&r);
    const int n = packets.size();
    r.summaries.resize(n);
    EthPacketSummary *summaries = r.summaries.data();

    EthPacketDissector d;
    EthernetReportPacket working;
    IpFragmentInfo fragment;
    QList<SomeIpMessage> messages;
    for (int i = 0; i < n; ++i) {
        if (i % kCheckEvery == 0) {
            if (cancelled(cancel)) {
                r.clear();
                return;
            }
            if (progress)
                progress(i, n);
        }
        const EthernetReportPacket &frame = packets.at(i);
        const quint64 time = quint64(frame.time);
        const quint32 length = quint32(frame.payload.size()) + 14;
        if (r.packetCount == 0 || time < r.firstTime)
            r.firstTime = time;
        if (time > r.lastTime)
            r.lastTime = time;
        r.packetCount += 1;
        r.totalBytes += length;
        EthPacketSummary &s = summaries[i];
        EthPacketInfo::etherTypeLabel(frame, length, s);

        const auto answer = trackers.reassembleIpFragment(frame, working, fragment);
        if (answer != EthAnalysisTrackers::NoFragment) {
            traffic.countFragment(frame, fragment.ipv6, fragment.source, fragment.destination, length);
            EthPacketInfo::fragmentInfo(fragment, s);
            if (answer == EthAnalysisTrackers::FragmentKept)
                continue;
        }
        const bool reassembled = answer == EthAnalysisTrackers::DatagramComplete;
        d.dissect(working.destination, working.source, working.etherType, working.payload);

        EthPacketContext c;
        c.packet = &working;
        c.dissector = &d;
        c.length = reassembled ? quint32(working.payload.size()) : length;
        c.reassembled = reassembled;
        if (d.hasIpv4 || d.hasIpv6) {
            c.hasIp = true;
            c.sourceIp = d.hasIpv4 ? d.ipv4.sourceText : d.ipv6.sourceText;
            c.destinationIp = d.hasIpv4 ? d.ipv4.destinationText : d.ipv6.destinationText;
            c.isUdp = d.hasUdp;
            c.isTcp = d.hasTcp;
            if (c.isTcp) {
                c.sourcePort = d.tcp.sourcePort;
                c.destinationPort = d.tcp.destinationPort;
            } else if (c.isUdp) {
                c.sourcePort = d.udp.sourcePort;
                c.destinationPort = d.udp.destinationPort;
            }
            if (c.isTcp || c.isUdp) {
                c.sourceEndpoint = formatEndpointText(c.sourceIp, c.sourcePort);
                c.destinationEndpoint = formatEndpointText(c.destinationIp, c.destinationPort);
            }
        }
        const bool someIpStream = c.isTcp && trackers.isSomeIpStream(c.sourceEndpoint, c.destinationEndpoint);
        const QStringList path = protocolHierarchyPath(d);
        traffic.countPacket(c, someIpStream, path);
        trackers.trackTransactions(c);
        if (d.hasAvtp)
            trackers.checkAvtpSequence(c);

        messages.clear();
        bool someIpMode = someIpStream;
        if (c.isTcp) {
            someIpMode = trackers.addTcpSegment(c, messages) || someIpStream;
        } else if (c.isUdp && d.hasSomeIp) {
            messages.append(d.someIp);
            messages.append(d.moreSomeIp);
        }
        const int fragmentCount = reassembled && !r.ipFragments.isEmpty() ? r.ipFragments.last().fragments : 0;
        EthPacketInfo::infoText(c, path, messages, someIpMode, fragmentCount, s);
        if (!messages.isEmpty())
            trackers.trackSomeIp(c, messages);
    }
    if (progress)
        progress(n, n);
    if (cancelled(cancel)) {
        r.clear();
        return;
    }
    trackers.finish(r.lastTime);
    stableSortBy(r.ipFragments, [](const EthIpFragmentRow &x) { return x.firstTime; });
    stableSortBy(r.tcpStreams, [](const EthStreamRow &x) { return x.firstTime; });
    stableSortBy(r.transactions,
                 [](const EthTransactionRow &x) { return x.requestRow > 0 ? x.requestTime : x.responseTime; });
    stableSortBy(r.expertItems, [](const EthExpertItemRow &x) { return x.timePs; });
    ethMarkExpertItems(r);
}
