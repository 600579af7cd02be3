#pragma once
// The NC-SI control packet carried as an MCTP message body (message type
// 2, no Ethernet header): the 16-byte header, the payload by packet kind
// (command, response, AEN), the padding to four bytes and the checksum,
// which is shown but not verified. Also the NC-SI code names.

#include "pa/modules/mctp/MctpDecoders.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// DecodeNcsiBody (declared in MctpDecoders.h) follows the decoder contract there.

// Bit 15 set: "OEM/Vendor Response"; other values above FFh: empty;
// otherwise the standard name of the code.
QString NcsiResponseCodeName(int code);
// "COMMAND_COMPLETED" .. "DELAYED_RESPONSE" for 0..4, else empty.
QString NcsiStandardResponseName(int code);
// The 16-bit reason code (high byte first on the wire); command-specific
// codes are matched whole before the generic ones.
QString NcsiReasonCodeName(int code);
QString NcsiAenTypeName(int type);

} // namespace pa::modules::mctp
