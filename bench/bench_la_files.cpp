// Logic-analyzer files of a 10^8-sample store: the save of a capture file (header
// and waveform block through compressed blocks) and its load, each beside a
// plain write or read of the same number of bytes (the store's timestamps and
// sample bytes, 10 bytes per sample) to the same folder; the exports (Value
// Change Dump, binary sample words) beside a plain write of their file's size.
// All in the same run; rates are of the wall-clock time (the save and load
// pack and unpack blocks on several threads). The load and the plain read run
// twice: with the file in the system's cache (the read is then a copy in
// memory) and with the cached copy dropped, so that the bytes come from the disk.
// The save waits until its file is on the disk before it replaces the old one;
// the plain write runs with and without that wait.
//
// The store: 10^8 stored samples of 16 channels at 200 MHz, each lasting four
// sample periods, counting in Gray code (one channel changes per sample), shown
// as sixteen channel rows.

#include "la/files/CaptureFile.h"
#include "la/files/LaWaveformBlock.h"
#include "la/files/SampleExport.h"
#include "la/store/WfmList.h"
#include "platform/FileReadAt.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kSamples = 100000000;
constexpr qint64 kRate = 200000000;
constexpr quint64 kStepPs = 4 * 5000;

WFM_LIST &store()
{
    static std::unique_ptr<WFM_LIST> w;
    if (!w) {
        w = std::make_unique<WFM_LIST>();
        w->resetToRam();
        const qint64 step = 1 << 20;
        std::vector<quint64> t(static_cast<size_t>(step));
        std::vector<quint8> d(static_cast<size_t>(step) * 2);
        for (qint64 at = 0; at < kSamples; at += step) {
            const qint64 k = std::min(step, kSamples - at);
            for (qint64 i = 0; i < k; ++i) {
                const quint64 n = quint64(at + i);
                t[size_t(i)] = n * kStepPs;
                const quint16 g = quint16(n ^ (n >> 1));
                d[size_t(i) * 2] = quint8(g);
                d[size_t(i) * 2 + 1] = quint8(g >> 8);
            }
            w->appendEntries(t.data(), d.data(), k);
        }
        w->openForRead();
    }
    return *w;
}

la::files::ExportJob job()
{
    la::files::ExportJob j;
    j.store = &store();
    j.sampleRate = kRate;
    for (int c = 0; c < 16; ++c) {
        la::files::ExportRow row;
        row.name = QByteArray("D") + QByteArray::number(c);
        row.channels = {c};
        j.rows.push_back(row);
    }
    return j;
}

QString outPath(const char *name) { return bench::file(QString("bench_la_files_") + name); }

// Bytes written by the last export of each kind, for the plain write of the same size.
qint64 g_vcdBytes = 0;
qint64 g_binBytes = 0;

template <typename Fn>
void exportCase(benchmark::State &st, const char *name, qint64 &bytes, Fn fn)
{
    const la::files::ExportJob j = job();
    const QString path = outPath(name);
    for (auto _ : st) {
        if (!fn(j, path)) {
            st.SkipWithError("export failed");
            break;
        }
        bytes = QFileInfo(path).size();
    }
    QFile::remove(path);
    st.SetBytesProcessed(qint64(st.iterations()) * bytes);
    st.counters["samples"] = double(kSamples);
    st.counters["file_MB"] = double(bytes) / 1e6;
}

// A plain write of `bytes` bytes; `toDisk` waits until the disk has them, as a
// capture-file save does before it replaces the old file.
void plainWrite(benchmark::State &st, const char *name, qint64 bytes, bool toDisk = false)
{
    if (bytes <= 0) {
        st.SkipWithError("run the export case first");
        return;
    }
    const QString path = outPath(name);
    const QByteArray piece(36864 + 4096, 'x');
    for (auto _ : st) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            st.SkipWithError("cannot create the file");
            break;
        }
        for (qint64 left = bytes; left > 0;) {
            const qint64 n = std::min<qint64>(left, piece.size());
            f.write(piece.constData(), n);
            left -= n;
        }
        if (toDisk && (!f.flush() || !platform::syncFileData(f.handle()))) {
            st.SkipWithError("the file cannot be written to the disk");
            break;
        }
        f.close();
    }
    QFile::remove(path);
    st.SetBytesProcessed(qint64(st.iterations()) * bytes);
}

