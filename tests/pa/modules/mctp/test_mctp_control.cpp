// The MCTP Control body decoder: header, completion codes and the data
// layouts of the commands, bodies cut short included.

#include "pa/modules/mctp/MctpDecoders.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace pa::modules::mctp;

namespace {

// The grid as "label name=value" lines, one per cell.
QStringList Cells(const FieldGrid &g)
{
    // A row whose byte holds several bit fields yields several lines with the same label, so the
    // list is longer than the number of bytes decoded.
    QStringList out;
    for (const FieldGridRow &r : g)
        for (const FieldTextRow &c : r.cells)
            out << QStringLiteral("%1 %2=%3").arg(r.label, c.name, c.value);
    return out;
}

// base is the number shown for the first body byte: with base 1, body[0] is labelled +1 and
// body[2] is +3.
QStringList Decode(const std::vector<quint8> &body, int base = 1)
{
    FieldGrid g;
    // A copy of exactly len bytes: ASan reports any read past it.
    auto *copy = new quint8[body.size() ? body.size() : 1];
    std::copy(body.begin(), body.end(), copy);
    // An empty body still gets a valid pointer, with length 0, from the one-byte allocation above.
    // The buffer is freed before the grid is read, so the cells must not depend on it.
    DecodeMctpControl(g, copy, int(body.size()), base);
    delete[] copy;
    return Cells(g);
}

// Shorthand for expected lists; each line has to match the form Cells() builds, "+offset
// name=value".
QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out;
}

} // namespace

// Covers bodies that end inside the header as well as the wording of completion codes. The first
// byte splits into Rq (bit 7), D (bit 6), rsvd (bit 5) and Instance ID (bits 4..0), so 9Fh gives
// 1, 0, 0 and 1F. Single bits print as one digit, wider fields as two hex digits.
TEST(MctpControl, HeaderAndCompletionCases)
{
    struct Case {
        const char *what;
        std::vector<quint8> body;
        // The full expected list, so a missing or an additional cell fails as well as a wrong one.
        // A body of n header bytes yields the cells of those n bytes and nothing for the absent
        // ones.
        QStringList cells;
    } cases[] = {
        {"empty body", {}, {}},
        {"one byte", {0x9F}, L({"+1 Rq=1", "+1 D=0", "+1 rsvd=0", "+1 Instance ID=1F"})},
        {"response of two bytes", {0x01, 0x02},
         L({"+1 Rq=0", "+1 D=0", "+1 rsvd=0", "+1 Instance ID=01", "+2 Command Code=02 (GetEndpointID)"})},
        {"80h on Get MCTP Version Support", {0x00, 0x04, 0x80},
         L({"+1 Rq=0", "+1 D=0", "+1 rsvd=0", "+1 Instance ID=00", "+2 Command Code=04 (GetMCTPVersionSupport)",
            "+3 Completion Code=80 (message type number not supported)"})},
        {"80h on Routing Information Update", {0x40, 0x09, 0x80},
         L({"+1 Rq=0", "+1 D=1", "+1 rsvd=0", "+1 Instance ID=00", "+2 Command Code=09 (RoutingInfoUpdate)",
            "+3 Completion Code=80 (insufficient space in routing table)"})},
        {"80h on Get Endpoint ID", {0x20, 0x02, 0x80},
         L({"+1 Rq=0", "+1 D=0", "+1 rsvd=1", "+1 Instance ID=00", "+2 Command Code=02 (GetEndpointID)",
            "+3 Completion Code=80 (COMMAND_SPECIFIC)"})},
        {"reserved code", {0x00, 0x02, 0x07},
         L({"+1 Rq=0", "+1 D=0", "+1 rsvd=0", "+1 Instance ID=00", "+2 Command Code=02 (GetEndpointID)",
            "+3 Completion Code=07 (Reserved)"})},
    };
    // Joining the lines makes one comparison per case, and a failure prints both complete lists.
    for (const Case &c : cases)
        EXPECT_EQ(Decode(c.body).join(QLatin1Char('\n')), c.cells.join(QLatin1Char('\n'))) << c.what;
}

