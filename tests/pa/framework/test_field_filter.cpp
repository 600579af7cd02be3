// The evaluator of field filters: each kind of condition on rows that have
// and lack its fields, negation, guards, and the order in which conditions
// that hide or show a row decide.

#include "pa/framework/PAFieldFilter.h"

#include <gtest/gtest.h>

namespace {

using C = PAFieldCondition;

PARowFields row(std::initializer_list<std::pair<int, qint64>> fields, const std::vector<quint8> &bytes = {})
{
    static std::vector<quint8> keep;
    keep = bytes;
    PARowFields f;
    for (const auto &[field, value] : fields)
        f.Set(field, value);
    f.bytes = keep.data();
    f.byteCount = int(keep.size());
    return f;
}

std::bitset<256> setOf(std::initializer_list<int> values)
{
    std::bitset<256> s;
    for (int v : values)
        s.set(size_t(v));
    return s;
}

TEST(FieldFilter, EachTestOnRowsWithAndWithoutItsField)
{
    struct Case {
        const char *what;
        PAFieldCondition condition;
        PARowFields fields;
        bool matches;
    };
    const std::vector<quint8> abc = {0x41, 0x42, 0x43};
    const Case cases[] = {
        {"equal", C::Equals(0, 5), row({{0, 5}}), true},
        {"not equal", C::Equals(0, 5), row({{0, 6}}), false},
        {"equal under a mask", C::Equals(0, 0x50, false, 0xFF), row({{0, 0x150}}), true},
        {"absent field never equal", C::Equals(0, 0), row({{1, 0}}), false},
        {"range inside", C::InRange(1, -3, 10), row({{1, -3}}), true},
        {"range above", C::InRange(1, -3, 10), row({{1, 11}}), false},
        {"empty range", C::InRange(1, 10, -3), row({{1, 0}}), false},
        {"one of", C::ValueOf(2, setOf({1, 200})), row({{2, 200}}), true},
        {"outside the values a set holds", C::ValueOf(2, setOf({1})), row({{2, 257}}), false},
        {"negative value", C::ValueOf(2, setOf({255})), row({{2, -1}}), false},
        {"bytes begin", C::BytesBegin({0x41, 0x42}), row({}, abc), true},
        {"pattern longer than the bytes", C::BytesBegin({0x41, 0x42, 0x43, 0x44}), row({}, abc), false},
        {"empty pattern", C::BytesBegin({}), row({}, abc), false},
        {"any byte of", C::AnyByte(setOf({0x43})), row({}, abc), true},
        {"no byte", C::AnyByte(setOf({0x43})), row({}, {}), false},
        {"at least three bytes", C::AtLeastBytes(3), row({}, abc), true},
        {"at least four bytes", C::AtLeastBytes(4), row({}, abc), false},
        {"at least none", C::AtLeastBytes(0), row({}, abc), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.condition.Matches(c.fields), c.matches) << c.what;
        // A matching condition hides the row; negated, a missing match does.
        EXPECT_EQ(c.condition.Judge(c.fields), c.matches ? C::Hide : C::Next) << c.what;
        PAFieldCondition negated = c.condition;
        negated.negate = true;
        EXPECT_EQ(negated.Judge(c.fields), c.matches ? C::Next : C::Hide) << c.what;
    }
}

TEST(FieldFilter, GuardsAndNeededFieldsLimitWhereAConditionApplies)
{
    // Hides line-1 rows whose bytes hold 0x7E.
    PAFieldCondition c = C::AnyByte(setOf({0x7E})).When(0, 1);
    EXPECT_EQ(c.Judge(row({{0, 1}}, {0x7E})), C::Hide);
    EXPECT_EQ(c.Judge(row({{0, 0}}, {0x7E})), C::Next);
    EXPECT_EQ(c.Judge(row({}, {0x7E})), C::Next);   // no line: the guard fails
    // A guard that asks for a different value, under a mask.
    PAFieldCondition d = C::Equals(1, 0).When(4, 0, true, 0xF);
    EXPECT_EQ(d.Judge(row({{1, 0}, {4, 0x10}})), C::Next);
    EXPECT_EQ(d.Judge(row({{1, 0}, {4, 0x11}})), C::Hide);
    // A negated test still needs its fields: a row without them is not judged.
    PAFieldCondition e = C::InRange(2, 0, 8, true).Needs(2);
    EXPECT_EQ(e.Judge(row({{2, 9}})), C::Hide);
    EXPECT_EQ(e.Judge(row({})), C::Next);
}

TEST(FieldFilter, TheFirstConditionThatDecidesWins)
{
    PAFieldFilter f;
    EXPECT_TRUE(f.Accepts(row({{0, 1}})));   // nothing hides: shown
    // A row with fewer than two bytes is shown at once, whatever follows.
    f.Add(C::AtLeastBytes(2).Then(C::Next, C::Show));
    f.Add(C::Equals(0, 1));
    EXPECT_TRUE(f.Accepts(row({{0, 1}}, {0x01})));
    EXPECT_FALSE(f.Accepts(row({{0, 1}}, {0x01, 0x02})));
    EXPECT_TRUE(f.Accepts(row({{0, 2}}, {0x01, 0x02})));
    f.Clear();
    EXPECT_TRUE(f.Empty());
    f.Add(C::Equals(0, 1).Then(C::Show, C::Next));
    f.Add(C::Equals(1, 1));
    EXPECT_TRUE(f.Accepts(row({{0, 1}, {1, 1}})));
    EXPECT_FALSE(f.Accepts(row({{0, 0}, {1, 1}})));
}

} // namespace
