// The parameters of the remote commands as the handlers read them: the table
// and report save options, and the protocol-analyzer settings document with
// its protocol lookup.

#include "remote/RemoteCodes.h"
#include "remote/RemoteParams.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Cuts at single spaces and drops empty pieces. Quotes mean nothing here, so a test line can't
// hold a parameter with a space in it; such lines belong to the tests of parseRemoteCommand.
QStringList words(const char *line)
{
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Rows and columns count from 0 and both ends belong to the range, so a table of 10 rows and 4
// columns spans 0 to 9 and 0 to 3. "-SAVERANGE 2 5" names no columns and gets 0 to 3 with
// columnRange still false. "-SAVERANGE 1" runs from row 1 to the last row, 9.
TEST(RemoteParams, TableSaveOptionsKeepTheRowsInsideTheTable)
{
    struct Case {
        const char *line;
        bool rowRange, columnRange, split;
        // An end of -1 goes with a start of 0 when no range was worked out. A split does work one
        // out: "-SAVESPLIT 100" sets 0 to 9 and 0 to 3 though rowRange stays false, and a later
        // -SAVEALL takes all of that back.
        int rowFrom, rowTo, columnFrom, columnTo, lines;
        bool csv;
    } cases[] = {
        {"out.txt", false, false, false, 0, -1, 0, -1, 0, false},
        {"out.CSV -SAVEALL", false, false, false, 0, -1, 0, -1, 0, true},
        {"a.csv -SAVERANGE 2 5", true, false, false, 2, 5, 0, 3, 0, true},
        {"a -SAVERANGE 2 5 1 2", true, true, false, 2, 5, 1, 2, 0, false},
        {"a -SAVERANGE -4 500", true, false, false, 0, 9, 0, 3, 0, false},      // rows bounded
        {"a -SAVERANGE 7 3", true, false, false, 7, 7, 0, 3, 0, false},         // the end not before the start
        {"a -SAVERANGE x 3", false, false, false, 0, -1, 0, -1, 0, false},      // no number: no range
        {"a -SAVESPLIT 100", false, false, true, 0, 9, 0, 3, 100, false},
        {"a -SAVESPLIT 0", false, false, false, 0, 9, 0, 3, 0, false},
        {"a -SAVESPLIT 100 -SAVEALL", false, false, false, 0, -1, 0, -1, 0, false},
        {"a -saverange 1", true, false, false, 1, 9, 0, 3, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The 10 and 4 are the row and column counts that the bounds in the cases above come from.
        const RemoteTableSave o = remoteTableSaveOptions(words(c.line), 10, 4);
        EXPECT_EQ(o.fileName, words(c.line).value(0));
        EXPECT_EQ(o.csv, c.csv);
        EXPECT_EQ(o.rowRange, c.rowRange);
        EXPECT_EQ(o.columnRange, c.columnRange);
        EXPECT_EQ(o.split, c.split);
        EXPECT_EQ(o.rowFrom, c.rowFrom);
        EXPECT_EQ(o.rowTo, c.rowTo);
        EXPECT_EQ(o.columnFrom, c.columnFrom);
        EXPECT_EQ(o.columnTo, c.columnTo);
        EXPECT_EQ(o.linesPerFile, c.lines);
    }
    // Option names match in either case, as "-splitdur" shows.
    const RemoteTableSave flags = remoteTableSaveOptions(words("a -ADVRPT -splitdur"), 10, 4);
    EXPECT_TRUE(flags.advanced);
    EXPECT_TRUE(flags.splitDuration);
    // An empty table: the range stays at its first row.
    const RemoteTableSave empty = remoteTableSaveOptions(words("a -SAVERANGE 3 8"), 0, 4);
    // With no rows the end is 0 and not -1, so the range alone doesn't tell that the table is
    // empty.
    EXPECT_EQ(empty.rowFrom, 0);
    EXPECT_EQ(empty.rowTo, 0);
}

// An option whose value can't be read counts as not given: "-BEGIN x", "-BEGIN" at the end of the
// line and "-DURATION 10" without a unit all leave the defaults in place.
TEST(RemoteParams, ReportSaveOptions)
{
    struct Case {
        const char *line;
        // An input, not an expected value: it is handed on as the third argument and decides
        // whether cursor names and -DURATION are understood.
        bool cursors;
        bool range, beginIsCursor, endIsCursor;
        // Each holds a row number or, when its IsCursor flag is set, the upper-case letter of the
        // cursor. "-END cursorc" gives 'C', which is 67, so the number can't be read without
        // looking at the flag.
        int begin, end;
        bool timestamps, seconds, header, duration;
        // In picoseconds: 10us is 10 * 1,000,000 = 10,000,000.
        qint64 durationPs;
    } cases[] = {
        {"f.csv", true, false, false, false, 0, 50, true, false, true, false, 0},
        {"f.csv -BEGIN 3 -END 9", true, true, false, false, 3, 9, true, false, true, false, 0},
        {"f.csv -BEGIN CursorA -END cursorc", true, true, true, true, 'A', 'C', true, false, true, false, 0},
        {"f.csv -BEGIN Cursor1", true, false, false, false, 0, 50, true, false, true, false, 0},
        {"f.csv -BEGIN x", true, false, false, false, 0, 50, true, false, true, false, 0},
        {"f.csv -BEGIN", true, false, false, false, 0, 50, true, false, true, false, 0},
        {"f.csv -DURATION 10us", true, true, false, false, 0, 50, true, false, true, true, 10000000},
        {"f.csv -DURATION 10", true, false, false, false, 0, 50, true, false, true, false, 0},   // no unit
        {"f.csv -NOTS -USESEC -NOHEADER", true, false, false, false, 0, 50, false, true, false, false, 0},
        {"f.csv -noheader", false, false, false, false, 0, 50, true, false, false, false, 0},
        // Without cursors (the measurement report) a range end that is no number sets the begin row to 0.
        {"f.csv -BEGIN 4 -END CursorB", false, true, false, false, 0, 50, true, false, true, false, 0},
        {"f.csv -END 7", false, true, false, false, 0, 7, true, false, true, false, 0},
        {"f.csv -DURATION 1ms", false, false, false, false, 0, 50, true, false, true, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        // The 50 comes back as the end of the range wherever the line gives no usable -END.
        const RemoteReportSave s = remoteReportSaveOptions(words(c.line), 50, c.cursors);
        EXPECT_EQ(s.range, c.range);
        EXPECT_EQ(s.beginIsCursor, c.beginIsCursor);
        EXPECT_EQ(s.endIsCursor, c.endIsCursor);
        EXPECT_EQ(s.begin, c.begin);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(s.timestamps, c.timestamps);
        EXPECT_EQ(s.seconds, c.seconds);
        EXPECT_EQ(s.header, c.header);
        // Where a duration is taken, range is true as well, although begin and end keep their
        // defaults of 0 and 50.
        EXPECT_EQ(s.duration, c.duration);
        EXPECT_EQ(s.durationPs, c.durationPs);
    }
}

// A document that isn't valid JSON, isn't an object or names another schema is not accepted and
// carries code 0. One with the right schema is accepted, and a code other than 0 then says why it
// can't be used. The settings are judged before the protocol: "settings":3 gives JsonRejected even
// though a protocol is there.
TEST(RemoteParams, PaSettingsDocumentsAnswerInTheirOrder)
{
    struct Case {
        const char *json;
        bool accepted;
        quint32 code;
        const char *protocol;
        // True only when settings holds "channels"; settings without it end in NoJsonExchange.
        bool channels;
    } cases[] = {
        {"not json", false, 0, "", false},
        {"[1, 2]", false, 0, "", false},
        {"{\"importSchema\":\"Trigger\",\"protocol\":100}", false, 0, "", false},
        {"{\"importSchema\":\"pa setting\",\"protocol\":\" I2C \"}", true, 0, "I2C", false},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":100}", true, 0, "100", false},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":100.9}", true, 0, "100", false},
        {"{\"importSchema\":\"PA Setting\",\"settings\":3,\"protocol\":100}", true, RemoteCode::JsonRejected, "", false},
        {"{\"importSchema\":\"PA Setting\",\"settings\":{\"baud\":1},\"protocol\":100}", true, RemoteCode::NoJsonExchange,
         "", false},
        {"{\"importSchema\":\"PA Setting\",\"filter\":{},\"protocol\":100}", true, RemoteCode::NoJsonExchange, "", false},
        {"{\"importSchema\":\"PA Setting\"}", true, RemoteCode::NoStatisticsParameter, "", false},
        {"{\"importSchema\":\"PA Setting\",\"settings\":{\"channels\":[]},\"protocol\":\"x\"}", true, 0, "x", true},
        // A number no count holds names no protocol (it used to be cast regardless).
        {"{\"importSchema\":\"PA Setting\",\"protocol\":1e300}", true, 0, "-", false},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":-1e300}", true, 0, "-", false},
        // A repeated key: the later one holds (objects under repeated keys were kept for good).
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"x\",\"s\":{\"c\":[2]},\"s\":{\"c\":[2]},\"protocol\":\"SPI\"}", true,
         0, "SPI", false},
        {"\xEF\xBB\xBF{\"importSchema\":\"PA Setting\",\"protocol\":true}", true, 0, "", false},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"\xC3\x28\"}", false, 0, "", false},   // not UTF-8
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"I2C\"} trailing", false, 0, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        // The bytes go in undecoded, which the cases with a byte order mark and with broken UTF-8
        // depend on.
        const RemotePaSettings d = remoteReadPaSettings(QByteArray(c.json));
        EXPECT_EQ(d.accepted, c.accepted);
        EXPECT_EQ(d.code, c.code);
        // A refused document has no protocol worth comparing, so the empty strings in those rows
        // are fillers and are not checked.
        if (c.accepted && c.code == 0)
            EXPECT_EQ(d.protocol, QString::fromLatin1(c.protocol));
        EXPECT_EQ(d.channels, c.channels);
    }
    // What the save writes, the load takes.
    const RemotePaSettings back = remoteReadPaSettings(remotePaSettingsText(QStringLiteral("SPI")));
    EXPECT_TRUE(back.accepted);
    EXPECT_EQ(back.code, 0u);
    EXPECT_EQ(back.protocol, QStringLiteral("SPI"));
}

