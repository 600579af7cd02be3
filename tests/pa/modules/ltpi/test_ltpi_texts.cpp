// The LTPI frame layouts (the walker over the 318 field rows), the coded
// cells and their texts, the Information summary and the frame detail page.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "pa/modules/ltpi/LtpiTexts.h"
#include "sim/pa/LtpiWords.h"

#include "LtpiFixture.h"

#include <set>

using namespace ltpitest;
using namespace simpa;

namespace {

// The walker's rows as "byte|low|high|name|value|value name".
QStringList walk(const std::vector<uint8_t> &f, bool ok = true)
{
    // The walker gets a bare pointer and no length, so every frame passed in must hold the full 16
    // bytes. The ok flag is the caller's verdict on the CRC: it picks the last row, and nothing
    // here computes it from the bytes.
    std::vector<LtpiFrameField> fields;
    ltpiWalkFrameFields(f.data(), ok, fields);
    QStringList out;
    // A row for a whole byte that is split into parts below it has -1 as its low bit, so "2|-1|7"
    // is the heading row and "2|4|7" one of its parts. Rows keep the walker's order, which the
    // tests compare as well.
    for (const LtpiFrameField &x : fields)
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(x.byte)
                   .arg(x.lowBit)
                   .arg(x.highBit)
                   .arg(x.name)
                   .arg(x.value)
                   .arg(ltpiValueName(x.values, x.value));
    // The last column is empty when the field has no name for its value, so an expected row may
    // end in a bare "|".
    return out;
}

} // namespace

TEST(LtpiLayouts, TableHas318RowsIn23Layouts)
{
    int n = 0;
    const LtpiFieldRow *rows = ltpiFieldTable(&n);
    // This has to stop the test, because the checks below index from the end of the table with n -
    // 2 and n - 1.
    ASSERT_EQ(n, 318);
    std::set<int> layouts;
    for (int i = 0; i < n; ++i)
        layouts.insert(rows[i].layout);
    // The order list below names 22 layouts. Layout 2 is the 23rd and appears only in the last
    // row, the one for a wrong CRC.
    EXPECT_EQ(layouts.size(), 23u);
    EXPECT_STREQ(rows[0].name, "Comma Symbol");
    EXPECT_STREQ(rows[n - 2].name, "CRC8");
    EXPECT_EQ(rows[n - 2].layout, 1);
    EXPECT_STREQ(rows[n - 1].name, "CRC8 (Error)");
    EXPECT_EQ(rows[n - 1].layout, 2);
    // The layouts appear in the order 1, 3, 4, ..., 20, 22, 21, 23 (then the two CRC rows).
    std::vector<int> order;
    // A layout is noted only when it differs from the row before, so one whose rows were split
    // into two runs would be listed twice and fail. The last two rows are left out because the
    // good-CRC row belongs to layout 1 again and would add a second 1 at the end.
    for (int i = 0; i < n - 2; ++i)
        if (order.empty() || order.back() != rows[i].layout)
            order.push_back(rows[i].layout);
    const std::vector<int> want = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 21, 23};
    EXPECT_EQ(order, want);
}

TEST(LtpiLayouts, LinkDetectShowsTheSetSpeedBitsOnly)
{
    // The three values land in bytes 2 to 4. 0x12 splits into major 1 and minor 2. 0x81 is 129
    // with bits 7 and 0 set, giving the 300MHz and 25MHz rows, while its clear bits give none. Bit
    // 7 of byte 4 is the exception: it is shown even when clear, since 0 there means SDR.
    const QStringList got = walk(LtpiFrame(kLtpiK285, 0, {0x12, 0x81, 0x01}));
    const QStringList want = {
        "0|0|7|Comma Symbol|188|K28.5",
        "1|0|7|Frame Subtype|0|Link Detect",
        "2|-1|7|LTPI Version|18|",
        "2|4|7|LTPI Version Major|1|",
        "2|0|3|LTPI Version Minor|2|",
        "3|-1|7|Speed Capabilities_0|129|",
        "3|7|7|Speed Capabilities_0|1|Base Freq. x12 300MHz",
        "3|0|0|Speed Capabilities_0|1|Base Freq. x1 25MHz",
        "4|-1|7|Speed Capabilities_1|1|",
        "4|7|7|Speed Capabilities_1|0|SDR",
        "4|0|0|Speed Capabilities_1|1|Base Freq. x16 400MHz",
        "5|0|7|Reserved|0|", "6|0|7|Reserved|0|", "7|0|7|Reserved|0|", "8|0|7|Reserved|0|", "9|0|7|Reserved|0|",
        "10|0|7|Reserved|0|", "11|0|7|Reserved|0|", "12|0|7|Reserved|0|", "13|0|7|Reserved|0|", "14|0|7|Reserved|0|",
    };
    // 21 rows are wanted before the CRC row: 11 for bytes 0 to 4 and one for each of the ten
    // reserved bytes.
    ASSERT_GE(got.size(), want.size() + 1);
    EXPECT_EQ(got.mid(0, want.size()), want);
    // Only the start of the CRC row is compared, because its value comes from the frame builder
    // and is not spelled out here.
    EXPECT_TRUE(got.last().startsWith(QLatin1String("15|0|7|CRC8|")));
    EXPECT_EQ(got.size(), want.size() + 1);
}

