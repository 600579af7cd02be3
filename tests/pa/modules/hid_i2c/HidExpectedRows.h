/*
 * Works out the table rows that one simulated transaction should give, straight from its bytes and
 * without calling the decoder. expectedRows takes the transaction's kind to choose a row pattern,
 * reads 16-bit values low byte first and formats them with hex4 and pairsText. A segment's opening
 * row normally carries status, address and direction, and the rows after it leave those cells
 * empty.
 */
#pragma once
// The rows the HID over I2C module should show for the demonstration touch
// device's transactions, made from the transactions' bytes alone: the field
// texts by the HID over I2C layout, report-descriptor items cut by the short
// item's size bits (0, 1, 2 or 4 data bytes).

#include "sim/pa/HidI2CDevice.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hidtest {

struct ExpectedRow {
    QString status, address, rw, field;   // empty: the cell is empty
};

// The mask keeps the text at four digits: 0x12345 gives 2345.
inline QString hex4(unsigned v) { return QString::asprintf("%04X", v & 0xFFFF); }

// Formats the bytes from index from on as low-byte-first words, each group followed by a space,
// the last one too. Bytes 01 02 03 from 0 give "0201 03 ".
inline QString pairsText(const std::vector<uint8_t> &b, size_t from)
{
    QString s;
    size_t i = from;
    // Written as i + 1 < size because size - 1 would wrap round for an empty vector. A start at or
    // past the end gives an empty text.
    for (; i + 1 < b.size(); i += 2)
        s += QString::asprintf("%04X ", unsigned(b[i]) | unsigned(b[i + 1]) << 8);
    if (i < b.size())
        s += QString::asprintf("%02X ", b[i]);
    return s;
}

inline std::vector<uint8_t> valuesOf(const sim::I2cSegment &s)
{
    std::vector<uint8_t> out;
    for (const sim::I2cByte &b : s.data)
        out.push_back(b.value);
    return out;
}

inline std::vector<ExpectedRow> expectedRows(const simpa::HidTransaction &h)
{
    using simpa::HidTxKind;
    std::vector<ExpectedRow> rows;
    const sim::I2cTransaction &tx = h.tx;
    // Without an acknowledged address there is nothing to show, so the result is empty before the
    // kind is looked at.
    if (tx.segments.empty() || !tx.segments[0].addressAck)
        return rows;
    const QString address = QString::asprintf("%02X", tx.segments[0].address);
    const QString rw = tx.segments[0].read ? QStringLiteral("Rd") : QStringLiteral("Wr");
    const std::vector<uint8_t> w = valuesOf(tx.segments[0]);
    auto head = [&](const QString &field) { rows.push_back({QStringLiteral("Start"), address, rw, field}); };
    auto plain = [&](const QString &field) { rows.push_back({QString(), QString(), QString(), field}); };
    // Does not check its range: the caller must know that bytes i and i + 1 exist.
    auto pair = [](const std::vector<uint8_t> &b, size_t i) { return unsigned(b[i]) | unsigned(b[i + 1]) << 8; };
    switch (h.kind) {
    case HidTxKind::HidDescriptor:
    case HidTxKind::ReportDescriptor: {
        const bool hid = h.kind == HidTxKind::HidDescriptor;
        head(QStringLiteral("%1 Address (%2)").arg(hid ? "HID Descriptor" : "Report Descriptor", hex4(pair(w, 0))));
        // Both descriptor kinds must have a second segment, the read part; for the HID descriptor
        // it must hold at least 30 bytes.
        const std::vector<uint8_t> r = valuesOf(tx.segments[1]);
        const QString rs = QStringLiteral("Repeat Start");
        if (hid) {
            static const char *const names[] = {"wHIDDescLength", "bcdVersion", "wReportDescLength",
                                                "wReportDescRegister", "wInputRegister", "wMaxInputLength",
                                                "wOutputRegister", "wMaxOutputLength", "wCommandRegister",
                                                "wDataRegister", "wVendorID", "wProductID", "wVersionID"};
            // Field f lies at bytes 2f and 2f + 1, so wInputRegister (f = 4) is bytes 8 and 9. The
            // thirteen fields fill bytes 0 to 25, and the reserved double word takes 26 to 29.
            for (int f = 0; f < 13; ++f) {
                const QString text = QStringLiteral("%1(%2)").arg(names[f], hex4(pair(r, size_t(2 * f))));
                if (f == 0)
                    rows.push_back({rs, address, QStringLiteral("Rd"), text});
                else
                    plain(text);
            }
            plain(QString::asprintf("RESERVED(%08X)", unsigned(r[26]) | unsigned(r[27]) << 8 |
                                                          unsigned(r[28]) << 16 | unsigned(r[29]) << 24));
        } else {
            bool first = true;
            for (size_t i = 0; i < r.size();) {
                static const int kSizes[4] = {0, 1, 2, 4};
                // Prefix included: 26h has size bits 2 and takes 3 bytes, 67h has size bits 3 and
                // takes 5.
                const size_t n = 1 + size_t(kSizes[r[i] & 3]);
                QStringList bytes;
                // The second condition stops at the end of the data when the last item is cut
                // short; i then passes the size and ends the outer loop.
                for (size_t k = 0; k < n && i + k < r.size(); ++k)
                    bytes << QString::asprintf("%02X", r[i + k]);
                // Holds the item's bytes but not its name, so it matches just the beginning of a
                // decoded cell such as "(05 0D)  USAGE_PAGE(Digitizers)".
                const QString prefix = QStringLiteral("(%1)").arg(bytes.join(QLatin1Char(' ')));
                if (first && n > 1)
                    rows.push_back({rs, address, QStringLiteral("Rd"), prefix});
                else
                    plain(prefix);
                first = false;
                i += n;
            }
        }
        break;
    }
    case HidTxKind::SetPower:
    case HidTxKind::Reset:
    case HidTxKind::GetFeature:
    case HidTxKind::SetIdle: {
        head(QStringLiteral("Command Register(%1)").arg(hex4(pair(w, 0))));
        plain(QStringLiteral("Command(%1)").arg(hex4(pair(w, 2))));
        // The write's length tells which parts it has: 4 bytes are register and command, 6 add the
        // data register, 8 add the length field.
        if (w.size() >= 6)
            plain(QStringLiteral("Data Register(%1)").arg(hex4(pair(w, 4))));
        if (w.size() >= 8)
            plain(QStringLiteral("Length Field(%1)").arg(hex4(pair(w, 6))));
        if (tx.segments.size() > 1) {
            const std::vector<uint8_t> r = valuesOf(tx.segments[1]);
            rows.push_back({QStringLiteral("Repeat Start"), address, QStringLiteral("Rd"),
                            QStringLiteral("Length Field(%1)").arg(hex4(pair(r, 0)))});
            if (r.size() > 2)
                plain(pairsText(r, 2));
        }
        break;
    }
    case HidTxKind::ResetResponse:
    case HidTxKind::InputReport:
        head(QStringLiteral("Length Field(%1)").arg(hex4(pair(w, 0))));
        // A report of the bare length field has no data row.
        if (w.size() > 2)
            plain(pairsText(w, 2));
        break;
    case HidTxKind::OutputReport:
        head(QStringLiteral("Output Register(%1)").arg(hex4(pair(w, 0))));
        plain(QStringLiteral("Length Field(%1)").arg(hex4(pair(w, 2))));
        plain(pairsText(w, 4));
        break;
    case HidTxKind::AddressNack:
        break;
    }
    return rows;
}

} // namespace hidtest
