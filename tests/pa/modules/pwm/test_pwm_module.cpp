// The PWM module on level-change words: duty, frequency and period-count
// points of its chart series, the direction sign, the firmware block (the
// free-running trigger buffer), the LA decoder records, and the chart points
// of the demonstration traffic for a seed.

#include "la/store/WfmList.h"
#include "la/trigger/FwTrigBuffer.h"
#include "pa/framework/KvGraphicChart.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pwm/PWMModule.h"
#include "sim/pa/I2CWords.h"
#include "sim/pa/PwmWordSource.h"

#include "core/storage/cBinStream.h"

#include <QTemporaryDir>
#include <QWriteLocker>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace pa::modules::pwm;
using namespace simpa;
namespace F = PWMParamField;

namespace {

// A chart as the module sees it, with real series.
class TestChart : public KvGraphicChart {
public:
    int ChartViewCount() const override { return int(views.size()); }
    int ChartAddView(const QString &valueUnit, const QString &timeUnit) override
    {
        views.push_back(View{valueUnit, timeUnit, 0, 0, 0, {}, {}});
        return int(views.size()) - 1;
    }
    bool ChartSetYRange(int v, double lo, double hi) override
    {
        views.at(size_t(v)).lo = lo;
        views.at(size_t(v)).hi = hi;
        return true;
    }
    bool ChartShowLastPoints(int v, int n) override
    {
        views.at(size_t(v)).lastPoints = n;
        return true;
    }
    KvGraphicSeries *ChartAddSeries(int v, const QString &name) override
    {
        auto s = std::make_unique<KvGraphicSeries>(name, dir.path());
        KvGraphicSeries *p = s.get();
        views.at(size_t(v)).series.push_back(std::move(s));
        return p;
    }
    QList<KvGraphicSeries *> ChartSeries(int v) const override
    {
        QList<KvGraphicSeries *> out;
        for (const auto &s : views.at(size_t(v)).series)
            out << s.get();
        return out;
    }
    bool ChartSetSeriesStyle(int v, int i, const QColor &c, int width) override
    {
        auto &styles = views.at(size_t(v)).styles;
        if (int(styles.size()) <= i)
            styles.resize(size_t(i) + 1);
        styles[size_t(i)] = {c, width};
        return true;
    }
    struct View {
        QString unit, timeUnit;
        double lo, hi;
        int lastPoints;
        std::vector<std::unique_ptr<KvGraphicSeries>> series;
        std::vector<std::pair<QColor, int>> styles;
    };
    std::vector<View> views;
    QTemporaryDir dir;
};

struct PWMFixture {
    PWMFixture()
    {
        EXPECT_EQ(SelectProtocol(&ctx, PWMProtocolId), 1);
    }
    ~PWMFixture() { CloseModule(&ctx); }
    cPWMParam *param() { return static_cast<cPWMParam *>(ctx.param); }
    quint8 *blob() { return param()->Blob(); }
    // Signals 1..n enabled on lines 0, 2, 4 ... (as the dialog's OK stores them).
    void enable(int n, int chart = 0)
    {
        for (int j = 0; j < PWMSignals; ++j) {
            blob()[F::Enabled + j] = j < n ? 1 : 0;
            blob()[F::Lines + 2 * j] = j < n ? quint8(2 * j) : PWMNoLine;
            blob()[F::Lines + 2 * j + 1] = j < n ? quint8(2 * j + 1) : PWMNoLine;
        }
        PASetLE<qint32>(blob(), F::EnabledCount, n);
        blob()[F::ChartDuty] = chart == 0;
        blob()[F::ChartFreq] = chart == 1;
        blob()[F::ChartRpm] = chart == 2;
    }
    void direction(int j, bool on, int message)
    {
        blob()[F::DirEnabled + j] = on ? 1 : 0;
        PASetLE<qint32>(blob(), F::DirMessage + 4 * j, message);
    }
    void capture(const std::vector<quint32> &words)
    {
        ASSERT_EQ(PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart)), 1);
        PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
    }
    std::vector<KvGraphicPoint> points(int series)
    {
        return readPoints(*chart.views.at(0).series.at(size_t(series)));
    }
    size_t seriesCount() const { return chart.views.empty() ? 0 : chart.views.at(0).series.size(); }
    static std::vector<KvGraphicPoint> readPoints(KvGraphicSeries &s);
    PAModuleCtx ctx;
    TestChart chart;
};

