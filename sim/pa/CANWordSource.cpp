#include "sim/pa/CANWordSource.h"

#include "sim/core/TrafficScenario.h"
#include "sim/pa/CANWords.h"
#include "sim/pa/EventWordSource.h"

#include <algorithm>

namespace simpa {

namespace {

constexpr uint64_t kArbitrationBitPs = 2000000;   // 500 kbit/s
constexpr uint64_t kDataBitPs = 500000;           // 2 Mbit/s
constexpr uint64_t kSlotsUs[6] = {800, 2400, 4000, 5600, 7200, 8800};

// splitmix64 over (seed, episode, slot): every frame depends on these alone.
struct Rng {
    explicit Rng(uint64_t s) : state(s) {}
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return uint32_t(next() % n); }
    uint64_t state;
};

void pushBits(std::vector<uint8_t> &bits, uint32_t value, int n)
{
    for (int i = n - 1; i >= 0; --i)
        bits.push_back(uint8_t((value >> i) & 1));
}

int fdLength(int dlc)
{
    static const int lengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return lengths[dlc & 15];
}

uint8_t grayWithParity(int count)
{
    const uint8_t gray = uint8_t((count ^ (count >> 1)) & 7);
    const uint8_t parity = uint8_t(((gray >> 2) ^ (gray >> 1) ^ gray) & 1);
    return uint8_t((gray << 1) | parity);
}

// The length byte: the DLC in bits 3-0, of a CAN FD frame BRS in bit 5 and ESI in bit 4.
uint8_t dlcByte(const CANFrame &f)
{
    return uint8_t((f.dlc & 0xF) | (f.fd && f.brs ? 0x20 : 0) | (f.fd && f.esi ? 0x10 : 0));
}

CANFrame makeFrame(uint64_t seed, uint64_t episode, int slot, bool iso, bool fd)
{
    Rng r(seed * 0x100000001B3ull ^ (episode << 8) ^ uint64_t(slot) ^ 0xC4A11u);
    CANFrame f;
    f.startPs = episode * sim::kEpisodePs + kSlotsUs[slot] * sim::kPsPerUs;
    int special = -1;
    switch (slot) {
    case 0: break;
    case 1: f.extended = true; break;
    case 2: f.kind = CANFrameKind::Remote; f.extended = r.below(2) != 0; break;
    case 3: f.fd = fd; f.extended = r.below(3) == 0; break;
    case 4: special = int(r.below(6)); break;
    default: break;
    }
    if (special == 0 || special == 1) {
        f.kind = CANFrameKind::ErrorFrame;
        return f;
    }
    if (special == 2) {
        f.kind = CANFrameKind::Overload;
        return f;
    }
    f.badCrc = special == 3;
    f.id = f.extended ? r.below(1u << 29) : 0x100 + r.below(0x700);
    f.dlc = uint8_t(f.fd ? (r.below(2) ? 9 + r.below(7) : r.below(9)) : r.below(9));
    if (f.kind == CANFrameKind::Data) {
        const int n = f.fd ? fdLength(f.dlc) : f.dlc;
        for (int i = 0; i < n; ++i)
            f.data.push_back(uint8_t(r.below(256)));
    }
    CANFrameCheck(f, iso);
    if (f.badCrc)
        f.crc ^= 1u << 3;
    return f;
}

} // namespace

uint32_t CANCrcBits(const std::vector<uint8_t> &bits, uint32_t poly, int width, uint32_t init)
{
    const uint32_t top = 1u << (width - 1), mask = (width == 32) ? ~0u : (1u << width) - 1;
    uint32_t crc = init & mask;
    for (uint8_t b : bits) {
        const bool x = ((crc & top) != 0) != (b != 0);
        crc = (crc << 1) & mask;
        if (x)
            crc ^= poly;
    }
    return crc;
}

