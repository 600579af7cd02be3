#pragma once
// Detail section of ARP and RARP messages, with the opcode names. The
// builder reads only the bytes it is given
// (offsets from the first byte of the message) and appends one section, or
// none when the message is shorter than its minimum. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addArpSection(const uchar *bytes, int length, bool rarp, QList<EthDetailSection> &sections);
QString arpOpcodeName(quint16 opcode);
