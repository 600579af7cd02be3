#pragma once
// Small helpers several protocol modules share: hexadecimal byte lists typed
// by the user, bit fields cut out of a word, and the empty status text of
// modules whose rows need none. None keeps state; all are safe from any thread.

#include "pa/framework/ProtocolRegistry.h"

#include <QString>

namespace pa::modules::common {

// Parses up to the first eight blank-separated parts of `text` as hexadecimal
// numbers; each part that parses whole is stored as its low byte in the next
// slot of `values` (room for 8) and counted. Parts that do not parse are
// skipped; parts after the eighth are ignored. A null `values` parses nothing.
void HexTextToBytes(const QString &text, qint32 *values, quint32 *count);

// The low bytes of the first min(n, 8) slots in upper-case hexadecimal without
// leading zeros, joined with blanks ("10 A FF"). Empty for null or n <= 0.
QString BytesToHexText(const qint32 *values, qint32 n);

// The bit field between two bit positions (inclusive, in either order),
// right-aligned; -1 for a negative bound. (31, 0) answers the value itself. A
// field that includes bit 31 is read as a two's-complement number and its
// magnitude answered, so the result is never negative. Bounds above 31 are
// treated as 31.
qint32 ExtractBitRange(qint32 value, qint32 first, qint32 second);

// The printable image of n bytes: 20h..7Eh as they are, any other byte as
// '.' (empty for n <= 0).
QString PrintableText(const quint8 *bytes, int n);

// The status text of modules whose rows carry none: always empty.
void PAOps_StatusText(QString &out, PAModuleCtx *ctx, qint64 index);

// The folder holds no module of its own; registering does nothing.
void registerModule();

} // namespace pa::modules::common
