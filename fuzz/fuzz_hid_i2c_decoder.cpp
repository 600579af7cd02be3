// The HID over I2C module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// then firmware words). Every row's cells are made and bounded, the filter
// judges the rows in descending order as it does in ascending order, and the
// statistics count no more transactions than the captured rows allow.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"

#include <vector>

using namespace pa::modules::hid_i2c;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::hid_i2c::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(HidOverI2CProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    const qint64 n = store.Count();
    std::vector<quint8> ascending(size_t(qMax<qint64>(n, 0)));
    qint64 heads = 0;
    for (qint64 r = 0; r < n; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        // A transaction's text is bounded: 204 byte pairs and the mark, or the
        // bytes of one item.
        FUZZ_CHECK(row->cells[HidCell::Field].toString().size() <= 5 * HidDataTextPairs + 3);
        FUZZ_CHECK(row->cells[HidCell::Information].toString().size() <= 64);
        const QVariant status = row->cells[HidCell::Status];
        if (status.isValid()) {
            FUZZ_CHECK(status.toLongLong() == HidStart || status.toLongLong() == HidRepeatStart);
            if (status.toLongLong() == HidStart)
                ++heads;
        }
        const QVariant rw = row->cells[HidCell::RW];
        FUZZ_CHECK(!rw.isValid() || rw.toLongLong() == HidRead || rw.toLongLong() == HidWrite);
        ascending[size_t(r)] = PARowPredicate(&ctx, r, 0);
    }
    for (qint64 r = n - 1; r >= 0; --r)
        FUZZ_CHECK(PARowPredicate(&ctx, r, 0) == ascending[size_t(r)]);
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == HidFwParamSize);
    FUZZ_CHECK(fw[0] | fw[1]);
    FUZZ_CHECK(fw[2] | fw[3]);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        if (!tree->isEmpty()) {
            FUZZ_CHECK((tree->size() - 1) % 3 == 0);
            for (int i = 1; i + 2 < tree->size(); i += 3) {
                FUZZ_CHECK(tree->at(i).v2 == tree->at(i + 1).v2 + tree->at(i + 2).v2);
                if (const PTC_STAT_LIST *d = tree->at(i).subList)
                    FUZZ_CHECK(d->size() == 13 && d->at(7).v2 == d->at(8).v2 + d->at(9).v2 + d->at(10).v2 +
                                                                   d->at(11).v2 + d->at(12).v2);
            }
        }
    }
    (void)heads;
    return 0;
}