// Checks the plain name of a code, then the text that also depends on the command.
TEST(MctpControl, CompletionNames)
{
    // The codes sit on the edges of the ranges: 5 is the last named error, 6 and 7Fh bound the
    // reserved range, 80h and FFh the command-specific one.
    const struct {
        int code;
        const char *name;
    } names[] = {{0, "SUCCESS"}, {1, "ERROR"}, {2, "ERROR_INVALID_DATA"}, {3, "ERROR_INVALID_LENGTH"},
                 {4, "ERROR_NOT_READY"}, {5, "ERROR_UNSUPPORTED_CMD"}, {6, "Reserved"}, {0x7F, "Reserved"},
                 {0x80, "COMMAND_SPECIFIC"}, {0xFF, "COMMAND_SPECIFIC"}};
    for (const auto &n : names)
        EXPECT_EQ(MctpControlCompletionName(n.code), QString::fromUtf8(n.name)) << n.code;
    // The first argument is the command, the second the code. Commands 04h and 09h have their own
    // wording for 80h, as the header cases show; 81h on 04h and 80h on 05h fall back to the
    // generic name.
    EXPECT_EQ(MctpControlCompletionText(0x04, 0x81), QStringLiteral("COMMAND_SPECIFIC"));
    EXPECT_EQ(MctpControlCompletionText(0x05, 0x80), QStringLiteral("COMMAND_SPECIFIC"));
    EXPECT_EQ(MctpControlCompletionText(0x09, 0x00), QStringLiteral("SUCCESS"));
}

