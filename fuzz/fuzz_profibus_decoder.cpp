// The PROFIBUS module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// then firmware words). Every row's cells are made and judged by the filter
// (also as plain cells, the way a page file brings them back); the firmware
// block, the LA block and the statistics are built, and every closed
// telegram the statistics count has its start row in the table.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/profibus/ProfibusModule.h"

using namespace pa::modules::profibus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::profibus::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(ProfiBusProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 startRows = 0;
    PARowStore plain;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QString hex = row->cells[ProfiBusCell::FrameHex].toString();
        FUZZ_CHECK(hex.size() <= 10);
        const QVariant dec = row->cells[ProfiBusCell::FrameDec];
        FUZZ_CHECK(!dec.isValid() || (dec.toLongLong() >= 0 && dec.toLongLong() <= 255));
        (void)row->cells[ProfiBusCell::Error].toString();
        (void)row->cells[ProfiBusCell::Information].toString();
        if (row->cells[ProfiBusCell::Information].toString() == QLatin1String("Start Delimiter") ||
            hex.startsWith(QLatin1String("SC (")))
            ++startRows;
        // Every row but a data-lost mark belongs to a telegram.
        const bool lost = hex.isEmpty() && row->cells[ProfiBusCell::Information].toString() == QLatin1String("*** Data Lost");
        int kind = -1;
        FUZZ_CHECK(ProfiBusRowKind(store, r, kind) != lost);
        FUZZ_CHECK(lost || (kind >= 0 && kind <= KindOther));
        PARowPredicate(&ctx, r, 0);
        if (r < 2048) {
            PAReportRecord copy;
            for (int c = 0; c < 4; ++c)
                copy.cells[c] = row->cells[c];
            plain.Append(copy);
            int k = -1;
            if (ProfiBusRowKind(plain, plain.Count() - 1, k))
                FUZZ_CHECK(!lost && k >= 0 && k <= KindOther);
        }
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == ProfiBusFwParamSize);
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    char label[16] = {};
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, label) == 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(!tree->isEmpty() && tree->size() <= 7);
        qint64 closed = 0;
        for (int i = 1; i < tree->size(); ++i) {
            FUZZ_CHECK(tree->at(i).subList && tree->at(i).subList->size() == 9);
            closed += tree->at(i).subList->at(0).v2;
        }
        FUZZ_CHECK(closed <= startRows);
    }
    return 0;
}
