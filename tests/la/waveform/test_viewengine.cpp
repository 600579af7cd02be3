// Time scale, zoom arithmetic, layout, cursors, label rows and the capture /
// live display state of the waveform engine.

#include "WaveformTestStore.h"
#include "la/waveform/LaAreaLayout.h"
#include "la/waveform/LaCursorOps.h"
#include "la/waveform/LaDisplayState.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/LaSummaryLevels.h"
#include "la/waveform/LaTimeScale.h"
#include "la/waveform/LaViewInteraction.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace wftest;

namespace {

Samples clockStore(int n, quint64 halfPeriod, quint64 t0 = 0)
{
    Samples x;
    for (int i = 0; i < n; ++i)
        x.add(t0 + quint64(i) * halfPeriod, quint16(i & 1));
    return x;
}

} // namespace

TEST(LaTimeScale, TableAndFormatting)
{
    EXPECT_EQ(LaTime::kTable[0], 1u);
    EXPECT_EQ(LaTime::kTable[25], 200000000u);   // 200 us, the initial entry
    EXPECT_EQ(LaTime::kTable[49], 20000000000000000ull);
    EXPECT_EQ(LaTime::kTable[50], 50000000000000000ull);
    EXPECT_EQ(LaTime::kTable[51], 0u);
    const struct { quint64 ps; const char *text; } cases[] = {
        {1500, "1.5 ns"}, {2050000, "2.05 us"}, {999999, "1000 ns"}, {3000000000000000ull, "3000 s"},
        {200000000, "200 us"}, {7, "7 ps"}, {1000000000000ull, "1 s"}, {1010, "1.01 ns"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LaTime::formatTime(c.ps).toStdString(), c.text) << c.ps;
    EXPECT_EQ(LaTime::formatTime(1250000, true).toStdString(), "1.25 u");
    EXPECT_EQ(LaTime::formatTime(1250000, false, false, true).toStdString(), "1.25");
    EXPECT_EQ(LaTime::formatTime(999999, false, true).toStdString(), "999.99 ns");
    // Truncated ruler labels read exact multiples exactly.
    const struct { quint64 ps; const char *text; } truncated[] = {
        {1200000000ull, "1.2 ms"}, {1400000000ull, "1.4 ms"}, {2400000000ull, "2.4 ms"},
        {4100000ull, "4.1 us"}, {2999999999999ull, "2.99 s"}, {1230000000000000ull, "1230 s"},
    };
    for (const auto &c : truncated)
        EXPECT_EQ(LaTime::formatTime(c.ps, false, true).toStdString(), c.text) << c.ps;
    // Ruler labels keep the digits that tell divisions apart.
    const struct { quint64 ps, step; const char *text; } ruler[] = {
        {1200000000ull, 200000000ull, "1.2 ms"},             // near 0: as formatTime
        {3980200000000ull, 200000000ull, "3.9802 s"},        // 200 us per division at 4 s
        {3980400000000ull, 200000000ull, "3.9804 s"},
        {3980000000000ull, 200000000ull, "3.98 s"},          // trailing zeros dropped
        {51980001000000ull, 1000000ull, "51.980001 s"},     // 1 us steps
        {7000000000000ull, 1000000ull, "7 s"},
        {1500, 100, "1.5 ns"}, {1234567ull, 1ull, "1.234567 us"}, {0, 5, "0 ps"},
    };
    for (const auto &c : ruler)
        EXPECT_EQ(LaTime::formatRulerTime(c.ps, c.step).toStdString(), c.text) << c.ps << " step " << c.step;
}

// The demonstration models sample at up to 200 MHz (5,000 ps) and 1 GHz; the
// zoom stops where a division would be a hundredth of a sample period or less.
TEST(LaTimeScale, TimePerDivisionLimitsAtTheDemoRates)
{
    WFM_LIST w;
    fillStore(w, clockStore(1000, 5000));
    const struct { quint64 rate; quint64 wanted; bool ok; int index; } cases[] = {
        {200000000, 50, false, 25},     // 50 <= 5000 / 100
        {200000000, 100, true, 6},
        {200000000, 51, true, 6},       // rounds up to the next entry, 100 ps
        {1000000000, 20, true, 4},      // 1 GHz: period 1000 ps, limit 10 ps
        {1000000000, 10, false, 25},
        {0, 2, true, 1},                // no rate: treated as 200 MHz? no - 0 reads as the default 200 MHz
    };
    for (const auto &c : cases) {
        LaTimeScale s;
        s.setWaveformRect(0, 999);
        const bool ok = s.setTimeDivision(c.wanted, c.rate, &w, false);
        if (c.rate == 0) {
            EXPECT_FALSE(ok);   // 2 ps <= 5000 / 100 at the default rate
            continue;
        }
        EXPECT_EQ(ok, c.ok) << c.rate << " " << c.wanted;
        EXPECT_EQ(s.timeDivIndex(), c.index) << c.rate << " " << c.wanted;
    }
    LaTimeScale s;
    s.setWaveformRect(0, 999);
    EXPECT_TRUE(s.setTimeDivision(LaTime::kTable[25], 200000000, &w, false));   // the current entry: true, no change
    EXPECT_TRUE(s.setTimeDivision(~quint64(0), 200000000, &w, false));          // beyond the table: stays
    EXPECT_EQ(s.timeDivIndex(), 25);
    // The capture ends at 4,995,000 ps: 10 divisions of 500,000 ps cover it, so
    // index 17 is the last one allowed and 18 is refused.
    s.computeMaxZoomIndex(&w, false);
    EXPECT_EQ(s.maxIndex(), 18);
    EXPECT_TRUE(s.setTimeDivision(500000, 200000000, &w, false));
    EXPECT_FALSE(s.setTimeDivision(1000000, 200000000, &w, false));
    // While a capture runs there is no bound; index 50 is never selected.
    s.computeMaxZoomIndex(&w, true);
    EXPECT_EQ(s.maxIndex(), 0);
    EXPECT_FALSE(s.setTimeDivision(LaTime::kTable[50], 200000000, &w, true));
    EXPECT_TRUE(s.setTimeDivision(LaTime::kTable[49], 200000000, &w, true));
}

TEST(LaTimeScale, SpanRezoomAndConversions)
{
    LaTimeScale s;
    s.setWaveformRect(10, 1243);   // 1234 pixels: 12.34 divisions
    EXPECT_EQ(s.span(), quint64(12.34 * 200000000 + 0.5));
    WFM_LIST w;
    fillStore(w, clockStore(2, 100000000000ull));   // data end 100 ms
    s.update(w);
    // A zoom whose centre lies beyond the data end keeps the data end centred.
    s.setViewStart(99000000000ull);
    s.update(w);
    ASSERT_TRUE(s.setTimeDivision(100000, 200000000, &w, false));
    EXPECT_EQ(s.viewStart(), 100000000000ull - s.span() / 2);
    // Pixel <-> time, clamped to two widths beyond either edge.
    s.setViewStart(1000000);
    EXPECT_EQ(s.timestampToX(1000000), 10);
    EXPECT_EQ(s.xToTimestamp(10), 1000000u);
    EXPECT_EQ(s.timestampToX(1000000 + s.span() / 2), 10 + 617);
    EXPECT_EQ(s.timestampToX(~quint64(0)), 1243 + 2 * 1234);
    EXPECT_EQ(s.timestampToX(0), 10 - int(1000000.0 / s.span() * 1234));
    EXPECT_EQ(s.xToTimestamp(-100000), 0u);   // never wraps below 0
    // A zero width never divides.
    LaTimeScale z;
    z.setWaveformRect(5, 4);
    EXPECT_EQ(z.timestampToX(12345), 5);
    EXPECT_EQ(z.xToTimestamp(100), z.viewStart());
    EXPECT_FALSE(LaView::wheelZoom(z, 5, 1, 0, &w, false));
    EXPECT_FALSE(LaView::zoomToRange(z, 0, 100, 0));
    EXPECT_FALSE(LaView::panBy(z, 10, 0));
}

TEST(LaTimeScale, JumpsScrollBarAndViewMemory)
{
    WFM_LIST w;
    fillStore(w, clockStore(101, 10000000, 5000));   // 5,000 .. 1,000,005,000 ps
    LaTimeScale s;
    s.setWaveformRect(0, 99);   // 1 division: span 200,000,000
    s.update(w);
    EXPECT_EQ(s.span(), 200000000u);
    s.centreOn(0, false);
    EXPECT_EQ(s.viewStart(), 0u);
    s.centreOn(600000000, false);
    EXPECT_EQ(s.viewStart(), 500000000u);
    s.centreOn(990000000, false);   // past the end: the data end at the centre
    EXPECT_EQ(s.viewStart(), 1000005000u - 100000000u);
    // ensureVisible centres a time outside the view and raises it to the first sample.
    s.setViewStart(5000);
    EXPECT_EQ(s.ensureVisible(700000000, 5000, false), 700000000u);
    EXPECT_EQ(s.viewStart(), 600000000u);
    EXPECT_EQ(s.ensureVisible(10, 5000, false), 5000u);
    s.update(w);
    const LaHScroll h = s.hScroll(w);
    EXPECT_EQ(h.maximum, 5);
    EXPECT_TRUE(h.enabled);
    // Remote view memory.
    EXPECT_FALSE(s.restoreViewState(1));
    s.saveViewState(3);
    const quint64 saved = s.viewStart();
    ASSERT_TRUE(s.setTimeDivision(LaTime::kTable[22], 200000000, &w, false));
    s.setViewStart(123);
    EXPECT_TRUE(s.restoreViewState(3));
    EXPECT_EQ(s.timeDivIndex(), 25);
    EXPECT_EQ(s.viewStart(), saved);
    // Scroll bar drag to its maximum puts the last sample in the middle.
    EXPECT_TRUE(LaView::scrollDragged(s, w, h.maximum, h.maximum));
    EXPECT_EQ(s.viewStart(), 1000005000u - 100000000u);
}

TEST(LaViewInteraction, WheelZoomKeepsTheTimeUnderThePointer)
{
    WFM_LIST w;
    fillStore(w, clockStore(100001, 50000));   // 5 ms of data
    LaTimeScale s;
    s.setWaveformRect(0, 999);
    s.update(w);
    s.setTimeDivision(LaTime::kTable[21], 200000000, &w, false);   // 10 us / div: 100 us view
    s.setViewStart(2000000000);
    s.update(w);
    const quint64 before = s.xToTimestamp(250);
    ASSERT_TRUE(LaView::wheelZoom(s, 250, 1, 200000000, &w, false));
    EXPECT_EQ(s.timeDivIndex(), 20);
    EXPECT_NEAR(double(s.xToTimestamp(250)), double(before), 1.0);
    ASSERT_TRUE(LaView::wheelZoom(s, 250, -3, 200000000, &w, false));   // one index step per event
    EXPECT_EQ(s.timeDivIndex(), 21);
    // Zoom in stops where a division would be a hundredth of the period.
    LaTimeScale t;
    t.setWaveformRect(0, 999);
    t.setTimeDivIndex(6);   // 100 ps: one more step to 50 ps, then no further
    EXPECT_TRUE(LaView::wheelZoom(t, 10, 1, 200000000, &w, false));
    EXPECT_EQ(t.timeDivIndex(), 5);
    EXPECT_FALSE(LaView::wheelZoom(t, 10, 1, 200000000, &w, false));
    EXPECT_TRUE(LaView::wheelZoom(t, 10, 1, 0, &w, false));   // rate 0: no division by zero, no limit
    // Zoom out stops at index 49 (the largest ever selected).
    t.setTimeDivIndex(48);
    t.setMaxIndex(0);
    EXPECT_TRUE(LaView::wheelZoom(t, 10, -1, 200000000, nullptr, true));
    EXPECT_FALSE(LaView::wheelZoom(t, 10, -1, 200000000, nullptr, true));
    // Zoom area: the smallest division whose view is wider than the range, centred.
    LaTimeScale z;
    z.setWaveformRect(0, 999);
    ASSERT_TRUE(LaView::zoomToRange(z, 1000000, 1900000, 200000000));
    EXPECT_EQ(z.timeDivIndex(), 15);   // 10 divisions of 100 ns = 1 us > 900 ns
    EXPECT_EQ(z.viewStart(), 1450000u - 500000u);
    // A one-sample store: no zero-length strip or division.
    WFM_LIST one;
    fillStore(one, clockStore(1, 10, 777));
    std::vector<qint64> map;
    LaView::wholeCaptureMap(one, 100, map);
    ASSERT_EQ(map.size(), 101u);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[100], 1);
    bool jumped = false;
    LaView::stripPress(z, one, 100, 50, &jumped);
    EXPECT_GE(z.viewStart(), 777u);
    EXPECT_EQ(LaView::stripCursorX(one, 100, 0), 2);
}

