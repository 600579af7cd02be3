// Shared main of every benchmark program: the modules registered as the
// program does at start, then Google Benchmark's own run; the files the
// benchmarks wrote go with their folder (support/BenchFolder.h).

#include "core/base/ModuleRegistry.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    registerAllModules();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::removeFolder();
    return 0;
}
