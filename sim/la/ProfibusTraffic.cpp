/*
 * Turns PROFIBUS bus cycles into timed level changes on one logic channel. The registered factory
 * reads channel, bit time and polarity from the trigger buffer and builds a layer, whose rendering
 * asks for the telegrams of the group around an episode and writes them out bit by bit. The public
 * telegram list draws on the same group generator, so both agree for equal seed and bit time.
 * Nothing is cached: a group is recomputed from its number whenever it is needed.
 */
#include "sim/la/ProfibusTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

uint64_t cyclePsOf(uint64_t bitPs) { return simpa::ProfibusCycleBits() * std::max<uint64_t>(bitPs, 1); }

// A bus cycle longer than an episode (slow data rates such as the trigger's
// default 9600 bit/s) spreads over a group of episodes; faster ones keep
// one group an episode.
uint64_t groupPsOf(uint64_t bitPs)
{
    const uint64_t cycle = cyclePsOf(bitPs);
    // Rounds up to whole episodes, so an episode never straddles two groups: a cycle of 2.3
    // episodes gives a group of 3.
    return ((cycle + sim::kEpisodePs - 1) / sim::kEpisodePs) * sim::kEpisodePs;
}

// Rounds down, so only whole cycles count: a cycle of 0.3 episodes fits 3 times and leaves the
// last tenth idle.
uint64_t cyclesPerGroup(uint64_t bitPs) { return std::max<uint64_t>(groupPsOf(bitPs) / cyclePsOf(bitPs), 1); }

// The telegrams of group g.
void groupTelegrams(uint64_t seed, uint64_t bitPs, uint64_t g, std::vector<ProfibusLaTelegram> &out)
{
    const uint64_t n = cyclesPerGroup(bitPs), cyclePs = cyclePsOf(bitPs), groupPs = groupPsOf(bitPs);
    const uint64_t groupEnd = (g + 1) * groupPs;
    for (uint64_t j = 0; j < n; ++j) {
        for (int p = 0; p < simpa::kProfibusCycleTelegrams; ++p) {
            ProfibusLaTelegram t;
            // Numbering cycles by g * n + j continues the count across groups without gaps or
            // repeats.
            t.telegram = simpa::ProfibusTelegramOf(seed, g * n + j, p);
            t.startPs = g * groupPs + j * cyclePs + simpa::ProfibusTelegramStartBits(p) * bitPs;
            // The line is idle again at the group's end.
            if (t.startPs + (t.telegram.chars.size() * simpa::kProfibusCharBits + 1) * bitPs <= groupEnd)
                out.push_back(t);
        }
    }
}

class ProfibusLayer : public sim::ScenarioLayer {
public:
    ProfibusLayer(uint64_t seed, uint64_t bitPs, int channel, bool startHigh)
        : m_seed(seed), m_bitPs(bitPs), m_bit(uint16_t(1u << channel)), m_idle(startHigh ? 0 : m_bit)
    {
    }
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return m_idle; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        // On channel 3 the mark is 0x0008 and the space 0 when the line idles high; with a high
        // start bit the two swap.
        const uint16_t mark = m_idle, space = uint16_t(m_bit & ~m_idle);
        const uint64_t fromPs = episode * sim::kEpisodePs, toPs = fromPs + sim::kEpisodePs;
        std::vector<ProfibusLaTelegram> telegrams;
        groupTelegrams(m_seed, m_bitPs, fromPs / groupPsOf(m_bitPs), telegrams);
        for (const ProfibusLaTelegram &t : telegrams) {
            uint64_t at = t.startPs;
            for (uint8_t c : t.telegram.chars) {
                bool bits[11];
                bits[0] = false;
                int ones = 0;
                for (int k = 0; k < 8; ++k) {
                    bits[1 + k] = (c >> k) & 1;
                    ones += bits[1 + k];
                }
                // The parity bit makes the count of ones even: 68h has three ones, so it is 1.
                bits[9] = ones & 1;   // even parity
                bits[10] = true;
                for (bool b : bits) {
                    // The test is made per bit, and the time advances for skipped bits too, so a
                    // character crossing an episode boundary is continued by the next episode
                    // without a repeated bit.
                    if (at >= fromPs && at < toPs)
                        out.push_back({at, m_bit, b ? mark : space});
                    at += m_bitPs;
                }
            }
        }
    }

private:
    uint64_t m_seed, m_bitPs;
    // The constructor computes m_idle from m_bit, so m_bit must stay declared first.
    uint16_t m_bit, m_idle;
};

// The layer of a capture with the PROFIBUS trigger: the channel and bit time
// of its buffer.
std::shared_ptr<const sim::ScenarioLayer> layerFor(const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
{
    const std::vector<uint8_t> &t = config.trigger;
    int channel = 0;
    uint64_t bitPs = 1000000000000ull / 9600;
    bool startHigh = false;
    // Byte 114 is the last one read here; a shorter buffer keeps channel 0, 9600 bit/s and idle
    // high.
    if (t.size() >= 115) {
        const int c = maskChannel(t.data());
        channel = c < 0 ? 0 : c;
        const uint64_t bitTime = (uint64_t(t[109]) | uint64_t(t[110]) << 8) & 0x7FFF;
        // Samples become picoseconds: 100 samples at 100 MHz are 1000000 ps. A zero bit time or
        // rate keeps the default.
        if (bitTime > 0 && config.sampleRate > 0)
            bitPs = bitTime * 1000000000000ull / config.sampleRate;
        startHigh = (t[114] & 0x80) != 0;
    }
    return makeProfibusLayer(scenario.seed(), bitPs, channel, startHigh);
}

const sim::WorkModeLayerRegistrar profibusLayer(112, layerFor);

} // namespace

std::vector<ProfibusLaTelegram> profibusLaTelegrams(uint64_t seed, uint64_t bitPs, uint64_t fromPs, uint64_t toPs)
{
    std::vector<ProfibusLaTelegram> out;
    if (bitPs == 0 || toPs <= fromPs)
        return out;
    const uint64_t groupPs = groupPsOf(bitPs);
    std::vector<ProfibusLaTelegram> group;
    // Starts with the group containing fromPs, hence the filter below; a telegram already running
    // at fromPs is left out.
    for (uint64_t g = fromPs / groupPs; g * groupPs < toPs; ++g) {
        group.clear();
        groupTelegrams(seed, bitPs, g, group);
        for (const ProfibusLaTelegram &t : group)
            if (t.startPs >= fromPs && t.startPs < toPs)
                out.push_back(t);
    }
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeProfibusLayer(uint64_t seed, uint64_t bitPs, int channel, bool startHigh)
{
    // The channel mask has 16 bits, so channels past 15 yield a null layer.
    if (bitPs == 0 || channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<ProfibusLayer>(seed, bitPs, channel, startHigh);
}

} // namespace simla
