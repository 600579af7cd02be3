#pragma once
// The PWM protocol module (protocol id 116): up to six pulse-width-modulated
// signals, each with an optional direction line, measured from the
// instrument's level-change words and drawn as duty cycle, frequency or
// periods per second over time in the page's chart. It makes no rows, no
// statistics and no filtering; its firmware block is the free-running
// trigger buffer.
//
// Threads: Measure runs on the capture thread and appends to the chart's
// series (each guarded by its own mutex); SetupChart runs on the GUI thread
// while no capture runs.

#include "pa/framework/KvGraphicChart.h"
#include "pa/framework/ProtocolBases.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/cPAFWData.h"

#include <QString>

namespace pa::modules::pwm {

constexpr qint32 PWMProtocolId = 116;
constexpr int PWMParamBlobSize = 400;
constexpr int PWMFwParamSize = 256;
constexpr int PWMFilterBlobSize = 40;
constexpr int PWMSignals = 6;
constexpr int PWMLaBlocks = 8;
constexpr quint8 PWMNoLine = 0xFF;

void registerModule();

namespace PWMParamField {
enum : int {
    Channels = 120,        // 12 x i32: pulse #1, direction #1, pulse #2, ...
    Used = 168,            // 12 x u8 in the same order
    Enabled = 180,         // 6 x u8
    DirEnabled = 186,      // 6 x u8
    Lines = 192,           // 12 x u8: {pulse line, direction line} per signal, 0xFF none
    DirMessage = 204,      // 6 x i32: 0 "High(1): Positive", 1 "Low(0): Positive"
    ChartDuty = 228,       // u8
    ChartFreq = 229,       // u8
    ChartRpm = 230,        // u8
    EnabledCount = 236,    // i32
    LineCount = 240,       // i32 enabled signals plus enabled directions
    RateIndex = 388,       // i32 into PwmSampleRates
    Rs485Tx = 392,         // u8
    Rs485Rx = 393,         // u8
    ChartModeByte = 50,    // header: the page shows the chart
};
}

struct PwmSampleRate {
    const char *name;
    quint64 hz;
};
constexpr int PwmSampleRateCount = 10;
extern const PwmSampleRate PwmSampleRates[PwmSampleRateCount];

class cPWMParam : public cModuleParam<PWMParamBlobSize, PWMFwParamSize> {
public:
    cPWMParam();
    void SetDefaults() override;
    void Validate() override;
    const quint8 *BuildFwBlock();
    qint32 BuildDecodeSettings(PAModuleCtx *ctx, void *buffer, int capacity, char **names, char *display) override;
    bool ChartSetup(void *chart) override;
    // The chart as the page hands it over.
    bool SetupChart(KvGraphicChart *chart);

    bool SignalEnabled(int j) const { return m_data[PWMParamField::Enabled + j] != 0; }
    bool DirectionEnabled(int j) const { return m_data[PWMParamField::DirEnabled + j] != 0; }
    bool AnyDirection() const;
    // The series of the k-th enabled signal, null when the chart has none.
    KvGraphicSeries *Series(int k) const { return (k >= 0 && k < PWMSignals) ? m_series[k] : nullptr; }
    KvGraphicChart *Chart() const { return m_chart; }

private:
    KvGraphicChart *m_chart = nullptr;
    KvGraphicSeries *m_series[PWMSignals] = {};
};

// No conditions: every row is shown.
class cPWMFilter : public cProtocolFilter {
public:
    explicit cPWMFilter(PAModuleCtx *ctx);
    bool LoadFilter(const void *stored, int available) override;

private:
    quint8 m_data[PWMFilterBlobSize];
};

class cPAPWM_FWData final : public cPAFWData {
public:
    cPAPWM_FWData(PAModuleCtx *ctx, int columnCount);

    bool OnEvent() override;   // Measure
    void EmitRow() override {}  // no rows

    void BeginDecode(int bytes, bool trace);
    void FinishDecode();
    bool CaptureStarted() const { return m_started; }
    // The walk of a block: event words are measured; time words advance the
    // running time, and a data-lost one only counts (the module has no rows).
    void WalkBlock();

    // The measures of signal j's last period (t0, t1, t2).
    double DutyCycle(int j) const;
    double FrequencyKHz(int j) const;
    double SignedCount(int j, quint32 n) const;

private:
    void Measure();
    // The run of words from the walker's place that change no signal's line.
    template <bool Trace> void quietRun();
    void clearMeasures();
    double directionSign(int j, double v) const;

    qint32 m_levels = 0, m_ticks = 0;
    quint32 m_prevLevels = 0;
    quint64 m_t[PWMSignals][3] = {};
    int m_edges[PWMSignals] = {};
    quint8 m_prevLevel[PWMSignals] = {}, m_curLevel[PWMSignals] = {};
    quint64 m_windowSum = 0;
    quint32 m_windowCount = 0;
    bool m_started = false;   // a word with changed levels was seen
    bool m_capturing = false;
    // settings taken at capture start
    bool m_enabled[PWMSignals] = {}, m_dirEnabled[PWMSignals] = {};
    quint8 m_pulseLine[PWMSignals] = {}, m_dirLine[PWMSignals] = {};
    qint32 m_dirMessage[PWMSignals] = {};
    // Signal j's chart series: its place among the enabled signals (j itself
    // when they are PWM #1 to #n, the dialog's only choice; a stored block may
    // enable any of them).
    int m_seriesOf[PWMSignals] = {};
    quint32 m_watched = 0;   // the level bits of the enabled signals' lines
    bool m_freq = false, m_rpm = false, m_laMode = false;
};

} // namespace pa::modules::pwm
