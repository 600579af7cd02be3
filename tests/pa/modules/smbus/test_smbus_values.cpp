// The value texts of the Smart Battery commands and the SPD fields.

#include "pa/modules/smbus/SmartBattery.h"
#include "pa/modules/smbus/SpdFields.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::smbus;

namespace {

// Gives each data byte its own qint32 in bus order, so a word command gets its low byte first:
// 0x09 with {0x10, 0x2E} is 0x2E10, or 11792. The vector is taken by value because the formatter
// is handed a pointer into it.
QString sbs(int code, std::vector<qint32> bytes)
{
    QString out;
    FormatSbsValue(code, bytes.data(), int(bytes.size()), 0, &out);
    return out;
}

} // namespace

TEST(SmartBattery, ValueTexts)
{
    // Signedness depends on the command: the bytes {0x38, 0xFF} are -200 for 0x0A but 65336 for
    // 0x08. The date 0x3C6F packs day in bits 0-4 (15), month in bits 5-8 (3) and years since 1980
    // from bit 9 (30, so 2010). For 0x16 the low nibble is the error code, and a group with no bit
    // set is left out: 0x4081 gives one alarm, one status and Busy. Trailing and double spaces are
    // part of the expected texts.
    const struct {
        int code;
        std::vector<qint32> bytes;
        const char *text;
    } cases[] = {
        {0x09, {0x10, 0x2E}, "11792 mV"},
        {0x0A, {0x38, 0xFF}, "-200 mA"},
        {0x0B, {0xFF, 0x7F}, "32767 mA"},
        {0x08, {0x38, 0xFF}, "65336 0.1degreeK"},   // unsigned
        {0x0D, {0x50, 0x00}, "80 %"},
        {0x00, {0x34, 0x12}, "1234h "},
        {0x07, {0x00, 0x00}, "FALSE boolean"},
        {0x07, {0x01, 0x00}, "TRUE boolean"},
        {0x16, {0xC0, 0x00}, "Status{INITIALIZED DISCHARGING }Error{None}(Unit:bitflags)"},
        {0x16, {0x81, 0x40}, "Alarms{TERMINATE_CHARGE_ALARM }Status{INITIALIZED }Error{Busy}(Unit:bitflags)"},
        {0x16, {0x0F, 0x00}, "Error{--}(Unit:bitflags)"},
        {0x03, {0x00, 0x00}, "(Unit:bitflags)"},
        {0x03, {0x81, 0x80}, "INTERNAL_CHARGE_CONTROLLER CONDITION_FLAG CAPACITY_MODE (Unit:bitflags)"},
        {0x1B, {0x6F, 0x3C}, "15/3/2010 D/M/Y"},
        {0x1A, {0x31, 0x00}, "Version 1.1 with optional PEC support  Vscale=0 IPScale=0 unsigned int"},
        {0x1A, {0x41, 0x21}, "Reserved  Vscale=1 IPScale=2 unsigned int"},
        {0x1D, {0x00, 0x00}, "---"},
        {0x23, {0x00, 0x00}, ""},
        {0x20, {'A', 'c', 'm', 'e', 0x01}, "Acme."},
        {0x09, {0x10}, ""},   // a word command with one byte
        {0x40, {0x10, 0x2E}, ""},
    };
    // The code is printed in decimal on failure, so a mismatch for 0x16 shows as 22. Several rows
    // share that code, and the compared texts tell them apart.
    for (const auto &c : cases)
        EXPECT_EQ(sbs(c.code, c.bytes), QLatin1String(c.text)) << c.code;
    // A string longer than the formatter allows is cut, not refused: 600 characters in, 511 out.
    std::vector<qint32> name(600, 'x');
    EXPECT_EQ(sbs(0x21, name).size(), 511);
}

