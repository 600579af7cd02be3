#pragma once
// The worker of the customised report: holds the program-wide decode lock for
// the whole build (so it never overlaps a file-mode decode), builds the merged
// report data block and signals when it is ready; the owner then shows it in
// its decode report model (GUI thread).
//
// Thread contract: onForceStop() and progress() may be called from the GUI
// thread while the build runs; result() only after sig_CustReportReady.

#include "la/report/LaCustRpt.h"

#include <QThread>

#include <atomic>

class LaDecodeReport;

class LaCustRptThread : public QThread
{
    Q_OBJECT
public:
    LaCustRptThread(const QList<LaCustRptColumn> &columns, const LaCustRptSource &source);

    double progress() const { return m_progress.load() / 10000.0; }
    const LaCustRptResult &result() const { return m_result; }
    // Moves the block into `holder` (which must outlive the model's use of it)
    // and fills the model; false when the build was stopped or gave nothing.
    bool applyTo(LaDecodeReport *model, QByteArray *holder, qint64 triggerPs);
    // The build in the calling thread (what run() does).
    void build();

signals:
    void sig_CustReportReady();

public slots:
    void onForceStop() { m_stop.store(true); }

protected:
    void run() override { build(); }

private:
    QList<LaCustRptColumn> m_columns;
    LaCustRptSource m_source;
    LaCustRptResult m_result;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_progress{0};
};
