#pragma once
// The transfer record of an I3C frame, the full form of the raw-data cell
// the I3C and MCTP-over-I3C rows carry: kind 3, the value count, the HDR
// preamble / parity and T-bit counts, 1, the restart count (high, low), the
// frame kind, the symbol mode, the CCC code (FFh for none), the values, one
// symbol per value, then one byte per value of (preamble << 2 | parity << 1 | T).

#include "pa/modules/common/I3cFrameBuffer.h"

namespace pa::modules::i3c {

// Which symbol a value's entry names.
enum class I3cRecordSymbols {
    // The symbol the value belongs to (the I3C module's rows).
    OfValue,
    // The frame's symbols after the leading marker, one per value, the third
    // (parity) part of every second HDR command or data part passed over
    // (the MCTP rows, and the files saved from them).
    WordParts,
};

// The record's first 11 bytes, before the values.
inline void WriteI3cRecordHead(const common::i3c::I3cFrameBuffer &f, quint8 *o)
{
    o[0] = 3;
    o[1] = quint8(f.valueCount);
    o[2] = quint8(f.preambleCount);
    o[3] = quint8(f.parityCount);
    o[4] = quint8(f.tCount);
    o[5] = 1;
    o[6] = quint8((f.restartCount >> 8) & 0xFF);
    o[7] = quint8(f.restartCount & 0xFF);
    o[8] = quint8(f.kind);
    o[9] = quint8(f.symbolMode);
    o[10] = quint8(f.cccCode < 0 ? 0xFF : f.cccCode);
}

int I3cTransferRecordSize(const common::i3c::I3cFrameBuffer &f);
// Writes I3cTransferRecordSize(f) bytes to `out`.
void WriteI3cTransferRecord(const common::i3c::I3cFrameBuffer &f, I3cRecordSymbols symbols, quint8 *out);

} // namespace pa::modules::i3c