// ---- Capture file save and load ----------------------------------------------

constexpr qint64 kStoreBytes = kSamples * (8 + 2);

bool saveCaptureFile(const QString &path)
{
    CaptureFileWriter w(path);
    if (!w.open())
        return false;
    CaptureFileHeader h;
    h.pageKind = 1;
    h.protocolId = capfile::DefaultModeId;
    h.deviceTexts = QStringList{QStringLiteral("DEMO")};
    writeCaptureFileHeader(*w.stream(), h);
    la::files::WaveformBlockSource src;
    src.store = &store();
    CURSOR_INFO cursors{};
    src.cursors = &cursors;
    if (la::files::writeWaveformBlock(*w.stream(), src, la::files::SampleIo()) != la::files::BlockStatus::Ok)
        return false;
    return w.commit();
}

// The file the save writes and the load reads (every repetition of both); removed at exit.
const QString &savedFile()
{
    struct Saved {
        QString path = outPath("capture.PLW");
        ~Saved() { QFile::remove(path); }
    };
    static const Saved saved;
    return saved.path;
}

void BM_SaveCaptureFile(benchmark::State &st)
{
    store();
    const std::clock_t cpu0 = std::clock();
    for (auto _ : st) {
        if (!saveCaptureFile(savedFile())) {
            st.SkipWithError("save failed");
            break;
        }
    }
    st.SetBytesProcessed(qint64(st.iterations()) * kStoreBytes);
    // Processor time of every thread (packing, writing), per save.
    st.counters["all_threads_cpu_ms"] =
        1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC / double(std::max<qint64>(st.iterations(), 1));
    st.counters["file_MB"] = double(QFileInfo(savedFile()).size()) / 1e6;
}

void BM_PlainWriteStoreBytes(benchmark::State &st) { plainWrite(st, "store_plain", kStoreBytes); }
// The save ends with the file on the disk; this reference does the same.
void BM_PlainWriteStoreBytesToDisk(benchmark::State &st) { plainWrite(st, "store_plain_disk", kStoreBytes, true); }

// Lets the system forget its cached copy of the file (not timed), so that the
// next read comes from the disk.
bool dropCachedCopy(benchmark::State &st, const QString &path)
{
    st.PauseTiming();
    const bool dropped = platform::dropCachedFile(QFile::encodeName(path).constData());
    st.ResumeTiming();
    if (!dropped)
        st.SkipWithError("the cached copy of the file cannot be dropped");
    return dropped;
}

// Reads the file in 1 MiB pieces into `at` (advancing it when `advance`).
qint64 readPlainFile(benchmark::State &st, const QString &path, char *at, bool advance)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        st.SkipWithError("cannot open the file");
        return -1;
    }
    qint64 total = 0;
    for (qint64 n; (n = f.read(at + (advance ? total : 0), 1 << 20)) > 0;)
        total += n;
    return total;
}

// The load of the saved file; `fromDisk` lets the system forget its cached
// copy of the file first (not timed), so the packed bytes come from the disk.
void loadCase(benchmark::State &st, bool fromDisk)
{
    if (!QFileInfo::exists(savedFile())) {
        st.SkipWithError("run the save case first");
        return;
    }
    // The save writes its file past the system's cache: the cached case
    // reads it once first (not timed), as the plain read's file is cached.
    if (!fromDisk) {
        QByteArray piece(1 << 20, Qt::Uninitialized);
        if (readPlainFile(st, savedFile(), piece.data(), false) < 0)
            return;
    }
    double cpuMs = 0;
    for (auto _ : st) {
        if (fromDisk && !dropCachedCopy(st, savedFile()))
            break;
        const std::clock_t cpu0 = std::clock();
        auto owned = std::make_unique<WFM_LIST>();
        WFM_LIST &back = *owned;
        back.resetToRam();
        CaptureFileReader r;
        la::files::WaveformBlockHead head;
        std::vector<la::files::WaveformNote> notes;
        if (r.open(savedFile()) != CaptureFileStatus::Ok ||
            la::files::readWaveformBlockHead(*r.bodyStream(), head) != la::files::BlockStatus::Ok ||
            la::files::readSampleSection(*r.bodyStream(), back, head.version, la::files::SampleIo()) !=
                la::files::BlockStatus::Ok ||
            la::files::readWaveformBlockTail(*r.bodyStream(), head, {}, notes) != la::files::BlockStatus::Ok ||
            back.count() != kSamples) {
            st.SkipWithError("load failed");
            break;
        }
        cpuMs += 1000.0 * double(std::clock() - cpu0) / CLOCKS_PER_SEC;
        // Handing the store's memory back is not part of the load.
        st.PauseTiming();
        owned.reset();
        st.ResumeTiming();
    }
    st.SetBytesProcessed(qint64(st.iterations()) * kStoreBytes);
    // Processor time of every thread (unpacking, faulting the store in), per load.
    st.counters["all_threads_cpu_ms"] = cpuMs / double(std::max<qint64>(st.iterations(), 1));
}

