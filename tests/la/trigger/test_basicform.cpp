// The basic trigger forms: worked examples byte for byte, the timeout chain, the
// width limits and modes, condition words, level patterns and the value and time texts.

#include "la/trigger/BasicTrigForm.h"
#include "la/trigger/TimingClock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <map>

namespace {

using Form = std::array<quint8, 256>;

// The array starts uninitialised, so basicFormDefault has to write all 256 bytes.
Form defaultForm()
{
    Form f;
    basicFormDefault(f.data());
    return f;
}

// Compares a form with the default form plus the listed (offset -> byte) changes,
// and names every byte that differs.
void expectForm(const Form& got, const std::map<int, quint8>& changes)
{
    // Starting from the default form means a byte a builder changes without being listed fails
    // too.
    Form want = defaultForm();
    for (const auto& c : changes)
        want[size_t(c.first)] = c.second;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(int(got[size_t(i)]), int(want[size_t(i)])) << "byte " << i;
}

// Low byte first, at off. An entry already in the map is overwritten, so the later of two calls
// for one offset wins.
void putU16(std::map<int, quint8>& m, int off, quint16 v)
{
    m[off] = quint8(v & 0xFF);
    m[off + 1] = quint8(v >> 8);
}
void putU32(std::map<int, quint8>& m, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        m[off + i] = quint8(v >> (8 * i));
}

TEST(BasicForm, DefaultForm)
{
    Form f = defaultForm();
    // Bytes 52 to 115 hold sixteen 32-bit step counts, all ones by default. Byte 11 is the top
    // byte of the 64-bit word at 4, so 0x80 there is bit 63.
    for (int i = 0; i < 256; ++i) {
        quint8 want = 0;
        if (i == 11)
            want = 0x80;
        else if (i >= 52 && i < 116)
            want = 0xFF;
        EXPECT_EQ(int(f[size_t(i)]), int(want)) << i;
    }
}

TEST(BasicForm, SingleLevelWorkedExample)
{
    // Channel 0 "High", channel 3 "Rising", the rest "Any".
    QList<int> codes;
    for (int i = 0; i < 16; ++i)
        codes << LaCondAny;
    codes[0] = LaCondHigh;
    codes[3] = LaCondRising;
    Form scratch = defaultForm();
    basicFormSetConditions(scratch.data(), 0, codes);
    Form f;
    // The output is filled with junk first, so a byte the builder forgets to write shows up as AA.
    // Other tests do the same with other values.
    f.fill(0xAA);
    buildSingleLevelForm(f.data(), scratch.data());
    std::map<int, quint8> m;
    putU16(m, 20, 1);
    putU16(m, 118, 1);
    putU16(m, 122, 1);
    // Level value, level enable and rising mask are 16-bit words at 128, 160 and 192, one bit per
    // channel. High on channel 0 sets bit 0 in the first two; Rising on channel 3 sets only 0x0008
    // in the third.
    putU16(m, 128, 0x0001);
    putU16(m, 160, 0x0001);
    putU16(m, 192, 0x0008);
    expectForm(f, m);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.data()) + 4, 8), QByteArray::fromHex("0000000000000080"));
}

