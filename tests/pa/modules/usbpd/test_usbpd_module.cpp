// The USB PD module's tables, settings blocks, row filter, the custom VDM
// definition file and the object and extended-message texts.

#include "tests/pa/modules/usbpd/UsbPdTestPage.h"

#include "pa/modules/usbpd/UsbPdFormat.h"
#include "pa/modules/usbpd/UsbPdTables.h"
#include "pa/modules/usbpd/UsbPdVdm.h"
#include "sim/pa/UsbPdWords.h"

#include <QDir>
#include <QFile>

using namespace pa::modules::usbpd;
using usbpdtest::packet;
using usbpdtest::Page;
namespace C = UsbPdCell;
namespace FF = UsbPdFilterField;

namespace {

TEST(UsbPdTables, StatusTextsAndRowClasses)
{
    // The index space is split into blocks: below 16 the texts for SOP kinds, roles and revisions,
    // from 16 control messages, from 48 data messages, from 80 extended messages. So 16 + 4 is
    // Reject and 48 + 1 is Source_Capabilities. Outside, at -1 and 112, the text is empty but not
    // null, since it is compared as a C string.
    const struct {
        qint64 index;
        const char *text;
        int cls;
    } cases[] = {
        {0, "SOP", 0},          {7, "Unknown SOP", 0},        {9, "Y", 0},
        {11, "From a Cable Plug", 0}, {14, "3.0", 0},          {16 + 1, "GoodCRC", 2},
        {16 + 4, "Reject", 1},  {16 + 16, "Not_Supported", 6}, {16 + 24, "Get_Revision", 8},
        {16 + 25, "Reserved", 6}, {48 + 1, "Source_Capabilities", 3}, {48 + 7, "Get_Country_Info", 9},
        {48 + 15, "Vendor_Defined(VDM)", 9}, {48 + 13, "Reserved", 6}, {80 + 3, "Get_Battery_Cap", 13},
        {80 + 18, "EPR_Sink_Capabilities", 4}, {80 + 30, "Vendor_Defined_Extended", 4}, {80 + 31, "Reserved", 6},
        {112, "", 0},           {-1, "", 0},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(UsbPdStatusText(c.index), c.text) << c.index;
        // Row classes are defined for messages, so indexes below 16 are not asked for one; the 0
        // in their table rows isn't checked.
        if (c.index >= 16) {
            EXPECT_EQ(UsbPdRowClass(int(c.index)), c.cls) << c.index;
        }
    }
    EXPECT_EQ(UsbPdErrorText(3), QString("CRC-32"));
    // A code without a text gives an empty string, so nothing appears in the error column.
    EXPECT_EQ(UsbPdErrorText(5), QString(""));
    // 0x3F is 63, that is 48 + 15, the index of Vendor_Defined(VDM). The panel uses a shorter name
    // than the status text.
    EXPECT_EQ(UsbPdWidgetMessages[24].index, 0x3F);
    EXPECT_STREQ(UsbPdWidgetMessages[24].name, "Vendor_Defined");
    // Chooses the request format from the type of the object requested: 3 (programmable) gives 6
    // and 1 (battery) gives 5. Type 2 gives 4, and so does -1, the answer for an unknown object.
    EXPECT_EQ(UsbPdRdoKind(3), 6);
    EXPECT_EQ(UsbPdRdoKind(1), 5);
    EXPECT_EQ(UsbPdRdoKind(2), 4);
    EXPECT_EQ(UsbPdRdoKind(-1), 4);
}

TEST(UsbPdModule, FirmwareAndLaBlocksOfTheDefaults)
{
    Page page;
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), UsbPdFwParamSize);
    EXPECT_EQ(PAGetLE<quint16>(fw, 0), 0x0001);
    EXPECT_EQ(PAGetLE<quint16>(fw, 2), 0x0002);
    // The defaults give the counts of the first case in the next test: 10 MHz over 600 kHz is
    // 16.67, rounded to 17, and half of it, 8.33, is rounded to 8.
    EXPECT_EQ(PAGetLE<quint16>(fw, 109), 17);
    EXPECT_EQ(PAGetLE<quint16>(fw, 111), 8);
    EXPECT_EQ(fw[113], 15);
    EXPECT_EQ(fw[114], 0x42);
    EXPECT_EQ(fw[115], 0xC0);
    // Whatever follows byte 115 has to be zero; ASSERT stops at the first byte that isn't, and
    // prints its offset.
    for (int i = 116; i < UsbPdFwParamSize; ++i)
        ASSERT_EQ(fw[i], 0) << i;
    delete[] fw;
    quint8 la[PADecodeSettingSize];
    char name[64] = {}, display[64] = {};
    // The function writes the names into buffers of the caller, the block name through an array
    // with one pointer for each block.
    char *names[1] = {name};
    ASSERT_EQ(PALaConfigBlocks(&page.ctx, la, sizeof(la), names, display), 1);
    EXPECT_STREQ(display, "USB PD");
    EXPECT_STREQ(name, "Decode");
    EXPECT_EQ(la[0], 1);
    EXPECT_EQ(PAGetLE<quint64>(la, 5), 0x543210ull);
    EXPECT_EQ(PAGetLE<quint16>(la, 130), 5);
    EXPECT_EQ(PAGetLE<quint16>(la, 136), 1);
    EXPECT_EQ(PAGetLE<quint16>(la, 390), 2);
    // A buffer too small for one block gives a count of 0, and the name arguments may be null
    // then.
    quint8 small[100];
    EXPECT_EQ(PALaConfigBlocks(&page.ctx, small, sizeof(small), nullptr, nullptr), 0);
}

