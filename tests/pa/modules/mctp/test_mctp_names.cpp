// The MCTP command names and the command key and name of a whole message.

#include "pa/modules/mctp/MctpNames.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pa::modules::mctp;

// Checks the MCTP name lookups with fixed inputs and expected text. The first test hands whole
// message bodies to MctpCommandSummary and compares the key and name that come back, cut bodies
// and an empty one included. The second calls the single lookup functions at the ends of their
// ranges, and the third counts the named codes of two tables, so a changed table shows up even
// where no single case covers it. The tests share no state and can run in any order.
TEST(MctpNames, CommandSummaryCases)
{
    struct Case {
        const char *name;
        int type;
        // The bytes behind the message type byte; the type itself travels in the field above.
        std::vector<quint8> body;
        // The expected key, or -1 with an empty name where the body yields no command. It is built
        // differently per type: PLDM puts its type above the command, so 02 and 11 give 0211h,
        // while CXL reads its opcode low byte first, so 01 51 gives 5101h.
        qint32 key;
        const char *command;
    } cases[] = {
        {"control", 0x00, {0x80, 0x05}, 0x05, "GetMessageTypeSupport"},
        {"control reserved", 0x00, {0x80, 0x17}, 0x17, "Reserved"},
        {"control transport", 0x00, {0x80, 0xF5}, 0xF5, "TransportSpecific"},
        {"control short", 0x00, {0x80}, -1, ""},
        {"PLDM", 0x01, {0x80, 0x02, 0x11}, 0x0211, "GetSensorReading"},
        {"PLDM type 0", 0x01, {0x80, 0x00, 0x03}, 0x0003, "GetPLDMVersion"},
        {"PLDM BIOS type", 0x01, {0x80, 0x03, 0x11}, -1, ""},
        {"NC-SI AEN", 0x02, {0, 0, 0, 0, 0xFF}, 0x7F, "AEN"},
        {"NC-SI 7Fh", 0x02, {0, 0, 0, 0, 0x7F}, -1, ""},
        {"NC-SI response", 0x02, {0, 0, 0, 0, 0x8A}, 0x0A, "Get Link Status"},
        {"NVMe-MI admin response", 0x04, {0x90, 0, 0, 0x06}, 0x8200, "NVMe Admin Command"},
        {"NVMe-MI command", 0x04, {0x08, 0, 0, 0x05}, 0x0105, "VPDRead"},
        {"NVMe-MI short", 0x04, {0x08, 0, 0}, 0x8100, "NVMe-MI Command"},
        {"NVMe-MI primitive", 0x04, {0x00, 0, 0, 0x02}, 0x8000, "Abort"},
        {"NVMe-MI primitive without opcode", 0x04, {0x80}, 0x8000, "Control Primitive"},
        {"SPDM", 0x05, {0x10, 0x84}, 0x84, "GET_VERSION"},
        {"SPDM one byte", 0x05, {0x10}, -1, ""},
        {"CXL FM API", 0x07, {0x00, 0x01, 0x00, 0x01, 0x51}, 0x5101, "GetPhysPortState"},
        {"CXL CCI same opcode", 0x08, {0x00, 0x01, 0x00, 0x01, 0x51}, -1, ""},
        {"CXL CCI", 0x08, {0x00, 0x01, 0x00, 0x00, 0x42}, 0x4200, "GetHealthInfo"},
        {"PCIe-MI opcode", 0x09, {0x08, 0, 0, 0x0A}, 0x010A, "PCIe-MI Opcode 0A"},
        {"PCIe-MI response", 0x09, {0x88}, 0x8001, "PCIe-MI Response"},
        {"PCIe-MI request", 0x09, {0x10}, 0x8000, "PCIe-MI Request"},
        {"Ethernet", 0x03, {1, 2, 3, 4, 5}, -1, ""},
        {"vendor", 0x7E, {0x80, 0x86, 1}, -1, ""},
        {"empty body", 0x00, {}, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty body is passed as a null pointer with size 0, so the function must test the
        // size before it reads.
        const MctpCommand r = MctpCommandSummary(c.type, c.body.empty() ? nullptr : c.body.data(), int(c.body.size()));
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.name, QString::fromLatin1(c.command));
    }
}

