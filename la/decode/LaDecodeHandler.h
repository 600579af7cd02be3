#pragma once
// The host side of one decoder row: its decoder library, its context (the
// row's settings record), the decoding thread, the results and the report.

#include "la/decode/DecoderLibrary.h"
#include "la/decode/LaDecoderPlugin.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct WFM_LIST;
class QPainter;
class QSemaphore;
class QWaitCondition;
class cBinStream;
class LaCaptureSession;
class LaDecodeReport;
class DecodeTextStore;
struct LaDecodeJob;
struct LaLiveStores;

// One decoded item of the visible window.
struct LA_DECODE_DATA {
    qint64 time = 0;           // picoseconds (resultText: the sample index)
    quint32 colour = 0xFFFFFF;
    quint32 attribute = 0;
    QString text;
    quint8 flag = 0;           // no text (window lists) / idle bit (resultText)
};

// A label row of the page as the decode host needs it.
struct LaDecodeLabel {
    QByteArray name;           // UTF-8
    int kind = 0;              // 0 channel, 1 bus, 2 protocol row, others: no channels
    QVector<int> channels;     // first = least significant
    quint32 value152 = 0;      // copied into the context of the row's own decoder
    quint32 value200 = 0;
};

// Result of one export step.
struct LaDecodeExportRecord {
    qint64 startPs = 0;
    qint64 endPs = 0;
    char text[64] = {};
};

class LaDecodeHandler : public QObject
{
    Q_OBJECT
public:
    explicit LaDecodeHandler(QObject *parent = nullptr);
    ~LaDecodeHandler() override;

    // ---- Library and settings ----
    bool loadPlugin(const QString &path);
    bool isLoaded() const { return m_lib && m_lib->isLoaded(); }
    QString pluginPath() const { return m_path; }
    const LaDecoderPluginApi &api() const;
    LaDecoderContext &context() { return m_ctx; }
    const LaDecoderContext &context() const { return m_ctx; }
    bool isConfigured() const { return m_configured; }
    void setConfigured(bool on) { m_configured = on; }
    bool isLiveCapable() const { return m_liveCapable; }
    bool isStream() const { return m_stream; }
    // The decoder draws its row itself (option bit 2 set and a drawing entry).
    bool drawsItself() const { return api().DrawItQ && !isOptionClear(m_ctx); }
    static bool isOptionClear(const LaDecoderContext &ctx) { return (ctx.options & LA_OPTION_VIEW) == 0; }

    void sendMsgInfo();
    bool configure();
    void applyDefaultSettings();
    quint32 copySettingsFrom(const LaDecoderContext &other);
    // Settings from a protocol-analyzer configuration block (392 bytes): the
    // decoder's defaults for the block, then its aux values, row word, channel
    // numbers and input count. `mode` nonzero marks the row as set up from such
    // a configuration (it then has no report).
    void applyQuickSet(const quint8 *block392, int mode);
    // Settings of a capture read from another format.
    void initForImport(qint16 word, qint64 sampleRate, const qint32 *table32, const qint32 *map256, quint32 inputs,
                       quint32 options);
    bool isFromPaConfiguration() const { return m_fromPaConfig; }
    void setChannelInfo(const QVector<LaDecodeLabel> &labels, int ownIndex);
    void setChannelMap(const int *channels, int count);
    void setDecoderId(int n) { m_decoderId = n; }
    void setChannelOffset(int n) { m_ctx.channelOffset = quint32(n); }
    // Which channels the attached capture recorded (unset: all). A decode
    // whose inputs include a channel the capture did not record yields
    // nothing: its row and report say that it waits for a capture.
    void setRecordedChannels(std::function<bool(int)> recorded) { m_recorded = std::move(recorded); }
    // The inputs the attached capture did not record ("CH-04"...).
    QStringList unrecordedInputs() const;
    // The last decode was not run for that reason (errorText() names the channels).
    bool waitsForACapture() const { return m_waiting; }
    void selectSlotB(bool second, bool force);
    // Cursor positions in picoseconds: T, A, B, C, D, E (absent: 0).
    void setTimeMarks(const qint64 cursorsPs[6]);
    void setTriggerTimestamp(qint64 ps);
    void attachCapture(WFM_LIST *store, quint8 flag, quint64 sampleRate, qint64 triggerPs, qint64 startMs);
    // The samples of a page's capture session (its store, whether it is a
    // file's mapping, the rate it was captured at when the session knows it).
    void attachCapture(const LaCaptureSession &session, quint64 sampleRate, qint64 triggerPs, qint64 startMs);
    quint64 periodPs() const { return m_period; }

