#pragma once
// The MCTP message-body decoders of the detail view, one file each. Every
// decoder has the same contract: body points at the first byte after the
// message-type byte, len is the number of body bytes it may read (never one
// more), and the row of body[i] is labelled "+%1" with offsetBase + i. A body
// cut short gives rows up to its last byte; nothing is ever read past it.
// Header fields are coloured kColourHeader, data fields kColourData.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QtGlobal>

namespace pa::modules::mctp {

struct SpdmSizeState;

// Message type 00h, MCTP Control (MctpControl.cpp).
void DecodeMctpControl(FieldGrid &grid, const quint8 *body, int len, int offsetBase);
// The name of a completion code (empty for none) and the text the Control
// decoder shows for it after a command (the code's name, a command's own
// meaning of it).
QString MctpControlCompletionName(int code);
QString MctpControlCompletionText(int command, int code);

// Message type 01h, PLDM (MctpPldm.cpp).
void DecodePldm(FieldGrid &grid, const quint8 *body, int len, int offsetBase);

// Message type 02h, NC-SI over MCTP (MctpNcsi.cpp).
void DecodeNcsiBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase);

// Message type 03h, MCTP Ethernet (MctpEthernet.cpp).
void DecodeEthernetBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase);

// Message type 04h, NVMe-MI (MctpNvmeMi.cpp); ic: integrity check present.
void DecodeNvmeMiBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int ic);

// Message type 05h, SPDM, and 06h, secured messages (MctpSpdm.cpp); the
// SPDM sizes are the detail page's copy of the module's.
void DecodeSpdm(FieldGrid &grid, const quint8 *body, int len, int offsetBase, const SpdmSizeState &sizes);
void DecodeSecuredMessage(FieldGrid &grid, const quint8 *body, int len, int offsetBase);

// Message types 07h (fmApi 1, CXL FM API) and 08h (fmApi 0, CXL Type 3 CCI) (MctpCxl.cpp).
void DecodeCxlCciBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int fmApi);

// Message types 7Eh (PCI vendor ID) and 7Fh (IANA enterprise number) (MctpVendor.cpp).
void DecodeVendorDefinedBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, int msgType);

} // namespace pa::modules::mctp
