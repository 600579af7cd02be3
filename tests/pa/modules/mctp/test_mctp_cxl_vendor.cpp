// The CXL CCI decoder (FM API and Type 3 CCI), the vendor-defined decoder
// (PCI and IANA) and their name tables: row by row from the header cases,
// bodies cut at each edge length, and no row past a body of any length.

#include "pa/modules/mctp/MctpCxl.h"
#include "pa/modules/mctp/MctpVendor.h"
#include "tests/pa/modules/mctp/MctpGridText.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::decodeExact;
using mctptest::gridLines;

namespace {

// Runs the CXL decoder over one whole message body written in hex. The fmApi flag picks the
// command set whose names are used for the opcode. With no base argument the first body byte is
// labelled +1, as the expected rows show, and an empty string gives a body of zero bytes.
FieldGrid cxl(const char *hex, bool fmApi)
{
    return decodeExact([fmApi](FieldGrid &g, const quint8 *b, int n, int base) { DecodeCxlCciBody(g, b, n, base, fmApi); },
                       QByteArray::fromHex(hex));
}

// The type chooses how the identifier at the start of the body is read: 0x7E takes two bytes, 0x7F
// takes four. Both are high byte first, so 80 86 reads as 8086h, unlike the CXL opcode, which is
// low byte first.
FieldGrid vendor(const char *hex, int type)
{
    return decodeExact([type](FieldGrid &g, const quint8 *b, int n, int base) { DecodeVendorDefinedBody(g, b, n, base, type); },
                       QByteArray::fromHex(hex));
}

// A CXL response: tag 05h, opcode 4000h (Identify Memory Device), payload
// length 000043h with the background bit, return code 0016h, vendor status
// 1234h, four payload bytes.
const char *const kCxlResponse = "01" "05" "00" "0040" "430080" "1600" "3412" "AABBCCDD";

} // namespace

// Checks the text of every row for a complete response, then the colours, then the field numbering
// of the one byte that holds several fields.
TEST(MctpCxl, ResponseRowByRow)
{
    // The name or combined value stands on the row of a field's first byte, and later bytes show
    // only themselves: 00 40 gives 4000h on +4 and a bare 40 on +5. Payload length bytes 43 00 80
    // give 67, because bit 7 of the third byte is the background bit and its low five bits are
    // zero.
    const QStringList want = {
        "+1 Category=01 (Rsp)",
        "+2 Msg Tag=05",
        "+3 Resv=00",
        "+4 Opcode[7:0]=00 (4000 (IdentifyMemDev))",
        "+5 Opcode[15:8]=40",
        "+6 Payload Length[7:0]=43 (len=67)",
        "+7 Payload Length[15:8]=00",
        "+8 BgOp[23]:1=1 | Resv[22:21]:2=0 | Payload Length[20:16]:5=0",
        "+9 Return Code[7:0]=16 (0016 (PayloadInvalidLen))",
        "+10 Return Code[15:8]=00",
        "+11 Vendor Status[7:0]=34",
        "+12 Vendor Status[15:8]=12",
        "+13 Payload=4 bytes",
    };
    const FieldGrid grid = cxl(kCxlResponse, false);
    EXPECT_EQ(gridLines(grid), want);
    // Only these rows are drawn in the header colour. The reserved byte, the length bytes, the
    // vendor status and the payload must be in the data colour, so a new row in the decoder has to
    // be sorted into one of the two groups here.
    const QStringList headerRows = {"+1", "+2", "+4", "+5", "+9", "+10"};
    for (const FieldGridRow &row : grid)
        for (const FieldTextRow &c : row.cells)
            EXPECT_EQ(c.colour, headerRows.contains(row.label) ? kColourHeader : kColourData) << row.label.toStdString();
    // Byte 7 as the "Decoded" list numbers its three fields.
    const QStringList positions = mctptest::listPositions(grid);
    // Thirteen rows give fifteen positions, since +8 holds three cells and the others one each.
    // Seven single-cell rows come before it, so its fields start at index 7.
    ASSERT_EQ(positions.size(), 15);
    EXPECT_EQ(positions.mid(7, 3), QStringList({"8[7]", "8[6:5]", "8[4:0]"}));
}

