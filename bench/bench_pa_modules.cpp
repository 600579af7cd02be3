// The protocol modules on the demonstration traffic: firmware words through
// the walker, the module's decoder and statistics and the row store, with the
// trace pane's sample store attached, words per second for each module. The
// reference of the same run: the walker alone on as many time words (no event
// reaches a decoder). Run it on one core (taskset -c N).
//
// BM_Resident feeds each module's traffic until its stores hold 10^7 rows
// (PELLUCAST_BENCH_RESIDENT_ROWS), for every module (BM_ResidentMctp and
// BM_ResidentLtpi for those of two tables), and
// reports what the capture made resident per row: in all, and without the
// trace store (its samples are per event, not per row).

#include "la/store/WfmList.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/common/RowBytePool.h"
#include "pa/modules/i3c/I3CModule.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/framework/PADetailText.h"
#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/CANWordSource.h"
#include "sim/pa/BisscWordSource.h"
#include "sim/pa/PwmWordSource.h"
#include "pa/framework/KvGraphicChart.h"
#include "pa/modules/pwm/PWMModule.h"
#include "sim/pa/DpAuxWords.h"
#include "sim/pa/DaliWordSource.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2SBus.h"
#include "sim/pa/MdioBus.h"
#include "sim/pa/ModbusWordSource.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/ProfibusWordSource.h"
#include "sim/pa/Usb11Traffic.h"
#include "sim/pa/UsbPdWords.h"
#include "sim/pa/LinWordSource.h"
#include "sim/pa/I3CWords.h"
#include "sim/pa/SMBusDevices.h"
#include "sim/pa/LtpiWords.h"
#include "sim/pa/MctpWords.h"
#include "sim/pa/SPIWordSource.h"
#include "sim/pa/T1SWordSource.h"
#include "pa/modules/t1s/T1SModule.h"
#include "sim/pa/UARTWordSource.h"
#include "platform/Platform.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QWriteLocker>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kTrafficPs = 10000000000000ull;   // ten seconds
constexpr uint64_t kSampleRate = 50000000;
constexpr uint64_t kT1SSampleRate = 200000000;   // the 10BASE-T1S instrument's

// Ten seconds of the demonstration traffic of one protocol as the instrument streams it.
const std::vector<quint32> &demoWords(int protocolId)
{
    static std::map<int, std::vector<quint32>> cache;
    auto it = cache.find(protocolId);
    if (it != cache.end())
        return it->second;
    sim::TrafficScenario scenario(3);
    sim::PaStreamConfig config;
    config.key = protocolId;
    config.protocolId = protocolId;
    config.sampleRate = kSampleRate;
    config.scenario = &scenario;
    config.uartParityErrorEvery = 13;
    config.smbusPec = true;   // SMBus with its PEC bytes (PMBus has them always)
    std::unique_ptr<sim::PaWordSource> source;
    uint64_t span = kTrafficPs;
    switch (protocolId) {
    case 100: source = simpa::makeI2CWordSource(config); break;
    case 101: source = simpa::makeSPIWordSource(config); break;
    case 102: source = simpa::makeUARTWordSource(config); break;
    case 104: source = simpa::makeCANWordSource(config); break;
    case 115: source = simpa::makeBisscWordSource(config); break;
    case 116: source = simpa::makePwmWordSource(config); break;
    case 117:
        // The demonstration Modbus bus is slow (ten seconds hold 1,335 words,
        // 71 rows): a capture that short measures what a capture costs, not
        // the module's rate. 300 s of it, about as many words as the I2C case.
        span = 30 * kTrafficPs;
        source = simpa::makeModbusWordSource(config);
        break;
    case 121: source = simpa::makeHidI2CWordSource(config); break;
    case 118:
        source = simpa::makeI2CFamilyWordSource(config, [&scenario](uint64_t from, uint64_t to) {
            return simpa::SmbusMixTransactions(scenario.seed(), scenario.params(), true, from, to);
        });
        break;
    case 119:
        source = simpa::makeI2CFamilyWordSource(config, [&scenario](uint64_t from, uint64_t to) {
            return simpa::PmbusMixTransactions(scenario.seed(), scenario.params(), false, from, to);
        });
        break;
    case 126: source = simpa::makeDpAuxWordSource(config); break;
    case 111: source = simpa::makeUsb11WordSource(config); break;   // full speed, seed 1
    case 124: source = simpa::makeUsbPdWordSource(config); break;   // the revision-3.0 contract on CC1
    case 122:
        // The DALI bus is slow (a frame every 40 ms): 2000 s of it.
        span = 200 * kTrafficPs;
        source = simpa::makeDaliWordSource(config);
        break;
    case 125:
        // The demonstration I3C bus with its faults: SDR frames, ENTDAA rounds and HDR-DDR exchanges.
        config.i3cFaults = true;
        source = simpa::makeI3CWordSource(config);
        break;
    case 112:
        // PROFIBUS DP at 1.5 Mbit/s: 33 samples per bit at the bench's rate.
        config.param.assign(720, 0);
        config.param[109] = 33;
        source = simpa::makeProfibusWordSource(config);
        break;
    case 110: {
        // LIN 2.x with the enhanced checksum at 19200 bit/s: 2604 samples a bit at the bench's rate.
        config.param.assign(516, 0);
        config.param[0] = 1;
        config.param[110] = 0x7E;
        const uint32_t spb = uint32_t(kSampleRate / 19200);
        for (int i = 0; i < 3; ++i)
            config.param[size_t(111 + i)] = uint8_t(spb >> (8 * i));
        source = simpa::makeLinWordSource(config);
        break;
    }
    case 113:
        // I2S 16-bit stereo words at 48 kHz (the module's default settings).
        config.param.assign(78, 0);
        config.param[20] = 0x04;
        config.param[23] = 15;
        source = simpa::makeI2SWordSource(config);
        break;
    case 103:
        // MDIO frames of the two PHYs, 32-bit preambles, TA errors bypassed.
        config.param.assign(346, 0);
        config.param[109] = 0x50;
        config.param[110] = 31;
        source = simpa::makeMdioWordSource(config);
        break;
    default: break;
    }
    std::vector<uint32_t> out;
    if (source)
        source->produce(span, out);
    return cache[protocolId] = std::vector<quint32>(out.begin(), out.end());
}

