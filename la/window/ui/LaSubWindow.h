#pragma once
// LaSubWindow: the logic-analyzer document page. It owns the capture engine
// (LaCapture), the waveform area that shows the page's store, and the ribbon;
// it drives a capture from the ribbon's Run and Stop, and shows the phases of
// every long job of the page in its status bar.
//
// Threads: the page and everything it owns live in the GUI thread; the capture
// engine's threads report through queued signals.

#include "la/config/LaNotes.h"
#include "la/config/LaSettingsBlock.h"
#include "la/config/LabelSetStore.h"
#include "la/config/SWGlitchFilter.h"
#include "la/capture/LaCapture.h"
#include "page/ribbon/LaQuickSet.h"
#include "page/PageFileOps.h"
#include "page/VirtualSubWindow.h"

#include <QByteArray>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class LaCaptureSession;
class LaCursorMeas;
class LaMeasReport;
class LaFileConvertThread;
class NTVExpWizard;
class LaReportPane;
class LaToolBar;
class QLabel;
class QProgressBar;
class QToolButton;
class WaveformArea;
class LaChannelSetting;
struct CHINFO;
class LaUserComment;
class QPainter;
class QMenu;

namespace Ui { class LaSubWindow; }

// Page kind of a logic-analyzer page that captures in live (streaming) mode.
constexpr int kLaLivePageKind = PageKinds::LiveLogicAnalyzer;

// Registers the factories of the logic-analyzer pages (kinds 1 and 4).
void registerLaPageFactories();
// Installs what the remote control asks of a logic-analyzer page (RemotePageHooks).
void installLaRemoteHooks();

// A protocol-analyzer capture to be written as a logic-analyzer file: the
// area that holds it, the capture's firmware id and whether its channels are
// moved, and what the short capture-settings block carries.
struct LaConversionRecord {
    WaveformArea *area = nullptr;
    qint32 firmwareId = 0;
    bool mapping = false;
    qint32 workMode = 0;
    qint64 sampleRate = 0;
    quint32 threshold = 0;
    alignas(8) TRIG_RECORD trigger{};   // its 64-bit fields are read in place
    const LaCursorMeas *cursorPanel = nullptr;   // null: no cursor measurement units
};
// The body of the converted file: date, page flags -1, the version-106
// waveform block, the version-106 capture settings and the cursor measurement
// settings. False without a record or without its area.
bool writeConvertedLaCapture(cBinStream &stream, const LaConversionRecord *record);
// The trigger record a converted protocol capture starts with: the protocol's
// default trigger for its channels, bit rate and sample rate.
void MakeConvertCaptureSetting(TRIG_RECORD &record, qint32 protocolId, qint64 bitRate, qint64 sampleRate,
                               const QList<int> &channels, bool portFlag);

// Report file names: the stem proposed for a page's report (the page file up
// to the first '.' of its name; an untitled page's name in `workingDir`), and
// the report written beside a capture file by the save-as with a report.
QString laReportFileStem(const QString &pageFile, bool untitled, const QString &workingDir);
QString laReportFileForCapture(const QString &captureFile, int kind);

class LaSubWindow : public VirtualSubWindow, public LaPageExports, public LaCaptureHost
{
    Q_OBJECT
public:
    // live: the page starts in live (streaming) mode.
    LaSubWindow(PageHost *host, bool live);
    ~LaSubWindow() override;

    WaveformArea *waveformArea() const { return waveform; }
    LaCaptureSession *captureSession() const { return m_session; }
    LaCapture *captureEngine() const { return capture; }
    LaToolBar *ribbon() const { return m_toolbar; }
    LaCursorMeas *cursorMeasurement() const { return cursorPanel; }
    // The report area (transition, measurement and customised reports, search).
    LaReportPane *reports() const { return m_reports; }
    QProgressBar *statusProgress() const { return progressBar; }
    bool isCapturing() const { return capturing; }
    bool isLivePage() const { return m_livePage; }
    int captureCountStarted() const { return captureCount; }
    // Every status text shown since the page was made, in order (repeats of the
    // same text once).
    QStringList statusHistory() const { return m_statusHistory; }
    // The status text of a phase (dbProgress 0..1, the flag of onCaptureProgress).
    static QString statusText(double dbProgress, int iCaptureFlag, bool storeEmpty);
    // What the remote commands read and set: the phase number (0 capturing ..
    // 28) and the ratio of the last progress report, and the mark that makes
    // the next start a quiet one (no demonstration-mode box).
    qint32 capturePhase() const { return lastPhase & 0xFFFF; }
    double captureProgressRatio() const { return lastProgress; }
    void setRemoteStartMark(bool on) { quietStartRequest = on; }

