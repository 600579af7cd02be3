// The SPI module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// The rows are then judged by the filter, the firmware block and the statistics
// are built, and the statistics must count exactly the words of the rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/spi/SPIModule.h"

using namespace pa::modules::spi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::spi::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(SPIProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 words[2] = {0, 0};
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[SPICell::State].isValid()) {
            const qint64 line = row->cells[SPICell::State].toLongLong();
            FUZZ_CHECK(line == 0 || line == 1);
            const QByteArray cell = row->cells[SPICell::Data].toByteArray();
            FUZZ_CHECK(cell.size() >= 2 && cell.size() <= 1 + 1024 && cell.at(0) == 1);
            FUZZ_CHECK(row->cells[SPICell::Ascii].toString().size() == cell.size() - 1);
            words[line] += cell.size() - 1;
        }
        PARowPredicate(&ctx, r, 0);
    }
    FUZZ_CHECK(words[0] == words[1]);
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == SPIFwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 2);
        FUZZ_CHECK(tree->at(0).v3 == words[0] && tree->at(1).v3 == words[1]);
    }
    return 0;
}
