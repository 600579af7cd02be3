/*
 * Prepares waveform data and decoder rows for tests. fillScenarioStore() replays a simulated
 * scenario's level changes into a store, and addDecoderRow() adds a protocol row, starts its
 * decoder and applies the default settings.
 */
#include "support/ScenarioStore.h"

#include "la/decode/DecoderCatalog.h"
#include "la/decode/LaDecodeHandler.h"
#include "la/store/WfmList.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformArea.h"
#include "sim/core/TrafficScenario.h"

#include <QWriteLocker>

#include <cstring>

namespace testenv {

void fillScenarioStore(WFM_LIST *store, quint64 endPs, quint64 periodPs)
{
    const sim::TrafficScenario scenario(1);
    sim::TransitionCursor cur(scenario, 0, 0x7F);
    // Held for the whole refill, so no reader that takes the lock sees a half-filled store.
    QWriteLocker lock(&store->rwLock);
    store->clearEntries();
    quint16 st = cur.state();
    store->append(0, reinterpret_cast<const quint8 *>(&st), 2);
    for (sim::LevelChange c = cur.next(); c.timePs < endPs; c = cur.next()) {
        st = c.state;
        // Times are rounded down to the grid: with a period of 10, a change at 37 is stored at 30.
        store->append(c.timePs / periodPs * periodPs, reinterpret_cast<const quint8 *>(&st), 2);
    }
    // Repeats the last level, so the data reaches endPs even when no change falls there.
    store->append(endPs, reinterpret_cast<const quint8 *>(&st), 2);
}

int addDecoderRow(WaveformArea *area, const QString &name, const QString &decoder)
{
    const int index = DecoderCatalog::indexOf(decoder);
    if (index < 0)
        return -1;
    CHINFO r;
    std::memset(static_cast<void *>(&r), 0, sizeof r);
    r.setName(name);
    r.iLabelType = kLaRowProtocol;
    r.iDecodeIdx = index;
    r.iHeight = 40;
    const bool added = area->onAddLabel(&r);
    r.clear();
    if (!added)
        return -1;
    // The new row is taken to be the last one.
    const int row = area->labelCount() - 1;
    area->setQuietDecode(true);
    // The handler is asked for only after the decoders were started; quiet mode covers just that
    // start.
    area->startDecoders(-1);
    area->setQuietDecode(false);
    LaDecodeHandler *h = area->decodeHandler(row);
    if (!h)
        return -1;
    h->applyDefaultSettings();
    return row;
}

} // namespace testenv
