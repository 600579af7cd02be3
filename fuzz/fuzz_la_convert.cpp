// Conversion of a filled logic-analyzer capture buffer into the sample store:
// a layout byte, a rate byte, a flags byte (bit 0: stop at a memory-full
// marker), the start, end and trigger offsets (u32 each, as the driver
// reports them), then the buffer. The store's times must rise strictly.

#include "fuzz/FuzzLaFrames.h"
#include "fuzz/FuzzSupport.h"
#include "la/capture/LaConvertWfmThread.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    LaConvertJob job;
    job.layout = &fuzzFrameLayout(in.u8());
    job.sampleRate = fuzzSampleRate(in.u8());
    job.stopAtMemoryFull = in.u8() & 1;
    job.startOffset = in.u32();
    job.endOffset = in.u32();
    job.trigOffset = in.u32();
    const QByteArray buffer = in.rest();
    job.buffer = reinterpret_cast<const uchar *>(buffer.constData());
    job.bufferSize = buffer.size();
    WFM_LIST store;
    store.resetToRam();
    job.store = &store;
    const LaConvertResult res = laConvertCaptureBuffer(job);
    FUZZ_CHECK(res.frames * job.layout->frameBytes() <= qint64(buffer.size()));
    std::vector<quint64> times;
    for (qint64 i = 0; i < store.count(); ++i)
        times.push_back(store.timeAt(i));
    FUZZ_CHECK(fuzzStrictlyIncreasing(times));
    LaBlockSummary summary;
    summary.rebuild(&store);
    return 0;
}
