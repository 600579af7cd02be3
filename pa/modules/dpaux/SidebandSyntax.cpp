/*
 * Holds constant tables that describe, bit by bit, the body of MST sideband messages, one table
 * for requests and one for replies. A caller takes a table from SidebandRequests or
 * SidebandReplies, finds the message with SidebandFindMessage and walks its field list up to the
 * terminating entry. Nothing here changes at run time, so no order of calls is needed. The value
 * texts are recognised by the address of their array, which ties DpSidebandValueCount to the
 * pointers stored in the field entries.
 */
#include "pa/modules/dpaux/SidebandSyntax.h"

namespace pa::modules::dpaux {

namespace {

// Indexed by the 3-bit Peer_Device_Type, so the eight entries cover every value the field can
// hold; value 3 gives SST_SINK.
const char *const kPeerTypes[8] = {"NONE",           "SOURCE_OR_SST_BRANCH_TO_UFP", "MST_BRANCH_OR_SST_BRANCH_TO_DFP",
                                   "SST_SINK",       "DP_TO_LEGACY",                "DP_TO_WIRELESS",
                                   "WIRELESS_TO_DP", "RESERVED"};

// Reason_For_NAK of a NACK reply, by value (INVALID_RAD: a relative address
// the branch cannot route); the values the MST message format leaves
// undefined have an empty text.
const char *const kNakReasons[16] = {"",          "WRITE_FAILURE", "INVALID_RAD",  "CRC_FAILURE",
                                     "BAD_PARAM", "DEFER",         "LINK_FAILURE", "NO_RESOURCES",
                                     "DPCD_FAIL", "I2C_NAK",       "ALLOCATE_FAIL", "",
                                     "",          "",              "",             ""};

// Leaves the value texts null; a field that has texts is written out in braces instead, as
// Reason_For_NAK is.
#define FLD(ref, bits, group, name) {ref, bits, group, name, nullptr}
// The zero width is what stops a walk over the list, so a list without this entry would be read
// past its end.
#define END {0, 0, 0, nullptr, nullptr}

// A message without a body still points to a list, so `fields` can be walked without a null check.
const SidebandFieldSyntax kNone[] = {END};

// requests
const SidebandFieldSyntax kConnectionStatusNotify[] = {
    FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"), FLD(0, 128, 0, "Global_Unique_Identifier"), FLD(0, 1, 0, "zero"),
    FLD(0, 1, 0, "Legacy_Device_Plug_Status"), FLD(0, 1, 0, "DisplayPort_Device_Plug_Status"),
    FLD(0, 1, 0, "Messaging_Capability_Status"), FLD(0, 1, 0, "Input_Port"), {0, 3, 0, "Peer_Device_Type", kPeerTypes}, END};
const SidebandFieldSyntax kEnumPathReq[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"), END};
// References count fields from zero, so 1 means Number_SDP_Streams. With three streams the sinks
// take 3 x 4 = 12 bits and the closing 255 entry adds four one-bit zeros to reach the byte
// boundary.
const SidebandFieldSyntax kAllocatePayloadReq[] = {
    FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "Number_SDP_Streams"), FLD(0, 1, 0, "zero"),
    FLD(0, 7, 0, "Virtual_Channel_Payload_Identifier"), FLD(0, 16, 0, "Payload_Bandwidth_Number"),
    FLD(1, 4, 0, "SDP_Stream_Sink"), FLD(255, 1, 0, "zeros"), END};
const SidebandFieldSyntax kQueryPayloadReq[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"), FLD(0, 1, 0, "zero"),
                                                FLD(0, 7, 0, "Virtual_Channel_Payload_Identifier"), END};
const SidebandFieldSyntax kResourceStatusNotify[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 3, 0, "Available_Streams"),
                                                     FLD(0, 1, 0, "FEC_Capability"), FLD(0, 128, 0, "Global_Unique_Identifier"),
                                                     FLD(0, 16, 0, "Available_PBN"), END};
const SidebandFieldSyntax kRemoteDpcdReadReq[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 20, 0, "DPCD_Address"),
                                                  FLD(0, 8, 0, "Number_Of_Bytes_To_Read"), FLD(2, 8, 0, "DPCD_Byte_Read"), END};