void BM_LoadCaptureFile(benchmark::State &st) { loadCase(st, false); }
void BM_LoadCaptureFileFromDisk(benchmark::State &st) { loadCase(st, true); }

// The plain-read file: the store's number of bytes.
bool writePlainReadFile(benchmark::State &st, const QString &path)
{
    QFile f(path);
    const QByteArray piece(1 << 20, 'x');
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        st.SkipWithError("cannot create the file");
        return false;
    }
    for (qint64 left = kStoreBytes; left > 0; left -= piece.size())
        f.write(piece.constData(), std::min<qint64>(left, piece.size()));
    return true;
}

// The plain read of the store's number of bytes through one cache-sized buffer;
// `fromDisk` as in loadCase.
void plainReadCase(benchmark::State &st, const char *name, bool fromDisk)
{
    const QString path = outPath(name);
    if (!writePlainReadFile(st, path))
        return;
    QByteArray piece(1 << 20, Qt::Uninitialized);
    for (auto _ : st) {
        if (fromDisk && !dropCachedCopy(st, path))
            break;
        const qint64 total = readPlainFile(st, path, piece.data(), false);
        if (total < 0)
            break;
        benchmark::DoNotOptimize(total);
    }
    QFile::remove(path);
    st.SetBytesProcessed(qint64(st.iterations()) * kStoreBytes);
}

// The reference of the goal.
void BM_PlainReadStoreBytes(benchmark::State &st) { plainReadCase(st, "store_plain_read", false); }
// The bytes come from the disk, as the load's do in BM_LoadCaptureFileFromDisk.
void BM_PlainReadStoreBytesFromDisk(benchmark::State &st) { plainReadCase(st, "store_plain_read_disk", true); }

// A second reference, closer to what a load must do: the bytes land in memory
// of their own, fresh for each read (freeing it is not timed, as in the load).
void BM_PlainReadStoreBytesIntoMemory(benchmark::State &st)
{
    const QString path = outPath("store_plain_read_mem");
    if (!writePlainReadFile(st, path))
        return;
    for (auto _ : st) {
        std::unique_ptr<char[]> dest(new char[size_t(kStoreBytes)]);
        const qint64 total = readPlainFile(st, path, dest.get(), true);
        if (total < 0)
            break;
        benchmark::DoNotOptimize(dest[size_t(kStoreBytes - 1)]);
        st.PauseTiming();
        dest.reset();
        st.ResumeTiming();
    }
    QFile::remove(path);
    st.SetBytesProcessed(qint64(st.iterations()) * kStoreBytes);
}

void BM_ExportVcd(benchmark::State &st) { exportCase(st, "vcd", g_vcdBytes, la::files::saveVcdFile); }
void BM_PlainWriteVcdBytes(benchmark::State &st) { plainWrite(st, "vcd_plain", g_vcdBytes); }
void BM_ExportBinary(benchmark::State &st) { exportCase(st, "bin", g_binBytes, la::files::saveBinFile); }
void BM_PlainWriteBinaryBytes(benchmark::State &st) { plainWrite(st, "bin_plain", g_binBytes); }

} // namespace

BENCHMARK(BM_SaveCaptureFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainWriteStoreBytes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainWriteStoreBytesToDisk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_LoadCaptureFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainReadStoreBytes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainReadStoreBytesIntoMemory)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_LoadCaptureFileFromDisk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainReadStoreBytesFromDisk)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportVcd)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainWriteVcdBytes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ExportBinary)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PlainWriteBinaryBytes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
