#pragma once
// Detail sections of ICMP and ICMPv6 messages (with NDP options), and their
// name tables. Reads only the bytes given; appends one section, or none for
// fewer than 4 bytes. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addIcmpSection(const uchar *bytes, int length, bool ipv6, QList<EthDetailSection> &sections);
void addNdpOptionRows(const uchar *bytes, int length, int offset, EthDetailSection &section);
QString icmpTypeName(quint8 type);
QString icmpv6TypeName(quint8 type);
QString icmpCodeName(quint8 type, quint8 code);
QString icmpv6CodeName(quint8 type, quint8 code);
