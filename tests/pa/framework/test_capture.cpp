// A protocol-analyzer capture of I2C on a demonstration device, end to end:
// the driver is programmed in order, the queue's words are decoded into rows
// equal to the traffic the demonstration generator wrote, and the statistics
// count those rows.

#include "core/device/DrvLib.h"
#include "la/store/WfmList.h"
#include "la/store/LaBlockSummary.h"
#include "pa/framework/PACapture.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/cPAFWData.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i2c/I2CModule.h"
#include "sim/core/SimDriverControl.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2CWords.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSignalSpy>
#include <QThread>
#include <QWriteLocker>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace pa::modules::i2c;

namespace {

// One packet as the test compares it; it is filled once from the generator's segments and once
// from the decoder's rows, so both sides must use the same cell forms.
struct ExpectedRow {
    bool repeated = false;
    QString address;
    bool read = false;
    QByteArray data;   // layout-2 cell, empty when the packet has no data
};

// Builds the data cell the decoder is expected to store: the layout byte 2, the values, then one
// mark per value, 0 for ACK and 1 for NACK. Bytes 10 (ACK) and 20 (NACK), in hex, give 02 10 20 00
// 01. No bytes give an empty cell, without even the layout byte.
QByteArray dataCell(const std::vector<sim::I2cByte> &bytes)
{
    if (bytes.empty())
        return QByteArray();
    QByteArray cell(1, '\x02');
    for (const auto &b : bytes)
        cell.append(char(b.value));
    for (const auto &b : bytes)
        cell.append(char(b.ack ? 0 : 1));
    return cell;
}

// Gives each test a connected demonstration device with I2C selected in the driver and in ctx, and
// a row model the decoder writes to. A failed assertion in SetUp skips the test body but not
// TearDown, so TearDown has to cope with a half-made fixture.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctl.isLoaded()) << ctl.errorString().toStdString();
        // Lost data flagged before every 16th transaction, to check its rows.
        ASSERT_TRUE(ctl.setSettingsJson("{\"seed\": 11, \"i2cDataLostEvery\": 16}"));
        ASSERT_TRUE(DrvLib::load());
        ASSERT_TRUE(DrvLib::connectDevice(&slot, -131, 131, 0));
        ASSERT_TRUE(DrvLib::paSelectProtocol(slot, 100));
        ASSERT_EQ(SelectProtocol(&ctx, 100), 1);
        model = std::make_unique<PADataModel>(&ctx, nullptr, nullptr, 0);
        // The decoder gets the model's own mutex and store, so a test that reads rows during a
        // capture has to hold model->Mutex().
        ctx.decoder->AttachStores(model->Mutex(), nullptr, model->Store(), nullptr);
        PASetSinks(&ctx, model->Store(), nullptr, 0, nullptr);
        // Cleared last, so that entry 0 of the journal is the first driver call of the capture
        // itself.
        ctl.clearJournal();
    }
    void TearDown() override
    {
        model.reset();
        CloseModule(&ctx);
        // 32 stands for no connected slot; a test that disconnects by itself sets it back to 32 so
        // that this is not done twice.
        if (slot < 32)
            DrvLib::paDisConnectDev(slot, false);
        DrvLib::unload();
        ctl.clearSettings();
    }

    // Runs a capture on its own thread for `ms` and until `enough` holds (what
    // the test needs was captured, however late a loaded machine starts the
    // thread; at most a minute), then stops it and waits for the end.
    void runCapture(int ms, WFM_LIST *trace = nullptr, LaBlockSummary *summary = nullptr,
                    const std::function<bool()> &enough = {})
    {
        auto *thread = new QThread;
        auto *worker = new PACapture(slot, &ctx);
        worker->SetOutputs(model.get(), nullptr, trace, summary);
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, &PACapture::process);
        // finished ends the thread's event loop; without it the wait below would run into its
        // timeout.
        QObject::connect(worker, &PACapture::finished, thread, &QThread::quit);
        // These lambdas have no receiver object, so they run directly on the capture thread. That
        // is why running is atomic, and why dataLost is read only after the thread has ended.
        QObject::connect(worker, &PACapture::sigDataLost, [this](qint32 n) { dataLost.append(n); });
        QObject::connect(worker, &PACapture::SetRunning, [this] { running = true; });
        QObject::connect(worker, &PACapture::ClearRunning, [this] { running = false; });
        // Added before the thread starts, so that these are rows 0 and 1, ahead of anything the
        // decoder writes.
        model->AddMessageRow(QStringLiteral("Capture Started"));
        model->AddMessageRow(QStringLiteral("Demo mode"));
        thread->start();
        QElapsedTimer t;
        t.start();
        bool reached = !enough;
        // With ms at 300 the loop runs at least 300 ms; it goes on up to 60000 ms only while the
        // condition has not held. Without a condition, reached starts true and ms alone decides.
        while (t.elapsed() < ms || (!reached && t.elapsed() < 60000)) {
            QThread::msleep(20);
            emit model->UpdateUI();
            reached = reached || enough();
        }
        EXPECT_TRUE(reached) << "the capture never had what the test needs";
        worker->RequestStop();
        // A thread still running after 10 seconds makes this return before the deletes, because a
        // running QThread must not be destroyed.
        ASSERT_TRUE(thread->wait(10000));
        failed = worker->FailedCalls();
        rate = worker->SampleRate();
        delete worker;
        delete thread;
        model->AddMessageRow(QStringLiteral("Capture Stopped"));
        emit model->UpdateUI();
    }

    sim::DriverControl ctl;
    testenv::ScopedTestFolder folder;
    uint32_t slot = 32;
    PAModuleCtx ctx;
    std::unique_ptr<PADataModel> model;
    QList<qint32> dataLost;
    std::atomic<bool> running{false};
    QStringList failed;
    quint64 rate = 0;
};

