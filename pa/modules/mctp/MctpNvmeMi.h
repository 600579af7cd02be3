#pragma once
// The NVMe-MI message decoder of the MCTP detail page (message type 04h):
// the NVMe-MI header, Control Primitives, the NVMe-MI Command, NVMe Admin
// Command and PCIe Command request headers, their success responses, error
// responses with the parameter-error location, the data region and the
// Message Integrity Check bytes. The integrity check is shown as it stands,
// never verified. Runs on the thread that builds the page; touches only the
// grid. The entry, DecodeNvmeMiBody, is declared in MctpDecoders.h.

#include "pa/modules/mctp/MctpDecoders.h"
#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// The response status name; empty for a status without one.
QString NvmeMiStatusName(int status);

} // namespace pa::modules::mctp
