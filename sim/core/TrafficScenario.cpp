#include "sim/core/TrafficScenario.h"

#include <algorithm>
#include <cstdio>

namespace sim {

namespace {

// splitmix64: small, fast and good enough to pick demonstration traffic.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed) {}
    uint64_t next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }
};

uint64_t episodeSeed(uint64_t seed, uint64_t episode, uint64_t stream)
{
    Rng r(seed * 0x2545F4914F6CDD1Dull ^ (episode + 1) * 0x9E3779B97F4A7C15ull ^ stream * 0xD1B54A32D192ED03ull);
    return r.next();
}

// One level event of a bus: the channels in `mask` take the levels in `value`.
struct Ev {
    uint64_t t;
    uint16_t mask;
    uint16_t value;
};

// A growable list of events whose append is cheap enough for the hot loops.
struct EvList {
    std::vector<Ev> v;
    size_t n = 0;
    void clear() { n = 0; }
    size_t size() const { return n; }
    void push_back(const Ev &e)
    {
        if (n == v.size())
            v.resize(v.size() * 2 + 256);
        v[n++] = e;
    }
    const Ev *data() const { return v.data(); }
};

constexpr uint16_t bit(int ch) { return uint16_t(1u << ch); }

constexpr uint64_t kI2cOffsets[] = {200 * kPsPerUs, 3200 * kPsPerUs, 6200 * kPsPerUs};
constexpr uint64_t kUartOffset = 500 * kPsPerUs;
constexpr uint64_t kSpiOffsets[] = {1500 * kPsPerUs, 7500 * kPsPerUs};
constexpr size_t kUartMaxChars = 60;
constexpr uint16_t kCounterMask = uint16_t(0xF << channels::CounterFirst);
// Every channel the scenario ever changes; the others stay at their idle level.
constexpr uint16_t kBusyChannels = uint16_t(bit(channels::I2cScl) | bit(channels::I2cSda) | bit(channels::UartTx)
                                            | bit(channels::SpiClk) | bit(channels::SpiMosi) | bit(channels::SpiMiso)
                                            | bit(channels::SpiCs) | kCounterMask | bit(channels::Pwm)
                                            | bit(channels::Glitch) | bit(channels::SpiCs2)
                                            | bit(channels::Clock));
constexpr uint64_t kNever = ~uint64_t(0);

// The I2C waveform of one transaction. Fills the segment and stop times; emits
// the SCL/SDA events when `out` is given. The bit cell: SDA changes a quarter
// bit after SCL fell, SCL rises at half a bit and falls at the end of the cell.
void renderI2c(const ScenarioParams &p, I2cTransaction &tx, EvList *out)
{
    const uint64_t f = p.i2cBitPs(), q = f / 4, h = f / 2;
    // SCL rises `rise` into a bit cell (half a bit unless the transaction drives a shorter high).
    const uint64_t rise = tx.sclHighPs ? f - std::min(std::max(tx.sclHighPs, f / 8), h) : h;
    const uint16_t scl = bit(channels::I2cScl), sda = bit(channels::I2cSda);
    auto emit = [out](uint64_t t, uint16_t mask, bool level) {
        if (out)
            out->push_back(Ev{t, mask, level ? mask : uint16_t(0)});
    };
    uint64_t t = tx.startPs;
    auto sendBit = [&](bool level) {
        emit(t + q, sda, level);
        emit(t + rise, scl, true);
        emit(t + f, scl, false);
        t += f;
    };
    auto sendByte = [&](uint8_t v, bool ack, uint64_t stretch, int afterBit) {
        for (int i = 7; i >= 0; --i) {
            sendBit((v >> i) & 1);
            if (afterBit == 8 - i)
                t += stretch;
        }
        sendBit(!ack);
        if (afterBit < 1 || afterBit > 8)
            t += stretch;
    };
    // START: SDA falls while SCL is high, SCL follows half a bit later.
    emit(t, sda, false);
    t += h;
    emit(t, scl, false);
    for (I2cSegment &s : tx.segments) {
        if (s.repeatedStart) {
            emit(t + q, sda, true);
            emit(t + h, scl, true);
            s.startPs = t + 3 * q;
            emit(t + 3 * q, sda, false);
            emit(t + f, scl, false);
            t += f;
        } else {
            s.startPs = tx.startPs;
        }
        sendByte(uint8_t((s.address << 1) | (s.read ? 1 : 0)), s.addressAck, 0, 0);
        if (!s.addressAck)
            break;
        for (const I2cByte &b : s.data)
            sendByte(b.value, b.ack, b.stretchPs, b.stretchAfterBit);
    }
    // STOP: SDA low, SCL rises, SDA rises while SCL is high.
    emit(t + q, sda, false);
    emit(t + h, scl, true);
    tx.stopPs = t + 3 * q;
    emit(t + 3 * q, sda, true);
}

