#pragma once
// The CXL CCI message of MCTP message types 7 (CXL FM API) and 8 (CXL Type
// 3 CCI): category, tag, opcode, 21-bit payload length with the background
// bit, return code and vendor status of a response, then the payload size.

#include "pa/modules/mctp/MctpDecoders.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// DecodeCxlCciBody (declared in MctpDecoders.h) follows the decoder contract there.

// The CXL command return codes 0000h..0016h; other values give the empty text.
QString CxlReturnCodeName(int code);

} // namespace pa::modules::mctp
