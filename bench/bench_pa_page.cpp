// The record table of a protocol-analyzer page at the sizes a long capture
// reaches: what the GUI thread pays per 500 ms pull while rows arrive, per
// scroll step, and per row mapping. The page's stack is the filter proxy, the
// bounded row window over it and the record view with its own row bar
// ("page window"); the filter proxy alone under a plain view is measured too.
// The references of the same run: a plain view straight on the model (no
// proxy), and a sorting/filtering proxy of the kind the page used before
// (only up to 10^7 rows: its per-row mapping does not reach further in
// reasonable time and memory).
//
// The filter pass and the search read a real row store of
// PELLUCAST_BENCH_PA_ROWS rows (10^6 by default; 32 bytes a row, and the
// filter lists the rows it accepts, 4 bytes each), beside a plain walk over
// the same store. BM_CompactFilterPass runs the I2C module's own field filter
// over the compact rows the I2C decoder made, beside a plain walk over that
// store (BM_CompactStoreWalkReference): PELLUCAST_BENCH_PA_COMPACT_ROWS rows,
// 10^8 by default (a long capture; 3.2 GB of rows, and the pass's first start
// and hand-over between threads would weigh far more in a small store).

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include "bench/support/BenchApp.h"
#include "sim/pa/I2CWords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

QApplication *app() { return benchApplication(); }

// A table of any size whose cells are formatted when asked (as the page's
// model formats its cells when they are shown); rows arrive by `grow`.
class SyntheticTable : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        const quint64 r = quint64(index.row());
        switch (index.column()) {
        case 0: return QString::number(r * 1250);
        case 1: return QStringLiteral("Write");
        case 2: return QStringLiteral("0x%1").arg(r % 128, 2, 16, QLatin1Char('0'));
        default: return QString::number((r * 2654435761u + quint64(index.column())) & 0xFF, 16);
        }
    }
    void grow(int n)
    {
        beginInsertRows(QModelIndex(), m_rows, m_rows + n - 1);
        m_rows += n;
        endInsertRows();
    }

private:
    int m_rows = 0;
};

enum Layer { Direct = 0, PageProxy = 1, SortingProxy = 2, PageWindow = 3 };

// Makes the application before any widget member exists.
struct WithApp {
    WithApp() { app(); }
};

struct ViewStack : WithApp {
    explicit ViewStack(int layer) : view(layer == PageWindow ? recordView : plainView)
    {
        view.resize(1200, 800);
        // As the page sets its tables: 20-pixel rows (the style's minimum is
        // larger), so 10^8 rows stay below the header's 2^31-pixel length.
        view.verticalHeader()->setMinimumSectionSize(20);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        if (layer == PageWindow) {
            page.reset(new PAFilterModel);
            page->setSourceModel(&table);
            window.reset(new PARecordWindow);
            window->setSourceModel(page.get());
            recordView.setRecordWindow(window.get());
        } else if (layer == PageProxy) {
            page.reset(new PAFilterModel);
            page->setSourceModel(&table);
            view.setModel(page.get());
        } else if (layer == SortingProxy) {
            sorting.reset(new QSortFilterProxyModel);
            sorting->setSourceModel(&table);
            sorting->setDynamicSortFilter(false);
            view.setModel(sorting.get());
        } else {
            view.setModel(&table);
        }
        view.show();
        QCoreApplication::processEvents();
    }
    ~ViewStack()
    {
        recordView.setRecordWindow(nullptr);
        plainView.setModel(nullptr);
    }
    // The page follows the newest rows after each pull.
    void follow()
    {
        if (window)
            recordView.scrollToLastRow();
        else
            view.scrollToBottom();
    }
    // A scroll step to a random top row, over every row.
    void scrollSomewhere(std::mt19937 &rng)
    {
        QScrollBar *bar = window ? recordView.recordScrollBar() : view.verticalScrollBar();
        bar->setValue(int(rng() % quint32(qMax(1, bar->maximum()))));
    }
    SyntheticTable table;
    std::unique_ptr<PAFilterModel> page;
    std::unique_ptr<PARecordWindow> window;
    std::unique_ptr<QSortFilterProxyModel> sorting;
    PARecordTableView recordView;
    QTableView plainView;
    QTableView &view;   // the one measured
};

