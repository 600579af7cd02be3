#pragma once
// The BiSS-C firmware's event words as the instrument streams them in
// protocol-analyzer mode: one word per BiSS cycle carrying the cycle's
// control-bit pair (bit 1 CDM from the master, bit 0 CDS from the slave), the
// bit-valid flag (bit 4), an error code the firmware saw (bits 5-7: 1
// read/write, 2 IDA != IDS, 3 CRC-6, 4 CRC-4) and the line levels (bits 12-27).

#include <QtGlobal>

namespace simpa {

inline quint32 EncodeBisscEvent(int cdm, int cds, quint8 code = 0, bool valid = true, quint16 levels = 0)
{
    return 0x80000000u | (cdm ? 2u : 0u) | (cds ? 1u : 0u) | (valid ? 0x10u : 0u) | (quint32(code & 7u) << 5) |
           (quint32(levels) << 12);
}

} // namespace simpa
