#pragma once
// The rows a message decoder adds to a field grid as plain lines, one per
// cell: "<label> <name>(<bits>)=<value>", so a case table compares a whole
// decoding (labels, widths and values in order) at once.

#include "pa/modules/mctp/MctpFieldGrid.h"

#include <QStringList>

#include <string>
#include <vector>

namespace mctptest {

inline std::vector<std::string> GridLines(const pa::modules::mctp::FieldGrid &grid)
{
    std::vector<std::string> out;
    for (const auto &row : grid)
        for (const auto &cell : row.cells)
            out.push_back(QStringLiteral("%1 %2(%3)=%4")
                              .arg(row.label, cell.name)
                              .arg(cell.bits)
                              .arg(cell.value)
                              .toStdString());
    return out;
}

// The body as bytes of its own heap block, so a read past its end trips the
// address sanitizer.
inline std::vector<quint8> Bytes(std::initializer_list<int> values)
{
    std::vector<quint8> v;
    for (int x : values)
        v.push_back(quint8(x));
    return v;
}

} // namespace mctptest
