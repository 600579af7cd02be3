// The MCTP decoder's tables while a capture runs: a worker feeds the
// demonstration I3C bus (ENTDAA rounds, private MCTP packets) block by
// block while this thread, as the settings and the filters do, replaces the
// address tables, reads copies of them and of the ENTDAA device table, and
// judges message rows with the filter (ThreadSanitizer build: label tsan).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpAddressMap.h"
#include "pa/modules/mctp/MctpModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/MctpWords.h"

#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace pa::modules::mctp;

TEST(MctpThreads, TablesReadAndReplacedWhileCapturing)
{
    std::vector<quint32> words;
    for (uint64_t k = 0; k < 20; ++k) {
        const simpa::MctpDemoCycle c = simpa::MctpI3cCycle(4, k);
        for (const auto &e : c.events) {
            words.push_back(0xC0000000u | 10u);
            words.push_back(e.second);
        }
    }
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, MctpOverI3cId), 2);
    QMutex lock, lock2;
    PARowStore store, store2;
    store.SetLock(&lock);
    store2.SetLock(&lock2);
    ctx.decoder->AttachStores(&lock, &lock2, &store, &store2);
    PASetSinks(&ctx, &store, nullptr, 0, &store2);
    auto *decoder = static_cast<cPAMCTP_FWData *>(ctx.decoder);
    QByteArray blob(MctpFilterBlobSize, '\0');
    PASetLE<qint32>(blob.data(), 0, MctpFilterBlobSize);
    PASetLE<qint32>(blob.data(), MctpFilterField::Enabled, 1);
    blob[MctpFilterField::Show] = 1;
    PASetLE<qint32>(blob.data(), MctpFilterField::Count, 1);
    PASetLE<qint32>(blob.data(), MctpFilterField::First, 2);
    ASSERT_TRUE(PASetFilter(&ctx, blob.constData(), blob.size(), 1));

    std::atomic<bool> done{false};
    std::thread worker([&] {
        const qint32 block = 64 * 4;
        const qint32 total = qint32(words.size() * 4);
        for (qint32 off = 0, mode = 3; off < total; off += block, mode = 2)
            PAFeed(&ctx, words.data() + off / 4, qMin(block, total - off), mode);
        PAFeed(&ctx, nullptr, 0, 0);
        done = true;
    });
    quint8 listed[256] = {}, endpoints[128] = {}, classes[128] = {};
    int reads = 0;
    while (!done) {
        // What applying settings does on the GUI thread.
        listed[0x30] = endpoints[0x30] = quint8(reads & 1);
        decoder->InstallAddressTables(listed, endpoints, classes);
        const MctpAddressTables t = decoder->AddressTables();
        EXPECT_LE(t.effective[0x50], 2);
        const EntdaaDevice d = decoder->DeviceEntry(simpa::kMctpI3cEndpoints[0]);
        if (d.valid) {
            EXPECT_EQ(d.dcr, 0xCC);
        }
        qint64 n = 0;
        {
            QMutexLocker l(&lock2);
            n = store2.Count();
        }
        for (qint64 r = 0; r < n && r < 8; ++r)
            (void)PARowPredicate(&ctx, r, 1);
        ++reads;
    }
    worker.join();
    EXPECT_GT(reads, 0);
    EXPECT_GT(store2.Count(), 0u);
    CloseModule(&ctx);
}
