// The link the demonstration instrument's LTPI probe watches: both lanes
// train, then carry Operational traffic (Default I/O frames with the LL and
// NL GPIOs, two UARTs, I2C relay codes; Default Data frames with memory
// transactions), a fall-back and retrain, bad frames and a stalled lane.

#include "sim/pa/LtpiWords.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace simpa {

namespace {

constexpr uint64_t kUs = 1000000;
constexpr uint64_t kByte = kLtpiSdrBytePs;
constexpr uint64_t kFramePs = 16 * kByte;
constexpr uint64_t kLane1Offset = 9 * kByte;   // lane 1's frames start 9 symbols after lane 0's

// The trigger of the parameter block (la/trigger/FwTrigBuffer.h, kind 52).
struct Trigger {
    bool crc = false, symbol = false, disparity = false;
    bool pattern = false;
    int lane = 1;
    int length = 16;
    uint8_t value[16] = {}, mask[16] = {};

    bool armed() const { return crc || symbol || disparity || pattern; }
    // Whether a lane's frame matches (its bytes as sent, its symbol and
    // disparity errors, its CRC judged with the link's variant).
    bool matches(int frameLane, const std::vector<uint8_t> &f, bool symbolError, bool disparityError, bool reflected) const
    {
        if (f.size() < 16)
            return false;
        if (pattern) {
            if (frameLane != lane)
                return false;
            for (int i = 0; i < length; ++i)
                if ((f[size_t(i)] & mask[i]) != (value[i] & mask[i]))
                    return false;
            return true;
        }
        return (crc && LtpiCrc8(f.data() + 1, 14, reflected) != f[15]) || (symbol && symbolError) ||
               (disparity && disparityError);
    }
};

Trigger triggerOf(const std::vector<uint8_t> &block)
{
    Trigger t;
    if (block.size() < 164)
        return t;
    const uint8_t byte0 = block[125];
    t.crc = (byte0 & 0x80) != 0;
    t.symbol = (byte0 & 0x40) != 0;
    t.disparity = (byte0 & 0x20) != 0;
    for (size_t i = 128; i < 164; ++i)
        t.pattern = t.pattern || block[i] != 0;
    const uint8_t header3 = block[131];
    t.lane = (header3 & 0x20) ? 0 : 1;
    t.length = (header3 & 0x0F) ? (header3 & 0x0F) : 16;
    std::memcpy(t.value, block.data() + 132, 16);
    std::memcpy(t.mask, block.data() + 148, 16);
    return t;
}

// The capture's run, from the seed and the parameter block.
struct Run {
    bool reflected = false;   // CRC variant
    bool ddr = false;         // Link Speed with the DDR bit
    int baud = 9600;          // negotiated in Configure
    uint64_t dioPitch = kFramePs;
    Trigger trigger;
};

Run runOf(const sim::PaStreamConfig &c)
{
    Run r;
    r.trigger = triggerOf(c.param);
    r.reflected = (c.seed & 2) != 0;
    const int latch = c.param.size() > 111 ? (c.param[111] >> 2) & 3 : 2;
    r.ddr = latch == 1 || (c.seed & 4) != 0;
    if (c.seed & 8) {
        r.baud = 115200;
        r.dioPitch = 4 * kUs;
    }
    return r;
}

// The relay code pairs of one I2C channel, one pair per Default I/O frame pair.
struct I2cScript {
    std::vector<std::pair<uint8_t, uint8_t>> pairs;
    void add(int a, int b) { pairs.push_back({uint8_t(a), uint8_t(b)}); }
    void bit(int v, bool target)
    {
        if (!target) {
            add(6 + v, 5);
            add(6 + v, 0);
        } else {
            // Lane 0 keeps "Data Received" between the target's bits: a
            // neutral lane-1 code clears the bit, the next data code sets one.
            add(5, 6 + v);
            add(5, 0);
        }
    }
    void byte(int v, int bits, bool target)
    {
        for (int i = bits - 1; i >= 0; --i)
            bit((v >> i) & 1, target);
    }
    void write(int address, const std::vector<int> &data, int nackAt = -1)
    {
        add(1, 2);
        byte(address, 7, false);
        bit(0, false);
        bit(nackAt == 0, true);
        for (size_t i = 0; i < data.size() && nackAt != 0; ++i) {
            byte(data[i], 8, false);
            bit(nackAt == int(i) + 1, true);
        }
        add(3, 4);
        add(0, 0);
    }
    void read(int address, const std::vector<int> &data)
    {
        add(1, 2);
        byte(address, 7, false);
        bit(1, false);
        bit(0, true);
        for (size_t i = 0; i < data.size(); ++i) {
            byte(data[i], 8, true);
            bit(i + 1 == data.size(), false);
        }
        add(3, 4);
        add(0, 0);
    }
};

// A UART line: characters from their start times.
struct UartLine {
    struct Char {
        uint64_t start;
        uint8_t byte;
        bool framingError;
    };
    std::vector<Char> chars;
    uint64_t bit = 0;
    int level(uint64_t t) const
    {
        for (const Char &c : chars) {
            if (t < c.start)
                return 1;
            if (t >= c.start + 10 * bit)
                continue;
            const uint64_t k = (t - c.start) / bit;
            if (k == 0)
                return 0;
            if (k == 9)
                return c.framingError ? 0 : 1;
            return (c.byte >> (k - 1)) & 1;
        }
        return 1;
    }
    uint64_t text(uint64_t t, const char *s, int framingAt = -1)
    {
        for (int i = 0; s[i]; ++i) {
            chars.push_back({t, uint8_t(s[i]), i == framingAt});
            t += 11 * bit;
        }
        return t;
    }
};

class Script {
public:
    Script(LtpiWordWriter &w, const Run &run, uint64_t cycle, bool *triggered)
        : m_w(w), m_run(run), m_cycle(cycle), m_triggered(triggered)
    {
    }

