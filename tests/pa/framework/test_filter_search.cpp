// The filter proxy with its row-hiding worker, and the record search with
// next / previous (with wrap-around), also while rows keep arriving.

#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PARecordWindow.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

#define COL(kind, fmt, title) PAColumnDesc{kind, fmt, title, 80, 0, {0, 0, 0}}
const PAColumnDesc kCols[] = {COL(1, 2, "Time"), COL(2, 1, "Text"), COL(2, 1, "Info"), COL(0, 0, "")};

// A filter whose predicate keeps rows whose text starts with "keep".
class KeepFilter : public cProtocolFilter {
public:
    KeepFilter(PAModuleCtx *ctx, PARowStore *store) : cProtocolFilter(ctx, m_data), m_store(store) { ClearFilter(8); }
    quint8 RowPredicate(qint64 row, int) override
    {
        return m_store->At(quint64(row))->cells[0].toString().startsWith(QStringLiteral("keep")) ? 1 : 0;
    }
    quint8 m_data[8];
    PARowStore *m_store;
};

bool waitFor(const std::function<bool()> &done, int ms = 5000)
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

struct Table {
    explicit Table(qint32 protocol = 100, const PAColumnDesc *columns = kCols)
    {
        // The filter of any registered module is reached through the context; I2C's
        // entry forwards RowPredicate to ctx->filter.
        SelectProtocol(&ctx, protocol);
        delete ctx.columns;
        ctx.columns = new PAColumnList(columns);
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        model->SetColumns({"Time", "Text", "Info"}, {1, 2, 2});
        delete ctx.filter;
        ctx.filter = new KeepFilter(&ctx, model->Store());
        proxy = std::make_unique<PAFilterModel>();
        proxy->setSourceModel(model.get());
        proxy->SetSourceStore(model->Store());
        QStringList t;
        QVector<int> k;
        model->GetColumns(t, k);   // publishes the columns for the record match
    }
    ~Table()
    {
        proxy->EndWorker();
        proxy.reset();
        model.reset();
        CloseModule(&ctx);
    }
    void add(const QVariant &cell)
    {
        PAReportRecord r;
        r.time = model->Store()->Count();
        r.cells[0] = cell;
        QMutexLocker lock(model->Mutex());
        model->Store()->Append(r);
    }
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
    std::unique_ptr<PAFilterModel> proxy;
};

TEST(FilterProxy, WorkerKeepsAcceptedRowsAndRowZero)
{
    Table t;
    for (const char *s : {"drop0", "keep1", "drop2", "keep3", "drop4"})
        t.add(QString::fromLatin1(s));
    emit t.model->UpdateUI();
    t.proxy->StartFilter();
    EXPECT_TRUE(t.proxy->IsFiltering());
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 5; }));
    EXPECT_EQ(t.proxy->AcceptedRows(), 3);   // row 0 is always accepted
    EXPECT_EQ(t.proxy->ViewRowOf(3), 2);
    EXPECT_EQ(t.proxy->ViewRowOf(2), -1);
    EXPECT_EQ(t.proxy->SourceRowOf(1), 1);
    EXPECT_EQ(t.proxy->SourceRowOf(3), -1);
    EXPECT_EQ(t.proxy->CopyRow(2)->cells[0].toString(), QStringLiteral("keep3"));
    qint32 reported = -1, examined = -1;
    ASSERT_TRUE(waitFor([&] { return t.proxy->TakeProgress(reported, examined); }));
    EXPECT_EQ(examined, 5);
    emit t.model->UpdateDisplayUI(reported, examined - reported);
    t.proxy->invalidate();
    EXPECT_EQ(t.proxy->rowCount(), 3);

    // Rows appended later are examined after a wake.
    t.add(QStringLiteral("keep5"));
    emit t.model->UpdateUI();
    EXPECT_TRUE(t.proxy->UpdateRecordSize());
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 6; }));
    EXPECT_EQ(t.proxy->AcceptedRows(), 4);

    t.proxy->StopFilter();
    EXPECT_FALSE(t.proxy->IsFiltering());
    EXPECT_TRUE(t.proxy->TakeProgress(reported, examined));
    EXPECT_FALSE(t.proxy->TakeProgress(reported, examined));
    EXPECT_FALSE(t.proxy->UpdateRecordSize());
    EXPECT_EQ(t.proxy->rowCount(), 6);
    EXPECT_EQ(t.proxy->FilteredRows()->Count(), 0);

    // Applied again: the accepted rows only, listed afresh.
    t.proxy->StartFilter();
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 6; }));
    EXPECT_EQ(t.proxy->FilteredRows()->Count(), 4);
    EXPECT_EQ(t.proxy->CopyRow(3)->cells[0].toString(), QStringLiteral("keep5"));
    t.proxy->StopFilter();
}

