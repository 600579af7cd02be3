#include "la/trigger/TimingClock.h"

#include <cmath>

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

quint64 trigCountOf(double x)
{
    if (!(x > 0))
        return 0;
    if (x >= 18446744073709551615.0)
        return ~0ull;
    return quint64(x);
}

quint32 slowestRateForBitTime(quint64 clock, quint64 maxTicks)
{
    const unsigned __int128 r = (unsigned __int128)clock * 2 / ((unsigned __int128)maxTicks * 2 + 1) + 1;
    return r > 0xFFFFFFFFu ? 0 : quint32(r);
}
