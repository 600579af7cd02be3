#include "sim/pa/ProfibusWordSource.h"

#include "sim/pa/EventWordSource.h"

#include <algorithm>

namespace simpa {

uint64_t ProfibusBitPs(const std::vector<uint8_t> &p, uint64_t sampleRate)
{
    if (p.size() >= 113 && sampleRate > 0) {
        const uint64_t spb = uint64_t(p[109]) | uint64_t(p[110]) << 8;
        if (spb > 0)
            return std::max<uint64_t>(spb * 1000000000000ull / sampleRate, 1);
    }
    return 1000000000000ull / 9600;
}

std::vector<std::pair<uint64_t, ProfibusTelegram>> ProfibusTelegramsIn(uint64_t seed, uint64_t bitPs, uint64_t fromPs,
                                                                       uint64_t toPs)
{
    std::vector<std::pair<uint64_t, ProfibusTelegram>> out;
    const uint64_t cyclePs = ProfibusCycleBits() * std::max<uint64_t>(bitPs, 1);
    for (uint64_t c = (fromPs + cyclePs - 1) / cyclePs; c * cyclePs < toPs; ++c)
        for (int p = 0; p < kProfibusCycleTelegrams; ++p)
            out.push_back({c * cyclePs + ProfibusTelegramStartBits(p) * bitPs, ProfibusTelegramOf(seed, c, p)});
    return out;
}

namespace {

class ProfibusWordSource : public EventWordSource {
public:
    ProfibusWordSource(const sim::PaStreamConfig &c, uint64_t bitPs)
        : EventWordSource(c.sampleRate, 4 * ProfibusCycleBits() * bitPs), m_seed(c.seed), m_bitPs(bitPs)
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const auto &[startPs, t] : ProfibusTelegramsIn(m_seed, m_bitPs, fromPs, toPs)) {
            events.push_back({startPs, ProfibusEventWord(0, false, true, false, 0, 0)});
            for (size_t k = 0; k < t.chars.size(); ++k) {
                const bool last = k + 1 == t.chars.size();
                const int error = int(k) == t.errorAt ? t.errorCode : 0;
                events.push_back({ProfibusCharReportPs(startPs, m_bitPs, k),
                                  ProfibusEventWord(t.chars[k], true, false, last, error, 1)});
            }
        }
    }

private:
    uint64_t m_seed;
    uint64_t m_bitPs;
};

const sim::PaWordSourceRegistrar registrar(112, "ProfiBus", [](const sim::PaStreamConfig &c) {
    return makeProfibusWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeProfibusWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new ProfibusWordSource(config, ProfibusBitPs(config.param, config.sampleRate)));
}

} // namespace simpa
