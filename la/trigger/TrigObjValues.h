#pragma once
// The values of the counter and timer editors: the loop count of a counter
// (1..32767, stored minus one in 15 bits) and the delay of a timer, shown and
// typed in ns, us, ms or S, and limited to what 48 bits of timer ticks hold at
// the sample rate (and to the eight days the editor offers).

#include <QString>
#include <QtGlobal>

constexpr int kCounterMinLoops = 1;
constexpr int kCounterMaxLoops = 32767;             // 15 bits of loop count - 1
constexpr quint64 kTimerTickMask = (quint64(1) << 48) - 1;
constexpr quint64 kTimerEditorMaxNs = 8ull * 24 * 3600 * 1000000000ull;   // "Maximum 8 Days"

// Units of the timer editor: 0 "ns", 1 "us", 2 "ms", 3 "S".
QString timerUnitName(int unit);
// The largest unit the value is a whole multiple of (0 for 0).
int timerUnitOf(quint64 ns);
// unit 0: the whole number; unit k: ns / 1000^k with 3k decimals.
QString timerValueText(quint64 ns, int unit);

enum class TimerParse { Ok, Invalid, Limited };
// Reads a field: unit 0 a whole number, units 1..3 a decimal number times 1000^k,
// truncated. Text that is not a number or negative is Invalid (*ns unchanged); a
// value above maxNs becomes maxNs (Limited).
TimerParse parseTimerValue(const QString& text, int unit, quint64 maxNs, quint64* ns);
// The longest delay a timer holds at a sample rate: 48 bits of ticks, at most 8 days.
quint64 timerMaxNs(quint64 sampleRate);
// A tick length for the editor's labels: rounded to two decimals, shortest form.
QString formatTick(double tickNs);
// A counter's spin value (loops) from its stored count and back.
inline int counterLoopsOf(qint32 count) { return qBound(kCounterMinLoops, count + 1, kCounterMaxLoops); }
inline qint32 counterCountOf(int loops) { return qMax(0, qMin(loops, kCounterMaxLoops) - 1); }
