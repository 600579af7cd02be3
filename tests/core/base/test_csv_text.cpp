// The formula guard of the CSV exports.

#include "core/base/CsvText.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CsvText, FormulaStartsGetAnApostrophe)
{
    const struct {
        const char *text;
        const char *guarded;
    } cases[] = {
        {"=HYPERLINK(\"x\")", "'=HYPERLINK(\"x\")"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "'\r=1"},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'=1", "'=1"},
        {"", ""},
    };
    // The expected answer of csvLooksLikeFormula comes from the same row: a text that differs from
    // its guarded form must be reported as a formula, so "-5" counts as one, while " =1" with its
    // leading space does not.
    for (const auto &c : cases) {
        EXPECT_EQ(csvFormulaGuarded(QString::fromLatin1(c.text)), QString::fromLatin1(c.guarded)) << c.text;
        EXPECT_EQ(csvLooksLikeFormula(QString::fromLatin1(c.text)), std::strcmp(c.text, c.guarded) != 0) << c.text;
    }
}
