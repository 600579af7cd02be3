// The I3C module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// then firmware words). Every row's cells are made and bounded, the detail
// text of rows spread over the table is made (fuzzpa::sampledRow), the
// filter judges the rows in descending order as it does in ascending order,
// and the statistics add up. Then the input's
// bytes, taken as the raw-data cells of rows read from a file (each cut at a
// length of its own; up to 8 of them spread), go through the detail view.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/i3c/I3CModule.h"

#include <vector>

using namespace pa::modules::i3c;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::i3c::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(I3CProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;
    auto *decoder = static_cast<const cPAI3C_FWData *>(ctx.decoder);

    const qint64 n = store.Count();
    std::vector<quint8> ascending(size_t(qMax<qint64>(n, 0)));
    for (qint64 r = 0; r < n; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        const QVariant type = row->cells[I3CCell::Type];
        FUZZ_CHECK(!type.isValid() || (type.toInt() >= 0 && type.toInt() < 32));
        const QByteArray raw = row->cells[I3CCell::Raw].toByteArray();
        if (raw.size() >= 5) {
            // The counts never wrap: the cell holds what they say.
            const int values = quint8(raw[1]), m = qMax(quint8(raw[2]), quint8(raw[4]));
            FUZZ_CHECK(values <= pa::modules::common::i3c::I3cFrameBuffer::MaxValues);
            FUZZ_CHECK(raw.size() == 6 + 5 + 2 * values + m);
        }
        FUZZ_CHECK(row->cells[I3CCell::Data].toString().size() <= 8 * 4 + 4);
        FUZZ_CHECK(row->cells[I3CCell::Error].toString().size() <= 1000);
        FUZZ_CHECK(row->cells[I3CCell::Information].toString().size() <= 200);
        if (fuzzpa::sampledRow(r, n, fuzzpa::FewDetailRows)) {
            const QString text = I3cDetailHtml(decoder, &store, r, I3CCell::Raw + 1);
            FUZZ_CHECK(!text.isEmpty() && text.size() < 400000);
        }
        ascending[size_t(r)] = PARowPredicate(&ctx, r, 0);
    }
    for (qint64 r = n - 1; r >= 0; --r)
        FUZZ_CHECK(PARowPredicate(&ctx, r, 0) == ascending[size_t(r)]);
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == I3CFwParamSize);
    FUZZ_CHECK(fw[0] | fw[1]);
    FUZZ_CHECK(fw[2] | fw[3]);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 1 && tree->at(0).subList && tree->at(0).subList->size() == 11);
        const PTC_STAT_LIST &items = *tree->at(0).subList;
        qint64 named = 0;
        for (int i = 1; i < 11; ++i)
            named += items.at(i).v2;
        FUZZ_CHECK(items.at(0).v2 >= named);
        FUZZ_CHECK(items.at(0).rows.size() == items.at(0).v2);
    }

    // The input as raw-data cells of rows from a file.
    PARowStore &cells = fuzzpa::reusedRowStore(1);
    for (size_t at = 0, len = 1; at < size; at += len, len = len * 3 % 97 + 1) {
        PAReportRecord r;
        r.cells[I3CCell::Raw] = QByteArray(reinterpret_cast<const char *>(data + at), int(qMin(len, size - at)));
        r.cells[I3CCell::Type] = int(data[at] & 0x1F);
        r.cells[I3CCell::Error] = QStringLiteral("TE0; ;DDR-CRC");
        cells.Append(r);
    }
    for (qint64 r = 0; r < cells.Count(); ++r)
        if (fuzzpa::sampledRow(r, cells.Count(), 8))
            FUZZ_CHECK(!I3cDetailHtml(decoder, &cells, r, I3CCell::Raw + 1).isEmpty());
    return 0;
}