// Level-change words: (ticks since the previous word, levels).
std::vector<quint32> words(const std::vector<std::pair<quint32, quint16>> &changes)
{
    std::vector<quint32> w;
    for (const auto &c : changes) {
        if (c.first > kPwmMaxTicks) {
            w.push_back(EncodeTimeWord(c.first));
            w.push_back(EncodePwmEvent(c.second, 0));
        } else {
            w.push_back(EncodePwmEvent(c.second, c.first));
        }
    }
    return w;
}

// A 1 kHz signal of 25 % duty on line 0 at 1 MHz sampling (250 ticks high,
// 750 low), from a rest at `startLevel`, with the line `dirLine` held at `dir`.
std::vector<std::pair<quint32, quint16>> quarterDuty(int periods, bool startHigh, int dirLine = -1, int dir = 0)
{
    const quint16 d = quint16(dirLine >= 0 && dir ? 1u << dirLine : 0u);
    std::vector<std::pair<quint32, quint16>> c;
    // The first changed word only tells the levels.
    c.push_back({10, quint16(d | (startHigh ? 1 : 0) | 0x8000)});
    bool high = startHigh;
    for (int k = 0; k < 2 * periods; ++k) {
        const quint32 ticks = high ? 250 : 750;
        high = !high;
        c.push_back({ticks, quint16(d | (high ? 1 : 0) | 0x8000)});
    }
    return c;
}

} // namespace

std::vector<KvGraphicPoint> PWMFixture::readPoints(KvGraphicSeries &s)
{
    // The series' record (64-byte name, point count) and its points, oldest
    // first, as the page file holds them.
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        EXPECT_TRUE(s.Serialize(out, true));
    }
    std::vector<KvGraphicPoint> points;
    if (bytes.size() < 72)
        return points;
    const qint64 n = qFromLittleEndian<qint64>(bytes.constData() + 64);
    for (qint64 i = 0; i < n && 72 + 16 * (i + 1) <= bytes.size(); ++i) {
        KvGraphicPoint p;
        p.time = qFromLittleEndian<quint64>(bytes.constData() + 72 + 16 * i);
        const quint64 v = qFromLittleEndian<quint64>(bytes.constData() + 80 + 16 * i);
        std::memcpy(&p.value, &v, 8);
        points.push_back(p);
    }
    return points;
}

TEST(PWMMeasure, QuarterDutyAtOneMegahertzInEachChart)
{
    const qint64 us = 1000000;   // ps
    struct Case {
        const char *what;
        int chart;
        bool startHigh;
        bool dirOn;
        int dirLevel, message;
        double value;
        double lo, hi;
    } cases[] = {
        {"duty, third edge rising", 0, false, false, 0, 0, 25, 0, 100},
        {"duty, third edge falling", 0, true, false, 0, 0, 25, 0, 100},
        {"frequency", 1, false, false, 0, 0, 1.0, 0, 16},
        {"duty, direction low, high positive", 0, false, true, 0, 0, -25, -100, 100},
        {"frequency, direction low, high positive", 1, true, true, 0, 0, -1.0, -16, 16},
        {"duty, direction high, high positive", 0, false, true, 1, 0, 25, -100, 100},
        {"duty, direction high, low positive", 0, false, true, 1, 1, -25, -100, 100},
    };
    for (const Case &c : cases) {
        PWMFixture f;
        f.enable(1, c.chart);
        f.direction(0, c.dirOn, c.message);
        f.capture(words(quarterDuty(4, c.startHigh, 1, c.dirLevel)));
        ASSERT_EQ(f.seriesCount(), 1u) << c.what;
        EXPECT_EQ(f.chart.views.at(0).lo, c.lo) << c.what;
        EXPECT_EQ(f.chart.views.at(0).hi, c.hi) << c.what;
        const std::vector<KvGraphicPoint> p = f.points(0);
        // The first changed word and the first edge open the measure; then a
        // point every second edge: edges at 10, 260, 1010, ... (or 760) us.
        ASSERT_EQ(p.size(), 3u) << c.what;
        const qint64 firstEdge = c.startHigh ? 10 + 250 : 10 + 750;
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_DOUBLE_EQ(p[i].value, c.value) << c.what << " " << i;
            // Halfway between the first and the third edge of its period.
            EXPECT_EQ(qint64(p[i].time), (firstEdge + 1000 * qint64(i) + 500) * us) << c.what << " " << i;
        }
    }
}