// The instrument time by which the demonstration traffic of seed 11 holds
// more than `segments` whole segments (and at least `minPs` passed).
qint64 enoughSegmentsPs(size_t segments, qint64 minPs)
{
    // The same seed as in SetUp, so this generator yields the traffic that the device sends.
    const sim::TrafficScenario scenario(11);
    size_t n = 0;
    for (const sim::I2cTransaction &tx : scenario.transactions(0, 10ull * 1000000000000ull).i2c) {
        n += tx.segments.size();
        // For 100 segments this is the transaction that brings the count to 101 or more; its stop
        // time plus 1 ps is returned, unless minPs is later.
        if (n > segments)
            return std::max(minPs, qint64(tx.stopPs) + 1);
    }
    ADD_FAILURE() << "the generator never sends enough segments";
    return 0;
}

TEST_F(CaptureTest, DecodesTheDemonstrationTraffic)
{
    // 600 ms of instrument time, above the 500 ms that the test demands of the decoder's clock
    // further down.
    const qint64 enough = enoughSegmentsPs(100, qint64(600ull * sim::kPsPerUs * 1000));
    runCapture(1000, nullptr, nullptr, [&] {
        QMutexLocker lock(model->Mutex());
        const qint64 n = model->Store()->Count();
        return n > 0 && model->RowTime(n - 1) >= enough;
    });
    EXPECT_TRUE(failed.isEmpty()) << failed.join(',').toStdString();
    EXPECT_EQ(rate, 50000000u);

    // Driver call order of a capture.
    const std::vector<std::string> j = ctl.journal();
    const std::string s = std::to_string(slot);
    // The setup calls must come first and in this order. 49152 is 0xC000, a mask with bits 14 and
    // 15 set.
    const std::vector<std::string> order = {
        "paSetWatchDog(" + s + ",0)",      "paSetSampleRate(" + s + ",50000000)", "paSetI2CThreshold(" + s + ",1600)",
        "paEnableExtPin(" + s + ",1)",     "paSetSelI2CPort(" + s + ",1)",        "paEnableLAMode(" + s + ",1)",
        "paSetChMask(" + s + ",49152)",    "paSetStateMode(" + s + ",1,3)",       "paSetStateMode(" + s + ",0,2)",
        "paSetBlockSize(" + s + ",8)",     "paSetTimeOutValue(" + s + ",0)",      "paSetPassCnt(" + s + ",0)",
        "paSendCmd(" + s + ",1,280)",      "paInitReadQueue(" + s + ",8,32000)",
    };
    ASSERT_GE(j.size(), order.size() + 3);
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(j[i], order[i]) << i;
    auto find = [&](const std::string &line, size_t from) {
        for (size_t i = from; i < j.size(); ++i)
            if (j[i] == line)
                return long(i);
        return -1L;
    };
    const long stop = find("paStop(" + s + ")", order.size());
    const long close = find("paCloseReadQueue(" + s + ")", order.size());
    // Strictly greater: at least one other call has to lie between the setup and the stop.
    ASSERT_GT(stop, long(order.size()));
    EXPECT_GT(close, stop);
    EXPECT_EQ(j.back(), "paSetWatchDog(" + s + ",1)");
    // -1 means the line is nowhere in the journal: the probe threshold stays unsent when the I2C
    // port threshold goes out.
    EXPECT_EQ(find("paSetLAThreshold(" + s + ",1600)", 0), -1);
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), 280u);
    EXPECT_EQ(sent.back().bytes[116], 32);

    // Message rows and the legend, then the decoded packets.
    PARowStore &store = *model->Store();
    const qint64 n = store.Count();
    ASSERT_GT(n, 10);
    EXPECT_EQ(store.At(0)->cells[6].toString(), QStringLiteral("*** Capture Started"));
    EXPECT_EQ(store.At(1)->cells[6].toString(), QStringLiteral("*** Demo mode"));
    EXPECT_EQ(store.At(0)->time, PANoTime);
    // The legend comes from the decoder, behind the two message rows, so packets start at row 3.
    EXPECT_EQ(store.At(2)->cells[6].toString(), QStringLiteral("* = NACK"));
    EXPECT_EQ(store.At(n - 1)->cells[6].toString(), QStringLiteral("*** Capture Stopped"));
    EXPECT_EQ(model->rowCount(), n);

    // What the generator wrote for this seed up to where the queue stopped.
    const sim::TrafficScenario scenario(11);
    // The decoder's clock ends where the queue's words ended (idle time words included).
    const uint64_t end = uint64_t(ctx.decoder->RunningTime());
    ASSERT_GT(end, 500ull * sim::kPsPerUs * 1000);
    std::vector<ExpectedRow> expected;
    int lostExpected = 0;
    uint64_t ordinal = 0;
    for (const sim::I2cTransaction &tx : scenario.transactions(0, end).i2c) {
        if (tx.stopPs >= end)
            break;   // still open when the capture stopped
        // ordinal counts the complete transactions from 0, and 16 has to match i2cDataLostEvery in
        // SetUp.
        if (simpa::I2CDataLostBefore(ordinal++, 16))
            ++lostExpected;
        for (const sim::I2cSegment &seg : tx.segments) {
            ExpectedRow r;
            r.repeated = seg.repeatedStart;
            // A refused address gets a star and no data: 0x50 without ACK is expected as 50* with
            // an empty cell.
            r.address = QString::asprintf("%02X", seg.address) + (seg.addressAck ? "" : "*");
            r.read = seg.read;
            if (seg.addressAck)
                r.data = dataCell(seg.data);
            expected.push_back(r);
        }
    }
    ASSERT_GT(expected.size(), 100u);

    std::vector<ExpectedRow> decoded;
    int lostRows = 0;
    for (qint64 i = 3; i < n - 1; ++i) {
        const PAReportRecord *r = store.At(quint64(i));
        if (r->cells[6].toString() == QStringLiteral("*** Data Lost")) {
            ++lostRows;
            continue;
        }
        ExpectedRow d;
        // The decoder stores codes here, not booleans: 1 in cell 0 is a repeated START, 2 in cell
        // 2 a read.
        d.repeated = r->cells[0].toInt() == 1;
        d.address = r->cells[1].toString();
        d.read = r->cells[2].toInt() == 2;
        d.data = r->cells[3].toByteArray();
        EXPECT_EQ(r->flags & 0x0F, d.read ? 2 : 3) << i;
        EXPECT_EQ(r->cells[6].toString(), QStringLiteral(" ")) << i;
        decoded.push_back(d);
    }
    // Behind the complete transactions may follow the one that ended in the last
    // tick and the one open at the stop (at most two segments each).
    ASSERT_GE(decoded.size(), expected.size());
    ASSERT_LE(decoded.size(), expected.size() + 4);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(decoded[i].repeated, expected[i].repeated) << i;
        EXPECT_EQ(decoded[i].address, expected[i].address) << i;
        EXPECT_EQ(decoded[i].read, expected[i].read) << i;
        EXPECT_EQ(decoded[i].data.toHex(), expected[i].data.toHex()) << i;
    }
    // Each of the two transactions that may follow the complete ones can bring a lost-data row of
    // its own.
    EXPECT_GE(lostRows, lostExpected);
    EXPECT_LE(lostRows, lostExpected + 2);
    ASSERT_FALSE(dataLost.isEmpty());
    // The signal carries the running total, so the last value equals the number of rows.
    EXPECT_EQ(dataLost.last(), lostRows);

    // Statistics: per address, packets, reads and writes equal the rows.
    std::map<QString, std::array<int, 3>> perAddress;   // packets, reads, writes
    for (const ExpectedRow &d : decoded) {
        // The first two characters are the bare address, so 50 and 50* count as one.
        auto &c = perAddress[d.address.left(2)];
        c[0] += 1;
        c[d.read ? 1 : 2] += 1;
    }
    PTC_STAT_LIST *tree = PAStatistics(&ctx, 0);
    ASSERT_TRUE(tree);
    // One root entry, then three per address for packets, reads and writes in that order: 4
    // addresses give 13. This is why the loop starts at 1 and steps by 3.
    ASSERT_EQ(tree->size(), 1 + 3 * int(perAddress.size()));
    EXPECT_EQ(tree->at(0).childCount, int(perAddress.size()));
    for (int p = 1; p < tree->size(); p += 3) {
        const QString key = QString::fromLatin1(tree->at(p).name).mid(9);
        ASSERT_TRUE(perAddress.count(key)) << key.toStdString();
        const auto &c = perAddress[key];
        EXPECT_EQ(tree->at(p).v2, c[0]) << key.toStdString();
        EXPECT_EQ(tree->at(p).rows.size(), c[0]);
        EXPECT_EQ(tree->at(p + 1).v2, c[1]) << key.toStdString();
        EXPECT_EQ(tree->at(p + 2).v2, c[2]) << key.toStdString();
    }
}

