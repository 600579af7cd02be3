// The SPDM and secured-message decoders: the header with its named codes
// and parameters, fields sized by the negotiated sizes, byte-wise and
// summarised fields with their cut marks, and the size tracking from the
// algorithm messages (also through a capture of the module).

#include "pa/modules/mctp/MctpDetail.h"
#include "pa/modules/mctp/MctpModule.h"
#include "pa/modules/mctp/MctpSpdm.h"
#include "sim/pa/I3CWords.h"
#include "tests/pa/modules/mctp/MctpGridLines.h"
#include "tests/pa/modules/mctp/MctpTestPage.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::Bytes;
using mctptest::GridLines;
using Lines = std::vector<std::string>;

namespace {

// s and h are the signature and hash lengths in bytes, shown in the field names as (S=..) and
// (H=..). m says whether a measurement summary hash is expected; with 0, CHALLENGE_AUTH has no
// such field. The other members keep the struct's own start values.
SpdmSizeState sizes(int s, int h, int m = 1)
{
    SpdmSizeState st;
    st.s = s;
    st.h = h;
    st.measurementSummary = m;
    return st;
}

// Without a state the decoder works with the start values S = 256 and H = 2. The sizes are an
// input here: DecodeSpdm gets them from the caller and a single message is read with one fixed
// set.
Lines decode(const std::vector<quint8> &body, const SpdmSizeState &st = SpdmSizeState(), int base = 1)
{
    FieldGrid grid;
    DecodeSpdm(grid, body.data(), int(body.size()), base, st);
    return GridLines(grid);
}

// The lines after the four header rows (five cells).
Lines fields(const std::vector<quint8> &body, const SpdmSizeState &st = SpdmSizeState())
{
    // Byte 0 is split into the major and minor version, which is why four bytes make five cells. A
    // body that ends within or right after the header gives an empty list.
    const Lines all = decode(body, st);
    return all.size() > 5 ? Lines(all.begin() + 5, all.end()) : Lines();
}

// The added bytes count from first, whatever the length of head. A value thus tells the position
// within the added run, not within the message: after a four-byte head with first = 0, the byte at
// "+5" is 00h.
std::vector<quint8> withCounting(std::vector<quint8> head, int n, int first = 0)
{
    for (int i = 0; i < n; ++i)
        head.push_back(quint8(first + i));
    return head;
}

// Byte i holds A0h + i, so "+5" goes with A4h. The length is the only thing that varies, which
// shows at which size each part of the layout appears.
Lines securedLines(int n)
{
    std::vector<quint8> body;
    for (int i = 0; i < n; ++i)
        body.push_back(quint8(0xA0 + i));
    FieldGrid grid;
    DecodeSecuredMessage(grid, body.data(), n, 1);
    return GridLines(grid);
}

// The copy in a leaves the left list as it was, so head, seq and len in the secured-message test
// can each be extended more than once.
Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case has its own sizes, because the same bytes split differently under another S or H.
// expected leaves out the five header cells.
struct Case {
    const char *what;
    std::vector<quint8> body;
    SpdmSizeState st;
    Lines expected;
};

} // namespace

TEST(MctpSpdm, Header)
{
    EXPECT_TRUE(decode({}).empty());
    // The version byte is split by nibble: 10h is major 1 and minor 0. The other header rows show
    // the value in hex with an "h", followed by a name where one is known.
    EXPECT_EQ(decode(Bytes({0x10, 0x84, 0x00, 0x00})),
              Lines({"+1 SPDM major version(4)=1", "+1 SPDM minor version(4)=0",
                     "+2 Request Response Code(8)=84h GET_VERSION", "+3 Param1(8)=00h", "+4 Param2(8)=00h"}));
    EXPECT_EQ(decode(Bytes({0x12})), Lines({"+1 SPDM major version(4)=1", "+1 SPDM minor version(4)=2"}));
    // Three bytes: no Param2 row; a code without a name shows its value alone.
    EXPECT_EQ(decode(Bytes({0x11, 0x99, 0x05}), SpdmSizeState(), 0),
              Lines({"+0 SPDM major version(4)=1", "+0 SPDM minor version(4)=1", "+1 Request Response Code(8)=99h",
                     "+2 Param1(8)=05h"}));
    // Named parameters: ERROR with its error code, RESPOND_IF_READY with the request's name.
    EXPECT_EQ(decode(Bytes({0x11, 0x7F, 0x03, 0x00})),
              Lines({"+1 SPDM major version(4)=1", "+1 SPDM minor version(4)=1", "+2 Request Response Code(8)=7Fh ERROR",
                     "+3 Param1 (ErrorCode)(8)=03h Busy", "+4 Param2 (ErrorData)(8)=00h"}));
    // RESPOND_IF_READY has no fields after its header, so a fifth byte is shown as trailing. That
    // differs from an unknown code such as 6Dh, whose whole body becomes one counted "Payload"
    // row.
    EXPECT_EQ(fields(Bytes({0x11, 0xFF, 0x83, 0x07, 0xAB})),
              Lines({"+5 (trailing bytes)[7:0](8)=ABh"}));
    // Index 3 is Param1: cells 0 and 1 are the version nibbles and cell 2 is the code. The value
    // 83h goes through the same code names as byte 1.
    EXPECT_EQ(decode(Bytes({0x11, 0xFF, 0x83, 0x07}))[3], "+3 Param1 (RequestCode)(8)=83h CHALLENGE");
    EXPECT_EQ(decode(Bytes({0x11, 0xE9, 0x01, 0x02}))[4], "+4 Param2 (Tag)(8)=02h");
    // A code the layouts do not know counts its body in one row.
    EXPECT_EQ(fields(Bytes({0x12, 0x6D, 0x00, 0x00, 1, 2, 3})), Lines({"+5 Payload(8)=3 bytes"}));
    // Header colours.
    FieldGrid grid;
    const auto body = Bytes({0x11, 0x82, 0x00, 0x00, 0x00, 0x00});
    DecodeSpdm(grid, body.data(), int(body.size()), 1, SpdmSizeState());
    // r counts rows, not cells, so both version nibbles fall under row 0. The four header bytes
    // have the header colour and the two offset bytes after them are white.
    for (int r = 0; r < grid.size(); ++r)
        for (const auto &cell : grid[r].cells)
            EXPECT_EQ(cell.colour, r < 4 ? "#FCF3CF" : "#FFFFFF") << r;
}

