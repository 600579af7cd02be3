// The 10BASE-T1S module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: settings and filter blobs as a saved page holds them,
// the filter's display-filter expression among them, then firmware words).
// Every row is a frame or a BEACON row with its cells made and the frame
// within its bytes; the filter gives a row alone the verdict it gives it in
// a batch; rows spread over the table get their packet detail; the
// statistics count no more frames than there are rows; the firmware and LA
// blocks are built.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/t1s/T1SModule.h"

#include <QStandardItemModel>

#include <vector>

using namespace pa::modules::t1s;

namespace {

// The data cell's place in the page's table (the detail reads its row from it).
QModelIndex dataCell(int row)
{
    static QStandardItemModel &model = *new QStandardItemModel(1, T1SCell::Information + 2);
    if (model.rowCount() <= row)
        model.setRowCount(row + 1);
    return model.index(row, T1SCell::Data + 1);
}

qint64 counted(const PTC_STAT_LIST *tree)
{
    qint64 n = 0;
    if (tree)
        for (const PTC_STAT &item : *tree)
            n = qMax<qint64>(n, item.v2);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::t1s::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(XBaseT1SProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;
    const qint64 n = store.Count();
    std::vector<quint8> batch(size_t(qMax<qint64>(n, 0)));
    PARowPredicates(&ctx, 0, n, 0, batch.data());
    qint64 last = 0;
    for (qint64 r = 0; r < n; ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->flags != 1) {
            FUZZ_CHECK(row->time >= last);
            last = row->time;
        }
        for (int c = 0; c <= T1SCell::Information; ++c)
            (void)row->cells[c].toString();
        const T1SRowView v = T1SRowViewOf(row->cells);
        if (v.frame) {
            FUZZ_CHECK(v.dataBytes >= 0 && v.dataBytes <= XBaseT1SFrameDataSize);
            FUZZ_CHECK(v.addresses != nullptr);
        }
        FUZZ_CHECK(PARowPredicate(&ctx, r, 0) == batch[size_t(r)]);
        if (fuzzpa::sampledRow(r, n)) {
            const QByteArray cell = row->cells[T1SCell::Data].toByteArray();
            quint32 value = 0;
            for (int i = 1; i <= 4 && i < cell.size(); ++i)
                value = (value << 8) | quint8(cell[i]);
            QString html;
            FUZZ_CHECK(t1sFrameDetailHtml(&store, value, cell.mid(6), dataCell(int(r)), html));
        }
    }
    PAFilterApplied(&ctx, 0);
    FUZZ_CHECK(counted(PAStatistics(&ctx, 0)) <= n);
    quint8 *fw = nullptr;
    FUZZ_CHECK(qAbs(PABuildFwParam(&ctx, &fw)) == XBaseT1SFwParamSize);   // negative when no trigger is armed
    delete[] fw;
    quint8 la[2 * PADecodeSettingSize];
    (void)PALaConfigBlocks(&ctx, la, sizeof la, nullptr, nullptr);
    quint8 back[XBaseT1SParamBlobSize];
    FUZZ_CHECK(PAGetParam(&ctx, back, sizeof back) == XBaseT1SParamBlobSize);
    return 0;
}
