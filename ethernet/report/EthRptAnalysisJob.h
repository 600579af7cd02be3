#pragma once
// One analysis run of the Ethernet report, shared between the dialog (GUI
// thread) and its worker thread through a std::shared_ptr: the job lives
// until both have let go.
//
// Hand-over: the worker fills `packets` (when it reads a kept store) and
// `result`, then sets `finished`; only then may the GUI thread take them.
// The flags and counters are atomics, each written by one side:
//   GUI     cancelRequested (and readingDone before the start, when the
//           packets came from the page)
//   worker  readingDone, progressDone/Total, readFailed, finished
// After `finished` the worker may still write the packet store, from its own
// shared copy of the packets; the store write stops between parts when
// cancelRequested or the runner's shutdown is set.
//
// EthKeptReport is what a protocol-analyzer page keeps of its last analysis
// between two openings of the report (key, packets, result).

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthernetPackets.h"

#include <QString>
#include <QVector>

#include <atomic>

class EthRptAnalysisJob
{
public:
    QVector<EthernetReportPacket> packets;
    EthAnalysisResult result;
    QString key;           // report key of the data; empty when there is none
    QString keptFolder;    // packet store to read `packets` from; empty for a fresh analysis
    QString storeFolder;   // packet store to write `packets` to afterwards; empty: no write
    // The analysis trackers (reassembly, sequence checks, transactions,
    // SOME/IP) run; cleared only to measure what they cost.
    bool trackers = true;
    std::atomic<int> readingDone{0};
    std::atomic<int> progressDone{0};
    std::atomic<int> progressTotal{0};
    std::atomic<int> cancelRequested{0};
    std::atomic<int> readFailed{0};
    std::atomic<int> finished{0};

    // The body on the worker: read the kept store (when keptFolder is set),
    // analyse, set finished, write the store (when storeFolder is set and no
    // cancel came).
    void run();

    // The analysis driver over `packets` (which it may put into time order).
    // The result is empty when the run was cancelled (cancel set, or the
    // runner shutting down). progress may be empty, cancel null.
    void analyze(const EthProgressFunction &progress, EthAnalysisResult &out, const std::atomic<int> *cancel);
};

// The driver's last step: each expert item raises the severity of the frame
// of its row (3 error, 2 warning, 1 any other), and a warning or error
// gives the frame colour class 11.
void ethMarkExpertItems(EthAnalysisResult &result);

struct EthKeptReport {
    QString key;   // empty: nothing kept
    QVector<EthernetReportPacket> packets;
    EthAnalysisResult result;

    // Empties the kept report; the containers are freed in the background.
    void discard();
};
