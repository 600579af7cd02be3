// The capture session of a protocol-analyzer page, headless: initialised from
// the demonstration instrument, one binding of its row tables for the models,
// the proxies and the decoder, an I2C capture from start to stop with its
// message rows and signals, the record limit, the bookmarks and searches it
// keeps per table, and the reports of its filter passes.

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "pa/framework/PACaptureConfig.h"
#include "pa/framework/PACaptureSession.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString messageOf(PACaptureSession &s, int table, qint64 row)
{
    const int cell = ColumnCount(s.moduleContext(), 0) - 2;
    QMutexLocker lock(&s.rows(table)->lock);
    return s.rows(table)->rows.At(quint64(row))->cells[cell].toString();
}

void appendRows(PACaptureSession &s, int table, int n)
{
    QMutexLocker lock(&s.rows(table)->lock);
    for (int i = 0; i < n; ++i) {
        PAReportRecord r;
        r.time = 1000 * i;
        r.cells[1] = QStringLiteral("row %1").arg(i);
        s.rows(table)->rows.Append(r);
    }
}

// A module of two tables, so the second table has rows of its own.
constexpr qint32 kTwoTableId = 103;
const PAColumnDesc kColumns[] = {
    {1, 0, "Time", 120, 0, {}}, {2, 1, "Info", 80, 0, {}}, {2, 1, "Note", 80, 0, {}}, {0, 0, {0}, 0, 0, {}}};

class PlainDecoder : public cPAFWData {
public:
    using cPAFWData::cPAFWData;
    bool OnEvent() override { return true; }
    void EmitRow() override {}
};

void registerTwoTableModule()
{
    ProtocolModuleOps ops = PAOps::Defaults(kTwoTableId);
    ops.Create = [](PAModuleCtx *ctx, qint32) -> qint32 {
        ctx->columns = new PAColumnList(kColumns);
        ctx->columns2 = new PAColumnList(kColumns);
        ctx->decoder = new PlainDecoder(ctx);
        return 2;
    };
    RegisterProtocolModule(ops);
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        ASSERT_TRUE(ctl.setSettingsJson("{\"seed\": 5}"));
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
        session = std::make_unique<PACaptureSession>(2);
        session->setDeviceSlot(slot);
        session->setMemoryManager(&memory);
    }
    void TearDown() override
    {
        session.reset();
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
        DrvLib::unload();
        ctl.clearSettings();
    }

    sim::DriverControl ctl;
    testenv::ScopedTestFolder folder;
    cMemManager memory;
    uint32_t slot = 32;
    std::unique_ptr<PACaptureSession> session;
};

} // namespace

