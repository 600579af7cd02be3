// The UART module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// The rows are then judged by the filter, the firmware block and the statistics
// are built, and the statistics must count exactly the characters of the rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/uart/UARTModule.h"

using namespace pa::modules::uart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::uart::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(UARTProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 characters = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[UARTCell::Status].isValid()) {
            const int n = row->cells[UARTCell::Data].toString().count(QLatin1Char(' '));
            FUZZ_CHECK(n >= 1 && n <= UARTRowCapacity);
            FUZZ_CHECK(row->flags == 2 || row->flags == 3);
            characters += n;
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == UARTFwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 2);
        FUZZ_CHECK(qint64(tree->at(0).v2) + tree->at(1).v2 == characters);
    }
    return 0;
}
