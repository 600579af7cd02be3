// The DPCD register database and the decoding of native accesses on the
// seed table: variants by version and coding, ranges, LTTPR aliases, the
// lines of a byte, the carried state (downstream port types, coding,
// margining), the vendor areas and the hidden registers.

#include "pa/modules/dpaux/dpcd/DpcdDatabase.h"
#include "pa/modules/dpaux/dpcd/DpcdDescribe.h"

#include <gtest/gtest.h>

using namespace pa::modules::dpaux;

namespace {

// A fresh DisplayPort state. Assigning through the base reference sets only the version part, so
// the carried decoding state keeps its defaults. Index 5 is DP 1.4, 7 is DP 2.0 and 8 is DP 2.1;
// coding 1 selects 128b/132b.
DpcdDecodeState dp(int index, int coding = 0)
{
    DpcdDecodeState s;
    static_cast<DpcdVersionState &>(s) = DpcdVersionFromChoice(quint32(index), false, 0, quint32(coding));
    return s;
}
// The eDP counterpart: the first argument stays at 8 and the index goes into the eDP choice, where
// 2 is eDP 1.4 and 5 is eDP 1.5.
DpcdDecodeState edp(int index, int coding = 0)
{
    DpcdDecodeState s;
    static_cast<DpcdVersionState &>(s) = DpcdVersionFromChoice(8, true, quint32(index), quint32(coding));
    return s;
}

// Gives an empty string for an address without an entry. The picked variant index is used
// unchecked, so a case must name a register that has a variant for its state.
QString nameAt(int address, const DpcdDecodeState &s)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    const int j = db.find(address);
    return j < 0 ? QString() : QString::fromLatin1(db.at(j).variants[DpcdPickVariant(db, j, s)].name);
}

// Collects the text of every line one byte produces. The state is taken by reference, so what the
// byte changes in it is still there for the next call; several tests call this for that effect
// alone and drop the text.
QString lines(DpcdDecodeState &s, int address, int value)
{
    QString got;
    DpcdDispatchByte(s, address, value, true, [&](const DpcdLine &l) { got += DpcdLineText(l); });
    return got;
}

} // namespace

TEST(DpcdDatabase, LoadsTheEmbeddedSeedTable)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    ASSERT_TRUE(db.isLoaded()) << db.loadError().toStdString();
    EXPECT_TRUE(db.isSeed());
    // Strictly ascending also means that no address occurs twice, so find() below can give back
    // exactly the index it was asked about.
    for (int i = 1; i < db.size(); ++i)
        ASSERT_LT(db.at(i - 1).address, db.at(i).address);
    for (int i = 0; i < db.size(); ++i)
        ASSERT_EQ(db.find(db.at(i).address), i);
    EXPECT_EQ(db.find(0x000B7), -1);
    int pair[2];
    DpcdRegisterListSize(pair);
    EXPECT_EQ(pair[0], db.size());
    EXPECT_EQ(pair[1], 8);
    // The filter list leaves 00081h..0008Fh out.
    EXPECT_EQ(db.filterCount(), db.size() - 15);
    // With the fifteen addresses after 00080h left out, the next filter entry is the one at
    // 00100h.
    EXPECT_EQ(db.filterAddress(db.filterIndexOf(0x80) + 1), 0x100);
}

TEST(DpcdDatabase, FullDataHasTheStandardsCounts)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    // The skip returns from the test, so the counts below are checked only when the full table is
    // built in.
    if (db.isSeed())
        GTEST_SKIP() << "seed data: the counts of the full register map do not apply";
    EXPECT_EQ(db.size(), 1485);
    EXPECT_EQ(db.variantCount(), 2865);
    EXPECT_EQ(db.fieldCount(), 1514);
}