TEST(BasicForm, ConditionCodesRoundTrip)
{
    // Every code on some channel; "Either" sets both edge masks; channels 16+ drop.
    const QList<int> codes = {LaCondLow, LaCondHigh, LaCondEither, LaCondRising, LaCondFalling, LaCondAny,
                              LaCondHigh, LaCondAny, LaCondAny, LaCondAny, LaCondAny, LaCondAny,
                              LaCondAny, LaCondAny, LaCondAny, LaCondLow, LaCondHigh, LaCondRising};
    Form f = defaultForm();
    // Step 3 uses the words at base + 2 * 3, hence the + 6 below.
    basicFormSetConditions(f.data(), 3, codes);
    EXPECT_EQ(BasicForm::readU16(f.data(), 128 + 6), 0x0042);
    // The enable word marks each channel with a level condition: 0, 1, 6 and 15 give 0x8043. Low
    // channels 0 and 15 are enabled here but stay clear in the value word, which is 0x0042.
    EXPECT_EQ(BasicForm::readU16(f.data(), 160 + 6), 0x8043);
    // "Either" on channel 2 appears in both edge words: rising is channels 2 and 3 (0x000C),
    // falling 2 and 4 (0x0014).
    EXPECT_EQ(BasicForm::readU16(f.data(), 192 + 6), 0x000C);
    EXPECT_EQ(BasicForm::readU16(f.data(), 224 + 6), 0x0014);
    EXPECT_EQ(BasicForm::readU16(f.data(), 128), 0);   // step 0 untouched
    // 18 channels are asked for although the form holds 16; the last two read back as "Any".
    QList<int> back = basicFormConditions(f.data(), 3, 18);
    QList<int> want = codes;
    want[16] = LaCondAny;
    want[17] = LaCondAny;
    EXPECT_EQ(back, want);
}

struct TimeoutCase {
    const char* name;
    quint64 rate;
    quint64 timeNs;
    QList<quint32> counts;   // step counts of steps 1..k
};

TEST(BasicForm, TimeoutChains)
{
    // A time is cut to whole ticks and spread over steps of at most 2^31 ticks. At 400 MHz the
    // tick is 3 ns, so 10 s is 3,333,333,333 ticks: one full step of 2,147,483,648 and a rest of
    // 1,185,849,685.
    const TimeoutCase cases[] = {
        {"10us at 200 MHz", 200000000, 10000, {2000}},
        {"10s at 400 MHz", 400000000, 10000000000ull, {2147483648u, 1185849685u}},
        {"5s at 100 MHz", 100000000, 5000000000ull, {500000000u}},
        {"0", 200000000, 0, {}},
        {"exactly 2^31 ticks", 200000000, 5ull * (1ull << 31), {2147483648u}},
        {"one tick more", 200000000, 5ull * ((1ull << 31) + 1), {2147483648u, 1u}},
    };
    const BasicPattern pattern{0x0005, 0x000F};
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Integer division gives whole nanoseconds per tick, 5 at 200 MHz.
        const quint64 tick = 1000000000ull / TimingClockOf(c.rate);
        Form f;
        f.fill(0x55);
        ASSERT_TRUE(buildTimeoutForm(f.data(), pattern, c.timeNs, tick));
        std::map<int, quint8> m;
        putU16(m, 118, 1);
        putU16(m, 120, 1);
        putU16(m, 124, 1);
        putU16(m, 20, 1);
        putU16(m, 128, 0x0005);
        putU16(m, 160, 0x000F);
        // Step 0 carries the pattern alone, so counted steps begin at 1. Each repeats the pattern,
        // because the level has to hold through the whole chain.
        int k = 1;
        for (quint32 count : c.counts) {
            putU16(m, 20 + 2 * k, quint16(1u << k));
            putU16(m, 128 + 2 * k, 0x0005);
            putU16(m, 160 + 2 * k, 0x000F);
            putU32(m, 52 + 4 * k, count);
            ++k;
        }
        // Marks the last step of the chain: two counts give 1 << 2. With time 0 there is no
        // counted step, but bit 1 is still set.
        putU16(m, 122, quint16(1u << (c.counts.isEmpty() ? 1 : c.counts.size())));
        expectForm(f, m);
    }
}

TEST(BasicForm, TimeoutTooManyStepsLeavesFormUnchanged)
{
    Form f;
    f.fill(0x33);
    const Form before = f;
    // One tick more than fifteen full steps hold is refused, and so is a tick of 0 ns. Both must
    // return before the form is touched.
    EXPECT_FALSE(buildTimeoutForm(f.data(), {}, (kTimeoutMaxTicks + 1) * 3, 3));
    EXPECT_FALSE(buildTimeoutForm(f.data(), {}, 100, 0));
    EXPECT_EQ(f, before);
    // Exactly 15 full steps still fit.
    EXPECT_TRUE(buildTimeoutForm(f.data(), {}, kTimeoutMaxTicks * 3, 3));
    // Fifteen counted steps end at step 15, so the word is 1 << 15.
    EXPECT_EQ(BasicForm::readU16(f.data(), 122), 0x8000);
}

