#include "sim/pa/SMBusDevices.h"

#include "sim/pa/I2CFamilyLayers.h"
#include "sim/pa/I2CWordSource.h"

#include <functional>
#include <string>

namespace simpa {

namespace {

constexpr uint64_t kUs = sim::kPsPerUs;

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    unsigned below(unsigned n) { return unsigned(next() % n); }
};

uint8_t pecStep(uint8_t crc, uint8_t b)
{
    crc ^= b;
    for (int i = 0; i < 8; ++i)
        crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : (crc << 1));
    return crc;
}

// A transaction being written: segments of an address and bytes.
class Tx {
public:
    Tx &write(uint8_t address, std::vector<uint8_t> bytes, bool ack = true)
    {
        segment(address, false, bytes, ack);
        return *this;
    }
    // The device answers; the host acknowledges every byte but the last.
    Tx &read(uint8_t address, std::vector<uint8_t> bytes, bool ack = true)
    {
        segment(address, true, bytes, ack);
        return *this;
    }
    // Ends the transaction with its PEC (wrong when asked): over every byte
    // since the START, repeated-START address bytes included.
    Tx &pec(bool wrong = false, int segmentFrom = 0)
    {
        if (m_tx.segments.empty() || !m_tx.segments.back().addressAck)
            return *this;
        if (m_tx.segments.size() == 1 && m_tx.segments[0].data.empty())
            return *this;   // a quick command carries no PEC
        uint8_t crc = 0;
        for (size_t k = size_t(segmentFrom); k < m_tx.segments.size(); ++k) {
            const sim::I2cSegment &s = m_tx.segments[k];
            crc = pecStep(crc, uint8_t(s.address << 1 | (s.read ? 1 : 0)));
            for (const sim::I2cByte &b : s.data)
                crc = pecStep(crc, b.value);
        }
        sim::I2cSegment &last = m_tx.segments.back();
        if (last.read && !last.data.empty())
            last.data.back().ack = true;
        last.data.push_back(sim::I2cByte{uint8_t(wrong ? crc ^ 0x5A : crc), !last.read, 0});
        return *this;
    }
    // The device holds SCL low on the first byte of the last segment: after
    // its acknowledge, or inside it after `afterBit` data bits.
    Tx &stretchLast(uint64_t ps, uint8_t afterBit = 0)
    {
        if (!m_tx.segments.empty() && !m_tx.segments.back().data.empty()) {
            m_tx.segments.back().data.front().stretchPs = ps;
            m_tx.segments.back().data.front().stretchAfterBit = afterBit;
        }
        return *this;
    }
    sim::I2cTransaction take() { return std::move(m_tx); }

private:
    void segment(uint8_t address, bool read, const std::vector<uint8_t> &bytes, bool ack)
    {
        sim::I2cSegment s;
        s.repeatedStart = !m_tx.segments.empty();
        s.address = address;
        s.read = read;
        s.addressAck = ack;
        if (ack)
            for (size_t i = 0; i < bytes.size(); ++i)
                s.data.push_back(sim::I2cByte{bytes[i], !read || i + 1 < bytes.size(), 0});
        m_tx.segments.push_back(std::move(s));
    }
    sim::I2cTransaction m_tx;
};

std::vector<uint8_t> le16(int v) { return {uint8_t(v & 0xFF), uint8_t((v >> 8) & 0xFF)}; }