// The bit times follow the saved page's rates; a rate pair no bus has (a
// damaged or foreign file) gives the fields' largest values, never a count
// wrapped around to a small one.
TEST(UsbPdModule, FirmwareBitTimesStopAtTheirFieldsLargestValue)
{
    const struct {
        quint64 sampleRate;
        quint32 bitRate;
        // perBit and perHalf are samples for a bit and half a bit, rounded to nearest and held at
        // 65535. guard is how many whole half bits fit into 12.5 us, held at 255. At 200 MHz and
        // 600 kHz: 333, 167, and 2500 samples / 167 = 14.97, cut to 14. The guard uses the limited
        // half count: in the third case 12,500,000 / 65535 gives 190.
        int perBit, perHalf, guard;
    } cases[] = {
        {10000000, 600000, 17, 8, 15},
        {200000000, 600000, 333, 167, 14},
        {1000000000000ull, 1, 65535, 65535, 190},          // both counts past 16 bits
        {1000000000000ull, 1000000000, 1000, 500, 255},     // 25,000 half bits in 12.5 us
        {100000000, 500000, 200, 100, 12},
        {~0ull, 1, 65535, 65535, 255},
    };
    for (const auto &c : cases) {
        Page page;
        // Written straight into the blob, as a saved page would bring it, so that impossible rates
        // reach the calculation.
        PASetLE<quint64>(page.param()->Blob(), PAParam::SampleRate, c.sampleRate);
        page.param()->SetBitRate(c.bitRate);
        quint8 *fw = nullptr;
        ASSERT_EQ(PABuildFwParam(&page.ctx, &fw), UsbPdFwParamSize);
        EXPECT_EQ(PAGetLE<quint16>(fw, 109), c.perBit) << c.sampleRate << " " << c.bitRate;
        EXPECT_EQ(PAGetLE<quint16>(fw, 111), c.perHalf) << c.sampleRate << " " << c.bitRate;
        EXPECT_EQ(fw[113], c.guard) << c.sampleRate << " " << c.bitRate;
        delete[] fw;
    }
}

// The row filter: ticked SOP kinds and message types hide their rows.
struct FilterCase {
    const char *what;
    // SOP kinds: 0 is SOP, 1 is SOP', 5 is Hard Reset and 6 is Cable Reset.
    std::vector<int> sops;
    // Message indexes as in the status texts: 0x11 is GoodCRC (16 + 1), 0x31 is
    // Source_Capabilities (48 + 1).
    std::vector<int> messages;
    std::vector<int> shown;   // rows shown
};