void renderUart(const ScenarioParams &p, const std::vector<UartChar> &chars, EvList &out)
{
    const uint16_t tx = bit(channels::UartTx);
    for (const UartChar &c : chars) {
        // 10 bit cells from the start bit; cell k begins at start + k * 1e12 / baud.
        for (int k = 0; k < 10; ++k) {
            bool level = k == 0 ? false : k == 9 ? true : ((c.value >> (k - 1)) & 1);
            uint64_t t = c.startPs + p.uartCellPs(uint64_t(k));
            out.push_back(Ev{t, tx, level ? tx : uint16_t(0)});
        }
    }
}

// SPI mode 0: data set a quarter bit before the rising edge, sampled on it;
// the slave selected by the chip select on `csChannel`.
uint64_t renderSpi(uint64_t bitPs, int csChannel, SpiTransfer &x, EvList *out)
{
    const uint16_t clk = bit(channels::SpiClk), mosi = bit(channels::SpiMosi), miso = bit(channels::SpiMiso),
                   cs = bit(csChannel);
    auto emit = [out](uint64_t t, uint16_t mask, uint16_t value) {
        if (out)
            out->push_back(Ev{t, mask, value});
    };
    const uint64_t h = bitPs / 2, q = bitPs / 4;
    emit(x.csLowPs, cs, 0);
    uint64_t rise = x.csLowPs + bitPs;
    for (size_t byte = 0; byte < x.mosi.size(); ++byte) {
        for (int i = 7; i >= 0; --i) {
            uint16_t v = 0;
            if ((x.mosi[byte] >> i) & 1)
                v |= mosi;
            if ((x.miso[byte] >> i) & 1)
                v |= miso;
            emit(rise - q, uint16_t(mosi | miso), v);
            emit(rise, clk, clk);
            emit(rise + h, clk, 0);
            rise += bitPs;
        }
    }
    x.csHighPs = rise - bitPs + 2 * h; // half a bit after the last falling edge
    emit(x.csHighPs, cs, cs);
    emit(x.csHighPs, uint16_t(mosi | miso), 0);
    return x.csHighPs;
}

} // namespace

std::string ScenarioTransactions::uartText() const
{
    std::string s;
    s.reserve(uart.size());
    for (const UartChar &c : uart)
        s.push_back(char(c.value));
    return s;
}

struct TrafficScenario::EpisodePlan {
    uint64_t episode = 0;
    uint64_t base = 0;
    std::vector<I2cTransaction> i2c;
    std::vector<UartChar> uart;
    std::vector<SpiTransfer> spi;
    std::vector<GlitchPulse> glitches;
    std::vector<SpiTransfer> bursts;

    ScenarioParams params;

    void build(uint64_t seed, uint64_t e, const ScenarioParams &p)
    {
        params = p;
        episode = e;
        base = e * kEpisodePs;
        i2c.clear();
        uart.clear();
        spi.clear();
        glitches.clear();
        buildI2c(seed);
        buildUart(seed);
        buildSpi(seed);
        buildGlitches(seed);
        buildBursts(seed);
    }

