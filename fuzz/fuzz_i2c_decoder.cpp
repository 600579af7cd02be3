// The I2C module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// The rows are then judged by the filter, and the firmware block, the
// statistics and the settings read back are built.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/i2c/I2CModule.h"

using namespace pa::modules::i2c;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::i2c::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(I2CProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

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
    return 0;
}