// The form of a field depends on its full length, not on the bytes present. The short ones get a
// row per byte with its bit range, the 12-byte Reserved field is one hex string, and the 32-byte
// nonces and digests are one row with a byte count. The cut mark follows the form: "(+7 more)" for
// 5 of 12 bytes, "(truncated to 10)" for 10 of 32.
TEST(MctpSpdm, Layouts)
{
    // Several layouts depend on earlier bytes of the message. Param2 05h in DIGESTS has bits 0 and
    // 2 set, so two digests of H = 32 start at +5 and +37. The minor version decides whether
    // CAPABILITIES has its two size fields. In PSK_EXCHANGE the lengths P = 1, R = 2 and O = 0
    // give one hint byte, two context bytes and no opaque row, and the last byte is left over.
    const Case cases[] = {
        {"ERROR ResponseNotReady", Bytes({0x11, 0x7F, 0x42, 0x00, 0x05, 0x83, 0x01, 0x02}), SpdmSizeState(),
         {"+5 RDTExponent(8)=05h", "+6 RequestCode(8)=83h CHALLENGE", "+7 Token(8)=01h", "+8 RDTM(8)=02h"}},
        {"ERROR Unspecified with extended data", Bytes({0x11, 0x7F, 0x05, 0x00, 0x0A, 0x0B, 0x0C}), SpdmSizeState(),
         {"+5 ExtendedErrorData[7:0](8)=0Ah", "+6 ExtendedErrorData[15:8](8)=0Bh",
          "+7 ExtendedErrorData[23:16](8)=0Ch"}},
        {"CAPABILITIES 1.1 ends after the flags", Bytes({0x11, 0x61, 0, 0, 0, 0x0C, 0, 0, 0xF6, 0x7B, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}),
         SpdmSizeState(),
         {"+5 Reserved(8)=00h", "+6 CTExponent(8)=0Ch", "+7 Reserved(8)=00h", "+8 Reserved(8)=00h",
          "+9 Flags[7:0] (LE)(8)=F6h", "+10 Flags[15:8] (LE)(8)=7Bh", "+11 Flags[23:16] (LE)(8)=00h",
          "+12 Flags[31:24] (LE)(8)=00h"}},
        {"CAPABILITIES 1.2 adds the two sizes",
         Bytes({0x12, 0x61, 0, 0, 0, 0x0C, 0, 0, 0xF6, 0x7B, 0, 0, 0x00, 0x12, 0, 0, 0x00, 0x12, 0, 0}), SpdmSizeState(),
         {"+5 Reserved(8)=00h", "+6 CTExponent(8)=0Ch", "+7 Reserved(8)=00h", "+8 Reserved(8)=00h",
          "+9 Flags[7:0] (LE)(8)=F6h", "+10 Flags[15:8] (LE)(8)=7Bh", "+11 Flags[23:16] (LE)(8)=00h",
          "+12 Flags[31:24] (LE)(8)=00h", "+13 DataTransferSize[7:0] (LE)(8)=00h",
          "+14 DataTransferSize[15:8] (LE)(8)=12h", "+15 DataTransferSize[23:16] (LE)(8)=00h",
          "+16 DataTransferSize[31:24] (LE)(8)=00h", "+17 MaxSPDMmsgSize[7:0] (LE)(8)=00h",
          "+18 MaxSPDMmsgSize[15:8] (LE)(8)=12h", "+19 MaxSPDMmsgSize[23:16] (LE)(8)=00h",
          "+20 MaxSPDMmsgSize[31:24] (LE)(8)=00h"}},
        {"CHALLENGE with 10 nonce bytes", withCounting({0x11, 0x83, 0x00, 0x00}, 10), SpdmSizeState(),
         {"+5 Nonce[32](8)=32 bytes (truncated to 10)"}},
        {"CHALLENGE_AUTH with H = 2, no summary hash, opaque 1, S = 3",
         Bytes({0x11, 0x03, 0x00, 0x01, 0xC0, 0xC1}), sizes(3, 2, 0),
         {"+5 CertChainHash[7:0] (H=2)(8)=C0h", "+6 CertChainHash[15:8] (H=2)(8)=C1h"}},
        {"DIGESTS of slots 0 and 2", withCounting({0x11, 0x01, 0x00, 0x05}, 64), sizes(256, 32),
         {"+5 Digest[slot 0] (H=32)(8)=32 bytes", "+37 Digest[slot 2] (H=32)(8)=32 bytes"}},
        {"DIGESTS without a slot bit, cut", withCounting({0x11, 0x01, 0x00, 0x00}, 5), sizes(256, 48),
         {"+5 Digest (H=48)(8)=48 bytes (truncated to 5)"}},
        {"VERSION with two entries", Bytes({0x10, 0x04, 0, 0, 0x00, 0x02, 0x00, 0x10, 0x00, 0x11, 0x77}),
         SpdmSizeState(),
         {"+5 Reserved(8)=00h", "+6 VersionNumberEntryCount(8)=02h (2)",
          "+7 VersionEntry[0] Update[7:4]/Alpha[3:0](8)=00h", "+8 VersionEntry[0] Major[7:4]/Minor[3:0](8)=10h",
          "+9 VersionEntry[1] Update[7:4]/Alpha[3:0](8)=00h", "+10 VersionEntry[1] Major[7:4]/Minor[3:0](8)=11h"}},
        {"VERSION: an entry needs both its bytes", Bytes({0x10, 0x04, 0, 0, 0x00, 0x03, 0x00, 0x10, 0x00}),
         SpdmSizeState(),
         {"+5 Reserved(8)=00h", "+6 VersionNumberEntryCount(8)=03h (3)",
          "+7 VersionEntry[0] Update[7:4]/Alpha[3:0](8)=00h", "+8 VersionEntry[0] Major[7:4]/Minor[3:0](8)=10h"}},
        {"GET_CERTIFICATE", Bytes({0x11, 0x82, 0, 0, 0x00, 0x01, 0x00, 0x04}), SpdmSizeState(),
         {"+5 Offset[7:0] (LE)(8)=00h", "+6 Offset[15:8] (LE)(8)=01h", "+7 Length[7:0] (LE)(8)=00h",
          "+8 Length[15:8] (LE)(8)=04h"}},
        {"CERTIFICATE: the chain is as long as the portion", Bytes({0x11, 0x02, 0, 0, 0x03, 0x00, 0x00, 0x00, 0x30, 0x82, 0x01, 0x99}),
         SpdmSizeState(),
         {"+5 PortionLength[7:0] (LE)(8)=03h", "+6 PortionLength[15:8] (LE)(8)=00h",
          "+7 RemainderLength[7:0] (LE)(8)=00h", "+8 RemainderLength[15:8] (LE)(8)=00h",
          "+9 CertChain[7:0] (DER)(8)=30h", "+10 CertChain[15:8] (DER)(8)=82h", "+11 CertChain[23:16] (DER)(8)=01h"}},
        {"GET_MEASUREMENTS with a nonce", withCounting({0x11, 0xE0, 0x01, 0xFF}, 34), SpdmSizeState(),
         {"+5 Nonce[32](8)=32 bytes", "+37 SlotIDParam(8)=20h", "+38 (trailing bytes)[7:0](8)=21h"}},
        {"FINISH with a signature", withCounting({0x11, 0xE5, 0x01, 0x00}, 6), sizes(4, 2),
         {"+5 Signature[7:0] (S=4)(8)=00h", "+6 Signature[15:8] (S=4)(8)=01h", "+7 Signature[23:16] (S=4)(8)=02h",
          "+8 Signature[31:24] (S=4)(8)=03h", "+9 RequesterVerifyData[7:0] (H=2)(8)=04h",
          "+10 RequesterVerifyData[15:8] (H=2)(8)=05h"}},
        {"PSK_EXCHANGE lengths size the fields after them",
         Bytes({0x11, 0xE6, 0, 0, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAA, 0xB0, 0xB1, 0xCC}),
         SpdmSizeState(),
         {"+5 ReqSessionID[7:0] (LE)(8)=01h", "+6 ReqSessionID[15:8] (LE)(8)=00h",
          "+7 PSKHintLength(P)[7:0] (LE)(8)=01h", "+8 PSKHintLength(P)[15:8] (LE)(8)=00h",
          "+9 RequesterContextLength(R)[7:0] (LE)(8)=02h", "+10 RequesterContextLength(R)[15:8] (LE)(8)=00h",
          "+11 OpaqueDataLength[7:0] (LE)(8)=00h", "+12 OpaqueDataLength[15:8] (LE)(8)=00h",
          "+13 PSKHint[7:0] (P)(8)=AAh", "+14 RequesterContext[7:0] (R)(8)=B0h",
          "+15 RequesterContext[15:8] (R)(8)=B1h", "+16 (trailing bytes)[7:0](8)=CCh"}},
        {"VENDOR_DEFINED_REQUEST of the PCI-SIG", Bytes({0x12, 0xFE, 0, 0, 0x03, 0x00, 0x02, 0x86, 0x80, 0x01, 0x00, 0x5A}),
         SpdmSizeState(),
         {"+5 StandardID[7:0](8)=03h PCISIG", "+6 StandardID[15:8](8)=00h", "+7 Len(8)=02h (2)",
          "+8 VendorID[7:0] (LE)(8)=86h", "+9 VendorID[15:8] (LE)(8)=80h", "+10 ReqLength[7:0] (LE)(8)=01h",
          "+11 ReqLength[15:8] (LE)(8)=00h", "+12 VendorDefinedReqPayload[7:0](8)=5Ah"}},
        {"VENDOR_DEFINED_RESPONSE cut after the first id byte", Bytes({0x12, 0x7E, 0, 0, 0x07}), SpdmSizeState(),
         {"+5 StandardID[7:0](8)=07h CXL"}},
        {"a 12-byte field with 5 of its bytes", withCounting({0x11, 0xE3, 0, 0, 0x30, 0x00, 0x01, 0x00, 0x80, 0, 0, 0, 0x02, 0, 0, 0}, 5, 0xA0),
         SpdmSizeState(),
         {"+5 Length[7:0] (LE)(8)=30h", "+6 Length[15:8] (LE)(8)=00h", "+7 MeasurementSpecification(8)=01h",
          "+8 Reserved (OtherParamsSupport [1.2+])(8)=00h", "+9 BaseAsymAlgo[7:0] (LE)(8)=80h",
          "+10 BaseAsymAlgo[15:8] (LE)(8)=00h", "+11 BaseAsymAlgo[23:16] (LE)(8)=00h",
          "+12 BaseAsymAlgo[31:24] (LE)(8)=00h", "+13 BaseHashAlgo[7:0] (LE)(8)=02h",
          "+14 BaseHashAlgo[15:8] (LE)(8)=00h", "+15 BaseHashAlgo[23:16] (LE)(8)=00h",
          "+16 BaseHashAlgo[31:24] (LE)(8)=00h", "+17 Reserved[12](8)=A0A1A2A3A4h (+7 more)"}},
    };
    // Bytes behind the last field are not treated alike. GET_MEASUREMENTS and PSK_EXCHANGE report
    // them in a "(trailing bytes)" row, while CAPABILITIES 1.1, VERSION and CERTIFICATE stop at
    // the end of their counted or versioned layout without a row.
    for (const Case &c : cases)
        EXPECT_EQ(fields(c.body, c.st), c.expected) << c.what;
}

