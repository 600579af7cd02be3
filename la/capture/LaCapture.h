#pragma once
// The logic-analyzer page's capture controller: keeps the capture settings,
// programs the instrument through the driver binding, polls it every 150 ms,
// allocates the capture buffer from the memory setting and hands a finished
// buffer to the conversion thread. Lives in the GUI thread.

#include "dso/DsoChannelWaveform.h"
#include "dso/DsoRecords.h"
#include "dso/DsoStackSettings.h"
#include "la/capture/LaFrameLayout.h"
#include "la/trigger/BasicTrigSession.h"
#include "la/trigger/FwTrigBuffer.h"
#include "la/trigger/LaTrigInfoArray.h"
#include "la/trigger/TrigRecord.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

struct WFM_LIST;
class LaBlockSummary;
namespace DsoStackV2 {
class DsoSessionRunner;
}

class LaCaptureSession;
class LaConvertWfmThread;
class LiveModeThreadHelper;
class QWidget;

// What the controller needs of its page (the logic-analyzer page implements it;
// the defaults describe a single 16-channel pod with no page around it).
class LaCaptureHost {
public:
    virtual ~LaCaptureHost() = default;
    virtual void onBreakCapture() {}
    virtual void onStopCapture() {}
    virtual int podCount() { return 1; }
    virtual int channelsPerPod() { return 16; }
    virtual quint32 deviceInfo13() { return 0; }
    virtual int queryDeviceModel() { return 0; }
    // Channel-width range for a trigger type and rate.
    virtual void sampleClockDivider(int trigType, qint64 rate, int *maxChannels, int *minWidth)
    {
        Q_UNUSED(rate);
        if (maxChannels)
            *maxChannels = podCount() * channelsPerPod();
        if (minWidth)
            *minWidth = trigType == 21 && rate >= 2000000000 ? 8 : 16;
    }
    // The protocol ids the instrument supports (driver information codes 1 and
    // 2); the quick setup asks it whether a protocol trigger can be used.
    virtual QList<qint32> supportedProtocolIds() { return {}; }
    // The memory manager's budget in KiB (0: unknown).
    virtual qint64 memoryBudgetKiB() { return 0; }
    // The waveform view's live state (no view: done).
    virtual double liveProgress() { return 100.0; }
    virtual bool isLiveIdle() { return true; }
};

struct LaCaptureInfo {
    qint64 sampleRate = 0;
    quint32 threshold0 = 0;
    quint32 threshold1 = 0;
    qint32 trigType = 0;
    bool protocolPort = false;
};

// The record exchanged with the capture configuration dialog.
struct LaCaptureConfig {
    qint32 storeMode = 0;
    qint64 memorySizeMB = 0;
    quint32 captureFlags = 0;
    qint32 triggerPosition = 0;
    qint32 channelWidth = 0;
    quint32 stopTimeMs = 0;
    qint32 portMapping = 0;
    bool stopWithTime = false;
    bool useSecondSlot = false;
    bool hideRecordTime = false;
    QString loggerDirectory;
    qint64 sampleRate = 0;
    qint64 deviceMemoryMB = 0;
    qint64 freePcMemoryMB = 0;
    qint32 podCount = 0;
    qint32 channelCount = 0;
    quint32 protocolPortFlags = 0;
    bool slotSelectable = false;
    bool portMappingAvailable = false;
    qint64 reserved1 = 0;
    qint64 reserved2 = 0;
    quint8 reservedByte = 0;
    bool useLaSlot = true;
    QList<qint32> channelWidthChoices;
    qint32 channelWidthIndex = -1;
    QList<qint32> trChannelWidthChoices;
    bool transitionalStorageAvailable = false;
    qint32 trChannelWidthIndex = -1;
};

// A protocol trigger editor's default program for a protocol-port choice (the
// quick setup's): the editor writes it into the record and builds its buffer;
// false when the type has no editor in this build.
struct LaClauseTrigDefault {
    FwTrigBuffer buffer;
    QList<int> usedChannels;
    QStringList signalNames;   // the port's signal names
    int firstChannel = -1;     // the first channel the port maps
};
typedef std::function<bool(TRIG_RECORD &record, int channelCount, bool protocolPort, LaClauseTrigDefault *out)>
    LaClauseTrigDefaultRunner;

