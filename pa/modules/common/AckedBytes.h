#pragma once
// The bytes of an I2C transfer as the family's compact rows keep them: the
// n bytes, then their acknowledge bits packed eight to a byte (bit j & 7 of
// byte j >> 3 after them).

#include <QtGlobal>

#include <cstring>

namespace pa::modules::common {

// The bytes n bytes and their acknowledge bits take.
constexpr int AckedBytesSize(int n) { return n + (n + 7) / 8; }

// The number of bytes in a run of `size` packed bytes (the largest n whose
// packing fits).
inline int AckedByteCount(quint32 size)
{
    int n = int(size * 8 / 9);
    while (AckedBytesSize(n) > int(size))
        --n;
    while (AckedBytesSize(n + 1) <= int(size))
        ++n;
    return n;
}

// Packs n bytes and the low bits of their acknowledges into `out`; answers
// the first byte after them.
inline quint8 *PackAckedBytes(quint8 *out, const quint8 *bytes, const quint8 *acks, int n)
{
    if (n <= 8) {
        // The usual short transfer: its bits in one byte, no calls.
        quint8 bits = 0;
        for (int j = 0; j < n; ++j) {
            out[j] = bytes[j];
            bits = quint8(bits | (acks[j] & 1) << j);
        }
        if (n <= 0)
            return out;
        out[n] = bits;
        return out + n + 1;
    }
    std::memcpy(out, bytes, size_t(n));
    quint8 *bits = out + n;
    const int bitBytes = (n + 7) / 8;
    std::memset(bits, 0, size_t(bitBytes));
    for (int j = 0; j < n; ++j)
        bits[j >> 3] |= quint8((acks[j] & 1) << (j & 7));
    return bits + bitBytes;
}

} // namespace pa::modules::common
