// Bit-rate estimate of the data-rate detection: the conversion of detection
// words into one channel's levels, the pulse-width classes, and the
// demonstration instrument's detection words for the scenario's UART line.

#include "la/store/WfmList.h"
#include "pa/framework/PAServices.h"
#include "sim/core/SimGenerators.h"
#include "sim/core/TrafficScenario.h"
#include "sim/pa/DataRateWords.h"
#include "widgets/cDetectDataRate.h"

#include <QWriteLocker>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr quint64 kRate = 200000000;   // 5000 ps per tick

struct Store {
    WFM_LIST list;
    Store()
    {
        QWriteLocker lock(&list.rwLock);
        list.resetToRam();
    }
};

quint32 levelWord(quint32 ticks, quint16 levels)
{
    return 0x80000000u | (ticks & 0xFFF) << 16 | levels;
}

// Words of a square wave on `channel`: `halfTicks` high, `halfTicks` low.
std::vector<quint32> squareWave(int channel, quint32 halfTicks, int edges)
{
    std::vector<quint32> words;
    for (int i = 0; i < edges; ++i)
        words.push_back(levelWord(i == 0 ? 0 : halfTicks, (i % 2) ? 0 : quint16(1u << channel)));
    return words;
}

int convert(Store &s, const std::vector<quint32> &words, int channel, quint64 rate = kRate)
{
    int tag = 22;
    return PAWordsToLaChannel(&tag, &s.list, words.data(), int(words.size() * 4), channel, rate);
}

TEST(BitRateEstimate, SquareWaveGivesTheRateOfOneHalfPeriod)
{
    Store s;
    // 1736 ticks x 5 ns = 8.68 us per bit: 115207 bit/s, rounded to 115200.
    EXPECT_EQ(convert(s, squareWave(3, 1736, 200), 3), 115200);
    EXPECT_EQ(s.list.u16SampleBits, 8);
    EXPECT_EQ(s.list.u16SampleBytes, 1);
    EXPECT_EQ(s.list.count(), 200);
    // 500 ticks = 2.5 us: 400 kbit/s.
    EXPECT_EQ(convert(s, squareWave(0, 500, 100), 0), 400000);
}

TEST(BitRateEstimate, OnlyTheChosenChannelCounts)
{
    Store s;
    const std::vector<quint32> words = squareWave(5, 1000, 100);
    EXPECT_EQ(convert(s, words, 5), 200000);   // 5 us pulses
    // Channel 4 never changes: no class qualifies.
    EXPECT_EQ(convert(s, words, 4), -1);
}

TEST(BitRateEstimate, NarrowestFrequentClassWinsAndRareGlitchesAreIgnored)
{
    Store s;
    std::vector<quint32> words;
    quint16 level = 1;
    words.push_back(levelWord(0, level));
    for (int i = 0; i < 400; ++i) {
        const quint32 ticks = (i % 3 == 0) ? 2000 : 1000;   // widths of one and two bits
        level ^= 1;
        words.push_back(levelWord(ticks, level));
        if (i == 100) {   // a single 10 ns glitch: far below one twentieth of the changes
            level ^= 1;
            words.push_back(levelWord(2, level));
        }
    }
    EXPECT_EQ(convert(s, words, 0), 200000);
}

TEST(BitRateEstimate, TooFewSamplesAndBadArguments)
{
    Store s;
    EXPECT_EQ(convert(s, squareWave(0, 100, 10), 0), -1);          // exactly 10 samples
    EXPECT_EQ(convert(s, squareWave(0, 100, 11), 0), 2000000);     // 11 samples: 500 ns wide
    EXPECT_EQ(convert(s, squareWave(0, 100, 50), 0, 0), -1);       // no sample rate
    EXPECT_EQ(convert(s, squareWave(0, 100, 50), 16), -1);         // not a level bit of the word
    EXPECT_EQ(convert(s, squareWave(0, 100, 50), -1), -1);

    // A length of 0 leaves the store alone.
    convert(s, squareWave(0, 100, 50), 0);
    const qint64 before = s.list.count();
    int tag = 0;
    quint32 word = 0;
    EXPECT_EQ(PAWordsToLaChannel(&tag, &s.list, &word, 0, 0, kRate), -1);
    EXPECT_EQ(s.list.count(), before);

    // One byte: no complete word, nothing stored.
    const quint8 one = 0x80;
    EXPECT_EQ(PAWordsToLaChannel(&tag, &s.list, &one, 1, 0, kRate), -1);
    EXPECT_EQ(s.list.count(), 0);
}

