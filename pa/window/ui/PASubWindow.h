#pragma once
// PASubWindow: the protocol-analyzer page (page kind 2) and the exerciser page
// (kind 3): a view of its capture session (PACaptureSession), which owns the
// module context, the protocol settings, the row tables with their models,
// proxies, searches and bookmarks, and the capture. The page shows them: the
// ribbon, the record tables, the result windows, the statistics trees, the
// trace pane, the docks and the status bar, and it turns the user's commands
// into session calls.
//
// Threads: the page lives in the GUI thread and hears the capture through
// the session's signals (all in the GUI thread). Rows reach the views only
// through the session's 500 ms pull. SaveData / SaveSettings / Load run on
// the file job's thread and touch no widget.

#include "core/base/cPASaveCSVDat.h"
#include "page/VirtualSubWindow.h"
#include "pa/framework/PACaptureSession.h"
#include "pa/framework/ProtocolRegistry.h"
#include "pa/framework/ui/cCommonSetDlg.h"
#include "pa/window/PAFileBody.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class KvGraphicContainer;
class LaCursorMeas;
class cMemManager;
class EthHandoffRows;
class EthernetReportLauncher;
struct EthReportPageHooks;
struct EthReportPageState;
class LaToolBar;
class PADataModel;
class PAFilterModel;
class PARecordTableView;
class PARecordWindow;
class PAProtocolSettingsStore;
class PASearch;
class QAbstractItemModel;
class QAction;
class QDockWidget;
class QLabel;
class QProgressBar;
class QStandardItemModel;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;
class WaveformArea;
class cRecordList;


namespace Ui { class PASubWindow; }

// The titles of the statistics trees' two value columns for a protocol: LTPI
// counts frames and errors ("SubFrame" in its second table), the others
// transactions and bytes.
QStringList PAStatisticsTitles(qint32 id, bool singleTable, int currentTable);

// Which waveform a protocol lets the ribbon include: 2 none, 1 the trace
// only (the secondary firmware of some protocols), 0 any.
int PAWaveformKindOf(qint32 id, bool secondary);

// Whether a protocol's event words carry the line levels its trace records
// (the 10BASE-T1S words carry none: its trace stays empty).
bool PATraceCarriesLevels(qint32 id);

// A record's detail text as a hover hint: at most 21 lines, then "...".
QString PAHintText(const QString &detail);

// The pane's mapped port lines of a protocol on its dedicated port: the
// mapping code and the line names (none, code 0, off the port or for a
// protocol without them).
void PAMappingPorts(qint32 protocolId, bool portFlag, int &code, QStringList &names);

// The labels of the two record tables of a two-table protocol, main table
// first, in the titles of result windows; false for a protocol without them.
bool PATableLabels(qint32 id, QString &main, QString &second);

// The width a record-table column is shown with: the module's, widened to
// show its title whole and, for the time column, a time with its duration.
// `marks`: the decoration the view draws before the time (none when empty);
// `withDate`: room for the date some rows add after the duration (and, for
// the time column, for its whole title).
int PAShownColumnWidth(const QTableView *view, int moduleWidth, const QString &title, bool timeColumn,
                       const QSize &marks = QSize(), bool withDate = true);

// Registers the factories of page kinds 2 (protocol analyzer) and 3 (exerciser).
void registerPaPageFactories();

// The rows of a table (its store or its filtered set) as the Ethernet report
// and the media export read them, under the frame column layouts a table of
// `valueColumns` values (its column count - 1) allows. The rows are read
// when asked, without a lock: no capture may run meanwhile.
std::unique_ptr<EthHandoffRows> PAEthernetHandoffRows(const PARowSource &rows, int valueColumns);

struct PATableTextJob;