TEST(PWMMeasure, TheStartAndRepeatedLevels)
{
    PWMFixture f;
    f.enable(1);
    // Two toggles after the first word: no complete period, no point.
    f.capture(words({{5, 1}, {250, 0}, {750, 1}}));
    EXPECT_TRUE(f.points(0).empty());

    // A word that repeats the levels is skipped with its ticks: the period
    // stays 1000 ticks and the point its duty.
    PWMFixture g;
    g.enable(1);
    g.capture(words({{5, 1}, {250, 0}, {300, 0}, {750, 1}, {250, 0}}));
    const std::vector<KvGraphicPoint> p = g.points(0);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].value, 25.0);   // from the falling edge: low 750, then high 250
    EXPECT_EQ(p[0].time, quint64(5 + 250 + 500) * 1000000u);
}

TEST(PWMMeasure, ChangesOnOtherLinesLeaveTheMeasure)
{
    // The 25 % signal on line 0, and line 5 (no signal's) toggling inside
    // its high and low phases: the same points as without it.
    PWMFixture clean;
    clean.enable(1);
    clean.capture(words(quarterDuty(4, false)));
    const std::vector<KvGraphicPoint> want = clean.points(0);
    ASSERT_EQ(want.size(), 3u);
    std::vector<std::pair<quint32, quint16>> noisy;
    quint16 previous = 0;
    for (const auto &c : quarterDuty(4, false)) {
        // The ticks before each change split by line 5 going high (every
        // word changes the levels: none is skipped with its ticks).
        noisy.push_back({c.first / 3, quint16(previous | 1u << 5)});
        noisy.push_back({c.first - c.first / 3, c.second});
        previous = c.second;
    }
    PWMFixture f;
    f.enable(1);
    f.capture(words(noisy));
    const std::vector<KvGraphicPoint> p = f.points(0);
    ASSERT_EQ(p.size(), want.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_DOUBLE_EQ(p[i].value, want[i].value) << i;
        EXPECT_EQ(p[i].time, want[i].time) << i;
    }
}