TEST(FilteredRows, ReadsTheAcceptedRowsWhereTheyLieInTheStore)
{
    PARowStore store;
    for (int i = 0; i < 6; ++i) {
        PAReportRecord r;
        r.time = i;
        r.cells[0] = QStringLiteral("r%1").arg(i);
        store.Append(r);
    }
    PAFilteredRows rows(&store);
    const qint32 first[] = {1, 3};
    const qint32 second[] = {4};
    rows.Append(first, 2);
    rows.Append(second, 1);
    ASSERT_EQ(rows.Count(), 3);
    const qint32 sources[] = {1, 3, 4};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(rows.SourceRow(p), sources[p]);
        EXPECT_EQ(rows.At(quint64(p)), store.At(quint64(sources[p])));   // the store's record, not a copy
    }
    EXPECT_EQ(rows.SourceRow(3), -1);
    EXPECT_EQ(rows.SourceRow(-1), -1);
    // The first row at or above (LowerBound), above (UpperBound) a source row.
    const struct {
        qint32 source;
        qint64 lower, upper;
    } bounds[] = {{-5, 0, 0}, {0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 2}, {4, 2, 3}, {5, 3, 3}, {INT32_MAX, 3, 3}};
    for (const auto &b : bounds) {
        EXPECT_EQ(rows.LowerBound(b.source), b.lower) << b.source;
        EXPECT_EQ(rows.UpperBound(b.source), b.upper) << b.source;
    }
    // Rows the store no longer holds read as empty records, never past it.
    store.Clear();
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_FALSE(rows.At(1)->cells[0].isValid());
    // The indexes move whole.
    PAFilteredRows other;
    rows.MoveTo(other);
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(other.Count(), 3);
    EXPECT_EQ(other.SourceRow(2), 4);
    EXPECT_EQ(other.Source(), &store);
}

TEST(FilteredRows, IndexesGoOnPastAChunk)
{
    // More indexes than one chunk of them holds, appended in a filter's batches.
    PAFilteredRows rows;
    const qint64 n = 1100000;
    std::vector<qint32> batch(4096);
    for (qint64 at = 0; at < n; at += 4096) {
        const qint64 k = qMin<qint64>(4096, n - at);
        for (qint64 i = 0; i < k; ++i)
            batch[size_t(i)] = qint32(2 * (at + i));
        rows.Append(batch.data(), k);
    }
    ASSERT_EQ(rows.Count(), n);
    for (qint64 p : {qint64(0), qint64(1048575), qint64(1048576), n - 1}) {
        EXPECT_EQ(rows.SourceRow(p), qint32(2 * p)) << p;
        EXPECT_EQ(rows.LowerBound(qint32(2 * p)), p) << p;
        EXPECT_EQ(rows.LowerBound(qint32(2 * p - 1)), p) << p;
        EXPECT_EQ(rows.UpperBound(qint32(2 * p)), p + 1) << p;
    }
    EXPECT_FALSE(rows.At(5)->cells[0].isValid());   // no source: empty records
}

