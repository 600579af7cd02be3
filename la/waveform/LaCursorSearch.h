#pragma once
// Cursor searches over a capture (headless): by time step, by edge, by value
// match, by pulse width, and the first / last transition of a channel mask.
// Each search skips stable stretches through the summary levels, so its cost
// follows the number of edges visited, not the number of samples.
//
// Thread contract: reads the store and the summary; the caller holds the
// store's read lock. The cursor set is changed in place; the caller emits the
// signals the result asks for.

#include "la/waveform/LaWaveformRecords.h"

#include <QtGlobal>

struct WFM_LIST;
class LaSummaryLevels;

enum class LaSearchMessage {
    None,
    WaveformEmpty,       // "Waveform is empty!"
    ReachedEnd,          // "Search reached the end of waveform!"
    ReachedBeginning,    // "Search reached the beginning of waveform!"
    NoChannelSelected,   // "No Channel Label Selected!"
};

struct LaSearchRequest {
    int refCursor = 0;     // 0..25; an absent reference counts as time 0
    int cursor = 0;        // first cursor placed
    int count = 1;         // cursors placed: cursor .. cursor + count - 1 (<= 25)
    bool right = true;
};

struct LaSearchResult {
    int placed = 0;                 // cursors placed (their flags set)
    bool ok = false;                // all requested cursors were placed (the move result flag)
    bool ran = false;               // false: refused at once (see message); no finish signals
    LaSearchMessage message = LaSearchMessage::None;
};

// Pulse-width conditions 0..7: >, <, >=, <=, =, !=, T1 < w < T2, w < T1 or w > T2.
bool laPulseCondition(int condition, qint64 w, qint64 t1, qint64 t2);
QString laSearchMessageText(LaSearchMessage m);

namespace LaCursorSearch {

// Time steps; lower bound the first sample's time (viewStart when empty), upper dataEnd.
LaSearchResult byTime(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, quint64 viewStart,
                      quint64 dataEnd, quint64 stepPs);
// Every edgeCount-th edge of channel: type 0 rising, 1 falling, 2 either.
LaSearchResult byEdge(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, const LaSummaryLevels &lv,
                      int channel, int edgeCount, int edgeType);
// Samples whose masked value equals the pattern while the one visited before does
// not; bit i of value / mask is channel channels[i].
LaSearchResult byValue(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store, const LaSummaryLevels &lv,
                       const qint32 *channels, int n, quint64 value, quint64 mask);
// Pulses of the row's channels (pulse type 0 high, 1 low, 2 all; singleChannel:
// the row is a channel row) whose width meets the condition; the cursor takes the
// pulse's start.
LaSearchResult byPulseWidth(CURSOR_INFO &c, const LaSearchRequest &r, const WFM_LIST &store,
                            const LaSummaryLevels &lv, const qint32 *channels, int n, bool singleChannel,
                            int pulseType, int condition, qint64 t1, qint64 t2);
// Move-to transitions: the first sample whose masked value differs from sample
// 0's (forward), or the last sample whose masked value differs from the last
// sample's (backward). Returns its timestamp; message set when there is none.
bool transition(const WFM_LIST &store, const LaSummaryLevels &lv, const quint8 *mask, bool forward, quint64 *t,
                LaSearchMessage *message);

} // namespace LaCursorSearch