// The trace pane's sample store, in memory and empty.
std::unique_ptr<WFM_LIST> traceStore()
{
    auto wfm = std::make_unique<WFM_LIST>();
    QWriteLocker lock(&wfm->rwLock);
    wfm->resetToRam();
    wfm->clearEntries();
    return wfm;
}

// Feeds `words` in read-queue blocks through a fresh module, row store (two
// for a module of two tables, both tables' rows counted) and trace store per
// iteration (set-up and tear-down are not timed) and reports the rates. The
// module's clock runs at `sampleRate`, the rate the words were made at (0:
// the module's own). With readStatistics the page's copy of the statistics
// tree is also read once at the end of each capture (timed).
void feedBench(benchmark::State &state, int protocolId, const std::vector<quint32> &words,
               bool readStatistics = false, quint64 sampleRate = kSampleRate)
{
    const qint64 blockBytes = 32000 * 4;   // blocks of the capture's read queue
    const qint64 total = qint64(words.size()) * 4;
    qint64 rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        const int tables = SelectProtocol(&ctx, protocolId);
        if (tables != 1 && tables != 2) {
            state.SkipWithError("module not registered");
            break;
        }
        if (sampleRate)
            ctx.param->SetSampleRate(sampleRate);
        auto store = std::make_unique<PARowStore>();
        auto store2 = std::make_unique<PARowStore>();
        auto trace = traceStore();
        QMutex lock, lock2;
        PARowStore *second = tables == 2 ? store2.get() : nullptr;
        ctx.decoder->AttachStores(&lock, second ? &lock2 : nullptr, store.get(), second);
        PASetSinks(&ctx, store.get(), trace.get(), 0, second);
        state.ResumeTiming();

        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        if (readStatistics)
            benchmark::DoNotOptimize(PAStatistics(&ctx, 0));
        rows += store->Count() + store2->Count();

        state.PauseTiming();
        store.reset();
        store2.reset();
        CloseModule(&ctx);
        trace.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["words/row"] = fed / double(qMax<qint64>(rows, 1));
}

const std::vector<quint32> &moduleWords(int protocolId);
quint64 moduleSampleRate(int protocolId);
void BM_Module(benchmark::State &state, int protocolId)
{
    feedBench(state, protocolId, moduleWords(protocolId), false, moduleSampleRate(protocolId));
}
BENCHMARK_CAPTURE(BM_Module, I2C, 100)->Unit(benchmark::kMillisecond);
// I2C with its statistics tree read at the end of each capture: the counting
// the capture leaves for the tree's reader, timed with it.
void BM_ModuleReadingStatistics(benchmark::State &state, int protocolId)
{
    feedBench(state, protocolId, demoWords(protocolId), true);
}
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, I2C, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, UART, 102)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, SPI, 101)->Unit(benchmark::kMillisecond);
// UART and SPI count their statistics when the tree is read: the same
// captures with that read timed.
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, UART, 102)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, SPI, 101)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, CAN, 104)->Unit(benchmark::kMillisecond);
// CAN counts its statistics when the tree is read: the same capture with that read timed.
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, CAN, 104)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, Modbus, 117)->Unit(benchmark::kMillisecond);
// Modbus counts its statistics when the tree is read: the same capture with that read timed.
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, Modbus, 117)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, HidOverI2C, 121)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, SMBus, 118)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, PMBus, 119)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, DpAux, 126)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, I3C, 125)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, BissC, 115)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, PWM, 116)->Unit(benchmark::kMillisecond);