// The settings of a table text export (the options the page's writer uses).
struct PATextExportOptions {
    QString fileName;
    bool csv = true;
    bool splitDuration = false;
    bool advanced = false;        // the data column as its detail text
    bool rowRange = false;
    int rowFrom = 0, rowTo = -1;  // displayed rows, 0-based
    bool columnRange = false;
    int columnFrom = 0, columnTo = -1;   // positions in the exported column list
    bool split = false;
    int linesPerFile = 0;
    int limitBytes = -1;
};

class PASubWindow : public VirtualSubWindow
{
    Q_OBJECT
public:
    PASubWindow(PageHost *host, int kind);
    ~PASubWindow() override;

    // ---- what tests and the dialogs read ----------------------------------------------------
    // The session the page shows (also read by the remote control and the exports).
    PACaptureSession *session() const { return m_session.get(); }
    PAModuleCtx *moduleContext() { return m_session->moduleContext(); }
    PADataModel *model(int table = 0) const { return m_session->model(table); }
    // The larger row count of the two record tables (the save-as dialog's range).
    Q_INVOKABLE int recordCount() const;
    PAFilterModel *proxy(int table = 0) const { return m_session->proxy(table); }
    PAProtocolSettingsStore *settingsStore() const { return m_session->settings(); }
    LaToolBar *ribbon() const { return m_toolbar; }
    WaveformArea *waveformArea() const { return m_wave; }
    QTableView *tableView() const;
    QTableView *tableViewOf(int table) const;
    // The record table of a table (its view over a window of the filtered rows).
    PARecordTableView *recordView(int table = 0) const;
    PARecordWindow *recordWindow(int table = 0) const { return m_windows[table & 1]; }
    int currentTable() const { return m_session->currentTable(); }
    int includeWaveformMode() const { return m_includeWaveform; }
    QTreeWidget *navigatorTree() const;
    // The navigator's save button (over the tree's lower right corner).
    QToolButton *navigatorSaveButton() const { return m_navSaveButton; }
    cCommonFilterDlg *filterWidget() const { return m_filterWidget; }
    // The record search of a table (table 1 has its own while the module has two tables).
    PASearch *search(int table = 0) const { return m_session->search(table); }
    bool isCapturing() const { return m_session->isCapturing(); }
    bool isStopping() const { return m_session->stopRequested(); }
    // The acquisitions a repetitive capture has saved (0 after Run).
    int repeatCounter() const { return autoSaveCounter(); }
    QString timeText() const;
    QProgressBar *memoryBar() const { return m_memoryBar; }
    int tableCount() const { return m_session->tableCount(); }
    // The active bookmark list of a table (the filtered list while its filter
    // is on), and the full list; a single-table page keeps table 0's only.
    const QVector<qint64> &bookmarks(int table = 0) const { return m_session->bookmarks(table); }
    const QVector<qint64> &allBookmarks(int table = 0) const { return m_session->allBookmarks(table); }
    static constexpr int kBookmarkCapacity = PACaptureSession::kBookmarkCapacity;
    QString packetText() const;
    qint32 dataLostCount() const { return m_session->dataLostCount(); }
    bool rangeOn() const { return m_rangeStart > 0 || m_rangeEnd > 0; }
    // Result window j of a kind (0 search, 1 trigger, 2 statistics, 3
    // bookmark); window j lists table j (the single statistics window lists
    // the current table).
    cRecordList *resultList(int kind, int window = 0) const
    {
        return kind >= 0 && kind < 4 ? m_lists[kind].value(window, nullptr) : nullptr;
    }
    int resultWindowCount(int kind) const { return kind >= 0 && kind < 4 ? m_lists[kind].size() : 0; }
    // The label of a table in the titles of result windows ("" when none),
    // set by the protocol id a module is selected with (ids without known
    // labels keep the labels the page had).
    QString tableLabel(int table) const { return m_tableLabels[table & 1]; }
    void setTableLabels(qint32 id);
    // The hover hint of a displayed cell of the main table: the record's
    // detail text for a row other than the first in a "Data" or "Data(h)"
    // column; empty otherwise (and while hints are off).
    QString hoverHint(const QModelIndex &index) const;
    void setHintsEnabled(bool on);
    // The record row behind row i of the result list of a kind listing a table (-1 when none).
    qint64 resultRecordRow(int kind, int i, int table = 0) const;
    // The result list the user has chosen (its window last had the focus and
    // is shown): its kind, -1 when the record table is the current view.
    int currentResultListKind() const;
    bool HasCurrentResultList() const { return currentResultListKind() >= 0; }
    // The chosen result window itself (null: the record table), and the table it lists.
    cRecordList *currentResultList() const;
    int currentResultListTable() const;
    // Makes a result list the chosen one (-1: the record table), as the user
    // does by working in its window.
    void chooseResultList(int kind);