    // ---- ShellPage / VirtualSubWindow ----------------------------------------------------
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
    void setCaptureCallback(qint64 first, qint64 second, std::function<void(qint64)> callback) override;
    void clearWaveform() override;
    void forceStopDecode() override;
    void releaseCaptureData() override;
    // ---- LaPageExports (the exports arrive with the page's file operations) --------------
    quint64 estimateTrBinFileSize(qint64, qint64) override { return 0; }
    // ---- File operations (LaSubWindow_files.cpp) ------------------------------------------
    // Which cursors exist (26 bytes, 'A' .. 'Z', non-zero when on), for the save dialog's range.
    Q_INVOKABLE QByteArray cursorPresence() const;
    // Cursor arguments: below 1 the capture's start or end, 1 .. 26 cursor n (A = 1), or the
    // cursor letter code 'A' .. 'Z' of the save dialog.
    bool saveTransText(const QString &name, qint64 start, qint64 end, int flags) override;
    bool saveSampleText(const QString &name, qint64 start, qint64 end, int flags) override;
    quint64 estimateTransFileSize(qint64 start, qint64 end) override;
    quint64 estimateSampleFileSize(qint64 start, qint64 end) override;
    bool saveMatlabFile(const QString &name, qint64 start, qint64 end, int flags) override;
    bool saveBinFile(const QString &name, qint64 start, qint64 end, int flags) override;
    bool saveTrBinFile(const QString &name, qint64 start, qint64 end, int dataWidth, int flags) override;
    bool saveVCDFile(const QString &name, qint64 start, qint64 end, int flags) override;
    quint64 estimateMatlabFileSize(qint64 start, qint64 end) override;
    quint64 estimateBinFileSize(qint64 start, qint64 end) override;
    quint64 estimateVCDFileSize(qint64 start, qint64 end) override;
    bool SaveData(cBinStream &stream, bool swap, quint8 whole, int start, int end, void *extra) override;
    bool SaveSettings(cBinStream &stream) override;
    bool Load(cBinStream &stream, bool swap) override;
    // Why the last Load failed (empty after a good one).
    QString fileError() const { return m_fileError; }
    // Applies the window state a loaded file carried (once); false when there is none.
    bool applyStoredWindowState();
    bool hasStoredWindowState() const { return !m_storedWindowState.isEmpty(); }
    int reportKind() const { return m_reportKind; }
    void setReportKind(int kind) { m_reportKind = kind; }
    LaMeasReport *measurementReport();
    // Applies a JSON trigger program: 0 applied, 1002 no capture controller,
    // 1016 no valid trigger document, 1015 not an I3C program for an I3C trigger.
    quint32 loadTriggerJson(const QByteArray &json);
    bool saveReport(int, int &errorCode) override { errorCode = 0; return false; }
    // The main window's save-as with a report: the current report next to the
    // capture file (its name without the extension, ".TXT"). errorCode 3 when
    // there is no report, 2 when it could not be written.
    bool saveReportAs(const QString &captureFile, int option, int &errorCode) override;
    // The name the report save proposes: the page's file name up to the first
    // '.' of its name (in the working folder while untitled), ".csv".
    QString defaultReportFileName() const;
    // After a completed load: shows the report of the loaded kind (transition
    // or measurement report; decoder reports come from their decoders).
    void finishLoadReports();
    // After a load that kept fewer samples than its file holds: the warning box.
    void warnReducedLoad();
    QAtomicInt *progressValuePointer() override { return &m_progressValue; }
    int progressValue() const override { return m_progressValue.loadAcquire(); }
    void setProgressValue(int value) override { m_progressValue.storeRelease(value); }
    bool InitPage() override;
    void detachViews() override {}
    bool reattachViews() override { return true; }

