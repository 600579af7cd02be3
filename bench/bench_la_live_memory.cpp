// Resident memory of a live recording once its sample store is full: the
// page's capture session, the capture engine on the demonstration instrument
// and the waveform view (repainted every 100 ms, as the live view repaints)
// stream until the store reaches the memory setting and trims its head, then
// for a further PELLUCAST_LIVE_MINUTES minutes (default 2; the closing check
// of a change runs 30). PELLUCAST_LIVE_MIB sets the memory (default 250 MiB).
// A long-running program, not a speed figure: one iteration, whose counters
// are the resident memory when the store first reached its limit
// (rss_fill_MiB), once it has turned over (as long again: rss_turned_MiB), at
// the end (rss_end_MiB), the largest rise after the turn-over (growth_MiB)
// and the time streamed after the fill; the reference of the same run is the
// bytes the store holds at its limit (store_MiB).

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/LaCaptureSession.h"
#include "la/store/WfmList.h"
#include "la/waveform/ui/WaveformArea.h"
#include "platform/Platform.h"
#include "sim/core/SimDriverControl.h"

#include <benchmark/benchmark.h>

#include "bench/support/BenchApp.h"

#include <QElapsedTimer>
#include <QReadLocker>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>

namespace {

double envNumber(const char *name, double fallback)
{
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

double mib(quint64 bytes) { return double(bytes) / double(1 << 20); }

// The page around the engine and the view: the live state comes from the view.
struct Host : LaCaptureHost {
    WaveformArea *area = nullptr;
    bool isLiveIdle() override { return !area->liveHelper() || area->liveHelper()->isDataReady(); }
    double liveProgress() override { return area->liveHelper() ? area->liveHelper()->progress() : 1.0; }
};

void BM_LiveRecordingMemoryAfterTheFill(benchmark::State &st)
{
    benchApplication();
    const double minutes = envNumber("PELLUCAST_LIVE_MINUTES", 2);
    const qint64 memory = qint64(envNumber("PELLUCAST_LIVE_MIB", 250)) << 20;
    sim::DriverControl ctl;
    if (!ctl.isLoaded() || !DrvLib::load()) {
        st.SkipWithError("the demonstration driver does not load");
        return;
    }
    quint32 slot = 32;
    if (!DrvLib::connectDevice(&slot, -1, 131, 0)) {
        st.SkipWithError("no demonstration instrument");
        return;
    }
    for (auto _ : st) {
        LaCaptureSession session;
        QWidget page;
        page.setAccessibleName(QStringLiteral("VirtualSubWindow"));
        page.resize(1920, 1000);
        auto *area = new WaveformArea(1, 16, 1, &page, &session);
        area->setGeometry(page.rect());
        for (int c = 0; c < 16; ++c)
            area->onAddSpecifiedLabel(c, QStringLiteral("CH%1").arg(c));
        page.show();
        Host host;
        host.area = area;
        LaCapture cap(&host, &session);
        cap.setVMIndex(slot);
        cap.setMemorySize(memory);
        if (!cap.setStoreMode(3)) {
            st.SkipWithError("no live recording");
            return;
        }
        area->setSampleRate(cap.sampleRate(false));
        QThreadPool pool;
        area->onPrepareLiveCapture();
        cap.startCapture();
        area->onStartLiveCapture(&pool, &cap);

        // The fill: until the store holds what the memory setting allows (the
        // trim keeps it there), at most 30 minutes.
        const qint64 bytesPerEntry = 8 + session.store()->u16SampleBytes;
        const qint64 limitEntries = (memory >> 20 << 20) / bytesPerEntry;
        QElapsedTimer clock;
        clock.start();
        qint64 peak = 0;
        auto count = [&] {
            QReadLocker lock(&session.store()->rwLock);
            return session.store()->count();
        };
        while (peak < limitEntries * 98 / 100 && clock.elapsed() < 30 * 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 100);
            area->renderToImage();
            peak = std::max(peak, count());
        }
        if (peak < limitEntries * 98 / 100) {
            st.SkipWithError("the store did not fill");
            return;
        }
        const double fillSeconds = clock.elapsed() / 1000.0;
        const quint64 rssFill = platform::processWorkingSet();
        // Streaming on: after as long again the store has turned over once
        // (every chunk of it written); the figure of interest is what grows after.
        quint64 rssTurned = 0, rssMax = 0;
        int slotsTurned = 0;
        clock.restart();
        while (clock.elapsed() < qint64(minutes * 60000)) {
            QApplication::processEvents(QEventLoop::AllEvents, 100);
            area->renderToImage();
            const quint64 rss = platform::processWorkingSet();
            if (!rssTurned && clock.elapsed() >= qint64(fillSeconds * 1000)) {
                rssTurned = rss;
                slotsTurned = area->liveHelper() ? area->liveHelper()->poolSlotsTouched() : 0;
            }
            if (rssTurned)
                rssMax = std::max(rssMax, rss);
        }
        if (!rssTurned)
            rssTurned = platform::processWorkingSet();
        rssMax = std::max(rssMax, rssTurned);
        const quint64 rssEnd = platform::processWorkingSet();
        const qint64 entries = count();
        const int slotsEnd = area->liveHelper() ? area->liveHelper()->poolSlotsTouched() : 0;
        const int slotsAll = area->liveHelper() ? area->liveHelper()->poolBufferCount() : 0;
        if (area->liveHelper())
            area->liveHelper()->abortAndWait();
        cap.stopCapture();
        st.counters["fill_s"] = fillSeconds;
        st.counters["streamed_min"] = clock.elapsed() / 60000.0;
        st.counters["store_entries"] = double(entries);
        st.counters["store_MiB"] = mib(quint64(entries * bytesPerEntry));
        st.counters["rss_fill_MiB"] = mib(rssFill);
        st.counters["rss_turned_MiB"] = mib(rssTurned);
        st.counters["rss_end_MiB"] = mib(rssEnd);
        st.counters["growth_MiB"] = mib(rssMax) - mib(rssTurned);
        st.counters["ring_slots_touched"] = slotsEnd;
        std::printf("driver block ring: %d of %d slots touched once the store turned over, %d at the end\n",
                    slotsTurned, slotsAll, slotsEnd);
        std::printf("live recording: fill %.0f s to %lld entries; resident %.1f MiB after the fill, %.1f MiB once the "
                    "store turned over, %.1f MiB after %.1f min of streaming (largest since the turn-over %.1f MiB)\n",
                    fillSeconds, (long long)peak, mib(rssFill), mib(rssTurned), mib(rssEnd), clock.elapsed() / 60000.0,
                    mib(rssMax));
    }
    DrvLib::paDisConnectDev(slot, false);
}

} // namespace

BENCHMARK(BM_LiveRecordingMemoryAfterTheFill)->Unit(benchmark::kSecond)->Iterations(1);
