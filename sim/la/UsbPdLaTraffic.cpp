/*
 * Places packets from a fixed list on a time line of episodes and turns them into level changes on
 * one channel. episodePackets computes the schedule, and both render and usbPdLaPackets read it,
 * so drawn edges and reported times agree. The episode number alone gives the list position and
 * start time, so episodes can be asked for in any order.
 */
#include "sim/la/UsbPdLaTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"

namespace simla {

namespace {

// Rounded down to whole picoseconds: 300 kbit/s gives 3333333.
constexpr uint64_t kBitPs = 1000000000000ull / simpa::kUsbPdBitRate;

const std::vector<simpa::UsbPdPacket> &linePackets()
{
    static const std::vector<simpa::UsbPdPacket> list = simpa::UsbPdScriptCycle(1, 0);
    return list;
}

std::vector<UsbPdLaPacket> episodePackets(uint64_t episode)
{
    std::vector<UsbPdLaPacket> out;
    const auto &list = linePackets();
    uint64_t t = episode * sim::kEpisodePs + 200000000ull;
    for (int j = 0; j < kUsbPdPacketsPerEpisode; ++j) {
        UsbPdLaPacket p;
        // With a list of 10 packets, episode 3 would begin at 12 % 10 = 2 and go on with 3, 4 and
        // 5.
        p.packet = list[size_t((episode * kUsbPdPacketsPerEpisode + uint64_t(j)) % list.size())];
        p.startPs = t;
        // The ordered set follows 64 preamble bits, about 213 us after the start.
        p.sopPs = t + 64 * kBitPs;
        std::vector<std::pair<uint64_t, bool>> levels;
        const uint64_t end = simpa::UsbPdBmcLevels(t, p.packet, levels);
        p.endPs = levels.back().first;
        out.push_back(p);
        // The gap counts from the end UsbPdBmcLevels returns, not from endPs, the last level
        // change.
        t = end + 300000000ull;
    }
    return out;
}

class UsbPdLayer : public sim::ScenarioLayer {
public:
    explicit UsbPdLayer(int channel) : m_bit(uint16_t(1u << channel)) {}
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return 0; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        for (const UsbPdLaPacket &p : episodePackets(episode)) {
            std::vector<std::pair<uint64_t, bool>> levels;
            simpa::UsbPdBmcLevels(p.startPs, p.packet, levels);
            for (const auto &l : levels)
                out.push_back({l.first, m_bit, l.second ? m_bit : uint16_t(0)});
        }
    }

private:
    uint16_t m_bit;
};

const sim::WorkModeLayerRegistrar usbPdLayer(kUsbPdWorkMode, [](const sim::LaCaptureConfig &config,
                                                                const sim::TrafficScenario &)
                                                 -> std::shared_ptr<const sim::ScenarioLayer> {
    const int ch = config.trigger.size() >= 2 ? maskChannel(config.trigger.data()) : 0;
    return makeUsbPdLayer(ch < 0 ? 0 : ch);
});

} // namespace

std::vector<UsbPdLaPacket> usbPdLaPackets(uint64_t fromPs, uint64_t toPs)
{
    std::vector<UsbPdLaPacket> out;
    if (toPs <= fromPs)
        return out;
    // Begins at the episode that contains fromPs; a packet already running at fromPs is left out,
    // since its start decides.
    for (uint64_t e = fromPs / sim::kEpisodePs; e * sim::kEpisodePs < toPs; ++e)
        for (const UsbPdLaPacket &p : episodePackets(e))
            if (p.startPs >= fromPs && p.startPs < toPs)
                out.push_back(p);
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeUsbPdLayer(int channel)
{
    // m_bit has 16 bits, so channel 16 would leave it zero.
    if (channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<UsbPdLayer>(channel);
}

} // namespace simla
