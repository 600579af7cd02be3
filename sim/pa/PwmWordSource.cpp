#include "sim/pa/PwmWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/WordClock.h"

#include <algorithm>
#include <map>

namespace simpa {

namespace {

// 1 kHz, 50 Hz, 20 kHz, 5 kHz, 200 Hz and 2 kHz.
constexpr uint64_t kPeriodsPs[kPwmSignals] = {1000000000ull, 20000000000ull, 50000000ull,
                                              200000000ull,  5000000000ull,  500000000ull};
constexpr int kScenarioLine = 12;

uint64_t mix(uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

PwmSignalPlan PwmSignal(uint64_t seed, int j)
{
    PwmSignalPlan p;
    p.pulseLine = 2 * j;
    p.dirLine = 2 * j + 1;
    p.periodPs = kPeriodsPs[j];
    // every 20 .. 170 ms, by the seed
    p.dirFlipPs = (20 + 10 * (mix(seed * 31 + uint64_t(j)) % 16)) * 1000000000ull;
    return p;
}

uint64_t PwmHighPs(uint64_t seed, int j, uint64_t k)
{
    // The duty ramps from 10 % to 90 % in 81 periods, then starts again.
    const uint64_t step = (k + mix(seed + uint64_t(j)) % 81) % 81;
    return kPeriodsPs[j] * (10 + step) / 100;
}

int PwmDirectionAt(uint64_t seed, int j, uint64_t ps)
{
    return int((ps / PwmSignal(seed, j).dirFlipPs + uint64_t(j)) & 1);
}

std::vector<PwmChange> PwmChangesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs)
{
    std::vector<PwmChange> out;
    if (toPs <= fromPs)
        return out;
    // line changes: time -> (mask of lines, their levels)
    std::map<uint64_t, std::pair<uint16_t, uint16_t>> at;
    auto put = [&at, fromPs, toPs](uint64_t t, int line, int level) {
        if (t < fromPs || t >= toPs)
            return;
        auto &e = at[t];
        e.first = uint16_t(e.first | (1u << line));
        e.second = uint16_t((e.second & ~(1u << line)) | (level ? 1u << line : 0u));
    };
    // The levels just before fromPs (the lines rest low before the first period).
    uint16_t levels = 0;
    const bool before = fromPs > 0;
    const uint64_t prior = before ? fromPs - 1 : 0;
    auto levelAt = [seed](int j, uint64_t t) {
        const uint64_t p = kPeriodsPs[j], k = t / p;
        return (t - k * p) < PwmHighPs(seed, j, k) ? 1 : 0;
    };
    for (int j = 0; j < kPwmSignals; ++j) {
        const PwmSignalPlan s = PwmSignal(seed, j);
        if (before && levelAt(j, prior))
            levels = uint16_t(levels | (1u << s.pulseLine));
        if (before && PwmDirectionAt(seed, j, prior))
            levels = uint16_t(levels | (1u << s.dirLine));
        for (uint64_t k = fromPs / s.periodPs; k * s.periodPs < toPs; ++k) {
            put(k * s.periodPs, s.pulseLine, 1);
            put(k * s.periodPs + PwmHighPs(seed, j, k), s.pulseLine, 0);
        }
        put(0, s.dirLine, PwmDirectionAt(seed, j, 0));   // the level at capture start
        for (uint64_t k = std::max<uint64_t>(1, fromPs / s.dirFlipPs); k * s.dirFlipPs < toPs; ++k)
            put(k * s.dirFlipPs, s.dirLine, PwmDirectionAt(seed, j, k * s.dirFlipPs));
    }
    // The shared scenario's PWM line.
    {
        const uint64_t p = sim::kPwmPeriodPs, k0 = fromPs / p, kp = prior / p;
        if (before && prior - kp * p < sim::TrafficScenario::pwmHighPs(kp * p))
            levels = uint16_t(levels | (1u << kScenarioLine));
        for (uint64_t k = k0; k * p < toPs; ++k) {
            put(k * p, kScenarioLine, 1);
            put(k * p + sim::TrafficScenario::pwmHighPs(k * p), kScenarioLine, 0);
        }
    }
    for (const auto &e : at) {
        const uint16_t next = uint16_t((levels & ~e.second.first) | e.second.second);
        if (next != levels)
            out.push_back({e.first, next});
        levels = next;
    }
    return out;
}

namespace {

class PwmWordSource : public sim::PaWordSource {
public:
    explicit PwmWordSource(const sim::PaStreamConfig &c) : m_clock(c.sampleRate), m_seed(c.seed) {}

    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        if (untilPs <= m_donePs)
            return;
        for (const PwmChange &c : PwmChangesIn(m_seed, m_donePs, untilPs)) {
            const uint64_t tick = std::max(m_clock.tickOf(c.timePs), m_lastTick);
            if (c.levels == m_levels)
                continue;
            uint64_t delta = tick - m_lastTick;
            if (delta > kPwmMaxTicks) {
                // A long gap goes in time words; the event follows at once.
                while (delta > 0) {
                    const uint32_t part = uint32_t(std::min<uint64_t>(delta, 0x1FFFFFFFu));
                    out.push_back(EncodeTimeWord(part));
                    delta -= part;
                }
            }
            out.push_back(EncodePwmEvent(c.levels, uint32_t(delta)));
            m_lastTick = tick;
            m_levels = c.levels;
        }
        m_donePs = untilPs;
        // The firmware's counter runs on: a gap that outgrows an event's tick
        // field is reported before the next change.
        const uint64_t now = m_clock.tickOf(untilPs);
        if (now > m_lastTick + kPwmMaxTicks) {
            out.push_back(EncodeTimeWord(uint32_t(std::min<uint64_t>(now - m_lastTick, 0x1FFFFFFFu))));
            m_lastTick += std::min<uint64_t>(now - m_lastTick, 0x1FFFFFFFu);
        }
    }

private:
    WordClock m_clock;
    uint64_t m_seed;
    uint64_t m_donePs = 0;
    uint64_t m_lastTick = 0;
    uint16_t m_levels = 0;
};

const sim::PaWordSourceRegistrar registrar(116, "PWM", [](const sim::PaStreamConfig &c) {
    return makePwmWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makePwmWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new PwmWordSource(config));
}

} // namespace simpa
