// I2C firmware words through the walker, the I2C decoder, the row store and
// the trace pane's sample store: words per second and rows per second. A USB
// 2.0 stream carries at most about 15 million words per second. The reference
// of the same run: the walker alone on time words.

#include "la/store/WfmList.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2CWords.h"

#include <QMutex>
#include <QWriteLocker>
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

// Feeds `words` in read-queue blocks through a fresh I2C module, row store and
// trace store per iteration (set-up and tear-down are not timed) and reports
// the rates.
void feedBench(benchmark::State &state, const std::vector<quint32> &words)
{
    const qint64 blockBytes = 32000 * 4;   // blocks of the capture's read queue
    const qint64 total = qint64(words.size()) * 4;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        SelectProtocol(&ctx, 100);
        auto store = std::make_unique<PARowStore>();
        auto trace = std::make_unique<WFM_LIST>();
        {
            QWriteLocker traceLock(&trace->rwLock);
            trace->resetToRam();
            trace->clearEntries();
        }
        QMutex lock;
        ctx.decoder->AttachStores(&lock, nullptr, store.get(), nullptr);
        PASetSinks(&ctx, store.get(), trace.get(), 0, nullptr);
        state.ResumeTiming();

        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        rows += store->Count();

        state.PauseTiming();
        store.reset();
        CloseModule(&ctx);
        trace.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["words/row"] = fed / double(qMax<qint64>(rows, 1));
}

void BM_I2CWalkDecodeStore(benchmark::State &state) { feedBench(state, demoWords()); }
BENCHMARK(BM_I2CWalkDecodeStore)->Unit(benchmark::kMillisecond);

// Dense traffic: back-to-back 16-byte writes, one short time word between packets.
void BM_I2CDenseWrites(benchmark::State &state)
{
    static const std::vector<quint32> words = [] {
        std::vector<quint32> w;
        for (int p = 0; p < 100000; ++p) {
            w.push_back(simpa::EncodeTimeWord(5));
            w.push_back(simpa::I2CStartWord());
            w.push_back(simpa::I2CByteWord(0xA0));
            for (int b = 0; b < 16; ++b)
                w.push_back(simpa::I2CByteWord(quint8(p + b)));
            w.push_back(simpa::I2CStopWord());
        }
        return w;
    }();
    feedBench(state, words);
}
BENCHMARK(BM_I2CDenseWrites)->Unit(benchmark::kMillisecond);

// The reference: the walker alone, on as many words, all of them time words
// (no event reaches the decoder, no row is made).
void BM_WalkerTimeWordsReference(benchmark::State &state)
{
    static const std::vector<quint32> words(demoWords().size(), simpa::EncodeTimeWord(7));
    feedBench(state, words);
}
BENCHMARK(BM_WalkerTimeWordsReference)->Unit(benchmark::kMillisecond);

} // namespace