    // ---- ribbon, quick set and device state (LaSubWindow_ribbon.cpp) ------------------------
    // The lowest rate the page's sample-rate menu offers (Hz).
    qint64 minSampleRate() const { return 10000000; }
    // The zoom-window choice of the ribbon (-2 .. 4).
    int zoomWindowSelection() const { return m_zoomSelection; }
    QLabel *zoomWindowLabel() const;
    // Runs the confirm dialog for a recommended record; the result code (0: cancelled).
    int confirmQuickSet(const QString &decoderName, QuickSetSettings *recommended);
    // Seam: stands in for the confirm dialog (recommended, current, pod count -> accepted, flags).
    using QuickSetConfirmRunner =
        std::function<bool(const QString &, const QuickSetSettings &, const QuickSetSettings &, int, int *flags)>;
    void setQuickSetConfirmRunner(QuickSetConfirmRunner fn) { m_quickSetConfirm = std::move(fn); }
    // What programs the instrument for a quick set (protocol code, port, threshold in mV);
    // without one the thresholds of both pods are set.
    void setQuickSetupEngine(std::function<void(int, bool, int)> fn) { m_quickSetupEngine = std::move(fn); }
    // What adds the decoder row of a quick set (decoder name, port, delete existing labels first).
    void setQuickSetProtocolAdder(std::function<void(const QString &, bool, bool)> fn) { m_quickSetRowAdder = std::move(fn); }
    // The device list dialog of the ribbon's Connect button (page, parent), one for the
    // program; without it Connect connects the page's own instrument again.
    using DeviceDialogRunner = std::function<void(VirtualSubWindow *, QWidget *)>;
    static void setDeviceDialogRunner(DeviceDialogRunner fn);
    // The message shown when a quick set asks for a protocol the instrument does not support.
    static QString unsupportedProtocolText(const QString &decoderName);
    // The two connection-badge texts (status, serial).
    QString badgeStatusText() const;
    QString badgeSerialText() const;
    // Before a load fills the store with `sampleCount` samples: the store made
    // ready, and how many of them it can take (the memory budget's share).
    qint64 PrepareSampleStore(qint64 sampleCount);
    bool settingsSnapshotTaken() const { return !m_settingsSnapshot.isEmpty(); }
    void retakeSettingsSnapshot() { m_settingsLoading = true; }

    // ---- capture settings dialogs (LaSubWindow_config.cpp) -----------------------------------
    // The hardware glitch filter dialog (the ribbon's Glitch Filter button); true when accepted.
    bool openGlitchFilterDialog(QWidget *parent = nullptr);
    // The software glitch filter dialog; accepted settings filter the page's
    // store at once when it holds a capture.
    bool openSWGlitchFilterDialog(QWidget *parent = nullptr);
    // The bus settings dialog on a copy of a label row; true when accepted.
    bool editBusSettings(CHINFO &row, QWidget *parent = nullptr);
    const SWFilterSettings &softwareGlitchFilter() const { return m_swFilter; }
    void setSoftwareGlitchFilter(const SWFilterSettings &s);
    // Filters the store with the current software filter settings (false when
    // nothing was started: no store, a run going on, nothing to do).
    bool runSoftwareGlitchFilter();
    bool softwareGlitchFilterRunning() const { return m_swThread != nullptr; }
    // The name stem of this page's block files of the software filter.
    QString softwareGlitchFilterStem() const;
    QString glitchFilterSummaryText() const { return m_glitchSummary; }

    // The capture settings as the page's file stores them (capture controller,
    // glitch filters, trigger records, times, stop condition, port mapping).
    LaCaptureSettings captureSettings() const;
    void applyCaptureSettings(const LaCaptureSettings &s);
    // The block in its file form, and back (false with a reason for a damaged
    // block; nothing is applied then). An empty block applies nothing.
    QByteArray captureSettingsBlock(bool settingsOnly) const;
    bool loadCaptureSettingsBlock(const QByteArray &block, QString *error);

    // ---- notes (LaSubWindow_config.cpp) ------------------------------------------------------
    // A note for a rubber band in the waveform area's coordinates (type 0 text,
    // 1 picture): its record and its window; -1 when 10 notes exist.
    int addNote(int type, const QRect &band);
    int noteCount() const { return m_notes.count(); }
    LaNote &note(int i) { return m_notes.at(i); }
    LaUserComment *noteWindow(int i) const { return m_noteWindows.value(i); }
    LaNoteList &notes() { return m_notes; }
    // Windows for every note (after the notes were read from a file).
    void reloadNoteWindows();
    void removeNoteWindow(QWidget *window);
    void removeAllNotes();
    // The notes into the waveform area's file notes (before the page is
    // written), and the notes a load left there back into the page's notes and
    // windows (false with a reason when they are damaged; the notes stay then).
    void putNotesIntoArea();
    bool takeNotesFromArea(QString *error);
    // Paints the notes' marks and connectors in the waveform area's coordinates.
    void paintNotes(QPainter &p);

