/*
 * Turns generated USB 1.1 packets into level changes on two logic channels. The registrar reads
 * the channels and speed from the trigger buffer and hands them to makeUsb11Layer, which checks
 * them before a layer is built. The layer's members stay as constructed, so render takes just the
 * episode number to pick its time window.
 */
#include "sim/la/Usb11LaTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/la/ProtocolTrigEval.h"
#include "sim/pa/Usb11Traffic.h"

namespace simla {

namespace {

class Usb11Layer : public sim::ScenarioLayer {
public:
    Usb11Layer(int dp, int dn, bool fullSpeed, uint64_t seed)
        : m_dp(uint16_t(1u << dp)), m_dn(uint16_t(1u << dn)), m_full(fullSpeed), m_seed(seed)
    {
    }
    uint16_t channelMask() const override { return uint16_t(m_dp | m_dn); }
    uint16_t idleState() const override { return m_full ? m_dp : m_dn; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t from = episode * sim::kEpisodePs;
        for (const simpa::Usb11Packet &p : simpa::Usb11Packets(from, from + sim::kEpisodePs, m_full, m_seed)) {
            for (const auto &e : simpa::Usb11PacketLine(p, m_full)) {
                // Both lines go into one event, so a D+/D- swap never shows a false state between
                // two edges.
                const uint16_t v = uint16_t((simpa::Usb11DpHigh(e.second, m_full) ? m_dp : 0) |
                                            (simpa::Usb11DnHigh(e.second, m_full) ? m_dn : 0));
                out.push_back({e.first, channelMask(), v});
            }
        }
    }

private:
    uint16_t m_dp, m_dn;
    bool m_full;
    uint64_t m_seed;
};

int channelAt(const std::vector<uint8_t> &t, size_t at, int fallback)
{
    if (t.size() < at + 2)
        return fallback;
    const int ch = maskChannel(t.data() + at);
    return ch < 0 ? fallback : ch;
}

const sim::WorkModeLayerRegistrar usb11Layer(kUsb11WorkMode, [](const sim::LaCaptureConfig &config,
                                                                 const sim::TrafficScenario &scenario)
                                                 -> std::shared_ptr<const sim::ScenarioLayer> {
    const std::vector<uint8_t> &t = config.trigger;
    // Byte 111 exists only from 112 bytes on; a shorter buffer means full speed.
    const bool full = t.size() > 111 ? (t[111] & 0x02) != 0 : true;
    return makeUsb11Layer(channelAt(t, 0, 0), channelAt(t, 2, 1), full, scenario.seed());
});

} // namespace

std::shared_ptr<const sim::ScenarioLayer> makeUsb11Layer(int dp, int dn, bool fullSpeed, uint64_t seed)
{
    // The constructor's shifts rely on this range. Equal channels give null too: a D+ mask naming
    // channel 1 and a D- mask naming none both end at 1.
    if (dp < 0 || dp > 15 || dn < 0 || dn > 15 || dp == dn)
        return nullptr;
    return std::make_shared<Usb11Layer>(dp, dn, fullSpeed, seed);
}

} // namespace simla
