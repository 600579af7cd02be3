#pragma once
// The protocol hierarchy and the traffic statistics of an analysis: every
// packet is placed on a path of labels (Ethernet, VLAN, IPv4, UDP, DNS) and
// counted on each level, and counted in the conversations (address pairs)
// and endpoints of the Ethernet, IP and transport level.
//
// Keys: a hierarchy node is the path up to it, levels joined by U+001F; a
// conversation "type|A|B" (A the lesser address text); an endpoint
// "type|address". Rows are appended in order of first appearance and never
// reordered. Byte counts: the frame length (payload + 14), or for a datagram
// rebuilt from IP fragments its own length.
//
// Threads: one tracker per run, on the analysis worker.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketContext.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class EthPacketDissector;

// The hierarchy path of a dissected frame.
QStringList protocolHierarchyPath(const EthPacketDissector &d);
// The label that ends a UDP or TCP path; empty when none applies.
QString protocolNameByPortOrType(const EthPacketDissector &d);

class EthTrafficTracker
{
public:
    explicit EthTrafficTracker(EthAnalysisResult *result) : m_result(result) {}

    // A dissected packet (or rebuilt datagram); someIpStream: a TCP segment
    // of a stream in SOME/IP mode.
    void countPacket(const EthPacketContext &context, bool someIpStream);
    // The same with its path already built (the driver builds it once).
    void countPacket(const EthPacketContext &context, bool someIpStream, QStringList path);
    // An IP fragment taken into a fragment set.
    void countFragment(const EthernetReportPacket &packet, bool ipv6, const QString &sourceIp,
                       const QString &destinationIp, quint32 frameLength);

    void addPath(const QStringList &path, qint64 bytes, int row, int firstLevel);
    void addAddressPair(const QString &type, const QString &source, const QString &destination, const QString &label,
                        qint64 bytes, int row, quint64 time);
    void addEndpoint(const QString &type, const QString &address, bool sent, qint64 bytes, int row);

private:
    EthAnalysisResult *m_result;
    // The nodes of each path counted so far, from its first counted level
    // (paths repeat: one lookup per packet instead of one per level).
    QHash<QString, QVector<EthProtocolNode *>> m_pathNodes;
    QHash<QString, int> m_pairIndex;
    QHash<QString, int> m_endpointIndex;
};
