// Software glitch filter speed: the block filter over 10^8 samples of 16
// channels, by entry index and by timestamps (goal: at most twice the time of
// a plain memcpy of the same sample bytes, from the same run), on the fastest
// path the processor has and (the ...OnAvx2 cases) on the AVX2 path; and a
// whole filter run over a store of 10^7 entries with its block files.

#include "la/config/SWGlitchFilter.h"
#include "la/store/WfmList.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr qint64 kSamples = 100000000;
constexpr quint64 kPeriodPs = 5000;           // 200 MHz
constexpr quint64 kTimeBase = quint64(1) << 40;

// A clock on channel 0 (20 samples per period), a data line on channel 1, a
// one-sample glitch every 997 samples on channel 2, a slow counter on 8..11.
quint16 sampleAt(qint64 j)
{
    quint16 v = quint16((j / 10) & 1);
    v |= quint16(((j / 37) * 7 % 3 == 0) ? 2 : 0);
    v |= quint16(j % 997 == 500 ? 4 : 0);
    v |= quint16(((j >> 12) & 0xF) << 8);
    return v;
}

std::vector<quint16> &samples()
{
    static std::vector<quint16> s(static_cast<size_t>(kSamples));
    return s;
}

void fill(std::vector<quint16> &s)
{
    for (qint64 j = 0; j < qint64(s.size()); ++j)
        s[size_t(j)] = sampleAt(j);
}

// The path a case runs on: the fastest (swFilterBlock, swFilterBlockEven) or a chosen one.
constexpr int kFastest = -1;

// The filter over the whole buffer in blocks as a run makes them. The store has
// an entry every sample period, so a run filters each block by entry index
// (its check of the block's timestamps is BM_GlitchEvenSpacingCheck).
void filterBlocks(benchmark::State &state, int path)
{
    if (path != kFastest && !swFilterPathAvailable(SWFilterPath(path))) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    std::vector<quint16> &s = samples();
    const qint64 B = swFilterBlockEntries(2);
    quint8 enable[256] = {};
    for (int c = 0; c < 16; ++c)
        enable[c] = 1;
    const double widthPs = 3.0 * kPeriodPs;
    for (auto _ : state) {
        state.PauseTiming();
        fill(s);
        state.ResumeTiming();
        SWFilterRunState st;
        for (qint64 first = 0; first < kSamples; first += B) {
            const quint64 t0 = kTimeBase + quint64(first) * kPeriodPs;
            quint8 *block = reinterpret_cast<quint8 *>(s.data() + first);
            const qint64 n = qMin(B, kSamples - first);
            if (path == kFastest)
                swFilterBlockEven(t0, kPeriodPs, block, n, 2, 16, enable, widthPs, st);
            else
                swFilterBlockEvenOn(SWFilterPath(path), t0, kPeriodPs, block, n, 2, 16, enable, widthPs, st);
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(kSamples) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(filterBlocks, fastest, kFastest)
    ->Name("BM_GlitchFilterBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(filterBlocks, avx2, int(SWFilterPath::Avx2))
    ->Name("BM_GlitchFilterBlocksOnAvx2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same blocks through the filter that reads a timestamp per change (what a
// store with entries only at changes takes). One block of timestamps serves
// every block: before each block the carried edge times are moved back by one
// block span, which is what later timestamps would do.
void filterBlocksTimestamps(benchmark::State &state, int path)
{
    if (path != kFastest && !swFilterPathAvailable(SWFilterPath(path))) {
        state.SkipWithError("the processor lacks this path");
        return;
    }
    std::vector<quint16> &s = samples();
    const qint64 B = swFilterBlockEntries(2);
    std::vector<quint64> times(static_cast<size_t>(B));
    for (qint64 j = 0; j < B; ++j)
        times[size_t(j)] = kTimeBase + quint64(j) * kPeriodPs;
    quint8 enable[256] = {};
    for (int c = 0; c < 16; ++c)
        enable[c] = 1;
    const double widthPs = 3.0 * kPeriodPs;
    for (auto _ : state) {
        state.PauseTiming();
        fill(s);
        state.ResumeTiming();
        SWFilterRunState st;
        for (qint64 first = 0; first < kSamples; first += B) {
            if (first)
                for (int c = 0; c < 16; ++c)
                    if (st.seenEdge[c])
                        st.lastEdgeTime[c] -= quint64(B) * kPeriodPs;
            quint8 *block = reinterpret_cast<quint8 *>(s.data() + first);
            const qint64 n = qMin(B, kSamples - first);
            if (path == kFastest)
                swFilterBlock(times.data(), block, n, 2, 16, enable, widthPs, st);
            else
                swFilterBlockOn(SWFilterPath(path), times.data(), block, n, 2, 16, enable, widthPs, st);
        }
        benchmark::DoNotOptimize(s.data());
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(kSamples) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(filterBlocksTimestamps, fastest, kFastest)
    ->Name("BM_GlitchFilterBlocksTimestamps")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(filterBlocksTimestamps, avx2, int(SWFilterPath::Avx2))
    ->Name("BM_GlitchFilterBlocksTimestampsOnAvx2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A run's check that a block's timestamps step by one period, over as many
// blocks of timestamps as the buffer has entries.
void BM_GlitchEvenSpacingCheck(benchmark::State &state)
{
    const qint64 B = swFilterBlockEntries(2);
    std::vector<quint64> times(static_cast<size_t>(B));
    for (qint64 j = 0; j < B; ++j)
        times[size_t(j)] = kTimeBase + quint64(j) * kPeriodPs;
    for (auto _ : state) {
        quint64 period = 0;
        bool even = true;
        for (qint64 first = 0; first < kSamples; first += B)
            even &= swFilterEvenSpacing(times.data(), qMin(B, kSamples - first), &period);
        if (!even)
            state.SkipWithError("timestamps not evenly spaced");
        benchmark::DoNotOptimize(period);
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(kSamples) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlitchEvenSpacingCheck)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reference: copying the same sample bytes once.
void BM_GlitchReferenceMemcpy(benchmark::State &state)
{
    std::vector<quint16> &s = samples();
    std::vector<quint16> d(s.size());
    for (auto _ : state) {
        std::memcpy(d.data(), s.data(), s.size() * 2);
        benchmark::DoNotOptimize(d.data());
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(kSamples) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlitchReferenceMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A whole run: 10^7 entries in an in-memory store, unfiltered blocks saved,
// filtered blocks written and read back into the store.
void BM_GlitchFilterRunWithFiles(benchmark::State &state)
{
    constexpr qint64 n = 10000000;
    QTemporaryDir dir;
    WFM_LIST store;
    store.resetToRam();
    for (auto _ : state) {
        state.PauseTiming();
        store.clearEntries();
        std::vector<quint64> t(static_cast<size_t>(n));
        std::vector<quint16> v(static_cast<size_t>(n));
        for (qint64 j = 0; j < n; ++j) {
            t[size_t(j)] = quint64(j) * kPeriodPs;
            v[size_t(j)] = sampleAt(j);
        }
        store.appendEntries(t.data(), reinterpret_cast<const quint8 *>(v.data()), n);
        store.openForRead();
        state.ResumeTiming();
        SWFilterJob job;
        job.store = &store;
        for (int c = 0; c < 16; ++c)
            job.enable[c] = 1;
        job.saveOriginal = true;
        job.widthPs = 3.0 * kPeriodPs;
        job.folder = dir.path() + QLatin1Char('/');
        job.stem = QStringLiteral("SWFilterBench");
        const SWFilterResult r = runSWFilter(job);
        if (!r.ok)
            state.SkipWithError("filter run failed");
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlitchFilterRunWithFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