const char *layerName(int layer)
{
    switch (layer) {
    case PageWindow: return "page window";
    case PageProxy: return "filter proxy, plain view";
    case SortingProxy: return "sorting proxy (reference)";
    default: return "no proxy (reference)";
    }
}

// Rows arriving in 500 ms pulls of range(2) rows each: the GUI thread's time
// per pull (announcement, mapping and repaint) once the table holds about
// range(1) rows (eight pulls are timed).
void BM_PullWhileRowsArrive(benchmark::State &state)
{
    const int layer = int(state.range(0));
    const int total = int(state.range(1));
    const int perPull = int(state.range(2));
    ViewStack stack(layer);
    stack.table.grow(total - 10 * perPull);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        stack.table.grow(perPull);
        stack.follow();
        QCoreApplication::processEvents();
    }
    state.SetLabel(layerName(layer));
    state.counters["rows"] = stack.table.rowCount();
}

// A scroll step to a random place of a full table and the repaint of the
// viewport (every shown cell formatted and mapped through the proxy).
void BM_ScrollAndPaint(benchmark::State &state)
{
    const int layer = int(state.range(0));
    const int total = int(state.range(1));
    ViewStack stack(layer);
    stack.table.grow(total);
    QCoreApplication::processEvents();
    std::mt19937 rng(7);
    QPixmap target(stack.view.viewport()->size());
    for (auto _ : state) {
        stack.scrollSomewhere(rng);
        QCoreApplication::processEvents();
        stack.view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.cacheKey());
    }
    state.SetLabel(layerName(layer));
    state.counters["rows"] = total;
}

// ---- real row stores: the filter pass, the mapping over its result and the search ----

qint64 storeRows()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariableIntValue("PELLUCAST_BENCH_PA_ROWS", &ok);
    return ok && n > 0 ? n : 1000000;
}

qint64 compactStoreRows()
{
    bool ok = false;
    const qint64 n = qEnvironmentVariableIntValue("PELLUCAST_BENCH_PA_COMPACT_ROWS", &ok);
    return ok && n > 0 ? n : 100000000;
}

const PAColumnDesc kColumns[] = {
    {1, 2, "Time", 80, 0, {0, 0, 0}},  {2, 1, "Text", 80, 0, {0, 0, 0}},
    {2, 1, "Info", 80, 0, {0, 0, 0}},  {0, 0, "", 0, 0, {0, 0, 0}},
};

// Two rows of every three pass.
class EveryThirdHidden : public cProtocolFilter {
public:
    explicit EveryThirdHidden(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data) { ClearFilter(8); }
    quint8 RowPredicate(qint64 row, int) override { return row % 3 != 0 ? 1 : 0; }
    quint8 m_data[8];
};

struct StoreTable {
    StoreTable()
    {
        app();
        SelectProtocol(&ctx, 100);
        delete ctx.columns;
        ctx.columns = new PAColumnList(kColumns);
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        model->SetColumns({"Time", "Text", "Info"}, {1, 2, 2});
        delete ctx.filter;
        ctx.filter = new EveryThirdHidden(&ctx);
        proxy = std::make_unique<PAFilterModel>();
        proxy->setSourceModel(model.get());
        proxy->SetSourceStore(model->Store());
        QStringList t;
        QVector<int> k;
        model->GetColumns(t, k);
        // Rows with a time and no cells (the size a compact row takes), and
        // near the end one text row for the search to find.
        const qint64 n = storeRows();
        {
            QMutexLocker lock(model->Mutex());
            PAReportRecord r;
            for (qint64 i = 0; i < n - 2; ++i) {
                r.time = i * 1250;
                model->Store()->Append(r);
            }
        }
        model->AddMessageRow(QStringLiteral("row %1").arg(n - 2));
        model->AddMessageRow(QStringLiteral("row %1").arg(n - 1));
        emit model->UpdateUI();
    }
    ~StoreTable()
    {
        proxy->EndWorker();
        proxy.reset();
        model.reset();
        CloseModule(&ctx);
    }
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
    std::unique_ptr<PAFilterModel> proxy;
};

StoreTable &storeTable()
{
    static StoreTable *t = new StoreTable;
    return *t;
}

void waitUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
}

// A plain walk over the rows (every record's time and first text cell): the
// least any pass over the store costs.
void BM_StoreWalkReference(benchmark::State &state)
{
    StoreTable &t = storeTable();
    PARowStore *store = t.model->Store();
    for (auto _ : state) {
        qint64 sum = 0;
        for (qint64 i = 0; i < store->Count(); ++i)
            sum += store->At(quint64(i))->time;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * store->Count());
}

