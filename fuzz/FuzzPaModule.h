#pragma once
// Shared by the harnesses of the protocol modules: a module driven as a page
// drives it on outside data. Input: u16 settings length, the settings, u16
// filter length, the filter, u8 block split, then the firmware words (fed in
// blocks, the first as a capture's first block, then the capture's end).

#include "fuzz/FuzzSupport.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QMutex>

#include <vector>

extern "C" __attribute__((weak)) void __lsan_ignore_object(const void *p);

namespace fuzzpa {

// One row store for every input, emptied from its head: a chunk of rows is
// large, and making one for each input would take most of the time. Emptying
// it whole rewinds it to its first slot, so it is made afresh only at the start
// and when an input filled more than half a chunk. The store's chunk table is
// not heap memory, so the leak checker cannot see the chunk from it; the chunk
// is marked as not leaked.
// `which` picks one of two such stores (a module of two tables takes both).
inline PARowStore &reusedRowStore(int which = 0)
{
    static PARowStore *stores[2] = {new PARowStore, new PARowStore};
    static bool fresh[2] = {true, true};
    PARowStore &store = *stores[which & 1];
    if (fresh[which & 1] || store.Count() > PARowStore::ChunkRows / 2) {
        fresh[which & 1] = false;
        store.Clear();
        store.Append(PAReportRecord());
        if (__lsan_ignore_object)
            __lsan_ignore_object(store.At(0));
    }
    store.RemoveFromHead(store.Count());
    return store;
}

// Whether row r of n is one of the (at most) `most` rows, spread over the
// table from its first to its last, whose costly pages (the detail view) an
// input builds: every row of a short table. The detail of one row costs as
// much as decoding many; across inputs the fuzzer moves any row into place.
// Modules whose detail page costs several times an input's decoding (LTPI,
// I3C, DP AUX) build it for fewer rows: with six the harness runs half again
// as fast and reaches as much in the same time.
constexpr qint64 FewDetailRows = 6;

inline bool sampledRow(qint64 r, qint64 n, qint64 most = 16)
{
    if (n <= most)
        return true;
    const qint64 stride = (n + most - 2) / (most - 1);
    return r % stride == 0 || r == n - 1;
}

// A module selected, given the input's settings and filter and fed its words;
// the caller checks the rows in `store`, then closes the module.
struct ModuleRun {
    PAModuleCtx ctx;
    QMutex lock;
    PARowStore &store = reusedRowStore();

    ModuleRun(quint64 protocolId, const uint8_t *data, size_t size)
    {
        FuzzInput in(data, size);
        const QByteArray param = in.take(in.u16());
        const QByteArray filter = in.take(in.u16());
        const size_t split = 4 * (1 + in.u8());
        const QByteArray rest = in.rest();
        std::vector<quint32> words(size_t(rest.size()) / 4);
        if (!words.empty())
            std::memcpy(words.data(), rest.constData(), words.size() * 4);

        FUZZ_CHECK(SelectProtocol(&ctx, protocolId) == 1);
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
    }
    ~ModuleRun() { CloseModule(&ctx); }
    ModuleRun(const ModuleRun &) = delete;
    ModuleRun &operator=(const ModuleRun &) = delete;
};

} // namespace fuzzpa
