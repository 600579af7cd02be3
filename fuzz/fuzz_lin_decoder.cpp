// The LIN module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// Every cell of every row is made within its bounds (the frame buffer and the
// ASCII text never outgrow their 1024 characters), the rows are judged by the
// filter, the firmware and LA configuration blocks are built, and every
// statistics item names a protected identifier with its one child.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/lin/LINModule.h"

using namespace pa::modules::lin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::lin::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(LINProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QString id = row->cells[LINCell::Id].toString();
        FUZZ_CHECK(id.isEmpty() || id.size() == 7);
        const QByteArray bytes = row->cells[LINCell::Data].toByteArray();
        FUZZ_CHECK(bytes.size() <= 1 + LINAsciiCapacity);
        const QByteArray check = row->cells[LINCell::Checksum].toByteArray();
        FUZZ_CHECK(check.isEmpty() || check.size() == 2);
        const QString ascii = row->cells[LINCell::Ascii].toString();
        FUZZ_CHECK(ascii.size() <= qMax(0, bytes.size() - 1));
        (void)row->cells[LINCell::Information].toString();
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == LINFwParamSize);
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    char label[16] = {};
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, label) == 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        for (const PTC_STAT &item : *tree) {
            FUZZ_CHECK(item.id == -1 || item.id == 1);
            if (item.id == 1)
                FUZZ_CHECK(item.subList && item.subList->size() == 1 && item.v1 >= 0 && item.v1 < 256);
        }
    }
    return 0;
}
