// Command lines: the split into header and parameters, and the walk over the
// command tree.

#include "remote/RemoteCommand.h"

#include <gtest/gtest.h>

namespace {

// A small tree in table order: two roots with children, a regular-expression
// branch and a query.
const RemoteCommandNode kTree[] = {
    {0, "*IDN?", nullptr, 0, 0, 0x1001},
    {0, "*LA", nullptr, 0, 0x0008, 1},
    {1, "CAPTURE", nullptr, 0, 0x0004, 1},
    {2, "START", nullptr, 0, 0, 0x2001},
    {2, "STOP", "HALT", 0, 0, 0x2002},
    {1, "CH[0-9]+", nullptr, RemoteAttribRegExp, 0x0020, 1},
    {2, "LABEL", nullptr, 0, 0, 0x2101},
    {0, "*FILE", nullptr, 0, 0, 1},
    {1, "SAVE", nullptr, 0, 0x0001, 0x1008},
};
// Taken from the array itself, so a row added to kTree is counted without a second edit. The
// lookup gets a bare pointer and needs the length beside it.
constexpr int kCount = int(sizeof kTree / sizeof kTree[0]);

// The first space ends the header, colons divide it, and the header is upper-cased while
// parameters keep their case. A leading space therefore leaves one empty header part and makes the
// command a parameter. Only spaces part parameters: a tab stays inside "a\tb". A quoted piece in
// the middle of a word drops the letters that touch it, so a"b c"d gives "b c" with its quotes.
TEST(RemoteCommandLine, SplitsHeaderAndParameters)
{
    struct Case {
        const char *line;
        QStringList header;
        QStringList params;
    } cases[] = {
        {"*la:capture:start", {"*LA", "CAPTURE", "START"}, {}},
        {"*FILE:SAVE -WAVEFILE \"/tmp/a b.kvd\"", {"*FILE", "SAVE"}, {"-WAVEFILE", "/tmp/a b.kvd"}},
        {"*X a   b", {"*X"}, {"a", "b"}},
        {"*X \"\" b", {"*X"}, {"", "b"}},
        {"*X MiXeD", {"*X"}, {"MiXeD"}},
        {"*X a\tb", {"*X"}, {"a\tb"}},
        {"", {""}, {}},
        {" *IDN?", {""}, {"*IDN?"}},
        {":*IDN?", {"", "*IDN?"}, {}},
        {"*X \"", {"*X"}, {""}},
        {"*X a\"b c\"d e", {"*X"}, {"\"b c\"", "e"}},
    };
    for (const Case &c : cases) {
        // Declared inside the loop, so no case sees the lists of the one before.
        QStringList header, params;
        parseRemoteCommand(QString::fromUtf8(c.line), &header, &params);
        EXPECT_EQ(header, c.header) << c.line;
        EXPECT_EQ(params, c.params) << c.line;
    }
}

// A path gives its node's index only if each part matches; otherwise the index is 0, but the flags
// of the parts that did match stay. "*LA:NOPE" gives 0 with 0x0008. "*la:ch12:label x" collects
// 0x0008 and 0x0020, makes 0x0028, and keeps "CH12" as the text that met the expression.
TEST(RemoteCommandLine, LooksThePathUpInTheTree)
{
    struct Case {
        const char *line;
        quint32 fnp;
        quint32 flag;
        QStringList regexp;
    } cases[] = {
        {"*IDN?", 0x1001, 0, {}},
        {"*idn?", 0x1001, 0, {}},
        {" *IDN?", 0, 0, {}},
        {":*IDN?", 0, 0, {}},
        {"*IDN?\n", 0, 0, {}},
        {"*IDN?:MORE", 0, 0, {}},
        {"*LA:CAPTURE", 1, 0x0008 | 0x0004, {}},
        {"*LA:CAPTURE:START", 0x2001, 0x0008 | 0x0004, {}},
        {"*LA:CAPTURE:HALT", 0x2002, 0x0008 | 0x0004, {}},
        {"*LA:NOPE", 0, 0x0008, {}},
        {"*LA:CAPTURE:START:DEEPER", 0, 0x0008 | 0x0004, {}},
        {"*la:ch12:label x", 0x2101, 0x0008 | 0x0020, {"CH12"}},
        {"*FILE:SAVE a", 0x1008, 0x0001, {}},
        {"*FILE:START", 0, 0, {}},
        {"", 0, 0, {}},
    };
    for (const Case &c : cases) {
        const RemoteCommand cmd = makeRemoteCommand(QString::fromUtf8(c.line), kTree, kCount);
        EXPECT_EQ(cmd.uiFnpIndex, c.fnp) << c.line;
        EXPECT_EQ(cmd.uiFlag, c.flag) << c.line;
        EXPECT_EQ(cmd.iaRegExpStr, c.regexp) << c.line;
    }
    // Without a table every path yields 0.
    EXPECT_EQ(makeRemoteCommand(QStringLiteral("*IDN?"), nullptr, 0).uiFnpIndex, 0u);
}

} // namespace
