#pragma once
// The report area of a logic-analyzer page: the transition, measurement and
// customised reports, their views, the search bar and the report save. The
// page hands it the form's report widgets and its waveform area; the pane
// owns the report models, the search handler and the customised report driver.
//
// Thread contract: GUI thread; the reports' worker threads report back
// through queued signals.

#include "la/decode/RptSaveSetting.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class AdvSearchHandler;
struct LaCustRptColumn;
class AdvSearchWidget;
class LaCustomizeRptHandler;
class LaMeasReport;
class LaMeasRptItemDelegate;
class LaRptSaveThread;
class LaTransitionReport;
class QAbstractItemModel;
class QAbstractTableModel;
class QAction;
class QDialog;
class QBoxLayout;
class QMenu;
class QTableView;
class QToolButton;
class WaveformArea;

struct LaReportPaneWidgets {
    QToolButton *transButton = nullptr;
    QToolButton *decodeButton = nullptr;
    QToolButton *refreshButton = nullptr;
    QToolButton *measButton = nullptr;
    QToolButton *saveButton = nullptr;
    QToolButton *gotoButton = nullptr;
    QTableView *measView = nullptr;
    QTableView *timingView = nullptr;
    QBoxLayout *reportLayout = nullptr;   // the decode view is added here
    QBoxLayout *searchLayout = nullptr;   // the search bar is added here
};

class QLabel;

class LaReportPane : public QObject
{
    Q_OBJECT
public:
    // The height a report table keeps at least: its header, kUsableRows rows
    // and a sideways scroll bar.
    static constexpr int kUsableRows = 3;
    static int usableTableHeight(const QTableView *view);
    enum Kind { KindNone = 0, KindTransition = 1, KindDecode = 2, KindMeasurement = 3, KindTiming = 4 };

    // `meas`: the page's measurement report (its settings travel with the page's
    // files); null makes one of the pane's own.
    LaReportPane(QWidget *page, WaveformArea *area, const LaReportPaneWidgets &w, LaMeasReport *meas = nullptr);
    ~LaReportPane() override;

    int reportKind() const { return m_kind; }
    QTableView *decodeView() const { return m_decodeView; }
    LaTransitionReport *transitionReport() const { return m_transition; }
    LaMeasReport *measurementReport() const { return m_meas; }
    LaCustomizeRptHandler *customReport() const { return m_custom; }
    AdvSearchHandler *search() const { return m_search; }
    AdvSearchWidget *searchBar() const { return m_bar; }
    QMenu *transitionMenu() const { return m_transMenu; }
    QMenu *decodeMenu() const { return m_decodeMenu; }
    QAbstractItemModel *currentModel() const;

