// A capture session saved as the page body of a capture file and reloaded
// into a fresh session, headless: an I2C capture on the demonstration
// instrument, its bookmarks and search text, then the same rows, cells,
// statistics, bookmarks and search text after the reload.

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

std::unique_ptr<PACaptureSession> newSession(quint32 slot, cMemManager *memory)
{
    auto s = std::make_unique<PACaptureSession>(2);
    s->setDeviceSlot(slot);
    s->setMemoryManager(memory);
    s->setProtocolId(100);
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
