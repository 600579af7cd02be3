// The NC-SI body decoder: the control packet header, each payload kind,
// padding, checksum and trailing pad, bodies cut at every length, the code
// name tables and the "Decoded" list positions of the split bytes.

#include "pa/modules/mctp/MctpNcsi.h"
#include "tests/pa/modules/mctp/MctpGridText.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::decodeExact;
using mctptest::gridLines;
using mctptest::linesFrom;

namespace {

// Feeds NC-SI control packets, written as hex strings, to DecodeNcsiBody and compares the
// resulting rows as text. The helper here turns hex into bytes and runs the decoder through
// decodeExact; gridLines then writes each row as a label and its cells, and linesFrom keeps the
// rows from a given label on. Without a start number the labels begin at +1, so body byte n stands
// in row +(n+1). The two sample packets below serve several tests, and a change to either one
// alters the expected rows, the list positions and the cuts together.
FieldGrid ncsi(const char *hex) { return decodeExact(DecodeNcsiBody, QByteArray::fromHex(hex)); }

// Get Link Status response, payload length 20 (payload end 36), checksum at 36.
const char *const kLinkStatus = "00010007" "8A21" "0014" "0000000000000000" "0000" "0000"
                                "0000205F" "00000001" "00000000" "DEADBEEF" "FFFFF02F";
// An AEN (Link Status Change) with a payload of 12 bytes.
const char *const kAen = "00010000" "FF00" "000C" "0000000000000000" "000000" "00" "0000000100000000" "FFFFFFFF";

} // namespace

TEST(MctpNcsi, GetLinkStatusResponseRowByRow)
{
    // A field of several bytes has one row per byte, and its first row also carries the combined
    // value in brackets. Byte 5 is 21h, binary 001 00001, hence package 1 and channel 1. The
    // payload starts at byte 16; the two codes and three 32-bit fields use 16 of its 20 bytes,
    // which leaves the 4-byte tail at +33. The checksum at byte 36 therefore begins in row +37.
    const QStringList want = {
        "+1 MC ID=00",
        "+2 Header Revision=01",
        "+3 Reserved=00",
        "+4 Instance ID=07",
        "+5 Rsp:1=1 | Control Packet Type:7=8A (Rsp) Get Link Status",
        "+6 Pkg:3=1 | Channel:5=1",
        "+7 Flags[7:4]:4=0 | Payload Length[11:8]:4=0 (len=20)",
        "+8 Payload Length[7:0]=20 (0014h)",
        "+9 Reserved Byte 0=00",
        "+10 Reserved Byte 1=00",
        "+11 Reserved Byte 2=00",
        "+12 Reserved Byte 3=00",
        "+13 Reserved Byte 4=00",
        "+14 Reserved Byte 5=00",
        "+15 Reserved Byte 6=00",
        "+16 Reserved Byte 7=00",
        "+17 Response Code[15:8]=00  (=0000h COMMAND_COMPLETED)",
        "+18 Response Code[7:0]=00",
        "+19 Reason Code[15:8]=00  (=0000h NO_ERROR)",
        "+20 Reason Code[7:0]=00",
        "+21 Link Status[31:24]=00  (=0000205fh)",
        "+22 Link Status[23:16]=00",
        "+23 Link Status[15:8]=20",
        "+24 Link Status[7:0]=5F",
        "+25 Other Indications[31:24]=00  (=00000001h)",
        "+26 Other Indications[23:16]=00",
        "+27 Other Indications[15:8]=00",
        "+28 Other Indications[7:0]=01",
        "+29 OEM Link Status[31:24]=00  (=00000000h)",
        "+30 OEM Link Status[23:16]=00",
        "+31 OEM Link Status[15:8]=00",
        "+32 OEM Link Status[7:0]=00",
        "+33 Response Payload (tail)=4 bytes",
        "+37 Checksum[31:24]=FF  (=fffff02fh)",
        "+38 Checksum[23:16]=FF",
        "+39 Checksum[15:8]=F0",
        "+40 Checksum[7:0]=2F",
    };
    // Kept in a variable because the text, the colours and the list positions are all checked on
    // the same decoded grid.
    const FieldGrid grid = ncsi(kLinkStatus);
    EXPECT_EQ(gridLines(grid), want);
    // Only the two cells of the packet type byte are header fields.
    for (const FieldGridRow &row : grid)
        for (const FieldTextRow &c : row.cells)
            EXPECT_EQ(c.colour, row.label == "+5" ? kColourHeader : kColourData) << row.label.toStdString();
    // The split bytes as the "Decoded" list numbers them.
    const QStringList positions = mctptest::listPositions(grid);
    ASSERT_GE(positions.size(), 9);
    // The first four bytes take one position each, indexes 0 to 3. Bytes 5, 6 and 7 are split in
    // two, so they fill indexes 4 to 9, and the last half of byte 7 is checked on its own below.
    EXPECT_EQ(positions.mid(4, 5), QStringList({"5[7]", "5[6:0]", "6[7:5]", "6[4:0]", "7[7:4]"}));
    EXPECT_EQ(positions[9], "7[3:0]");
}

