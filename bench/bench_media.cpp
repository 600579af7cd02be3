// The media export's engines, each beside its reference from the same run.
//
// Inputs are made at start into a temporary folder:
// tests/ethernet/fixtures/make_media_fixtures.py --bench writes a capture of
// 10^5 mixed AVTP frames (AAF audio, MJPEG and H.264 video in turn) and a
// 160 x 120 JPEG picture from cjpeg.
//
//   ScanAvtp             the stream scan of the capture (frames_per_second)
//   DissectAvtpReference the dissection alone of the same frames, one dissector reused
//   TsharkAvtpReference  tshark -r capture -T fields -e ieee1722.stream_id (start-up included)
//   ExportAvi            an AVI of 10^4 MJPEG frames (the picture) with 48 kHz
//                        stereo 16-bit audio: planning and writing (bytes_per_second)
//   PlainWrite           the same bytes (pictures, then audio) written with QFile in
//                        1 MiB pieces: the reference of ExportAvi
//   WaveformRender/<k>   one cache render of a 10-minute 8-channel 48 kHz stream in
//                        a 1000 x 400 view at 1 / 10^k of the whole length (k = 5:
//                        below one sample per pixel); milliseconds per frame
//
// PELLUCAST_BENCH_MEDIA_FRAMES sets the frame count of the capture.

#include "ethernet/dissect/EthPacketDissector.h"
#include "ethernet/media/MediaAviWriter.h"
#include "ethernet/media/MediaStreamScan.h"
#include "ethernet/media/ui/cAudioWaveformWidget.h"

#include "bench/support/BenchApp.h"
#include "tests/support/PcapReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Inputs {
    std::unique_ptr<QTemporaryDir> dir;
    QString error;
    QString capturePath;
    QVector<EthernetMediaPacket> packets;
    QByteArray jpeg;
};

Inputs &inputs()
{
    static Inputs in = []() {
        benchApplication();
        Inputs out;
        out.dir = std::make_unique<QTemporaryDir>();
        const QByteArray count = qgetenv("PELLUCAST_BENCH_MEDIA_FRAMES");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(PC_BENCH_SOURCE_DIR "/tests/ethernet/fixtures/make_media_fixtures.py"),
                 QStringLiteral("--bench"), out.dir->path(),
                 count.isEmpty() ? QStringLiteral("100000") : QString::fromLatin1(count)});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            out.error = QStringLiteral("make_media_fixtures.py --bench failed: ") +
                        QString::fromLocal8Bit(p.readAllStandardError());
            return out;
        }
        out.capturePath = QDir(out.dir->path()).filePath(QStringLiteral("bench_avtp.pcap"));
        QString error;
        if (!testenv::readPcapMediaPackets(out.capturePath, out.packets, &error))
            out.error = error;
        QFile jpeg(QDir(out.dir->path()).filePath(QStringLiteral("bench_frame.jpg")));
        if (jpeg.open(QIODevice::ReadOnly))
            out.jpeg = jpeg.readAll();
        if (out.jpeg.isEmpty())
            out.error = QStringLiteral("no bench_frame.jpg");
        return out;
    }();
    return in;
}

void frameRate(benchmark::State &state, qint64 frames)
{
    state.counters["frames_per_second"] =
        benchmark::Counter(double(frames), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ScanAvtp(benchmark::State &state)
{
    Inputs &in = inputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toLocal8Bit().constData());
        return;
    }
    size_t streams = 0;
    for (auto _ : state) {
        MediaStreamList list;
        scanMediaStreams(in.packets, list);
        streams = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["streams"] = double(streams);
    frameRate(state, in.packets.size());
}
BENCHMARK(BM_ScanAvtp)->Unit(benchmark::kMillisecond);

void BM_DissectAvtpReference(benchmark::State &state)
{
    Inputs &in = inputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toLocal8Bit().constData());
        return;
    }
    EthPacketDissector d;
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const EthernetMediaPacket &p : in.packets) {
            d.dissect(p.destination, p.source, p.etherType, p.payload);
            bytes += d.avtpPayload.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    frameRate(state, in.packets.size());
}
BENCHMARK(BM_DissectAvtpReference)->Unit(benchmark::kMillisecond);

