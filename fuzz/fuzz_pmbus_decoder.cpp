// The PMBus module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// then firmware words). Every row's cells are made and bounded, the detail
// text of every command blob is made, the filter judges the rows in
// descending order as it does in ascending order, and the statistics add up.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/pmbus/PMBusModule.h"

#include <QModelIndex>

#include <vector>

using namespace pa::modules::pmbus;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::pmbus::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(PMBusProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    const qint64 n = store.Count();
    std::vector<quint8> ascending(size_t(qMax<qint64>(n, 0)));
    for (qint64 r = 0; r < n; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QVariant status = row->cells[PMBusCell::Status];
        FUZZ_CHECK(!status.isValid() || status.toLongLong() == PMBusStart || status.toLongLong() == PMBusRepeatStart);
        const QVariant rw = row->cells[PMBusCell::RW];
        FUZZ_CHECK(!rw.isValid() || rw.toLongLong() == PMBusRead || rw.toLongLong() == PMBusWrite);
        const QByteArray dataCell = row->cells[PMBusCell::Data].toByteArray();
        FUZZ_CHECK(dataCell.isEmpty() || dataCell.size() <= 6 + 2 * PMBusMaxTransaction);
        FUZZ_CHECK(row->cells[PMBusCell::Ascii].toString().size() < PMBusMaxTransaction);
        FUZZ_CHECK(row->cells[PMBusCell::Command].toString().size() <= 100);
        FUZZ_CHECK(row->cells[PMBusCell::Information].toString().size() <= 600);
        if (dataCell.size() >= 6 && quint8(dataCell[0]) == 3) {
            const quint32 h = quint32(quint8(dataCell[1])) << 24 | quint32(quint8(dataCell[2])) << 16 |
                              quint32(quint8(dataCell[3])) << 8 | quint32(quint8(dataCell[4]));
            QString text;
            PADetail(&ctx, &store, h, dataCell.mid(6), QModelIndex(), text);
            FUZZ_CHECK(text.size() < 40000);
        }
        ascending[size_t(r)] = PARowPredicate(&ctx, r, 0);
    }
    for (qint64 r = n - 1; r >= 0; --r)
        FUZZ_CHECK(PARowPredicate(&ctx, r, 0) == ascending[size_t(r)]);
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == PMBusFwParamSize);
    FUZZ_CHECK(fw[0] | fw[1]);
    FUZZ_CHECK(fw[2] | fw[3]);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        if (!tree->isEmpty()) {
            FUZZ_CHECK((tree->size() - 1) % 3 == 0);
            for (int i = 1; i + 2 < tree->size(); i += 3) {
                FUZZ_CHECK(tree->at(i).v2 == tree->at(i + 1).v2 + tree->at(i + 2).v2);
                FUZZ_CHECK(tree->at(i).v3 == tree->at(i + 1).v3 + tree->at(i + 2).v3);
                if (const PTC_STAT_LIST *d = tree->at(i).subList)
                    FUZZ_CHECK(d->size() == 13 && d->at(7).v2 == d->at(8).v2 + d->at(9).v2 + d->at(10).v2 +
                                                                   d->at(11).v2 + d->at(12).v2);
            }
        }
    }
    return 0;
}