    // ---- VirtualSubWindow ---------------------------------------------------------------------
    QString pageTitle() const override;
    QString pageIconPath() const override;
    bool isBusy() const override;
    void startDeviceCheckTimer() override;
    void stopDeviceCheckTimer() override;
    void checkDeviceConnection() override;
    void UpdateStatusBar() override;
    qint64 currentSampleRate() const override;
    void onEnvSettingChanged(QList<qint32> changedIds) override;
    bool checkMemoryBudget(qint64 sampleCount) override;
    void setCaptureCallback(qint64, qint64, std::function<void(qint64)>) override {}
    void clearWaveform() override;
    void forceStopDecode() override {}
    void releaseCaptureData() override;
    bool SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *extra) override;
    bool SaveSettings(cBinStream &stream) override;
    bool Load(cBinStream &stream, bool swap) override;
    bool saveReport(int option, int &errorCode) override;
    QAtomicInt *progressValuePointer() override { return &m_progressValue; }
    int progressValue() const override { return m_progressValue.loadAcquire(); }
    void setProgressValue(int value) override { m_progressValue.storeRelease(value); }
    bool InitPage() override;
    void detachViews() override;
    bool reattachViews() override;

    // ---- module and settings --------------------------------------------------------------------
    // Selects the module of `id` in the page's context (table count, single-table flag).
    bool ApplyProtocolSelection(qint32 id);
    void SetFWID(qint32 id, bool secondary = false);
    // Binds the tables to the module; keepRows keeps the rows they hold.
    void SetModel(bool keepRows = false);
    void SetChartMode(bool on) { m_session->setChartMode(on); }
    bool IsFilterActive() const;
    // The device reports at least one protocol option.
    bool DeviceOffersProtocols();
    // The stored settings blob of the current protocol (empty when none).
    QByteArray storedParam() const;

    // ---- records -----------------------------------------------------------------------------------
    qint64 RecordCount() const;
    // Appends "*** " + text as a message row of every table.
    void AddMessageRow(const QString &text);
    // Displayed row r (0-based) of the current table selected and scrolled to.
    void onGotoRec(int viewRow);
    // Displayed row |viewRow| of a table (-1: the current table; another table
    // becomes the current one) selected and scrolled to: to the top of the
    // view for a negative row (a search's first hit), else to its middle.
    void onGotoRec(int viewRow, int table);
    int currentViewRow() const;
    int currentSourceRow() const;

    // ---- table text export ----------------------------------------------------------------------
    QVector<int> ExportColumns() const;
    bool SaveTableText(const PATextExportOptions &options);
    bool SaveNavigator(const QString &fileName);
    // A result list (all its columns) as text or CSV.
    bool SaveResultListText(int kind, const QString &fileName, bool csv, int table = 0);
    // Test seam: called on the writer's thread after each batch of rows that a
    // report export behind the wait dialog wrote (the dialog's text already
    // posted); the writer goes on when it returns. Tests hold an export here.
    void setExportBatchHook(std::function<void(int rowsDone)> hook) { m_exportBatchHook = std::move(hook); }
    // Test seam: the free bytes of the volume a text file is written to
    // (empty: the volume's own figure).
    void setFreeSpaceProbe(std::function<qint64(const QString &fileName)> probe) { m_freeSpaceProbe = std::move(probe); }

