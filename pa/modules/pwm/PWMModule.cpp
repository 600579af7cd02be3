/*
 * Keeps the PWM settings blob, turns it into capture blocks and a chart, and supplies the entry
 * points the registry calls. create builds the decoder, settings and filter that the other calls
 * find in the context. feed passes words to the decoder, which validates and copies the settings
 * when a decode begins. SetupChart stores series pointers that the decoder later fetches by a
 * signal's place among the enabled ones; while a pointer is null, that signal's points are
 * dropped.
 */
#include "pa/modules/pwm/PWMModule.h"

#include "la/trigger/FwTrigBuffer.h"
#include "pa/modules/common/ModuleOps.h"
#include "pa/modules/common/ProtocolHelpers.h"

#include <cstring>

namespace pa::modules::pwm {

namespace F = PWMParamField;

const PwmSampleRate PwmSampleRates[PwmSampleRateCount] = {
    {"50KHz", 50000},       {"100KHz", 100000},     {"500KHz", 500000},     {"1MHz", 1000000},
    {"5MHz", 5000000},      {"10MHz", 10000000},    {"20MHz", 20000000},    {"50MHz", 50000000},
    {"100MHz", 100000000},  {"200MHz", 200000000},
};

// ---- settings ---------------------------------------------------------------------------

cPWMParam::cPWMParam() { SetDefaults(); }

void cPWMParam::SetDefaults()
{
    ResetBlob();
    m_data[PAParam::PortFlag] = 0;
    SetSampleRate(1000000);
    PASetLE<quint16>(m_data, PAParam::ProbeThreshold, 1600);
    SetField(F::RateIndex, 3);
    m_data[F::Rs485Tx] = 0;
    m_data[F::Rs485Rx] = 0;
    m_data[PAParam::TraceFlag] = 1;
    m_data[F::ChartModeByte] = 1;
    for (int i = 0; i < 2 * PWMSignals; ++i)
        SetField(F::Channels + 4 * i, i);
    for (int j = 0; j < PWMSignals; ++j) {
        m_data[F::Enabled + j] = j == 0 ? 1 : 0;
        m_data[F::DirEnabled + j] = 0;
        SetField(F::DirMessage + 4 * j, 0);
    }
    m_data[F::ChartDuty] = 1;
    m_data[F::ChartFreq] = 0;
    m_data[F::ChartRpm] = 0;
}

void cPWMParam::Validate()
{
    for (int i = 0; i < 2 * PWMSignals; ++i) {
        BoundField(F::Channels + 4 * i, 0, 15, i);
        m_data[F::Used + i] = m_data[F::Used + i] ? 1 : 0;
        // A measured line is an input line (0..15) or none.
        if (m_data[F::Lines + i] > 15)
            m_data[F::Lines + i] = PWMNoLine;
    }
    for (int j = 0; j < PWMSignals; ++j) {
        m_data[F::Enabled + j] = m_data[F::Enabled + j] ? 1 : 0;
        m_data[F::DirEnabled + j] = m_data[F::DirEnabled + j] ? 1 : 0;
        BoundField(F::DirMessage + 4 * j, 0, 1, 0);
    }
    // The counts follow the flags, as the settings dialog stores them: a stored
    // block's own counts could map two signals onto one chart series.
    int enabled = 0, directions = 0;
    for (int j = 0; j < PWMSignals; ++j) {
        enabled += m_data[F::Enabled + j];
        directions += m_data[F::DirEnabled + j];
    }
    // With signals 1 and 3 enabled and a direction on signal 1, the counts are 2 and 3. A
    // direction flag counts even if its signal is disabled.
    SetField(F::EnabledCount, enabled);
    SetField(F::LineCount, enabled + directions);
    BoundField(F::RateIndex, 0, PwmSampleRateCount - 1, 3);
}

bool cPWMParam::AnyDirection() const
{
    for (int j = 0; j < PWMSignals; ++j)
        if (DirectionEnabled(j))
            return true;
    return false;
}

// The block does not depend on the settings. The returned pointer is to a member, so it is valid
// only as long as this object.
const quint8 *cPWMParam::BuildFwBlock()
{
    InitFreeRunTrigBuffer(m_fw);
    return m_fw;
}

qint32 cPWMParam::BuildDecodeSettings(PAModuleCtx *, void *buffer, int capacity, char **names, char *display)
{
    Validate();
    quint8 rec[PWMLaBlocks * PADecodeSettingSize];
    std::memset(rec, 0, sizeof(rec));
    // Fills one capture block for a line and returns it so the caller can add a second line.
    // Blocks that are not opened stay zero from the memset.
    auto open = [&rec](int block, int line) -> quint8 * {
        quint8 *r = rec + block * PADecodeSettingSize;
        r[0] = 1;
        PASetLE<quint32>(r, 1, 0x000DDE00u);
        PASetLE<quint32>(r, 5, 0x01ABDC54u);
        PASetLE<quint32>(r, 9, 0x0000206Eu);
        r[129] = 1;
        PASetLE<quint16>(r, 130, 1);
        PASetLE<quint16>(r, 134, quint16(line));
        PASetLE<quint16>(r, 390, 1);
        return r;
    };
    const bool tx = m_data[F::Rs485Tx] != 0, rx = m_data[F::Rs485Rx] != 0;
    if (!tx && !rx) {
        int block = 0;
        // Twelve fields compete for eight blocks, so the walk stops when the blocks run out.
        // Pairing saves room: signals 1 and 2, both with directions, take blocks 0 and 1 instead
        // of four.
        for (int i = 0; i < 2 * PWMSignals && block < PWMLaBlocks; ++i) {
            if (!m_data[F::Used + i])
                continue;
            quint8 *r = open(block++, Field(F::Channels + 4 * i));
            const int j = i / 2;
            if (i % 2 == 0 && DirectionEnabled(j)) {
                PASetLE<quint16>(r, 136, quint16(Field(F::Channels + 4 * (i + 1))));
                ++i;   // the direction line goes with its pulse line
            }
        }
    } else {
        // Tx and Rx have fixed blocks, so with Rx alone block 0 stays zero.
        if (tx)
            open(0, 14);
        if (rx)
            open(1, 15);
    }
    // Labels are packed but keep the signal's own number: with signals 1 and 4 enabled, slots 0
    // and 1 read #1 and #4.
    int label = 0;
    for (int j = 0; j < PWMSignals; ++j) {
        if (!SignalEnabled(j))
            continue;
        if (display)
            std::memcpy(display + 32 * label, "PWM", 4);
        if (names && names[label]) {
            const QByteArray n = QStringLiteral("Decode-PWM #%1").arg(j + 1).toLatin1();
            // The extra byte copies the terminating null, so "Decode-PWM #1" needs room for 14
            // bytes.
            std::memcpy(names[label], n.constData(), size_t(n.size()) + 1);
        }
        ++label;
    }
    // The labels are already written by now, even when the buffer is missing or too small and 0 is
    // returned.
    if (!buffer || capacity < int(sizeof(rec)))
        return 0;
    std::memcpy(buffer, rec, sizeof(rec));
    // Counts enabled signals, matching the labels written, not the blocks opened.
    return qBound(0, Field(F::EnabledCount), PWMSignals);
}

bool cPWMParam::ChartSetup(void *chart) { return SetupChart(static_cast<KvGraphicChart *>(chart)); }

bool cPWMParam::SetupChart(KvGraphicChart *chart)
{
    m_chart = chart;
    // Cleared before any early return, so a failed setup leaves null entries rather than pointers
    // into a previous chart.
    std::fill(std::begin(m_series), std::end(m_series), nullptr);
    if (!chart)
        return false;
    if (chart->ChartViewCount() > 0) {
        // A chart restored with the page: its series are taken over and restyled.
        const QList<KvGraphicSeries *> found = chart->ChartSeries(0);
        int k = 0;
        for (int j = 0; j < PWMSignals; ++j) {
            if (!SignalEnabled(j))
                continue;
            m_series[k++] = j < found.size() ? found.at(j) : nullptr;
            chart->ChartSetSeriesStyle(0, j, KvGraphicPaletteColour(j), 1);
        }
        return true;
    }
    QString unit, timeUnit = QStringLiteral("ps");
    double range = 100;
    // RPM wins over frequency, and duty cycle is the fallback. BeginDecode ranks the flags the
    // same way, which keeps the axis in step with the values plotted.
    if (m_data[F::ChartRpm]) {
        timeUnit = QStringLiteral("s");
        range = 1000;
    } else if (m_data[F::ChartFreq]) {
        unit = QStringLiteral("KHz");
        range = 16;
    } else {
        unit = QStringLiteral("%");
    }
    const int view = chart->ChartAddView(unit, timeUnit);
    if (view < 0)
        return false;
    // A direction line can turn values negative, so the axis is mirrored: duty cycle then spans
    // -100 to 100 instead of 0 to 100.
    chart->ChartSetYRange(view, AnyDirection() ? -range : 0, range);
    chart->ChartShowLastPoints(view, 500);
    int k = 0;
    for (int j = 0; j < PWMSignals; ++j) {
        if (!SignalEnabled(j))
            continue;
        // Series are numbered by place among the enabled signals, as the decoder's m_seriesOf is:
        // signals 1 and 3 get series 0 and 1. The colour follows the signal number instead.
        m_series[k] = chart->ChartAddSeries(view, QStringLiteral("PWM #%1").arg(j + 1));
        chart->ChartSetSeriesStyle(view, k, KvGraphicPaletteColour(j), 1);
        ++k;
    }
    return true;
}

// ---- filter -------------------------------------------------------------------------------

cPWMFilter::cPWMFilter(PAModuleCtx *ctx) : cProtocolFilter(ctx, m_data) { ClearFilter(PWMFilterBlobSize); }

// With nothing stored, the filter is cleared and that counts as success.
bool cPWMFilter::LoadFilter(const void *stored, int available)
{
    if (stored)
        return cProtocolFilter::LoadFilter(stored, available);
    ClearFilter(PWMFilterBlobSize);
    return true;
}

// ---- registry entry ------------------------------------------------------------------------

namespace {

const PAColumnDesc kCols[] = {PAColumnDesc{1, 2, "Timestamp (h:m:s.ms.us.ns dur)", 280, 0, {0, 0, 0}},
                              PAColumnDesc{0, 0, "", 0, 0, {0, 0, 0}}};

qint32 create(PAModuleCtx *ctx, qint32 id)
{
    if (!ctx)
        return 0;
    // One column: the table stays empty (the page shows the chart).
    ctx->columns = new PAColumnList(kCols);
    PublishColumnList(ctx, ctx->columns, 0);
    ctx->decoder = new cPAPWM_FWData(ctx, 1);
    auto *param = new cPWMParam;
    ctx->param = param;
    ctx->filter = new cPWMFilter(ctx);
    // Written after construction, because the constructor's SetDefaults resets the blob.
    PASetLE<qint32>(param->Blob(), PAParam::ProtocolId, id);
    return 1;
}

qint32 feed(PAModuleCtx *ctx, const quint32 *words, qint32 bytes, qint32 mode)
{
    if (!ctx || !ctx->decoder || !ctx->param || bytes < 0 || mode < 0 || mode > 3)
        return 0;
    auto *dec = static_cast<cPAPWM_FWData *>(ctx->decoder);
    const bool hasWords = words && bytes >= 4;
    // CaptureStarted turns true at the first word whose levels differ from zero, so blocks before
    // it begin the decode anew. Mode 3 begins one even without words.
    if (mode == 3 || (hasWords && !dec->CaptureStarted()))
        dec->BeginDecode(bytes, ctx->param->Blob()[PAParam::TraceFlag] != 0);
    dec->ResetWalker();
    if (hasWords && dec->SetInput(words, bytes)) {
        dec->WalkBlock();
        dec->FlushTrace();
    }
    // A call without words reports 0, whatever earlier blocks lost.
    const qint32 lost = hasWords ? qint32(dec->DataLostCount()) : 0;
    // Mode 0 ends the capture and clears the started mark, so the next words begin a new decode.
    if (mode == 0)
        dec->FinishDecode();
    return lost;
}

qint32 fwParam(PAModuleCtx *ctx, quint8 **out)
{
    auto *p = ctx ? static_cast<cPWMParam *>(ctx->param) : nullptr;
    return common::CopyFwBlock(p ? p->BuildFwBlock() : nullptr, PWMFwParamSize, out);
}

qint32 chartSetup(PAModuleCtx *ctx, void *chart)
{
    auto *p = ctx ? static_cast<cPWMParam *>(ctx->param) : nullptr;
    return p && p->SetupChart(static_cast<KvGraphicChart *>(chart)) ? 1 : 0;
}

void reset(PAModuleCtx *ctx)
{
    if (ctx && ctx->decoder)
        ctx->decoder->ResetRows();
}

} // namespace

void registerModule()
{
    // Starts from the defaults, so an operation not assigned below keeps its default.
    ProtocolModuleOps ops = PAOps::Defaults(PWMProtocolId);
    ops.Create = create;
    ops.Feed = feed;
    ops.BuildFwParam = fwParam;
    ops.Statistics = [](PAModuleCtx *, int) -> PTC_STAT_LIST * { return nullptr; };
    ops.GetFilter = [](PAModuleCtx *, void *, qint32, int) -> qint32 { return 0; };
    // Refuses every filter, so cPWMFilter is not reached through this entry.
    ops.SetFilter = [](PAModuleCtx *, const void *, qint32, int) { return false; };
    ops.FilterApplied = [](PAModuleCtx *, int) { return false; };
    ops.StatusText = common::PAOps_StatusText;
    ops.ChartSetup = chartSetup;
    ops.Reset = reset;
    RegisterProtocolModule(ops);
}

} // namespace pa::modules::pwm
