#include "sim/pa/ModbusWordSource.h"

#include "sim/pa/UARTWords.h"
#include "sim/pa/EventWordSource.h"

#include <algorithm>

namespace simpa {

namespace {

constexpr uint64_t kCycleChars = 300;
constexpr uint64_t kResponseDelayChars = 20;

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

uint16_t crc16(const std::vector<uint8_t> &b)
{
    uint16_t crc = 0xFFFF;
    for (uint8_t x : b) {
        crc ^= x;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// The wire characters of a PDU with its address: RTU bytes with the CRC, or
// ASCII ':' hex pairs, LRC, CR LF.
std::vector<uint8_t> frameChars(const std::vector<uint8_t> &adu, bool ascii, bool damage)
{
    std::vector<uint8_t> out;
    if (!ascii) {
        out = adu;
        const uint16_t crc = crc16(adu);
        out.push_back(uint8_t(crc & 0xFF));
        out.push_back(uint8_t((crc >> 8) ^ (damage ? 0x01 : 0x00)));
        return out;
    }
    static const char digits[] = "0123456789ABCDEF";
    uint8_t sum = 0;
    out.push_back(':');
    for (uint8_t x : adu) {
        out.push_back(uint8_t(digits[x >> 4]));
        out.push_back(uint8_t(digits[x & 15]));
        sum = uint8_t(sum + x);
    }
    const uint8_t lrc = uint8_t(uint8_t(-sum) ^ (damage ? 0x01 : 0x00));
    out.push_back(uint8_t(digits[lrc >> 4]));
    out.push_back(uint8_t(digits[lrc & 15]));
    out.push_back(0x0D);
    out.push_back(0x0A);
    return out;
}

void transaction(uint64_t seed, uint64_t k, uint32_t baud, bool ascii, std::vector<ModbusFrame> &out)
{
    Rng r(seed * 0x100000001B3ull ^ (k << 12) ^ 0x40DBu);
    const uint64_t charPs = ModbusCharPs(baud);
    const uint8_t slave = uint8_t(r.below(5) == 0 ? 0x11 : 1 + r.below(3));
    static const uint8_t functions[4] = {3, 4, 6, 16};
    const uint8_t fn = functions[r.below(4)];
    const uint16_t start = uint16_t(r.below(200));
    const uint16_t count = uint16_t(1 + r.below(10));
    std::vector<uint8_t> req{slave, fn, uint8_t(start >> 8), uint8_t(start)}, resp{slave, fn};
    std::vector<uint8_t> values;
    for (int i = 0; i < 2 * count; ++i)
        values.push_back(uint8_t(r.below(256)));
    switch (fn) {
    case 3:
    case 4:
        req.push_back(uint8_t(count >> 8));
        req.push_back(uint8_t(count));
        resp.push_back(uint8_t(2 * count));
        resp.insert(resp.end(), values.begin(), values.end());
        break;
    case 6:
        req.push_back(values[0]);
        req.push_back(values[1]);
        resp = req;
        break;
    default:
        req.push_back(uint8_t(count >> 8));
        req.push_back(uint8_t(count));
        req.push_back(uint8_t(2 * count));
        req.insert(req.end(), values.begin(), values.end());
        resp.insert(resp.end(), {uint8_t(start >> 8), uint8_t(start), uint8_t(count >> 8), uint8_t(count)});
        break;
    }
    ModbusFrame q;
    q.startPs = k * kCycleChars * charPs;
    q.chars = frameChars(req, ascii, false);
    ModbusFrame a;
    a.response = true;
    a.exception = r.below(7) == 0;
    a.badCheck = r.below(9) == 0;
    if (a.exception)
        resp = {slave, uint8_t(fn | 0x80), 0x02};
    a.chars = frameChars(resp, ascii, a.badCheck);
    a.startPs = q.startPs + (q.chars.size() + kResponseDelayChars) * charPs;
    out.push_back(std::move(q));
    out.push_back(std::move(a));
}

} // namespace

uint64_t ModbusCharPs(uint32_t baud)
{
    return 10 * (1000000000000ull / std::max<uint32_t>(baud, 1));
}

std::vector<ModbusFrame> ModbusFramesIn(uint64_t seed, uint32_t baud, bool ascii, uint64_t fromPs, uint64_t toPs)
{
    std::vector<ModbusFrame> out;
    const uint64_t cycle = kCycleChars * ModbusCharPs(baud);
    for (uint64_t k = (fromPs + cycle - 1) / cycle; k * cycle < toPs; ++k)
        transaction(seed, k, baud, ascii, out);
    return out;
}

uint32_t ModbusCharWord(uint8_t c, bool rx, bool error)
{
    UARTEvent e;
    e.value = c;
    e.rx = rx;
    e.error = error ? 2 : 0;   // bit 20, the character's error flag
    return EncodeUARTEvent(e);
}

namespace {

// The board's settings as the parameter block programs them: channel masks
// at 0 and 2, samples per bit at 111 (24 bits), the data-bits code at 117.
struct BoardSetup {
    explicit BoardSetup(const sim::PaStreamConfig &c)
    {
        const std::vector<uint8_t> &p = c.param;
        if (p.size() >= 120) {
            const uint32_t spb = uint32_t(p[111]) | uint32_t(p[112]) << 8 | uint32_t(p[113]) << 16;
            if (spb > 0 && c.sampleRate > 0)
                baud = uint32_t(std::max<uint64_t>(c.sampleRate / spb, 1));
            ascii = p[117] == 3;
            oneLine = p[0] == p[2] && p[1] == p[3];
        }
    }
    uint32_t baud = 9600;
    bool ascii = false;
    bool oneLine = false;
};

class ModbusWordSource : public EventWordSource {
public:
    ModbusWordSource(const sim::PaStreamConfig &c, const BoardSetup &board)
        : EventWordSource(c.sampleRate, 8 * kCycleChars * ModbusCharPs(board.baud)), m_seed(c.seed), m_board(board),
          m_charPs(ModbusCharPs(board.baud))
    {
    }

protected:
    void fetch(uint64_t fromPs, uint64_t toPs, std::vector<std::pair<uint64_t, uint32_t>> &events) override
    {
        for (const ModbusFrame &f : ModbusFramesIn(m_seed, m_board.baud, m_board.ascii, fromPs, toPs))
            for (size_t i = 0; i < f.chars.size(); ++i)
                events.push_back({f.startPs + (i + 1) * m_charPs, ModbusCharWord(f.chars[i], f.response && !m_board.oneLine)});
    }

private:
    uint64_t m_seed;
    BoardSetup m_board;
    uint64_t m_charPs;
};

const sim::PaWordSourceRegistrar registrar(117, "Modbus", [](const sim::PaStreamConfig &c) {
    return makeModbusWordSource(c);
});

} // namespace

std::unique_ptr<sim::PaWordSource> makeModbusWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new ModbusWordSource(config, BoardSetup(config)));
}

} // namespace simpa
