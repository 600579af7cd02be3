#pragma once
// The fixed tables of the I3C module: the names of the CCC codes, frame
// kinds, symbol modes and frame symbols (one table of 322 texts), the CCC
// descriptions and data lengths, the forbidden address bytes, the direction
// a direct CCC's target address carries, the error codes and the colours of
// the detail view by frame kind.

#include "pa/modules/common/I3cFrameBuffer.h"

#include <QColor>
#include <QString>

namespace pa::modules::i3c {

using namespace pa::modules::common::i3c;

constexpr int I3cNameCount = 322;
// Entry 0..255: the CCC mnemonic; 256 + k: the name of kind, mode or symbol k
// (empty outside the table); out-of-range indexes give the empty text.
const QString &I3cName(int index);
// The Information text of a CCC code.
const char *I3cCccDescription(int code);
// The data bytes a CCC carries, -1 when not checked.
int I3cCccDataLength(int code);
// Whether an address byte after START is forbidden (TE0).
bool I3cForbiddenAddress(int byte);
// The read/write bit of a direct CCC's target address (0x80 .. 0x9C): 0, 1, 2 either; -1 outside.
int I3cDirectCccDirection(int code);
// The error name with its trailing blank (code 0 .. 15; empty outside).
const char *I3cErrorName(int code);
// The error name as shown (no trailing blank).
QString I3cErrorText(int code);
QColor I3cTypeColor(int kind);

} // namespace pa::modules::i3c
