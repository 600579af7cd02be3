#pragma once
// Vendor-defined MCTP messages: type 7Eh starts with a 16-bit PCI vendor ID,
// type 7Fh with a 32-bit IANA enterprise number. The identifier is shown
// byte by byte with the vendor's name when it is a well-known one; the
// vendor-specific rest only by its size.

#include "pa/modules/mctp/MctpDecoders.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// DecodeVendorDefinedBody (declared in MctpDecoders.h) follows the decoder contract there.

// The names of the two vendor tables; empty for an identifier not listed.
QString MctpPciVendorName(int vendorId);
QString MctpIanaEnterpriseName(quint32 number);

} // namespace pa::modules::mctp
