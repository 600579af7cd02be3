#pragma once
// The frames the media export scans and the callbacks through which a
// protocol-analyzer page delivers them: the media packet provider (fills a
// vector of EthernetMediaPacket with progress) and the identity text of the
// capture the frames come from (EthReportKeyFunction), both from the page's
// hand-off.

#include "ethernet/report/EthPacketHandoff.h"
#include "ethernet/report/EthernetPackets.h"
