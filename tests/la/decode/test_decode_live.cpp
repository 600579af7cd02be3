// Live decoding of a live capture on the demonstration instrument: the UART
// decoder row follows the stream for a few seconds, its decoded characters
// are the instrument's, and what it holds stays bounded as the store's head
// is trimmed.

#include "la/decode/DecodeTestKit.h"
#include "la/decode/DecodeTextStore.h"
#include "la/decode/LaLiveDecodeAdapter.h"

#include "core/device/DrvLib.h"
#include "la/capture/LaCapture.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/LaBlockSummary.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QReadLocker>
#include <QThreadPool>
#include <QtTest/QTest>

#include <cstdio>

namespace {

class LiveHost : public LaCaptureHost, public LaLiveView {
public:
    LiveHost() : helper(&pool) { store.resetToRam(); }
    WFM_LIST *liveStore() override { return &store; }
    LaBlockSummary *liveBlockSummary() override { return &summary; }
    bool isLiveIdle() override { return helper.isDataReady(); }
    double liveProgress() override { return helper.progress(); }

    WFM_LIST store;
    LaBlockSummary summary;
    QThreadPool pool;
    LiveModeThreadHelper helper;
};

} // namespace

TEST(LaDecodeLive, UartRowFollowsALiveStreamWithBoundedMemory)
{
    ASSERT_TRUE(DrvLib::load());
    uint32_t slot = 32;
    ASSERT_TRUE(DrvLib::connectDevice(&slot, -1, 131, 0));
    sim::DriverControl ctl;
    ASSERT_TRUE(ctl.isLoaded());

    auto host = std::make_unique<LiveHost>();
    LaCapture cap(host.get());
    cap.setVMIndex(slot);
    cap.setMemorySize(16 << 20);   // a small store: its head is trimmed within the first second
    ASSERT_TRUE(cap.setStoreMode(3));

    LaDecodeHandler uart;
    ASSERT_TRUE(uart.loadPlugin(dtk::pluginPath("Uart.so")));
    uart.applyDefaultSettings();
    uart.attachCapture(&host->store, 0, 200000000, 0, 0);
    LaLiveDecodeAdapter adapter(&uart);

    cap.startCapture();
    ASSERT_TRUE(cap.isRunning());
    host->helper.start(host.get(), &cap, {&adapter});
    ASSERT_TRUE(uart.isLive());

    qint64 maxHeld = 0, maxTexts = 0, lastCount = 0;
    int grew = 0;
    QElapsedTimer clock;
    clock.start();
    // Four seconds of the stream, longer while the row has not yet been seen
    // to grow often enough (a loaded machine decodes in fewer, larger steps).
    while (clock.elapsed() < 4000 || (grew < 8 && clock.elapsed() < 30000)) {
        QTest::qWait(250);
        const qint64 n = uart.liveResultCount();
        grew += n != lastCount;
        lastCount = n;
        if (clock.elapsed() > 1500) {
            maxHeld = std::max(maxHeld, uart.liveBytesHeld());
            if (DecodeTextStore *texts = uart.textStore())
                maxTexts = std::max(maxTexts, texts->count());
        }
    }
    // Follows the stream: the newest result lies within half a second of the
    // store's end (a row that stopped following lags by seconds; a tighter
    // bound only measures how loaded the machine is), and the report texts
    // follow the results (a report that stopped stays at its first texts). A
    // loaded machine may run the decoding late for a while: it is given ten
    // seconds to catch up once.
    quint64 storeFirst = 0, storeLast = 0;
    qint64 n = 0, newest = 0, newestText = 0;
    auto follows = [&] {
        {
            QReadLocker lock(&host->store.rwLock);
            storeFirst = host->store.timeAt(0);
            storeLast = host->store.timeAt(host->store.count() - 1);
        }
        n = uart.liveResultCount();
        newest = n > 0 ? uart.liveResultTime(n - 1) : 0;
        newestText = 0;
        if (DecodeTextStore *texts = uart.textStore()) {
            QReadLocker lock(texts->readLock());
            texts->lockLists();
            if (!texts->timestamps().empty())
                newestText = qint64(texts->timestamps().back()) * qint64(uart.periodPs());
            texts->unlockLists();
        }
        return newest + qint64(500ull * 1000000000ull) > qint64(storeLast) && newestText == newest;
    };
    QElapsedTimer caughtUp;
    caughtUp.start();
    while (!follows() && caughtUp.elapsed() < 10000)
        QTest::qWait(20);
    ASSERT_GT(n, 50);
    EXPECT_GE(grew, 8);
    EXPECT_GT(newest + qint64(500ull * 1000000000ull), qint64(storeLast));
    EXPECT_EQ(newestText, newest);
    // Old results went with the store's head.
    EXPECT_GE(uart.liveResultTime(0) + qint64(20ull * 1000000000ull), qint64(storeFirst));
    std::printf("live decode: %lld results held, %lld texts at most, %lld bytes at most, store %.1f..%.1f ms\n",
                (long long)n, (long long)maxTexts, (long long)maxHeld, storeFirst / 1e9, storeLast / 1e9);
    EXPECT_LT(maxTexts, 20000);
    EXPECT_LT(maxHeld, qint64(DecodeTextStore::kBlockBytes) * 2);

    // The report view follows the text store (filled on the GUI thread).
    ASSERT_NE(uart.reportModel(), nullptr);
    QElapsedTimer filled;
    filled.start();
    while (uart.reportModel()->rowCount() == 0 && filled.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_GT(uart.reportModel()->rowCount(), 0);
    EXPECT_EQ(uart.reportModel()->columnNames().value(1), QStringLiteral("Data"));

    QObject receiver;
    int finished = 0;
    QObject::connect(&host->helper, &LiveModeThreadHelper::sig_ThFwCvtFinished, &receiver, [&] { ++finished; },
                     Qt::QueuedConnection);
    cap.stopCapture();
    EXPECT_TRUE(host->helper.stop());
    QElapsedTimer waited;
    waited.start();
    while (finished == 0 && waited.elapsed() < 10000)
        QTest::qWait(10);
    EXPECT_TRUE(host->helper.stop());
    EXPECT_FALSE(host->helper.tasksRunning());
    // The live results stay visible after the stream stops.
    EXPECT_GT(uart.liveResultCount(), 0);

    // The decoded characters are the instrument's, in order (read once the run has
    // ended: while it runs, positions move as the oldest results are dropped).
    const sim::TrafficScenario scenario(ctl.seed());
    const qint64 held = uart.liveResultCount();
    const std::string sent =
        scenario.transactions(0, quint64(uart.liveResultTime(held - 1)) + 1000000000ull).uartText();
    std::string got;
    for (qint64 i = 0; i < held; ++i)
        got.push_back(char(uart.liveGroupText(i).text.left(2).toUInt(nullptr, 16)));
    ASSERT_GT(got.size(), 50u);
    EXPECT_NE(sent.find(got), std::string::npos) << got;

    DrvLib::paDisConnectDev(slot, false);
}

TEST(LaDecodeLive, TextStoreBlocksAndDrops)
{
    DecodeTextStore s;
    s.setBlockBytesForTest(16);
    EXPECT_FALSE(s.append(5, nullptr, 3));
    EXPECT_FALSE(s.append(5, "x", 0));
    ASSERT_TRUE(s.append(-1, "Sample,A\r\n", 10));
    ASSERT_TRUE(s.append(-1, "Sample,B\r\n", 10));   // a second header replaces the first
    EXPECT_EQ(s.header(), QByteArray("Sample,B"));
    ASSERT_TRUE(s.append(10, "10,aaaaaaaaa\r\n", 14));   // 14 of 16 bytes
    ASSERT_TRUE(s.append(20, "2\r", 2));                 // exactly the room left: same block
    EXPECT_EQ(s.blockCount(), 1);
    ASSERT_TRUE(s.append(30, "3", 1));                   // one byte more: a new block
    EXPECT_EQ(s.blockCount(), 2);
    ASSERT_TRUE(s.append(40, "4", 1));
    s.dropBefore(30);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.droppedCount(), 2);
    EXPECT_EQ(s.blockCount(), 1);   // the first block held only dropped texts
    s.dropBefore(1000);
    EXPECT_EQ(s.count(), 1);        // the last text always stays
    EXPECT_FALSE(s.append(50, "x", DecodeTextStore::kMaxText + 1));
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_TRUE(s.header().isEmpty());
}
