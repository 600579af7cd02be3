#pragma once
// Cursor set operations of the waveform view (headless): adding, deleting,
// the trigger cursor, dropping a cursor on a time, the shift after a new
// trigger, cursor pixels, hit tests in the cursor bar and the waveform
// rectangle, and snapping a placed cursor to the nearest level change.
//
// Thread contract: GUI thread; placeSnapped() reads the store (the caller
// holds its read lock). Positions are unsigned ps; comparisons are unsigned.

#include "la/waveform/LaWaveformRecords.h"

#include <QRect>
#include <QtGlobal>

struct WFM_LIST;
class LaTimeScale;
class LaSummaryLevels;

namespace LaCursors {

// Next free cursor (T included) 15 pixels after the cursor one index lower
// (the view start for A); the middle of the view when that passes dataEnd.
// Returns the index placed, -1 when all 26 exist.
int addNew(CURSOR_INFO &c, const LaTimeScale &scale, quint64 dataEnd);
// Deletes cursor i (-1: all). `placing` is the index of the cursor being placed
// (reset to 0 when it is deleted). Returns true when something changed
// (a signal is due).
bool remove(CURSOR_INFO &c, int i, int *placing);
// Trigger report: T on; valid: previous = T's position, T = pos. Not valid:
// T = last sample time when the store has samples. Returns the previous position
// (all ones when T had none).
void placeTrigger(CURSOR_INFO &c, quint64 pos, bool valid, bool storeEmpty, quint64 lastSampleTime,
                  qint64 *trigPos, qint64 *prevTrigPos);
// First free cursor takes t, unless a cursor already sits on t. Returns the
// index placed or -1 (no change).
int dropOnTime(CURSOR_INFO &c, quint64 t);
// After a capture with a valid trigger: shifts every cursor but T whose position
// g is non-zero and g + newTrig > oldTrig (so g - (oldTrig - newTrig) never
// wraps below 0) by newTrig - oldTrig. Returns the number shifted.
int shiftForNewTrigger(CURSOR_INFO &c, quint64 oldTrig, quint64 newTrig);

// Ctrl+9: every cursor off. Ctrl+0: A, B, C, D, E and T on.
void allOff(CURSOR_INFO &c);
void defaultSetOn(CURSOR_INFO &c);

// Pixel of a cursor: waveform left before the view, waveform right after it.
int pixelOf(const LaTimeScale &scale, quint64 pos);
// Hit test: in the waveform rectangle (y > cursorBar.bottom) +-1 pixel, never at
// the right edge; in the cursor bar +-4 pixels, cursors sharing a pixel share
// the 18-pixel lane top to bottom (at most 9). Returns the index or -1.
int hitTest(const CURSOR_INFO &c, const LaTimeScale &scale, const QRect &cursorBar, int x, int y);

// Target time of a cursor placed at pixel x, snapped to the level change of
// the row's channels nearest to it within +-5 pixels (no row: unsnapped).
quint64 placeSnapped(const WFM_LIST &store, const LaSummaryLevels &levels, const LaTimeScale &scale, int x,
                     const qint32 *channels, int nChannels);

} // namespace LaCursors

// Analog rows (kinds 4 and 5): 8 vertical divisions; the zero line lies
// (offset / 10 + 4) divisions above the row's bottom.
namespace LaAnalog {
// y of the zero-line marker of a row (label-column coordinates).
int markerY(int rowTop, int rowHeight, int offsetTenths);
// The marker is hit: x within the 10 pixels at the waveform's left edge and y
// within 9 pixels of the marker.
bool markerHit(int rowTop, int rowHeight, int offsetTenths, int x, int y, int waveLeft);
// The offset (tenths of a division, -100..100) for a marker dragged to y.
int offsetForDrag(int rowTop, int rowHeight, int y);
// The volts per division (uV) after n wheel steps through the 1-2-5 entries 1 uV
// .. 5 V (positive n: smaller); unchanged when not an entry or out of range.
// 0 reads as 1,000,000.
qint64 stepVoltDiv(qint64 uvPerDiv, int n);
} // namespace LaAnalog
