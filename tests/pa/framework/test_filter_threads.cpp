// The filter proxy's rows shown, read on other threads while its worker
// appends them: readers below the count see only the rows the pass accepted,
// also when a pass writes into the chunks a former pass's list left.

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

#define COL(kind, fmt, title) PAColumnDesc{kind, fmt, title, 80, 0, {0, 0, 0}}
const PAColumnDesc kCols[] = {COL(1, 2, "Time"), COL(2, 1, "Text"), COL(0, 0, "")};

// Keeps the rows whose time is a multiple of `every` (row 0 is always shown).
class EveryNthFilter : public cProtocolFilter {
public:
    EveryNthFilter(PAModuleCtx *ctx, PARowStore *store) : cProtocolFilter(ctx, m_data), m_store(store)
    {
        ClearFilter(8);
    }
    quint8 RowPredicate(qint64 row, int) override { return m_store->At(quint64(row))->time % every == 0 ? 1 : 0; }
    std::atomic<int> every{3};
    quint8 m_data[8];
    PARowStore *m_store;
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

TEST(FilterThreads, ReadersSeeOnlyThePassesRowsAlsoInChunksAFormerListLeft)
{
    PAModuleCtx ctx;
    SelectProtocol(&ctx, 100);
    delete ctx.columns;
    ctx.columns = new PAColumnList(kCols);
    auto model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
    model->SetColumns({"Time", "Text"}, {1, 2});
    auto *filter = new EveryNthFilter(&ctx, model->Store());
    delete ctx.filter;
    ctx.filter = filter;
    // More rows than one chunk of indexes holds, so that every pass crosses chunks.
    const qint64 n = 1300000;
    {
        QMutexLocker lock(model->Mutex());
        PAReportRecord r;
        for (qint64 i = 0; i < n; ++i) {
            r.time = i;
            model->Store()->Append(r);
        }
    }
    auto proxy = std::make_unique<PAFilterModel>();
    proxy->setSourceModel(model.get());
    proxy->SetSourceStore(model->Store());
    emit model->UpdateUI();

    // A long list first, then shorter and longer ones in its chunks.
    for (int every : {2, 5, 3}) {
        SCOPED_TRACE(every);
        filter->every = every;
        std::atomic<bool> done{false};
        std::atomic<qint64> faults{0}, reads{0};
        // Another thread reads the rows below the count as they are appended.
        PAFilteredRows *rows = proxy->FilteredRows();
        QThread *reader = QThread::create([&] {
            qint32 last = -1;
            qint64 p = 0;
            for (;;) {
                const bool finished = done.load();
                for (const qint64 count = rows->Count(); p < count; ++p) {
                    const qint32 source = rows->SourceRow(p);
                    const bool shown = source == 0 || source % every == 0;
                    faults += (source <= last || !shown) ? 1 : 0;
                    last = source;
                    ++reads;
                }
                if (finished)
                    break;
                QThread::yieldCurrentThread();
            }
        });
        proxy->StartFilter();
        reader->start();
        // The view's own reads (under the list lock) meanwhile.
        ASSERT_TRUE(waitFor(
            [&] {
                proxy->invalidate();
                const int shown = proxy->rowCount();
                if (shown > 0)
                    EXPECT_EQ(proxy->SourceRowOf(shown - 1) % every, 0);
                return proxy->ExaminedRows() >= n;
            },
            60000));
        done = true;
        reader->wait();
        delete reader;
        const qint64 expected = (n - 1) / every + 1;
        EXPECT_EQ(proxy->AcceptedRows(), expected);
        EXPECT_EQ(reads.load(), expected);
        EXPECT_EQ(faults.load(), 0);
        EXPECT_EQ(proxy->SourceRowOf(qint32(expected - 1)), qint32((expected - 1) * every));
        EXPECT_EQ(proxy->SourceRowOf(qint32(expected)), -1);
        proxy->StopFilter();
        EXPECT_EQ(proxy->FilteredRows()->Count(), 0);
    }
    proxy->EndWorker();
    proxy.reset();
    model.reset();
    CloseModule(&ctx);
}

} // namespace