// The zoom window measures from the first stored timestamp (a live store that
// was trimmed begins long after 0).
TEST(LaViewInteraction, ZoomWindowPressUsesTheFirstStoredTimestamp)
{
    WFM_LIST w;
    fillStore(w, clockStore(1001, 1000000, 1000000000));   // 1 ms .. 2 ms
    LaTimeScale s;
    s.setWaveformRect(0, 99);
    s.setTimeDivIndex(15);   // 100 ns per division over 100 px: span 100,000
    s.setSpan(s.spanForIndex(15));
    s.setViewStart(1000000000);
    s.update(w);
    bool jumped = false;
    // Strip 104 px wide: x = 52 is the middle of [1 ms, 2 ms].
    EXPECT_FALSE(LaView::stripPress(s, w, 104, 52, &jumped));
    EXPECT_TRUE(jumped);
    EXPECT_EQ(s.viewStart() + s.span() / 2, 1500000000u);
    // A press in the view box starts a drag instead.
    s.update(w);
    const LaView::StripRange r = LaView::stripRange(s, w, 104);
    EXPECT_TRUE(r.narrow);
    EXPECT_TRUE(LaView::stripPress(s, w, 104, r.u + 1, &jumped));
    EXPECT_FALSE(jumped);
    EXPECT_TRUE(LaView::stripDrag(s, w, 104, -200));   // far left: the first timestamp
    EXPECT_EQ(s.viewStart(), 1000000000u);
}