// The command data only: the cells after the header rows (two for a
// request, three for a response).
TEST(MctpControl, CommandDataCases)
{
    // Several cases exist to pin bit splits. FDh in Set Endpoint ID is rsvd 3F and operation 01;
    // 13h in its response is four two-bit fields, 0, 1, 0 and 3; A5h in a routing entry is type 02
    // (bits 7..6), Dyn/Static 1 (bit 5) and port 05 (bits 4..0).
    struct Case {
        const char *what;
        // Announced counts often disagree with the bytes present, and the body length has to win.
        // In the routing table case three entries are announced: the first takes +6 to +12, six
        // fixed bytes and one address byte, the second has only +13 and +14 left, and the third
        // yields nothing.
        std::vector<quint8> body;
        // Bytes beyond a command's layout become one Payload cell, labelled with the first such
        // byte and giving their number. The treatment of a cut entry differs by command: version
        // entries are shown in whole groups of four, so the ninth byte of that case is Payload,
        // while a cut routing entry still shows the fields it has.
        QStringList data;
    } cases[] = {
        {"Set Endpoint ID, EID 00h", {0x80, 0x01, 0x01, 0x00}, L({"+3 rsvd=00", "+3 Operation=01", "+4 Endpoint ID=00 (illegal)"})},
        {"Set Endpoint ID, EID FFh", {0x80, 0x01, 0xFD, 0xFF}, L({"+3 rsvd=3F", "+3 Operation=01", "+4 Endpoint ID=FF (illegal)"})},
        {"Set Endpoint ID, EID 0Ah and more", {0x80, 0x01, 0x00, 0x0A, 1, 2, 3},
         L({"+3 rsvd=00", "+3 Operation=00", "+4 Endpoint ID=0A", "+5 Payload=3 bytes"})},
        {"Set Endpoint ID ends after operation", {0x80, 0x01, 0x02}, L({"+3 rsvd=00", "+3 Operation=02"})},
        {"Set Endpoint ID response", {0x00, 0x01, 0x00, 0x13, 0x0A, 0x05},
         L({"+4 rsvd=00", "+4 EID assignment status=01", "+4 rsvd=00", "+4 EID allocation status=03", "+5 EID Setting=0A",
            "+6 EID Pool Size=05"})},
        {"Get Endpoint ID request with two extra bytes", {0x80, 0x02, 0xAA, 0xBB}, L({"+3 Payload=2 bytes"})},
        {"Get Endpoint ID response", {0x00, 0x02, 0x00, 0x0B, 0x12, 0x03},
         L({"+4 Endpoint ID=0B", "+5 rsvd=00", "+5 Endpoint Type=01", "+5 rsvd=00", "+5 Endpoint ID Type=02",
            "+6 Medium-Specific Info rsvd[7:1]=01", "+6 Fairness arbitration support[0]=1"})},
        {"Get MCTP Version Support, count 3 and 9 entry bytes",
         {0x00, 0x04, 0x00, 0x03, 0xF1, 0xF3, 0xF1, 0x00, 0xF1, 0xF2, 0xF0, 0x00, 0xF1},
         L({"+4 Version Entry Count=03", "+5 Major[0]=F1", "+6 Minor[0]=F3", "+7 Update[0]=F1", "+8 Alpha[0]=00",
            "+9 Major[1]=F1", "+10 Minor[1]=F2", "+11 Update[1]=F0", "+12 Alpha[1]=00", "+13 Payload=1 bytes"})},
        {"Get MCTP Version Support request", {0x80, 0x04, 0xFF}, L({"+3 Message Type Number=FF"})},
        {"Get Message Type Support response", {0x00, 0x05, 0x00, 0x02, 0x00, 0x05, 0x01},
         L({"+4 Msg Type Count=02", "+5 Msg Type[0]=00 (MCTP Control)", "+6 Msg Type[1]=05 (SPDM)", "+7 Payload=1 bytes"})},
        {"vendor support, PCI", {0x00, 0x06, 0x00, 0xFF, 0x00, 0x80, 0x86, 0x12, 0x34},
         L({"+4 Vendor ID Set Selector=FF", "+5 Vendor ID Format=00 (PCI)", "+6 PCI Vendor ID=80", "+7 PCI Vendor ID=86",
            "+8 16-bit value/bitfield=12", "+9 16-bit value/bitfield=34"})},
        {"vendor support, IANA cut short", {0x00, 0x06, 0x00, 0x01, 0x01, 0x00, 0x00},
         L({"+4 Vendor ID Set Selector=01", "+5 Vendor ID Format=01 (IANA)", "+6 IANA Enterprise No=00",
            "+7 IANA Enterprise No=00"})},
        {"Resolve Endpoint ID response", {0x00, 0x07, 0x00, 0x08, 0x20, 0x21},
         L({"+4 Bridge Endpoint ID=08", "+5 Physical Address=20", "+6 Physical Address=21"})},
        {"Allocate Endpoint IDs request", {0x80, 0x08, 0x01, 0x04, 0x20},
         L({"+3 rsvd=00", "+3 Operation=01", "+4 Number of Endpoint IDs=04", "+5 Starting Endpoint ID=20"})},
        {"Allocate Endpoint IDs response", {0x00, 0x08, 0x00, 0x02, 0x04, 0x20},
         L({"+4 rsvd=00", "+4 Allocation=02", "+5 EID Pool Size=04", "+6 First Endpoint ID=20"})},
        {"Routing Information Update, second entry cut", {0x80, 0x09, 0x02, 0x12, 0x01, 0x30, 0x40, 0x03},
         L({"+3 Count of update entries=02", "+4 rsvd=01", "+4 Entry Type[0]=02", "+5 Size of EID Range=01",
            "+6 First EID in Range=30", "+7 Physical Address=40", "+8 rsvd=00", "+8 Entry Type[1]=03"})},
        {"Routing Information Update response", {0x00, 0x09, 0x00, 0x01}, L({"+4 Payload=1 bytes"})},
        {"Get Routing Table Entries, more announced than present",
         {0x00, 0x0A, 0x00, 0xFF, 0x03, 0x01, 0x10, 0xA5, 0x01, 0x02, 0x01, 0x1D, 0x02, 0x11},
         L({"+4 Next Entry Handle=FF (no more)", "+5 Number of entries=03", "+6 Size of EID range[0]=01",
            "+7 Starting EID=10", "+8 Entry Type=02", "+8 Dyn/Static=1", "+8 Port number=05",
            "+9 PHY-Transport Binding ID=01", "+10 PHY-Media Type ID=02", "+11 Physical Address Size=01",
            "+12 Physical Address=1D", "+13 Size of EID range[1]=02", "+14 Starting EID=11"})},
        {"Get Routing Table Entries, complete and a byte more",
         {0x00, 0x0A, 0x00, 0x04, 0x01, 0x01, 0x10, 0x00, 0x01, 0x02, 0x00, 0x99},
         L({"+4 Next Entry Handle=04", "+5 Number of entries=01", "+6 Size of EID range[0]=01", "+7 Starting EID=10",
            "+8 Entry Type=00", "+8 Dyn/Static=0", "+8 Port number=00", "+9 PHY-Transport Binding ID=01",
            "+10 PHY-Media Type ID=02", "+11 Physical Address Size=00", "+12 Payload=1 bytes"})},
        {"Query Hop request", {0x80, 0x0F, 0x30, 0x01}, L({"+3 Target Endpoint ID=30", "+4 MCTP Message Type=01"})},
        {"Query Hop response, all types", {0x00, 0x0F, 0x00, 0x09, 0xFF, 0x00, 0x40, 0x00, 0x44},
         L({"+4 Next Bridge EID=09", "+5 Message Type=FF (all message types)", "+6 Max Incoming Txn Unit[15:8]=00",
            "+7 Max Incoming Txn Unit[7:0]=40", "+8 Max Outgoing Txn Unit[15:8]=00", "+9 Max Outgoing Txn Unit[7:0]=44"})},
        {"Query Hop response, one type", {0x00, 0x0F, 0x00, 0x09, 0x05},
         L({"+4 Next Bridge EID=09", "+5 Message Type=05 (SPDM)"})},
        {"Resolve UUID response", {0x00, 0x10, 0x00, 0x00, 0x01, 0x2A, 0x01, 0x02, 0x01, 0x3C},
         L({"+4 Next Entry Handle=00", "+5 Number of EID entries=01", "+6 EID[0]=2A", "+7 PHY-Transport Binding ID=01",
            "+8 PHY-Media Type ID=02", "+9 Physical Address Size=01", "+10 Physical Address=3C"})},
        {"Request TX Rate Limit request cut", {0x80, 0x12, 0x01, 0x02, 0x03, 0x04},
         L({"+3 EID TX Max Burst Size[23:16]=01", "+4 EID TX Max Burst Size[15:8]=02", "+5 EID TX Max Burst Size[7:0]=03",
            "+6 EID TX Max Data Rate[31:24]=04"})},
        {"Update Rate Limit request", {0x80, 0x13, 1, 2, 3, 4, 5, 6, 7, 8},
         L({"+3 EID TX Burst Size[23:16]=01", "+4 EID TX Burst Size[15:8]=02", "+5 EID TX Burst Size[7:0]=03",
            "+6 EID TX Data Rate Limit[31:24]=04", "+7 EID TX Data Rate Limit[23:16]=05",
            "+8 EID TX Data Rate Limit[15:8]=06", "+9 EID TX Data Rate Limit[7:0]=07", "+10 Payload=1 bytes"})},
        {"Query Supported Interfaces response", {0x00, 0x14, 0x00, 0x02, 0x01, 0x08, 0x02},
         L({"+4 Supported Interfaces Count=02", "+5 Interface Type[0]=01", "+6 Interface EID[0]=08",
            "+7 Interface Type[1]=02"})},
        {"Prepare for Endpoint Discovery with data", {0x80, 0x0B, 0x01, 0x02}, L({"+3 Payload=2 bytes"})},
        {"transport specific request", {0x80, 0xF0, 0x01, 0x02, 0x03, 0x04},
         L({"+3 PHY-Transport Binding ID=01", "+4 PHY-Media Type ID=02", "+5 Transport Specific Data=03",
            "+6 Transport Specific Data=04"})},
        {"transport specific response", {0x00, 0xF5, 0x00, 0x01, 0x02}, L({"+4 Payload=2 bytes"})},
        {"unknown command", {0x80, 0x3C, 0x01}, L({"+3 Payload=1 bytes"})},
    };
    for (const Case &c : cases) {
        QStringList all = Decode(c.body);
        // Bit 7 of the first byte is Rq; a response has it clear and carries a completion code.
        const bool request = !c.body.empty() && (c.body[0] & 0x80);
        // Counted in cells, not bytes: four from the first byte, one for the command code and one
        // for the completion code of a response. That makes 5 for a request and 6 for a response.
        const int header = 4 + 1 + (request ? 0 : 1);
        // mid() beyond the end returns an empty list, so a header that came out short is reported
        // here and not as missing data.
        ASSERT_GE(all.size(), header) << c.what;
        EXPECT_EQ(all.mid(header).join(QLatin1Char('\n')), c.data.join(QLatin1Char('\n'))) << c.what;
    }
}