// The words of a value text, counted without the text, for every code and
// every word of the flag commands.
TEST(SmartBattery, ValueTokensAreTheWordsOfTheText)
{
    // The range starts below zero and includes the count itself, so the two functions must also
    // agree on codes just outside the valid indexes.
    for (int code = -1; code <= SbsCommandCount; ++code) {
        const bool flags = code == SbsBatteryMode || code == SbsBatteryStatus;
        // The two flag commands get all 65536 words, since each bit can add or drop a word of
        // text. The others get the 16 words 0x0000, 0x1111 up to 0xFFFF. The counter is 32 bits
        // wide because a 16-bit one would wrap before reaching 0x10000 and never end the loop.
        for (quint32 w = 0; w < 0x10000; w += flags ? 1 : 0x1111) {
            // Lengths 0 and 1 are too short for a word command, 2 is exactly one word, and 3 adds
            // a printable byte after it.
            for (int n : {0, 1, 2, 3}) {
                const quint8 bytes[3] = {quint8(w), quint8(w >> 8), quint8('x')};
                const std::vector<qint32> values(bytes, bytes + n);
                QString text;
                FormatSbsValue(code, values.data(), n, 0, &text);
                // Empty parts are skipped because the texts hold trailing and double spaces:
                // "1234h " is one word, and an empty text is none. The assertion ends the test at
                // the first mismatch rather than reporting thousands.
                ASSERT_EQ(SbsValueTokens(code, bytes, n), text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size())
                    << code << ' ' << w << ' ' << n;
            }
        }
    }
}

TEST(SmartBattery, CommandNames)
{
    QString n;
    EXPECT_TRUE(GetSbsCommandName(0x09, &n));
    EXPECT_EQ(n, QStringLiteral("Voltage"));
    EXPECT_TRUE(GetSbsCommandName(0x29, &n));
    EXPECT_EQ(n, QStringLiteral("resreved"));
    EXPECT_TRUE(GetSbsCommandName(0x2A, &n));
    EXPECT_EQ(n, QStringLiteral("reserved"));
    EXPECT_TRUE(GetSbsCommandName(0x3F, &n));
    EXPECT_EQ(n, QStringLiteral("OptionalMfgFunction1"));
    // An unknown code returns false but still writes the name, replacing the one left in n by the
    // call before.
    EXPECT_FALSE(GetSbsCommandName(0x40, &n));
    EXPECT_EQ(n, QStringLiteral("Unknown"));
}

