#include "pa/modules/mctp/MctpNames.h"

namespace pa::modules::mctp {

namespace {

struct Named {
    int code;
    const char *name;
};

template <size_t N> QString lookup(const Named (&table)[N], int code)
{
    for (const Named &n : table)
        if (n.code == code)
            return QString::fromLatin1(n.name);
    return QString();
}

QString hex2(int v)
{
    static const char digits[] = "0123456789ABCDEF";
    const QChar c[2] = {QLatin1Char(digits[(v >> 4) & 15]), QLatin1Char(digits[v & 15])};
    return QString(c, 2);
}

} // namespace

QString MctpControlCommandName(int code)
{
    static const char *const names[] = {
        "Reserved",           "SetEndpointID",           "GetEndpointID",
        "GetEndpointUUID",    "GetMCTPVersionSupport",   "GetMessageTypeSupport",
        "GetVendorMessageSupport", "ResolveEndpointID",  "AllocateEndpointIDs",
        "RoutingInfoUpdate",  "GetRoutingTableEntries",  "PrepareForEndpointDiscovery",
        "EndpointDiscovery",  "DiscoveryNotify",         "GetNetworkID",
        "QueryHop",           "ResolveUUID",             "QueryRateLimit",
        "RequestTxRateLimit", "UpdateRateLimit",         "QuerySupportedInterfaces",
        "QueryEndpointAdvancedCapabilities", "Reserved", "Reserved",
        "Reserved",           "Reserved",                "RequestEIDPool",
        "ReleaseEIDPool",     "QuerySupportedRecoveryActions", "RecoveryRequest",
        "QueryMCTPDeviceType",
    };
    if (code < 0)
        return QString();
    if (code >= 0xF0)
        return QStringLiteral("TransportSpecific");
    if (code < int(sizeof(names) / sizeof(names[0])))
        return QString::fromLatin1(names[code]);
    return QStringLiteral("Reserved");
}

QString PldmCommandName(int pldmType, int code)
{
    static const Named type0[] = {
        {0x01, "SetTID"}, {0x02, "GetTID"}, {0x03, "GetPLDMVersion"}, {0x04, "GetPLDMTypes"},
        {0x05, "GetPLDMCommands"}, {0x06, "SelectPLDMVersion"}, {0x07, "NegotiateTransferParameters"},
        {0x08, "MultipartSend"}, {0x09, "MultipartReceive"},
    };
    static const Named type2[] = {
        {0x03, "GetTerminusUID"}, {0x04, "SetEventReceiver"}, {0x05, "GetEventReceiver"},
        {0x0A, "PlatformEventMessage"}, {0x0B, "PollForPlatformEventMsg"}, {0x0C, "EventMessageSupported"},
        {0x0D, "EventMessageBufferSize"}, {0x10, "SetNumericSensorEnable"}, {0x11, "GetSensorReading"},
        {0x12, "GetSensorThresholds"}, {0x13, "SetSensorThresholds"}, {0x14, "RestoreSensorThresholds"},
        {0x15, "GetSensorHysteresis"}, {0x16, "SetSensorHysteresis"}, {0x17, "InitNumericSensor"},
        {0x20, "SetStateSensorEnables"}, {0x21, "GetStateSensorReadings"}, {0x22, "InitStateSensor"},
        {0x30, "SetNumericEffecterEnable"}, {0x31, "SetNumericEffecterValue"}, {0x32, "GetNumericEffecterValue"},
        {0x38, "SetStateEffecterEnables"}, {0x39, "SetStateEffecterStates"}, {0x3A, "GetStateEffecterStates"},
        {0x40, "GetPLDMEventLogInfo"}, {0x41, "EnablePLDMEventLogging"}, {0x42, "ClearPLDMEventLog"},
        {0x43, "GetPLDMEventLogTimestamp"}, {0x44, "SetPLDMEventLogTimestamp"}, {0x45, "ReadPLDMEventLog"},
        {0x46, "GetPLDMEventLogPolicyInfo"}, {0x47, "SetPLDMEventLogPolicy"}, {0x48, "FindPLDMEventLogEntry"},
        {0x50, "GetPDRRepositoryInfo"}, {0x51, "GetPDR"}, {0x52, "FindPDR"}, {0x53, "GetPDRRepositorySignature"},
        {0x58, "RunInitAgent"},
    };
    static const Named type4[] = {
        {0x01, "GetFRURecordTableMetadata"}, {0x02, "GetFRURecordTable"}, {0x03, "SetFRURecordTable"},
        {0x04, "GetFRURecordByOption"},
    };
    static const Named type5[] = {
        {0x01, "QueryDeviceIdentifiers"}, {0x02, "GetFirmwareParameters"}, {0x03, "QueryDownstreamDevices"},
        {0x04, "QueryDownstreamIdentifiers"}, {0x05, "GetDnstrFirmwareParameters"}, {0x10, "RequestUpdate"},
        {0x11, "GetPackageData"}, {0x12, "GetDeviceMetaData"}, {0x13, "PassComponentTable"},
        {0x14, "UpdateComponent"}, {0x15, "RequestFirmwareData"}, {0x16, "TransferComplete"},
        {0x17, "VerifyComplete"}, {0x18, "ApplyComplete"}, {0x19, "GetMetaData"}, {0x1A, "ActivateFirmware"},
        {0x1B, "GetStatus"}, {0x1C, "CancelUpdateComponent"}, {0x1D, "CancelUpdate"},
        {0x1E, "ActivatePendingCompImgSet"}, {0x1F, "ActivatePendingCompImg"}, {0x20, "RequestDnstrDeviceUpdate"},
        {0x21, "GetComponentOpaqueData"}, {0x22, "UpdateSecurityRevision"},
    };
    switch (pldmType) {
    case 0: return lookup(type0, code);
    case 2: return lookup(type2, code);
    case 4: return lookup(type4, code);
    case 5: return lookup(type5, code);
    default: return QString();
    }
}

QString NcsiCommandName(int command)
{
    static const Named names[] = {
        {0x00, "Clear Initial State"}, {0x01, "Select Package"}, {0x02, "Deselect Package"},
        {0x03, "Enable Channel"}, {0x04, "Disable Channel"}, {0x05, "Reset Channel"},
        {0x06, "Enable Channel Network TX"}, {0x07, "Disable Channel Network TX"}, {0x08, "AEN Enable"},
        {0x09, "Set Link"}, {0x0A, "Get Link Status"}, {0x0B, "Set VLAN Filter"}, {0x0C, "Enable VLAN"},
        {0x0D, "Disable VLAN"}, {0x0E, "Set MAC Address"}, {0x10, "Enable Broadcast Filter"},
        {0x11, "Disable Broadcast Filter"}, {0x12, "Enable Global Multicast Filter"},
        {0x13, "Disable Global Multicast Filter"}, {0x14, "Set NC-SI Flow Control"}, {0x15, "Get Version ID"},
        {0x16, "Get Capabilities"}, {0x17, "Get Parameters"}, {0x18, "Get Controller Packet Statistics"},
        {0x19, "Get NC-SI Statistics"}, {0x1A, "Get NC-SI Pass-through Statistics"}, {0x1B, "Get Package Status"},
        {0x25, "Get NC Capabilities and Settings"}, {0x26, "Set NC Configuration"}, {0x27, "Get PF Assignment"},
        {0x28, "Set PF Assignment"}, {0x29, "Get Channel Configuration"}, {0x2A, "Set Channel Configuration"},
        {0x2B, "Get Partition Configuration"}, {0x2C, "Set Partition Configuration"}, {0x2D, "Get Boot Config"},
        {0x2E, "Set Boot Config"}, {0x2F, "Get Partition Statistics"}, {0x30, "Set Module Management Data"},
        {0x31, "Get FC Link Status"}, {0x32, "Get Module Management Data"}, {0x33, "Set Pass-through Mode Control"},
        {0x34, "Get Pass-through Mode"}, {0x35, "Get VF Allocation"}, {0x36, "Set VF Allocation"},
        {0x38, "Get InfiniBand Link Status"}, {0x39, "Get InfiniBand Statistics"}, {0x47, "Settings Commit"},
        {0x48, "Get ASIC Temperature"}, {0x49, "Get Ambient Temperature"}, {0x4A, "Get Transceiver Temperature"},
        {0x4B, "Thermal Shutdown Control"}, {0x4C, "Transmit Data to NC"}, {0x4D, "Receive Data from NC"},
        {0x4E, "Get Inventory Information"}, {0x50, "OEM Command"}, {0x51, "PLDM Request"},
        {0x52, "Get Package UUID"}, {0x53, "Query and Set OEM AEN"}, {0x54, "Get Supported Media"},
        {0x55, "Transport-specific AEN Enable"}, {0x56, "Query Pending NC PLDM Request"},
        {0x57, "Send NC PLDM Reply"}, {0x58, "Get MC MAC Address"}, {0x60, "SPDM"},
        {0x61, "Query Pending NC SPDM Request"}, {0x62, "Send NC SPDM Reply"}, {0x7F, "AEN"},
    };
    return lookup(names, command);
}

QString NvmeMiOpcodeName(int nmimt, int opcode)
{
    switch (nmimt) {
    case 0: {
        static const Named names[] = {{0x00, "Pause"}, {0x01, "Resume"}, {0x02, "Abort"}, {0x03, "GetState"},
                                      {0x04, "Replay"}};
        if (opcode < 0)
            return QStringLiteral("Control Primitive");
        const QString n = lookup(names, opcode);
        if (!n.isEmpty())
            return n;
        return opcode >= 0xF0 ? QStringLiteral("CtrlPrim VendorSpecific") : QStringLiteral("Control Primitive");
    }
    case 1: {
        static const Named names[] = {
            {0x00, "ReadNVMeMIDataStruct"}, {0x01, "NVMSubsysHealthPoll"}, {0x02, "CtrlHealthPoll"},
            {0x03, "ConfigurationSet"}, {0x04, "ConfigurationGet"}, {0x05, "VPDRead"}, {0x06, "VPDWrite"},
            {0x07, "Reset"}, {0x08, "SESReceive"}, {0x09, "SESSend"}, {0x0A, "MEBRead"}, {0x0B, "MEBWrite"},
            {0x0C, "Shutdown"},
        };
        if (opcode < 0)
            return QStringLiteral("NVMe-MI Command");
        const QString n = lookup(names, opcode);
        if (!n.isEmpty())
            return n;
        return opcode >= 0xC0 ? QStringLiteral("NVMe-MI VendorSpecific") : QStringLiteral("NVMe-MI Command");
    }
    case 2: {
        static const Named names[] = {
            {0x00, "DeleteIOSubQ"}, {0x01, "CreateIOSubQ"}, {0x02, "GetLogPage"}, {0x04, "DeleteIOCompQ"},
            {0x05, "CreateIOCompQ"}, {0x06, "Identify"}, {0x08, "Abort"}, {0x09, "SetFeatures"},
            {0x0A, "GetFeatures"}, {0x0C, "AsyncEventReq"}, {0x0D, "NamespaceMgmt"}, {0x10, "FirmwareCommit"},
            {0x11, "FirmwareDownload"}, {0x14, "DeviceSelfTest"}, {0x15, "NamespaceAttach"}, {0x18, "KeepAlive"},
            {0x19, "DirectiveSend"}, {0x1A, "DirectiveReceive"}, {0x1C, "VirtualizationMgmt"},
            {0x1D, "NVMeMISend"}, {0x1E, "NVMeMIReceive"}, {0x20, "CapacityMgmt"}, {0x24, "Lockdown"},
            {0x7C, "DoorbellBufferCfg"}, {0x80, "FormatNVM"}, {0x81, "SecuritySend"}, {0x82, "SecurityReceive"},
            {0x84, "Sanitize"}, {0x86, "GetLBAStatus"},
        };
        const QString n = lookup(names, opcode);
        return n.isEmpty() ? QStringLiteral("NVMe Admin Command") : n;
    }
    case 4: {
        static const Named names[] = {{0x00, "PCIeConfigRead"}, {0x01, "PCIeConfigWrite"}, {0x02, "PCIeMemRead"},
                                      {0x03, "PCIeMemWrite"},   {0x04, "PCIeIORead"},      {0x05, "PCIeIOWrite"}};
        if (opcode < 0)
            return QStringLiteral("PCIe Command");
        const QString n = lookup(names, opcode);
        return n.isEmpty() ? QStringLiteral("Reserved") : n;
    }
    default:
        return QString();
    }
}

QString SpdmCodeName(int code)
{
    static const Named names[] = {
        {0x01, "DIGESTS"}, {0x02, "CERTIFICATE"}, {0x03, "CHALLENGE_AUTH"}, {0x04, "VERSION"},
        {0x05, "CHUNK_SEND_ACK"}, {0x06, "CHUNK_GET_RSP"}, {0x07, "ENDPOINT_INFO"}, {0x08, "SLOT_MANAGEMENT_RESP"},
        {0x60, "MEASUREMENTS"}, {0x61, "CAPABILITIES"}, {0x62, "SUPPORTED_EVENT_TYPES"}, {0x63, "ALGORITHMS"},
        {0x64, "KEY_EXCHANGE_RSP"}, {0x65, "FINISH_RSP"}, {0x66, "PSK_EXCHANGE_RSP"}, {0x67, "PSK_FINISH_RSP"},
        {0x68, "HEARTBEAT_ACK"}, {0x69, "KEY_UPDATE_ACK"}, {0x6A, "ENCAP_REQ"}, {0x6B, "ENCAP_RSP_ACK"},
        {0x6C, "END_SESSION_ACK"}, {0x6D, "CSR"}, {0x6E, "SET_CERTIFICATE_RSP"},
        {0x6F, "MEASUREMENT_EXTENSION_LOG"}, {0x70, "SUBSCRIBE_EVENT_TYPES_ACK"}, {0x71, "EVENT_ACK"},
        {0x7C, "KEY_PAIR_INFO"}, {0x7D, "SET_KEY_PAIR_INFO_ACK"}, {0x7E, "VENDOR_DEFINED_RESPONSE"},
        {0x7F, "ERROR"}, {0x81, "GET_DIGESTS"}, {0x82, "GET_CERTIFICATE"}, {0x83, "CHALLENGE"},
        {0x84, "GET_VERSION"}, {0x85, "CHUNK_SEND"}, {0x86, "CHUNK_GET"}, {0x87, "GET_ENDPOINT_INFO"},
        {0x88, "SLOT_MANAGEMENT"}, {0xE0, "GET_MEASUREMENTS"}, {0xE1, "GET_CAPABILITIES"},
        {0xE2, "GET_SUPPORTED_EVENT_TYPES"}, {0xE3, "NEGOTIATE_ALGORITHMS"}, {0xE4, "KEY_EXCHANGE"},
        {0xE5, "FINISH"}, {0xE6, "PSK_EXCHANGE"}, {0xE7, "PSK_FINISH"}, {0xE8, "HEARTBEAT"},
        {0xE9, "KEY_UPDATE"}, {0xEA, "GET_ENCAP_REQ"}, {0xEB, "DELIVER_ENCAP_RSP"}, {0xEC, "END_SESSION"},
        {0xED, "GET_CSR"}, {0xEE, "SET_CERTIFICATE"}, {0xEF, "GET_MEASUREMENT_EXTENSION_LOG"},
        {0xF0, "SUBSCRIBE_EVENT_TYPES"}, {0xF1, "SEND_EVENT"}, {0xFC, "GET_KEY_PAIR_INFO"},
        {0xFD, "SET_KEY_PAIR_INFO"}, {0xFE, "VENDOR_DEFINED_REQUEST"}, {0xFF, "RESPOND_IF_READY"},
    };
    return lookup(names, code);
}

QString CxlFmApiOpcodeName(int opcode)
{
    static const Named names[] = {
        {0x0001, "Identify"}, {0x0002, "BgOpStatus"}, {0x0003, "GetRspMsgLimit"}, {0x0004, "SetRspMsgLimit"},
        {0x5100, "IdentifySwitchDev"}, {0x5101, "GetPhysPortState"}, {0x5102, "PhysPortControl"},
        {0x5103, "SendPPBCfgReq"}, {0x5200, "GetVCSInfo"}, {0x5201, "BindvPPB"}, {0x5202, "UnbindvPPB"},
        {0x5203, "GenerateAEREvent"}, {0x5300, "TunnelMgmtCmd"}, {0x5301, "SendLDCfgReq"},
        {0x5302, "SendLDMemReq"}, {0x5400, "GetLDInfo"}, {0x5401, "GetLDAllocations"}, {0x5402, "SetLDAllocations"},
    };
    return lookup(names, opcode);
}

QString CxlCciOpcodeName(int opcode)
{
    static const Named names[] = {
        {0x0001, "Identify"}, {0x0002, "BgOpStatus"}, {0x0003, "GetRspMsgLimit"}, {0x0004, "SetRspMsgLimit"},
        {0x0100, "GetEventRecords"}, {0x0101, "ClearEventRecords"}, {0x0102, "GetEventIntPolicy"},
        {0x0103, "SetEventIntPolicy"}, {0x0200, "GetFWInfo"}, {0x0201, "TransferFW"}, {0x0202, "ActivateFW"},
        {0x0400, "GetSupportedLogs"}, {0x0401, "GetLog"}, {0x4000, "IdentifyMemDev"}, {0x4100, "GetPartitionInfo"},
        {0x4101, "SetPartitionInfo"}, {0x4102, "GetLSA"}, {0x4103, "SetLSA"}, {0x4200, "GetHealthInfo"},
    };
    return lookup(names, opcode);
}

MctpCommand MctpCommandSummary(int type, const quint8 *body, int length)
{
    MctpCommand c;
    if (!body || length <= 0)
        return c;
    switch (type) {
    case 0x00:
        if (length >= 2) {
            c.key = body[1];
            c.name = MctpControlCommandName(body[1]);
        }
        break;
    case 0x01:
        if (length >= 3) {
            c.key = (body[1] & 0x3F) * 256 + body[2];
            c.name = PldmCommandName(body[1] & 0x3F, body[2]);
        }
        break;
    case 0x02:
        if (length >= 5) {
            c.key = body[4] & 0x7F;
            // Only FFh, the AEN packet, is named by the code 7Fh.
            if (c.key != 0x7F || body[4] == 0xFF)
                c.name = NcsiCommandName(c.key);
        }
        break;
    case 0x04: {
        const int nmimt = (body[0] >> 3) & 0x0F;
        const bool response = (body[0] & 0x80) != 0;
        const int opcode = (!response && length >= 4) ? body[3] : -1;
        c.key = (nmimt == 1 && opcode >= 0) ? 0x100 + opcode : (0x80 + nmimt) * 256;
        c.name = NvmeMiOpcodeName(nmimt, opcode);
        break;
    }
    case 0x05:
        if (length >= 2) {
            c.key = body[1];
            c.name = SpdmCodeName(body[1]);
        }
        break;
    case 0x07:
    case 0x08:
        if (length >= 5) {
            c.key = body[3] + 256 * body[4];
            c.name = type == 0x07 ? CxlFmApiOpcodeName(c.key) : CxlCciOpcodeName(c.key);
        }
        break;
    case 0x09:
        if (((body[0] >> 3) & 0x0F) == 1 && !(body[0] & 0x80) && length >= 4) {
            c.key = 0x100 + body[3];
            c.name = QStringLiteral("PCIe-MI Opcode %1").arg(hex2(body[3]));
        } else if (body[0] & 0x80) {
            c.key = 0x8001;
            c.name = QStringLiteral("PCIe-MI Response");
        } else {
            c.key = 0x8000;
            c.name = QStringLiteral("PCIe-MI Request");
        }
        break;
    default:
        break;
    }
    if (c.name.isEmpty())
        c.key = -1;
    return c;
}

QString MctpMessageTypeName(int type)
{
    switch (type) {
    case 0x00: return QStringLiteral("MCTP Control");
    case 0x01: return QStringLiteral("PLDM");
    case 0x02: return QStringLiteral("NC-SI");
    case 0x03: return QStringLiteral("Ethernet");
    case 0x04: return QStringLiteral("NVMe-MI");
    case 0x05: return QStringLiteral("SPDM");
    case 0x06: return QStringLiteral("Secured Messages");
    case 0x07: return QStringLiteral("CXL FM API");
    case 0x08: return QStringLiteral("CXL CCI");
    case 0x09: return QStringLiteral("PCIe-MI");
    case 0x7E: return QStringLiteral("Vendor PCI");
    case 0x7F: return QStringLiteral("Vendor IANA");
    default: return QStringLiteral("Reserved");
    }
}

QString MctpPacketTypeText(int type)
{
    switch (type) {
    case 0x00: return QStringLiteral("MCTP Control");
    case 0x01: return QStringLiteral("PLDM");
    case 0x02: return QStringLiteral("NC-SI");
    case 0x03: return QStringLiteral("Ethernet");
    case 0x04: return QStringLiteral("NVMe-MI");
    case 0x05: return QStringLiteral("SPDM");
    case 0x06: return QStringLiteral("Secured-SPDM");
    case 0x07: return QStringLiteral("CXL FM API");
    case 0x08: return QStringLiteral("CXL Type3 CCI");
    case 0x09: return QStringLiteral("PCIe-MI");
    case 0x7E: return QStringLiteral("Vendor-PCI");
    case 0x7F: return QStringLiteral("Vendor-IANA");
    default: return QString();
    }
}

quint8 MctpMessageFlag(int type)
{
    switch (type) {
    case 0x00: return 15;
    case 0x01: return 3;
    case 0x02: return 4;
    case 0x03: return 13;
    case 0x04: return 8;
    case 0x05: case 0x06: return 9;
    case 0x7E: case 0x7F: return 2;
    default: return 6;
    }
}

QString MctpEidText(int eid, bool broadcastAllowed)
{
    QString t = hex2(eid);
    eid &= 0xFF;
    if (eid == 0)
        t += QStringLiteral(" (Null EID)");
    else if (eid <= 7)
        t += QStringLiteral(" (Reserved)");
    else if (eid == 0xFF && broadcastAllowed)
        t += QStringLiteral(" (Broadcast)");
    return t;
}

} // namespace pa::modules::mctp