// A name matches in either case. Otherwise the text is read as a number with C prefixes: 0x66 is
// 102, and so is octal 0146 (64 + 32 + 6). 4294967396 is 2^32 + 100 and must not wrap round to
// 100. The trailing blank in "100 " makes it no number at all.
TEST(RemoteParams, PaSettingsProtocolByNameOrNumber)
{
    const QStringList names{QStringLiteral("I2C"), QStringLiteral("SPI"), QStringLiteral("UART")};
    // Maps a protocol number to a position in names. The 7 for number 5 lies past the three names
    // on purpose, so that the bound on the returned position is tested too.
    const auto indexOfId = [](qint32 id) { return id == 100 ? 0 : id == 102 ? 2 : id == 5 ? 7 : -1; };
    struct Case {
        const char *wanted;
        int at;
    } cases[] = {
        {"spi", 1}, {"UART", 2}, {"100", 0}, {"0x66", 2}, {"0146", 2}, {"101", -1}, {"100 ", -1},
        {"", -1},   {"4294967396", -1}, {"-4294967196", -1}, {"5", -1},   // an index outside the names
    };
    for (const Case &c : cases)
        EXPECT_EQ(remotePaSettingsProtocol(QString::fromLatin1(c.wanted), names, indexOfId), c.at) << c.wanted;
    // Without a lookup function a number can't be resolved, even one that is known above.
    EXPECT_EQ(remotePaSettingsProtocol(QStringLiteral("100"), names, nullptr), -1);
}