// Long fixed layouts, checked by size and a few positions instead of a full list. The filler bytes
// count upwards, so a shifted or swapped byte shows in the value.
TEST(MctpControl, UuidListsAndRateFields)
{
    std::vector<quint8> uuid = {0x80, 0x10};
    for (int i = 0; i < 16; ++i)
        uuid.push_back(quint8(0xA0 + i));
    // Base 9 moves the labels only: body[2], the first UUID byte, becomes +11 and body[17] becomes
    // +26.
    QStringList got = Decode(uuid, 9);
    // Five header cells of a request, then one for each UUID byte; the assertion also guards the
    // indexing below.
    ASSERT_EQ(got.size(), 5 + 16);
    EXPECT_EQ(got[5], QStringLiteral("+11 UUID[0]=A0"));
    EXPECT_EQ(got.last(), QStringLiteral("+26 UUID[15]=AF"));
    // One more byte is the entry handle, which follows the UUID directly at +27.
    uuid.push_back(0x00);
    got = Decode(uuid, 9);
    EXPECT_EQ(got.last(), QStringLiteral("+27 Entry Handle=00 (first entries)"));

    // A response, so three header bytes precede the data. Data byte i holds the value i and is
    // labelled i + 4: cell 16 is +20 with 10h, cell 25 is +29 with 19h.
    std::vector<quint8> rates = {0x00, 0x11, 0x00};
    for (int i = 0; i < 26; ++i)
        rates.push_back(quint8(i));
    // The flags byte follows the 26 rate bytes at +30 and splits into three cells; 03h sets both
    // flag bits and leaves rsvd at 0.
    rates.push_back(0x03);
    got = Decode(rates);
    // Drops the six header cells of a response, so indexes into data equal the filler values.
    const QStringList data = got.mid(6);
    ASSERT_EQ(data.size(), 26 + 3);
    EXPECT_EQ(data[0], QStringLiteral("+4 Rx Buffer Size[31:24]=00"));
    EXPECT_EQ(data[16], QStringLiteral("+20 Max Supported Burst Size[23:16]=10"));
    EXPECT_EQ(data[25], QStringLiteral("+29 Present TX Data Rate[7:0]=19"));
    EXPECT_EQ(data.mid(26), L({"+30 rsvd=00", "+30 Transmit Rate limiting=1", "+30 Rate limiting Support=1"}));
    // Without the flags byte the list simply ends.
    rates.pop_back();
    EXPECT_EQ(Decode(rates).size(), 6 + 26);
}

// Header bytes and command data are told apart by colour, and the completion code counts as
// header.
TEST(MctpControl, HeaderColours)
{
    FieldGrid g;
    const quint8 body[] = {0x00, 0x02, 0x00, 0x0B};
    DecodeMctpControl(g, body, 4, 1);
    // One row per body byte, although the first row alone has four cells.
    ASSERT_EQ(g.size(), 4);
    for (int r = 0; r < 3; ++r)
        for (const FieldTextRow &c : g[r].cells)
            EXPECT_EQ(c.colour, kColourHeader) << c.name.toStdString();
    // The fourth byte is the first one after the completion code, here the endpoint ID 0Bh, and so
    // the first in the data colour.
    EXPECT_EQ(g[3].cells[0].colour, kColourData);
}
