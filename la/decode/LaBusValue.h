#pragma once
// A label's value as bytes (bit i = bit i%8 of byte i/8, byte 0 least
// significant) and its text in a label's display radix, shared by the
// reports, the waveform view and the text exports.

#include <QString>
#include <QtGlobal>

#include <vector>

class LaBusValue
{
public:
    enum Radix { Decimal = 1, Octal = 2, Binary = 3, Ascii = 4, SignedDecimal = 8 };   // others: hexadecimal

    LaBusValue() = default;
    // byteLength zeroed bytes; bitWidth -1 = all bits of all bytes.
    LaBusValue(int byteLength, int bitWidth);
    LaBusValue(const void *bytes, int byteLength, int bitWidth);

    quint8 *data() { return m_bytes.data(); }
    const quint8 *data() const { return m_bytes.data(); }
    int byteLength() const { return int(m_bytes.size()); }
    int bitWidth() const { return m_bitWidth; }
    void setBit(int i, bool on);
    bool bit(int i) const;
    // The little-endian integer of the first eight bytes.
    quint64 toUInt64() const;

    QString toString(int radix) const;
    // ANDs the other value's bytes into this one over this value's length.
    LaBusValue &operator&=(const LaBusValue &other);

private:
    QString hexText() const;
    std::vector<quint8> m_bytes;
    int m_bitWidth = -1;
};
