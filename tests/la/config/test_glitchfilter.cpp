/*
 * Checks the glitch filter block: channel bits, the width text and the copy made for sending. The
 * filter is active only when both a channel bit and a width are set, and the summary reads
 * "Disabled" without a channel or with clock 0.
 */
#include "la/config/GlitchFilter.h"

#include "la/trigger/TimingClock.h"

#include <gtest/gtest.h>

TEST(GlitchFilterBlock, ChannelBitsAndActivity)
{
    GlitchFilterData g;
    setGlitchFilterChannel(g, 9, true);
    setGlitchFilterChannel(g, 127, true);
    setGlitchFilterChannel(g, 128, true);   // beyond the block: ignored
    // Channel c sits in byte c / 8 at bit c % 8: 9 gives byte 1, bit 1.
    EXPECT_EQ(g.channels[1], 0x02);
    EXPECT_EQ(g.channels[15], 0x80);
    EXPECT_TRUE(glitchFilterChannel(g, 9));
    EXPECT_FALSE(glitchFilterChannel(g, 8));
    EXPECT_FALSE(glitchFilterActive(g)) << "width 0";
    g.value = 0xAB00000000000003ull;
    EXPECT_TRUE(glitchFilterActive(g));
    GlitchFilterData none;
    none.value = 7;
    EXPECT_FALSE(glitchFilterActive(none)) << "no channel";
    EXPECT_EQ(glitchFilterSummary(200000000, none), "Disabled");
}

TEST(GlitchFilterBlock, WidthTextsAndSummary)
{
    struct Case {
        quint64 rate;
        int width;
        const char *text;
    } cases[] = {
        {200000000, 1, "5 ns"},       {200000000, 7, "35 ns"},      {400000000, 1, "3.003 ns"},
        {400000000, 7, "21.021 ns"},  {100000000, 2, "20 ns"},      {750000000, 3, "12 ns"},
        {600000000, 1, "3.33333 ns"},
    };
    for (const Case &c : cases) {
        GlitchFilterData g;
        setGlitchFilterChannel(g, 0, true);
        g.value = quint64(c.width);
        // The step is not simply one clock period: at 400 MHz it is 3.003 ns, not 2.5 ns, and
        // seven steps give 21.021 ns.
        EXPECT_EQ(glitchFilterSummary(TimingClockOf(quint64(c.rate)), g).toStdString(), c.text) << c.rate;
    }
    GlitchFilterData g;
    setGlitchFilterChannel(g, 0, true);
    g.value = 1;
    EXPECT_EQ(glitchFilterSummary(0, g), "Disabled") << "clock 0";
}

TEST(GlitchFilterBlock, SendCopyClearsThePortChannels)
{
    GlitchFilterData g;
    for (int c = 12; c < 16; ++c)
        setGlitchFilterChannel(g, c, true);
    g.value = 2;
    const GlitchFilterData copy = glitchFilterSendCopy(g, true, 14, 2);
    // Channels 12 to 15 are bits 4 to 7 of byte 1. Two port channels from 14 on drop bits 6 and 7,
    // so 0xF0 becomes 0x30.
    EXPECT_EQ(copy.channels[1], 0x30);
    EXPECT_EQ(copy.value, 2u);
    EXPECT_EQ(glitchFilterSendCopy(g, false, 14, 2).channels[1], 0xF0);
}
