#pragma once
// The Ethernet frame carried as an MCTP message body (message type 3, no
// preamble or frame check sequence): the two MAC addresses, up to two VLAN
// tags (802.1Q, 802.1ad), the EtherType and the payload size.

#include "pa/modules/mctp/MctpDecoders.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// DecodeEthernetBody (declared in MctpDecoders.h) follows the decoder contract there.

// A short name of the EtherType ("IPv4", "ARP", ...), empty for the others.
QString MctpEtherTypeName(int value);

} // namespace pa::modules::mctp
