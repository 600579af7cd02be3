#include "sim/la/T1sTraffic.h"

#include "sim/core/EthernetScenario.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/la/ProtocolTrigEval.h"

namespace simla {

namespace {

const uint8_t kData5b[16] = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                             0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};

constexpr uint64_t kBeaconGapPs = 4000000;    // a BEACON stays this far from a frame burst
constexpr uint64_t kFirstCyclePs = 10000000;

bool carried(const std::vector<uint8_t> &b)
{
    if (b.size() < 24)
        return false;
    const unsigned type = unsigned(b[12]) << 8 | b[13];
    return type == 0x0806 || (type == 0x0800 && b[23] == 17);
}

T1sBurst frameBurst(const sim::EthernetFrame &f, bool lineError)
{
    T1sBurst b;
    b.kind = f.kind;
    b.frame = f.bytes;
    sim::appendEthernetFcs(b.frame);
    b.syncCount = 4;
    for (int i = 0; i < b.syncCount; ++i)
        b.groups.push_back(T1sCode::Sync);
    b.groups.push_back(T1sCode::Ssd);
    b.firstDataGroup = int(b.groups.size());
    b.startPs = f.startPs - uint64_t(b.firstDataGroup) * kT1sGroupPs;
    for (uint8_t byte : b.frame) {
        b.groups.push_back(T1sCode::data(byte & 0xF));
        b.groups.push_back(T1sCode::data(byte >> 4));
    }
    if (lineError && b.frame.size() > 20) {
        b.errorGroup = b.firstDataGroup + 2 * 20 + 1;
        b.groups[size_t(b.errorGroup)] = T1sCode::Invalid;
    }
    b.groups.push_back(T1sCode::Esd);
    b.groups.push_back(T1sCode::EsdOk);
    return b;
}

// The bursts of one episode in time order.
std::vector<T1sBurst> episodeBursts(uint64_t seed, uint64_t episode)
{
    const uint64_t from = episode * sim::kEpisodePs, to = from + sim::kEpisodePs;
    std::vector<T1sBurst> frames;
    int eligible = 0;
    uint64_t lastEnd = from;
    for (const sim::EthernetFrame &f : sim::ethernetFramesIn(seed, from, to)) {
        if (!carried(f.bytes))
            continue;
        ++eligible;
        T1sBurst b = frameBurst(f, episode % 4 == 0 && eligible == 4);
        // Every burst stays inside its episode and after the one before.
        if (b.startPs < lastEnd + kBeaconGapPs || b.endPs() + kT1sBitPs + kBeaconGapPs > to)
            continue;
        lastEnd = b.endPs() + kT1sBitPs;
        frames.push_back(std::move(b));
    }
    std::vector<T1sBurst> out;
    size_t next = 0;
    for (uint64_t t = from + kFirstCyclePs; t + 2 * kT1sGroupPs + kBeaconGapPs < to; t += kT1sPlcaCyclePs) {
        const uint64_t end = t + 2 * kT1sGroupPs + kT1sBitPs;
        while (next < frames.size() && frames[next].startPs < t) {
            out.push_back(frames[next]);
            ++next;
        }
        bool clear = true;
        for (const T1sBurst &f : frames)
            if (t < f.endPs() + kT1sBitPs + kBeaconGapPs && end + kBeaconGapPs > f.startPs)
                clear = false;
        if (!clear)
            continue;
        T1sBurst beacon;
        beacon.beacon = true;
        beacon.kind = "BEACON";
        beacon.startPs = t;
        beacon.groups = {T1sCode::Beacon, T1sCode::Beacon};
        out.push_back(std::move(beacon));
    }
    for (; next < frames.size(); ++next)
        out.push_back(frames[next]);
    return out;
}

class T1sLayer : public sim::ScenarioLayer {
public:
    T1sLayer(uint64_t seed, int channel) : m_seed(seed), m_bit(uint16_t(1u << channel)) {}
    uint16_t channelMask() const override { return m_bit; }
    uint16_t idleState() const override { return 0; }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        for (const T1sBurst &b : episodeBursts(m_seed, episode))
            for (const auto &change : t1sDme(b))
                out.push_back({change.first, m_bit, change.second ? m_bit : uint16_t(0)});
    }

private:
    uint64_t m_seed;
    uint16_t m_bit;
};

const sim::WorkModeLayerRegistrar t1sLayer(0x1100514, [](const sim::LaCaptureConfig &config,
                                                          const sim::TrafficScenario &scenario)
                                                           -> std::shared_ptr<const sim::ScenarioLayer> {
    const int ch = config.trigger.size() >= 2 ? maskChannel(config.trigger.data()) : 15;
    return makeT1sLayer(scenario.seed(), ch < 0 ? 15 : ch);
});

// An "laProtocols" entry: the link on its channel.
const sim::LaProtocolLayerRegistrar t1sEntry("10base-t1s", 0x1100514,
                                             [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                const sim::TrafficScenario &s) {
                                                 return makeT1sLayer(s.seed(), e.channels.empty() ? -1 : int(e.channels[0]));
                                             });

} // namespace

namespace T1sCode {

uint8_t data(uint8_t nibble) { return kData5b[nibble & 0xF]; }

int nibble(uint8_t group)
{
    for (int n = 0; n < 16; ++n)
        if (kData5b[n] == group)
            return n;
    return -1;
}

} // namespace T1sCode

std::vector<T1sBurst> t1sLineBursts(uint64_t seed, uint64_t fromPs, uint64_t toPs)
{
    std::vector<T1sBurst> out;
    for (uint64_t ep = fromPs / sim::kEpisodePs; ep * sim::kEpisodePs < toPs; ++ep)
        for (T1sBurst &b : episodeBursts(seed, ep))
            if (b.startPs >= fromPs && b.startPs < toPs)
                out.push_back(std::move(b));
    return out;
}

std::vector<std::pair<uint64_t, bool>> t1sDme(const T1sBurst &burst)
{
    std::vector<std::pair<uint64_t, bool>> out;
    bool level = false;
    uint64_t at = burst.startPs;
    for (uint8_t g : burst.groups) {
        for (int i = 4; i >= 0; --i) {
            level = !level;
            out.emplace_back(at, level);
            if ((g >> i) & 1) {
                level = !level;
                out.emplace_back(at + kT1sBitPs / 2, level);
            }
            at += kT1sBitPs;
        }
    }
    if (level)
        out.emplace_back(at, false);
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> makeT1sLayer(uint64_t seed, int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<T1sLayer>(seed, channel);
}

} // namespace simla
