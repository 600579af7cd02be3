// Cursor searches, the drag-box transition count, the pulse lookup and the
// pulse statistics export of the waveform engine.

#include "WaveformTestStore.h"
#include "la/waveform/LaCursorSearch.h"
#include "la/waveform/LaMeasure.h"
#include "la/waveform/LaSummaryLevels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <random>

using namespace wftest;

namespace {

struct Fixture {
    WFM_LIST w;
    LaSummaryLevels lv;
    CURSOR_INFO c;
    explicit Fixture(const Samples &x)
    {
        fillStore(w, x);
        lv.sync(w);
        std::memset(&c, 0, sizeof c);
    }
    void cursor(int i, quint64 t)
    {
        c.fCursorOn[i] = 1;
        c.ui64CursorPos[i] = t;
    }
};

// Channel 0 high at the listed sample indices (sample i at time i x 1000 ps).
Samples levels(int n, std::initializer_list<int> highFrom, std::initializer_list<int> highTo)
{
    Samples x;
    std::vector<int> from(highFrom), to(highTo);
    for (int i = 0; i < n; ++i) {
        int v = 0;
        for (size_t k = 0; k < from.size(); ++k)
            v |= (i >= from[k] && i < to[k]) ? 1 : 0;
        x.add(quint64(i) * 1000, quint16(v));
    }
    return x;
}

LaSearchRequest req(int ref, int cursor, int count, bool right)
{
    LaSearchRequest r;
    r.refCursor = ref;
    r.cursor = cursor;
    r.count = count;
    r.right = right;
    return r;
}

} // namespace

TEST(LaCursorSearch, TimeStepsStopAtTheEnds)
{
    Fixture f(levels(11, {}, {}));   // 0 .. 10,000 ps
    f.cursor(0, 9000);
    LaSearchResult r = LaCursorSearch::byTime(f.c, req(0, 1, 3, true), f.w, 0, 10000, 1500);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.placed, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(f.c.isOn(i));
        EXPECT_EQ(f.c.ui64CursorPos[i], 10000u) << i;
    }
    r = LaCursorSearch::byTime(f.c, req(0, 1, 2, false), f.w, 0, 10000, 5000);
    EXPECT_EQ(f.c.ui64CursorPos[1], 4000u);
    EXPECT_EQ(f.c.ui64CursorPos[2], 0u);
    // A huge step never wraps.
    r = LaCursorSearch::byTime(f.c, req(0, 1, 1, true), f.w, 0, 10000, ~quint64(0));
    EXPECT_EQ(f.c.ui64CursorPos[1], 10000u);
}

TEST(LaCursorSearch, EdgeSearchCasesOfTheDialog)
{
    // Rising edges at samples 5, 9 and 14.
    Fixture f(levels(20, {5, 9, 14}, {7, 11, 16}));
    f.cursor(0, 5000);   // the reference sits on sample 5
    LaSearchResult r = LaCursorSearch::byEdge(f.c, req(0, 1, 2, true), f.w, f.lv, 0, 1, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 9000u);
    EXPECT_EQ(f.c.ui64CursorPos[2], 14000u);
    // Every second edge of either kind from the start (absent reference = time 0).
    f.c.fCursorOn[0] = 0;
    r = LaCursorSearch::byEdge(f.c, req(0, 3, 3, true), f.w, f.lv, 0, 2, 2);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[3], 7000u);    // edges 5r 7f 9r 11f 14r 16f
    EXPECT_EQ(f.c.ui64CursorPos[4], 11000u);
    EXPECT_EQ(f.c.ui64CursorPos[5], 16000u);
    // One of three found, then the end: kept, result 0, end message, finish signals.
    f.cursor(0, 12000);
    r = LaCursorSearch::byEdge(f.c, req(0, 6, 3, true), f.w, f.lv, 0, 1, 0);
    EXPECT_TRUE(r.ran);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.placed, 1);
    EXPECT_EQ(f.c.ui64CursorPos[6], 14000u);
    EXPECT_EQ(r.message, LaSearchMessage::ReachedEnd);
    // Reference on the last sample: refused at once.
    f.cursor(0, 19000);
    r = LaCursorSearch::byEdge(f.c, req(0, 1, 1, true), f.w, f.lv, 0, 1, 2);
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.message, LaSearchMessage::ReachedEnd);
    // Moving left: falling edges before the reference, nearest first.
    f.cursor(0, 15000);
    r = LaCursorSearch::byEdge(f.c, req(0, 1, 2, false), f.w, f.lv, 0, 1, 1);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 11000u);
    EXPECT_EQ(f.c.ui64CursorPos[2], 7000u);
    r = LaCursorSearch::byEdge(f.c, req(0, 1, 1, false), f.w, f.lv, 0, 1, 0);
    EXPECT_EQ(f.c.ui64CursorPos[1], 14000u);   // the rising edge at 14 lies before 15
    // Empty capture.
    Fixture e(Samples{});
    r = LaCursorSearch::byEdge(e.c, req(0, 1, 1, true), e.w, e.lv, 0, 1, 0);
    EXPECT_EQ(r.message, LaSearchMessage::WaveformEmpty);
    EXPECT_FALSE(r.ran);
}

