#pragma once
// The result of one Ethernet analysis: the per-frame summaries of the packet
// list, the protocol hierarchy, conversations and endpoints, the rows of the
// analysis trackers and the expert items, with the head counts.
//
// Every container is implicitly shared: a result is handed from the worker
// to the dialog and to the page's kept report by assignment, which copies no
// rows. A result of a million frames is never freed on the GUI thread
// (discardInBackground, BackgroundJobRunner.h).
//
// Times are unsigned picoseconds; a report row counts from 1 and 0 (or less)
// means none. Every row type keeps the report row of the frame it starts
// with, so that the report can jump to it.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// One node of the protocol hierarchy (key: the path up to the node, levels
// joined by U+001F).
struct EthProtocolNode {
    qint32 packets = 0;
    qint64 bytes = 0;
    qint32 firstRow = 0;   // 0 until a packet with a row was counted
    qint32 lastRow = 0;
};

// One conversation between two addresses of one family.
struct EthAddressPairRow {
    QString type;          // "Ethernet", "IPv4", "IPv6", "TCP" or "UDP"
    QString addressA;      // the lesser text; the source when both are equal
    QString addressB;
    quint32 packetsAtoB = 0;
    quint32 packetsBtoA = 0;
    quint64 bytesAtoB = 0;
    quint64 bytesBtoA = 0;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    QStringList protocols;  // leaf labels in order of first appearance, at most 16
};

// One address of one family.
struct EthEndpointRow {
    QString type;
    QString address;
    quint32 txPackets = 0;
    quint64 txBytes = 0;
    quint32 rxPackets = 0;
    quint64 rxBytes = 0;
    quint32 firstRow = 0;
};

// One frame of the packet list.
struct EthPacketSummary {
    quint32 row = 0;        // the "No." column
    quint64 timePs = 0;
    quint32 length = 0;     // bytes after the EtherType + 14
    QString source;
    QString destination;
    QString protocol;
    QString info;
    QString protocolPath;   // "eth:vlan:ipv4:udp:dns"
    quint8 colorClass = 0;  // 0 none, 1 to 11 (EthPacketInfo.h)
    quint8 severity = 0;    // highest expert severity: 0 none, 1 note, 2 warning, 3 error
};

// One expert item.
struct EthExpertItemRow {
    QString group;          // protocol family ("IP Fragment", "AVTP" ...)
    QString severity;       // "Error", "Warning" or "Info"
    QString subject;
    QString summary;
    qint32 row = 0;
    quint64 timePs = 0;
};

// ---- rows of the analysis trackers ----------------------------------------------

// One IP datagram sent in fragments.
struct EthIpFragmentRow {
    QString family;         // "IPv4" or "IPv6"
    QString flow;           // "src -> dst"
    quint8 protocol = 0;
    quint32 ident = 0;
    qint32 fragments = 0;
    qint32 duplicates = 0;
    qint32 firstRow = 0;
    qint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    qint64 totalLength = -1;   // -1 until the last fragment was seen
    qint64 bytesReceived = 0;
    QString status;
    quint8 issue = 0;
};

// One direction of a TCP stream.
struct EthStreamRow {
    QString flow;
    QString protocol;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    qint32 segments = 0;
    qint32 someIpMessages = 0;
    qint32 retransmissions = 0;
    qint32 outOfOrder = 0;
    qint64 bytes = 0;
    qint64 missingBytes = 0;
    qint32 lostSync = 0;
    qint32 bufferedAtEnd = 0;
    qint32 syn = 0;
    qint32 fin = 0;
    qint32 rst = 0;
    QString status;
    quint8 issue = 0;
};

// One AVTP stream.
struct EthAvtpStreamRow {
    QString stream;
    QString subtype;
    QString format;
    QString destination;
    quint32 packets = 0;
    quint64 bytes = 0;
    quint32 lost = 0;
    quint32 repeated = 0;
    quint32 reordered = 0;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    qint32 lastSequence = -1;  // none seen
    qint32 problems = 0;
    quint8 issue = 0;
};

