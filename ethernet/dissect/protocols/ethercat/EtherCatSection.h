#pragma once
// Detail section of EtherCAT frames (EtherType 0x88A4, or UDP port 34980):
// frame header and up to 16 datagrams; the fields are little-endian. Reads
// only the bytes given; none for fewer than 2 bytes. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addEtherCatSection(const uchar *bytes, int length, bool overUdp, QList<EthDetailSection> &sections);
QString etherCatCommandName(quint8 command);
