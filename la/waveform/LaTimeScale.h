#pragma once
// Time scale of the waveform view: the 1-2-5 time-per-division table, the
// view range (view start and span in ps over the waveform rectangle), zoom
// limits, pixel <-> time conversion, the visible sample range and the
// pixel-to-sample map. Headless; the widget owns one LaTimeScale and forwards
// its geometry and input.
//
// Thread contract: one owner thread (the GUI thread). update(), lowerBound()
// and every operation taking a store read the store: the caller holds the
// store's read lock. Nothing here divides by a zero width, span or rate.

#include <QString>
#include <QtGlobal>

#include <vector>

struct WFM_LIST;
class LaSummaryLevels;

namespace LaTime {
constexpr int kTableSize = 52;              // 50 selectable entries, a terminating 0
constexpr int kInitialIndex = 25;           // 200 us per division
constexpr int kPixelsPerDivision = 100;
constexpr int kMaxMapWidth = 40959;         // widest waveform rectangle that gets a pixel map
extern const quint64 kTable[kTableSize];    // 1, 2, 5, 10, ... 5e16 ps, 0

// "1.5 ns", "2.05 us", "3000 s" (see formatTime's rules).
QString formatTime(quint64 ps, bool noSecondsUnit = false, bool truncate = false, bool noUnit = false);
// A ruler label: formatTime truncated, with as many more decimals as it takes
// for labels `stepPs` apart to differ (far from 0 two decimals of the unit
// read the same on every division: "3.98 s" at 200 us per division).
QString formatRulerTime(quint64 ps, quint64 stepPs);

// Index of the first store sample with timestamp >= t within [lo, hi] (hi when none
// is; the sample with exactly t when one exists). Requires lo <= hi < count.
qint64 lowerBound(const WFM_LIST &store, qint64 lo, qint64 hi, quint64 t);
// Index of the sample in effect at t (the last with timestamp <= t; 0 when t is
// before every sample). Requires a non-empty store.
qint64 sampleAt(const WFM_LIST &store, quint64 t);

// The sample range of an export between two times (0: the first / last sample):
// first = the sample in effect at `from`, last = the first sample at or after
// `to` (the last sample when none is). Empty store: start = viewStart, count 0.
struct ExportRange {
    quint64 startTime = 0;
    qint64 first = 0, last = 0, count = 0;
};
ExportRange exportRange(const WFM_LIST &store, quint64 from, quint64 to, quint64 viewStart);
} // namespace LaTime

// Horizontal scroll bar state (the bar counts in spans).
struct LaHScroll {
    int maximum = 0;
    int position = 0;
    bool enabled = false;
};

class LaTimeScale {
public:
    LaTimeScale();

    // ---- geometry --------------------------------------------------------
    // The waveform rectangle's left and right pixel (inclusive). A width change
    // recomputes the span from the time-per-division index.
    void setWaveformRect(int left, int right);
    int left() const { return m_left; }
    int right() const { return m_right; }
    int width() const { return m_right - m_left + 1; }

    // ---- view --------------------------------------------------------------
    quint64 viewStart() const { return m_requestedStart; }   // requested view start (ps)
    quint64 renderedStart() const { return m_renderedStart; }
    quint64 span() const { return m_span; }
    quint64 viewEnd() const { return m_requestedStart + m_span; }
    quint64 dataEnd() const { return m_dataEnd; }             // last stored timestamp, 0 empty
    void setViewStart(quint64 t);                             // sets the force flag when it changes
    void setSpan(quint64 span);                               // direct (zoom area, zoom window strips)
    int timeDivIndex() const { return m_index; }
    // Sets the index without limits or re-zoom (the caller sets span and start).
    void setTimeDivIndex(int index) { m_index = qBound(0, index, 49); m_force = true; }
    quint64 timePerDivision() const { return LaTime::kTable[m_index]; }
    int maxIndex() const { return m_maxIndex; }
    void setMaxIndex(int m) { m_maxIndex = m; }               // 51 for live streaming
    bool force() const { return m_force; }
    void setForce() { m_force = true; }

