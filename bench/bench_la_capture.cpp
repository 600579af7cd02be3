// Logic-analyzer capture: conversion of capture buffers into the sample store
// (dense and sparse frames, against a plain memcpy of the same bytes), the block
// summary build over 10^8 samples, the resident memory of such a capture, and
// the demonstration frame generator.

#include "la/capture/LaConvertWfmThread.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/LaSummaryLevels.h"
#include "platform/Platform.h"
#include "sim/core/SimGenerators.h"
#include "sim/la/LaFrameEncoder.h"

#include <benchmark/benchmark.h>

#include <QReadLocker>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr size_t kFrames = size_t(16) << 20;   // 64 MiB of 32-bit frames

const LaFrameLayout &plain() { return *laFrameLayoutForMode(kLaModePlain); }

// Dense: every frame changes the state. Sparse: one change in 64 frames, the
// rest are repeats and time extensions.
std::vector<uchar> makeBuffer(bool dense)
{
    std::vector<uchar> buf(kFrames * 4);
    quint32 state = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        quint64 w;
        if (dense || i % 64 == 0) {
            state = (state + 0x9E37u) & 0xFFFF;
            w = laEncodeTransition(plain(), state, 1 + i % 7);
        } else if (i % 2) {
            w = laEncodeExtension(plain(), 100);
        } else {
            w = laEncodeTransition(plain(), state, 3);
        }
        laWriteFrameWord(buf.data() + i * 4, 4, w);
    }
    return buf;
}

void convert(benchmark::State &st, bool dense, int parts = 0)
{
    const std::vector<uchar> buf = makeBuffer(dense);
    WFM_LIST w;
    w.resetToRam();
    qint64 entries = 0;
    for (auto _ : st) {
        LaConvertJob job;
        job.store = &w;
        job.layout = &plain();
        job.buffer = buf.data();
        job.bufferSize = qint64(buf.size());
        job.sampleRate = 200000000;
        job.parts = parts;
        const LaConvertResult r = laConvertCaptureBuffer(job);
        benchmark::DoNotOptimize(r.frames);
        entries = w.count();
    }
    st.SetItemsProcessed(qint64(st.iterations()) * qint64(kFrames));   // frames per second
    st.SetBytesProcessed(qint64(st.iterations()) * qint64(buf.size()));
    st.counters["entries"] = double(entries);
}

void BM_ConvertDense(benchmark::State &st) { convert(st, true); }
void BM_ConvertSparse(benchmark::State &st) { convert(st, false); }
void convertOnOneThread(benchmark::State &st, bool dense) { convert(st, dense, 1); }

void BM_MemcpyReference(benchmark::State &st)
{
    const std::vector<uchar> src = makeBuffer(true);
    std::vector<uchar> dst(src.size());
    for (auto _ : st) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(qint64(st.iterations()) * qint64(kFrames));
    st.SetBytesProcessed(qint64(st.iterations()) * qint64(src.size()));
}

// Fills a store with 10^8 samples of a changing 16-bit pattern.
void fillHundredMillion(WFM_LIST &w)
{
    const qint64 n = 100000000;
    const qint64 step = 1 << 20;
    std::vector<quint64> t(static_cast<size_t>(step));
    std::vector<quint8> d(static_cast<size_t>(step) * 2);
    for (qint64 at = 0; at < n; at += step) {
        const qint64 k = std::min(step, n - at);
        for (qint64 i = 0; i < k; ++i) {
            t[size_t(i)] = quint64(at + i) * 5000;
            const quint16 v = quint16((at + i) * 0x9E37);
            d[size_t(i) * 2] = quint8(v);
            d[size_t(i) * 2 + 1] = quint8(v >> 8);
        }
        w.appendEntries(t.data(), d.data(), k);
    }
}

// Both summaries of a capture session over 10^8 samples as the end of a
// conversion builds them: one pass over the samples for the summary index,
// the blocks of the block summary read from it (the reader's sync that
// follows finds the index up to date); the counters give the bytes the store
// and each summary hold.
void BM_SessionSummariesBuild(benchmark::State &st)
{
    LaCaptureSession session;
    fillHundredMillion(*session.store());
    for (auto _ : st) {
        session.finishWriting();
        QReadLocker lock(&session.store()->rwLock);
        session.levels()->sync(*session.store());
        benchmark::DoNotOptimize(session.levels()->count());
    }
    const qint64 n = session.store()->count();
    st.SetItemsProcessed(qint64(st.iterations()) * n);
    st.counters["store_MB"] = double(n) * (8 + session.store()->u16SampleBytes) / 1e6;
    st.counters["block_summary_KB"] = double(session.blockSummary()->bytesHeld()) / 1e3;
    st.counters["index_MB"] = double(session.levels()->bytesHeld()) / 1e6;
}

// Resident memory of a 10^8-sample capture as a page holds it once the
// conversion has ended and the view has painted: the session's store, its
// block summary and its summary index. Measured as the rise of the process's
// resident set, so run it alone (--benchmark_filter=ResidentMemory); the
// reference of the same run is the bytes the samples themselves take
// (time stamp and 16-bit value, samples_MiB).
void BM_SessionResidentMemory(benchmark::State &st)
{
    auto mib = [](quint64 bytes) { return double(bytes) / double(1 << 20); };
    for (auto _ : st) {
        const quint64 before = platform::processWorkingSet();
        auto session = std::make_unique<LaCaptureSession>();
        fillHundredMillion(*session->store());
        const quint64 filled = platform::processWorkingSet();
        session->finishWriting();
        {
            QReadLocker lock(&session->store()->rwLock);
            session->levels()->sync(*session->store());
        }
        const quint64 summarised = platform::processWorkingSet();
        const qint64 n = session->store()->count();
        st.counters["samples_MiB"] = mib(quint64(n) * (8 + session->store()->u16SampleBytes));
        st.counters["store_MiB"] = mib(filled - before);
        st.counters["summaries_MiB"] = mib(summarised - filled);
        st.counters["total_MiB"] = mib(summarised - before);
    }
}

void BM_BlockSummaryBuild(benchmark::State &st)
{
    const qint64 n = 100000000;   // 10^8 samples
    WFM_LIST w;
    w.resetToRam();
    fillHundredMillion(w);
    LaBlockSummary s;
    for (auto _ : st) {
        s.rebuild(&w);
        benchmark::DoNotOptimize(s.blockCount());
    }
    st.SetItemsProcessed(qint64(st.iterations()) * n);   // samples per second
    st.counters["blocks"] = double(s.blockCount());
}

void BM_DemoFramesGenerate(benchmark::State &st)
{
    std::vector<uchar> buf(size_t(100) << 20);   // 100 MiB of capture buffer
    sim::TrafficScenario scenario(1);
    for (auto _ : st) {
        sim::LaCaptureConfig cfg;
        cfg.scenario = &scenario;
        auto src = simla::makeDemoFrames(cfg);
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> done{0};
        const sim::LaCaptureResult r = src->capture(buf.data(), buf.size(), stop, done);
        benchmark::DoNotOptimize(r.endOffset);
    }
    st.SetBytesProcessed(qint64(st.iterations()) * qint64(buf.size()));
}

} // namespace

// Wall time: the conversion of a large buffer runs on several threads.
BENCHMARK(BM_ConvertDense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertSparse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyReference)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same conversion on one thread.
BENCHMARK_CAPTURE(convertOnOneThread, Dense, true)->Name("BM_ConvertDenseOneThread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockSummaryBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SessionSummariesBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DemoFramesGenerate)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SessionResidentMemory)->Unit(benchmark::kSecond)->Iterations(1);