// The rows of a batch's verdicts, appended as a pass appends them: the
// shown ones only, in order, also where a batch crosses into the next chunk.
TEST(FilteredRows, AppendsTheShownRowsOfVerdicts)
{
    const qint64 chunk = 1048576;   // indexes per chunk
    const struct {
        const char *name;
        qint64 before;     // rows shown before the batch (every second source row)
        qint32 first;      // the batch's first source row
        qint64 n;
        int every;         // shown: k % every == 0 (0: none shown, -1: a scattered pattern)
    } cases[] = {
        {"all", 0, 0, 4096, 1},
        {"none", 3, 10, 4096, 0},
        {"every third", 5, 100, 1000, 3},
        {"last of a batch only", 0, 0, 1, 1},
        {"across a chunk's end", chunk - 10, qint32(2 * chunk), 4096, 1},
        {"across a chunk's end, some", chunk - 2, qint32(2 * chunk), 4096, 2},
        {"ends at a chunk's end", chunk - 4096, qint32(2 * chunk), 4096, 1},
        {"from a chunk's start", chunk, qint32(2 * chunk), 10, 4},
        {"scattered", 7, 50, 4093, -1},
        {"scattered across a chunk's end", chunk - 1000, qint32(2 * chunk), 4096, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PAIndexChunkPool pool;
        PAFilteredRows rows;
        rows.SetChunkPool(&pool);
        std::vector<qint32> before(size_t(c.before));
        for (qint64 i = 0; i < c.before; ++i)
            before[size_t(i)] = qint32(2 * i);
        rows.Append(before.data(), c.before);
        std::vector<quint8> verdicts(size_t(c.n));
        std::vector<qint32> expected;
        quint32 lcg = 12345;
        for (qint64 k = 0; k < c.n; ++k) {
            lcg = lcg * 1103515245u + 12345u;
            const bool shown = c.every < 0 ? (lcg >> 16) % 3 != 0 : c.every && k % c.every == 0;
            verdicts[size_t(k)] = shown ? quint8(1 + k % 200) : 0;
            if (verdicts[size_t(k)])
                expected.push_back(c.first + qint32(k));
        }
        EXPECT_EQ(rows.AppendShown(c.first, verdicts.data(), c.n), qint64(expected.size()));
        ASSERT_EQ(rows.Count(), c.before + qint64(expected.size()));
        if (c.before)
            EXPECT_EQ(rows.SourceRow(c.before - 1), qint32(2 * (c.before - 1)));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(rows.SourceRow(c.before + qint64(i)), expected[i]) << i;
        EXPECT_EQ(rows.SourceRow(rows.Count()), -1);
        if (!expected.empty())
            EXPECT_EQ(rows.LowerBound(expected.back()), rows.Count() - 1);
    }
}

// The chunks of a list that is emptied serve the next list: it reads only
// what was appended to it (never the former list's indexes), and no more
// chunks are made than the larger list needs.
TEST(FilteredRows, AnEmptiedListsChunksServeTheNextList)
{
    const qint64 chunk = 1048576;
    PAIndexChunkPool pool;
    PAFilteredRows rows;
    rows.SetChunkPool(&pool);
    std::vector<quint8> all(size_t(2 * chunk + 5), 1);
    ASSERT_EQ(rows.AppendShown(0, all.data(), qint64(all.size())), qint64(all.size()));   // three chunks
    rows.ReleaseChunks();
    EXPECT_EQ(rows.Count(), 0);
    EXPECT_EQ(rows.SourceRow(0), -1);
    EXPECT_EQ(pool.Count(), 3);

    // A shorter list of other rows: one chunk taken, two kept.
    const qint32 odd[] = {7, 9, 11};
    rows.Append(odd, 3);
    EXPECT_EQ(pool.Count(), 2);
    ASSERT_EQ(rows.Count(), 3);
    EXPECT_EQ(rows.SourceRow(2), 11);
    EXPECT_EQ(rows.SourceRow(3), -1);   // the former list's index 3 is not shown
    EXPECT_EQ(rows.LowerBound(8), 1);
    EXPECT_EQ(rows.UpperBound(11), 3);

    // A longer list takes the kept chunks, then new ones.
    rows.ReleaseChunks();
    EXPECT_EQ(pool.Count(), 3);
    std::vector<quint8> half(size_t(4 * chunk));
    for (size_t k = 0; k < half.size(); ++k)
        half[k] = k % 2;
    EXPECT_EQ(rows.AppendShown(100, half.data(), qint64(half.size())), 2 * chunk);
    EXPECT_EQ(pool.Count(), 1);   // two chunks of the kept three are in the list
    for (qint64 p : {qint64(0), chunk - 1, chunk, 2 * chunk - 1})
        EXPECT_EQ(rows.SourceRow(p), qint32(101 + 2 * p)) << p;
    EXPECT_EQ(rows.SourceRow(2 * chunk), -1);

    // Rows given to another list without a pool are freed with it.
    PAFilteredRows other;
    rows.MoveTo(other);
    other.ReleaseChunks();
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(pool.Count(), 1);
}

TEST(FilterProxy, StopRightAfterStartEndsTheWorker)
{
    Table t;
    t.add(QStringLiteral("keep"));
    for (int i = 0; i < 20; ++i) {
        t.proxy->StartFilter();
        t.proxy->StopFilter();
    }
    EXPECT_FALSE(t.proxy->IsFiltering());
}

struct Searcher {
    explicit Searcher(Table &t) : table(t)
    {
        search = new PASearch;
        search->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, search, &PASearch::process);
        QObject::connect(search, &PASearch::sig_FoundRec, [this](int row) { found.append(row); });
        thread.start();
        waitFor([&] { return search->IsRunning(); });
    }
    ~Searcher()
    {
        search->StopSearch();
        thread.wait(5000);
        delete search;
    }
    bool settle()
    {
        return waitFor([&] { return !search->IsSearching(); });
    }
    Table &table;
    QThread thread;
    PASearch *search;
    QList<int> found;
};

