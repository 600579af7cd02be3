// The min/max summary of a trace answers every range exactly as a walk over
// its samples does.

#include "ethernet/media/MediaWaveformSummary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(WaveformSummary, RangesAgreeWithTheSamples)
{
    std::mt19937 rng(7);
    for (const int length : {0, 1, 15, 16, 17, 255, 256, 4097, 70000}) {
        std::vector<qint16> trace(static_cast<size_t>(length));
        std::uniform_int_distribution<int> value(-32768, 32767);
        for (auto &v : trace)
            v = qint16(value(rng));
        MediaWaveformSummary s;
        s.build(&trace);
        std::uniform_int_distribution<qint64> pos(-20, length + 20);
        for (int k = 0; k < 3000; ++k) {
            qint64 a = pos(rng), b = pos(rng);
            if (k % 3 == 0)
                b = a + (k % 40);
            const qint64 first = std::max<qint64>(a, 0), end = std::min<qint64>(b, length);
            qint16 lo = 0, hi = 0;
            const bool any = s.rangeMinMax(a, b, lo, hi);
            ASSERT_EQ(any, first < end) << length << ": " << a << ".." << b;
            if (!any)
                continue;
            const auto mm = std::minmax_element(trace.begin() + first, trace.begin() + end);
            ASSERT_EQ(lo, *mm.first) << length << ": " << a << ".." << b;
            ASSERT_EQ(hi, *mm.second) << length << ": " << a << ".." << b;
        }
    }
}

TEST(WaveformSummary, EmptyAndCleared)
{
    MediaWaveformSummary s;
    qint16 lo = 0, hi = 0;
    EXPECT_FALSE(s.rangeMinMax(0, 10, lo, hi));
    std::vector<qint16> t{5, -5};
    s.build(&t);
    ASSERT_TRUE(s.rangeMinMax(0, 2, lo, hi));
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5);
    s.clear();
    EXPECT_FALSE(s.rangeMinMax(0, 2, lo, hi));
}

} // namespace