    // ---- the waveform area's label operations (installed as its hooks) ---------------------
    void mergeSelectedRows(WaveformArea &a, int target);
    void decomposeBusRow(WaveformArea &a, int row);
    // Reads rows from a CSV label file (asks whether to remove the rows first).
    bool importLabelsFromCsv(WaveformArea &a, const QString &path);
    void fillLabelSetMenu(WaveformArea &a, QMenu *menu);
    bool saveLabelSet(WaveformArea &a, const QString &name, bool askOverwrite);
    bool recallLabelSet(WaveformArea &a, const QString &name);
    void fillNoteMenu(WaveformArea &a, QMenu *menu);
    // The channel settings popup of a row at a screen position (the area's
    // hook); its edits reach the area's current row. The last one opened:
    LaChannelSetting *openChannelSettings(WaveformArea &a, int row, QPoint globalPos);
    LaChannelSetting *channelSettingsPopup() const;

    // ---- LaCaptureHost -------------------------------------------------------------------------
    void onBreakCapture() override;
    int podCount() override { return VirtualSubWindow::podCount(0); }
    int channelsPerPod() override { return VirtualSubWindow::channelsPerPod(0); }
    quint32 deviceInfo13() override { return quint32(VirtualSubWindow::deviceInfo13(0)); }
    int queryDeviceModel() override { return VirtualSubWindow::queryDeviceModel(0); }
    QList<qint32> supportedProtocolIds() override { return queryInfoList(true, 0); }
    // The main window's memory manager's budget (read afresh), or the figures
    // read here when the page stands in no window.
    qint64 memoryBudgetKiB() override;
    bool isLiveIdle() override;
    // The live reader's share of the device memory in use, a fraction (1 without a reader).
    double liveProgress() override;

signals:
    void UpdateDisplayTS(quint64 i64Timestamp);
    void softwareGlitchFilterFinished(bool ok);
    void sigStopSearchThread();

public slots:
    void onStartCapture();
    void onRepeatStartCapture();
    void onStopCapture();
    void onStopCapture(bool fDevFull) { Q_UNUSED(fDevFull); onStopCapture(); }
    void onStopButtonClicked();
    void onFinishedCapture();
    void onCaptureProgress(double dbProgress, int iCaptureFlag);
    void on_LiveThFinished();
    void onConnectDevice();
    void on_ChActivityTimer();
    bool channelActivityPolling() const { return activityTimer.isActive(); }
    void onRequestResetDevice() { m_resetRequested = true; }
    void on_QuickEnvSel(int iQuickEnvIndex, bool fExtPort);
    void on_QuickEnvSelLA(QString strDecodeName);
    void UpdateConnectionState();
    void onUpdateZoomWindow(qint32 i32ZoomSel);
    void onZoomUpdate_Entire();
    void onZoomUpdate_Mask();
    // Generator export (LaSubWindow_generator.cpp).
    void on_SaveVRclicked();
    void onUpdateConvertInfo(quint64 i64StartTimestamp, quint64 i64EndTimestamp, quint64 i64StartIndex,
                             quint64 i64EndIndex);
    void on_SaveThreadFinished();

public:
    // Runs the export wizard; tests answer it (default: exec()).
    void setExportWizardRunner(std::function<int(NTVExpWizard &)> runner) { m_runExportWizard = std::move(runner); }
    bool generatorExportRunning() const { return m_convertThread != nullptr; }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // The report pane's share of the height (after a resize, once the layouts are settled).
    void applyDefaultSplit();
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void wireRibbon();
    void wireConfigDialogs();
    void swFilterNewData();
    void createNoteWindow(int i, bool areaPosition);
    void installAreaHooks();
    // A message with a title line and a detail text; false when closed with Cancel.
    bool showLabelMessage(const QString &title, const QString &detail);
    // Adds rows in one batch, then announces and lays them out.
    void addLabelRecords(WaveformArea &a, const QVector<LaLabelRecord> &rows);
    void installTriggerEditors();
    void setupReportPane();   // LaSubWindow_report.cpp
    void showTriggerInColumn();
    void wireFilterButtons();
    QString softwareFilterText() const;
    // Zoom window (LaSubWindow_zoom.cpp).
    void installZoomWindow();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void runQuickSet(const QString &decoderName, int protocolCode, int thresholdMv, bool extPort);
    void checkSettingsSnapshot();
    // File operations (LaSubWindow_files.cpp).
    qint64 cursorArgumentTime(int cursor) const;
    void cursorRange(int start, int end, qint64 &startTs, qint64 &endTs) const;
    QByteArray currentWindowState() const;
    void writeBodyTail(cBinStream &stream, bool settingsOnly);
    void writeCustomReportColumns(cBinStream &stream);
    bool readCustomReportColumns(cBinStream &stream, bool withWidths);
    void writeCaptureSettingsBlock(cBinStream &stream, bool settingsOnly);
    bool readCaptureSettingsBlock(cBinStream &stream);
    bool saveSwapImage(cBinStream &stream, bool release);
    bool loadSwapImage(cBinStream &stream);
    // The body of a file another family member wrote, read again through the foreign reader.
    bool loadForeignFile();
    const volatile quint8 *exportStopFlag() const;
    void installStorePreparation();