// The PWM module with its chart: every period's point goes into a series
// (its store file in a temporary folder), as on the capture thread of a page.
void BM_PwmChart(benchmark::State &state)
{
    class Chart : public KvGraphicChart {
    public:
        int ChartViewCount() const override { return views; }
        int ChartAddView(const QString &, const QString &) override { return views++; }
        bool ChartSetYRange(int, double, double) override { return true; }
        bool ChartShowLastPoints(int, int) override { return true; }
        KvGraphicSeries *ChartAddSeries(int, const QString &name) override
        {
            series.push_back(std::make_unique<KvGraphicSeries>(name, dir.path()));
            return series.back().get();
        }
        QList<KvGraphicSeries *> ChartSeries(int) const override { return {}; }
        bool ChartSetSeriesStyle(int, int, const QColor &, int) override { return true; }
        int views = 0;
        std::vector<std::unique_ptr<KvGraphicSeries>> series;
        QTemporaryDir dir;
    };
    const std::vector<quint32> &words = demoWords(116);
    qint64 points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        SelectProtocol(&ctx, 116);
        ctx.param->SetSampleRate(kSampleRate);
        quint8 *b = ctx.param->Blob();
        for (int j = 0; j < 6; ++j) {
            b[pa::modules::pwm::PWMParamField::Enabled + j] = 1;
            b[pa::modules::pwm::PWMParamField::Lines + 2 * j] = quint8(2 * j);
        }
        PASetLE<qint32>(b, pa::modules::pwm::PWMParamField::EnabledCount, 6);
        auto chart = std::make_unique<Chart>();
        PAChartSetup(&ctx, static_cast<KvGraphicChart *>(chart.get()));
        state.ResumeTiming();
        const qint64 total = qint64(words.size()) * 4, blockBytes = 32000 * 4;
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        state.PauseTiming();
        for (const auto &s : chart->series)
            points += s->TotalCount();
        CloseModule(&ctx);
        chart.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PwmChart)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, PROFIBUS, 112)->Unit(benchmark::kMillisecond);
// PROFIBUS puts its field items' rows into their lists when the tree is
// read: the same capture with that read timed.
BENCHMARK_CAPTURE(BM_ModuleReadingStatistics, PROFIBUS, 112)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, USB11, 111)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, USBPD, 124)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, LIN, 110)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, I2S, 113)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, MDIO, 103)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, DALI, 122)->Unit(benchmark::kMillisecond);

// MCTP over SMBus/I2C and over I3C: the demonstration buses (every message
// type, multi-packet messages, the faults) through both tables, words per
// second beside the I2C case above.
const std::vector<quint32> &mctpWords(bool i3c)
{
    static std::vector<quint32> cache[2];
    std::vector<quint32> &w = cache[i3c ? 1 : 0];
    if (!w.empty())
        return w;
    sim::TrafficScenario scenario(3);
    sim::PaStreamConfig config;
    config.seed = 3;
    config.sampleRate = kSampleRate;
    config.scenario = &scenario;
    auto source = i3c ? simpa::makeMctpI3cWordSource(config) : simpa::makeMctpSmbusWordSource(config);
    std::vector<uint32_t> out;
    // As many words as the I2C case's ten seconds hold, at least.
    const size_t want = qMax<size_t>(demoWords(100).size(), 2000000);
    for (uint64_t until = 1000000000000ull; out.size() < want; until += 1000000000000ull)
        source->produce(until, out);
    w.assign(out.begin(), out.end());
    return w;
}

void mctpEndpoints(PAModuleCtx &ctx)
{
    auto *p = static_cast<pa::modules::mctp::cMCTPParam *>(ctx.param);
    p->SetEndpointBit(simpa::kMctpBmc.address, true);
    for (const simpa::MctpNode &n : simpa::kMctpEndpoints)
        p->SetEndpointBit(n.address, true);
}

void BM_Mctp(benchmark::State &state, qint32 protocolId)
{
    const std::vector<quint32> &words = mctpWords(protocolId == pa::modules::mctp::MctpOverI3cId);
    const qint64 blockBytes = 32000 * 4;
    const qint64 total = qint64(words.size()) * 4;
    qint64 rows = 0, messages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        if (SelectProtocol(&ctx, protocolId) != 2) {
            state.SkipWithError("module not registered");
            break;
        }
        ctx.param->SetSampleRate(kSampleRate);
        mctpEndpoints(ctx);
        auto store = std::make_unique<PARowStore>();
        auto store2 = std::make_unique<PARowStore>();
        auto trace = traceStore();
        QMutex lock, lock2;
        ctx.decoder->AttachStores(&lock, &lock2, store.get(), store2.get());
        PASetSinks(&ctx, store.get(), trace.get(), 0, store2.get());
        state.ResumeTiming();
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        rows += store->Count();
        messages += store2->Count();
        state.PauseTiming();
        store.reset();
        store2.reset();
        CloseModule(&ctx);
        trace.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["messages/s"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_Mctp, SMBus, pa::modules::mctp::MctpOverI2cId)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mctp, I3C, pa::modules::mctp::MctpOverI3cId)->Unit(benchmark::kMillisecond);

