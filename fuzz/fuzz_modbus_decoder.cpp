// The Modbus module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// The rows are then judged by the filter, the firmware and LA blocks are built,
// and the statistics must count exactly the data bytes of the rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/modbus/MODBUSModule.h"

using namespace pa::modules::modbus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::modbus::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(MODBUSProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    PAFilterApplied(&ctx, 0);
    qint64 bytes = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QString dataText = row->cells[MODBUSCell::Data].toString();
        const QString ascii = row->cells[MODBUSCell::Ascii].toString();
        FUZZ_CHECK(ascii.size() == dataText.count(QLatin1Char(' ')));
        FUZZ_CHECK(ascii.size() <= MODBUSMaxChars);
        bytes += ascii.size();
        if (row->cells[MODBUSCell::Status].isValid())
            FUZZ_CHECK(row->flags == 2 || row->flags == 3);
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == MODBUSFwParamSize);
    delete[] fw;
    quint8 la[2 * PADecodeSettingSize];
    const qint32 records = PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, nullptr);
    FUZZ_CHECK(records == 1 || records == 2);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 10);
        FUZZ_CHECK(qint64(tree->at(0).v3) + tree->at(5).v3 == bytes);
    }
    return 0;
}