// The background filter pass over the whole store (the GUI thread only waits).
void BM_FilterPass(benchmark::State &state)
{
    StoreTable &t = storeTable();
    const qint64 n = t.model->Store()->Count();
    for (auto _ : state) {
        t.proxy->StartFilter();
        waitUntil([&] { return t.proxy->ExaminedRows() >= n; });
        state.PauseTiming();
        t.proxy->invalidate();
        t.proxy->StopFilter();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// What the GUI thread pays per 500 ms pull while a filter pass runs over the
// store: the accepted rows found meanwhile are announced, the page's window
// and view follow the newest of them and repaint.
void BM_PullDuringFilterPass(benchmark::State &state)
{
    StoreTable &t = storeTable();
    PARecordWindow window;
    window.setSourceModel(t.proxy.get());
    PARecordTableView view;
    view.verticalHeader()->setMinimumSectionSize(20);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.setRecordWindow(&window);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    t.proxy->StartFilter();
    for (auto _ : state) {
        state.PauseTiming();
        QThread::msleep(500);
        state.ResumeTiming();
        t.proxy->UpdateRecordSize();
        qint32 reported = 0, examined = 0;
        if (t.proxy->TakeProgress(reported, examined))
            t.proxy->invalidate();
        view.scrollToLastRow();
        QCoreApplication::processEvents();
    }
    state.counters["shown"] = t.proxy->rowCount();
    state.counters["examined"] = t.proxy->ExaminedRows();
    t.proxy->StopFilter();
    view.setRecordWindow(nullptr);
}

// What the GUI thread pays to drop a filter whose pass has run over every
// row (the user clears it, or changes it: a change drops the old one first).
void BM_FilterClearInGuiThread(benchmark::State &state)
{
    StoreTable &t = storeTable();
    const qint64 n = t.model->Store()->Count();
    for (auto _ : state) {
        state.PauseTiming();
        t.proxy->StartFilter();
        waitUntil([&] { return t.proxy->ExaminedRows() >= n; });
        t.proxy->invalidate();
        state.ResumeTiming();
        t.proxy->StopFilter();
    }
    state.counters["rows"] = double(n);
}

// The page's row mapping over a filtered table: view row to record and back.
void BM_FilteredMapping(benchmark::State &state)
{
    StoreTable &t = storeTable();
    const qint64 n = t.model->Store()->Count();
    t.proxy->StartFilter();
    waitUntil([&] { return t.proxy->ExaminedRows() >= n; });
    t.proxy->invalidate();
    const int shown = t.proxy->rowCount();
    std::mt19937 rng(3);
    for (auto _ : state) {
        const int row = int(rng() % quint32(shown));
        const QModelIndex source = t.proxy->mapToSource(t.proxy->index(row, 1));
        benchmark::DoNotOptimize(t.proxy->mapFromSource(source).row());
    }
    state.counters["shown"] = shown;
    t.proxy->StopFilter();
}

// A search for a text one row holds, over every row (the search thread works,
// the GUI thread waits).
void BM_Search(benchmark::State &state)
{
    StoreTable &t = storeTable();
    const qint64 n = t.model->Store()->Count();
    auto *search = new PASearch;
    QThread thread;
    search->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, search, &PASearch::process);
    thread.start();
    waitUntil([&] { return search->IsRunning(); });
    const QString needle = QStringLiteral("row %1").arg(n - 2);
    for (auto _ : state) {
        search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), needle, 0, false);
        waitUntil([&] { return !search->IsSearching() && search->GetFoundCount() >= 1; });
        state.PauseTiming();
        search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
        waitUntil([&] { return !search->IsSearching(); });
        state.ResumeTiming();
    }
    search->StopSearch();
    thread.wait(5000);
    delete search;
    state.SetItemsProcessed(state.iterations() * n);
}

// ---- compact rows of a module and its field filter -------------------------------------------

