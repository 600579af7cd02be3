#pragma once
// The common part of the demonstration word sources whose protocol's
// traffic is a list of timed events: the source fetches the events of whole
// stretches of time ahead of the limit it is asked for, reports each event
// word once the limit has passed its time (after the time words that bring
// the firmware's clock there) and keeps the clock moving through idle time.

#include "sim/core/SimGenerators.h"
#include "sim/pa/WordClock.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace simpa {

class EventWordSource : public sim::PaWordSource {
public:
    EventWordSource(uint64_t sampleRate, uint64_t stretchPs) : m_clock(sampleRate), m_stretchPs(stretchPs) {}

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        while (m_fetchedUntil <= untilPs) {
            const uint64_t to = m_fetchedUntil + m_stretchPs;
            fetch(m_fetchedUntil, to, m_pending);
            m_fetchedUntil = to;
        }
        size_t used = 0;
        for (; used < m_pending.size() && m_pending[used].first < untilPs; ++used) {
            m_clock.advanceTo(m_pending[used].first, out);
            out.push_back(m_pending[used].second);
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(used));
        m_clock.advanceTo(untilPs, out);
    }

protected:
    // Appends, in time order, the (time, event word) pairs of the traffic that
    // starts in [fromPs, toPs); an event may lie after toPs.
    virtual void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) = 0;

private:
    WordClock m_clock;
    uint64_t m_stretchPs;
    uint64_t m_fetchedUntil = 0;
    std::vector<std::pair<uint64_t, uint32_t>> m_pending;
};

} // namespace simpa