// A long MCTP capture without row stores (the rows go nowhere): the
// resident size before and after 20 passes over the demonstration bus, and
// the messages still in progress (one per message key at most).
void BM_MctpLongCapture(benchmark::State &state, qint32 protocolId)
{
    const std::vector<quint32> &words = mctpWords(protocolId == pa::modules::mctp::MctpOverI3cId);
    for (auto _ : state) {
        PAModuleCtx ctx;
        if (SelectProtocol(&ctx, protocolId) != 2) {
            state.SkipWithError("module not registered");
            break;
        }
        ctx.param->SetSampleRate(kSampleRate);
        mctpEndpoints(ctx);
        PAFeed(&ctx, words.data(), 32000 * 4, 3);
        platform::trimWorkingSet();
        const quint64 before = platform::processWorkingSet();
        for (int pass = 0; pass < 20; ++pass)
            for (size_t off = 0; off + 32000 <= words.size(); off += 32000)
                PAFeed(&ctx, words.data() + off, 32000 * 4, 2);
        const quint64 after = platform::processWorkingSet();
        PAFeed(&ctx, nullptr, 0, 0);
        state.counters["growth MB"] = (double(after) - double(before)) / 1e6;
        state.counters["in progress"] =
            double(static_cast<pa::modules::mctp::cPAMCTP_FWData *>(ctx.decoder)->MessagesInProgress());
        state.counters["words/s"] = benchmark::Counter(20.0 * double(words.size()), benchmark::Counter::kIsRate);
        CloseModule(&ctx);
    }
}
BENCHMARK_CAPTURE(BM_MctpLongCapture, SMBus, pa::modules::mctp::MctpOverI2cId)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_MctpLongCapture, I3C, pa::modules::mctp::MctpOverI3cId)->Unit(benchmark::kMillisecond)->Iterations(1);

// The MCTP detail page of one 4,096-byte message (message type 09h: one grid
// row per body byte, the largest page), collapsed and expanded; pages per
// second (goal: under 50 ms a page). Reference from the same run: the page's
// raw-data hex dump alone and a memcpy of the finished page's bytes.
struct MctpDetailFixture {
    MctpDetailFixture()
    {
        SelectProtocol(&ctx, pa::modules::mctp::MctpOverI2cId);
        QByteArray record;
        record.append(char(3));
        record.append(char(0));
        record.append(4, '\0');
        record.append(char(0x09));
        for (int i = 0; i < 4095; ++i)
            record.append(char((i * 37 + 11) & 0xFF));
        message = record.mid(6);
        PAReportRecord rec;
        namespace M = pa::modules::mctp::MctpMessageCell;
        rec.cells[M::MsgType] = QStringLiteral("PCIe-MI(09)");
        rec.cells[M::Raw] = record;
        rec.cells[M::RxPec] = 0x5A;
        rec.cells[M::CalcPec] = 0x5A;
        rec.cells[M::PecError] = 0;
        rec.cells[M::SeqError] = 0;
        store.Append(rec);
    }
    ~MctpDetailFixture() { CloseModule(&ctx); }
    PAModuleCtx ctx;
    PARowStore store;
    QByteArray message;
};

void BM_MctpDetail(benchmark::State &state, bool expanded)
{
    MctpDetailFixture f;
    auto *decoder = static_cast<pa::modules::mctp::cPAMCTP_FWData *>(f.ctx.decoder);
    if (!decoder) {
        state.SkipWithError("module not registered");
        return;
    }
    if (expanded)
        decoder->ToggleExpandedRow(0);
    qint64 chars = 0;
    for (auto _ : state) {
        QString page;
        pa::modules::mctp::BuildMctpDetail(&f.ctx, &f.store, 0, page);
        chars = page.size();
        benchmark::DoNotOptimize(page);
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["page chars"] = double(chars);
}
BENCHMARK_CAPTURE(BM_MctpDetail, MCTP_Detail, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MctpDetail, MCTP_Detail_Expanded, true)->Unit(benchmark::kMillisecond);

// Reference: the 16-a-line hex dump of the same message, and a memcpy of as
// many bytes as the expanded page holds.
void BM_MctpDetailReference(benchmark::State &state, bool dump)
{
    MctpDetailFixture f;
    QString page;
    auto *decoder = static_cast<pa::modules::mctp::cPAMCTP_FWData *>(f.ctx.decoder);
    decoder->ToggleExpandedRow(0);
    pa::modules::mctp::BuildMctpDetail(&f.ctx, &f.store, 0, page);
    std::vector<char> from(size_t(page.size()) * 2), to(from.size());
    for (auto _ : state) {
        if (dump) {
            QString text = FormatHexDumpHtml(f.message, 16, 0, QStringLiteral("[Raw Data]"), true, 0);
            benchmark::DoNotOptimize(text);
        } else {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_MctpDetailReference, HexDumpOnly, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MctpDetailReference, MemcpyOfPage, false)->Unit(benchmark::kMillisecond);

// The I3C detail texts of the ENTDAA round and HDR-DDR rows of the
// demonstration traffic, rows per second (the detail pane follows the
// selection while the user scrolls).
void BM_I3CDetail(benchmark::State &state)
{
    using namespace pa::modules::i3c;
    const std::vector<quint32> &words = demoWords(I3CProtocolId);
    PAModuleCtx ctx;
    if (SelectProtocol(&ctx, I3CProtocolId) != 1) {
        state.SkipWithError("module not registered");
        return;
    }
    ctx.param->SetSampleRate(kSampleRate);
    PARowStore store;
    QMutex lock;
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    PAFeed(&ctx, words.data(), qint32(qMin<size_t>(words.size(), 4000000) * 4), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    std::vector<qint64> picked;
    for (qint64 r = 0; r < store.Count() && picked.size() < 20000; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        const QVariant type = row->cells[I3CCell::Type];
        if ((type.isValid() && type.toInt() == I3cHdrDdr) ||
            row->cells[I3CCell::Information].toString().startsWith(QLatin1String("ENTDAA Round")) ||
            (!type.isValid() && r > 0 && store.At(quint64(r - 1))->cells[I3CCell::Type].toInt() == I3cHdrRestartRow))
            picked.push_back(r);
    }
    const auto *decoder = static_cast<const cPAI3C_FWData *>(ctx.decoder);
    qint64 done = 0, chars = 0;
    for (auto _ : state) {
        for (qint64 r : picked) {
            const QString text = I3cDetailHtml(decoder, &store, r, I3CCell::Raw + 1);
            chars += text.size();
        }
        done += qint64(picked.size());
    }
    benchmark::DoNotOptimize(chars);
    state.counters["rows/s"] = benchmark::Counter(double(done), benchmark::Counter::kIsRate);
    state.counters["rows"] = double(picked.size());
    CloseModule(&ctx);
}
BENCHMARK(BM_I3CDetail)->Unit(benchmark::kMillisecond);

// Dense traffic: the demonstration events back to back (time words of one
// tick between them), which is what a busy bus costs per word.
void BM_ModuleDense(benchmark::State &state, int protocolId)
{
    static std::map<int, std::vector<quint32>> dense;
    std::vector<quint32> &w = dense[protocolId];
    if (w.empty()) {
        for (quint32 word : demoWords(protocolId)) {
            if ((word & 0xC0000000u) == 0x80000000u) {
                w.push_back(simpa::EncodeTimeWord(1));
                w.push_back(word);
            }
        }
    }
    feedBench(state, protocolId, w);
}
BENCHMARK_CAPTURE(BM_ModuleDense, I2C, 100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, UART, 102)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, SPI, 101)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, CAN, 104)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, Modbus, 117)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, HidOverI2C, 121)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, SMBus, 118)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, PMBus, 119)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, DpAux, 126)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, I3C, 125)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, USB11, 111)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, USBPD, 124)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, I2S, 113)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, MDIO, 103)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleDense, DALI, 122)->Unit(benchmark::kMillisecond);

