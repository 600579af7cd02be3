/*
 * Builds the demonstration BiSS-C traffic and streams it as one event word per cycle. episodePlan
 * draws an episode's control frames from a seeded generator, BisscFrameBits spells each frame out
 * as CDM/CDS pairs, and BisscCyclesIn lays those pairs over consecutive cycles and adds position
 * and CRC-6. BisscWordSource encodes the result, and the logic-level layer reads the same cycles,
 * so both views agree. Everything is recomputed from seed and cycle number, so overlapping ranges
 * give identical cycles.
 */
#include "sim/pa/BisscWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/BisscWords.h"
#include "sim/pa/EventWordSource.h"

#include <algorithm>

namespace simpa {

namespace {

// splitmix64 over (seed, episode): every frame of an episode depends on these alone.
struct Rng {
    explicit Rng(uint64_t s) : state(s) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0. Each call uses up one draw, so an added or moved call
    // changes all later values of the episode.
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    uint64_t state;
};

// Sent as the ID of register frames, and as bit 3 (0x08) in the selection and answer masks of
// addressed commands.
constexpr uint8_t kSlaveId = 3;
constexpr uint8_t kSlaveIdl = 0x3C;          // the slave's identifier bits
constexpr uint8_t kMissingRegister = 0x7E;   // a register the slave does not implement
const uint8_t kRegisters[] = {0x12, 0x10, 0x2A, 0x40, 0x41, 0x7F};

// Shifts the low n bits of value through a CRC register, highest first, and returns it inverted.
// The mask drops the polynomial's top term, so 0x13 acts as 0x3 at width 4. For ID 3 and address
// 0x12 the ten bits are 0x192, the register ends at 0x2 and 0xD is returned.
uint8_t crcBits(uint32_t value, int n, uint32_t poly, int width)
{
    uint32_t crc = 0;
    const uint32_t top = 1u << (width - 1), mask = (1u << width) - 1;
    for (int i = n - 1; i >= 0; --i) {
        const bool in = ((value >> i) & 1u) != 0;
        const bool out = (crc & top) != 0;
        crc = (crc << 1) & mask;
        if (in != out)
            crc ^= poly & mask;
    }
    return uint8_t(~crc & mask);
}

void push(std::vector<std::pair<int, int>> &out, int cdm, int cds) { out.emplace_back(cdm ? 1 : 0, cds ? 1 : 0); }

// Plans the frames in ascending, non-overlapping order. With all eight slots the frames take 257
// cycles; a latest start at 15 and seven gaps of at most 17 end them by cycle 391 of 500.
// BisscCyclesIn relies on no frame crossing into the next episode, so longer frames or gaps must
// keep within that.
std::vector<BisscTransaction> episodePlan(uint64_t seed, uint64_t episode)
{
    Rng r(seed * 0x100000001B3ull ^ (episode << 12) ^ 0xB155Cull);
    std::vector<BisscTransaction> out;
    uint64_t cycle = episode * kBisscCyclesPerEpisode + 8 + r.below(8);
    const BisscKind kinds[] = {BisscKind::Read, BisscKind::Read,          BisscKind::Write,     BisscKind::Write,
                               BisscKind::NotImplemented, BisscKind::Broadcast, BisscKind::Addressed, BisscKind::UnknownCommand};
    for (int slot = 0; slot < 8; ++slot) {
        const BisscKind kind = kinds[slot];
        // Only episodes 3, 7, 11 and so on carry the unknown command.
        if (kind == BisscKind::UnknownCommand && episode % 4 != 3)
            continue;
        BisscTransaction t;
        t.kind = kind;
        t.startCycle = cycle;
        t.id = kSlaveId;
        t.idl = kSlaveIdl;
        switch (kind) {
        case BisscKind::Read:
        case BisscKind::Write: {
            // The first read of every episode is the register 0x12.
            t.address = slot == 0 ? 0x12 : kRegisters[r.below(uint32_t(std::size(kRegisters)))];
            // Slots 1 and 3, the second read and the second write, carry two bytes.
            const int n = (slot == 1 || slot == 3) ? 2 : 1;
            for (int i = 0; i < n; ++i)
                t.data.push_back(uint8_t(r.below(256)));
            break;
        }
        case BisscKind::NotImplemented:
            t.address = kMissingRegister;
            break;
        case BisscKind::Broadcast:
            t.ids = uint8_t(r.below(256));
            t.command = uint8_t(r.below(4));
            break;
        case BisscKind::Addressed:
            t.ids = uint8_t(1u << kSlaveId);
            t.command = uint8_t(r.below(4));
            t.ida = uint8_t(1u << kSlaveId);
            break;
        case BisscKind::UnknownCommand:
            t.ids = uint8_t(r.below(256));
            t.command = 1;
            break;
        }
        // Now and then the firmware sees a damaged CRC: a control frame's
        // CRC-4 (a write) or a position frame's CRC-6 (during a two-byte read).
        if (episode % 4 == 1 && slot == 2) {
            t.crc4Damaged = true;
            t.code = 4;
        } else if (episode % 4 == 2 && slot == 1) {
            // Sets only the code; BisscCyclesIn damages the CRC-6 of the cycle that the code lands
            // on.
            t.code = 3;
        }
        out.push_back(t);
        // Leaves 6 to 17 cycles without control bits before the next frame.
        cycle += uint64_t(BisscFrameBits(t).size()) + 6 + r.below(12);
    }
    return out;
}

} // namespace

uint8_t BisscCrc4(uint32_t value, int n) { return crcBits(value, n, 0x13, 4); }
uint8_t BisscCrc6(uint32_t value, int n) { return crcBits(value, n, 0x43, 6); }

// Element i belongs to cycle startCycle + i, and element 0 is the start bit. episodePlan uses the
// length of this list to space frames, so a change in frame length moves all later frames of the
// episode.
std::vector<std::pair<int, int>> BisscFrameBits(const BisscTransaction &t, int *codeAt)
{
    std::vector<std::pair<int, int>> out;
    push(out, 1, 0);   // the master's start bit
    // Sends idl highest bit first at offsets 1 to 8 and 0 elsewhere.
    auto slaveIdl = [&](int k) { return (k >= 1 && k <= 8) ? (t.idl >> (8 - k)) & 1 : 0; };
    const bool command = t.kind == BisscKind::Broadcast || t.kind == BisscKind::Addressed ||
                         t.kind == BisscKind::UnknownCommand;
    int code = -1;
    if (!command) {
        uint8_t crc = BisscCrc4(uint32_t(t.id & 7) << 7 | (t.address & 0x7F), 10);
        if (t.crc4Damaged)
            crc ^= 0x5;
        uint32_t master = 0;   // CTS, ID, ADR, CRC-4, W, R and the bit after them: 18 bits
        // For a read of register 0x12 from slave 3 with CRC 0xD this gives 0x2C96B, sent from bit
        // 17 down at offsets 1 to 18.
        master = (1u << 17) | (uint32_t(t.id & 7) << 14) | (uint32_t(t.address & 0x7F) << 7) | (uint32_t(crc) << 3);
        master |= (t.kind == BisscKind::Write ? 1u : 0u) << 2;
        master |= (t.kind == BisscKind::Read ? 1u : 0u) << 1;
        master |= 1u;
        // The slave answers at offsets 17 and 18: 1, 0 for a read, 0, 1 for a write and 0, 0 for
        // the missing register, whose frame ends there.
        const int status = t.kind == BisscKind::Read ? 2 : t.kind == BisscKind::Write ? 1 : 0;
        for (int n = 1; n <= 18; ++n) {
            int cds = slaveIdl(n);
            if (n == 17)
                cds = (status >> 1) & 1;
            if (n == 18)
                cds = status & 1;
            push(out, (master >> (18 - n)) & 1, cds);
        }
        // Offset 15 carries the last CRC-4 bit, so the error shows once the whole CRC has passed.
        if (t.crc4Damaged)
            code = 15;
        if (t.kind != BisscKind::NotImplemented) {
            const int bytes = int(t.data.size());
            for (int j = 0; j < bytes; ++j) {
                const uint8_t b = t.data[size_t(j)];
                const uint8_t bc = BisscCrc4(b, 8);
                // Sent as CDM after each byte's CRC: 1 announces another byte, 0 ends the frame.
                const int more = j + 1 < bytes ? 1 : 0;
                // the slave's start comes after idle cycles (skipped by the decoder)
                push(out, 1, 0);
                if (j == 0)
                    push(out, 1, 0);
                if (t.kind == BisscKind::Read) {
                    push(out, 1, 1);   // the slave's start bit
                    for (int i = 7; i >= 0; --i)
                        push(out, 1, (b >> i) & 1);
                    for (int i = 3; i >= 0; --i)
                        push(out, 1, (bc >> i) & 1);
                    push(out, more, 0);
                } else {
                    // The first byte's top bit goes with the slave's start
                    // bit; a later byte starts with a cycle of its own.
                    if (j > 0)
                        push(out, 0, 1);
                    for (int i = 7; i >= 0; --i)
                        push(out, (b >> i) & 1, (j == 0 && i == 7) ? 1 : 0);
                    for (int i = 3; i >= 0; --i)
                        push(out, (bc >> i) & 1, 0);
                    push(out, more, 0);
                }
            }
        }
        // Offset 5 lies inside every frame, so the code always finds a cycle to mark.
        if (t.code == 3)
            code = 5;
    } else {
        const uint8_t crc = BisscCrc4(uint32_t(t.ids) << 2 | (t.command & 3), 10);
        const uint32_t master = (uint32_t(t.ids) << 6) | (uint32_t(t.command & 3) << 4) | crc;   // 14 bits after CTS
        push(out, 0, slaveIdl(1));   // CTS 0
        for (int n = 2; n <= 15; ++n)
            push(out, (master >> (15 - n)) & 1, slaveIdl(n));
        uint32_t tail = 0;
        int tailBits = 0;
        if (t.kind == BisscKind::Broadcast) {
            tail = 3;
            tailBits = 2;
        } else if (t.kind == BisscKind::Addressed) {
            tail = 0x201;
            tailBits = 10;
        } else {
            tail = 0x0AA;
            tailBits = 10;
        }
        for (int i = 0; i < tailBits; ++i) {
            const int n = 16 + i;
            // The answer fills offsets 17 to 24, highest bit first: for 0x08, CDS is 1 at offset
            // 21 only.
            const int cds = (t.kind == BisscKind::Addressed && n >= 17 && n <= 24) ? (t.ida >> (24 - n)) & 1 : 0;
            push(out, (tail >> (tailBits - 1 - i)) & 1, cds);
        }
        if (t.code == 3)
            code = 5;
    }
    // Stays -1 without an error code, which matches no offset.
    if (codeAt)
        *codeAt = code;
    return out;
}

uint64_t BisscEventPs(uint64_t cycle)
{
    // The clock burst (ack, start, CDS, the position, error and warning bits
    // and the CRC-6: 23 periods) ends 11.5 us into the cycle.
    return cycle * kBisscCyclePs + 23 * kBisscMaPeriodPs;
}

// Selects by start cycle, so a frame that began before fromCycle is left out even if it runs into
// the range. Results ascend, as episodes and the frames in them do.
std::vector<BisscTransaction> BisscTransactionsIn(uint64_t seed, uint64_t fromCycle, uint64_t toCycle)
{
    std::vector<BisscTransaction> out;
    if (toCycle <= fromCycle)
        return out;
    for (uint64_t e = fromCycle / kBisscCyclesPerEpisode; e * kBisscCyclesPerEpisode < toCycle; ++e)
        for (const BisscTransaction &t : episodePlan(seed, e))
            if (t.startCycle >= fromCycle && t.startCycle < toCycle)
                out.push_back(t);
    return out;
}

std::vector<BisscCycle> BisscCyclesIn(uint64_t seed, uint64_t fromCycle, uint64_t toCycle)
{
    std::vector<BisscCycle> out;
    if (toCycle <= fromCycle)
        return out;
    out.resize(size_t(toCycle - fromCycle));
    for (uint64_t c = fromCycle; c < toCycle; ++c) {
        BisscCycle &y = out[size_t(c - fromCycle)];
        y.index = c;
        // Depends on the cycle number alone and wraps at 4096: cycle 111 gives 4107, hence 11.
        y.position = uint16_t((c * 37) & 0xFFF);
    }
    // Frames lie within their episode: the episodes of the range give every frame.
    const uint64_t first = fromCycle / kBisscCyclesPerEpisode * kBisscCyclesPerEpisode;
    const uint64_t last = (toCycle + kBisscCyclesPerEpisode - 1) / kBisscCyclesPerEpisode * kBisscCyclesPerEpisode;
    for (const BisscTransaction &t : BisscTransactionsIn(seed, first, last)) {
        int codeAt = -1;
        const auto bits = BisscFrameBits(t, &codeAt);
        for (size_t i = 0; i < bits.size(); ++i) {
            const uint64_t c = t.startCycle + i;
            if (c < fromCycle || c >= toCycle)
                continue;
            BisscCycle &y = out[size_t(c - fromCycle)];
            y.cdm = bits[i].first;
            y.cds = bits[i].second;
            if (int(i) == codeAt)
                y.code = t.code;
        }
    }
    // Runs after the frames are laid in, because the damage depends on the code they set. Position
    // 0 gives CRC 0x3A, or 0x1B when damaged; BisscSloBits puts the same value on SLO.
    for (BisscCycle &y : out) {
        // error and warning bits are high (no error); the CRC-6 covers the position and them
        y.crc6 = BisscCrc6(uint32_t(y.position) << 2 | 3u, kBisscPositionBits + 2);
        if (y.code == 3)
            y.crc6 ^= 0x21;
    }
    return out;
}

namespace {

class BisscWordSource : public EventWordSource {
public:
    explicit BisscWordSource(const sim::PaStreamConfig &c) : EventWordSource(c.sampleRate, sim::kEpisodePs), m_seed(c.seed) {}

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        // Rounding both ends up picks the cycles that start in [fromPs, toPs), so adjoining
        // windows deliver each cycle once. The choice goes by cycle start, while the event's time
        // is 11.5 us later.
        const uint64_t from = (fromPs + kBisscCyclePs - 1) / kBisscCyclePs, to = (toPs + kBisscCyclePs - 1) / kBisscCyclePs;
        for (const BisscCycle &y : BisscCyclesIn(m_seed, from, to)) {
            // MA rests low while the master sends a CDM of 1, SLO high after the frame.
            const quint16 levels = quint16((y.cdm ? 0u : 1u) | 2u);
            // Cycles outside a frame also give a valid word, with CDM and CDS 0. A CDM of 1 with
            // CDS 0 and no error encodes as 0x80002012.
            events.push_back({BisscEventPs(y.index), EncodeBisscEvent(y.cdm, y.cds, y.code, true, levels)});
        }
    }

private:
    uint64_t m_seed;
};

const sim::PaWordSourceRegistrar registrar(115, "BiSS-C", [](const sim::PaStreamConfig &c) {
    return makeBisscWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeBisscWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new BisscWordSource(config));
}

} // namespace simpa
