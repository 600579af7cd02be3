#pragma once
// Saving a logic-analyzer report (transition, decode or measurement report) to
// one or more text / CSV files on a worker thread, and the same synchronously.
//
// Thread contract: the writer reads the model on the thread while the page
// leaves the report alone; the progress value is the only datum shared with
// the GUI thread (atomic).

#include "la/decode/RptSaveSetting.h"

#include <QThread>

#include <atomic>

class QAbstractItemModel;

namespace LaReportKind {
enum { New = 0, Transition = 1, Decode = 2, Measurement = 3, Customised = 4 };
}

class LaRptSaveThread : public QThread
{
    Q_OBJECT
public:
    LaRptSaveThread(QObject *page, int kind, QAbstractItemModel *model, const RptSaveSetting &options);

    double progress() const { return m_progress.load(); }
    // The model's save status after the last file (0 written, 1 not opened,
    // 2 nothing to write; -1 before any file or for a kind without a writer).
    int lastStatus() const { return m_status.load(); }
    // The body of run(), callable in the calling thread.
    void saveAll();

signals:
    // flag 11: periodic progress; 12: a file has been written.
    void sig_UpdateSaveProgress(double dbProgress, int iFlag);

public slots:
    void on_UpdateProgress();

protected:
    void run() override;

private:
    QObject *m_page;
    int m_kind;
    QAbstractItemModel *m_model;
    RptSaveSetting m_options;
    std::atomic<double> m_progress{0};
    std::atomic<int> m_status{-1};
};

// One writer call for a report kind; false when the kind has no writer or
// nothing was written. *status receives the model's save status.
bool writeLaReport(int kind, QAbstractItemModel *model, const QString &fileName, const RptSaveSetting &options,
                   double *progress, int *status);

// The synchronous save; returns the result of the last writer called.
bool saveLaReport(int kind, QAbstractItemModel *model, RptSaveSetting &options, int *status);