// The HID over I2C filter ("Write") over 10^6 rows of the demonstration
// traffic, the rows asked in shuffled order as a worker or a partial
// refilter asks them.
void BM_HidFilter(benchmark::State &state)
{
    constexpr qint64 kRows = 1000000;
    PAModuleCtx ctx;
    if (SelectProtocol(&ctx, 121) != 1) {
        state.SkipWithError("module not registered");
        return;
    }
    ctx.param->SetSampleRate(kSampleRate);
    PARowStore store;
    QMutex lock;
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    const std::vector<quint32> &words = demoWords(121);
    PAFeed(&ctx, words.data(), qint32(qMin<size_t>(words.size(), 32000) * 4), 3);
    while (store.Count() < kRows)
        PAFeed(&ctx, words.data(), qint32(qMin<size_t>(words.size(), 32000) * 4), 2);
    PAFeed(&ctx, nullptr, 0, 0);
    quint8 blob[64] = {};
    blob[0] = 64;
    blob[4] = 1;
    blob[56] = 3;   // hide write transactions
    PASetFilter(&ctx, blob, 64, 0);
    std::vector<qint64> order(static_cast<size_t>(kRows));
    for (qint64 i = 0; i < kRows; ++i)
        order[size_t(i)] = i;
    std::mt19937_64 rng(5);
    std::shuffle(order.begin(), order.end(), rng);
    qint64 shown = 0;
    for (auto _ : state)
        for (qint64 r : order)
            shown += PARowPredicate(&ctx, r, 0);
    benchmark::DoNotOptimize(shown);
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    CloseModule(&ctx);
}
BENCHMARK(BM_HidFilter)->Unit(benchmark::kMillisecond);

