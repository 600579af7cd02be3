#include "sim/pa/SPIWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/SPIWords.h"
#include "sim/pa/EventWordSource.h"

namespace simpa {

uint64_t SPIWordPs(const sim::TrafficScenario &scenario, const sim::SpiTransfer &x, size_t index)
{
    return x.csLowPs + scenario.params().spiBitPs() * (1 + 8 * uint64_t(index) + 7);
}

namespace {

class SPIWordSource : public EventWordSource {
public:
    explicit SPIWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, sim::kEpisodePs), m_scenario(*c.scenario)
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const sim::SpiTransfer &x : m_scenario.transactions(fromPs, toPs).spi) {
            events.push_back({x.csLowPs, SPIFrameStartWord()});
            for (size_t i = 0; i < x.mosi.size() && i < x.miso.size(); ++i) {
                SPIEvent e;
                e.word = true;
                e.sdi = x.mosi[i];
                e.sdo = x.miso[i];
                e.levels = 1u << 1;   // CS asserted (low), clock high
                events.push_back({SPIWordPs(m_scenario, x, i), EncodeSPIEvent(e)});
            }
            events.push_back({x.csHighPs, SPIFrameEndWord()});
        }
    }

private:
    const sim::TrafficScenario &m_scenario;
};

const sim::PaWordSourceRegistrar registrar(101, "SPI", [](const sim::PaStreamConfig &c) {
    return makeSPIWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeSPIWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new SPIWordSource(config));
}

} // namespace simpa