TEST(LaViewInteraction, GlideStopsAtTheEndAndFlingNeedsSpeed)
{
    EXPECT_FALSE(LaView::fling(90, 300, 10).active);
    EXPECT_FALSE(LaView::fling(200, 99, 10).active);
    EXPECT_FALSE(LaView::fling(200, 300, 201).active);
    LaView::Glide g = LaView::fling(200, -400, 10);
    ASSERT_TRUE(g.active);
    EXPECT_TRUE(g.forward);
    WFM_LIST w;
    fillStore(w, clockStore(1001, 1000000));
    LaTimeScale s;
    s.setWaveformRect(0, 99);
    s.setTimeDivIndex(21);
    s.setSpan(s.spanForIndex(21));
    s.update(w);
    int ticks = 0;
    while (LaView::glideStep(s, g, w) && ticks < 10000)
        ++ticks;
    EXPECT_FALSE(g.active);
    EXPECT_LE(s.viewStart(), 1000000000u - s.span() / 2);
}

TEST(LaAreaLayout, RectanglesRowsAndScrollRange)
{
    LaAreaLayout l;
    for (bool &on : l.sideOn)
        on = false;
    bool changed = false;
    ASSERT_TRUE(l.layout(QRect(0, 0, 1200, 600), 20, 16, false, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(l.wave.left(), l.label.right() + 8);   // no side columns
    EXPECT_EQ(l.label.width(), 100);
    EXPECT_EQ(l.wave.right(), 1198 - 2 - 16);
    EXPECT_EQ(l.wave.top(), l.label.top());
    EXPECT_FALSE(l.layout(QRect(0, 0, 1200, 600), 20, 16, false, &changed));   // same parent: nothing
    // A parent narrower than the columns: width 1.
    ASSERT_TRUE(l.layout(QRect(0, 0, 100, 600), 20, 16, false, &changed));
    EXPECT_EQ(l.wave.width(), 1);
    EXPECT_EQ(l.hScrollBar.width(), 1);
    // Channel column on: the waveform moves right by the column and its strip.
    l.sideOn[kLaColChannel] = true;
    l.layout(QRect(0, 0, 1200, 600), 20, 16, true, &changed);
    EXPECT_EQ(l.side[kLaColChannel].left(), l.label.right() + 8);
    EXPECT_EQ(l.wave.left(), l.side[kLaColChannel].right() + 7);
    // Rows 45, 45, 20 are stacked at 0-44, 46-90, 92-111.
    const QVector<QRect> rows = laStackRows({45, 45, 20}, 99, 0);
    EXPECT_EQ(rows[0].top(), 0);
    EXPECT_EQ(rows[0].bottom(), 44);
    EXPECT_EQ(rows[1].top(), 46);
    EXPECT_EQ(rows[1].bottom(), 90);
    EXPECT_EQ(rows[2].top(), 92);
    EXPECT_EQ(rows[2].bottom(), 111);
    EXPECT_EQ(laRowAtY(rows, 45), 1);
    EXPECT_EQ(laRowAtY(rows, 200), -1);
    EXPECT_EQ(laVScrollMaximum({45, 45, 20}, QRect(QPoint(0, 0), QPoint(99, 500))), 0);
    EXPECT_EQ(laVScrollMaximum({300, 300}, QRect(QPoint(0, 0), QPoint(99, 500))), 600 + 2 + 49 - 500);
    // Expanded bus of 4 channels in a 92-pixel row: sub-rows of 18, top part 18.
    const LaExpandedRow e = laExpandedRow(92, 4);
    EXPECT_EQ(e.subHeight, 18);
    EXPECT_EQ(e.topHeight, 18);
    EXPECT_EQ(e.subRowAt(10, 4), -1);
    EXPECT_EQ(e.subRowAt(19, 4), 0);
    EXPECT_EQ(e.subRowAt(91, 4), 3);
}

TEST(LaCursors, AddDeleteTriggerAndTheLimit)
{
    CURSOR_INFO c;
    c.reset();
    EXPECT_TRUE(c.isOn(0) && c.isOn(4) && !c.isOn(5));
    EXPECT_EQ(c.ui64CursorPos[25], 12500000000ull);
    LaTimeScale s;
    s.setWaveformRect(0, 999);   // 15 px = 30,000,000 ps at 200 us / div
    // F goes 15 pixels after E.
    EXPECT_EQ(LaCursors::addNew(c, s, ~quint64(0)), 5);
    EXPECT_EQ(c.ui64CursorPos[5], 2000000000ull + 30000000ull);
    // Past the waveform end: the middle of the view.
    EXPECT_EQ(LaCursors::addNew(c, s, 1000), 6);
    EXPECT_EQ(c.ui64CursorPos[6], s.viewStart() + s.span() / 2);
    int added = 7;
    while (LaCursors::addNew(c, s, ~quint64(0)) >= 0)
        ++added;
    EXPECT_EQ(added, 26);   // T became an ordinary cursor on the way
    EXPECT_EQ(LaCursors::addNew(c, s, ~quint64(0)), -1);
    int placing = 3;
    EXPECT_TRUE(LaCursors::remove(c, 3, &placing));
    EXPECT_EQ(placing, 0);
    EXPECT_FALSE(LaCursors::remove(c, 3, &placing));   // already gone: no signal
    EXPECT_TRUE(LaCursors::remove(c, -1, &placing));
    for (int i = 0; i < 26; ++i)
        EXPECT_FALSE(c.isOn(i));
    // Trigger without a valid position on an empty capture keeps T's position.
    const quint64 tPos = c.ui64CursorPos[kLaTriggerCursor];
    LaCursors::placeTrigger(c, 999, false, true, 0, nullptr, nullptr);
    EXPECT_TRUE(c.isOn(kLaTriggerCursor));
    EXPECT_EQ(c.ui64CursorPos[kLaTriggerCursor], tPos);
    qint64 trig = 0, prev = -1;
    LaCursors::placeTrigger(c, 5000, true, false, 0, &trig, &prev);
    EXPECT_EQ(trig, 5000);
    EXPECT_EQ(prev, qint64(tPos));
    // Dropping on a time takes the first free cursor, not twice.
    EXPECT_EQ(LaCursors::dropOnTime(c, 777), 0);
    EXPECT_EQ(LaCursors::dropOnTime(c, 777), -1);
}

// After a capture whose trigger moved earlier, cursors shift back without
// wrapping: a cursor below the shift stays where it is.
TEST(LaCursors, ShiftForANewTriggerNeverWraps)
{
    CURSOR_INFO c;
    c.reset();
    c.ui64CursorPos[1] = 1000;          // below old - new: kept
    c.ui64CursorPos[2] = 5000000;
    c.ui64CursorPos[kLaTriggerCursor] = 9000000;
    const int n = LaCursors::shiftForNewTrigger(c, 3000000, 1000000);   // trigger 2 us earlier
    EXPECT_EQ(c.ui64CursorPos[1], 1000u);
    EXPECT_EQ(c.ui64CursorPos[2], 3000000u);
    EXPECT_EQ(c.ui64CursorPos[0], 0u);   // position 0 is never shifted
    EXPECT_EQ(c.ui64CursorPos[kLaTriggerCursor], 9000000u);
    EXPECT_EQ(n, 23);   // B..Z except T and B (A is at 0)
    // Later trigger: every non-zero cursor moves later by 2 ms.
    c.reset();
    LaCursors::shiftForNewTrigger(c, 1000000000, 3000000000);
    EXPECT_EQ(c.ui64CursorPos[1], 500000000u + 2000000000u);
}

TEST(LaCursors, HitTestsInTheBarAndTheWaveform)
{
    CURSOR_INFO c;
    std::memset(&c, 0, sizeof c);
    LaTimeScale s;
    s.setWaveformRect(100, 1099);   // 1000 px over 2,000,000,000 ps: 2,000,000 ps / px
    const QRect bar(QPoint(0, 0), QPoint(1200, 17));
    auto at = [&](int i, int px) {
        c.fCursorOn[i] = 1;
        c.ui64CursorPos[i] = quint64(px - 100) * 2000000ull;
    };
    at(0, 300);
    at(2, 300);
    at(5, 300);   // three cursors on one pixel
    at(7, 600);
    c.fCursorOn[9] = 1;
    c.ui64CursorPos[9] = ~quint64(0);   // after the view: drawn at the right edge
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 601, 100), 7);
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 603, 100), -1);
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 1099, 100), -1);   // right edge: not in the waveform
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 1097, 5), 9);      // but in the bar
    // Shared lane: upper third first, lower third last.
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 302, 1), 0);
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 302, 8), 2);
    EXPECT_EQ(LaCursors::hitTest(c, s, bar, 302, 15), 5);
    EXPECT_EQ(LaCursors::pixelOf(s, 0), 100);
}

