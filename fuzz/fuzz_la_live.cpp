// The live converter: a layout byte, a rate byte and a seed for the block
// sizes, then the streamed bytes, fed in blocks of changing sizes (frames may
// be cut between blocks) with the entries moved into the store after every
// block, as the live run does. The store's times must rise strictly.

#include "fuzz/FuzzLaFrames.h"
#include "fuzz/FuzzSupport.h"
#include "la/capture/LaLiveStream.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const LaFrameLayout &layout = fuzzFrameLayout(in.u8());
    const qint64 rate = fuzzSampleRate(in.u8());
    quint32 seed = in.u16() | 1u;
    const QByteArray stream = in.rest();

    // One store for every input, emptied from its head (making its large first
    // chunks anew for each input would take most of the time).
    static WFM_LIST &store = [] () -> WFM_LIST & {
        auto *s = new WFM_LIST;
        s->resetToRam();
        s->u16SampleBits = 16;
        s->u16SampleBytes = 2;
        return *s;
    }();
    store.RemoveItemFromHead(quint64(store.count()), 0);
    LaBlockSummary summary;
    summary.width = 16;
    summary.bytesPerSample = 2;
    WYNTrWaveConverterLive conv(&layout, quint64(rate), 64);
    int at = 0;
    while (at < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        const int n = qMin(int((seed >> 16) % 64), stream.size() - at);
        conv.feed(stream.constData() + at, size_t(n));
        conv.AppendBufferToWfmList(&store, &summary);
        at += n;
    }
    conv.finish();
    conv.AppendBufferToWfmList(&store, &summary);
    std::vector<quint64> times;
    for (qint64 i = 0; i < store.count(); ++i)
        times.push_back(store.timeAt(i));
    FUZZ_CHECK(fuzzStrictlyIncreasing(times));
    return 0;
}
