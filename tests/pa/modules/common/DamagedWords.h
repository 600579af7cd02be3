#pragma once
// The words of a demonstration capture as a broken stream or the instrument
// may give them, for the tests of a module's block walk: besides odd words
// (as WithOddWords adds them), event words damaged in a bit.

#include "sim/pa/I2CWords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace testsupport {

// The demonstration words with, of every 400 on average: six event words
// with one of `eventBits` flipped and two made up whole (`eventMask` the
// bits they may have below the event marker), and before some words a
// filler, a time word without ticks, one with lost data or one of the
// walker's own; `extra` (if set) adds words of its own before one word in
// 3,200 or so.
inline std::vector<quint32> DamagedWords(std::mt19937 &rng, const std::vector<uint32_t> &demo,
                                         const std::vector<int> &eventBits, quint32 eventMask,
                                         const std::function<void(std::vector<quint32> &)> &extra = {})
{
    std::vector<quint32> w;
    for (quint32 x : demo) {
        const unsigned k = rng() % 400;
        if ((x & 0xC0000000u) == 0x80000000u && k < 6) {
            x ^= 1u << eventBits[rng() % eventBits.size()];
        } else if ((x & 0xC0000000u) == 0x80000000u && k < 8) {
            x = 0x80000000u | (rng() & eventMask);
        } else if (k == 10) {
            w.push_back(rng() & 0x7FFFFFFFu);   // filler
        } else if (k == 11) {
            w.push_back(simpa::EncodeTimeWord(0));
        } else if (k == 12) {
            w.push_back(simpa::EncodeTimeWord(rng() % 50, true));
        } else if (k == 13) {
            w.push_back(0xE0000000u | (rng() & 0x1FFFFFFFu));
        } else if (k == 14 && extra && rng() % 8 == 0) {
            extra(w);
        }
        w.push_back(x);
    }
    return w;
}

// The bits 0 .. n-1.
inline std::vector<int> LowBits(int n)
{
    std::vector<int> bits(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        bits[size_t(i)] = i;
    return bits;
}

} // namespace testsupport
