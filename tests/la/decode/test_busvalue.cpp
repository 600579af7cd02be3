// Bus value texts in every radix.

#include "la/decode/LaBusValue.h"

#include <gtest/gtest.h>

namespace {
// Takes the bytes lowest first, so {0xBC, 0x0A} at 12 bits reads as ABC in hex. A bitWidth of -1
// uses all the bytes given.
LaBusValue value(std::initializer_list<int> bytes, int bitWidth)
{
    std::vector<quint8> b;
    for (int x : bytes)
        b.push_back(quint8(x));
    return LaBusValue(b.data(), int(b.size()), bitWidth);
}
} // namespace

TEST(LaBusValue, TextsInEveryRadix)
{
    // The radix numbers, as the rows show them: 0 and 5 give hex, 1 decimal, 2 octal, 3 binary, 4
    // a character and 8 signed decimal. Character text falls back to hex when the value is no
    // 7-bit code: {0x41, 0x01} gives 0141. Decimal falls back too once the value is longer than 64
    // bits, as in the nine-byte row. Width 0 gives an empty text.
    const struct {
        const char *name;
        LaBusValue v;
        int radix;
        const char *text;
    } cases[] = {
        {"A ascii", value({0x41}, 8), 4, "'A'"},
        {"A signed", value({0x41}, 8), 8, "65"},
        {"A hex", value({0x41}, 8), 0, "41"},
        {"A binary", value({0x41}, 8), 3, "01000001"},
        {"A octal", value({0x41}, 8), 2, "101"},
        {"FF signed", value({0xFF}, 8), 8, "-1"},
        {"FF decimal", value({0xFF}, 8), 1, "255"},
        {"FF octal", value({0xFF}, 8), 2, "377"},
        {"two-byte ascii", value({0x41, 0x00}, 16), 4, "'A'"},
        {"two-byte ascii falls back", value({0x41, 0x01}, 16), 4, "0141"},
        {"12-bit hex", value({0xBC, 0x0A}, 12), 0, "ABC"},
        {"12-bit octal", value({0xBC, 0x0A}, 12), 2, "5274"},
        {"12-bit binary", value({0xBC, 0x0A}, 12), 3, "101010111100"},
        {"all bits hex", value({1, 2, 3}, -1), 5, "030201"},
        {"nine bytes", value({1, 2, 3, 4, 5, 6, 7, 8, 9}, -1), 1, "090807060504030201"},
        {"64 ones decimal", value({255, 255, 255, 255, 255, 255, 255, 255}, -1), 1, "18446744073709551615"},
        {"64 ones signed", value({255, 255, 255, 255, 255, 255, 255, 255}, -1), 8, "-1"},
        {"64 ones octal", value({255, 255, 255, 255, 255, 255, 255, 255}, -1), 2, "1777777777777777777777"},
        {"width 0 hex", value({0x12}, 0), 0, ""},
        {"width 0 binary", value({0x12}, 0), 3, ""},
        {"4-bit hex keeps the byte", value({0x1F}, 4), 0, "1F"},
        {"control name", value({0x0D}, 8), 4, "<CR>"},
        {"space", value({0x20}, 8), 4, "<Space>"},
        {"delete", value({0x7F}, 8), 4, "<DEL>"},
        {"apostrophe", value({0x27}, 8), 4, "'''"},
        {"high byte falls back", value({0x80}, 8), 4, "80"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.v.toString(c.radix).toStdString(), c.text) << c.name;
    EXPECT_EQ(value({255, 255, 255, 255, 255, 255, 255, 255}, -1).toString(3), QString(64, '1'));
}

TEST(LaBusValue, AndMasksOverOwnLength)
{
    LaBusValue a = value({0xF0, 0x0F, 0xFF}, -1);
    // The operand is one byte longer than a, and its fourth byte must not lengthen the result. By
    // byte: F0 & 3C = 30, 0F & 3C = 0C, FF & 01 = 01, shown highest first as 010C30.
    a &= value({0x3C, 0x3C, 0x01, 0xFF}, -1);
    EXPECT_EQ(a.toString(0), QStringLiteral("010C30"));
}