// Port, address and count fill 4 + 20 + 8 = 32 bits, so the data repeated by field 2 begins on a
// byte boundary.
const SidebandFieldSyntax kRemoteDpcdWriteReq[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 20, 0, "DPCD_Address"),
                                                   FLD(0, 8, 0, "Number_Of_Bytes_To_Write"), FLD(2, 8, 0, "Write_Data"), END};
// The fields of group 2 form one block per I2C transaction. The byte count (field 5) lies inside
// that block, so each transaction has its own: with n data bytes a block takes 24 + 8n bits, 32
// for one byte and 48 for three.
const SidebandFieldSyntax kRemoteI2cReadReq[] = {
    FLD(0, 2, 0, "Port_Number"), FLD(0, 2, 0, "zeros"), FLD(0, 4, 0, "Number_Of_I2C_Transactions"),
    FLD(0, 1, 2, "zero"), FLD(0, 7, 2, "Write_I2C_Device_Identifier"), FLD(0, 8, 2, "Number_Of_Bytes_To_Write"),
    FLD(5, 8, 2, "I2C_Data_To_Write"), FLD(0, 3, 2, "zeros"), FLD(0, 1, 2, "No_Stop_Bit"),
    FLD(0, 4, 2, "I2C_Transaction_Delay"), FLD(0, 1, 0, "zero"), FLD(0, 7, 0, "Read_I2C_Device_Identifier"),
    FLD(0, 8, 0, "Number_Of_Bytes_To_Read"), END};
const SidebandFieldSyntax kRemoteI2cWriteReq[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"), FLD(0, 1, 0, "zero"),
                                                  FLD(0, 7, 0, "Write_I2C_Device_Identifier"),
                                                  FLD(0, 8, 0, "Number_Of_Bytes_To_Write"), FLD(4, 8, 0, "I2C_Data_To_Write"), END};