// A page closed right after it opened stops its search before the worker
// thread has run: the worker must still end (it used to wait for a wake that
// never came, and deleting the search then hung on its wait condition).
TEST(Search, AStopBeforeTheWorkerStartsStillEndsIt)
{
    for (int round = 0; round < 3; ++round) {
        auto *search = new PASearch;
        QThread thread;
        search->moveToThread(&thread);
        QObject::connect(&thread, &QThread::started, search, &PASearch::process);
        search->StopSearch();
        thread.start();
        const bool ended = thread.wait(5000);
        EXPECT_TRUE(ended) << "round " << round;
        EXPECT_FALSE(search->IsRunning());
        if (!ended) {   // let the test end either way
            search->StopSearch();
            thread.wait();
        }
        delete search;
    }
}

TEST(Search, NextAndPreviousWrapAround)
{
    Table t;
    for (int i = 0; i < 15; ++i)
        t.add(i == 5 || i == 10 ? QStringLiteral("hit %1").arg(i) : QStringLiteral("row %1").arg(i));
    Searcher s(t);
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("HIT"), 0, false);
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(waitFor([&] { return !s.found.isEmpty(); }));
    EXPECT_EQ(s.found.first(), -5);   // the first hit, negated
    EXPECT_EQ(s.search->GetFoundCount(), 2);
    QString msg;
    EXPECT_EQ(s.search->GetFindMsg(msg), 1);
    EXPECT_EQ(msg, QStringLiteral("'HIT' 2 Packets found"));

    auto next = [&](int from) {
        s.found.clear();
        EXPECT_TRUE(s.search->FindNext(from));
        waitFor([&] { return !s.found.isEmpty(); }, 10000);
        return s.found.value(0, -99);
    };
    auto prev = [&](int from) {
        s.found.clear();
        EXPECT_TRUE(s.search->FindPrev(from));
        waitFor([&] { return !s.found.isEmpty(); }, 10000);
        return s.found.value(0, -99);
    };
    EXPECT_EQ(next(7), 10);
    EXPECT_EQ(next(10), 5);
    EXPECT_EQ(next(12), 5);
    EXPECT_EQ(prev(7), 5);
    EXPECT_EQ(prev(5), 10);
    EXPECT_EQ(prev(3), 10);
    int row = -1;
    EXPECT_TRUE(s.search->GetFoundRow(1, row));
    EXPECT_EQ(row, 10);
    EXPECT_FALSE(s.search->GetFoundRow(2, row));
}

TEST(Search, MessagesForOneHitAndNoHit)
{
    Table t;
    t.add(QStringLiteral("alpha"));
    t.add(QStringLiteral("beta"));
    Searcher s(t);
    QString msg;
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("bet"), 1, false);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.search->GetFindMsg(msg), 1);
    EXPECT_EQ(msg, QStringLiteral("'bet' 1 Packet  found"));
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("zeta"), 0, false);
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(waitFor([&] { return s.search->GetFindMsg(msg) == 2; }));
    EXPECT_EQ(msg, QStringLiteral("Search text 'zeta' not found!"));
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QString(), 0, false);
    EXPECT_EQ(s.search->GetFindMsg(msg), 0);
    EXPECT_FALSE(s.search->FindNext(0));
}

