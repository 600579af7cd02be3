// Cost of walking the demonstration traffic: the logic-analyzer and
// protocol-analyzer generators of the demonstration driver pay this per
// level change (a 100 MB capture buffer holds about 25 million changes).

#include "sim/core/TrafficScenario.h"

#include <benchmark/benchmark.h>

static void BM_TrafficAllChannels(benchmark::State &state)
{
    sim::TrafficScenario scenario(1);
    sim::TransitionCursor cursor(scenario, 0);
    static sim::LevelChange buf[4096];
    uint64_t changes = 0, sum = 0;
    for (auto _ : state) {
        size_t n = cursor.nextBatch(buf, 4096, ~0ull);
        for (size_t i = 0; i < n; ++i)
            sum += buf[i].state;
        changes += n;
    }
    benchmark::DoNotOptimize(sum);
    state.counters["changes/s"] = benchmark::Counter(double(changes), benchmark::Counter::kIsRate);
    state.counters["traffic s/s"] = benchmark::Counter(double(cursor.timePs()) / 1e12, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrafficAllChannels);

static void BM_TrafficI2cOnly(benchmark::State &state)
{
    sim::TrafficScenario scenario(1);
    const uint16_t mask = (1 << sim::channels::I2cScl) | (1 << sim::channels::I2cSda);
    sim::TransitionCursor cursor(scenario, 0, mask);
    static sim::LevelChange buf[4096];
    uint64_t changes = 0;
    for (auto _ : state)
        changes += cursor.nextBatch(buf, 4096, ~0ull);
    state.counters["changes/s"] = benchmark::Counter(double(changes), benchmark::Counter::kIsRate);
    state.counters["traffic s/s"] = benchmark::Counter(double(cursor.timePs()) / 1e12, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TrafficI2cOnly);
