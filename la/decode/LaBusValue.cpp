/*
 * Keeps a value of any length as little-endian bytes and formats it in a chosen radix. Numeric
 * texts go through toUInt64, so anything wider than 64 bits is shown in hexadecimal, which hexText
 * builds byte by byte. The bit width sets the digit counts and the sign position, while the byte
 * length bounds the storage.
 */
#include "la/decode/LaBusValue.h"

#include <cstring>

namespace {
const char *const kAsciiNames[32] = {"<NUL>", "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BEL>",
                                     "<BS>",  "<HT>",  "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
                                     "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
                                     "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>"};
} // namespace

LaBusValue::LaBusValue(int byteLength, int bitWidth) : m_bytes(size_t(qMax(0, byteLength)), 0), m_bitWidth(bitWidth) {}

// A null pointer leaves the bytes zero; otherwise byteLength bytes must be readable there.
LaBusValue::LaBusValue(const void *bytes, int byteLength, int bitWidth) : LaBusValue(byteLength, bitWidth)
{
    if (bytes && byteLength > 0)
        std::memcpy(m_bytes.data(), bytes, size_t(byteLength));
}

// A position outside the bytes is ignored. Bit 10 lies in byte 1 under mask 4.
void LaBusValue::setBit(int i, bool on)
{
    if (i < 0 || i / 8 >= byteLength())
        return;
    if (on)
        m_bytes[size_t(i / 8)] |= quint8(1u << (i % 8));
    else
        m_bytes[size_t(i / 8)] &= quint8(~(1u << (i % 8)));
}

bool LaBusValue::bit(int i) const
{
    return i >= 0 && i / 8 < byteLength() && ((m_bytes[size_t(i / 8)] >> (i % 8)) & 1);
}

quint64 LaBusValue::toUInt64() const
{
    quint64 v = 0;
    // Starts at the highest byte so that byte 0 ends lowest: bytes 34 12 give 0x1234.
    for (int i = qMin(8, byteLength()) - 1; i >= 0; --i)
        v = (v << 8) | m_bytes[size_t(i)];
    return v;
}

LaBusValue &LaBusValue::operator&=(const LaBusValue &other)
{
    // Bytes past the shorter of the two values stay unchanged.
    const int n = qMin(byteLength(), other.byteLength());
    for (int i = 0; i < n; ++i)
        m_bytes[size_t(i)] &= other.m_bytes[size_t(i)];
    return *this;
}

QString LaBusValue::hexText() const
{
    // One digit per four bits, rounded up. Width 12 gives three digits: the top byte 0x0A prints
    // as the single digit "A" and the next, 0xBC, as "BC", together "ABC".
    const int d = m_bitWidth == -1 ? byteLength() * 2 : (m_bitWidth + 3) / 4;
    if (d <= 0)
        return {};
    QByteArray out;
    const int top = (d - 1) / 2;
    for (int b = top; b >= 0; --b) {
        const quint8 v = b < byteLength() ? m_bytes[size_t(b)] : 0;
        const int width = (b == top) ? ((d & 1) ? 1 : 2) : 2;
        out += QByteArray::number(v, 16).toUpper().rightJustified(width, '0');
    }
    return QString::fromLatin1(out);
}

QString LaBusValue::toString(int radix) const
{
    // Radix 0 has no case below and falls to hexadecimal.
    if (m_bitWidth > 64 || byteLength() > 8)
        radix = 0;
    const int n = m_bitWidth == -1 ? byteLength() * 8 : m_bitWidth;
    const quint64 v = toUInt64();
    // A shift by 64 is undefined in C++, hence the separate answer for full width.
    auto mask = [](int bits) { return bits >= 64 ? ~quint64(0) : (quint64(1) << bits) - 1; };
    switch (radix) {
    case Decimal:
        return QString::number(v & mask(byteLength() * 8));
    case Octal: {
        const QString t = QString::number(v & mask(n), 8);
        // Padded to the digits the width needs: the value 5 in 8 bits gives "005".
        return t.rightJustified((n + 2) / 3, '0');
    }
    case Binary: {
        QString t;
        for (int i = n - 1; i >= 0; --i)
            t += bit(i) ? '1' : '0';
        return t;
    }
    case Ascii: {
        bool rest = true;
        for (int i = 1; i < byteLength(); ++i)
            rest = rest && m_bytes[size_t(i)] == 0;
        const quint8 c = byteLength() > 0 ? m_bytes[0] : 0;
        // A character is shown when byte 0 is below 0x80 and the other bytes are zero: 0x0A gives
        // "<LF>" and 0x41 gives 'A' in quotes. Anything else is shown in hexadecimal.
        if (byteLength() > 0 && c < 0x80 && rest) {
            if (c < 0x20)
                return QString::fromLatin1(kAsciiNames[c]);
            if (c == 0x20)
                return QStringLiteral("<Space>");
            if (c == 0x7F)
                return QStringLiteral("<DEL>");
            return QStringLiteral("'") + QChar(c) + QStringLiteral("'");
        }
        return hexText();
    }
    case SignedDecimal: {
        const quint64 m = mask(n);
        quint64 w = v & m;
        // Copies the sign bit upwards: 0xE in 4 bits has bit 3 set, becomes all ones above it and
        // prints as -2.
        if (n > 0 && ((w >> (n - 1)) & 1))
            w |= ~m;
        return QString::number(qint64(w));
    }
    default:
        return hexText();
    }
}
