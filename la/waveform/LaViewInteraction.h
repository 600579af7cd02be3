#pragma once
// View arithmetic of the pointer, wheel, scroll bar and zoom window
// interaction (headless): wheel zoom around the pointer, zoom to a marked
// range, the time-per-division menu, panning and the glide after a fling, the
// horizontal scroll bar's actions and drag, and the zoom window strip (its
// whole-capture pixel map, overlay positions, press jump and box drag).
//
// Every operation changes the LaTimeScale it is given and returns whether the
// view changed (the caller repaints and emits its signals). A zero sample
// rate, an empty store, a one-sample store and a zero width never divide by
// zero. Thread contract: GUI thread; the store is read under its read lock.

#include <QtGlobal>
#include <QVector>

#include <vector>

struct WFM_LIST;
class LaTimeScale;
class LaSummaryLevels;

namespace LaView {

// Sample period in ps for a rate (0 when the rate is 0: no zoom-in limit).
quint64 samplePeriodPs(quint64 rateHz);

// One wheel step around pixel x (only the sign of steps counts); false when
// refused (index limits, zero width).
bool wheelZoom(LaTimeScale &s, int x, int steps, quint64 rateHz, const WFM_LIST *store, bool locked);
// "Zoom Area": the smallest time per division whose view is wider than
// [t1, t2] (never at or below a hundredth of the sample period), centred on it.
bool zoomToRange(LaTimeScale &s, quint64 t1, quint64 t2, quint64 rateHz);
// The time-per-division menu: indices 0..maximum that are multiples of 3 (or
// the maximum), longer than a hundredth of the period and than 10,000 ps.
// Empty (menu unchanged) for a zero rate.
QVector<int> timeDivMenuIndices(LaTimeScale &s, quint64 rateHz, const WFM_LIST *store, bool locked);
// A menu choice: that index, keeping the view's centre.
bool selectTimeDivIndex(LaTimeScale &s, int index);

// Pan by dx pixels (dragging right moves the view back in time).
bool panBy(LaTimeScale &s, int dx, quint64 firstTime);

// Horizontal scroll bar: action 1 step right, 2 step left, 3 page right, 4 page
// left, 5 to the start, 6 to the end.
bool scrollAction(LaTimeScale &s, const WFM_LIST &store, int action);
bool scrollDragged(LaTimeScale &s, const WFM_LIST &store, int value, int maximum);
// onHScroll: value in units of 2^32 ps; the last sample is kept at the middle.
bool scrollUnits(LaTimeScale &s, const WFM_LIST &store, int value);

// Glide after a fling.
struct Glide {
    double base = 0.0005;
    double velocity = 0;
    double deceleration = 0;
    bool forward = false;
    bool active = false;
};
// The fling test at the release of a pan: elapsedMs since the press, dx from the
// press, msSinceLastMove. Returns an active glide or an inactive one.
Glide fling(qint64 elapsedMs, int dx, qint64 msSinceLastMove);
// One tick of the glide (50 ms); returns false when the glide ends.
bool glideStep(LaTimeScale &s, Glide &g, const WFM_LIST &store);

// ---- zoom window strip ----------------------------------------------------
// Pixel map of the whole capture for a strip `width` pixels wide (width + 1
// entries, the last the sample count); empty for an empty store or width <= 0.
void wholeCaptureMap(const WFM_LIST &store, int width, std::vector<qint64> &map,
                     const LaSummaryLevels *levels = nullptr);
struct StripRange {
    int u = 0, v = 0;      // the visible range's pixels in the strip (mask coordinates)
    bool narrow = false;   // v - u <= 5: mark its middle
};
StripRange stripRange(const LaTimeScale &s, const WFM_LIST &store, int width);
// x of a cursor mark in the strip (2 at the first timestamp, within [2, width - 4]).
int stripCursorX(const WFM_LIST &store, int width, quint64 t);
// A press at strip x: true when it lies in the view box (a drag starts); else
// the view jumps so that the time under x is centred (from the first stored
// timestamp, clamped to the capture) and *jumped is set.
bool stripPress(LaTimeScale &s, const WFM_LIST &store, int width, int x, bool *jumped);
// A drag of the view box by dx strip pixels.
bool stripDrag(LaTimeScale &s, const WFM_LIST &store, int width, int dx);

} // namespace LaView
