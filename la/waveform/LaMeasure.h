#pragma once
// Measurements over a capture (headless): the drag-box transition count of one
// channel between two times, the complete pulse around a time (hover
// readout, timing texts), and the pulse statistics export (a histogram of
// pulse widths of one channel, written as CSV).
//
// Thread contract: all read the store and the summary; the caller holds the
// store's read lock for the duration of the call. The drag count and the pulse
// lookup answer through the summary in time that does not depend on the range.
// The pulse statistics walk every pulse of the channel: run them on a worker
// thread (they poll `cancel` and report progress 0..100) while holding the
// read lock: LaPulseStatisticsTask below does that.

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

struct WFM_LIST;
class LaSummaryLevels;

struct LaTransitionCount {
    qint64 count = 0;        // level changes of the channel between t1 and t2
    quint64 firstPs = 0;     // time of the first and last change (0 when none)
    quint64 lastPs = 0;
    // "Freq.(avg)" in Hz: 10^12 / ((last - first) / (count - 1)) x 0.5; 0 unless count >= 3
    double averageFrequencyHz() const;
};

// Changes of `channel` among the samples from the one in effect at t1 up to the
// last before the first sample at or after t2 (t1 <= t2 in any order).
LaTransitionCount laCountTransitions(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, quint64 t1,
                                     quint64 t2);

struct LaPulse {
    quint64 startPs = 0;     // the run's first sample
    quint64 endPs = 0;       // the first sample after the run
    int level = 0;
};
// The complete run of one level of `channel` around time t; false when the run
// reaches the last stored sample (not complete) or the store is empty.
bool laFindPulse(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, quint64 t, LaPulse *out);
// Same, for the sample index in effect (timing texts of a segment).
bool laFindPulseAtIndex(const WFM_LIST &store, const LaSummaryLevels &lv, int channel, qint64 index, LaPulse *out);

enum class LaPulseKind { All, High, Low };   // file letters A, H, L

// Histogram of pulse widths of a channel over the samples [first, end) (end -1:
// the whole store), in order of first appearance. The run before the first
// change is never measured. Empty when cancelled.
std::vector<std::pair<qint64, qint64>> laPulseHistogram(const WFM_LIST &store, const LaSummaryLevels &lv,
                                                        int channel, LaPulseKind kind,
                                                        const std::atomic<bool> *cancel = nullptr,
                                                        const std::function<void(int)> &progress = {},
                                                        qint64 first = 0, qint64 end = -1);
// "Time(ps),Count\n" then "%lld,%lld\n" per width (LF line ends).
QByteArray laPulseHistogramCsv(const std::vector<std::pair<qint64, qint64>> &h);

struct LaPulseStatsResult {
    bool ok = false;
    QString path;            // the file written
    QString error;           // why it could not be written
};
// Writes the statistics of one channel to a fresh unique file
// "Ch<c>_Calculate_<letter>_XXXXXX.csv" in `folder` (created when missing),
// never overwriting anything. A file that cannot be created is reported.
LaPulseStatsResult laWritePulseStatistics(const QString &folder, int channel, LaPulseKind kind,
                                          const std::vector<std::pair<qint64, qint64>> &histogram);

// The pulse statistics export of one channel on a worker thread: takes the
// store's read lock, walks the pulses (progress 0..100), writes the file and
// reports on the thread that started it. cancel() stops the walk; the task
// waits for its thread when destroyed. Signals arrive on the task's thread.
class LaPulseStatisticsTask : public QObject {
    Q_OBJECT
public:
    LaPulseStatisticsTask(WFM_LIST *store, const LaSummaryLevels *levels, QObject *parent = nullptr);
    ~LaPulseStatisticsTask() override;
    // False when a run is still going.
    bool start(int channel, LaPulseKind kind, const QString &folder);
    void cancel();
    bool isRunning() const;
    void wait();

signals:
    void progress(int percent);
    void finished(bool ok, const QString &path, const QString &error);
    // Emitted on the worker thread; forwarded queued as the two above.
    void workerProgress(int percent);
    void workerFinished(bool ok, const QString &path, const QString &error);

private:
    WFM_LIST *m_store;
    const LaSummaryLevels *m_levels;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
};
