// 10BASE-T1S capture work, each case beside its reference of the same run:
//   T1SDecodeDemo   demonstration 10BASE-T1S words through the walker, the
//                   decoder, the statistics and the row store (words/s); the
//                   link streams 1.25 million words per second in real time
//   I2CDecodeDemo   the I2C module's figure on its demonstration words, the
//                   same path (words/s)
//   PcapExport      PCAP export of 10^6 frame rows of the 10BASE-T1S module
//                   (the decoder's compact rows, repeated), bytes_per_second
//   PcapngExport    the same as PCAPNG
//   PlainWrite      the bytes of the PCAP export written as they are, from
//                   memory into a file in 1 MiB writes (bytes_per_second)
// The files go into the benchmark's temporary folder.

#include "pa/framework/PAPacketExport.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/t1s/T1SModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/T1SWordSource.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace pa::modules::t1s;

constexpr qint64 kExportRows = 1000000;

// `seconds` of a demonstration word source as the instrument streams it.
std::vector<quint32> demoWords(qint32 protocolId, qint32 key, quint64 sampleRate, quint64 seconds)
{
    sim::TrafficScenario scenario(3);
    sim::PaStreamConfig config;
    config.key = key;
    config.protocolId = protocolId;
    config.sampleRate = sampleRate;
    config.scenario = &scenario;
    // Made directly: the registry's entries live in objects nothing else here asks for.
    auto source = protocolId == XBaseT1SProtocolId ? simpa::makeT1SWordSource(config) : simpa::makeI2CWordSource(config);
    std::vector<uint32_t> out;
    if (!source)
        return {};
    const quint64 end = seconds * 1000000000000ull;
    for (quint64 t = 1000000000ull; t < end; t += 10000000000ull)   // in 10 ms pieces
        source->produce(t, out);
    source->finish(end, out);
    return std::vector<quint32>(out.begin(), out.end());
}

const std::vector<quint32> &t1sWords()
{
    static const std::vector<quint32> w = demoWords(XBaseT1SProtocolId, XBaseT1SProtocolId, 200000000, 4);
    return w;
}

const std::vector<quint32> &i2cWords()
{
    static const std::vector<quint32> w = demoWords(100, 100, 50000000, 10);
    return w;
}

// One capture of `words` in read-queue blocks through a fresh module and row store.
struct Run {
    Run(qint32 protocolId) : protocol(protocolId)
    {
        SelectProtocol(&ctx, protocolId);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    }
    ~Run() { CloseModule(&ctx); }
    void feed(const std::vector<quint32> &words)
    {
        const qint64 blockBytes = 32000 * 4;
        const qint64 total = qint64(words.size()) * 4;
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
    }
    qint32 protocol;
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

void decodeBench(benchmark::State &state, qint32 protocolId, const std::vector<quint32> &words)
{
    if (words.empty()) {
        state.SkipWithError("no demonstration words");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto run = std::make_unique<Run>(protocolId);
        state.ResumeTiming();
        run->feed(words);
        rows += run->store.Count();
        state.PauseTiming();
        run.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["words"] = double(words.size());
}

void T1SDecodeDemo(benchmark::State &state) { decodeBench(state, XBaseT1SProtocolId, t1sWords()); }
void I2CDecodeDemo(benchmark::State &state) { decodeBench(state, 100, i2cWords()); }

// 10^6 frame rows: the decoder's frame rows of the demonstration capture,
// repeated with rising times.
struct FrameTable {
    FrameTable()
    {
        Run run(XBaseT1SProtocolId);
        run.feed(t1sWords());
        std::vector<qint64> frames;
        for (qint64 r = 0; r < run.store.Count(); ++r)
            if (!(run.store.At(quint64(r))->cells.Fields() & T1SFieldBeacon))
                frames.push_back(r);
        if (frames.empty())
            return;
        store.Reserve(quint64(kExportRows));
        const qint64 span = run.store.At(quint64(frames.back()))->time + 1000000;
        for (qint64 i = 0; i < kExportRows; ++i) {
            const size_t k = size_t(i) % frames.size();
            PAReportRecord r = *run.store.At(quint64(frames[k]));
            r.time += span * (i / qint64(frames.size()));
            store.AppendTaking(r);
        }
    }
    PARowStore store;
};

FrameTable &frameTable()
{
    static FrameTable t;
    return t;
}

QTemporaryDir &folder()
{
    static QTemporaryDir d;
    return d;
}

// The value columns of the module's rows (without the time).
constexpr int kValueColumns = T1SCell::Information + 1;

void exportBench(benchmark::State &state, PAPacketFormat format)
{
    FrameTable &t = frameTable();
    if (t.store.Count() != kExportRows) {
        state.SkipWithError("no frame rows");
        return;
    }
    const PAStorePacketRows rows(t.store);
    const QString file = folder().filePath(QStringLiteral("t1s.pcap"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const PAPacketWriteResult r = PAWritePacketFile(file, format, rows, kValueColumns, PAPacketTime{0, PANoTime, 0});
        if (!r.ok || r.packets != kExportRows) {
            state.SkipWithError("export failed");
            break;
        }
        bytes = QFileInfo(file).size();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["rows"] = double(kExportRows);
    QFile::remove(file);
}

void PcapExport(benchmark::State &state) { exportBench(state, PAPacketFormat::Pcap); }
void PcapngExport(benchmark::State &state) { exportBench(state, PAPacketFormat::Pcapng); }

void PlainWrite(benchmark::State &state)
{
    FrameTable &t = frameTable();
    const QString source = folder().filePath(QStringLiteral("source.pcap"));
    if (t.store.Count() != kExportRows ||
        !PAWritePacketFile(source, PAPacketFormat::Pcap, PAStorePacketRows(t.store), kValueColumns,
                           PAPacketTime{0, PANoTime, 0})
             .ok) {
        state.SkipWithError("no source bytes");
        return;
    }
    QFile in(source);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    in.close();
    QFile::remove(source);
    const QString file = folder().filePath(QStringLiteral("plain.bin"));
    constexpr qint64 chunk = 1 << 20;
    for (auto _ : state) {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write");
            break;
        }
        for (qint64 at = 0; at < bytes.size(); at += chunk)
            out.write(bytes.constData() + at, qMin(chunk, bytes.size() - at));
        out.close();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    QFile::remove(file);
}

} // namespace

BENCHMARK(T1SDecodeDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(I2CDecodeDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PcapExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PcapngExport)->Unit(benchmark::kMillisecond)->UseRealTime();