void BM_TsharkAvtpReference(benchmark::State &state)
{
    Inputs &in = inputs();
    if (!in.error.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("tshark")).isEmpty()) {
        state.SkipWithError(in.error.isEmpty() ? "tshark is not installed" : in.error.toLocal8Bit().constData());
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("tshark"), {QStringLiteral("-r"), in.capturePath, QStringLiteral("-n"), QStringLiteral("-T"),
                                           QStringLiteral("fields"), QStringLiteral("-e"),
                                           QStringLiteral("ieee1722.stream_id")});
        p.waitForFinished(600000);
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
    frameRate(state, in.packets.size());
}
BENCHMARK(BM_TsharkAvtpReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- AVI ------------------------------------------------------------------------------

struct AviInputs {
    MediaStreamRecord video;
    MediaStreamRecord audio;
    MediaAudioParams params;
    MediaSyncTimeline timeline;
    QByteArray pcm;
};

AviInputs &aviInputs()
{
    static AviInputs a = []() {
        AviInputs out;
        const Inputs &in = inputs();
        const int frames = 10000;
        out.video.cvf.formatSubtype = 0;
        out.video.data.reserve(in.jpeg.size() * frames);
        for (int i = 0; i < frames; ++i) {
            out.video.frameOffsets.push_back(out.video.data.size());
            out.video.frameTimesPs.push_back(qint64(i) * 40 * 1000000000LL);
            out.video.data += in.jpeg;
        }
        out.audio.isAudio = true;
        out.audio.aaf.format = 0x04;
        out.audio.aaf.nominalRateCode = 5;
        out.audio.aaf.channelsPerFrame = 2;
        out.audio.aaf.bitDepth = 16;
        out.audio.data = QByteArray(frames * 40 * 192, '\x11');
        out.params = autoAudioParams(out.audio);
        out.timeline = computeMediaSyncTimeline(&out.audio, out.params, &out.video);
        out.pcm = outputPcm(out.audio.data, out.params);
        return out;
    }();
    return a;
}

void BM_ExportAvi(benchmark::State &state)
{
    Inputs &in = inputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toLocal8Bit().constData());
        return;
    }
    AviInputs &a = aviInputs();
    const QString path = QDir(in.dir->path()).filePath(QStringLiteral("bench.avi"));
    qint64 size = 0;
    for (auto _ : state) {
        MediaAviPlan plan;
        QString error;
        if (!planMediaAvi(&a.video, a.timeline, true, a.pcm, plan, error) ||
            !writeMediaAvi(plan, path, MediaAviProgress(), error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
        size = qint64(plan.fileSize());
    }
    QFile::remove(path);
    state.counters["bytes_per_second"] = benchmark::Counter(double(size), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_ExportAvi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainWrite(benchmark::State &state)
{
    Inputs &in = inputs();
    if (!in.error.isEmpty()) {
        state.SkipWithError(in.error.toLocal8Bit().constData());
        return;
    }
    AviInputs &a = aviInputs();
    const QString path = QDir(in.dir->path()).filePath(QStringLiteral("plain.bin"));
    const qint64 piece = 1 << 20;
    qint64 size = 0;
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        size = 0;
        for (const QByteArray *b : {&a.video.data, &a.pcm}) {
            for (qint64 o = 0; o < b->size(); o += piece) {
                const qint64 n = std::min<qint64>(piece, b->size() - o);
                size += f.write(b->constData() + o, n);
            }
        }
        f.close();
    }
    QFile::remove(path);
    state.counters["bytes_per_second"] = benchmark::Counter(double(size), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- waveform -------------------------------------------------------------------------

cAudioWaveformWidget &tenMinuteView()
{
    static cAudioWaveformWidget *w = []() {
        benchApplication();
        auto *view = new cAudioWaveformWidget;
        view->resize(1000, 400);
        const int rate = 48000;
        const size_t samples = size_t(rate) * 600;
        std::vector<std::vector<qint16>> channels(8);
        for (size_t c = 0; c < channels.size(); ++c) {
            channels[c].resize(samples);
            const double hz = 100.0 * double(c + 1);
            for (size_t i = 0; i < samples; ++i)
                channels[c][i] = qint16(20000 * std::sin(2 * M_PI * hz * double(i) / rate) *
                                        (0.5 + 0.5 * std::sin(double(i) / (rate * 7.0))));
        }
        view->setChannels(std::move(channels), rate);
        return view;
    }();
    return *w;
}

void BM_WaveformRender(benchmark::State &state)
{
    cAudioWaveformWidget &w = tenMinuteView();
    const double fit = w.fitMsPerPixel();
    const double msPerPixel = fit / std::pow(10.0, double(state.range(0)));
    // A view in the middle of the stream.
    w.setView(msPerPixel, w.durationMs() / 2);
    for (auto _ : state) {
        w.setView(msPerPixel, w.durationMs() / 2 + (state.iterations() % 2));
        benchmark::DoNotOptimize(w.renderedCache().cacheKey());
    }
    state.counters["ms_per_pixel"] = w.msPerPixel();
    state.counters["samples_per_pixel"] = w.msPerPixel() * 48;
}
BENCHMARK(BM_WaveformRender)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

} // namespace
