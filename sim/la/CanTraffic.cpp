/*
 * Turns a seed's CAN frames into level changes on one logic channel. The registrars build a layer
 * through makeCanLayer; its render asks canBusFrames for the frames that start in an episode,
 * expands them with canWire into timed bits and emits just the edges. canBusFrames calls canWire
 * too, to learn where a frame ends so that an overload frame can be placed there. The layer keeps
 * only its seed and channel bit, so render carries nothing from one episode to the next.
 */
#include "sim/la/CanTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"

namespace simla {

namespace {

void pushBits(std::vector<uint8_t> &bits, uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i)
        bits.push_back(uint8_t((value >> i) & 1));
}

// Three Gray code bits, then a bit that makes the number of ones even: count 5 gives gray 5 ^ 2 =
// 7 and parity 1, so 1111.
uint8_t grayWithParity(int count)
{
    const uint8_t gray = uint8_t((count ^ (count >> 1)) & 7);
    const uint8_t parity = uint8_t(((gray >> 2) ^ (gray >> 1) ^ gray) & 1);
    return uint8_t((gray << 1) | parity);
}

class CanLayer : public sim::ScenarioLayer {
public:
    CanLayer(uint64_t seed, int channel) : m_seed(seed), m_bit(uint16_t(1u << channel)) {}
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return m_bit; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        // Agrees with idleState. Whatever canWire lays out ends recessive, so the line is high
        // again after a frame and the gaps need no edge.
        bool level = true;
        for (const simpa::CANFrame &f :
             canBusFrames(m_seed, episode * sim::kEpisodePs, (episode + 1) * sim::kEpisodePs)) {
            for (const CanWireBit &b : canWire(f)) {
                if (b.level == level)
                    continue;
                level = b.level;
                out.push_back({b.startPs, m_bit, level ? m_bit : uint16_t(0)});
            }
        }
    }

private:
    uint64_t m_seed;
    uint16_t m_bit;
};

const sim::WorkModeLayerRegistrar canLayer(104, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    const int ch = config.trigger.size() >= 2 ? maskChannel(config.trigger.data()) : 15;
    return makeCanLayer(scenario.seed(), ch < 0 ? 15 : ch);
});

// An "laProtocols" entry: the bus on its channel (at its one rate).
const sim::LaProtocolLayerRegistrar canEntry("can", 104, [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                           const sim::TrafficScenario &s) {
    // Without a channel, -1 makes makeCanLayer return null; there is no fallback to 15 here.
    return makeCanLayer(s.seed(), e.channels.empty() ? -1 : int(e.channels[0]));
});

} // namespace

std::vector<CanWireBit> canWire(const simpa::CANFrame &f)
{
    // 2,000,000 ps and 500,000 ps; both divisions are exact, so no rounding builds up along a
    // frame.
    const uint64_t nominal = 1000000000000ull / kCanBitRate, fast = 1000000000000ull / kCanDataRate;
    std::vector<CanWireBit> out;
    uint64_t at = f.startPs;
    auto put = [&](bool level, bool stuff, int field, uint64_t len) {
        out.push_back({at, len, level, stuff, field});
        at += len;
    };
    // The stuffing loop would break up six dominant bits, so these frames return before it.
    if (f.kind == simpa::CANFrameKind::ErrorFrame || f.kind == simpa::CANFrameKind::Overload) {
        for (int i = 0; i < 6; ++i)
            put(false, false, i, nominal);
        for (int i = 0; i < 8; ++i)
            put(true, false, 6 + i, nominal);
        return out;
    }
    std::vector<uint8_t> bits = simpa::CANFrameBits(f, true);
    // The unstuffed index of BRS (the data phase runs from the bit after it).
    const int brsIndex = f.extended ? 35 : 16;
    // Index 16 counts start of frame (0), identifier (1-11), then four bits before BRS; an
    // extended frame has 19 more.
    const bool switchRate = f.fd && f.brs;
    if (!f.fd)
        pushBits(bits, f.crc, 15);
    // Dynamic stuffing.
    int run = 0;
    // Neither 0 nor 1, so the first bit opens a run of 1.
    int last = 2;
    for (size_t i = 0; i < bits.size(); ++i) {
        // The comparison is strict: BRS itself is still sent at the nominal rate.
        const bool fastBit = switchRate && int(i) > brsIndex;
        put(bits[i] != 0, false, int(i), fastBit ? fast : nominal);
        run = bits[i] == last ? run + 1 : 1;
        last = bits[i];
        if (run == 5) {
            put(bits[i] == 0, true, -1, fastBit ? fast : nominal);
            last = !bits[i];
            // The stuff bit counts towards the next run: after 00000 and its stuffed 1, four more
            // ones bring another stuff bit.
            run = 1;
        }
    }
    int field = int(bits.size());
    if (f.fd) {
        // The CRC field: (ISO) the stuff count, then the CRC, with a fixed
        // stuff bit of the other level before every four bits.
        std::vector<uint8_t> crcField;
        pushBits(crcField, grayWithParity(f.stuffCount), 4);
        pushBits(crcField, f.crc, f.data.size() > 16 ? 21 : 17);
        const uint64_t len = switchRate ? fast : nominal;
        for (size_t i = 0; i < crcField.size(); ++i) {
            // 21 or 25 bits take 6 or 7 fixed stuff bits. The first is the inverse of the last bit
            // sent, which may be a dynamic stuff bit.
            if (i % 4 == 0)
                put(last == 0, true, -1, len);
            put(crcField[i] != 0, false, field++, len);
            last = crcField[i];
        }
    }
    put(true, false, field++, nominal);            // CRC delimiter
    put(!f.ack, false, field++, nominal);          // ACK slot
    put(true, false, field++, nominal);            // ACK delimiter
    for (int i = 0; i < 7; ++i)
        put(true, false, field++, nominal);        // end of frame
    return out;
}

std::vector<simpa::CANFrame> canBusFrames(uint64_t seed, uint64_t fromPs, uint64_t toPs)
{
    // Starts at the episode boundary, because an overload frame's place depends on the frame
    // before it, which may lie before fromPs.
    const uint64_t from = fromPs - fromPs % sim::kEpisodePs;
    std::vector<simpa::CANFrame> frames = simpa::CANFramesIn(seed, from, toPs);
    // An overload frame follows the frame before it at the first bit of the intermission.
    uint64_t lastEnd = 0;
    for (simpa::CANFrame &f : frames) {
        if (f.kind == simpa::CANFrameKind::Overload && lastEnd && lastEnd < f.startPs)
            f.startPs = lastEnd;
        // Measured after the move, so a further overload frame follows the new end.
        const std::vector<CanWireBit> w = canWire(f);
        lastEnd = w.empty() ? f.startPs : w.back().startPs + w.back().lengthPs;
    }
    // The window is applied to the moved start times, which also drops the frames read only for
    // the lead-in.
    std::vector<simpa::CANFrame> out;
    for (simpa::CANFrame &f : frames)
        if (f.startPs >= fromPs && f.startPs < toPs)
            out.push_back(std::move(f));
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeCanLayer(uint64_t seed, int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<CanLayer>(seed, channel);
}

} // namespace simla
