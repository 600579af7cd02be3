// The LTPI vendor field overlay ("KvLTPI_Vendor.csv" in the data folder)
// and the row filters of both tables.

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/pa/LtpiWords.h"

#include "LtpiFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>

using namespace ltpitest;
using namespace simpa;

namespace {

// A line that does not parse is reported with its text but does not stop the test; the caller then
// gets whatever is in the field, so comparisons after it may fail as well.
LtpiVendorField parsed(const char *line)
{
    LtpiVendorField f;
    EXPECT_TRUE(ltpiParseVendorLine(QString::fromLatin1(line), f)) << line;
    return f;
}

// Makes a 16-byte frame that is zero except for the comma, the subtype and the given {index,
// value} pairs. No CRC is filled in, so it suits the field functions but not the decoder. The
// index is not checked and must be 0 to 15.
std::vector<uint8_t> frameWith(std::initializer_list<std::pair<int, uint8_t>> bytes, uint8_t comma = kLtpiK287, uint8_t subtype = 0)
{
    std::vector<uint8_t> f(16, 0);
    f[0] = comma;
    f[1] = subtype;
    for (const auto &b : bytes)
        f[size_t(b.first)] = b.second;
    return f;
}

} // namespace

TEST(LtpiVendor, DefaultFileGivesSeventeenDefinitions)
{
    testenv::ScopedTestFolder folder;
    // Without a file the reload writes the default text and then counts its definitions. A file
    // left in place would be read instead, and the 17 would depend on its content.
    QFile::remove(ltpiVendorFilePath());
    EXPECT_EQ(ltpiReloadVendorTable(), 17);
    ASSERT_TRUE(QFile::exists(ltpiVendorFilePath()));
    EXPECT_TRUE(ltpiVendorFilePath().startsWith(GetUserDataDir()));
    QFile in(ltpiVendorFilePath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(QString::fromUtf8(in.readAll()), ltpiVendorDefaultText());
    // 42 line ends for 17 definitions: the other lines, such as the header and comments, must be
    // skipped without being counted.
    EXPECT_EQ(ltpiVendorDefaultText().count(QLatin1Char('\n')), 42);
    // An edited file is read as it is; the default is written only when it is missing.
    {
        QFile out(ltpiVendorFilePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        // Only the first of the three lines counts: the second is a comment, and byte 20 lies
        // outside the 16 bytes of a frame. The block around this closes the file, so the text is
        // on disk before the reload.
        out.write("IO_OEM,11,-1,-1,Only <one>,hex,\n# comment\nIO_OEM,20,-1,-1,Bad byte,hex,\n");
    }
    EXPECT_EQ(ltpiReloadVendorTable(), 1);
}

TEST(LtpiVendor, LineCases)
{
    struct Case {
        const char *line;
        std::vector<uint8_t> frame;
        const char *byteText, *bitsText, *value, *decoded;
    };
    // The first byte named is the highest: "12..11" reads 0x12, 0x34 as 0x1234 = 4660, and "4..5"
    // reads 0x01, 0xF4 as 500, then 500 * 0.1 - 40 = 10 degC. "7[3]..8[2]" joins the low four bits
    // of 0x0F to the high six of 0xFC, ten ones or 0x3FF. An enum part without "=" is passed over.
    // Ranges over four bytes are cut, "3..9" to "3..6".
    const Case cases[] = {
        {"DATA_OEM,12..11,-1,-1,OEM Count (16-bit LE),dec,", frameWith({{11, 0x34}, {12, 0x12}}, kLtpiK287, 1), "12..11", "[7:0]", "4660", ""},
        {"OP:10,4..5,-1,-1,OEM Sensor,scale:0.1:degC:-40,", frameWith({{4, 0x01}, {5, 0xF4}}, kLtpiK287, 0x10), "4..5", "[7:0]", "500", "10 degC"},
        {"ADV_OEM,7[3]..8[2],-1,-1,Vendor SubField,hex,", frameWith({{7, 0x0F}, {8, 0xFC}}, kLtpiK286, 0), "7[3]..8[2]", "", "0x3FF", ""},
        {"IO_OEM,13,-1,-1,OEM Temp (signed),sdec,", frameWith({{13, 0xFE}}), "13", "[7:0]", "-2", ""},
        {"ADV_OEM,5,7,4,Vendor Major Rev,dec,", frameWith({{5, 0x3C}}, kLtpiK286, 0), "5", "[7:4]", "3", ""},
        {"ADV_OEM,6,0,0,Feature: Secure Boot,enum,0=No|junk|1=Yes", frameWith({{6, 0x01}}, kLtpiK286, 0), "6", "[0]", "0x1", "Yes"},
        {"IO_OEM,12,7,7,OEM Alert,enum,0=Clear|1=Alert", frameWith({{12, 0x00}}), "12", "[7]", "0x0", "Clear"},
        {"OP:10,3,-1,-1,Custom Field B,ascii,", frameWith({{3, 'A'}}, kLtpiK287, 0x10), "3", "[7:0]", "'A' (0x41)", ""},
        {"*,9,-1,-1,Bits,bin,", frameWith({{9, 0x05}}), "9", "[7:0]", "0b00000101", ""},
        {"IO_OEM,14,-1,-1,OEM Voltage,scale:2::5,", frameWith({{14, 3}}), "14", "[7:0]", "3", "6 5"},
        {"IO_OEM,6-9,-1,-1,Dash range,hex,", frameWith({{6, 0x12}, {9, 0x34}}), "6..9", "[7:0]", "0x12000034", ""},
        {"IO_OEM,3..9,-1,-1,Cut range,hex,", frameWith({{3, 0xAA}, {6, 0xBB}}), "3..6", "[7:0]", "0xAA0000BB", ""},
        // Bits past the 32 of the largest value end at its top bit.
        {"IO_OEM,3[7]..9[0],-1,-1,Cut span,hex,", frameWith({{3, 0xAA}, {6, 0xBB}}), "3[7]..6[0]", "", "0xAA0000BB", ""},
        {"IO_OEM,5[3]..2147483647[0],-1,-1,Far span,hex,", frameWith({{5, 0x12}, {8, 0x34}}), "5[7]..8[0]", "", "0x12000034", ""},
        {"IO_OEM,5,40,0,Wide,hex,", frameWith({{5, 0x5A}}), "5", "[31:0]", "0x0000005A", ""},
        {"IO_OEM,6..9,-1,-1,Word,enum,0xFFFFFFFF=All ones|0x5A=Z", frameWith({{6, 0xFF}, {7, 0xFF}, {8, 0xFF}, {9, 0xFF}}), "6..9", "[7:0]", "0xFFFFFFFF", "All ones"},
    };
    for (const Case &c : cases) {
        const LtpiVendorField f = parsed(c.line);
        // The raw number is taken once and goes to both texts: formatValue() writes it in the
        // format of the line, decodeText() gives the scaled value or enum name and stays empty
        // where the format has none.
        const quint32 raw = f.extract(c.frame.data());
        EXPECT_EQ(f.byteText(), QLatin1String(c.byteText)) << c.line;
        EXPECT_EQ(f.bitsText(), QLatin1String(c.bitsText)) << c.line;
        EXPECT_EQ(f.formatValue(raw), QLatin1String(c.value)) << c.line;
        EXPECT_EQ(f.decodeText(raw), QLatin1String(c.decoded)) << c.line;
    }
    // Scope keywords: an unknown one applies to every OEM region; OP takes its opcode.
    EXPECT_EQ(parsed("XYZ,5,-1,-1,A,hex,").scope, 0);
    // The opcode is read as hexadecimal without a prefix, and the scope keyword in small letters
    // works too.
    EXPECT_EQ(parsed("op:1F,5,-1,-1,A,hex,").opcode, 0x1F);
    EXPECT_EQ(parsed("cfg_oem,5,-1,-1,A,hex,").scope, 2);
    EXPECT_EQ(parsed("DATA_OEM,5,-1,-1,A,enum,5=Vendor Ping|6=Vendor Echo").enums.size(), 2u);
    // Lines that are no definition, a bit range upside down or past the value's
    // 32 bits, and byte numbers past the range of int (not wrapped into 0..15).
    LtpiVendorField f;
    // Bits 40 to 33 lie wholly above the value and are refused, while 40 to 0 in the table above
    // is cut to [31:0]. 0x100000005 would turn into byte 5 if it were cut to 32 bits, so it has to
    // fail as a number out of range.
    for (const char *line : {"", "# comment", "Scope,Byte,MSB,LSB,Name,Format,Enum", "  scope,1,2,3,4,5", "IO_OEM,5,-1,-1,A",
                             "IO_OEM,20,-1,-1,A,hex,", "IO_OEM,5,2,5,Upside down,hex,", "IO_OEM,5[95],-1,-1,Past the top,hex,",
                             "IO_OEM,5,40,33,Above,hex,", ",[95,,,,", "IO_OEM,0x100000005,-1,-1,Wrapped byte,hex,"})
        EXPECT_FALSE(ltpiParseVendorLine(QString::fromLatin1(line), f)) << line;
}

TEST(LtpiVendor, RowsOnTheFramePage)
{
    testenv::ScopedTestFolder folder;
    QFile::remove(ltpiVendorFilePath());
    ltpiReloadVendorTable();
    // The list starts at byte 2, after comma and subtype, so byte 4 is 0x81 here and 0x80 in the
    // default frame further down. That one bit decides whether the page has vendor rows. Bytes 7
    // and 8 are 0x0F and 0xFC, which gives 0x3FF for the sub-field again.
    const std::vector<uint8_t> advertiseOem = LtpiFrame(kLtpiK286, 0, {0x01, 0x02, 0x81, 0x35, 0x01, 0x0F, 0xFC});
    const QString basic = ltpiVendorRows(advertiseOem.data(), false);
    for (const char *name : {"Vendor Major Rev", "Vendor Minor Rev", "Vendor Feature Bits", "Feature: Secure Boot"})
        EXPECT_TRUE(basic.contains(QLatin1String(name))) << name;
    // The second argument asks for the advanced rows. The board ID belongs to those and must stay
    // off the basic page, though the frame is the same.
    EXPECT_FALSE(basic.contains(QLatin1String("Vendor Board ID")));
    const QString advanced = ltpiVendorRows(advertiseOem.data(), true);
    EXPECT_TRUE(advanced.contains(QLatin1String("Vendor Board ID (16-bit)")));
    EXPECT_TRUE(advanced.contains(QLatin1String("<td>7[3]..8[2]</td><td></td><td>Vendor SubField</td><td>0x3FF</td>")));
    const std::vector<uint8_t> advertiseDefault = LtpiFrame(kLtpiK286, 0, {0x01, 0x02, 0x80});
    EXPECT_TRUE(ltpiVendorRows(advertiseDefault.data(), true).isEmpty());
    // Link Detect has no vendor region, so it has no rows even with the advanced ones asked for.
    // The temporary frame lives until the whole expression is done, so its data() pointer is good
    // for the call.
    EXPECT_TRUE(ltpiVendorRows(LtpiFrame(kLtpiK285, 0, {}).data(), true).isEmpty());
    // Names and values from the file are escaped.
    {
        QFile out(ltpiVendorFilePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
        // Both the name and the enum text hold markup. The enum text appears only if byte 11 is 0,
        // as it is in a default frame, so the frame below brings both through the escaping.
        out.write("IO_OEM,11,-1,-1,<b>x</b>,enum,0=<i>zero</i>\n");
    }
    ltpiReloadVendorTable();
    const QString rows = ltpiVendorRows(LtpiDefaultIoFrame({}).data(), false);
    EXPECT_TRUE(rows.contains(QLatin1String("&lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(rows.contains(QLatin1String("&lt;i&gt;zero&lt;/i&gt;")));
    EXPECT_FALSE(rows.contains(QLatin1String("<b>x")));
}

TEST(LtpiFilter, FrameTypesDirectionAndMode)
{
    struct Case {
        const char *name;
        quint32 typeMask;
        int direction, mode;
        QString want;   // per row: lane and type letter (D default I/O, A advertise, L link detect) of the rows shown
    };
    const quint32 all = 0xFF;
    // Mode 1 shows the ticked types, mode 0 hides them. The last case shows that the direction is
    // not turned round with the types: turning the whole test round would also show the lane-0
    // rows, but only "1L" may stay. Direction 1 keeps lane 0 and direction 2 lane 1.
    const Case cases[] = {
        {"everything ticked", all, 0, 1, "0D 1D 0A 1L 0D"},
        {"Default I/O unticked", all & ~(1u << 5), 0, 1, "0A 1L"},
        {"hide the unticked ... mode 0 shows only them", all & ~(1u << 5), 0, 0, "0D 1D 0D"},
        {"Tx only", all, 1, 1, "0D 0A 0D"},
        {"Rx only, hide Default I/O", 1u << 5, 2, 0, "1L"},
    };
    for (const Case &c : cases) {
        Fixture fx;
        fx.frame(0, 0, LtpiDefaultIoFrame({}));
        fx.frame(1, kFrame, LtpiDefaultIoFrame({}));
        fx.frame(0, 2 * kFrame, LtpiFrame(kLtpiK286, 0, {1, 2, 0}));
        fx.frame(1, 3 * kFrame, LtpiFrame(kLtpiK285, 0, {0x10}));
        fx.frame(0, 4 * kFrame, LtpiDefaultIoFrame({}));
        fx.capture();
        auto *filter = static_cast<cLTPIFilter *>(fx.ctx.filter);
        // The filter is changed in its own byte block, at the offsets of LTPIFilterField with the
        // low byte first. The capture is already over, so the predicate works on rows that are
        // stored.
        quint8 *b = filter->Data();
        PASetLE<quint32>(b, LTPIFilterField::TypeMask, c.typeMask);
        PASetLE<qint32>(b, LTPIFilterField::Direction, c.direction);
        b[LTPIFilterField::Mode] = quint8(c.mode);
        b[LTPIFilterField::Active] = 1;
        b[LTPIFilterField::Enabled] = 1;
        QStringList shown;
        for (qint64 r = 0; r < fx.rows(); ++r)
            if (PARowPredicate(&fx.ctx, r, 0)) {
                const QString type = fx.text(r, LTPICell::Subtype);
                // A row turns into its lane, from cell 0, and a letter from the start of its type
                // text. Whatever is neither Default nor Advertise becomes L, which in this capture
                // can only be the Link Detect frame.
                shown << QString::number(fx.row(r).cells[0].toInt()) +
                             (type.startsWith(QLatin1String("Default")) ? QLatin1Char('D')
                              : type.startsWith(QLatin1String("Advertise")) ? QLatin1Char('A')
                                                                             : QLatin1Char('L'));
            }
        EXPECT_EQ(shown.join(QLatin1Char(' ')), c.want) << c.name;
    }
}

TEST(LtpiFilter, TunnelChannelsAndTheBlob)
{
    Fixture fx;
    // Rows of channels GPIO (the GPIO baseline) and Data (an orphan completion).
    fx.frame(0, 0, LtpiDefaultIoFrame({}));
    fx.frame(1, kFrame, LtpiDataFrame(2, 1, 0, 0, 0));
    fx.capture();
    ASSERT_EQ(fx.tunnelRows().size(), 2) << fx.tunnelRows().join(QLatin1Char('\n')).toStdString();
    auto *filter = static_cast<cLTPIFilter *>(fx.ctx.filter2);
    EXPECT_EQ(filter->Table(), 1);
    quint8 *b = filter->Data();
    // The block starts with its own size, 60 bytes, the same number that the get and set calls
    // below use.
    EXPECT_EQ(PAGetLE<qint32>(b, 0), 60);
    EXPECT_EQ(PAGetLE<qint32>(b, LTPIFilterField::Table), 1);
    EXPECT_EQ(b[LTPIFilterField::Mode], 1);
    // Runs the filter anew over all the tunnel rows on each call and gives the channel names, so a
    // change in the block shows at the next call without any other step.
    auto shown = [&]() {
        QStringList out;
        for (qint64 r = 0; r < fx.rows2(); ++r)
            if (PARowPredicate(&fx.ctx, r, 1))
                out << fx.tunnel(r).section(QLatin1Char('|'), 0, 0);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(shown(), QStringLiteral("GPIO,Data"));   // not enabled
    // The mask has one bit per channel. It has no effect until Enabled is set on the next line;
    // mode 0 then turns the choice round and leaves the GPIO row.
    PASetLE<quint32>(b, LTPIFilterField::ChannelMask, 1u << ChannelData);
    b[LTPIFilterField::Enabled] = 1;
    EXPECT_EQ(shown(), QStringLiteral("Data"));
    b[LTPIFilterField::Mode] = 0;
    EXPECT_EQ(shown(), QStringLiteral("GPIO"));
    // The blob travels through the registry's filter slots of table 1.
    quint8 copy[60];
    EXPECT_EQ(PAGetFilter(&fx.ctx, copy, 60, 1), 60);
    EXPECT_EQ(copy[LTPIFilterField::Mode], 0);
    // A null block of length 0 restores the defaults in place: b still points at the live bytes
    // and sees Mode go back to 1 and Enabled to 0. The copy taken before then brings mask, mode
    // and Enabled back together, and the row shown is GPIO again.
    EXPECT_TRUE(PASetFilter(&fx.ctx, nullptr, 0, 1));   // back to the defaults
    EXPECT_EQ(b[LTPIFilterField::Mode], 1);
    EXPECT_EQ(b[LTPIFilterField::Enabled], 0);
    EXPECT_TRUE(PASetFilter(&fx.ctx, copy, 60, 1));
    EXPECT_EQ(shown(), QStringLiteral("GPIO"));
}
