// The protocol-analyzer page body of a capture file: a flag byte (bit 0:
// block mode, bit 1: the page-swap form), then the body. A body that loads
// keeps every record within its cells, is written again and reads back with
// the same records (its texts as texts, the notes in number columns too).

#include "core/storage/cBinStream.h"
#include "fuzz/FuzzSupport.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/window/PAFileBody.h"

#include <memory>

namespace {

struct Target {
    Target() : settings(&ctx, 3)
    {
        settings.SetId(0, 100);
        settings.SetId(1, 102);
        settings.SetId(2, 118);
    }
    void reset()
    {
        // Emptied from the head: a fresh chunk for every input would take
        // most of the time (see FuzzPaModule.h).
        for (PARowStore &s : stores) {
            if (s.Count() > PARowStore::ChunkRows / 2)
                s.Clear();
            s.RemoveFromHead(s.Count());
        }
        FreeStatTree(stats[0]);
        FreeStatTree(stats[1]);
        body = PAPageBody();
        body.settings = &settings;
        for (int t = 0; t < 2; ++t) {
            body.tables[t].store = &stores[t];
            body.tables[t].lock = &locks[t];
            body.tables[t].stats = &stats[t];
        }
        for (PAResultListState &r : body.resultLists)
            r.present = true;
        body.progress = &progress;
        body.forceStop = &stop;
        body.emptyStore = [](PARowStore *s) { s->RemoveFromHead(s->Count()); };
    }
    PAModuleCtx ctx;
    PAProtocolSettingsStore settings;
    PARowStore stores[2];
    QMutex locks[2];
    PTC_STAT_LIST stats[2];
    QAtomicInt progress{0};
    std::atomic<bool> stop{false};
    PAPageBody body;
};

Target &target(int i)
{
    static Target targets[2];
    targets[i].reset();
    return targets[i];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.u8();
    const bool blocks = flags & 1;
    const bool swap = flags & 2;
    QByteArray bytes = in.rest();

    Target &a = target(0);
    if (swap) {
        // The swap form carries no columns: the page has them already.
        for (PABodyTable &t : a.body.tables) {
            t.titles = QStringList{"Time", "Text", "Data", "Word", "Value"};
            t.kinds = QVector<int>{1, 2, 3, 6, 10};
        }
    }
    cBinStream stream(&bytes, QIODevice::ReadOnly);
    stream.setBlockMode(blocks);
    if (!PALoadBody(stream, a.body, swap))
        return 0;
    for (int t = 0; t < 2; ++t) {
        FUZZ_CHECK(a.body.tables[t].kinds.size() <= PAReportCellCount + 1);
        for (qint64 r = 0; r < a.stores[t].Count(); ++r)
            FUZZ_CHECK(a.stores[t].At(quint64(r))->table == t);
    }
    if (!a.body.tables[0].titles.isEmpty() && a.body.tables[0].kinds.size() == a.body.tables[0].titles.size()) {
        QByteArray copy;
        {
            cBinStream out(&copy, QIODevice::WriteOnly);
            PASaveBody(out, a.body, swap, -1, -1);
            out.finish();
        }
        Target &b = target(1);
        if (swap) {
            for (int t = 0; t < 2; ++t) {
                b.body.tables[t].titles = a.body.tables[t].titles;
                b.body.tables[t].kinds = a.body.tables[t].kinds;
            }
        }
        cBinStream back(&copy, QIODevice::ReadOnly);
        FUZZ_CHECK(PALoadBody(back, b.body, swap));
        FUZZ_CHECK(b.stores[0].Count() == a.stores[0].Count());
        // Texts in columns that keep no text (the notes) come back as texts.
        const QVector<int> &kinds = a.body.tables[0].kinds;
        for (qint64 r = 0; r < a.stores[0].Count(); ++r) {
            const PAReportRecord &x = *a.stores[0].At(quint64(r));
            const PAReportRecord &y = *b.stores[0].At(quint64(r));
            for (int c = 0; c + 1 < kinds.size() && c < PAReportCellCount; ++c) {
                const QVariant v = x.cells[c];
                if (kinds[c + 1] != 2 && v.type() == QVariant::String && !v.isNull())
                    FUZZ_CHECK(y.cells[c].type() == QVariant::String && y.cells[c].toString() == v.toString());
            }
        }
    }
    return 0;
}
