// The Ethernet report on a capture of 10^6 frames, beside tshark's
// statistics run on the same file in the same run.
//
// The capture is the mixed one of the dissector's benchmark, written at start
// by tests/ethernet/fixtures/make_fixtures.py --bench (python3-scapy) and
// read through the test-only PCAP reader. Cases:
//   AnalyseMixed              EthRptAnalysisJob::analyze (frames_per_second, peak_rss_MB)
//   AnalyseMixedNoTrackers    the same without the analysis trackers (what they cost)
//   AnalyseMixedTrackerCost   both, one after the other in alternating order in
//                             every iteration, so that neither meets a warmer
//                             heap: with_ms, without_ms and their ratio (goal <= 1.5)
//   AnalyseSomeIpTcp          2.5 x 10^5 segments of four SOME/IP-over-TCP streams
//                             (messages split over segments, a loss every 5000)
//   AnalyseFragments          2.5 x 10^5 IPv4 fragments, three per UDP datagram
//   TsharkSomeIpTcp, TsharkFragments
//                             tshark -n -q -z io,phs on those two files (with its
//                             TCP and IP reassembly, SOME/IP decoded on port 30501)
//   SortPacketList<column>    the packet list's proxy sorted by Protocol, Info and No. (ms)
//   SearchPacketList          a text search applied through the filter box (ms)
//   StoreWrite, StoreRead     the packet store (bytes_per_second of the part files)
//   TsharkStats               tshark -n -q -z io,phs -z conv,ip -z endpoints,ip -r file
//                             (frames_per_second; one run, its start-up included)
// The list cases work on the report window itself (offscreen), so they
// measure what the user waits for. PELLUCAST_BENCH_ETH_FRAMES sets the frame count.

#include "ethernet/report/EthPacketStore.h"
#include "ethernet/report/EthRptAnalysisJob.h"
#include "ethernet/report/ui/EthernetReportDlg.h"
#include "support/BenchFolder.h"
#include "tests/support/PcapReader.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

namespace {

// The generated folder and the packets read from its mixed file. The other captures are opened
// from the same folder later on, so dir must stay alive for the whole run.
struct Capture {
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QString path;
    QVector<EthernetReportPacket> packets;
};

// Creates the one QApplication on first use. The report window is made of widgets, which need a
// QApplication and not just a QCoreApplication.
QApplication &application()
{
    static QApplication *app = []() {
        // Qt picks its platform plugin while the application is constructed, so the variable has
        // to be set before. It replaces any value from the environment, and no display is needed.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_eth_report";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Generates and reads the mixed capture on first use, outside the timed loops of cases that go
// through ready(). A failure is kept in error, and the generator is not run again.
Capture &capture()
{
    static Capture c = []() {
        // The application is created before any other Qt work here, so every case that goes
        // through capture() has one.
        application();
        Capture out;
        out.dir = std::make_unique<QTemporaryDir>(bench::file(QStringLiteral("capture-XXXXXX")));
        const QByteArray count = qgetenv("PELLUCAST_BENCH_ETH_FRAMES");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(PC_BENCH_SOURCE_DIR "/tests/ethernet/fixtures/make_fixtures.py"), QStringLiteral("--bench"),
                 out.dir->path(), count.isEmpty() ? QStringLiteral("1000000") : QString::fromLatin1(count)});
        // Gives up after ten minutes. A python3 that cannot be started also makes the wait return
        // false.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            out.error = QStringLiteral("make_fixtures.py --bench failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return out;
        }
        out.path = QDir(out.dir->path()).filePath(QStringLiteral("bench_mixed.pcap"));
        // The reader writes its own message into error, which is how ready() learns of an
        // unreadable file.
        if (!testenv::readPcapReportPackets(out.path, out.packets, &out.error))
            return out;
        return out;
    }();
    return c;
}

// One of the other captures written beside the mixed one, read once.
struct Side {
    QString path;
    QVector<EthernetReportPacket> packets;
    QString error;
};