TEST(LaCursors, PlacementSnapsToTheNearestEdgeOfTheRow)
{
    // Channel 1 changes at 100,000,000 and 104,000,000 ps; channel 2 never.
    Samples x;
    x.add(0, 0);
    x.add(100000000, 0x2);
    x.add(104000000, 0x0);
    x.add(900000000, 0x0);
    WFM_LIST w;
    fillStore(w, x);
    LaSummaryLevels lv;
    lv.sync(w);
    LaTimeScale s;
    s.setWaveformRect(0, 999);   // 2,000,000 ps per pixel
    s.update(w);
    const qint32 ch1 = 1, ch2 = 2;
    // Pointer at pixel 53 (106,000,000): the edge at pixel 52 is nearer than 50.
    EXPECT_EQ(LaCursors::placeSnapped(w, lv, s, 53, &ch1, 1), 104000000u);
    EXPECT_EQ(LaCursors::placeSnapped(w, lv, s, 49, &ch1, 1), 100000000u);
    // No edge within 5 pixels, or a row without changes: exactly under the pointer.
    EXPECT_EQ(LaCursors::placeSnapped(w, lv, s, 300, &ch1, 1), 600000000u);
    EXPECT_EQ(LaCursors::placeSnapped(w, lv, s, 53, &ch2, 1), 106000000u);
    EXPECT_EQ(LaCursors::placeSnapped(w, lv, s, 53, nullptr, 0), 106000000u);
}

