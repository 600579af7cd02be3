#include "pa/modules/pwm/PWMModule.h"

#include <algorithm>
#include <limits>

namespace pa::modules::pwm {

namespace F = PWMParamField;

namespace {
// line levels (bits 0-15), then the ticks since the previous event word (bits 16-27)
constexpr int kLevelBits = 16;
constexpr quint32 kTickMask = 0xFFFu;
constexpr quint64 kOneSecondPs = 1000000000000ull;
} // namespace

cPAPWM_FWData::cPAPWM_FWData(PAModuleCtx *ctx, int columnCount) : cPAFWData(ctx)
{
    // The line levels last: they are the walker's trace field.
    const PABitField list[3] = {{&m_ticks, 27, 12, 0, 0}, {&m_levels, 15, 16, 0, 0}, {nullptr, 0, 0, 0, 0}};
    SetBitFields(list);
    m_columnCount = columnCount;
}

void cPAPWM_FWData::clearMeasures()
{
    m_prevLevels = 0;
    m_started = false;
    m_windowSum = 0;
    m_windowCount = 0;
    for (int j = 0; j < PWMSignals; ++j) {
        m_prevLevel[j] = m_curLevel[j] = 0;
        m_edges[j] = 0;
        m_t[j][0] = m_t[j][1] = m_t[j][2] = 0;
    }
}

void cPAPWM_FWData::BeginDecode(int bytes, bool trace)
{
    clearMeasures();
    auto *param = m_ctx ? static_cast<cPWMParam *>(m_ctx->param) : nullptr;
    if (param) {
        param->Validate();
        const quint8 *b = param->Blob();
        for (int j = 0; j < PWMSignals; ++j) {
            m_enabled[j] = b[F::Enabled + j] != 0;
            m_dirEnabled[j] = b[F::DirEnabled + j] != 0;
            m_pulseLine[j] = b[F::Lines + 2 * j];
            m_dirLine[j] = b[F::Lines + 2 * j + 1];
            m_dirMessage[j] = PAGetLE<qint32>(b, F::DirMessage + 4 * j);
        }
        for (int j = 0, k = 0; j < PWMSignals; ++j)
            m_seriesOf[j] = m_enabled[j] ? k++ : -1;
        m_watched = 0;
        for (int j = 0; j < PWMSignals; ++j)
            if (m_enabled[j] && m_pulseLine[j] != PWMNoLine)
                m_watched |= 1u << (m_pulseLine[j] & 31);
        m_rpm = b[F::ChartRpm] != 0;
        m_freq = !m_rpm && b[F::ChartFreq] != 0;
        m_laMode = b[PAParam::TraceFlag] != 0;
    }
    BeginCapture(bytes, trace && m_laMode);
    m_capturing = true;
}

void cPAPWM_FWData::FinishDecode()
{
    FlushTrace();
    clearMeasures();
    m_capturing = false;
}

void cPAPWM_FWData::WalkBlock()
{
    const bool trace = m_trace && m_traceStore;
    // A word's ticks are below 2^12: with a tick below 2^40 and the running
    // time below 2^62 the sum never saturates.
    const quint64 tick = m_tick;
    const bool smallTick = tick < (quint64(1) << 40);
    while (m_pos < m_wordCount) {
        if (m_started && smallTick) {
            if (trace)
                quietRun<true>();
            else
                quietRun<false>();
        }
        if (m_pos >= m_wordCount)
            break;
        const quint32 w = m_words[m_pos++];
        if (!(w & 0x80000000u))
            continue;
        m_word = w;
        if (w & 0x40000000u) {
            // A time word; with its data-lost bit it is counted, and no row is
            // written (the module's table has no columns for one).
            AdvanceTime(w);
            if (w & 0x20000000u)
                ++m_dataLostCount;
            continue;
        }
        m_levels = qint32(w & ((1u << kLevelBits) - 1));
        m_ticks = qint32((w >> kLevelBits) & kTickMask);
        Measure();
    }
}

template <bool Trace> void cPAPWM_FWData::quietRun()
{
    // The words from the walker's place on while each is a filler or a
    // level change on no signal's line: its ticks and trace sample, as
    // Measure takes them, with the walker's state in locals. Stops before
    // any other word (a time word, repeated levels, a signal's edge).
    const quint32 *words = m_words;
    const qint64 n = m_wordCount;
    const quint64 tick = m_tick;
    const quint32 watched = m_watched;
    // The most a word adds to the running time (the caller saw the tick below 2^40).
    const qint64 maxStep = qint64(kTickMask * tick);
    qint64 pos = m_pos;
    qint64 now = m_runningTime, delta = m_lastDelta;
    quint32 prev = m_prevLevels, last = 0;
    int count = m_traceCount;
    qint64 lastSample = count > 0 ? m_traceTimes[count - 1] : std::numeric_limits<qint64>::min();
    for (;;) {
        // So many words that each comes while the running time is below
        // 2^62 (the sum never saturates) and, with the trace, has its room
        // in the batch of samples.
        qint64 cap = n - pos;
        if (now >= (qint64(1) << 62))
            break;
        if (maxStep > 0)
            cap = qMin(cap, ((qint64(1) << 62) - 1 - now) / maxStep + 1);
        if constexpr (Trace) {
            if (count == kTraceBatch) {
                m_traceCount = count;
                FlushTrace();
                count = m_traceCount;
                lastSample = std::numeric_limits<qint64>::min();
            }
            cap = qMin<qint64>(cap, kTraceBatch - count);
        }
        if (cap <= 0)
            break;
        const qint64 end = pos + cap;
        bool stopped = false;
        while (pos < end) {
            const quint32 w = words[pos];
            if (!(w & 0x80000000u)) {
                ++pos;
                continue;
            }
            const quint32 levels = w & ((1u << kLevelBits) - 1);
            if (levels == prev || ((w & 0x40000000u) | ((levels ^ prev) & watched))) {
                stopped = true;
                break;
            }
            delta = qint64(quint64((w >> kLevelBits) & kTickMask) * tick);
            now += delta;
            if constexpr (Trace) {
                // A sample at the time of the one before it is not kept.
                m_traceTimes[count] = now;
                m_traceLevels[count] = quint16(levels);
                count += now > lastSample ? 1 : 0;
                lastSample = now;
            }
            prev = levels;
            last = w;
            ++pos;
        }
        if (stopped || pos >= n)
            break;
    }
    m_pos = pos;
    m_traceCount = count;
    if (last) {
        m_word = last;
        m_runningTime = now;
        m_lastDelta = delta;
        m_prevLevels = prev;
    }
}

bool cPAPWM_FWData::OnEvent()
{
    Measure();
    return true;
}

double cPAPWM_FWData::directionSign(int j, double v) const
{
    if (!m_dirEnabled[j] || m_dirLine[j] == PWMNoLine)
        return v;
    const bool high = ((quint32(m_levels) >> (m_dirLine[j] & 31)) & 1u) != 0;
    // "High(1): Positive": a low line makes the value negative; "Low(0): Positive": a high one.
    const bool negative = m_dirMessage[j] == 0 ? !high : high;
    return negative ? -v : v;
}

double cPAPWM_FWData::DutyCycle(int j) const
{
    const quint64 period = m_t[j][2] - m_t[j][0];
    if (period == 0)
        return 0;
    const quint64 high = m_curLevel[j] ? m_t[j][1] - m_t[j][0] : m_t[j][2] - m_t[j][1];
    return directionSign(j, double(high) / double(period) * 100.0);
}

double cPAPWM_FWData::FrequencyKHz(int j) const
{
    const quint64 period = m_t[j][2] - m_t[j][0];
    return period ? directionSign(j, 1e9 / double(period)) : 0.0;
}

double cPAPWM_FWData::SignedCount(int j, quint32 n) const { return directionSign(j, double(n)); }

void cPAPWM_FWData::Measure()
{
    const quint32 levels = quint32(m_levels) & 0xFFFFu;
    if (levels == m_prevLevels)
        return;   // no change: the word's ticks are not counted either
    AddTicks(quint64(quint32(m_ticks) & kTickMask));
    if (m_trace && m_traceStore)
        CollectTrace(qint32(levels));
    if (m_started && !((levels ^ m_prevLevels) & m_watched)) {
        // No signal's line changed: no edge, every signal's level stays.
        m_prevLevels = levels;
        return;
    }
    auto *param = m_ctx ? static_cast<cPWMParam *>(m_ctx->param) : nullptr;
    for (int j = 0; j < PWMSignals; ++j) {
        if (!m_enabled[j])
            continue;
        const quint8 line = m_pulseLine[j];
        m_curLevel[j] = line == PWMNoLine ? 0 : quint8((levels >> (line & 31)) & 1u);
        if (!m_started || m_curLevel[j] == m_prevLevel[j])
            continue;
        m_t[j][m_edges[j]++] = quint64(m_runningTime);
        if (m_edges[j] < 3)
            continue;
        KvGraphicSeries *series = param ? param->Series(m_seriesOf[j]) : nullptr;
        if (m_rpm) {
            ++m_windowCount;
            m_windowSum += m_t[j][2] - m_t[j][0];
            if (m_windowSum >= kOneSecondPs) {
                if (series)
                    series->AddPoint({quint64(m_runningTime), SignedCount(j, m_windowCount)});
                m_windowSum = 0;
                m_windowCount = 0;
            }
        } else {
            const double value = m_freq ? FrequencyKHz(j) : DutyCycle(j);
            if (series)
                series->AddPoint({m_t[j][0] + (m_t[j][2] - m_t[j][0]) / 2, value});
        }
        // The third edge begins the next period.
        m_edges[j] = 1;
        m_t[j][0] = m_t[j][2];
    }
    m_prevLevels = levels;
    for (int j = 0; j < PWMSignals; ++j)
        if (m_enabled[j])
            m_prevLevel[j] = m_curLevel[j];
    m_started = true;
}

} // namespace pa::modules::pwm