TEST_F(SessionTest, InitialisesFromTheInstrumentAndStoresTheDefaults)
{
    EXPECT_TRUE(session->deviceOffersProtocols());
    session->setProtocolId(0x7FFF0001);   // offered by no instrument
    ASSERT_EQ(session->initFromDevice(131), PACaptureSession::InitResult::DefaultSelected);
    PAProtocolSettingsStore *store = session->settings();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->Stamp(), 131);
    EXPECT_EQ(session->protocolId(), store->IdAt(0));
    // The defaults: thresholds 1.6 V, the PC memory limit on at 50 %, no trace.
    const QByteArray blob = session->storedParam();
    ASSERT_GE(blob.size(), PAConfig::End);
    EXPECT_EQ(PAGetLE<quint16>(blob.constData(), PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(PAGetLE<quint16>(blob.constData(), PAParam::PortThreshold), 1600);
    EXPECT_EQ(blob[PAConfig::PCRAMLimit], 1);
    EXPECT_EQ(PAGetLE<qint32>(blob.constData(), PAConfig::PCRAMPercent), 50);
    EXPECT_EQ(blob[PAParam::TraceFlag], 0);
    // The module took them too.
    const QByteArray module = session->moduleParam();
    ASSERT_GE(module.size(), PAParam::HeaderSize);
    EXPECT_EQ(PAGetLE<quint16>(module.constData(), PAParam::ProbeThreshold), 1600);
    EXPECT_EQ(module[PAParam::TraceFlag], 0);

    session->setProtocolId(100);
    EXPECT_EQ(session->initFromDevice(131), PACaptureSession::InitResult::Found);
    EXPECT_EQ(session->protocolId(), 100);
    // The instrument offers I2C: MCTP over SMBus/I2C comes with it.
    EXPECT_GE(session->settings()->IndexOf(0x01100578), 0);
}

TEST_F(SessionTest, EveryReaderOfATableSharesItsRowsAndItsLock)
{
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    // One table: table 1's model shows table 0's rows under table 0's lock,
    // and the decoder appends to the same rows.
    EXPECT_EQ(session->model(0)->Store(), &session->rows(0)->rows);
    EXPECT_EQ(session->model(0)->Mutex(), &session->rows(0)->lock);
    EXPECT_EQ(session->model(1)->Store(), &session->rows(0)->rows);
    EXPECT_EQ(session->model(1)->Mutex(), &session->rows(0)->lock);
    EXPECT_EQ(session->proxy(0)->SourceStore(), &session->rows(0)->rows);
    ASSERT_TRUE(session->moduleContext()->decoder);
    EXPECT_EQ(session->moduleContext()->decoder->RowStore(), &session->rows(0)->rows);

    registerTwoTableModule();
    ASSERT_TRUE(ProtocolRegistered(kTwoTableId));
    ASSERT_EQ(session->selectModule(kTwoTableId), 2);
    session->bindTables();
    EXPECT_FALSE(session->singleTable());
    EXPECT_EQ(session->model(1)->Store(), &session->rows(1)->rows);
    EXPECT_EQ(session->model(1)->Mutex(), &session->rows(1)->lock);
    EXPECT_EQ(session->proxy(1)->SourceStore(), &session->rows(1)->rows);
    appendRows(*session, 0, 5);
    appendRows(*session, 1, 3);
    EXPECT_EQ(session->rowCount(0), 5);
    EXPECT_EQ(session->rowCount(1), 3);
    // A message row reaches both tables.
    session->addMessageRow(QStringLiteral("marker"));
    EXPECT_EQ(messageOf(*session, 0, 5), QStringLiteral("*** marker"));
    EXPECT_EQ(messageOf(*session, 1, 3), QStringLiteral("*** marker"));

    // Back to one table: the tables start empty and table 1 shows table 0 again.
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    EXPECT_EQ(session->rowCount(0), 0);
    EXPECT_EQ(session->model(1)->Mutex(), &session->rows(0)->lock);
}

TEST_F(SessionTest, ACaptureRunsFromStartToStopAndKeepsItsRows)
{
    session->setProtocolId(100);
    ASSERT_EQ(session->initFromDevice(131), PACaptureSession::InitResult::Found);
    QSignalSpy running(session.get(), &PACaptureSession::captureRunning);
    QSignalSpy ended(session.get(), &PACaptureSession::captureEnded);
    QSignalSpy stopped(session.get(), &PACaptureSession::captureThreadStopped);
    QSignalSpy pulled(session.get(), &PACaptureSession::rowsPulled);
    PACaptureSession::StartOptions options;
    options.demonstration = true;
    ASSERT_TRUE(session->startCapture(options));
    EXPECT_TRUE(session->isCapturing());
    EXPECT_FALSE(session->startCapture(options));   // one capture at a time
    // The start's message rows come first.
    EXPECT_EQ(messageOf(*session, 0, 0), QStringLiteral("*** Capture Started"));
    EXPECT_EQ(messageOf(*session, 0, 1), QStringLiteral("*** Demo mode"));
    ASSERT_TRUE(waitFor([&] { return running.count() == 1 && session->rowCount(0) > 40; }, 20000));
    // The pull announces the rows to the model on its own.
    ASSERT_TRUE(waitFor([&] { return pulled.count() > 0 && session->model(0)->rowCount() > 2; }, 5000));

    session->requestStop();
    ASSERT_TRUE(session->waitUntilStopped(20000));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(session->isCapturing());
    const qint64 rows = session->rowCount(0);
    EXPECT_GT(rows, 40);
    EXPECT_GT(session->recordCount(), 0);
    EXPECT_LT(session->recordCount(), rows);
    // The module's statistics went to the settings store at the end.
    PTC_STAT_LIST kept;
    session->settings()->LoadStats(100, kept, 0);
    EXPECT_FALSE(kept.isEmpty());
    FreeStatTree(kept);
    // A second run starts over.
    ASSERT_TRUE(session->startCapture(options));
    EXPECT_EQ(session->rowCount(0), 2);
    session->requestStop();
    EXPECT_TRUE(session->waitUntilStopped(20000));
}

TEST_F(SessionTest, TheRecordLimitOfTheCaptureConfigurationStopsACapture)
{
    session->setProtocolId(100);
    ASSERT_EQ(session->initFromDevice(131), PACaptureSession::InitResult::Found);
    struct Case {
        bool on;
        quint32 mode;
        quint32 custom;
        qint64 limit;
    } cases[] = {
        {false, 0, 0, 0x4200000},
        {true, 1, 0, 50000000},
        {true, 2, 0, 10000},
        {true, 0, 60000000, 50000000},   // a custom count is capped
        {true, 0, 20000, 20000},
    };
    for (const Case &c : cases) {
        QByteArray blob = session->storedParam();
        blob[PAConfig::PCRAMLimit] = 0;
        blob[PAConfig::LineNumLimit] = c.on ? 1 : 0;
        PASetLE<quint32>(blob.data(), PAConfig::LineNumMode, c.mode);
        PASetLE<quint32>(blob.data(), PAConfig::LineNumCustom, c.custom);
        session->saveStoredParam(blob);
        ASSERT_TRUE(session->prepareCapture({}));
        EXPECT_EQ(session->recordLimit(), c.limit) << c.mode << " " << c.custom;
        // The rows of the limit are there before the worker starts (nothing
        // but the decoder appends while it runs).
        if (c.limit == 10000)
            appendRows(*session, 0, 10000);
        session->launchCapture();
        ASSERT_TRUE(waitFor([&] { return session->isRunning(); }, 20000));
        if (c.limit == 10000) {
            EXPECT_EQ(session->checkStopConditions(), PACaptureSession::StopCause::Limit);
            EXPECT_TRUE(session->stopRequested());
            // Found once: the stop is under way.
            EXPECT_EQ(session->checkStopConditions(), PACaptureSession::StopCause::None);
        } else {
            EXPECT_EQ(session->checkStopConditions(), PACaptureSession::StopCause::None);
        }
        session->requestStop();
        ASSERT_TRUE(session->waitUntilStopped(20000));
        session->setStopRequested(false);
    }
}

TEST_F(SessionTest, BookmarksOfATableFollowItsFilterAndStayWithinTheCapacity)
{
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    appendRows(*session, 0, 300);
    EXPECT_TRUE(session->addBookmark(0, 7));
    EXPECT_FALSE(session->addBookmark(0, 7));     // once
    EXPECT_FALSE(session->addBookmark(0, 300));   // beyond the rows
    EXPECT_TRUE(session->addBookmark(0, 3));
    EXPECT_EQ(session->bookmarks(0), (QVector<qint64>{3, 7}));
    // The second table of a single-table module is the first one.
    EXPECT_TRUE(session->isBookmarked(1, 3));
    EXPECT_TRUE(session->removeBookmark(0, 3));
    EXPECT_FALSE(session->removeBookmark(0, 3));
    for (int r = 10; r < 300; ++r)
        session->addBookmark(0, r);
    EXPECT_EQ(session->bookmarks(0).size(), PACaptureSession::kBookmarkCapacity);
    EXPECT_FALSE(session->bookmarkCapacityLeft(0));
    session->removeAllBookmarks(0);
    EXPECT_TRUE(session->bookmarks(0).isEmpty());

    // Lists read from a file: sorted, without duplicates, within the rows, and
    // a filtered list only of rows of the full one.
    session->setBookmarks(0, {9, 2, 9, 500, -1, 4}, {4, 5});
    EXPECT_EQ(session->allBookmarks(0), (QVector<qint64>{2, 4, 9}));
    EXPECT_EQ(session->filteredBookmarks(0), (QVector<qint64>{4}));
}

TEST_F(SessionTest, ASearchOfATableFindsItsRecords)
{
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    appendRows(*session, 0, 50);
    session->markRowsChanged();
    session->pullRows();
    session->startSearch(0, QStringLiteral("row 4"), 0);
    PASearch *search = session->search(0);
    ASSERT_TRUE(search);
    // "row 4" and "row 40" .. "row 49".
    ASSERT_TRUE(waitFor([&] { return search->GetFoundCount() == 11 && !search->IsSearching(); }, 10000));
    EXPECT_EQ(session->searchText(0), QStringLiteral("row 4"));
    EXPECT_EQ(session->searchHitRecord(0, 0), 4);
    EXPECT_EQ(session->searchHitRecord(0, 1), 40);
    EXPECT_EQ(session->searchHitRecord(0, 11), -1);
    session->clearSearches();
    ASSERT_TRUE(waitFor([&] { return search->GetFoundCount() == 0; }, 10000));
}

// A search's hits reach the page through its event queue, after the
// search's thread found them. A search started anew in the meantime (a letter
// more typed, the rows back from the swap file) makes the earlier hit stale:
// only the hits of the search under way reach the page, however late the
// earlier one's come.
TEST_F(SessionTest, OnlyTheHitsOfTheSearchUnderWayReachThePage)
{
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    appendRows(*session, 0, 50);
    session->markRowsChanged();
    session->pullRows();
    PASearch *search = session->search(0);
    ASSERT_TRUE(search);
    QSignalSpy found(session.get(), &PACaptureSession::foundRecord);
    // The search's thread goes through the rows while no event is handled here.
    const auto searchedWithoutEvents = [&] {
        QElapsedTimer t;
        t.start();
        while ((search->GetFoundCount() == 0 || search->IsSearching()) && t.elapsed() < 10000)
            QThread::msleep(5);
        return search->GetFoundCount() > 0;
    };
    session->startSearch(0, QStringLiteral("row 2"), 0);   // first at row 2
    ASSERT_TRUE(searchedWithoutEvents());
    session->startSearch(0, QStringLiteral("row 3"), 0);   // first at row 3
    ASSERT_TRUE(searchedWithoutEvents());
    // Both first hits wait in the queue; the stale one goes.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0).at(0).toInt(), 0);
    EXPECT_EQ(found.at(0).at(1).toInt(), -3);

    // Next pressed, then the search started again (the same text) before the
    // hit came: the hit answers the press and stays, and so does the first hit
    // of the search under way.
    search->FindNext(3);
    session->restartSearches(0);
    ASSERT_TRUE(searchedWithoutEvents());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(found.count(), 3);
    EXPECT_EQ(found.at(1).at(1).toInt(), 30);
    EXPECT_EQ(found.at(2).at(1).toInt(), -3);
}

TEST_F(SessionTest, ClearingTheSecondSearchOfASingleTableModuleLeavesTheFirstSearchWhole)
{
    // Table 1 of a single-table module shows table 0's rows. A page clears
    // both tables' searches (after a protocol choice) and then searches table
    // 0: the search walks every row, however long it takes.
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    constexpr int kRows = 60000, kEvery = 600;
    {
        QMutexLocker lock(&session->rows(0)->lock);
        for (int i = 0; i < kRows; ++i) {
            PAReportRecord r;
            r.time = 1000 * i;
            r.cells[1] = i % kEvery == kEvery - 1 ? QStringLiteral("mark") : QStringLiteral("row %1").arg(i);
            session->rows(0)->rows.Append(r);
        }
    }
    session->markRowsChanged();
    session->pullRows();
    session->startSearch(0, QString(), 0);
    session->startSearch(1, QString(), 0);
    session->startSearch(0, QStringLiteral("mark"), 0);
    PASearch *search = session->search(0);
    ASSERT_TRUE(search);
    EXPECT_TRUE(waitFor([&] { return search->GetFoundCount() == kRows / kEvery && !search->IsSearching(); }, 30000))
        << search->GetFoundCount() << " hits of " << kRows / kEvery;
    EXPECT_EQ(session->searchHitRecord(0, 0), kEvery - 1);
    EXPECT_EQ(session->searchHitRecord(0, kRows / kEvery - 1), kRows - 1);
    // The second table keeps the text it was given.
    session->startSearch(1, QStringLiteral("row 5"), 0);
    EXPECT_EQ(session->searchText(1), QStringLiteral("row 5"));
}

TEST_F(SessionTest, AFilterPassIsReportedOnceForTheRowsItExamined)
{
    // The row pull wakes the filter pass twice a second; a finished pass is
    // reported (and the page searches anew) only when it has examined rows.
    ASSERT_GT(session->selectModule(100), 0);
    session->bindTables();
    appendRows(*session, 0, 300);
    session->markRowsChanged();
    QSignalSpy finished(session.get(), &PACaptureSession::filterFinished);
    session->proxy(0)->StartFilter();
    ASSERT_TRUE(waitFor([&] { return finished.count() > 0; }, 10000));
    ASSERT_TRUE(waitFor([&] { return session->proxy(0)->rowCount() == 300; }, 10000));
    finished.clear();
    // Three pulls over the same rows.
    waitFor([] { return false; }, 1700);
    EXPECT_EQ(finished.count(), 0);
    // New rows: the pass over them is reported.
    appendRows(*session, 0, 20);
    session->markRowsChanged();
    EXPECT_TRUE(waitFor([&] { return finished.count() > 0 && session->proxy(0)->rowCount() == 320; }, 10000))
        << finished.count() << " reports, " << session->proxy(0)->rowCount() << " rows shown";
}

namespace {
// A row of a table: a packet of a colour, or a message row of the capture.
void appendRow(PACaptureSession &s, int table, quint8 colour, const QString &info = QString())
{
    QMutexLocker lock(&s.rows(table)->lock);
    PAReportRecord r;
    r.time = 1000 * s.rows(table)->rows.Count();
    r.flags = colour;
    r.cells[0] = QStringLiteral("packet");
    if (!info.isEmpty())
        r.cells[1] = info;   // the cell before the last column (Note)
    s.rows(table)->rows.Append(r);
}
bool noteSaysError(const PAReportRecord &row, int) { return row.cells.At(1).toString() == QStringLiteral("bad"); }
} // namespace

TEST_F(SessionTest, ThePacketAndErrorCountsLeaveTheMessageRowsOutAndCountTheModulesErrorRows)
{
    registerTwoTableModule();
    ASSERT_EQ(session->selectModule(kTwoTableId), 2);
    session->bindTables();
    PAModuleCtx *ctx = session->moduleContext();
    EXPECT_EQ(ctx->errorColours[0], 1u);   // colour 0 unless the module says otherwise
    EXPECT_EQ(ctx->errorRow, nullptr);
    // A capture's notes: start, demonstration, a data-lost note in the middle, stop.
    session->addMessageRow(QStringLiteral("Capture Started"));
    session->addMessageRow(QStringLiteral("Demo mode"));
    struct Step {
        const char *what;
        std::function<void()> add;
        qint64 packets, errors;
    };
    const Step steps[] = {
        {"only the start's notes", [] {}, 0, 0},
        {"packets of the default colours", [&] { for (int i = 0; i < 5; ++i) appendRow(*session, 0, 15); }, 5, 0},
        {"colour 1 is a packet unless it is a note", [&] { appendRow(*session, 0, 1, QStringLiteral("ordinary")); }, 6, 0},
        {"a data-lost note", [&] { appendRow(*session, 0, 1, QStringLiteral("*** Data Lost")); }, 6, 0},
        {"two rows of the error colour", [&] { appendRow(*session, 0, 0); appendRow(*session, 0, 0x80); }, 6, 2},
        {"a row the module names (its colour is an ordinary one)",
         [&] {
             ctx->errorRow = noteSaysError;
             appendRow(*session, 0, 3, QStringLiteral("bad"));
             appendRow(*session, 0, 3, QStringLiteral("good"));
         }, 7, 3},
        {"the module's own error colours", [&] { ctx->errorColours[0] = 1u << 7; appendRow(*session, 0, 7); }, 7, 4},
        {"the stop's note", [&] { session->addMessageRow(QStringLiteral("Capture Stopped")); }, 7, 4},
    };
    for (const Step &s : steps) {
        s.add();
        EXPECT_EQ(session->recordCount(), s.packets) << s.what;
        EXPECT_EQ(session->errorCount(), s.errors) << s.what;
    }
    // The second table counts its own rows.
    session->setCurrentTable(1);
    appendRow(*session, 1, 0);
    EXPECT_EQ(session->recordCount(), 0);
    EXPECT_EQ(session->errorCount(), 1);
    // Rows cleared and filled anew are counted anew.
    session->setCurrentTable(0);
    session->bindTables();
    EXPECT_EQ(session->recordCount(), 0);
    appendRow(*session, 0, 15);
    EXPECT_EQ(session->recordCount(), 1);
    EXPECT_EQ(session->errorCount(), 0);
}

TEST(PACaptureEstimateTest, TheTimeLeftFollowsWhatTheCaptureAddsTowardsItsFirstStop)
{
    struct Case {
        const char *what;
        qint64 elapsed;
        double startShare, share;
        qint64 rows, limit;
        double percent;
        qint64 left;
    };
    const qint64 big = 0x4200000;
    const Case cases[] = {
        {"from nothing, a quarter after a minute: three more", 60000, 0, 25, 0, big, 25, 180000},
        {"what the program had at the start does not count", 60000, 20, 25, 0, big, 25, 900000},
        {"memory that does not grow tells nothing", 60000, 4, 4, 0, big, 4, -1},
        {"nor growth within the noise", 60000, 4, 4.3, 0, big, 4.3, -1},
        {"the record limit, when memory tells nothing", 60000, 4, 4, 1000, 11000, 9.09, 600000},
        {"the sooner of the two stops", 60000, 0, 50, 1000, 11000, 50, 60000},
        {"the bar follows the nearer stop", 60000, 0, 10, 5000, 10000, 50, 60000},
        {"past the memory limit", 60000, 0, 120, 10, big, 100, 0},
        {"at the record limit", 60000, 0, 10, 10000, 10000, 100, 0},
        {"nothing elapsed yet", 0, 0, 10, 0, big, 10, -1},
        // A pace taken over a sliver of the way: 90 s gave a 48-hour estimate.
        {"a record limit barely begun tells nothing", 90000, 7, 7, 41000, 80000000, 7, -1},
        {"nor memory grown by less than a hundredth of its room", 60000, 20, 20.7, 0, big, 20.7, -1},
        {"a hundredth of the room is enough", 60000, 20, 21, 0, big, 21, 4740000},
    };
    for (const Case &c : cases) {
        const PACaptureEstimate e = PAEstimateCapture(c.elapsed, c.startShare, c.share, c.rows, c.limit);
        EXPECT_NEAR(e.percent, c.percent, 0.01) << c.what;
        EXPECT_EQ(e.remainingMs, c.left) << c.what;
    }
}

TEST_F(SessionTest, AnMctpMessageWhosePecFailedCountsAsAnError)
{
    // The MCTP message table colours a message whose PEC or sequence failed
    // 7; its other messages have the colours of their types.
    ASSERT_EQ(session->selectModule(0x01100578), 2);
    session->bindTables();
    session->setCurrentTable(1);
    for (quint8 colour : {15, 3, 4, 13, 8, 9, 2, 6})
        appendRow(*session, 1, colour);
    EXPECT_EQ(session->errorCount(), 0);
    appendRow(*session, 1, 7);
    EXPECT_EQ(session->errorCount(), 1);
    EXPECT_EQ(session->recordCount(), 8);
}