TEST(SpdFields, ValueTextsFollowTheCapture)
{
    // One state serves every check below, so their order matters: the timebase, upper nibbles and
    // manufacturer bank set by one field decide the text of later ones. A check moved or inserted
    // here can change the results after it.
    SpdDecodeState s;
    // The default of -1 for previous leaves the state's previous value as it is; zero or more sets
    // it before the field is formatted.
    auto value = [&s](int offset, int a, int previous = -1) {
        if (previous >= 0)
            SetSpdPreviousValue(s, previous);
        qint32 v = a;
        QString out;
        FormatSpdValue(s, offset, &v, 1, 0, &out);
        return out;
    };
    EXPECT_EQ(value(2, 0x0B), QStringLiteral("DDR3 SDRAM"));
    EXPECT_EQ(value(2, 0x0C), QStringLiteral("Reserved"));
    EXPECT_EQ(value(12, 10), QStringLiteral("Coarse tCKmin: Undefined"));   // no timebase yet
    EXPECT_EQ(value(10, 1), QStringLiteral("Dividend: 1"));
    // The dividend comes in as the previous value, so the timebase is 1 / 8 = 0.125 ns. From here
    // the time fields are multiples of it: 10 gives 1.250 ns and 105 gives 13.125 ns.
    EXPECT_EQ(value(11, 8, 1), QStringLiteral("Divisor: 8 Timebase: 0.125 ns"));
    EXPECT_EQ(value(12, 10), QStringLiteral("Coarse tCKmin: 1.250 ns"));
    EXPECT_EQ(value(16, 105), QStringLiteral("13.125 ns"));
    // Offset 21 holds the upper bits of the next two fields and keeps them in the state: its low
    // nibble extends offset 22 and its high nibble offset 23. Hence 0x118 = 280 and 0x181 = 385,
    // each divided by 8.
    EXPECT_EQ(value(21, 0x11), QStringLiteral("11h"));
    EXPECT_EQ(value(22, 0x18), QStringLiteral("35.000 ns"));   // (1 << 8 | 0x18) / 8
    EXPECT_EQ(value(23, 0x81), QStringLiteral("48.125 ns"));   // (0x10 << 4 | 0x81) / 8
    // Bit 0 stands for latency 4, so bits 2 to 5 of 0x3C give 6 to 9.
    EXPECT_EQ(value(14, 0x3C), QStringLiteral("Actual CAS Latencies supported= 6, 7, 8, 9"));
    EXPECT_EQ(value(15, 0x80), QStringLiteral("Actual CAS Latencies supported= Reserved"));
    EXPECT_EQ(value(15, 0x00), QStringLiteral("Actual CAS Latencies supported= -"));
    EXPECT_EQ(value(120, 0x11), QStringLiteral("Year: 2011"));
    // The year is read as two decimal digits, and the nibble A is not one, so the raw byte is
    // shown instead.
    EXPECT_EQ(value(120, 0x1A), QStringLiteral("Year: Invalid BCD (1Ah)"));
    EXPECT_EQ(value(121, 0x25), QStringLiteral("Week: 25"));
    EXPECT_EQ(value(1, 0x10), QStringLiteral("Revision 1.0"));
    EXPECT_EQ(value(1, 0xFF), QStringLiteral("Revision Undefined"));
    // 0x92 splits into three parts: low nibble 2 for 176 bytes used, bits 4-6 equal to 1 for 256
    // bytes in total, and bit 7 set for the coverage 0~116.
    EXPECT_EQ(value(0, 0x92), QStringLiteral("176/256/0~116"));
    EXPECT_EQ(value(4, 0x03), QStringLiteral("Density= 2Gb Bank Addr= 3(8 banks)"));
    // 0x19 holds 1 in its low three bits, for 9 + 1 columns, and 3 in the next three, for 12 + 3
    // rows.
    EXPECT_EQ(value(5, 0x19), QStringLiteral("Col= 10 Bits Row= 15 Bits"));
    EXPECT_EQ(value(6, 0x01), QStringLiteral(" operable"));
    EXPECT_EQ(value(7, 0x09), QStringLiteral("Width= 8 bits Rank= 2 Ranks"));
    EXPECT_EQ(value(8, 0x03), QStringLiteral("Primary= 64 bits Extension= 0 bits(no extension)"));
    for (int offset : {60, 130, 200, 13})
        EXPECT_EQ(value(offset, 0x12), QString()) << offset;
    // A zero divisor discards the 0.125 ns timebase set earlier. The next line shows that offset
    // 16 then prints a zero time, where offset 12 printed Undefined while no timebase was known.
    EXPECT_EQ(value(11, 0), QStringLiteral("Divisor: 0 Timebase: Undefined"));
    EXPECT_EQ(value(16, 105), QStringLiteral("0.000 ns"));
    // The manufacturer's name from the bank its LSB field named.
    EXPECT_EQ(value(117, 0x02), QStringLiteral("2h"));   // bank 3
    EXPECT_EQ(value(118, 0x9E), QStringLiteral("Corsair"));
    EXPECT_EQ(value(118, 0x1E), QStringLiteral("1Eh"));   // even parity: no name
    // The same code 0x9E that named Corsair in bank 3 has no name in bank 1, so it falls back to
    // its hexadecimal value.
    EXPECT_EQ(value(117, 0x80), QStringLiteral("80h"));   // bank 1
    EXPECT_EQ(value(118, 0x9E), QStringLiteral("9Eh"));
}