TEST(DpcdDatabase, VariantsByVersionAndCoding)
{
    struct Case {
        int address;
        DpcdDecodeState state;
        const char *name;
    } cases[] = {
        {0x00001, dp(8, 0), "8b10b_MAX_LINK_RATE"},   // DP 2.1 with 8b/10b
        {0x00001, dp(8, 1), "MAX_LINK_RATE"},         // DP 2.1 with 128b/132b
        {0x00001, dp(7, 0), "8b/10b_MAX_LINK_RATE"},  // DP 2.0
        {0x00001, dp(5, 0), "MAX_LINK_RATE"},         // DP 1.4
        {0x00001, edp(5, 0), "8b10b_MAX_LINK_RATE"},  // eDP 1.5: the eDP row
        {0x00001, edp(2, 0), "MAX_LINK_RATE"},        // eDP 1.4
        {0x00000, dp(0, 0), "DPCD_REV"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nameAt(c.address, c.state).toStdString(), c.name) << std::hex << c.address;
}

TEST(DpcdDatabase, RangesAndAliases)
{
    // The offset counts from the base of the range: 69100h - 6900Bh = F5h = 245. Outside every
    // range both base and offset come back as -1.
    struct Case {
        int address, base, offset;
    } ranges[] = {{0x69100, 0x6900B, 245}, {0x01000, 0x01000, 0}, {0x015FF, 0x01400, 0x1FF}, {0x68006, 0x68005, 1},
                  {0x02351, 0x02320, 49},  {0x02352, -1, -1},     {0x00100, -1, -1},        {0x69494, -1, -1}};
    for (const Case &c : ranges) {
        // Starts at a value no case expects, so a call that leaves it untouched on a miss fails
        // against -1.
        int off = 99;
        EXPECT_EQ(DpcdRangeBase(c.address, off), c.base) << std::hex << c.address;
        EXPECT_EQ(off, c.offset) << std::hex << c.address;
    }
    // Repeaters lie 50h bytes apart from F0010h. Bytes 12, 19 and 20 of a block map to 02307h,
    // 0230Bh and 0230Ch, while byte 7 of the eighth block folds back to the first one, F0017h.
    // F000Fh and F0290h (F0010h + 8 * 50h) lie just outside the eight blocks and come back
    // unchanged.
    struct Alias {
        int address, alias;
    } aliases[] = {{0xF0010 + 0x50 * 3 + 12, 0x2307}, {0xF0010 + 0x50 * 7 + 7, 0xF0017}, {0xF0010 + 20, 0x230C},
                   {0xF0010 + 0x50 + 19, 0x230B},     {0xF000F, 0xF000F},                {0xF0290, 0xF0290}};
    for (const Alias &a : aliases)
        EXPECT_EQ(DpcdMarginingAlias(a.address), a.alias) << std::hex << a.address;
}

TEST(DpcdDatabase, LegacyNumberingHas1369Addresses)
{
    // The ranges flatten into one index from 0 to 1368. Index 50h already gives 00054h, so an
    // index must not be used as an address, and one past the end gives -1.
    EXPECT_EQ(DpcdLegacyAddressRanges().size(), 126u);
    EXPECT_EQ(DpcdLegacyAddress(0), 0x00000);
    EXPECT_EQ(DpcdLegacyAddress(0x50), 0x00054);
    EXPECT_EQ(DpcdLegacyAddress(1368), 0xFFF01);
    EXPECT_EQ(DpcdLegacyAddress(1369), -1);
}

TEST(DpcdDescribe, LinesOfOneByte)
{
    struct Case {
        DpcdDecodeState state;
        int address, value;
        const char *text;
    } cases[] = {
        {dp(5), 0x00000, 0x14, "00000h DPCD_REV\n   [7:0]Revision Number: 14h = DPCD r1.4\n"},
        {dp(5), 0x00000, 0x19, "00000h DPCD_REV\n   [7:0]Revision Number: 19h = RESERVED\n"},
        // The slot number follows the name in the header and the field label.
        {dp(5), 0x002C5, 0x07, "002C5h VC_PAYLOAD_ID_SLOT_5\n   [6:0]VC_PAYLOAD_ID_SLOT_5: 07h\n"},
        // Vendor areas: the identification bytes from the table, the rest as a byte.
        {dp(5), 0x0030C, 0x5A, "0030Ch Source device specific (vendor) = 5Ah\n"},
        {dp(5), 0x00305, 0x41, "00305h Device Identification String 2\n   [7:0]Device Identification String 2: 41h = A\n"},
        {dp(1), 0x00305, 0x41, "00305h Source device specific (vendor) = 41h\n"},
        // Inside a range: the first register's name with the offset.
        {dp(5), 0x69010, 0x33, "69010h certrx[5]\n   [7:0]Data: 33h\n"},
        // The eDP-only register is not decoded for DisplayPort.
        {dp(5), 0x00743, 0x80, ""},
        {edp(2), 0x00743, 0xFF,
         "00743h REGIONAL_BACKLIGHT_BRIGHTNESS_2\n   [7:0]Region Index Offset+2 Backlight Brightness: 100.00 % brightness (255)\n"},
        // Receive buffer sizes: (n + 1) * 32 bytes.
        {dp(5), 0x00009, 0x01, "00009h RECEIVE_PORT0_CAP_1\n   [7:0]BUFFER_SIZE: 64 (1)\n"},
        // An address without an entry, a reserved one.
        {dp(5), 0x000B9, 0x00, ""},
        {dp(5), 0x0000D, 0x01, ""},
        // LTTPR registers carry their repeater's number.
        {dp(5), 0xF0060, 0x01,
         "F0060h TRAINING_PATTERN_SET_PHY_REPEATER2\n   [3:0]TRAINING_PATTERN_SELECT2: 1 = Training Pattern 1\n"},
        {dp(2), 0xF0010, 0x01, ""},
    };
    // Taken by non-const reference because decoding may change the state; each case owns its
    // state, so none influences the next.
    for (Case &c : cases)
        EXPECT_EQ(lines(c.state, c.address, c.value).toStdString(), c.text) << std::hex << c.address;
}

TEST(DpcdDescribe, HiddenRegistersByVersion)
{
    const DpcdDatabase &db = DpcdDatabase::instance();
    const DpcdDecodeState e14 = edp(2), d12 = dp(2), d14 = dp(5);
    // Guards against a loop that matches no register and so would pass without checking anything.
    int tested = 0;
    for (int i = 0; i < db.size(); ++i) {
        const int a = db.at(i).address;
        if ((a >= 0x2200 && a <= 0x22FF) || (a >= 0x3000 && a <= 0x30FF) || (a >= 0xF0000 && a <= 0xF02FF)) {
            EXPECT_FALSE(DpcdIsRegisterShown(db, i, e14)) << std::hex << a;
            ++tested;
        }
        // For DP 1.2 only the sixteen addresses from 02200h are checked, a narrower range than the
        // one for eDP 1.4 above.
        if (a >= 0x2200 && a <= 0x220F)
            EXPECT_FALSE(DpcdIsRegisterShown(db, i, d12)) << std::hex << a;
    }
    EXPECT_GT(tested, 10);
    EXPECT_TRUE(DpcdIsRegisterShown(db, db.find(0x2200), d14));
    EXPECT_TRUE(DpcdIsRegisterShown(db, db.find(0x2210), dp(4)));
    DpcdDecodeState s = e14;
    // A null and an empty QString compare equal, so this accepts either.
    EXPECT_EQ(DpcdDescribeByteText(s, 0x02200, 0x14, 0, 0), QString());
    s = d14;
    EXPECT_EQ(DpcdDescribeByteText(s, 0x02200, 0x14, 0, 0),
              QStringLiteral("02200h DPCD_REV\n   [7:0]DPCD Revision Number: DPCD r1.4(14) (14h)\n"));
}

TEST(DpcdDescribe, DownstreamPortsFollowTheDetailedCapabilityBit)
{
    // 00005h bit 4 set: four bytes per port, bytes 1..3 described by the port type's entries.
    DpcdDecodeState s = dp(5);
    // 11h has bit 4 set; the call is made for what it leaves in the state.
    lines(s, 0x00005, 0x11);
    // 0Bh is 1011b: the low three bits give type 3, HDMI, and bit 3 is HPD. The type stays in the
    // state and decides how 00081h reads next, where 3Ch = 60 steps of 2.5 MHz gives 150 MHz.
    QString got = lines(s, 0x00080, 0x0B);   // HDMI, HPD
    got += lines(s, 0x00081, 0x3C);
    EXPECT_TRUE(got.startsWith(QStringLiteral("00080h DFPX_CAP0\n   [2:0]DFPX_TYPE0: 3 = HDMI\n"))) << got.toStdString();
    EXPECT_TRUE(got.contains(
        QStringLiteral("00081h For HDMI DFP0\n   [7:0]Maximum TMDS Character Clock Rate0: 150.00 MHz (60)\n")))
        << got.toStdString();
    // Bit 4 clear: one byte per port, each by the 00080h entry.
    s = dp(5);
    // A new state drops the HDMI type carried from above, and 01h leaves bit 4 clear.
    lines(s, 0x00005, 0x01);
    got.clear();
    for (int k = 0; k < 3; ++k)
        got += lines(s, 0x80 + k, 0x01);
    EXPECT_EQ(got.count(QStringLiteral("DFPX_CAP")), 3);
    EXPECT_TRUE(got.contains(QStringLiteral("00082h DFPX_CAP2\n   [2:0]DFPX_TYPE2: 1 = Analog VGA"))) << got.toStdString();
    // NON_EDID_DFPX_ATTR only for the port type "other, no EDID".
    EXPECT_FALSE(got.contains(QStringLiteral("NON_EDID_DFPX_ATTR")));
    // 24h splits into type 4 in bits 2:0 and attribute 2 in bits 7:4, so the attribute line
    // appears now.
    got = lines(s, 0x80, 0x24);
    EXPECT_TRUE(got.contains(QStringLiteral("[7:4]NON_EDID_DFPX_ATTR0: 2"))) << got.toStdString();
}

TEST(DpcdDescribe, CodingAndMarginingCarryOver)
{
    DpcdDecodeState s = dp(8);
    EXPECT_TRUE(lines(s, 0x00001, 0x1E).startsWith(QStringLiteral("00001h 8b10b_MAX_LINK_RATE")));
    lines(s, 0x00108, 0x02);   // 128b/132b from now on
    // The write to 00108h changed the mask, which is why the same byte at 00001h now picks the
    // other variant.
    EXPECT_EQ(s.codingMask, 2u);
    QString got = lines(s, 0x00001, 0x1E);
    EXPECT_TRUE(got.startsWith(QStringLiteral("00001h MAX_LINK_RATE"))) << got.toStdString();
    // The status of a margining test reads by the control register written before it.
    got = lines(s, 0x0230C, 0x02);
    // No control register has been written in this state yet, so the text before the number is
    // empty and two spaces remain.
    EXPECT_TRUE(got.contains(QStringLiteral("[1:0]TEST_STATUS:  (2)"))) << got.toStdString();
    // After this write the same status value 2 gets a text; the write to 0230Ah further down
    // switches the wording from test to command.
    lines(s, 0x02308, 0x01);
    got = lines(s, 0x0230C, 0x02);
    EXPECT_TRUE(got.contains(QStringLiteral("[1:0]TEST_STATUS: Test completed without error(s). (2)"))) << got.toStdString();
    lines(s, 0x0230A, 0x01);
    got = lines(s, 0x0230C, 0x03);
    EXPECT_TRUE(got.contains(QStringLiteral("Command completed with error(s). (3)"))) << got.toStdString();
    // BER texts of the margining capability, also through an LTTPR alias.
    got = lines(s, 0x02307, 0x63);
    EXPECT_TRUE(got.contains(QStringLiteral(
        "[3:0]BER_LEVEL_MIN: Minimum BER level contour = 3 x 1E-8 (odd n: 3 x 1E(-9 + (n - 1) / 2)) (3)")))
        << got.toStdString();
    EXPECT_TRUE(got.contains(
        QStringLiteral("[7:4]BER_LEVEL_MAX: Maximum BER level contour = 1E-6 (even n: 1E(-9 + n / 2)) (6)")))
        << got.toStdString();
    // Byte 12 of the fourth repeater's block is an alias of 02307h, and the label carries the
    // repeater number 4.
    got = lines(s, 0xF0010 + 0x50 * 3 + 12, 0x0F);
    EXPECT_TRUE(got.contains(QStringLiteral("BER_LEVEL_MIN4: 0xF (programmed when RECEIVER_LANE_MARGINING_MODES = 10b) (15)")))
        << got.toStdString();
}

TEST(DpcdDescribe, WholeAccess)
{
    DpcdDecodeState s = dp(5);
    // The first byte is the reply command and counts towards the length of 3, so the data starts
    // at 14h for 00000h and 0Ah belongs to 00001h.
    const uchar reply[] = {0x00, 0x14, 0x0A};
    const QString t = DpcdDescribeAccess(s, true, 0x00000, reply, 3);
    EXPECT_TRUE(
        t.startsWith(QStringLiteral("00000h DPCD_REV\n   [7:0]Revision Number: 14h = DPCD r1.4\n00001h MAX_LINK_RATE\n")))
        << t.toStdString();
    // A request header alone: address 00108h and a length byte, without data. The result is empty
    // but not null, and both checks are needed because isEmpty() also holds for a null string.
    const uchar header[] = {0x80, 0x01, 0x08, 0x00};
    EXPECT_TRUE(DpcdDescribeAccess(s, false, 0x108, header, 4).isEmpty());
    EXPECT_FALSE(DpcdDescribeAccess(s, false, 0x108, header, 4).isNull());
    std::vector<uchar> big(300, 0);
    // An oversized reply is told apart by a null result, not an empty one.
    EXPECT_TRUE(DpcdDescribeAccess(s, true, 0x100, big.data(), 300).isNull());
    // An access that begins in the sideband buffers describes only the bytes past them.
    std::vector<uchar> sb(17, 0x11);
    EXPECT_FALSE(DpcdDescribeAccess(s, true, 0x017F8, sb.data(), 17).contains(QStringLiteral("UP_REQ")));
}

TEST(DpcdDatabase, MalformedTablesAreRefused)
{
    // Among these are an empty text, an array where the object belongs, a register with an empty
    // variant list, and address 2 listed before address 1, which breaks the ascending order.
    const char *bad[] = {"", "[]", "{\"texts\":[],\"fieldLists\":[],\"registers\":[[1,0,[]]]}",
                         "{\"texts\":[],\"fieldLists\":[[]],\"registers\":[[2,0,[[1,0,3,1,\"A\"]]],[1,0,[[1,0,3,1,\"B\"]]]]}",
                         "{\"texts\":[],\"fieldLists\":[[[1,0,3,0,0,9,0,0,255,0,16,\"F\",-1]]],\"registers\":[]}"};
    for (const char *b : bad) {
        // A new database for each text, so isLoaded() can't reflect an earlier one.
        DpcdDatabase db;
        QString err;
        EXPECT_FALSE(DpcdDatabase::fromJson(QByteArray(b), db, &err)) << b;
        EXPECT_FALSE(err.isEmpty());
        EXPECT_FALSE(db.isLoaded());
    }
}