TEST_F(CaptureTest, RecordsTheTraceAndSummarisesIt)
{
    WFM_LIST trace;
    {
        QWriteLocker lock(&trace.rwLock);
        trace.resetToRam();
        const quint8 stale[2] = {1, 2};
        trace.append(5, stale, 2);   // left from an earlier capture: cleared at the start
    }
    LaBlockSummary summary;
    runCapture(300, &trace, &summary, [&] {
        // The capture thread appends to the trace meanwhile, so the count is read under its lock.
        QReadLocker lock(&trace.rwLock);
        return trace.count() > 50;
    });
    const qint64 n = trace.count();
    ASSERT_GT(n, 50);
    // Blocks of 10000 samples, rounded up: 51 samples make 1 block, 10001 make 2.
    EXPECT_EQ(summary.blockCount(), (n + 9999) / 10000);
    EXPECT_EQ(summary.blockKey(0), trace.timeAt(0));
    quint8 first[2], second[2];
    trace.readSample(0, first);
    trace.readSample(1, second);
    // Two bytes, low one first. From 0x600 to 0x200 bit 0x400, SDA, falls while 0x200, SCL, stays
    // high. The stale sample would read 0x201 here.
    EXPECT_EQ(first[0] | (first[1] << 8), 0x600);     // the idle bus before the first START
    EXPECT_EQ(second[0] | (second[1] << 8), 0x200);   // the START: SCL high, SDA low
    for (qint64 i = 1; i < n; ++i)
        ASSERT_GT(trace.timeAt(i), trace.timeAt(i - 1));
}

