#pragma once
// The detail pages of the MCTP tables: a bus transfer that is not an MCTP
// packet as text lines (CCCs, ENTDAA rounds, IBIs, private data), an MCTP
// packet as the field grid of its bytes, and a reassembled message as its
// decoded fields, the field grid (collapsed when long) and its raw bytes.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QString>
#include <QtGlobal>

#include "pa/framework/PARowStoreFwd.h"

struct PAModuleCtx;

namespace pa::modules::mctp {

struct SpdmSizeState;

// The page of a row of either table into `out`; false (out untouched) when
// the row has nothing to show. Reads the module's state through its copies.
bool BuildMctpDetail(PAModuleCtx *ctx, const PARowStore *store, qint64 row, QString &out);

// The message-body decoder of a message type into the grid: true when the
// type has one, false (grid untouched) when its body is shown byte by byte.
// `ic` is the integrity-check flag NVMe-MI takes.
bool DecodeMessageBody(FieldGrid &grid, int type, const quint8 *body, int len, int offsetBase, int ic,
                       const SpdmSizeState &sizes);

// The texts of the link that expands and collapses a long grid (translated).
QString MctpExpandLinkText();
QString MctpCollapseLinkText();

} // namespace pa::modules::mctp