// The names and first channel of the signals a protocol port maps onto the last channels.
void laPortMappingSignals(int portMapping, QStringList *names, int *firstChannel);

// UpdateCaptureProgress codes.
enum LaProgressCode : int {
    LaProgressRunning = 0,
    LaProgressDataComplete = 2,
    LaProgressWaitDso = 3,
    LaProgressFinished = 4,
    LaProgressPreTrigger = 7,
    LaProgressWaitTrigger = 8,
    LaProgressPostTrigger = 9,
    LaProgressLiveRecording = 25,
    LaProgressLiveFull = 26,
};
constexpr int kLaProgressInBuffer = 0x1000000;

constexpr quint32 kLaNoDevice = 32;
constexpr int kLaLiveBlockSize = 20480;

class LaCapture : public QObject {
    Q_OBJECT
public:
    // `session` is the page's capture session, which the conversion fills; it
    // outlives the controller. Without one (a controller with no page around
    // it) the controller keeps a session of its own.
    explicit LaCapture(LaCaptureHost *host = nullptr, LaCaptureSession *session = nullptr,
                       QObject *parent = nullptr);
    ~LaCapture() override;

    LaCaptureSession *session() const { return m_session; }
    WFM_LIST *store() const;
    LaBlockSummary *blockSummary() const;

    void startCapture();
    void stopCapture();
    void cancelCapture(quint8 reason);
    bool setStoreMode(int mode);
    void setTransitionalStorage(bool on);
    bool isLiveMode() const { return i32StoreMode == 3; }
    void getCaptureInfo(LaCaptureInfo &info) const;
    qint64 capturedSampleRate() const { return i64CapturedRate ? i64CapturedRate : i64SampleRate; }
    qint64 sampleRate(bool captured) const { return captured ? i64CapturedRate : i64SampleRate; }
    void getCaptureTimes(qint64 *stopTime, qint64 *trigTime) const;
    qint64 memorySize() const { return i64MemorySize; }
    qint64 bufferSize() const { return i64BufSize; }
    bool hasCaptureBuffer() const { return pCaptureBuf != nullptr; }
    bool isRunning() const { return fRunning.load(); }
    // Started, the instrument waiting on the readiness tick for the stacked
    // oscilloscope to arm.
    bool isWaitingForDso() const { return tmCheckDso.isActive(); }
    bool isConverting() const;
    quint32 deviceSlot() const { return iVMIdx.load(); }
    int storeMode() const { return i32StoreMode; }
    quint32 workMode() const { return iUniqueID; }
    TRIG_RECORD &trigRecord() { return m_trigRecord; }
    const FwTrigBuffer &trigBuffer() const { return m_trigBuf; }
    QStringList usedChannels() const { return m_usedChannels; }
    int portMapping() const { return iPortMapping; }

    // Capture memory in bytes (the setting); re-allocates the buffer.
    void setMemorySize(qint64 bytes);

    // Live streaming (called from the live tasks' threads).
    int liveBlockSize() const { return kLaLiveBlockSize; }
    bool readLiveBlock(uchar *buffer);
    int lastLiveBlockSize() const { return iLiveReadSize.load(); }
    const LaFrameLayout *frameLayout() const { return laFrameLayoutForMode(iUniqueID); }
    // A live coordinator that reads through this controller; the controller
    // ends its tasks before it goes away.
    void attachLiveHelper(LiveModeThreadHelper *helper);

    // Instrument programming.
    void startStreamDevice();
    void startLiveDevice();
    void stopDevice();
    void applyThresholds();
    void resendTrigger();
    void buildTrigger();
    void rebuildTrigger();
    // Trigger type 32 with an imported trigger JSON: the JSON program into the
    // record again and the I3C trigger sent again. False when nothing was sent.
    bool reapplyI3CTrigger();

