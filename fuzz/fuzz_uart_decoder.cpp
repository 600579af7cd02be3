// The UART module on outside data: a settings blob and a filter blob as a saved
// page holds them, then firmware words. Input: u16 settings length, the
// settings, u16 filter length, the filter, u8 block split, then the words
// (fed in blocks, the first as a capture's first block). Every row is then
// judged by the filter, the firmware block and the statistics are built, and
// the statistics must count exactly the characters of the rows.

#include "fuzz/FuzzSupport.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"
#include "pa/modules/uart/UARTModule.h"

#include <QMutex>

#include <vector>

using namespace pa::modules::uart;

extern "C" __attribute__((weak)) void __lsan_ignore_object(const void *p);

namespace {
// One row store for every input, emptied from its head (see fuzz_i2c_decoder.cpp).
// Emptying it whole rewinds it to its first slot, so it is made afresh only at
// the start and when an input filled more than half a chunk.
PARowStore &reusedRowStore()
{
    static PARowStore &store = *new PARowStore;
    static bool fresh = true;
    if (fresh || store.Count() > PARowStore::ChunkRows / 2) {
        fresh = false;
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
        pa::modules::uart::registerModule();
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
    FUZZ_CHECK(SelectProtocol(&ctx, UARTProtocolId) == 1);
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

    qint64 characters = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[UARTCell::Status].isValid()) {
            const int n = row->cells[UARTCell::Data].toString().count(QLatin1Char(' '));
            FUZZ_CHECK(n >= 1 && n <= UARTRowCapacity);
            FUZZ_CHECK(row->flags == 2 || row->flags == 3);
            characters += n;
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == UARTFwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 2);
        FUZZ_CHECK(qint64(tree->at(0).v2) + tree->at(1).v2 == characters);
    }
    CloseModule(&ctx);
    return 0;
}
