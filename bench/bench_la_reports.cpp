// Logic-analyzer reports: the measurement calculations and the report search
// over a store of 10^8 samples of the demonstration scenario (clock, counter
// bus, UART, I2C, SPI, PWM, glitches). Each case reports samples_per_s (the
// store's samples covered by the range, per second of wall time).
//
//   Measure/<name>/samples   one measurement over the whole store, reading every sample
//   Measure/<name>/summary   the same passing over quiet blocks with the block summary
//   Transition/build   the transition report of the SPI clock and data (one
//                      pass over every sample)
//   Search/<name>      the advanced search over that report (every row): rows
//                      of the report per second and the samples behind them;
//                      all_columns also matches the time column
//   Search/decode_<name>  the same over a decoder's report of 4*10^6 rows
//   Reference/row_walk the rows of the transition report walked (each row's
//                      sample read), nothing matched: what any search costs
//   Reference/memcpy   copying the store's state bytes once (same run)

#include "la/decode/LaDecodeReport.h"
#include "la/report/AdvSearch.h"
#include "la/report/LaMeasCalc.h"
#include "la/report/LaTransitionReport.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "sim/core/TrafficScenario.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Target length of the shared store in entries, not in time: demo() appends until exactly this
// many are held. An entry is stored per level change, so the time span covered follows from how
// busy the scenario's signals are.
constexpr qint64 kSamples = 100000000;

// Everything the store-based cases share, built once by demo(). The report starts empty and is
// filled by transitionBuild or by the first case that needs its rows. It is built from pointers to
// w and labels, so it must stay in the same object as they do; being declared last, it is also the
// first member destroyed.
struct DemoStore {
    WFM_LIST w;
    LaBlockSummary summary;
    CHINFO labels[2];
    std::unique_ptr<LaTransitionReport> report;
    DemoStore()
    {
        // The labels start from all-zero bytes, so the fields demo() leaves unset have a known
        // value. This must come before any setName or setChannels call, whose results it would
        // wipe out.
        std::memset(static_cast<void *>(labels), 0, sizeof(labels));
    }
    ~DemoStore()
    {
        labels[0].clear();
        labels[1].clear();
    }
};

// Builds the store on the first call and returns the same object afterwards, so every case
// measures identical data. Cases call it before their timed loop, which keeps the long build out
// of the figures. They may add a report, but must not change the entries, the summary or the
// labels, since later cases rely on them.
DemoStore &demo()
{
    static std::unique_ptr<DemoStore> cached;
    if (cached)
        return *cached;
    cached = std::make_unique<DemoStore>();
    DemoStore &d = *cached;
    d.w.resetToRam();
    sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0xFFFF);
    const size_t chunk = size_t(1) << 20;
    std::vector<sim::LevelChange> ch(chunk);
    std::vector<quint64> t(chunk);
    std::vector<quint8> s(chunk * 2);
    {
        // The cursor delivers changes only, so the levels at time 0 are written as an entry of
        // their own. The two bytes are the low channels first: a state of 0x1234 is stored as
        // 0x34, 0x12.
        const quint64 t0 = 0;
        const quint16 v = cur.state();
        const quint8 b[2] = {quint8(v), quint8(v >> 8)};
        d.w.appendEntries(&t0, b, 1);
    }
    qint64 have = 1;
    while (have < kSamples) {
        // The request shrinks near the end so the store never passes kSamples. After the first
        // entry 99,999,999 are still needed; if no change is skipped, 95 full chunks of 1,048,576
        // leave 385,279 for the last request.
        const size_t want = size_t(std::min<qint64>(qint64(chunk), kSamples - have));
        const size_t got = cur.nextBatch(ch.data(), want, ~quint64(0));
        size_t k = 0;
        for (size_t i = 0; i < got; ++i) {
            // The entry for time 0 is already in the store, and a second one would repeat its
            // timestamp. Kept changes are packed down through k, so t and s have no gaps.
            if (ch[i].timePs == 0)
                continue;
            t[k] = ch[i].timePs;
            s[k * 2] = quint8(ch[i].state);
            s[k * 2 + 1] = quint8(ch[i].state >> 8);
            ++k;
        }
        d.w.appendEntries(t.data(), s.data(), qint64(k));
        // Counts the entries really appended (k), not those fetched (got), so a skipped change is
        // made up by a later batch. The loop ends by this count alone and therefore relies on the
        // scenario going on producing changes.
        have += qint64(k);
    }
    const qint32 clk[] = {sim::channels::SpiClk}, data[] = {sim::channels::SpiMosi, sim::channels::SpiMiso};
    // The summary describes the entries present at this moment, so it is rebuilt only after the
    // last append. The snapshot taken next is what measure() hands to the calculation.
    d.summary.rebuild(&d.w);
    d.summary.takeSnapshot();
    d.labels[0].setName("SCLK");
    d.labels[0].setChannels(clk, 1);
    d.labels[1].setName("DATA");
    // DATA joins two channels into one bus row, so its value runs from 0 to 3, while SCLK can only
    // be 0 or 1. The search texts below depend on this.
    d.labels[1].iLabelType = kLaRowBus;
    d.labels[1].setChannels(data, 2);
    return d;
}

