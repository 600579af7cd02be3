#pragma once
// One protocol-analyzer capture on a thread of its own: programs the
// instrument from the selected module's settings, opens the driver's read
// queue, feeds every block of firmware words to the module until asked to
// stop, drains the queue and reports the end.

#include "pa/framework/PARowStoreFwd.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct PAModuleCtx;
struct WFM_LIST;
class LaBlockSummary;
class PADataModel;

class PACapture : public QObject {
    Q_OBJECT
public:
    PACapture(quint32 deviceSlot, PAModuleCtx *ctx);

    void SetOutputs(PADataModel *mainModel, PADataModel *secondModel, WFM_LIST *trace, LaBlockSummary *summary);
    // Safe from any thread; the only way to end a capture.
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }

    quint64 SampleRate() const { return m_sampleRate; }
    qint32 QueueDepth() const { return m_queueDepth; }
    // Driver calls that reported a failure in this run (read after `finished`).
    QStringList FailedCalls() const { return m_failed; }

    // Test seams: the pause after a read that found no data, and the longest
    // time the queue may keep delivering after a stop request.
    void SetIdleWaitMs(int ms) { m_idleWaitMs = ms; }
    void SetDrainLimitMs(int ms) { m_drainLimitMs = ms; }
    // Test seam: reads the queue instead of the driver's paReadQueueData.
    using QueueReader = std::function<void(unsigned char **block, qint32 *bytes)>;
    void SetQueueReader(QueueReader reader) { m_reader = std::move(reader); }

signals:
    void SetRunning();
    void sigDataLost(qint32 iDataLost);
    void sigUpdateSampleRate(quint64 i64CurSampleRate);
    void ClearRunning();
    // A driver call failed; `call` names it. The run goes on unless the read
    // queue could not be opened.
    void sigDriverError(const QString &call);
    void finished();

public slots:
    void process();

private:
    bool check(bool ok, const char *call);
    void readLoop();

    std::atomic<bool> m_stop{false};
    quint32 m_slot;
    PAModuleCtx *m_ctx;
    qint32 m_maxDataLost = 0;
    qint32 m_queueDepth = 10;
    quint64 m_sampleRate = 200000000;
    PADataModel *m_mainModel = nullptr;
    PADataModel *m_secondModel = nullptr;
    PARowStore *m_mainStore = nullptr;
    PARowStore *m_secondStore = nullptr;
    WFM_LIST *m_trace = nullptr;
    LaBlockSummary *m_summary = nullptr;
    QStringList m_failed;
    int m_idleWaitMs = 1;
    int m_drainLimitMs = 3000;
    QueueReader m_reader;
};
