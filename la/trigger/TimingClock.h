#pragma once
#include <QtGlobal>

// The clock in Hz that the instrument's trigger timers count with at a sample
// rate: the rate itself up to 200 MHz (10 kHz for a rate of 0), 333 MHz from
// 10 GHz up, otherwise 250 MHz for multiples of 250 MHz, 300 MHz for multiples
// of 300 MHz, else 333 MHz.
quint64 TimingClockOf(quint64 sampleRateHz);
