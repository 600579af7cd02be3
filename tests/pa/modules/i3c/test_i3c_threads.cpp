// The I3C decoder's ENTDAA table while a capture runs: a worker feeds the
// demonstration bus (ENTDAA rounds repeated) block by block while this
// thread asks the detail texts of frames addressed to assigned targets and
// reads the table's entries (ThreadSanitizer build: label tsan).

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/i3c/I3CModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/I3CWords.h"

#include <QMutex>
#include <QMutexLocker>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pa::modules::i3c;

TEST(I3cThreads, DetailsOfAddressedFramesWhileCapturing)
{
    // The bus start again and again: every round writes the table.
    std::vector<quint32> words;
    for (int k = 0; k < 30; ++k) {
        const simpa::I3cSegment s = simpa::I3cScriptSegment(9, false, 0);
        for (const auto &e : s.events) {
            words.push_back(0xC0000000u | 10u);
            words.push_back(e.second);
        }
    }
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, I3CProtocolId), 1);
    QMutex lock;
    PARowStore store;
    store.SetLock(&lock);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    const auto *decoder = static_cast<const cPAI3C_FWData *>(ctx.decoder);

    std::atomic<bool> done{false};
    std::thread worker([&] {
        const qint32 block = 64 * 4;
        const qint32 total = qint32(words.size() * 4);
        for (qint32 off = 0, mode = 3; off < total; off += block, mode = 2)
            PAFeed(&ctx, words.data() + off / 4, qMin(block, total - off), mode);
        PAFeed(&ctx, nullptr, 0, 0);
        done = true;
    });
    int details = 0;
    qint64 seen = 0;
    while (!done || seen < store.Count()) {
        qint64 count = 0;
        {
            QMutexLocker l(&lock);
            count = store.Count();
        }
        for (qint64 r = seen; r < count; ++r) {
            I3cRawCell c;
            if (!c.Read(store.At(quint64(r))->cells[I3CCell::Raw].toByteArray()) || c.n < 1 || c.kind == I3cPrivate)
                continue;
            const int a = c.Value(0) >> 1;
            if (a < 0x30 || a > 0x3C)
                continue;
            const QString text = I3cDetailHtml(decoder, &store, r, I3CCell::Raw + 1);
            EXPECT_FALSE(text.isEmpty());
            const I3cDaaEntry e = decoder->DaaEntry(a);
            if (e.assigned) {
                EXPECT_GE(e.round, 1u);
            }
            ++details;
        }
        seen = count;
        if (done && seen >= store.Count())
            break;
    }
    worker.join();
    EXPECT_GT(details, 100);
    EXPECT_EQ(decoder->DaaEntry(simpa::kI3cDaaAddresses[0]).assigned, 1);
    CloseModule(&ctx);
}