// The SMBus and PMBus filters over 10^6 rows of the demonstration traffic
// (PEC on) in shuffled order: SMBus with a command list ("09 0D"), the
// address and "Not SPD devices"; PMBus with a command and "Invalid PEC".
void BM_SmbusFamilyFilter(benchmark::State &state, int protocolId)
{
    constexpr qint64 kRows = 1000000;
    PAModuleCtx ctx;
    if (SelectProtocol(&ctx, protocolId) != 1) {
        state.SkipWithError("module not registered");
        return;
    }
    ctx.param->SetSampleRate(kSampleRate);
    PASetLE<qint32>(ctx.param->Blob(), 136, 1);   // PEC
    PARowStore store;
    QMutex lock;
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    const std::vector<quint32> &words = demoWords(protocolId);
    const qint32 chunk = qint32(qMin<size_t>(words.size(), 32000) * 4);
    PAFeed(&ctx, words.data(), chunk, 3);
    while (store.Count() < kRows)
        PAFeed(&ctx, words.data(), chunk, 2);
    PAFeed(&ctx, nullptr, 0, 0);
    std::vector<quint8> blob(protocolId == 118 ? 368 : 76, 0);
    PASetLE<qint32>(blob.data(), 0, qint32(blob.size()));
    blob[4] = 1;
    if (protocolId == 118) {
        blob[68] = 1;   // commands 09 0D
        PASetLE<qint32>(blob.data(), 76, 0x09);
        PASetLE<qint32>(blob.data(), 80, 0x0D);
        PASetLE<qint32>(blob.data(), 108, 2);
        blob[48] = 1;   // not address 0x20
        PASetLE<qint32>(blob.data(), 40, 0x20);
        blob[69] = 1;   // not SPD devices
    } else {
        blob[68] = 1;   // command 8B
        PASetLE<qint32>(blob.data(), 52, 0x8B);
        blob[70] = 1;   // invalid PEC
    }
    PASetFilter(&ctx, blob.data(), qint32(blob.size()), 0);
    std::vector<qint64> order(static_cast<size_t>(kRows));
    for (qint64 i = 0; i < kRows; ++i)
        order[size_t(i)] = i;
    std::mt19937_64 rng(5);
    std::shuffle(order.begin(), order.end(), rng);
    qint64 shown = 0;
    for (auto _ : state)
        for (qint64 r : order)
            shown += PARowPredicate(&ctx, r, 0);
    benchmark::DoNotOptimize(shown);
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
    CloseModule(&ctx);
}
BENCHMARK_CAPTURE(BM_SmbusFamilyFilter, SMBus, 118)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SmbusFamilyFilter, PMBus, 119)->Unit(benchmark::kMillisecond);

// A bus that sends bytes without ever a START after the first, PEC on:
// 10^8 byte events, the resident size before and after (the PEC register
// runs along; nothing grows with the bytes).
void BM_StartlessBytes(benchmark::State &state, int protocolId)
{
    constexpr qint64 kBytes = 100000000;
    std::vector<quint32> block(32000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (i & 1) ? simpa::I2CByteWord(quint8(i)) : simpa::EncodeTimeWord(1);
    const quint32 start = simpa::I2CStartWord();
    for (auto _ : state) {
        PAModuleCtx ctx;
        if (SelectProtocol(&ctx, protocolId) != 1) {
            state.SkipWithError("module not registered");
            break;
        }
        ctx.param->SetSampleRate(kSampleRate);
        PASetLE<qint32>(ctx.param->Blob(), 136, 1);   // PEC
        PARowStore store;
        QMutex lock;
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        PASetSinks(&ctx, &store, nullptr, 0, nullptr);
        PAFeed(&ctx, &start, 4, 3);
        platform::trimWorkingSet();
        const quint64 before = platform::processWorkingSet();
        for (qint64 n = 0; n < kBytes; n += qint64(block.size() / 2))
            PAFeed(&ctx, block.data(), qint32(block.size() * 4), 2);
        const quint64 after = platform::processWorkingSet();
        PAFeed(&ctx, nullptr, 0, 0);
        state.counters["growth MB"] = (double(after) - double(before)) / 1e6;
        state.counters["bytes/s"] = benchmark::Counter(double(kBytes), benchmark::Counter::kIsRate);
        CloseModule(&ctx);
    }
}
BENCHMARK_CAPTURE(BM_StartlessBytes, SMBus, 118)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_StartlessBytes, PMBus, 119)->Unit(benchmark::kMillisecond)->Iterations(1);
// LTPI: 200 ms of the demonstration link (both lanes at 100 MHz SDR, one
// event word per symbol pair at 10 GHz ticks) with both reports on: frame
// rows with unchanged Default I/O frames merged, tunnel rows per event. Its
// goal is 30 M words/s (three times the link's word rate); the queues of
// pending rows stay bounded (reported after the capture's last block).
const std::vector<quint32> &ltpiWords()
{
    static const std::vector<quint32> words = [] {
        sim::PaStreamConfig config;
        config.key = config.protocolId = simpa::kLtpiProtocolId;
        config.sampleRate = simpa::kLtpiSampleRate;
        config.seed = 1;
        std::vector<uint32_t> out;
        simpa::makeLtpiWordSource(config)->produce(200000000000ull, out);
        return std::vector<quint32>(out.begin(), out.end());
    }();
    return words;
}

// Frame rows with unchanged Default I/O frames merged, tunnel rows per event.
void ltpiReports(PAModuleCtx &ctx)
{
    PASetLE<qint32>(ctx.param->Blob(), 172, 3);
    PASetLE<qint32>(ctx.param->Blob(), 176, 2);
}

