#include "sim/pa/I2CFamilyLayers.h"

#include "sim/pa/HidI2CDevice.h"

namespace simpa {

namespace {

constexpr size_t kI2CFamilyBufferSize = 279;

class I2cBusLayer : public sim::ScenarioLayer {
public:
    I2cBusLayer(const sim::ScenarioParams &params, I2cTransactionSource source, int scl, int sda)
        : m_params(params), m_source(std::move(source)), m_scl(scl), m_sda(sda)
    {
    }
    uint16_t channelMask() const override { return uint16_t((1u << m_scl) | (1u << m_sda)); }
    uint16_t idleState() const override { return channelMask(); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint64_t from = episode * sim::kEpisodePs;
        std::vector<sim::LayerEvent> events;
        for (sim::I2cTransaction tx : m_source(from, from + sim::kEpisodePs)) {
            events.clear();
            sim::RenderI2cTransaction(m_params, tx, &events);
            for (const sim::LayerEvent &e : events)
                out.push_back(sim::LayerEvent{e.timePs, remap(e.mask), remap(e.value)});
        }
    }

private:
    uint16_t remap(uint16_t bits) const
    {
        uint16_t out = 0;
        if (bits & (1u << sim::channels::I2cScl))
            out |= uint16_t(1u << m_scl);
        if (bits & (1u << sim::channels::I2cSda))
            out |= uint16_t(1u << m_sda);
        return out;
    }

    sim::ScenarioParams m_params;
    I2cTransactionSource m_source;
    int m_scl, m_sda;
};

int lowestChannel(uint16_t mask)
{
    for (int ch = 0; ch < 16; ++ch)
        if (mask & (1u << ch))
            return ch;
    return -1;
}

// The channels of the capture: its trigger's, else the scenario's I2C channels.
void channelsOf(const sim::LaCaptureConfig &config, int *scl, int *sda)
{
    if (!I2CFamilyTriggerChannels(config.trigger, scl, sda)) {
        *scl = sim::channels::I2cScl;
        *sda = sim::channels::I2cSda;
    }
}

const sim::WorkModeLayerRegistrar i2cLayer(100, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    int scl = 0, sda = 0;
    channelsOf(config, &scl, &sda);
    if (scl == sim::channels::I2cScl && sda == sim::channels::I2cSda)
        return nullptr;   // where the scenario has them already
    const sim::TrafficScenario *s = &scenario;
    // The layer reads the scenario's own transactions; the scenario outlives it
    // (its layers go with it).
    return MakeI2cBusLayer(scenario.params(), [s](uint64_t from, uint64_t to) { return s->transactions(from, to).i2c; },
                           scl, sda);
});

const sim::WorkModeLayerRegistrar hidLayer(121, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    int scl = 0, sda = 0;
    channelsOf(config, &scl, &sda);
    const uint64_t seed = scenario.seed();
    const sim::ScenarioParams params = scenario.params();
    return MakeI2cBusLayer(params,
                           [seed, params](uint64_t from, uint64_t to) {
                               std::vector<sim::I2cTransaction> out;
                               for (HidTransaction &h : HidTouchTransactions(seed, params, from, to))
                                   out.push_back(std::move(h.tx));
                               return out;
                           },
                           scl, sda);
});

} // namespace

std::shared_ptr<const sim::ScenarioLayer> MakeI2cBusLayer(const sim::ScenarioParams &params, I2cTransactionSource source,
                                                          int scl, int sda)
{
    if (scl < 0 || scl > 15 || sda < 0 || sda > 15 || scl == sda)
        return nullptr;
    return std::make_shared<I2cBusLayer>(params, std::move(source), scl, sda);
}

bool I2CFamilyTriggerChannels(const std::vector<uint8_t> &trigger, int *scl, int *sda)
{
    if (trigger.size() != kI2CFamilyBufferSize)
        return false;
    const int c = lowestChannel(uint16_t(trigger[0] | trigger[1] << 8));
    const int d = lowestChannel(uint16_t(trigger[2] | trigger[3] << 8));
    if (c < 0 || d < 0 || c == d)
        return false;
    *scl = c;
    *sda = d;
    return true;
}

} // namespace simpa