struct WidthCase {
    const char* name;
    int condition;
    qint64 t1, t2;
    quint64 rate;
    const char* bytes4to19;
};

TEST(BasicForm, WidthLimitsAndModes)
{
    // Each limit is the time divided by the whole-nanosecond tick, cut down: 10000 / 5 = 2000 =
    // 0x07D0, stored as D0 07. The mode takes the top three bits of the first limit, so mode 2
    // puts 0x40 in its last byte. At 400 MHz the 2.5 ns period is cut to 2, and 1000 ns gives 500
    // ticks.
    const WidthCase cases[] = {
        {"T1 < Time <= T2, 10us/20us at 200 MHz", 4, 10000, 20000, 200000000,
         "D007000000000040A00F000000000000"},
        {"Time > 1ms at 100 MHz", 2, 1000000, 0, 100000000, "A086010000000020A086010000000000"},
        {"Time != 5us at 200 MHz", 1, 5000, 99, 200000000, "E803000000000060E803000000000000"},
        {"Time <= 1us at 400 MHz (2 ns tick)", 3, 1000, 0, 400000000, "F401000000000000F401000000000000"},
        {"Time = 7ns at 200 MHz (one tick)", 0, 7, 0, 200000000, "0100000000000040" "0100000000000000"},
        {"outside band, condition 5", 5, 100, 300, 100000000, "0A00000000000060" "1E00000000000000"},
        {"unknown condition: mode 0 with T2", 9, 100, 300, 100000000, "0A00000000000000" "1E00000000000000"},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Conditions 0 to 3 compare with one time, so T1 is used for both limits; the "!=" case
        // passes 99 as T2 to show that it is ignored.
        const WidthLimits lim = widthLimitsOf(c.condition, c.t1, c.t2);
        Form f;
        f.fill(0x77);
        ASSERT_TRUE(buildWidthForm(f.data(), {0x0100, 0x0300}, quint64(lim.first), quint64(lim.second), c.rate,
                                   lim.mode, false));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f.data()) + 4, 16).toHex().toUpper(),
                  QByteArray(c.bytes4to19));
        // Bytes 4 to 19 were just checked against the hex text, so they are taken over as found
        // and expectForm checks the rest of the form.
        std::map<int, quint8> m;
        for (int i = 0; i < 16; ++i)
            m[4 + i] = f[size_t(4 + i)];
        putU16(m, 118, 1);
        putU16(m, 20, 1);
        putU16(m, 128, 0x0100);
        putU16(m, 160, 0x0300);
        expectForm(f, m);
    }
}

TEST(BasicForm, WidthFailuresKeepTheForm)
{
    Form f;
    f.fill(0x11);
    const Form before = f;
    // 400 s at 200 MHz is 80,000,000,000 ticks: above 36 bits.
    EXPECT_FALSE(buildWidthForm(f.data(), {}, 400000000000ull, 400000000000ull, 200000000, 2, false));
    // A negative time, taken as unsigned.
    EXPECT_FALSE(buildWidthForm(f.data(), {}, quint64(qint64(-1)), 0, 200000000, 2, false));
    // Rates above 1 GHz give no whole-nanosecond tick.
    EXPECT_FALSE(buildWidthForm(f.data(), {}, 100, 100, 2000000000, 2, false));
    EXPECT_EQ(f, before);
}