TEST(LaLabelTable, AddUniqueNamesDefaultsAndTheLimit)
{
    LaLabelTable t;
    t.setInstrument(16, false);
    for (int i = 0; i < 16; ++i) {
        CHINFO r = t.defaultChannelRecord(45);
        ASSERT_EQ(t.add(r), i);
        r.clear();
    }
    EXPECT_STREQ(t.row(15).szLabelName, "CH-15");
    // The next default channel row wraps to channel 0 and gets a unique name.
    CHINFO r = t.defaultChannelRecord(45);
    EXPECT_EQ(r.firstChannel(), 0);
    t.add(r);
    r.clear();
    EXPECT_STREQ(t.row(16).szLabelName, "CH-00(1)");
    CHINFO again = t.specifiedChannelRecord(0, QStringLiteral("CH-00"), 45);
    t.add(again);
    again.clear();
    EXPECT_STREQ(t.row(17).szLabelName, "CH-00(2)");
    // A name with a number and no other row of its stem loses the number.
    CHINFO d = t.specifiedChannelRecord(5, QStringLiteral("DATA(12)"), 45);
    t.add(d);
    d.clear();
    EXPECT_STREQ(t.row(18).szLabelName, "DATA");
    // A 31-byte name that must be numbered keeps 25 bytes and the number.
    const QString longName = QString(31, QLatin1Char('x'));
    for (int k = 0; k < 2; ++k) {
        CHINFO l = t.specifiedChannelRecord(1, longName, 45);
        t.add(l);
        l.clear();
    }
    EXPECT_EQ(QByteArray(t.row(20).szLabelName), QByteArray(25, 'x') + "(1)");
    // A default bus from channel 12 of 16 wraps and is named by its channel texts.
    LaLabelTable b;
    b.setInstrument(16, false);
    CHINFO c11 = b.specifiedChannelRecord(11, QStringLiteral("X"), 45);
    b.add(c11);
    c11.clear();
    CHINFO bus = b.defaultBusRecord(45);
    const qint32 want[8] = {12, 13, 14, 15, 0, 1, 2, 3};
    ASSERT_EQ(bus.iChCount, 8);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(bus.piChList[k], want[k]);
    EXPECT_EQ(bus.name().toStdString(), "Bus_[3:12]");
    bus.clear();
    // The 251st row is refused; adding 64 stops at 250.
    LaLabelTable full;
    full.setInstrument(128, false);
    EXPECT_EQ(full.addDefaultChannels(300, 45), 250);
    CHINFO extra = full.defaultChannelRecord(45);
    EXPECT_EQ(full.add(extra), -1);
    extra.clear();
    EXPECT_EQ(full.count(), 250);
}

