#pragma once
// The measurements of the measurement report, computed over a sample store.
// Every measurement is a small state machine over the changes of one or two
// channels inside a record's time range; calculate() fills the record's valid
// flag, positions, texts and numeric value.
//
// Thread contract: reads the store without its lock (the caller keeps the
// store unchanged while it runs); `stop` may be set from any thread and ends
// the current measurement with what it has.

#include "la/report/LaMeasRecords.h"
#include "la/store/LaBlockSummary.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <vector>

struct WFM_LIST;

class LaMeasCalc
{
public:
    // Runs of a level shorter than this (ps) do not make a stable edge.
    static constexpr qint64 kStableThresholdPs = 1000;

    // `summary` (optional) lets the scans pass over blocks of samples in which
    // the watched channels keep their level; it must describe `store`.
    LaMeasCalc(const WFM_LIST *store, const std::atomic<bool> *stop, BlockSummarySnapshotPtr summary = nullptr);

    // Computes one record by its type code; codes without a measurement (and
    // digital-only codes on analog channels) leave it untouched.
    void calculate(LA_RUNTIME_MEAS_VAR &r);

    // Shared text forms.
    static QString formatPeriodAsFrequency(double periodPs);
    static QString formatPercent(double ratio);   // 0.125 -> "12.500%"
    static QString formatRatio(double ratio);     // 0.5 -> "50%" (6 significant digits)

private:
    // ---- scan primitives (one scan position) ----
    qint64 findEntry(qint64 t) const;   // the entry at or before t (0 when t is before the first)
    void setRange(qint64 begin, qint64 end);
    void clearMask();
    void watch(int channel);
    qint64 seek(qint64 t);              // positions at the entry at or before t, loads it
    // Next entry in (current, end] whose masked sample differs; its time goes
    // to *t (t may be null when the caller only counts).
    bool nextChange(qint64 *t);
    int level(int channel) const;       // channel level in the current entry
    int levelAt(qint64 index, int channel) const;
    const quint8 *sampleAt(qint64 index);
    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }

    void start(LA_RUNTIME_MEAS_VAR &r, int chA, int chB);   // the common start of a measurement
    bool edgeAtBegin(const LA_RUNTIME_MEAS_VAR &r, int channel) const;

    // ---- workers ----
    void measPeriod(LA_RUNTIME_MEAS_VAR &r);
    void measEdgeCount(LA_RUNTIME_MEAS_VAR &r);
    void measCycleCount(LA_RUNTIME_MEAS_VAR &r);
    void measPulseCount(LA_RUNTIME_MEAS_VAR &r, int pulseLevel);
    void measDutyCycle(LA_RUNTIME_MEAS_VAR &r, int activeLevel);
    void measPulseWidth(LA_RUNTIME_MEAS_VAR &r, int pulseLevel);
    void measChannelDelay(LA_RUNTIME_MEAS_VAR &r, int code);   // 11..15
    void measEdgeCountByPolarity(LA_RUNTIME_MEAS_VAR &r, int toLevel);
    void measLevelTime(LA_RUNTIME_MEAS_VAR &r, int level);
    void measEdgeDelay(LA_RUNTIME_MEAS_VAR &r, int code);      // 256..259, 277..288
    void measLevelAtEvent(LA_RUNTIME_MEAS_VAR &r, int code);   // 512..517

    bool stableEdge(const LA_RUNTIME_MEAS_VAR &r, int channel, int polarity, qint64 *edge);
    bool edgeDelayOnce(LA_RUNTIME_MEAS_VAR &r, int code);

    bool blockIsSteady(qint64 block, const quint8 *ref) const;

    const WFM_LIST *m_store;
    const std::atomic<bool> *m_stop;
    BlockSummarySnapshotPtr m_summary;   // null when not usable
    qint64 m_blockBase = 0;
    qint64 m_count = 0;
    int m_width = 0;                 // bytes per sample
    qint64 m_t0 = 0;
    qint64 m_end = 0;
    qint64 m_endIndex = -1;          // last entry at or before the range end
    qint64 m_cur = 0;
    QByteArray m_mask;               // channel mask, one sample wide
    std::vector<int> m_maskBytes;    // bytes of the mask that are not zero
    QByteArray m_current;            // full sample of the current entry
    // The contiguous run of state bytes the scan reads from.
    qint64 m_runFirst = 0;
    qint64 m_runCount = 0;
    const quint8 *m_runPtr = nullptr;
};
