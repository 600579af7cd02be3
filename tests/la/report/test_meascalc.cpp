#include "la/report/LaMeasCalc.h"
#include "la/report/LaMeasThread.h"
#include "la/store/LaBlockSummary.h"

#include "ReportFixtures.h"
#include "core/base/Helpers.h"

#include <gtest/gtest.h>

using reporttest::Store;

namespace {

LA_RUNTIME_MEAS_VAR rec(int type, int a, int b, qint64 begin, qint64 end)
{
    LA_RUNTIME_MEAS_VAR r;
    r.iType = type;
    r.iChannelA = a;
    r.iChannelB = b;
    r.i64Begin = begin;
    r.i64End = end;
    return r;
}

LA_RUNTIME_MEAS_VAR run(const Store &s, LA_RUNTIME_MEAS_VAR r)
{
    std::atomic<bool> stop{false};
    LaMeasCalc calc(&s.w, &stop);
    calc.calculate(r);
    return r;
}

} // namespace

TEST(LaMeasCalc, PeriodAndFrequencyNeedThreeChanges)
{
    // 8 changes, 1000 ps apart with one stretched gap: 6 periods.
    Store s{{0, 0}, {1000, 1}, {2000, 0}, {3000, 1}, {4000, 0}, {5000, 1}, {7000, 0}, {8000, 1}, {9000, 0}};
    auto p = run(s, rec(1, 0, 0, 0, 10000));
    ASSERT_TRUE(p.fValid);
    // periods: 2000 2000 2000 3000 3000 2000 -> mean 14000 / 6
    EXPECT_DOUBLE_EQ(p.dValue, 14000.0 / 6);
    EXPECT_EQ(p.strMin, formatTimePs(2000, 3, false));
    EXPECT_EQ(p.strMax, formatTimePs(3000, 3, false));
    EXPECT_EQ(p.strTotal, formatTimePs(10000, 3, false));
    EXPECT_EQ(p.u64MinPos, 1000u);   // the first of the equal shortest periods
    EXPECT_EQ(p.u64MaxPos, 4000u);   // the first of the equal longest ones starts at 4000
    auto f = run(s, rec(2, 0, 0, 0, 10000));
    ASSERT_TRUE(f.fValid);
    EXPECT_EQ(f.strMax, formatFrequency(1e12 / 2000, 3));   // from the shortest period
    EXPECT_EQ(f.strMin, formatFrequency(1e12 / 3000, 3));
    EXPECT_EQ(f.u64MaxPos, 1000u);
    EXPECT_EQ(f.strTotal, "---");

    Store two{{0, 0}, {1000, 1}, {2000, 0}};
    EXPECT_FALSE(run(two, rec(1, 0, 0, 0, 5000)).fValid);
    EXPECT_FALSE(run(two, rec(2, 0, 0, 0, 5000)).fValid);
}

TEST(LaMeasCalc, EdgeAtTheBeginCountsOnlyWhenTheBeginIsAnEntry)
{
    Store s{{0, 0}, {1000, 1}, {2000, 0}, {3000, 1}, {4000, 0}};
    struct Case {
        int type;
        qint64 begin;
        const char *total;
    } cases[] = {
        {3, 1000, "4"},    // the rise at 1000 itself, then 3 more
        {3, 1500, "3"},    // begin between entries: only the changes after it
        {3, 0, "4"},       // first entry: nothing before it
        {5, 1000, "2"},    // armed by the rise at begin: falls at 2000 and 4000
        {5, 1500, "1"},    // the pulse under way at begin is not counted
        {6, 2000, "1"},    // negative pulse 2000..3000
        {4, 0, "2"},       // returns to low at 2000 and 4000
    };
    for (const auto &c : cases) {
        auto r = run(s, rec(c.type, 0, 0, c.begin, 5000));
        EXPECT_TRUE(r.fValid) << c.type << " " << c.begin;
        EXPECT_EQ(r.strTotal, c.total) << c.type << " " << c.begin;
    }
    EXPECT_FALSE(run(s, rec(3, 0, 0, 4500, 9000)).fValid);   // no edge: "---"
}

