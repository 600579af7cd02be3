#include "sim/la/UartTraffic.h"

#include "sim/core/SimGenerators.h"
#include "sim/la/LaTrigEval.h"
#include "sim/la/ProtocolTrigEval.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace simla {

namespace {

uint64_t cellPs(uint32_t baud, uint64_t k) { return (k * 1000000000000ull + baud / 2) / baud; }

int charCells(const SerialChar &c)
{
    return c.isBreak ? c.breakBits : 1 + c.dataBits + (c.parity ? 1 : 0) + c.stopBits;
}

// Appends characters of one line from `at`, each starting one cell after
// the end of the one before.
void addText(std::vector<SerialChar> &out, const std::vector<uint16_t> &values, uint64_t at, uint32_t baud, int line,
             int dataBits, int parity, int stopBits)
{
    for (uint16_t v : values) {
        SerialChar c;
        c.startPs = at;
        c.line = line;
        c.value = v;
        c.dataBits = dataBits;
        c.parity = parity;
        c.stopBits = stopBits;
        out.push_back(c);
        at += cellPs(baud, uint64_t(charCells(c) + 1));
    }
}

std::vector<uint16_t> textOf(const std::string &s) { return std::vector<uint16_t>(s.begin(), s.end()); }

std::vector<uint16_t> hexText(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::vector<uint16_t> out{':'};
    for (uint8_t b : bytes) {
        out.push_back(uint16_t(digits[b >> 4]));
        out.push_back(uint16_t(digits[b & 15]));
    }
    out.push_back('\r');
    out.push_back('\n');
    return out;
}

// The board's layout is made for the scenario's 115,200 bit/s: at a slower
// rate its characters are spread over as many episodes as they take longer
// (a group of `scale` episodes holds one episode's content).
uint64_t groupScale(uint32_t baud) { return baud >= sim::kUartBaud ? 1 : (sim::kUartBaud + baud - 1) / baud; }

// The characters of group `episode` (episodes episode x scale on).
std::vector<SerialChar> episodeChars(int32_t mode, const SerialFraming &framing, uint64_t episode)
{
    std::vector<SerialChar> out;
    const uint32_t baud = framing.baud;
    const int parity = framing.parity >= 0 ? framing.parity : 2;
    const int stopBits = framing.stopBits >= 1 ? framing.stopBits : 1;
    const uint64_t scale = groupScale(baud);
    const uint64_t base = episode * scale * sim::kEpisodePs;
    const uint64_t ms = 1000000000ull * scale;
    const bool uartOwn = framing.dataBits < 5;
    const int uartBits = uartOwn ? 8 : framing.dataBits, uartParity = uartOwn ? 0 : std::max(framing.parity, 0);
    const int uartStop = uartOwn ? 1 : stopBits;
    if (mode == 102) {
        char tx[40];
        std::snprintf(tx, sizeof tx, "T%llu t=%u.%uC\r\n", (unsigned long long)episode, unsigned(20 + episode % 10),
                      unsigned(episode % 7));
        addText(out, textOf(tx), base + ms / 2, baud, 0, uartBits, uartParity, uartStop);
        if (episode % 2 == 1 && out.size() > 3)
            out[3].badStop = true;
        const size_t rxFirst = out.size();
        char rx[24];
        std::snprintf(rx, sizeof rx, "OK %llu\r\n", (unsigned long long)episode);
        addText(out, textOf(rx), base + 4 * ms, baud, 1, uartOwn ? 7 : uartBits, uartOwn ? 2 : uartParity, uartStop);
        if (episode % 3 == 2)
            out[rxFirst + 1].badParity = true;
        if (episode % 4 == 3) {
            SerialChar b;
            b.startPs = base + 8 * ms;
            b.isBreak = true;
            b.breakBits = 20;
            out.push_back(b);
        }
    } else if (mode == 117) {
        const uint8_t addr = uint8_t(1 + episode % 3);
        const uint8_t reg = uint8_t(episode & 0xFF);
        std::vector<uint8_t> req{addr, 3, 0, reg, 0, 2};
        const uint16_t crc = modbusCrc16(req.data(), req.size());
        std::vector<uint8_t> rtu = req;
        rtu.push_back(uint8_t(crc & 0xFF));
        rtu.push_back(uint8_t(crc >> 8));
        const bool rtuFrames = framing.modbusFrames & 1, asciiFrames = framing.modbusFrames & 2;
        if (rtuFrames)
            addText(out, std::vector<uint16_t>(rtu.begin(), rtu.end()), base + ms / 2, baud, 0, 8, parity, stopBits);
        std::vector<uint8_t> resp{addr, 3, 4, uint8_t(episode >> 8), uint8_t(episode), 0x12, uint8_t(0x34 + episode % 7)};
        const uint16_t rcrc = modbusCrc16(resp.data(), resp.size());
        resp.push_back(uint8_t(rcrc & 0xFF));
        resp.push_back(uint8_t(rcrc >> 8));
        if (rtuFrames)
            addText(out, std::vector<uint16_t>(resp.begin(), resp.end()), base + 5 * ms / 2, baud, 1, 8, parity, stopBits);
        std::vector<uint8_t> areq{addr, 3, 0, uint8_t(reg + 1), 0, 1};
        areq.push_back(modbusLrc(areq.data(), areq.size()));
        if (asciiFrames)
            addText(out, hexText(areq), base + 5 * ms, baud, 0, 7, parity, stopBits);
        std::vector<uint8_t> aresp{addr, 3, 2, 0x00, uint8_t(episode % 100)};
        aresp.push_back(modbusLrc(aresp.data(), aresp.size()));
        if (asciiFrames)
            addText(out, hexText(aresp), base + 7 * ms, baud, 1, 7, parity, stopBits);
    }
    // Only what ends inside the group.
    std::vector<SerialChar> kept;
    for (const SerialChar &c : out)
        if (c.startPs + cellPs(baud, uint64_t(charCells(c))) < base + scale * sim::kEpisodePs)
            kept.push_back(c);
    return kept;
}

class SerialLayer : public sim::ScenarioLayer {
public:
    SerialLayer(int32_t mode, const SerialFraming &framing, int tx, int rx)
        : m_mode(mode), m_framing(framing), m_baud(framing.baud), m_tx(tx), m_rx(rx)
    {
    }
    uint16_t channelMask() const override { return uint16_t((1u << m_tx) | (1u << m_rx)); }
    uint16_t idleState() const override { return channelMask(); }
    void render(uint64_t episode, std::vector<sim::LayerEvent> &out) const override
    {
        std::vector<sim::LayerEvent> ev;
        const uint64_t scale = groupScale(m_baud);
        const uint64_t fromPs = episode * sim::kEpisodePs, toPs = fromPs + sim::kEpisodePs;
        for (const SerialChar &c : episodeChars(m_mode, m_framing, episode / scale)) {
            const uint16_t bit = uint16_t(1u << (c.line == 0 ? m_tx : m_rx));
            auto put = [&](uint64_t cell, bool high) { ev.push_back({c.startPs + cellPs(m_baud, cell), bit, high ? bit : uint16_t(0)}); };
            if (c.isBreak) {
                put(0, false);
                put(uint64_t(c.breakBits), true);
                continue;
            }
            put(0, false);
            int ones = 0;
            for (int k = 0; k < c.dataBits; ++k) {
                const bool b = (c.value >> k) & 1;
                ones += b;
                put(uint64_t(1 + k), b);
            }
            int cell = 1 + c.dataBits;
            if (c.parity) {
                bool p = c.parity == 1 ? !(ones & 1) : (ones & 1);
                if (c.badParity)
                    p = !p;
                put(uint64_t(cell++), p);
            }
            put(uint64_t(cell), !c.badStop);
            if (c.badStop)
                put(uint64_t(cell + 1), true);
        }
        // Merge the two lines in time order, dropping changes to the same level.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const sim::LayerEvent &a, const sim::LayerEvent &b) { return a.timePs < b.timePs; });
        // The levels run from the group's start; only this episode's changes are given.
        uint16_t level = idleState();
        for (const sim::LayerEvent &e : ev) {
            const uint16_t next = uint16_t((level & ~e.mask) | e.value);
            if (next == level)
                continue;
            level = next;
            if (e.timePs < fromPs || e.timePs >= toPs)
                continue;
            if (!out.empty() && out.back().timePs == e.timePs) {
                out.back().mask |= e.mask;
                out.back().value = uint16_t((out.back().value & ~e.mask) | e.value);
            } else {
                out.push_back(e);
            }
        }
    }

private:
    int32_t m_mode;
    SerialFraming m_framing;
    uint32_t m_baud;
    int m_tx, m_rx;
};

// Tx and Rx of a capture: its trigger's first two masks, else channels 0 and 1.
void channelsOf(const sim::LaCaptureConfig &config, int *tx, int *rx)
{
    *tx = 0;
    *rx = 1;
    if (config.trigger.size() >= 4) {
        const int a = maskChannel(config.trigger.data()), b = maskChannel(config.trigger.data() + 2);
        if (a >= 0 && b >= 0 && a != b) {
            *tx = a;
            *rx = b;
        }
    }
}

std::shared_ptr<const sim::ScenarioLayer> layerFor(const sim::LaCaptureConfig &config,
                                                   const sim::TrafficScenario &scenario)
{
    int tx = 0, rx = 1;
    channelsOf(config, &tx, &rx);
    return makeSerialLayer(config.workMode,
                           serialFramingOf(config.workMode, config.trigger, config.sampleRate, scenario.params().uartBaud),
                           tx, rx);
}

const sim::WorkModeLayerRegistrar uartLayer(102, layerFor);
const sim::WorkModeLayerRegistrar modbusLayer(117, layerFor);

// An "laProtocols" entry: its channels (Tx, Rx), bit rate and format
// (UART "8N1" and the like for both lines; Modbus "rtu" or "ascii" frames).
std::shared_ptr<const sim::ScenarioLayer> entryLayer(int32_t mode, const sim::SimLaProtocol &e,
                                                     const sim::TrafficScenario &scenario)
{
    SerialFraming f;
    f.baud = e.rate > 0 ? uint32_t(e.rate) : scenario.params().uartBaud;
    const std::string &fm = e.format;
    if (mode == 102 && fm.size() == 3) {
        f.dataBits = fm[0] - '0';
        f.parity = fm[1] == 'O' ? 1 : fm[1] == 'E' ? 2 : 0;
        f.stopBits = fm[2] - '0';
    } else if (mode == 117 && fm == "rtu") {
        f.modbusFrames = 1;
    } else if (mode == 117 && fm == "ascii") {
        f.modbusFrames = 2;
    }
    if (e.channels.size() != 2)
        return nullptr;
    return makeSerialLayer(mode, f, int(e.channels[0]), int(e.channels[1]));
}

const sim::LaProtocolLayerRegistrar uartEntry("uart", 102, [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                              const sim::TrafficScenario &s) {
    return entryLayer(102, e, s);
});
const sim::LaProtocolLayerRegistrar modbusEntry("modbus", 117,
                                                [](const sim::SimLaProtocol &e, const sim::LaCaptureConfig &,
                                                   const sim::TrafficScenario &s) { return entryLayer(117, e, s); });

} // namespace

