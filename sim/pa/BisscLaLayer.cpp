/*
 * Turns the generated BiSS-C cycles into MA and SLO level changes for LA work mode 115. The
 * registered lambda takes two channels from the trigger masks, MakeBisscLayer checks them, and
 * render asks BisscLevelEvents for one episode's cycles, whose SLO bits come from BisscSloBits.
 * Nothing is kept between calls: the events follow from seed, cycle range and channels, so
 * episodes can be rendered in any order.
 */
#include "sim/pa/BisscLaLayer.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"

#include <algorithm>

namespace simpa {

namespace {

// Reads two bytes, low byte first: {0x04, 0x01} is 0x0104 and gives channel 2. An empty mask gives
// -1.
int lowestChannel(const uint8_t *maskLe)
{
    const uint16_t m = uint16_t(maskLe[0] | maskLe[1] << 8);
    for (int c = 0; c < 16; ++c)
        if (m & (1u << c))
            return c;
    return -1;
}

class BisscLayer : public sim::ScenarioLayer {
public:
    BisscLayer(uint64_t seed, int ma, int slo) : m_seed(seed), m_ma(ma), m_slo(slo) {}
    uint16_t channelMask() const override { return uint16_t((1u << m_ma) | (1u << m_slo)); }
    uint16_t idleState() const override { return channelMask(); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t first = episode * kBisscCyclesPerEpisode;
        const std::vector<sim::LayerEvent> e = BisscLevelEvents(m_seed, first, first + kBisscCyclesPerEpisode, m_ma, m_slo);
        out.insert(out.end(), e.begin(), e.end());
    }

private:
    uint64_t m_seed;
    int m_ma, m_slo;
};

const sim::WorkModeLayerRegistrar bisscLayer(115, [](const sim::LaCaptureConfig &config,
                                                     const sim::TrafficScenario &scenario)
                                                    -> std::shared_ptr<const sim::ScenarioLayer> {
    int ma = 0, slo = 1;
    if (config.trigger.size() >= 4) {
        ma = lowestChannel(config.trigger.data());
        slo = lowestChannel(config.trigger.data() + 2);
    }
    // An empty mask or two masks with the same lowest channel yield no layer.
    if (ma < 0 || slo < 0 || ma == slo)
        return nullptr;
    return MakeBisscLayer(scenario.seed(), ma, slo);
});

} // namespace

std::vector<int> BisscSloBits(const BisscCycle &c)
{
    std::vector<int> bits = {1, 0, 1, 0, c.cds};
    for (int i = kBisscPositionBits - 1; i >= 0; --i)
        bits.push_back((c.position >> i) & 1);
    bits.push_back(1);   // no error
    bits.push_back(1);   // no warning
    for (int i = 5; i >= 0; --i)
        bits.push_back((c.crc6 >> i) & 1);
    // 5 + 12 + 2 + 6 bits make the 25 that BisscLevelEvents indexes, one per MA period; a shorter
    // list would be filled up here to keep that index in range.
    while (int(bits.size()) < kBisscMaPeriods)
        bits.push_back(0);
    return bits;
}

// Both channels must lie in 0 to 15 and differ, since they become bits of a 16-bit mask.
std::vector<sim::LayerEvent> BisscLevelEvents(uint64_t seed, uint64_t fromCycle, uint64_t toCycle, int maChannel,
                                              int sloChannel)
{
    std::vector<sim::LayerEvent> out;
    const uint16_t ma = uint16_t(1u << maChannel), slo = uint16_t(1u << sloChannel);
    for (const BisscCycle &c : BisscCyclesIn(seed, fromCycle, toCycle)) {
        const uint64_t t0 = c.index * kBisscCyclePs;
        const std::vector<int> bits = BisscSloBits(c);
        // SLO rests high between cycles, so the leading 1 bit causes no event; only changes are
        // emitted.
        int level = 1;
        for (int k = 0; k < kBisscMaPeriods; ++k) {
            const uint64_t fall = t0 + uint64_t(k) * kBisscMaPeriodPs;
            out.push_back({fall, ma, 0});
            if (bits[size_t(k)] != level) {
                out.push_back({fall, slo, bits[size_t(k)] ? slo : uint16_t(0)});
                level = bits[size_t(k)];
            }
            out.push_back({fall + kBisscMaPeriodPs / 2, ma, ma});
        }
        const uint64_t end = t0 + uint64_t(kBisscMaPeriods) * kBisscMaPeriodPs;
        if (c.cdm)
            out.push_back({end, ma, 0});   // the master's CDM: MA low through the timeout
        // A last CRC bit of 1 leaves SLO high, so it needs its own fall at 12.5 us to stay low
        // through the timeout.
        if (level)
            out.push_back({end, slo, 0});
        // Both lines end each cycle high, which is the state the next cycle starts from.
        out.push_back({t0 + kBisscTimeoutEndPs, uint16_t(ma | slo), uint16_t(ma | slo)});
    }
    // Stable, so that at equal times MA's edge stays ahead of SLO's, as pushed.
    std::stable_sort(out.begin(), out.end(),
                     [](const sim::LayerEvent &a, const sim::LayerEvent &b) { return a.timePs < b.timePs; });
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> MakeBisscLayer(uint64_t seed, int maChannel, int sloChannel)
{
    if (maChannel < 0 || maChannel > 15 || sloChannel < 0 || sloChannel > 15 || maChannel == sloChannel)
        return nullptr;
    return std::make_shared<BisscLayer>(seed, maChannel, sloChannel);
}

} // namespace simpa
