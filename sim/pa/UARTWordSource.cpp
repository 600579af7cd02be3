#include "sim/pa/UARTWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/UARTWords.h"

#include <algorithm>

namespace simpa {

uint64_t UARTReceivedPs(const sim::TrafficScenario &scenario, uint64_t startPs)
{
    const sim::ScenarioParams &p = scenario.params();
    return startPs + (p.uartCellPs(9) + p.uartCellPs(10)) / 2;
}

namespace {

class UARTWordSource : public sim::PaWordSource {
public:
    explicit UARTWordSource(const sim::PaStreamConfig &c)
        : m_scenario(*c.scenario), m_parityEvery(c.uartParityErrorEvery), m_framingEvery(c.uartFramingErrorEvery)
    {
        m_rate = c.sampleRate ? c.sampleRate : 100000ull;
    }

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        // Whole episodes are fetched ahead of the limit; a character is
        // reported once its stop bit has been sampled.
        while (m_fetchedUntil <= untilPs) {
            const uint64_t to = m_fetchedUntil + sim::kEpisodePs;
            for (const sim::UartChar &ch : m_scenario.transactions(m_fetchedUntil, to).uart)
                m_pending.push_back(ch);
            m_fetchedUntil = to;
        }
        size_t used = 0;
        for (; used < m_pending.size(); ++used) {
            const sim::UartChar &ch = m_pending[used];
            const uint64_t at = UARTReceivedPs(m_scenario, ch.startPs);
            if (at >= untilPs)
                break;
            advanceTo(at, out);
            UARTEvent e;
            e.value = ch.value;
            e.error = quint8(UARTErrorFor(m_ordinal++, m_parityEvery, m_framingEvery));
            e.levels = 0x1;   // Tx high (stop bit), Rx idle low
            out.push_back(EncodeUARTEvent(e));
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(used));
        // Keep the decoder's clock moving through idle stretches.
        advanceTo(untilPs, out);
    }

private:
    uint64_t tickOf(uint64_t ps) const
    {
        return (ps / 1000000ull) * m_rate / 1000000ull + (ps % 1000000ull) * m_rate / 1000000000000ull;
    }

    void advanceTo(uint64_t ps, std::vector<uint32_t> &out)
    {
        const uint64_t tick = std::max(tickOf(ps), m_tick);
        uint64_t delta = tick - m_tick;
        while (delta > 0) {
            const uint32_t part = uint32_t(std::min<uint64_t>(delta, 0x1FFFFFFFu));
            out.push_back(EncodeTimeWord(part));
            delta -= part;
        }
        m_tick = tick;
    }

    const sim::TrafficScenario &m_scenario;
    uint64_t m_parityEvery = 0;
    uint64_t m_framingEvery = 0;
    uint64_t m_rate = 100000;
    uint64_t m_fetchedUntil = 0;
    uint64_t m_tick = 0;
    uint64_t m_ordinal = 0;
    std::vector<sim::UartChar> m_pending;
};

const sim::PaWordSourceRegistrar registrar(102, "UART", [](const sim::PaStreamConfig &c) {
    return makeUARTWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeUARTWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new UARTWordSource(config));
}

} // namespace simpa