    // After the transfers of the first slave, which the bursts leave alone.
    void buildBursts(uint64_t seed)
    {
        Rng r(episodeSeed(seed, episode, 5));
        const size_t slots = size_t((kEpisodePs - kBurstOffsetPs) / kBurstPeriodPs);
        size_t n = 0;
        bursts.resize(slots);
        size_t next = 0;   // the first transfer that may still be in the way
        for (size_t i = 0; i < slots; ++i) {
            const uint64_t v = r.next();
            const uint64_t from = base + kBurstOffsetPs + i * kBurstPeriodPs;
            const uint64_t to = from + (4 * 8 + 2) * kBurstBitPs;
            while (next < spi.size() && spi[next].csHighPs + kBurstBitPs <= from)
                ++next;
            if (next < spi.size() && spi[next].csLowPs < to + kBurstBitPs)
                continue;
            SpiTransfer &x = bursts[n++];
            x.csLowPs = from;
            x.mosi.assign({uint8_t(0x80 | (v & 0x3F)), 0x00, 0x00, 0x00});
            x.miso.assign({0xFF, uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
            renderSpi(kBurstBitPs, channels::SpiCs2, x, nullptr);
        }
        bursts.resize(n);
    }

    void buildI2c(uint64_t seed)
    {
        Rng r(episodeSeed(seed, episode, 1));
        auto stretch = [&r]() -> uint64_t { return r.below(8) == 0 ? (20 + r.below(31)) * kPsPerUs : 0; };
        uint64_t index = episode * (sizeof kI2cOffsets / sizeof kI2cOffsets[0]);
        for (uint64_t off : kI2cOffsets) {
            I2cTransaction tx;
            tx.startPs = base + off;
            if (params.i2cViolationEvery && ++index % params.i2cViolationEvery == 0)
                tx.sclHighPs = uint64_t(params.i2cViolationHighNs) * 1000;
            unsigned kind = r.below(8);
            if (kind <= 2) { // register write to 0x50
                I2cSegment s;
                s.address = 0x50;
                s.data.push_back(I2cByte{uint8_t(r.below(256)), true, stretch()});
                unsigned n = 1 + r.below(4);
                for (unsigned i = 0; i < n; ++i)
                    s.data.push_back(I2cByte{uint8_t(r.below(256)), true, stretch()});
                tx.segments.push_back(std::move(s));
            } else if (kind <= 5) { // register read from 0x50 with a repeated START
                I2cSegment w;
                w.address = 0x50;
                w.data.push_back(I2cByte{uint8_t(r.below(256)), true, 0});
                I2cSegment rd;
                rd.repeatedStart = true;
                rd.address = 0x50;
                rd.read = true;
                unsigned n = 1 + r.below(4);
                for (unsigned i = 0; i < n; ++i)
                    rd.data.push_back(I2cByte{uint8_t(r.below(256)), i + 1 < n, stretch()});
                tx.segments.push_back(std::move(w));
                tx.segments.push_back(std::move(rd));
            } else if (kind == 6) { // nobody at 0x3C
                I2cSegment s;
                s.address = 0x3C;
                s.addressAck = false;
                tx.segments.push_back(std::move(s));
            } else { // write to the clock chip at 0x68
                I2cSegment s;
                s.address = 0x68;
                s.data.push_back(I2cByte{0x00, true, stretch()});
                s.data.push_back(I2cByte{uint8_t(r.below(60)), true, stretch()});
                tx.segments.push_back(std::move(s));
            }
            renderI2c(params, tx, nullptr);
            i2c.push_back(std::move(tx));
        }
    }

    void buildUart(uint64_t seed)
    {
        Rng r(episodeSeed(seed, episode, 2));
        char line[96];
        switch (r.below(4)) {
        case 0:
            std::snprintf(line, sizeof line, "Pellucast demo board, frame %llu\r\n", (unsigned long long)episode);
            break;
        case 1:
            std::snprintf(line, sizeof line, "T=%u.%uC RH=%u%%\r\n", 18 + r.below(10), r.below(10), 30 + r.below(40));
            break;
        case 2:
            std::snprintf(line, sizeof line, "ADC[%u]=%u\r\n", r.below(8), r.below(4096));
            break;
        default:
            std::snprintf(line, sizeof line, "OK\r\n");
            break;
        }
        uint64_t start = base + kUartOffset;
        for (size_t i = 0; line[i] && i < kUartMaxChars; ++i) {
            uint64_t cell = params.uartCellPs(uint64_t(i) * 10);
            // At a slow rate the line ends where the episode would.
            if (kUartOffset + params.uartCellPs(uint64_t(i) * 10 + 10) >= kEpisodePs)
                break;
            uart.push_back(UartChar{start + cell, uint8_t(line[i])});
        }
    }

    void buildSpi(uint64_t seed)
    {
        Rng r(episodeSeed(seed, episode, 3));
        static const uint8_t commands[] = {0x9F, 0x03, 0x05, 0x0B};
        for (uint64_t off : kSpiOffsets) {
            SpiTransfer x;
            x.csLowPs = base + off;
            uint8_t cmd = commands[r.below(4)];
            x.mosi = {cmd, uint8_t(r.below(256)), uint8_t(r.below(256)), 0x00};
            x.miso = {0xFF, uint8_t(r.below(256)), uint8_t(r.below(256)), uint8_t(r.below(256))};
            renderSpi(params.spiBitPs(), channels::SpiCs, x, nullptr);
            spi.push_back(std::move(x));
        }
    }

    void buildGlitches(uint64_t seed)
    {
        Rng r(episodeSeed(seed, episode, 4));
        unsigned n = 1 + r.below(3);
        for (unsigned i = 0; i < n; ++i) {
            GlitchPulse g;
            g.startPs = base + (r.next() % (kEpisodePs - 2 * kPsPerUs)) / 1000 * 1000;
            g.widthPs = (5 + r.below(16)) * 1000;
            glitches.push_back(g);
        }
        std::sort(glitches.begin(), glitches.end(),
                  [](const GlitchPulse &a, const GlitchPulse &b) { return a.startPs < b.startPs; });
        // Two pulses closer than their width would merge: keep them apart.
        for (size_t i = 1; i < glitches.size(); ++i)
            if (glitches[i].startPs < glitches[i - 1].startPs + glitches[i - 1].widthPs + 1000)
                glitches[i].startPs = glitches[i - 1].startPs + glitches[i - 1].widthPs + 1000;
    }
};

void RenderI2cTransaction(const ScenarioParams &params, I2cTransaction &tx, std::vector<LayerEvent> *out)
{
    if (!out) {
        renderI2c(params, tx, nullptr);
        return;
    }
    EvList events;
    renderI2c(params, tx, &events);
    for (size_t i = 0; i < events.size(); ++i)
        out->push_back(LayerEvent{events.data()[i].t, events.data()[i].mask, events.data()[i].value});
}

std::string ScenarioParams::check() const
{
    auto range = [](const char *name, uint32_t v, uint32_t lo, uint32_t hi) {
        if (v >= lo && v <= hi)
            return std::string();
        return std::string("\"") + name + "\" must be " + std::to_string(lo) + ".." + std::to_string(hi);
    };
    std::string err = range("uartBaud", uartBaud, kUartBaudMin, kUartBaudMax);
    if (err.empty())
        err = range("i2cBitRate", i2cBitRate, kI2cBitRateMin, kI2cBitRateMax);
    if (err.empty())
        err = range("spiClockHz", spiClockHz, kSpiClockMin, kSpiClockMax);
    if (err.empty())
        err = range("i2cViolationEvery", i2cViolationEvery, 0, 1000000);
    if (err.empty())
        err = range("i2cViolationHighNs", i2cViolationHighNs, 1, 10000000);
    if (err.empty())
        err = range("i3cLaErrors", i3cLaErrors, 0, 63);
    return err;
}

TrafficScenario::TrafficScenario(uint64_t seed, const ScenarioParams &params) : m_seed(seed), m_params(params)
{
    // Rates outside their ranges would let transactions run into each other (or divide by zero).
    if (!m_params.check().empty())
        m_params = ScenarioParams();
}

unsigned TrafficScenario::counterValueAt(uint64_t timePs)
{
    return unsigned((timePs / kCounterStepPs) & 0xF);
}

uint64_t TrafficScenario::pwmHighPs(uint64_t periodStartPs)
{
    uint64_t p = (periodStartPs % kEpisodePs) / kPwmPeriodPs; // 0..99 within the episode
    return 10 * kPsPerUs + p * 800000ull;                      // 10 us .. 89.2 us
}

ScenarioTransactions TrafficScenario::transactions(uint64_t fromPs, uint64_t toPs) const
{
    ScenarioTransactions out;
    if (toPs <= fromPs)
        return out;
    EpisodePlan plan;
    for (uint64_t e = fromPs / kEpisodePs; e * kEpisodePs < toPs; ++e) {
        plan.build(m_seed, e, m_params);
        auto in = [&](uint64_t t) { return t >= fromPs && t < toPs; };
        for (I2cTransaction &t : plan.i2c)
            if (in(t.startPs))
                out.i2c.push_back(std::move(t));
        for (const UartChar &c : plan.uart)
            if (in(c.startPs))
                out.uart.push_back(c);
        for (SpiTransfer &x : plan.spi)
            if (in(x.csLowPs))
                out.spi.push_back(std::move(x));
        for (const GlitchPulse &g : plan.glitches)
            if (in(g.startPs))
                out.glitches.push_back(g);
        for (SpiTransfer &x : plan.bursts)
            if (in(x.csLowPs))
                out.bursts.push_back(std::move(x));
    }
    out.ethernet = ethernetFrames(fromPs, toPs);
    return out;
}

void TrafficScenario::addLayer(std::shared_ptr<const ScenarioLayer> layer)
{
    if (!layer || !layer->channelMask())
        return;
    // A channel claimed again leaves the earlier layer.
    const uint16_t mask = layer->channelMask();
    for (auto &l : m_layers) {
        if (l && (l->channelMask() & mask) == l->channelMask())
            l.reset();
    }
    m_layers.erase(std::remove(m_layers.begin(), m_layers.end(), nullptr), m_layers.end());
    m_layers.push_back(std::move(layer));
    m_layerMask = 0;
    for (const auto &l : m_layers)
        m_layerMask |= l->channelMask();
}

uint16_t TrafficScenario::idleState() const
{
    uint16_t s = kIdleState;
    // Later layers win on a channel two of them claim.
    for (const auto &l : m_layers)
        s = uint16_t((s & ~l->channelMask()) | (l->idleState() & l->channelMask()));
    return s;
}

uint16_t TrafficScenario::stateAt(uint64_t timePs) const
{
    TransitionCursor c(*this, timePs);
    if (c.peekTimePs() == timePs)
        c.next();
    return c.state();
}

// ---- TransitionCursor -----------------------------------------------------

struct TransitionCursor::Work {
    TrafficScenario::EpisodePlan plan;
    EvList lists[4];   // the sparse buses of the current episode
    EvList sparse;     // their merge
    EvList layered;    // the merge with the layers' events
    std::vector<LayerEvent> layerEvents;
    EvList dense[2];   // counter and PWM of even and odd episodes, relative times
    bool denseReady = false;
};

TransitionCursor::TransitionCursor(const TrafficScenario &scenario, uint64_t fromPs, uint16_t channelMask)
    : m_scenario(scenario), m_mask(channelMask), m_busy(uint16_t(kBusyChannels | scenario.layerChannels())),
      m_work(new Work)
{
    // The levels at the start of the episode: every bus idle, the counter at its
    // value of the step before, PWM and glitch lines low.
    uint64_t e = fromPs / kEpisodePs;
    uint64_t base = e * kEpisodePs;
    unsigned counter = base == 0 ? 0 : TrafficScenario::counterValueAt(base - 1);
    const uint16_t layered = scenario.layerChannels();
    uint16_t full = uint16_t(kIdleState | (counter << channels::CounterFirst));
    full = uint16_t((full & ~layered) | (scenario.idleState() & layered));
    m_state = full & m_mask;
    m_timePs = fromPs;
    loadEpisode(e);
    // Apply the changes before the start time without reporting them.
    while (m_pos < m_count && m_changes[m_pos].timePs < fromPs)
        m_state = m_changes[m_pos++].state;
    m_timePs = fromPs;
}

TransitionCursor::~TransitionCursor()
{
    delete m_work;
}

void TransitionCursor::loadEpisode(uint64_t episode)
{
    m_episode = episode;
    m_count = 0;
    m_pos = 0;
    Work &w = *m_work;
    TrafficScenario::EpisodePlan &plan = w.plan;
    const uint64_t base = episode * kEpisodePs;
    const uint16_t i2cMask = bit(channels::I2cScl) | bit(channels::I2cSda);
    const uint16_t spiMask = bit(channels::SpiClk) | bit(channels::SpiMosi) | bit(channels::SpiMiso)
                             | bit(channels::SpiCs) | bit(channels::SpiCs2);
    const bool wantI2c = m_mask & i2cMask, wantUart = m_mask & bit(channels::UartTx), wantSpi = m_mask & spiMask,
               wantCounter = m_mask & kCounterMask, wantPwm = m_mask & bit(channels::Pwm),
               wantGlitch = m_mask & bit(channels::Glitch), wantClock = m_mask & bit(channels::Clock);
    int nLists = 0;
    if (wantI2c || wantUart || wantSpi || wantGlitch)
        plan.build(m_scenario.seed(), episode, m_scenario.params());
    if (wantI2c) {
        EvList &l = w.lists[nLists++];
        l.clear();
        for (I2cTransaction &tx : plan.i2c)
            renderI2c(plan.params, tx, &l);
    }
    if (wantUart) {
        EvList &l = w.lists[nLists++];
        l.clear();
        renderUart(plan.params, plan.uart, l);
    }
    if (wantSpi) {
        // The first slave's transfers and the bursts to the second, in time order.
        EvList &l = w.lists[nLists++];
        l.clear();
        size_t b = 0;
        for (SpiTransfer &x : plan.spi) {
            for (; b < plan.bursts.size() && plan.bursts[b].csLowPs < x.csLowPs; ++b)
                renderSpi(kBurstBitPs, channels::SpiCs2, plan.bursts[b], &l);
            renderSpi(plan.params.spiBitPs(), channels::SpiCs, x, &l);
        }
        for (; b < plan.bursts.size(); ++b)
            renderSpi(kBurstBitPs, channels::SpiCs2, plan.bursts[b], &l);
    }
    // The dense buses (counter, PWM and clock) repeat every two episodes: they
    // are rendered once per cursor, with times relative to the episode start.
    const int parity = int(episode & 1);
    const bool wantDense = wantCounter || wantPwm || wantClock;
    if (wantDense && !w.denseReady) {
        for (int p = 0; p < 2; ++p) {
            EvList counter, pwmList, clockList;
            if (wantCounter)
                for (uint64_t t = 0; t < kEpisodePs; t += kCounterStepPs)
                    counter.push_back(Ev{t, kCounterMask,
                                         uint16_t(TrafficScenario::counterValueAt(p * kEpisodePs + t)
                                                  << channels::CounterFirst)});
            if (wantPwm) {
                const uint16_t pwm = bit(channels::Pwm);
                for (uint64_t t = 0; t < kEpisodePs; t += kPwmPeriodPs) {
                    pwmList.push_back(Ev{t, pwm, pwm});
                    pwmList.push_back(Ev{t + TrafficScenario::pwmHighPs(t), pwm, 0});
                }
            }
            if (wantClock) {
                const uint16_t clock = bit(channels::Clock);
                for (uint64_t t = 0; t < kEpisodePs; t += kClockPeriodPs) {
                    clockList.push_back(Ev{t, clock, clock});
                    clockList.push_back(Ev{t + kClockPeriodPs / 2, clock, 0});
                }
            }
            EvList slow;
            size_t i = 0, j = 0;
            while (i < counter.size() || j < pwmList.size())
                slow.push_back(j >= pwmList.size() || (i < counter.size() && counter.v[i].t <= pwmList.v[j].t)
                                   ? counter.v[i++]
                                   : pwmList.v[j++]);
            EvList &d = w.dense[p];
            d.clear();
            i = j = 0;
            while (i < slow.size() || j < clockList.size())
                d.push_back(j >= clockList.size() || (i < slow.size() && slow.v[i].t <= clockList.v[j].t)
                                ? slow.v[i++]
                                : clockList.v[j++]);
        }
        w.denseReady = true;
    }
    if (wantGlitch) {
        EvList &l = w.lists[nLists++];
        l.clear();
        for (const GlitchPulse &g : plan.glitches) {
            const uint16_t m = bit(g.channel);
            l.push_back(Ev{g.startPs, m, m});
            l.push_back(Ev{g.startPs + g.widthPs, m, 0});
        }
    }

    // The sparse buses (each list in time order) merged into one list.
    EvList &sparse = w.sparse;
    sparse.clear();
    {
        const Ev *heads[4];
        for (int i = 0; i < nLists; ++i) {
            w.lists[i].push_back(Ev{~0ull, 0, 0}); // sentinel
            heads[i] = w.lists[i].data();
        }
        for (;;) {
            int best = 0;
            uint64_t bestT = nLists ? heads[0]->t : ~0ull;
            for (int i = 1; i < nLists; ++i)
                if (heads[i]->t < bestT) {
                    bestT = heads[i]->t;
                    best = i;
                }
            if (bestT == ~0ull)
                break;
            sparse.push_back(*heads[best]++);
        }
    }

    // The layers' events join the sparse list; the default traffic leaves
    // their channels.
    const uint16_t layerMask = m_scenario.layerChannels();
    if (m_mask & layerMask) {
        std::vector<LayerEvent> &le = w.layerEvents;
        le.clear();
        for (const auto &layer : m_scenario.layers()) {
            const size_t from = le.size();
            layer->render(episode, le);
            // A channel a later layer claims is the later layer's.
            uint16_t later = 0;
            bool seen = false;
            for (const auto &l : m_scenario.layers()) {
                if (seen)
                    later |= l->channelMask();
                seen = seen || l == layer;
            }
            for (size_t i = from; i < le.size(); ++i)
                le[i].mask &= uint16_t(layer->channelMask() & ~later);
            std::inplace_merge(le.begin(), le.begin() + std::ptrdiff_t(from), le.end(),
                               [](const LayerEvent &a, const LayerEvent &b) { return a.timePs < b.timePs; });
        }
        EvList &merged = w.layered;
        merged.clear();
        size_t li = 0;
        for (size_t si = 0; si < sparse.size() || li < le.size();) {
            if (li >= le.size() || (si < sparse.size() && sparse.v[si].t <= le[li].timePs)) {
                Ev ev = sparse.v[si++];
                ev.mask &= uint16_t(~layerMask);
                if (ev.mask)
                    merged.push_back(ev);
            } else {
                const LayerEvent &e = le[li++];
                if (e.mask)
                    merged.push_back(Ev{e.timePs, e.mask, e.value});
            }
        }
        std::swap(sparse.v, merged.v);
        std::swap(sparse.n, merged.n);
    }

    // Dense and sparse merged into complete masked states; events at one
    // instant collapse into one change, events that change nothing vanish, and
    // a change undone at the same instant leaves no entry.
    static const EvList kNoDense;
    const EvList &dense = wantDense ? w.dense[parity] : kNoDense;
    if (m_changes.size() < dense.size() + sparse.size())
        m_changes.resize(dense.size() + sparse.size());
    LevelChange *out = m_changes.data();
    size_t count = 0;
    uint16_t state = m_state, before = m_state;
    size_t di = 0, si = 0;
    const size_t dn = dense.size(), sn = sparse.size();
    while (di < dn || si < sn) {
        Ev ev;
        if (si >= sn || (di < dn && dense.v[di].t + base <= sparse.v[si].t)) {
            ev = dense.v[di++];
            ev.t += base;
            ev.mask &= uint16_t(~layerMask);
        } else {
            ev = sparse.v[si++];
        }
        const uint16_t ns = uint16_t(((state & ~ev.mask) | (ev.value & ev.mask)) & m_mask);
        if (ns == state)
            continue;
        if (count && out[count - 1].timePs == ev.t) {
            if (ns == before)
                --count;
            else
                out[count - 1].state = ns;
        } else {
            before = state;
            out[count++] = LevelChange{ev.t, ns};
        }
        state = ns;
    }
    m_count = count;
}

LevelChange TransitionCursor::next()
{
    // A walk over channels that never change has nothing to find.
    if (!(m_mask & m_busy))
        return LevelChange{kNever, m_state};
    while (m_pos >= m_count)
        loadEpisode(m_episode + 1);
    LevelChange c = m_changes[m_pos++];
    m_state = c.state;
    m_timePs = c.timePs;
    return c;
}

uint64_t TransitionCursor::peekTimePs()
{
    if (!(m_mask & m_busy))
        return kNever;
    while (m_pos >= m_count)
        loadEpisode(m_episode + 1);
    return m_changes[m_pos].timePs;
}

size_t TransitionCursor::nextBatch(LevelChange *out, size_t max, uint64_t untilPs)
{
    size_t n = 0;
    if (!(m_mask & m_busy))
        return 0;
    while (n < max) {
        if (m_pos >= m_count) {
            if ((m_episode + 1) * kEpisodePs >= untilPs)
                break;
            loadEpisode(m_episode + 1);
            continue;
        }
        const LevelChange &c = m_changes[m_pos];
        if (c.timePs >= untilPs)
            break;
        out[n++] = c;
        m_state = c.state;
        m_timePs = c.timePs;
        ++m_pos;
    }
    return n;
}

} // namespace sim
