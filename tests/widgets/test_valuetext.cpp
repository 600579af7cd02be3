#include "widgets/ValueText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

VALUE_BITS make(int len, char fill = 'X')
{
    VALUE_BITS v;
    std::memset(v.bits, fill, VALUE_BITS_MAX);
    v.bits[VALUE_BITS_MAX] = '\0';
    v.len = len;
    return v;
}

VALUE_BITS fromPattern(const char *pattern)
{
    VALUE_BITS v = make(int(std::strlen(pattern)), '0');
    std::memcpy(v.bits, pattern, std::strlen(pattern));
    return v;
}

std::string shown(const VALUE_BITS &v)
{
    return std::string(v.bits, size_t(v.len));
}

} // namespace

TEST(ValueText, TextToBits)
{
    struct Case {
        int len;
        const char *text;
        bool ok;
        const char *bits;
    } cases[] = {
        {8, "1010b", true, "00001010"},
        {8, "1fh", true, "00011111"},
        {8, "x3h", true, "XXXX0011"},
        {8, "255", true, "11111111"},
        {8, "256", true, "00000000"},
        {8, "1x0b", true, "000001X0"},
        {8, "1b,fh", true, "00011111"},
        {8, "fh 1b", true, "00011111"},
        {8, "0fh 1b", true, "00001111"},
        {6, "ffh", true, "111111"},
        {6, "1111111b", true, "111111"},
        {8, "12b", false, "XXXXXXXX"},
        {8, "1a", false, "XXXXXXXX"},
        {8, "   ", true, "00000000"},
        {8, " ,1B", true, "00000001"},
        {8, "1bfh", true, "00011011"}, // one hex part; only its first two digits fit
        {8, "AH", true, "00001010"},    // the hex part at the very end of the text
        {4, "1h,", true, "0001"},
        // Decimal texts keep all 64 bits.
        {64, "18446744073709551615", true,
         "1111111111111111111111111111111111111111111111111111111111111111"},
        {40, "4294967296", true, "0000000100000000000000000000000000000000"},
        {8, "18446744073709551616", false, "XXXXXXXX"}, // more than 64 bits
        // A text longer than 65 characters after its leading separators is refused.
        {8, "  1010101010101010101010101010101010101010101010101010101010101010101b", false, "XXXXXXXX"},
    };
    for (const Case &c : cases) {
        VALUE_BITS v = make(c.len);
        EXPECT_EQ(ValueTextToBitString(&v, c.text, 0), c.ok) << c.text;
        EXPECT_EQ(shown(v), c.bits) << c.text;
        EXPECT_EQ(v.bits[VALUE_BITS_MAX], '\0');
    }
}

TEST(ValueText, EmptyTextLeavesBitsAsTheCallerFilledThem)
{
    VALUE_BITS v = make(8, 'X');
    EXPECT_FALSE(ValueTextToBitString(&v, "", 0));
    EXPECT_FALSE(ValueTextToBitString(&v, nullptr, 0));
    EXPECT_EQ(shown(v), "XXXXXXXX");
}

TEST(ValueText, BitsToText)
{
    struct Case {
        const char *bits;
        int radix;
        const char *text;
    } cases[] = {
        {"000001X0", 16, "000001X0b"},
        {"XXXX0011", 16, "X3h"},
        {"00011111", 10, "31"},
        {"00011111", 2, "00011111b"},
        {"XXXXXXXX", 16, "XXh"},
        {"0101XXXX", 16, "5Xh"},
        {"01X1", 16, "01X1b"},
        {"1011111", 16, "5Fh"}, // leftmost group of 3
        {"1", 10, "1"},
        // 40 and 64 bits in decimal keep every bit.
        {"1000000000000000000000000000000000000001", 10, "549755813889"},
        {"1111111111111111111111111111111111111111111111111111111111111111", 10, "18446744073709551615"},
    };
    for (const Case &c : cases) {
        VALUE_BITS v = fromPattern(c.bits);
        char out[VALUE_BITS_MAX + 2];
        std::memset(out, '#', sizeof out);
        EXPECT_TRUE(ValueTextHexToBinary(&v, out, c.radix));
        EXPECT_STREQ(out, c.text) << c.bits << " radix " << c.radix;
        EXPECT_LE(std::strlen(out), size_t(v.len) + 1);
    }
}

TEST(ValueText, OtherRadixOrBadWidthWritesNothingHarmful)
{
    VALUE_BITS v = fromPattern("0101");
    char out[8] = "keep";
    EXPECT_TRUE(ValueTextHexToBinary(&v, out, 8));
    EXPECT_STREQ(out, "keep");
    v.len = 0;
    EXPECT_FALSE(ValueTextHexToBinary(&v, out, 10));
    EXPECT_FALSE(ValueTextToBitString(&v, "1b", 0));
    v.len = 65;
    EXPECT_FALSE(ValueTextToBitString(&v, "1b", 0));
}

TEST(ValueText, DecimalTextsRoundTripAtEveryWidth)
{
    for (int len = 1; len <= 64; ++len) {
        const unsigned long long value = len == 64 ? ~0ULL : (1ULL << len) - 1;
        const std::string text = std::to_string(value);
        VALUE_BITS v = make(len);
        ASSERT_TRUE(ValueTextToBitString(&v, text.c_str(), 0));
        char out[VALUE_BITS_MAX + 2];
        ValueTextHexToBinary(&v, out, 10);
        EXPECT_EQ(std::string(out), text) << len;
    }
}
