// Decoding speed of our UART, I2C and SPI decoder plug-ins through the decode
// host over a 10^8-sample demonstration store (10 s of the demonstration
// instrument's traffic at 10 MHz), and, as the reference from the same run,
// sigrok-cli's decoders on a VCD of a 10^6-sample cut of the same store.
// Every case reports samples/s; the sigrok figures are scaled by samples.

#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "sim/core/TrafficScenario.h"
#include "support/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <memory>

namespace {

constexpr quint64 kRate = 10000000;
constexpr quint64 kPeriodPs = 100000;
constexpr quint64 kSamples = 100000000;   // 10 s
constexpr quint64 kCutSamples = 1000000;  // 0.1 s

QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "bench_la_decode";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *a = [] {
        QStandardPaths::setTestModeEnabled(true);
        return new QCoreApplication(argc, argv);
    }();
    return a;
}

WFM_LIST &store()
{
    static WFM_LIST *s = [] {
        auto *w = new WFM_LIST;
        w->resetToRam();
        w->clearEntries();
        const sim::TrafficScenario scenario(1);
        sim::TransitionCursor cur(scenario, 0, 0xFFFF);
        quint16 st = cur.state();
        w->append(0, reinterpret_cast<const quint8 *>(&st), 2);
        const quint64 end = kSamples * kPeriodPs;
        for (sim::LevelChange c = cur.next(); c.timePs < end; c = cur.next()) {
            st = c.state;
            w->append(c.timePs / kPeriodPs * kPeriodPs, reinterpret_cast<const quint8 *>(&st), 2);
        }
        w->append(end - kPeriodPs, reinterpret_cast<const quint8 *>(&st), 2);
        return w;
    }();
    return *s;
}

QString cutVcd()
{
    static QString path = [] {
        const QString p = bench::file(QStringLiteral("bench_la_decode_cut.vcd"));
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&f);
        const char *names[] = {"SCL", "SDA", "RX", "CLK", "MOSI", "MISO", "CS"};
        out << "$timescale 100 ns $end\n$scope module demo $end\n";
        for (int i = 0; i < 7; ++i)
            out << "$var wire 1 " << char('!' + i) << ' ' << names[i] << " $end\n";
        out << "$upscope $end\n$enddefinitions $end\n";
        WFM_LIST &s = store();
        quint16 last = 0;
        for (qint64 i = 0; i < s.count(); ++i) {
            const quint64 sample = s.timeAt(i) / kPeriodPs;
            if (sample >= kCutSamples)
                break;
            quint16 v;
            s.readSample(i, &v);
            QString line;
            for (int c = 0; c < 7; ++c) {
                if (i == 0 || ((v ^ last) >> c & 1))
                    line += QString("%1%2\n").arg((v >> c) & 1).arg(QChar('!' + c));
            }
            if (!line.isEmpty())
                out << '#' << sample << '\n' << line;
            last = v;
        }
        out << '#' << kCutSamples << '\n';
        return p;
    }();
    return path;
}

void decodeCase(benchmark::State &state, const char *lib)
{
    app();
    WFM_LIST &s = store();
    LaDecodeHandler h;
    if (!h.loadPlugin(QCoreApplication::applicationDirPath() + QStringLiteral("/plugin/x64/") + lib)) {
        state.SkipWithError("decoder library not found");
        return;
    }
    h.applyDefaultSettings();
    h.attachCapture(&s, 0, kRate, 0, 0);
    qint64 results = 0;
    for (auto _ : state) {
        if (!h.decodeForReport(true)) {
            state.SkipWithError("decode failed");
            return;
        }
        results = h.resultCount();
    }
    state.counters["samples/s"] = benchmark::Counter(double(kSamples), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["results"] = double(results);
    state.counters["entries"] = double(s.count());
}

void sigrokCase(benchmark::State &state, const char *decoder, const char *annotation)
{
    app();
    const QString vcd = cutVcd();
    if (QStandardPaths::findExecutable(QStringLiteral("sigrok-cli")).isEmpty()) {
        state.SkipWithError("sigrok-cli is not installed");
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("sigrok-cli"), {"-I", "vcd", "-i", vcd, "-P", decoder, "-A", annotation});
        p.waitForFinished(600000);
        lines = QString::fromUtf8(p.readAllStandardOutput()).count('\n');
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["samples/s"] = benchmark::Counter(double(kCutSamples), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["results"] = double(lines);
}

void UART(benchmark::State &state) { decodeCase(state, "Uart.so"); }
void I2C(benchmark::State &state) { decodeCase(state, "I2c.so"); }
void SPI(benchmark::State &state) { decodeCase(state, "Spi.so"); }
void UART_sigrok(benchmark::State &state) { sigrokCase(state, "uart:rx=RX:baudrate=115200", "uart=rx-data"); }
void I2C_sigrok(benchmark::State &state)
{
    sigrokCase(state, "i2c:scl=SCL:sda=SDA", "i2c=address-read:address-write:data-read:data-write");
}
void SPI_sigrok(benchmark::State &state)
{
    sigrokCase(state, "spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS", "spi=mosi-data:miso-data");
}

} // namespace

BENCHMARK(UART)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(I2C)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(SPI)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(UART_sigrok)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(I2C_sigrok)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(SPI_sigrok)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
