/*
 * Generates a scripted set of MDIO frames per episode and delivers it in two forms: event words
 * for the protocol decoder and level changes on two logic channels. MdioEpisodeFrames is the
 * common source and depends on seed and episode alone, so the word source and the layer, which
 * call it separately, agree on contents and times. The decoder settings for preamble length and
 * turnaround act on the words and leave the levels unchanged. Registrars at namespace scope attach
 * both forms to id 103, and the layer takes its pins from the trigger block.
 */
#include "sim/pa/MdioBus.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/EventWordSource.h"
#include "sim/pa/MdioWords.h"

namespace simpa {

namespace {

// Keeps no state, so an episode's varying values can be computed without going through the earlier
// episodes.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The bits of a frame after its preamble: ST OP PHYAD REGAD TA DATA (32).
uint32_t frameBits(const MdioFrame &f)
{
    // The first byte lands in the top bits, so shifting out from bit 31 sends the frame in bus
    // order.
    const auto b = MdioFrameBytes(f.st, f.op, f.phy, f.reg, f.data, f.ta);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

// Calls put in time order, the MDC fall and the MDIO change sharing one time. MDIO is set as MDC
// falls and is stable when it rises half a bit later.
template <class Put> void renderFrame(const MdioFrame &f, int mdc, int mdio, Put &&put)
{
    const uint64_t bit = kMdioBitPs;
    const uint32_t bits = frameBits(f);
    const int total = f.preamble + 32;
    for (int i = 0; i < total; ++i) {
        const uint64_t t0 = f.startPs + uint64_t(i) * bit;
        // With a preamble of 32, step 32 sends bit 31 and step 63 sends bit 0.
        const bool level = i < f.preamble ? true : ((bits >> (31 - (i - f.preamble))) & 1u) != 0;
        put(t0, mdc, false);
        put(t0, mdio, level);
        put(t0 + bit / 2, mdc, true);
    }
    // Leaves MDC low and MDIO high, the same levels as MdioLayer::idleState.
    const uint64_t end = f.startPs + uint64_t(total) * bit;
    put(end, mdc, false);
    put(end, mdio, true);
}

} // namespace

std::vector<MdioFrame> MdioEpisodeFrames(uint64_t seed, uint64_t episode)
{
    const uint64_t r = mix(seed * 1000003ull + episode);
    // Bit 0 of the hash picks 7949h or 796Dh here; bit 1 does so for the second PHY, so the two
    // vary independently.
    const uint16_t status1 = uint16_t(0x7949 | ((r & 1) ? 0x0024 : 0));   // link and negotiation done now and then
    const uint16_t status2 = uint16_t(0x7949 | ((r & 2) ? 0x0024 : 0));
    const uint16_t vendor = uint16_t(mix(seed ^ (episode << 20)) & 0xFFFF);
    // Rows go out in order. Those with st 0 and op 0 select the register for the data rows after
    // them, so such groups must stay together. A missing row would become an all-zero frame, so
    // the row count has to match kMdioFramesPerEpisode.
    struct Spec {
        int st, op, phy, reg;
        uint16_t data;
        int preamble, ta;
    } specs[kMdioFramesPerEpisode] = {
        {1, 2, 1, 2, 0x0141, 32, 2},           // PHY 1 identifier 1
        {1, 2, 1, 3, 0x0CC2, 32, 2},           // PHY 1 identifier 2
        {1, 2, 1, 0, 0x1140, 32, 2},           // basic control
        {1, 2, 1, 1, status1, 32, 2},          // basic status
        {1, 1, 1, 0, 0x1340, 32, 2},           // restart auto-negotiation
        {1, 2, 2, 2, 0x0022, 32, 2},           // PHY 2 identifiers
        {1, 2, 2, 3, 0x1622, 32, 2},
        {1, 2, 2, 1, status2, 32, 2},
        {1, 1, 2, 4, 0x01E1, 32, 2},           // advertisement
        {0, 0, 1, 1, 0x0007, 32, 2},           // MMD 1: PMA/PMD control 2
        {0, 3, 1, 1, 0x000B, 32, 2},           // read
        {0, 0, 1, 3, 0x0001, 32, 2},           // MMD 3: PCS status 1
        {0, 2, 1, 3, uint16_t(0x0006 | (status1 & 4)), 32, 2},   // read increment
        {0, 2, 1, 3, 0x0141, 32, 2},           // PCS device identifier
        {0, 0, 2, 7, 0x0000, 32, 2},           // MMD 7: auto-negotiation control
        {0, 1, 2, 7, 0x3200, 32, 2},           // write
        {0, 0, 2, 1, 0x8005, 32, 2},           // vendor-specific register of MMD 1
        {0, 3, 2, 1, vendor, 32, 2},
        {1, 2, 2, 17, 0xFFFF, 32, 3},          // PHY 2 leaves the turnaround undriven
        {1, 2, 1, 1, status1, 3, 2},           // a preamble of 3 bits
    };
    std::vector<MdioFrame> out;
    for (int i = 0; i < kMdioFramesPerEpisode; ++i) {
        MdioFrame f;
        // Frames start every 200 us from 100 us into the episode: the first at 100 us, the
        // twentieth at 3900 us.
        f.startPs = episode * sim::kEpisodePs + 100 * sim::kPsPerUs + uint64_t(i) * 200 * sim::kPsPerUs;
        f.st = specs[i].st;
        f.op = specs[i].op;
        f.phy = specs[i].phy;
        f.reg = specs[i].reg;
        f.data = specs[i].data;
        f.preamble = specs[i].preamble;
        f.ta = specs[i].ta;
        out.push_back(f);
    }
    return out;
}

void MdioFrameEvents(const MdioFrame &f, int preambleSetting, bool bypassTa,
                     std::vector<std::pair<uint64_t, uint32_t>> &out)
{
    // With a setting of 32 the last scripted frame, which has a preamble of 3, gives no words at
    // all.
    if (f.preamble < preambleSetting)
        return;   // the firmware does not see a frame start
    const auto bytes = MdioFrameBytes(f.st, f.op, f.phy, f.reg, f.data, f.ta);
    const uint64_t st = f.stPs();
    out.push_back({st, MdioStartWord()});
    for (int i = 0; i < 4; ++i) {
        // A byte is reported at its end, 8, 16, 24 and 32 bits after the start word.
        const uint64_t t = st + uint64_t(8 * (i + 1)) * kMdioBitPs;
        out.push_back({t, MdioByteWord(bytes[size_t(i)], i == 3)});
        // ST, OP, PHYAD, REGAD and TA fill 2 + 2 + 5 + 5 + 2 = 16 bits, so the turnaround is
        // complete after the second byte. The error comes 1 ps later to stay behind that byte;
        // without bypass the frame ends here and its data bytes are dropped.
        if (i == 1 && f.taError()) {
            out.push_back({t + 1, MdioTaErrorWord(!bypassTa)});
            if (!bypassTa)
                return;
        }
    }
}

void RenderMdioFrame(LaTrace &t, const MdioFrame &f, int mdc, int mdio)
{
    renderFrame(f, mdc, mdio, [&t](uint64_t ps, int ch, bool level) { t.set(ps, ch, level); });
}

namespace {

class MdioWordSource : public EventWordSource {
public:
    explicit MdioWordSource(const sim::PaStreamConfig &c)
        : EventWordSource(c.sampleRate, sim::kEpisodePs), m_seed(c.seed)
    {
        // Index 110 is the highest one read, hence the size test; a shorter block keeps the
        // defaults of bypass on and a preamble of 32.
        if (c.param.size() > 110) {
            m_bypass = (c.param[109] & 0x10) != 0;
            // The block stores the length minus one: 31 means 32 bits.
            m_preamble = c.param[110] + 1;
        }
    }

protected:
    // Emits the whole episode that contains fromPs, so a second call within the same episode would
    // repeat its frames.
    void fetch(uint64_t fromPs, uint64_t, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const MdioFrame &f : MdioEpisodeFrames(m_seed, fromPs / sim::kEpisodePs))
            MdioFrameEvents(f, m_preamble, m_bypass, events);
    }

private:
    uint64_t m_seed;
    bool m_bypass = true;
    int m_preamble = 32;
};

class MdioLayer : public sim::ScenarioLayer {
public:
    MdioLayer(uint64_t seed, int mdc, int mdio) : m_seed(seed), m_mdc(mdc), m_mdio(mdio) {}
    uint16_t channelMask() const override { return uint16_t(1u << m_mdc | 1u << m_mdio); }
    uint16_t idleState() const override { return uint16_t(1u << m_mdio); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        for (const MdioFrame &f : MdioEpisodeFrames(m_seed, episode))
            renderFrame(f, m_mdc, m_mdio, [&out](uint64_t ps, int ch, bool level) {
                const uint16_t m = uint16_t(1u << ch);
                // Merges changes of the same time into one event, which works because renderFrame
                // issues them back to back. With MDC on 0 and MDIO on 1, a falling clock and a
                // data one become mask 3, value 2.
                if (!out.empty() && out.back().timePs == ps) {
                    out.back().mask |= m;
                    out.back().value = uint16_t((out.back().value & ~m) | (level ? m : 0));
                } else {
                    out.push_back({ps, m, uint16_t(level ? m : 0)});
                }
            });
    }

private:
    uint64_t m_seed;
    int m_mdc, m_mdio;
};

const sim::PaWordSourceRegistrar registrar(103, "MDIO", [](const sim::PaStreamConfig &c) {
    return makeMdioWordSource(c);
});

// The logic-analyzer bus of the MDIO trigger (work mode 103): on the
// trigger's MDC and MDIO channels (0 and 1 without a trigger).
const sim::WorkModeLayerRegistrar layer(103, [](const sim::LaCaptureConfig &config, const sim::TrafficScenario &scenario)
                                                 -> std::shared_ptr<const sim::ScenarioLayer> {
    int mdc = 0, mdio = 1;
    const std::vector<uint8_t> &t = config.trigger;
    // Any other trigger size keeps channels 0 and 1.
    if (t.size() == 184) {
        auto channelOf = [&t](int at) {
            // A little-endian 16-bit channel mask that must have exactly one bit set: bytes 04h
            // 00h give channel 2. None or several give -1, for which makeMdioLayer returns null.
            const unsigned m = unsigned(t[size_t(at)]) | unsigned(t[size_t(at) + 1]) << 8;
            for (int c = 0; c < 16; ++c)
                if (m == (1u << c))
                    return c;
            return -1;
        };
        mdc = channelOf(0);
        mdio = channelOf(2);
    }
    return makeMdioLayer(scenario.seed(), mdc, mdio);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeMdioWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new MdioWordSource(config));
}

std::shared_ptr<const sim::ScenarioLayer> makeMdioLayer(uint64_t seed, int mdc, int mdio)
{
    // MdioLayer shifts by these numbers into 16-bit masks, so they must lie in 0 to 15, and the
    // two signals need separate channels. Callers have to expect a null result.
    if (mdc < 0 || mdc > 15 || mdio < 0 || mdio > 15 || mdc == mdio)
        return nullptr;
    return std::make_shared<MdioLayer>(seed, mdc, mdio);
}

} // namespace simpa