// Expects the seconds of one iteration, not the total. The division is done here and the counter
// carries no rate flag, because the library would otherwise divide again by its own time. For
// example, 10^8 samples in 0.5 s give 2*10^8.
void setRate(benchmark::State &st, double seconds, double samples)
{
    st.counters["samples_per_s"] = benchmark::Counter(samples / seconds);
    st.counters["samples"] = samples;
}

void measure(benchmark::State &st, int type, int a, int b, bool withSummary)
{
    DemoStore &d = demo();
    const qint64 n = d.w.count();
    double seconds = 0;
    for (auto _ : st) {
        LA_RUNTIME_MEAS_VAR r;
        r.iType = type;
        r.iChannelA = a;
        r.iChannelB = b;
        r.i64Begin = 0;
        // The range ends at the timestamp of the last entry, so the whole store is covered, and n
        // must be at least 1.
        r.i64End = qint64(d.w.timeAt(n - 1));
        // Nothing sets this flag here, so the calculation is never cancelled and the time is that
        // of a full run.
        std::atomic<bool> stop{false};
        const auto t0 = std::chrono::steady_clock::now();
        // A null summary makes the calculation read the samples themselves; the /samples and
        // /summary cases differ only in this argument.
        LaMeasCalc(&d.w, &stop, withSummary ? d.summary.snapshot() : nullptr).calculate(r);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(r.fValid);
        st.counters["value"] = r.dValue;
        if (!r.fValid)
            st.SkipWithError("measurement found nothing");
    }
    setRate(st, seconds / double(st.iterations()), double(n));
}