TEST(PWMMeasure, BlockWalkAgreesWithTheWordByWordWalker)
{
    // Three signals (lines 0, 2, 4; their direction lines 1, 3, 5) and every
    // other line changing too, random ticks, time words with and without
    // lost data, fillers, words that repeat the levels, and long runs of
    // changes on no signal's line (longer than a batch of trace samples);
    // the module's walk in random blocks and the generic walker word by
    // word give the same points. The module's trace samples are those of
    // its measure: each change of the levels at its time, its ticks counted
    // (the generic walker samples an event before them).
    std::mt19937 rng(3);
    std::vector<quint32> w;
    quint16 levels = 0;
    for (int k = 0; k < 60000; ++k) {
        const unsigned kind = rng() % 50;
        if (kind == 0)
            w.push_back(rng() & 0x7FFFFFFFu);
        else if (kind == 1)
            w.push_back(EncodeTimeWord(rng() % 100000, rng() % 4 == 0));
        else if (kind == 3 && rng() % 20 == 0) {
            // A run on the lines above the signals', now and then with no ticks.
            for (int r = int(rng() % 9000); r > 0; --r) {
                levels ^= quint16(1u << (6 + rng() % 10));
                w.push_back(EncodePwmEvent(levels, rng() % 8 ? quint32(rng() % (kPwmMaxTicks + 1)) : 0));
            }
        } else if (kind != 2)   // kind 2: the levels repeat
            levels ^= quint16(1u << (rng() % (rng() % 3 ? 16 : 6)));
        w.push_back(EncodePwmEvent(levels, quint32(rng() % (kPwmMaxTicks + 1))));
    }
    for (int chart : {0, 1, 2}) {
        PWMFixture fast, plain;
        WFM_LIST trace;
        {
            QWriteLocker lock(&trace.rwLock);
            trace.resetToRam();
            trace.clearEntries();
        }
        PASetSinks(&fast.ctx, nullptr, &trace, 0, nullptr);
        for (PWMFixture *f : {&fast, &plain}) {
            f->enable(3, chart);
            f->direction(1, true, 0);
            ASSERT_EQ(PAChartSetup(&f->ctx, static_cast<KvGraphicChart *>(&f->chart)), 1);
        }
        for (size_t at = 0, first = 1; at < w.size(); first = 0) {
            const size_t b = std::min<size_t>(w.size() - at, 1 + rng() % (rng() % 2 ? 7 : 3000));
            PAFeed(&fast.ctx, w.data() + at, qint32(b * 4), first ? 3 : 2);
            at += b;
        }
        PAFeed(&fast.ctx, nullptr, 0, 0);
        auto *dec = static_cast<cPAPWM_FWData *>(plain.ctx.decoder);
        dec->BeginDecode(int(w.size() * 4), false);
        ASSERT_TRUE(dec->SetInput(w.data(), qint64(w.size() * 4)));
        for (quint32 x; (x = dec->NextWord()) != PAWordEnd;)
            if (x == PAWordEvent)
                dec->OnEvent();
        dec->FinishDecode();
        ASSERT_EQ(fast.seriesCount(), 3u) << chart;
        ASSERT_EQ(plain.seriesCount(), 3u) << chart;
        for (int k = 0; k < 3; ++k) {
            const std::vector<KvGraphicPoint> a = fast.points(k), b = plain.points(k);
            ASSERT_GT(a.size(), 10u) << chart << " " << k;
            ASSERT_EQ(a.size(), b.size()) << chart << " " << k;
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].time, b[i].time) << chart << " " << k << " " << i;
                ASSERT_DOUBLE_EQ(a[i].value, b[i].value) << chart << " " << k << " " << i;
            }
        }
        std::vector<std::pair<qint64, quint16>> want;
        const qint64 tick = qint64(dec->TickLength());
        qint64 now = 0;
        quint16 prev = 0;
        for (quint32 x : w) {
            if (!(x & 0x80000000u))
                continue;
            if (x & 0x40000000u) {
                now += qint64(x & 0x1FFFFFFFu) * tick;
                continue;
            }
            const quint16 levels = quint16(x & 0xFFFFu);
            if (levels == prev)
                continue;
            now += qint64((x >> 16) & 0xFFFu) * tick;
            if (want.empty() || now > want.back().first)
                want.push_back({now, levels});
            prev = levels;
        }
        ASSERT_GT(want.size(), 100000u) << chart;
        ASSERT_EQ(trace.count(), qint64(want.size())) << chart;
        for (qint64 i = 0; i < trace.count(); ++i) {
            ASSERT_EQ(trace.timeAt(i), want[size_t(i)].first) << chart << " " << i;
            quint16 x = 0;
            trace.readSample(i, &x);
            ASSERT_EQ(x, want[size_t(i)].second) << chart << " " << i;
        }
    }
}

TEST(PWMMeasure, LongGapsComeInTimeWords)
{
    // 50 Hz at 1 MHz: 20,000 ticks a period, 5,000 high; the gaps go in time words.
    PWMFixture f;
    f.enable(1);
    f.capture(words({{5, 0x8000}, {100, 1 | 0x8000}, {5000, 0x8000}, {15000, 1 | 0x8000}, {5000, 0x8000}}));
    const std::vector<KvGraphicPoint> p = f.points(0);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_DOUBLE_EQ(p[0].value, 25.0);
    EXPECT_EQ(p[0].time, quint64(105 + 10000) * 1000000u);
}

