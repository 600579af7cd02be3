#include "sim/la/I3cLaTraffic.h"

#include "sim/core/SimJournal.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CFamilyLayers.h"

#include <algorithm>

namespace simla {

namespace {

constexpr uint64_t kScriptOffsetPs = 300 * sim::kPsPerUs;
constexpr uint8_t kBroadcast = 0x7E;
constexpr uint8_t kBadBroadcast = 0x7F;   // 7Eh with its lowest bit wrong

// A PID, BCR and DCR per target (the answer of an ENTDAA round, first byte first).
const uint8_t kTargetIdentity[4][8] = {
    {0x04, 0x6A, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC},
    {0x04, 0x6A, 0x12, 0x34, 0x56, 0x79, 0x46, 0x64},
    {0x01, 0x1F, 0x00, 0x00, 0x10, 0x02, 0x26, 0x10},
    {0x02, 0x2B, 0x73, 0x00, 0x00, 0x01, 0x06, 0x00},
};

uint64_t mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ (x >> 33);
}

// Draws one frame after another onto SCL (bit 0) and SDA (bit 1).
class Bus {
public:
    Bus(uint64_t t0, uint64_t bitPs, std::vector<sim::LayerEvent> *out) : m_t(t0), m_bit(bitPs), m_out(out) {}

    uint64_t now() const { return m_t; }

    void start(I3cLaFrame &f)
    {
        m_t += 20 * m_bit;   // the bus free before it
        f.startPs = m_t;
        f.rises.emplace_back();
        setSda(false);
        m_t += m_bit;
        setScl(false);
    }
    void repeatedStart(I3cLaFrame &f)
    {
        m_t += m_bit / 4;
        setSda(true);
        m_t += m_bit / 4;
        setScl(true);
        m_t += m_bit / 2;
        setSda(false);
        m_t += m_bit / 2;
        setScl(false);
        f.rises.emplace_back();
    }
    void stop(I3cLaFrame &f)
    {
        m_t += m_bit / 4;
        setSda(false);
        m_t += m_bit / 4;
        setScl(true);
        m_t += m_bit / 2;
        setSda(true);
        f.stopPs = m_t;
        m_t += m_bit;
    }
    // One bit: SDA set in the low phase, sampled at the SCL rise.
    void bit(I3cLaFrame &f, bool v, bool openDrain)
    {
        const uint64_t p = openDrain ? 2 * m_bit : m_bit;
        m_t += p / 8;
        setSda(v);
        m_t += p * 3 / 8;
        setScl(true);
        f.rises.back().push_back(m_t);
        m_t += p / 2;
        setScl(false);
    }
    void byte(I3cLaFrame &f, uint8_t v, bool ninth, bool openDrain)
    {
        for (int k = 7; k >= 0; --k)
            bit(f, (v >> k) & 1, openDrain);
        bit(f, ninth, openDrain);
    }
    void address(I3cLaFrame &f, uint8_t addr, bool read, bool ack)
    {
        byte(f, uint8_t(addr << 1 | (read ? 1 : 0)), !ack, true);
    }
    void written(I3cLaFrame &f, uint8_t v, bool wrongT = false)
    {
        byte(f, v, i3cOddParityBit(v) != wrongT, false);
    }

private:
    void setSda(bool v)
    {
        if (v == m_sda)
            return;
        m_sda = v;
        emit(2, v ? 2 : 0);
    }
    void setScl(bool v)
    {
        if (v == m_scl)
            return;
        m_scl = v;
        emit(1, v ? 1 : 0);
    }
    void emit(uint16_t mask, uint16_t value)
    {
        if (m_out)
            m_out->push_back(sim::LayerEvent{m_t, mask, value});
    }

