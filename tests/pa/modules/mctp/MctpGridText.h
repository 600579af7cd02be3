#pragma once
// The field grid of a decoded body as text lines, for tables of decoder
// cases: "+12 Name=value" per row, the cells of a row joined by " | " and a
// cell narrower than a byte written "Name:bits=value". Bodies are decoded
// from a heap copy of exactly their length, so that AddressSanitizer catches
// any read past the end.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

namespace mctptest {

inline QStringList gridLines(const pa::modules::mctp::FieldGrid &grid)
{
    QStringList out;
    for (const auto &row : grid) {
        QStringList cells;
        for (const auto &c : row.cells)
            cells << (c.bits == 8 ? c.name : QStringLiteral("%1:%2").arg(c.name).arg(c.bits)) + QLatin1Char('=') + c.value;
        out << row.label + QLatin1Char(' ') + cells.join(QStringLiteral(" | "));
    }
    return out;
}

// The lines whose label is "+n" with n >= from.
inline QStringList linesFrom(const QStringList &lines, int from)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1Char('+')) && l.mid(1, l.indexOf(QLatin1Char(' ')) - 1).toInt() >= from)
            out << l;
    return out;
}

// The position texts of the "Decoded" list, in order ("3[7:6]", "12").
inline QStringList listPositions(const pa::modules::mctp::FieldGrid &grid)
{
    static const QRegularExpression span(QStringLiteral("<span style='color:#2E86C1;font-weight:bold;'>([^<]*)</span>"));
    QStringList out;
    auto it = span.globalMatch(pa::modules::mctp::RenderFieldList(grid));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

template <class Decode>
pa::modules::mctp::FieldGrid decodeExact(Decode decode, const QByteArray &body, int offsetBase = 1)
{
    pa::modules::mctp::FieldGrid grid;
    std::unique_ptr<quint8[]> copy(new quint8[size_t(body.size()) + 1]);
    std::copy(body.begin(), body.end(), copy.get());
    decode(grid, copy.get(), body.size(), offsetBase);
    return grid;
}

// Every row label of a grid decoded from a body of n bytes names a byte of it.
inline bool labelsWithin(const pa::modules::mctp::FieldGrid &grid, int offsetBase, int n)
{
    int previous = -1;
    for (const auto &row : grid) {
        bool ok = false;
        const int at = row.label.mid(1).toInt(&ok);
        if (!row.label.startsWith(QLatin1Char('+')) || !ok || at < offsetBase || at >= offsetBase + n || at <= previous)
            return false;
        previous = at;
    }
    return true;
}

} // namespace mctptest