TEST(PWMMeasure, PeriodCountsOfASecondWindow)
{
    // 50 Hz at 1 MHz; the RPM chart counts the periods of a second.
    auto fifty = [](int periods, quint16 mask) {
        std::vector<std::pair<quint32, quint16>> c{{5, quint16(0x8000)}};
        for (int k = 0; k < periods; ++k) {
            c.push_back({k == 0 ? 10 : 15000, quint16(0x8000 | mask)});
            c.push_back({5000, quint16(0x8000)});
        }
        return c;
    };
    PWMFixture f;
    f.enable(1, 2);
    f.capture(words(fifty(111, 1)));
    EXPECT_EQ(f.chart.views.at(0).unit, "");
    EXPECT_EQ(f.chart.views.at(0).timeUnit, "s");
    EXPECT_EQ(f.chart.views.at(0).hi, 1000);
    std::vector<KvGraphicPoint> p = f.points(0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].value, 50);
    EXPECT_EQ(p[1].value, 50);

    // Two signals share the window: it fills after half a second.
    PWMFixture g;
    g.enable(2, 2);
    g.capture(words(fifty(60, 1 | 4)));
    const size_t points = g.points(0).size() + g.points(1).size();
    EXPECT_EQ(points, 2u);
    for (int s = 0; s < 2; ++s)
        for (const KvGraphicPoint &q : g.points(s))
            EXPECT_EQ(q.value, 50);
}

namespace {

// Line 0 at 25 % and line 4 at 50 %, both 1000 ticks a period: three whole
// periods of each.
std::vector<quint32> lines0And4AtAQuarterAndAHalf()
{
    std::vector<std::pair<quint32, quint16>> c{{5, 0x8000}};
    for (int k = 0; k < 3; ++k) {
        c.push_back({k ? 500u : 10u, quint16(0x8000 | 1 | 16)});
        c.push_back({250, quint16(0x8000 | 16)});
        c.push_back({250, quint16(0x8000)});
    }
    c.push_back({500, quint16(0x8000 | 1 | 16)});
    return words(c);
}

} // namespace

TEST(PWMMeasure, ThreeSignalsKeepTheirSeriesAndLinesOfNone)
{
    // The count of enabled signals as the dialog stores it (3), and as a
    // corrupt page file may hold it: the flags decide.
    for (const int storedCount : {3, 2, 0, 6}) {
        SCOPED_TRACE(storedCount);
        PWMFixture f;
        f.enable(3);
        PASetLE<qint32>(f.blob(), F::EnabledCount, storedCount);
        f.blob()[F::Lines + 2] = PWMNoLine;   // PWM #2 measures nothing
        f.capture(lines0And4AtAQuarterAndAHalf());
        ASSERT_EQ(f.seriesCount(), 3u);
        EXPECT_EQ(f.chart.views.at(0).series.at(2)->Name(), "PWM #3");
        EXPECT_EQ(f.chart.views.at(0).styles.at(2).first, KvGraphicPaletteColour(2));
        EXPECT_EQ(f.points(0).size(), 3u);
        EXPECT_TRUE(f.points(1).empty());
        const std::vector<KvGraphicPoint> p = f.points(2);
        ASSERT_EQ(p.size(), 3u);
        for (const KvGraphicPoint &q : p) {
            EXPECT_DOUBLE_EQ(q.value, 50.0);
        }
        EXPECT_DOUBLE_EQ(f.points(0).front().value, 25.0);
        EXPECT_EQ(PAGetLE<qint32>(f.blob(), F::EnabledCount), 3);
    }
}

TEST(PWMMeasure, SignalsAfterADisabledOneTakeTheirOwnSeries)
{
    // A stored block may enable PWM #2 and #3 without #1: each still draws
    // into its own series, the first and the second.
    PWMFixture f;
    f.enable(3);
    f.blob()[F::Enabled + 0] = 0;
    f.blob()[F::Lines + 2] = 0;   // PWM #2 on line 0, PWM #3 on line 4
    f.capture(lines0And4AtAQuarterAndAHalf());
    ASSERT_EQ(f.seriesCount(), 2u);
    EXPECT_EQ(f.chart.views.at(0).series.at(0)->Name(), "PWM #2");
    ASSERT_EQ(f.points(0).size(), 3u);
    ASSERT_EQ(f.points(1).size(), 3u);
    EXPECT_DOUBLE_EQ(f.points(0).front().value, 25.0);
    EXPECT_DOUBLE_EQ(f.points(1).front().value, 50.0);
}

