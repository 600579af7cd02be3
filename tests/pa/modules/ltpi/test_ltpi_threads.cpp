// The LTPI frame page while a capture runs: a worker feeds the demonstration
// link (reflected CRC, so the decoder's choice of the CRC variant changes as
// the frames come) block by block while this thread, as the detail view
// does, builds the page of the newest frame row, which reads that choice
// (ThreadSanitizer build: label tsan).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LtpiWords.h"

#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace pa::modules::ltpi;

TEST(LtpiThreads, FramePageReadWhileCapturing)
{
    sim::PaStreamConfig config;
    config.seed = 2;   // bit 1: the reflected CRC
    config.sampleRate = simpa::kLtpiSampleRate;
    std::vector<uint32_t> words;
    simpa::makeLtpiWordSource(config)->produce(simpa::LtpiDemoCycleEnd(config, 1), words);

    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, LTPIProtocolId), 2);
    QMutex lock, lock2;
    PARowStore store, store2;
    store.SetLock(&lock);
    store2.SetLock(&lock2);
    ctx.decoder->AttachStores(&lock, &lock2, &store, &store2);
    PASetSinks(&ctx, &store, nullptr, 0, &store2);
    auto *decoder = static_cast<cPALTPI_FWData *>(ctx.decoder);
    auto *param = static_cast<cLTPIParam *>(ctx.param);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int capture = 0; capture < 2; ++capture) {
            const qint32 block = 256 * 4;
            const qint32 total = qint32(words.size() * 4);
            for (qint32 off = 0, mode = 3; off < total; off += block, mode = 2)
                PAFeed(&ctx, reinterpret_cast<const quint32 *>(words.data()) + off / 4, qMin(block, total - off), mode);
            PAFeed(&ctx, nullptr, 0, 0);
        }
        done = true;
    });
    int pages = 0;
    while (!done) {
        {
            QMutexLocker l(&lock);
            const qint64 n = store.Count();
            QString html;
            if (n > 0 && ltpiDetailHtml(decoder, &store, QByteArray(), n - 1, html, param))
                ++pages;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worker.join();
    EXPECT_GT(store.Count(), 0u);
    EXPECT_TRUE(decoder->UseReflected());
    (void)pages;
    CloseModule(&ctx);
}