    // The page's runner of the basic trigger dialogs (single level, width,
    // timeout). Without one an edit goes on as if the dialog had been accepted.
    void setBasicTriggerEditor(LaBasicTrigEditorRunner fn) { m_basicEditor = std::move(fn); }
    // The page's runner of the protocol trigger dialogs; without one, or for a
    // type without a dialog, a protocol trigger is built from its record.
    void setClauseTriggerEditor(LaClauseTrigEditorRunner fn) { m_clauseEditor = std::move(fn); }

    // Quick setup: thresholds of both pods, the protocol port and a default
    // trigger for protocol trigger type `type` in one step (a single-level
    // trigger on the port channel when the instrument or this build cannot
    // trigger on the protocol). Always true.
    bool applyQuickSetup(int type, bool fMapping, unsigned thresholdMv);
    // The protocol editors' default programs (the page installs them); unset,
    // the quick setup falls back to the single-level trigger.
    void setClauseTriggerDefaults(LaClauseTrigDefaultRunner fn) { m_clauseDefaults = std::move(fn); }

    // Seams: the yes/no questions of the trigger dispatch (default: the default
    // button's answer) and the message shown when a trigger type cannot be set.
    void setQuestionHandler(std::function<bool(const QString &title, const QString &text, bool defaultYes)> fn)
    {
        m_question = std::move(fn);
    }
    QString lastTriggerError() const { return m_lastTriggerError; }
    // Test seam: decides whether an allocation of that many bytes may succeed.
    void setAllocationFilter(std::function<bool(qint64)> fn) { m_allocFilter = std::move(fn); }
    // Test seam: stands in for the driver's live read (buffer, size) -> byte count.
    // Set before the live tasks start.
    void setLiveReadFunction(std::function<int(uchar *, int)> fn) { m_liveRead = std::move(fn); }

    // The configuration dialog's record: filled from the settings, taken back on OK.
    void fillCaptureConfig(LaCaptureConfig &config);
    void takeCaptureConfig(const LaCaptureConfig &config);
    // Runs the configuration dialog on a record (the page's dialog plugs in here);
    // true when the user pressed OK.
    void setConfigDialogRunner(std::function<bool(QWidget *, LaCaptureConfig &)> fn) { m_configDialog = std::move(fn); }

    // Time after which `stopWithTime` breaks a capture off.
    void setStopWithTime(bool on, quint32 ms) { fStopWithTime = on; ui32StopTimeMs = ms; }
    void setGlitchFilter(const quint8 block[16], quint64 value);
    const quint8 *glitchFilterBlock() const { return m_glitchBlock; }
    quint64 glitchFilterValue() const { return m_glitchValue; }
    // What the page's settings block carries beside the setters above.
    int clockMode() const { return i32ClockMode; }
    bool stopWithTime() const { return fStopWithTime; }
    quint32 stopTimeMs() const { return ui32StopTimeMs; }
    qint64 captureStartTime() const { return i64StartTime; }
    void setCaptureTimes(qint64 start, qint64 trig, qint64 stop)
    {
        i64StartTime = start;
        i64TrigTime = trig;
        i64StopTime = stop;
    }
    // The rate the samples in the session were captured with (also the session's).
    void setCapturedRate(qint64 rate);
    LaTrigInfoArray &savedTriggers() { return m_trigInfo; }
    void setPortMapping(int mapping)
    {
        iPortMapping = mapping;
        fPortMapping = mapping >= 0;
    }
    // Tells the page (ribbon, trigger column) the settings the controller now
    // holds, after a settings block was applied from a file.
    void announceCaptureInfo() { emitCaptureInfo(16); }
    // The copy last sent to the instrument (protocol-port channels cleared).
    const quint8 *glitchFilterSent() const { return m_glitchSend; }

    // The name of a trigger type (0..52), "" outside.
    static QString triggerTypeName(int type);

