#include "sim/la/SpiTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>

namespace simla {

namespace {

std::vector<SpiModeTransfer> episodeTransfers(uint32_t clockHz, uint64_t episode)
{
    std::vector<SpiModeTransfer> out;
    const uint64_t bitPs = 1000000000000ull / clockHz;
    const uint64_t half = bitPs / 2;
    const uint8_t lo = uint8_t(episode & 0xFF), hi = uint8_t((episode >> 8) & 0xFF);
    for (int k = 0; k < 4; ++k) {
        SpiModeTransfer t;
        t.mode = k;
        t.csLowPs = episode * sim::kEpisodePs + uint64_t(1 + 2 * k) * 1000000000ull;
        t.mosi = {uint8_t(0xA0 + k), lo, 0x3C, 0xA5, uint8_t(0x10 * k), uint8_t(0xFF - lo)};
        t.miso = {0xFF, 0x5A, hi, uint8_t(k), 0xC3, 0x00};
        // Bit i occupies [start + i * bit, start + (i + 1) * bit); CPHA 0
        // latches in its middle (the first edge), CPHA 1 on the second edge.
        const uint64_t start = t.csLowPs + bitPs;
        for (size_t i = 0; i < t.mosi.size() * 8; ++i)
            t.latchPs.push_back(start + i * bitPs + ((k % 2) ? half + 1 : half));
        t.csHighPs = start + t.mosi.size() * 8 * bitPs + bitPs;
        if (t.csHighPs + bitPs < (episode + 1) * sim::kEpisodePs)
            out.push_back(std::move(t));
    }
    return out;
}

class SpiModeLayer : public sim::ScenarioLayer {
public:
    SpiModeLayer(uint32_t clockHz, int clock, int cs, int mosi, int miso, int onlyMode)
        : m_clockHz(clockHz), m_clk(uint16_t(1u << clock)), m_cs(uint16_t(1u << cs)), m_mosi(uint16_t(1u << mosi)),
          m_miso(uint16_t(1u << miso)), m_onlyMode(onlyMode)
    {
    }
    uint16_t channelMask() const override { return uint16_t(m_clk | m_cs | m_mosi | m_miso); }
    uint16_t idleState() const override { return m_cs; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t bitPs = 1000000000000ull / m_clockHz;
        const uint64_t half = bitPs / 2;
        const uint16_t all = channelMask();
        for (const SpiModeTransfer &t : episodeTransfers(m_clockHz, episode)) {
            const int mode = m_onlyMode >= 0 ? m_onlyMode : t.mode;
            const bool cpol = mode / 2, cpha = mode % 2;
            const uint16_t idleClk = cpol ? m_clk : 0;
            // The clock takes its idle level half a bit before chip select;
            // between transfers it rests low.
            out.push_back({t.csLowPs - half, m_clk, idleClk});
            out.push_back({t.csLowPs, uint16_t(all & ~m_clk), 0});
            const uint64_t start = t.csLowPs + bitPs;
            const size_t bits = t.mosi.size() * 8;
            for (size_t i = 0; i < bits; ++i) {
                const bool mo = (t.mosi[i / 8] >> (7 - i % 8)) & 1;
                const bool mi = (t.miso[i / 8] >> (7 - i % 8)) & 1;
                const uint16_t data = uint16_t((mo ? m_mosi : 0) | (mi ? m_miso : 0));
                const uint64_t cell = start + i * bitPs;
                // CPHA 0: data at the cell start, first edge in the middle;
                // CPHA 1: first edge at the cell start, data just after it.
                if (!cpha) {
                    out.push_back({cell, uint16_t(m_mosi | m_miso), data});
                    out.push_back({cell + half, m_clk, uint16_t(idleClk ^ m_clk)});
                    out.push_back({cell + bitPs - 1, m_clk, idleClk});
                } else {
                    out.push_back({cell, m_clk, uint16_t(idleClk ^ m_clk)});
                    out.push_back({cell + 1, uint16_t(m_mosi | m_miso), data});
                    out.push_back({cell + half + 1, m_clk, idleClk});
                }
            }
            out.push_back({t.csHighPs - half, uint16_t(m_mosi | m_miso), 0});
            out.push_back({t.csHighPs, m_cs, m_cs});
            out.push_back({t.csHighPs + half, m_clk, 0});
        }
    }

private:
    uint32_t m_clockHz;
    uint16_t m_clk, m_cs, m_mosi, m_miso;
    int m_onlyMode;
};

const sim::WorkModeLayerRegistrar spiLayer(101, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    if (config.trigger.size() < 8)
        return nullptr;
    const uint8_t *t = config.trigger.data();
    const int clk = maskChannel(t), cs = maskChannel(t + 2), mosi = maskChannel(t + 4), miso = maskChannel(t + 6);
    if (clk == sim::channels::SpiClk && cs == sim::channels::SpiCs && mosi == sim::channels::SpiMosi
        && miso == sim::channels::SpiMiso)
        return nullptr;   // the scenario's own bus
    return makeSpiModeLayer(scenario.params().spiClockHz, clk, cs, mosi, miso);
});

// An "laProtocols" entry: clock, chip select, MOSI, MISO; the clock rate and one mode for every transfer.
const sim::LaProtocolLayerRegistrar spiEntry("spi", 101, [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                           const sim::TrafficScenario &s)
                                                            -> std::shared_ptr<const sim::ScenarioLayer> {
    if (e.channels.size() != 4)
        return nullptr;
    const uint32_t clock = e.rate > 0 ? uint32_t(e.rate) : s.params().spiClockHz;
    const int mode = e.format.size() == 1 ? e.format[0] - '0' : -1;
    return makeSpiModeLayer(clock, int(e.channels[0]), int(e.channels[1]), int(e.channels[2]), int(e.channels[3]), mode);
});

} // namespace

std::vector<SpiModeTransfer> spiModeTransfers(uint32_t clockHz, uint64_t fromPs, uint64_t toPs)
{
    std::vector<SpiModeTransfer> out;
    if (clockHz == 0)
        return out;
    for (uint64_t e = fromPs / sim::kEpisodePs; e * sim::kEpisodePs < toPs; ++e)
        for (SpiModeTransfer &t : episodeTransfers(clockHz, e))
            if (t.csLowPs >= fromPs && t.csLowPs < toPs)
                out.push_back(std::move(t));
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeSpiModeLayer(uint32_t clockHz, int clock, int cs, int mosi, int miso,
                                                           int onlyMode)
{
    const int ch[4] = {clock, cs, mosi, miso};
    for (int i = 0; i < 4; ++i) {
        if (ch[i] < 0 || ch[i] > 15)
            return nullptr;
        for (int j = 0; j < i; ++j)
            if (ch[i] == ch[j])
                return nullptr;
    }
    if (clockHz == 0)
        return nullptr;
    return std::make_shared<SpiModeLayer>(clockHz, clock, cs, mosi, miso, onlyMode);
}

} // namespace simla