std::vector<uint8_t> CANFrameBits(const CANFrame &f, bool)
{
    std::vector<uint8_t> bits;
    const bool remote = f.kind == CANFrameKind::Remote;
    bits.push_back(0);   // start of frame
    pushBits(bits, f.extended ? f.id >> 18 : f.id, 11);
    if (f.extended) {
        pushBits(bits, 1, 1);   // SRR
        pushBits(bits, 1, 1);   // IDE
        pushBits(bits, f.id & 0x3FFFF, 18);
        pushBits(bits, remote ? 1 : 0, 1);   // RTR (RRS in CAN FD)
    } else {
        pushBits(bits, remote ? 1 : 0, 1);   // RTR (RRS in CAN FD)
        pushBits(bits, 0, 1);                // IDE
    }
    // FDF takes the place of r0 in the base format and of r1 in the extended
    // one; a CAN FD frame goes on with res, BRS and ESI, a classical extended
    // frame with r0.
    pushBits(bits, f.fd ? 1 : 0, 1);
    if (f.fd) {
        pushBits(bits, 0, 1);   // res
        pushBits(bits, f.brs ? 1 : 0, 1);
        pushBits(bits, f.esi ? 1 : 0, 1);
    } else if (f.extended) {
        pushBits(bits, 0, 1);   // r0
    }
    pushBits(bits, f.dlc, 4);
    for (uint8_t d : f.data)
        pushBits(bits, d, 8);
    return bits;
}

std::vector<uint8_t> CANStuffed(const std::vector<uint8_t> &bits, int *stuffBits)
{
    std::vector<uint8_t> out;
    out.reserve(bits.size() + bits.size() / 4 + 1);
    int count = 0, run = 0;
    uint8_t last = 2;
    for (uint8_t b : bits) {
        out.push_back(b);
        run = b == last ? run + 1 : 1;
        last = b;
        if (run == 5) {
            out.push_back(uint8_t(!b));
            last = uint8_t(!b);
            run = 1;
            ++count;
        }
    }
    if (stuffBits)
        *stuffBits = count;
    return out;
}

void CANFrameCheck(CANFrame &f, bool isoCrc)
{
    const std::vector<uint8_t> bits = CANFrameBits(f, isoCrc);
    if (!f.fd) {
        f.stuffCount = 0;
        f.crc = CANCrcBits(bits, 0x4599, 15, 0);
        return;
    }
    // CAN FD: the CRC covers the dynamic stuff bits, and with the ISO CRC the
    // stuff count (three Gray-coded bits and their parity) and a start value
    // with the top bit set.
    int stuffBits = 0;
    std::vector<uint8_t> stream = CANStuffed(bits, &stuffBits);
    f.stuffCount = uint8_t(stuffBits % 8);
    if (isoCrc)
        pushBits(stream, grayWithParity(f.stuffCount), 4);
    const bool wide = f.data.size() > 16;
    const int width = wide ? 21 : 17;
    const uint32_t init = isoCrc ? 1u << (width - 1) : 0;
    f.crc = CANCrcBits(stream, wide ? 0x102899 : 0x1685B, width, init);
}

std::vector<CANFrame> CANFramesIn(uint64_t seed, uint64_t fromPs, uint64_t toPs, bool isoCrc, bool fd)
{
    std::vector<CANFrame> out;
    for (uint64_t ep = fromPs / sim::kEpisodePs; ep * sim::kEpisodePs < toPs; ++ep) {
        for (int slot = 0; slot < 6; ++slot) {
            const uint64_t at = ep * sim::kEpisodePs + kSlotsUs[slot] * sim::kPsPerUs;
            if (at >= fromPs && at < toPs)
                out.push_back(makeFrame(seed, ep, slot, isoCrc, fd));
        }
    }
    return out;
}

