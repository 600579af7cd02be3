// The demonstration instrument's I2C words: paced by the time limit, every
// transaction of the traffic scenario in order, lost data now and then, and
// clock-stretching conditions only when the firmware block asks for them.

#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/I2CWordSource.h"
#include "sim/pa/I2CWords.h"

#include <gtest/gtest.h>

namespace {

struct Decoded {
    uint64_t ticks = 0;
    int starts = 0, restarts = 0, stops = 0, bytes = 0, lost = 0, stretch = 0;
    std::vector<uint8_t> values;
};

Decoded walk(const std::vector<uint32_t> &words)
{
    Decoded d;
    for (uint32_t w : words) {
        if ((w & 0xC0000000u) == 0xC0000000u) {
            d.ticks += w & 0x1FFFFFFFu;
            d.lost += (w >> 29) & 1;
        } else if ((w & 0xC0000000u) == 0x80000000u) {
            d.starts += (w >> 11) & 1;
            d.restarts += (w >> 10) & 1;
            d.stops += (w >> 9) & 1;
            if ((w >> 12) & 1) {
                ++d.bytes;
                d.values.push_back(uint8_t((w >> 1) & 0xFF));
            }
            d.stretch += ((w >> 13) & 0xF) == 13;
        }
    }
    return d;
}

std::unique_ptr<sim::PaWordSource> makeSource(const sim::TrafficScenario &scenario, std::vector<uint8_t> param = {},
                                              uint32_t dataLostEvery = 0)
{
    sim::PaStreamConfig c;
    c.dataLostEvery = dataLostEvery;
    c.key = c.protocolId = 100;
    c.sampleRate = 50000000;
    c.scenario = &scenario;
    c.param = std::move(param);
    // The registry sits in the driver library; asking it here also links its code.
    EXPECT_FALSE(sim::GeneratorRegistry::instance().paWordSourceName(100).empty());
    return simpa::makeI2CWordSource(c);
}

TEST(I2CWords, PacedByTheLimitAndMatchingTheScenario)
{
    // A healthy bus unless lost data is asked for ("i2cDataLostEvery").
    for (const uint32_t lostEvery : {0u, 16u, 3u}) {
        SCOPED_TRACE(lostEvery);
        const sim::TrafficScenario scenario(5);
        auto src = makeSource(scenario, {}, lostEvery);
        std::vector<uint32_t> words;
        src->produce(0, words);
        EXPECT_TRUE(words.empty());
        const uint64_t limit = 100 * sim::kEpisodePs + 1234567;
        for (uint64_t t = 1; t <= limit; t += 3 * sim::kPsPerUs * 1000)   // several calls, 3 ms apart
            src->produce(t, words);
        src->produce(limit, words);
        const Decoded d = walk(words);
        EXPECT_EQ(d.ticks, limit / 20000);   // the clock has reached the limit (50 MHz)

        int starts = 0, restarts = 0, bytes = 0, stops = 0;
        std::vector<uint8_t> values;
        for (const sim::I2cTransaction &tx : scenario.transactions(0, limit).i2c) {
            ASSERT_LT(tx.stopPs, limit);   // no transaction straddles this limit
            ++starts;
            ++stops;
            for (const sim::I2cSegment &s : tx.segments) {
                restarts += s.repeatedStart;
                ++bytes;
                values.push_back(uint8_t((s.address << 1) | (s.read ? 1 : 0)));
                if (!s.addressAck)
                    break;
                for (const auto &b : s.data) {
                    ++bytes;
                    values.push_back(b.value);
                }
            }
        }
        EXPECT_EQ(d.starts, starts);
        EXPECT_EQ(d.restarts, restarts);
        EXPECT_EQ(d.stops, stops);
        EXPECT_EQ(d.bytes, bytes);
        EXPECT_EQ(d.values, values);
        EXPECT_EQ(d.lost, lostEvery ? starts / int(lostEvery) : 0);
        EXPECT_EQ(d.stretch, 0);   // not asked for by the default firmware block
    }
}

TEST(I2CWords, StretchingReportedWhenTheCheckIsOn)
{
    const sim::TrafficScenario scenario(5);
    std::vector<uint8_t> param(280, 0);
    param[112] = 0x80 | 0x20;
    auto src = makeSource(scenario, param);
    std::vector<uint32_t> words;
    src->produce(200 * sim::kEpisodePs, words);
    int stretched = 0;
    for (const auto &tx : scenario.transactions(0, 200 * sim::kEpisodePs).i2c)
        for (const auto &s : tx.segments)
            for (const auto &b : s.data)
                stretched += b.stretchPs > 0;
    ASSERT_GT(stretched, 0);
    EXPECT_EQ(walk(words).stretch, stretched);
}

} // namespace

TEST(I2CWords, WithTheTraceEveryLineChangeIsAWord)
{
    const sim::TrafficScenario scenario(8);
    sim::PaStreamConfig c;
    c.key = c.protocolId = 100;
    c.sampleRate = 50000000;
    c.scenario = &scenario;
    c.laMode = true;
    std::vector<uint32_t> traced, plain;
    simpa::makeI2CWordSource(c)->produce(30 * sim::kPsPerUs * 1000, traced);
    c.laMode = false;
    simpa::makeI2CWordSource(c)->produce(30 * sim::kPsPerUs * 1000, plain);
    // The same transactions either way.
    const Decoded a = walk(traced), b = walk(plain);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.starts, b.starts);
    EXPECT_EQ(a.stops, b.stops);
    EXPECT_EQ(a.ticks, b.ticks);
    // The levels of the words (SCL bit 9, SDA bit 10 of the field) follow the
    // scenario's lines: every change of SCL and SDA is there, at its tick (20 ns).
    std::vector<std::pair<uint64_t, quint16>> got, want;
    uint64_t tick = 0;
    quint16 last = 0x600;
    for (uint32_t w : traced) {
        if ((w & 0xC0000000u) == 0xC0000000u) {
            tick += w & 0x1FFFFFFFu;
            continue;
        }
        const quint16 levels = quint16((w >> 17) & 0x7FF);
        if (levels != last)
            got.push_back({tick, levels});
        last = levels;
    }
    sim::TransitionCursor cursor(scenario, 0, 0x3);
    for (sim::LevelChange ch = cursor.next(); ch.timePs < 30 * sim::kPsPerUs * 1000; ch = cursor.next())
        want.push_back({ch.timePs / 20000, quint16((ch.state & 1) << 9 | ((ch.state >> 1) & 1) << 10)});
    ASSERT_GT(want.size(), 100u);
    EXPECT_EQ(got, want);
}