TEST_F(CaptureTest, StopBeforeAnyBlockMakesNoFeed)
{
    PACapture worker(slot, &ctx);
    worker.SetOutputs(model.get(), nullptr, nullptr, nullptr);
    QSignalSpy finished(&worker, &PACapture::finished);
    QSignalSpy rateSpy(&worker, &PACapture::sigUpdateSampleRate);
    // process is called directly below, so the stop is requested inside the SetRunning signal,
    // before the queue has given a block.
    QObject::connect(&worker, &PACapture::SetRunning, &worker, &PACapture::RequestStop, Qt::DirectConnection);
    worker.process();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rateSpy.count(), 1);
    EXPECT_EQ(model->Store()->Count(), 0);   // not even the final call: no legend row
    const auto j = ctl.journal();
    const std::string s = std::to_string(slot);
    int stops = 0;
    for (const auto &line : j)
        stops += line == "paStop(" + s + ")";
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(j.back(), "paSetWatchDog(" + s + ",1)");
}

TEST_F(CaptureTest, StopRequestedBeforeTheRunBeginsIsKept)
{
    // The page may ask for the stop before the new thread has run `process`.
    PACapture worker(slot, &ctx);
    worker.SetOutputs(model.get(), nullptr, nullptr, nullptr);
    int reads = 0;
    worker.SetQueueReader([&](unsigned char **block, qint32 *bytes) {
        *block = nullptr;
        *bytes = 0;
        if (++reads == 200)
            worker.RequestStop();   // keeps a lost request from hanging the test
    });
    QSignalSpy finished(&worker, &PACapture::finished);
    worker.RequestStop();
    worker.process();
    EXPECT_EQ(finished.count(), 1);
    // A stop asked for before process must not be cleared by it, so not even one read happens.
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(model->Store()->Count(), 0);
}

