// The NVMe-MI message decoder: header, Control Primitives, the request
// headers of NVMe-MI, NVMe Admin and PCIe commands, success and error
// responses, the data region and the Message Integrity Check placement.

#include "pa/modules/mctp/MctpNvmeMi.h"
#include "tests/pa/modules/mctp/MctpGridLines.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::Bytes;
using mctptest::GridLines;
using Lines = std::vector<std::string>;

namespace {

// Each string is one cell, written as "+offset name(bits)=value", so a byte split into bit fields
// gives several lines with the same offset. base is the offset printed for body[0]: with the
// default 1, body[4] appears as "+5". The ic flag is handed to the decoder beside the body,
// because no header byte here carries it.
Lines decode(const std::vector<quint8> &body, int ic = 0, int base = 1)
{
    FieldGrid grid;
    DecodeNvmeMiBody(grid, body.data(), int(body.size()), base, ic);
    return GridLines(grid);
}

// The lines after the header bytes 0..3 (eight cells).
Lines after(const std::vector<quint8> &body, int ic = 0)
{
    // The eight cells are four from byte 0 (ROR, NMIMT, Rsvd, CSI), two from byte 1 and one each
    // from bytes 2 and 3.
    const Lines all = decode(body, ic);
    // A body that ends with its header, or inside it, gives an empty list, which also keeps
    // begin() + 8 within the vector.
    return all.size() > 8 ? Lines(all.begin() + 8, all.end()) : Lines();
}

// A body of n bytes starting with the four header bytes, the rest counting from 0x10.
std::vector<quint8> body(std::initializer_list<int> head, int n)
{
    // The filler value follows the index in the whole body, not the count of filler bytes: byte i
    // holds 10h + i. Byte 7 is therefore 17h and is printed as "+8 ...=17", so an expected line
    // shows at once whether label and value belong together. A head longer than n comes back
    // uncut.
    std::vector<quint8> b = Bytes(head);
    for (int i = int(b.size()); i < n; ++i)
        b.push_back(quint8(0x10 + i));
    return b;
}

// The left list is taken by value, so a shared list on the right, such as mic, can be appended to
// several expectations. The unnamed namespace matters: the other test files define their own
// decode, Case and operator+, and Case has other members there.
Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// expected holds only the lines behind the four header bytes, since the table is run through
// after(). The what text is printed when a row fails.
struct Case {
    const char *what;
    std::vector<quint8> body;
    int ic;
    Lines expected;
};

} // namespace

TEST(MctpNvmeMi, Header)
{
    EXPECT_TRUE(decode({}).empty());
    // 89h is 1000 1001b: ROR is bit 7, NMIMT bits 6..3 (0001b), Rsvd bits 2..1 and CSI bit 0. One
    // byte must give exactly these four cells and no row for the absent bytes.
    EXPECT_EQ(decode(Bytes({0x89})), Lines({"+1 ROR(1)=1", "+1 NMIMT(4)=01", "+1 Rsvd(2)=00", "+1 CSI(1)=1"}));
    // 0Eh is 0000 1110b, so the reserved bits read 3 while NMIMT stays 1. In the second byte, 03h
    // splits into seven reserved bits with value 1 and MEB in bit 0.
    EXPECT_EQ(decode(Bytes({0x0E, 0x03, 0x00, 0x01})),
              Lines({"+1 ROR(1)=0", "+1 NMIMT(4)=01", "+1 Rsvd(2)=03", "+1 CSI(1)=0", "+2 Rsvd(7)=01",
                     "+2 MEB(1)=1", "+3 Reserved(8)=00", "+4 Opcode(8)=01 (NVMSubsysHealthPoll)"}));
    // The same opcode byte under NMIMT 0 is a Control Primitive opcode.
    EXPECT_EQ(decode(Bytes({0x00, 0x00, 0x00, 0x01})).back(), "+4 CtrlPrim Opcode(8)=01 (Resume)");
    // The first byte 88h sets ROR with NMIMT 1, which turns byte 3 from an opcode into a status.
    // 08h below has no name, so its value stands without brackets.
    EXPECT_EQ(decode(Bytes({0x88, 0x00, 0x00, 0x04})).back(), "+4 Status(8)=04 (InvalidParameter)");
    EXPECT_EQ(decode(Bytes({0x88, 0x00, 0x00, 0x2A})).back(), "+4 Status(8)=2A (SanitizeInProgress)");
    EXPECT_EQ(decode(Bytes({0x88, 0x00, 0x00, 0x08})).back(), "+4 Status(8)=08");
    FieldGrid grid;
    const auto b = Bytes({0x88, 0x00, 0x00, 0x00, 0x00});
    DecodeNvmeMiBody(grid, b.data(), int(b.size()), 1, 0);
    const char *colours[] = {"#FCF3CF", "#FFFFFF", "#FFFFFF", "#FCF3CF", "#FFFFFF"};
    // The check ends the test here on a wrong row count, because the loop indexes grid[0] to
    // grid[4].
    ASSERT_EQ(grid.size(), 5);
    for (int r = 0; r < 5; ++r)
        for (const auto &cell : grid[r].cells)
            EXPECT_EQ(cell.colour, colours[r]) << r;
}

