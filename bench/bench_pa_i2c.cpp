// I2C firmware words through the walker, the I2C decoder and the row store:
// words per second and rows per second. A USB 2.0 stream carries at most
// about 15 million words per second.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"

#include <QMutex>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Ten seconds of the demonstration traffic as the instrument streams it.
const std::vector<quint32> &demoWords()
{
    static const std::vector<quint32> words = [] {
        sim::TrafficScenario scenario(3);
        sim::PaStreamConfig config;
        config.key = 100;
        config.protocolId = 100;
        config.sampleRate = 50000000;
        config.scenario = &scenario;
        // Asking the registry also links its code ahead of the generator's.
        auto source = sim::GeneratorRegistry::instance().hasPaWordSource(100)
                          ? sim::GeneratorRegistry::instance().createPaWordSource(config)
                          : simpa::makeI2CWordSource(config);
        std::vector<uint32_t> out;
        source->produce(10000000000000ull, out);
        return std::vector<quint32>(out.begin(), out.end());
    }();
    return words;
}

void BM_I2CWalkDecodeStore(benchmark::State &state)
{
    const std::vector<quint32> &words = demoWords();
    const qint32 blockBytes = 32000 * 4;   // blocks of the capture's read queue
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        SelectProtocol(&ctx, 100);
        auto store = std::make_unique<PARowStore>();
        QMutex lock;
        ctx.decoder->AttachStores(&lock, nullptr, store.get(), nullptr);
        PASetSinks(&ctx, store.get(), nullptr, 0, nullptr);
        state.ResumeTiming();

        const qint64 total = qint64(words.size()) * 4;
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            const qint32 n = qint32(qMin<qint64>(blockBytes, total - off));
            PAFeed(&ctx, words.data() + off / 4, n, mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        rows += store->Count();

        state.PauseTiming();
        store.reset();
        CloseModule(&ctx);
        state.ResumeTiming();
    }
    state.counters["words/s"] =
        benchmark::Counter(double(words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["words/row"] = double(words.size()) * double(state.iterations()) / double(qMax<qint64>(rows, 1));
}
BENCHMARK(BM_I2CWalkDecodeStore)->Unit(benchmark::kMillisecond);

// Dense traffic: back-to-back 16-byte writes, no idle time words.
void BM_I2CDenseWrites(benchmark::State &state)
{
    std::vector<quint32> words;
    for (int p = 0; p < 100000; ++p) {
        words.push_back(0xC0000000u | 5);
        words.push_back(0x80000000u | (1u << 11));   // START
        words.push_back(0x80000000u | (1u << 12) | (0xA0u << 1));
        for (int b = 0; b < 16; ++b)
            words.push_back(0x80000000u | (1u << 12) | (quint32((p + b) & 0xFF) << 1));
        words.push_back(0x80000000u | (1u << 9));   // STOP
    }
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        SelectProtocol(&ctx, 100);
        auto store = std::make_unique<PARowStore>();
        QMutex lock;
        ctx.decoder->AttachStores(&lock, nullptr, store.get(), nullptr);
        PASetSinks(&ctx, store.get(), nullptr, 0, nullptr);
        state.ResumeTiming();
        const qint64 total = qint64(words.size()) * 4;
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += 128000) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin<qint64>(128000, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        rows += store->Count();
        state.PauseTiming();
        store.reset();
        CloseModule(&ctx);
        state.ResumeTiming();
    }
    state.counters["words/s"] =
        benchmark::Counter(double(words.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_I2CDenseWrites)->Unit(benchmark::kMillisecond);

} // namespace