TEST(LaMeasCalc, PulseWidthSkipsPulsesCutByTheRange)
{
    // Channel 0 high 1000..1500, 3000..3200, 5000..(end); low pulses between.
    Store s{{0, 0}, {1000, 1}, {1500, 0}, {3000, 1}, {3200, 0}, {5000, 1}};
    auto hi = run(s, rec(9, 0, 0, 1200, 6000));   // starts inside the first pulse
    ASSERT_TRUE(hi.fValid);
    EXPECT_EQ(hi.strMin, formatTimePs(200, 3, false));
    EXPECT_EQ(hi.strMax, formatTimePs(200, 3, false));
    EXPECT_EQ(hi.strTotal, formatTimePs(200, 3, false));
    EXPECT_EQ(hi.u64MinPos, 3000u);
    auto lo = run(s, rec(10, 0, 0, 0, 6000));
    ASSERT_TRUE(lo.fValid);
    EXPECT_EQ(lo.strMin, formatTimePs(1500, 3, false));   // 1500..3000
    EXPECT_EQ(lo.strMax, formatTimePs(1800, 3, false));   // 3200..5000
    EXPECT_DOUBLE_EQ(lo.dValue, 1650);
    EXPECT_EQ(lo.strTotal, formatTimePs(3300, 3, false));
    // The pulse still high at the end is not measured; nothing complete: invalid.
    EXPECT_FALSE(run(s, rec(9, 0, 0, 4000, 6000)).fValid);
}

TEST(LaMeasCalc, DutyCycleWindowsOverlap)
{
    // high 1000..1250, low ..2000, high ..2500, low ..3000
    Store s{{0, 0}, {1000, 1}, {1250, 0}, {2000, 1}, {2500, 0}};
    auto r = run(s, rec(7, 0, 0, 0, 3000));
    ASSERT_TRUE(r.fValid);
    // windows: (1000,1250,2000) ends high: active 250/1000; (1250,2000,2500) ends low: 500/1250
    EXPECT_EQ(r.strMin, "25%");
    EXPECT_EQ(r.strMax, "40%");
    EXPECT_EQ(r.strAvg, "32.5%");
    EXPECT_EQ(r.u64MinPos, 1250u);
    EXPECT_EQ(r.u64MaxPos, 2000u);
    EXPECT_EQ(run(s, rec(8, 0, 0, 0, 3000)).strMax, "75%");
}

TEST(LaMeasCalc, ChannelDelaysAndTheSimultaneousPattern)
{
    // A = ch0, B = ch1. A rises at 100, B at 400 (300); both rise at 1000 (0);
    // A rises at 2000, B at 2100 (100). Falls in between.
    Store s{{0, 0},    {100, 1},  {400, 3},  {600, 0},  {1000, 3}, {1500, 0},
            {2000, 1}, {2100, 3}, {2600, 2}, {2700, 0}};
    auto r = run(s, rec(11, 0, 1, 0, 3000));
    ASSERT_TRUE(r.fValid);
    EXPECT_EQ(r.strMin, formatTimePs(0, 3, false));
    EXPECT_EQ(r.strMax, formatTimePs(300, 3, false));
    EXPECT_EQ(r.strAvg, formatTimePs(133, 3, false));   // (300 + 0 + 100) / 3, truncated
    EXPECT_EQ(r.u64MinPos, 1000u);
    EXPECT_EQ(r.u64MaxPos, 400u);
    // Fall to fall: 600 is simultaneous (3 -> 0) and 1500 too: two zero delays.
    auto f = run(s, rec(12, 0, 1, 0, 3000));
    ASSERT_TRUE(f.fValid);
    EXPECT_EQ(f.strMax, formatTimePs(100, 3, false));   // A falls 2600, B falls 2700
    // Rise of A to fall of B: A rises 2000, B falls 2700.
    auto rf = run(s, rec(13, 0, 1, 0, 3000));
    ASSERT_TRUE(rf.fValid);
    EXPECT_EQ(rf.strMax, formatTimePs(700, 3, false));   // A rises 2000, B falls 2700
}

