// The I2C module on outside data: a settings blob and a filter blob as a saved
// page holds them, then firmware words. Input: u16 settings length, the
// settings, u16 filter length, the filter, u8 block split, then the words
// (fed in blocks, the first as a capture's first block). Every row is then
// judged by the filter, and the firmware block and statistics are built.

#include "fuzz/FuzzSupport.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/i2c/I2CModule.h"

#include <QMutex>

#include <vector>

using namespace pa::modules::i2c;

extern "C" __attribute__((weak)) void __lsan_ignore_object(const void *p);

namespace {
// One row store for every input, emptied from its head: a chunk of rows is
// large, and making one for each input would take most of the time. The
// store's chunk table is not heap memory, so the leak checker cannot see the
// chunk from it; the chunk is marked as not leaked, and it is made afresh
// before the head reaches its end (the store would take a second chunk).
PARowStore &reusedRowStore()
{
    static PARowStore &store = *new PARowStore;
    if (store.Count() + store.RemovedCount() > PARowStore::ChunkRows / 2 || store.Count() + store.RemovedCount() == 0) {
        store.Clear();
        store.Append(PAReportRecord());
        if (__lsan_ignore_object)
            __lsan_ignore_object(store.At(0));
    }
    store.RemoveFromHead(store.Count());
    return store;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::i2c::registerModule();
        return true;
    }();
    (void)registered;

    FuzzInput in(data, size);
    const QByteArray param = in.take(in.u16());
    const QByteArray filter = in.take(in.u16());
    const size_t split = 4 * (1 + in.u8());
    const QByteArray rest = in.rest();
    std::vector<quint32> words(size_t(rest.size()) / 4);
    if (!words.empty())
        std::memcpy(words.data(), rest.constData(), words.size() * 4);

    PAModuleCtx ctx;
    FUZZ_CHECK(SelectProtocol(&ctx, I2CProtocolId) == 1);
    QMutex lock;
    PARowStore &store = reusedRowStore();
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    if (!param.isEmpty())
        PASetParam(&ctx, param.constData(), param.size());
    if (!filter.isEmpty())
        PASetFilter(&ctx, filter.constData(), filter.size(), 0);

    const size_t bytes = words.size() * 4;
    const char *base = reinterpret_cast<const char *>(words.data());
    for (size_t at = 0; at < bytes || at == 0; at += split) {
        const size_t n = qMin(split, bytes - at);
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(base + at), qint32(n), at == 0 ? 3 : 1);
        if (bytes == 0)
            break;
    }
    PAFeed(&ctx, nullptr, 0, 0);

    qint64 lastTime = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        // Rows follow the running time; the data-lost row takes its packet's start.
        FUZZ_CHECK(row->time >= lastTime || row->flags == 1);
        if (row->flags != 1)
            lastTime = row->time;
        PARowPredicate(&ctx, r, 0);
    }
    PAFilterApplied(&ctx, 0);
    quint8 *fw = nullptr;
    if (PABuildFwParam(&ctx, &fw) > 0)
        delete[] fw;
    PAStatistics(&ctx, 0);
    quint8 back[I2CParamBlobSize];
    FUZZ_CHECK(PAGetParam(&ctx, back, sizeof back) == I2CParamBlobSize);
    const quint64 rate = PAGetLE<quint64>(back, PAParam::SampleRate);
    FUZZ_CHECK(rate >= PAParam::MinSampleRate && rate <= PAParam::MaxSampleRate);
    CloseModule(&ctx);
    return 0;
}
