// The field grid of the MCTP detail pages: building it, the bit table and
// the line list drawn from it, and the shared text helpers.

#include "pa/framework/ProtocolBases.h"
#include "pa/modules/mctp/MctpFieldGrid.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <vector>

using namespace pa::modules::mctp;

namespace {

// Shorthand for one grid field, without a colour; OneRow gives every cell the data colour.
struct Cell {
    const char *name;
    int bits;
    const char *value;
};

// Builds a grid of a single row. The row has to be added before its cells, since a field goes to
// the last row and is dropped if there is none.
FieldGrid OneRow(const char *label, std::initializer_list<Cell> cells)
{
    FieldGrid g;
    AddGridRow(g, QString::fromUtf8(label));
    for (const Cell &c : cells)
        AddGridField(g, QString::fromUtf8(c.name), c.bits, QString::fromUtf8(c.value), kColourData);
    return g;
}

// The position texts of the list form, in order.
QStringList Positions(const QString &list)
{
    QStringList out;
    // Matches the exact style text of the position span. If the renderer's colour or style
    // changes, this finds nothing and the position cases fail with empty lists.
    const QRegularExpression span(QStringLiteral("<span style='color:#2E86C1;font-weight:bold;'>([^<]*)</span>"));
    for (auto it = span.globalMatch(list); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

} // namespace

TEST(MctpFieldGrid, AddFieldNeedsARow)
{
    FieldGrid g;
    // No row exists yet, so the field is discarded and the grid stays empty.
    AddGridField(g, QStringLiteral("lost"), 8, QStringLiteral("00"), kColourData);
    EXPECT_TRUE(g.isEmpty());
    // This row stays without cells: both fields below go to +1, the row added last.
    AddGridRow(g, QStringLiteral("+0"));
    AddGridRow(g, QStringLiteral("+1"));
    AddGridField(g, QStringLiteral("a"), 4, QStringLiteral("1"), kColourHeader);
    AddGridField(g, QStringLiteral("b"), 4, QString(), QString());
    // An assertion that stops the test, because the lines below index into both rows.
    ASSERT_EQ(g.size(), 2);
    EXPECT_TRUE(g[0].cells.isEmpty());
    ASSERT_EQ(g[1].cells.size(), 2);
    EXPECT_EQ(g[1].cells[0].name, QStringLiteral("a"));
    EXPECT_EQ(g[1].cells[0].colour, kColourHeader);
    EXPECT_EQ(g[1].cells[1].bits, 4);
}

TEST(MctpFieldGrid, ListPositionCases)
{
    // Cells take bits from 7 downwards. In the clipped case the first 5 bits are 7:3, the next 5
    // would run below bit 0 and are cut to 2:0, and the third cell finds no bits left, so it shows
    // the byte number alone. A cell filling the whole byte also shows just the number, and a label
    // without digits gives no position at all.
    struct Case {
        const char *what;
        FieldGrid grid;
        QStringList positions;
    } cases[] = {
        {"four 2-bit cells", OneRow("+3", {{"a", 2, ""}, {"b", 2, ""}, {"c", 2, ""}, {"d", 2, ""}}),
         {"3[7:6]", "3[5:4]", "3[3:2]", "3[1:0]"}},
        {"one byte", OneRow("+0", {{"a", 8, ""}}), {"0"}},
        {"overflow after 8 bits", OneRow("+5", {{"a", 4, ""}, {"b", 4, ""}, {"c", 1, ""}}), {"5[7:4]", "5[3:0]", "5"}},
        {"clipped at bit 0, then overflow", OneRow("+7", {{"a", 5, ""}, {"b", 5, ""}, {"c", 1, ""}}),
         {"7[7:3]", "7[2:0]", "7"}},
        {"single bits", OneRow("+12", {{"a", 1, ""}, {"b", 1, ""}, {"c", 6, ""}}), {"12[7]", "12[6]", "12[5:0]"}},
        {"label without digits", OneRow("PEC", {{"PEC", 8, "5F"}}), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Positions(RenderFieldList(c.grid)), c.positions) << c.what;
}

TEST(MctpFieldGrid, ListLinesExactly)
{
    // Blanks fill the position text up to nine columns: "3[7:6]" has six characters and gets
    // three. A cell with an empty value loses the " = " part as well.
    EXPECT_EQ(RenderFieldList(OneRow("+3", {{"a", 2, "1"}, {"b", 6, ""}})),
              QStringLiteral("<span style='color:#2E86C1;font-weight:bold;'>3[7:6]</span>&nbsp;&nbsp;&nbsp;a = <b>1</b><br>"
                             "<span style='color:#2E86C1;font-weight:bold;'>3[5:0]</span>&nbsp;&nbsp;&nbsp;b<br>"));
    // One character of position, so eight blanks.
    EXPECT_EQ(RenderFieldList(OneRow("+0", {{"MsgType", 8, ""}})),
              QStringLiteral("<span style='color:#2E86C1;font-weight:bold;'>0</span>") + QStringLiteral("&nbsp;").repeated(8)
                  + QStringLiteral("MsgType<br>"));
    // A position text of nine or more characters is still followed by one blank.
    EXPECT_EQ(RenderFieldList(OneRow("+1234", {{"x", 3, ""}})),
              QStringLiteral("<span style='color:#2E86C1;font-weight:bold;'>1234[7:5]</span>&nbsp;x<br>"));
    // Without a digit in the label there is neither a position nor padding.
    EXPECT_EQ(RenderFieldList(OneRow("PEC", {{"PEC", 8, "A5 (OK)"}})), QStringLiteral("PEC = <b>A5 (OK)</b><br>"));
    EXPECT_EQ(RenderFieldList(FieldGrid()), QString());
}

TEST(MctpFieldGrid, CapturedTextIsEscapedInBothForms)
{
    // The value already contains "&amp;". It is captured text and not markup, so its ampersand
    // must be escaped again, to "&amp;amp;". The single quote stays as it is.
    FieldGrid g = OneRow("+1<b>", {{"n<i>&", 8, "<script>&amp;'\""}});
    const QString list = RenderFieldList(g);
    EXPECT_TRUE(list.contains(QStringLiteral("n&lt;i&gt;&amp; = <b>&lt;script&gt;&amp;amp;'&quot;</b>"))) << qPrintable(list);
    const QString table = RenderFieldGrid(g);
    // Only script and i can be searched for in raw form; the table uses the b tag itself, so the
    // label is checked through its escaped text instead.
    EXPECT_FALSE(table.contains(QStringLiteral("<script>")));
    EXPECT_FALSE(table.contains(QStringLiteral("<i>")));
    EXPECT_TRUE(table.contains(QStringLiteral("<b>+1&lt;b&gt;</b>")));
    EXPECT_TRUE(table.contains(QStringLiteral("<b>n&lt;i&gt;&amp;</b>")));
    EXPECT_TRUE(table.contains(QStringLiteral("&lt;script&gt;&amp;amp;'&quot;</td>")));
}

TEST(MctpFieldGrid, TableLayout)
{
    // The first row fills the byte with 7 + 1 bits and has one cell without a colour; the second
    // stops after 5 bits.
    FieldGrid g;
    AddGridRow(g, QStringLiteral("+0"));
    AddGridField(g, QStringLiteral("Slave Address"), 7, QStringLiteral("1Dh"), kColourBinding);
    AddGridField(g, QStringLiteral("Wr"), 1, QStringLiteral("0"), QString());
    AddGridRow(g, QStringLiteral("+1"));
    AddGridField(g, QStringLiteral("wide"), 5, QStringLiteral("x"), kColourData);
    const QString t = RenderFieldGrid(g);
    // The total width of 448 is the 64 of the offset column plus eight bit columns of 48.
    const QString head = QStringLiteral(
        "<table border='1' width='448' cellspacing='0' cellpadding='3' style='border-collapse:collapse; "
        "font-family:Consolas,monospace; font-size:9pt;'><tr style='background:#D4E6F1;color:#1B4F72;'>"
        "<th width='64'>Offset</th><th width='48'>7</th><th width='48'>6</th><th width='48'>5</th>"
        "<th width='48'>4</th><th width='48'>3</th><th width='48'>2</th><th width='48'>1</th>"
        "<th width='48'>0</th></tr>");
    // Each grid row becomes two table rows, names above values, with the offset cell spanning
    // both. The colspan is the cell's bit count, and an empty colour falls back to #F0F0F0.
    const QString row0 = QStringLiteral(
        "<tr><td rowspan='2' width='64' align='center' style='background:#E8E8E8;'><b>+0</b></td>"
        "<td colspan='7' align='center' style='background:#D6EAF8; font-size:8pt;'><b>Slave Address</b></td>"
        "<td colspan='1' align='center' style='background:#F0F0F0; font-size:8pt;'><b>Wr</b></td></tr><tr>"
        "<td colspan='7' align='center'>1Dh</td><td colspan='1' align='center'>0</td></tr>");
    // The three unused bits get no filler cell; the row simply ends after colspan 5.
    const QString row1 = QStringLiteral(
        "<tr><td rowspan='2' width='64' align='center' style='background:#E8E8E8;'><b>+1</b></td>"
        "<td colspan='5' align='center' style='background:#FFFFFF; font-size:8pt;'><b>wide</b></td></tr><tr>"
        "<td colspan='5' align='center'>x</td></tr>");
    EXPECT_EQ(t, head + row0 + row1 + QStringLiteral("</table>"));
}

TEST(MctpFieldGrid, HexHelpers)
{
    EXPECT_EQ(HexByte(0x0F), QStringLiteral("0F"));
    EXPECT_EQ(HexByte(0xA5), QStringLiteral("A5"));
    // Higher bits are ignored: HexByte keeps the low eight, HexNibble the low four and BitText the
    // lowest one, so 2 gives "0" and 3 gives "1".
    EXPECT_EQ(HexByte(0x1FF), QStringLiteral("FF"));
    EXPECT_EQ(HexNibble(0x3C), QStringLiteral("C"));
    EXPECT_EQ(BitText(2), QStringLiteral("0"));
    EXPECT_EQ(BitText(3), QStringLiteral("1"));
}

TEST(MctpFieldGrid, ParenHexCodeCases)
{
    // A code of -1 means that no hex code was found. The "h" is optional in either case and blanks
    // inside the parentheses are allowed, but one wrong digit rejects the text. Just the low byte
    // of a longer number is kept: 100h gives 0, and the 22-digit number gives ABh. With two groups
    // the first one wins.
    struct Case {
        const char *text;
        int code;
    } cases[] = {
        {"SPDM (05h)", 5}, {"PLDM (01h)", 1}, {"x (1Fh)", 31}, {"x (1FH)", 31}, {"x ( 7e )", 0x7E},
        {"x ()", -1}, {"x (h)", -1}, {"no parentheses", -1}, {"x (zz)", -1}, {"x (1G)", -1},
        {"x (100h)", 0}, {"x (12345678901234567890ABh)", 0xAB}, {"x (05h", -1}, {"x )05h(", -1},
        {"a (0Ah) (0Bh)", 10}, {"", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseParenHexCode(QString::fromUtf8(c.text)), c.code) << c.text;
}

TEST(MctpFieldGrid, PecAgreesWithCrcmodSmbus)
{
    // Expected values computed with python3 crcmod.predefined "crc-8" (the
    // SMBus CRC-8: polynomial 07h, init 00h, no reflection, no final XOR).
    std::vector<quint8> all(256);
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would never
    // end.
    for (int i = 0; i < 256; ++i)
        all[size_t(i)] = quint8(i);
    // For "abc" the CRC goes 61h to 20h, then 20h XOR 62h = 42h to C9h, then C9h XOR 63h = AAh to
    // 5Fh. The empty case expects the initial value 00h, and data() of an empty vector may be null
    // there.
    struct Case {
        std::vector<quint8> bytes;
        quint8 pec;
    } cases[] = {
        {{'a', 'b', 'c'}, 0x5F},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xF4},
        {{0x10, 0x0F, 0x05, 0x11, 0x01, 0x08, 0x0A, 0xC8, 0x00, 0x81, 0x02}, 0xE5},
        {all, 0x14},
        {{}, 0x00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MctpPec(c.bytes.data(), int(c.bytes.size())), c.pec) << c.bytes.size();
}

TEST(MctpFieldGrid, StatItemNameCutAt63Bytes)
{
    PTC_STAT item;
    // Filling the field with a non-zero byte makes sure that a terminator found later was written
    // by SetStatItemName and was not there by chance.
    std::memset(item.name, 'Z', sizeof(item.name));
    const QString seventy = QString(70, QLatin1Char('m'));
    SetStatItemName(item, seventy);
    // 63 bytes of text remain from 70, followed by the terminator.
    EXPECT_EQ(std::strlen(item.name), 63u);
    EXPECT_EQ(QByteArray(item.name), QByteArray(63, 'm'));
    // Cut inside a two-byte character: 62 ASCII bytes, then the first byte of "é".
    SetStatItemName(item, QString(62, QLatin1Char('a')) + QStringLiteral("éé"));
    EXPECT_EQ(std::strlen(item.name), 63u);
    EXPECT_EQ(quint8(item.name[62]), 0xC3);
    // A short name written over a long one must end at its own terminator, with nothing of the
    // previous text showing.
    SetStatItemName(item, QStringLiteral("PLDM"));
    EXPECT_STREQ(item.name, "PLDM");
}