TEST(PWMMeasure, SettingsNeverConfirmedMeasurePwm1OnLine0)
{
    PWMFixture f;   // the defaults
    f.capture(words(quarterDuty(3, false)));
    ASSERT_EQ(f.seriesCount(), 1u);
    EXPECT_EQ(f.chart.views.at(0).unit, "%");
    EXPECT_EQ(f.chart.views.at(0).lastPoints, 500);
    EXPECT_EQ(f.points(0).size(), 2u);
}

TEST(PWMMeasure, ADataLostWordWritesNoRow)
{
    PWMFixture f;
    f.enable(1);
    PARowStore store;
    QMutex lock;
    PASetSinks(&f.ctx, &store, nullptr, 0, nullptr);
    f.ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    std::vector<quint32> w = words(quarterDuty(3, false));
    w.insert(w.begin() + 3, EncodeTimeWord(0, true));
    ASSERT_EQ(PAChartSetup(&f.ctx, static_cast<KvGraphicChart *>(&f.chart)), 1);
    EXPECT_EQ(PAFeed(&f.ctx, w.data(), qint32(w.size() * 4), 3), 1);
    PAFeed(&f.ctx, nullptr, 0, 0);
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(f.points(0).size(), 2u);
}

TEST(PWMParam, TheFirmwareBlockIsTheFreeRunningTriggerBuffer)
{
    PWMFixture f;
    quint8 *fw = nullptr;
    ASSERT_EQ(PABuildFwParam(&f.ctx, &fw), PWMFwParamSize);
    // The layout byte by byte.
    std::vector<quint8> want(256, 0);
    want[11] = 0x80;   // u64 at 4: bit 63
    for (int i = 0; i < 16; ++i) {
        want[size_t(20 + 2 * i)] = quint8((1u << i) & 0xFF);
        want[size_t(21 + 2 * i)] = quint8((1u << i) >> 8);
    }
    for (int i = 52; i < 116; ++i)
        want[size_t(i)] = 0xFF;
    want[118] = 1;
    want[122] = want[123] = 0xFF;
    EXPECT_EQ(std::vector<quint8>(fw, fw + 256), want);
    quint8 form[256];
    InitFreeRunTrigBuffer(form);
    EXPECT_TRUE(std::equal(form, form + 256, fw));
    delete[] fw;
}