TEST(Search, KeepsUpWithAGrowingTable)
{
    Table t;
    Searcher s(t);
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("needle"), 0, false);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.search->GetFoundCount(), 0);

    // A capture appends rows on another thread while the page wakes the search.
    std::atomic<bool> done{false};
    QThread *producer = QThread::create([&] {
        for (int i = 0; i < 3000; ++i) {
            t.add(i % 100 == 7 ? QStringLiteral("a needle %1").arg(i) : QStringLiteral("hay %1").arg(i));
            if (i % 500 == 0)
                QThread::msleep(5);
        }
        done = true;
    });
    producer->start();
    while (!done.load()) {
        s.search->WakeSearch();
        QCoreApplication::processEvents();
        QThread::msleep(3);
    }
    producer->wait();
    delete producer;
    s.search->WakeSearch();
    ASSERT_TRUE(waitFor([&] { return s.search->GetFoundCount() == 30 && !s.search->IsSearching(); }));
    int row = -1;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(s.search->GetFoundRow(i, row));
        EXPECT_EQ(row, i * 100 + 7);
    }
    // Next from the last hit wraps to the first.
    s.found.clear();
    EXPECT_TRUE(s.search->FindNext(2907));
    ASSERT_TRUE(waitFor([&] { return !s.found.isEmpty(); }));
    EXPECT_EQ(s.found.last(), 7);
}

TEST(FilterProxy, AnnouncesAppendedRowsAndKeepsTheSelectedRecordAcrossFilterChanges)
{
    Table t;
    for (const char *s : {"drop0", "keep1", "drop2", "keep3", "drop4", "keep5"})
        t.add(QString::fromLatin1(s));
    QSignalSpy inserted(t.proxy.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(t.proxy.get(), &QAbstractItemModel::modelReset);
    emit t.model->UpdateUI();
    // Pass-through: the new rows are announced as appended rows, one to one.
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 5);
    EXPECT_EQ(t.proxy->rowCount(), 6);
    EXPECT_EQ(t.proxy->mapToSource(t.proxy->index(4, 1)), t.model->index(4, 1));

    // Rows the worker has not examined yet are hidden: a filter starts empty
    // and shows the accepted rows as it finds them.
    QPersistentModelIndex drop4(t.proxy->index(4, 0));
    t.proxy->StartFilter();
    EXPECT_FALSE(drop4.isValid());
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 6; }));
    t.proxy->invalidate();
    EXPECT_EQ(t.proxy->rowCount(), 4);   // rows 0, 1, 3, 5
    EXPECT_EQ(t.proxy->index(2, 0).data().toString(), t.model->index(3, 0).data().toString());
    EXPECT_EQ(t.proxy->mapFromSource(t.model->index(5, 2)), t.proxy->index(3, 2));
    EXPECT_FALSE(t.proxy->mapFromSource(t.model->index(4, 0)).isValid());
    // The view's selection names a record: it follows that record when rows
    // are appended and when the filter is dropped.
    QPersistentModelIndex keep3(t.proxy->index(2, 0));

    // Filtered rows that arrive later are appended, never a reset.
    inserted.clear();
    t.add(QStringLiteral("drop6"));
    t.add(QStringLiteral("keep7"));
    emit t.model->UpdateUI();
    t.proxy->UpdateRecordSize();
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 8; }));
    t.proxy->invalidate();
    EXPECT_EQ(t.proxy->rowCount(), 5);
    ASSERT_FALSE(inserted.isEmpty());
    EXPECT_EQ(inserted.last()[2].toInt(), 4);
    EXPECT_EQ(t.proxy->SourceRowOfIndex(t.proxy->index(4, 0)), 7);
    EXPECT_EQ(resets.size(), 0);

    EXPECT_EQ(keep3.row(), 2);
    t.proxy->StopFilter();
    EXPECT_EQ(t.proxy->rowCount(), 8);
    ASSERT_TRUE(keep3.isValid());
    EXPECT_EQ(keep3.row(), 3);
    // Indexes outside the shown rows map to nothing.
    EXPECT_FALSE(t.proxy->index(8, 0).isValid());
    EXPECT_FALSE(t.proxy->mapToSource(QModelIndex()).isValid());
}

