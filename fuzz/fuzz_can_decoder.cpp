// The CAN module on outside data, driven as a page drives it (fuzz/FuzzPaModule.h:
// settings and filter blobs as a saved page holds them, then firmware words).
// The rows are then judged by the filter, the firmware and LA blocks are built,
// and the statistics may count no more frames than the rows hold.

#include "fuzz/FuzzPaModule.h"
#include "pa/modules/can/CANModule.h"

using namespace pa::modules::can;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::can::registerModule();
        return true;
    }();
    (void)registered;

    fuzzpa::ModuleRun run(CANProtocolId, data, size);
    PAModuleCtx &ctx = run.ctx;
    PARowStore &store = run.store;

    qint64 frames = 0, bytes = 0;
    for (qint64 r = 0; r < store.Count(); ++r) {
        const PAReportRecord *row = store.At(quint64(r));
        FUZZ_CHECK(row && row->time >= 0);
        if (row->cells[CANCell::Type].isValid()) {
            const qint64 type = row->cells[CANCell::Type].toLongLong();
            FUZZ_CHECK(type >= 0 && type <= 5);
            const QByteArray cell = row->cells[CANCell::Data].toByteArray();
            FUZZ_CHECK(cell.size() <= 1 + 64);
            if (row->cells[CANCell::Length].isValid() && cell.size() > 0)
                FUZZ_CHECK(cell.size() - 1 == row->cells[CANCell::Length].toLongLong());
            bytes += qMax(0, cell.size() - 1);
            ++frames;
        }
        PARowPredicate(&ctx, r, 0);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == CANFwParamSize);
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    FUZZ_CHECK(PALaConfigBlocks(&ctx, la, sizeof(la), nullptr, nullptr) == 1);
    if (PTC_STAT_LIST *tree = PAStatistics(&ctx, 0)) {
        qint64 counted = 0, countedBytes = 0;
        for (const PTC_STAT &s : *tree) {
            if (s.v1 >= 4 && s.v1 <= 7 && s.id == -1) {
                counted += s.v2;
                if (s.v1 == 6)
                    countedBytes += s.v3;
            }
        }
        FUZZ_CHECK(counted <= frames);
        FUZZ_CHECK(countedBytes <= bytes + 64 * frames);
    }
    return 0;
}
