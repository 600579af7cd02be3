/*
 * Computes LIN traffic from a seed, a cluster's settings and an episode number, so the same inputs
 * give the same frames again. episodeFrames lays out one episode, with makeFrame fixing the
 * contents and the character times. LinFrames cuts a time window out of these episodes, while
 * LinLayer turns them into level changes on one channel. For work mode 110 the registered factory
 * first reads the cluster and channel out of the capture's trigger.
 */
#include "sim/pa/LinTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"

#include <algorithm>
#include <cmath>

namespace simpa {

namespace {

constexpr uint64_t kUs = 1000000ull;
constexpr uint64_t kFirstFramePs = 200 * kUs;
constexpr uint32_t kEndIdleBits = 20;   // idle bits at least before the episode's end
constexpr uint64_t kWakeUpPs = 400 * kUs;
constexpr uint64_t kWakeUpIdlePs = 4000 * kUs;
constexpr uint32_t kIdleBits = 10;

struct Slave {
    uint8_t id;
    int length;
    bool text;   // data as capital letters
};
const Slave kSlaves[] = {{0x10, 2, true}, {0x21, 4, false}, {0x3A, 3, true},
                         {0x05, 1, false}, {0x3C, 8, false}, {0x2B, 2, true}};
constexpr int kSlaveCount = int(sizeof(kSlaves) / sizeof(kSlaves[0]));

// Scrambles all 64 bits without keeping state, so neighbouring inputs such as frame slots 4 and 5
// give unrelated values.
uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The bits of a frame from the break's falling edge to the checksum's end.
uint64_t frameBits(int dataBytes)
{
    // With 2 data bytes this is 13 + 1 + 20 + 1 + 30 = 65 bits; the lone ones are the delimiter
    // and the response space.
    return kLinBreakBits + 1 + 2 * kLinBitsPerChar + 1 + uint64_t(dataBytes + 1) * kLinBitsPerChar;
}

LinFrame makeFrame(uint64_t seed, const LinCluster &c, uint64_t episode, int j, uint64_t at, int length)
{
    // The slot j stays below 64, so episode * 64 + j differs for each frame of each episode.
    const uint64_t h = mix(seed * 0x100000001B3ull ^ mix(episode * 64 + uint64_t(j)));
    const Slave &s = kSlaves[(h >> 40) % kSlaveCount];
    LinFrame f;
    f.breakPs = at;
    f.breakEndPs = LinCellPs(c.baud, at, kLinBreakBits);
    f.pid = LinProtectedId(s.id);
    const int n = std::min(length, s.length);
    for (int k = 0; k < n; ++k) {
        // Depends on h and k but not on the length, so a frame made again shorter keeps its
        // identifier and leading data bytes.
        const uint8_t r = uint8_t(mix(h + uint64_t(k)) >> 24);
        f.data.push_back(s.text ? uint8_t('A' + r % 26) : r);
    }
    f.enhancedChecksum = LinUsesEnhanced(c, s.id);
    f.checksum = LinChecksum(f.data.data(), f.data.size(), f.enhancedChecksum ? f.pid : -1);
    // Cells count from the break's edge, so rounding does not add up over the frame. With 2 data
    // bytes the characters start at cells 14, 24, 35, 45 and 55, and the frame ends at 65.
    uint64_t cell = kLinBreakBits + 1;
    f.charPs.push_back(LinCellPs(c.baud, at, cell));   // sync
    cell += kLinBitsPerChar;
    f.charPs.push_back(LinCellPs(c.baud, at, cell));   // identifier
    cell += kLinBitsPerChar + 1;
    // The pass with k == n adds the checksum's start, which makes it the last entry of charPs.
    for (int k = 0; k <= n; ++k, cell += kLinBitsPerChar)
        f.charPs.push_back(LinCellPs(c.baud, at, cell));
    f.endPs = LinCellPs(c.baud, at, cell);
    return f;
}

std::vector<LinFrame> episodeFrames(uint64_t seed, const LinCluster &c, uint64_t episode)
{
    std::vector<LinFrame> out;
    const uint64_t base = episode * sim::kEpisodePs;
    const uint64_t end = base + sim::kEpisodePs;
    // Keeps a frame and its trailing idle bits inside the episode, so episodes can be generated
    // independently and each starts with the line high.
    auto fits = [&](uint64_t at, int n) { return LinCellPs(c.baud, at, frameBits(n) + kEndIdleBits) <= end; };
    uint64_t at = base + kFirstFramePs;
    const int fault = int(episode % 8);
    if (fault == 6) {
        // A pulse has no characters and its charPs stays empty, so users of a frame must test for
        // WakeUp before indexing it.
        LinFrame w;
        w.fault = LinFault::WakeUp;
        w.breakPs = at;
        w.breakEndPs = at + kWakeUpPs;
        w.endPs = w.breakEndPs + kWakeUpIdlePs;
        out.push_back(w);
        at = w.endPs;
    }
    for (int j = 0; j < 64; ++j) {
        // The frame's own length, or shorter when it would not end in time.
        LinFrame f = makeFrame(seed, c, episode, j, at, 8);
        int n = int(f.data.size());
        while (n > 1 && !fits(at, n))
            --n;
        if (!fits(at, n))
            break;
        // Checksum, character times and end all depend on the number of data bytes, so the frame
        // is rebuilt, and before any fault is put in.
        if (n != int(f.data.size()))
            f = makeFrame(seed, c, episode, j, at, n);
        if (out.empty() || out.back().fault == LinFault::WakeUp) {
            if (fault == 2) {
                // The slave answers the identifier as it was sent: only its parity is wrong.
                f.fault = LinFault::Parity;
                f.pid ^= 0x80;
                f.checksum = LinChecksum(f.data.data(), f.data.size(), f.enhancedChecksum ? f.pid : -1);
            } else if (fault == 4) {
                f.fault = LinFault::Checksum;
                f.checksum ^= 0x5A;
            } else if (fault == 5) {
                f.fault = LinFault::Sync;
                f.sync = 0x54;
            }
        }
        out.push_back(f);
        at = LinCellPs(c.baud, f.endPs, kIdleBits);
    }
    return out;
}

// Draws the frames on one line. The channel must be 0 to 15 to fit the 16-bit mask, which
// MakeLinLayer checks.
class LinLayer : public sim::ScenarioLayer {
public:
    LinLayer(uint64_t seed, const LinCluster &c, int channel) : m_seed(seed), m_cluster(c), m_channel(channel) {}
    uint16_t channelMask() const override { return uint16_t(1u << m_channel); }
    uint16_t idleState() const override { return channelMask(); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        const uint16_t bit = channelMask();
        bool level = true;
        // Records changes only, and must be called in time order. A sync of 55h gives ten events,
        // one per cell, while a data byte of 00h gives two: the start bit's fall and the stop
        // bit's rise.
        auto put = [&](uint64_t t, bool high) {
            if (high == level)
                return;
            level = high;
            if (!out.empty() && out.back().timePs == t)
                out.back().value = high ? bit : 0;
            else
                out.push_back(sim::LayerEvent{t, bit, uint16_t(high ? bit : 0)});
        };
        const uint32_t baud = m_cluster.baud;
        for (const LinFrame &f : episodeFrames(m_seed, m_cluster, episode)) {
            put(f.breakPs, false);
            put(f.breakEndPs, true);
            if (f.fault == LinFault::WakeUp)
                continue;
            // Must keep the order of charPs, which is indexed in step with it below.
            std::vector<uint8_t> chars{f.sync, f.pid};
            chars.insert(chars.end(), f.data.begin(), f.data.end());
            chars.push_back(f.checksum);
            for (size_t i = 0; i < chars.size(); ++i) {
                const uint64_t s = f.charPs[i];
                put(s, false);
                for (int k = 0; k < 8; ++k)
                    put(LinCellPs(baud, s, uint64_t(1 + k)), (chars[i] >> k) & 1);
                put(LinCellPs(baud, s, 9), true);
            }
        }
    }

private:
    uint64_t m_seed;
    LinCluster m_cluster;
    int m_channel;
};

const sim::WorkModeLayerRegistrar linLayer(110, [](const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
                                                  -> std::shared_ptr<const sim::ScenarioLayer> {
    LinCluster c;
    int channel = 0;
    // A trigger that does not describe a cluster still gets traffic, with the default settings on
    // channel 0.
    if (!LinClusterOfTrigger(config.trigger, config.sampleRate, &c, &channel)) {
        c = LinCluster();
        channel = 0;
    }
    return MakeLinLayer(scenario.seed(), c, channel);
});

} // namespace

// Bits 6 and 7 of the argument are ignored. For 10h only bit 4 is set, so P0 = 1 and P1 = 1 ^ 1 =
// 0, which gives 50h.
uint8_t LinProtectedId(uint8_t id)
{
    auto b = [id](int k) { return (id >> k) & 1; };
    const int p0 = b(0) ^ b(1) ^ b(2) ^ b(4);
    const int p1 = 1 ^ b(1) ^ b(3) ^ b(4) ^ b(5);
    return uint8_t((id & 0x3F) | (p0 << 6) | (p1 << 7));
}

uint8_t LinChecksum(const uint8_t *data, size_t n, int pid)
{
    unsigned sum = pid >= 0 ? unsigned(pid) : 0u;
    for (size_t i = 0; i < n; ++i) {
        sum += data[i];
        // Taking off FFh equals dropping the carry and adding it back as 1: 80h + 90h = 110h
        // becomes 11h, and the result is EEh.
        if (sum > 0xFF)
            sum -= 0xFF;
    }
    return uint8_t(~sum);
}

bool LinUsesEnhanced(const LinCluster &c, uint8_t id)
{
    // Dropping the parity bits lets callers pass a plain or a protected identifier.
    const uint8_t i = id & 0x3F;
    return c.lin2x && c.enhanced && i != 0x3C && i != 0x3D;
}

// The window is half open, so adjoining windows deliver each frame once, in time order. A frame is
// chosen by its break alone and may end after toPs. A zero baud returns early because LinCellPs
// divides by it.
std::vector<LinFrame> LinFrames(uint64_t seed, const LinCluster &cluster, uint64_t fromPs, uint64_t toPs)
{
    std::vector<LinFrame> out;
    if (cluster.baud == 0 || toPs <= fromPs)
        return out;
    for (uint64_t e = fromPs / sim::kEpisodePs; e * sim::kEpisodePs < toPs; ++e)
        for (LinFrame &f : episodeFrames(seed, cluster, e))
            if (f.breakPs >= fromPs && f.breakPs < toPs)
                out.push_back(std::move(f));
    return out;
}

std::shared_ptr<const sim::ScenarioLayer> MakeLinLayer(uint64_t seed, const LinCluster &cluster, int channel)
{
    if (cluster.baud == 0 || channel < 0 || channel > 15)
        return nullptr;
    return std::make_shared<LinLayer>(seed, cluster, channel);
}

uint32_t LinNearestBaud(double rate)
{
    static const uint32_t kRates[] = {300, 600, 1200, 2400, 4800, 9600, 10400, 19200, 20000};
    uint32_t best = 9600;
    double bestDiff = 1e300;
    for (uint32_t r : kRates) {
        const double d = std::fabs(rate - double(r));
        // The strict comparison keeps the lower rate on a tie: 450 lies midway between 300 and 600
        // and gives 300.
        if (d < bestDiff) {
            bestDiff = d;
            best = r;
        }
    }
    return best;
}

bool LinClusterOfTrigger(const std::vector<uint8_t> &t, uint64_t sampleRate, LinCluster *cluster, int *channel)
{
    // Both outputs stay untouched when the answer is false.
    if (t.size() != 269 || !cluster || !channel)
        return false;
    const unsigned mask = unsigned(t[0]) | unsigned(t[1]) << 8;
    *channel = 0;
    // The lowest set bit wins: a mask of 0018h gives channel 3.
    for (int c = 0; c < 16; ++c)
        if (mask & (1u << c)) {
            *channel = c;
            break;
        }
    // A 19-bit count of samples per bit, using just the low three bits of byte 113. At 20 MHz a
    // count of 2083 is about 9601.5 bit/s, which gives 9600.
    const uint32_t bitTime = uint32_t(t[111]) | uint32_t(t[112]) << 8 | uint32_t(t[113] & 7) << 16;
    cluster->baud = bitTime ? LinNearestBaud(double(sampleRate) / double(bitTime)) : 9600;
    cluster->lin2x = (t[110] >> 5) & 1;
    cluster->enhanced = (t[110] >> 6) & 1;
    return true;
}

} // namespace simpa