TEST(RecordWindowOverTheFilter, TheCurrentRecordIsShownAgainAfterAFilterChangeAndAPassReachingIt)
{
    // 3,000 rows, every third kept; a window of 256 rows far from the current record.
    Table t;
    for (int i = 0; i < 3000; ++i)
        t.add(QStringLiteral("%1%2").arg(i % 3 == 0 ? "keep" : "drop").arg(i));
    emit t.model->UpdateUI();
    PARecordWindow window;
    window.SetCapacity(256);
    window.setSourceModel(t.proxy.get());
    ASSERT_EQ(window.TotalRows(), 3000);
    const qint64 record = 2400;   // a kept row
    window.SetCurrentRecord(record);
    QSignalSpy shown(&window, &PARecordWindow::currentRecordShown);

    // The pass starts empty: the record is sought while the accepted rows arrive.
    t.proxy->StartFilter();
    EXPECT_EQ(window.CurrentRecord(), record);
    ASSERT_TRUE(waitFor([&] {
        emit t.model->UpdateUI();
        t.proxy->invalidate();
        return t.proxy->ExaminedRows() == 3000 && !shown.isEmpty();
    }));
    const qint64 filtered = t.proxy->ViewRowOf(qint32(record));
    ASSERT_EQ(filtered, 800);   // the kept rows 0, 3, 6, ..., 2400
    EXPECT_EQ(shown.last()[0].toLongLong(), filtered);
    ASSERT_GE(window.WindowRowOf(filtered), 0);
    EXPECT_EQ(window.IndexOfDisplayRow(filtered, 1).data().toString(), QStringLiteral("keep2400"));
    EXPECT_EQ(window.RecordOf(filtered), record);

    // A view's index on the record follows it when the filter is dropped,
    // and the window goes where the record now is.
    QPersistentModelIndex selected(window.IndexOfDisplayRow(filtered, 1));
    shown.clear();
    t.proxy->StopFilter();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0][0].toLongLong(), record);
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(window.DisplayRowOf(selected), record);
    EXPECT_EQ(selected.data().toString(), QStringLiteral("keep2400"));

    // A record the filter hides is no display row; a new choice ends the search for it.
    window.SetCurrentRecord(2401);
    t.proxy->StartFilter();
    ASSERT_TRUE(waitFor([&] {
        t.proxy->invalidate();
        return t.proxy->ExaminedRows() == 3000;
    }));
    EXPECT_EQ(window.CurrentDisplayRow(), -1);
    EXPECT_EQ(window.CurrentRecord(), 2401);
    t.proxy->EndWorker();
}

TEST(Search, ModelsKeepNoHitListOfASearchThatLeftThem)
{
    // A capture start detaches the search; the page may later stop and delete
    // it while its table model still paints.
    Table t;
    t.add(QStringLiteral("hit"));
    t.add(QStringLiteral("row"));
    emit t.model->UpdateUI();
    Table other;
    other.add(QStringLiteral("hit"));
    emit other.model->UpdateUI();
    {
        Searcher s(t);
        s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("hit"), 0, false);
        ASSERT_TRUE(s.settle());
        s.search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
        // A search that moves on to another table leaves the first one as well.
        Table third;
        third.add(QStringLiteral("hit"));
        Searcher s2(other);
        s2.search->StartSearch(other.model.get(), other.proxy.get(), other.model->Store(), QStringLiteral("hit"), 0,
                               false);
        ASSERT_TRUE(s2.settle());
        s2.search->StartSearch(third.model.get(), third.proxy.get(), third.model->Store(), QStringLiteral("hit"), 0,
                               false);
        ASSERT_TRUE(s2.settle());
    }
    // Both searches are gone: painting must not reach their hit lists.
    EXPECT_TRUE(t.model->data(t.model->index(0, 0), Qt::DecorationRole).isValid());
    EXPECT_TRUE(other.model->data(other.model->index(0, 0), Qt::DecorationRole).isValid());
}

TEST(Search, FilteredSearchWhileTheFilterIsDroppedAndApplied)
{
    // The search thread counts the filtered rows while the GUI drops and
    // re-applies the filter (run under the thread sanitizer as well).
    Table t;
    for (int i = 0; i < 200; ++i)
        t.add(i % 3 ? QStringLiteral("keep a %1").arg(i) : QStringLiteral("drop %1").arg(i));
    t.proxy->StartFilter();
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 200; }));
    Searcher s(t);
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral(" a"), 0, true);
    ASSERT_TRUE(s.settle());
    for (int i = 0; i < 50; ++i) {
        // As the page does: no search walks the filtered rows while they are cleared.
        s.search->BreakSearch();
        ASSERT_TRUE(s.settle());
        t.proxy->StopFilter();
        s.search->ClearBreak();
        s.search->WakeSearch();   // the search thread counts the filtered rows...
        t.proxy->StartFilter();   // ...while the GUI applies the filter again
        s.search->WakeSearch();
    }
    s.search->BreakSearch();
    ASSERT_TRUE(s.settle());
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 200; }));
    EXPECT_EQ(t.proxy->AcceptedRows(), 134);
    EXPECT_TRUE(s.search->IsRunning());
}

