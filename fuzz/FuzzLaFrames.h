#pragma once
// The logic-analyzer frame harnesses share the picking of a frame layout and a
// sample rate from the first input bytes.

#include "la/capture/LaFrameLayout.h"

#include <cstdint>

inline const LaFrameLayout &fuzzFrameLayout(uint8_t pick)
{
    static const quint32 modes[] = {200, kLaModePlain, 201, 100};
    return *laFrameLayoutForMode(modes[pick % 4]);
}

inline qint64 fuzzSampleRate(uint8_t pick)
{
    static const qint64 rates[] = {1000,      10000,     100000,     1000000,    10000000,   50000000,
                                   100000000, 200000000, 400000000,  800000000,  1000000000, 5000000000};
    return rates[pick % 12];
}

template <typename Entries>
inline bool fuzzStrictlyIncreasing(const Entries &times)
{
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] <= times[i - 1])
            return false;
    }
    return true;
}
