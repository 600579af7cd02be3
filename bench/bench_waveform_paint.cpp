// Waveform view painting: a full repaint of the rows (both row layers, as a
// view change renders them) and a hover frame (the cached layers composed with
// the ruler, cursors, columns and overlays) of the waveform area, at 1920 x 16
// and 3840 x 64 rows, on stores of 10^6, 10^7 and 2 x 10^8 samples of the
// demonstration scenario (clock, counter bus, UART, I2C, SPI, PWM, glitches,
// idle channels), at three zooms: the whole capture, 10 us and 1 us per
// division; one bus of every 16 rows is drawn as a chart. The hover frames
// carry the readout of the row under the pointer. Each case reports
// `frame_ms`; the reference of the same run is a memcpy of one frame's pixels.

#include "la/store/WfmList.h"
#include "la/waveform/LaTimeScale.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/TrafficScenario.h"

#include <benchmark/benchmark.h>

#include "bench/support/BenchApp.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPicture>
#include <QPushButton>
#include <QWriteLocker>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

QApplication *app() { return benchApplication(); }

// One store of the demonstration scenario at a time (the largest takes 2 GB).
struct DemoStore {
    qint64 samples = 0;
    std::unique_ptr<WFM_LIST> store;
};
DemoStore &demo(qint64 samples)
{
    static DemoStore d;
    if (d.samples == samples)
        return d;
    d.store.reset();
    d.store = std::make_unique<WFM_LIST>();
    d.store->resetToRam();
    d.samples = samples;
    const sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0xFFFF);
    constexpr size_t kBatch = 1 << 16;
    std::vector<sim::LevelChange> changes(kBatch);
    std::vector<quint64> times(kBatch);
    std::vector<quint8> states(kBatch * 2);
    // The first sample: the idle state at time 0.
    {
        const quint64 t0 = 0;
        const quint8 s0[2] = {quint8(sim::kIdleState), quint8(sim::kIdleState >> 8)};
        d.store->appendEntries(&t0, s0, 1);
    }
    qint64 have = 1;
    while (have < samples) {
        const size_t n = cur.nextBatch(changes.data(), size_t(qMin<qint64>(kBatch, samples - have)), ~0ull);
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            if (changes[i].timePs == 0)
                continue;
            times[k] = changes[i].timePs;
            states[2 * k] = quint8(changes[i].state);
            states[2 * k + 1] = quint8(changes[i].state >> 8);
            ++k;
        }
        d.store->appendEntries(times.data(), states.data(), qint64(k));
        have += qint64(k);
    }
    return d;
}

struct Fixture {
    std::unique_ptr<QWidget> page;
    WaveformArea *area = nullptr;

    Fixture(int waveWidth, int rows)
    {
        app();
        page = std::make_unique<QWidget>();
        page->setAccessibleName(QStringLiteral("VirtualSubWindow"));
        area = new WaveformArea(1, 16, 1, page.get());
        area->setSampleRate(1000000000);
        const int height = 60 + rows * 46;
        area->resize(waveWidth + 300, height);
        area->renderToImage();
        area->resize(waveWidth + 300 + (waveWidth - area->waveRect().width()), height);
        area->setBatchMode(true);
        for (int r = 0; r < rows; ++r) {
            const int k = r % 16;
            if (k == 14) {
                CHINFO bus;
                std::memset(static_cast<void *>(&bus), 0, sizeof bus);
                const qint32 ch[4] = {8, 9, 10, 11};
                bus.iLabelType = kLaRowBus;
                bus.setChannels(ch, 4);
                bus.setName(QStringLiteral("Counter"));
                bus.iHeight = 45;
                bus.iColorIdx = 3;
                area->onAddLabel(&bus);
                bus.clear();
            } else if (k == 15) {
                CHINFO bus;
                std::memset(static_cast<void *>(&bus), 0, sizeof bus);
                qint32 ch[16];
                for (int i = 0; i < 16; ++i)
                    ch[i] = i;
                bus.iLabelType = kLaRowBus;
                bus.setChannels(ch, 16);
                bus.setName(QStringLiteral("All"));
                bus.iValueType = 6;   // drawn as a chart
                bus.iHeight = 45;
                bus.iColorIdx = 5;
                area->onAddLabel(&bus);
                bus.clear();
            } else {
                area->onAddSpecifiedLabel(k, QStringLiteral("CH-%1").arg(k));
            }
        }
        area->setBatchMode(false);
    }
};

