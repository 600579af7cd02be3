#pragma once
#include <QtGlobal>

// The clock in Hz that the instrument's trigger timers count with at a sample
// rate: the rate itself up to 200 MHz (10 kHz for a rate of 0), 333 MHz from
// 10 GHz up, otherwise 250 MHz for multiples of 250 MHz, 300 MHz for multiples
// of 300 MHz, else 333 MHz.
quint64 TimingClockOf(quint64 sampleRateHz);

// A sample or tick count from a computed value: NaN and values below 0 give
// 0, values beyond 64 bits the largest count.
quint64 trigCountOf(double x);

// The slowest bit rate whose bit time, trunc(clock / rate + 0.5) clock
// periods, is at most maxTicks: the smallest r with r * (2 maxTicks + 1) >
// 2 clock. 0 when no 32-bit rate is that fast.
quint32 slowestRateForBitTime(quint64 clock, quint64 maxTicks);
