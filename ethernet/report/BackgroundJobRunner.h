#pragma once
// The runner of background jobs of the Ethernet report and the media export:
// each job runs once on a std::thread of its own. Finished threads are joined
// when the next job starts; at the end of the program an exit routine (a Qt
// post routine when an application object exists, else atexit) waits for
// every thread still running. Once that routine has begun, jobs run on the
// calling thread.
//
// discardInBackground frees the large containers of a report (frames,
// analysis result, row index) on a runner thread, so that the GUI thread
// never stalls on millions of rows.
//
// Threads: run() and discardInBackground() may be called from any thread;
// the job list is guarded by one mutex; threads are joined outside it at exit.

#include "ethernet/report/EthAnalysisResult.h"
#include "ethernet/report/EthernetPackets.h"

#include <QHash>

#include <functional>
#include <memory>

class BackgroundJobRunner
{
public:
    BackgroundJobRunner() = delete;

    // Runs the job once on a thread of its own (returns at once), or on the
    // calling thread when no thread can be started or the exit routine runs.
    static void run(std::function<void()> job);
    // Set once the exit routine starts; long jobs stop at their next check.
    static bool shuttingDown();
    // The exit routine: waits for every job thread. Registered by the first
    // run(); tests call it to end the runner in the middle of a process.
    static void shutdown();
    // Threads not yet joined (running or finished).
    static int threadCount();
};

// The large containers of one report, freed together off the GUI thread.
struct EthReportDataBundle {
    QVector<EthernetReportPacket> packets;
    EthAnalysisResult result;
    QHash<int, int> packetIndexByRow;
};

// Takes the bundle and frees it on a runner thread; null does nothing.
void discardInBackground(std::unique_ptr<EthReportDataBundle> bundle);
