// The duty cycles the PWM module measures on the demonstration signals,
// against sigrok-cli's pwm decoder reading the same level changes from a VCD
// file: period by period, for every signal of two seeds.

#include "pa/framework/KvGraphicChart.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/pwm/PWMModule.h"
#include "sim/pa/PwmWordSource.h"

#include "core/storage/cBinStream.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace pa::modules::pwm;
using namespace simpa;
namespace F = PWMParamField;

namespace {

// 2 MHz: a tick of 500 ns, on which every edge of the measured signals
// falls (their high times are multiples of 500 ns)
constexpr uint64_t kRate = 2000000;
constexpr uint64_t kSpanPs = 120 * 1000000000ull; // 120 ms

class Chart : public KvGraphicChart {
public:
    int ChartViewCount() const override { return views; }
    int ChartAddView(const QString &, const QString &) override { return views++; }
    bool ChartSetYRange(int, double, double) override { return true; }
    bool ChartShowLastPoints(int, int) override { return true; }
    KvGraphicSeries *ChartAddSeries(int, const QString &name) override
    {
        series.push_back(std::make_unique<KvGraphicSeries>(name, dir.path()));
        return series.back().get();
    }
    QList<KvGraphicSeries *> ChartSeries(int) const override { return {}; }
    bool ChartSetSeriesStyle(int, int, const QColor &, int) override { return true; }
    int views = 0;
    std::vector<std::unique_ptr<KvGraphicSeries>> series;
    QTemporaryDir dir;
};

std::vector<double> values(KvGraphicSeries &s)
{
    QByteArray bytes;
    {
        cBinStream out(&bytes, QIODevice::WriteOnly);
        s.Serialize(out, true);
    }
    std::vector<double> v;
    const qint64 n = bytes.size() >= 72 ? qFromLittleEndian<qint64>(bytes.constData() + 64) : 0;
    for (qint64 i = 0; i < n && 72 + 16 * (i + 1) <= bytes.size(); ++i) {
        double d;
        std::memcpy(&d, bytes.constData() + 80 + 16 * i, 8);
        v.push_back(d);
    }
    return v;
}

// The level changes as VCD, one wire per line, at their ticks (in 100 ns).
QByteArray vcd(uint64_t seed)
{
    QByteArray out = "$timescale 100 ns $end\n$scope module pwm $end\n";
    for (int line = 0; line < 16; ++line)
        out += "$var wire 1 " + QByteArray(1, char('A' + line)) + " l" + QByteArray::number(line) + " $end\n";
    out += "$upscope $end\n$enddefinitions $end\n#0\n";
    for (int line = 0; line < 16; ++line)
        out += "0" + QByteArray(1, char('A' + line)) + "\n";
    // Changes within one tick are one step of the file (a time is written once).
    quint16 levels = 0, written = 0;
    uint64_t at = 0;
    auto flush = [&] {
        if (levels == written)
            return;
        out += "#" + QByteArray::number(qulonglong(at * 5)) + "\n";
        for (int line = 0; line < 16; ++line)
            if (((levels ^ written) >> line) & 1)
                out += QByteArray::number((levels >> line) & 1) + QByteArray(1, char('A' + line)) + "\n";
        written = levels;
    };
    for (const PwmChange &c : PwmChangesIn(seed, 0, kSpanPs)) {
        const uint64_t tick = c.timePs * kRate / 1000000000000ull;
        if (tick != at)
            flush();
        at = tick;
        levels = c.levels;
    }
    flush();
    out += "#" + QByteArray::number(qulonglong(5 * kSpanPs * kRate / 1000000000000ull)) + "\n";
    return out;
}

std::vector<double> sigrokDuty(const QString &file, int line)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/sigrok-cli"),
            {QStringLiteral("-I"), QStringLiteral("vcd"), QStringLiteral("-i"), file, QStringLiteral("-P"),
             QStringLiteral("pwm:data=l%1").arg(line), QStringLiteral("-A"), QStringLiteral("pwm=duty-cycle")});
    std::vector<double> out;
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "sigrok-cli: " << p.readAllStandardError().toStdString();
        return out;
    }
    for (QByteArray l : p.readAllStandardOutput().split('\n')) {
        const int colon = l.indexOf(':');
        if (colon < 0)
            continue;
        l = l.mid(colon + 1).trimmed();
        if (l.endsWith('%'))
            out.push_back(l.left(l.size() - 1).toDouble());
    }
    return out;
}

} // namespace

TEST(PWMOutside, DutyCyclesAgreeWithSigrok)
{
    for (uint64_t seed : {uint64_t(2), uint64_t(77)}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pwm.vcd"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(vcd(seed));
        }
        sim::PaStreamConfig cfg;
        cfg.seed = seed;
        cfg.sampleRate = kRate;
        auto source = makePwmWordSource(cfg);
        // A first word of another line's level: the module learns the pulse
        // lines low, so that it measures from the rising edges at 0 on, as
        // sigrok does (from rising edge to rising edge).
        std::vector<uint32_t> w{EncodePwmEvent(0x8000, 0)};
        for (uint64_t t = sim::kEpisodePs; t <= kSpanPs; t += sim::kEpisodePs)
            source->produce(t, w);

        PAModuleCtx ctx;
        ASSERT_EQ(SelectProtocol(&ctx, PWMProtocolId), 1);
        quint8 *b = ctx.param->Blob();
        for (int j = 0; j < PWMSignals; ++j) {
            b[F::Enabled + j] = 1;
            b[F::Lines + 2 * j] = quint8(2 * j);
        }
        PASetLE<qint32>(b, F::EnabledCount, PWMSignals);
        ctx.param->SetSampleRate(kRate);
        Chart chart;
        ASSERT_EQ(PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart)), 1);
        PAFeed(&ctx, reinterpret_cast<const quint32 *>(w.data()), qint32(w.size() * 4), 3);
        PAFeed(&ctx, nullptr, 0, 0);
        for (int j = 0; j < PWMSignals; ++j) {
            const std::vector<double> ours = values(*chart.series.at(size_t(j)));
            const std::vector<double> theirs = sigrokDuty(file, 2 * j);
            // sigrok begins with the first rise it sees after the file's
            // start (the one at 0, or the next); the lists then run period
            // by period, one of them possibly a period longer at the end.
            ASSERT_GE(ours.size(), 4u) << seed << " " << j;
            ASSERT_GE(theirs.size(), 4u) << seed << " " << j;
            const size_t off = std::abs(ours[0] - theirs[0]) < 1e-4 ? 0 : 1;
            const size_t n = std::min(ours.size() - off, theirs.size());
            EXPECT_LE(std::max(ours.size() - off, theirs.size()) - n, 1u) << seed << " " << j;
            for (size_t i = 0; i < n; ++i)
                EXPECT_NEAR(ours[i + off], theirs[i], 1e-4) << seed << " signal " << j << " period " << i;
        }
        CloseModule(&ctx);
    }
}