TEST(Search, RefreshWorkerWhileTheSearchIsDetached)
{
    // The refresh thread asks whether the searched table has rows while the
    // GUI detaches the search at a capture start (run under the thread
    // sanitizer as well).
    Table t;
    for (int i = 0; i < 2000; ++i)
        t.add(QStringLiteral("row %1").arg(i));
    Searcher s(t);
    QThread uiThread;
    auto *ui = new PASearchUI(s.search);
    ui->moveToThread(&uiThread);
    QObject::connect(&uiThread, &QThread::started, ui, &PASearchUI::UpdateUI);
    uiThread.start();
    ASSERT_TRUE(waitFor([&] { return ui->IsRunning(); }));
    for (int i = 0; i < 20; ++i) {
        s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral("row 19"), 0, false);
        ui->WakeUI(false);
        s.search->StartSearch(nullptr, nullptr, nullptr, QString(), 0, false);
    }
    ui->WakeUI(true);
    EXPECT_TRUE(uiThread.wait(5000));
    delete ui;
    EXPECT_FALSE(s.search->HasRows());
}

TEST(Search, OverTheFilteredRows)
{
    Table t;
    for (const char *x : {"drop", "keep a", "drop a", "keep b", "keep a"})
        t.add(QString::fromLatin1(x));
    t.proxy->StartFilter();
    ASSERT_TRUE(waitFor([&] { return t.proxy->ExaminedRows() == 5; }));
    Searcher s(t);
    s.search->StartSearch(t.model.get(), t.proxy.get(), t.model->Store(), QStringLiteral(" a"), 0, true);
    ASSERT_TRUE(s.settle());
    EXPECT_EQ(s.search->GetFoundCount(), 2);   // view rows 1 and 3 of the filtered table
    int row = -1;
    ASSERT_TRUE(s.search->GetFoundRow(1, row));
    EXPECT_EQ(row, 3);
}

} // namespace

// A second protocol for the two-page test: its first cell is a number shown
// as two hexadecimal digits (a text column would show it in decimal).
const PAColumnDesc kNumberCols[] = {COL(1, 2, "Time"), COL(6, 2, "Code"), COL(2, 1, "Info"), COL(0, 0, "")};
constexpr qint32 kNumberProtocol = 102;

qint32 NumberCreate(PAModuleCtx *ctx, qint32)
{
    ctx->columns = new PAColumnList(kNumberCols);
    return 1;
}

void registerNumberProtocol()
{
    ProtocolModuleOps ops = PAOps::Defaults(kNumberProtocol);
    ops.Create = NumberCreate;
    RegisterProtocolModule(ops);
}

TEST(Search, TwoPagesWithDifferentProtocolsSearchAtOnceWithoutCrossing)
{
    registerNumberProtocol();
    // Page A (I2C, text cells): "3C" is in rows 3 and 7. Page B (the number
    // protocol): 0x3C is in rows 2, 4 and 6; matched as a text it would read "60".
    Table a;
    Table b(kNumberProtocol, kNumberCols);
    for (int i = 0; i < 9; ++i) {
        a.add(i == 3 || i == 7 ? QStringLiteral("ack 3C") : QStringLiteral("row %1").arg(i));
        b.add(i == 2 || i == 4 || i == 6 ? 0x3C : 0x11);
    }
    Searcher sa(a);
    Searcher sb(b);
    for (int round = 0; round < 20; ++round) {
        sa.found.clear();
        sb.found.clear();
        sa.search->StartSearch(a.model.get(), a.proxy.get(), a.model->Store(), QStringLiteral("3C"), 1, false);
        sb.search->StartSearch(b.model.get(), b.proxy.get(), b.model->Store(), QStringLiteral("3C"), 1, false);
        ASSERT_TRUE(sa.settle());
        ASSERT_TRUE(sb.settle());
        ASSERT_TRUE(waitFor([&] { return !sa.found.isEmpty() && !sb.found.isEmpty(); }));
        EXPECT_EQ(sa.search->GetFoundCount(), 2) << round;
        EXPECT_EQ(sb.search->GetFoundCount(), 3) << round;
        EXPECT_EQ(sa.found.first(), -3) << round;
        EXPECT_EQ(sb.found.first(), -2) << round;
    }
    int row = -1;
    EXPECT_TRUE(sb.search->GetFoundRow(2, row));
    EXPECT_EQ(row, 6);
}
