// Words of the read-queue mode 2 that the channel panel's data-rate detection
// opens: transition words carrying the levels of the enabled logic-analyzer
// channels of the demonstration traffic at the programmed sample rate.
//
// Word layout: bit 31 set, bit 30 clear, bits 16..27 the ticks since the
// previous word (at most 4095), bits 0..15 the channel levels (masked with the
// programmed channel mask). Long steady stretches are bridged by words of
// 4095 ticks with unchanged levels, so the receiver's clock keeps running.
//
// A real instrument catches the board's traffic at whatever moment the capture
// starts; each source therefore starts at its own phase of the scenario.

#include "sim/pa/DataRateWords.h"

#include <atomic>
#include <memory>

namespace {

constexpr uint32_t kTransitionWord = 0x80000000u;
constexpr uint64_t kMaxTicksPerWord = 0xFFF;
constexpr size_t kBatch = 256;
// Successive captures start this far apart in the scenario (not a divisor of
// the 10 ms episode, so the starts wander over all of it).
constexpr uint64_t kPhaseStepPs = 3300ull * sim::kPsPerUs;

class DataRateWords : public sim::PaWordSource
{
public:
    DataRateWords(const sim::PaStreamConfig &config, uint64_t phasePs)
        : m_tickPs(config.sampleRate ? 1000000000000ull / config.sampleRate : 5000),
          m_mask(uint16_t(config.channelMask & 0xFFFF)),
          m_phasePs(phasePs),
          m_cursor(*config.scenario, phasePs, m_mask)
    {
        if (m_tickPs == 0)
            m_tickPs = 1;
        m_level = m_cursor.state();
    }

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        sim::LevelChange batch[kBatch];
        size_t n;
        while ((n = m_cursor.nextBatch(batch, kBatch, untilPs + m_phasePs)) > 0) {
            for (size_t i = 0; i < n; ++i) {
                const uint64_t tick = (batch[i].timePs - m_phasePs) / m_tickPs;
                bridge(tick, out);
                m_level = batch[i].state & m_mask;
                put(tick - m_lastTick, out);
                m_lastTick = tick;
            }
        }
        bridge(untilPs / m_tickPs, out);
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
    uint64_t m_phasePs;
    sim::TransitionCursor m_cursor;
    uint16_t m_level = 0;
    uint64_t m_lastTick = 0;
};

uint64_t nextPhasePs()
{
    static std::atomic<uint64_t> captures{0};
    return (captures++ * kPhaseStepPs) % sim::kEpisodePs;
}

const sim::PaWordSourceRegistrar kRegistrar(sim::kLaChannelWordsKey, "LA channel levels (data-rate detection)",
                                            [](const sim::PaStreamConfig &config) {
                                                return makeDataRateWordSource(config, nextPhasePs());
                                            });

} // namespace

std::unique_ptr<sim::PaWordSource> makeDataRateWordSource(const sim::PaStreamConfig &config, uint64_t phasePs)
{
    return std::unique_ptr<sim::PaWordSource>(new DataRateWords(config, phasePs));
}
