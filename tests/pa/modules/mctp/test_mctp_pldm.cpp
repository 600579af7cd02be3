// The PLDM message decoder: header, names of types, commands and completion
// codes, the command layouts, counted arrays, GetPDR record data and the
// "Payload" tail, on bodies cut at every edge the layouts have.

#include "pa/modules/mctp/MctpPldm.h"
#include "tests/pa/modules/mctp/MctpGridLines.h"

#include <gtest/gtest.h>

using namespace pa::modules::mctp;
using mctptest::Bytes;
using mctptest::GridLines;
using Lines = std::vector<std::string>;

namespace {

// One string comes back per grid cell, in the order the decoder added them. base only moves the
// printed offsets; the default 1 labels the first body byte "+1".
Lines decode(const std::vector<quint8> &body, int base = 1)
{
    FieldGrid grid;
    DecodePldm(grid, body.data(), int(body.size()), base);
    return GridLines(grid);
}

// The header lines of a request (Rq 1) or response (Rq 0) of instance 0.
Lines header(bool request, const std::string &type, const std::string &command, int base = 1)
{
    // Builds the seven lines that the three header bytes give: four for byte 0, two for byte 1 and
    // one for byte 2. type and command are passed as finished text, for example "02 (Platform)",
    // so the comparison covers the decoder's names as well as its numbers. A response prints its
    // completion code as an eighth line, which the caller adds.
    auto l = [&](int i) { return "+" + std::to_string(base + i); };
    return {l(0) + " Rq(1)=" + (request ? "1" : "0"), l(0) + " D(1)=0", l(0) + " rsvd(1)=0",
            l(0) + " Instance ID(5)=00", l(1) + " Hdr Ver(2)=0", l(1) + " PLDM Type(6)=" + type,
            l(2) + " Command Code(8)=" + command};
}

// Joins a header with the field lines of a case. The right side has to be written as Lines{...},
// because C++ does not accept a bare braced list as an operand.
Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// expected is the whole output, header lines included, since the table is compared with decode()
// directly.
struct Case {
    const char *what;
    std::vector<quint8> body;
    Lines expected;
};

} // namespace

// A header byte that is missing drops its cells and nothing else. In the last body DFh is 1101
// 1111b, which gives Rq 1, D 1, rsvd 0 and instance 1Fh, and C2h is 11b for the version followed
// by 000010b for the type.
TEST(MctpPldm, ShortBodiesStopAtTheirLastByte)
{
    EXPECT_TRUE(decode({}).empty());
    EXPECT_EQ(decode(Bytes({0x80})), Lines({"+1 Rq(1)=1", "+1 D(1)=0", "+1 rsvd(1)=0", "+1 Instance ID(5)=00"}));
    // 12h: Rq clear, so a response; three bytes end before the completion code.
    EXPECT_EQ(decode(Bytes({0x12, 0x02, 0x11})),
              Lines({"+1 Rq(1)=0", "+1 D(1)=0", "+1 rsvd(1)=0", "+1 Instance ID(5)=12", "+2 Hdr Ver(2)=0",
                     "+2 PLDM Type(6)=02 (Platform)", "+3 Command Code(8)=11 (GetSensorReading)"}));
    // D and the header version are read from their own bits.
    EXPECT_EQ(decode(Bytes({0xDF, 0xC2})),
              Lines({"+1 Rq(1)=1", "+1 D(1)=1", "+1 rsvd(1)=0", "+1 Instance ID(5)=1F", "+2 Hdr Ver(2)=3",
                     "+2 PLDM Type(6)=02 (Platform)"}));
}

