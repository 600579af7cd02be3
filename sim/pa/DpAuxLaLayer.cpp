/*
 * Turns the AUX script into timed level changes on two logic-analyzer channels. The registrar
 * takes the channels from the trigger buffer, or keeps 15 and 14, and builds a layer for the
 * scenario's seed. For an episode the layer replays the script, folds what lies before the episode
 * into one opening level event and appends the changes inside it in time order. It keeps no state
 * between calls, so an episode renders the same whatever was rendered before it.
 */
#include "sim/pa/DpAuxLaLayer.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"

#include <algorithm>

namespace simpa {

namespace {

constexpr uint64_t kHalfPs = kDpAuxBitPs / 2;
constexpr uint64_t kSyncPs = 20 * kDpAuxBitPs;   // 16 zeros and SYNC-END before the start word

void zeros(std::vector<std::pair<uint64_t, bool>> &out, uint64_t from, int count)
{
    for (int k = 0; k < count; ++k) {
        out.push_back({from + uint64_t(k) * kDpAuxBitPs, true});
        out.push_back({from + uint64_t(k) * kDpAuxBitPs + kHalfPs, false});
    }
}

class DpAuxLayer : public sim::ScenarioLayer {
public:
    // The channels become shift counts and must be two different values in 0..15; MakeDpAuxLayer
    // checks this before it constructs a layer.
    DpAuxLayer(uint64_t seed, int aux, int hpd) : m_seed(seed), m_aux(aux), m_hpd(hpd) {}

    uint16_t channelMask() const override { return uint16_t((1u << m_aux) | (1u << m_hpd)); }
    uint16_t idleState() const override { return uint16_t(1u << m_hpd); }

    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t from = episode * sim::kEpisodePs, to = from + sim::kEpisodePs;
        const uint16_t auxBit = uint16_t(1u << m_aux), hpdBit = uint16_t(1u << m_hpd);
        // Levels at the episode's start: a transaction or an HPD pulse may
        // run across the boundary (the script's cycle is longer than an episode).
        bool aux = false, hpd = true;
        std::vector<sim::LayerEvent> events;
        const uint64_t cycle = from / kDpAuxCyclePs;
        // The previous cycle is replayed too, so that the levels it left behind carry into an
        // episode at the start of this one. Cycle 0 has no predecessor, and subtracting 1 would
        // wrap.
        for (uint64_t c = cycle ? cycle - 1 : 0; c <= cycle; ++c) {
            for (const DpAuxItem &it : DpAuxScript(c * kDpAuxCyclePs, m_seed)) {
                if (it.kind == DpAuxItem::HpdLow || it.kind == DpAuxItem::HpdHigh) {
                    const bool level = it.kind == DpAuxItem::HpdHigh;
                    if (it.startPs < from)
                        hpd = level;
                    else if (it.startPs < to)
                        events.push_back(sim::LayerEvent{it.startPs, hpdBit, uint16_t(level ? hpdBit : 0)});
                    continue;
                }
                // SYNC precedes startPs, so the window is widened by its 20 us: a request starting
                // 10 us after `to` drives the line from 10 us before it. A Wake has endPs equal to
                // startPs, and the same margin covers its 8 us burst.
                if (it.endPs + kSyncPs < from || it.startPs >= to + kSyncPs)
                    continue;
                for (const auto &l : DpAuxItemLevels(it)) {
                    if (l.first < from)
                        aux = l.second;
                    else if (l.first < to)
                        events.push_back(sim::LayerEvent{l.first, auxBit, uint16_t(l.second ? auxBit : 0)});
                }
            }
        }
        out.push_back(sim::LayerEvent{from, uint16_t(auxBit | hpdBit),
                                      uint16_t((aux ? auxBit : 0) | (hpd ? hpdBit : 0))});
        std::stable_sort(events.begin(), events.end(),
                         [](const sim::LayerEvent &a, const sim::LayerEvent &b) { return a.timePs < b.timePs; });
        out.insert(out.end(), events.begin(), events.end());
    }

private:
    uint64_t m_seed;
    int m_aux, m_hpd;
};

const sim::WorkModeLayerRegistrar dpAuxLayer(126, [](const sim::LaCaptureConfig &config,
                                                     const sim::TrafficScenario &scenario)
                                                    -> std::shared_ptr<const sim::ScenarioLayer> {
    int aux = 15, hpd = 14;
    DpAuxTriggerChannels(config.trigger, &aux, &hpd);
    return MakeDpAuxLayer(scenario.seed(), aux, hpd);
});

} // namespace

std::vector<std::pair<uint64_t, bool>> DpAuxItemLevels(const DpAuxItem &it)
{
    std::vector<std::pair<uint64_t, bool>> out;
    if (it.kind == DpAuxItem::Wake) {
        zeros(out, it.startPs, 8);
        return out;
    }
    if (it.kind != DpAuxItem::Request && it.kind != DpAuxItem::Reply)
        return out;
    // Needs a startPs of at least 20 us, or the subtraction wraps. For 1020 us the zeros begin at
    // 1000, SYNC-END goes high at 1016 and low at 1018, and the first data bit starts at 1020.
    const uint64_t s = it.startPs - kSyncPs;
    zeros(out, s, 16);
    out.push_back({s + 16 * kDpAuxBitPs, true});    // SYNC-END
    out.push_back({s + 18 * kDpAuxBitPs, false});
    uint64_t t = it.startPs;
    for (uint8_t byte : it.bytes)
        for (int b = 7; b >= 0; --b, t += kDpAuxBitPs) {
            const bool one = (byte >> b) & 1;
            // A 0 after a 1 finds the line already high, so its first entry repeats the level and
            // the edge comes in mid-bit.
            out.push_back({t, !one});
            out.push_back({t + kHalfPs, one});
        }
    out.push_back({t, true});                       // STOP
    out.push_back({t + 2 * kDpAuxBitPs, false});
    return out;
}

bool DpAuxTriggerChannels(const std::vector<uint8_t> &trigger, int *aux, int *hpd)
{
    // On failure neither output is written, which lets the registrar's defaults stand.
    if (trigger.size() != kDpAuxTrigBufferBytes)
        return false;
    // Low byte first: 00 80 reads as 0x8000 and gives AUX 15, HPD 14.
    const unsigned mask = unsigned(trigger[0] | trigger[1] << 8);
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) {
            *aux = c;
            *hpd = c == 0 ? 1 : c - 1;
            return true;
        }
    return false;
}

std::shared_ptr<const sim::ScenarioLayer> MakeDpAuxLayer(uint64_t seed, int aux, int hpd)
{
    if (aux < 0 || aux > 15 || hpd < 0 || hpd > 15 || aux == hpd)
        return nullptr;
    return std::make_shared<DpAuxLayer>(seed, aux, hpd);
}

} // namespace simpa
