// Waveform engine, per frame: the column computation of every row for a full
// frame at several zooms, a hover query, the drag-box transition count and a
// zoomed-out bus chart, over stores of 10^6, 10^7 and 2 x 10^8 samples of the
// demonstration scenario (clock, counter bus, UART, I2C, SPI, PWM, glitches,
// constant channels), at widths 1920 and 3840 with 16 and 64 rows. Each frame
// case reports `frame_ms`; the reference is a memcpy of one 1920 x 1080 ARGB
// frame from the same run.
//
// Names: Frame/<case>/samples:<n>/width:<w>/rows:<r>/zoom:<z>, zoom "whole"
// (the whole capture), "spc25000" / "spc5000" / "spc1" (samples per column).

#include "la/store/WfmList.h"
#include "la/waveform/LaColumns.h"
#include "la/waveform/LaMeasure.h"
#include "la/waveform/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"
#include "sim/core/TrafficScenario.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct DemoStore {
    WFM_LIST w;
    LaSummaryLevels levels;
    qint64 n = 0;
};

// One store at a time (2 x 10^8 samples take 2 GB).
DemoStore &demoStore(qint64 n)
{
    static std::unique_ptr<DemoStore> cached;
    if (cached && cached->n == n)
        return *cached;
    cached.reset();
    cached = std::make_unique<DemoStore>();
    DemoStore &d = *cached;
    d.n = n;
    d.w.resetToRam();
    sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0xFFFF);
    const size_t chunk = size_t(1) << 20;
    std::vector<sim::LevelChange> ch(chunk);
    std::vector<quint64> t(chunk);
    std::vector<quint8> s(chunk * 2);
    // The first sample: the idle state at time 0.
    {
        const quint64 t0 = 0;
        const quint16 v = cur.state();
        const quint8 b[2] = {quint8(v), quint8(v >> 8)};
        d.w.appendEntries(&t0, b, 1);
    }
    qint64 have = 1;
    while (have < n) {
        const size_t want = size_t(std::min<qint64>(qint64(chunk), n - have));
        const size_t got = cur.nextBatch(ch.data(), want, ~quint64(0));
        size_t k = 0;
        for (size_t i = 0; i < got; ++i) {
            if (ch[i].timePs == 0)
                continue;   // changes at time 0 fold into the first sample
            t[k] = ch[i].timePs;
            s[k * 2] = quint8(ch[i].state);
            s[k * 2 + 1] = quint8(ch[i].state >> 8);
            ++k;
        }
        d.w.appendEntries(t.data(), s.data(), qint64(k));
        have += qint64(k);
    }
    d.levels.sync(d.w);
    return d;
}

const qint64 kSizes[] = {1000000, 10000000, 200000000};
const int kWidths[] = {1920, 3840};
const int kRows[] = {16, 64};

struct Zoom {
    const char *name;
    qint64 spc;   // samples per column, 0: the whole capture
};
const Zoom kZooms[] = {{"whole", 0}, {"spc25000", 25000}, {"spc5000", 5000}, {"spc1", 1}};

// The view of a zoom: starts at a third of the capture.
void setView(LaTimeScale &s, const DemoStore &d, int width, qint64 spc)
{
    s.setWaveformRect(0, width - 1);
    const quint64 last = d.w.timeAt(d.n - 1);
    if (spc == 0) {
        s.setSpan(last + 1);
        s.setViewStart(0);
        return;
    }
    const qint64 a = d.n / 3;
    const qint64 b = std::min(d.n - 1, a + spc * width);
    s.setViewStart(d.w.timeAt(a));
    s.setSpan(d.w.timeAt(b) - d.w.timeAt(a));
}

// The rows of a page: every channel as a channel row, then the counter bus and
// an 8-channel bus, repeated up to the row count.
struct RowSpec {
    bool bus;
    std::vector<qint32> channels;
};
std::vector<RowSpec> rowsFor(int count)
{
    std::vector<RowSpec> rows;
    for (int i = 0; rows.size() < size_t(count); ++i) {
        const int k = i % 18;
        if (k < 16)
            rows.push_back({false, {k}});
        else if (k == 16)
            rows.push_back({true, {8, 9, 10, 11}});
        else
            rows.push_back({true, {0, 1, 2, 3, 4, 5, 6, 7}});
    }
    return rows;
}

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void frameColumns(benchmark::State &st, qint64 n, int width, int rowCount, Zoom z)
{
    DemoStore &d = demoStore(n);
    LaTimeScale s;
    setView(s, d, width, z.spc);
    const std::vector<RowSpec> rows = rowsFor(rowCount);
    LaColumnData cols;
    std::vector<LaLevelColumn> lc;
    std::vector<LaBusColumn> bc;
    double total = 0;
    qint64 denseColumns = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        d.levels.sync(d.w);
        s.setForce();
        s.update(d.w, &d.levels);
        cols.compute(d.w, d.levels, s.pixelMap());
        denseColumns = 0;
        for (const RowSpec &r : rows) {
            if (r.bus) {
                cols.busColumns(r.channels.data(), int(r.channels.size()), bc);
                for (const LaBusColumn &c : bc)
                    denseColumns += c.dense;
            } else {
                cols.channelColumns(r.channels[0], lc);
                for (const LaLevelColumn &c : lc)
                    denseColumns += c.dense;
            }
        }
        benchmark::DoNotOptimize(denseColumns);
        total += ms(std::chrono::steady_clock::now() - t0);
    }
    st.counters["frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    st.counters["dense_columns"] = double(denseColumns);
    st.counters["samples_in_view"] = double(s.lastVisible() - s.firstVisible() + 1);
}