// The body lengths sit on the edges of the layouts. A two-byte value prints its decimal form on
// the second row only: 15h and 16h are read low byte first as 1615h = 5653. With one of the two
// bytes missing, Controller ID and CPSP get no row at all, while the four-byte DOFST still shows
// the three bytes it has.
TEST(MctpNvmeMi, Layouts)
{
    // These rows fit only a MIC that starts at byte 7, because both the labels and the filler
    // values depend on the position. Cases with the MIC elsewhere spell out their own rows.
    const Lines mic = {"+8 MIC[7:0] (CRC32C)(8)=17", "+9 MIC[15:8](8)=18", "+10 MIC[23:16](8)=19",
                       "+11 MIC[31:24](8)=1A"};
    // The ic cases turn on what is left after the 15 bytes of header, reserved bytes, NMD0 and
    // NMD1. Of 20 bytes 5 are left: one data byte and four for the MIC. Of 19 exactly 4 are left,
    // so there is no data row. Of 17 only 2 are left, too few for a MIC, so both count as data and
    // the row says that the trailer is included. A Control Primitive shows its MIC even with ic
    // clear, once four bytes follow its first seven.
    const Case cases[] = {
        {"Control Primitive of 10 bytes: no MIC", body({0x00, 0x00, 0x00, 0x00}, 10), 0,
         {"+5 Tag(8)=14", "+6 CPSP[7:0](8)=15", "+7 CPSP[15:8](8)=16 (5653)"}},
        {"Control Primitive of 11 bytes: the MIC at 7..10 with ic clear", body({0x00, 0x00, 0x00, 0x00}, 11), 0,
         Lines{"+5 Tag(8)=14", "+6 CPSP[7:0](8)=15", "+7 CPSP[15:8](8)=16 (5653)"} + mic},
        {"Control Primitive of 6 bytes: the word needs both bytes", body({0x00, 0x00, 0x00, 0x00}, 6), 0,
         {"+5 Tag(8)=14"}},
        {"Control Primitive response, success: CPSR", body({0x80, 0x00, 0x00, 0x00}, 7), 0,
         {"+5 Tag(8)=14", "+6 CPSR[7:0](8)=15", "+7 CPSR[15:8](8)=16 (5653)"}},
        {"Control Primitive response with an error is an error response", body({0x80, 0x00, 0x00, 0x02}, 9), 0,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 Message Data(8)=2 bytes"}},
        {"NVMe-MI Command request of 20 bytes, ic: one data byte, MIC at 16..19",
         body({0x08, 0x00, 0x00, 0x00}, 20), 1,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 NMD0[7:0](8)=17",
          "+9 NMD0[15:8](8)=18", "+10 NMD0[23:16](8)=19", "+11 NMD0[31:24](8)=1A", "+12 NMD1[7:0](8)=1B",
          "+13 NMD1[15:8](8)=1C", "+14 NMD1[23:16](8)=1D", "+15 NMD1[31:24](8)=1E", "+16 Request Data(8)=1 bytes",
          "+17 MIC[7:0] (CRC32C)(8)=20", "+18 MIC[15:8](8)=21", "+19 MIC[23:16](8)=22", "+20 MIC[31:24](8)=23"}},
        {"NVMe-MI Command request of 17 bytes, ic: too short to hold the trailer apart",
         body({0x08, 0x00, 0x00, 0x00}, 17), 1,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 NMD0[7:0](8)=17",
          "+9 NMD0[15:8](8)=18", "+10 NMD0[23:16](8)=19", "+11 NMD0[31:24](8)=1A", "+12 NMD1[7:0](8)=1B",
          "+13 NMD1[15:8](8)=1C", "+14 NMD1[23:16](8)=1D", "+15 NMD1[31:24](8)=1E",
          "+16 Request Data(8)=2 bytes (IC=1: incl. 4B MIC trailer)"}},
        {"NVMe-MI Command request, ic, no data: the MIC rows alone", body({0x08, 0x00, 0x00, 0x00}, 19), 1,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 NMD0[7:0](8)=17",
          "+9 NMD0[15:8](8)=18", "+10 NMD0[23:16](8)=19", "+11 NMD0[31:24](8)=1A", "+12 NMD1[7:0](8)=1B",
          "+13 NMD1[15:8](8)=1C", "+14 NMD1[23:16](8)=1D", "+15 NMD1[31:24](8)=1E", "+16 MIC[7:0] (CRC32C)(8)=1F",
          "+17 MIC[15:8](8)=20", "+18 MIC[23:16](8)=21", "+19 MIC[31:24](8)=22"}},
        {"NVMe Admin request of 30 bytes", body({0x10, 0x00, 0x00, 0x06}, 30), 0,
         {"+5 Command Flags(8)=14", "+6 Controller ID[7:0](8)=15", "+7 Controller ID[15:8](8)=16 (5653)",
          "+8 SQE Dword 1-5(8)=20 bytes", "+28 Data Offset (DOFST)[7:0](8)=2B",
          "+29 Data Offset (DOFST)[15:8](8)=2C", "+30 Data Offset (DOFST)[23:16](8)=2D"}},
        {"NVMe Admin request of 6 bytes: no Controller ID rows", body({0x10, 0x00, 0x00, 0x06}, 6), 0,
         {"+5 Command Flags(8)=14"}},
        {"PCIe Command request with its data", body({0x20, 0x00, 0x00, 0x00}, 21), 0,
         {"+5 Reserved(8)=14", "+6 Controller ID[7:0](8)=15", "+7 Controller ID[15:8](8)=16 (5653)",
          "+8 PCIe Request Dword 0[7:0](8)=17", "+9 PCIe Request Dword 0[15:8](8)=18",
          "+10 PCIe Request Dword 0[23:16](8)=19", "+11 PCIe Request Dword 0[31:24](8)=1A",
          "+12 PCIe Request Dword 1[7:0](8)=1B", "+13 PCIe Request Dword 1[15:8](8)=1C",
          "+14 PCIe Request Dword 1[23:16](8)=1D", "+15 PCIe Request Dword 1[31:24](8)=1E",
          "+16 PCIe Request Dword 2[7:0](8)=1F", "+17 PCIe Request Dword 2[15:8](8)=20",
          "+18 PCIe Request Dword 2[23:16](8)=21", "+19 PCIe Request Dword 2[31:24](8)=22",
          "+20 Request Data (REQD)(8)=2 bytes"}},
        {"request of another NMIMT: data from byte 4", body({0x18, 0x00, 0x00, 0x00}, 6), 0,
         {"+5 Message Data(8)=2 bytes"}},
        {"NVMe-MI Command response", body({0x88, 0x00, 0x00, 0x00}, 10), 0,
         {"+5 NMRESP[7:0](8)=14", "+6 NMRESP[15:8](8)=15", "+7 NMRESP[23:16](8)=16", "+8 Response Data(8)=3 bytes"}},
        {"NVMe Admin response: CQE dwords 0, 1 and 3", body({0x90, 0x00, 0x00, 0x00}, 19), 0,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 CQE Dword 0[7:0](8)=17",
          "+9 CQE Dword 0[15:8](8)=18", "+10 CQE Dword 0[23:16](8)=19", "+11 CQE Dword 0[31:24](8)=1A",
          "+12 CQE Dword 1[7:0](8)=1B", "+13 CQE Dword 1[15:8](8)=1C", "+14 CQE Dword 1[23:16](8)=1D",
          "+15 CQE Dword 1[31:24](8)=1E", "+16 CQE Dword 3[7:0](8)=1F", "+17 CQE Dword 3[15:8](8)=20",
          "+18 CQE Dword 3[23:16](8)=21", "+19 CQE Dword 3[31:24](8)=22"}},
        {"PCIe response", body({0xA0, 0x00, 0x00, 0x00}, 8), 0,
         {"+5 Reserved(8)=14", "+6 Reserved(8)=15", "+7 Reserved(8)=16", "+8 Response Data(8)=1 bytes"}},
        {"success response of another NMIMT", body({0xB8, 0x00, 0x00, 0x00}, 5), 0, {"+5 Response Data(8)=1 bytes"}},
        {"vendor-specific error", body({0x88, 0x00, 0x00, 0xE0}, 6), 0,
         {"+5 Response Data (vendor-specific format)(8)=2 bytes"}},
        {"Invalid Parameter with 5 bytes: the error bit only", body({0x88, 0x00, 0x00, 0x04}, 5), 0,
         {"+5 PEL Reserved(5)=02", "+5 PEL Error Bit(3)=04"}},
        {"Invalid Parameter with the error byte and a MIC", body({0x88, 0x00, 0x00, 0x04}, 11), 1,
         {"+5 PEL Reserved(5)=02", "+5 PEL Error Bit(3)=04", "+6 PEL Error Byte[7:0](8)=15",
          "+7 PEL Error Byte[15:8](8)=16 (5653)", "+8 MIC[7:0] (CRC32C)(8)=17", "+9 MIC[15:8](8)=18",
          "+10 MIC[23:16](8)=19", "+11 MIC[31:24](8)=1A"}},
    };
    // In the error cases the status in byte 3 picks the layout before NMIMT does: E0h gives one
    // vendor-specific row, and 04h splits byte 4 into the PEL fields (14h is 00010b and 100b, so 2
    // and 4).
    for (const Case &c : cases)
        EXPECT_EQ(after(c.body, c.ic), c.expected) << c.what;
}