TEST(BasicForm, WidthRebuildFollowsTheRateAndKeepsThePattern)
{
    WidthTrigSettings s = {};
    s.i32Condition = 4;
    s.i64T1Ns = 10000;
    s.i64T2Ns = 20000;
    Form f;
    ASSERT_TRUE(buildWidthForm(f.data(), {0x0004, 0x0006}, 10000, 20000, 200000000, 2, false));
    // The settings get only a condition and times here, so the pattern must survive from the
    // existing form. At 100 MHz the tick is 10 ns and the limits halve from 2000 and 4000 to 1000
    // and 2000.
    ASSERT_TRUE(rebuildWidthForm(f.data(), s, 100000000));
    EXPECT_EQ(BasicForm::readU64(f.data(), 4), 1000u | (quint64(2) << 61));
    EXPECT_EQ(BasicForm::readU64(f.data(), 12), 2000u);
    EXPECT_EQ(BasicForm::readU16(f.data(), 128), 0x0004);
    EXPECT_EQ(BasicForm::readU16(f.data(), 160), 0x0006);
    // Conditions 0..3 use T1 for both limits.
    s.i32Condition = 2;
    ASSERT_TRUE(rebuildWidthForm(f.data(), s, 200000000));
    // Condition 2 is mode 1, and the 20000 still in T2 plays no part.
    EXPECT_EQ(BasicForm::readU64(f.data(), 4), 2000u | (quint64(1) << 61));
    EXPECT_EQ(BasicForm::readU64(f.data(), 12), 2000u);
}

TEST(BasicForm, LevelPatternOfALabel)
{
    // A bus of channels 7..0 listed with channel 7 first: value 1 sets channel 7.
    const BasicPattern p = basicPatternOf({7, 6, 5, 4, 3, 2, 1, 0}, 0x01);
    EXPECT_EQ(p.value, 0x0080);
    EXPECT_EQ(p.enable, 0x00FF);
    // Channels outside 0..15 are dropped; the shift lowers by 4.
    const BasicPattern q = basicPatternOf({16, 3, -1}, 0x7);
    EXPECT_EQ(q.value, 0x0008);
    EXPECT_EQ(q.enable, 0x0008);
    // After the shift channel 5 becomes bit 1, while channel 2 would fall below 0 and is dropped.
    const BasicPattern r = basicPatternOf({5, 2}, 0x1, true);
    EXPECT_EQ(r.enable, 0x0002);
    EXPECT_EQ(r.value, 0x0002);
}

TEST(BasicForm, TextsAndUnits)
{
    EXPECT_EQ(timeFieldText(10000, 2), QStringLiteral("10.000"));
    EXPECT_EQ(timeFieldText(1500, 7), QStringLiteral("1500.000"));   // unknown unit reads as ns
    EXPECT_EQ(timeUnitName(4), QStringLiteral("s"));
    double ns = 0;
    EXPECT_TRUE(parseTimeField(QStringLiteral(" 2.5 "), 2, &ns));
    EXPECT_DOUBLE_EQ(ns, 2500.0);
    EXPECT_FALSE(parseTimeField(QStringLiteral("abc"), 2, &ns));
    EXPECT_FALSE(parseTimeField(QStringLiteral("inf"), 2, &ns));
    EXPECT_EQ(nsToInt64(-3000.0), -3000);
    // A value outside the 64-bit range gives the smallest integer; converting such a double
    // directly is undefined in C++.
    EXPECT_EQ(nsToInt64(1e30), std::numeric_limits<qint64>::min());
    EXPECT_EQ(parseLabelValueText(QStringLiteral("1FFh")), 0x1FFu);
    EXPECT_EQ(parseLabelValueText(QStringLiteral("zz")), 0u);
    EXPECT_EQ(labelValueText(0x1, 8), QStringLiteral("01h"));
    // The digit count is the width divided by 4, rounded up, so 9 bits need three digits.
    EXPECT_EQ(labelValueText(0xA, 9), QStringLiteral("00Ah"));
    EXPECT_EQ(labelValueLimit(8), 0xFFu);
    char field[32];
    storeLabelName(field, QString::fromUtf8("\xC3\xA9").repeated(20));   // 40 bytes of two-byte characters
    // The 32-byte field has room for 31 bytes and the closing zero, but byte 31 would be half a
    // character. The cut moves back to 30 bytes, which is 15 whole characters.
    EXPECT_EQ(qstrlen(field), 30u);
    EXPECT_EQ(loadLabelName(field), QString::fromUtf8("\xC3\xA9").repeated(15));
}

} // namespace