    void frame(int lane, uint64_t t, const std::vector<uint8_t> &f, int errorByte = -1, bool sym = false, bool disp = false)
    {
        const bool symbolError = errorByte >= 0 && sym;
        const bool disparityError = errorByte >= 0 && disp;
        bool trigger = false;
        if (m_triggered && !*m_triggered && m_run.trigger.armed() &&
            m_run.trigger.matches(lane, f, symbolError, disparityError, m_run.reflected)) {
            trigger = true;
            *m_triggered = true;
        }
        m_w.frame(lane, t + (lane ? kLane1Offset : 0), kByte, f, errorByte, sym, disp, trigger);
    }
    std::vector<uint8_t> withCrc(std::vector<uint8_t> f)
    {
        f[15] = LtpiCrc8(f.data() + 1, 14, m_run.reflected);
        return f;
    }
    std::vector<uint8_t> make(uint8_t comma, uint8_t subtype, const std::vector<uint8_t> &body)
    {
        return LtpiFrame(comma, subtype, body, m_run.reflected);
    }
    std::vector<uint8_t> capabilities(uint8_t kind) const
    {
        const int n = nlWidth();
        const uint8_t baudCode = m_run.baud == 115200 ? 10 : 6;
        return LtpiFrame(kLtpiK286, kind, {0x00, 0x0F, uint8_t(n), uint8_t(n >> 8), 0x45, 0x01, uint8_t(0x60 | baudCode), 0x00, 0x00},
                         m_run.reflected);
    }
    int nlWidth() const { return (m_cycle % 2) ? 16 : 20; }

    // Link training on both lanes from t; answers the time after it.
    uint64_t train(uint64_t t, bool fallBackFromAccept)
    {
        const uint8_t caps1 = m_run.ddr ? 0x80 : 0x00;
        auto both = [&](const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int n) {
            for (int i = 0; i < n; ++i) {
                frame(0, t, a);
                frame(1, t, b);
                t += kFramePs;
            }
        };
        const std::vector<uint8_t> ld = make(kLtpiK285, 0, {0x10, 0x0F, caps1});
        const std::vector<uint8_t> ls = make(kLtpiK285, 1, {0x10, 0x08, caps1});
        both(ld, ld, 3);
        both(ls, ls, 3);
        both(make(kLtpiK286, 0, {0x34, 0x12, 0x00, 0x0F, uint8_t(nlWidth()), 0x00, 0x45, 0x01, 0x66}),
             make(kLtpiK286, 0, {0x78, 0x56, 0x81, 0xA5, 0x5A, 0x01, 0x02}), 3);
        t += 1100 * kUs;
        both(capabilities(1), capabilities(1), 2);
        both(capabilities(2), capabilities(2), 2);
        if (fallBackFromAccept) {
            // Tx drops back to Link Detect from Accept (Rx follows); both retrain.
            frame(0, t, ld);
            frame(1, t, ld);
            t += kFramePs;
            return train(t, false);
        }
        return t;
    }

