#include "ethernet/report/EthAnalysisTrackers.h"

void EthAnalysisTrackers::learnRcpEndpoints(const QVector<EthernetReportPacket> &, const std::atomic<int> *) {}

EthAnalysisTrackers::FragmentAnswer EthAnalysisTrackers::reassembleIpFragment(const EthernetReportPacket &frame,
                                                                              EthernetReportPacket &working,
                                                                              IpFragmentInfo &)
{
    working = frame;
    return NoFragment;
}

bool EthAnalysisTrackers::isSomeIpStream(const QString &, const QString &) const
{
    return false;
}

bool EthAnalysisTrackers::addTcpSegment(const EthPacketContext &, QList<SomeIpMessage> &messages)
{
    messages.clear();
    return false;
}

void EthAnalysisTrackers::trackTransactions(const EthPacketContext &) {}

void EthAnalysisTrackers::checkAvtpSequence(const EthPacketContext &) {}

void EthAnalysisTrackers::trackSomeIp(const EthPacketContext &, const QList<SomeIpMessage> &) {}

void EthAnalysisTrackers::finish(quint64)
{
    Q_UNUSED(m_result);
}
