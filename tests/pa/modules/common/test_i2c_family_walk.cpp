// The block walks of the I2C family's modules (SMBus, PMBus, HID over I2C)
// against the generic walker, word by word: random bus traffic with every
// odd word the instrument or a damaged stream can give, the demonstration
// traffic, in blocks cut anywhere, at each addressing mode and PEC setting.
// Rows, cells, statistics and trace samples must be the same both ways.

#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/pmbus/PMBusModule.h"
#include "pa/modules/smbus/SMBusModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/SMBusDevices.h"
#include "tests/support/engine/WalkTwoWays.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace simpa;

namespace {

// Bus traffic: transactions of a few addresses (one of them a 10-bit
// header, one a battery, one an SPD EEPROM, one a HID device) with bytes
// that make block shapes, descriptors and reports now and then, and
// between and inside them every odd word: fillers, time words without
// ticks, with lost data, of the walker's own, conditions, START with STOP,
// bytes with STOP, bytes not done, any event word, a transfer past the
// longest one kept, in one segment and across repeated STARTs.
std::vector<quint32> randomTraffic(std::mt19937 &rng, size_t count)
{
    std::vector<quint32> w;
    auto time = [&] {
        const unsigned k = rng() % 40;
        if (k == 0)
            w.push_back(EncodeTimeWord(0));
        else if (k == 1)
            w.push_back(EncodeTimeWord(rng() % 50, true));
        else if (k == 2)
            w.push_back(0xE0000000u | (rng() & 0x1FFFFFFFu));   // the walker's own
        else if (k != 3)   // k == 3: an event right after the last one
            w.push_back(EncodeTimeWord(1 + rng() % 200));
    };
    auto event = [&](I2CEvent e) {
        e.levels = quint16(rng() & 0x7FF);
        time();
        w.push_back(EncodeI2CEvent(e));
    };
    auto byte = [&](int b, bool nack = false) {
        I2CEvent e;
        e.byteDone = true;
        e.data = quint8(b);
        e.nack = nack ? 1 : 0;
        event(e);
    };
    const quint8 addresses[] = {0x16, 0x17, 0xA0, 0xA1, 0x58, 0x59, 0xF2, 0xF3, 0xF0, 0x0A, 0x2C << 1, (0x2C << 1) | 1};
    while (w.size() < count) {
        const unsigned kind = rng() % 100;
        if (kind < 3) {
            w.push_back(rng() & 0x7FFFFFFFu);   // filler
        } else if (kind < 6) {
            w.push_back((rng() | 0x80000000u) & ~0x40000000u);   // any event word
        } else if (kind < 9) {
            I2CEvent e;
            e.condition = quint8(rng() % 3 == 0 ? rng() % 16 : 12 + rng() % 3);
            e.byteDone = rng() & 1;
            e.data = quint8(rng());
            event(e);
        } else if (kind < 11) {
            I2CEvent e;
            e.start = true;
            e.stop = rng() & 1;
            e.restart = !e.stop;
            event(e);
        } else if (kind < 12) {
            // Longer than a transfer keeps: dropped.
            event(I2CEvent{true});
            byte(0x16);
            for (int k = 0; k < 1030; ++k)
                byte(int(rng()), rng() % 9 == 0);
        } else if (kind < 13) {
            // Repeated STARTs until the transfer is full: more steps than bytes.
            event(I2CEvent{true});
            for (int g = 0; g < 7; ++g) {
                if (g > 0) {
                    I2CEvent r;
                    r.restart = true;
                    event(r);
                }
                byte(addresses[rng() % std::size(addresses)]);
                for (int k = 0; k < 170; ++k)
                    byte(int(rng()), rng() % 9 == 0);
            }
            I2CEvent p;
            p.stop = true;
            event(p);
        } else {
            I2CEvent s;
            s.start = true;
            event(s);
            const int segments = 1 + int(rng() % 3);
            for (int g = 0; g < segments; ++g) {
                if (g > 0) {
                    I2CEvent r;
                    r.restart = true;
                    event(r);
                }
                byte(addresses[rng() % std::size(addresses)], rng() % 12 == 0);
                const int n = int(rng() % (rng() % 4 == 0 ? 40 : 8));
                const bool shaped = rng() & 1;
                for (int k = 0; k < n; ++k) {
                    int b = int(rng() & 0xFF);
                    if (shaped && k == 0)
                        b = int(rng() % 4 == 0 ? 0x20 : rng() % 64);   // a command, VOUT_MODE, a register
                    else if (shaped && k == 1)
                        b = n - 2;   // a byte count, a length field
                    if (k == n - 1 && rng() % 5 == 0) {
                        I2CEvent e;   // the last byte with its STOP
                        e.byteDone = true;
                        e.data = quint8(b);
                        e.stop = true;
                        event(e);
                    } else if (rng() % 60 == 0) {
                        I2CEvent e;   // a byte not done
                        e.data = quint8(b);
                        event(e);
                    } else {
                        byte(b, rng() % 15 == 0);
                    }
                }
            }
            if (rng() % 6 != 0) {
                I2CEvent p;
                p.stop = true;
                event(p);
            }
        }
    }
    return w;
}

// Demonstration traffic of a module (its generator), `span` ps of it.
std::vector<quint32> demoTraffic(int id, uint64_t span)
{
    sim::TrafficScenario scenario(5);
    sim::PaStreamConfig config;
    config.key = config.protocolId = id;
    config.seed = 5;
    config.sampleRate = 50000000;
    config.scenario = &scenario;
    config.smbusPec = true;
    std::unique_ptr<sim::PaWordSource> source;
    if (id == pa::modules::hid_i2c::HidOverI2CProtocolId)
        source = makeHidI2CWordSource(config);
    else
        source = makeI2CFamilyWordSource(config, [&scenario, id](uint64_t from, uint64_t to) {
            return id == pa::modules::smbus::SMBusProtocolId
                       ? SmbusMixTransactions(scenario.seed(), scenario.params(), true, from, to)
                       : PmbusMixTransactions(scenario.seed(), scenario.params(), false, from, to);
        });
    std::vector<uint32_t> out;
    source->produce(span, out);
    return std::vector<quint32>(out.begin(), out.end());
}

// Block sizes: one block; 1 .. 37 words in turn; random cuts, short and long.
std::vector<std::vector<size_t>> blockPlans(std::mt19937 &rng, size_t n)
{
    std::vector<size_t> random;
    for (size_t left = n; left > 0;) {
        const size_t b = std::min<size_t>(left, 1 + rng() % (rng() % 2 ? 9 : 5000));
        random.push_back(b);
        left -= b;
    }
    return {testsupport::WalkBlocks(n, {}, 0), testsupport::WalkBlocks(n, {}, 1), random};
}

struct Setting {
    const char *name;
    int addressField;   // the settings blob's addressing mode
    int addressMode;
    bool pec;           // SMBus and PMBus: the PEC setting (blob offset 136)
};

template <class Decoder>
void walkBothWays(int id, const Setting &s, const std::vector<quint32> &words, const std::vector<size_t> &blocks)
{
    testsupport::WalkTwoWays<Decoder> t(id);
    for (PAModuleCtx *c : {&t.fast, &t.plain}) {
        c->param->Blob()[PAParam::TraceFlag] = 1;
        c->param->SetSampleRate(50000000);
        PASetLE<qint32>(c->param->Blob(), s.addressField, s.addressMode);
        if (id != pa::modules::hid_i2c::HidOverI2CProtocolId)
            PASetLE<qint32>(c->param->Blob(), pa::modules::smbus::SMBusParamField::Pec, s.pec ? 1 : 0);
    }
    t.run(words, blocks);
    ASSERT_GT(t.fastRows.Count(), 50);
    ASSERT_NO_FATAL_FAILURE(testsupport::ExpectSameCapture(t));
}

} // namespace