// Returns a capture by file name, reading it on the first request. The result is kept even if the
// reading failed, so callers check error and the packet count. References stay valid when further
// names are added, since std::map does not move its elements.
Side &side(const char *name)
{
    static std::map<std::string, Side> sides;
    auto it = sides.find(name);
    if (it == sides.end()) {
        Side s;
        s.path = QDir(capture().dir->path()).filePath(QString::fromLatin1(name));
        testenv::readPcapReportPackets(s.path, s.packets, &s.error);
        it = sides.emplace(name, s).first;
    }
    return it->second;
}

// Reads the peak resident memory from the VmHWM line, which Linux gives in kB: a value of 524288
// kB becomes 512. Without the file or the line the result is 0. The peak covers the whole life of
// the process, so a case also shows what earlier cases reached.
double peakRssMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Every case calls this first and returns on false. It triggers the generation of the capture and
// reports its error as the reason for skipping.
bool ready(benchmark::State &state)
{
    Capture &c = capture();
    if (!c.error.isEmpty()) {
        state.SkipWithError(c.error.toLocal8Bit().constData());
        return false;
    }
    return true;
}

// The report window holding the analysis of the capture (made once).
struct Report {
    EthKeptReport kept;
    std::unique_ptr<EthernetReportDlg> dlg;
};

// Analyses the capture and opens the window on first use. The sort and search cases share it and
// ask for it before their loops, so this cost is in none of their figures. Callers must have
// passed ready().
Report &report()
{
    static Report r = []() {
        Report out;
        EthRptAnalysisJob job;
        job.packets = capture().packets;
        job.analyze(nullptr, job.result, nullptr);
        out.kept.key = QStringLiteral("bench");
        out.kept.packets = job.packets;
        out.kept.result = job.result;
        out.dlg = std::make_unique<EthernetReportDlg>(nullptr);
        out.dlg->showKeptReport(&out.kept, []() { return QStringLiteral("bench"); });
        return out;
    }();
    return r;
}