signals:
    void sig_FilterApplyClick();
    void sig_FilterClearClick();
    void sig_FilterApplyOnly();
    void sig_FilterUpdate2UI();
    void sig_UpdateStatusBar();
    void sig_UpdateStatistics();
    void sig_SetEnableCaptureBtn(bool on);
    void sig_ShowWarning(const QString &title, const QString &text);
    void sig_TableView_Show(int mode);
    void sig_ChangeWindowMenu(const QStringList &names);

public slots:
    // Capture control.
    // The Run button: background work paused, the repetition counted from 0.
    void onCaptureStart();
    void StartCapture();
    void StopCapture();
    // Stops a capture because a stop condition hit; a repetitive capture saves
    // the acquisition and starts the next one (`continueRun` false: the
    // repetition ends here, as for a full disk).
    void StopCaptureRunning(bool continueRun = true);
    // Memory bar and stop conditions (the status-bar refresh runs it).
    void UpdateCaptureProgress();
    void UpdateProgressVisibility();
    void onCaptureStopCheck(bool devFull) { Q_UNUSED(devFull); StopCapture(); }
    // The session's capture reports (GUI thread).
    void OnCaptureRunningUI();
    void OnCaptureStoppedUI();
    void UpdateDataModelUI();
    void OnSetEnableCaptureBtn(bool on);
    void BreakBackgroundThread();
    // Dialogs.
    void onProtocolButton();
    void onMemoryButton();
    void onConnectButton();
    // Filters, search, range.
    void on_m_FilterApply_clicked();
    void on_m_FilterClear_clicked();
    void OnFilterApply();
    void OnFilterClear();
    void ResetFilterSettings();
    void onSearchChange();
    void onSearchNext(bool forward);
    void onEnableRangeToggled(bool checked);
    void onRangeEditApply();
    void onPALineTextEdited(const QString &text);
    // From the searches' refresh workers: the ribbon's search-progress
    // picture moves on; the rows in view redraw their hit marks.
    void onShowFindingUI();
    void onShowFindItemsUI();
    // Bookmarks.
    void toggleBookmark();
    void gotoBookmark(bool forward);
    // The tables' context menu on the current table's current row.
    void doLineAddBMK();
    void doLineDelBMK();
    void doLineDelAllBMK();
    // Statistics.
    PTC_STAT_LIST *UpdateStatistics();
    void onNavTreeWidget_Changed();
    // The navigator's save button: asks for a file and writes the navigator.
    void on_NavSaveBtnClicked();
    void doCopyAction();
    // Tables: which are shown (0 both, 1 the main, 2 the second), the
    // current table, and a double-click (the same time in the other table).
    void onTableView_Show(int mode);
    void onTableCurrentChanged(int table);
    void TableViewDBClicked_Proc(const QModelIndex &index, int table);
    // The include-waveform mode (0 records only): the trace flag of the stored
    // and of the module's settings, and the waveform dock shown while it is on.
    void on_IncludeWavefrom(int mode, bool labelChange, bool refreshDecode);
    // The module's run-time setting widget (chart-mode modules offer one):
    // 256 shows or hides it; its changes go to the module and the stored
    // settings; it may ask for a record to be shown.
    void on_ShowExtraRuntimeWnd(int index);
    void onRuntimeWidgetSettingChanged();
    void onRuntimeWidgetUpdateFocusRow(int focusRow);
    QWidget *runtimeWidget() const { return m_runtimeWidget; }
    // Dock sizes a loaded file fixed are released once, when the countdown
    // (decreased by each call) has reached 0.
    void on_UpdateDockWidgetGeo();
    void setDockReleaseCountdown(int n) { m_dockReleaseCountdown = n; }
    // Shows or hides the result windows of a kind (the ribbon's list buttons).
    void showResultWindows(int kind, bool on);
    // Hover hints of the main table.
    void on_tableView_entered(const QModelIndex &index);
    void on_TableViewHintTimer();
    // Result windows.
    void onQueryDisplayData(QVariant &dat, QModelIndex index, int iType, int iID);
    void onGotoRecord(QModelIndex index, int iType, int iID);
    // The record behind a result row; with `fDoit` it is shown in its table.
    // Answers the record row (without `fDoit`, or when there is none: -1),
    // else its displayed row, -1 when the filter hides it (nothing moves);
    // 0 when the page has no such window.
    int onGotoRecord(QModelIndex index, int iType, int iID, bool fDoit);
    void onIsBookmark(bool &state, QModelIndex index, int iType, int iID);
    void onBMKOper(int iOper, int iType, int iLine, int iID);
    void OnUpdateResultWinData();

    // ---- Conversion into a logic-analyzer capture (PASubWindow_convert.cpp) ----
