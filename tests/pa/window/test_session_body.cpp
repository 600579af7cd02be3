// A capture session saved as the page body of a capture file and reloaded
// into a fresh session, headless: an I2C capture on the demonstration
// instrument, its bookmarks and search text, then the same rows, cells,
// statistics, bookmarks and search text after the reload; and for every
// protocol, the notes of a capture ("*** Capture Started", "*** Demo mode",
// "*** Capture Stopped") come back as the same texts in every table, whatever
// the kind of the column they stand in, with the same packet and error counts.

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/storage/cBinStream.h"
#include "pa/framework/PACaptureSession.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/window/PASessionBody.h"
#include "sim/core/SimDriverControl.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<PACaptureSession> newSession(quint32 slot, cMemManager *memory, qint32 id = 100)
{
    auto s = std::make_unique<PACaptureSession>(2);
    s->setDeviceSlot(slot);
    s->setMemoryManager(memory);
    s->setProtocolId(id);
    return s;
}

QByteArray saveBody(PACaptureSession &session)
{
    PAPageBody body;
    PAFillSessionBody(session, body);
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
    body.progress = &progress;
    body.forceStop = &stop;
    QByteArray bytes;
    cBinStream s(&bytes, QIODevice::WriteOnly);
    EXPECT_TRUE(PASaveBody(s, body, false, -1, -1));
    s.finish();
    return bytes;
}

bool loadBody(PACaptureSession &session, QByteArray bytes)
{
    PAPageBody body;
    PAPrepareSessionLoad(session, body);
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
    body.progress = &progress;
    body.forceStop = &stop;
    body.applyLoadedSettings = [&session] {
        session.selectModule(session.protocolId());
        session.applyStoredParam();
    };
    cBinStream s(&bytes, QIODevice::ReadOnly);
    const bool ok = PALoadBody(s, body, false);
    PAFinishSessionLoad(session, body);
    return ok;
}

} // namespace

