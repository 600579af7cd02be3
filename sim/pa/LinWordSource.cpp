/*
 * Reports the LIN frames as timed event words. The constructor reads the seed and the parameter
 * block once; fetch then takes the frames of each requested window from LinFrames and has
 * LinFrameEvents translate them.
 */
#include "sim/pa/LinWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/EventWordSource.h"

namespace simpa {

namespace {

constexpr uint32_t kReceived = 1u << 10, kBreak = 1u << 9, kFrameEnd = 1u << 8;

class LinWordSource : public EventWordSource {
public:
    LinWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, sim::kEpisodePs), m_seed(c.scenario ? c.scenario->seed() : c.seed),
          m_setup(LinSetupOfBlock(c.param, c.sampleRate))
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const LinFrame &f : LinFrames(m_seed, m_setup.cluster, fromPs, toPs))
            LinFrameEvents(f, m_setup, events);
    }

private:
    uint64_t m_seed;
    LinFirmwareSetup m_setup;
};

const sim::PaWordSourceRegistrar registrar(110, "LIN", [](const sim::PaStreamConfig &c) {
    return makeLinWordSource(c);
});

} // namespace

LinFirmwareSetup LinSetupOfBlock(const std::vector<uint8_t> &b, uint64_t sampleRate)
{
    LinFirmwareSetup s;
    if (b.size() < 516)
        return s;
    const unsigned mask = unsigned(b[0]) | unsigned(b[1]) << 8;
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) {
            s.channel = c;
            break;
        }
    s.cluster.lin2x = (b[110] >> 5) & 1;
    s.cluster.enhanced = (b[110] >> 6) & 1;
    // Takes all of byte 113, unlike LinClusterOfTrigger, which masks it to three bits.
    const uint32_t spb = uint32_t(b[111]) | uint32_t(b[112]) << 8 | uint32_t(b[113]) << 16;
    s.cluster.baud = (spb && sampleRate) ? LinNearestBaud(double(sampleRate) / double(spb)) : 9600;
    return s;
}

void LinFrameEvents(const LinFrame &f, const LinFirmwareSetup &setup, std::vector<std::pair<uint64_t, uint32_t>> &out)
{
    const uint32_t baud = setup.cluster.baud;
    // The line is high at each reported moment, so its own bit is set: channel 3 gives bit 17. The
    // field holds 14 channels, so 14 and 15 show no level.
    const uint32_t levels = setup.channel < 14 ? (1u << setup.channel) << 14 : 0u;
    auto word = [&](uint32_t bits) { return 0x80000000u | levels | bits; };
    // The middle of a character's stop bit.
    auto received = [&](uint64_t start) { return (LinCellPs(baud, start, 9) + LinCellPs(baud, start, 10)) / 2; };
    out.push_back({f.breakEndPs, word(kBreak)});
    if (f.fault == LinFault::WakeUp)
        return;
    if (f.sync != 0x55) {
        out.push_back({received(f.charPs[0]), word(kReceived | f.sync | (1u << 11))});
        return;
    }
    out.push_back({received(f.charPs[0]), word(kReceived | f.sync)});
    // Rebuilds the parity from the low six bits: D0h fails because 10h gives 50h. The frame is
    // still reported to its end.
    const bool parityOk = LinProtectedId(f.pid & 0x3F) == f.pid;
    out.push_back({received(f.charPs[1]), word(kReceived | f.pid | (parityOk ? 0u : 2u << 11))});
    for (size_t k = 0; k < f.data.size(); ++k)
        out.push_back({received(f.charPs[2 + k]), word(kReceived | f.data[k])});
    // Judged by the programmed setup, not by the frame's enhancedChecksum. The identifier goes in
    // as sent, so a parity fault does not also raise a checksum error.
    const bool enhanced = LinUsesEnhanced(setup.cluster, f.pid);
    const uint8_t expected = LinChecksum(f.data.data(), f.data.size(), enhanced ? f.pid : -1);
    const uint64_t at = received(f.charPs.back());
    if (f.checksum != expected) {
        out.push_back({at, word(3u << 11)});
        return;
    }
    if (!setup.cluster.lin2x) {
        out.push_back({at, word(kReceived | kFrameEnd | f.checksum)});
        return;
    }
    out.push_back({at, word(kReceived | f.checksum)});
    // Falls 9.5 bits after the frame's end, just ahead of the next break, which comes after 10
    // idle bits at the earliest.
    out.push_back({LinCellPs(baud, at, kLinBitsPerChar), word(kReceived | kFrameEnd | expected)});
}

std::unique_ptr<sim::PaWordSource> makeLinWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new LinWordSource(config));
}

} // namespace simpa