SerialFraming serialFramingOf(int32_t workMode, const std::vector<uint8_t> &trigger, uint64_t sampleRate,
                              uint32_t fallbackBaud)
{
    SerialFraming f;
    f.baud = fallbackBaud;
    if (trigger.size() != 388 || sampleRate == 0)
        return f;
    const uint8_t *b = trigger.data();
    const uint64_t bitTime = uint64_t(b[111]) | uint64_t(b[112]) << 8 | uint64_t(b[113] & 0x1F) << 16;
    const uint64_t clock = workMode == 102 ? timingClockOf(sampleRate) : sampleRate;
    if (bitTime > 0) {
        const uint64_t baud = (clock + bitTime / 2) / bitTime;
        if (baud >= 1 && baud <= 100000000)
            f.baud = uint32_t(baud);
    }
    if (workMode == 117) {
        f.parity = (b[118] & 7) <= 2 ? int(b[118] & 7) : 0;
        f.stopBits = b[119] == 2 ? 2 : 1;
    }
    return f;
}

std::vector<SerialChar> serialChars(int32_t workMode, uint32_t baud, uint64_t fromPs, uint64_t toPs)
{
    SerialFraming f;
    f.baud = baud;
    return serialChars(workMode, f, fromPs, toPs);
}

std::vector<SerialChar> serialChars(int32_t workMode, const SerialFraming &framing, uint64_t fromPs, uint64_t toPs)
{
    std::vector<SerialChar> out;
    if (framing.baud == 0 || toPs <= fromPs)
        return out;
    const uint64_t groupPs = groupScale(framing.baud) * sim::kEpisodePs;
    for (uint64_t g = fromPs / groupPs; g * groupPs < toPs; ++g)
        for (const SerialChar &c : episodeChars(workMode, framing, g))
            if (c.startPs >= fromPs && c.startPs < toPs)
                out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const SerialChar &a, const SerialChar &b) { return a.startPs < b.startPs; });
    return out;
}

uint16_t modbusCrc16(const uint8_t *p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

uint8_t modbusLrc(const uint8_t *p, size_t n)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum = uint8_t(sum + p[i]);
    return uint8_t(-sum);
}

std::shared_ptr<const sim::ScenarioLayer> makeSerialLayer(int32_t workMode, uint32_t baud, int tx, int rx)
{
    SerialFraming f;
    f.baud = baud;
    return makeSerialLayer(workMode, f, tx, rx);
}

std::shared_ptr<const sim::ScenarioLayer> makeSerialLayer(int32_t workMode, const SerialFraming &framing, int tx,
                                                          int rx)
{
    if (framing.baud == 0 || tx < 0 || tx > 15 || rx < 0 || rx > 15 || tx == rx)
        return nullptr;
    return std::make_shared<SerialLayer>(workMode, framing, tx, rx);
}

} // namespace simla