TEST(SessionBody, ACaptureSavedAndReloadedKeepsItsRowsStatisticsBookmarksAndSearch)
{
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(ctl.setSettingsJson("{\"seed\": 3}"));
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    cMemManager memory;
    QByteArray file;
    qint64 rows = 0;
    std::vector<std::pair<qint64, QString>> expected;   // time and address of each row
    int statItems = 0;
    {
        auto a = newSession(slot, &memory);
        ASSERT_EQ(a->initFromDevice(131), PACaptureSession::InitResult::Found);
        ASSERT_TRUE(a->startCapture({}));
        QElapsedTimer t;
        t.start();
        while (a->rowCount(0) < 60 && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        a->requestStop();
        ASSERT_TRUE(a->waitUntilStopped(20000));
        a->addMessageRow(QStringLiteral("Capture Stopped"));
        rows = a->rowCount(0);
        ASSERT_GE(rows, 60);
        {
            QMutexLocker lock(&a->rows(0)->lock);
            for (qint64 i = 0; i < rows; ++i) {
                const PAReportRecord *r = a->rows(0)->rows.At(quint64(i));
                expected.emplace_back(r->time, r->cells[1].toString());
            }
        }
        ASSERT_TRUE(a->statistics(0));
        statItems = a->statistics(0)->size();
        ASSERT_GT(statItems, 1);
        ASSERT_TRUE(a->addBookmark(0, 5));
        ASSERT_TRUE(a->addBookmark(0, 20));
        a->setSearchState(0, QStringLiteral("50"), 2);
        file = saveBody(*a);
    }
    {
        auto b = newSession(slot, &memory);
        ASSERT_EQ(b->initFromDevice(131), PACaptureSession::InitResult::Found);
        b->bindTables();
        ASSERT_TRUE(loadBody(*b, file));
        ASSERT_EQ(b->rowCount(0), rows);
        EXPECT_EQ(b->model(0)->rowCount(), rows);
        QMutexLocker lock(&b->rows(0)->lock);
        for (qint64 i = 0; i < rows; ++i) {
            const PAReportRecord *r = b->rows(0)->rows.At(quint64(i));
            EXPECT_EQ(r->time, expected[size_t(i)].first) << i;
            EXPECT_EQ(r->cells[1].toString(), expected[size_t(i)].second) << i;
        }
        lock.unlock();
        // The file's statistics stand in for the module's until the next capture.
        EXPECT_TRUE(b->usesFileStatistics());
        ASSERT_TRUE(b->statistics(0));
        EXPECT_EQ(b->statistics(0)->size(), statItems);
        EXPECT_EQ(b->bookmarks(0), (QVector<qint64>{5, 20}));
        EXPECT_EQ(b->searchText(0), QStringLiteral("50"));
        EXPECT_EQ(b->searchField(0), 2);
    }
    DrvLib::paDisConnectDev(slot, false);
    DrvLib::unload();
    ctl.clearSettings();
}

namespace {

struct ProtocolCase {
    const char *name;
    qint32 id;
    // The demonstration traffic flags errors in every table (MCTP over
    // SMBus: a packet and its message whose PEC fails).
    bool errorsInEveryTable = false;
    // The page shows the value-over-time chart: no table rows, no notes.
    bool chart = false;
};

void PrintTo(const ProtocolCase &c, std::ostream *os) { *os << c.name; }

const ProtocolCase kProtocols[] = {
    {"CAN", 104},        {"I2C", 100},         {"UART", 102},         {"MDIO", 103},
    {"LIN", 110},        {"I2S", 113},         {"Modbus", 117},       {"PROFIBUS", 112},
    {"USB11", 111},      {"SMBus", 118},       {"PMBus", 119},        {"SPI", 101},
    {"HidOverI2C", 121}, {"PWM", 116, false, true},         {"DALI", 122},         {"BissC", 115},
    {"USBPD", 124},      {"I3C", 125},         {"DpAux", 126},        {"T1S", 0x01100514},
    {"MctpOverSmbus", 0x01100578, true},       {"MctpOverI3c", 0x011005AA},
    {"LTPI", 0x0110060E},
};

// What a user reads of each table of a session: its notes (row and text, as
// the table keeps them in the cell before its last column), its packet count
// and its error count.
struct TableShape {
    std::vector<std::pair<qint64, std::string>> notes;
    qint64 packets = 0, errors = 0, rows = 0;
};

std::vector<TableShape> shapeOf(PACaptureSession &s)
{
    std::vector<TableShape> shapes;
    const int current = s.currentTable();
    for (int t = 0; t < s.tableCount(); ++t) {
        TableShape shape;
        PADataModel *model = s.model(t);
        const int cell = model->columnCount() - 2;
        {
            QMutexLocker lock(model->Mutex());
            shape.rows = model->Store()->Count();
            for (qint64 r = 0; r < shape.rows; ++r) {
                const PAReportRecord *row = model->Store()->At(quint64(r));
                const QString note = PANoteText(*row, cell);
                // A note the table no longer takes for one: the capture's
                // notes have no time, and what its cell kept instead.
                const bool lost = note.isEmpty() && row->time == PANoTime && (row->flags & PARowColourMask) == 1;
                if (!note.isEmpty())
                    shape.notes.emplace_back(r, note.toStdString());
                else if (lost)
                    shape.notes.emplace_back(r, QStringLiteral("(a %1: %2)")
                                                    .arg(QLatin1String(row->cells[cell].typeName()))
                                                    .arg(row->cells[cell].toString())
                                                    .toStdString());
            }
        }
        s.setCurrentTable(t);
        s.resetRowCounts();
        shape.packets = s.recordCount();
        shape.errors = s.errorCount();
        shapes.push_back(shape);
    }
    s.setCurrentTable(current);
    return shapes;
}

class SessionNotes : public ::testing::TestWithParam<ProtocolCase> {};

} // namespace

TEST_P(SessionNotes, TheNotesOfACaptureComeBackAsTextsAndTheCountsStay)
{
    const ProtocolCase &c = GetParam();
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
    testenv::ScopedTestFolder folder;
    ASSERT_TRUE(ctl.setSettingsJson("{\"seed\": 5}"));
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
    cMemManager memory;
    QByteArray file;
    std::vector<TableShape> before;
    {
        auto a = newSession(slot, &memory, c.id);
        ASSERT_EQ(a->initFromDevice(131), PACaptureSession::InitResult::Found);
        ASSERT_EQ(a->protocolId(), c.id);
        a->setChartMode(c.chart);
        PACaptureSession::StartOptions options;
        options.demonstration = true;
        ASSERT_TRUE(a->startCapture(options));
        QElapsedTimer t;
        t.start();
        // Rows in every table (a second table that fills slowly: enough of the first).
        const auto enough = [&] {
            if (c.chart)
                return t.elapsed() > 300;
            bool all = true;
            for (int k = 0; k < a->tableCount(); ++k)
                all = all && a->rowCount(k) >= 40;
            return all || (t.elapsed() > 1000 && a->rowCount(0) >= 40);
        };
        while (!enough() && t.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        a->requestStop();
        ASSERT_TRUE(a->waitUntilStopped(20000));
        a->addMessageRow(QStringLiteral("Capture Stopped"));
        before = shapeOf(*a);
        file = saveBody(*a);
    }
    ASSERT_FALSE(before.empty());
    for (size_t t = 0; t < before.size(); ++t) {
        SCOPED_TRACE(t);
        // Started, demonstration and stopped, each a text.
        std::vector<std::string> texts;
        for (const auto &n : before[t].notes)
            texts.push_back(n.second);
        if (c.chart) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"*** Capture Started", "*** Demo mode", "*** Capture Stopped"}));
        EXPECT_GT(before[t].rows, qint64(before[t].notes.size())) << "the capture decoded nothing";
        EXPECT_EQ(before[t].packets + before[t].errors + qint64(before[t].notes.size()), before[t].rows);
        if (c.errorsInEveryTable) {
            EXPECT_GT(before[t].errors, 0);
        }
    }
    {
        auto b = newSession(slot, &memory, c.id);
        ASSERT_EQ(b->initFromDevice(131), PACaptureSession::InitResult::Found);
        b->bindTables();
        ASSERT_TRUE(loadBody(*b, file));
        const std::vector<TableShape> after = shapeOf(*b);
        ASSERT_EQ(after.size(), before.size());
        for (size_t t = 0; t < before.size(); ++t) {
            SCOPED_TRACE(t);
            EXPECT_EQ(after[t].rows, before[t].rows);
            EXPECT_EQ(after[t].notes, before[t].notes);
            EXPECT_EQ(after[t].packets, before[t].packets);
            EXPECT_EQ(after[t].errors, before[t].errors);
        }
    }
    DrvLib::paDisConnectDev(slot, false);
    DrvLib::unload();
    ctl.clearSettings();
}

INSTANTIATE_TEST_SUITE_P(Protocols, SessionNotes, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });
