// The HID over I2C module on transactions of the HID over I2C protocol:
// rows, report-descriptor items, statistics, the filter and the settings.

#include "HidTestBus.h"

#include "pa/framework/PAReportRecord.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/common/ModuleContext.h"
#include "pa/modules/hid_i2c/HidOverI2CModule.h"
#include "pa/modules/hid_i2c/HidReportItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace pa::modules::hid_i2c;
using hidtest::Bus;

namespace {

// One module context for this protocol with its row store. The tests make a new one for each
// capture that must not see what an earlier capture left behind, such as a learned output
// register.
struct HidFixture : ModuleContext<cHIDOverI2CParam> {
    HidFixture() : ModuleContext(HidOverI2CProtocolId) {}

    void capture(const Bus &bus)
    {
        // The length is in bytes, so the number of 32-bit words is multiplied by four: 10 words
        // are 40 bytes.
        PAFeed(&ctx, bus.words.data(), qint32(bus.words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    QString cell(qint64 row, int c) const { return store.At(quint64(row))->cells[c].toString(); }
    // Status and RW cells hold a number that PAStatusText turns into the shown text. An invalid
    // cell gives an empty string, which is how the expected rows write an empty cell.
    QString status(qint64 row, int c) const
    {
        const QVariant v = store.At(quint64(row))->cells[c];
        return v.isValid() ? PAStatusText(const_cast<PAModuleCtx *>(&ctx), v.toLongLong()) : QString();
    }
    // Formats the cell with column 2's current format and kind, so the text follows the addressing
    // mode: 16 for a 7-bit address, 02A5 for a 10-bit one.
    QString address(qint64 row) const
    {
        const QVariant v = store.At(quint64(row))->cells[HidCell::Address];
        if (!v.isValid())
            return QString();
        return PANumberCellText(v, ctx.columns->At(2).format, ctx.columns->At(2).kind, false);
    }
    // The casts here and in decoder() are unchecked; they hold because the context is built for
    // HidOverI2CProtocolId.
    cHIDOverI2CStat *stat() { return static_cast<cHIDOverI2CStat *>(ctx.stat); }
    cPAHIDOverI2C_FWData *decoder() { return static_cast<cPAHIDOverI2C_FWData *>(ctx.decoder); }
    // Builds a whole blob with its own length in the first four bytes, the enabled flag and one
    // field set; the other fields stay zero, so a test sees the effect of that field alone. A
    // failed ASSERT leaves this helper, not the calling test.
    void setFilter(int field, qint32 value)
    {
        quint8 blob[HidFilterBlobSize] = {};
        PASetLE<qint32>(blob, 0, HidFilterBlobSize);
        blob[HidFilterField::Enabled] = 1;
        PASetLE<qint32>(blob, field, value);
        ASSERT_TRUE(PASetFilter(&ctx, blob, HidFilterBlobSize, 0));
    }
};

// Thirteen 16-bit fields and a reserved double word, low byte first: 40 02 is 0240h, 576 bytes of
// report descriptor. The registers are 0002 to 0006, with 0004 for output reports; later tests
// rely on these values.
const std::vector<quint8> kHidDescriptor = {
    0x1E, 0x00, 0x00, 0x01, 0x40, 0x02, 0x02, 0x00, 0x03, 0x00, 0x20, 0x00, 0x04, 0x00, 0x11,
    0x00, 0x05, 0x00, 0x06, 0x00, 0x5E, 0x04, 0x34, 0x12, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00,
};

// Writes register 0001 to device 16h and reads the descriptor after a repeated START. The address
// byte is the address shifted left with the read bit below it: 16h gives 2C to write and 2D to
// read.
Bus hidDescriptorRead()
{
    Bus b;
    b.start().bytes({0x2C, 0x01, 0x00}).restart().bytes({0x2D}).bytes(kHidDescriptor).stop();
    return b;
}

// One expected row as shown text, with "" for an empty cell. The pointers are not owned, so they
// should point to literals.
struct Row {
    const char *status, *address, *rw, *field, *info;
};

// Compares the store's rows from first on with the given ones. Further rows in the store are not
// an error here, so a test that needs the exact number checks Count() itself.
void expectRows(const HidFixture &f, qint64 first, const std::vector<Row> &rows)
{
    // Stops before At() is asked for a row that does not exist. It leaves this function only; the
    // calling test goes on.
    ASSERT_GE(f.store.Count(), first + qint64(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const qint64 r = first + qint64(i);
        SCOPED_TRACE(testing::Message() << "row " << r);
        EXPECT_EQ(f.status(r, HidCell::Status), QLatin1String(rows[i].status));
        EXPECT_EQ(f.address(r), QLatin1String(rows[i].address));
        EXPECT_EQ(f.status(r, HidCell::RW), QLatin1String(rows[i].rw));
        EXPECT_EQ(f.cell(r, HidCell::Field), QLatin1String(rows[i].field));
        EXPECT_EQ(f.cell(r, HidCell::Information), QLatin1String(rows[i].info));
    }
}

TEST(HidOverI2CDecoder, HidDescriptorReadGivesOneRowPerField)
{
    HidFixture f;
    f.capture(hidDescriptorRead());
    // One row for the register write, thirteen for the fields and one for the reserved double
    // word.
    ASSERT_EQ(f.store.Count(), 15);
    expectRows(f, 0,
               {
                   {"Start", "16", "Wr", "HID Descriptor Address (0001)", "HID Descriptor"},
                   {"Repeat Start", "16", "Rd", "wHIDDescLength(001E)", "30 bytes HID Descriptor"},
                   {"", "", "", "bcdVersion(0100)", "Compliant with Version 1.00"},
                   {"", "", "", "wReportDescLength(0240)", "576 bytes Report Descriptor"},
                   {"", "", "", "wReportDescRegister(0002)", "Identifier to read Report Descriptor"},
                   {"", "", "", "wInputRegister(0003)", "Identifier to read Input Report"},
                   {"", "", "", "wMaxInputLength(0020)", "32 bytes length field of Input Report"},
                   {"", "", "", "wOutputRegister(0004)", "Identifier to read Output Report"},
                   {"", "", "", "wMaxOutputLength(0011)", "17 bytes length field of Output Report"},
                   {"", "", "", "wCommandRegister(0005)", "Identifier for Command Register"},
                   {"", "", "", "wDataRegister(0006)", "Identifier for Data Register"},
                   {"", "", "", "wVendorID(045E)", "Vendor ID 0x045E"},
                   {"", "", "", "wProductID(1234)", "Device ID 1234"},
                   {"", "", "", "wVersionID(0107)", "Version 1.07"},
                   {"", "", "", "RESERVED(00000000)", "RESERVED"},
               });
    // Write part in the write colour, read part likewise (the transaction's address byte is a write).
    EXPECT_EQ(f.store.At(0)->flags, 3);
    // Each row takes the time of the byte that completes it: they grow.
    for (qint64 r = 1; r < f.store.Count(); ++r)
        EXPECT_GT(f.store.At(quint64(r))->time, f.store.At(quint64(r - 1))->time);
}

// Runs each transaction shape on a fresh fixture. No HID descriptor is read in these cases, so the
// decoder has to tell the kinds apart by direction and length alone.
TEST(HidOverI2CDecoder, CommandsAndReports)
{
    struct Case {
        const char *name;
        Bus bus;
        std::vector<Row> rows;
    };
    std::vector<Case> cases;
    {
        Bus b;
        // The command word is 0230h: the high byte 02 is GET_REPORT, bits 4 and 5 of the low byte
        // are 3 for a feature report, and the low four bits are report ID 0.
        b.start().bytes({0x2C, 0x05, 0x00, 0x30, 0x02}).stop();
        cases.push_back({"get report feature",
                         b,
                         {{"Start", "16", "Wr", "Command Register(0005)", "Request"},
                          {"", "", "", "Command(0230)", "Op Code(GET_REPORT);Report Type(FEATURE);Report ID(0h)"}}});
    }
    {
        Bus b;
        // The length field counts its own two bytes: 0005 is 2 + 3, leaving 03 AA BB. These are
        // shown as pairs with the odd byte last, "AA03 BB ".
        b.start().bytes({0x58, 0x05, 0x00, 0x33, 0x02, 0x06, 0x00}).restart().bytes({0x59, 0x05, 0x00, 0x03, 0xAA, 0xBB}).stop();
        cases.push_back({"get report with its data register read",
                         b,
                         {{"Start", "2C", "Wr", "Command Register(0005)", "Request"},
                          {"", "", "", "Command(0233)", "Op Code(GET_REPORT);Report Type(FEATURE);Report ID(3h)"},
                          {"", "", "", "Data Register(0006)", "Request"},
                          {"Repeat Start", "2C", "Rd", "Length Field(0005)", "Request"},
                          {"", "", "", "AA03 BB ", "Input Report"}}});
    }
    {
        Bus b;
        // Report ID Fh in the command's low four bits says that the real ID follows in a byte of
        // its own, here 20h. This moves the data register along by one byte, to 06 00.
        b.start().bytes({0x58, 0x05, 0x00, 0x3F, 0x02, 0x20, 0x06, 0x00}).restart().bytes({0x59, 0x03, 0x00, 0x20}).stop();
        cases.push_back({"report id of its own byte",
                         b,
                         {{"Start", "2C", "Wr", "Command Register(0005)", "Request"},
                          {"", "", "", "Command(023F)", "Op Code(GET_REPORT);Report Type(FEATURE);Report ID(Fh)"},
                          {"", "", "", "Report ID(20)", "Request"},
                          {"", "", "", "Data Register(0006)", "Request"},
                          {"Repeat Start", "2C", "Rd", "Length Field(0003)", "Request"},
                          {"", "", "", "20 ", "Input Report"}}});
    }
    {
        Bus b;
        // SET_POWER has no report type, so the type bits are 0 and shown as RESERVED; the power
        // state 1 appears in the place of the report ID.
        b.start().bytes({0x58, 0x05, 0x00, 0x01, 0x08}).stop();
        cases.push_back({"set power",
                         b,
                         {{"Start", "2C", "Wr", "Command Register(0005)", "Request"},
                          {"", "", "", "Command(0801)", "Op Code(SET_POWER);Report Type(RESERVED);Report ID(1h)"}}});
    }
    {
        Bus b;
        // Length 0006 is the two bytes of the field and four of data.
        b.start().bytes({0x59, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04}).stop();
        cases.push_back({"input report",
                         b,
                         {{"Start", "2C", "Rd", "Length Field(0006)", "Input Report"},
                          {"", "", "", "0201 0403 ", "Input Report"}}});
    }
    {
        Bus b;
        // A length of zero still gives the length row, but no data row after it.
        b.start().bytes({0x59, 0x00, 0x00}).stop();
        cases.push_back({"empty input report", b, {{"Start", "2C", "Rd", "Length Field(0000)", "Input Report"}}});
    }
    {
        Bus b;
        // The five bytes after the register, 05 00 01 AA BB, are just what the length field 0005
        // counts. This agreement makes the write an output report although the output register is
        // not known yet.
        b.start().bytes({0x58, 0x04, 0x00, 0x05, 0x00, 0x01, 0xAA, 0xBB}).stop();
        cases.push_back({"output report told by its length field",
                         b,
                         {{"Start", "2C", "Wr", "Output Register(0004)", "Output Report"},
                          {"", "", "", "Length Field(0005)", "Output Report"},
                          {"", "", "", "AA01 BB ", "Output Report"}}});
    }
    {
        Bus b;
        // Length 0040h would be 64 bytes but three were read, so the first two are not taken for a
        // length field: the bytes appear as pairs in a single row.
        b.start().bytes({0x59, 0x40, 0x00, 0x01}).stop();
        cases.push_back({"read whose length field does not fit", b, {{"Start", "2C", "Rd", "0040 01 ", "Input Report"}}});
    }
    {
        Bus b;
        // Neither direction gives a row when the address is not acknowledged.
        b.start().bytes({0x58}, true).stop();
        b.start().bytes({0x59}, true).stop();
        cases.push_back({"not acknowledged address", b, {}});
    }
    {
        // The Hs-mode master code and its repeated START are dropped.
        Bus b;
        // The rows begin with "Start" although the address 58h came after the repeated START, and
        // the command 0100h is RESET.
        b.start().bytes({0x08}, true).restart().bytes({0x58, 0x05, 0x00, 0x00, 0x01}).stop();
        cases.push_back({"after an Hs-mode master code",
                         b,
                         {{"Start", "2C", "Wr", "Command Register(0005)", "Request"},
                          {"", "", "", "Command(0100)", "Op Code(RESET);Report Type(RESERVED);Report ID(0h)"}}});
    }
    {
        Bus b;
        // With no transaction after it, the master code gets a row of its own with no address,
        // direction or field.
        b.start().bytes({0x09}, true).stop();
        cases.push_back({"a lone Hs-mode master code", b, {{"Repeat Start", "", "", "", "Hs-mode master code"}}});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HidFixture f;
        f.capture(c.bus);
        // The exact count matters most for the case without rows, where expectRows has nothing to
        // compare.
        EXPECT_EQ(f.store.Count(), qint64(c.rows.size()));
        expectRows(f, 0, c.rows);
    }
}

TEST(HidOverI2CDecoder, ShortWritesGiveNoRow)
{
    // The address with a register but no command, with half a register, and alone: each is too
    // short to be told as a command or a report.
    for (const std::vector<int> &bytes : std::vector<std::vector<int>>{{0x2C, 0x05, 0x00}, {0x2C, 0x05}, {0x2C}}) {
        HidFixture f;
        Bus b;
        b.start();
        // Adding the bytes one call at a time gives the same words as a single call, since bytes()
        // puts in no START of its own.
        for (int x : bytes)
            b.bytes({x});
        b.stop();
        f.capture(b);
        EXPECT_EQ(f.store.Count(), 0) << bytes.size();
    }
}

TEST(HidOverI2CDecoder, OutputRegisterOfTheDescriptorTellsOutputReports)
{
    // After the HID descriptor (output register 0004) a write to 0004 is an
    // output report whatever its length field says, and a write to another
    // register a command.
    HidFixture f;
    Bus b = hidDescriptorRead();
    // The length field says 9 but only four bytes follow the register, so the length cannot be
    // what makes this an output report; only the register learned from the descriptor can.
    b.start().bytes({0x2C, 0x04, 0x00, 0x09, 0x00, 0x01, 0x02}).stop();
    // The length does not fit here either, 5 against four bytes, so 05 00 is read as the command
    // and 01 02 as the data register 0201.
    b.start().bytes({0x2C, 0x05, 0x00, 0x05, 0x00, 0x01, 0x02}).stop();
    f.capture(b);
    // The output report gives rows 15 to 17 (register, length, data), the command rows 18 to 20
    // (register, command, data register).
    ASSERT_EQ(f.store.Count(), 15 + 3 + 3);
    EXPECT_EQ(f.cell(15, HidCell::Field), QStringLiteral("Output Register(0004)"));
    EXPECT_EQ(f.cell(16, HidCell::Field), QStringLiteral("Length Field(0009)"));
    EXPECT_EQ(f.cell(18, HidCell::Field), QStringLiteral("Command Register(0005)"));
    EXPECT_EQ(f.cell(19, HidCell::Field), QStringLiteral("Command(0005)"));
    EXPECT_EQ(f.cell(20, HidCell::Field), QStringLiteral("Data Register(0201)"));
}

// Each device's HID descriptor names its own output register: with two
// devices on the bus, one device's register does not classify the other's
// writes.
TEST(HidOverI2CDecoder, OutputRegistersArePerDevice)
{
    HidFixture f;
    Bus b = hidDescriptorRead();   // device 16h: output register 0004
    // Device 15h, no descriptor read yet: its write to 0004 whose length field
    // does not count the bytes is a command.
    b.start().bytes({0x2A, 0x04, 0x00, 0x09, 0x00, 0x01, 0x02}).stop();
    // Device 15h's descriptor: output register 0006.
    std::vector<quint8> other = kHidDescriptor;
    // Bytes 12 and 13 are wOutputRegister, the seventh field; changing the low byte alone turns
    // 0004 into 0006.
    other[12] = 0x06;
    b.start().bytes({0x2A, 0x01, 0x00}).restart().bytes({0x2B}).bytes(other).stop();
    b.start().bytes({0x2A, 0x06, 0x00, 0x09, 0x00, 0x01, 0x02}).stop();   // 15h: an output report
    b.start().bytes({0x2C, 0x06, 0x00, 0x09, 0x00, 0x01, 0x02}).stop();   // 16h: a command
    b.start().bytes({0x2C, 0x04, 0x00, 0x09, 0x00, 0x01, 0x02}).stop();   // 16h: an output report
    f.capture(b);
    // Device 15h's descriptor takes rows 18 to 32, so the three writes after it begin at rows 33,
    // 36 and 39. Their length fields do not count their bytes, so each is told by its own device's
    // register.
    ASSERT_EQ(f.store.Count(), 15 + 3 + 15 + 3 + 3 + 3);
    EXPECT_EQ(f.cell(15, HidCell::Field), QStringLiteral("Command Register(0004)"));
    EXPECT_EQ(f.cell(15 + 3 + 15, HidCell::Field), QStringLiteral("Output Register(0006)"));
    EXPECT_EQ(f.cell(15 + 3 + 15 + 3, HidCell::Field), QStringLiteral("Command Register(0006)"));
    EXPECT_EQ(f.cell(15 + 3 + 15 + 6, HidCell::Field), QStringLiteral("Output Register(0004)"));
}

// One read holds items with no, one, two and four data bytes, so an item cut at the wrong length
// would shift the rows after it.
TEST(HidOverI2CDecoder, ReportDescriptorItems)
{
    HidFixture f;
    Bus b;
    b.start().bytes({0x2C, 0x02, 0x00}).restart().bytes({0x2D});
    // These bytes carry on the read part, as no START comes between. 67h has size bits 3 and takes
    // the four bytes 11 F0 00 00. 03h has the same size bits but is no known item, so it takes one
    // byte and B4 after it is still read as POP.
    b.bytes({0x05, 0x0D, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x03, 0x09, 0x22, 0x81, 0x02, 0x55, 0x0E, 0x85, 0x00,
             0x75, 0x08, 0xC0, 0x06, 0x00, 0xFF, 0x26, 0xFF, 0x0F, 0x67, 0x11, 0xF0, 0x00, 0x00, 0x09, 0x99, 0xA4,
             0x03, 0xB4});
    b.stop();
    f.capture(b);
    expectRows(f, 0,
               {
                   {"Start", "16", "Wr", "Report Descriptor Address (0002)", "Report Descriptor"},
                   {"Repeat Start", "16", "Rd", "(05 0D)  USAGE_PAGE(Digitizers)", "Report Descriptor"},
                   {"", "", "", "(09 04)  USAGE(Touch Screen)", "Report Descriptor"},
                   {"", "", "", "(A1 01)  COLLECTION(Application)", "Report Descriptor"},
                   {"", "", "", "(85 03)  REPORT_ID(03)", "Report Descriptor"},
                   {"", "", "", "(09 22)  USAGE(Finger)", "Report Descriptor"},
                   {"", "", "", "(81 02)  INPUT(Dat,Var,Abs,NWrap,Lin,Prf,NNull,NVol)", "Report Descriptor"},
                   {"", "", "", "(55 0E)  UNIT_EXPONENT(-2)", "Report Descriptor"},
                   {"", "", "", "(85 00)  REPORT_ID(Reserved)", "Report Descriptor"},
                   {"", "", "", "(75 08)  REPORT_SIZE(08)", "Report Descriptor"},
                   {"", "", "", "(C0)  END_COLLECTION", "Report Descriptor"},
                   // Two- and four-byte data are read whole.
                   {"", "", "", "(06 00 FF)  USAGE_PAGE(Vendor Defined Page 1)", "Report Descriptor"},
                   {"", "", "", "(26 FF 0F)  LOGICAL_MAXIMUM(0FFF)", "Report Descriptor"},
                   {"", "", "", "(67 11 F0 00 00)  UNIT(SI Lin:Vel)", "Report Descriptor"},
                   {"", "", "", "(09 99)  USAGE(Vendor Usage)", "Report Descriptor"},
                   {"", "", "", "(A4)  PUSH", "Report Descriptor"},
                   // Not in the table after an item without data: a nameless prefix.
                   {"", "", "", "(03)  ", "Report Descriptor"},
                   {"", "", "", "(B4)  POP", "Report Descriptor"},
               });
    // expectRows lets further rows pass, so this check shows that the seventeen items and the
    // register row are the whole result.
    EXPECT_EQ(f.store.Count(), 18);
}

// Usages are named by the usage page in force (a global item that PUSH keeps
// and POP restores): 30h and 31h are X and Y on the Generic Desktop page,
// Tip Pressure and Barrel Pressure on the Digitizers page; a page without a
// table shows the number. The names are the HID Usage Tables' (1.12, section
// 4), written here apart from the module's table.
TEST(HidOverI2CDecoder, UsagesAreNamedByTheirPage)
{
    // Each usage goes out as the data of a 09h item, which has a single data byte, so the values
    // must stay below 100h.
    const std::vector<std::pair<int, const char *>> genericDesktop = {
        {0x01, "Pointer"}, {0x02, "Mouse"}, {0x04, "Joystick"}, {0x05, "Game Pad"}, {0x06, "Keyboard"},
        {0x07, "Keypad"}, {0x08, "Multi-axis Controller"}, {0x30, "X"}, {0x31, "Y"}, {0x32, "Z"},
        {0x33, "Rx"}, {0x34, "Ry"}, {0x35, "Rz"}, {0x36, "Slider"}, {0x37, "Dial"}, {0x38, "Wheel"},
        {0x39, "Hat switch"}, {0x3D, "Start"}, {0x3E, "Select"}, {0x40, "Vx"}, {0x46, "Vno"},
        {0x48, "Resolution Multiplier"}, {0x80, "System Control"}, {0x81, "System Power Down"},
        {0x82, "System Sleep"}, {0x83, "System Wake Up"}, {0x90, "D-pad Up"}, {0x93, "D-pad Left"},
        {0xA7, "System Speaker Mute"}, {0xB0, "System Display Invert"},
    };
    HidFixture f;
    Bus b;
    b.start().bytes({0x2C, 0x02, 0x00}).restart().bytes({0x2D});
    b.bytes({0x05, 0x01});   // USAGE_PAGE (Generic Desktop)
    for (const auto &[usage, name] : genericDesktop)
        b.bytes({0x09, usage});
    // The limits of a usage range are named by the same page as a single usage.
    b.bytes({0x19, 0x30, 0x29, 0x31});                         // USAGE_MINIMUM (X), USAGE_MAXIMUM (Y)
    // The page changes between PUSH and POP. If POP did not bring Generic Desktop back, the next
    // 30h would be named Tip Pressure and not X.
    b.bytes({0xA4, 0x05, 0x0D, 0x09, 0x30, 0x09, 0x31, 0xB4});  // PUSH, Digitizers, POP
    b.bytes({0x09, 0x30, 0x05, 0x09, 0x09, 0x30});             // X again; the Button page has no table here
    b.stop();
    f.capture(b);
    const qint64 first = 2;   // after the register row and the USAGE_PAGE row
    // The ten are the two range limits, the five items from PUSH to POP, and the last three.
    ASSERT_EQ(f.store.Count(), first + qint64(genericDesktop.size()) + 10);
    EXPECT_EQ(f.cell(1, HidCell::Field), QStringLiteral("(05 01)  USAGE_PAGE(Generic Desktop)"));
    for (size_t i = 0; i < genericDesktop.size(); ++i)
        EXPECT_EQ(f.cell(first + qint64(i), HidCell::Field),
                  QString::asprintf("(09 %02X)  USAGE(%s)", genericDesktop[i].first, genericDesktop[i].second))
            << i;
    qint64 r = first + qint64(genericDesktop.size());
    // r moves on by one row for each text, so this list must keep the order of the bytes above.
    for (const char *want : {"(19 30)  USAGE_MINIMUM(X)", "(29 31)  USAGE_MAXIMUM(Y)", "(A4)  PUSH",
                             "(05 0D)  USAGE_PAGE(Digitizers)", "(09 30)  USAGE(Tip Pressure)",
                             "(09 31)  USAGE(Barrel Pressure)", "(B4)  POP", "(09 30)  USAGE(X)",
                             "(05 09)  USAGE_PAGE(Button)", "(09 30)  USAGE(30)"})
        EXPECT_EQ(f.cell(r++, HidCell::Field), QLatin1String(want));
}

// An unknown prefix at the very start turns the whole descriptor into pairs: 05 0D and 09 22 would
// be good items but are not named. An unknown prefix further on costs one row only, as the 03h in
// ReportDescriptorItems shows.
TEST(HidOverI2CDecoder, DescriptorOfAnUnknownFirstPrefixIsShownAsPairs)
{
    HidFixture f;
    Bus b;
    b.start().bytes({0x2C, 0x02, 0x00}).restart().bytes({0x2D, 0xF0, 0x01, 0x05, 0x0D, 0x09, 0x22}).stop();
    f.capture(b);
    ASSERT_EQ(f.store.Count(), 4);
    EXPECT_EQ(f.cell(1, HidCell::Field), QStringLiteral("(F0 01) ----"));
    EXPECT_EQ(f.cell(2, HidCell::Field), QStringLiteral("(05 0D) ----"));
    EXPECT_EQ(f.cell(3, HidCell::Field), QStringLiteral("(09 22) ----"));
}

// Calls the item table and the text function directly, without a bus capture, so each value can be
// tried alone.
TEST(HidOverI2CDecoder, ItemValueHandlers)
{
    struct Case {
        std::vector<quint8> bytes;
        const char *text;
    };
    // The exponent is a signed four-bit number: 07 is 7, 08 is -8. In INPUT, bit 0 turns Dat into
    // Cnst, and bit 8, which only a longer item has, adds Buf: 02 01 is 0102h. Values without a
    // name stay hexadecimal, so COLLECTION 07 is shown as 07 and LOGICAL_MINIMUM as 8000, not as a
    // negative number.
    const Case cases[] = {
        {{0x09, 0x22}, "(09 22)  USAGE(Finger)"},      {{0x09, 0x99}, "(09 99)  USAGE(Vendor Usage)"},
        {{0xA1, 0x02}, "(A1 02)  COLLECTION(Logical)"}, {{0xA1, 0x07}, "(A1 07)  COLLECTION(07)"},
        {{0x81, 0x03}, "(81 03)  INPUT(Cnst,Var,Abs,NWrap,Lin,Prf,NNull,NVol)"},
        {{0x82, 0x02, 0x01}, "(82 02 01)  INPUT(Dat,Var,Abs,NWrap,Lin,Prf,NNull,NVol,Buf)"},
        {{0x55, 0x07}, "(55 07)  UNIT_EXPONENT(7)"},   {{0x55, 0x08}, "(55 08)  UNIT_EXPONENT(-8)"},
        {{0x65, 0x11}, "(65 11)  UNIT(SI Lin:Distance)"}, {{0xA9, 0x01}, "(A9 01)  DELIMITER(Open)"},
        {{0xA9, 0x00}, "(A9 00)  DELIMITER(Close)"},   {{0x16, 0x00, 0x80}, "(16 00 80)  LOGICAL_MINIMUM(8000)"},
    };
    for (const Case &c : cases) {
        int size = 0;
        // Gives the entry's index in the table and, through size, the item's length with its
        // prefix: 2 for 09h, 3 for 82h.
        const int entry = HidLookupItem(c.bytes[0], &size, nullptr);
        // Stops before an entry of -1, the result for an unknown prefix, could be passed on to the
        // text function.
        ASSERT_GE(entry, 0);
        EXPECT_EQ(size, int(c.bytes.size()));
        EXPECT_EQ(HidReportItemText(c.bytes.data(), int(c.bytes.size()), entry, false, false, HidPageDigitizers),
                  QLatin1String(c.text));
    }
    EXPECT_EQ(HidLookupItem(0xF0, nullptr, nullptr), -1);
}

TEST(HidOverI2CDecoder, TenBitAddressing)
{
    HidFixture f;
    // Must come before the capture: the mode decides whether the byte after the first address byte
    // is the rest of the address or data.
    PASetLE<qint32>(f.param()->Blob(), HidParamField::AddressMode, 2);
    Bus b;
    // F4h is 11110, the upper address bits 10 and a write bit; A5h is the lower eight bits.
    // Together they are 2A5h. The command begins after both bytes, at 05 00.
    b.start().bytes({0xF4, 0xA5, 0x05, 0x00, 0x00, 0x01}).stop();
    // After the repeated START only the first address byte is sent again, as F5h with the read
    // bit. The lower eight bits must be remembered from the write part for the row to show 02A5.
    b.start().bytes({0xF4, 0xA5, 0x01, 0x00}).restart().bytes({0xF5}).bytes(kHidDescriptor).stop();
    f.capture(b);
    EXPECT_EQ(QString::fromLatin1(f.ctx.columns->At(2).title), QStringLiteral("Address(10b)"));
    ASSERT_EQ(f.store.Count(), 2 + 15);
    expectRows(f, 0,
               {{"Start", "02A5", "Wr", "Command Register(0005)", "Request"},
                {"", "", "", "Command(0100)", "Op Code(RESET);Report Type(RESERVED);Report ID(0h)"},
                {"Start", "02A5", "Wr", "HID Descriptor Address (0001)", "HID Descriptor"},
                {"Repeat Start", "02A5", "Rd", "wHIDDescLength(001E)", "30 bytes HID Descriptor"}});
    EXPECT_EQ(f.param()->Field(HidParamField::LastTenBit), 1);
    // One node for the address, counted at both address bytes of the write
    // parts and at the read header.
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    // The bus, the address and the address's Read and Write entries.
    ASSERT_EQ(tree.size(), 4);
    EXPECT_STREQ(tree[1].name, "10 bit Address: 2A5");
    EXPECT_EQ(tree[1].v2, 3);
    EXPECT_EQ(tree[2].v2, 1);   // Read
    EXPECT_EQ(tree[3].v2, 2);   // Write
}

TEST(HidOverI2CDecoder, LongTransactionIsDroppedAndLongDataIsBounded)
{
    HidFixture f;
    Bus b;
    // 1100 data bytes are more than the decoder keeps for one transaction. It gives no row at all,
    // not a shortened one, and the transaction is counted as dropped.
    std::vector<quint8> data(1100, 0x5A);
    b.start().bytes({0x59}).bytes(data).stop();
    b.start().bytes({0x59, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04}).stop();
    f.capture(b);
    EXPECT_EQ(f.decoder()->DroppedTransactions(), 1);
    ASSERT_EQ(f.store.Count(), 2);   // the next transaction is read whole
    EXPECT_EQ(f.cell(0, HidCell::Field), QStringLiteral("Length Field(0006)"));

    std::vector<quint8> many(1023);
    // The values wrap after FFh, which does no harm since only the first four are compared: 00 01
    // 02 03 give "0100 0302 ".
    std::iota(many.begin(), many.end(), 0);
    const QString text = HidDataText(many.data(), int(many.size()));
    // A full pair takes five characters, four digits and a space, and the mark for the cut takes
    // three.
    EXPECT_EQ(text.size(), 5 * HidDataTextPairs + 3);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0100 0302 ")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("...")));
    // One byte past the limit is enough to bring the cut, and that odd byte is not shown.
    EXPECT_EQ(HidDataText(many.data(), 2 * HidDataTextPairs + 1).size(), 5 * HidDataTextPairs + 3);
}

// Checks the counts of two addresses, one with three transactions and one with nothing but a
// refused address byte.
TEST(HidOverI2CStatistics, CountsFollowTheTransactions)
{
    HidFixture f;
    Bus b = hidDescriptorRead();                                           // rows 0..14
    b.start().bytes({0x2C, 0x05, 0x00, 0x30, 0x02}).stop();               // rows 15, 16
    b.start().bytes({0x2D, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04}).stop();   // rows 17, 18
    b.start().bytes({0x40}, true).stop();                                  // no row, a NACK
    f.capture(b);
    ASSERT_EQ(f.store.Count(), 19);
    const PTC_STAT_LIST tree = f.stat()->Snapshot();
    // The bus, then three entries for each of the two addresses: the address itself, Read and
    // Write. The second address therefore begins at tree[4].
    ASSERT_EQ(tree.size(), 7);
    EXPECT_STREQ(tree[0].name, "HIDOverI2C Bus");
    EXPECT_EQ(tree[0].childCount, 2);
    const PTC_STAT &node = tree[1];
    EXPECT_STREQ(node.name, "7 bit Address: 16");
    // The four are 2C, 2D, 2C and 2D.
    EXPECT_EQ(node.v2, 4);                // address bytes: 2D after the repeated START too
    // The register write gives 2 bytes, the descriptor 30, the command 4 and the input report 6,
    // which makes 42.
    EXPECT_EQ(node.v3, 2 + 30 + 4 + 6);   // data bytes
    EXPECT_EQ(tree[2].v2, 2);             // Read
    EXPECT_EQ(tree[3].v2, 2);             // Write
    // The rows each count names are the transactions' first rows.
    EXPECT_EQ(QVector<qint32>(node.rows.begin(), node.rows.end()), (QVector<qint32>{0, 0, 15, 17}));
    const PTC_STAT_LIST &d = *node.subList;
    EXPECT_STREQ(d[7].name, "Length");
    EXPECT_EQ(d[7].v2, 3);
    // The two register bytes written before the repeated START are left out, so the sum is 40 and
    // not the 42 above.
    EXPECT_EQ(d[7].v3, 30 + 4 + 6);   // bytes after the last address of each
    // The lengths 4 and 6 fall here, and the 30 bytes of the descriptor in the next entry.
    EXPECT_EQ(d[8].v2, 2);   // <= 16
    EXPECT_EQ(d[9].v2, 1);   // <= 64
    // 40h is address 20h with the write bit.
    EXPECT_STREQ(tree[4].name, "7 bit Address: 20");
    const PTC_STAT_LIST &d2 = *tree[4].subList;
    EXPECT_EQ(d2[4].v3, 1);   // NACK
    EXPECT_EQ(d2[7].v2, 0);   // no data: no length counted
}

// Whether each row of the capture is shown under the filter, asked in the given order.
std::vector<quint8> shown(HidFixture &f, const std::vector<qint64> &order)
{
    // 2 is neither shown (1) nor hidden (0), so a row that was not asked for cannot match an
    // expected value.
    std::vector<quint8> out(size_t(f.store.Count()), 2);
    for (qint64 r : order)
        out[size_t(r)] = PARowPredicate(&f.ctx, r, 0);
    return out;
}

// The filter tests name these rows by number, so a change to any transaction here shifts their
// lists. The descriptor comes first because the last write is known as an output report only by
// the register it names: its length 5 does not fit the four bytes.
Bus mixedTraffic()
{
    Bus b = hidDescriptorRead();                                           // rows 0..14 (0 write part)
    b.start().bytes({0x2C, 0x05, 0x00, 0x30, 0x02}).stop();               // 15, 16 write
    b.start().bytes({0x2D, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04}).stop();   // 17, 18 read
    b.start().bytes({0x2C, 0x02, 0x00}).restart().bytes({0x2D, 0x05, 0x0D, 0x09, 0x04, 0xC0}).stop();   // 19..22
    b.start().bytes({0x2C, 0x04, 0x00, 0x05, 0x00, 0x01, 0x02}).stop();   // 23..25 write
    return b;
}

// A row with an empty RW cell goes by its transaction's earlier row: 16 is hidden as a write with
// 15. A repeated START divides a transaction: HideWrite takes row 19, the register write, and
// leaves 20 to 22, the items read. The descriptor flags take both parts.
TEST(HidOverI2CFilter, FlagsHideTheirRowsInAnyOrder)
{
    struct Case {
        int field;
        qint32 value;
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {HidFilterField::HideWrite, 3, {0, 15, 16, 19, 23, 24, 25}},
        {HidFilterField::HideRead, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 20, 21, 22}},
        {HidFilterField::HideReportDesc, 1, {19, 20, 21, 22}},
        {HidFilterField::HideNotReportDesc, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 23, 24, 25}},
        {HidFilterField::HideHidDesc, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        {HidFilterField::HideNotHidDesc, 1, {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {HidFilterField::HideWrite, 1, {}},   // only 3 means write
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field);
        HidFixture f;
        f.capture(mixedTraffic());
        ASSERT_EQ(f.store.Count(), 26);
        f.setFilter(c.field, c.value);
        // Rows are shown unless the case lists them as hidden.
        std::vector<quint8> expected(26, 1);
        for (int r : c.hidden)
            expected[size_t(r)] = 0;
        std::vector<qint64> order(26);
        std::iota(order.begin(), order.end(), 0);
        EXPECT_EQ(shown(f, order), expected);
        // The fixed seed keeps a failure repeatable. In a shuffled order a row is often asked
        // before the one that tells its direction, so an answer that relied on earlier calls would
        // come out different.
        std::mt19937 rng(7);
        for (int round = 0; round < 3; ++round) {
            std::shuffle(order.begin(), order.end(), rng);
            EXPECT_EQ(shown(f, order), expected);
        }
        std::vector<quint8> batch(26);
        // The batch call must agree with the single calls over the whole range.
        PARowPredicates(&f.ctx, 0, 26, 0, batch.data());
        EXPECT_EQ(batch, expected);
    }
}

TEST(HidOverI2CFilter, PlainRowsTakeTheirTransactionsRw)
{
    // Rows of plain cells (as a capture file gives them) judged in reverse order.
    HidFixture f;
    f.capture(mixedTraffic());
    PARowStore plain;
    for (qint64 r = 0; r < f.store.Count(); ++r) {
        // Just the five cells are copied, without the flags or the time, so the direction has to
        // be found from the cells.
        PAReportRecord row;
        for (int c = 0; c < 5; ++c)
            row.cells[c] = f.store.At(quint64(r))->cells[c];
        plain.Append(row);
    }
    f.setFilter(HidFilterField::HideWrite, 3);
    auto *filter = static_cast<cHIDOverI2CFilter *>(f.ctx.filter);
    // Taken after setFilter so that it is the filter now in force.
    const PAFieldFilter &compiled = filter->Compiled();
    QByteArray scratch;
    // Going backwards, a row such as 16 is judged before row 15, which holds its RW cell;
    // ReadFields must look back in the store for it.
    for (qint64 r = plain.Count() - 1; r >= 0; --r) {
        PARowFields fields;
        ASSERT_TRUE(filter->ReadFields(plain, r, fields, scratch));
        // The original rows, judged through the module's own predicate, are the reference.
        EXPECT_EQ(compiled.Accepts(fields), PARowPredicate(&f.ctx, r, 0) != 0) << r;
    }
}

TEST(HidOverI2CFilter, BlobOfAnotherLengthIsRefused)
{
    HidFixture f;
    quint8 blob[HidFilterBlobSize + 4] = {};
    // The blob's own length field agrees with the length passed, so the refusal comes from the
    // size being another than HidFilterBlobSize, not from a contradiction between the two.
    PASetLE<qint32>(blob, 0, HidFilterBlobSize + 4);
    EXPECT_FALSE(PASetFilter(&f.ctx, blob, HidFilterBlobSize + 4, 0));
    // No blob at all, with length 0, is accepted.
    EXPECT_TRUE(PASetFilter(&f.ctx, nullptr, 0, 0));
}

TEST(HidOverI2CSettings, FirmwareBlockColumnsAndChannels)
{
    HidFixture f;
    quint8 *fw = nullptr;
    // The block is handed over to the caller, who frees it with delete[]; this is done before fw
    // is used for the next one.
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), HidFwParamSize);
    // Each mask names a channel by one bit: 4000h is bit 14 and 8000h bit 15.
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x4000);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x8000);
    EXPECT_EQ(fw[108], 32);
    // The three bytes that are not zero are the high bytes of the two masks, 40h and 80h, and the
    // 32 at offset 108; nothing else may be filled in.
    EXPECT_EQ(std::count(fw, fw + HidFwParamSize, 0), HidFwParamSize - 3);
    delete[] fw;

    EXPECT_EQ(PAStatusText(&f.ctx, 6), QStringLiteral("P"));
    EXPECT_EQ(PAStatusText(&f.ctx, 7), QString());

    // A stored blob: its addressing mode picks the columns, its channels are
    // brought into the 16 the masks can name.
    quint8 blob[HidParamBlobSize];
    // Starting from the current settings keeps the fields that this test does not set.
    std::copy(f.param()->Blob(), f.param()->Blob() + HidParamBlobSize, blob);
    blob[PAParam::PortFlag] = 0;
    PASetLE<qint32>(blob, HidParamField::AddressMode, 2);
    PASetLE<qint32>(blob, HidParamField::SclChannel, 40);
    PASetLE<qint32>(blob, HidParamField::SdaChannel, -3);
    ASSERT_TRUE(PASetParam(&f.ctx, blob, HidParamBlobSize));
    EXPECT_EQ(QString::fromLatin1(f.ctx.columns->At(2).title), QStringLiteral("Address(10b)"));
    EXPECT_EQ(f.ctx.columns->At(2).width, 105);
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), HidFwParamSize);
    // A 16-bit mask has no bit for channel 40 or -3, so a mask that is not zero shows that the
    // channel was moved into range first.
    EXPECT_NE(PAGetLE<quint16>(fw, 0), 0);
    EXPECT_NE(PAGetLE<quint16>(fw, 2), 0);
    // The stored settings are corrected too, not just the masks made from them.
    EXPECT_LE(f.param()->Field(HidParamField::SclChannel), 15);
    EXPECT_GE(f.param()->Field(HidParamField::SdaChannel), 0);
    delete[] fw;

    // Setting the parameters again renames the column, so the title follows the latest blob and
    // not the first one.
    PASetLE<qint32>(blob, HidParamField::AddressMode, 1);
    ASSERT_TRUE(PASetParam(&f.ctx, blob, HidParamBlobSize));
    EXPECT_EQ(QString::fromLatin1(f.ctx.columns->At(2).title), QStringLiteral("Address(8b)"));
}

} // namespace