// The payload length in the header decides where padding and checksum lie: the payload ends at 16
// + length, zero to three padding bytes bring it to a multiple of four, and the checksum follows.
// The cases vary the length, the packet type and the place where the body stops.
TEST(MctpNcsi, PayloadKindsPaddingAndChecksum)
{
    struct Case {
        const char *what;
        // The whole body from the MC ID on, as hex; the string pieces are split at field borders
        // for reading and join into one literal.
        const char *hex;
        QStringList rows;   // the rows from body byte 16 on (label +17 and above)
    };
    // Worked numbers: a length of 5 ends at 21, three padding bytes lead to 24, and the checksum
    // fills bytes 24 to 27, rows +25 to +28. With 27 bytes in all the checksum is not whole, so
    // the 11 bytes from 16 on count as payload. An OEM response of length 6 has two bytes left
    // after its codes, too few for the 4-byte manufacturer ID, and shows them as plain payload;
    // length 12 leaves room for the ID and 4 bytes of return data. A field cut in the middle gets
    // no row at all.
    const Case cases[] = {
        {"response of code and reason only: checksum at 20",
         "00010007" "8100" "0004" "0000000000000000" "0001" "0002" "12345678",
         {"+17 Response Code[15:8]=00  (=0001h COMMAND_FAILED)", "+18 Response Code[7:0]=01",
          "+19 Reason Code[15:8]=00  (=0002h PARAMETER_IS_INVALID)", "+20 Reason Code[7:0]=02",
          "+21 Checksum[31:24]=12  (=12345678h)", "+22 Checksum[23:16]=34", "+23 Checksum[15:8]=56",
          "+24 Checksum[7:0]=78"}},
        {"command with 5 payload bytes: 3 bytes of padding, checksum at 24",
         "00010007" "0900" "0005" "0000000000000000" "0102030405" "000000" "AABBCCDD",
         {"+17 Control Packet Payload=5 bytes", "+22 Payload Padding=3 bytes", "+25 Checksum[31:24]=AA  (=aabbccddh)",
          "+26 Checksum[23:16]=BB", "+27 Checksum[15:8]=CC", "+28 Checksum[7:0]=DD"}},
        {"the same one byte short: the payload runs to the end, no checksum",
         "00010007" "0900" "0005" "0000000000000000" "0102030405" "000000" "AABBCC",
         {"+17 Control Packet Payload=11 bytes"}},
        {"zero checksum and two bytes after it",
         "00010007" "8000" "0004" "0000000000000000" "0000" "0000" "00000000" "EEEE",
         {"+17 Response Code[15:8]=00  (=0000h COMMAND_COMPLETED)", "+18 Response Code[7:0]=00",
          "+19 Reason Code[15:8]=00  (=0000h NO_ERROR)", "+20 Reason Code[7:0]=00",
          "+21 Checksum[31:24]=00  (=00000000h (0 = not implemented))", "+22 Checksum[23:16]=00",
          "+23 Checksum[15:8]=00", "+24 Checksum[7:0]=00", "+25 Pad=2 bytes"}},
        {"OEM Command response ending at 22 falls back to the plain payload",
         "00010007" "D000" "0006" "0000000000000000" "0000" "0000" "ABCD" "0000" "11223344",
         {"+17 Response Code[15:8]=00  (=0000h COMMAND_COMPLETED)", "+18 Response Code[7:0]=00",
          "+19 Reason Code[15:8]=00  (=0000h NO_ERROR)", "+20 Reason Code[7:0]=00", "+21 Response Payload=2 bytes",
          "+23 Payload Padding=2 bytes", "+25 Checksum[31:24]=11  (=11223344h)", "+26 Checksum[23:16]=22",
          "+27 Checksum[15:8]=33", "+28 Checksum[7:0]=44"}},
        {"OEM Command response with manufacturer and return data",
         "00010007" "D000" "000C" "0000000000000000" "0003" "7FFF" "00000157" "0A0B0C0D" "00000000",
         {"+17 Response Code[15:8]=00  (=0003h COMMAND_UNSUPPORTED)", "+18 Response Code[7:0]=03",
          "+19 Reason Code[15:8]=7F  (=7FFFh Unknown/Unsupported Command Type)", "+20 Reason Code[7:0]=FF",
          "+21 Manufacturer ID[31:24]=00  (=00000157h)", "+22 Manufacturer ID[23:16]=00",
          "+23 Manufacturer ID[15:8]=01", "+24 Manufacturer ID[7:0]=57", "+25 Return Data=4 bytes",
          "+29 Checksum[31:24]=00  (=00000000h (0 = not implemented))", "+30 Checksum[23:16]=00",
          "+31 Checksum[15:8]=00", "+32 Checksum[7:0]=00"}},
        {"Get Link Status cut inside OEM Link Status: no later field, no tail",
         "00010007" "8A00" "0014" "0000000000000000" "0000" "0906" "00000001" "00000002" "0000",
         {"+17 Response Code[15:8]=00  (=0000h COMMAND_COMPLETED)", "+18 Response Code[7:0]=00",
          "+19 Reason Code[15:8]=09  (=0906h Link Command Failed-Hardware Access Error)", "+20 Reason Code[7:0]=06",
          "+21 Link Status[31:24]=00  (=00000001h)", "+22 Link Status[23:16]=00", "+23 Link Status[15:8]=00",
          "+24 Link Status[7:0]=01", "+25 Other Indications[31:24]=00  (=00000002h)",
          "+26 Other Indications[23:16]=00", "+27 Other Indications[15:8]=00", "+28 Other Indications[7:0]=02"}},
        {"Get Link Status ending inside Link Status shows the codes only",
         "00010007" "8A00" "0014" "0000000000000000" "8001" "0A06" "0000",
         {"+17 Response Code[15:8]=80  (=8001h OEM/Vendor Response)", "+18 Response Code[7:0]=01",
          "+19 Reason Code[15:8]=0A  (=0A06h Link Command Failed/Hardware Access Error)", "+20 Reason Code[7:0]=06"}},
        {"response cut after the response code: no reason rows",
         "00010007" "8100" "0004" "0000000000000000" "0002" "00",
         {"+17 Response Code[15:8]=00  (=0002h COMMAND_UNAVAILABLE)", "+18 Response Code[7:0]=02"}},
        {"AEN: reserved bytes, type, data and checksum", kAen,
         {"+17 Reserved=00", "+18 Reserved=00", "+19 Reserved=00", "+20 AEN Type=00 (Link Status Change)",
          "+21 AEN Data=8 bytes", "+29 Checksum[31:24]=FF  (=ffffffffh)", "+30 Checksum[23:16]=FF",
          "+31 Checksum[15:8]=FF", "+32 Checksum[7:0]=FF"}},
        {"AEN of an unnamed type cut after it",
         "00010000" "FF00" "0020" "0000000000000000" "000000" "0A",
         {"+17 Reserved=00", "+18 Reserved=00", "+19 Reserved=00", "+20 AEN Type=0A"}},
        {"reason code of the vendor range, unnamed response code",
         "00010007" "9600" "0004" "0000000000000000" "0100" "8123" "00000000",
         {"+17 Response Code[15:8]=01  (=0100h)", "+18 Response Code[7:0]=00",
          "+19 Reason Code[15:8]=81  (=8123h OEM/Vendor Reason)", "+20 Reason Code[7:0]=23",
          "+21 Checksum[31:24]=00  (=00000000h (0 = not implemented))", "+22 Checksum[23:16]=00",
          "+23 Checksum[15:8]=00", "+24 Checksum[7:0]=00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Rows below +17 are left out, since the header is the same in kind for these cases and is
        // checked in the tests around this one.
        EXPECT_EQ(linesFrom(gridLines(ncsi(c.hex)), 17), c.rows);
    }
    // The AEN's header: no (Rsp), the name of command 7Fh, its own length row.
    const QStringList aen = gridLines(ncsi(kAen));
    // The header gives one line per byte, even where a byte is split into two cells, so the index
    // equals the byte's offset in the body.
    EXPECT_EQ(aen[4], "+5 Rsp:1=1 | Control Packet Type:7=FF AEN");
    // An AEN takes its length from byte 7 alone, so byte 6 is a plain reserved row here and not
    // the flags with the upper length bits that other packets show.
    EXPECT_EQ(aen[6], "+7 Reserved=00");
    EXPECT_EQ(aen[7], "+8 Payload Length=12 (0Ch)");
}

// Bodies that stop inside the 16-byte header show the fields that arrived and nothing beyond them.
// These cases also fix how the type, the flags and the 12-bit length are written.
TEST(MctpNcsi, HeaderBytesOfShortBodies)
{
    struct Case {
        const char *what;
        const char *hex;
        // Here the full list from +1 on, unlike the payload cases above, which start at +17.
        QStringList rows;
    };
    // The length needs the low half of byte 6 and the whole of byte 7, so a seven-byte body shows
    // neither. Bytes 11 02 split into flags 1, the poll flag, and length 102h, which is 258; the
    // row of byte 7 shows its own value 2 beside the combined one. Byte E3h, binary 111 00011, is
    // package 7 and channel 3. A type without a name keeps its (Req) mark and simply ends there.
    const Case cases[] = {
        {"one byte", "2A", {"+1 MC ID=2A"}},
        {"seven bytes: bytes 6 and 7 only together", "00010003" "8AE3" "00",
         {"+1 MC ID=00", "+2 Header Revision=01", "+3 Reserved=00", "+4 Instance ID=03",
          "+5 Rsp:1=1 | Control Packet Type:7=8A (Rsp) Get Link Status", "+6 Pkg:3=7 | Channel:5=3"}},
        {"a request of command 7Fh has no name; poll flag and 12-bit length", "00010003" "7F00" "1102",
         {"+1 MC ID=00", "+2 Header Revision=01", "+3 Reserved=00", "+4 Instance ID=03",
          "+5 Rsp:1=0 | Control Packet Type:7=7F (Req)", "+6 Pkg:3=0 | Channel:5=0",
          "+7 Flags[7:4]:4=1 (Poll Ind.) | Payload Length[11:8]:4=1 (len=258)", "+8 Payload Length[7:0]=2 (0102h)"}},
        {"a command without a name", "00010003" "1F00",
         {"+1 MC ID=00", "+2 Header Revision=01", "+3 Reserved=00", "+4 Instance ID=03",
          "+5 Rsp:1=0 | Control Packet Type:7=1F (Req)", "+6 Pkg:3=0 | Channel:5=0"}},
        {"cut inside the reserved bytes", "00010003" "0A00" "0000" "0000",
         {"+1 MC ID=00", "+2 Header Revision=01", "+3 Reserved=00", "+4 Instance ID=03",
          "+5 Rsp:1=0 | Control Packet Type:7=0A (Req) Get Link Status", "+6 Pkg:3=0 | Channel:5=0",
          "+7 Flags[7:4]:4=0 | Payload Length[11:8]:4=0 (len=0)", "+8 Payload Length[7:0]=0 (0000h)",
          "+9 Reserved Byte 0=00", "+10 Reserved Byte 1=00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gridLines(ncsi(c.hex)), c.rows);
    }
    // No bytes means no rows, not a row of empty cells.
    EXPECT_TRUE(ncsi("").isEmpty());
    // The packet page numbers the rows from the body's place in the packet.
    const FieldGrid packet = decodeExact(DecodeNcsiBody, QByteArray::fromHex("0001"), 9);
    // The start number 9 replaces the default 1 as the label of the first body byte; the decoded
    // values do not depend on it.
    EXPECT_EQ(gridLines(packet), QStringList({"+9 MC ID=00", "+10 Header Revision=01"}));
}

// Cuts both sample packets at each possible length, so that every border between fields is hit, as
// well as every place inside a field. It checks where rows lie, not what they say, which the other
// tests do.
TEST(MctpNcsi, EveryCutOfABodyStaysWithinIt)
{
    // One packet takes the path of a response with fixed fields, the other the path of an AEN with
    // its own header and payload layout.
    for (const char *hex : {kLinkStatus, kAen}) {
        const QByteArray whole = QByteArray::fromHex(hex);
        // The upper bound is included, so the run goes from the empty body to the uncut packet: 41
        // lengths for the 40-byte response and 33 for the 32-byte AEN.
        for (int n = 0; n <= whole.size(); ++n) {
            // The labels start at 6 here, so a row that wrongly counted from the default start
            // would fall outside the range checked next.
            const FieldGrid grid = decodeExact(DecodeNcsiBody, whole.left(n), 6);
            EXPECT_TRUE(mctptest::labelsWithin(grid, 6, n)) << n;
            // Holds in both directions: an empty body gives no rows, and a single byte is already
            // enough for one.
            EXPECT_EQ(grid.isEmpty(), n == 0) << n;
        }
    }
}

// Looks up codes at the first and last value of a named range and right beside it, where an
// off-by-one in a table or a range test would show.
TEST(MctpNcsi, CodeNames)
{
    struct Case {
        // A pointer to the lookup under test; the functions share one signature, so a single table
        // can serve them all.
        QString (*name)(int);
        int code;
        const char *want;
    };
    // An empty string means the code has no name. Reason codes 0906h and 0A06h differ in one
    // character of their text, a hyphen against a slash, so they must stay separate entries. From
    // 8000h up, response and reason codes share one vendor text each. AEN types change at 70h,
    // where names resume after a gap, at 73h, where the transport range starts, and at 80h, where
    // the OEM range starts.
    const Case cases[] = {
        {NcsiResponseCodeName, 0x0000, "COMMAND_COMPLETED"},
        {NcsiResponseCodeName, 0x0004, "DELAYED_RESPONSE"},
        {NcsiResponseCodeName, 0x0005, ""},
        {NcsiResponseCodeName, 0x0100, ""},
        {NcsiResponseCodeName, 0x8000, "OEM/Vendor Response"},
        {NcsiResponseCodeName, 0xFFFF, "OEM/Vendor Response"},
        {NcsiStandardResponseName, 3, "COMMAND_UNSUPPORTED"},
        {NcsiReasonCodeName, 0x000A, "SECONDARY_DEVICE_NOT_POWERED"},
        {NcsiReasonCodeName, 0x000B, ""},
        {NcsiReasonCodeName, 0x0906, "Link Command Failed-Hardware Access Error"},
        {NcsiReasonCodeName, 0x0A06, "Link Command Failed/Hardware Access Error"},
        {NcsiReasonCodeName, 0x090B, "Set Link Parallel Detection Conflict"},
        {NcsiReasonCodeName, 0x090C, ""},
        {NcsiReasonCodeName, 0x1409, "Independent transmit and receive enable/disable control is not supported"},
        {NcsiReasonCodeName, 0x4C04, "Insufficient Storage"},
        {NcsiReasonCodeName, 0x4D02, "Invalid Handle Value"},
        {NcsiReasonCodeName, 0x4D04, ""},
        {NcsiReasonCodeName, 0x7FFF, "Unknown/Unsupported Command Type"},
        {NcsiReasonCodeName, 0x7FFE, ""},
        {NcsiReasonCodeName, 0x8000, "OEM/Vendor Reason"},
        {NcsiReasonCodeName, 0xFFFF, "OEM/Vendor Reason"},
        {NcsiAenTypeName, 0x00, "Link Status Change"},
        {NcsiAenTypeName, 0x09, "Thermal Shutdown Event"},
        {NcsiAenTypeName, 0x0A, ""},
        {NcsiAenTypeName, 0x6F, ""},
        {NcsiAenTypeName, 0x70, "Medium Change"},
        {NcsiAenTypeName, 0x72, "Pending SPDM Request"},
        {NcsiAenTypeName, 0x73, "Transport-specific AEN"},
        {NcsiAenTypeName, 0x7F, "Transport-specific AEN"},
        {NcsiAenTypeName, 0x80, "OEM AEN"},
        {NcsiAenTypeName, 0xFF, "OEM AEN"},
    };
    // The cases have no labels, so a failure prints the code in hex instead; the same code can
    // occur with more than one function, and the expected text then tells them apart.
    for (const Case &c : cases)
        EXPECT_EQ(c.name(c.code), QString::fromLatin1(c.want)) << std::hex << c.code;
}