void transitionBuild(benchmark::State &st)
{
    DemoStore &d = demo();
    // Indices into d.labels. The array is passed without a length, and -1 marks its end.
    const int chosen[] = {0, 1, -1};
    double seconds = 0;
    for (auto _ : st) {
        auto r = std::make_unique<LaTransitionReport>();
        const auto t0 = std::chrono::steady_clock::now();
        // Only this call is on the clock. Creating the report object, and freeing an earlier one
        // when the new one replaces it below, stay outside.
        r->setSource(&d.w, d.labels, chosen, 0, false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        st.counters["rows"] = r->rowCount();
        // The report is kept for the searches and the row walk, which then need not build it
        // again.
        d.report = std::move(r);
    }
    setRate(st, seconds / double(st.iterations()), double(d.w.count()));
}

// Rows of the search: the time for one list-all search over the report.
double timeSearch(benchmark::State &st, const QAbstractItemModel *report, const SEARCH_COND &c, bool rowScan)
{
    double seconds = 0;
    qint64 hits = 0;
    for (auto _ : st) {
        std::atomic<bool> stop{false}, complete{true};
        // A new search object for each iteration, so no hits carry over from the one before.
        // search() is called directly below instead of starting a thread, so the clock spans the
        // work itself.
        AdvSearchThread t(&stop, &complete, report, -1, -1, true);
        t.setup(c, false, false);
        const auto t0 = std::chrono::steady_clock::now();
        t.search(rowScan);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        hits = t.takeHits().size();
    }
    const double per = seconds / double(st.iterations());
    st.counters["hits"] = double(hits);
    // All rows of the report count here, not just the hits, so conditions with few and many
    // matches can be compared.
    st.counters["rows_per_s"] = benchmark::Counter(double(report->rowCount()) / per);
    return per;
}

SEARCH_COND condition(int kind, int flags, const char *text, quint64 columns)
{
    SEARCH_COND c;
    c.kind = kind;
    c.flags = flags;
    // One bit per column, with bit 0 for the time column: 0x6 selects columns 1 and 2, the two
    // labels, and all bits set includes the time.
    c.columnMask = columns;
    c.setColumnLogic(SEARCH_COND::SingleColumn);
    c.setText(QString::fromLatin1(text));
    return c;
}

void search(benchmark::State &st, int kind, int flags, const char *text, bool rowScan, quint64 columns = 0x6)
{
    DemoStore &d = demo();
    // When the build case was filtered out, the report is made here, with the same labels, before
    // any timing starts.
    if (!d.report) {
        const int chosen[] = {0, 1, -1};
        d.report = std::make_unique<LaTransitionReport>();
        d.report->setSource(&d.w, d.labels, chosen, 0, false);
    }
    const double per = timeSearch(st, d.report.get(), condition(kind, flags, text, columns), rowScan);
    setRate(st, per, double(d.w.count()));
}

// A decoder's report as an I2C decoder writes it: sample index, event,
// address or data byte, acknowledge.
struct DecodeDemo {
    // Declared before the report so that the text buffer is destroyed after the report filled from
    // it.
    QByteArray data;
    LaDecodeReport report;
    DecodeDemo()
    {
        constexpr int kRows = 4000000;
        data.reserve(kRows * 32);
        data += "Sample,Event,Value,Ack\r\n";
        const char *const events[] = {"Start", "Address Write", "Data", "Data", "Data", "Stop"};
        quint32 x = 12345;
        qint64 index = 0;
        for (int r = 0; r < kRows; ++r) {
            // A fixed seed and 32-bit wrap-around give the same rows in every run. The first step
            // yields 0xD3DC167E: the index becomes 40 + 0xD3 = 251, the value 0x16 and the
            // acknowledge ACK, so the row reads "251,Start,0x16,ACK".
            x = x * 1103515245u + 12345u;
            // Each step is 40 to 295, so the sample indices strictly increase.
            index += 40 + (x >> 24);
            char line[96];
            const int e = r % 6;
            // NAK needs three given bits of x to be zero, about one row in eight. The longest
            // possible row is far below 96 characters, so n is the true length and nothing is cut
            // off.
            const int n = std::snprintf(line, sizeof line, "%lld,%s,0x%02X,%s\r\n", static_cast<long long>(index),
                                        events[e], (x >> 8) & 0xFF, (x >> 20) & 7 ? "ACK" : "NAK");
            data.append(line, n);
        }
        report.fillFromBuffer(data.data(), false, 5000, 0, 0, data.size());
    }
};

DecodeDemo &decodeDemo()
{
    // Built at the first decode search, before its timed loop; a run without such a case never
    // pays for the 4*10^6 rows.
    static DecodeDemo d;
    return d;
}

void searchDecode(benchmark::State &st, int kind, int flags, const char *text, bool rowScan, quint64 columns)
{
    DecodeDemo &d = decodeDemo();
    // No samples_per_s here: this report comes from generated text and has no stored samples
    // behind it.
    timeSearch(st, &d.report, condition(kind, flags, text, columns), rowScan);
}

// Reference for the searches: walking the report's rows as a search must,
// the sample of every row read (its label bytes folded), nothing matched.
void referenceRowWalk(benchmark::State &st)
{
    DemoStore &d = demo();
    if (!d.report) {
        const int chosen[] = {0, 1, -1};
        d.report = std::make_unique<LaTransitionReport>();
        d.report->setSource(&d.w, d.labels, chosen, 0, false);
    }
    const int rows = d.report->rowCount();
    double seconds = 0;
    quint64 fold = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < rows; ++r) {
            const qint64 e = d.report->rowSample(r);
            // Reads just the first state byte of the row's sample, at sample index times bytes per
            // sample; with 2 bytes, sample 1000 lies at offset 2000. Summing the bytes and passing
            // the sum to DoNotOptimize keeps the compiler from dropping the reads.
            fold += *d.w.pDataList->DataAt(quint64(e) * d.w.u16SampleBytes);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(fold);
    }
    const double per = seconds / double(st.iterations());
    st.counters["rows_per_s"] = benchmark::Counter(double(rows) / per);
    setRate(st, per, double(d.w.count()));
}