// Against a plain walk over a long random store, in both directions.
TEST(LaCursorSearch, EdgeSearchAgreesWithAPlainWalk)
{
    const Samples x = randomSamples(150000, 23);
    Fixture f(x);
    std::mt19937 rng(1);
    for (int k = 0; k < 60; ++k) {
        const int ch = k % 2 ? 3 : 13;
        const size_t refIdx = rng() % x.s.size();
        const int type = int(rng() % 3);
        const int every = 1 + int(rng() % 3);
        const bool right = rng() % 2;
        f.cursor(0, x.t[refIdx]);
        std::vector<quint64> want;
        int countdown = every;
        auto edge = [&](size_t a) {
            const int lv = (x.s[a] >> ch) & 1;
            if ((x.s[a] ^ x.s[a - 1]) >> ch & 1 && (type == 2 || (type == 0) == (lv == 1)) && --countdown == 0) {
                countdown = every;
                want.push_back(x.t[a]);
            }
        };
        if (right)
            for (size_t a = refIdx + 1; a < x.s.size() && want.size() < 4; ++a)
                edge(a);
        else
            for (size_t a = refIdx - 1; a >= 1 && want.size() < 4; --a)
                edge(a);
        const LaSearchResult r = LaCursorSearch::byEdge(f.c, req(0, 1, 4, right), f.w, f.lv, ch, every, type);
        ASSERT_EQ(r.placed, int(want.size())) << k;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(f.c.ui64CursorPos[1 + i], want[i]) << k << " " << i;
    }
}

TEST(LaCursorSearch, ValueMatch)
{
    Samples x;
    const quint16 vals[] = {0x000, 0x100, 0x200, 0x500, 0x500, 0x100, 0x500, 0x000};
    for (int i = 0; i < 8; ++i)
        x.add(quint64(i) * 1000, vals[i]);
    Fixture f(x);
    const qint32 bus[4] = {8, 9, 10, 11};
    // Value 5 on the bus: where it starts (samples 3 and 6), not where it stays.
    LaSearchResult r = LaCursorSearch::byValue(f.c, req(0, 1, 2, true), f.w, f.lv, bus, 4, 5, 0xF);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 3000u);
    EXPECT_EQ(f.c.ui64CursorPos[2], 6000u);
    // Mask 0 never matches and runs to the end.
    r = LaCursorSearch::byValue(f.c, req(0, 1, 1, true), f.w, f.lv, bus, 4, 5, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, LaSearchMessage::ReachedEnd);
    // Don't-care bits: value x1x1 with mask 0101 matches 5.
    r = LaCursorSearch::byValue(f.c, req(0, 1, 1, true), f.w, f.lv, bus, 4, 5, 0x5);
    EXPECT_EQ(f.c.ui64CursorPos[1], 3000u);
}