TEST(LaLabelTable, ReorderDeleteAndMasks)
{
    LaLabelTable t;
    t.setInstrument(128, false);
    const int chans[4] = {3, 67, 9, 70};
    for (int c : chans) {
        CHINFO r = t.specifiedChannelRecord(c, QString(), 45);
        t.add(r);
        r.clear();
    }
    EXPECT_EQ(t.channelMask(), (1ull << 3) | (1ull << 9) | (1ull << 6));   // 67 and 3 share bit 3
    ASSERT_TRUE(t.move(0, 3));
    EXPECT_EQ(t.row(3).firstChannel(), 3);
    EXPECT_EQ(t.row(0).firstChannel(), 67);
    ASSERT_TRUE(t.reorder({3, 2, 1, 0}));
    EXPECT_EQ(t.row(0).firstChannel(), 3);
    EXPECT_EQ(t.row(3).firstChannel(), 67);
    EXPECT_FALSE(t.reorder({0, 0, 1, 2}));   // not a permutation
    // Deletion is bounded by the row count.
    EXPECT_FALSE(t.remove(4));
    EXPECT_FALSE(t.remove(249));
    EXPECT_FALSE(t.remove(-1));
    ASSERT_TRUE(t.remove(1));
    EXPECT_EQ(t.count(), 3);
    EXPECT_EQ(t.row(1).firstChannel(), 9);
    int guard = 0;
    while (t.count() > 0 && guard++ < 10)
        t.remove(0);
    EXPECT_EQ(t.count(), 0);
    // Selected-row mask over 2 bytes, analog rows left out.
    LaLabelTable s;
    s.setInstrument(16, true);
    ASSERT_TRUE(s.setChannels({1, 14}, {0}, 45));
    EXPECT_EQ(s.row(2).name().toStdString(), "DSO CH1");   // mixed-signal numbering
    EXPECT_EQ(s.row(2).firstChannel(), 8192);
    quint8 mask[2];
    EXPECT_TRUE(s.selectedChannelMask({true, true, true}, mask, 2));
    EXPECT_EQ(mask[0], 0x02);
    EXPECT_EQ(mask[1], 0x40);
    EXPECT_FALSE(s.selectedChannelMask({false, false, false}, mask, 2));
    // Records: deep copy and comparison.
    CHINFO a;
    std::memset(&a, 0, sizeof a);
    a.assign(s.row(0));
    EXPECT_NE(a.piChList, s.row(0).piChList);
    EXPECT_TRUE(a.isSameAs(s.row(0)));
    std::strcpy(a.szDisplayName, "other");
    EXPECT_TRUE(a.isSameAs(s.row(0)));
    a.piChList[0] = 2;
    EXPECT_FALSE(a.isSameAs(s.row(0)));
    a.assign(a);
    EXPECT_EQ(a.piChList[0], 2);
    a.clear();
    EXPECT_EQ(laChannelText(4096).toStdString(), "EXT DSO CH1");
    EXPECT_EQ(laChannelText(8192).toStdString(), "DSO CH0");
}