// The top bit of the first byte decides how a body is read. With 80h it is a request and its
// fields start at "+4"; with 00h it is a response, "+4" is the completion code and the fields
// start at "+5". What the layout does not use ends up in one "Payload" row, and there is no such
// row when nothing is left.
TEST(MctpPldm, CommandLayouts)
{
    // These are the texts of the PLDM Type row: the six-bit value in hex, then the name from the
    // type table. A type without a name shows "(?)", as the cases with type 09h expect.
    const std::string plat = "02 (Platform)", ctl = "00 (MessageControl)";
    // The GetPDR cases share their first 13 bytes and differ in flag and count. Count 03 00 reads
    // low byte first as 3, so of five bytes three are recordData. Flag 05h then leaves two for the
    // tail; flag 04h takes one as transferCRC and leaves one. Count 00 01 is 256 with a single
    // byte present: one recordData row, and neither CRC nor tail.
    const Case cases[] = {
        {"GetSensorReading request", Bytes({0x80, 0x02, 0x11, 0x05, 0x00, 0x01}),
         header(true, plat, "11 (GetSensorReading)") +
             Lines{"+4 SensorID(8)=05", "+5 SensorID(8)=00", "+6 RearmEventState(8)=01"}},
        {"GetSensorReading request cut after one byte", Bytes({0x80, 0x02, 0x11, 0x05}),
         header(true, plat, "11 (GetSensorReading)") + Lines{"+4 SensorID(8)=05"}},
        {"unknown PLDM type: every byte after the command in one tail",
         Bytes({0x80, 0x09, 0x01, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}),
         header(true, "09 (?)", "01") + Lines{"+4 Payload(8)=5 bytes"}},
        {"unknown type response: the tail starts after the completion code",
         Bytes({0x00, 0x09, 0x01, 0x00, 0xAA}),
         header(false, "09 (?)", "01") + Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 Payload(8)=1 bytes"}},
        {"GetPLDMVersion response, command-specific code", Bytes({0x00, 0x00, 0x03, 0x81}),
         header(false, ctl, "03 (GetPLDMVersion)") +
             Lines{"+4 Completion Code(8)=81 (INVALID_TRANSFER_OPERATION_FLAG)"}},
        {"GetTID response: 81h has no name there", Bytes({0x00, 0x00, 0x02, 0x81}),
         header(false, ctl, "02 (GetTID)") + Lines{"+4 Completion Code(8)=81"}},
        {"GetTID response", Bytes({0x00, 0x00, 0x02, 0x00, 0x09}),
         header(false, ctl, "02 (GetTID)") + Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 TID(8)=09"}},
        {"GetTID request has no fields", Bytes({0x80, 0x00, 0x02, 0x33, 0x44}),
         header(true, ctl, "02 (GetTID)") + Lines{"+4 Payload(8)=2 bytes"}},
        {"GetPLDMVersion request cut inside the handle", Bytes({0x80, 0x00, 0x03, 0x01, 0x02}),
         header(true, ctl, "03 (GetPLDMVersion)") +
             Lines{"+4 DataTransferHandle(8)=01", "+5 DataTransferHandle(8)=02"}},
        {"GetPLDMVersion response: version data takes the rest",
         Bytes({0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0xF1, 0xF0}),
         header(false, ctl, "03 (GetPLDMVersion)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 NextDataTransferHandle(8)=00",
                   "+6 NextDataTransferHandle(8)=00", "+7 NextDataTransferHandle(8)=00",
                   "+8 NextDataTransferHandle(8)=00", "+9 TransferFlag(8)=05", "+10 PLDMVersionData(8)=F1",
                   "+11 PLDMVersionData(8)=F0"}},
        {"GetPDR response, flag 05h, count 3, five data bytes",
         Bytes({0x00, 0x02, 0x51, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x05, 0x03, 0x00, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4}),
         header(false, plat, "51 (GetPDR)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 nextRecordHandle(8)=01", "+6 nextRecordHandle(8)=02",
                   "+7 nextRecordHandle(8)=03", "+8 nextRecordHandle(8)=04", "+9 nextDataTransferHandle(8)=05",
                   "+10 nextDataTransferHandle(8)=06", "+11 nextDataTransferHandle(8)=07",
                   "+12 nextDataTransferHandle(8)=08", "+13 transferFlag(8)=05", "+14 responseCount(8)=03",
                   "+15 responseCount(8)=00", "+16 recordData(8)=D0", "+17 recordData(8)=D1",
                   "+18 recordData(8)=D2", "+19 Payload(8)=2 bytes"}},
        {"GetPDR response, flag 04h (End): the CRC follows the data",
         Bytes({0x00, 0x02, 0x51, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x04, 0x03, 0x00, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4}),
         header(false, plat, "51 (GetPDR)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 nextRecordHandle(8)=01", "+6 nextRecordHandle(8)=02",
                   "+7 nextRecordHandle(8)=03", "+8 nextRecordHandle(8)=04", "+9 nextDataTransferHandle(8)=05",
                   "+10 nextDataTransferHandle(8)=06", "+11 nextDataTransferHandle(8)=07",
                   "+12 nextDataTransferHandle(8)=08", "+13 transferFlag(8)=04", "+14 responseCount(8)=03",
                   "+15 responseCount(8)=00", "+16 recordData(8)=D0", "+17 recordData(8)=D1",
                   "+18 recordData(8)=D2", "+19 transferCRC(8)=D3", "+20 Payload(8)=1 bytes"}},
        {"GetPDR response: a count above the bytes present shows what there is",
         Bytes({0x00, 0x02, 0x51, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x04, 0x00, 0x01, 0xD0}),
         header(false, plat, "51 (GetPDR)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 nextRecordHandle(8)=01", "+6 nextRecordHandle(8)=02",
                   "+7 nextRecordHandle(8)=03", "+8 nextRecordHandle(8)=04", "+9 nextDataTransferHandle(8)=05",
                   "+10 nextDataTransferHandle(8)=06", "+11 nextDataTransferHandle(8)=07",
                   "+12 nextDataTransferHandle(8)=08", "+13 transferFlag(8)=04", "+14 responseCount(8)=00",
                   "+15 responseCount(8)=01", "+16 recordData(8)=D0"}},
        {"SetStateEffecterStates: count 2, three bytes of states",
         Bytes({0x80, 0x02, 0x39, 0x07, 0x00, 0x02, 0x01, 0x02, 0x00}),
         header(true, plat, "39 (SetStateEffecterStates)") +
             Lines{"+4 effecterID(8)=07", "+5 effecterID(8)=00", "+6 compositeEffecterCount(8)=02",
                   "+7 setRequest[0](8)=01", "+8 effecterState[0](8)=02", "+9 setRequest[1](8)=00"}},
        {"GetStateSensorReadings response: the bytes after the last sensor go to the tail",
         Bytes({0x00, 0x02, 0x21, 0x00, 0x01, 0x00, 0x02, 0x03, 0x04, 0xEE}),
         header(false, plat, "21 (GetStateSensorReadings)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 compositeSensorCount(8)=01",
                   "+6 sensorOperationalState[0](8)=00", "+7 presentState[0](8)=02", "+8 previousState[0](8)=03",
                   "+9 eventState[0](8)=04", "+10 Payload(8)=1 bytes"}},
        {"SetNumericEffecterValue: the value takes the rest whatever the size says",
         Bytes({0x80, 0x02, 0x31, 0x02, 0x00, 0x00, 0x11, 0x22, 0x33}),
         header(true, plat, "31 (SetNumericEffecterValue)") +
             Lines{"+4 EffecterID(8)=02", "+5 EffecterID(8)=00", "+6 EffecterDataSize(8)=00",
                   "+7 EffecterValue(8)=11", "+8 EffecterValue(8)=22", "+9 EffecterValue(8)=33"}},
        {"error response of GetSensorReading", Bytes({0x00, 0x02, 0x11, 0x02}),
         header(false, plat, "11 (GetSensorReading)") + Lines{"+4 Completion Code(8)=02 (ERROR_INVALID_DATA)"}},
        {"GetFRURecordTable request and its tail", Bytes({0x80, 0x04, 0x02, 1, 2, 3, 4, 0x01, 0x99}),
         header(true, "04 (FRU)", "02 (GetFRURecordTable)") +
             Lines{"+4 DataTransferHandle(8)=01", "+5 DataTransferHandle(8)=02", "+6 DataTransferHandle(8)=03",
                   "+7 DataTransferHandle(8)=04", "+8 TransferOperationFlag(8)=01", "+9 Payload(8)=1 bytes"}},
        {"GetStatus response", Bytes({0x00, 0x05, 0x1B, 0x00, 3, 2, 1, 0, 0x64, 0x00, 1, 0, 0, 0}),
         header(false, "05 (Firmware)", "1B (GetStatus)") +
             Lines{"+4 Completion Code(8)=00 (SUCCESS)", "+5 CurrentState(8)=03", "+6 PreviousState(8)=02",
                   "+7 AuxState(8)=01", "+8 AuxStateStatus(8)=00", "+9 ProgressPercent(8)=64",
                   "+10 ReasonCode(8)=00", "+11 UpdateOptionFlagsEnabled(8)=01",
                   "+12 UpdateOptionFlagsEnabled(8)=00", "+13 UpdateOptionFlagsEnabled(8)=00",
                   "+14 UpdateOptionFlagsEnabled(8)=00"}},
    };
    // The counted arrays repeat a group of fields, not a single byte. SetStateEffecterStates with
    // count 2 wants two pairs, and its three bytes fill one pair and the first half of the next,
    // which still gets its row. GetStateSensorReadings uses four bytes per sensor, so count 1
    // leaves the fifth byte to the tail. A failing case prints its what text and the loop goes on.
    for (const Case &c : cases)
        EXPECT_EQ(decode(c.body), c.expected) << c.what;
}

// Here no count byte is in the message: the command itself fixes the number of elements, 32 for
// PLDMCommands and 8 for PLDMTypes. Both directions are covered, a body longer than the array and
// one that ends inside it.
TEST(MctpPldm, FixedCountArraysAndTheirTail)
{
    // GetPLDMCommands response: 32 command bytes, then 8 more counted in one row.
    std::vector<quint8> body = {0x00, 0x00, 0x05, 0x00};
    // Each added byte equals its own array index, so element 31 must read 1Fh. The last eight
    // values, 20h to 27h, lie past the array and may appear only as a count.
    for (int i = 0; i < 40; ++i)
        body.push_back(quint8(i));
    // With base 5 the header takes +5..+7 and the completion code +8. The array therefore runs
    // from +9 to +40, and the tail starts at +41.
    const Lines lines = decode(body, 5);
    // The eight lines are the seven header cells and the completion code; then come 32 elements
    // and one tail row. The check has to hold before lines[40] is read.
    ASSERT_EQ(lines.size(), 8u + 32u + 1u);
    EXPECT_EQ(lines[8], "+9 PLDMCommands[0](8)=00");
    EXPECT_EQ(lines[39], "+40 PLDMCommands[31](8)=1F");
    EXPECT_EQ(lines[40], "+41 Payload(8)=8 bytes");
    // GetPLDMTypes response cut after three of its eight bytes: no tail.
    const Lines types = decode(Bytes({0x00, 0x00, 0x04, 0x00, 0x1D, 0x00, 0x00}));
    // The first four bytes give eight lines, so begin() + 8 is the first array row. The three
    // elements present are listed, and the five missing ones leave no mark.
    EXPECT_EQ(Lines(types.begin() + 8, types.end()),
              Lines({"+5 PLDMTypes[0](8)=1D", "+6 PLDMTypes[1](8)=00", "+7 PLDMTypes[2](8)=00"}));
}

// Looks at the grid itself, because the text lines carry no colour. Rows and cells differ here:
// one row stands for one body byte, and the four bit fields of byte 0 share the row labelled "+5".
TEST(MctpPldm, RowsFollowTheOffsetBaseAndColours)
{
    FieldGrid grid;
    const std::vector<quint8> body = Bytes({0x00, 0x02, 0x11, 0x00, 0x01});
    DecodePldm(grid, body.data(), int(body.size()), 5);
    // Five bytes give five rows. The loop below indexes the grid and labels up to 4, so a wrong
    // count must end the test here.
    ASSERT_EQ(grid.size(), 5);
    const char *labels[] = {"+5", "+6", "+7", "+8", "+9"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(grid[i].label, labels[i]);
        // The first four rows, three header bytes and the completion code, have the header colour.
        // The sensor data byte at "+9" is the first white one, and each cell of a row must have
        // the row's colour.
        for (const auto &cell : grid[i].cells)
            EXPECT_EQ(cell.colour, i < 4 ? "#FCF3CF" : "#FFFFFF") << labels[i];
    }
}

TEST(MctpPldm, NameTables)
{
    // 3Fh is the highest value the six-bit type field can hold.
    EXPECT_EQ(PldmTypeName(0x3F), "OEM");
    EXPECT_EQ(PldmTypeName(0x07), "FILE");
    // The two kinds of lookup report an unknown value differently: a type gives "?", which the
    // header row prints in brackets, while a completion code gives an empty string, and the row
    // then shows the number alone.
    EXPECT_EQ(PldmTypeName(0x08), "?");
    EXPECT_EQ(PldmCompletionCodeName(0x23), "ERROR_UNEXPECTED_TRANSFER_FLAG_OPERATION");
    // 80h has no name of its own. It gets one only together with a type and command, as the table
    // below shows for type 0, command 03h.
    EXPECT_EQ(PldmCompletionCodeName(0x80), "");
    // An empty name means that the lookup must find nothing. The rows for type 0 show that a code
    // belongs to its command: 83h is named for both 03h and 05h, 80h only for 03h and 84h only for
    // 05h. The last row expects a name for 22h under type 2, although that type has no
    // command-specific names.
    struct {
        int type, command, code;
        const char *name;
    } const codes[] = {
        {0, 0x03, 0x80, "INVALID_DATA_TRANSFER_HANDLE"},
        {0, 0x03, 0x83, "INVALID_PLDM_TYPE_IN_REQUEST_DATA"},
        {0, 0x05, 0x83, "INVALID_PLDM_TYPE_IN_REQUEST_DATA"},
        {0, 0x05, 0x84, "INVALID_PLDM_VERSION_IN_REQUEST_DATA"},
        {0, 0x05, 0x80, ""},
        {0, 0x03, 0x84, ""},
        {2, 0x03, 0x81, ""},   // type 02h has no command-specific names here
        {2, 0x51, 0x22, "ERROR_INVALID_DATA_TRANSFER_HANDLE"},
    };
    // Type, command and code are all printed on a failure, in decimal, so 0x51 shows up as 81 and
    // 0x83 as 131.
    for (const auto &c : codes)
        EXPECT_EQ(PldmCommandCompletionCodeName(c.type, c.command, c.code), c.name)
            << c.type << " " << c.command << " " << c.code;
}
