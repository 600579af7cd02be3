#pragma once
// The Ethernet frame carried as an MCTP message body (message type 3, no
// preamble or frame check sequence): the two MAC addresses, up to two VLAN
// tags (802.1Q, 802.1ad), the EtherType and the payload size.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// Appends the rows of the body bytes present (body[0] is the first
// destination byte, its row "+offsetBase"); reads no byte at or after len;
// nothing when len < 1.
void DecodeEthernetBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase);

// A short name of the EtherType ("IPv4", "ARP", ...), empty for the others.
QString MctpEtherTypeName(int value);

} // namespace pa::modules::mctp
