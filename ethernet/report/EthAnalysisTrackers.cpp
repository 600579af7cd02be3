#include "ethernet/report/EthAnalysisTrackers.h"

#include "ethernet/dissect/protocols/someip/SomeIp.h"
#include "ethernet/report/EthRcpLearning.h"

EthAnalysisTrackers::EthAnalysisTrackers(EthAnalysisResult *result, bool enabled)
    : m_result(result),
      m_enabled(enabled),
      m_fragments(result),
      m_tcp(result),
      m_avtp(result),
      m_transactions(result),
      m_someIp(result)
{
}

void EthAnalysisTrackers::learnRcpEndpoints(const QVector<EthernetReportPacket> &frames, const std::atomic<int> *cancel)
{
    if (m_enabled)
        ::learnRcpEndpoints(frames, *m_result, cancel);
}

EthAnalysisTrackers::FragmentAnswer EthAnalysisTrackers::reassembleIpFragment(const EthernetReportPacket &frame,
                                                                              EthernetReportPacket &working,
                                                                              IpFragmentInfo &info)
{
    if (!m_enabled) {
        working = frame;
        return NoFragment;
    }
    return FragmentAnswer(m_fragments.reassemble(frame, working, info));
}

bool EthAnalysisTrackers::isSomeIpStream(const QString &sourceEndpoint, const QString &destinationEndpoint) const
{
    return m_enabled && m_tcp.isSomeIpStream(sourceEndpoint, destinationEndpoint);
}

bool EthAnalysisTrackers::addTcpSegment(const EthPacketContext &context, QList<SomeIpMessage> &messages)
{
    messages.clear();
    if (!m_enabled)
        return false;
    m_tcpMessages.clear();
    const bool someIp = m_tcp.addSegment(context, m_tcpMessages);
    for (const QByteArray &bytes : m_tcpMessages) {
        SomeIpMessage m;
        int consumed = 0;
        if (parseSomeIpPayload(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), false, m, consumed))
            messages.append(m);
    }
    return someIp;
}

void EthAnalysisTrackers::trackTransactions(const EthPacketContext &context)
{
    if (m_enabled)
        m_transactions.track(context);
}

void EthAnalysisTrackers::checkAvtpSequence(const EthPacketContext &context)
{
    if (m_enabled)
        m_avtp.check(context);
}

void EthAnalysisTrackers::trackSomeIp(const EthPacketContext &context, const QList<SomeIpMessage> &messages)
{
    if (m_enabled)
        m_someIp.track(context, messages);
}

void EthAnalysisTrackers::finish(quint64 lastTime)
{
    if (!m_enabled)
        return;
    m_fragments.finish();
    m_tcp.finish();
    m_transactions.finish();
    m_avtp.finish();
    m_someIp.finish(lastTime);
}
