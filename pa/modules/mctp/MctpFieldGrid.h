#pragma once
// The field grid of the MCTP detail pages: one row per byte, one cell per
// field (bit columns 7 down to 0), filled by the detail view and the message
// decoders and drawn twice, as a bit table and as a list of
// "offset[bits] name = value" lines. Also the small text helpers the MCTP
// code shares (hexadecimal digits, the SMBus PEC, the code in parentheses of
// a list text, the name of a statistics item).

#include <QString>
#include <QVector>

struct PTC_STAT;

namespace pa::modules::mctp {

// One field cell; `bits` is the number of bit columns it spans (8 for a
// whole byte); an empty colour draws as kColourEmpty.
struct FieldTextRow {
    QString name;
    int bits = 8;
    QString value;
    QString colour;
};

// One byte row: "+%1" with the byte's offset, or a label without digits
// ("PEC", "...").
struct FieldGridRow {
    QString label;
    QVector<FieldTextRow> cells;
};

using FieldGrid = QVector<FieldGridRow>;

// The cell colours of the detail pages.
inline const QString kColourHeader = QStringLiteral("#FCF3CF");    // message header, IC, Msg Type
inline const QString kColourData = QStringLiteral("#FFFFFF");      // command data, payload, body bytes
inline const QString kColourBinding = QStringLiteral("#D6EAF8");   // SMBus/I2C binding fields
inline const QString kColourTransport = QStringLiteral("#D5F5E3"); // transport header; message PEC that matches
inline const QString kColourPecBad = QStringLiteral("#FADBD8");    // packet PEC; message PEC that does not match
inline const QString kColourMoreRows = QStringLiteral("#FEF9E7");  // placeholder row of a collapsed grid
inline const QString kColourEmpty = QStringLiteral("#F0F0F0");     // a cell without colour

void AddGridRow(FieldGrid &grid, const QString &label);
// Appends the cell to the last row; does nothing while the grid has no row.
void AddGridField(FieldGrid &grid, const QString &name, int bits, const QString &value, const QString &colour);

// Two upper-case hexadecimal digits of the low 8 bits, no suffix.
QString HexByte(unsigned v);
// One upper-case hexadecimal digit of the low 4 bits.
QString HexNibble(unsigned v);
// "0" or "1" for the lowest bit.
QString BitText(unsigned v);

// The HTML bit table of the grid (448 pixels wide). Labels, names and values
// are HTML-escaped: they hold captured bytes.
QString RenderFieldGrid(const FieldGrid &grid);
// The HTML line list of the grid ("3[7:6]   name = <b>value</b><br>" ...).
QString RenderFieldList(const FieldGrid &grid);

// The code in parentheses of a text: the text between the first "(" and the
// next ")", trimmed, one trailing "h"/"H" removed, read as hexadecimal (low 8
// bits); -1 when there is none or it does not parse.
int ParseParenHexCode(const QString &text);
// The SMBus packet error code (CRC-8, polynomial 07h, initial 00h, no
// reflection, no final XOR) of count bytes; 0 for none.
quint8 MctpPec(const quint8 *bytes, int count);
// Stores the text as UTF-8 in the item's 64-byte name: at most 63 bytes
// (cut even inside a character), then a zero byte.
void SetStatItemName(PTC_STAT &item, const QString &text);

} // namespace pa::modules::mctp