public:
    // What the main window's conversion takes from the page: the protocol id,
    // the module's sample and bit rates, its probe channels (up to 128 16-bit
    // numbers in `channels256`, ended by 0xFFFF), its port flag and threshold.
    bool GetLaConversionInfo(qint32 &protocolId, qint64 &sampleRate, qint64 &bitRate, quint8 *channels256,
                             bool &portFlag, quint16 &thresholdMv);
    // Connects the ribbon's convert buttons and offers them while the page has
    // a waveform pane.
    void setupLaConversion();
    // The module's decoder set-ups for the waveform pane: its device option as
    // label data (1024 bytes), the records of the first and / or the second
    // group (the second moved to the front when alone), their decoder names
    // and display texts. False when the module gives no device option.
    struct TraceDecoders {
        QByteArray label;
        QByteArray records;
        char names[16][32] = {};
        char display[16][32] = {};
        const char *namePointers[16] = {};
        const char *displayPointers[16] = {};
        int count = 0;
        bool portFlag = false;
    };
    bool BuildTraceDecoders(bool firstGroup, bool secondGroup, TraceDecoders &out);
    // The pane's decoders from the module for the include-waveform mode (a
    // module without a device option: none); `analyse` starts their decoding.
    void ApplyTraceDecoders(bool analyse);
Q_SIGNALS:
    void sig_ConvertLaSave(PASubWindow *pSub, WaveformArea *pWfmArea, bool fStackDSO);
public Q_SLOTS:
    void On_ConvertLaSave(bool fStackDSO);

    // ---- Packet capture save (PASubWindow_packets.cpp) and chart (PASubWindow_chart.cpp) ----
public:
    // The chart container of chart mode (null until the chart is shown or read).
    KvGraphicContainer *chart() const;
public Q_SLOTS:
    // The ribbon's "Save as PCAP": the frame table's rows shown, as PCAP or PCAPNG.
    void on_SavePCAP();
    // The ribbon's "Ethernet Report..." (the report window on the report
    // table's frames, non-modal; a second press raises it) and "Export AVTP
    // Media..." (the media export, modal), after their checks for a running
    // capture, packet support and an empty table (PASubWindow_ethernet.cpp).
    void onEthernetReport();
    void onExportAvtpMedia();
    // "RCP Endpoint Settings..." (modal): the endpoint list of the working
    // directory, with the report's frames for its Scan when the page has some.
    void onRcpSettings();
public:
    // The page's Ethernet report (its open window and the kept analysis);
    // null until the report was first asked for.
    EthernetReportLauncher *ethernetReport() const { return m_ethReport.get(); }
    // True while an Ethernet tool uses the page's rows: the media export or
    // the RCP endpoint settings open (they read the rows while processing
    // events), or the report reading them. The page then refuses to close
    // and reports itself busy, so that nothing frees or grows the rows
    // under the tool.
    bool ethernetToolInUse() const { return m_ethernetToolUses > 0; }
    class EthernetToolUse;