// The layout depends on how many bytes are there, so each case sits at or next to a length where a
// row appears or changes its form. A lone fourth byte is a command, five bytes make an opcode,
// eight split the length into bits, and a response needs more than nine for its return code.
TEST(MctpCxl, EdgeLengthsAndBothTypes)
{
    struct Case {
        const char *what;
        const char *hex;
        bool fmApi;
        QStringList rows;   // from body byte 3 on (label +4 and above)
    };
    // The hex strings are split at field borders: category, tag and reserved byte, then opcode,
    // length, return code, vendor status and payload. In the 21-bit case the last length byte 7Fh
    // is 0 11 11111 in binary, giving BgOp 0, Resv 3 and 31 for the top length bits, and 31 *
    // 65536 + 65535 = 2097151. Trailing bytes too few for a field get no row, as with byte 9 of
    // the nine-byte response and byte 11 of the eleven-byte one.
    const Case cases[] = {
        {"four bytes: the lone opcode byte, no name", "000500" "01", true, {"+4 Command=01"}},
        {"five bytes: opcode with its FM API name", "000500" "0151", true,
         {"+4 Opcode[7:0]=01 (5101 (GetPhysPortState))", "+5 Opcode[15:8]=51"}},
        {"the same opcode is not a Type 3 CCI one", "000500" "0151", false,
         {"+4 Opcode[7:0]=01 (5101)", "+5 Opcode[15:8]=51"}},
        {"seven bytes: plain payload length bytes", "000500" "0000" "1F00", false,
         {"+4 Opcode[7:0]=00 (0000)", "+5 Opcode[15:8]=00", "+6 Payload Length=1F", "+7 Payload Length=00"}},
        {"eight bytes: the split length of 21 bits, the rest above it", "000500" "0100" "FFFF7F", false,
         {"+4 Opcode[7:0]=01 (0001 (Identify))", "+5 Opcode[15:8]=00", "+6 Payload Length[7:0]=FF (len=2097151)",
          "+7 Payload Length[15:8]=FF", "+8 BgOp[23]:1=0 | Resv[22:21]:2=3 | Payload Length[20:16]:5=31"}},
        {"a response of 9 bytes has no return code", "010500" "0100" "000000" "00", false,
         {"+4 Opcode[7:0]=01 (0001 (Identify))", "+5 Opcode[15:8]=00", "+6 Payload Length[7:0]=00 (len=0)",
          "+7 Payload Length[15:8]=00", "+8 BgOp[23]:1=0 | Resv[22:21]:2=0 | Payload Length[20:16]:5=0"}},
        {"a response of 11 bytes: return code, no vendor status", "FF0500" "0100" "000000" "0000" "00", true,
         {"+4 Opcode[7:0]=01 (0001 (Identify))", "+5 Opcode[15:8]=00", "+6 Payload Length[7:0]=00 (len=0)",
          "+7 Payload Length[15:8]=00", "+8 BgOp[23]:1=0 | Resv[22:21]:2=0 | Payload Length[20:16]:5=0",
          "+9 Return Code[7:0]=00 (0000 (Success))", "+10 Return Code[15:8]=00"}},
        {"a request of 10 bytes: reserved where a response has its code", "FE0500" "0252" "000000" "0000", true,
         {"+4 Opcode[7:0]=02 (5202 (UnbindvPPB))", "+5 Opcode[15:8]=52", "+6 Payload Length[7:0]=00 (len=0)",
          "+7 Payload Length[15:8]=00", "+8 BgOp[23]:1=0 | Resv[22:21]:2=0 | Payload Length[20:16]:5=0",
          "+9 Reserved (RC/VendorStatus in Rsp)=00", "+10 Reserved (RC/VendorStatus in Rsp)=00"}},
        {"return code 0017h has no name", "010500" "0240" "040000" "1700" "0000" "01020304", false,
         {"+4 Opcode[7:0]=02 (4002)", "+5 Opcode[15:8]=40", "+6 Payload Length[7:0]=04 (len=4)",
          "+7 Payload Length[15:8]=00", "+8 BgOp[23]:1=0 | Resv[22:21]:2=0 | Payload Length[20:16]:5=0",
          "+9 Return Code[7:0]=17 (0017)", "+10 Return Code[15:8]=00", "+11 Vendor Status[7:0]=00",
          "+12 Vendor Status[15:8]=00", "+13 Payload=4 bytes"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The first three rows are cut off here because they don't vary with the lengths under
        // test. Bodies short enough to lack them are checked after the loop.
        EXPECT_EQ(mctptest::linesFrom(gridLines(cxl(c.hex, c.fmApi)), 4), c.rows);
    }
    // Bodies that end inside the first three bytes show just the bytes they have. FEh counts as a
    // request and 03h as a response, so the direction can't come from comparing the whole byte
    // with 0 or 1.
    EXPECT_EQ(gridLines(cxl("FE", true)), QStringList({"+1 Category=FE (Req)"}));
    EXPECT_EQ(gridLines(cxl("0305", true)), QStringList({"+1 Category=03 (Rsp)", "+2 Msg Tag=05"}));
    // An empty body gives no rows at all, not a payload row of 0 bytes.
    EXPECT_TRUE(cxl("", true).isEmpty());

    // One body as type 7 and as type 8 differs only in the opcode name.
    QStringList fm = gridLines(cxl("00050000010000000000000000", true));
    // Opcode bytes 00 01 make 0100h, which has a name among the Type 3 commands and none in the FM
    // API set, so the two grids must differ in row +4.
    QStringList t3 = gridLines(cxl("00050000010000000000000000", false));
    // Stops the test on unequal sizes, because the loop indexes both lists with one counter. Index
    // 3 is row +4, the one allowed to differ.
    ASSERT_EQ(fm.size(), t3.size());
    for (int i = 0; i < fm.size(); ++i)
        if (i != 3)
            EXPECT_EQ(fm[i], t3[i]) << i;
    EXPECT_EQ(fm[3], "+4 Opcode[7:0]=00 (0100)");
    EXPECT_EQ(t3[3], "+4 Opcode[7:0]=00 (0100 (GetEventRecords))");
}

// Covers the lookup directly, apart from the grid text.
TEST(MctpCxl, ReturnCodeNames)
{
    // The last three codes must answer an empty name. 0017h follows a named code, 0100h would come
    // out as "Success" if only the low byte were used, and -1 is below the range.
    const std::pair<int, const char *> cases[] = {
        {0x0000, "Success"},          {0x0001, "BackgroundCmdStarted"}, {0x000B, "InvalidSlot"},
        {0x000D, "ActivationFailedColdResetReq"}, {0x0015, "UnsupportedMailboxCmd"},
        {0x0016, "PayloadInvalidLen"}, {0x0017, ""}, {0x0100, ""}, {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CxlReturnCodeName(c.first), QString::fromLatin1(c.second)) << c.first;
}

// Both vendor message types run through one table, so the identifier width and the rule for short
// bodies can be compared side by side.
TEST(MctpVendor, PciAndIanaRowByRow)
{
    struct Case {
        const char *what;
        const char *hex;
        int type;
        QStringList rows;
    };
    // A body shorter than its identifier is shown as plain payload: one byte for PCI, three for
    // IANA. Bytes 00 00 01 57 make 157h = 256 + 87 = 343. FFFFFFFEh must print as 4294967294,
    // where a signed 32-bit conversion would give -2. A number without a name keeps its hex or
    // decimal form and drops the name part.
    const Case cases[] = {
        {"PCI vendor 1F47h names Marvell", "1F47" "0102", 0x7E,
         {"+1 PCI Vendor ID[15:8] (0x7E)=1F (1F47h(Marvell))", "+2 PCI Vendor ID[7:0]=47", "+3 Payload=2 bytes"}},
        {"PCI vendor 8086h, nothing after it", "8086", 0x7E,
         {"+1 PCI Vendor ID[15:8] (0x7E)=80 (8086h(Intel))", "+2 PCI Vendor ID[7:0]=86"}},
        {"PCI vendor 11ABh has no name", "11AB" "00", 0x7E,
         {"+1 PCI Vendor ID[15:8] (0x7E)=11 (11ABh)", "+2 PCI Vendor ID[7:0]=AB", "+3 Payload=1 bytes"}},
        {"PCI body shorter than its identifier", "80", 0x7E, {"+1 Payload=1 bytes"}},
        {"IANA 343 names Intel", "00000157" "0A0B", 0x7F,
         {"+1 IANA Enterprise[31:24] (0x7F)=00 (00000157h (BE)(343, Intel))", "+2 IANA Enterprise[23:16]=00",
          "+3 IANA Enterprise[15:8]=01", "+4 IANA Enterprise[7:0]=57", "+5 Payload=2 bytes"}},
        {"IANA of exactly four bytes: no payload row", "00009D76", 0x7F,
         {"+1 IANA Enterprise[31:24] (0x7F)=00 (00009D76h (BE)(40310, Cavium))", "+2 IANA Enterprise[23:16]=00",
          "+3 IANA Enterprise[15:8]=9D", "+4 IANA Enterprise[7:0]=76"}},
        {"IANA number 0 has no vendor part", "00000000" "FF", 0x7F,
         {"+1 IANA Enterprise[31:24] (0x7F)=00 (00000000h (BE)(0))", "+2 IANA Enterprise[23:16]=00",
          "+3 IANA Enterprise[15:8]=00", "+4 IANA Enterprise[7:0]=00", "+5 Payload=1 bytes"}},
        {"IANA number above 2^31 in unsigned decimal", "FFFFFFFE", 0x7F,
         {"+1 IANA Enterprise[31:24] (0x7F)=FF (FFFFFFFEh (BE)(4294967294))", "+2 IANA Enterprise[23:16]=FF",
          "+3 IANA Enterprise[15:8]=FF", "+4 IANA Enterprise[7:0]=FE"}},
        {"IANA body of three bytes", "000001", 0x7F, {"+1 Payload=3 bytes"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const FieldGrid grid = vendor(c.hex, c.type);
        EXPECT_EQ(gridLines(grid), c.rows);
        // Identifier bytes take the header colour and the payload row the data colour. The test
        // goes by the cell name, so it also holds for short bodies whose only row is the payload.
        for (const FieldGridRow &row : grid)
            EXPECT_EQ(row.cells.value(0).colour, row.cells.value(0).name == "Payload" ? kColourData : kColourHeader);
    }
    // Bodies of one to three bytes still give a payload row, while a body of zero bytes gives
    // none.
    EXPECT_TRUE(vendor("", 0x7F).isEmpty());
}

// Checks both lookups by number alone. An identifier that is not known must answer an empty
// string, since the decoder's rows leave the name out in that case.
TEST(MctpVendor, VendorTables)
{
    // The two AMD and two Broadcom entries have different names under different identifiers, so
    // they must not be merged.
    const std::pair<int, const char *> pci[] = {{0x1000, "Broadcom-LSI"}, {0x1002, "AMD/ATI"}, {0x1014, "IBM"},
                                                {0x1022, "AMD"}, {0x104C, "TI"}, {0x10DE, "NVIDIA"},
                                                {0x144D, "Samsung"}, {0x14E4, "Broadcom"}, {0x15B3, "Mellanox"},
                                                {0x1B96, "Western Digital"}, {0x1F47, "Marvell"}, {0x8086, "Intel"},
                                                {0x11AB, ""}, {0x0000, ""}};
    for (const auto &c : pci)
        EXPECT_EQ(MctpPciVendorName(c.first), QString::fromLatin1(c.second)) << std::hex << c.first;
    // The keys are unsigned because enterprise numbers use all 32 bits. 344 lies right after a
    // known number and must stay without a name.
    const std::pair<quint32, const char *> iana[] = {{311, "Microsoft"}, {343, "Intel"}, {674, "Dell"},
                                                     {6876, "VMware"}, {8072, "Net-SNMP"}, {11129, "Google"},
                                                     {19046, "Lenovo"}, {25502, "Marvell"},
                                                     {27490, "Mellanox/NVIDIA"}, {40310, "Cavium"}, {344, ""}};
    for (const auto &c : iana)
        EXPECT_EQ(MctpIanaEnterpriseName(c.first), QString::fromLatin1(c.second)) << c.first;
}

// Cuts each body at every length from zero to full and decodes it with a base of 9, so that a
// label computed without the base, or for a byte beyond the cut, shows up.
TEST(MctpCxlVendor, EveryCutStaysWithinTheBody)
{
    const QByteArray cxlBody = QByteArray::fromHex(kCxlResponse);
    const QByteArray vendorBody = QByteArray::fromHex("00000157AABBCCDD");
    // The response has 16 bytes, so the lengths 0 to 16 are tried for both command sets. The loop
    // includes the full size, which is the uncut body.
    for (int n = 0; n <= cxlBody.size(); ++n)
        for (bool fm : {false, true}) {
            FieldGrid g;
            const QByteArray cut = cxlBody.left(n);
            g = decodeExact([fm](FieldGrid &gr, const quint8 *b, int k, int base) { DecodeCxlCciBody(gr, b, k, base, fm); },
                            cut, 9);
            EXPECT_TRUE(mctptest::labelsWithin(g, 9, n)) << n;
        }
    // Type 0x00 is neither of the two vendor types, and it too must keep its rows inside the body.
    for (int n = 0; n <= vendorBody.size(); ++n)
        for (int type : {0x7E, 0x7F, 0x00}) {
            const FieldGrid g = decodeExact(
                [type](FieldGrid &gr, const quint8 *b, int k, int base) { DecodeVendorDefinedBody(gr, b, k, base, type); },
                vendorBody.left(n), 9);
            EXPECT_TRUE(mctptest::labelsWithin(g, 9, n)) << n << " " << type;
            // Rows are missing exactly when there are no bytes: a non-empty cut must show
            // something, even when it is too short for an identifier or the type is neither 0x7E
            // nor 0x7F.
            EXPECT_EQ(g.isEmpty(), n == 0);
        }
}