TEST(MctpSpdm, AlgorithmsWithExtensionsAndTables)
{
    // ALGORITHMS: 12 reserved bytes in full, one extended asymmetric entry, then the tables.
    std::vector<quint8> body = {0x11, 0x63, 0x01, 0x00, 0x28, 0x00, 0x01, 0x00, 0x08, 0, 0, 0,
                                0x80, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    // The reserved bytes are 10h to 1Bh rather than zero, so the joined hex string shows that all
    // twelve are there and in order.
    body = withCounting(body, 12, 0x10);
    // In order: one extended asymmetric entry, no extended hash, two reserved bytes, the four
    // bytes E1h..E4h of that entry, and five bytes for the tables.
    body.insert(body.end(), {0x01, 0x00, 0x00, 0x00, 0xE1, 0xE2, 0xE3, 0xE4, 0x03, 0x20, 0x10, 0x00, 0xFF});
    const Lines l = fields(body);
    ASSERT_EQ(l.size(), 26u);
    EXPECT_EQ(l[16], "+21 Reserved[12](8)=101112131415161718191A1Bh");
    EXPECT_EQ(l[17], "+33 ExtAsymSelCount(8)=01h (1)");
    EXPECT_EQ(l[18], "+34 ExtHashSelCount(8)=00h (0)");
    EXPECT_EQ(l[19], "+35 Reserved[7:0](8)=00h");
    // The count of 1 at +33 gives the entry 1 * 4 = 4 bytes, +37 to +40. With a count of 0 for the
    // hashes the tables follow at once, at +41.
    EXPECT_EQ(l[21], "+37 ExtAsymSel[7:0] (A*4)(8)=E1h");
    // The tables take whatever is left, here five bytes in one hex string, without being split
    // into structures.
    EXPECT_EQ(l[25], "+41 RespAlgStruct tables(8)=03201000FFh");
}

TEST(MctpSpdm, ChallengeAuthSizedByTheState)
{
    // H = 48, S = 96, summary hash present: 48 + 32 + 48 + 2 + 2 (opaque) + 96.
    std::vector<quint8> body = withCounting({0x11, 0x03, 0x00, 0x01}, 128);
    // The opaque length 0002h, low byte first, and its two data bytes. The signature is found only
    // through this length, so a wrong value here would move it.
    body.insert(body.end(), {0x02, 0x00, 0x4F, 0x4B});
    body = withCounting(body, 96, 0x40);
    // Each offset is the one before plus the field's length: 5 + 48 = 53, + 32 = 85, + 48 = 133, +
    // 2 = 135, + 2 = 137. Hashes and signature show only their byte count, while the two opaque
    // bytes are listed singly.
    EXPECT_EQ(fields(body, sizes(96, 48)),
              Lines({"+5 CertChainHash (H=48)(8)=48 bytes", "+53 Nonce[32](8)=32 bytes",
                     "+85 MeasurementSummaryHash (H=48)(8)=48 bytes", "+133 OpaqueLength[7:0] (LE)(8)=02h",
                     "+134 OpaqueLength[15:8] (LE)(8)=00h", "+135 OpaqueData[7:0](8)=4Fh",
                     "+136 OpaqueData[15:8](8)=4Bh", "+137 Signature (S=96)(8)=96 bytes"}));
    // Without the summary hash the opaque length is read 48 bytes earlier; a signature cut short says so.
    body.resize(4 + 48 + 32 + 2 + 10);
    // Without the summary hash the opaque length lies at 4 + 48 + 32 = 84. These two bytes still
    // hold 50h and 51h from the counting run, which would read as a length of 20816 and turn the
    // ten signature bytes into opaque data, so they are cleared.
    body[84] = 0x00;
    body[85] = 0x00;
    // The row must name the full length of 96 as well as the 10 bytes present. The size comes from
    // the state, not from the end of the message.
    EXPECT_EQ(fields(body, sizes(96, 48, 0)),
              Lines({"+5 CertChainHash (H=48)(8)=48 bytes", "+53 Nonce[32](8)=32 bytes",
                     "+85 OpaqueLength[7:0] (LE)(8)=00h", "+86 OpaqueLength[15:8] (LE)(8)=00h",
                     "+87 Signature (S=96)(8)=96 bytes (truncated to 10)"}));
}

TEST(MctpSpdm, PskExchangeRspSummaryHashOnlyWhenItFits)
{
    // Q = 1, O = 0, H = 2: the summary hash needs Q + O + 2H = 5 bytes left after the lengths.
    const std::vector<quint8> head = {0x11, 0x66, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    // One byte makes the difference. The first body has the 1 + 0 + 2 * 2 = 5 bytes needed; the
    // second has 4 and must be read as if it had no summary hash.
    std::vector<quint8> fits = withCounting(head, 5, 0xA0), tight = withCounting(head, 4, 0xA0);
    const Lines a = fields(fits), b = fields(tight);
    // Eight rows come from the bytes 4 to 11 of the head, so index 8 is the first byte after the
    // lengths: A0h and A1h are the summary hash, A2h the context, A3h and A4h the verify data.
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[8], "+13 MeasurementSummaryHash[7:0] (H=2)(8)=A0h");
    EXPECT_EQ(a[10], "+15 ResponderContext[7:0] (Q)(8)=A2h");
    EXPECT_EQ(a[12], "+17 ResponderVerifyData[15:8] (H=2)(8)=A4h");
    ASSERT_EQ(b.size(), 12u);
    // The same A0h is now the context byte, and the verify data takes A1h and A2h. The fourth byte
    // no longer belongs to a field and is reported as trailing.
    EXPECT_EQ(b[8], "+13 ResponderContext[7:0] (Q)(8)=A0h");
    EXPECT_EQ(b[10], "+15 ResponderVerifyData[15:8] (H=2)(8)=A2h");
    EXPECT_EQ(b[11], "+16 (trailing bytes)[7:0](8)=A3h");
}

TEST(MctpSpdm, FieldHelpers)
{
    const std::vector<quint8> b = Bytes({0x10, 0x20, 0x30});
    FieldGrid grid;
    // Both helpers return the position after their field, so calls can be chained. Starting at the
    // end of the data, or with a length of 0, they return the position they were given and add no
    // row.
    EXPECT_EQ(AddSpdmByteField(grid, b.data(), 3, 7, 3, QStringLiteral("X")), 3);
    EXPECT_EQ(AddSpdmField(grid, b.data(), 3, 7, 3, 2, QStringLiteral("X")), 3);
    EXPECT_EQ(AddSpdmField(grid, b.data(), 3, 7, 0, 0, QStringLiteral("X")), 0);
    // This must come before the calls that do add rows, since the whole test shares one grid.
    EXPECT_TRUE(grid.isEmpty());
    // A field of 4 bytes with 3 present: one row with the hex and the missing count.
    EXPECT_EQ(AddSpdmField(grid, b.data(), 3, 7, 0, 4, QStringLiteral("Flags[31:0] (LE)")), 3);
    // The arguments are the data, its length, the offset base, the position and the name. Position
    // 1 with base 7 is printed as "+8", and the optional note follows the value.
    EXPECT_EQ(AddSpdmByteField(grid, b.data(), 3, 7, 1, QStringLiteral("N"), QStringLiteral("(32)")), 2);
    // The field would reach from 1 to 18, but the returned position stops at the end of the data,
    // 3. A caller that goes on from there can't read past the buffer.
    EXPECT_EQ(AddSpdmField(grid, b.data(), 3, 7, 1, 17, QStringLiteral("Big")), 3);
    EXPECT_EQ(GridLines(grid), Lines({"+7 Flags[31:0] (LE)(8)=102030h (+1 more)", "+8 N(8)=20h (32)",
                                      "+8 Big(8)=17 bytes (truncated to 2)"}));
}

// The body grows a byte at a time through the layout: 4 bytes of session ID, 2 of sequence number,
// 2 of length, 2 of application data length, then the data. A part appears only when all its bytes
// are there.
TEST(MctpSpdm, SecuredMessages)
{
    EXPECT_TRUE(securedLines(0).empty());
    // Three bytes can't make up the four-byte session ID, so they are listed under its name
    // without a bit range.
    EXPECT_EQ(securedLines(3), Lines({"+1 SessionID(8)=A0", "+2 SessionID(8)=A1", "+3 SessionID(8)=A2"}));
    const Lines head = {"+1 SessionID[7:0](8)=A0", "+2 SessionID[15:8](8)=A1", "+3 SessionID[23:16](8)=A2",
                        "+4 SessionID[31:24](8)=A3"};
    EXPECT_EQ(securedLines(4), head);
    // A single byte after the session ID can't be a sequence number and is counted as payload. The
    // seventh byte below is treated the same way, as half a length field.
    EXPECT_EQ(securedLines(5), head + Lines({"+5 Payload(8)=1 bytes"}));
    const Lines seq = head + Lines({"+5 SeqNum[7:0](8)=A4", "+6 SeqNum[15:8](8)=A5"});
    EXPECT_EQ(securedLines(6), seq);
    EXPECT_EQ(securedLines(7), seq + Lines({"+7 Payload(8)=1 bytes"}));
    const Lines len = seq + Lines({"+7 Length[7:0](8)=A6", "+8 Length[15:8](8)=A7"});
    EXPECT_EQ(securedLines(8), len);
    // Length A7A6h = 42918.
    EXPECT_EQ(securedLines(9), len + Lines({"+9 ApplicationData (+RandomData) + MAC(8)=Len=42918, 1 bytes (encrypted)"}));
    // The ninth byte alone can't hold the two-byte application data length, so above it counts as
    // application data. From ten bytes on it belongs to the length, and the data row starts at
    // +11.
    const Lines app = len + Lines({"+9 Application Data Length[7:0] (enc-mode, encrypted)(8)=A8",
                                   "+10 Application Data Length[15:8] (enc-mode, encrypted)(8)=A9"});
    EXPECT_EQ(securedLines(10), app);
    // Len is the length the message states and the second number is what is really there: 14 - 10
    // = 4 bytes.
    EXPECT_EQ(securedLines(14), app + Lines({"+11 ApplicationData (+RandomData) + MAC(8)=Len=42918, 4 bytes (encrypted)"}));
}

TEST(MctpSpdm, SizesFromAlgorithmMessages)
{
    // ALGORITHMS: BaseAsymSel (byte 12) bit 7 = ECDSA P-384, BaseHashSel (byte 16) bit 1 = SHA-384.
    std::vector<quint8> alg(36, 0);
    // The bytes not set stay 0, so each size can come only from the bits set here. In ALGORITHMS
    // the selections are at bytes 12 and 16; in NEGOTIATE_ALGORITHMS the same two fields are at 8
    // and 12.
    alg[0] = 0x11;
    alg[1] = 0x63;
    alg[12] = 0x80;
    alg[16] = 0x02;
    // Bytes 32 and 33 are the counts of extended asymmetric and hash entries, which go to a and e.
    // Different values show up a mix-up of the two.
    alg[32] = 3;
    alg[33] = 4;
    SpdmSizeState st;
    // The message code is passed as an argument and decides at which offsets the selections are
    // read.
    UpdateSpdmSizes(alg.data(), int(alg.size()), 0x63, st);
    EXPECT_EQ(st.s, 96);
    EXPECT_EQ(st.h, 48);
    EXPECT_EQ(st.a, 3);
    EXPECT_EQ(st.e, 4);
    EXPECT_EQ(st.measurementSummary, 1);
    // Each row sets one byte and leaves the rest 0. The field without a set bit keeps its start
    // value, 256 for s and 2 for h. When several bits are set, the lowest counts for the signature
    // and the highest for the hash.
    struct {
        int at, value, s, h;   // the byte set in a NEGOTIATE_ALGORITHMS message and the sizes it gives
    } const negotiate[] = {
        {8, 0x12, 256, 2},   // bits 1 and 4: the lowest wins
        {8, 0x0C, 384, 2},   {8, 0x10, 64, 2}, {8, 0x60, 512, 2}, {9, 0x01, 132, 2},   // P-521
        {12, 0x09, 256, 32},   // bits 0 and 3: the highest, SHA3-256
        {12, 0x24, 256, 64}, {12, 0x12, 256, 48}, {12, 0x40, 256, 2},   // bit 6 is not a size this decoder knows
    };
    for (const auto &n : negotiate) {
        std::vector<quint8> m(32, 0);
        m[1] = 0xE3;
        m[size_t(n.at)] = quint8(n.value);
        // A fresh state for each row, because a size that is not recognised is left alone and
        // would otherwise still hold the result of the row before.
        SpdmSizeState s;
        UpdateSpdmSizes(m.data(), int(m.size()), 0xE3, s);
        EXPECT_EQ(s.s, n.s) << n.at << " " << n.value;
        EXPECT_EQ(s.h, n.h) << n.at << " " << n.value;
    }
    // P-521 in the byte after a set bit overrides it; a message cut before the hash byte keeps H.
    std::vector<quint8> cut = {0x11, 0xE3, 0, 0, 0, 0, 0, 0, 0x01, 0x01, 0, 0};
    // Twelve bytes end at index 11, and the hash selection starts at index 12. The signature size
    // is still taken from such a message, so the two are updated independently.
    SpdmSizeState c;
    UpdateSpdmSizes(cut.data(), int(cut.size()), 0xE3, c);
    EXPECT_EQ(c.s, 132);
    EXPECT_EQ(c.h, 2);
    // GET_VERSION changes nothing.
    const std::vector<quint8> version = Bytes({0x10, 0x84, 0x00, 0x00});
    // 7 and 9 are neither the start values nor sizes that an algorithm in this test gives, so any
    // write to the state would be seen.
    SpdmSizeState v = sizes(7, 9);
    UpdateSpdmSizes(version.data(), 4, 0x84, v);
    EXPECT_EQ(v.s, 7);
    EXPECT_EQ(v.h, 9);
}

namespace {

// An SMBus packet of one SPDM message (type 05h) from `from` to `to`.
std::vector<int> spdmPacket(int to, int from, int deid, int seid, int tag, const std::vector<int> &message)
{
    // SMBus addresses have seven bits and are shifted left by one, with bit 0 set in the source
    // address byte. The third byte is only a placeholder until the length is known.
    std::vector<int> b = {to << 1, 0x0F, 0, (from << 1) | 1, 0x01, deid, seid, tag};
    b.push_back(0x05);
    b.insert(b.end(), message.begin(), message.end());
    // The byte count covers what follows it, so the two bytes before it and the count itself are
    // taken off: a four-byte message gives 13 - 3 = 10. It has to be set after the message is
    // appended.
    b[2] = int(b.size()) - 3;
    return b;
}

// NEGOTIATE_ALGORITHMS offering P-256 (bit 4) and SHA-256, and the ALGORITHMS
// answer selecting P-384 and SHA-384.
std::vector<int> negotiateAlgorithms()
{
    // The two selections are at bytes 8 and 12 in the request, against 12 and 16 in the answer
    // below.
    std::vector<int> m(32, 0);
    m[0] = 0x11;
    m[1] = 0xE3;
    m[8] = 0x10;
    m[12] = 0x01;
    return m;
}

std::vector<int> algorithmsAnswer()
{
    // Other algorithms than in the request, so that the sizes tell which of the two messages was
    // applied last: 64 and 32 from the request, 96 and 48 from this answer.
    std::vector<int> m(36, 0);
    m[0] = 0x11;
    m[1] = 0x63;
    m[12] = 0x80;
    m[16] = 0x02;
    return m;
}

} // namespace

TEST(MctpSpdm, CaptureTracksTheNegotiatedSizes)
{
    using namespace mctptest;
    const auto packet = spdmPacket;
    const std::vector<int> negotiate = negotiateAlgorithms(), algorithms = algorithmsAnswer();
    Page page;
    // Both addresses are entered as endpoints before the capture, since each is the target of one
    // of the two messages.
    page.param()->SetEndpointBit(0x20, true);
    page.param()->SetEndpointBit(0x30, true);
    Bus bus;
    // Tag byte C9h has its two top bits set, start and end of message, so the one packet is a
    // whole message. The answer uses C1h, the same tag number with the owner bit clear.
    smbusWrite(bus, packet(0x30, 0x20, 0x09, 0x08, 0xC9, negotiate));
    page.capture(bus);
    // The request alone already sets the sizes from what it offers. A selection that follows
    // replaces them.
    EXPECT_EQ(page.decoder()->SpdmSizes().s, 64);
    EXPECT_EQ(page.decoder()->SpdmSizes().h, 32);
    // The request is sent again, so this second capture stands on its own and does not build on
    // the state left by the first.
    Bus both;
    smbusWrite(both, packet(0x30, 0x20, 0x09, 0x08, 0xC9, negotiate));
    smbusWrite(both, packet(0x20, 0x30, 0x08, 0x09, 0xC1, algorithms));
    page.capture(both);
    EXPECT_EQ(page.decoder()->SpdmSizes().s, 96);
    EXPECT_EQ(page.decoder()->SpdmSizes().h, 48);
    // The next capture starts again from the settings' sizes; GET_VERSION leaves them.
    Bus version;
    smbusWrite(version, packet(0x30, 0x20, 0x09, 0x08, 0xCA, {0x10, 0x84, 0x00, 0x00}));
    page.capture(version);
    // 256 and 2 instead of the 96 and 48 of the capture before: the negotiated sizes do not
    // outlive their capture.
    EXPECT_EQ(page.decoder()->SpdmSizes().s, 256);
    EXPECT_EQ(page.decoder()->SpdmSizes().h, 2);
}

// The detail of an SPDM message reads it with the sizes in force when it
// passed: a CHALLENGE_AUTH before the algorithm exchange with the start-up
// sizes of the settings (S=256, H=2), one after it with the negotiated ones
// (P-384: S=96, SHA-384: H=48), whenever the page is built.
TEST(MctpSpdm, DetailUsesTheSizesOfItsMoment)
{
    using namespace mctptest;
    const auto packet = spdmPacket;
    const std::vector<int> negotiate = negotiateAlgorithms(), algorithms = algorithmsAnswer();
    // The same 120 bytes are sent twice, so any difference between the two detail pages comes from
    // the sizes alone. With H = 48 the summary hash starts at byte 84 and only 36 of its 48 bytes
    // are present, which doesn't matter to the texts checked.
    std::vector<int> challengeAuth(120, 0x5A);
    challengeAuth[0] = 0x11;
    challengeAuth[1] = 0x03;
    challengeAuth[2] = challengeAuth[3] = 0;
    Page page;
    page.param()->SetEndpointBit(0x20, true);
    page.param()->SetEndpointBit(0x30, true);
    Bus bus;
    // The order of the writes is the point of the test: row 0 passes before the exchange, rows 1
    // and 2 are the exchange, and row 3 passes after it.
    smbusWrite(bus, packet(0x20, 0x30, 0x08, 0x09, 0xC0, challengeAuth));
    smbusWrite(bus, packet(0x30, 0x20, 0x09, 0x08, 0xC9, negotiate));
    smbusWrite(bus, packet(0x20, 0x30, 0x08, 0x09, 0xC1, algorithms));
    smbusWrite(bus, packet(0x20, 0x30, 0x08, 0x09, 0xC2, challengeAuth));
    page.capture(bus);
    // Rows 0 and 3 are addressed by number below, so the test ends here unless each packet has
    // become one message row.
    ASSERT_EQ(page.messageRows(), 4);
    QString before, after;
    // Both pages are built after the capture has ended, when the decoder already stands at 96 and
    // 48. Reading that state for row 0 would show H=48, so the sizes have to be kept for each
    // message.
    ASSERT_TRUE(BuildMctpDetail(&page.ctx, &page.messages, 0, before));
    ASSERT_TRUE(BuildMctpDetail(&page.ctx, &page.messages, 3, after));
    // A two-byte hash is shown byte by byte, with a bit range between the field name and "(H=2)",
    // so the text looked for is the size note alone. The 48-byte hash has no bit range, and its
    // name can be part of the search below.
    EXPECT_TRUE(before.contains(QStringLiteral(" (H=2) ="))) << before.toStdString();
    EXPECT_TRUE(before.contains(QStringLiteral("(S=256) (H=2)"))) << before.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("CertChainHash (H=48) ="))) << after.toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("(S=96) (H=48)"))) << after.toStdString();
    // The module's own state is the latest exchange's.
    EXPECT_EQ(page.decoder()->SpdmSizes().s, 96);
}
