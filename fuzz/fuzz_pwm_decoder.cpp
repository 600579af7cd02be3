// The PWM module on outside data, driven as a page drives it
// (fuzz/FuzzPaModule.h: a settings blob as a saved page holds it, then the
// level-change and time words), with a chart of its own: the module writes
// no row, every point lies on the capture's time line and holds a finite
// duty (within -100..100), frequency or count, and the firmware block is the
// free-running trigger buffer.

#include "fuzz/FuzzPaModule.h"
#include "la/trigger/FwTrigBuffer.h"
#include "pa/framework/KvGraphicChart.h"
#include "pa/modules/pwm/PWMModule.h"

#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <vector>

using namespace pa::modules::pwm;

namespace {

class FuzzChart : public KvGraphicChart {
public:
    int ChartViewCount() const override { return views; }
    int ChartAddView(const QString &, const QString &) override { return views++ == 0 ? 0 : -1; }
    bool ChartSetYRange(int, double, double) override { return true; }
    bool ChartShowLastPoints(int, int) override { return true; }
    KvGraphicSeries *ChartAddSeries(int, const QString &name) override
    {
        series.push_back(std::make_unique<KvGraphicSeries>(name, dir.path()));
        return series.back().get();
    }
    QList<KvGraphicSeries *> ChartSeries(int) const override
    {
        QList<KvGraphicSeries *> out;
        for (const auto &s : series)
            out << s.get();
        return out;
    }
    bool ChartSetSeriesStyle(int, int, const QColor &, int) override { return true; }
    int views = 0;
    std::vector<std::unique_ptr<KvGraphicSeries>> series;
    QTemporaryDir dir;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        pa::modules::pwm::registerModule();
        return true;
    }();
    (void)registered;

    // The settings first, so that the chart is set up for them.
    FuzzInput in(data, size);
    const QByteArray param = in.take(in.u16());
    const QByteArray rest = in.rest();
    std::vector<quint32> words(size_t(rest.size()) / 4);
    if (!words.empty())
        std::memcpy(words.data(), rest.constData(), words.size() * 4);
    PAModuleCtx ctx;
    FUZZ_CHECK(SelectProtocol(&ctx, PWMProtocolId) == 1);
    PARowStore &store = fuzzpa::reusedRowStore();
    QMutex lock;
    PASetSinks(&ctx, &store, nullptr, 0, nullptr);
    ctx.decoder->AttachStores(&lock, nullptr, &store, nullptr);
    if (!param.isEmpty())
        PASetParam(&ctx, param.constData(), param.size());
    FuzzChart chart;
    PAChartSetup(&ctx, static_cast<KvGraphicChart *>(&chart));
    PAFeed(&ctx, words.data(), qint32(words.size() * 4), 3);
    PAFeed(&ctx, nullptr, 0, 0);
    FUZZ_CHECK(store.Count() == 0);
    const quint8 *blob = ctx.param->Blob();
    const bool duty = !blob[PWMParamField::ChartRpm] && !blob[PWMParamField::ChartFreq];
    for (const auto &s : chart.series) {
        if (!s->HasData())
            continue;
        FUZZ_CHECK(std::isfinite(s->Maximum()) && std::isfinite(s->Minimum()));
        if (duty)
            FUZZ_CHECK(s->Maximum() <= 100.0 && s->Minimum() >= -100.0);
        FUZZ_CHECK(s->FirstTime() <= s->LastTime() || !duty);
    }
    quint8 *fw = nullptr;
    FUZZ_CHECK(PABuildFwParam(&ctx, &fw) == PWMFwParamSize);
    quint8 form[PWMFwParamSize];
    InitFreeRunTrigBuffer(form);
    FUZZ_CHECK(std::memcmp(form, fw, PWMFwParamSize) == 0);
    delete[] fw;
    std::vector<quint8> la(8 * PADecodeSettingSize);
    const qint32 n = PALaConfigBlocks(&ctx, la.data(), qint32(la.size()), nullptr, nullptr);
    FUZZ_CHECK(n >= 0 && n <= PWMSignals);
    CloseModule(&ctx);
    return 0;
}