// Each case steers the walker down one branch and checks two things: the total number of rows, and
// the name of the first row for one telling byte.
TEST(LtpiLayouts, LayoutChainByCommaSubtypeCapabilitiesAndCommand)
{
    struct Case {
        const char *name;
        std::vector<uint8_t> frame;
        bool crcOk;
        int byte;            // a field of this byte ...
        const char *field;   // ... is shown with this name (first one of the byte)
        int count;           // rows in all
    };
    // The sums in the last column follow the chain: head rows, then the rows of the chosen layout,
    // then the tail that ends in the CRC. The "bad CRC" frame is itself intact; only the false
    // flag brings up the error row. The two Advertise frames differ before the CRC just in bit 0
    // of byte 4, 0x80 against 0x81, and that changes the middle part from 39 rows to 10.
    const Case cases[] = {
        {"bad CRC", LtpiDefaultIoFrame({}), false, 15, "CRC8 (Error)", 24},
        {"no comma", {0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0, "Comma Symbol", 1},
        {"K28.5 subtype 5", LtpiFrame(kLtpiK285, 5, {}), true, 1, "Frame Subtype", 16},
        {"K28.7 subtype 0x12", LtpiFrame(kLtpiK287, 0x12, {}), true, 2, "Reserved", 16},
        {"Advertise default capabilities", LtpiFrame(kLtpiK286, 0, {1, 2, 0x80}), true, 5, "Supported Channels", 3 + 39 + 3},
        {"Advertise OEM capabilities", LtpiFrame(kLtpiK286, 0, {1, 2, 0x81}), true, 5, "LTPI Capabilities(OEM)", 3 + 10 + 3},
        {"Configure default", LtpiFrame(kLtpiK286, 1, {0x00}), true, 3, "Supported Channels", 3 + 41 + 1},
        {"Accept OEM", LtpiFrame(kLtpiK286, 2, {0x90}), true, 3, "Accept LTPI Capabilities(OEM)", 3 + 12 + 1},
        {"Default Data CRC Error command", LtpiDataFrame(4, 1, 0, 0, 0), true, 6, "Reserved", 2 + 4 + 9 + 1},
        {"Memory Read", LtpiDataFrame(0, 1, 0x1000, 0x0F, 0), true, 10, "Payload Byte Enabled", 2 + 4 + 14 + 1},
        {"Memory Read Completion", LtpiDataFrame(2, 1, 0x1000, 0x0F, 5), true, 10, "Read Operation Status", 2 + 4 + 14 + 1},
        {"Memory Write Completion", LtpiDataFrame(3, 1, 0x1000, 0x00, 0), true, 10, "Write Operation Status", 2 + 4 + 11 + 1},
    };
    for (const Case &c : cases) {
        const QStringList got = walk(c.frame, c.crcOk);
        EXPECT_EQ(got.size(), c.count) << c.name << ": " << got.join(QLatin1Char(',')).toStdString();
        // Without this flag a byte that produced no row at all would pass unnoticed, as the name
        // check sits inside the loop.
        bool found = false;
        for (const QString &row : got)
            if (row.startsWith(QStringLiteral("%1|").arg(c.byte))) {
                EXPECT_EQ(row.section(QLatin1Char('|'), 3, 3), QLatin1String(c.field)) << c.name;
                found = true;
                break;
            }
        EXPECT_TRUE(found) << c.name;
    }
    // K28.5 subtype 5: no value name for the subtype (layout 6).
    EXPECT_EQ(walk(LtpiFrame(kLtpiK285, 5, {})).at(1), QStringLiteral("1|0|7|Frame Subtype|5|"));
}

TEST(LtpiTexts, CodedCells)
{
    // A cell packs its parts into one number: the code in the low byte, then for code 7 the comma
    // in bits 8-15, the subtype in bits 16-23 and a timeout mark in bit 24. So 7 + (0xFC << 8) +
    // (0x10 << 16) reads as comma 0xFC with subtype 0x10. Code 5 carries just the symbol, and code
    // 35 (32 + 3) carries the index shown in "Data[7]". Codes 13, 28 and 62 have no text and must
    // give an empty string.
    const std::pair<qint64, const char *> cases[] = {
        {7 + (0xFC << 8), "Default IO (00)"},
        {7 + (0xFC << 8) + (1 << 24), "Default IO (00) / Timeout"},
        {7 + (0xFC << 8) + (0x05 << 16), "Reserved (05)"},
        {7 + (0xFC << 8) + (0x10 << 16), "OEM Defined (10)"},
        {7 + (0xBC << 8) + (0x02 << 16), "Unknown (02)"},
        {5 + (0x1F << 8), "UNKNOWN (0X1F)"},
        {5 + (0xDC << 8), "K28.6"},
        {32 + 3 + (7 << 8), "Data[7]"},
        {32 + 28, "Link Lost"},
        {32 + 29, "Link Lost"},
        {32 + 30, ""},
        {16, "I2C0"},
        {27, "NL GPIO"},
        {28, ""},
        {0, "Tx"}, {1, "Rx"}, {2, "OK"}, {3, "Error"}, {4, "N/A"}, {6, "Incomplete"}, {8, "Subtype unavailable"},
        {9, "Timeout"}, {10, "C->T"}, {11, "T->C"}, {12, "Bus"}, {13, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ltpiCodeText(c.first), QString::fromUtf8(c.second)) << c.first;
}

TEST(LtpiTexts, Helpers)
{
    // Parity 2 prints as E, and the out-of-range 9 falls back to N.
    EXPECT_EQ(ltpiUartSetupText(115200, 8, 2, 1), QStringLiteral("115200 baud 8E1"));
    EXPECT_EQ(ltpiUartSetupText(9600, 7, 9, 2), QStringLiteral("9600 baud 7N2"));
    // The new value comes first and the old one second: 5 against 1 sets bit 2 (up arrow), 1
    // against 3 clears bit 1 (down arrow). With nine bits changed, as in 0x01FF against 0, the
    // text gives the mask of changed bits and no list.
    EXPECT_EQ(ltpiGpioChangeText(0x0005, 0x0001), QStringLiteral("bit2") + QChar(0x2191));
    EXPECT_EQ(ltpiGpioChangeText(0x0001, 0x0003), QStringLiteral("bit1") + QChar(0x2193));
    EXPECT_EQ(ltpiGpioChangeText(0x01FF, 0x0000), QStringLiteral("CHANGED 0X01FF"));
    EXPECT_EQ(ltpiGpioChangeText(7, 7), QString());
    EXPECT_EQ(ltpiStatusText(true, QStringLiteral("x")), QStringLiteral("ERROR | x"));
    EXPECT_EQ(ltpiStatusText(true, QString()), QStringLiteral("ERROR"));
    EXPECT_EQ(ltpiStatusText(false, QString()), QStringLiteral("OK"));
    // 0x7E is the last printable ASCII character and stays; 0x7F, like 0x00, becomes a dot.
    const quint8 bytes[] = {0x41, 0x00, 0x7E, 0x7F};
    EXPECT_EQ(ltpiAsciiText(bytes, 4), QStringLiteral("A.~."));
    std::vector<quint8> seventeen(17, 0xAB);
    const QString dump = ltpiHexDump(seventeen.data(), 17);
    EXPECT_EQ(dump.count(QLatin1Char('\n')), 1);
    // Sixteen bytes take two digits each with one space between them, 16 * 3 - 1 = 47 characters,
    // so the break sits at index 47 with no space before it. The 17th byte stands alone on the
    // second line.
    EXPECT_EQ(dump.indexOf(QLatin1Char('\n')), 16 * 3 - 1);
    // The flag selects the second capability byte, where bit 0 means 400MHz and bit 7 means DDR.
    // An empty first byte reads "none", but an empty second byte still says SDR.
    EXPECT_EQ(ltpiSpeedCapabilityText(0x05, false), QStringLiteral("25MHz/75MHz"));
    EXPECT_EQ(ltpiSpeedCapabilityText(0x00, false), QStringLiteral("none"));
    EXPECT_EQ(ltpiSpeedCapabilityText(0x81, true), QStringLiteral("400MHz/DDR"));
    EXPECT_EQ(ltpiSpeedCapabilityText(0x00, true), QStringLiteral("SDR"));
    EXPECT_EQ(ltpiChannelColour(3), 5);
    EXPECT_EQ(ltpiChannelColour(11), 1);
    EXPECT_EQ(ltpiChannelColour(12), 15);
}

TEST(LtpiTexts, CapabilitySummaryAndInformation)
{
    // The two-byte values are joined in opposite orders. Speed bytes 0x81, 0x01 give 0X0181, low
    // byte first, while platform bytes 0x34, 0x12 give 0X3412, high byte first. An unknown command
    // such as 7 is printed as its number.
    const struct {
        std::vector<uint8_t> frame;
        const char *text;
    } cases[] = {
        {LtpiFrame(kLtpiK285, 0, {0x12, 0x81, 0x01}), "V1.2  SPEED=0X0181"},
        {LtpiFrame(kLtpiK286, 0, {0x34, 0x12, 0x80}), "PLATFORM=0X3412  CAP=0X80"},
        {LtpiFrame(kLtpiK286, 2, {0x00}), "CAP=0X00"},
        {LtpiDataFrame(1, 0x05, 0x12345678, 0, 0), "CMD=MEMORY WRITE  TAG=0X05  ADDR=0X12345678"},
        {LtpiDataFrame(7, 0x05, 0, 0, 0), "CMD=0X07  TAG=0X05  ADDR=0X00000000"},
        {LtpiFrame(kLtpiK287, 0x20, {}), ""},
    };
    for (const auto &c : cases) {
        const int type = ltpiFrameType(c.frame[0], c.frame[1]);
        EXPECT_EQ(ltpiCapabilitySummary(c.frame.data(), type), QString::fromLatin1(c.text));
    }
    // The same record is edited step by step, so each check depends on the bytes set before it.
    // Byte 2 selects the speed (4 is 100MHz, 10 has no text) and byte 3 holds flags.
    QByteArray info(20, '\0');
    info[0] = char(0xA1);
    info[1] = 7;
    info[3] = 2;
    EXPECT_EQ(ltpiInfoText(info), QStringLiteral("[code err]"));
    info[2] = 4;
    info[3] = 1;
    EXPECT_EQ(ltpiInfoText(info), QStringLiteral("  100MHz DDR"));
    info[2] = 10;
    EXPECT_EQ(ltpiInfoText(info), QString());
    EXPECT_EQ(ltpiInfoText(QByteArray("\xA2\x01", 2)), QString());
    EXPECT_EQ(ltpiInfoText(QByteArray()), QString());
}

TEST(LtpiDetail, FramePage)
{
    Fixture fx;
    fx.frame(0, 0, LtpiFrame(kLtpiK285, 0, {0x12, 0x05, 0x81}));
    std::vector<uint8_t> bad = LtpiDefaultIoFrame({});
    bad[15] ^= 1;
    fx.frame(1, kFrame, bad);
    // This frame does start with a K28.5 comma; what matters about it is subtype 2, which has no
    // name under that comma.
    std::vector<uint8_t> noComma = LtpiFrame(kLtpiK285, 2, {0x1f});
    fx.frame(0, 2 * kFrame, noComma);
    fx.capture();
    ASSERT_EQ(fx.rows(), 3);
    QString html;
    ASSERT_TRUE(ltpiDetailHtml(fx.decoder(), &fx.store, QByteArray(), 0, html));
    EXPECT_TRUE(html.startsWith(QLatin1String("<html><body style='font-family:Consolas,monospace;'><b>K28.5</b> &nbsp; (Link Detect (00))&nbsp; Dir: <b>Tx</b>&nbsp; CRC: <b style='color:#2c7'>OK</b><br>Speed: <b>100MHz SDR</b><br>")))
        << html.toStdString();
    // The shaded row shows the whole byte, 0X05, with bits 0 and 2 joined as 25MHz/75MHz. The
    // plain rows under it show one bit each, so their value column holds 0X01 and not the byte.
    EXPECT_TRUE(html.contains(QLatin1String("<tr style='background:#f4f4ff;'><td>3</td><td>[7:0]</td><td>Speed Capabilities_0</td><td>0X05</td><td>25MHz/75MHz</td></tr>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<td>4</td><td>[7:0]</td><td>Speed Capabilities_1</td><td>0X81</td><td>400MHz/DDR</td>")));
    EXPECT_TRUE(html.contains(QLatin1String("<tr><td>3</td><td>[0]</td><td>Speed Capabilities_0</td><td>0X01</td><td>Base Freq. x1 25MHz</td></tr>")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</table><br>Raw: <code>%1</code></body></html>")
                                  .arg(ltpiRawFrameHex(LtpiFrame(kLtpiK285, 0, {0x12, 0x05, 0x81}).data()))));
    ASSERT_TRUE(ltpiDetailHtml(fx.decoder(), &fx.store, QByteArray(), 1, html));
    EXPECT_TRUE(html.contains(QLatin1String("Dir: <b>Rx</b>&nbsp; CRC: <b style='color:#e33'>ERROR</b>")));
    // The search is case sensitive, and this row is expected with its markup in capitals, unlike
    // the rows above. toUpper matters for the CRC digits, which arg writes in lower case. The page
    // names the field plain CRC8 and puts ERROR in the last column.
    EXPECT_TRUE(html.contains(QStringLiteral("<TR STYLE='BACKGROUND:#F4F4FF;'><TD>15</TD><TD>[7:0]</TD><TD>CRC8</TD><TD>0X%1</TD><TD>ERROR</TD></TR>")
                                  .arg(bad[15], 2, 16, QLatin1Char('0')).toUpper()));
    // K28.5 subtype 2: the subtype fallback.
    ASSERT_TRUE(ltpiDetailHtml(fx.decoder(), &fx.store, QByteArray(), 2, html));
    EXPECT_TRUE(html.contains(QLatin1String("<b>K28.5</b> &nbsp; (Unknown (02))")));
    // Outside the store, no page and the text is left alone.
    html = QStringLiteral("kept");
    // Three rows are stored, so 3 is the first index past the end and -1 the first before the
    // start.
    EXPECT_FALSE(ltpiDetailHtml(fx.decoder(), &fx.store, QByteArray(), 3, html));
    EXPECT_FALSE(ltpiDetailHtml(fx.decoder(), &fx.store, QByteArray(), -1, html));
    EXPECT_EQ(html, QStringLiteral("kept"));
}

// The CRC in byte 15 covers the 14 bytes from 1 to 14. Replacing byte 0 therefore keeps the
// verdict OK, while a single flipped bit in byte 5 must turn it into ERROR.
TEST(LtpiDetail, CrcVerdictIgnoresTheComma)
{
    const std::vector<uint8_t> f = LtpiDefaultIoFrame({});
    std::vector<uint8_t> flipped0 = f, flipped5 = f;
    flipped0[0] = 0xBC;
    flipped5[5] ^= 0x10;
    EXPECT_TRUE(ltpiFrameHtml(flipped0.data(), 0, QByteArray(), false, nullptr).contains(QLatin1String(">OK</b>")));
    EXPECT_TRUE(ltpiFrameHtml(flipped5.data(), 0, QByteArray(), false, nullptr).contains(QLatin1String(">ERROR</b>")));
    // The same bytes under the reflected table fail.
    EXPECT_TRUE(ltpiFrameHtml(f.data(), 0, QByteArray(), true, nullptr).contains(QLatin1String(">ERROR</b>")) ||
                LtpiCrc8(f.data() + 1, 14, true) == f[15]);
}