    // The settings record kept with the waveform file.
    void saveSettings(cBinStream &out, int version) const;
    bool loadSettings(cBinStream &in, int version);

    QString channelName(int input);
    QString channelShortName(int input);
    QString reportColumnNames(const LaDecoderContext &ctx);

    // ---- Decoding ----
    bool startDecode();
    // Decodes on the calling thread (for reports built on a worker thread and
    // for headless tools); true when results were taken. `report`: also fill
    // the report model.
    bool decodeForReport(bool report);
    // Stops a running decode; waits at most `waitMs` (events processed meanwhile).
    void abortDecode(int waitMs = 3000);
    bool clearResults();
    bool isRunning() const { return m_running; }
    // The decoder's own settings dialog is open (nothing decoded yet).
    bool isConfiguring() const { return m_configuring; }
    // The last settings dialog of this row was closed without OK (false
    // before any dialog and after an accepted one).
    bool settingsCancelled() const { return m_settingsCancelled; }
    bool isDecoded() const { return m_decoded; }
    // The last error of this row (a plug-in fault, an exception); empty when none.
    QString errorText() const { return m_error; }

    // ---- Results ----
    bool hasResults() const;
    qint64 resultCount() const { return m_live ? liveResultCount() : m_count; }
    const uint64_t *resultIndices() const { return m_indices; }
    const int32_t *resultValues() const { return m_values; }
    const quint8 *resultFlags() const { return m_flags.empty() ? nullptr : m_flags.data(); }
    qint64 resultFlagCount() const { return qint64(m_flags.size()); }
    qint64 firstResultTime() const;
    qint64 resultTime(qint64 position) const;
    const QVector<LA_DECODE_DATA> &textsInRange(qint64 t0, qint64 t1);
    bool resultRange(qint64 t0, qint64 t1, qint64 *first, qint64 *last) const;
    bool resultText(qint64 position, LA_DECODE_DATA *out);
    QString resultString(qint64 position);
    qint64 findResultText(qint64 t, bool forward, const QString &text, qint64 *position, bool *valid);
    bool nextExportText(LaDecodeExportRecord *record);
    void paintResults(QPainter *painter, int left, int top, int width, int height, qint64 t0, qint64 t1);

    // ---- Report ----
    LaDecodeReport *reportModel() const { return m_report; }
    void ensureReportModel();
    DecodeTextStore *textStore() const { return m_textStore.get(); }

