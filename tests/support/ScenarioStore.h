#pragma once
// Waveform areas over the demonstration traffic for tests of decoder rows:
// the store filled with the traffic scenario's levels and a protocol row with
// a decoder of the catalogue.

#include <QString>
#include <QtGlobal>

class WaveformArea;
struct WFM_LIST;

namespace testenv {

// Fills `store` (emptied first) with the levels of traffic scenario 1 from 0 to
// endPs: a sample at 0, one per level change (its time on the periodPs grid)
// and one at endPs.
void fillScenarioStore(WFM_LIST *store, quint64 endPs, quint64 periodPs);

// Adds the protocol row `name` decoded by the catalogue's `decoder` to `area`
// and gives it the decoder's default settings; the row's index, -1 when the
// decoder or the row cannot be had.
int addDecoderRow(WaveformArea *area, const QString &name, const QString &decoder);

} // namespace testenv
