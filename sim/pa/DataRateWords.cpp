// Words of the read-queue mode 2 that the channel panel's data-rate detection
// opens: transition words carrying the levels of the enabled logic-analyzer
// channels of the demonstration traffic at the programmed sample rate.
//
// Word layout: bit 31 set, bit 30 clear, bits 16..27 the ticks since the
// previous word (at most 4095), bits 0..15 the channel levels (masked with the
// programmed channel mask). Long steady stretches are bridged by words of
// 4095 ticks with unchanged levels, so the receiver's clock keeps running.

#include "sim/pa/DataRateWords.h"

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kTransitionWord = 0x80000000u;
constexpr uint64_t kMaxTicksPerWord = 0xFFF;

class DataRateWords : public sim::PaWordSource
{
public:
    explicit DataRateWords(const sim::PaStreamConfig &config)
        : m_tickPs(config.sampleRate ? 1000000000000ull / config.sampleRate : 5000),
          m_mask(uint16_t(config.channelMask & 0xFFFF)),
          m_cursor(*config.scenario, 0, m_mask)
    {
        if (m_tickPs == 0)
            m_tickPs = 1;
        m_level = m_cursor.state();
    }

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        const uint64_t untilTick = untilPs / m_tickPs;
        while (true) {
            const uint64_t nextChangePs = m_cursor.peekTimePs();
            const uint64_t changeTick = nextChangePs / m_tickPs;
            if (nextChangePs >= untilPs) {
                bridge(untilTick, out);
                return;
            }
            bridge(changeTick, out);
            const sim::LevelChange change = m_cursor.next();
            m_level = change.state & m_mask;
            put(changeTick - m_lastTick, out);
            m_lastTick = changeTick;
        }
    }

private:
    void put(uint64_t ticks, std::vector<uint32_t> &out) const
    {
        out.push_back(kTransitionWord | uint32_t(ticks & kMaxTicksPerWord) << 16 | m_level);
    }

    // Steady-level words so that no gap before `tick` exceeds one word's reach.
    void bridge(uint64_t tick, std::vector<uint32_t> &out)
    {
        while (tick > m_lastTick + kMaxTicksPerWord) {
            m_lastTick += kMaxTicksPerWord;
            put(kMaxTicksPerWord, out);
        }
    }

    uint64_t m_tickPs;
    uint16_t m_mask;
    sim::TransitionCursor m_cursor;
    uint16_t m_level = 0;
    uint64_t m_lastTick = 0;
};

const sim::PaWordSourceRegistrar kRegistrar(sim::kLaChannelWordsKey, "LA channel levels (data-rate detection)",
                                            [](const sim::PaStreamConfig &config) {
                                                return std::unique_ptr<sim::PaWordSource>(new DataRateWords(config));
                                            });

} // namespace

// Lets a test in its own process make the source without the driver.
std::unique_ptr<sim::PaWordSource> makeDataRateWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new DataRateWords(config));
}
