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
inline int I3cCccDataLength(int c)
{
    if ((c >= 0x02 && c <= 0x06) || (c >= 0x20 && c <= 0x23) || c == 0x29 || (c >= 0x82 && c <= 0x86))
        return 0;
    switch (c) {
    case 0x00: case 0x01: case 0x0B: case 0x2A: case 0x80: case 0x81: case 0x87: case 0x88: case 0x8E:
    case 0x8F: case 0x91: case 0x9A:
        return 1;
    case 0x09: case 0x0A: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x90:
        return 2;
    case 0x99: return 4;
    case 0x8D: return 6;
    default: return -1;
    }
}

// Whether an address byte after START is forbidden (TE0).
inline bool I3cForbiddenAddress(int b)
{
    switch (b) {
    case 0x7C: case 0x7D: case 0xBC: case 0xBD: case 0xDC: case 0xDD: case 0xEC: case 0xED: case 0xF4:
    case 0xF5: case 0xF8: case 0xF9: case 0xFD: case 0xFE: case 0xFF:
        return true;
    default:
        return false;
    }
}

// The read/write bit of a direct CCC's target address (0x80 .. 0x9C): 0, 1, 2 either; -1 outside.
int I3cDirectCccDirection(int code);
// The error name with its trailing blank (code 0 .. 15; empty outside).
const char *I3cErrorName(int code);
// The error name as shown (no trailing blank).
QString I3cErrorText(int code);
QColor I3cTypeColor(int kind);

} // namespace pa::modules::i3c
