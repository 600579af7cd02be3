#pragma once
// WaveformArea: the widget that shows one logic-analyzer capture (label rows,
// time ruler, cursor bar, side columns, overlays) and forwards the user's input.
//
// The widget owns the page's sample store and block summary, the label table
// and the cursor set; everything that is arithmetic over them (time scale,
// pixel-to-sample map, what one pixel column of a row shows, hit tests,
// searches, the drag count) lives in the waveform engine (la/waveform) and is
// only called from here. Per frame the widget does work in proportion to the
// width and the number of rows, never to the length of the capture. Rows are
// drawn by one painter per row kind (LaRowPainters.h); the pointer and keys go
// to one tool per job (WaveformTools.h).
//
// Threads: the widget and its children live in the GUI thread. The painter
// holds the store's read lock for a whole frame; capture threads append under
// the write lock. The two cached row layers have a mutex of their own.

#include "la/files/LaWaveformBlock.h"
#include "la/files/SampleExport.h"
#include "la/store/LaCaptureSession.h"
#include "la/waveform/LaCursorSearch.h"
#include "la/waveform/LaLabelTable.h"
#include "la/waveform/LaMeasure.h"
#include "la/waveform/LaPaLabels.h"
#include "la/waveform/LaViewInteraction.h"
#include "la/waveform/LaWaveformRecords.h"
#include "la/waveform/ui/WaveformAreaHooks.h"
#include "la/waveform/ui/WaveformAreaParts.h"
#include "la/waveform/ui/LaRowPainters.h"
#include "la/waveform/ui/WaveformTools.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QStringList>
#include <QImage>
#include <QMutex>
#include <QPicture>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class ChannelLabel;
class QAction;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;
class QWheelEvent;
class QGestureEvent;
struct WFM_LIST;
namespace la::files {
class WaveFileLoader;
class WaveformFileView;
}
class LaBlockSummary;
class LaCapture;
class LaCaptureSession;
class LiveModeThreadHelper;
class LaSessionLiveView;
class QThreadPool;
class LaDecodeHandler;
class LaDecodeReport;
class LaLiveDecodeAdapter;
class LaLiveDecodeHandler;
struct LaDecodeLabel;

namespace Ui { class WaveformArea; }