// The two time readers differ at the limits: remoteParseTime clamps to the ends of qint64 and
// reports through its second argument whether a unit was found, while remoteReadTimePs returns
// false.
TEST(RemoteParams, TimesAndCursorsAtTheEndsOfTheirRanges)
{
    bool unit = false;
    // 1e300 s is far beyond the 9.2e18 or so that qint64 can hold, and converting such a double to
    // an integer is undefined in C++, so the limit has to be applied first.
    EXPECT_EQ(remoteParseTime(QStringLiteral("1e300s"), unit), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(unit);
    EXPECT_EQ(remoteParseTime(QStringLiteral("-1e300s"), unit), std::numeric_limits<qint64>::min());
    EXPECT_EQ(remoteParseTime(QStringLiteral("nan"), unit), 0);
    // The flag was true after the calls before, so this also shows that it is cleared and not just
    // left alone.
    EXPECT_FALSE(unit);
    qint64 ps = 0;
    // Blanks around the number and before the unit are allowed; 2.5 ns is 2.5 * 1000 = 2500 ps.
    EXPECT_TRUE(remoteReadTimePs(QStringLiteral(" 2.5 ns "), ps));
    EXPECT_EQ(ps, 2500);
    EXPECT_FALSE(remoteReadTimePs(QStringLiteral("1e300 s"), ps));
    // One letter, alone or after "Cursor", in either case: A is 0 and Z is 25. No letter, two
    // letters or a digit give -1.
    struct Cursor {
        const char *text;
        int index;
    } cursors[] = {{"C", 2}, {"c", 2}, {"CursorZ", 25}, {"cursora", 0}, {"Cursor", -1}, {"CursorAB", -1}, {"1", -1}, {"", -1}};
    for (const Cursor &c : cursors)
        EXPECT_EQ(remoteCursorIndex(QString::fromLatin1(c.text)), c.index) << c.text;
}