const SidebandFieldSyntax kPortOnly[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"), END};
const SidebandFieldSyntax kSinkEventNotify[] = {FLD(0, 4, 0, "Port_Number"), FLD(0, 4, 0, "zeros"),
                                                FLD(0, 128, 0, "Global_Unique_Identifier"), FLD(0, 16, 0, "Event_Identifier"), END};

// replies
const SidebandFieldSyntax kLinkAddressRep[] = {
    FLD(0, 128, 0, "Global_Unique_Identifier"), FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Number_Of_ Ports"),
    FLD(0, 1, 2, "Input_Port"), FLD(0, 3, 2, "Peer_Device_Type"), FLD(0, 4, 2, "Port_Number"),
    FLD(0, 1, 2, "Messaging_Capability_Status"), FLD(0, 1, 2, "DisplayPort_Device_Plug_Status"),
    FLD(254, 1, 2, "Legacy_Device_Plug_Status"), FLD(254, 5, 2, "zeros"), FLD(254, 4, 2, "Number_SDP_Streams"),
    FLD(254, 4, 2, "Number_SDP_Stream_Sinks"), FLD(255, 6, 2, "zeros"), END};
const SidebandFieldSyntax kEnumPathRep[] = {FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Port_Number"),
                                            FLD(0, 16, 0, "Payload_Bandwidth_Number"), END};
const SidebandFieldSyntax kAllocatePayloadRep[] = {FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Port_Number"), FLD(0, 1, 0, "zero"),
                                                   FLD(0, 7, 0, "Virtual_Channel_Payload_Identifier"),
                                                   FLD(0, 16, 0, "Payload_Bandwidth_Number"), END};
const SidebandFieldSyntax kQueryPayloadRep[] = {FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Port_Number"),
                                                FLD(0, 16, 0, "Allocated_PBN"), END};
const SidebandFieldSyntax kDataReadRep[] = {FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Port_Number"),
                                            FLD(0, 8, 0, "Number_Of_Bytes_Read"), FLD(2, 8, 0, "Data_Read"), END};
// Replies put the zeros before the port number, the reverse of the requests, so kPortOnly cannot
// serve here.
const SidebandFieldSyntax kPortRep[] = {FLD(0, 4, 0, "zeros"), FLD(0, 4, 0, "Port_Number"), END};
// The reason is a full byte but its text array has 16 entries, so a value has to be checked
// against DpSidebandValueCount before it is used as an index.
const SidebandFieldSyntax kNackRep[] = {FLD(0, 128, 0, "Global_Unique_Identifier"), {0, 8, 0, "Reason_For_NAK", kNakReasons},
                                        FLD(0, 8, 0, "NAK_Data"), END};

#undef FLD
#undef END

// The entry count is taken from the array size, so a new message needs no other change here than
// its row.
const SidebandMsgSyntax kRequests[] = {
    {0x01, "LINK_ADDRESS", kNone},
    {0x02, "CONNECTION_STATUS_NOTIFY", kConnectionStatusNotify},
    {0x10, "ENUM_PATH_RESOURCES", kEnumPathReq},
    {0x11, "ALLOCATE_PAYLOAD", kAllocatePayloadReq},
    {0x12, "QUERY_PAYLOAD", kQueryPayloadReq},
    {0x13, "RESOURCE_STATUS_NOTIFY", kResourceStatusNotify},
    {0x14, "CLEAR_PAYLOAD_ID_TABLE", kNone},
    {0x20, "REMOTE_DPCD_READ", kRemoteDpcdReadReq},
    {0x21, "REMOTE_DPCD_WRITE", kRemoteDpcdWriteReq},
    {0x22, "REMOTE_I2C_READ", kRemoteI2cReadReq},
    {0x23, "REMOTE_I2C_WRITE", kRemoteI2cWriteReq},
    {0x24, "POWER_UP_PHY", kPortOnly},
    {0x25, "POWER_DOWN_PHY", kPortOnly},
    {0x30, "SINK_EVENT_NOTIFY", kSinkEventNotify},
    {0x38, "QUERY_STREAM_ENCRYPTION_STATUS", kNone},
};
// 0xFF and 0xFE lie above the identifiers of the other messages; 0xFE is the entry
// SidebandFindMessage falls back to.
const SidebandMsgSyntax kReplies[] = {
    {0x01, "LINK_ADDRESS", kLinkAddressRep},
    {0x10, "ENUM_PATH_RESOURCES", kEnumPathRep},
    {0x11, "ALLOCATE_PAYLOAD", kAllocatePayloadRep},
    {0x12, "QUERY_PAYLOAD", kQueryPayloadRep},
    {0x14, "CLEAR_PAYLOAD_ID_TABLE", kNone},
    {0x20, "REMOTE_DPCD_READ", kDataReadRep},
    {0x22, "REMOTE_I2C_READ", kDataReadRep},
    {0x24, "POWER_UP_PHY", kPortRep},
    {0x25, "POWER_DOWN_PHY", kPortRep},
    {0xFF, "NACK", kNackRep},
    {0xFE, "", kNone},
};

} // namespace

// The table object is made on the first call and lives until the program ends, so callers may keep
// the reference and pointers into it.
const SidebandMsgTable &SidebandRequests()
{
    static const SidebandMsgTable t{kRequests, int(sizeof kRequests / sizeof kRequests[0])};
    return t;
}

const SidebandMsgTable &SidebandReplies()
{
    static const SidebandMsgTable t{kReplies, int(sizeof kReplies / sizeof kReplies[0])};
    return t;
}

// Scans the whole table, so a later duplicate wins over an earlier one. The request table has no
// 0xFE entry, so there even `fallback` gives null for an unlisted identifier, and the result has
// to be checked.
const SidebandMsgSyntax *SidebandFindMessage(const SidebandMsgTable &table, int id, bool fallback)
{
    const SidebandMsgSyntax *found = nullptr, *fe = nullptr;
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].id == id)
            found = &table.entries[i];
        if (table.entries[i].id == 0xFE)
            fe = &table.entries[i];
    }
    return found ? found : (fallback ? fe : nullptr);
}

// Compares array addresses, not contents: a copy of the texts gives 0, as does null.
int DpSidebandValueCount(const char *const *texts)
{
    if (texts == kPeerTypes)
        return 8;
    return texts == kNakReasons ? 16 : 0;
}

} // namespace pa::modules::dpaux
