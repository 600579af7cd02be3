// The DALI module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// Every row is a frame of one to three bytes whose cells are made and judged
// by the filter; the firmware and LA blocks are built; the statistics count
// no more classes than there are rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/dali/DALIModule.h"

using namespace pa::modules::dali;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::dali::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(DALIProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    PAFilterApplied(&ctx, 0);
    qint64 frames = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QString hex = row->cells[DALICell::Data].toString();
        if (hex.isEmpty())
            continue;   // the framework's own rows
        ++frames;
        FUZZ_CHECK(hex.size() == 2 || hex.size() == 4 || hex.size() == 6);
        for (int c = 1; c <= DALICell::Error; ++c)
            (void)row->cells[c].toString();
        FUZZ_CHECK((row->flags & 0xF0) == 0);
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == DALIFwParamSize);
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    char label[8] = {};
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, label) == 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 6);
        qint64 counted = 0;
        for (int k = 0; k < 4; ++k)
            counted += tree->at(k).v2;
        FUZZ_CHECK(counted + tree->at(4).v2 <= frames);
    }
    return 0;
}
