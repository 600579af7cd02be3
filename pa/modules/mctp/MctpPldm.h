#pragma once
// The PLDM message decoder of the MCTP detail page (message type 01h): the
// PLDM header of every type and command, and the request and response fields
// of the discovery, platform, FRU and firmware-update commands it knows, one
// grid row per body byte. Bytes it does not lay out end in one "Payload" row.
// Each message is decoded on its own: multipart transfers are not joined.
// The decoder entry, DecodePldm, is declared with the others in MctpDecoders.h.
// Runs on the thread that builds the page; touches only the grid.

#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// The PLDM type by its 6-bit number; "?" for a type without a name.
QString PldmTypeName(int type);
// The generic completion code names; empty for other codes.
QString PldmCompletionCodeName(int code);
// The completion code of a command: the type 00h command-specific name when
// there is one, else the generic name.
QString PldmCommandCompletionCodeName(int type, int command, int code);

} // namespace pa::modules::mctp
