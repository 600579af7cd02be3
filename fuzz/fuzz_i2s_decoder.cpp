// The I2S module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// Every row's cells are made and judged by the filter, the firmware block is
// built, and the statistics must count exactly the rows of each channel.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/i2s/I2SModule.h"

using namespace pa::modules::i2s;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::i2s::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(I2SProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 words[2] = {0, 0};
    const int bits = static_cast<cI2SParam *>(ctx.param)->WordBits();
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[I2SCell::Status].isValid()) {
            const qint64 channel = row->cells[I2SCell::Status].toLongLong();
            FUZZ_CHECK(channel == 0 || channel == 1);
            const QString text = row->cells[I2SCell::Data].toString();
            // A word the guard dropped: its mark, no value, not counted.
            const QString info = row->cells[I2SCell::Information].toString();
            if (info.startsWith(QLatin1String("Word lost ("))) {
                FUZZ_CHECK(text.isEmpty() && (row->flags & 0x0F) == 0);
                PARowPredicate(&ctx, r, 0);
                continue;
            }
            FUZZ_CHECK(info.isEmpty());
            FUZZ_CHECK(text.size() >= bits / 4 && text.size() <= 8);
            ++words[channel];
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == I2SFwParamSize);
    delete[] fw;
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        FUZZ_CHECK(tree->size() == 2);
        for (int c = 0; c < 2; ++c) {
            qint64 counted = 0;
            const PTC_STAT_LIST &children = *tree->at(c).subList;
            for (int k = 1; k < children.size(); ++k)
                counted += children.at(k).v2;
            FUZZ_CHECK(counted == words[c]);
        }
    }
    return 0;
}
