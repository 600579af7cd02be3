#pragma once
// The analysis trackers beyond the traffic counting: IP fragment and TCP
// stream reassembly, AVTP sequence checks, the ARP, DHCP, DNS and ICMP echo
// transactions, the SOME/IP matching, service discovery and TP reassembly,
// and the learning of RCP endpoints. The driver calls them through this one
// object per run, in its fixed order (EthRptAnalysisJob::analyze).
//
// Threads: one object per run, on the analysis worker only.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthAvtpSequenceTracker.h"
#include "ethernet/report/EthIpFragmentTracker.h"
#include "ethernet/report/EthPacketContext.h"
#include "ethernet/report/EthSomeIpTracker.h"
#include "ethernet/report/EthTcpStreamTracker.h"
#include "ethernet/report/EthTransactionTracker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>

class EthAnalysisTrackers
{
public:
    enum FragmentAnswer { NoFragment = 0, FragmentKept = 1, DatagramComplete = 2 };

    // Disabled, every call does nothing and answers "nothing found".
    explicit EthAnalysisTrackers(EthAnalysisResult *result, bool enabled = true);

    // Before the pass: RCP endpoints learned from the RC servers' EP0
    // registers. The cancel flag may be null.
    void learnRcpEndpoints(const QVector<EthernetReportPacket> &frames, const std::atomic<int> *cancel);

    // IP reassembly: the frame copied into `working`; for FragmentKept and
    // DatagramComplete `info` describes the fragment, and for
    // DatagramComplete `working` holds the rebuilt datagram.
    FragmentAnswer reassembleIpFragment(const EthernetReportPacket &frame, EthernetReportPacket &working,
                                        IpFragmentInfo &info);

    // TCP streams: whether the direction runs in SOME/IP mode; a segment
    // handed on gives the SOME/IP messages it completed (blocks that do not
    // parse are skipped) and answers whether the stream is in SOME/IP mode.
    bool isSomeIpStream(const QString &sourceEndpoint, const QString &destinationEndpoint) const;
    bool addTcpSegment(const EthPacketContext &context, QList<SomeIpMessage> &messages);

    void trackTransactions(const EthPacketContext &context);
    void checkAvtpSequence(const EthPacketContext &context);
    void trackSomeIp(const EthPacketContext &context, const QList<SomeIpMessage> &messages);

    // The closing steps, in the driver's order: fragments, TCP streams,
    // transactions, AVTP, SOME/IP (with the last frame time).
    void finish(quint64 lastTime);

private:
    EthAnalysisResult *m_result;
    bool m_enabled;
    IpFragmentTracker m_fragments;
    TcpStreamTracker m_tcp;
    AvtpSequenceTracker m_avtp;
    EthTransactionTracker m_transactions;
    SomeIpTracker m_someIp;
    QList<QByteArray> m_tcpMessages;
};
