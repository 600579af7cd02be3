// The record search over I2C rows as a capture stores them (compact rows):
// one search pass (the store walked hit after hit, as PASearch does) in rows
// per second, for a byte pair in every column and in the Data column, and for
// a word in every column.
// References of the same run: the former row-by-row match (each row's cells
// made and matched), and a plain walk that only reads each row's fields.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "sim/pa/I2CWords.h"

#include <QMutex>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPackets = 1000000;

// A million packets: writes of 4 to 19 bytes to a few addresses, some reads
// with a NACKed last byte.
struct I2CRows {
    I2CRows()
    {
        SelectProtocol(&ctx, 100);
        ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
        std::vector<quint32> w;
        w.reserve(size_t(kPackets) * 16);
        for (int p = 0; p < kPackets; ++p) {
            const bool read = p % 5 == 0;
            w.push_back(simpa::EncodeTimeWord(5));
            w.push_back(simpa::I2CStartWord());
            w.push_back(simpa::I2CByteWord(quint8(((0x50 + p % 4) << 1) | (read ? 1 : 0))));
            const int n = 4 + p % 16;
            for (int b = 0; b < n; ++b)
                w.push_back(simpa::I2CByteWord(quint8((p * 7 + b * 13) & 0x7F), read && b == n - 1));
            w.push_back(simpa::I2CStopWord());
        }
        PAFeed(&ctx, w.data(), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        store.SetMatchContext(&ctx);
    }
    ~I2CRows() { CloseModule(&ctx); }
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore store;
};

I2CRows &rows()
{
    static I2CRows r;
    return r;
}

PAReportRecord searchKey(const char *text, int column)
{
    PAReportRecord key;
    key.cells[column > 0 ? column - 1 : 0] = QString::fromLatin1(text);
    key.flags = quint8(column);
    return key;
}

// A byte pair that some packets carry, and a text no cell shows.
const char *const kText = "7E 0B";
const char *const kWord = "Hello";
constexpr int kDataColumn = 4;

// One pass: hit after hit to the end of the store.
void searchPass(benchmark::State &state, int column, const char *text = kText)
{
    PARowStore &store = rows().store;
    const PAReportRecord key = searchKey(text, column);
    qint64 hits = 0;
    for (auto _ : state) {
        // As a search pass: one prepared key for the whole walk.
        PARowMatcher matcher(key, &rows().ctx);
        store.setSearchLimit(store.Count());
        for (qint64 at = store.IndexOf(matcher, 0); at >= 0; at = store.IndexOf(matcher, at + 1))
            ++hits;
    }
    state.counters["rows/s"] = benchmark::Counter(double(store.Count()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_I2CSearchEveryColumn(benchmark::State &state) { searchPass(state, 0); }
void BM_I2CSearchDataColumn(benchmark::State &state) { searchPass(state, kDataColumn); }
void BM_I2CSearchEveryColumnForAWord(benchmark::State &state) { searchPass(state, 0, kWord); }

// The reference: each row matched by itself, its cells made for the match.
void rowByRowPass(benchmark::State &state, int column, const char *text = kText)
{
    PARowStore &store = rows().store;
    const PAReportRecord key = searchKey(text, column);
    qint64 hits = 0;
    for (auto _ : state) {
        const qint64 n = store.Count();
        for (qint64 i = 0; i < n; ++i)
            hits += store.At(quint64(i))->Matches(key, &rows().ctx) ? 1 : 0;
    }
    state.counters["rows/s"] = benchmark::Counter(double(store.Count()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["hits"] = double(hits) / double(state.iterations());
}

void BM_RowByRowMatchReferenceEveryColumn(benchmark::State &state) { rowByRowPass(state, 0); }
void BM_RowByRowMatchReferenceDataColumn(benchmark::State &state) { rowByRowPass(state, kDataColumn); }
void BM_RowByRowMatchReferenceEveryColumnForAWord(benchmark::State &state) { rowByRowPass(state, 0, kWord); }

// The reference: a plain walk reading each row's time and field word.
void BM_PlainWalkReference(benchmark::State &state)
{
    PARowStore &store = rows().store;
    for (auto _ : state) {
        quint64 sum = 0;
        const qint64 n = store.Count();
        for (qint64 i = 0; i < n; ++i) {
            const PAReportRecord *r = store.At(quint64(i));
            sum += quint64(r->time) ^ r->cells.Fields();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] = benchmark::Counter(double(store.Count()) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_I2CSearchEveryColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I2CSearchDataColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_I2CSearchEveryColumnForAWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowByRowMatchReferenceEveryColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowByRowMatchReferenceDataColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowByRowMatchReferenceEveryColumnForAWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWalkReference)->Unit(benchmark::kMillisecond);

} // namespace
