#pragma once
// The time words of a demonstration word source: the firmware counts sample
// ticks at the programmed rate and reports the ticks since its last word in a
// time word (at most 0x1FFFFFFF ticks each) before every event.

#include "sim/pa/I2CWords.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace simpa {

class WordClock {
public:
    explicit WordClock(uint64_t sampleRate) : m_rate(sampleRate ? sampleRate : 100000ull) {}

    // The tick a time in picoseconds falls in.
    uint64_t tickOf(uint64_t ps) const
    {
        return (ps / 1000000ull) * m_rate / 1000000ull + (ps % 1000000ull) * m_rate / 1000000000000ull;
    }
    uint64_t rate() const { return m_rate; }

    // Appends the time words that bring the clock to `ps` (never backwards).
    void advanceTo(uint64_t ps, std::vector<uint32_t> &out)
    {
        const uint64_t tick = std::max(tickOf(ps), m_tick);
        uint64_t delta = tick - m_tick;
        while (delta > 0) {
            const uint32_t part = uint32_t(std::min<uint64_t>(delta, 0x1FFFFFFFu));
            out.push_back(EncodeTimeWord(part));
            delta -= part;
        }
        m_tick = tick;
    }

private:
    uint64_t m_rate;
    uint64_t m_tick = 0;
};

} // namespace simpa
