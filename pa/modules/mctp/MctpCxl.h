#pragma once
// The CXL CCI message of MCTP message types 7 (CXL FM API) and 8 (CXL Type
// 3 CCI): category, tag, opcode, 21-bit payload length with the background
// bit, return code and vendor status of a response, then the payload size.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

namespace pa::modules::mctp {

// Appends the rows of the body bytes present (body[0] is the category byte,
// its row "+offsetBase"); fmApi chooses the opcode names of the FM API
// (type 7) over those of the Type 3 CCI (type 8). Reads no byte at or after
// len; nothing when len < 1.
void DecodeCxlCciBody(FieldGrid &grid, const quint8 *body, int len, int offsetBase, bool fmApi);

// The CXL command return codes 0000h..0016h; other values give the empty text.
QString CxlReturnCodeName(int code);

} // namespace pa::modules::mctp
