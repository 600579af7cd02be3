#pragma once
// Encoding of the I2S firmware's event words as the instrument streams them
// in protocol-analyzer mode: one event per received data byte (the bits as
// they came off the data line, first bit highest; the last byte of a word
// holds its remaining bits right-aligned) with the word-select level, and the
// word marker on the byte that completes a word. After a word-select glitch
// the firmware reports the bits it shifted before the glitch as a byte of
// their own and marks the first byte of the word it resynchronised on.

#include <QtGlobal>

#include <vector>

namespace simpa {

struct I2SEvent {
    quint8 data = 0;
    bool left = false;      // channel bit 1: the left word (slot 0 of a TDM or PCM frame)
    bool marker = false;
    bool present = true;
    quint16 levels = 0;     // line-level snapshot
};

inline quint32 EncodeI2SEvent(const I2SEvent &e)
{
    return 0x80000000u | e.data | (e.left ? 1u << 8 : 0u) | (e.marker ? 1u << 9 : 0u) | (e.present ? 1u << 10 : 0u) |
           (quint32(e.levels) << 12 & 0x0FFFF000u);
}

// The bytes the firmware reports for a word of `bits` bits sent MSB or LSB
// first (the wire's bit order).
inline std::vector<quint8> I2SWireBytes(quint32 value, int bits, bool lsbFirst)
{
    std::vector<quint8> out;
    quint32 acc = 0;
    int n = 0;
    for (int i = 0; i < bits; ++i) {
        const int bit = lsbFirst ? i : bits - 1 - i;
        acc = (acc << 1) | ((value >> bit) & 1u);
        if (++n == 8) {
            out.push_back(quint8(acc));
            acc = 0;
            n = 0;
        }
    }
    if (n)
        out.push_back(quint8(acc));
    return out;
}

} // namespace simpa