TEST(LaCursorSearch, PulseWidthConditions)
{
    // High pulses of 5 ns (from 10 ns) and 20 ns (from 30 ns).
    Samples x;
    x.add(0, 0);
    x.add(10000, 1);
    x.add(15000, 0);
    x.add(30000, 1);
    x.add(50000, 0);
    x.add(80000, 0);
    Fixture f(x);
    const qint32 ch0 = 0;
    LaSearchResult r = LaCursorSearch::byPulseWidth(f.c, req(0, 1, 1, true), f.w, f.lv, &ch0, 1, true, 0, 0,
                                                    10000, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 30000u);   // the rising edge of the 20 ns pulse
    r = LaCursorSearch::byPulseWidth(f.c, req(0, 1, 1, true), f.w, f.lv, &ch0, 1, true, 0, 1, 10000, 0);
    EXPECT_EQ(f.c.ui64CursorPos[1], 10000u);   // "Time <" 10 ns: the 5 ns pulse
    // Low pulses: 15 ns between them (15 .. 30 ns).
    r = LaCursorSearch::byPulseWidth(f.c, req(0, 1, 1, true), f.w, f.lv, &ch0, 1, true, 1, 4, 15000, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 15000u);
    // T1 >= T2 with condition 6 never places a cursor.
    r = LaCursorSearch::byPulseWidth(f.c, req(0, 1, 1, true), f.w, f.lv, &ch0, 1, true, 2, 6, 20000, 10000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.placed, 0);
    // Moving left from the end: the 20 ns pulse comes first.
    f.cursor(0, 80000);
    r = LaCursorSearch::byPulseWidth(f.c, req(0, 1, 1, false), f.w, f.lv, &ch0, 1, true, 0, 2, 5000, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(f.c.ui64CursorPos[1], 30000u);
    const struct { int cond; qint64 w; bool holds; } table[] = {
        {0, 11, true}, {0, 10, false}, {1, 9, true}, {2, 10, true}, {3, 10, true}, {4, 10, true},
        {5, 10, false}, {6, 15, true}, {6, 20, false}, {7, 25, true}, {7, 15, false}, {8, 10, false},
    };
    for (const auto &c : table)
        EXPECT_EQ(laPulseCondition(c.cond, c.w, 10, 20), c.holds) << c.cond << " " << c.w;
}

TEST(LaCursorSearch, MoveToTransitions)
{
    Samples x;
    x.add(0, 0x1);
    x.add(100, 0x3);
    x.add(200, 0x1);
    x.add(300, 0x5);
    Fixture f(x);
    const quint8 mask[2] = {0x2, 0};
    quint64 t = 0;
    LaSearchMessage m = LaSearchMessage::None;
    ASSERT_TRUE(LaCursorSearch::transition(f.w, f.lv, mask, true, &t, &m));
    EXPECT_EQ(t, 100u);
    ASSERT_TRUE(LaCursorSearch::transition(f.w, f.lv, mask, false, &t, &m));
    EXPECT_EQ(t, 200u);   // the sample that begins the final value
    const quint8 none[2] = {0x80, 0};
    EXPECT_FALSE(LaCursorSearch::transition(f.w, f.lv, none, true, &t, &m));
    EXPECT_EQ(m, LaSearchMessage::ReachedEnd);
}

TEST(LaMeasure, DragCountPulseLookupAndFrequency)
{
    // Ten edges 1 us apart from 1 us on.
    Samples x;
    x.add(0, 0);
    for (int i = 1; i <= 10; ++i)
        x.add(quint64(i) * 1000000, quint16(i & 1));
    x.add(20000000, 0);
    Fixture f(x);
    LaTransitionCount c = laCountTransitions(f.w, f.lv, 0, 500000, 15000000);
    EXPECT_EQ(c.count, 10);
    EXPECT_EQ(c.firstPs, 1000000u);
    EXPECT_EQ(c.lastPs, 10000000u);
    EXPECT_NEAR(c.averageFrequencyHz(), 500000.0, 1e-6);
    c = laCountTransitions(f.w, f.lv, 0, 2500000, 4500000);   // edges at 3 and 4 us
    EXPECT_EQ(c.count, 2);
    EXPECT_EQ(c.averageFrequencyHz(), 0.0);
    EXPECT_EQ(laCountTransitions(f.w, f.lv, 0, 4500000, 2500000).count, 2);   // either order
    LaPulse p;
    ASSERT_TRUE(laFindPulse(f.w, f.lv, 0, 1500000, &p));
    EXPECT_EQ(p.level, 1);
    EXPECT_EQ(p.startPs, 1000000u);
    EXPECT_EQ(p.endPs, 2000000u);
    EXPECT_FALSE(laFindPulse(f.w, f.lv, 0, 15000000, &p));   // the last run is not complete
}

TEST(LaMeasure, PulseStatisticsAndTheirFile)
{
    // High pulses of 10 ns and low pulses of 20 ns.
    Samples x;
    quint64 t = 0;
    for (int i = 0; i < 40; ++i) {
        x.add(t, quint16(i & 1));
        t += (i & 1) ? 10000 : 20000;
    }
    Fixture f(x);
    const auto all = laPulseHistogram(f.w, f.lv, 0, LaPulseKind::All);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, 10000);   // the first measured pulse is high
    EXPECT_EQ(all[0].second, 19);
    EXPECT_EQ(all[1].first, 20000);
    EXPECT_EQ(all[1].second, 19);
    const auto high = laPulseHistogram(f.w, f.lv, 0, LaPulseKind::High);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].first, 10000);
    EXPECT_EQ(laPulseHistogramCsv(all), QByteArray("Time(ps),Count\n10000,19\n20000,19\n"));
    // One change only: nothing measured.
    Fixture one(levels(10, {5}, {10}));
    EXPECT_TRUE(laPulseHistogram(one.w, one.lv, 0, LaPulseKind::All).empty());
    // Each export is a new file; nothing is overwritten.
    QTemporaryDir dir;
    const LaPulseStatsResult a = laWritePulseStatistics(dir.path() + "/Temp", 3, LaPulseKind::All, all);
    const LaPulseStatsResult b = laWritePulseStatistics(dir.path() + "/Temp", 3, LaPulseKind::All, all);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_TRUE(b.ok);
    EXPECT_NE(a.path, b.path);
    EXPECT_TRUE(QFileInfo(a.path).fileName().startsWith("Ch3_Calculate_A_"));
    QFile fa(a.path);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), laPulseHistogramCsv(all));
    // A folder that cannot be made is reported.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LaPulseStatsResult c = laWritePulseStatistics(dir.path() + "/file/sub", 3, LaPulseKind::High, high);
    EXPECT_FALSE(c.ok);
    EXPECT_FALSE(c.error.isEmpty());
    // Cancelled: nothing.
    std::atomic<bool> cancel{true};
    const Samples big = randomSamples(100000, 4);
    Fixture fb(big);
    EXPECT_TRUE(laPulseHistogram(fb.w, fb.lv, 0, LaPulseKind::All, &cancel).empty());
}