// Hover: the pulse of a channel and the bus value under the pointer.
void frameHover(benchmark::State &st, qint64 n, int width, Zoom z)
{
    DemoStore &d = demoStore(n);
    LaTimeScale s;
    setView(s, d, width, z.spc);
    s.update(d.w, &d.levels);
    double total = 0;
    int x = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        x = (x + 97) % width;
        const quint64 t = s.xToTimestamp(x);
        LaPulse p;
        benchmark::DoNotOptimize(laFindPulse(d.w, d.levels, 12, t, &p));   // PWM channel
        benchmark::DoNotOptimize(laFindPulse(d.w, d.levels, 13, t, &p));   // the sparse glitch channel
        quint16 v;
        d.w.readSample(LaTime::sampleAt(d.w, t), &v);
        const qint32 bus[4] = {8, 9, 10, 11};
        benchmark::DoNotOptimize(laBusValue(reinterpret_cast<const quint8 *>(&v), 2, bus, 4));
        total += ms(std::chrono::steady_clock::now() - t0);
    }
    st.counters["frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// Drag box over the whole view: transitions of the SPI clock and the PWM channel.
void frameDrag(benchmark::State &st, qint64 n, int width, Zoom z)
{
    DemoStore &d = demoStore(n);
    LaTimeScale s;
    setView(s, d, width, z.spc);
    s.update(d.w, &d.levels);
    double total = 0;
    qint64 count = 0;
    int dx = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        dx = (dx + 13) % 200;   // the pointer moves: a new range each frame
        const quint64 t1 = s.xToTimestamp(dx), t2 = s.xToTimestamp(width - 1 - dx);
        count = laCountTransitions(d.w, d.levels, 3, t1, t2).count + laCountTransitions(d.w, d.levels, 12, t1, t2).count;
        benchmark::DoNotOptimize(count);
        total += ms(std::chrono::steady_clock::now() - t0);
    }
    st.counters["frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    st.counters["transitions"] = double(count);
}

// A zoomed-out bus chart: one bus row over the whole capture.
void frameBusChart(benchmark::State &st, qint64 n, int width)
{
    DemoStore &d = demoStore(n);
    LaTimeScale s;
    setView(s, d, width, 0);
    LaColumnData cols;
    std::vector<LaBusColumn> bc;
    const qint32 bus[4] = {8, 9, 10, 11};
    double total = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        s.setForce();
        s.update(d.w, &d.levels);
        cols.compute(d.w, d.levels, s.pixelMap());
        cols.busColumns(bus, 4, bc);
        benchmark::DoNotOptimize(bc.data());
        total += ms(std::chrono::steady_clock::now() - t0);
    }
    st.counters["frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// The summary of a whole store, built once after a capture (not per frame).
void summaryBuild(benchmark::State &st, qint64 n)
{
    DemoStore &d = demoStore(n);
    for (auto _ : st) {
        LaSummaryLevels lv;
        lv.sync(d.w);
        benchmark::DoNotOptimize(lv.count());
    }
    st.SetItemsProcessed(qint64(st.iterations()) * n);
}

void referenceMemcpy(benchmark::State &st)
{
    std::vector<char> a(size_t(1920) * 1080 * 4, 1), b(a.size());
    double total = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
        total += ms(std::chrono::steady_clock::now() - t0);
    }
    st.counters["frame_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    st.SetBytesProcessed(qint64(st.iterations()) * qint64(a.size()));
}

std::string label(qint64 n)
{
    return n == 1000000 ? "1e6" : n == 10000000 ? "1e7" : "2e8";
}

int registerAll()
{
    benchmark::RegisterBenchmark("Reference/memcpy_frame_1920x1080_argb", referenceMemcpy)->Unit(benchmark::kMillisecond);
    for (qint64 n : kSizes) {
        const std::string sn = "samples:" + label(n);
        benchmark::RegisterBenchmark(("Summary/build/" + sn).c_str(), summaryBuild, n)
            ->Unit(benchmark::kMillisecond)->Iterations(n > 10000000 ? 1 : 3);
        for (int w : kWidths) {
            for (int r : kRows) {
                for (const Zoom &z : kZooms) {
                    if (z.spc * w > n)
                        continue;   // the store is shorter than that view
                    const std::string name = "Frame/columns_all_rows/" + sn + "/width:" + std::to_string(w)
                                             + "/rows:" + std::to_string(r) + "/zoom:" + z.name;
                    benchmark::RegisterBenchmark(name.c_str(), frameColumns, n, w, r, z)->Unit(benchmark::kMillisecond);
                }
            }
            for (const Zoom &z : kZooms) {
                if (z.spc * w > n)
                    continue;
                const std::string tail = sn + "/width:" + std::to_string(w) + "/zoom:" + z.name;
                benchmark::RegisterBenchmark(("Frame/hover_query/" + tail).c_str(), frameHover, n, w, z)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("Frame/drag_transition_count/" + tail).c_str(), frameDrag, n, w, z)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark(("Frame/bus_chart_zoomed_out/" + sn + "/width:" + std::to_string(w)).c_str(),
                                         frameBusChart, n, w)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}

const int registered = registerAll();

} // namespace