// The fixed part is 4 header bytes, 1 of flags, 2 of Controller ID, 20 of SQE, 4 of DOFST, 4 of
// DLEN, 8 reserved and 24 of SQE, 67 in all. That leaves 72 - 67 = 5 for the data.
TEST(MctpNvmeMi, AdminRequestInFull)
{
    // 72 bytes: every counted block at its full size and a data region of 5 bytes.
    const Lines l = after(body({0x10, 0x00, 0x00, 0x02}, 72));
    // Fifteen lines: 1 + 2 + 1 + 4 + 4 + 1 + 1 + 1. Rows that only count bytes take one line
    // whatever their length, so the line index runs apart from the offset.
    ASSERT_EQ(l.size(), 15u);
    EXPECT_EQ(l[3], "+8 SQE Dword 1-5(8)=20 bytes");
    EXPECT_EQ(l[8], "+32 Data Length (DLEN)[7:0](8)=2F");
    EXPECT_EQ(l[12], "+36 Reserved(8)=8 bytes");
    EXPECT_EQ(l[13], "+44 SQE Dword 10-15(8)=24 bytes");
    EXPECT_EQ(l[14], "+68 Request Data(8)=5 bytes");
    // Cut inside the reserved and the SQE blocks, the counts are what is there.
    const Lines cut = after(body({0x10, 0x00, 0x00, 0x02}, 46));
    // With 46 bytes the reserved block at +36..+43 is still whole, and +44..+46 leave three bytes
    // for the SQE block.
    EXPECT_EQ(cut[cut.size() - 2], "+36 Reserved(8)=8 bytes");
    EXPECT_EQ(cut.back(), "+44 SQE Dword 10-15(8)=3 bytes");
}

TEST(MctpNvmeMi, StatusNames)
{
    // The codes lie on both sides of the named ranges: 07h has a name and 08h none, 1Fh has none
    // and 20h has one, 2Ah has one and 2Bh none. A code without a name must give an empty string,
    // not a placeholder.
    const std::pair<int, const char *> names[] = {
        {0x00, "Success"},          {0x01, "MoreProcessingReq"}, {0x03, "InvalidCmdOpcode"},
        {0x07, "AccessDenied"},     {0x08, ""},                  {0x1F, ""},
        {0x20, "VPDUpdatesExceeded"}, {0x26, "EnclSvcXferRefused"}, {0x2A, "SanitizeInProgress"},
        {0x2B, ""},                 {0xE0, ""},                  {0xFF, ""},
    };
    for (const auto &n : names)
        EXPECT_EQ(NvmeMiStatusName(n.first), n.second) << n.first;
}