TEST(LaMeasCalc, PhaseDelayNeedsTwoRises)
{
    // A rises at 0+1000 and 3000 (period 1000 by the rise count 2), B follows 250 later.
    Store s{{0, 0}, {1000, 1}, {1250, 3}, {2000, 2}, {2100, 0}, {3000, 1}, {3250, 3}};
    auto r = run(s, rec(15, 0, 1, 0, 4000));
    ASSERT_TRUE(r.fValid);
    EXPECT_EQ(r.strAvg, "25.000%");
    Store one{{0, 0}, {1000, 1}, {1250, 3}};
    EXPECT_FALSE(run(one, rec(15, 0, 1, 0, 4000)).fValid);
}

TEST(LaMeasCalc, LevelTimeAndPolarityCounts)
{
    Store s{{0, 1}, {300, 0}, {1000, 1}, {1200, 0}, {5000, 1}};
    auto h = run(s, rec(260, 0, 0, 100, 6000));   // from the entry at 0: 300 + 200
    EXPECT_TRUE(h.fValid);
    EXPECT_DOUBLE_EQ(h.dValue, 500);
    auto l = run(s, rec(261, 0, 0, 100, 6000));   // 700 + 3800, not the time after 5000
    EXPECT_DOUBLE_EQ(l.dValue, 4500);
    EXPECT_EQ(run(s, rec(264, 0, 0, 0, 6000)).strTotal, "2");
    EXPECT_EQ(run(s, rec(265, 0, 0, 0, 6000)).strMin, "2");
    auto none = run(s, rec(264, 3, 3, 0, 6000));   // a quiet channel: valid with 0
    EXPECT_TRUE(none.fValid);
    EXPECT_EQ(none.strAvg, "0");
}

TEST(LaMeasCalc, StableEdgesAndPartnerRetry)
{
    // A (ch0): glitch 500..900 (400 ps, too short), then high from 2000 for long.
    // B (ch1): rises at 1000 (long), falls 6000.
    Store s{{0, 0}, {500, 1}, {900, 0}, {1000, 2}, {2000, 3}, {6000, 1}, {9000, 1 | 0}};
    auto first = run(s, rec(256, 0, 1, 0, 10000));   // rise of A, rise of B
    ASSERT_TRUE(first.fValid);
    EXPECT_EQ(first.u64MinPos, 2000u);
    EXPECT_EQ(first.u64MaxPos, 1000u);
    EXPECT_DOUBLE_EQ(first.dValue, -1000);
    EXPECT_EQ(first.strMin, formatTimePs(-1000, 3, false));
    // Next rise of B after A's edge: none, so the partner finds the last one before.
    auto next = run(s, rec(277, 0, 1, 0, 10000));
    ASSERT_TRUE(next.fValid);
    EXPECT_EQ(next.iType, 277);
    EXPECT_DOUBLE_EQ(next.dValue, -1000);
    // Next fall of B after A's rise: 6000.
    auto fall = run(s, rec(278, 0, 1, 0, 10000));
    ASSERT_TRUE(fall.fValid);
    EXPECT_DOUBLE_EQ(fall.dValue, 4000);
    // All runs too short: only the run under way at the end counts.
    Store g{{0, 0}, {100, 1}, {200, 0}, {300, 1}};
    auto gl = run(g, rec(256, 0, 0, 0, 10000));
    ASSERT_TRUE(gl.fValid);
    EXPECT_EQ(gl.u64MinPos, 300u);
}

TEST(LaMeasCalc, LevelOfAAtAnEventOfB)
{
    // A = ch0, B = ch1.
    Store s{{0, 1}, {1000, 0}, {2000, 2}, {3000, 3}, {4000, 1}};
    struct Case {
        int code;
        bool valid;
        quint64 at;
        const char *level;
    } cases[] = {
        {512, true, 0, "1"}, {513, true, 2000, "0"}, {514, true, 0, "1"},
        {515, true, 2000, "0"}, {516, true, 4000, "1"}, {517, true, 2000, "0"},
    };
    for (const auto &c : cases) {
        auto r = run(s, rec(c.code, 0, 1, 0, 5000));
        EXPECT_EQ(r.fValid, c.valid) << c.code;
        EXPECT_EQ(r.u64MinPos, c.at) << c.code;
        EXPECT_EQ(r.strAvg, c.level) << c.code;
    }
    EXPECT_FALSE(run(s, rec(516, 0, 1, 0, 3500)).fValid);   // no fall before the end
}