    // What the page tells the pane.
    void setSampleRateQuery(std::function<qint64()> fn) { m_sampleRate = std::move(fn); }
    void setStartTimeQuery(std::function<qint64()> fn) { m_startMs = std::move(fn); }
    void setLiveQuery(std::function<bool()> fn) { m_liveRunning = std::move(fn); }
    void setToolbarEnabler(std::function<void(bool)> fn) { m_toolbarEnable = std::move(fn); }
    // Told the report kind whenever it changes (the page stores it in its files).
    void setKindListener(std::function<void(int)> fn) { m_kindListener = std::move(fn); }
    // The page's stored customised report columns (the column list's stream
    // form with widths): read before the list is used, written when it changes.
    void setCustomColumnsBridge(std::function<QByteArray()> get, std::function<void(const QByteArray &)> set)
    {
        m_getColumns = std::move(get);
        m_setColumns = std::move(set);
    }
    // The file name a report save proposes (unset: "report.csv" in the working folder).
    void setReportNameQuery(std::function<QString()> fn) { m_reportName = std::move(fn); }
    // Stands in for exec() of the go-to-row dialog (tests).
    void setDialogRunner(std::function<int(QDialog *)> fn) { m_runDialog = std::move(fn); }
    void captureStarting();
    void captureFinished();
    void updateReportButtons(bool busy);
    // Starts saving the current report to `options.fileName` on the save thread.
    bool startReportSave(QAbstractItemModel *model, const RptSaveSetting &options);
    bool isSaving() const { return m_saveThread != nullptr; }
    // Lets a running report save write its file to the end and joins it. The
    // writer reads the page's labels and samples: the page calls this before
    // any of its widgets goes.
    void finishSave();
    // Shows the transition report of these label rows (in this order), as the
    // transition menu does for its choice.
    void showTransitionReport(std::vector<int> labelRows);
    // Builds the customised report over these columns, as accepting the
    // column dialog does; false (nothing done) while a decoder or a build runs
    // or a capture is on.
    bool applyCustomColumns(const QList<LaCustRptColumn> &columns);
    int lastSaveStatus() const { return m_saveStatus; }

signals:
    void UpdateDisplayTS(quint64 i64Timestamp);
    void saveFinished(int status);
    void progress(double dbProgress, int iFlag);

public slots:
    void onTransRptMenuSel(QAction *action);
    void onDecodeRptMenuSel(QAction *action);
    void onReportWindowUpdate(QString strName, QAbstractTableModel *pTable, int *piSizeHint);
    void onReportDoubleClicked(const QModelIndex &index);
    void on_tbMeasRpt_clicked();
    void on_tbSaveReport_clicked();
    void on_SaveThreadFinished();
    void on_AdvSearchStart(bool fUpward);
    void on_AdvSearchJpTo(int iIndex);
    void on_AdvSearchEnd();
    void on_DescriptionClicked();
    void on_UserInfoEnable(bool fEnable, int iRow);
    void on_UserInfoChange(QString strValue, int iRow);
    void on_CursorMoved();
    void on_LabelChanged();
    void on_TableViewColWidthChanged();
    void on_tbGoto_clicked();
    void on_bnRefreshDecode_clicked();
    void onReportWindowScrollTS(quint64 ts, bool highlight);

private:
    void showDecodeView(QAbstractItemModel *model);
    void updateReportNotice();
    int timeColumnWidth(const QAbstractItemModel *model) const;
    void rebuildDecodeMenu(const QString &checkedName, bool tableExists);
    void selectCell(qint64 row, int column);
    void setKind(int kind);
    void pullCustomColumns();
    void pushCustomColumns();
    qint64 currentRows() const;

    QWidget *m_page;
    WaveformArea *m_area;
    LaReportPaneWidgets m_w;
    QTableView *m_decodeView = nullptr;
    QPointer<QLabel> m_notice;   // over an empty decode report: what it waits for
    QMetaObject::Connection m_noticeWatch;
    LaTransitionReport *m_transition = nullptr;
    LaMeasReport *m_meas = nullptr;
    LaMeasRptItemDelegate *m_measDelegate = nullptr;
    LaCustomizeRptHandler *m_custom = nullptr;
    AdvSearchHandler *m_search = nullptr;
    AdvSearchWidget *m_bar = nullptr;
    QMenu *m_transMenu = nullptr;
    QMenu *m_decodeMenu = nullptr;
    QList<QToolButton *> m_userInfoButtons;
    int m_kind = KindNone;
    QString m_decodeName;
    QTimer m_saveProgress;
    LaRptSaveThread *m_saveThread = nullptr;
    int m_saveStatus = 0;
    bool m_busy = false;
    std::function<qint64()> m_sampleRate;
    std::function<qint64()> m_startMs;
    std::function<bool()> m_liveRunning;
    std::function<void(bool)> m_toolbarEnable;
    cPASaveCSVDat m_reportSave;   // the export choices, remembered between report exports
    std::function<void(int)> m_kindListener;
    std::function<QByteArray()> m_getColumns;
    std::function<void(const QByteArray &)> m_setColumns;
    QByteArray m_pushedColumns;
    std::function<int(QDialog *)> m_runDialog;
    std::function<QString()> m_reportName;
    qint64 m_lastReportTs = 0;
};