TEST(BitRateEstimate, DetectionBlocksLoseTheirFirst1024Bytes)
{
    Store s;
    // 256 words (1024 bytes) of a fast wave, then a slower one.
    std::vector<quint32> words = squareWave(0, 100, 256);
    const std::vector<quint32> slow = squareWave(0, 1000, 40);
    words.insert(words.end(), slow.begin(), slow.end());
    const auto *bytes = reinterpret_cast<const unsigned char *>(words.data());
    EXPECT_EQ(cDetectDataRate::measureBlock(22, &s.list, bytes, 1024, 0), 0);
    EXPECT_EQ(cDetectDataRate::measureBlock(22, &s.list, bytes, 1025, 0), -1);   // one byte left: no word
    EXPECT_EQ(cDetectDataRate::measureBlock(22, &s.list, bytes, int(words.size() * 4), 0), 200000);
    // A block shorter than the skipped part is measured whole.
    EXPECT_EQ(cDetectDataRate::measureBlock(22, &s.list, bytes, 1020, 0), 2000000);
}

TEST(BitRateEstimate, WordsThatAreNotTransitionWordsAreSkipped)
{
    Store s;
    std::vector<quint32> words = squareWave(0, 1000, 40);
    std::vector<quint32> mixed;
    for (quint32 w : words) {
        mixed.push_back(0x7FFFFFFFu);              // bit 31 clear
        mixed.push_back(0xC0000000u | 0x0FFF0000u); // time word (bits 31..30 = 11)
        mixed.push_back(w);
    }
    EXPECT_EQ(convert(s, mixed, 0), 200000);
}

TEST(BitRateEstimate, SameTimeKeepsTheFirstSample)
{
    Store s;
    std::vector<quint32> words = squareWave(0, 1000, 30);
    words.insert(words.begin() + 5, levelWord(0, 1));   // a second sample at the same time is dropped
    convert(s, words, 0);
    EXPECT_EQ(s.list.count(), 30);
}

// The generator's words for channel `channel` over `ms` milliseconds.
std::vector<quint32> detectionWords(int channel, quint64 ms, quint64 phasePs = 0)
{
    sim::TrafficScenario scenario(1);
    sim::PaStreamConfig config;
    config.key = sim::kLaChannelWordsKey;
    config.sampleRate = kRate;
    config.channelMask = quint64(1) << channel;
    config.scenario = &scenario;
    auto source = makeDataRateWordSource(config, phasePs);
    std::vector<quint32> words;
    source->produce(ms * 1000000000ull, words);
    return words;
}

TEST(DetectionWords, RegisteredForTheDetectionQueueMode)
{
    EXPECT_TRUE(sim::GeneratorRegistry::instance().hasPaWordSource(sim::kLaChannelWordsKey));
}

TEST(DetectionWords, ScenarioUartLineReads115200)
{
    const std::vector<quint32> words = detectionWords(sim::channels::UartTx, 10);
    ASSERT_GT(words.size(), 100u);
    quint64 ticks = 0;
    for (quint32 w : words) {
        EXPECT_EQ(w & 0xC0000000u, 0x80000000u);
        EXPECT_EQ(w & 0xFFFFu & ~(1u << sim::channels::UartTx), 0u);   // only the chosen channel
        ticks += (w >> 16) & 0xFFF;
    }
    EXPECT_LE(ticks, 2000000u);               // 10 ms at 5 ns
    EXPECT_GT(ticks, 2000000u - 4096u);       // idle stretches are bridged
    Store s;
    EXPECT_EQ(convert(s, words, sim::channels::UartTx), 115200);
}

TEST(DetectionWords, SteadyChannelGivesOnlyBridgingWords)
{
    // Channel 15 never changes: the words still reach the requested time.
    const std::vector<quint32> words = detectionWords(15, 30);
    ASSERT_FALSE(words.empty());
    quint64 ticks = 0;
    for (quint32 w : words) {
        EXPECT_EQ(w & 0xFFFFu, 0u);
        ticks += (w >> 16) & 0xFFF;
    }
    EXPECT_GT(ticks, 6000000u - 4096u);
}

TEST(DetectionWords, LevelsFollowTheScenarioFromThePhase)
{
    sim::TrafficScenario scenario(1);
    const quint64 phase = 3300000000ull;   // 3.3 ms
    const std::vector<quint32> words = detectionWords(sim::channels::I2cScl, 2, phase);
    quint64 ticks = 0;
    for (quint32 w : words) {
        ticks += (w >> 16) & 0xFFF;
        const quint64 ps = phase + ticks * 5000;
        // Level changes sit on tick boundaries; check a little after each word.
        const int expected = (scenario.stateAt(ps + 4999) >> sim::channels::I2cScl) & 1;
        ASSERT_EQ(int(w & 1), expected) << ps;
    }
}

} // namespace
