#pragma once
// RCP endpoint learning of the analysis: the EP0 register reads of RC
// servers in a capture (RCP read requests to byte bus 0 and their responses,
// in NTSCF and TSCF frames) give the servers' endpoint types. The analysis
// merges them into the endpoint list of the program's data folder (through
// the table's own merge: a temporary file and a rename under its mutex,
// never over a file that does not parse) before it dissects the packets,
// and reports each learned endpoint as an "RCP" note: added, already set,
// or not written.
//
// Threads: any; the endpoint file is touched only through the table's
// functions, which lock.

#include "ethernet/dissect/RcpEndpointTable.h"
#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthernetPackets.h"

#include <QHash>
#include <QList>
#include <QVector>

#include <atomic>

// The endpoints learned from the EP0 reads of `packets`; empty when
// cancelled (the flag is polled every 4096 packets). `rowTimes`, when given,
// gets the time of every row that carried an EP0 message.
QList<RcpLearnedEndpoint> scanRcpEndpoints(const QVector<EthernetReportPacket> &packets,
                                           const std::atomic<int> *cancel, QHash<int, qint64> *rowTimes = nullptr);

// Scans, merges what was learned into the endpoint list and adds one expert
// item per learned endpoint.
void learnRcpEndpoints(const QVector<EthernetReportPacket> &packets, EthAnalysisResult &result,
                       const std::atomic<int> *cancel);