    uint64_t m_t;
    uint64_t m_bit;
    std::vector<sim::LayerEvent> *m_out;
    bool m_scl = true, m_sda = true;
};

void daaRound(Bus &bus, I3cLaFrame &f, const uint8_t identity[8], uint8_t da, bool wrongParity)
{
    bus.repeatedStart(f);
    bus.address(f, kBroadcast, true, true);
    for (int b = 0; b < 8; ++b)
        for (int k = 7; k >= 0; --k)
            bus.bit(f, (identity[b] >> k) & 1, true);
    int ones = 0;
    for (int k = 6; k >= 0; --k) {
        bus.bit(f, (da >> k) & 1, true);
        ones += (da >> k) & 1;
    }
    bus.bit(f, ((ones & 1) == 0) != wrongParity, true);
    bus.bit(f, false, true);   // the target's ACK
}

void broadcastHeader(Bus &bus, I3cLaFrame &f, uint8_t ccc, bool wrongT = false)
{
    bus.start(f);
    bus.address(f, kBroadcast, false, true);
    bus.written(f, ccc, wrongT);
    f.ccc = ccc;
}

} // namespace

uint64_t I3cLaFrame::unitEndPs(size_t segment, size_t unit) const
{
    if (segment >= rises.size() || 9 * unit + 8 >= rises[segment].size())
        return ~0ull;
    return rises[segment][9 * unit + 8];
}

uint64_t i3cLaBitPs(uint64_t sampleRate)
{
    const uint64_t period = sampleRate ? 1000000000000ull / sampleRate : 5000;
    return std::min<uint64_t>(std::max<uint64_t>(16 * period, 80000), 2000000);
}

std::vector<I3cLaFrame> i3cLaFrames(uint64_t seed, uint64_t episode, uint64_t bitPs, uint32_t errorMask,
                                    std::vector<sim::LayerEvent> *events)
{
    std::vector<I3cLaFrame> frames;
    Bus bus(episode * sim::kEpisodePs + kScriptOffsetPs, bitPs, events);
    const uint64_t r = mix(seed * 0x9E3779B97F4A7C15ull + episode);
    auto add = [&](const char *what, int error) -> I3cLaFrame & {
        frames.emplace_back();
        frames.back().what = what;
        frames.back().error = error;
        return frames.back();
    };
    {
        I3cLaFrame &f = add("RSTDAA", -1);
        broadcastHeader(bus, f, 0x06);
        bus.stop(f);
    }
    {
        I3cLaFrame &f = add("ENTDAA", -1);
        broadcastHeader(bus, f, 0x07);
        for (int t = 0; t < 3; ++t)
            daaRound(bus, f, kTargetIdentity[t], kI3cDynamicAddress[t], false);
        bus.repeatedStart(f);
        bus.address(f, kBroadcast, true, false);   // no target left
        bus.stop(f);
    }
    {
        I3cLaFrame &f = add("ENEC", -1);
        broadcastHeader(bus, f, 0x00);
        f.data = {0x01};
        bus.written(f, 0x01);
        bus.stop(f);
    }
    auto privateFrame = [&](const char *what, int error, uint8_t address, bool read, std::vector<uint8_t> data,
                            bool wrongT) {
        I3cLaFrame &f = add(what, error);
        f.address = address;
        f.data = data;
        bus.start(f);
        bus.address(f, kBroadcast, false, true);
        bus.repeatedStart(f);
        bus.address(f, address, read, true);
        for (size_t k = 0; k < data.size(); ++k) {
            if (read)
                bus.byte(f, data[k], k + 1 < data.size(), false);   // T: more data follows
            else
                bus.written(f, data[k], wrongT);
        }
        bus.stop(f);
    };
    privateFrame("write", -1, kI3cDynamicAddress[0], false, {uint8_t(r), uint8_t(r >> 8)}, false);
    privateFrame("read", -1, kI3cDynamicAddress[1], true, {0xC3, 0x3C}, false);
    privateFrame("write", -1, kI3cDynamicAddress[2], false, {uint8_t(r >> 32), uint8_t(r >> 40), uint8_t(r >> 48)},
                 false);

    for (int k = 0; k < 6; ++k) {
        if (!(errorMask & (1u << k)))
            continue;
        static const char *const names[6] = {"TE0", "TE1", "TE2", "TE3", "TE4", "TE5"};
        switch (k) {
        case 0: {
            I3cLaFrame &f = add(names[k], k);
            bus.start(f);
            bus.address(f, kBadBroadcast, false, false);
            bus.stop(f);
            break;
        }
        case 1: {
            I3cLaFrame &f = add(names[k], k);
            broadcastHeader(bus, f, 0x01, true);
            f.data = {0x08};
            bus.written(f, 0x08);
            bus.stop(f);
            break;
        }
        case 2:
            privateFrame(names[k], k, kI3cDynamicAddress[0], false, {0x5A}, true);
            break;
        case 3: {
            I3cLaFrame &f = add(names[k], k);
            broadcastHeader(bus, f, 0x07);
            daaRound(bus, f, kTargetIdentity[3], kI3cTe3Address, true);
            bus.repeatedStart(f);
            bus.address(f, kBroadcast, true, false);
            bus.stop(f);
            break;
        }
        case 4: {
            I3cLaFrame &f = add(names[k], k);
            broadcastHeader(bus, f, 0x07);
            bus.repeatedStart(f);
            bus.address(f, kBadBroadcast, false, false);
            bus.stop(f);
            break;
        }
        case 5: {
            I3cLaFrame &f = add(names[k], k);
            broadcastHeader(bus, f, 0x90);
            bus.stop(f);
            break;
        }
        }
    }
    return frames;
}

