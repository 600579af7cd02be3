#pragma once
// The packet error code of SMBus and PMBus: CRC-8 with the polynomial
// x^8 + x^2 + x + 1 (07h), initial value 0, not reflected, no final XOR, over
// every byte of a transaction from its START, the address bytes of repeated
// STARTs included. The register runs along with the bytes: a transaction
// whose last byte is the right PEC leaves it at 0 (the CRC of a message
// followed by its own CRC is 0), so no byte needs to be kept.

#include <QString>
#include <QtGlobal>

#include <array>

namespace pa::modules::common {

namespace detail {
constexpr std::array<quint8, 256> MakePecTable()
{
    std::array<quint8, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint8 c = quint8(i);
        for (int b = 0; b < 8; ++b)
            c = quint8((c & 0x80) ? (c << 1) ^ 0x07 : (c << 1));
        t[size_t(i)] = c;
    }
    return t;
}
inline constexpr std::array<quint8, 256> kPecTable = MakePecTable();
} // namespace detail

// The register after one more byte.
inline quint8 SmbusPecStep(quint8 crc, quint8 byte) { return detail::kPecTable[size_t(crc ^ byte)]; }

// The PEC of n bytes.
inline quint8 SmbusPec(const quint8 *bytes, int n)
{
    quint8 crc = 0;
    for (int i = 0; i < n; ++i)
        crc = SmbusPecStep(crc, bytes[i]);
    return crc;
}

// The texts of the condition codes SMBus and PMBus rows show: 1 "PEC" (a
// PEC mismatch), 12..14 the clock-stretching ones; empty for the others.
inline QString SmbusConditionText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("PEC");
    case 12: return QStringLiteral("Clock Stretching Position Violation");
    case 13: return QStringLiteral("Clock Stretching");
    case 14: return QStringLiteral("Clock Stretching Timeout");
    default: return QString();
    }
}

} // namespace pa::modules::common
