#pragma once
// Detail section of DHCP and BOOTP messages (UDP port 67 or 68) with the
// option names. Reads only the bytes given; appends one section, or none
// without the 240-byte fixed part and the magic cookie. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addDhcpSection(const uchar *bytes, int length, QList<EthDetailSection> &sections);
QString dhcpMessageTypeName(quint8 type);
QString dhcpOptionName(quint8 code);
