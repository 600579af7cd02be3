#include "sim/la/SentTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"

namespace simla {

namespace {

constexpr uint64_t kLowTicks = 5;
constexpr uint32_t kSentWorkMode = 0x11003E8;

// The remainder of the bit string (most significant first) divided by the
// polynomial of degree `width`.
uint32_t remainder(const std::vector<uint8_t> &bits, uint32_t poly, int width)
{
    uint32_t r = 0;
    for (uint8_t b : bits) {
        r = (r << 1) | (b & 1);
        if (r >> width)
            r ^= poly;
    }
    return r;
}

int bitOf(uint32_t v, int i) { return int((v >> i) & 1); }

// The status bits 2 and 3 of message `number` (bit 0 bit 2, bit 1 bit 3).
int serialBits(uint64_t number)
{
    const SentSerialMessage m = sentSerialOf(number);
    const int r = int(number - m.first);
    if (!m.enhanced) {
        const uint32_t word = uint32_t(m.id << 12 | m.data << 4 | m.crc);
        return bitOf(word, 15 - r) | (r == 0 ? 2 : 0);
    }
    int b2 = 0, b3 = 0;
    if (r < 6) {
        b2 = bitOf(uint32_t(m.crc), 5 - r);
        b3 = 1;
    } else {
        b2 = bitOf(uint32_t(m.data), 17 - r);
        if (r >= 8 && r <= 11)
            b3 = bitOf(uint32_t(m.id), 15 - r);
        else if (r >= 13 && r <= 16)
            b3 = bitOf(uint32_t(m.id), 16 - r);
    }
    return b2 | b3 << 1;
}

SentMessage messageOf(uint64_t number)
{
    SentMessage m;
    m.number = number;
    const uint64_t episode = number / kSentMessagesPerEpisode;
    const uint64_t place = number % kSentMessagesPerEpisode;
    m.startPs = episode * sim::kEpisodePs + kSentFirstMessagePs + place * kSentMessageTicks * kSentTickPs;
    m.nextPs = place + 1 < kSentMessagesPerEpisode ? m.startPs + kSentMessageTicks * kSentTickPs
                                                   : (episode + 1) * sim::kEpisodePs + kSentFirstMessagePs;
    m.status = uint8_t(serialBits(number) << 2);
    const uint32_t s1 = uint32_t((73 * number + 256) % 4096), s2 = uint32_t((5 * number) % 4096);
    for (int k = 0; k < 3; ++k) {
        m.data[k] = uint8_t((s1 >> (8 - 4 * k)) & 0xF);
        m.data[3 + k] = uint8_t((s2 >> (8 - 4 * k)) & 0xF);
    }
    m.crc = sentCrc4(m.data, kSentDataNibbles, true);
    m.badCrc = episode % 3 == 1 && place == 5;
    if (m.badCrc)
        m.crc ^= 0x5;
    uint64_t ticks = 56 + 12 + m.status;
    for (uint8_t d : m.data)
        ticks += 12 + d;
    ticks += 12 + m.crc;
    m.endPs = m.startPs + ticks * kSentTickPs;
    return m;
}

class SentLayer : public sim::ScenarioLayer {
public:
    explicit SentLayer(int channel) : m_bit(uint16_t(1u << channel)) {}
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return m_bit; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        for (const SentMessage &m : sentMessages(episode * sim::kEpisodePs, (episode + 1) * sim::kEpisodePs)) {
            uint64_t t = m.startPs;
            auto pulse = [&](uint64_t ticks) {
                out.push_back({t, m_bit, 0});
                out.push_back({t + kLowTicks * kSentTickPs, m_bit, m_bit});
                t += ticks * kSentTickPs;
            };
            pulse(56);
            pulse(12u + m.status);
            for (uint8_t d : m.data)
                pulse(12u + d);
            pulse(12u + m.crc);
            // The pause pulse, up to the next sync edge.
            out.push_back({t, m_bit, 0});
            out.push_back({t + kLowTicks * kSentTickPs, m_bit, m_bit});
        }
    }

private:
    uint16_t m_bit;
};

const sim::WorkModeLayerRegistrar sentLayer(int32_t(kSentWorkMode), [](const sim::LaCaptureConfig &config,
                                                                       const sim::TrafficScenario &)
                                                -> std::shared_ptr<const sim::ScenarioLayer> {
    const int ch = config.trigger.size() >= 2 ? maskChannel(config.trigger.data()) : 0;
    return makeSentLayer(ch < 0 ? 0 : ch);
});

// An "laProtocols" entry: the line on its channel (at its one tick).
const sim::LaProtocolLayerRegistrar sentEntry("sent", int32_t(kSentWorkMode),
                                              [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                 const sim::TrafficScenario &) {
                                                  return makeSentLayer(e.channels.empty() ? -1 : int(e.channels[0]));
                                              });

} // namespace

