#pragma once
// DP AUX traffic as the demonstration instrument sends it, for the tests:
// timed words in time order with the time words a word clock puts between
// them, from items or from cycles of the demonstration script.

#include "sim/pa/DpAuxWords.h"
#include "sim/pa/WordClock.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace dpauxtest {

// The words of the items, each item's timed words in place.
inline std::vector<std::pair<uint64_t, uint32_t>> TimedWords(const std::vector<simpa::DpAuxItem> &items)
{
    std::vector<std::pair<uint64_t, uint32_t>> timed;
    for (const simpa::DpAuxItem &it : items) {
        auto w = simpa::DpAuxItemWords(it);
        timed.insert(timed.end(), w.begin(), w.end());
    }
    return timed;
}

// `cycles` cycles of the demonstration script for `seed`, one after another.
inline std::vector<simpa::DpAuxItem> ScriptCycles(int cycles, quint64 seed)
{
    std::vector<simpa::DpAuxItem> items;
    for (int c = 0; c < cycles; ++c)
        for (const simpa::DpAuxItem &it : simpa::DpAuxScript(uint64_t(c) * simpa::kDpAuxCyclePs, seed))
            items.push_back(it);
    return items;
}

// The firmware words at `sampleRate`: the timed words sorted by time (those
// of one time in their order), with the clock's time words before each; with
// `tail`, the clock then runs 5 us past the last word (an empty list: to 5 us).
inline std::vector<uint32_t> ClockedWords(std::vector<std::pair<uint64_t, uint32_t>> timed, uint64_t sampleRate,
                                          bool tail)
{
    std::stable_sort(timed.begin(), timed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    simpa::WordClock clock(sampleRate);
    std::vector<uint32_t> words;
    for (const auto &t : timed) {
        clock.advanceTo(t.first, words);
        words.push_back(t.second);
    }
    if (tail)
        clock.advanceTo((timed.empty() ? 0 : timed.back().first) + 5000000, words);
    return words;
}

} // namespace dpauxtest
