// The LTPI module on outside data, driven as a page drives it: settings and
// both tables' filter blobs as a saved page holds them, then firmware words
// (symbols of both lanes, time words) fed in blocks. Input: u16 settings
// length, the settings, u16 filter length, the frame table's filter, u16
// filter length, the tunnel table's filter, u8 block split, the words. Both
// tables' rows must come in time order with every cell made; the filters
// and the statistics must take every row, the detail pages rows spread over
// each table (fuzz/FuzzPaModule.h, sampledRow); the pending queues must be
// drained at the capture's end.

#include "fuzz/FuzzPaModule.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"

#include <QMutex>

#include <vector>

using namespace pa::modules::ltpi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::ltpi::registerModule();
        return true;
    }();
    (void)registered;

    FuzzInput in(data, size);
    const QByteArray param = in.take(in.u16());
    const QByteArray filter = in.take(in.u16());
    const QByteArray filter2 = in.take(in.u16());
    const size_t split = 4 * (1 + in.u8());
    const QByteArray rest = in.rest();
    std::vector<quint32> words(size_t(rest.size()) / 4);
    if (!words.empty())
        std::memcpy(words.data(), rest.constData(), words.size() * 4);

    PAModuleCtx ctx;
    QMutex lock, lock2;
    PARowStore &store = fuzzpa::reusedRowStore(0), &store2 = fuzzpa::reusedRowStore(1);
    FUZZ_CHECK(SelectProtocol(&ctx, LTPIProtocolId) == 2);
    PASetSinks(&ctx, &store, nullptr, 0, &store2);
    ctx.decoder->AttachStores(&lock, &lock2, &store, &store2);
    if (!param.isEmpty())
        PASetParam(&ctx, param.constData(), param.size());
    if (!filter.isEmpty())
        PASetFilter(&ctx, filter.constData(), filter.size(), 0);
    if (!filter2.isEmpty())
        PASetFilter(&ctx, filter2.constData(), filter2.size(), 1);
    const size_t bytes = words.size() * 4;
    const char *base = reinterpret_cast<const char *>(words.data());
    for (size_t at = 0; at < bytes || at == 0; at += split) {
        const size_t n = qMin(split, bytes - at);
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(base + at), qint32(n), at == 0 ? 3 : 1);
        if (bytes == 0)
            break;
    }
    PAFeed(&ctx, nullptr, 0, 0);

    auto *decoder = static_cast<cPALTPI_FWData *>(ctx.decoder);
    FUZZ_CHECK(decoder->PendingFrameRows() == 0 && decoder->PendingMergedRows() == 0 && decoder->PendingTunnelRows() == 0);
    for (int table = 0; table < 2; ++table) {
        PARowStore &s = table ? store2 : store;
        qint64 last = 0;
        for (qint64 r = 0; r < s.Count(); ++r) {
            const PAReportRecord *row = s.At(quint64(r));
            FUZZ_CHECK(row && row->time >= 0);
            if (row->flags != 1) {
                // Tunnel rows may follow a row released past them, not before the floor.
                FUZZ_CHECK(row->time >= last || (table == 1 && quint64(row->time) >= decoder->ForcedReleaseFloor()));
                last = qMax(last, row->time);
            }
            for (int c = 0; c < 6; ++c) {
                const QVariant v = row->cells[c];
                if (c == LTPICell::Info && table == 0)
                    (void)ltpiInfoText(v.toByteArray());
                else if (v.type() != QVariant::String && v.type() != QVariant::ByteArray)
                    (void)ltpiCodeText(v.toLongLong());
            }
            PARowPredicate(&ctx, r, table);
            if (fuzzpa::sampledRow(r, s.Count(), fuzzpa::FewDetailRows)) {
                QString html;
                ltpiDetailHtml(decoder, &s, QByteArray(), r, html, static_cast<cLTPIParam *>(ctx.param));
            }
        }
        if (PTC_STAT_LIST *tree = PAStatistics(&ctx, table))
            for (const PTC_STAT &item : *tree)
                FUZZ_CHECK(item.v2 >= 0 && item.v3 >= 0);
    }
    quint8 *fw = nullptr;
    const qint32 n = PABuildFwParam(&ctx, &fw);
    FUZZ_CHECK(qAbs(n) <= LTPIFwParamSize);
    delete[] fw;
    quint8 back[LTPIParamBlobSize];
    FUZZ_CHECK(PAGetParam(&ctx, back, sizeof back) == LTPIParamBlobSize);
    CloseModule(&ctx);
    return 0;
}