private:
    int m_ethernetToolUses = 0;
    // The table the Ethernet tools read: the current one, the second for 0x210041A.
    int ethReportTable() const;
    // A table's rows as the tools read them: its filtered set while a filter
    // is applied (null when that set does not exist), else its row store.
    const PARowSource *ethReportRows(int table, bool *filtered = nullptr) const;
    EthReportPageState ethReportState() const;
    EthReportPageHooks ethReportHooks(int table);
    std::unique_ptr<EthernetReportLauncher> m_ethReport;
private:
    KvGraphicContainer *chartContainer();
    // In chart mode the container shown and set up by the module; else hidden.
    void showChart();
    // The container goes with the module it was set up for (not while capturing).
    void dropChart();
    void attachChartSection(PAPageBody &body);
    // After a file was read: the views rebuilt (or why the section was refused).
    void restoreLoadedChart();
    // Go-to-end: every view follows the newest points.
    void followChart();
    QPointer<KvGraphicContainer> m_chart;
    qint32 m_chartProtocol = -1;   // the protocol the chart was shown for
    qint32 m_shownProtocol = -1;   // the protocol the tables last showed
    // In the waveform pane, in place of a trace that stays empty.
    QLabel *m_traceNote = nullptr;

    // ---- Report exports through the export dialog (PASubWindow_export.cpp) ----
public:
    // The page's export choices, remembered from one table export to the next.
    const cPASaveCSVDat &reportOptions() const { return m_SaveCSVDat; }
    // The table writer's options for a record's choices.
    static PATextExportOptions exportOptionsOf(const cPASaveCSVDat &options);
    // A result list (of a kind, listing table 0 or 1) written with a
    // record's choices (split, rows, columns).
    // `snapshot` (when given) stands for the window's rows and columns.
    bool SaveResultListReport(int kind, const cPASaveCSVDat &options, int table = 0,
                              const QAbstractItemModel *snapshot = nullptr);
public Q_SLOTS:
    // The ribbon's table export: the dialog, then the table writer.
    void on_SaveCSV();
    // A result window's export chosen in its dialog.
    void on_SaveRptList(int iType, int iID, cPASaveCSVDat SaveDat);
private:
    // Rows first..last of a job into one file, or into part files of
    // o.linesPerFile rows; a file that fails is removed and ends the export.
    bool WriteTextParts(const PATableTextJob &job, const PATextExportOptions &o, int first, int last);
    // The job gives up its file when the volume runs short of space.
    void watchFreeSpace(PATableTextJob &job, const QString &fileName) const;
    bool writeExportWithUnit(const cPASaveCSVDat &options, const std::function<bool()> &write);
    // Runs `write` behind the wait dialog (progress, Stop); false when it
    // failed or was stopped.
    bool runReportJob(const cPASaveCSVDat &options, const QString &listTitle, const std::function<bool()> &write);
    // The display texts and headers of a model's first rows and columns.
    static std::shared_ptr<QStandardItemModel> snapshotOf(const QAbstractItemModel *model, int rows, int columns);
    cPASaveCSVDat m_SaveCSVDat;
    // While a report job runs: tells the dialog the rows written.
    std::function<void(int)> m_exportRowsWritten;
    std::function<void(int)> m_exportBatchHook;
    std::function<qint64(const QString &)> m_freeSpaceProbe;

