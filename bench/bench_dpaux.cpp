// The DP AUX module: the DPCD description of a stream of native reads
// (bytes/s, beside memcpy of the same bytes), the row filter over 10^6 rows
// with every address of the register list ticked (rows/s, beside a pass that
// only reads each row's field word), and the demonstration AUX words through
// the module beside the I2C module on its own demonstration words (words/s;
// the goal: within 3x). Run it on one core (taskset -c N).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/dpaux/DPAUXModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/DpAuxWords.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/WordClock.h"

#include <QMutex>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using namespace pa::modules::dpaux;

namespace {

constexpr uint64_t kSampleRate = 50000000;

// 10^6 bytes of 16-byte native reads over the register list's addresses.
struct ReadStream {
    std::vector<int> address;
    std::vector<quint8> value;
    // Builds 62,500 reads of 16 consecutive addresses, which makes exactly 1,000,000 bytes. The
    // address and value vectors grow together, so one index serves both.
    ReadStream()
    {
        const DpcdDatabase &db = DpcdDatabase::instance();
        quint32 x = 1;
        int entry = 0;
        while (address.size() < 1000000) {
            const int base = db.at(entry % db.size()).address;
            // The step of 7 spreads the reads over the list instead of walking neighbouring
            // entries; the modulo above wraps it at the end.
            entry += 7;
            for (int k = 0; k < 16; ++k) {
                // A fixed start value gives the same bytes on each run. The product wraps at 32
                // bits, and the byte is taken from bits 16 to 23 because the low bits of such a
                // generator repeat after short periods.
                x = x * 1103515245u + 12345u;
                address.push_back(base + k);
                value.push_back(quint8(x >> 16));
            }
        }
    }
};

void BM_DpcdDescribe(benchmark::State &state)
{
    // Static, because the benchmark library may call this function several times while it settles
    // on an iteration count.
    static const ReadStream s;
    DpcdDecodeState st;
    qint64 lines = 0;
    auto out = [&lines](const DpcdLine &) { ++lines; };
    for (auto _ : state) {
        // Each pass starts from a fresh decode state, so nothing carried over from the previous
        // pass changes the work measured.
        st.resetCapture();
        for (size_t i = 0; i < s.address.size(); ++i)
            DpcdDispatchByte(st, s.address[i], s.value[i], false, out);
    }
    benchmark::DoNotOptimize(lines);
    state.counters["bytes/s"] = benchmark::Counter(double(s.address.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The line count adds up over all iterations, so it is divided by them as well as by the
    // bytes; qMax keeps the divisor above zero.
    state.counters["lines/byte"] = double(lines) / double(s.address.size()) / double(qMax<qint64>(state.iterations(), 1));
}
BENCHMARK(BM_DpcdDescribe)->Unit(benchmark::kMillisecond);

// The reference: the same bytes copied.
void BM_DpcdMemcpyReference(benchmark::State &state)
{
    static const ReadStream s;
    std::vector<quint8> dst(s.value.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), s.value.data(), s.value.size());
        benchmark::ClobberMemory();
    }
    state.counters["bytes/s"] = benchmark::Counter(double(s.value.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DpcdMemcpyReference)->Unit(benchmark::kMillisecond);

// The demonstration script as firmware words, `cycles` cycles of it.
std::vector<quint32> dpauxWords(int cycles, uint64_t rate)
{
    // Each word is paired with its time in picoseconds, because the words of different items may
    // overlap and have to be merged into one time order.
    std::vector<std::pair<uint64_t, uint32_t>> timed;
    for (int c = 0; c < cycles; ++c)
        for (const simpa::DpAuxItem &it : simpa::DpAuxScript(uint64_t(c) * simpa::kDpAuxCyclePs, 3)) {
            auto w = simpa::DpAuxItemWords(it);
            timed.insert(timed.end(), w.begin(), w.end());
        }
    // The sort must be stable: words with equal times keep the order in which their item produced
    // them.
    std::stable_sort(timed.begin(), timed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    simpa::WordClock clock(rate);
    std::vector<uint32_t> words;
    for (const auto &t : timed) {
        // The clock gets the output list before the word is added, so whatever it appends to reach
        // that time stands ahead of the word.
        clock.advanceTo(t.first, words);
        words.push_back(t.second);
    }
    return std::vector<quint32>(words.begin(), words.end());
}

struct Capture {
    PAModuleCtx ctx;
    PARowStore store;
    QMutex lock;
    // SelectProtocol comes first, since the param and decoder used below are reached through the
    // context it fills. The option bytes sit at offsets that belong to the DP AUX module, so they
    // are written for that protocol alone.
    explicit Capture(int id, bool detail)
    {
        SelectProtocol(&ctx, id);
        ctx.param->SetSampleRate(kSampleRate);
        if (id == DPAUXProtocolId) {
            ctx.param->Blob()[DPAUXParamField::ShowDetail] = detail ? 1 : 0;
            ctx.param->Blob()[DPAUXParamField::HpdEnable] = 1;
        }
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    }
    // The destructor body runs before the members are destroyed, so the module is closed while the
    // store and the lock it was given still exist.
    ~Capture() { CloseModule(&ctx); }
    void feed(const std::vector<quint32> &words, bool first)
    {
        const qint64 total = qint64(words.size()) * 4, block = 32000 * 4;
        // Blocks hold 32,000 words, or 128,000 bytes; off counts bytes, hence the division by 4.
        // 70,000 words go in as 128,000, 128,000 and 24,000 bytes. The value 3 goes only with the
        // first block of a first feed, and 2 with the others; callers finish with an empty feed
        // and 0.
        for (qint64 off = 0; off < total; off += block)
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(block, total - off)), first && off == 0 ? 3 : 2);
    }
};

void BM_RowFilter(benchmark::State &state)
{
    constexpr qint64 kRows = 1000000;
    Capture c(DPAUXProtocolId, true);
    const std::vector<quint32> words = dpauxWords(1, kSampleRate);
    c.feed(words, true);
    // The same cycle is fed again until there are enough rows. The last feed may overshoot, so the
    // measured loop looks at the first kRows only.
    while (c.store.Count() < kRows)
        c.feed(words, false);
    PAFeed(&c.ctx, nullptr, 0, 0);
    auto *filter = static_cast<cDP_AUXFilter *>(c.ctx.filter);
    quint8 *b = filter->Blob();
    const DpcdDatabase &db = DpcdDatabase::instance();
    for (int j = 0; j < db.filterCount(); ++j)
        b[DPAUXFilterField::Bitmap + j % 1024] |= quint8(1u << (j / 1024));
    // Called after the last bit is set, so that the counts describe the finished bitmap; the
    // addresses counter below reads one of them.
    filter->UpdateCounts();
    std::vector<quint8> keep(static_cast<size_t>(kRows), 0);
    for (auto _ : state)
        PARowPredicates(&c.ctx, 0, kRows, 0, keep.data());
    benchmark::DoNotOptimize(keep.data());
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["addresses"] = double(PAGetLE<qint32>(b, DPAUXFilterField::AddressCount));
    state.counters["shown"] = double(std::count(keep.begin(), keep.end(), quint8(1)));
}
BENCHMARK(BM_RowFilter)->Unit(benchmark::kMillisecond);

// The reference: the field word of each row read, nothing judged.
void BM_RowFieldsReference(benchmark::State &state)
{
    constexpr qint64 kRows = 1000000;
    Capture c(DPAUXProtocolId, true);
    const std::vector<quint32> words = dpauxWords(1, kSampleRate);
    c.feed(words, true);
    while (c.store.Count() < kRows)
        c.feed(words, false);
    PAFeed(&c.ctx, nullptr, 0, 0);
    quint64 sum = 0;
    for (auto _ : state)
        for (qint64 r = 0; r < kRows; ++r)
            sum += c.store.At(quint64(r))->cells.Fields();
    benchmark::DoNotOptimize(sum);
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RowFieldsReference)->Unit(benchmark::kMillisecond);

void feedWords(benchmark::State &state, int id, const std::vector<quint32> &words, bool detail)
{
    qint64 rows = 0;
    for (auto _ : state) {
        // Building and closing the capture are kept out of the time. The feed and the empty call
        // that ends it are timed, and the row count is taken before the capture is destroyed.
        state.PauseTiming();
        auto c = std::make_unique<Capture>(id, detail);
        state.ResumeTiming();
        c->feed(words, true);
        PAFeed(&c->ctx, nullptr, 0, 0);
        rows += c->store.Count();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

void BM_DpAuxWords(benchmark::State &state)
{
    // Built once and shared by both arguments, which differ only in whether the detail option is
    // switched on.
    static const std::vector<quint32> words = dpauxWords(50, kSampleRate);   // ten seconds
    feedWords(state, DPAUXProtocolId, words, state.range(0) != 0);
}
BENCHMARK(BM_DpAuxWords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference: the I2C module on ten seconds of its demonstration words, as in bench_pa_modules.
void BM_I2cWordsReference(benchmark::State &state)
{
    static const std::vector<quint32> words = [] {
        sim::TrafficScenario scenario(3);
        sim::PaStreamConfig config;
        config.key = config.protocolId = 100;
        config.sampleRate = kSampleRate;
        config.scenario = &scenario;
        std::vector<uint32_t> out;
        // 10^13 picoseconds are ten seconds. The source is used up inside this lambda, so its
        // pointer to the local scenario does not outlive it.
        simpa::makeI2CWordSource(config)->produce(10000000000000ull, out);
        return std::vector<quint32>(out.begin(), out.end());
    }();
    feedWords(state, 100, words, false);
}
BENCHMARK(BM_I2cWordsReference)->Unit(benchmark::kMillisecond);

} // namespace