TEST(LaDisplayState, FrozenPictureAndLiveFollow)
{
    LaDisplayState d;
    EXPECT_TRUE(d.rowsDrawable());
    d.setFrozenValid(true);   // the widget painted the previous capture
    d.startCapture();
    EXPECT_TRUE(d.locked());
    EXPECT_TRUE(d.showFrozen());
    EXPECT_FALSE(d.rowsDrawable());
    d.stopCapture(true);      // onStopCaptureEx keeps the picture
    EXPECT_FALSE(d.locked());
    EXPECT_TRUE(d.frozenValid());
    EXPECT_FALSE(d.showFrozen());
    d.startCapture();
    d.stopCapture();
    EXPECT_FALSE(d.frozenValid());
    // Live: no frozen picture, rows drawn, the view follows one update behind.
    d.setFrozenValid(true);
    d.prepareLive();
    EXPECT_FALSE(d.frozenValid());
    EXPECT_TRUE(d.rowsDrawable());
    EXPECT_TRUE(d.livePlay());
    d.resetLiveCounters(1);
    WFM_LIST w;
    fillStore(w, clockStore(1000, 1000));
    d.takeLiveSnapshot(500, {7}, {8});
    EXPECT_EQ(d.takeLiveProgress(), -1);
    d.takeLiveSnapshot(1000, {9}, {10});
    QList<qint64> items;
    EXPECT_EQ(d.takeLiveProgress(&items), 500);
    EXPECT_EQ(items, QList<qint64>{9});
    quint64 start = 0;
    ASSERT_TRUE(d.followStart(w, 100000, &start));
    EXPECT_EQ(start, 499000u - 100000u);   // sample 499 at the right edge
    d.setLivePlay(false);
    EXPECT_FALSE(d.followStart(w, 100000, &start));
    // End of a capture: a view past the middle of the last sample comes back.
    EXPECT_EQ(LaDisplayState::stopCaptureStart(5000000, 1000000, 4000000), 3500000u);
    EXPECT_EQ(LaDisplayState::stopCaptureStart(100, 1000000, 4000000), 100u);
    // Absolute time base: a trigger 2 ms after the first sample at 1,000,000 ms.
    fillStore(w, clockStore(10, 1000000000, 500));
    d.updateAbsoluteTimeBase(w, 0, 1000000, true, 500 + 2000000000);
    EXPECT_EQ(d.absoluteTimeBase(), 999998);
    d.updateAbsoluteTimeBase(w, 0, 0, true, 0);   // both clocks 0: unchanged
    EXPECT_EQ(d.absoluteTimeBase(), 999998);
}

// The end of a capture: the view comes back to the data and follows a moved
// trigger; cursors keep their distance to the trigger.
TEST(LaDisplayState, FinishCaptureMovesViewAndCursorsWithTheTrigger)
{
    WFM_LIST w;
    fillStore(w, clockStore(1001, 10000000));   // 0 .. 10 ms
    LaTimeScale s;
    s.setWaveformRect(0, 999);                  // span 2 ms
    s.update(w);
    CURSOR_INFO c;
    c.reset();
    // Old trigger at 3 ms inside the view [2 ms, 4 ms]; the new one 2 ms later.
    s.setViewStart(2000000000);
    c.ui64CursorPos[kLaTriggerCursor] = 5000000000ull;
    LaDisplayState::finishCapture(s, c, w, true, 5000000000ull, 3000000000ll);
    EXPECT_EQ(s.viewStart(), 4000000000u);
    EXPECT_EQ(c.ui64CursorPos[1], 2500000000u);    // B: 0.5 ms + 2 ms
    EXPECT_EQ(c.ui64CursorPos[0], 0u);             // A at 0 stays
    EXPECT_EQ(c.ui64CursorPos[kLaTriggerCursor], 5000000000u);
    EXPECT_GT(s.maxIndex(), 0);
    // Old trigger outside the view: the new trigger is centred.
    s.setViewStart(0);
    LaDisplayState::finishCapture(s, c, w, true, 7000000000ull, 9500000000ll);
    EXPECT_EQ(s.viewStart(), 6000000000u);
    // A view beyond the data comes back so that the last sample sits in the middle.
    s.setViewStart(50000000000ull);
    LaDisplayState::finishCapture(s, c, w, false, 0, -1);
    EXPECT_EQ(s.viewStart(), 10000000000ull - 1000000000ull);
}

