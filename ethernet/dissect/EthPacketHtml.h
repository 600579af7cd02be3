#pragma once
// The packet detail: one dissected frame as one HTML table of Field/Value
// rows in coloured sections, one per layer, then the builders' sections.
// Every text placed into the page is HTML-escaped (address texts, names from
// the user's files, texts from the capture). Pure; any thread.

#include "ethernet/dissect/EthPacketDissector.h"

QString EthPacketHtml(const EthPacketDissector &d);
