#pragma once
// The worker thread of the measurement report: computes every record of the
// array it was given (LaMeasCalc) and hands the array back with Done.
//
// Thread contract: the report sets the array, count and store before start()
// and leaves them alone until Done arrives (queued). onForceStop() may be
// called from the GUI thread at any time; the run then ends after the current
// record and Done carries a count of 0.

#include "la/report/LaMeasRecords.h"
#include "la/store/LaBlockSummary.h"

#include <QThread>

#include <atomic>

struct WFM_LIST;

class LaMeasThread : public QThread
{
    Q_OBJECT
public:
    LaMeasThread();
    ~LaMeasThread() override;

    void setJob(const WFM_LIST *store, LA_RUNTIME_MEAS_VAR *records, int count,
                BlockSummarySnapshotPtr summary = nullptr);

    // Runs the calculation in the calling thread (what run() does).
    void calculateAll();

signals:
    void Done(LA_RUNTIME_MEAS_VAR *pResult, int iMeasCount);

public slots:
    void onForceStop();

protected:
    void run() override;

private:
    const WFM_LIST *m_store = nullptr;
    LA_RUNTIME_MEAS_VAR *m_records = nullptr;
    int m_count = 0;
    BlockSummarySnapshotPtr m_summary;
    std::atomic<bool> m_stop{false};
};
