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
// PELLUCAST_BENCH_PA_ROWS rows (10^6 by default; 64 bytes a row, and the
// filter keeps a copy of the rows it accepts), beside a plain walk over the
// same store.

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/ui/PARecordTableView.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"

#include "bench/support/BenchApp.h"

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

} // namespace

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
