// Chunked list costs: appending one-byte elements and dropping them from the
// head must cost the same per element at 10^6, 10^7 and 10^8 elements, and an
// empty list must not hold its chunk table in resident memory.

#include "core/storage/kVList.h"

#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Keeps the compiler from seeing the concrete type, so every call goes through the interface.
kVListBase<unsigned char> *makeList()
{
    auto *list = new kVListRAM<unsigned char>();
    benchmark::DoNotOptimize(list);
    return list;
}

void BM_AppendOneByOne(benchmark::State &state)
{
    const qint64 n = state.range(0);
    for (auto _ : state) {
        std::unique_ptr<kVListBase<unsigned char>> list(makeList());
        for (qint64 i = 0; i < n; ++i)
            list->Append(static_cast<unsigned char>(i));
        benchmark::DoNotOptimize(list->At(quint64(n - 1)));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A live capture: append at the tail, drop one element from the head for each
// new one once the window of 2^20 elements is full.
void BM_SlidingWindowPerElement(benchmark::State &state)
{
    const qint64 n = state.range(0);
    const qint64 window = qint64(1) << 20;
    for (auto _ : state) {
        std::unique_ptr<kVListBase<unsigned char>> list(makeList());
        for (qint64 i = 0; i < n; ++i) {
            list->Append(static_cast<unsigned char>(i));
            if (list->Count() > window)
                list->RemoveFromHead(1);
        }
        benchmark::DoNotOptimize(list->At(0));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same with block appends of 64 KiB and block removals, as the sample store does.
void BM_SlidingWindowBlocks(benchmark::State &state)
{
    const qint64 n = state.range(0);
    const qint64 window = qint64(4) << 20;
    std::vector<unsigned char> block(65536, 0x5A);
    for (auto _ : state) {
        std::unique_ptr<kVListBase<unsigned char>> list(makeList());
        for (qint64 done = 0; done < n; done += qint64(block.size())) {
            list->AppendArray(block.data(), qint64(block.size()));
            if (list->Count() > window)
                list->RemoveFromHead(list->Count() - window);
        }
        benchmark::DoNotOptimize(list->At(0));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Resident memory: bytes per empty list (object plus anything it touches), and the
// resident cost of the chunk table once a list holds one element (chunk excluded).
void BM_ResidentSize(benchmark::State &state)
{
    const int lists = 2000;
    double emptyBytes = 0, tableBytes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<kVListRAM<unsigned char>>> held;
        held.reserve(lists);
        platform::trimWorkingSet();
        const quint64 before = platform::processWorkingSet();
        for (int i = 0; i < lists; ++i)
            held.emplace_back(new kVListRAM<unsigned char>());
        const quint64 afterEmpty = platform::processWorkingSet();
        for (int i = 0; i < 20; ++i)
            held[size_t(i)]->Append(1);
        const quint64 afterOne = platform::processWorkingSet();
        emptyBytes = double(qint64(afterEmpty - before)) / lists;
        // Each of the 20 lists touched one 1 MiB chunk page plus one table page.
        tableBytes = (double(qint64(afterOne - afterEmpty)) / 20) - 4096.0;
    }
    state.counters["empty_list_resident_bytes"] = emptyBytes;
    state.counters["empty_list_object_bytes"] = double(sizeof(kVListRAM<unsigned char>));
    state.counters["table_resident_bytes_after_one_append"] = tableBytes;
    state.counters["table_full_size_bytes"] = double(kVListRAM<unsigned char>::TableSlots * sizeof(void *));
}

} // namespace

BENCHMARK(BM_AppendOneByOne)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlidingWindowPerElement)->Arg(1000000)->Arg(10000000)->Arg(100000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlidingWindowBlocks)->Arg(10000000)->Arg(100000000)->Arg(1000000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentSize)->Iterations(1);