TEST(MctpNames, TablesAtTheirEdges)
{
    EXPECT_EQ(MctpControlCommandName(0x00), "Reserved");
    EXPECT_EQ(MctpControlCommandName(0x1E), "QueryMCTPDeviceType");
    EXPECT_EQ(MctpControlCommandName(0x1F), "Reserved");
    // A value wider than a byte still gets the name of the top range, while a negative one gets no
    // name.
    EXPECT_EQ(MctpControlCommandName(0x1234), "TransportSpecific");
    EXPECT_EQ(MctpControlCommandName(-1), "");
    EXPECT_EQ(NcsiCommandName(0x0F), "");
    EXPECT_EQ(NcsiCommandName(0x62), "Send NC SPDM Reply");
    EXPECT_EQ(NcsiCommandName(0x80), "");
    EXPECT_EQ(NvmeMiOpcodeName(0, 0xF0), "CtrlPrim VendorSpecific");
    EXPECT_EQ(NvmeMiOpcodeName(1, 0xC0), "NVMe-MI VendorSpecific");
    // A code without a name of its own falls back to the general name of its type; -1 in place of
    // the opcode does the same for type 4 below.
    EXPECT_EQ(NvmeMiOpcodeName(1, 0x0D), "NVMe-MI Command");
    EXPECT_EQ(NvmeMiOpcodeName(2, 0x03), "NVMe Admin Command");
    EXPECT_EQ(NvmeMiOpcodeName(4, 0x06), "Reserved");
    EXPECT_EQ(NvmeMiOpcodeName(4, -1), "PCIe Command");
    EXPECT_EQ(NvmeMiOpcodeName(3, 0), "");
    EXPECT_EQ(SpdmCodeName(0xE3), "NEGOTIATE_ALGORITHMS");
    EXPECT_EQ(SpdmCodeName(0x00), "");
    EXPECT_EQ(PldmCommandName(5, 0x22), "UpdateSecurityRevision");
    EXPECT_EQ(PldmCommandName(4, 0x04), "GetFRURecordByOption");
    EXPECT_EQ(PldmCommandName(2, 0x58), "RunInitAgent");
    EXPECT_EQ(CxlFmApiOpcodeName(0x5402), "SetLDAllocations");
    EXPECT_EQ(MctpMessageTypeName(0x06), "Secured Messages");
    EXPECT_EQ(MctpMessageTypeName(0x0A), "Reserved");
    EXPECT_EQ(MctpPacketTypeText(0x08), "CXL Type3 CCI");
    EXPECT_EQ(MctpEidText(0x00, true), "00 (Null EID)");
    EXPECT_EQ(MctpEidText(0x07, true), "07 (Reserved)");
    EXPECT_EQ(MctpEidText(0xFF, true), "FF (Broadcast)");
    // The flag decides whether special IDs are explained: the same FF stays bare without it.
    EXPECT_EQ(MctpEidText(0xFF, false), "FF");
    EXPECT_EQ(MctpEidText(0x08, true), "08");
}

TEST(MctpNames, NamedCodeCounts)
{
    // The NC-SI and SPDM tables name 68 and 60 codes.
    int ncsi = 0, spdm = 0;
    // Covers each value a code byte can take; adding or removing a named code means changing the
    // totals below.
    for (int c = 0; c < 256; ++c) {
        ncsi += !NcsiCommandName(c).isEmpty();
        spdm += !SpdmCodeName(c).isEmpty();
    }
    EXPECT_EQ(ncsi, 68);
    EXPECT_EQ(spdm, 60);
}
