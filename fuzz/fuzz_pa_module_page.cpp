// Protocol-analyzer page files of the newer modules (MCTP over SMBus/I2C and
// over I3C, LTPI, USB PD, USB 1.1, I2S, MDIO, DALI, BiSS-C, PWM, 10BASE-T1S),
// loaded as a page loads one: the first byte picks the module (and, bit 7,
// the block form of the stream), the rest is the page body with its
// settings part. The module takes the stored settings and filters the body
// carries, then the table models show the rows the file brought, as they
// stand: every cell of every row (up to 256 per table) as the table draws
// it, the row filter on each, and the detail view of rows spread over each
// table (fuzz/FuzzPaModule.h, sampledRow). The module code sees rows of
// plain cells of any type, not the rows its decoder makes.

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzModulePages.h"
#include "fuzz/FuzzPaModule.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/window/PAFileBody.h"

#include <QGuiApplication>

#include <memory>

namespace {

// The page: its module context and both table models on the reused stores
// (made once: a model loads its row icons). A new input selects the module
// afresh and empties the stores, as a page does that opens another file.
struct Page {
    PAModuleCtx ctx;
    QMutex locks[2];
    std::unique_ptr<PADataModel> models[2];
    Page()
    {
        for (int t = 0; t < 2; ++t)
            models[t] = std::make_unique<PADataModel>(&ctx, nullptr, &fuzzpa::reusedRowStore(t), t);
    }
};

Page &page()
{
    static int argc = 1;
    static char name[] = "fuzz_pa_module_page";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    static Page &p = *new Page;
    return p;
}

// The module's own columns of a table, as the page's models have them before a file names its own.
void moduleColumns(const PAModuleCtx &ctx, int table, QStringList &titles, QVector<int> &kinds)
{
    titles.clear();
    kinds.clear();
    for (int c = 0; c < ColumnCount(&ctx, table); ++c) {
        titles << ColumnTitle(&ctx, c, table);
        kinds << ColumnKind(&ctx, c, table);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (fuzzpages::registerModules(), true);
    (void)registered;

    FuzzInput in(data, size);
    const quint8 choice = in.u8();
    const qint32 id = fuzzpages::kModules[(choice & 0x7F) % fuzzpages::kModuleCount];
    QByteArray bytes = in.rest();

    Page &p = page();
    PARowStore *stores[2] = {&fuzzpa::reusedRowStore(0), &fuzzpa::reusedRowStore(1)};
    const int tables = SelectProtocol(&p.ctx, id);
    FUZZ_CHECK(tables == 1 || tables == 2);
    PASetSinks(&p.ctx, stores[0], nullptr, 0, tables == 2 ? stores[1] : nullptr);
    p.ctx.decoder->AttachStores(&p.locks[0], &p.locks[1], stores[0], tables == 2 ? stores[1] : nullptr);

    PAProtocolSettingsStore settings(&p.ctx, 1);
    settings.SetId(0, id);
    PTC_STAT_LIST stats[2];
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
    PAPageBody body;
    body.settings = &settings;
    body.singleTable = tables == 1;
    body.tableCount = tables;
    for (int t = 0; t < 2; ++t) {
        PABodyTable &b = body.tables[t];
        moduleColumns(p.ctx, t < tables ? t : 0, b.titles, b.kinds);
        b.store = t < tables ? stores[t] : nullptr;
        b.lock = &p.locks[t];
        b.stats = &stats[t];
    }
    for (PAResultListState &r : body.resultLists)
        r.present = true;
    body.progress = &progress;
    body.forceStop = &stop;
    body.emptyStore = [](PARowStore *s) { s->RemoveFromHead(s->Count()); };
    PAModuleCtx *ctx = &p.ctx;
    body.moduleColumnKind = [ctx](int c) { return ColumnKind(ctx, c, 0); };
    body.moduleColumnFormat = [ctx](int c) { return ColumnFormat(ctx, c, 0); };
    body.triggerMark = [ctx, tables](int table, qint64 row) {
        table == 1 && tables == 2 ? ctx->decoder->AppendMark2(qint32(row)) : ctx->decoder->AppendMark(qint32(row));
    };
    body.applyLoadedSettings = [&] {
        if (settings.HasParam(id))
            PASetParam(ctx, settings.ParamBlobOf(id), settings.ParamLength(id));
        QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
        for (int t = 0; t < tables; ++t) {
            const int n = settings.CopyFilter(id, filter.data(), t);
            if (n > 0)
                PASetFilter(ctx, filter.constData(), n, t);
        }
    };
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(choice & 0x80);
    const bool loaded = PALoadBody(stream, body, false);

    for (int t = 0; t < tables; ++t) {
        PADataModel &m = *p.models[t];
        m.ResetShownRows();
        m.SetColumns(body.tables[t].titles, body.tables[t].kinds);
        if (loaded)
            emit m.UpdateUI();
        const qint64 n = qMin<qint64>(m.rowCount(), 256);
        for (qint64 r = 0; r < n; ++r) {
            const bool detail = fuzzpa::sampledRow(r, n);
            for (int c = 0; c < m.columnCount(); ++c) {
                const QModelIndex index = m.index(int(r), c);
                (void)m.data(index, Qt::DisplayRole);
                (void)m.data(index, Qt::ToolTipRole);
                if (detail)
                    (void)m.data(index, PARoleDetail);
            }
            (void)PARowPredicate(ctx, r, t);
        }
        m.ResetShownRows();
    }
    FreeStatTree(stats[0]);
    FreeStatTree(stats[1]);
    CloseModule(&p.ctx);
    return 0;
}