std::vector<CANByteEvent> CANFrameEvents(const CANFrame &f, bool isoCrc)
{
    struct B {
        uint8_t byte;
        bool fast;
        uint8_t code;
    };
    std::vector<B> bytes;
    if (f.kind == CANFrameKind::ErrorFrame || f.kind == CANFrameKind::Overload) {
        // Six dominant bits of the flag, then the recessive delimiter.
        const uint8_t code = f.kind == CANFrameKind::ErrorFrame ? 9 : 8;
        bytes = {{0x00, false, code}, {0x03, false, 0}, {0xFF, false, 0}};
    } else {
        const bool remote = f.kind == CANFrameKind::Remote;
        if (f.extended) {
            const uint32_t base = f.id >> 18, ext = f.id & 0x3FFFF;
            bytes.push_back({uint8_t((base >> 6) & 0x1F), false, 0});
            bytes.push_back({uint8_t(((base & 0x3F) << 2) | 2 | 1), false, 0});
            bytes.push_back({uint8_t(ext >> 10), false, 0});
            bytes.push_back({uint8_t(ext >> 2), false, 0});
            bytes.push_back({uint8_t(((ext & 3) << 3) | (remote ? 4 : 0) | (f.fd ? 1 : 0)), false, 0});
            bytes.push_back({dlcByte(f), false, 0});
        } else {
            bytes.push_back({uint8_t((f.id >> 6) & 0x1F), false, 0});
            bytes.push_back({uint8_t(((f.id & 0x3F) << 2) | (remote ? 2 : 0)), false, 0});
            bytes.push_back({uint8_t(f.fd ? 1 : 0), false, 0});   // FDF
            bytes.push_back({dlcByte(f), false, 0});
        }
        for (uint8_t d : f.data)
            bytes.push_back({d, f.fd, 0});
        if (!f.fd) {
            const uint32_t field = (f.crc << 1) | 1;   // CRC and its delimiter
            bytes.push_back({uint8_t(field >> 8), false, 0});
            bytes.push_back({uint8_t(field), false, uint8_t(f.badCrc ? 5 : 0)});
        } else {
            if (isoCrc)
                bytes.push_back({grayWithParity(f.stuffCount), true, 0});
            const bool wide = f.data.size() > 16;
            const uint32_t c = f.crc;
            bytes.push_back({uint8_t(wide ? c >> 13 : c >> 9), true, 0});
            bytes.push_back({uint8_t(wide ? c >> 5 : c >> 1), true, 0});
            bytes.push_back({uint8_t((wide ? (c & 0x1F) << 1 : (c & 1) << 1) | 1), true, uint8_t(f.badCrc ? 5 : 0)});
        }
        bytes.push_back({uint8_t((f.ack ? 0x80 : 0) | 0x7F), false, 0});
    }
    std::vector<CANByteEvent> out;
    uint64_t t = f.startPs;
    for (size_t i = 0; i < bytes.size(); ++i) {
        CANByteEvent e;
        e.byte = bytes[i].byte;
        e.code = bytes[i].code;
        e.start = i == 0;
        e.end = i + 1 == bytes.size();
        // The start event is reported at the start of frame, the others when their last bit is in.
        if (i > 0)
            t += 8 * (bytes[i].fast ? kDataBitPs : kArbitrationBitPs);
        e.timePs = t;
        out.push_back(e);
    }
    return out;
}

namespace {

class CANWordSource : public EventWordSource {
public:
    explicit CANWordSource(const sim::PaStreamConfig &c) : EventWordSource(c.sampleRate, sim::kEpisodePs), m_seed(c.seed)
    {
        // Byte 119 of the parameter block: bit 6 set for the ISO CRC of CAN FD.
        m_iso = c.param.size() < 120 || (c.param[119] & 0x40) != 0;
        // A classical block gives the data phase the arbitration phase's
        // timing (bytes 115-118 repeat 111-114): the bus is classical then,
        // the frames of the CAN FD slot classical data frames.
        m_fd = c.param.size() < 119 || !std::equal(c.param.begin() + 111, c.param.begin() + 115, c.param.begin() + 115);
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const CANFrame &f : CANFramesIn(m_seed, fromPs, toPs, m_iso, m_fd)) {
            for (const CANByteEvent &e : CANFrameEvents(f, m_iso)) {
                CANEvent w;
                w.byte = e.byte;
                w.start = e.start;
                w.end = e.end;
                w.code = e.code;
                events.push_back({e.timePs, EncodeCANEvent(w)});
            }
        }
    }

private:
    uint64_t m_seed;
    bool m_iso = true;
    bool m_fd = true;
};

const sim::PaWordSourceRegistrar registrar(104, "CAN", [](const sim::PaStreamConfig &c) {
    return makeCANWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeCANWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new CANWordSource(config));
}

} // namespace simpa
