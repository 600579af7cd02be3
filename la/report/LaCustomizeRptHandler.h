#pragma once
// The driver of the customised report: keeps the chosen columns and the
// column widths with the page settings, builds the report on a worker thread
// and hands the finished table (a decode report model) to the page.
//
// Thread contract: GUI thread; while a build runs the worker owns the column
// copy it was given and the page leaves the report model alone (the page's
// toolbar is disabled through sig_SetToolbarDisable).

#include "la/report/LaCustRpt.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class cBinStream;
class LaCustRptThread;
class LaDecodeReport;

// What the driver needs of the page for one walk or build.
struct LaCustRptPage {
    LaCustRptSource source;                                // labels, store, decoding
    std::function<QStringList(int row)> fieldNames;        // a protocol row's report fields (empty: unknown)
    qint64 startMs = 0;                                    // absolute start of the capture
    qint64 sampleRate = 0;
    qint64 triggerPs = 0;
};

class LaCustomizeRptHandler : public QObject
{
    Q_OBJECT
public:
    static constexpr int kWidthVersion = 20181225;

    explicit LaCustomizeRptHandler(QObject *page = nullptr);
    ~LaCustomizeRptHandler() override;

    bool hasColumns() const { return !m_columns.isEmpty(); }
    const QList<LaCustRptColumn> &columns() const { return m_columns; }
    bool loadColumns(cBinStream &s, int version);
    void saveColumns(cBinStream &s) const;
    void setColumns(const QList<LaCustRptColumn> &columns);
    // Replaces the list by a dialog's choice; the saved widths go when the choice differs.
    void takeChosenColumns(const QList<LaCustRptColumn> &chosen);
    static QList<LaCustRptColumn> defaultColumns(const LaCustRptPage &page);
    void setColumnWidths(const QList<int> &widths);
    const QList<int> &savedWidths() const { return m_savedWidths; }
    const QList<int> &defaultWidths() const { return m_defaultWidths; }
    // Zero-terminated widths of the report columns (time column excluded).
    const int *columnWidthArray();
    bool startReport(const LaCustRptPage &page);
    void forceStop();
    bool isBuilding() const { return m_thread != nullptr; }
    LaDecodeReport *reportModel() const { return m_model.get(); }
    double progress() const;
    // Waits for a running build (tests and shutdown).
    bool waitForBuild(int timeoutMs);

    // A column record from names (cut to their fields).
    static LaCustRptColumn makeColumn(const QString &label, const QString &decoder, const QString &field, bool signal,
                                      int order);

signals:
    void sig_ForceStop();
    void sig_UpdateDecodeReport(QString strReportName, QAbstractTableModel *pTable, int *);
    void sig_UpdateDecodeProgress(double dbProgress, int iFlag);
    void sig_SetToolbarDisable(bool fDisable);

public slots:
    void onCustReportReady();
    void onCustReportProgressTimer();

private:
    QObject *m_page;
    QList<LaCustRptColumn> m_columns;
    QList<int> m_defaultWidths;
    QList<int> m_savedWidths;
    std::unique_ptr<LaDecodeReport> m_model;
    QByteArray m_block;   // the report data the model reads in place
    std::vector<int> m_widthArray;
    bool m_stopped = false;
    QTimer *m_timer = nullptr;
    qint64 m_startMs = 0;
    qint64 m_sampleRate = 0;
    qint64 m_triggerPs = 0;
    LaCustRptThread *m_thread = nullptr;
    double m_lastProgress = 0;
};