    // The stacked oscilloscope (generic route). Connecting runs on the
    // stack's worker: sig_UpdateDsoInfo tells the outcome, sig_DsoConnectFailed
    // a failure with a text for the "Stack DSO" box. Connecting again with the
    // same parameters while connected does nothing (unless settingsChanged).
    void connectStackDso(const StackDsoSettings &settings, bool settingsChanged = false);
    void dropStackDso();
    bool isDsoStacked() const { return fDsoStacked; }
    int dsoChannelCount() const { return iDsoChannels; }
    QString dsoIdentity() const { return strDsoId; }
    qint64 dsoSampleRate() const { return i64DsoRate; }
    const StackDsoSettings &stackDsoSettings() const { return m_dsoSettings; }
    // One record per channel slot: 2 x ((channels + 1) / 2).
    const QVector<DsoStackV2::DsoChannelWaveform> &dsoWaveforms() const { return m_dsoWaves; }
    DsoStackV2::DsoSessionRunner *dsoRunner() const { return m_dso.get(); }

signals:
    void SetRunning();
    void ClearRunning();
    void UpdateCaptureProgress(double dbProgress, int iFlag);
    void UpdateTrigCursorPos(quint64 i64TrigPos, bool fTrigValid);
    void sig_UpdateCaptureInfo(LPTRIG lpTrig, int iUniqueID, quint32 *pui32Threshold, int i32ClkMode,
                               int i32LaWorkMode, int i32ChWidth, bool fSchmitt, bool fThresByTip);
    void sig_UpdateCaptureTime(qint64 i64CaptureTime);
    void sig_UpdateMemory(QString strMemory, QString strCh, QString strIcon);
    void sig_UpdateMappingPort(bool fMapping, QStringList strName, int iChMapBegin);
    void sig_DataChange();
    void sigWaveError(qint64 i64FirstError, int iErrorCnt);
    void sig_UpdateDataWidth(qint64 i64FwChMaskL, qint64 i64FwChMaskH);
    void sig_TriggerRefused(QString strMessage);
    void sig_UpdateDsoInfo(QString strSN, int iChNum);
    void sig_DsoWfmRelease();
    void sig_DsoConnectFailed(QString strMessage);

public slots:
    void checkDataReady();
    void checkDataReady_RAM();
    void checkDataReady_LIVE();
    void setVMIndex(quint32 iVMIdx);
    void onMemoryChanged(QWidget *pWidget);
    void setThreshold(int iThreshold_mv, int iPod);
    void setLaMode(quint32 iUniqueID);
    void setChannelMode(int iChannel);
    void setSampleRate(qint64 i64SampleRate);
    void setChannelMask(qint64 i64ChMask) { this->i64ChMask = i64ChMask; }
    void setClockMode(int i32ClockMode) { this->i32ClockMode = i32ClockMode; }
    bool on_TriggerSetting(int iTrigTypeSel);
    void on_UpdateTrigPos(quint64 i64TrigPos, bool fTrigValid);
    void on_ThreadFinish();
    void on_setRepeatCapture(bool fRepeatCapture) { this->fRepeatCapture = fRepeatCapture; }
    void CheckDsoReady();

private slots:
    void onDsoRequestFinished(int kind, bool ok);

private:
    bool hasDevice() const { return iVMIdx.load() < kLaNoDevice; }
    uint32_t dev() const { return iVMIdx.load(); }
    void startDeviceCapture();
    void setupStackDso();
    // After the analyzer's data are complete: true once the oscilloscope's
    // channels are read (or no oscilloscope takes part).
    bool stackDsoDone();
    void allocDsoWaves(int count);
    void startConversion();
    void releaseCaptureBuffer();
    bool allocateCaptureBuffer(qint64 size);
    void sendThresholds();
    void programCommonSteps();
    void emitCaptureInfo(int channelWidth);
    void waitForConversion();
    bool ask(const QString &title, const QString &text, bool defaultYes);
    bool confirmDiscardJson(bool interactive);
    bool buildProtocolBuffer(int type, QString *error);
    bool applyImportedI3CJson(QString *error);
    void loadBasicSession(LaBasicTrigSession &session, int type);
    void emitMappingPort();
    void setBasicBuffer(const quint8 *form);
    void sendTriggerBuffer(int passCount);
    static void fillManualForm(quint8 *form);
    static void fillFreeRunForm(quint8 *form);
    // The manual form with a single channel's condition (the quick setup's port channel).
    static void fillSingleChannelForm(quint8 *form, int channel, bool flag);