// One request/answer pair (ARP, DHCP, DNS, ICMP echo, SOME/IP).
struct EthTransactionRow {
    QString protocol;
    QString client;
    QString server;
    QString detail;
    qint32 requestRow = 0;
    quint32 responseRow = 0;
    quint64 requestTime = 0;
    quint64 responseTime = 0;
    QString status;
    quint8 issue = 0;
};

// SOME/IP statistics of one service and method.
struct EthSomeIpServiceRow {
    quint16 serviceId = 0;
    quint16 methodId = 0;
    qint32 requests = 0;
    qint32 fireAndForget = 0;
    qint32 responses = 0;
    qint32 errors = 0;
    qint32 noResponse = 0;
    qint32 orphans = 0;
    qint32 notifications = 0;
    qint32 warnings = 0;
    quint64 latencySum = 0;
    quint64 latencyMin = 0;
    quint64 latencyMax = 0;
    qint32 latencyCount = 0;
    quint32 firstRow = 0;
    quint64 periodSum = 0;
    quint64 periodMin = 0;
    quint64 periodMax = 0;
    qint32 periodCount = 0;
};

// One SOME/IP-SD service entry (offer or find).
struct EthSessionRow {
    QString kind;
    QString source;
    quint16 serviceId = 0;
    quint16 instanceId = 0;
    quint8 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 ttl = 0;
    QString endpoints;
    qint32 entries = 0;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    QString state;
    quint8 issue = 0;
};

// One SOME/IP-SD eventgroup subscription.
struct EthSessionEventRow {
    QString subscriber;
    QString server;
    quint16 serviceId = 0;
    quint16 instanceId = 0;
    quint8 majorVersion = 0;
    quint16 eventgroupId = 0;
    quint8 counter = 0;
    quint32 ttl = 0;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    QString state;
    quint8 issue = 0;
};

// One SOME/IP-TP reassembly.
struct EthSomeIpTpRow {
    QString flow;
    QString transport;
    quint16 serviceId = 0;
    quint16 methodId = 0;
    quint16 clientId = 0;
    quint16 sessionId = 0;
    quint8 messageType = 0;
    quint8 returnCode = 0;
    qint32 segments = 0;
    qint32 duplicateSegments = 0;
    quint32 firstRow = 0;
    quint32 lastRow = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    qint64 totalLength = -1;   // -1 until the last segment was seen
    quint64 bytesReceived = 0;
    quint8 complete = 0;
    quint8 issue = 0;
    QString status;
    QByteArray payload;
};

struct EthAnalysisResult {
    qint32 packetCount = 0;
    qint64 totalBytes = 0;
    quint64 firstTime = 0;
    quint64 lastTime = 0;
    qint32 someIpMessageCount = 0;
    qint32 someIpSdMessageCount = 0;
    qint32 someIpTpSegmentCount = 0;
    qint32 reassembledDatagramCount = 0;
    QMap<QString, EthProtocolNode> protocolTree;
    QList<EthAddressPairRow> addressPairs;
    QList<EthEndpointRow> endpoints;
    QVector<EthPacketSummary> summaries;
    QList<EthTransactionRow> transactions;
    QList<EthAvtpStreamRow> avtpStreams;
    QList<EthIpFragmentRow> ipFragments;
    QList<EthStreamRow> tcpStreams;
    QList<EthSomeIpTpRow> someIpTpRows;
    QList<EthSomeIpServiceRow> someIpServices;
    QList<EthSessionRow> sdServices;
    QList<EthSessionEventRow> sdSubscriptions;
    QList<EthExpertItemRow> expertItems;

    // Head to 0, every container empty.
    void clear();
};

// The one way a tracker reports an expert item.
void addExpertItem(QList<EthExpertItemRow> &items, const QString &group, const QString &severity,
                   const QString &subject, const QString &summary, int row, quint64 timePs);

// The separator of the levels of a protocol hierarchy key.
constexpr QChar kEthPathSeparator = QChar(0x1F);