// The decoder takes each value without its text: the state it leaves and
// whether the field has a text are those of the formatted value, for every
// offset and byte, after every state the fields before can leave.
TEST(SpdFields, ValueTakenWithoutItsTextLeavesTheSameState)
{
    // Lists the state fields one by one, so a field added to the state is checked only once it is
    // added here too.
    const auto same = [](const SpdDecodeState &a, const SpdDecodeState &b) {
        return a.previousValue == b.previousValue && a.manufacturerBank == b.manufacturerBank &&
               a.upperNibbles == b.upperNibbles && a.mediumTimebase == b.mediumTimebase;
    };
    // Each row is an offset, its byte and the previous value, formatted first to prepare the
    // state. {11, 8, 1} leaves a 0.125 ns timebase, {21, 0x11, 0} leaves upper nibbles, and {117,
    // 0x02, 0} selects bank 3.
    const int before[][3] = {{0, 0, 0}, {11, 8, 1}, {21, 0x11, 0}, {117, 0x02, 0}, {11, 0, 5}, {28, 0xF0, 0}};
    for (const auto &b : before) {
        for (int offset = -1; offset <= 256; ++offset) {
            for (int a = 0; a < 256; ++a) {
                SpdDecodeState formatted, taken;
                // Both states are prepared by the same formatting call, so a later difference can
                // come only from the two calls under test. The null text pointer asks for the
                // state change alone.
                for (SpdDecodeState *s : {&formatted, &taken}) {
                    SetSpdPreviousValue(*s, b[2]);
                    const qint32 v = b[1];
                    FormatSpdValue(*s, b[0], &v, 1, 0, nullptr);
                    // XOR with a nonzero constant keeps the previous value different from the byte
                    // under test, so mixing up the two would show.
                    SetSpdPreviousValue(*s, a ^ 0x5A);
                }
                const qint32 v = a;
                QString text;
                FormatSpdValue(formatted, offset, &v, 1, 0, &text);
                ASSERT_EQ(TakeSpdValue(taken, offset, a), !text.isEmpty()) << offset << ' ' << a;
                ASSERT_TRUE(same(formatted, taken)) << offset << ' ' << a;
            }
        }
    }
}

TEST(SpdFields, NamesAndBanks)
{
    QString n;
    const struct {
        int offset;
        const char *name;
    } names[] = {{0, "Number of Bytes Used/SPD Device Size/CRC Coverage"},
                 {12, "SDRAM Minimum Cycle Time (tCKmin)"},
                 {45, "Reserved"},
                 {60, "Module Type Specific Section"},
                 {123, "Module Serial Number"},
                 {130, "Module Part Number"},
                 {160, "Manufacturer Specific Data"},
                 {255, "Open for Customer Use"},
                 {149, "DRAM Manufacturer ID Code(MSB)"},
                 {150 - 4, "Module Revision Code"},
                 {300, "Unknown"}};
    // An offset past the image still returns true with the name "Unknown", unlike the battery
    // command lookup, which returns false.
    for (const auto &c : names) {
        EXPECT_TRUE(GetSpdFieldName(c.offset, &n));
        EXPECT_EQ(n, QLatin1String(c.name)) << c.offset;
    }
    // Each bank names 126 codes, each of odd parity.
    for (int bank = 3; bank <= 6; ++bank) {
        int named = 0;
        for (int code = 0; code < 256; ++code) {
            if (!Jep106Name(bank, code))
                continue;
            ++named;
            EXPECT_EQ(__builtin_popcount(unsigned(code)) % 2, 1) << bank << " " << code;
        }
        // Of the 256 byte values 128 have odd parity, so two odd codes in each of these banks have
        // no name.
        EXPECT_EQ(named, 126) << bank;
    }
    EXPECT_STREQ(Jep106Name(4, 0x0B), "Nanya Technology");
    EXPECT_STREQ(Jep106Name(5, 0xCD), "G Skill Intl");
    EXPECT_STREQ(Jep106Name(6, 0x9B), "Crucial Technology");
    EXPECT_EQ(Jep106Name(2, 0x98), nullptr);
}
