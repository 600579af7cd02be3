// Numbers an oscilloscope sent, made into integers: converted only where
// they fit (the edges of each type exactly), truncated toward zero.

#include "dso/DsoNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DsoStackV2;

namespace {

TEST(DsoNumbers, ConvertsOnlyWhatFits)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        bool intFits;
        int asInt;
        bool int64Fits;
        qint64 asInt64;
        bool uint32Fits;
    };
    const Case cases[] = {
        {0.0, true, 0, true, 0, true},
        {-0.9, true, 0, true, 0, true},
        {-1.0, true, -1, true, -1, false},
        {2147483647.9, true, 2147483647, true, 2147483647, true},
        {2147483648.0, false, 0, true, 2147483648LL, true},
        {-2147483648.0, true, -2147483647 - 1, true, -2147483648LL, false},
        {-2147483649.0, false, 0, true, -2147483649LL, false},
        {4294967295.5, false, 0, true, 4294967295LL, true},
        {4294967296.0, false, 0, true, 4294967296LL, false},
        {4.8e8 * 10, false, 0, true, 4800000000LL, false},   // a time base of 4.8e8 s/div, ten divisions
        {9223372036854775807.0, false, 0, false, 0, false},  // 2^63, just past the largest qint64
        {-9223372036854775808.0, false, 0, true, std::numeric_limits<qint64>::min(), false},
        {1e300, false, 0, false, 0, false},
        {inf, false, 0, false, 0, false},
        {-inf, false, 0, false, 0, false},
        {nan, false, 0, false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        int i = 42;
        EXPECT_EQ(dsoToInteger(c.v, i), c.intFits);
        EXPECT_EQ(i, c.intFits ? c.asInt : 42) << "left alone when it does not fit";
        qint64 l = 42;
        EXPECT_EQ(dsoToInteger(c.v, l), c.int64Fits);
        EXPECT_EQ(l, c.int64Fits ? c.asInt64 : 42);
        quint32 u = 42;
        EXPECT_EQ(dsoToInteger(c.v, u), c.uint32Fits);
        EXPECT_EQ(dsoToIntegerOr<int>(c.v, -7), c.intFits ? c.asInt : -7);
    }
}

TEST(DsoNumbers, SaturatesAndRounds)
{
    EXPECT_EQ(dsoSaturated<int>(1e10), std::numeric_limits<int>::max());
    EXPECT_EQ(dsoSaturated<int>(-1e10), std::numeric_limits<int>::min());
    EXPECT_EQ(dsoSaturated<qint64>(std::numeric_limits<double>::infinity()), std::numeric_limits<qint64>::max());
    EXPECT_EQ(dsoSaturated<int>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(dsoSaturated<qint16>(-2.7), -2);
    EXPECT_EQ(dsoRoundedOr<int>(2.5, 0), 3);
    EXPECT_EQ(dsoRoundedOr<int>(-2.5, 0), -3);
    EXPECT_EQ(dsoRoundedOr<int>(2147483647.4, 0), 2147483647);
    EXPECT_EQ(dsoRoundedOr<int>(2147483647.5, 9), 9);
}

TEST(DsoNumbers, IntervalsInWholePicoseconds)
{
    EXPECT_EQ(dsoPicoseconds(1e-8), 10000) << "not the 9999 a truncation gives";
    EXPECT_EQ(dsoPicoseconds(4e-10), 400);
    EXPECT_EQ(dsoPicoseconds(1.0), 1000000000000LL);
    EXPECT_EQ(dsoPicoseconds(4.8e8), 0) << "beyond any record: none";
    EXPECT_EQ(dsoPicoseconds(std::numeric_limits<double>::quiet_NaN()), 0);
}

} // namespace