    // The Operational stretch from t; answers its end.
    uint64_t operate(uint64_t t)
    {
        const uint64_t pitch = m_run.dioPitch;
        const uint64_t bit = 1000000000000ull / uint64_t(m_run.baud);
        UartLine uart[2][2];   // [lane][uart]
        for (auto &l : uart)
            for (UartLine &u : l)
                u.bit = bit;
        const uint64_t t0 = t;
        uint64_t end = t;
        end = std::max(end, uart[0][0].text(t0 + 40 * bit, "OK"));
        end = std::max(end, uart[1][1].text(t0 + 60 * bit, "LTPI demonstration: UART1 over the link (Rx)"));
        end = std::max(end, uart[0][1].text(t0 + 200 * bit, "ab", 1));
        I2cScript i2c[6];
        for (int i = 0; i < 4; ++i)
            i2c[0].add(0, 0);
        i2c[0].write(0x50, {0x01, 0x02});
        i2c[0].read(0x50, {0x10, 0x20, 0x30});
        i2c[0].write(0x51, {0x33}, 0);
        for (int i = 0; i < 10; ++i)
            i2c[2].add(0, 0);
        i2c[2].write(0x48, {0xA5});
        i2c[2].read(0x48, {0x7E, 0x7F});
        size_t i2cPairs = 0;
        for (const I2cScript &s : i2c)
            i2cPairs = std::max(i2cPairs, s.pairs.size());
        end = std::max(end, t0 + uint64_t(i2cPairs) * pitch);
        end += 200 * pitch;
        // Data frames in place of Default I/O frames (by the pair's time),
        // after the I2C scripts; a completion in the next pair's lane-1 slot
        // comes 2.5 us after its request with frames back to back.
        std::map<uint64_t, std::vector<uint8_t>> data[2];
        const uint64_t quiet = std::max(t0 + uint64_t(i2cPairs + 20) * pitch, end + 20 * pitch);
        uint64_t d = t0 + ((quiet - t0 + pitch - 1) / pitch) * pitch;
        data[0][d] = make(kLtpiK287, 1, {0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x10, 0x00, 0x0F});   // read, tag 5
        data[1][d + pitch] = make(kLtpiK287, 1, {0x00, 0x00, 0x05, 0x02, 0x00, 0x00, 0x10, 0x00, 0x00, 0xDE, 0xAD, 0xBE, 0xEF});
        d += 4 * pitch;
        data[0][d] = make(kLtpiK287, 1, {0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x20, 0x00, 0x0F, 0x11, 0x22, 0x33, 0x44});   // write, tag 7
        data[0][d + pitch] = data[0][d];   // retried
        data[1][d + 2 * pitch] = make(kLtpiK287, 1, {0x00, 0x00, 0x07, 0x03, 0x00, 0x00, 0x20, 0x00, 0x00});
        d += 4 * pitch;
        data[1][d] = make(kLtpiK287, 1, {0x00, 0x00, 0x33, 0x02, 0x00, 0x00, 0x30, 0x00, 0x00});   // orphan completion
        d += 2 * pitch;
        data[0][d] = make(kLtpiK287, 1, {0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x40, 0x00, 0x0F});   // read, tag 9
        data[1][d + pitch] = make(kLtpiK287, 1, {0x00, 0x00, 0x09, 0x02, 0x00, 0x00, 0x44, 0x00, 0x00});   // other address
        d += 4 * pitch;
        for (int i = 0; i < 29; ++i, d += pitch)
            data[0][d] = make(kLtpiK287, 1, {0x00, 0x00, uint8_t(0x40 + i), 0x01, 0x00, 0x01, 0x00, uint8_t(i), 0x0F, 0, 0, 0, uint8_t(i)});
        for (int i = 0; i < 29; ++i)
            data[1][d + uint64_t(i) * pitch] =
                make(kLtpiK287, 1, {0x00, 0x00, uint8_t(0x40 + i), 0x03, 0x00, 0x01, 0x00, uint8_t(i), 0x00});
        d += 40 * pitch;
        end = std::max(end, d);
        // Bad frames and a stalled lane after the data.
        const uint64_t badFrom = d + 10 * pitch;
        const uint64_t stallAt = badFrom + 30 * pitch;
        end = std::max(end, stallAt + 1200 * pitch);

        int fc[2] = {0, 0};
        uint16_t ll = 0x0001;
        for (uint64_t k = 0; t0 + k * pitch < end; ++k) {
            const uint64_t at = t0 + k * pitch;
            if (k == 100)
                ll = 0x0003;
            if (k == 400)
                ll = 0x8003;
            for (int lane = 0; lane < 2; ++lane) {
                const uint64_t laneAt = at + (lane ? kLane1Offset : 0);
                if (lane == 0 && at > stallAt && at <= stallAt + 3 * pitch)
                    continue;   // lane 0 stalled
                const auto dd = data[lane].find(at);
                if (dd != data[lane].end()) {
                    frame(lane, at, dd->second);
                    continue;
                }
                LtpiDefaultIo io;
                io.frameCounter = uint8_t(fc[lane]);
                fc[lane] += (lane == 0 && k == 300) ? 4 : 1;   // one frame-counter jump on Tx
                io.ll = lane ? uint16_t(~ll) : ll;
                const int n = nlWidth(), slices = (n + 15) / 16, s = io.frameCounter % slices;
                const uint32_t vector = (k < 500 ? 0x5A5A5u : 0xA5A5Au) & ((1u << n) - 1);
                io.nl = uint16_t(vector >> (16 * s));
                uint8_t nibbles[2];
                for (int u = 0; u < 2; ++u) {
                    int samples = 0;
                    for (int i = 0; i < 3; ++i)
                        samples |= uart[lane][u].level(laneAt + uint64_t(i) * kFramePs / 3) << i;
                    nibbles[u] = uint8_t(samples);
                }
                io.uart = uint8_t(nibbles[0] | (nibbles[1] << 4));
                const uint64_t pair = k;
                for (int ch = 0; ch < 6; ++ch) {
                    if (pair >= i2c[ch].pairs.size())
                        continue;
                    const uint8_t code = lane ? i2c[ch].pairs[pair].second : i2c[ch].pairs[pair].first;
                    io.i2c[ch / 2] |= uint8_t((ch % 2) ? code << 4 : code);
                }
                std::vector<uint8_t> f = LtpiDefaultIoFrame(io, m_run.reflected);
                int errorByte = -1;
                bool sym = false, disp = false;
                if (lane == 1 && at >= badFrom && at < badFrom + 7 * pitch)
                    f[15] ^= 0x5A;   // seven bad frames in a row
                if (at == badFrom + 10 * pitch)
                    errorByte = 6, sym = lane == 0, disp = lane == 1;
                if (lane == 0 && at == stallAt)
                    f.resize(10);   // stalls after byte 9
                frame(lane, at, f, errorByte, sym, disp);
            }
        }
        return end;
    }

private:
    LtpiWordWriter &m_w;
    Run m_run;
    uint64_t m_cycle;
    bool *m_triggered;   // the capture's trigger has fired (null: no trigger)
};

// One cycle from `start` into the writer: training (a fall-back and retrain
// on odd cycles), the Operational traffic, 2 ms of silence. Answers its end.
uint64_t scriptCycle(LtpiWordWriter &w, const Run &run, uint64_t cycle, uint64_t start, bool *triggered = nullptr)
{
    Script s(w, run, cycle, triggered);
    uint64_t t = s.train(start + 10 * kUs, cycle % 2 == 1);
    t = s.operate(t);
    return t + 2000 * kUs;
}

class LtpiWordSource : public sim::PaWordSource {
public:
    explicit LtpiWordSource(const sim::PaStreamConfig &config)
        : m_writer(config.sampleRate ? config.sampleRate : kLtpiSampleRate), m_run(runOf(config))
    {
    }
    void produce(uint64_t untilPs, std::vector<uint32_t> &out) override
    {
        while (m_scripted <= untilPs)
            m_scripted = scriptCycle(m_writer, m_run, m_cycle++, m_scripted, &m_triggered);
        m_writer.take(untilPs, out);
    }

private:
    LtpiWordWriter m_writer;
    Run m_run;
    uint64_t m_cycle = 0;
    uint64_t m_scripted = 0;
    bool m_triggered = false;
};

const sim::PaWordSourceRegistrar registrar(kLtpiProtocolId, "LTPI", [](const sim::PaStreamConfig &c) {
    return makeLtpiWordSource(c);
});

} // namespace

uint64_t LtpiDemoCycleEnd(const sim::PaStreamConfig &config, int cycles)
{
    LtpiWordWriter scratch;
    const Run run = runOf(config);
    uint64_t t = 0;
    for (int c = 0; c < cycles; ++c)
        t = scriptCycle(scratch, run, uint64_t(c), t);
    return t;
}

std::unique_ptr<sim::PaWordSource> makeLtpiWordSource(const sim::PaStreamConfig &config)
{
    return std::unique_ptr<sim::PaWordSource>(new LtpiWordSource(config));
}

} // namespace simpa
