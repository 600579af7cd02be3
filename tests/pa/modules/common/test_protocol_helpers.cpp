// The shared helpers of the protocol modules: hexadecimal byte lists, bit
// fields, printable texts and the hexadecimal names of statistics items.

#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::common;

namespace {

std::vector<qint32> parse(const QString &text)
{
    qint32 values[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    quint32 count = 99;
    HexTextToBytes(text, values, &count);
    return std::vector<qint32>(values, values + qMin<quint32>(count, 8));
}

} // namespace

TEST(HexTextToBytes, ParsesBytesOfTheFirstEightParts)
{
    const struct {
        const char *text;
        std::vector<qint32> expected;
    } cases[] = {
        {"  aa   0B\t 1ff  ", {0xAA, 0x0B, 0xFF}},
        {"1 2 3 4 5 6 7 8 9", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"1 x 2", {1, 2}},
        {"", {}},
        {"G1 100000000 7", {7}},                 // not hex; too large for 32 bits
        {"x x x x x x x x 5", {}},               // the ninth part is ignored even after skips
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(HexTextToBytes, NullArrayParsesNothing)
{
    quint32 count = 5;
    HexTextToBytes(QStringLiteral("1 2"), nullptr, &count);
    EXPECT_EQ(count, 0u);
}

TEST(BytesToHexText, FormatsLowBytesOfAtMostEightSlots)
{
    const qint32 words[12] = {0x10, 0x0A, 0x1FF, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(BytesToHexText(words, 3), QStringLiteral("10 A FF"));
    EXPECT_EQ(BytesToHexText(words, 12), QStringLiteral("10 A FF 0 1 2 3 4"));
    EXPECT_EQ(BytesToHexText(words, 0), QString());
    EXPECT_EQ(BytesToHexText(words, -3), QString());
    EXPECT_EQ(BytesToHexText(nullptr, 3), QString());
    // What one writes the other reads back.
    EXPECT_EQ(parse(BytesToHexText(words, 3)), (std::vector<qint32>{0x10, 0x0A, 0xFF}));
}

TEST(ExtractBitRange, Fields)
{
    const qint32 top = qint32(0x80000000u);
    const qint32 top2 = qint32(0xC0000000u);
    const struct {
        qint32 value, first, second, expected;
    } cases[] = {
        {0xB4, 2, 5, 0xD},
        {0xB4, 5, 2, 0xD},
        {-5, 31, 0, -5},
        {0x12345678, 31, 0, 0x12345678},
        {0x12345678, 0, 31, 0x12345678},
        {-5, 0, 31, 5},            // the bit loop reads the whole word as signed: magnitude
        {0xFF, -1, 3, -1},
        {0xFF, 3, -1, -1},
        {top, 31, 31, 1},
        {top, 24, 31, 0x80},
        {top2, 30, 31, 1},
        {top, 0, 31, qint32(0x7FFFFFFF)},   // -2^31 has no positive i32: kept non-negative
        {0xF0, 40, 4, 0xF},                  // bounds above 31 are read as 31
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractBitRange(c.value, c.first, c.second), c.expected)
            << std::hex << c.value << " " << std::dec << c.first << ".." << c.second;
}

TEST(PrintableText, KeepsOnlyThePrintableAsciiBytes)
{
    const quint8 bytes[] = {0x00, 0x1F, 0x20, 'A', 'z', 0x7E, 0x7F, 0x80, 0xA9, 0xFF};
    EXPECT_EQ(PrintableText(bytes, int(sizeof(bytes))), QStringLiteral(".. Az~...."));
    EXPECT_EQ(PrintableText(bytes + 2, 3), QStringLiteral(" Az"));
    EXPECT_TRUE(PrintableText(bytes, 0).isEmpty());
    EXPECT_TRUE(PrintableText(bytes, -4).isEmpty());
}

TEST(PAOpsStatusText, AlwaysEmpty)
{
    QString out = QStringLiteral("x");
    PAOps_StatusText(out, nullptr, 3);
    EXPECT_TRUE(out.isEmpty());
}

TEST(SetHexName, NamesAsPrintfWouldWithAtLeastTheDigits)
{
    // printf's "%0*X" is the reference: a value wider than the digits keeps all of its own.
    const struct {
        const char *prefix;
        quint32 value;
        int digits;
    } cases[] = {
        {"Data: ", 0x0A, 2},   {"Data: ", 0, 2},         {"Data: ", 0xFF, 2},   {"Data: ", 0x1FF, 2},
        {" Data: ", 0xABC, 3}, {" Data: ", 0x1234, 4},   {"Data: ", 0x1FFFF, 4}, {"", 0xFFFFFFFFu, 2},
        {"x", 7, 1},           {"Data: ", 0x80000000u, 4},
    };
    for (const auto &c : cases) {
        PTC_STAT item;
        SetHexName(item, c.prefix, c.value, c.digits);
        const QByteArray expected = QString::asprintf("%s%0*X", c.prefix, c.digits, c.value).toLatin1();
        EXPECT_STREQ(item.name, expected.constData()) << c.prefix << c.value;
    }
}