void BM_Ltpi(benchmark::State &state)
{
    const std::vector<quint32> &words = ltpiWords();
    const qint64 blockBytes = 32000 * 4;
    const qint64 total = qint64(words.size()) * 4;
    qint64 rows = 0;
    size_t pending = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PAModuleCtx ctx;
        if (SelectProtocol(&ctx, simpa::kLtpiProtocolId) != 2) {
            state.SkipWithError("module not registered");
            break;
        }
        ltpiReports(ctx);
        auto store = std::make_unique<PARowStore>();
        auto store2 = std::make_unique<PARowStore>();
        auto trace = traceStore();
        QMutex lock, lock2;
        ctx.decoder->AttachStores(&lock, &lock2, store.get(), store2.get());
        PASetSinks(&ctx, store.get(), trace.get(), 0, store2.get());
        state.ResumeTiming();
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += blockBytes) {
            PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
            mode = 2;
        }
        state.PauseTiming();
        const auto *ltpi = static_cast<const pa::modules::ltpi::cPALTPI_FWData *>(ctx.decoder);
        pending = std::max(pending, ltpi->PendingFrameRows() + ltpi->PendingMergedRows() + ltpi->PendingTunnelRows());
        state.ResumeTiming();
        PAFeed(&ctx, nullptr, 0, 0);
        rows += store->Count() + store2->Count();
        state.PauseTiming();
        store.reset();
        store2.reset();
        CloseModule(&ctx);
        trace.reset();
        state.ResumeTiming();
    }
    const double fed = double(words.size()) * double(state.iterations());
    state.counters["words/s"] = benchmark::Counter(fed, benchmark::Counter::kIsRate);
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["words/row"] = fed / double(qMax<qint64>(rows, 1));
    state.counters["pending rows"] = double(pending);
}
BENCHMARK(BM_Ltpi)->Unit(benchmark::kMillisecond);

// 10BASE-T1S: four seconds of the demonstration link at the instrument's
// 200 MHz.
const std::vector<quint32> &t1sWords()
{
    static const std::vector<quint32> words = [] {
        sim::TrafficScenario scenario(3);
        sim::PaStreamConfig config;
        config.key = config.protocolId = pa::modules::t1s::XBaseT1SProtocolId;
        config.sampleRate = kT1SSampleRate;
        config.scenario = &scenario;
        auto source = simpa::makeT1SWordSource(config);
        std::vector<uint32_t> out;
        const quint64 end = 4 * 1000000000000ull;
        for (quint64 t = 1000000000ull; t < end; t += 10000000000ull)   // in 10 ms pieces
            source->produce(t, out);
        source->finish(end, out);
        return std::vector<quint32>(out.begin(), out.end());
    }();
    return words;
}

// A module's demonstration traffic for BM_Module, and the rate its words
// were made at (0: the module's own clock).
const std::vector<quint32> &moduleWords(int protocolId)
{
    switch (protocolId) {
    case pa::modules::mctp::MctpOverI2cId: return mctpWords(false);
    case pa::modules::mctp::MctpOverI3cId: return mctpWords(true);
    case simpa::kLtpiProtocolId: return ltpiWords();
    case pa::modules::t1s::XBaseT1SProtocolId: return t1sWords();
    default: return demoWords(protocolId);
    }
}

quint64 moduleSampleRate(int protocolId)
{
    switch (protocolId) {
    case simpa::kLtpiProtocolId: return 0;
    case pa::modules::t1s::XBaseT1SProtocolId: return kT1SSampleRate;
    default: return kSampleRate;
    }
}

// The modules of two tables and 10BASE-T1S beside the others, each at its
// default settings on its demonstration traffic (BM_Mctp and BM_Ltpi above
// measure the first two with their endpoints and reports set).
BENCHMARK_CAPTURE(BM_Module, MCTP_SMBus, pa::modules::mctp::MctpOverI2cId)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, MCTP_I3C, pa::modules::mctp::MctpOverI3cId)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, LTPI, simpa::kLtpiProtocolId)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Module, T1S, pa::modules::t1s::XBaseT1SProtocolId)->Unit(benchmark::kMillisecond);

// The reference: the walker alone, on as many words as the I2C traffic, all of
// them time words.
void BM_WalkerTimeWordsReference(benchmark::State &state)
{
    static const std::vector<quint32> words(demoWords(100).size(), simpa::EncodeTimeWord(7));
    feedBench(state, 100, words);
}
BENCHMARK(BM_WalkerTimeWordsReference)->Unit(benchmark::kMillisecond);

// What a capture of 10^7 rows holds resident per row: the module's traffic
// fed over and over (its clock runs on) until its stores have the rows (both
// tables' rows counted for a module of two); the process's resident size
// before and after, in all and less the trace store. The trace store's bytes
// and the row stores' bytes are the resident size each gives back when it is
// destroyed (the unused heap handed back to the system before and after).
struct ResidentCase {
    int protocolId;
    const std::vector<quint32> &words;
    void (*setUp)(PAModuleCtx &ctx);   // optional
    bool sampleRate;                   // the module's clock at the bench's rate
};

