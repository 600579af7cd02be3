#include "la/store/LaCaptureSession.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/LaSummaryLevels.h"
#include "la/store/WfmList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>

#include <memory>
#include <vector>

namespace {

void fill(WFM_LIST &w, qint64 n)
{
    std::vector<quint64> t(static_cast<size_t>(n));
    std::vector<quint8> d(static_cast<size_t>(n) * 2);
    for (qint64 i = 0; i < n; ++i) {
        t[size_t(i)] = quint64(i) * 5 + 1;
        d[size_t(i) * 2] = quint8(i & 1);   // channel 0 toggles, the rest stay low
    }
    QWriteLocker lock(&w.rwLock);
    w.appendEntries(t.data(), d.data(), n);
}

// Which row each tagged result sits in after an operation (-1: none).
std::vector<int> rowsOf(const LaCaptureSession &s, int rows)
{
    std::vector<int> tags;
    for (int r = 0; r < rows; ++r) {
        const QObject *o = s.decodeResult(r);
        tags.push_back(o ? o->property("tag").toInt() : -1);
    }
    return tags;
}

void tagRows(LaCaptureSession &s, int rows)
{
    for (int r = 0; r < rows; ++r) {
        auto o = std::make_unique<QObject>();
        o->setProperty("tag", r);
        s.setDecodeResult(r, std::move(o));
    }
}

} // namespace

TEST(LaCaptureSession, DecodeResultsMoveWithTheirRowsAndGoWithThem)
{
    struct Case {
        const char *name;
        int op;   // 0 move(a, b), 1 removeDecodeRow(a), 2 dropDecodeResult(a)
        int a, b;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"move down", 0, 1, 3, {0, 2, 3, 1, 4}},
        {"move up", 0, 3, 0, {3, 0, 1, 2, 4}},
        {"move to itself", 0, 2, 2, {0, 1, 2, 3, 4}},
        {"move out of range", 0, 2, LaCaptureSession::kMaxRows, {0, 1, 2, 3, 4}},
        {"remove shifts the rows after it up", 1, 1, 0, {0, 2, 3, 4, -1}},
        {"drop leaves the rows in place", 2, 1, 0, {0, -1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LaCaptureSession s;
        tagRows(s, 5);
        if (c.op == 0)
            s.moveDecodeResult(c.a, c.b);
        else if (c.op == 1)
            s.removeDecodeRow(c.a);
        else
            s.dropDecodeResult(c.a);
        EXPECT_EQ(rowsOf(s, 5), c.want);
    }

    // The session owns its results: they are deleted when it goes.
    QPointer<QObject> watched;
    {
        LaCaptureSession s;
        auto o = std::make_unique<QObject>();
        watched = o.get();
        s.setDecodeResult(LaCaptureSession::kMaxRows - 1, std::move(o));
        s.setDecodeResult(LaCaptureSession::kMaxRows, std::make_unique<QObject>());   // no such row: dropped
        EXPECT_EQ(s.decodeResult(LaCaptureSession::kMaxRows), nullptr);
        EXPECT_FALSE(watched.isNull());
    }
    EXPECT_TRUE(watched.isNull());
}

TEST(LaCaptureSession, WritingThreadSummarisesAndReadersHearOfItInTheirThread)
{
    LaCaptureSession s;
    QSignalSpy ready(&s, &LaCaptureSession::samplesReady);
    QSignalSpy cleared(&s, &LaCaptureSession::cleared);
    std::unique_ptr<QThread> writer(QThread::create([&s] {
        fill(*s.store(), 25001);
        s.finishWriting();
    }));
    Qt::HANDLE readerThread = nullptr;
    QObject::connect(&s, &LaCaptureSession::samplesReady, qApp,
                     [&readerThread] { readerThread = QThread::currentThreadId(); });
    writer->start();
    writer->wait();
    // The announcement reaches the reader through its own event loop.
    QElapsedTimer waited;
    waited.start();
    while (!readerThread && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(readerThread, QThread::currentThreadId());
    EXPECT_EQ(s.sampleCount(), 25001);
    // The whole store is summarised, the last partial block included.
    ASSERT_EQ(s.blockSummary()->blockCount(), 3);
    EXPECT_EQ(s.blockSummary()->blockKey(2), 20000u * 5 + 1);
    EXPECT_EQ(s.blockSummary()->orMask(0)[0], 1);
    EXPECT_EQ(s.blockSummary()->andMask(0)[0], 0);
    // The writer brought the index up to the store (the blocks came from it);
    // the readers share it.
    {
        QReadLocker lock(&s.store()->rwLock);
        EXPECT_EQ(s.levels()->count(), 25001);
        EXPECT_EQ(s.levels()->countChanges(*s.store(), 0, 25000, 0), 25000);
    }
    // A writer that refills the store leaves no stale index behind.
    fill(*s.store(), 1);
    s.finishWriting();
    EXPECT_EQ(s.levels()->count(), 25002);
    EXPECT_EQ(s.sampleCount(), 25002);

    // A repeated capture's run is not summarised, but its format is taken.
    s.store()->u16SampleBits = 32;
    s.finishWriting(false);
    EXPECT_EQ(s.blockSummary()->blockCount(), 0);
    EXPECT_EQ(s.blockSummary()->width, 32);
    s.store()->u16SampleBits = 16;

    // Clear and reset empty both and say so; a reset remembers a file mapping.
    s.clear();
    EXPECT_EQ(s.sampleCount(), 0);
    EXPECT_EQ(s.levels()->count(), 0);
    fill(*s.store(), 10);
    s.rebuildSummary();
    EXPECT_EQ(s.blockSummary()->blockCount(), 1);
    s.resetStore(true);
    EXPECT_EQ(s.sampleCount(), 0);
    EXPECT_EQ(s.blockSummary()->blockCount(), 0);
    EXPECT_TRUE(s.fileMapped());
    EXPECT_EQ(cleared.count(), 2);
}