// The export runs on a worker thread under the store's read lock and reports
// back with its file.
TEST(LaMeasure, PulseStatisticsTaskRunsOffTheCallingThread)
{
    const Samples x = randomSamples(200000, 8);
    Fixture f(x);
    QTemporaryDir dir;
    LaPulseStatisticsTask task(&f.w, &f.lv);
    QSignalSpy done(&task, &LaPulseStatisticsTask::finished);
    QSignalSpy progress(&task, &LaPulseStatisticsTask::progress);
    ASSERT_TRUE(task.start(0, LaPulseKind::High, dir.path()));
    ASSERT_TRUE(done.wait(30000));
    ASSERT_TRUE(done.at(0).at(0).toBool()) << done.at(0).at(2).toString().toStdString();
    QFile out(done.at(0).at(1).toString());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), laPulseHistogramCsv(laPulseHistogram(f.w, f.lv, 0, LaPulseKind::High)));
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last().at(0).toInt(), 100);
    // The task waits for the store's lock (a writer holds it here); cancelled
    // meanwhile, it reports no file.
    done.clear();
    f.w.rwLock.lockForWrite();
    ASSERT_TRUE(task.start(0, LaPulseKind::All, dir.path()));
    EXPECT_FALSE(task.start(0, LaPulseKind::All, dir.path()));   // one run at a time
    task.cancel();
    f.w.rwLock.unlock();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_TRUE(done.at(0).at(1).toString().isEmpty());
}