// I2C packets to four addresses (some reads, some NACKed) decoded into the
// page's store until it holds the rows, with the module's filter set to hide
// the rows of address 0x51 and every NACKed row.
struct CompactTable {
    CompactTable()
    {
        app();
        SelectProtocol(&ctx, 100);
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        ctx.decoder->AttachStores(model->Mutex(), nullptr, model->Store(), nullptr);
        PASetSinks(&ctx, model->Store(), nullptr, 0, nullptr);
        std::vector<quint32> w;
        for (int p = 0; p < 4096; ++p) {
            const bool read = p % 5 == 0;
            w.push_back(simpa::EncodeTimeWord(5));
            w.push_back(simpa::I2CStartWord());
            w.push_back(simpa::I2CByteWord(quint8(((0x50 + p % 4) << 1) | (read ? 1 : 0)), p % 7 == 0));
            const int n = 2 + p % 6;
            for (int b = 0; b < n; ++b)
                w.push_back(simpa::I2CByteWord(quint8((p * 7 + b * 13) & 0x7F), read && b == n - 1));
            w.push_back(simpa::I2CStopWord());
        }
        const qint64 n = compactStoreRows();
        qint32 mode = 3;
        while (model->Store()->Count() < n) {
            PAFeed(&ctx, w.data(), qint32(w.size() * 4), mode);
            mode = 2;
        }
        PAFeed(&ctx, nullptr, 0, 0);
        quint8 blob[124];
        PAGetFilter(&ctx, blob, sizeof(blob), 0);
        blob[4] = 1;      // enabled
        blob[48] = 1;     // the address condition, on 0x51
        PASetLE<qint32>(blob, 40, 0x51);
        PASetLE<qint32>(blob, 76, 1);   // NACKed rows hidden
        PASetFilter(&ctx, blob, sizeof(blob), 0);
        PAFilterApplied(&ctx, 0);
        proxy = std::make_unique<PAFilterModel>();
        proxy->setSourceModel(model.get());
        proxy->SetSourceStore(model->Store());
        emit model->UpdateUI();
    }
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
    std::unique_ptr<PAFilterModel> proxy;
};

CompactTable &compactTable()
{
    static CompactTable *t = new CompactTable;
    return *t;
}

// A plain walk over the compact rows (every record's time and field word).
void BM_CompactStoreWalkReference(benchmark::State &state)
{
    PARowStore *store = compactTable().model->Store();
    for (auto _ : state) {
        quint64 sum = 0;
        for (qint64 i = 0; i < store->Count(); ++i) {
            const PAReportRecord *r = store->At(quint64(i));
            sum += quint64(r->time) ^ r->cells.Fields();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * store->Count());
}

// The background filter pass with the module's field filter over every row.
void BM_CompactFilterPass(benchmark::State &state)
{
    CompactTable &t = compactTable();
    const qint64 n = t.model->Store()->Count();
    for (auto _ : state) {
        t.proxy->StartFilter();
        waitUntil([&] { return t.proxy->ExaminedRows() >= n; });
        state.PauseTiming();
        state.counters["shown"] = t.proxy->AcceptedRows();
        t.proxy->invalidate();
        t.proxy->StopFilter();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The module's field filter alone over every row, in the batches a pass asks for.
void BM_CompactFilterVerdicts(benchmark::State &state)
{
    CompactTable &t = compactTable();
    const qint64 n = t.model->Store()->Count();
    std::vector<quint8> verdicts(4096);
    for (auto _ : state) {
        qint64 shown = 0;
        for (qint64 first = 0; first < n; first += 4096) {
            const qint64 count = qMin<qint64>(4096, n - first);
            PARowPredicates(&t.ctx, first, count, 0, verdicts.data());
            for (qint64 i = 0; i < count; ++i)
                shown += verdicts[size_t(i)];
        }
        state.counters["shown"] = double(shown);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_CompactFilterVerdicts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactStoreWalkReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactFilterPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PullWhileRowsArrive)
    ->Args({PageWindow, 100000000, 10000})
    ->Args({Direct, 100000000, 10000})
    ->Args({PageProxy, 100000000, 10000})
    ->Args({PageWindow, 100000000, 1000000})
    ->Args({Direct, 100000000, 1000000})
    ->Args({PageWindow, 10000000, 10000})
    ->Args({Direct, 10000000, 10000})
    ->Args({SortingProxy, 10000000, 10000})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollAndPaint)
    ->Args({PageWindow, 100000000})
    ->Args({Direct, 100000000})
    ->Args({PageWindow, 10000000})
    ->Args({Direct, 10000000})
    ->Args({SortingProxy, 10000000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreWalkReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PullDuringFilterPass)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FilterClearInGuiThread)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FilteredMapping);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
