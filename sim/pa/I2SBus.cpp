#include "sim/pa/I2SBus.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/EventWordSource.h"
#include "sim/pa/I2SWords.h"

#include <cmath>

namespace simpa {

namespace {

uint32_t maskOf(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

uint32_t reverse(uint32_t v, int bits)
{
    uint32_t r = 0;
    for (int i = 0; i < bits; ++i)
        if (v >> i & 1u)
            r |= 1u << (bits - 1 - i);
    return r;
}

uint32_t sampleOf(const I2SBusSetup &s, int frame, int slot, uint64_t episode)
{
    const int b = s.bits;
    const int64_t full = b >= 32 ? 0x7FFFFFFFll : (int64_t(1) << (b - 1)) - 1;
    if (frame >= 120 && frame < 160)
        return 0;
    const bool leftLike = slot % 2 == 0;
    if (frame >= 240 && frame < 280)
        return uint32_t(leftLike ? full : -full - 1) & maskOf(b);
    const uint64_t k = episode * kI2SFramesPerEpisode + uint64_t(frame);
    if (leftLike) {
        const double v = std::sin(2.0 * M_PI * double(k % 48) / 48.0) * double(full) / 2.0;
        const int64_t x = int64_t(std::llround(slot == 2 ? -v : v));
        return uint32_t(x) & maskOf(b);
    }
    const int shift = b > 8 ? b - 8 : 0;
    const uint32_t ramp = uint32_t((k * (slot == 3 ? 2 : 1)) & 0xFF) << shift;
    return ramp & maskOf(b);
}

// Level changes of the bus in [fromFrame, toFrame) of an episode, in time order.
template <class Put>
void renderChanges(const I2SBusSetup &s, uint64_t episode, int fromFrame, int toFrame, bool faults, Put &&put)
{
    const uint64_t bit = I2SBitPs(s);
    const int slotBits = I2SSlotBits(s.bits), slots = I2SSlotsPerFrame(s.format);
    const uint64_t frameBits = uint64_t(slotBits) * uint64_t(slots);
    const uint64_t base = episode * sim::kEpisodePs + kI2SFirstFramePs;
    const uint64_t half = bit / 2;
    // The latching edge is at the middle of a cell; the clock's level in the
    // first half is the one before that edge.
    const bool first = s.fallingLatch;
    for (int f = fromFrame; f < toFrame; ++f) {
        const uint64_t f0 = base + uint64_t(f) * frameBits * bit;
        for (uint64_t c = 0; c < frameBits; ++c) {
            uint64_t t0 = f0 + c * bit, len = bit;
            const int slot = int(c / uint64_t(slotBits));
            const int pos = int(c % uint64_t(slotBits));
            if (faults && f == kI2SViolationFrame && slot == 0 && (pos == 5 || pos == 6)) {
                len = pos == 5 ? half : bit + half;
                if (pos == 6)
                    t0 = f0 + 5 * bit + half;
            }
            // Word select / frame sync for the cell.
            bool ws = false;
            switch (s.format) {
            case I2SFormat::I2S:   // low for the left word, one cell early
                ws = (c + 1) % frameBits < uint64_t(slotBits) ? false : true;
                break;
            case I2SFormat::LeftJustified:
                ws = slot == 0;
                break;
            case I2SFormat::TDM:
                ws = c == frameBits - 1;
                break;
            case I2SFormat::PCM:
                ws = c == 0;
                break;
            }
            // Data bit of the cell.
            bool d = false;
            if (pos < s.bits) {
                const uint32_t v = sampleOf(s, f, slot, episode);
                const int b = s.lsbFirst ? pos : s.bits - 1 - pos;
                d = (v >> b) & 1u;
            }
            put(t0, s.sck, first);
            put(t0, s.sd, d);
            put(t0, s.ws, ws);
            put(t0 + len / 2, s.sck, !first);
            if (faults && f == kI2SGlitchFrame && slot == 0 && pos == 1) {
                // A short pulse on word select inside the word.
                put(t0 + len / 2 + len / 4, s.ws, !ws);
                put(t0 + len / 2 + len / 4 + len / 8, s.ws, ws);
            }
        }
    }
    // Idle: the clock at its idle level, data low.
    const uint64_t end = base + uint64_t(toFrame) * frameBits * bit;
    put(end, s.sck, first);
    put(end, s.sd, false);
    put(end, s.ws, false);
}

} // namespace

int I2SSlotBits(int bits) { return bits <= 16 ? 16 : 32; }

int I2SSlotsPerFrame(I2SFormat f) { return f == I2SFormat::TDM ? 4 : 2; }

uint64_t I2SBitPs(const I2SBusSetup &s)
{
    return 1000000000000ull / (48000ull * uint64_t(I2SSlotBits(s.bits)) * uint64_t(I2SSlotsPerFrame(s.format)));
}

std::vector<I2SWord> I2SEpisodeWords(const I2SBusSetup &s, uint64_t episode)
{
    std::vector<I2SWord> out;
    const uint64_t bit = I2SBitPs(s);
    const int slotBits = I2SSlotBits(s.bits), slots = I2SSlotsPerFrame(s.format);
    const uint64_t base = episode * sim::kEpisodePs + kI2SFirstFramePs;
    for (int f = 0; f < kI2SFramesPerEpisode; ++f) {
        for (int slot = 0; slot < slots; ++slot) {
            I2SWord w;
            w.frame = f;
            w.slot = slot;
            w.startPs = base + (uint64_t(f) * uint64_t(slots) + uint64_t(slot)) * uint64_t(slotBits) * bit;
            w.left = slot == 0 || (s.format != I2SFormat::TDM && s.format != I2SFormat::PCM && slot % 2 == 0);
            w.value = sampleOf(s, f, slot, episode);
            // The glitch costs the firmware the word where its early byte can
            // come between the words it separates (not for single-byte words,
            // nor for 32-bit words that fill their slot).
            w.lost = f == kI2SGlitchFrame && slot == 0 && s.bits > 8 && s.bits * 10 < 80 + 6 * slotBits;
            out.push_back(w);
        }
    }
    return out;
}

I2SBusSetup I2SSetupFromFwBlock(const std::vector<uint8_t> &p, uint64_t seed, uint64_t episode)
{
    I2SBusSetup s;
    if (p.size() >= 24) {
        s.bits = (p[23] & 31) + 1;
        s.fallingLatch = (p[20] >> 3) & 1;
        if (p[20] & 0x02)
            s.format = I2SFormat::PCM;
        else if (p[21] == 0 && p[22] == 0)
            s.format = I2SFormat::I2S;
        else
            s.format = seed % 2 ? I2SFormat::LeftJustified : I2SFormat::TDM;
    }
    s.lsbFirst = (episode / 2) % 2 == 1;
    return s;
}

void I2SEpisodeEvents(const I2SBusSetup &s, uint64_t episode, std::vector<std::pair<uint64_t, uint32_t>> &out)
{
    const uint64_t bit = I2SBitPs(s);
    const std::vector<I2SWord> words = I2SEpisodeWords(s, episode);
    uint64_t prevFirstByte = 0;
    bool markNext = false;
    for (const I2SWord &w : words) {
        const std::vector<quint8> bytes = I2SWireBytes(w.value, s.bits, s.lsbFirst);
        if (w.lost) {
            // The bits shifted before the glitch, then nothing until the next word.
            I2SEvent g;
            g.data = 0;
            g.left = w.left;
            out.push_back({prevFirstByte + (I2SSlotBits(s.bits) * bit * 6) / 10, EncodeI2SEvent(g)});
            markNext = true;
            continue;
        }
        for (size_t j = 0; j < bytes.size(); ++j) {
            const int lastBit = qMin(int(8 * (j + 1)), s.bits);
            I2SEvent e;
            e.data = bytes[j];
            e.left = w.left;
            e.marker = j + 1 == bytes.size() || (markNext && j == 0);
            e.levels = quint16(1u << s.sck | (w.left ? 1u << s.ws : 0u));
            const uint64_t t = w.startPs + uint64_t(lastBit) * bit;
            if (j == 0)
                prevFirstByte = t;
            out.push_back({t, EncodeI2SEvent(e)});
        }
        markNext = false;
    }
}

uint32_t I2SShownValue(const I2SWord &w, const I2SBusSetup &s, bool lsbSetting)
{
    return s.lsbFirst == lsbSetting ? w.value : reverse(w.value, s.bits);
}

void RenderI2SEpisode(LaTrace &t, const I2SBusSetup &s, uint64_t episode, int fromFrame, int toFrame, bool withFaults)
{
    renderChanges(s, episode, fromFrame, toFrame, withFaults,
                  [&t](uint64_t ps, int ch, bool level) { t.set(ps, ch, level); });
}

namespace {

class I2SWordSource : public EventWordSource {
public:
    explicit I2SWordSource(const sim::PaStreamConfig &c) : EventWordSource(c.sampleRate, sim::kEpisodePs), m_param(c.param), m_seed(c.seed) {}

protected:
    void fetch(uint64_t fromPs, uint64_t, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        const uint64_t episode = fromPs / sim::kEpisodePs;
        I2SEpisodeEvents(I2SSetupFromFwBlock(m_param, m_seed, episode), episode, events);
    }

private:
    std::vector<uint8_t> m_param;
    uint64_t m_seed;
};

class I2SLayer : public sim::ScenarioLayer {
public:
    explicit I2SLayer(const I2SBusSetup &s) : m_s(s) {}
    uint16_t channelMask() const override { return uint16_t(1u << m_s.sck | 1u << m_s.ws | 1u << m_s.sd); }
    uint16_t idleState() const override
    {
        // Clock at its level before a latching edge, word select low (I2S), data low.
        return uint16_t(m_s.fallingLatch ? 1u << m_s.sck : 0u);
    }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        renderChanges(m_s, episode, 0, kI2SFramesPerEpisode, true, [&out](uint64_t ps, int ch, bool level) {
            const uint16_t bitm = uint16_t(1u << ch);
            if (!out.empty() && out.back().timePs == ps) {
                out.back().mask |= bitm;
                out.back().value = uint16_t((out.back().value & ~bitm) | (level ? bitm : 0));
            } else if (!out.empty() && out.back().timePs > ps) {
                // Changes of one instant come together; later ones never come first.
                out.push_back({out.back().timePs, bitm, uint16_t(level ? bitm : 0)});
            } else {
                out.push_back({ps, bitm, uint16_t(level ? bitm : 0)});
            }
        });
    }

private:
    I2SBusSetup m_s;
};

const sim::PaWordSourceRegistrar registrar(113, "I2S", [](const sim::PaStreamConfig &c) {
    return makeI2SWordSource(c);
});

// The logic-analyzer bus of the I2S trigger (work mode 113): on the trigger's
// SCK, WS and SD channels (0, 1, 2 without a trigger), words of its data bits.
const sim::WorkModeLayerRegistrar layer(113, [](const sim::LaCaptureConfig &config, const sim::TrafficScenario &)
                                                 -> std::shared_ptr<const sim::ScenarioLayer> {
    I2SBusSetup s;
    const std::vector<uint8_t> &t = config.trigger;
    auto channelOf = [&t](int at, int fallback) {
        if (t.size() < size_t(at + 2))
            return fallback;
        const unsigned m = unsigned(t[size_t(at)]) | unsigned(t[size_t(at) + 1]) << 8;
        for (int c = 0; c < 16; ++c)
            if (m == (1u << c))
                return c;
        return fallback;
    };
    if (t.size() == 50) {
        s.sck = channelOf(0, 0);
        s.ws = channelOf(2, 1);
        s.sd = channelOf(4, 2);
        const int b = (t[23] & 31) + 1;
        s.bits = (b == 8 || b == 16 || b == 24 || b == 32) ? b : 16;
    }
    if (s.sck == s.ws || s.ws == s.sd || s.sck == s.sd)
        return nullptr;
    return makeI2SLayer(s);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeI2SWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new I2SWordSource(config));
}

std::shared_ptr<const sim::ScenarioLayer> makeI2SLayer(const I2SBusSetup &s)
{
    return std::make_shared<I2SLayer>(s);
}

} // namespace simpa