void referenceMemcpy(benchmark::State &st)
{
    DemoStore &d = demo();
    const qint64 n = d.w.count();
    // The vector is zero-filled here, so its memory has been written once before the clock starts
    // and the copy is not charged for first use.
    std::vector<quint8> out(size_t(n) * d.w.u16SampleBytes);
    double seconds = 0;
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        quint8 *p = out.data();
        // The state bytes arrive as contiguous runs. Moving p on by each run's bytes lays them end
        // to end, and the run lengths add up to n, the size of out.
        d.w.forEachStateRun(0, n, [&](const quint8 *src, qint64 cnt) {
            std::memcpy(p, src, size_t(cnt) * d.w.u16SampleBytes);
            p += cnt * d.w.u16SampleBytes;
        });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(out.data());
    }
    setRate(st, seconds / double(st.iterations()), double(n));
}

// Initializing this constant registers the cases before main() runs. Only names and callables are
// stored at that point; the stores are built when a case first runs.
const bool registered = [] {
    namespace ch = sim::channels;
    // Registers each measurement twice, without and with the summary. The inner lambda captures by
    // value because it runs long after these parameters are gone.
    auto reg = [](const char *name, int type, int a, int b) {
        for (bool summary : {false, true})
            benchmark::RegisterBenchmark((std::string(name) + (summary ? "/summary" : "/samples")).c_str(),
                                         [=](benchmark::State &st) { measure(st, type, a, b, summary); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
    };
    reg("Measure/edge_count_pwm", 3, ch::Pwm, ch::Pwm);
    reg("Measure/period_sclk", 1, ch::SpiClk, ch::SpiClk);
    reg("Measure/duty_cycle_pwm", 7, ch::Pwm, ch::Pwm);
    reg("Measure/pulse_width_sclk", 9, ch::SpiClk, ch::SpiClk);
    reg("Measure/delay_sclk_to_mosi", 11, ch::SpiClk, ch::SpiMosi);
    reg("Measure/stable_edge_delay", 277, ch::SpiCs, ch::SpiClk);
    // Registered ahead of the searches so that, in the default order, they find its report ready.
    benchmark::RegisterBenchmark("Transition/build", transitionBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
    // A single clock line never reaches 3, so matches can only come from DATA with both of its
    // lines high.
    benchmark::RegisterBenchmark("Search/plain_text_row_scan",
                                 [](benchmark::State &st) { search(st, SEARCH_COND::Equals, 0, "3", true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/regex_cell_scan",
                                 [](benchmark::State &st) {
                                     search(st, SEARCH_COND::Equals, SEARCH_COND::RegularExpression, "[12]", false);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/hex_value_row_scan",
                                 [](benchmark::State &st) {
                                     search(st, SEARCH_COND::Value, SEARCH_COND::ValGreater, "1", true);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/plain_text_all_columns",
                                 [](benchmark::State &st) {
                                     search(st, SEARCH_COND::Contains, 0, "5 s", true, ~quint64(0));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/hex_value_all_columns",
                                 [](benchmark::State &st) {
                                     search(st, SEARCH_COND::Value, SEARCH_COND::ValGreater, "1", true, ~quint64(0));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // The mask 0xE selects columns 1 to 3 (event, value, acknowledge) and leaves out the sample
    // column.
    benchmark::RegisterBenchmark("Search/decode_plain_text",
                                 [](benchmark::State &st) {
                                     searchDecode(st, SEARCH_COND::Equals, 0, "nak", true, 0xE);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/decode_hex_value",
                                 [](benchmark::State &st) {
                                     // The value column holds "0x.." texts: no cell is a hex number.
                                     searchDecode(st, SEARCH_COND::Value, SEARCH_COND::ValGreater, "7F", true, 0xE);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // The mask 0x4 is column 2, the value. The pattern takes values whose low digit is F, 16 of
    // the 256 possible: 0x1F matches, 0x16 does not.
    benchmark::RegisterBenchmark("Search/decode_regex",
                                 [](benchmark::State &st) {
                                     searchDecode(st, SEARCH_COND::Equals, SEARCH_COND::RegularExpression,
                                                  "0x[0-9A-F]F", false, 0x4);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/decode_plain_all_columns",
                                 [](benchmark::State &st) {
                                     searchDecode(st, SEARCH_COND::Contains, 0, "0 ns", true, ~quint64(0));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Search/decode_hex_all_columns",
                                 [](benchmark::State &st) {
                                     // The time column holds times, never hexadecimal numbers.
                                     searchDecode(st, SEARCH_COND::Value, SEARCH_COND::ValGreater, "7F", true,
                                                  ~quint64(0));
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Reference/row_walk", referenceRowWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("Reference/memcpy_state_bytes", referenceMemcpy)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    return true;
}();

} // namespace