    LaCaptureHost *pSubWindow;
    LaCaptureHost m_defaultHost;
    std::unique_ptr<LaCaptureSession> m_ownSession;   // only without a page's session
    LaCaptureSession *m_session = nullptr;
    std::atomic<quint32> iVMIdx{kLaNoDevice};
    std::unique_ptr<uchar[]> pCaptureBuf;
    qint64 m_captureBufBytes = 0;   // bytes pCaptureBuf really holds (the live block in live mode)
    qint64 i64MemorySize = 0xFA00000;
    qint64 i64BufSize = 0;
    qint64 i64ReadSize = 0;
    QTimer tmCheckData;
    QTimer tmCheckDso;
    QElapsedTimer tmPostTrigger;
    std::unique_ptr<DsoStackV2::DsoSessionRunner> m_dso;
    StackDsoSettings m_dsoSettings;
    DsoStackV2::DsoConnectParams m_dsoParams;
    bool m_dsoConnected = false;
    bool fDsoStacked = false;        // takes part in this capture
    int iDsoChannels = 0;
    QString strDsoId;
    qint64 i64DsoRate = 0;
    QVector<DsoStackV2::DsoChannelWaveform> m_dsoWaves;
    bool m_dsoReadAsked = false;
    bool m_dsoRead = false;
    std::atomic<bool> fRunning{false};
    bool fDsoDone = false;
    bool fDataComplete = false;
    quint8 u8CancelReason = 0;
    bool fPostTrigStarted = false;
    bool fStopRequested = false;
    quint32 iUniqueID = kLaModePlain;
    qint32 i32ChWidth = 16;
    quint32 ui32Threshold[2] = {1600, 1600};
    qint64 i64SampleRate = 200000000;
    qint64 i64CapturedRate = 0;
    qint64 i64ChMask = -1;
    // The channels the instrument was told to record for the capture under
    // way: the others hold no samples of it.
    quint64 m_recordedChannels = ~quint64(0);
    qint64 i64StartTime = 0;
    qint64 i64TrigTime = 0;
    qint64 i64StopTime = 0;
    int i32StoreMode = 0;
    alignas(8) TRIG_RECORD m_trigRecord;
    QByteArray m_importedTrigJson;
    bool fJsonApplying = false;
    FwTrigBuffer m_trigBuf;
    QStringList m_usedChannels;
    int i32ClockMode = 0;
    bool fPortMapping = false;
    int iPortMapping = -1;
    std::atomic<int> iLiveReadSize{0};
    quint64 i64ReadStart = 0, i64ReadEnd = 0, i64ReadTrig = 0;
    std::atomic<bool> fRepeatCapture{false};   // read by the conversion thread
    bool fStopWithTime = false;
    quint32 ui32StopTimeMs = 0;
    quint8 m_glitchBlock[16] = {};
    quint64 m_glitchValue = 0;
    quint8 m_glitchSend[16] = {};
    LaTrigInfoArray m_trigInfo;
    QPointer<LaConvertWfmThread> m_convertThread;
    bool m_conversionPending = false;   // a conversion was started and its end not yet handled
    QList<QPointer<LiveModeThreadHelper>> m_liveHelpers;
    std::function<bool(const QString &, const QString &, bool)> m_question;
    QString m_lastTriggerError;
    std::function<bool(qint64)> m_allocFilter;
    std::function<int(uchar *, int)> m_liveRead;
    std::function<bool(QWidget *, LaCaptureConfig &)> m_configDialog;
    LaBasicTrigEditorRunner m_basicEditor;
    LaClauseTrigEditorRunner m_clauseEditor;
    LaClauseTrigDefaultRunner m_clauseDefaults;
    bool m_senderInteractive = false;

public:
    // For fJsonApplying and the imported trigger JSON (the page sets them).
    void setImportedTriggerJson(const QByteArray &json) { m_importedTrigJson = json; }
    QByteArray importedTriggerJson() const { return m_importedTrigJson; }
    void setJsonApplying(bool on) { fJsonApplying = on; }
    // Marks the next on_TriggerSetting as coming from a control (as a signal sender would).
    void setInteractive(bool on) { m_senderInteractive = on; }
};
