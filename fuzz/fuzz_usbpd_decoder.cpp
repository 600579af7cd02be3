// The USB PD module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// Every row is judged by the filter, rows spread over the table get their
// detail built (fuzzpa::sampledRow); the firmware and
// LA blocks are built, and the statistics list no more messages than rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/usbpd/UsbPdModule.h"

using namespace pa::modules::usbpd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::usbpd::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(UsbPdProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;
    PAFilterApplied(&ctx, 0);
    for (qint64 r = 0; r < store.Count() && r < 256; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row != nullptr);
        PARowPredicate(&ctx, r, 0);
        if (!fuzzpa::sampledRow(r, qMin<qint64>(store.Count(), 256)))
            continue;
        const QByteArray b = row->cells[UsbPdCell::DataObjects].toByteArray();
        quint32 descriptor = 0;
        for (int i = 1; i <= 4 && i < b.size(); ++i)
            descriptor = (descriptor << 8) | quint8(b[i]);
        UsbPdDetailHtml(&ctx, &store, r, descriptor, b.mid(6));
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == UsbPdFwParamSize);
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, nullptr) == 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0))
        FUZZ_CHECK(tree->size() <= 1 + 112);
    return 0;
}
