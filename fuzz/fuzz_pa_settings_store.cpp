// The settings part of a protocol-analyzer capture file: a flag byte (bit 0:
// block mode), then the stream. What is read is written and read back.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "pa/framework/PAProtocolSettingsStore.h"

namespace {
void offerProtocols(PAProtocolSettingsStore &store)
{
    const qint32 ids[] = {100, 310, 320, 330, 340, 118, 0x01100578};
    for (int i = 0; i < int(sizeof ids / sizeof ids[0]); ++i)
        store.SetId(i, ids[i]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const bool blocks = in.u8() & 1;
    QByteArray bytes = in.rest();
    PAProtocolSettingsStore store(nullptr, 7);
    offerProtocols(store);
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(blocks);
    if (!store.Read(stream))
        return 0;

    QByteArray copy;
    {
        cBinStream out(&copy, QIODevice::WriteOnly);
        out.setBlockMode(blocks);
        FUZZ_CHECK(store.Write(out));
        out.finish();
    }
    PAProtocolSettingsStore again(nullptr, 7);
    offerProtocols(again);
    cBinStream back(&copy, QIODevice::ReadOnly);
    back.setBlockMode(blocks);
    FUZZ_CHECK(again.Read(back));
    for (int i = 0; i < store.Count(); ++i) {
        const qint32 id = store.IdAt(i);
        FUZZ_CHECK(again.ParamLength(id) == store.ParamLength(id));
        FUZZ_CHECK(again.FilterLength(id, 0) == store.FilterLength(id, 0));
        FUZZ_CHECK(again.FilterLength(id, 1) == store.FilterLength(id, 1));
    }
    return 0;
}
