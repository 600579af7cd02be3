// The MCTP modules on outside data, driven as a page drives them: the first
// byte picks MCTP over SMBus/I2C (even) or over I3C (odd); then u16 settings
// length, the settings, u16 filter length, the packet table's filter, u16
// filter length, the message table's filter, u8 block split, and the
// firmware words fed in blocks. Every row's cells must be readable, the
// filters and the statistics must take every row, the detail view and the
// CCC owner search rows spread over each table (fuzz/FuzzPaModule.h,
// sampledRow), and the
// messages in progress stay bounded by the message keys seen.

#include "fuzz/FuzzPaModule.h"
#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"

#include <QMutex>

#include <vector>

using namespace pa::modules::mctp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::mctp::registerModule();
        return true;
    }();
    (void)registered;

    FuzzInput in(data, size);
    const qint32 id = (in.u8() & 1) ? MctpOverI3cId : MctpOverI2cId;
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
    FUZZ_CHECK(SelectProtocol(&ctx, id) == 2);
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

    auto *decoder = static_cast<cPAMCTP_FWData *>(ctx.decoder);
    // One message in progress per key: a key is DEID, SEID, TO and tag.
    FUZZ_CHECK(decoder->MessagesInProgress() <= 256 * 256 * 16);
    const int columns = ColumnCount(&ctx, 0);
    for (int table = 0; table < 2; ++table) {
        PARowStore &s = table ? store2 : store;
        for (qint64 r = 0; r < qint64(s.Count()); ++r) {
            const PAReportRecord *row = s.At(quint64(r));
            FUZZ_CHECK(row != nullptr);
            for (int c = 0; c < (table ? 9 : columns - 1); ++c)
                (void)row->cells[c].toString();
            PARowPredicate(&ctx, r, table);
            // The detail page of rows spread over the table, a message row
            // also expanded.
            if (!fuzzpa::sampledRow(r, qint64(s.Count())))
                continue;
            QString page;
            (void)BuildMctpDetail(&ctx, &s, r, page);
            if (table == 1 && decoder->ToggleExpandedRow(r))
                (void)BuildMctpDetail(&ctx, &s, r, page);
            if (table == 0)
                (void)FindCccOwnerRow(s, decoder->TransportMode(), r);
        }
    }
    (void)static_cast<cMCTPStat *>(ctx.stat)->Tree();
    (void)static_cast<cMCTPStat *>(ctx.stat2)->Tree();
    CloseModule(&ctx);
    return 0;
}