class WaveformArea : public QWidget,
                     public WaveformArea_DrawRelated,
                     public WaveformArea_UIComponent,
                     public WaveformArea_Data,
                     public WaveformArea_LiveMode
{
    Q_OBJECT
public:
    // Page kinds: 1 logic-analyzer page, 2 protocol-analyzer page, 3 exerciser page.
    // `session` is the page's capture session, read by this view; it outlives
    // the view. Without one (a view with no page around it) the view keeps a
    // session of its own.
    WaveformArea(int pageKind, int channelCount, int podCount, QWidget *parent = nullptr,
                 LaCaptureSession *session = nullptr);
    ~WaveformArea() override;

    // ---- The session it shows ------------------------------------------------
    LaCaptureSession *session() const { return m_session; }
    // The session's store and summary, as this view reads them (the readers of
    // the page ask the session).
    WFM_LIST *store() const { return m_store; }
    LaBlockSummary *blockSummary() const;
    void ReallocateWfmList(bool fileMapped);
    LPCURSOR_INFO cursorInfo() { return &m_cursors; }

    // ---- Page ------------------------------------------------------------
    int pageKind() const { return m_pageKind; }
    bool isLaPage() const { return m_pageKind == 1 || m_pageKind == 3; }
    bool isPaPage() const { return m_pageKind == 2; }
    QWidget *parentSubWindow();
    // The sample rate the page captures with (hertz; 0 unknown). The page sets it;
    // the wheel zoom and the time-per-division menu take their limits from it.
    void setSampleRate(qint64 hertz) { m_sampleRate = hertz; }
    qint64 sampleRate() const { return m_sampleRate; }
    // The page's own capture-running flag (areas other than the page's main area ask it).
    void setPageCapturingQuery(std::function<bool()> fn) { m_pageCapturing = std::move(fn); }
    // The page's flag changed: the add-label and delete-label buttons follow it
    // again (enabled when no decoder runs and nothing captures).
    void refreshLabelButtons() { setLabelButtonsEnabled(m_runningDecoders == 0 && !isCapturing()); }
    // The page's label dialogs, settings popups and notes (see WaveformAreaHooks.h).
    void setHooks(WaveformAreaHooks hooks) { m_hooks = std::move(hooks); }
    const WaveformAreaHooks &hooks() const { return m_hooks; }
    // Arms the note rubber band: the next press in the waveform draws a note's rectangle.
    // "Add Text Note" / "Add Picture": the next drag over the waveform marks
    // the note's place (chosen again while armed: cancelled).
    void armNoteRubberBand();
    int noteState() const { return m_noteState; }
    // The label rows' vertical scroll offset in pixels (rows drawn that much higher).
    int rowScrollOffset() const { return m_vScrollOffset; }
    // The oscilloscope stack delay in picoseconds (Shift-drag in an oscilloscope row).
    qint64 dsoDelay() const { return m_dsoDelay; }

    // ---- Capture lock ------------------------------------------------------
    // The next capture is quiet (a remote client's): it asks nothing and shows
    // its acquisition errors as hints only.
    void setQuietCapture(bool on) { m_quietCapture = on; }
    void lockAndWait();
    void unlock();
    bool isCapturing() const;
    bool isLocked() const { return m_display.locked(); }
    bool isLiveMode() const { return m_display.liveMode(); }
    bool livePlay() const { return m_display.livePlay(); }

    // ---- Channel tests -----------------------------------------------------
    bool channelPresent(int channel) const;
    bool channelInSetting(int channel) const;
    // The instrument is reported connected (a demonstration page counts every channel as present).
    void setDeviceConnected(bool connected) { m_deviceConnected = connected; }

    // ---- Label rows --------------------------------------------------------
    int labelCount() const { return m_table.count(); }
    // The label rows as the sample exports see them.
    std::vector<la::files::ExportRow> exportRows() const;
    // Asked when a stopped export could keep its unfinished file (unset: dropped).
    void setKeepUnfinishedExport(std::function<bool()> ask) { m_keepUnfinishedExport = std::move(ask); }
    std::function<bool()> keepUnfinishedExport() const { return m_keepUnfinishedExport; }
    // Where the exports also put their progress for the page's busy dialog (may be null).
    void setExportProgress(QAtomicInt *progress) { m_exportProgress = progress; }
    const CHINFO &label(int i) const { return m_table.row(i); }
    LPCHINFO labelTable() { return m_table.rows(); }
    ChannelLabel *labelWidget(int i) const { return m_rowWidgets[size_t(i)]; }
    bool isRowSelected(int i) const;
    void setRowSelected(int i, bool on);
    int currentRow() const { return m_currentRow; }
    // What the channel settings popup of a row needs: the row's remembered
    // settings per kind (three records: signal, group, decode), the mapped
    // port's names and first channel (-1: none), the mixed-signal flag and the
    // instrument's channel and pod counts.
    LPCHINFO labelBackup(int i) { return i >= 0 && i < m_table.count() ? m_table.backup(i) : nullptr; }
    QStringList mappedPortNames() const { return m_mapNames; }
    int mappedPortBegin() const { return m_mapBegin; }
    bool mixedSignal() const { return m_mixedSignal; }
    int deviceChannelCount() const { return m_channelCount; }
    int devicePodCount() const { return m_podCount; }
    void setBatchMode(bool on) { m_batch = on; }
    quint64 channelMask() const;
    void emitLabelUpdate();
    bool refuseWhileCapturing();
    // Moves row `from` so that it lands before row `before` (before == count: to the end).
    bool moveLabel(int from, int before);
    // Moves the selected rows, in their order, before row `position` (count: to the end);
    // the page's hook does it when installed.
    bool moveSelectedRows(int position);
    void setHighlightedRows(const QList<int> &rows);
    // Appends a copy of every selected row (a protocol row with its decoder's
    // settings, decoding again); returns the number of rows added.
    int duplicateSelectedRows();
    // Ends a capture file's load: rows added and removed in deferred mode
    // (fTemp) get their widgets now; decoders start from the event loop when
    // deferDecoding is set.
    void reloadUserComments(bool deferDecoding);
    int deferredRowCount() const { return m_deferredRows; }
    void updateAddMenus(int channelCount, int podCount, bool mixedSignal);
    // The Default Label Height option (45 when unset or out of range).
    static int defaultLabelHeight();
    QString lastHint() const { return m_lastHint; }

    // ---- View --------------------------------------------------------------
    const LaWaveformView &view() const { return m_view; }
    bool setTimeDivision(quint64 psPerDivision);
    void computeMaxZoomIndex();
    int timestampToX(quint64 t) const;
    quint64 xToTimestamp(int x) const;
    void ensureVisible(quint64 t, bool placeCursor);
    bool gotoCursor(int n);
    void setViewStart(quint64 t);
    quint64 viewStart() const;
    quint64 span() const;
    int timeDivIndex() const;
    bool setSearchHighlight(bool on) { m_searchHighlight = on; return true; }
    bool searchHighlight() const { return m_searchHighlight; }

    // ---- Layout ------------------------------------------------------------
    void layoutArea(bool force);
    void placeButtons();
    void restackRows();
    void updateScrollBars(bool keepEnabled);
    void scrollRowsByWheel(int steps);
    void applyColumnSettings();
    void readColumnSwitches();   // the four column switches from the options (Channel only on kind 2)
    void applyDefaultLabelHeight();
    void setColumnVisible(int column, bool on);   // 0 Channel, 1 Value, 2 Trigger, 3 Activity
    QRect waveRect() const { return m_rcWave; }
    QRect rulerRect() const { return m_rcRuler; }
    QRect cursorBarRect() const { return m_rcCursorBar; }
    QRect labelColumnRect() const { return m_rcLabel; }
    QRect columnRect(int column) const { return m_rcColumn[size_t(column)]; }
    // Top of row i in the waveform rectangle, in widget coordinates.
    int rowTop(int i) const;

    // ---- Painting ----------------------------------------------------------
    // Renders the whole widget as the screen shows it into an image (tests, screenshots).
    QImage renderToImage();
    // Paints the cached row layers' content only (what one full rebuild draws), for the benchmark.
    void renderRowsInto(QImage &waveLayer, QPicture &textLayer);
    bool rowLayersStale() const;
    bool rowDrawable(int i) const;
    int layerRebuildCount() const { return m_layerRebuilds; }

    // ---- Zoom window -------------------------------------------------------
    int zoomWindowHeight(int sel) const;
    QPixmap GetZoomWaveform(int sel, int width, int height);
    void drawZoomViewMask(QPainter *p, int width, int height);
    void drawZoomCursorMarks(QPainter *p, int width, int height);

    // ---- Cursors -----------------------------------------------------------
    int cursorAt(const QPoint &pos) const;
    void placeCursorSnapped(const QPoint &pos, int n);
    int cursorPixel(int i) const;

    // ---- Trigger column ------------------------------------------------------
    // The page's trigger: its type and the level-condition, level-value and two
    // edge masks of channels 0..15 (the Trigger column shows them).
    void setTriggerInfo(int type, quint16 levelCondition, quint16 levelValue, quint16 edge1, quint16 edge2);

    // ---- Pulse statistics ----------------------------------------------------
    // Writes the pulse-width statistics of each channel to a fresh file of the
    // program's temporary folder, on a worker thread; the result lists the files
    // written ("!" and the reason for a file that could not be written).
    QFuture<QStringList> writePulseStatistics(const QList<int> &channels, LaPulseKind kind);
    // ---- Decoder rows --------------------------------------------------------
    // Prepares and starts the decoder of row n (-1: of every protocol row).
    void startDecoders(int n);
    // Every protocol row decodes the samples it holds now, from the event loop
    // (safe from a worker: the request is posted); a capture started by then
    // decodes its own samples instead.
    void decodeHeldSamplesLater();
    // Prepares a second handler for row j like the row's own (for reports built apart).
    bool setupDecodeHandler(int j, LaDecodeHandler *h);
    // Decoder catalogue index of a plug-in or display name (case ignored); -1 when absent.
    static int decoderIndexByName(const QString &name);
    void selectDecodeReport(const QString &name);
    QStringList decodeReportNames() const;
    // The report name of a protocol row: its label and its decoder's display name.
    QString decodeReportName(int row) const;
    // The channel map of row `row`'s decoder with its input count; null without one.
    const int *decoderChannelList(int row, int *count) const;
    QStringList decoderChannelNames(int row) const;
    // A copy of the 1,952-byte settings record of the row's decoder (zeros without one).
    QByteArray decoderSettings(int row) const;
    LaDecodeReport *decodeReportModel(int row) const;
    LaDecodeHandler *decodeHandler(int row) const;
    bool hasDecoders() const;
    bool isDecodeBusy() const { return m_runningDecoders != 0; }
    void resetDecodeReports();
    int reportRow() const { return m_reportRow; }
    void setQuietDecode(bool on) { m_quietDecode = on; }
    void setRefreshChannelMap(bool on) { m_refreshChannelMap = on; }

    // ---- Pointer state for tests -------------------------------------------
    int draggedCursor() const { return m_cursor->dragged(); }
    bool dragMeasureShown() const { return m_drag->measurement().shown; }
    qint64 dragMeasureCount() const { return m_drag->measurement().count; }   // as last painted
    QString hoverText() const { return m_hoverText; }             // the readout as last painted
    quint64 frozenPixmapCacheKey() const { return m_frozen.isNull() ? 0 : quint64(m_frozen.cacheKey()); }
    bool hasFrozenPixmap() const { return !m_frozen.isNull(); }

signals:
    void sig_LabelUpdate(LPCHINFO lpChInfo, int iLabelCount, LPCHINFO lpBackup);
    void sig_CursorUpdate(LPCURSOR_INFO lpCursorInfo);
    void sig_CursorMoved();
    void sig_CursorMoved_WithIdx(int iCursorIdx);
    void sig_DisplayRangeChange();
    void sig_ChannelMaskUpdate(quint64 i64ChMask);
    void sig_UpdateTimeStamp(quint64 i64TimeStamp, bool fHighLightFocus);
    void sig_UpdateDsoStackInfo(qint64 i64DsoStackDelay);
    void sig_UpdateDecodeProgress(double dbProgress, int iCaptureFlag);
    void sig_SetToolbarDisable(bool fDisable);
    void sig_ShowLastSelectedReport();
    void sig_CloseChSetting();
    void sig_DecodeLabelUpdate(bool fNameChangeOnly);
    void sig_OpenTrigSettingDlg(int iTrigType);
    void sig_SetLivePlay(bool fLivePlay);
    void sig_LiveProgressUpdateSelf();
    void sig_LiveProgressUpdate();
    void sig_LiveThFinished();
    void sig_ShowMsgHint(const QString &strText);
    void sig_UpdateDecodeReport(QString strName, LaDecodeReport *pModel);

public slots:
    // Capture and live display (capture handling).
    void onStartCapture();
    void onStopCapture();
    void onStopCaptureEx(bool fRunDecode);
    void onClearWaveform();
    void onClearWaveformEx();
    void onPrepareLiveCapture();
    void onPrepareExerciserLiveCapture();
    void onStopLiveCapture();
    // The live worker object runs the live capture on `pool`: it fills the store
    // (trimming its head) while the area follows the newest samples.
    void onStartLiveCapture(QThreadPool *pool, LaCapture *pLaCapture);
    LiveModeThreadHelper *liveHelper() const { return m_liveHelper.get(); }
    void on_LiveProgressUpdate();
    void on_LiveFwCvtFinished();
    void onLivePlayBnClicked();
    void on_SetLivePlay(bool fOn);
    void onDataUpdate();
    // Records the sample count a live worker has produced (thread-safe) and
    // signals the GUI thread.
    void takeLiveSnapshot(qint64 producedCount);

    // Label rows.
    bool onAddLabel(LPCHINFO lpChInfo, bool fTemp = false);
    bool onAddDefaultLabel(bool fFocus = true);
    bool onAddDefaultMSOLabel(bool fFocus = true);
    bool onAddDefaultParallelBus(bool fFocus = true);
    bool onAddSpecifiedLabel(int iCh, QString strLabelName);
    bool onAddLabels(QList<int> iaLACh, QList<int> iaMSOCh);
    // Appends a protocol row for a decoder (plug-in or display name) and opens its settings popup.
    bool onAddDefaultProtocol(QString strDecodeDisplayName);
    void onProtocolPicked(QString strDisplayName);
    // QuickSet: a protocol row for a decoder (display or plug-in name) with its
    // default settings and one channel row per input, on consecutive channels
    // from the mapped port's first one or where the decoder puts them; `replace`
    // deletes every row first; an empty name adds four default rows. No dialog
    // or popup opens. False when the decoder is unknown.
    bool addQuickSetProtocol(const QString &name, bool consecutive, bool replace);
    // Applies an edited record (the channel settings popup, the bus dialog) to the current row.
    void onLabelUpdate(LPCHINFO lpChInfo);
    // Runs the decoder's own settings dialog for the current row.
    void onbnProtocolSettingClicked();
    // Names of an instrument port mapped to channels iChMapBegin.. (channel rows in it get flag 0x1).
    void onUpdateMappingPort(bool fMapping, QStringList strName, int iChMapBegin);
    // Pod B's channels shown in place of pod A's; rows show no data while the
    // mapping differs from the one the shown capture was taken with.
    void onUpdatePodBMapping(bool fPodBMapping, bool fLoadFile);
    bool podBMapping() const { return m_podB; }
    // A protocol-analyzer page's channel labels and decoder set-ups replace all
    // rows: one row per decoder (count records of pSetting, their decoder and
    // display names), then one row per labelled channel. fDoAnalysis decodes at
    // once; otherwise the decoders are only set up. The label block must be
    // complete (see LaPaLabels.h); a block cut short changes nothing.
    void onLabelChangedEx(quint8 *bLabelData, int iDecodeCount, DecodeDataSetting *pSetting,
                          const char **pszDecodeName, const char **pszDisplayName, bool fDoAnalysis);
    // The single-decoder form: a "Decode" row over the labelled channels and
    // their channel rows; its set-up record (when present) serves every
    // decoder of the page. No decoder is started.
    void onLabelChanged(quint8 *bLabelData);
    // The same with the block's size known (the slots above read at most the
    // largest block the format allows). False when the block is cut short.
    bool applyPaLabels(const quint8 *data, qsizetype size, int decodeCount, const DecodeDataSetting *settings,
                       const char *const *decodeNames, const char *const *displayNames, bool analyse);
    bool applyPaSingleLabel(const quint8 *data, qsizetype size);
    // The decoder set-ups kept from the page (pod B channels already moved).
    const QVector<DecodeDataSetting> &paDecodeSettings() const { return m_paSettings; }
    bool paSingleSettingPresent() const { return m_paSingle; }
    void onDelLabel(int iIndex, bool fTemp = false);
    // The delete button: asks, then deletes the selected rows, or every row
    // when none is selected. Nothing while decoders run or a capture runs.
    void onDeleteBnClicked();
    // Deletes without asking: option 0 the rows with no data to show, 1 the
    // selected rows, any other every row.
    void onDelLabelOptionClicked(int iLabelDelOption);
    void onAddMenuSelected(QAction *pAction);

    // Scrolling and zoom.
    void onHScroll(int iValue);
    void onHScrollBarAction(int iAction);
    void onHScrollBarDragged(int iValue);
    void onVScroll(int iValue);
    void onVScrollTimer();
    void onNewtonTimer();
    void onZoomBtnClicked();
    void onTimeDivMenuClicked(QAction *pAction);
    void onRBtnMenuClicked(QAction *pAction);
    void on_ShowMsgHint(QString strText);

    // Sample exports of the store (binary, timestamp binary, Matlab, VCD), run on
    // the page's save worker: true when written or stopped, false when the store
    // is empty or the file cannot be written. The store is read-locked meanwhile.
    bool onSaveBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                       qint64 i64SampleRate, int iFlag, bool fIsStateMode, const volatile quint8 *pfForceStop);
    bool onSaveTrBinFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                         int iDataBit, int iFlag, bool fIsStateMode, const volatile quint8 *pfForceStop);
    bool onSaveMatlabFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                          qint64 i64SampleRate, int iFlag, bool fIsStateMode, const volatile quint8 *pfForceStop);
    bool onSaveVCDFile(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                       qint64 i64SampleRate, int iFlag, bool fIsStateMode, const volatile quint8 *pfForceStop);
    quint64 GetEstimateBinFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate, bool fStateMode);
    quint64 GetEstimateMatlabFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate, bool fIsStateMode);
    quint64 GetEstimateVCDFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate, bool fIsStateMode);
    // Text exports (per sample period, per stored sample, per change); iFlag: 1 header
    // line, 2 time column, 4 times in seconds. Protocol rows show their decoder's text.
    bool onSaveSampleText(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                          qint64 i64SampleRate, int iFlag, const volatile quint8 *pfForceStop);
    bool onSaveStateText(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                         qint64 i64SampleRate, int iFlag, const volatile quint8 *pfForceStop);
    bool onSaveTransText(const QString &strFileName, int *piProgress, qint64 i64StartTS, qint64 i64EndTS,
                         qint64 i64SampleRate, int iFlag, const volatile quint8 *pfForceStop);
    quint64 GetEstimateSampleFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate);
    quint64 GetEstimateTransFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate);
    quint64 GetEstimateStateFileSize(qint64 i64StartTS, qint64 i64EndTS, qint64 i64SampleRate);

    // Capture files (WaveformAreaFiles.cpp), run on the page's save or load
    // worker. onSaveLAW writes the waveform block (false only when the stop flag
    // ended it); onLoadLAW reads one into the area and the store (false when it
    // is damaged, cut short or stopped; the reason in fileError()); the row
    // widgets follow in reloadUserComments. saveSampleStore / loadSampleStore
    // write and read the page swap image's sample section.
    bool onSaveLAW(cBinStream *pDataStream, bool fSettingOnly = false, QAtomicInt *pFileProgress = nullptr,
                   qint64 i64StartTS = -1, qint64 i64EndTS = -1, int iSWFliterSize = 0,
                   QAtomicInt *pfForceStop = nullptr);
    // Takes over a foreign capture file read by the loader: its view, label rows
    // (replacing the area's), decoders and cursors. The samples are not taken.
    bool onLoadForeignLAW(la::files::WaveFileLoader *pWaveFileLoader);
    bool onLoadLAW(cBinStream *pDataStream, QAtomicInt *pFileLoadProgress, QAtomicInt *pfForceStop);
    bool saveSampleStore(cBinStream &stream, bool release, QAtomicInt *progress, bool filtered);
    bool loadSampleStore(cBinStream &stream, QAtomicInt *progress);
    // The block of a protocol-analyzer capture converted into a logic-analyzer
    // file (version 106): the whole store as 16-bit samples, channels moved by
    // the capture's firmware id when fMappingMode is set. Always true.
    bool onCvtSaveLAW(cBinStream *pDataStream, qint32 i32FWID, bool fMappingMode, int *piProgress);
    QString fileError() const { return m_fileError; }
    // Notes as the capture file carries them (record and data each).
    const std::vector<la::files::WaveformNote> &fileNotes() const { return m_fileNotes; }
    void setFileNotes(std::vector<la::files::WaveformNote> notes) { m_fileNotes = std::move(notes); }
    // The page's check before a load fills the store with n samples: how many
    // the store can take (unset: all). The last load's samples kept and held by
    // its file (equal unless the load was reduced to what fits).
    void setPrepareStore(std::function<qint64(qint64)> fn) { m_prepareStore = std::move(fn); }
    qint64 loadedSampleCount() const { return m_loadKept; }
    qint64 fileSampleCount() const { return m_loadAnnounced; }

    // Cursors and trigger.
    void onTrigCursorPosChanged(qint64 i64TrigPos, bool fTrigValid);
    void onSetCenterTimeStamp(quint64 ui64TimeStamp) { ensureVisible(ui64TimeStamp, false); }
    void onSetSearchTimeStamp(quint64 ui64TimeStamp) { ensureVisible(ui64TimeStamp, false); }
    void onAddNewCursor();
    void onDelCursor(int iCursorIdx);

    // Status from the capture controller and the decoders.
    void onWaveErrorOccur(qint64 i64Timestamp, int iCount);
    void onDecodeProgressUpdate(int iProgress, int iFlag);
    void onDecodeException(QString strException);
    void onRefreshDecode();
    void onForceStopDecode();
    void onDecodeProgressTimer();
    void onDecodeThreadFinished(QObject *handler, int count);
    void onDsoWfmRelease();
    void on_ResetDsoPhase();
    void on_SetDsoPhase(qint64 i64DelayPs);
    void onUpdateCaptureTime(quint64 i64CaptureTime);
    void onUpdateChActivity(qulonglong i64ChActZero_L, qulonglong i64ChActZero_H, qulonglong i64ChActOne_L,
                            qulonglong i64ChActOne_H);
    void onUpdateChGlitchFilter(quint8 *pi8FilterOnOff, int iSize, int iValue);
    void onUpdatePodConnectMask(quint64 i64ChMaskL, quint64 i64ChMaskH);
    void on_setFwDataWidth(quint64 i64FwDataL, quint64 i64FwDataH);

    // Cursor searches.
    void onCursorMoveByTime(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, quint64 i64Time_ps);
    void onCursorMoveByEdge(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iChannel,
                            int iEdgeCount, int iEdgeType);
    void onCursorMoveByValueMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                  quint64 i64Value, quint64 i64Mask);
    void onCursorMoveByTextMatch(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                 QString strText);
    void onCursorMoveByPulseWidth(int iRefCursor, int iCursor, int iCursorCount, bool fMoveRight, int iLabel,
                                  int iPulseType, int iCondition, qint64 iT1_ps, qint64 iT2_ps);
    bool GetCursorMoveResult() const { return m_moveResult; }
    void onMoveToAction(QAction *pAction);

    // External oscilloscope rows (kind 4): replaced by iDsoChNum rows.
    void onDsoStackInfoUpdate(QString strSN, int iDsoChNum);
    void onDsoStackInfoUpdateVISA(QString, int) {}

    // Zoom window.
    void ZoomWindowMouseEvent(QEvent *pEvent, int iZoomWidth);

    void retranslateUi();

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // Painting.
    void paintMyGL(QPainter &p);
    void renderRowLayers();
    void paintStripes(QPainter &p);
    void paintRows(QPainter &wave, QPainter &text, int width, int height);
    // The frame the row painters draw from: a pixel map and its column data
    // (the view's, or a zoom-window strip's) with the time they span.
    LaRowPaintFrame rowPaintFrame(const std::vector<qint64> *map, const LaColumnData *columns, quint64 viewStart,
                                  quint64 span, bool dataEndsInView) const;
    // The painter of a row kind (null: analog rows, drawn elsewhere).
    const LaRowPainter *painterFor(int kind) const;
    // Paints row i with the painter of its kind.
    void paintRow(const LaRowPaintFrame &frame, QPainter &wave, QPainter &text, int i, const QRect &r);
    void paintTimeRuler(QPainter &p);
    void paintCursorMarks(QPainter &p);
    void paintChannelColumn(QPainter &overlay);
    void paintValueColumn(QPainter &overlay);
    void paintTriggerColumn(QPainter &overlay);
    void paintActivityColumn(QPainter &overlay);
    void paintRubberBand(QPainter &base);
    void paintDragSelection(QPainter &p);
    void paintDragMeasurement(QPainter &p);
    void paintHoverReadout(QPainter &overlay);
    void paintHoverBox(QPainter &overlay, const QPoint &at, const QString &text);
    // Calls fn(index, record, top, height) for every row that shows in the waveform rectangle.
    void forEachVisibleRow(const std::function<void(int, const CHINFO &, int, int)> &fn) const;
    QString channelName(const CHINFO &row, int channel) const;
    QString channelListText(const CHINFO &row) const;
    QColor rowColor(const CHINFO &row) const;
    QColor subRowColor(const CHINFO &row, int channel) const;
    // Row under widget y: kind (0 channel/sub-row, 1 bus, 2 protocol, 4/5 analog) or -1.
    int rowHitTest(int y, int *row, int *channel) const;
    int rowAtY(int y) const;

    // Input: the events go to the tools (WaveformTools.h), which reach the
    // view's state as friends.
    friend class WaveformZoomTool;
    friend class WaveformCursorTool;
    friend class WaveformDragTool;
    friend class WaveformSelectionTool;
    friend class WaveformKeyTool;
    void handleLeftPress(QMouseEvent *e);
    void handleLeftRelease(QMouseEvent *e);
    void handleRightPress(QMouseEvent *e);
    void showContextMenu(const QPoint &pos, int mode);
    void endPointerMeasurement();
    void resetDragState();
    void applyViewStartLimited(quint64 start);
    void showHint(const QString &text);

    // Label rows.
    int nextFreeChannel() const;
    void makeUniqueLabelName(int row);
    bool addDefaultChannelRow(bool focus, int channel, const QString &name, bool keepSelection);
    void selectOnly(int row);
    void clearSelection();
    void setLabelButtonsEnabled(bool on);
    void refreshRowWidget(int i);
    // Channels of a row as the masks count them (a protocol row: its decoder's inputs).
    LaLabelTable::ProtocolChannels protocolChannels() const;
    int rowHeightSum() const;

    // Decoder rows.
    LaDecodeHandler *ensureDecodeHandler(int j, Qt::ConnectionType resultConnection);
    // startDecoders(-1) not asked for by the user (a capture ended, a file was loaded).
    void startDecodersBySelf();
    bool m_startingBySelf = false;
    void prepareDecodeHandler(int j, LaDecodeHandler *h);
    QVector<LaDecodeLabel> decodeLabels() const;
    void moveDecodeHandler(int from, int to);
    // The streaming decoders of the protocol rows for a live run (rows whose
    // decoder streams; the others show that live mode is not supported).
    QList<LaLiveDecodeHandler *> liveDecoders();
    void removeDecodeHandler(int row);
    // Replaces every row by the protocol-analyzer page's rows.
    void replaceRowsWith(const QVector<LaPaRow> &rows);
    // Applies the page's decoder set-up to row j's handler (fresh: made by this start).
    void applyPaDecodeSetting(int j, LaDecodeHandler *h, bool singleRow, bool fresh);

    // Capture.
    // Before a capture: asks whether the page's notes go (true when removed).
    bool askRemoveNotes();
    // Deletes the selected rows from the bottom up; the last deletion sends the change notice.
    void deleteSelectedRows();
    void renderFrozenPixmap();
    void stopCaptureCommon(bool dropFrozen, bool runDecode);
    void prepareLiveCommon();

    // Searches and developer keys.
    bool finishSearch(const LaSearchResult &r, int iCursor, bool alwaysShow);
    void runPulseWidthSearchDialog();
    void runPulseStatistics();

    void openChannelSettingsFor(int row);
    void showDecoderInputs(int row);
    // Adds n default channel rows; only the last `noticed` send the change notice.
    void addDefaultRows(int n, bool focus, int noticed);
    void openRowSettings(int row);
    // "Delete All Labels" of the label menu asks this (Yes/No); true for Yes.
    bool confirmDeleteAll();
    // The delete button's question (Yes/No); true for Yes.
    bool confirmDelete(const QString &text);
    void hoverPointer(const QPoint &p);
    void fillAddMenuSubmenus();
    bool decoderRunning() const { return m_runningDecoders > 0; }

    Ui::WaveformArea *ui;
    WaveformAreaHooks m_hooks;
    QMenu *m_protocolMenu = nullptr;     // "Add Protocol Decode" of the add menu
    QMenu *m_labelSetMenu = nullptr;     // "Label Save/Recall" of the add menu
    std::unique_ptr<LaCaptureSession> m_ownSession;   // only without a page's session
    LaCaptureSession *m_session = nullptr;
    WFM_LIST *m_store = nullptr;                       // the session's store
    LaSummaryLevels &m_levels;                         // the session's index, used by every column query
    std::function<bool()> m_keepUnfinishedExport;
    QAtomicInt *m_exportProgress = nullptr;
    enum TextExportKind { TextPerSample, TextPerStoredSample, TextPerChange };
    bool saveTextExport(TextExportKind kind, const QString &strFileName, int *piProgress, qint64 i64StartTS,
                        qint64 i64EndTS, qint64 i64SampleRate, int iFlag, const volatile quint8 *pfForceStop);
    // Capture-file state (WaveformAreaFiles.cpp): what the file code of
    // la/files reads and sets through fileView().
    class FileView;
    friend class FileView;
    struct FileViewDeleter {
        void operator()(FileView *v) const;
    };
    std::unique_ptr<FileView, FileViewDeleter> m_fileView;
    la::files::WaveformFileView &fileView();
    la::files::WaveformViewState fileViewState() const;
    void takeFileViewState(const la::files::WaveformViewState &v, std::vector<la::files::WaveformNote> notes);
    std::vector<la::files::WaveformNote> m_fileNotes;
    qint32 m_fileViewWord = 0;
    QString m_fileError;
    std::function<qint64(qint64)> m_prepareStore;
    qint64 m_loadKept = 0, m_loadAnnounced = 0;
    // The live worker object writes into the session.
    std::unique_ptr<LaSessionLiveView> m_liveView;
    // Declared after the store: destroyed (its tasks ended) before the store is.
    std::unique_ptr<LiveModeThreadHelper> m_liveHelper;
    QTimer *m_liveTimer = nullptr;
    // Workers of long jobs over the store (pulse statistics); ended before the store is freed.
    std::unique_ptr<QThreadPool> m_workers;

    int m_pageKind = 1;
    int m_channelCount = 16;
    int m_podCount = 1;
    bool m_mixedSignal = false;
    qint64 m_sampleRate = 0;
    std::function<bool()> m_pageCapturing;
    bool m_deviceConnected = false;
    bool m_force = true;
    bool m_painting = false;

    // Label table.
    LaLabelTable m_table;
    std::array<ChannelLabel *, kLaMaxRows> m_rowWidgets{};
    QList<ChannelLabel *> m_parkedWidgets;   // widgets of rows removed while a file loads
    int m_deferredRows = 0;
    int m_currentRow = -1;
    int m_vScrollOffset = 0;
    bool m_batch = false;
    int m_runningDecoders = 0;
    int m_reportRow = -1;
    // Row j's decoder (the session owns it; one per protocol row, moving with it).
    LaDecodeHandler *decoderAt(int j) const;
    std::array<LaDecodeHandler *, kLaMaxRows> decoders() const;
    QTimer *m_decodeTimer = nullptr;
    std::vector<std::unique_ptr<LaLiveDecodeAdapter>> m_liveDecoders;
    bool m_quietDecode = false;
    bool m_refreshChannelMap = false;
    // Decoder set-ups handed over by a protocol-analyzer page: one per row, or
    // one record for every row (the single-decoder form).
    QVector<DecodeDataSetting> m_paSettings;
    bool m_paSingle = false;
    DecodeDataSetting m_paSingleSetting{};
    QString m_lastHint;
    int m_mapBegin = -1;
    bool m_podB = false;        // pod B mapping option
    bool m_podBShown = false;   // the mapping the shown capture was taken with
    QStringList m_mapNames;

    // Cursors.
    CURSOR_INFO m_cursors;
    qint64 m_prevTrigPos = -1;
    bool m_moveResult = false;

    // Trigger column.
    bool m_trigInfoValid = false;
    int m_trigType = 0;
    quint16 m_trigLevelCond = 0, m_trigLevelValue = 0, m_trigEdge1 = 0, m_trigEdge2 = 0;

    // Masks and status.
    quint64 m_podMaskL = ~0ull, m_podMaskH = ~0ull;
    quint64 m_settingMaskL = ~0ull, m_settingMaskH = ~0ull;
    quint64 m_actZeroL = 0, m_actZeroH = 0, m_actOneL = 0, m_actOneH = 0;
    std::array<quint8, 16> m_glitchFilter{};
    quint64 m_captureTime = 0;
    bool m_quietCapture = false;   // started by a remote client: no boxes

    // Row painters, one per row kind (LaRowPainters.h).
    LaChannelRowPainter m_channelPainter;
    LaBusRowPainter m_busPainter;
    LaProtocolRowPainter m_protocolPainter;
    LaAnalogRowPainter m_analogPainter;
    // Input tools, one per job (WaveformTools.h).
    std::unique_ptr<WaveformZoomTool> m_zoom;
    std::unique_ptr<WaveformCursorTool> m_cursor;
    std::unique_ptr<WaveformDragTool> m_drag;
    std::unique_ptr<WaveformSelectionTool> m_selection;
    std::unique_ptr<WaveformKeyTool> m_keys;
    bool m_zoomWinDrag = false;
    int m_zoomWinPrevX = 0;
    QTimer *m_newtonTimer = nullptr;   // the glide after a fling
    QTimer *m_vScrollTimer = nullptr;
    bool m_searchHighlight = true;
    int m_layerRebuilds = 0;
    QPixmap m_frozen;
    QString m_hoverText;
    QImage m_frameBase;
    bool m_frameHasLayer = false;   // the frame image already holds the row layer
    bool m_frozenNotice = false;
};