TEST(UsbPdModule, FilterHidesTheTickedKindsOnly)
{
    simpa::UsbPdPacket reset;
    reset.sop = 5;
    simpa::UsbPdPacket cut = packet(0x01A5, {});
    cut.cutShort = true;
    // rows: 0-2 Source_Capabilities (3 objects), 3 GoodCRC, 4 SOP' Discover Identity, 5 Hard Reset,
    // 6 cut packet, 7 Request
    const std::vector<simpa::UsbPdPacket> packets = {
        packet(0x31A1, {0x0001912C, 0x0002D12C, 0x0004B12C}), packet(0x0041, {}), packet(0x11AF, {0xFF00A001}, 1),
        reset, cut, packet(0x1082, {0x10038428})};
    // Three rules show in the lists. Continuation rows 1 and 2 go with their first row although
    // they have no message type. The cut packet in row 6 began with SOP, yet ticking SOP leaves it
    // visible, while ticking Ping hides it. Ticking a kind that doesn't occur, Cable Reset, hides
    // nothing.
    const FilterCase cases[] = {
        {"nothing ticked", {}, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"SOP' and Hard Reset", {1, 5}, {}, {0, 1, 2, 3, 6, 7}},
        {"Cable Reset", {6}, {}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"SOP", {0}, {}, {4, 5, 6}},
        {"Source_Capabilities", {}, {0x31}, {3, 4, 5, 6, 7}},
        {"GoodCRC", {}, {0x11}, {0, 1, 2, 4, 5, 6, 7}},
        {"Ping and Request", {}, {0x15, 0x32}, {0, 1, 2, 3, 4, 5}},
    };
    Page page;
    page.capture(packets);
    ASSERT_EQ(page.rows(), 8);
    for (const FilterCase &c : cases) {
        std::vector<quint8> blob(UsbPdFilterBlobSize, 0);
        // The blob begins with its own size, which has to be filled in by hand because the vector
        // starts as zeros.
        PASetLE<qint32>(blob.data(), 0, UsbPdFilterBlobSize);
        // Empty slots hold -1. Zero would not do as a mark, since 0 is itself a kind, SOP.
        for (int i = 0; i < FF::MessageSlots; ++i)
            PASetLE<qint32>(blob.data(), FF::Messages + 4 * i, -1);
        for (int i = 0; i < FF::SopSlots; ++i)
            PASetLE<qint32>(blob.data(), FF::Sops + 4 * i, -1);
        // A SOP kind goes into the slot with its own number, so kinds 1 and 5 fill slots 1 and 5.
        // The message indexes below are packed from slot 0 instead.
        for (int k : c.sops)
            PASetLE<qint32>(blob.data(), FF::Sops + 4 * k, k);
        for (size_t k = 0; k < c.messages.size(); ++k)
            PASetLE<qint32>(blob.data(), FF::Messages + 4 * int(k), c.messages[k]);
        // Each group has its own switch, and Enabled stands above both. With nothing ticked the
        // three are 0.
        blob[FF::SopOn] = c.sops.empty() ? 0 : 1;
        blob[FF::MessageOn] = c.messages.empty() ? 0 : 1;
        blob[FF::Enabled] = (c.sops.empty() && c.messages.empty()) ? 0 : 1;
        // The rows were captured once, before the loop; a new filter changes what the predicate
        // answers and needs no second capture.
        ASSERT_TRUE(PASetFilter(&page.ctx, blob.data(), qint32(blob.size()), 0));
        std::vector<int> shown;
        for (qint64 r = 0; r < page.rows(); ++r)
            if (PARowPredicate(&page.ctx, r, 0))
                shown.push_back(int(r));
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST(UsbPdVdm, DefaultFileIsParsedAndMatched)
{
    const QByteArray text = UsbPdDefaultVdmText();
    // Pins the length of the built-in text; the next check also fixes its CR LF line ends, which
    // are part of the 998 bytes.
    EXPECT_EQ(text.size(), 998);
    EXPECT_TRUE(text.startsWith(QByteArray(53, '=') + "\r\nTavik USB PD VDM v1.01\r\n"));
    UsbPdVdmDefinitions defs;
    UsbPdParseVdmText(defs, text);
    EXPECT_DOUBLE_EQ(defs.version, 1.01);
    ASSERT_EQ(defs.completed, 2);
    EXPECT_TRUE(defs.notes.isEmpty()) << defs.notes.join('|').toStdString();
    QString svid, command;
    // The upper 16 bits, 8087, choose the vendor and the low five bits, 0x10, the command.
    ASSERT_TRUE(UsbPdVdmMatchHeader(defs, 0x8087A010, svid, command));
    EXPECT_EQ(svid, "Intel Vendor-defined message");
    EXPECT_EQ(command, "DISCOVER_BUTTONS");
    // Emptied so that the answer of the first call can't pass for that of the second.
    svid.clear();
    command.clear();
    // Command 0x1C isn't DISCOVER_BUTTONS, but the vendor matches, so the call still succeeds and
    // gives a general command text.
    ASSERT_TRUE(UsbPdVdmMatchHeader(defs, 0x8087A01C, svid, command));
    EXPECT_EQ(command, "Vendor-defined command");
    // Each field that matches adds its name and a line end, in the order of the file. Bit 8 gives
    // the sleep button, bit 7 the eject button and bit 0 the power button, so 0x181 names the
    // three, with the reserved fields between them. With 0 just the two reserved fields match.
    const struct {
        quint32 vdo;
        const char *names;
    } vdos[] = {
        {0x00000100, "reserved\nSleep button\nreserved\n"},
        {0x00000181, "reserved\nSleep button\nEject button\nreserved\nPower chassis button\n"},
        {0x00000000, "reserved\nreserved\n"},
    };
    for (const auto &c : vdos) {
        QString names;
        UsbPdVdmMatchVdo(defs, 0x10, 1, c.vdo, names);
        EXPECT_EQ(names, c.names) << c.vdo;
    }
}

TEST(UsbPdVdm, FieldLinesAndBlocksOfTheFormat)
{
    UsbPdVdmDefinitions defs;
    // A block or section is closed by repeating the line that opened it. A line that starts with a
    // value, as "11,TWO" does, takes over the range of the line before it. Values are hexadecimal.
    UsbPdParseVdmText(defs, "##VDM 1\n#Header\nBits<31:16>,1234,Vendor\nBits<4:0>,10,ONE\n11,TWO\n#Header\n"
                            "#VDO 1\nVDO<3:0>,,name\n#VDO 1\n##VDM 1\n##VDM 2\n#Header\nBits<31:16>,5678,Lost\n");
    ASSERT_EQ(defs.completed, 1);   // the second block is never closed
    const UsbPdVdmEntry &e = defs.entries[0];
    // lastRow is an index, not a count: the vendor, ONE, TWO and the VDO line are rows 0 to 3.
    ASSERT_EQ(e.lastRow, 3);
    EXPECT_EQ(e.rows[2].value, 0x11);
    EXPECT_STREQ(e.rows[2].name, "TWO");
    EXPECT_STREQ(e.rows[2].range, "Bits<4:0>");
    EXPECT_EQ(e.rows[3].value, 0);       // two commas: the name is read as the value
    EXPECT_STREQ(e.rows[3].name, "");
    QString svid, command;
    EXPECT_TRUE(UsbPdVdmMatchHeader(defs, 0x1234A011, svid, command));
    EXPECT_EQ(command, "TWO");
    svid.clear();
    // Fails only if the header matches and the vendor name comes from the unclosed block; a match
    // without that name would be accepted.
    EXPECT_FALSE(UsbPdVdmMatchHeader(defs, 0x5678A010, svid, command) && svid == "Lost");
}

TEST(UsbPdVdm, BoundsOfTheStructureHoldWithNotes)
{
    QByteArray text;
    // Goes over the limits on purpose: 40 blocks, each with 141 rows and a vendor name of 100
    // characters. The excess is dropped, and what was kept remains usable.
    for (int b = 1; b <= 40; ++b) {
        text += "##VDM " + QByteArray::number(b) + "\n#Header\n";
        text += "Bits<31:16>,8087," + QByteArray(100, 'N') + "\n";
        for (int r = 0; r < 140; ++r)
            text += "Bits<4:0>," + QByteArray::number(r, 16) + ",c\n";
        text += "#Header\n##VDM " + QByteArray::number(b) + "\n";
    }
    // One more block after the limit, with a range text far longer than a real one and without its
    // closing line.
    text += "##VDM 41\n#Header\nBits<123456789012345:0>,1,x\n";
    UsbPdVdmDefinitions defs;
    UsbPdParseVdmText(defs, text);
    EXPECT_EQ(defs.completed, UsbPdVdmMaxBlocks);
    EXPECT_EQ(defs.entries[0].lastRow, UsbPdVdmMaxRows - 1);
    // The name is cut to the limit and still ends with a null, otherwise strlen would run on past
    // it.
    EXPECT_EQ(std::strlen(defs.entries[0].rows[0].name), size_t(UsbPdVdmNameChars));
    EXPECT_FALSE(defs.notes.isEmpty());
    // The names of one VDO are cut at 127 characters.
    QByteArray many = "##VDM 1\n#Header\nBits<31:16>,1,V\nBits<4:0>,1,C\n#Header\n#VDO 1\n";
    // The blank between the commas keeps the value field in place; with two commas side by side
    // the name would be read as the value, as the test before this one shows. The blank counts as
    // 0 and so matches bit 0 of the VDO 0.
    for (int i = 0; i < 10; ++i)
        many += "VDO<0>, ," + QByteArray(30, char('a' + i)) + "\n";
    many += "#VDO 1\n##VDM 1\n";
    // Parses into the structure that is already full. The names found afterwards come from the new
    // text, so a parse has to replace the old blocks and not add to them.
    UsbPdParseVdmText(defs, many);
    QString names;
    EXPECT_TRUE(UsbPdVdmMatchVdo(defs, 1, 1, 0, names));
    // Ten names of 30 characters with their line ends would be 310 characters.
    EXPECT_LE(names.size(), UsbPdVdmVdoTextChars);
    EXPECT_TRUE(names.startsWith(QString(30, 'a')));
}

TEST(UsbPdDetail, VendorMessageNamesFromTheDefinitionFile)
{
    // The file goes where the module looks for it, in the user data directory; Truncate replaces
    // one left there by an earlier run.
    QFile f(QDir(GetUserDataDir()).filePath(QLatin1String(UsbPdVdmFileName)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(UsbPdDefaultVdmText());
    // Closing writes the buffered text to disk before a page reads the file.
    f.close();
    const std::vector<simpa::UsbPdPacket> packets = {packet(0x21AF, {0x8087A010, 0x00000101})};
    // The same packets go to two pages, one with the custom definitions off and one with them on,
    // so a difference in the texts comes from the switch and not from the data.
    Page off;
    off.capture(packets);
    ASSERT_EQ(off.rows(), 2);
    EXPECT_TRUE(off.detail(0).contains("VDM Type(Structured)")) << off.detail(0).toStdString();
    EXPECT_TRUE(off.detail(1).contains("VDO 1(00000101)"));

    Page on;
    // Set before the capture, so that the page sees the switch from its first packet on.
    on.param()->Blob()[UsbPdParamField::CustomVdm] = 1;
    on.capture(packets);
    const QString header = on.detail(0);
    EXPECT_TRUE(header.contains("SVID(8087; Intel Vendor-defined message)")) << header.toStdString();
    EXPECT_TRUE(header.contains("Command(DISCOVER_BUTTONS)"));
    EXPECT_TRUE(header.contains("VDM Type(Structured VDM(1))"));
    const QString vdo = on.detail(1);
    // 0x101 has bits 8 and 0 set, so the sleep and power buttons are named with the reserved
    // fields in their places, after the usual VDO line.
    EXPECT_TRUE(vdo.contains("VDO 1(00000101):\nreserved\nSleep button\nreserved\nPower chassis button"))
        << vdo.toStdString();
    // The page also keeps the vendor number it met in its parameter block.
    EXPECT_EQ(on.param()->SavedSvids(), QList<quint16>({0x8087}));
}

TEST(UsbPdDetail, DisplayPortObjectsAndEscapedCapturedText)
{
    // Count 6 in 0xE1A7 means 24 bytes: two of extended header and 22 of data, made up of two
    // 16-bit numbers and the 18 characters of the string.
    simpa::UsbPdPacket info = packet(0xE1A7, {});
    info.hasExtHeader = true;
    info.extHeader = 0x8000 | 22;
    info.extData = {0x87, 0x80, 0x0F, 0x0B};
    for (char c : std::string("<b>Tavik</b> PD-3A"))
        info.extData.push_back(uint8_t(c));
    Page page;
    page.capture({packet(0x21AF, {0xFF01A003, 0x000C0045}), packet(0x21AF, {0xFF01A106, 0x0000008A}), info});
    // The first two messages take two rows each and the extended one a single row, so the details
    // below are at rows 0, 1, 3 and 4.
    ASSERT_EQ(page.rows(), 5);
    EXPECT_TRUE(page.detail(0).contains("SVID(FF01; DisplayPort)"));
    EXPECT_TRUE(page.detail(0).contains("Command(Discover Modes)"));
    EXPECT_TRUE(page.detail(1).contains("UFP_D Pin Assignments Supported(C)")) << page.detail(1).toStdString();
    EXPECT_TRUE(page.detail(3).contains("HPD Status(HPD_High)"));
    const QString d = page.detail(4);
    EXPECT_TRUE(d.contains("Offset 0:VID(8087)")) << d.toStdString();
    // The detail is HTML, and this string comes from the captured line. Its angle brackets must
    // appear as entities, or the text would be taken as formatting.
    EXPECT_TRUE(d.contains("Manufacturer String(&lt;b&gt;Tavik&lt;/b&gt; PD-3A)"));
    EXPECT_FALSE(d.contains("<b>Tavik"));
}

// Object texts of the formatters, table of cases.
TEST(UsbPdFormat, ObjectTexts)
{
    // kind picks the format, and index is the message that carried the object, because one layout
    // is read differently by direction: 49 is Source_Capabilities and 52 is Sink_Capabilities. In
    // 0x0181912C bits 24 and 23 are both set, which a sink message shows as Fast Role Swap 3.0A.
    // flags 1 adds the revision 3 lines to the fixed supply object. A null absent skips that
    // check.
    const struct {
        int kind;
        quint32 object;
        int flags;
        int index;
        const char *contains;
        const char *absent;
    } cases[] = {
        {0, 0x0001912C, 0, 49, "Voltage(5.00 V)\nMaximum Current(3.00 A)\n", "Unchunked"},
        {0, 0x0001912C, 1, 49, "Unchunked Extended Messages Supported(0)\nEPR Mode Capable(0)\n", nullptr},
        {0, 0x0181912C, 1, 52, "Fast Role Swap(3.0A @ 5V)", "Maximum Current"},
        {1, 0x4B0C8064, 0, 49, "Battery Supply PDO-Source(4B0C8064)", nullptr},
        {2, 0x8B0C812C, 0, 52, "Operational Current(3.00 W)", nullptr},
        {3, 0xC1A4213C, 0, 49, "Maximum Voltage(21.00 V)\nMinimum Voltage(3.30 V)\nMaximum Current(3.00 A)", nullptr},
        {3, 0xF0000000, 0, 49, "F0000000 ; Reserved Type(APDO);Reserved(0000000)", nullptr},
        {4, 0x1304B12C, 1, 0, "Object position(1)", nullptr},
        {7, 0x20000005, 0, 0, "Returned BIST Counters\nBISTErrorCounter(5)", nullptr},
        {7, 0x50000000, 1, 0, "BIST Carrier Mode(5)", nullptr},
        {8, 0xFFFF0200, 0, 0, "Soc=unknown WH", nullptr},
        {16, 0x70000000, 0, 0, "USB Mode(Resreved)", nullptr},
        {18, 0x04010000, 0, 0, "Data(Cable not EPR capable, 01)", nullptr},
        {18, 0x01640000, 0, 0, "Action(Enter, 01)\nData(EPR Sink PDP, 64)", nullptr},
        {20, 0x31100000, 0, 0, "Revision 3.1, Version 1.0", nullptr},
        {11, 0xFF00A001, 0, 0, "SVID(FF00; PD SID)", nullptr},
        {11, 0x12340000, 0, 0, "VDM Type(Unstructured VDM(0))", nullptr},
    };
    for (const auto &c : cases) {
        UsbPdObjectCall call;
        call.kind = c.kind;
        call.object = c.object;
        call.flags = c.flags;
        call.messageIndex = c.index;
        // A new state for each case, so that nothing an object leaves behind reaches the next one.
        UsbPdFormatState st;
        QString out;
        UsbPdFormatObject(out, call, st);
        EXPECT_TRUE(out.contains(QLatin1String(c.contains))) << c.kind << " " << out.toStdString();
        if (c.absent) {
            EXPECT_FALSE(out.contains(QLatin1String(c.absent))) << c.kind;
        }
    }
}

TEST(UsbPdFormat, ExtendedBlocksAndTheirLengths)
{
    const std::vector<quint8> sce(26, 0);
    // The lengths matter as much as the bytes. The last field of index 81 is at offset 24, so 25
    // bytes give the text and 24 give none. For index 82 a seventh byte adds the line for offset
    // 6. The bytes 80 04 are read low byte first as 0x480 and shown with a blank in front, not a
    // zero.
    const struct {
        int index;
        std::vector<quint8> data;
        const char *contains;   // null: no text at all
    } cases[] = {
        {81, std::vector<quint8>(26, 0), "Offset 24:EPR PDP(00)"},
        {81, std::vector<quint8>(25, 0), "Offset 24:EPR PDP(00)"},
        {81, std::vector<quint8>(24, 0), nullptr},
        {92, {0xFF, 0xFF, 0x28, 0x02}, "Offset 0:Output Voltage(Not Supported)"},
        {85, {0x80, 0x04, 0, 0, 0, 0, 0, 0, 0}, "Battery Design Capacity(Battery not present)"},
        {85, {0x80, 0x04, 0, 0, 0, 0, 0, 0, 0}, "Offset 0:VID( 480)"},
        {82, {30, 1, 0, 0, 0, 0}, "Offset 1:Flags(Thermal Shutdown On)"},
        {82, {30, 2, 0, 0x10, 2, 0, 9}, "Offset 6:Power Status Change(New Power State(S0, 1);New Power State Indicator(On LED, 1))"},
        {86, {1, 5}, "Manufacturer Info Ref(Hot Swappable Batteries)"},
        {96, {3, 0}, "Offset 0:Type(EPR_KeepAlive, 3)"},
    };
    for (const auto &c : cases) {
        UsbPdFormatState st;
        QString out;
        UsbPdFormatExtended(out, c.index, c.data.data(), int(c.data.size()), 1, st);
        if (c.contains)
            EXPECT_TRUE(out.contains(QLatin1String(c.contains))) << c.index << " " << out.toStdString();
        else
            EXPECT_TRUE(out.isEmpty()) << c.index;
    }
    // A long country list is built whole.
    std::vector<quint8> country(260, 0x41);
    // 260 bytes of 0x41 give a line for each offset up to 259. The text passes 6000 characters, so
    // it must not be held to a limit such as the one for VDO names.
    UsbPdFormatState st;
    QString out;
    UsbPdFormatExtended(out, 93, country.data(), int(country.size()), 1, st);
    EXPECT_TRUE(out.contains("Offset 259:Country Code(41)"));
    EXPECT_GT(out.size(), 6000);
}

} // namespace