    void onEngineCleared();
    void setWatchDog(bool on);
    void wireGeneratorExport();
    void stopGeneratorExport();
    bool storeEmpty() const;

    // The page's samples, summary, decode results and capture settings; every
    // part of the page that reads them is given it when it is made. It outlives
    // the page's widgets (see the destructor).
    LaCaptureSession *m_session = nullptr;   // a child of the page
    Ui::LaSubWindow *ui = nullptr;
    QProgressBar *progressBar = nullptr;
    QToolButton *stopButton = nullptr;
    WaveformArea *waveform = nullptr;
    LaCapture *capture = nullptr;
    LaCursorMeas *cursorPanel = nullptr;
    LaToolBar *m_toolbar = nullptr;
    LaReportPane *m_reports = nullptr;
    QTimer deviceWatchTimer;
    QTimer activityTimer;
    QTimer repeatGapTimer;
    double lastProgress = 0;
    qint32 lastPhase = 4;
    bool liveMemoryFull = false;
    bool closing = false;
    bool capturing = false;
    bool quietStartRequest = false;
    bool quietCapture = false;
    qint32 captureCount = 0;
    bool repeatMode = false;
    bool stopRequested = false;
    bool m_livePage = false;
    bool m_liveRun = false;
    QAtomicInt m_progressValue{0};
    QStringList m_statusHistory;
    int m_zoomSelection = 4;
    bool m_splitterChosen = false;   // the user has moved the splitter: the page keeps his division
    QPixmap m_zoomPixmap;
    bool m_resetRequested = false;
    bool m_settingsLoading = true;
    // The page changed its size since the snapshot was taken (a second
    // page's tab bar, the main window): its layout in the settings follows.
    bool m_resizedSinceSnapshot = false;
    QByteArray m_settingsSnapshot;
    QuickSetConfirmRunner m_quickSetConfirm;
    std::function<void(int, bool, int)> m_quickSetupEngine;
    // Generator export: the stop byte the writer reads, the running thread.
    std::atomic<quint8> m_convertStop{0};
    QTimer progressTimer;
    LaFileConvertThread *m_convertThread = nullptr;
    std::function<int(NTVExpWizard &)> m_runExportWizard;
    std::function<void(const QString &, bool, bool)> m_quickSetRowAdder;
    // File operations (LaSubWindow_files.cpp).
    QString m_fileError;
    qint32 m_reportKind = 0;
    QByteArray m_storedWindowState;
    QByteArray m_customReportColumns;
    LaMeasReport *m_measReport = nullptr;
    // Software glitch filter: the settings, whether the store's unfiltered copy
    // is in the block files, and the run going on (waited for when the page goes).
    SWFilterSettings m_swFilter;
    bool m_swOriginalSaved = false;
    bool m_swFilterAccepted = false;
    struct SwFilterRun {
        SWFilterThread *thread = nullptr;
        ~SwFilterRun()
        {
            if (thread) {
                thread->requestCancel();
                thread->wait();
            }
        }
    } m_swRun;
    SWFilterThread *&m_swThread = m_swRun.thread;
    QString m_glitchSummary;
    QPointer<QWidget> m_channelPopup;   // the last channel settings popup
    LaNoteList m_notes;
    QVector<LaUserComment *> m_noteWindows;   // slot i belongs to note i
    int m_noteType = 0;                       // of the next note placed
    QString m_csvFolder;                      // of the last CSV import
};
