#include "sim/la/DaliLaTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/DaliTraffic.h"

namespace simla {

namespace {

// The longest frame: a start bit, 24 bits and the stop bits.
constexpr uint64_t kLongestFramePs = 27 * simpa::kDaliBitPs;

class DaliLayer : public sim::ScenarioLayer {
public:
    DaliLayer(int channel, uint64_t seed) : m_bit(uint16_t(1u << channel)), m_seed(seed) {}
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return m_bit; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t from = episode * sim::kEpisodePs, to = from + sim::kEpisodePs;
        const uint64_t look = from > kLongestFramePs ? from - kLongestFramePs : 0;
        const std::vector<simpa::DaliFrame> frames = simpa::DaliFrames(m_seed, look, to);
        // The level at the episode's start (inside a frame that began before
        // it, or idle); an event that changes nothing vanishes.
        out.push_back({from, m_bit, uint16_t(simpa::DaliLineLevel(frames, from) ? m_bit : 0)});
        for (const simpa::DaliFrame &f : frames) {
            for (const auto &e : simpa::DaliFrameEdges(f)) {
                if (e.first > from && e.first < to)
                    out.push_back({e.first, m_bit, uint16_t(e.second ? m_bit : 0)});
            }
        }
    }

private:
    uint16_t m_bit;
    uint64_t m_seed;
};

} // namespace

std::shared_ptr<const sim::ScenarioLayer> makeDaliLayer(int channel, uint64_t seed)
{
    return std::make_shared<DaliLayer>(channel, seed);
}

} // namespace simla
