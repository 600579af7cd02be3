#pragma once
// Time texts of the media export (all divisions truncate).

#include <QString>
#include <QtGlobal>

// "m:ss" below an hour, "h:mm:ss" from one hour on: 90500 -> "1:30", 3725000 -> "1:02:05".
QString formatClockTime(qint64 ms);
// The waveform's playhead label: "m:ss.t" or "h:mm:ss.t": 65432 -> "1:05.4".
QString formatPlayheadTime(qint64 ms);
// A time-axis label for ticks `interval` ms apart: "m:ss" from 1000 ms on,
// else seconds with two decimals (interval below 100) or one.
QString formatTickLabel(qint64 ms, qint64 interval);
