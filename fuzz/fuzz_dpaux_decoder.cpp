// The DP AUX module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// then firmware words). The words carry AUX transactions of any length and
// content, so the EDID tracking, the DPCD description and the sideband
// message decoding all see outside bytes. The rows must come in time order
// with every cell made, the filter must take every row and the detail text
// rows spread over the table (fuzzpa::sampledRow),
// and the statistics must count no more requests and replies than there are rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/dpaux/DPAUXModule.h"

#include <QModelIndex>

using namespace pa::modules::dpaux;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::dpaux::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(DPAUXProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 lastTime = 0, transactions = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->flags != 1) {
            FUZZ_CHECK(row->time >= lastTime);
            lastTime = row->time;
        }
        for (int c = 0; c <= DPAUXCell::Raw; ++c)
            (void)row->cells[c];
        if (!row->cells[DPAUXCell::Sync].toString().isEmpty())
            ++transactions;
        PARowPredicate(&ctx, r, 0);
        if (fuzzpa::sampledRow(r, store.Count(), fuzzpa::FewDetailRows)) {
            const QByteArray raw = row->cells[DPAUXCell::Raw].toByteArray();
            (void)DpAuxDetailText(&ctx, &store, r, raw.mid(6));
        }
    }
    PAFilterApplied(&ctx, 0);
    quint8 *fw = nullptr;
    if (PABuildFwParam(&ctx, &fw) > 0)
        delete[] fw;
    quint8 la[2 * DPAUXLaBlockSize];
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof la, nullptr, nullptr) >= 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        qint64 counted = 0;
        for (const PTC_STAT &item : *tree)
            counted += item.v2;
        FUZZ_CHECK(counted <= transactions);
    }
    quint8 back[DPAUXParamBlobSize];
    FUZZ_CHECK(PAGetParam(&ctx, back, sizeof back) == DPAUXParamBlobSize);
    return 0;
}
