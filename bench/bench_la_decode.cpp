// Decoding speed of our UART, I2C and SPI decoder plug-ins through the decode
// host, each beside sigrok-cli's decoder on the very same input: a VCD of the
// whole store the plug-in decodes. Two inputs of 10^8 samples (10 s of the
// demonstration instrument's traffic at 10 MHz):
//   dense   every channel of the board (a change every two samples or so);
//   sparse  only the decoded bus's channels carry traffic, the others stay
//           idle, as a capture of one bus looks.
// Every case reports samples/s; `UART/dense` pairs with `UART_sigrok/dense`.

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

#include <map>
#include <memory>
#include <string>

namespace {

constexpr quint64 kRate = 10000000;
constexpr quint64 kPeriodPs = 100000;
constexpr quint64 kSamples = 100000000;   // 10 s

// The board's channels each input keeps (bit n: channel n).
constexpr quint16 kDense = 0xFFFF;
constexpr quint16 kUartBus = 1u << 2;                              // RX
constexpr quint16 kI2cBus = (1u << 0) | (1u << 1);                 // SCL, SDA
constexpr quint16 kSpiBus = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6); // CLK, MOSI, MISO, CS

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

struct Input {
    WFM_LIST store;
    QString vcd;   // written on first use
};

WFM_LIST &buildStore(WFM_LIST &w, quint16 mask)
{
    w.resetToRam();
    w.clearEntries();
    const sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, mask);
    // The channels outside the mask keep the board's idle levels.
    quint16 st = quint16((sim::kIdleState & ~mask) | cur.state());
    w.append(0, reinterpret_cast<const quint8 *>(&st), 2);
    const quint64 end = kSamples * kPeriodPs;
    for (sim::LevelChange c = cur.next(); c.timePs < end; c = cur.next()) {
        st = quint16((sim::kIdleState & ~mask) | c.state);
        w.append(c.timePs / kPeriodPs * kPeriodPs, reinterpret_cast<const quint8 *>(&st), 2);
    }
    w.append(end - kPeriodPs, reinterpret_cast<const quint8 *>(&st), 2);
    return w;
}

Input &input(quint16 mask)
{
    static std::map<quint16, std::unique_ptr<Input>> inputs;
    std::unique_ptr<Input> &in = inputs[mask];
    if (!in) {
        in.reset(new Input);
        buildStore(in->store, mask);
    }
    return *in;
}

// The whole store as a VCD, its stamps in samples: what sigrok-cli reads.
const QString &vcdOf(quint16 mask)
{
    Input &in = input(mask);
    if (!in.vcd.isEmpty())
        return in.vcd;
    const QString p = bench::file(QStringLiteral("bench_la_decode_%1.vcd").arg(mask, 4, 16, QChar('0')));
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return in.vcd;
    const char *names[] = {"SCL", "SDA", "RX", "CLK", "MOSI", "MISO", "CS"};
    std::string out = "$timescale 100 ns $end\n$scope module demo $end\n";
    for (int i = 0; i < 7; ++i)
        out += std::string("$var wire 1 ") + char('!' + i) + ' ' + names[i] + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n";
    const WFM_LIST &s = in.store;
    quint16 last = 0;
    char num[24];
    for (qint64 i = 0; i < s.count(); ++i) {
        quint16 v;
        s.readSample(i, &v);
        const quint16 changed = i == 0 ? 0x7F : quint16((v ^ last) & 0x7F);
        last = v;
        if (!changed)
            continue;
        out += '#';
        out += std::to_string(s.timeAt(i) / kPeriodPs);
        out += '\n';
        for (int c = 0; c < 7; ++c) {
            if (changed >> c & 1) {
                num[0] = char('0' + ((v >> c) & 1));
                num[1] = char('!' + c);
                num[2] = '\n';
                out.append(num, 3);
            }
        }
        if (out.size() > (1u << 22)) {
            f.write(out.data(), qint64(out.size()));
            out.clear();
        }
    }
    out += '#' + std::to_string(kSamples) + '\n';
    f.write(out.data(), qint64(out.size()));
    f.close();
    in.vcd = p;
    return in.vcd;
}

void decodeCase(benchmark::State &state, const char *lib, quint16 mask)
{
    app();
    WFM_LIST &s = input(mask).store;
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

void sigrokCase(benchmark::State &state, const char *decoder, const char *annotation, quint16 mask)
{
    app();
    const QString vcd = vcdOf(mask);
    if (vcd.isEmpty()) {
        state.SkipWithError("the VCD could not be written");
        return;
    }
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
        p.waitForFinished(-1);
        lines = QString::fromUtf8(p.readAllStandardOutput()).count('\n');
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["samples/s"] = benchmark::Counter(double(kSamples), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["results"] = double(lines);
}

const char *const kUartSigrok = "uart:rx=RX:baudrate=115200";
const char *const kUartAnn = "uart=rx-data";
const char *const kI2cSigrok = "i2c:scl=SCL:sda=SDA";
const char *const kI2cAnn = "i2c=address-read:address-write:data-read:data-write";
const char *const kSpiSigrok = "spi:clk=CLK:mosi=MOSI:miso=MISO:cs=CS";
const char *const kSpiAnn = "spi=mosi-data:miso-data";

void UART(benchmark::State &state, quint16 mask) { decodeCase(state, "Uart.so", mask); }
void I2C(benchmark::State &state, quint16 mask) { decodeCase(state, "I2c.so", mask); }
void SPI(benchmark::State &state, quint16 mask) { decodeCase(state, "Spi.so", mask); }
void UART_sigrok(benchmark::State &state, quint16 mask) { sigrokCase(state, kUartSigrok, kUartAnn, mask); }
void I2C_sigrok(benchmark::State &state, quint16 mask) { sigrokCase(state, kI2cSigrok, kI2cAnn, mask); }
void SPI_sigrok(benchmark::State &state, quint16 mask) { sigrokCase(state, kSpiSigrok, kSpiAnn, mask); }

} // namespace

#define LA_DECODE_PAIR(name, bus)                                                                            \
    BENCHMARK_CAPTURE(name, dense, kDense)->Unit(benchmark::kMillisecond)->MinTime(1.0);                       \
    BENCHMARK_CAPTURE(name##_sigrok, dense, kDense)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1); \
    BENCHMARK_CAPTURE(name, sparse, bus)->Unit(benchmark::kMillisecond)->MinTime(1.0);                         \
    BENCHMARK_CAPTURE(name##_sigrok, sparse, bus)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

LA_DECODE_PAIR(UART, kUartBus)
LA_DECODE_PAIR(I2C, kI2cBus)
LA_DECODE_PAIR(SPI, kSpiBus)