    // ---- Live decoding ----
    bool startLiveDecode(int decoderIndex, QSemaphore *semaphore, QWaitCondition *wait, QMutex *mutex,
                         const std::atomic<int> *stop);
    bool liveDecodeStep(bool clearRunning);
    bool liveReportStep();
    void markLiveResults();
    void dropResultsBefore(qint64 ps);
    bool isLive() const { return m_live; }
    qint64 liveResultCount() const;
    qint64 liveResultTime(qint64 position) const;
    bool liveResultValid(qint64 position) const;
    qint64 liveResultIndexAt(qint64 t) const;
    LA_DECODE_DATA liveGroupText(qint64 position);
    const QVector<LA_DECODE_DATA> &liveTextsInRange(qint64 t0, qint64 t1);
    // Bytes held by the live stores and the text store (for memory checks).
    qint64 liveBytesHeld() const;

signals:
    void sig_DecodeProgress(int iProgress, int iFlag);
    void sig_resultReady(QObject *handler, int iAnalysisCount);
    void sig_Exception(QString strException);

public slots:
    void onThreadFinished(QObject *pCurrThread, int iAnalysisCount);
    void onDecodeProgressTimer();

private:
    friend struct LaDecodeJob;
    friend struct LaLiveStores;
    void setError(const QString &e);
    void resetContextForDecode();
    QString exchangeName() const;
    bool convert(LaDecoderContext &ctx, const int32_t *values, int n, QByteArray *text, bool report);
    int groupLength(const uint64_t *idx, qint64 count, qint64 at) const;
    int groupLengthBounded(const uint64_t *idx, qint64 end, qint64 at) const;
    void buildReport(LaDecodeJob &job);
    void buildLabelTable();
    void startJob();
    bool waitsForCapture();
    std::shared_ptr<LaDecodeJob> makeJob();
    void completeJob(const std::shared_ptr<LaDecodeJob> &job, int iAnalysisCount);
    void refreshLiveReport();

    // Plug-in
    DecoderLibraryPtr m_lib;
    QString m_path;
    LaDecoderContext m_ctx;
    LaDecoderTimeInfo m_time;
    std::vector<LaDecoderLabelRow> m_labelTable;
    LaDecoderLabelRow *m_labelTablePtr = nullptr;
    int m_decoderId = 0;

    // Binding
    WFM_LIST *m_store = nullptr;
    QVector<LaDecodeLabel> m_labels;
    int m_ownIndex = -1;
    qint64 m_cursors[6] = {};
    quint8 m_captureFlag = 0;
    qint64 m_triggerPs = 0;
    quint64 m_period = 1;
    qint64 m_startMs = 0;
    quint64 m_lastStoredPs = 0;

    // Results (owned by the finished job)
    std::shared_ptr<LaDecodeJob> m_job;      // the running decode
    std::shared_ptr<LaDecodeJob> m_done;     // the decode whose results are shown
    std::vector<std::shared_ptr<LaDecodeJob>> m_abandoned;   // let go, maybe still running
    qint64 m_count = 0;
    const int32_t *m_values = nullptr;
    const uint64_t *m_indices = nullptr;
    std::vector<quint8> m_flags;
    QVector<LA_DECODE_DATA> m_window;
    qint64 m_cacheT0 = -1, m_cacheT1 = -1;
    qint64 m_exportPos = 0;
    LaDecodeReport *m_report = nullptr;
    std::unique_ptr<DecodeTextStore> m_textStore;
    QString m_error;
    std::function<bool(int)> m_recorded;

    // Live
    std::unique_ptr<LaLiveStores> m_liveStores;
    LaDecoderHostCallbacks m_liveTables[2];
    QSemaphore *m_liveSemaphore = nullptr;
    QWaitCondition *m_liveWait = nullptr;
    QMutex *m_liveMutex = nullptr;
    const std::atomic<int> *m_liveStop = nullptr;
    QMutex m_stepMutex;
    QMutex m_sampleWaitMutex;
    std::atomic<bool> m_sampleWaiting{false};
    std::atomic<bool> m_reportRefreshPending{false};
    int m_liveIndex = -1;
    qint64 m_liveMarked = 0;

    // Flags
    bool m_decoded = false;
    bool m_configured = false;
    bool m_keepConfiguredOnce = false;
    bool m_fromPaConfig = false;
    bool m_secondSlot = false;
    bool m_keepChannelMapOnce = false;
    bool m_running = false;
    bool m_waiting = false;
    bool m_configuring = false;
    bool m_settingsCancelled = false;
    bool m_restart = false;
    bool m_live = false;
    bool m_liveCapable = false;
    bool m_stream = false;
    bool m_keepBit15 = false;
};