    // span = round(width / 100 x table[index]).
    quint64 spanForIndex(int index) const;
    // View start after a zoom from the current view to `newSpan` around the centre.
    quint64 rezoomStart(quint64 newSpan) const;

    // Chooses the table entry for a wanted time per division. maxSampleRateHz is
    // the device's top rate (0 reads as 200 MHz). False and nothing changed:
    // index >= 50, at or beyond the maximum index, or a division not longer than
    // a hundredth of the shortest sample period. When the maximum index is
    // negative it is computed from `store` first (locked: no bound).
    bool setTimeDivision(quint64 wantedPs, quint64 maxSampleRateHz, const WFM_LIST *store, bool locked);
    // Steps the index by n (negative: zoom in) through setTimeDivision.
    bool zoomSteps(int n, quint64 maxSampleRateHz, const WFM_LIST *store, bool locked);
    void computeMaxZoomIndex(const WFM_LIST *store, bool locked);

    // Remote view memory: bit 0 time per division, bit 1 view start.
    bool saveViewState(int flags);
    bool restoreViewState(int flags);

    // ---- conversion --------------------------------------------------------
    // Pixel of a timestamp, clamped to [L - 2W, R + 2W]; L for a zero width or span.
    int timestampToX(quint64 t) const;
    // Timestamp under pixel x (the view start for a zero width).
    quint64 xToTimestamp(int x) const;
    // ps per pixel (0 for a zero width).
    double psPerPixel() const;

    // ---- view update -------------------------------------------------------
    // Clamps the view start to the data, recomputes the visible sample range and
    // rebuilds the pixel map when the view, the width or the data changed (or
    // the force flag is set); clears the force flag. Returns true when the force
    // flag was set (the rows must be rendered again). O(width x log count).
    // With `levels` (synced to the store) the searches go through its node
    // start times, so the cost does not grow with the capture.
    bool update(const WFM_LIST &store, const LaSummaryLevels *levels = nullptr);
    // Sample index range of the view (64-bit).
    qint64 firstVisible() const { return m_firstVisible; }
    qint64 lastVisible() const { return m_lastVisible; }
    // width() + 1 entries: entry x is the sample in effect at the left edge of
    // column x (the last sample for times at or after the data end), entry
    // width() the sample count. Column x covers samples [map[x], map[x+1]).
    // Empty for an empty store or a rectangle wider than kMaxMapWidth.
    const std::vector<qint64> &pixelMap() const { return m_map; }
    bool hasMap() const { return !m_map.empty(); }
    // The count the map was built for (to detect a stale map).
    qint64 mapCount() const { return m_mapCount; }

    // ---- jumps -------------------------------------------------------------
    // Brings t into view (centred when outside). Returns t, raised to the first
    // sample's time when it lies before it. Sets the centre mark.
    quint64 ensureVisible(quint64 t, quint64 firstSampleTime, bool emptyStore);
    // Centres the view on a cursor position (gotoCursor's rule).
    void centreOn(quint64 pos, bool emptyStore);
    bool centreMarkOn() const { return m_centreOn; }
    quint64 centreMarkTime() const { return m_centreTime; }
    void setCentreMark(bool on, quint64 t) { m_centreOn = on; m_centreTime = t; }

    // ---- scroll bar ------------------------------------------------------------
    LaHScroll hScroll(const WFM_LIST &store) const;
    // View start for a scroll bar position (inverse of hScroll).
    quint64 startForScrollPosition(const WFM_LIST &store, int position) const;

private:
    int m_left = 0, m_right = 999;
    quint64 m_requestedStart = 0;
    quint64 m_renderedStart = 0;
    quint64 m_lastStart = 0, m_lastSpan = 0;
    quint64 m_dataEnd = 67108864;
    quint64 m_span = 2000000000ull;
    int m_index = LaTime::kInitialIndex;
    int m_maxIndex = 0;
    bool m_force = true;
    qint64 m_firstVisible = 0, m_lastVisible = 0;
    std::vector<qint64> m_map;
    qint64 m_mapCount = -1;
    bool m_centreOn = false;
    quint64 m_centreTime = 0;
    qint64 m_savedStart = -1;
    int m_savedIndex = -1;
};