std::vector<uint8_t> block(const std::string &text)
{
    std::vector<uint8_t> out{uint8_t(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// Places the transactions one after another in the episode (a gap between
// them), leaving out those that would end past it.
void place(std::vector<sim::I2cTransaction> &plan, uint64_t episode, const sim::ScenarioParams &params, uint64_t fromPs,
           uint64_t toPs, std::vector<sim::I2cTransaction> &out)
{
    const uint64_t base = episode * sim::kEpisodePs;
    uint64_t t = base + 100 * kUs;
    for (sim::I2cTransaction &tx : plan) {
        tx.startPs = t;
        sim::RenderI2cTransaction(params, tx, nullptr);
        if (tx.stopPs + params.i2cBitPs() >= base + sim::kEpisodePs)
            break;
        t = tx.stopPs + 60 * kUs;
        if (tx.startPs >= fromPs && tx.startPs < toPs)
            out.push_back(std::move(tx));
    }
}

// ---- SMBus --------------------------------------------------------------------------

constexpr uint8_t kBattery = kSmartBatteryAddress;
constexpr uint8_t kSpd = kSpdAddress;
constexpr uint8_t kDevice = 0x20;     // a general SMBus device for the other protocols
constexpr uint8_t kHost = 0x08;
constexpr uint8_t kAlertResponse = 0x0C;

std::vector<sim::I2cTransaction> smbusEpisode(uint64_t seed, uint64_t e, bool pecOn)
{
    Rng r{seed * 0x2545F4914F6CDD1Dull ^ (e + 1) * 0x9E6C63D0676A9A99ull};
    std::vector<sim::I2cTransaction> plan;
    // A wrong PEC now and then; an absent device's NACK now and then.
    const unsigned wrongAt = r.below(24);
    unsigned ordinal = 0;
    auto add = [&](Tx tx) {
        if (pecOn)
            tx.pec(ordinal == wrongAt);
        ++ordinal;
        plan.push_back(tx.take());
    };
    // The battery discharging: its readings drift with the episode.
    const int voltage = 11792 - int(e % 50) * 3;
    const int current = -200 - int(r.below(40));
    const int rsoc = 80 - int((e / 20) % 60);
    auto readWord = [&](uint8_t command, int value) {
        return Tx().write(kBattery, {command}).read(kBattery, le16(value));
    };
    switch (e % 11) {
    case 0: {
        // 25.0 degrees C in 0.1 K; the gauge stretches the clock now and then,
        // in every other cycle inside the byte (after its fourth bit).
        Tx t = readWord(0x08, 2981);
        t.stretchLast(r.below(3) == 0 ? 30 * kUs : 0, (e / 11) % 2 ? 4 : 0);
        add(std::move(t));
        add(readWord(0x09, voltage));
        add(readWord(0x0A, current & 0xFFFF));
        add(readWord(0x0D, rsoc));
        add(readWord(0x0F, 3120 - int(e % 100)));
        // Discharging and initialized; a remaining-capacity alarm and a busy error in some episodes.
        add(readWord(0x16, 0x00C0 | ((e % 3 == 0) ? 0x0200 : 0) | ((e % 7 == 0) ? 0x0001 : 0)));
        break;
    }
    case 1:
        add(readWord(0x1A, 0x0031));   // Version 1.1 with optional PEC support
        add(readWord(0x1B, 0x3C6F));   // 15/3/2010
        add(readWord(0x1C, 0x1234 + int(seed % 100)));
        add(Tx().write(kBattery, {0x20}).read(kBattery, block("Acme Power")));
        add(Tx().write(kBattery, {0x21}).read(kBattery, block("AP-4S2P")));
        add(Tx().write(kBattery, {0x22}).read(kBattery, block("LION")));
        break;
    case 2:
        add(Tx().write(kBattery, {0x03, 0x01, 0x60}));   // BatteryMode: charger and alarm modes off
        add(readWord(0x03, 0x6001));
        // The battery's host notify: its address and its status.
        add(Tx().write(kHost, {uint8_t(kBattery << 1), 0xC0, 0x00}));
        // The host answers an SMBALERT#: who is alerting.
        add(Tx().read(kAlertResponse, {uint8_t(kBattery << 1)}));
        add(Tx().write(kDevice, {}));                                 // quick command
        add(Tx().write(kDevice, {0x5A}));                             // send byte
        add(Tx().read(kDevice, {0xA5}));                              // receive byte
        add(Tx().write(kDevice, {0x30, 0x34, 0x12}).read(kDevice, {0x78, 0x56}));   // process call
        if (r.below(3) == 0)
            add(Tx().write(0x3A, {0x01}, false));   // nobody there
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        // SPD fields read byte by byte.
        static const int fields[4][13] = {
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
            {10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, -1},
            {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, -1},
            {117, 118, 119, 120, 121, 126, 127, 148, 149, -1, -1, -1, -1}};
        const std::vector<uint8_t> &spd = SpdDdr3Image();
        for (int f : fields[e % 11 - 3]) {
            if (f < 0)
                break;
            add(Tx().write(kSpd, {uint8_t(f)}).read(kSpd, {spd[size_t(f)]}));
        }
        if (e % 11 == 6) {
            // Block write-block read process call; write and read 32 and 64.
            add(Tx().write(kDevice, {0x31, 0x02, 0x01, 0x02}).read(kDevice, {0x03, 0x0A, 0x0B, 0x0C}));
            add(Tx().write(kDevice, {0x40, 0x11, 0x22, 0x33, 0x44}));
            add(Tx().write(kDevice, {0x41}).read(kDevice, {0x11, 0x22, 0x33, 0x44}));
            add(Tx().write(kDevice, {0x42, 1, 2, 3, 4, 5, 6, 7, 8}));
            add(Tx().write(kDevice, {0x43}).read(kDevice, {8, 7, 6, 5, 4, 3, 2, 1}));
        }
        break;
    }
    default: {
        // The image read sequentially, a quarter an episode.
        const int quarter = int(e % 11) - 7;
        const std::vector<uint8_t> &spd = SpdDdr3Image();
        std::vector<uint8_t> part(spd.begin() + quarter * 64, spd.begin() + quarter * 64 + 64);
        add(Tx().write(kSpd, {uint8_t(quarter * 64)}).read(kSpd, part));
        break;
    }
    }
    return plan;
}

// ---- PMBus --------------------------------------------------------------------------

constexpr uint8_t kStage = kPowerStageAddress;

uint16_t linear11(int y, int n) { return uint16_t(((n & 0x1F) << 11) | (y & 0x7FF)); }

std::vector<sim::I2cTransaction> pmbusEpisode(uint64_t seed, uint64_t e, bool half)
{
    Rng r{seed * 0x2545F4914F6CDD1Dull ^ (e + 1) * 0xC2B2AE3D27D4EB4Full};
    std::vector<sim::I2cTransaction> plan;
    std::vector<bool> groupPart;
    auto write = [&](std::vector<uint8_t> bytes) { return Tx().write(kStage, std::move(bytes)); };
    auto read = [&](uint8_t command, std::vector<uint8_t> answer) {
        return Tx().write(kStage, {command}).read(kStage, std::move(answer));
    };
    // 1.2 V: ULINEAR16 with exponent -9 is 614 (1.199 V); half precision 3CCDh (1.2002 V).
    const uint16_t vout = half ? 0x3CCD : uint16_t(614 + int(e % 5) - 2);
    std::vector<Tx> txs;
    switch (e % 4) {
    case 0:
        txs.push_back(read(0x20, {uint8_t(half ? 0x60 : 0x17)}));   // VOUT_MODE
        txs.push_back(read(0x8B, le16(vout)));                        // READ_VOUT
        txs.push_back(read(0x88, le16(linear11(768, -6))));           // READ_VIN 12 V
        txs.push_back(read(0x8C, le16(linear11(62 + int(r.below(4)), -2))));   // READ_IOUT ~15.5 A
        // READ_TEMPERATURE_1 33.625; the stage stretches the clock on it, in
        // every other cycle inside the byte (after its fourth bit).
        txs.push_back(read(0x8D, le16(0xE21A)));
        txs.back().stretchLast(20 * kUs, (e / 4) % 2 ? 4 : 0);
        txs.push_back(read(0x90, le16(linear11(750, 2))));            // READ_FAN_SPEED_1 3000 RPM
        txs.push_back(read(0x96, le16(linear11(149, -3))));           // READ_POUT 18.625 W
        break;
    case 1:
        txs.push_back(read(0x78, {uint8_t(e % 8 == 1 ? 0x43 : 0x00)}));            // STATUS_BYTE
        txs.push_back(read(0x79, e % 8 == 1 ? std::vector<uint8_t>{0x43, 0x08} : le16(0)));   // STATUS_WORD
        txs.push_back(write({0x01, 0x80}));                                          // OPERATION on
        txs.push_back(read(0x01, {0x80}));
        txs.push_back(read(0x02, {0x17}));                                           // ON_OFF_CONFIG
        txs.push_back(write({0x03}));                                                // CLEAR_FAULTS
        txs.push_back(write({0x00, 0x01}));                                          // PAGE 1
        break;
    case 2:
        txs.push_back(write({0x05, 0x04, 0x01, 0x21, 0x66, 0x02}));                  // PAGE_PLUS_WRITE
        txs.push_back(Tx().write(kStage, {0x06, 0x02, 0x01, 0x8B}).read(kStage, {0x02, 0x66, 0x02}));   // PAGE_PLUS_READ
        txs.push_back(Tx().write(kStage, {0x1A, 0x01, 0x8B}).read(kStage, {0x01, 0xB0}));   // QUERY
        txs.push_back(read(0x19, {0xB0}));                                           // CAPABILITY
        txs.push_back(read(0x98, {0x22}));                                           // PMBUS_REVISION
        txs.push_back(Tx().write(kStage, {0x30, 0x02, 0x8B, 0x01})
                          .read(kStage, {0x05, 0x01, 0x00, 0x00, 0x00, 0x00}));      // COEFFICIENTS
        break;
    default:
        txs.push_back(Tx().write(kStage, {0x99}).read(kStage, block("ACME")));       // MFR_ID
        txs.push_back(write({0x10, 0x80}));                                          // WRITE_PROTECT
        txs.push_back(write({0x10, 0x00}));
        txs.push_back(write({0xFF, 0x12, 0x01, 0x02}));                              // PMBUS_COMMAND_EXT
        txs.push_back(Tx().write(kStage, {0xFE, 0x34}).read(kStage, {0x55, 0xAA}));  // MFR_SPECIFIC_COMMAND_EXT
        break;
    }
    // One wrong PEC in the episode.
    const unsigned wrong = r.below(unsigned(txs.size()));
    for (size_t i = 0; i < txs.size(); ++i) {
        txs[i].pec(i == wrong);
        plan.push_back(txs[i].take());
    }
    if (e % 4 == 3) {
        // A group command: OPERATION to three stages, each part with its own PEC, one STOP.
        Tx g;
        for (int k = 0; k < 3; ++k) {
            g.write(uint8_t(kStage + k), {0x01, 0x80});
            g.pec(false, k);
        }
        plan.push_back(g.take());
    }
    return plan;
}

template <class Episode>
std::vector<sim::I2cTransaction> transactions(const sim::ScenarioParams &params, uint64_t fromPs, uint64_t toPs,
                                              Episode episode)
{
    std::vector<sim::I2cTransaction> out;
    if (toPs <= fromPs)
        return out;
    for (uint64_t e = fromPs / sim::kEpisodePs; e * sim::kEpisodePs < toPs; ++e) {
        std::vector<sim::I2cTransaction> plan = episode(e);
        place(plan, e, params, fromPs, toPs, out);
    }
    return out;
}

const sim::PaWordSourceRegistrar smbusRegistrar(118, "SMBus", [](const sim::PaStreamConfig &c) {
    const uint64_t seed = c.scenario->seed();
    const sim::ScenarioParams params = c.scenario->params();
    const bool pec = c.smbusPec;
    return makeI2CFamilyWordSource(c, [seed, params, pec](uint64_t from, uint64_t to) {
        return SmbusMixTransactions(seed, params, pec, from, to);
    });
});

const sim::PaWordSourceRegistrar pmbusRegistrar(119, "PMBus", [](const sim::PaStreamConfig &c) {
    const uint64_t seed = c.scenario->seed();
    const sim::ScenarioParams params = c.scenario->params();
    const bool half = c.pmbusHalfPrecision;
    return makeI2CFamilyWordSource(c, [seed, params, half](uint64_t from, uint64_t to) {
        return PmbusMixTransactions(seed, params, half, from, to);
    });
});

// The same mixes on the logic analyzer's I2C bus in work modes 118 and 119
// (the SMBus devices with their PEC bytes), on the channels of the capture's
// I2C-family trigger, else the scenario's I2C channels.
std::shared_ptr<const sim::ScenarioLayer> laLayer(const sim::LaCaptureConfig &config,
                                                  const sim::TrafficScenario &scenario, bool pmbus)
{
    int scl = sim::channels::I2cScl, sda = sim::channels::I2cSda;
    I2CFamilyTriggerChannels(config.trigger, &scl, &sda);
    const uint64_t seed = scenario.seed();
    const sim::ScenarioParams params = scenario.params();
    return MakeI2cBusLayer(params,
                           [seed, params, pmbus](uint64_t from, uint64_t to) {
                               return pmbus ? PmbusMixTransactions(seed, params, false, from, to)
                                            : SmbusMixTransactions(seed, params, true, from, to);
                           },
                           scl, sda);
}

const sim::WorkModeLayerRegistrar smbusLayer(118, [](const sim::LaCaptureConfig &config,
                                                     const sim::TrafficScenario &scenario) {
    return laLayer(config, scenario, false);
});
const sim::WorkModeLayerRegistrar pmbusLayer(119, [](const sim::LaCaptureConfig &config,
                                                     const sim::TrafficScenario &scenario) {
    return laLayer(config, scenario, true);
});

} // namespace

uint16_t SpdCrc16(const uint8_t *bytes, int n)
{
    uint16_t crc = 0;
    for (int i = 0; i < n; ++i) {
        crc ^= uint16_t(bytes[i] << 8);
        for (int b = 0; b < 8; ++b)
            crc = uint16_t((crc & 0x8000) ? (crc << 1) ^ 0x1021 : (crc << 1));
    }
    return crc;
}

const std::vector<uint8_t> &SpdDdr3Image()
{
    static const std::vector<uint8_t> image = [] {
        std::vector<uint8_t> s(256, 0);
        const uint8_t head[39] = {
            0x92, 0x10, 0x0B, 0x02, 0x03, 0x19, 0x00, 0x09, 0x03, 0x52,   // 0-9
            0x01, 0x08, 0x0A, 0x00, 0xFE, 0x00, 0x69, 0x78, 0x69, 0x30,   // 10-19
            0x69, 0x11, 0x18, 0x81, 0x00, 0x05, 0x3C, 0x3C, 0x00, 0xF0,   // 20-29
            0x83, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};        // 30-38
        for (int i = 0; i < 39; ++i)
            s[size_t(i)] = head[i];
        s[60] = 0x0F;   // module nominal height 30 mm
        s[61] = 0x11;   // thickness 2 mm front and back
        s[62] = 0x01;   // reference raw card B
        s[63] = 0x00;   // address mapping standard
        s[117] = 0x02;  // module manufacturer: bank 3 ...
        s[118] = 0x9E;  // ... code 9Eh
        s[119] = 0x01;
        s[120] = 0x13;  // 2013
        s[121] = 0x25;  // week 25
        s[122] = 0x12;
        s[123] = 0x34;
        s[124] = 0x56;
        s[125] = 0x78;
        const char part[19] = "CMX4GX3M1A1600C11 ";
        for (int i = 0; i < 18; ++i)
            s[size_t(128 + i)] = uint8_t(part[i]);
        s[148] = 0x80;  // DRAM manufacturer: bank 1 ...
        s[149] = 0xCE;  // ... code CEh
        const uint16_t crc = SpdCrc16(s.data(), 117);
        s[126] = uint8_t(crc & 0xFF);
        s[127] = uint8_t(crc >> 8);
        return s;
    }();
    return image;
}

std::vector<sim::I2cTransaction> SmbusMixTransactions(uint64_t seed, const sim::ScenarioParams &params, bool pec,
                                                      uint64_t fromPs, uint64_t toPs)
{
    return transactions(params, fromPs, toPs, [&](uint64_t e) { return smbusEpisode(seed, e, pec); });
}

std::vector<sim::I2cTransaction> PmbusMixTransactions(uint64_t seed, const sim::ScenarioParams &params,
                                                      bool halfPrecision, uint64_t fromPs, uint64_t toPs)
{
    return transactions(params, fromPs, toPs, [&](uint64_t e) { return pmbusEpisode(seed, e, halfPrecision); });
}

} // namespace simpa