TEST(PWMParam, LaDecoderRecords)
{
    struct Case {
        const char *what;
        int count;
        std::vector<int> directions;
        bool tx, rx;
        std::vector<std::pair<int, int>> blocks;   // (pulse line, direction line or -1) per block, by position
    } cases[] = {
        {"two signals", 2, {}, false, false, {{0, -1}, {2, -1}}},
        {"direction of PWM #2", 3, {1}, false, false, {{0, -1}, {2, 3}, {4, -1}}},
        {"RS485 TX", 1, {}, true, false, {{14, -1}}},
        {"RS485 RX", 2, {}, false, true, {{-1, -1}, {15, -1}}},
    };
    for (const Case &c : cases) {
        PWMFixture f;
        f.enable(c.count);
        for (int i = 0; i < 12; ++i)
            f.blob()[F::Used + i] = 0;
        for (int j = 0; j < c.count; ++j)
            f.blob()[F::Used + 2 * j] = 1;
        for (int j : c.directions) {
            f.direction(j, true, 0);
            f.blob()[F::Used + 2 * j + 1] = 1;
        }
        f.blob()[F::Rs485Tx] = c.tx;
        f.blob()[F::Rs485Rx] = c.rx;
        std::vector<quint8> rec(8 * PADecodeSettingSize, 0xEE);
        char names[8][32] = {};
        char *np[8];
        for (int i = 0; i < 8; ++i)
            np[i] = names[i];
        char display[8 * 32] = {};
        EXPECT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), qint32(rec.size()), np, display), c.count) << c.what;
        for (int b = 0; b < 8; ++b) {
            const quint8 *r = rec.data() + b * PADecodeSettingSize;
            const bool open = b < int(c.blocks.size()) && c.blocks[size_t(b)].first >= 0;
            EXPECT_EQ(r[0], open ? 1 : 0) << c.what << b;
            if (!open)
                continue;
            EXPECT_EQ(PAGetLE<quint32>(r, 1), 0x000DDE00u);
            EXPECT_EQ(PAGetLE<quint32>(r, 5), 0x01ABDC54u);
            EXPECT_EQ(PAGetLE<quint32>(r, 9), 0x0000206Eu);
            EXPECT_EQ(PAGetLE<quint16>(r, 134), c.blocks[size_t(b)].first) << c.what << b;
            EXPECT_EQ(PAGetLE<quint16>(r, 136), qMax(0, c.blocks[size_t(b)].second)) << c.what << b;
            EXPECT_EQ(PAGetLE<quint16>(r, 390), 1);
        }
        for (int j = 0; j < c.count; ++j) {
            EXPECT_STREQ(names[j], QStringLiteral("Decode-PWM #%1").arg(j + 1).toLatin1().constData());
            EXPECT_STREQ(display + 32 * j, "PWM");
        }
        EXPECT_EQ(PALaConfigBlocks(&f.ctx, rec.data(), 3135, nullptr, nullptr), 0);
    }
}

TEST(PWMCapture, TheDemonstrationSignalsGiveTheGeneratorsPoints)
{
    // 60 ms of seed 5 at 10 MHz: every signal's points from the generator's
    // periods, measured from the falling edge (the start's rising edges
    // only tell the levels), with its direction sign.
    const uint64_t rate = 10000000, tick = 1000000000000ull / rate, span = 60 * 1000000000ull;
    for (uint64_t seed : {uint64_t(5), uint64_t(99)}) {
        sim::PaStreamConfig cfg;
        cfg.seed = seed;
        cfg.sampleRate = rate;
        auto source = makePwmWordSource(cfg);
        std::vector<uint32_t> w;
        for (uint64_t t = sim::kEpisodePs; t <= span; t += sim::kEpisodePs)
            source->produce(t, w);
        PWMFixture f;
        f.enable(6, 0);
        for (int j = 0; j < 6; ++j)
            f.direction(j, true, j % 2);
        f.param()->SetSampleRate(rate);
        f.capture(std::vector<quint32>(w.begin(), w.end()));
        ASSERT_EQ(f.seriesCount(), 6u);
        for (int j = 0; j < 6; ++j) {
            const PwmSignalPlan s = PwmSignal(seed, j);
            std::vector<KvGraphicPoint> want;
            // falling edge k at kP + H_k; periods from falling edge k to k+1
            auto ticks = [tick](uint64_t ps) { return (ps + tick - 1) / tick * tick; };
            for (uint64_t k = 0;; ++k) {
                const uint64_t t0 = ticks(k * s.periodPs + PwmHighPs(seed, j, k));
                const uint64_t t1 = ticks((k + 1) * s.periodPs);
                const uint64_t t2 = ticks((k + 1) * s.periodPs + PwmHighPs(seed, j, k + 1));
                if (t2 >= span)
                    break;
                double v = double(t2 - t1) / double(t2 - t0) * 100.0;
                const bool high = PwmDirectionAt(seed, j, t2 - 1) != 0;
                if ((j % 2 == 0) ? !high : high)
                    v = -v;
                want.push_back({t0 + (t2 - t0) / 2, v});
            }
            const std::vector<KvGraphicPoint> got = f.points(j);
            ASSERT_EQ(got.size(), want.size()) << seed << " " << j;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].time, want[i].time) << seed << " " << j << " " << i;
                EXPECT_DOUBLE_EQ(got[i].value, want[i].value) << seed << " " << j << " " << i;
            }
        }
    }
}
