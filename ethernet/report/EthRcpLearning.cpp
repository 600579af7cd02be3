#include "ethernet/report/EthRcpLearning.h"

#include "ethernet/dissect/EthBytes.h"
#include "ethernet/dissect/EthPacketDissector.h"

QList<RcpLearnedEndpoint> scanRcpEndpoints(const QVector<EthernetReportPacket> &packets,
                                           const std::atomic<int> *cancel, QHash<int, qint64> *rowTimes)
{
    RcpEndpointLearner collector;
    QHash<int, qint64> times;
    bool found = false;
    for (int i = 0; i < packets.size(); ++i) {
        if (i % 4096 == 0 && cancel && cancel->load() != 0)
            return {};
        const EthernetReportPacket &p = packets.at(i);
        const QByteArray &b = p.payload;
        const EthInnerType inner = ethSkipVlanTag(p.etherType, b);
        const quint16 type = inner.type;
        const int header = inner.offset;
        if (type != 0x22F0 || header >= b.size())
            continue;
        const uchar subtype = uchar(b[header]);
        if (subtype != 0x82 && subtype != 0x05)
            continue;
        EthPacketDissector d;
        d.dissect(p.destination, p.source, p.etherType, p.payload);
        for (const RcpMessage &m : qAsConst(d.rcpMessages)) {
            if (!m.isRcp || m.byteBusId != 0)
                continue;
            rcpCollectEp0Read(collector, d.destination, d.source, m, p.row);
            times.insert(p.row, p.time);
            found = true;
        }
    }
    if (rowTimes)
        *rowTimes = times;
    return found ? rcpDecodeEp0Endpoints(collector) : QList<RcpLearnedEndpoint>();
}

void learnRcpEndpoints(const QVector<EthernetReportPacket> &packets, EthAnalysisResult &result,
                       const std::atomic<int> *cancel)
{
    QHash<int, qint64> times;
    const QList<RcpLearnedEndpoint> learned = scanRcpEndpoints(packets, cancel, &times);
    if (learned.isEmpty())
        return;
    QString path;
    QList<bool> added;
    const int n = rcpSaveLearnedEndpoints(learned, &path, &added);
    for (int i = 0; i < learned.size(); ++i) {
        const RcpLearnedEndpoint &e = learned.at(i);
        QString suffix;
        if (n < 0)
            suffix = QStringLiteral(" -- %1 could not be written").arg(path);
        else if (added.value(i))
            suffix = QStringLiteral(" -- added to %1").arg(path);
        else
            suffix = QStringLiteral(" -- already set in RcpEndpoints.json (kept)");
        const QString name = e.vendorText.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(e.vendorText);
        addExpertItem(result.expertItems, QStringLiteral("RCP"), QStringLiteral("Info"), QStringLiteral("RCP"),
                      QStringLiteral("RC server %1%2: bus %3 is %4 (EP%5, ep_type %6), read from its EP0 registers")
                              .arg(dashedMacText(e.node), name)
                              .arg(e.busId)
                              .arg(e.typeName)
                              .arg(e.endpointIndex)
                              .arg(e.typeCode) +
                          suffix,
                      e.row, quint64(times.value(e.row, 0)));
    }
}
