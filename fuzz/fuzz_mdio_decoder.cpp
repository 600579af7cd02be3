// The MDIO module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// Every cell of every row is made and the rows judged by the filter; the
// statistics must count exactly the whole frames of the rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/mdio/MDIOModule.h"

using namespace pa::modules::mdio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::mdio::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(MDIOProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 frames = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        for (int c = 0; c <= MDIOCell::Information; ++c)
            (void)row->cells[c].toString();
        if (row->cells[MDIOCell::PhyAddr].isValid()) {
            const qint64 phy = row->cells[MDIOCell::PhyAddr].toLongLong();
            FUZZ_CHECK(phy >= 0 && phy < 32);
            ++frames;
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == MDIOFwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(!tree->isEmpty());
        qint64 counted = 0;
        for (int g = 1; g + 4 < tree->size(); g += 5)
            counted += tree->at(g).v2;
        FUZZ_CHECK(counted == frames);
    }
    return 0;
}
