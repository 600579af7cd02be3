/*
 * Builds a list of byte rows with bit-field cells, turns it into HTML, and holds the small hex,
 * checksum and parsing helpers used around it. A row must be added before its fields, because a
 * field goes to the row added last. The same grid feeds two renderers that leave it unchanged: one
 * draws a table eight bit columns wide, the other a text list whose bit positions are counted down
 * from 7 by the cell widths. No state is kept between calls.
 */
#include "pa/modules/mctp/MctpFieldGrid.h"

#include "pa/framework/ProtocolBases.h"

#include <cstring>

namespace pa::modules::mctp {

void AddGridRow(FieldGrid &grid, const QString &label)
{
    FieldGridRow row;
    row.label = label;
    grid.append(row);
}

void AddGridField(FieldGrid &grid, const QString &name, int bits, const QString &value, const QString &colour)
{
    if (grid.isEmpty())
        return;
    grid.last().cells.append(FieldTextRow{name, bits, value, colour});
}

QString HexByte(unsigned v)
{
    return QStringLiteral("%1").arg(v & 0xFFu, 2, 16, QLatin1Char('0')).toUpper();
}

QString HexNibble(unsigned v)
{
    return QString(QLatin1Char("0123456789ABCDEF"[v & 0xFu]));
}

QString BitText(unsigned v)
{
    return (v & 1u) ? QStringLiteral("1") : QStringLiteral("0");
}

QString RenderFieldGrid(const FieldGrid &grid)
{
    QString html;
    html.reserve(256 + grid.size() * 320);
    html += QLatin1String("<table border='1' width='448' cellspacing='0' cellpadding='3' "
                          "style='border-collapse:collapse; font-family:Consolas,monospace; font-size:9pt;'>");
    html += QLatin1String("<tr style='background:#D4E6F1;color:#1B4F72;'><th width='64'>Offset</th>");
    for (int b = 7; b >= 0; --b)
        html += QStringLiteral("<th width='48'>%1</th>").arg(b);
    html += QLatin1String("</tr>");
    // Each grid row becomes two table rows, the names and then the values, with the offset cell
    // spanning both. The cell widths should add up to 8 to line up with the bit columns of the
    // heading.
    for (const FieldGridRow &row : grid) {
        html += QLatin1String("<tr><td rowspan='2' width='64' align='center' style='background:#E8E8E8;'><b>");
        html += row.label.toHtmlEscaped();
        html += QLatin1String("</b></td>");
        for (const FieldTextRow &c : row.cells) {
            html += QLatin1String("<td colspan='") + QString::number(c.bits)
                    + QLatin1String("' align='center' style='background:")
                    + (c.colour.isEmpty() ? kColourEmpty : c.colour.toHtmlEscaped())
                    + QLatin1String("; font-size:8pt;'><b>") + c.name.toHtmlEscaped() + QLatin1String("</b></td>");
        }
        html += QLatin1String("</tr><tr>");
        for (const FieldTextRow &c : row.cells) {
            html += QLatin1String("<td colspan='") + QString::number(c.bits) + QLatin1String("' align='center'>")
                    + c.value.toHtmlEscaped() + QLatin1String("</td>");
        }
        html += QLatin1String("</tr>");
    }
    html += QLatin1String("</table>");
    return html;
}

QString RenderFieldList(const FieldGrid &grid)
{
    QString html;
    for (const FieldGridRow &row : grid) {
        // Only the digits of the label are kept, so "+12" gives "12". A label without digits
        // leaves this empty, and its fields are listed without a position.
        QString digits;
        for (const QChar ch : row.label) {
            if (ch.isDigit())
                digits += QString::number(ch.digitValue());
        }
        int high = 7;
        for (const FieldTextRow &c : row.cells) {
            // high is the top bit still free in the byte. In row "+3" a 2-bit field takes 7 to 6
            // and prints "3[7:6]", and a 6-bit field after it prints "3[5:0]".
            int low = high - c.bits + 1;
            if (low < 0)
                low = 0;
            if (!digits.isEmpty()) {
                QString pos;
                // A whole-byte field, or one that comes after all eight bits are used up, shows
                // the offset alone.
                if (c.bits >= 8 || high < 0)
                    pos = digits;
                else if (high == low)
                    pos = QStringLiteral("%1[%2]").arg(digits).arg(high);
                else
                    pos = QStringLiteral("%1[%2:%3]").arg(digits).arg(high).arg(low);
                html += QLatin1String("<span style='color:#2E86C1;font-weight:bold;'>") + pos.toHtmlEscaped()
                        + QLatin1String("</span>");
                const int pad = qMax(1, 9 - pos.size());
                for (int i = 0; i < pad; ++i)
                    html += QLatin1String("&nbsp;");
            }
            html += c.name.toHtmlEscaped();
            if (!c.value.isEmpty())
                html += QLatin1String(" = <b>") + c.value.toHtmlEscaped() + QLatin1String("</b>");
            html += QLatin1String("<br>");
            high = qMax(-1, low - 1);
        }
    }
    return html;
}

int ParseParenHexCode(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return -1;
    const int close = text.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0 || close == open + 1)
        return -1;
    QString inner = text.mid(open + 1, close - open - 1).trimmed();
    if (inner.endsWith(QLatin1Char('h')) || inner.endsWith(QLatin1Char('H')))
        inner.chop(1);
    if (inner.isEmpty())
        return -1;
    // Each character must be a hexadecimal digit: "PLDM (01h)" gives 1, while "MCTP (I3C)" gives
    // -1 because of the I.
    for (const QChar ch : inner) {
        const ushort u = ch.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return -1;
    }
    // The low 8 bits are the last two digits, however long the number.
    return int(inner.right(2).toUInt(nullptr, 16));
}

quint8 MctpPec(const quint8 *bytes, int count)
{
    quint8 crc = 0;
    for (int i = 0; i < count; ++i) {
        // The single byte 01h is shifted up to 80h in seven steps, and the eighth step shifts that
        // bit out and leaves 07h.
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x80) ? quint8((crc << 1) ^ 0x07) : quint8(crc << 1);
    }
    return crc;
}

void SetStatItemName(PTC_STAT &item, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const int n = qMin(utf8.size(), int(sizeof(item.name)) - 1);
    std::memcpy(item.name, utf8.constData(), size_t(n));
    item.name[n] = '\0';
}

} // namespace pa::modules::mctp
