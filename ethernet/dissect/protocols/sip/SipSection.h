#pragma once
// Detail section of SIP messages (UDP or TCP port 5060): the request or
// status line and the common headers of the first 4,096 bytes. Reads only the
// bytes given; none without a SIP start line. Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

void addSipSection(const uchar *bytes, int length, QList<EthDetailSection> &sections);