TEST(LaWaveformRecords, ChannelTestsExportRangeAndKeyboardCursorSets)
{
    EXPECT_TRUE(laChannelPresent(40, false, false, 0, 0));            // demonstration device
    EXPECT_TRUE(laChannelPresent(3, true, false, 0x8, 0));
    EXPECT_FALSE(laChannelPresent(3, true, true, 0x8, 0));            // pod B: channel 35 is tested
    EXPECT_TRUE(laChannelPresent(3, true, true, 1ull << 35, 0));
    EXPECT_TRUE(laChannelPresent(70, true, false, 0, 1ull << 6));
    EXPECT_TRUE(laChannelInSetting(4096, 0, 0));
    EXPECT_FALSE(laChannelInSetting(-1, ~0ull, ~0ull));
    EXPECT_FALSE(laChannelInSetting(64, ~0ull, 0));
    WFM_LIST w;
    fillStore(w, clockStore(10, 1000, 1000));   // 1000 .. 10000 ps
    LaTime::ExportRange r = LaTime::exportRange(w, 0, 0, 0);
    EXPECT_EQ(r.first, 0);
    EXPECT_EQ(r.last, 9);
    EXPECT_EQ(r.count, 10);
    r = LaTime::exportRange(w, 3500, 6000, 0);
    EXPECT_EQ(r.startTime, 3500u);
    EXPECT_EQ(r.first, 2);   // the sample in effect at 3500
    EXPECT_EQ(r.last, 5);
    EXPECT_EQ(r.count, 4);
    WFM_LIST empty;
    empty.resetToRam();
    r = LaTime::exportRange(empty, 10, 20, 777);
    EXPECT_EQ(r.startTime, 777u);
    EXPECT_EQ(r.count, 0);
    CURSOR_INFO c;
    c.reset();
    LaCursors::allOff(c);
    for (int i = 0; i < 26; ++i)
        EXPECT_FALSE(c.isOn(i));
    LaCursors::defaultSetOn(c);
    EXPECT_TRUE(c.isOn(0) && c.isOn(4) && c.isOn(kLaTriggerCursor) && !c.isOn(5));
}

TEST(LaAnalog, MarkerDragAndScaleSteps)
{
    // A row 80 pixels high from y 100: divisions of 10 pixels; offset 0 puts the
    // zero line 4 divisions above the bottom.
    EXPECT_EQ(LaAnalog::markerY(100, 80, 0), 140);
    EXPECT_EQ(LaAnalog::markerY(100, 80, -20), 160);
    EXPECT_TRUE(LaAnalog::markerHit(100, 80, 0, 55, 148, 50));
    EXPECT_FALSE(LaAnalog::markerHit(100, 80, 0, 61, 140, 50));
    EXPECT_FALSE(LaAnalog::markerHit(100, 80, 0, 55, 150, 50));
    EXPECT_EQ(LaAnalog::offsetForDrag(100, 80, 1000), -100);   // far below: clamped
    EXPECT_EQ(LaAnalog::offsetForDrag(100, 80, -1000), 100);
    EXPECT_EQ(LaAnalog::offsetForDrag(100, 80, 130), 10);
    EXPECT_EQ(LaAnalog::stepVoltDiv(1000000, 1), 500000);
    EXPECT_EQ(LaAnalog::stepVoltDiv(0, -1), 2000000);
    EXPECT_EQ(LaAnalog::stepVoltDiv(1, 1), 1);          // 1 uV is the smallest
    EXPECT_EQ(LaAnalog::stepVoltDiv(5000000, -1), 5000000);
    EXPECT_EQ(LaAnalog::stepVoltDiv(3000, 1), 3000);    // not an entry
}

TEST(LaLabelTable, GlitchMarksFollowTheFilterFlags)
{
    LaLabelTable t;
    t.setInstrument(16, false);
    ASSERT_TRUE(t.setChannels({2, 9}, {0}, 45));
    quint8 flags[16] = {};
    flags[1] = 0x02;   // channel 9
    EXPECT_FALSE(t.glitchMark(0, flags));
    EXPECT_TRUE(t.glitchMark(1, flags));
    flags[0] = 0x01;   // channel 0 - the analog row's number 8192 never counts
    EXPECT_FALSE(t.glitchMark(2, flags));
}