void residentBench(benchmark::State &state, const ResidentCase &c)
{
    const std::vector<quint32> &words = c.words;
    bool set = false;
    const qint64 wanted = qEnvironmentVariableIntValue("PELLUCAST_BENCH_RESIDENT_ROWS", &set);
    const qint64 kRows = set && wanted > 0 ? wanted : 10000000;
    for (auto _ : state) {
        PAModuleCtx ctx;
        const int tables = SelectProtocol(&ctx, c.protocolId);
        if (tables != 1 && tables != 2) {
            state.SkipWithError("module not registered");
            break;
        }
        if (c.sampleRate)
            ctx.param->SetSampleRate(kSampleRate);
        if (c.setUp)
            c.setUp(ctx);
        platform::trimWorkingSet();
        const quint64 before = platform::processWorkingSet();
        const quint64 poolBefore = pa::modules::common::RowBytePool::Instance().Used();
        auto store = std::make_unique<PARowStore>();
        auto store2 = std::make_unique<PARowStore>();
        auto trace = traceStore();
        QMutex lock, lock2;
        PARowStore *second = tables == 2 ? store2.get() : nullptr;
        ctx.decoder->AttachStores(&lock, tables == 2 ? &lock2 : nullptr, store.get(), second);
        PASetSinks(&ctx, store.get(), trace.get(), 0, second);
        const auto rowCount = [&] { return store->Count() + store2->Count(); };
        const qint64 blockBytes = 32000 * 4;
        const qint64 total = qint64(words.size()) * 4;
        qint32 mode = 3;
        bool stuck = false;
        while (rowCount() < kRows && !stuck) {
            const qint64 had = rowCount();
            for (qint64 off = 0; off < total && rowCount() < kRows; off += blockBytes) {
                PAFeed(&ctx, words.data() + off / 4, qint32(qMin(blockBytes, total - off)), mode);
                mode = 2;
            }
            stuck = rowCount() == had;   // the traffic makes no rows
        }
        if (stuck) {
            state.SkipWithError("the traffic makes no rows");
            store.reset();
            store2.reset();
            CloseModule(&ctx);
            break;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        PAStatistics(&ctx, 0);   // the published copy the page holds
        const quint64 after = platform::processWorkingSet();
        const double rows = double(rowCount());
        std::function<double(const PTC_STAT_LIST *)> statRows = [&](const PTC_STAT_LIST *l) {
            double n = 0;
            for (int k = 0; l && k < l->size(); ++k)
                n += double(l->at(k).rows.AllocatedBytes()) + statRows(l->at(k).subList);
            return n;
        };
        const double statBytes = statRows(PAStatistics(&ctx, 0));
        const double rows2 = double(store2->Count());
        // The bytes the compact rows carry beside their field word (in the
        // row up to 12, beyond in the store's arena or a block of their own).
        double carried = 0;
        for (const PARowStore *s : {store.get(), store2.get()})
            for (qint64 i = 0; i < s->Count(); ++i)
                carried += double(s->At(quint64(i))->cells.ByteCount());
        // Each store goes on its own; the module still holds what it keeps
        // of its own, so only the store's bytes come back.
        const auto freed = [](auto &owner) {
            platform::trimWorkingSet();
            const quint64 held = platform::processWorkingSet();
            owner.reset();
            platform::trimWorkingSet();
            return double(held) - double(platform::processWorkingSet());
        };
        const double traceBytes = freed(trace);
        const double storeBytes = freed(store) + freed(store2);
        state.counters["rows"] = rows;
        if (tables == 2)
            state.counters["rows table 2"] = rows2;
        state.counters["B/row"] = (double(after) - double(before)) / rows;
        state.counters["B/row less trace"] = (double(after) - double(before) - traceBytes) / rows;
        state.counters["trace B/row"] = traceBytes / rows;
        state.counters["store B/row"] = storeBytes / rows;
        state.counters["stat B/row"] = statBytes / rows;
        state.counters["row bytes"] = carried / rows;
        // The runs the capture added to the process's pool of repeated row
        // bytes (part of B/row: the pool is never given back).
        state.counters["pool B/row"] =
            double(pa::modules::common::RowBytePool::Instance().Used() - poolBefore) / rows;
        CloseModule(&ctx);
    }
}

void BM_Resident(benchmark::State &state, int protocolId)
{
    residentBench(state, {protocolId, demoWords(protocolId), nullptr, true});
}
BENCHMARK_CAPTURE(BM_Resident, I2C, 100)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, UART, 102)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, SPI, 101)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, CAN, 104)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, Modbus, 117)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, HidOverI2C, 121)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, SMBus, 118)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, PMBus, 119)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, DpAux, 126)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, I3C, 125)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, BissC, 115)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, PWM, 116)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, PROFIBUS, 112)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, USB11, 111)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, USBPD, 124)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, LIN, 110)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, I2S, 113)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, MDIO, 103)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Resident, DALI, 122)->Unit(benchmark::kSecond)->Iterations(1);

// The two-table modules: MCTP over SMBus/I2C and over I3C (the demonstration
// endpoints), LTPI with both reports on (as BM_Ltpi).
void BM_ResidentMctp(benchmark::State &state, bool i3c)
{
    residentBench(state, {i3c ? pa::modules::mctp::MctpOverI3cId : pa::modules::mctp::MctpOverI2cId, mctpWords(i3c),
                          &mctpEndpoints, true});
}
BENCHMARK_CAPTURE(BM_ResidentMctp, MCTP_SMBus, false)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ResidentMctp, MCTP_I3C, true)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ResidentLtpi(benchmark::State &state) { residentBench(state, {simpa::kLtpiProtocolId, ltpiWords(), &ltpiReports, false}); }
BENCHMARK(BM_ResidentLtpi)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
