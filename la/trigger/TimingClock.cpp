#include "la/trigger/TimingClock.h"

quint64 TimingClockOf(quint64 sampleRateHz)
{
    if (sampleRateHz == 0)
        return 10000;
    if (sampleRateHz <= 200000000ull)
        return sampleRateHz;
    if (sampleRateHz >= 10000000000ull)
        return 333000000ull;
    if (sampleRateHz % 250000000ull == 0)
        return 250000000ull;
    if (sampleRateHz % 300000000ull == 0)
        return 300000000ull;
    return 333000000ull;
}