TEST_F(CaptureTest, ProbeSettingsProgramTheProbeThreshold)
{
    // Port flag 0: the probe threshold goes out, the I2C port threshold does not.
    quint8 *blob = static_cast<quint8 *>(PAParamBlobOf(&ctx));
    ASSERT_TRUE(blob);
    // Changes the module's parameter blob in place, so it has to be done before process programs
    // the driver from it.
    blob[PAParam::PortFlag] = 0;
    PASetLE<quint16>(blob, PAParam::ProbeThreshold, 1200);
    PACapture worker(slot, &ctx);
    worker.SetOutputs(model.get(), nullptr, nullptr, nullptr);
    QObject::connect(&worker, &PACapture::SetRunning, &worker, &PACapture::RequestStop, Qt::DirectConnection);
    worker.process();
    const auto j = ctl.journal();
    const std::string s = std::to_string(slot);
    auto has = [&](const std::string &line) { return std::find(j.begin(), j.end(), line) != j.end(); };
    EXPECT_TRUE(has("paSetLAThreshold(" + s + ",1200)"));
    EXPECT_TRUE(has("paEnableExtPin(" + s + ",0)"));
    // rfind from position 0 can match only at the start of the line, so npos means another call.
    for (const auto &line : j)
        EXPECT_EQ(line.rfind("paSetI2CThreshold", 0), std::string::npos) << line;
    const auto sent = ctl.sentCommands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().bytes.size(), 280u);
}