TEST(I2CFamilyWalk, BlockWalksAgreeWithTheWordByWordWalker)
{
    using pa::modules::hid_i2c::HidParamField::AddressMode;
    const int smbus = pa::modules::smbus::SMBusProtocolId, pmbus = pa::modules::pmbus::PMBusProtocolId,
              hid = pa::modules::hid_i2c::HidOverI2CProtocolId;
    const int familyAddress = pa::modules::smbus::SMBusParamField::AddressMode;
    const struct {
        int id;
        Setting s;
    } cases[] = {
        {smbus, {"SMBus 7-bit", familyAddress, 0, false}},
        {smbus, {"SMBus 7-bit, PEC", familyAddress, 0, true}},
        {smbus, {"SMBus 8-bit, PEC", familyAddress, 1, true}},
        {pmbus, {"PMBus 7-bit", familyAddress, 0, false}},
        {pmbus, {"PMBus 7-bit, PEC", familyAddress, 0, true}},
        {pmbus, {"PMBus 8-bit", familyAddress, 1, false}},
        {hid, {"HID 7-bit", AddressMode, 0, false}},
        {hid, {"HID 8-bit", AddressMode, 1, false}},
        {hid, {"HID 10-bit", AddressMode, 2, false}},
    };
    std::mt19937 rng(11);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.s.name);
        std::vector<quint32> words = randomTraffic(rng, 40000);
        const std::vector<quint32> demo = demoTraffic(c.id, 400000000000ull);
        words.insert(words.begin() + std::ptrdiff_t(words.size() / 2), demo.begin(), demo.end());
        for (const std::vector<size_t> &blocks : blockPlans(rng, words.size())) {
            if (c.id == smbus)
                walkBothWays<pa::modules::smbus::cPASMBus_FWData>(c.id, c.s, words, blocks);
            else if (c.id == pmbus)
                walkBothWays<pa::modules::pmbus::cPAPMBus_FWData>(c.id, c.s, words, blocks);
            else
                walkBothWays<pa::modules::hid_i2c::cPAHIDOverI2C_FWData>(c.id, c.s, words, blocks);
        }
    }
}
