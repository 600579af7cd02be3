#include "sim/pa/SPIWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/SPIWords.h"
#include "sim/pa/WordClock.h"

namespace simpa {

uint64_t SPIWordPs(const sim::TrafficScenario &scenario, const sim::SpiTransfer &x, size_t index)
{
    return x.csLowPs + scenario.params().spiBitPs() * (1 + 8 * uint64_t(index) + 7);
}

namespace {

class SPIWordSource : public sim::PaWordSource {
public:
    explicit SPIWordSource(const sim::PaStreamConfig &c) : m_scenario(*c.scenario), m_clock(c.sampleRate) {}

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        // Whole episodes are fetched ahead of the limit; each event is
        // reported once the limit has passed it.
        while (m_fetchedUntil <= untilPs) {
            const uint64_t to = m_fetchedUntil + sim::kEpisodePs;
            for (const sim::SpiTransfer &x : m_scenario.transactions(m_fetchedUntil, to).spi) {
                m_pending.push_back({x.csLowPs, SPIFrameStartWord()});
                for (size_t i = 0; i < x.mosi.size() && i < x.miso.size(); ++i) {
                    SPIEvent e;
                    e.word = true;
                    e.sdi = x.mosi[i];
                    e.sdo = x.miso[i];
                    e.levels = 1u << 1;   // CS asserted (low), clock high
                    m_pending.push_back({SPIWordPs(m_scenario, x, i), EncodeSPIEvent(e)});
                }
                m_pending.push_back({x.csHighPs, SPIFrameEndWord()});
            }
            m_fetchedUntil = to;
        }
        size_t used = 0;
        for (; used < m_pending.size() && m_pending[used].first < untilPs; ++used) {
            m_clock.advanceTo(m_pending[used].first, out);
            out.push_back(m_pending[used].second);
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(used));
        // Keep the decoder's clock moving through idle stretches.
        m_clock.advanceTo(untilPs, out);
    }

private:
    const sim::TrafficScenario &m_scenario;
    WordClock m_clock;
    uint64_t m_fetchedUntil = 0;
    std::vector<std::pair<uint64_t, uint32_t>> m_pending;   // time, event word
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
