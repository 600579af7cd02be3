// The PWM module in the page's chart container: the view and three series
// it sets up for each chart kind, the points of the demonstration signals
// appended on a capture thread of their own, a second set-up that takes
// the series over, and the store of a long capture, which keeps its memory
// flat while its points go to the store file.

#include "pa/framework/KvGraphicChart.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/KvGraphicContainer.h"
#include "pa/framework/ui/KvGraphicView.h"
#include "pa/modules/pwm/PWMModule.h"
#include "sim/pa/PwmWordSource.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pa::modules::pwm;
using namespace simpa;
namespace F = PWMParamField;

namespace {

// A capture: the words fed on a thread of their own.
class Capture : public QThread {
public:
    Capture(PAModuleCtx *ctx, std::vector<quint32> words) : m_ctx(ctx), m_words(std::move(words)) {}
    void run() override
    {
        const qint64 total = qint64(m_words.size()) * 4, block = 32000 * 4;
        qint32 mode = 3;
        for (qint64 off = 0; off < total; off += block) {
            PAFeed(m_ctx, m_words.data() + off / 4, qint32(qMin(block, total - off)), mode);
            mode = 2;
        }
        PAFeed(m_ctx, nullptr, 0, 0);
    }

private:
    PAModuleCtx *m_ctx;
    std::vector<quint32> m_words;
};

std::vector<quint32> demo(uint64_t rate, uint64_t spanPs)
{
    sim::PaStreamConfig cfg;
    cfg.seed = 9;
    cfg.sampleRate = rate;
    auto source = makePwmWordSource(cfg);
    std::vector<uint32_t> w;
    for (uint64_t t = sim::kEpisodePs; t <= spanPs; t += sim::kEpisodePs)
        source->produce(t, w);
    return std::vector<quint32>(w.begin(), w.end());
}

void configure(PAModuleCtx &ctx, int chart, uint64_t rate)
{
    quint8 *b = ctx.param->Blob();
    // PWM #1 (1 kHz), #2 (50 Hz) and #3 (20 kHz), #1 with its direction line.
    for (int j = 0; j < 3; ++j) {
        b[F::Enabled + j] = 1;
        b[F::Lines + 2 * j] = quint8(2 * j);
        b[F::Lines + 2 * j + 1] = quint8(2 * j + 1);
    }
    b[F::DirEnabled] = 1;
    PASetLE<qint32>(b, F::EnabledCount, 3);
    b[F::ChartDuty] = chart == 0;
    b[F::ChartFreq] = chart == 1;
    b[F::ChartRpm] = chart == 2;
    ctx.param->SetSampleRate(rate);
}

} // namespace

TEST(PWMChart, ThreeSignalsInEachChartKind)
{
    struct Case {
        int chart;
        const char *unit, *timeUnit, *shot;
        uint64_t spanPs;
    } cases[] = {
        {0, "%", "ps", "pwm-chart-duty", 100 * 1000000000ull},
        {1, "KHz", "ps", "pwm-chart-frequency", 100 * 1000000000ull},
        {2, "", "s", "pwm-chart-rpm", 3000 * 1000000000ull},
    };
    QDir().mkpath(QStringLiteral("/tmp/pellucast-module-shots"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        QTemporaryDir store;
        KvGraphicContainer chart;
        chart.SetStoreFolder(store.path());
        chart.resize(900, 500);
        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, PWMProtocolId), 1);
        configure(ctx, c.chart, 1000000);
        ASSERT_EQ(PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart)), 1);
        ASSERT_EQ(chart.ViewCount(), 1);
        EXPECT_EQ(chart.View(0)->ValueUnit(), QLatin1String(c.unit));
        const QList<KvGraphicSeries *> series = chart.SeriesList(0);
        ASSERT_EQ(series.size(), 3);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(series.at(j)->Name(), QStringLiteral("PWM #%1").arg(j + 1));
        Capture capture(&ctx, demo(1000000, c.spanPs));
        capture.start();
        ASSERT_TRUE(capture.wait(120000));
        for (int j = 0; j < 3; ++j)
            EXPECT_GT(series.at(j)->TotalCount(), 0) << j;
        if (c.chart == 0) {
            // 1 kHz and 20 kHz: a point per period; the direction makes PWM #1's values signed.
            EXPECT_NEAR(double(series.at(0)->TotalCount()), 100.0, 2.0);
            EXPECT_NEAR(double(series.at(2)->TotalCount()), 2000.0, 2.0);
            EXPECT_LE(series.at(2)->Maximum(), 90.0);
            EXPECT_GE(series.at(2)->Minimum(), 10.0);
        }
        if (c.chart == 1) {
            // 1 kHz between falling edges, 5 kHz where the ramping duty starts again at 10 %.
            EXPECT_LE(std::abs(series.at(0)->Maximum()), 5.0 + 1e-9);
            EXPECT_GE(std::abs(series.at(0)->Minimum()), 0.9);
        }
        chart.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        chart.grab().save(QStringLiteral("/tmp/pellucast-module-shots/%1.png").arg(QLatin1String(c.shot)));

        // A second set-up (the page restores its chart) takes the three series over.
        ASSERT_EQ(PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart)), 1);
        EXPECT_EQ(chart.ViewCount(), 1);
        EXPECT_EQ(chart.SeriesList(0).size(), 3);
        CloseModule(&ctx);
    }
}

TEST(PWMChart, ALongCaptureGoesToTheStoreFile)
{
    // Two seconds of the 20 kHz signal: 40,000 points in whole blocks of the
    // store file; the series holds fewer than a block in memory.
    QTemporaryDir store;
    KvGraphicContainer chart;
    chart.SetStoreFolder(store.path());
    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, PWMProtocolId), 1);
    configure(ctx, 0, 1000000);
    ASSERT_EQ(PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart)), 1);
    Capture capture(&ctx, demo(1000000, 2000 * 1000000000ull));
    capture.start();
    ASSERT_TRUE(capture.wait(120000));
    KvGraphicSeries *fast = chart.SeriesList(0).at(2);
    EXPECT_NEAR(double(fast->TotalCount()), 40000.0, 2.0);
    EXPECT_LT(fast->BufferedCount(), KvGraphicSeries::BlockPoints);
    EXPECT_EQ(fast->StoredBlocks(), fast->TotalCount() / KvGraphicSeries::BlockPoints);
    EXPECT_EQ(QFileInfo(fast->StorePath()).size(), fast->StoredBlocks() * KvGraphicSeries::BlockBytes);
    CloseModule(&ctx);
}