void BM_AnalyseMixed(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QVector<EthernetReportPacket> &packets = capture().packets;
    for (auto _ : state) {
        // A new job for each iteration gives the analysis an empty result to fill. Assigning the
        // packets shares the vector's data instead of copying a million entries, but freeing the
        // job at the end of the pass is timed.
        EthRptAnalysisJob job;
        job.packets = packets;
        job.analyze(nullptr, job.result, nullptr);
        benchmark::DoNotOptimize(job.result.packetCount);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(packets.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

// The common loop of the cases that choose the trackers explicitly; BM_AnalyseMixed leaves that
// member at its default. Packets must not be destroyed during the run, as only a reference is
// held.
void analyseCase(benchmark::State &state, const QVector<EthernetReportPacket> &packets, bool trackers)
{
    for (auto _ : state) {
        EthRptAnalysisJob job;
        job.packets = packets;
        job.trackers = trackers;
        job.analyze(nullptr, job.result, nullptr);
        benchmark::DoNotOptimize(job.result.packetCount);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(packets.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_rss_MB"] = peakRssMegabytes();
}

void BM_AnalyseMixedNoTrackers(benchmark::State &state)
{
    if (ready(state))
        analyseCase(state, capture().packets, false);
}

void BM_AnalyseMixedTrackerCost(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QVector<EthernetReportPacket> &packets = capture().packets;
    double with = 0, without = 0;
    bool trackersFirst = false;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            // Picks the variant for each half. With trackersFirst false, k = 0 runs without
            // trackers and k = 1 with them; the next iteration has it true and the order is
            // reversed.
            const bool trackers = (k == 0) == trackersFirst;
            const auto start = std::chrono::steady_clock::now();
            {
                // The inner block destroys the job before the clock is read again. Freeing the
                // result is thus charged to the variant that made it, and the other one starts
                // with that memory released.
                EthRptAnalysisJob job;
                job.packets = packets;
                job.trackers = trackers;
                job.analyze(nullptr, job.result, nullptr);
                benchmark::DoNotOptimize(job.result.packetCount);
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (trackers ? with : without) += ms;
        }
        trackersFirst = !trackersFirst;
    }
    // The sums cover all iterations, so they are divided to give the mean of one run. Over 4
    // iterations, 6000 ms with and 4000 ms without become 1500 and 1000, a ratio of 1.5.
    const double n = double(state.iterations());
    state.counters["with_ms"] = with / n;
    state.counters["without_ms"] = without / n;
    state.counters["ratio"] = without > 0 ? with / without : 0;
}

// Runs the analysis with trackers on one of the side captures. An empty capture is an error too,
// as a rate over no frames would say nothing about the analysis.
void sideCase(benchmark::State &state, const char *name)
{
    if (!ready(state))
        return;
    const Side &s = side(name);
    if (!s.error.isEmpty() || s.packets.isEmpty()) {
        state.SkipWithError(s.error.isEmpty() ? "empty capture" : s.error.toLocal8Bit().constData());
        return;
    }
    analyseCase(state, s.packets, true);
}

void BM_AnalyseSomeIpTcp(benchmark::State &state)
{
    sideCase(state, "bench_someip_tcp.pcap");
}

void BM_AnalyseFragments(benchmark::State &state)
{
    sideCase(state, "bench_fragments.pcap");
}

// Times tshark's protocol hierarchy statistics on a side capture, with the caller's options placed
// before them. No reassembly setting is passed, unlike in the dissector's benchmark, so tshark's
// own defaults apply.
void tsharkCase(benchmark::State &state, const char *name, const QStringList &options)
{
    if (!ready(state))
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    // The packets are read only for their number, which the rate needs; tshark opens the file
    // itself.
    const Side &s = side(name);
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("tshark"), QStringList{QStringLiteral("-n"), QStringLiteral("-q")} + options +
                                              QStringList{QStringLiteral("-z"), QStringLiteral("io,phs"),
                                                          QStringLiteral("-r"), s.path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("tshark failed");
            return;
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(s.packets.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TsharkSomeIpTcp(benchmark::State &state)
{
    // Tells tshark to decode TCP port 30501 as SOME/IP, so that the messages inside the streams
    // are dissected and not just counted as TCP.
    tsharkCase(state, "bench_someip_tcp.pcap", {QStringLiteral("-d"), QStringLiteral("tcp.port==30501,someip")});
}

void BM_TsharkFragments(benchmark::State &state)
{
    tsharkCase(state, "bench_fragments.pcap", {});
}

// Sorts the packet list through the window's own model, found by object name. Renaming that view
// would make findChild return null here and in the search case.
void sortCase(benchmark::State &state, int column)
{
    if (!ready(state))
        return;
    EthernetReportDlg &dlg = *report().dlg;
    QAbstractItemModel *proxy = dlg.findChild<QTableView *>(QStringLiteral("m_pPacketView"))->model();
    const EthRptTableBinding *b = dlg.findBinding(dlg.findChild<QTableView *>(QStringLiteral("m_pPacketView")));
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        // A new result for every run, so the keys are read anew, as after an analysis.
        b->model->resetModel();
        proxy->sort(column, order);
        // The direction changes each time, so three iterations sort ascending, descending and
        // ascending, and no run repeats the order of the one before.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    // Column -1 puts a sort proxy back into the order of its source, so the next case does not
    // start from a sorted list.
    proxy->sort(-1);
    state.counters["rows"] = proxy->rowCount();
}

void BM_SortPacketListProtocol(benchmark::State &state)
{
    // The number is the column's position in the packet list: 4 for Protocol, and below 6 for Info
    // and 0 for No. Moving a column there means changing it here.
    sortCase(state, 4);
}

void BM_SortPacketListInfo(benchmark::State &state)
{
    sortCase(state, 6);
}

void BM_SortPacketListNo(benchmark::State &state)
{
    sortCase(state, 0);
}

// Types a text and clicks Apply, as a user would, and times it until the number of visible rows is
// known.
void BM_SearchPacketList(benchmark::State &state)
{
    if (!ready(state))
        return;
    EthernetReportDlg &dlg = *report().dlg;
    QLineEdit *edit = dlg.findChild<QLineEdit *>(QStringLiteral("m_pPacketFilterEdit"));
    QPushButton *apply = dlg.findChild<QPushButton *>(QStringLiteral("m_pPacketFilterApplyBtn"));
    int shown = 0;
    for (auto _ : state) {
        edit->setText(QStringLiteral("who has 192.168.2.2"));
        apply->click();
        shown = dlg.findChild<QTableView *>(QStringLiteral("m_pPacketView"))->model()->rowCount();
        // Clearing the filter applies it once more over the full list. The timer is paused for
        // that, and each iteration starts from the unfiltered list.
        state.PauseTiming();
        edit->clear();
        apply->click();
        state.ResumeTiming();
    }
    state.counters["shown"] = shown;
}

// Adds up the sizes of the files directly inside the folder. Subfolders are not entered, so data
// kept in one would be missing from the throughput.
qint64 folderBytes(const QString &path)
{
    qint64 n = 0;
    QDirIterator it(path, QDir::Files);
    while (it.hasNext()) {
        it.next();
        n += it.fileInfo().size();
    }
    return n;
}

// Writes the whole capture into the same folder in each iteration, under the key that the read
// case looks for.
void BM_StoreWrite(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QString store = EthPacketStore::prepareFolder(bench::file(QStringLiteral("store")));
    for (auto _ : state) {
        if (!EthPacketStore::write(store, QStringLiteral("bench"), capture().packets, nullptr)) {
            state.SkipWithError("the store could not be written");
            return;
        }
    }
    // The folder is measured once, after the loop, and taken as the size of each pass: 2
    // iterations with 300 MB on disk count as 600 MB.
    state.SetBytesProcessed(state.iterations() * folderBytes(store));
}

void BM_StoreRead(benchmark::State &state)
{
    if (!ready(state))
        return;
    const QString store = EthPacketStore::prepareFolder(bench::file(QStringLiteral("store")));
    // Uses the store left by the write case if its key matches, and otherwise writes it here, so
    // this case can also be run alone. Either way it happens before the timed loop.
    if (EthPacketStore::storedKey(store) != QLatin1String("bench"))
        EthPacketStore::write(store, QStringLiteral("bench"), capture().packets, nullptr);
    for (auto _ : state) {
        // Declared inside the loop, so every read fills an empty vector and freeing it is part of
        // the iteration.
        QVector<EthernetReportPacket> back;
        if (!EthPacketStore::read(store, QStringLiteral("bench"), back, nullptr, nullptr)) {
            state.SkipWithError("the store could not be read");
            return;
        }
        benchmark::DoNotOptimize(back.size());
    }
    state.SetBytesProcessed(state.iterations() * folderBytes(store));
}

// Runs three statistics in a single tshark pass over the mixed capture: protocol hierarchy, IPv4
// conversations and IPv4 endpoints.
void BM_TsharkStats(benchmark::State &state)
{
    if (!ready(state))
        return;
    if (QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("tshark"),
                {QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-z"), QStringLiteral("io,phs"),
                 QStringLiteral("-z"), QStringLiteral("conv,ip"), QStringLiteral("-z"), QStringLiteral("endpoints,ip"),
                 QStringLiteral("-r"), capture().path});
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError("tshark failed");
            return;
        }
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(capture().packets.size()), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// A pass over the full capture is long, so the number of iterations is fixed instead of being
// searched for. UseRealTime bases the rates on elapsed time.
BENCHMARK(BM_AnalyseMixed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AnalyseMixedNoTrackers)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// An even number of iterations lets each order, with and without trackers first, occur equally
// often, here twice.
BENCHMARK(BM_AnalyseMixedTrackerCost)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_AnalyseSomeIpTcp)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_AnalyseFragments)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// One run is enough for a process started from scratch. Elapsed time is needed because the work is
// done in the child, outside this process's CPU time.
BENCHMARK(BM_TsharkSomeIpTcp)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TsharkFragments)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SortPacketListProtocol)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SortPacketListInfo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SortPacketListNo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SearchPacketList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Benchmarks run in the order they are registered, so writing comes before reading and the read
// case normally finds its store ready.
BENCHMARK(BM_StoreWrite)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_StoreRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TsharkStats)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