uint8_t sentCrc4(const uint8_t *nibbles, int n, bool recommended)
{
    std::vector<uint8_t> bits = {0, 1, 0, 1};
    for (int i = 0; i < n + (recommended ? 1 : 0); ++i) {
        const uint8_t v = i < n ? nibbles[i] : 0;
        for (int k = 3; k >= 0; --k)
            bits.push_back(uint8_t((v >> k) & 1));
    }
    return uint8_t(remainder(bits, 0x1D, 4));
}

uint8_t sentCrc6(const uint8_t *in, int n)
{
    std::vector<uint8_t> bits = {0, 1, 0, 1, 0, 1};
    bits.insert(bits.end(), in, in + n);
    bits.insert(bits.end(), 6, 0);
    return uint8_t(remainder(bits, 0x59, 6));
}

SentSerialMessage sentSerialOf(uint64_t number)
{
    SentSerialMessage m;
    const uint64_t k = number / kSentSerialCycle;
    const uint64_t r = number % kSentSerialCycle;
    m.enhanced = r >= 16;
    m.first = k * kSentSerialCycle + (m.enhanced ? 16 : 0);
    if (!m.enhanced) {
        m.id = int(k % 16);
        m.data = int((37 * k + 0x5A) % 256);
        const uint8_t nib[3] = {uint8_t(m.id), uint8_t(m.data >> 4), uint8_t(m.data & 0xF)};
        m.crc = sentCrc4(nib, 3, true);
    } else {
        m.id = int(0x40 + k % 32);
        m.data = int((291 * k + 0x123) % 4096);
        // Bits 2 and 3 of messages 7..18: data bits 11..0 beside 0, the
        // configuration bit 0, the identifier's high nibble, 0, its low
        // nibble, 0.
        uint8_t bits[24];
        for (int r6 = 6; r6 < 18; ++r6) {
            int b3 = 0;
            if (r6 >= 8 && r6 <= 11)
                b3 = bitOf(uint32_t(m.id), 15 - r6);
            else if (r6 >= 13 && r6 <= 16)
                b3 = bitOf(uint32_t(m.id), 16 - r6);
            bits[2 * (r6 - 6)] = uint8_t(bitOf(uint32_t(m.data), 17 - r6));
            bits[2 * (r6 - 6) + 1] = uint8_t(b3);
        }
        m.crc = sentCrc6(bits, 24);
    }
    return m;
}

std::vector<SentMessage> sentMessages(uint64_t fromPs, uint64_t toPs)
{
    std::vector<SentMessage> out;
    if (toPs <= fromPs)
        return out;
    const uint64_t firstEpisode = fromPs / sim::kEpisodePs;
    for (uint64_t n = firstEpisode * kSentMessagesPerEpisode;; ++n) {
        const SentMessage m = messageOf(n);
        if (m.startPs >= toPs)
            break;
        if (m.startPs >= fromPs)
            out.push_back(m);
    }
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeSentLayer(int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<SentLayer>(channel);
}

} // namespace simla