TEST(LaMeasCalc, ChannelsOutsideTheSampleReadLowAndAnalogSkipsDigitalCodes)
{
    Store s{{0, 0}, {1000, 1}, {2000, 0}, {3000, 1}};
    EXPECT_FALSE(run(s, rec(3, -1, -1, 0, 5000)).fValid);
    EXPECT_FALSE(run(s, rec(3, 40, 40, 0, 5000)).fValid);
    auto analog = rec(260, 4096, 4096, 0, 5000);
    analog.strMin = "kept";
    EXPECT_EQ(run(s, analog).strMin, "kept");
}

TEST(LaMeasThread, StopGivesCountZero)
{
    Store s;
    reporttest::addClock(s, 0, 200000, 10);
    LA_RUNTIME_MEAS_VAR recs[3] = {rec(3, 0, 0, 0, 3000000), rec(1, 0, 0, 0, 3000000), rec(0, 0, 0, 0, 0)};
    LaMeasThread t;
    int got = -1;
    QObject::connect(&t, &LaMeasThread::Done, [&](LA_RUNTIME_MEAS_VAR *, int n) { got = n; });
    t.setJob(&s.w, recs, 3);
    t.calculateAll();
    EXPECT_EQ(got, 3);
    EXPECT_EQ(recs[0].strTotal, "200000");
    t.onForceStop();
    recs[0].fValid = false;
    t.calculateAll();
    EXPECT_EQ(got, 0);
    EXPECT_FALSE(recs[0].fValid);
}

TEST(LaMeasCalc, TheBlockSummaryChangesNoResult)
{
    // A fast clock on ch0 in bursts, a slow signal on ch5 and a bus on ch8..9,
    // with long quiet stretches the summary lets the scan pass over.
    Store s;
    quint16 v = 0;
    quint64 t = 0;
    quint32 seed = 7;
    auto rnd = [&] { return seed = seed * 1103515245u + 12345u; };
    s.add(0, 0);
    for (int i = 0; i < 120000; ++i) {
        t += 1 + (rnd() >> 20) % 3000;
        const quint32 r = rnd() >> 16;
        if (i % 40000 < 15000)
            v ^= 1;                                  // burst of the clock
        else if (r % 7 == 0)
            v ^= quint16(1u << 5);                   // the slow signal
        else
            v = quint16((v & ~0x300) | ((r & 3) << 8)) ^ quint16(1u << 12);   // bus and a busy ch12
        s.add(t, v);
    }
    LaBlockSummary summary;
    summary.rebuild(&s.w);
    ASSERT_TRUE(summary.takeSnapshot());
    const qint64 end = qint64(s.w.timeAt(s.w.count() - 1));
    const int codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 256, 259, 260, 261, 264, 265, 277, 283, 286, 512, 515, 517};
    const std::pair<int, int> channels[] = {{0, 5}, {5, 0}, {8, 9}, {5, 5}};
    const qint64 begins[] = {0, end / 3 + 17};
    for (int code : codes)
        for (const auto &c : channels)
            for (qint64 b : begins) {
                std::atomic<bool> stop{false};
                LA_RUNTIME_MEAS_VAR plain = rec(code, c.first, c.second, b, end - 5), fast = plain;
                LaMeasCalc(&s.w, &stop).calculate(plain);
                LaMeasCalc(&s.w, &stop, summary.snapshot()).calculate(fast);
                const std::string at = std::to_string(code) + " ch" + std::to_string(c.first) + "/" + std::to_string(c.second);
                EXPECT_EQ(plain.fValid, fast.fValid) << at;
                EXPECT_EQ(plain.strMin, fast.strMin) << at;
                EXPECT_EQ(plain.strMax, fast.strMax) << at;
                EXPECT_EQ(plain.strAvg, fast.strAvg) << at;
                EXPECT_EQ(plain.strTotal, fast.strTotal) << at;
                EXPECT_EQ(plain.u64MinPos, fast.u64MinPos) << at;
                EXPECT_EQ(plain.u64MaxPos, fast.u64MaxPos) << at;
            }
}
