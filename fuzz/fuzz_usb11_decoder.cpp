// The USB 1.1 module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds
// them, then firmware words). Every row's cells must be well formed, the
// detail text of every Data cell is made (as the page makes it for a row
// read from a file), the filter judges every row, the firmware block is
// built, and the statistics count at least the rows.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/usb11/USB11Module.h"

using namespace pa::modules::usb11;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::usb11::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(USB11ProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 rows = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const USB11RowView v = USB11ReadRow(*row);
        if (v.pid < 0)
            continue;   // the framework's own rows
        ++rows;
        FUZZ_CHECK(v.pid >= 0 && v.pid <= Usb11InvalidPidIndex);
        FUZZ_CHECK((v.address >= 0) == (v.pid >= 1 && v.pid <= 3));
        FUZZ_CHECK(v.address <= 127 && v.endpoint <= 15);
        FUZZ_CHECK(row->flags == (v.error.isEmpty() ? 15 : 0));
        if (!v.data.isEmpty()) {
            FUZZ_CHECK(v.pid == 4 || v.pid == 5);
            FUZZ_CHECK(v.data.size() >= 7 && v.data.size() <= 6 + USB11PacketLimit - 3 && v.data.at(0) == 3);
            quint32 h = 0;
            for (int i = 1; i <= 4; ++i)
                h = (h << 8) | quint8(v.data[i]);
            FUZZ_CHECK(int(h & 0x0FFF) == v.data.size() - 6);
            QString out;
            FUZZ_CHECK(PADetail(&ctx, &store, h, v.data.mid(6), QModelIndex(), out));
            FUZZ_CHECK(out.contains(QStringLiteral("[Raw Data]")));
            // A cell read from a file may say anything about its length and stage.
            out.clear();
            PADetail(&ctx, &store, h ^ quint32(v.data.size() * 0x01010101u), v.data.mid(6 + (v.data.size() & 3)),
                     QModelIndex(), out);
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == USB11FwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        qint64 packets = 0;
        for (int i = 1; i < tree->size(); ++i) {
            packets += tree->at(i).v2;
            FUZZ_CHECK(tree->at(i).rows.size() == tree->at(i).v2);
        }
        FUZZ_CHECK(packets >= rows);
    }
    return 0;
}