namespace {

class I3cLaLayer : public sim::ScenarioLayer {
public:
    I3cLaLayer(uint64_t seed, uint64_t bitPs, uint32_t errors, int scl, int sda)
        : m_seed(seed), m_bitPs(bitPs), m_errors(errors), m_scl(scl), m_sda(sda)
    {
    }
    uint16_t channelMask() const override { return uint16_t((1u << m_scl) | (1u << m_sda)); }
    uint16_t idleState() const override { return channelMask(); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        std::vector<sim::LayerEvent> events;
        i3cLaFrames(m_seed, episode, m_bitPs, m_errors, &events);
        for (const sim::LayerEvent &e : events)
            out.push_back(sim::LayerEvent{e.timePs, remap(e.mask), remap(e.value)});
    }

private:
    uint16_t remap(uint16_t bits) const
    {
        return uint16_t(((bits & 1) ? 1u << m_scl : 0u) | ((bits & 2) ? 1u << m_sda : 0u));
    }

    uint64_t m_seed, m_bitPs;
    uint32_t m_errors;
    int m_scl, m_sda;
};

const sim::WorkModeLayerRegistrar i3cLayer(125, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    int scl = sim::channels::I2cScl, sda = sim::channels::I2cSda;
    if (!simpa::I2CFamilyTriggerChannels(config.trigger, &scl, &sda)) {
        scl = sim::channels::I2cScl;
        sda = sim::channels::I2cSda;
    }
    const uint64_t bitPs = i3cLaBitPs(config.sampleRate);
    // The bus as drawn: its channels, bit period, injected errors; HDR-DDR
    // words are left out of the logic-analyzer channels (last argument 0).
    sim::CallJournal::instance().record("simLaI3cBus", {scl, sda, (long long)bitPs,
                                                        (long long)scenario.params().i3cLaErrors, 0});
    return makeI3cLaLayer(scenario.seed(), bitPs, scenario.params().i3cLaErrors, scl, sda);
});

} // namespace

std::shared_ptr<const sim::ScenarioLayer> makeI3cLaLayer(uint64_t seed, uint64_t bitPs, uint32_t errorMask, int scl,
                                                         int sda)
{
    if (scl < 0 || scl > 15 || sda < 0 || sda > 15 || scl == sda || bitPs == 0)
        return nullptr;
    return std::make_shared<I3cLaLayer>(seed, bitPs, errorMask & 0x3F, scl, sda);
}

} // namespace simla