TEST_F(CaptureTest, DataLostIsSignalledOnlyWhenItGrows)
{
    // Blocks whose decoding reports 0, 2, 2 and 5 lost-data words in total.
    std::vector<std::vector<quint32>> blocks = {
        {simpa::EncodeTimeWord(1)},
        {simpa::EncodeTimeWord(1, true), simpa::EncodeTimeWord(1, true)},
        {simpa::EncodeTimeWord(1)},
        {simpa::EncodeTimeWord(1, true), simpa::EncodeTimeWord(1, true), simpa::EncodeTimeWord(1, true)}};
    size_t next = 0;
    PACapture worker(slot, &ctx);
    worker.SetOutputs(model.get(), nullptr, nullptr, nullptr);
    worker.SetQueueReader([&](unsigned char **block, qint32 *bytes) {
        if (next < blocks.size()) {
            *block = reinterpret_cast<unsigned char *>(blocks[next].data());
            *bytes = qint32(blocks[next].size() * 4);
            // The stop is asked for while the last block is being handed over; that block must
            // still be decoded, or the total of 5 would be missing.
            if (++next == blocks.size())
                worker.RequestStop();
        } else {
            *block = nullptr;
            *bytes = 0;
        }
    });
    QList<qint32> lost;
    QObject::connect(&worker, &PACapture::sigDataLost, [&](qint32 n) { lost.append(n); });
    worker.process();
    // Totals, not increments: the start at 0 and the repeated 2 send nothing, and the three lost
    // words of the last block lift 2 to 5.
    EXPECT_EQ(lost, (QList<qint32>{2, 5}));
}

TEST_F(CaptureTest, StopEndsTheRunEvenWhenTheQueueNeverRunsDry)
{
    std::vector<quint32> words(64, simpa::EncodeTimeWord(1));
    PACapture worker(slot, &ctx);
    worker.SetOutputs(model.get(), nullptr, nullptr, nullptr);
    // Every read returns a full block, so an empty queue never ends the run; the drain limit of
    // 100 ms has to.
    worker.SetDrainLimitMs(100);
    int reads = 0;
    worker.SetQueueReader([&](unsigned char **block, qint32 *bytes) {
        *block = reinterpret_cast<unsigned char *>(words.data());
        *bytes = qint32(words.size() * 4);
        if (++reads == 10)
            worker.RequestStop();
    });
    QSignalSpy finished(&worker, &PACapture::finished);
    QElapsedTimer t;
    t.start();
    worker.process();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GT(reads, 10);   // it went on draining for a while
    // No message rows were added here and the blocks hold only time words, so the legend is row 0.
    EXPECT_EQ(model->Store()->At(0)->cells[6].toString(), QStringLiteral("* = NACK"));
}

TEST_F(CaptureTest, ReadQueueFailureEndsTheRunAndIsReported)
{
    // A slot that is not connected: the driver refuses the queue.
    DrvLib::paDisConnectDev(slot, false);
    const uint32_t gone = slot;
    // TearDown must not disconnect the slot a second time.
    slot = 32;
    PACapture worker(gone, &ctx);
    QSignalSpy errors(&worker, &PACapture::sigDriverError);
    QSignalSpy finished(&worker, &PACapture::finished);
    worker.SetIdleWaitMs(1);
    worker.process();
    EXPECT_EQ(finished.count(), 1);
    const QStringList failedCalls = worker.FailedCalls();
    EXPECT_TRUE(failedCalls.contains(QStringLiteral("paInitReadQueue")));
    // Closing calls the driver refuses are reported too, not taken for success.
    EXPECT_TRUE(failedCalls.contains(QStringLiteral("paSetWatchDog"))) << failedCalls.join(',').toStdString();
    EXPECT_TRUE(failedCalls.contains(QStringLiteral("paCloseReadQueue"))) << failedCalls.join(',').toStdString();
    // One error signal is expected for each entry of the list.
    EXPECT_EQ(errors.count(), failedCalls.size());
}

} // namespace