protected:
    // The page's refresh event (posted after a page file was opened) applies
    // the window geometry and dock layout the file remembers, once.
    bool event(QEvent *e) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The session's module, the table a module request names, and the
    // current table and single-table flag (the session keeps them).
    PAModuleCtx *ctx() const { return m_session->moduleContext(); }
    int moduleTable() const { return m_session->moduleTable(); }
    bool singleTable() const { return m_session->singleTable(); }
    bool chartMode() const { return m_session->chartMode(); }
    PAProtocolSettingsStore *settings() const { return m_session->settings(); }

    void setUpStatusBar();
    void connectRibbon();
    void connectSession();
    // The views of the tables bound anew (after the session bound its tables).
    void refreshTableViews();
    void SetGraphModelConnect();
    // The module selected in the session: run-time widget, labels, table views.
    void onModuleSelected(qint32 id);
    void storeCurrentSettings();
    void chooseDetailDock();
    void showDetail();
    // Result lists, bookmarks and searches (PASubWindow_results.cpp).
    // Every table's search started again with its saved text (the rows shown changed).
    void restartSearch();
    void refreshSearchMessage();
    // The ribbon's PCAP save and Ethernet entries by the module's frames and the rows shown.
    void UpdatePacketExportActions();
    void fillSearchFields();
    void setUpTableActions();
    void retranslateResults();
    cRecordList *addResultWindow(int kind, int table);
    cRecordList *windowOf(int kind, int table) const;
    void matchResultWindowsToTables();
    void setWindowColumns(cRecordList *list);
    // With two tables the statistics window lists the current table; true when it changed.
    bool statisticsWindowFollows(int table);
    void retitleResultWindows();
    void releaseResultWindows();
    void deleteResultWindows();
    void clearBookmarks();
    void saveResultWindowStates(PAPageBody &body);
    void applyLoadedResults(const PAPageBody &body);
    void restoreResultWindowStates(const PAPageBody &body);
    // The current displayed row of a table (-1 none); a displayed row made current.
    int currentDisplayRow(int table) const;
    void selectDisplayRow(int table, int row, bool atTop);
    void repaintVisibleRows(int table);
    void updateBookmarkControls();
    void fillTree(QTreeWidget *tree, const PTC_STAT_LIST *list, int parent);
    PTC_STAT_LIST rangeStatistics(const PTC_STAT_LIST &list) const;
    void fillBodyLayout(PAPageBody &body);
    void attachWaveformSection(PAPageBody &body, bool release, qint64 startTime, qint64 endTime);
    void applyLoadedBody(const PAPageBody &body, bool swap);
    void applyLoadedSettings();
    void setFollow(bool on);
    qint64 sourceRowOfView(int viewRow) const;
    int viewRowOfSource(qint64 sourceRow) const;
    void updatePacketLine();
    void setUpResultLists();
    void watchResultListChoice();   // PASubWindow_remote.cpp
    void setResultColumns();
    // After a filter pass: the table's filtered bookmarks and their window.
    void RebuildFilteredBookmarks(int table);
    // The navigator's save button kept over the tree's lower right corner.
    void placeNavigatorSaveButton();
    // The page's name without its extension, in the folder every file dialog
    // proposes while the page is untitled: the start of an export's name.
    QString proposedReportStem() const;
    // Widens the navigator's columns to their titles (the last one stretches while it can).
    static void fitNavigatorTitles(QTreeWidget *tree);
    void placeRecordToolBar();

    Ui::PASubWindow *ui;
    std::unique_ptr<PACaptureSession> m_session;
    PARecordWindow *m_windows[2] = {nullptr, nullptr};

    LaToolBar *m_toolbar = nullptr;
    WaveformArea *m_wave = nullptr;
    LaCursorMeas *m_cursorPanel = nullptr;
    QLabel *m_packetLabel = nullptr;
    QLabel *m_protocolLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QProgressBar *m_memoryBar = nullptr;
    QProgressBar *m_hideBar = nullptr;
    QToolButton *m_navSaveButton = nullptr;
    QString m_navigatorFileName;   // the last navigator file, offered again
    QPointer<cCommonFilterDlg> m_filterWidget;

    // Capture.
    bool m_stoppingForRepeat = false;
    bool m_follow = true;
    bool m_closing = false;
    QString m_savedTimeText;

    // Search, bookmarks, range; per table.
    bool m_fillingFields = false;
    int m_statRowsCount = -1;
    QList<QAction *> m_tableActions[2];   // per table view: copy, add, delete, delete all
    QVector<qint32> m_statRows;   // record rows of the selected statistics item
    QVector<cRecordList *> m_lists[4];   // per kind; window j lists table j
    QString m_tableLabels[2];
    int m_chosenResultList = -1;   // see currentResultListKind()
    int m_chosenResultTable = 0;   // the table the chosen window lists
    qint64 m_rangeStart = 0, m_rangeEnd = 0;

    QTimer m_hintTimer;
    QPersistentModelIndex m_hovered;
    bool m_hintsOff = false;
    bool m_suppressCurrentChange = false;
    int m_dockReleaseCountdown = -1;
    // What a table keeps while the other one is current.
    struct TableViewState {
        QString searchText;
        int searchField = 0;
        QVector<bool> navExpanded, statExpanded;
        int navSelected = -1, statSelected = -1;
    };
    TableViewState m_tableState[2];
    static void saveTreeState(QTreeWidget *tree, QVector<bool> &expanded, int &selected);
    static void restoreTreeState(QTreeWidget *tree, const QVector<bool> &expanded, int selected);
    int m_includeWaveform = 0;
    bool m_syncingRibbon = false;
    QPointer<QWidget> m_runtimeWidget;
    QDockWidget *m_runtimeDock = nullptr;   // the include-waveform mode the page records with
    QTimer m_deviceTimer;
    QTimer m_rangeTimer;
    QAtomicInt m_progressValue{0};
    std::atomic<bool> m_forceStop{false};

    // Where each record table stood when its rows went out to the swap file
    // (the swap copy holds rows only): the chosen record and the record at
    // the top of the view, by record number, with the top row for a top
    // record that no longer shows. Put back when the rows come in again, and
    // once more when the page is on screen again (reattachViews: only then
    // do the views have their size); until then they stay kept.
    struct TablePlace {
        bool kept = false;
        qint64 currentRecord = -1;
        qint64 topRecord = -1;
        qint64 topRow = 0;
    };
    // The place of table t as the user left it, noted at each move of its
    // view while the page is the active one (not the moves a change of the
    // view's size makes: leaving the page lays it out anew first).
    void notePlace(int t);
    void notePlaceNow(int t);
    void keepTablePlaces();
    // True when a kept place was put back (each table's chosen row selected
    // again, each view at its top row again, the detail of the current row);
    // `last` forgets the places.
    bool restoreTablePlaces(bool last);
    TablePlace m_swapPlaces[2];
    TablePlace m_userPlaces[2];
    bool m_viewResizing[2] = {false, false};
    bool m_placesComingBack = false;   // put back once, the page not yet on screen

    // The first hit each table's search still has to report. A search the
    // user starts shows it; one started again over the rows the table shows
    // now (a load, a swap, a filter pass, a capture) leaves a chosen row, the
    // one the user is on or the one the page put back, where it is.
    enum class FirstHit { Reported, Shown, KeepsRow };
    FirstHit m_firstHit[2] = {FirstHit::Reported, FirstHit::Reported};
    void onFoundRecord(int table, int row);
    // Both tables' searches end with the rows they searched: no text in the
    // page's search box or the ribbon's, no hits, no message.
    void clearSearch();

    // What a load read for the views (applied in the GUI thread afterwards).
    PAPageBody m_loadedBody;
    bool m_loadedPending = false;
    // Each table's record of a loaded page, chosen once its filter pass is done.
    qint64 m_recordToRestore[2] = {-1, -1};
    // Chooses table t's loaded record (its view row through the table's
    // filter) without making t the current table.
    void restoreLoadedRecord(int t);
    bool m_layoutPending = false;   // a loaded layout waits for the refresh event
};