// Swaps the demonstration store's lists into the area's store (no copy).
void attachStore(WaveformArea *area, DemoStore &d)
{
    QWriteLocker lock(&area->store()->rwLock);
    std::swap(area->store()->pTimeList, d.store->pTimeList);
    std::swap(area->store()->pDataList, d.store->pDataList);
    std::swap(area->store()->i64LastTime, d.store->i64LastTime);
}

enum Zoom { kWhole = 0, k10us = 1, k1us = 2 };

void setZoom(WaveformArea *area, Zoom z)
{
    auto *out = area->findChild<QPushButton *>(QStringLiteral("btnZoomOut"));
    if (z == kWhole) {
        for (int i = 0; i < 60; ++i)
            out->click();
        area->setViewStart(0);
        return;
    }
    area->setTimeDivision(z == k10us ? 10000000ull : 1000000ull);
    // Somewhere in the middle of the capture.
    QReadLocker lock(&area->store()->rwLock);
    const qint64 n = area->store()->count();
    const quint64 mid = area->store()->timeAt(n / 2);
    lock.unlock();
    area->setViewStart(mid);
}

void paintCase(benchmark::State &st, bool hover)
{
    const qint64 samples = st.range(0);
    const int width = int(st.range(1));
    const int rows = int(st.range(2));
    const Zoom zoom = Zoom(st.range(3));
    DemoStore &d = demo(samples);
    Fixture f(width, rows);
    attachStore(f.area, d);
    f.area->onStopCapture();
    setZoom(f.area, zoom);
    QImage wave(f.area->size(), QImage::Format_ARGB32_Premultiplied);
    QPicture text;
    f.area->renderToImage();   // summary synchronised, view updated, layers built
    // Hover frames: the pointer moves over the waveform and its readout (the
    // pulse under it, or a bus value) is painted with each frame; it visits a
    // channel row of a slow line (UART) and a bus row by turns.
    f.area->setAttribute(Qt::WA_UnderMouse, true);
    const QRect wr = f.area->waveRect();
    const int hoverRows[2] = {2, 14};
    int step = 0;
    double totalMs = 0;
    for (auto _ : st) {
        if (hover) {
            const int row = hoverRows[step % 2];
            const int x = wr.left() + 10 + (step * 37) % qMax(1, wr.width() - 20);
            QCursor::setPos(f.area->mapToGlobal(QPoint(x, f.area->rowTop(row) + 20)));
            ++step;
        }
        QElapsedTimer t;
        t.start();
        if (hover) {
            QImage img = f.area->renderToImage();   // cached layers: the frame a pointer move paints
            benchmark::DoNotOptimize(img.constBits());
        } else {
            QReadLocker lock(&f.area->store()->rwLock);
            text = QPicture();
            f.area->renderRowsInto(wave, text);
            benchmark::DoNotOptimize(wave.constBits());
        }
        totalMs += t.nsecsElapsed() / 1e6;
    }
    st.counters["frame_ms"] = benchmark::Counter(totalMs / double(st.iterations()));
    st.counters["samples"] = double(samples);
    attachStore(f.area, d);   // the lists go back to the cache
}

void BM_RowsFullRepaint(benchmark::State &st) { paintCase(st, false); }
void BM_HoverFrame(benchmark::State &st) { paintCase(st, true); }

// Reference: copying one frame's pixels (1920 x 800 x 4 bytes).
void BM_Reference_MemcpyFrame(benchmark::State &st)
{
    const size_t bytes = size_t(st.range(0)) * size_t(st.range(1)) * 4;
    std::vector<char> a(bytes, 1), b(bytes);
    double totalMs = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        totalMs += t.nsecsElapsed() / 1e6;
    }
    st.counters["frame_ms"] = benchmark::Counter(totalMs / double(st.iterations()));
}

void cases(benchmark::internal::Benchmark *b)
{
    for (qint64 n : {qint64(1000000), qint64(10000000), qint64(200000000)})
        for (int z : {kWhole, k10us, k1us}) {
            b->Args({n, 1920, 16, z});
            b->Args({n, 3840, 64, z});
        }
}

} // namespace

BENCHMARK(BM_Reference_MemcpyFrame)->Args({1920, 800})->Args({3840, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsFullRepaint)->ArgNames({"samples", "width", "rows", "zoom"})->Apply(cases)
    ->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HoverFrame)->ArgNames({"samples", "width", "rows", "zoom"})->Apply([](benchmark::internal::Benchmark *b) {
    for (qint64 n : {qint64(1000000), qint64(10000000), qint64(200000000)})
        for (int z : {kWhole, k1us})
            b->Args({n, 1920, 16, z});
})->Unit(benchmark::kMillisecond)->Iterations(10);
