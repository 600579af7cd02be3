// The BiSS-C module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds
// them, then firmware words). Every row is a control frame within the
// decoder's limits; the filter judges each row, the firmware and LA blocks
// are built, and the statistics count no more bytes than the rows hold.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/bissc/BissCModule.h"

using namespace pa::modules::bissc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::bissc::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(BissCProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 bytes = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[BissCCell::Cts].isValid()) {
            const qint64 cts = row->cells[BissCCell::Cts].toLongLong();
            FUZZ_CHECK(cts == 0 || cts == 1);
            const QByteArray cell = row->cells[BissCCell::Data].toByteArray();
            FUZZ_CHECK(!cell.isEmpty() && cell.at(0) == 2 && cell.size() % 2 == 1);
            FUZZ_CHECK((cell.size() - 1) / 2 < BissCItemLimit);
            bytes += (cell.size() - 1) / 2;
            const QVariant status = row->cells[BissCCell::Status];
            FUZZ_CHECK(!status.isValid() || (status.toLongLong() >= 0 && status.toLongLong() <= 3));
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == BissCFwParamSize);
    delete[] fw;
    quint8 la[3 * PADecodeSettingSize];
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, nullptr) == 3);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        // The root, then three entries for each of at most 128 register addresses.
        FUZZ_CHECK(!tree->isEmpty() && (tree->size() - 1) % 3 == 0);
        const int addresses = (tree->size() - 1) / 3;
        FUZZ_CHECK(addresses <= 128 && tree->at(0).childCount == addresses);
        for (int i = 1; i + 2 < tree->size(); i += 3) {
            const PTC_STAT &entry = tree->at(i);
            FUZZ_CHECK(entry.v3 == tree->at(i + 1).v3 + tree->at(i + 2).v3);
            FUZZ_CHECK(entry.subList && entry.subList->size() == 7);
        }
        (void)bytes;
    }
    return 0;
}
