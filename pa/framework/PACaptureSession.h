#pragma once
// PACaptureSession: what a protocol-analyzer page holds below its widgets.
// One per page. It owns the module context, the protocol settings store, the
// row tables of the page's one or two record tables (rows and their lock),
// the table models and filter proxies over them, the record searches, the
// bookmarks, the statistics read from a file, and the capture: the worker on
// a thread of its own, the instrument calls around it and the 500 ms row
// pull. The page, the result lists, the exports, the file body and the
// remote-control handlers all read the session; the page shows it.
//
// The row tables are handed out in one place only (bindTables): the models,
// the proxies, the decoder and a running worker get the same tables there.
//
// Threads: the session lives in the GUI thread. The worker's SetRunning and
// ClearRunning reach it through direct connections in the worker's thread;
// there it changes only its atomic flags, the worker pointer (under its
// mutex) and the capture times, and announces captureRunning / captureEnded
// in the GUI thread. Rows cross the threads only through the row tables and
// the pull; no signal is sent per row.

#include "pa/framework/PARowTable.h"
#include "pa/framework/ProtocolRegistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class LaBlockSummary;
class PACapture;
class PADataModel;
class PAFilterModel;
class PAProtocolSettingsStore;
class PASearch;
class PASearchUI;
class cMemManager;
struct WFM_LIST;

// How far a capture has come towards the first of its stops, and the time
// left until it gets there. The shares are percentages of the memory limit
// at which the capture stops (`startShare` when it began, `share` now), the
// rows are table 0's against the record limit. The memory gives an estimate
// only once it has grown by `MinGrowth` points since the start (a process
// does not begin at zero; what it had then says nothing of the capture), and
// each stop only once the capture has come `MinProgress` percent of its way
// there (a pace taken over a sliver of the way, say 40,000 rows of 80
// million, gives no estimate worth reading); the sooner stop wins. -1: no
// estimate.
struct PACaptureEstimate {
    static constexpr double MinGrowth = 0.5;
    static constexpr double MinProgress = 1.0;
    double percent = 0;          // 0..100
    qint64 remainingMs = -1;
};
PACaptureEstimate PAEstimateCapture(qint64 elapsedMs, double startShare, double share, qint64 rows, qint64 rowLimit);

class PACaptureSession : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kNoDevice = 32;
    static constexpr int kBookmarkCapacity = 256;
    static constexpr qint64 kDefaultRecordLimit = 0x4200000;

    // kind: 2 protocol analyzer, 3 exerciser (their option lists differ).
    explicit PACaptureSession(int pageKind, QObject *parent = nullptr);
    ~PACaptureSession() override;

    // ---- instrument ----------------------------------------------------------------------
    // The page's device slot (kNoDevice: none). A page hands a query, since
    // its base keeps the slot; a headless owner sets the slot itself.
    void setDeviceSlot(quint32 slot);
    void setDeviceQuery(std::function<quint32()> query) { m_slotQuery = std::move(query); }
    quint32 deviceSlot() const { return m_slotQuery ? m_slotQuery() : m_slot; }
    bool hasDevice() const { return deviceSlot() < kNoDevice; }
    // The device reports at least one protocol option.
    bool deviceOffersProtocols() const;
    // The device answers (false: it is gone).
    bool deviceResponds() const;
    // Selects the current protocol on the instrument.
    bool selectProtocolOnDevice() const;
    // The memory manager whose budget the capture watches (the main window's;
    // a session of its own without one).
    void setMemoryManager(cMemManager *memory) { m_memory = memory; }
    cMemManager *memory();

    // ---- module -------------------------------------------------------------------------------
    PAModuleCtx *moduleContext() { return &m_ctx; }
    const PAModuleCtx *moduleContext() const { return &m_ctx; }
    // The current protocol id. A page hands its getter and setter, since its
    // base keeps the id (the main window sets it when it opens a file).
    qint32 protocolId() const { return m_protocolGet ? m_protocolGet() : m_protocolId; }
    void setProtocolId(qint32 id);
    void setProtocolAccess(std::function<qint32()> get, std::function<void(qint32)> set)
    {
        m_protocolGet = std::move(get);
        m_protocolSet = std::move(set);
    }
    // Selects the module of `id` (its table count, the single-table flag);
    // 0 when no module serves the id (the module stays as it was).
    qint32 selectModule(qint32 id);
    int tableCount() const { return m_tableCount; }
    bool singleTable() const { return m_singleTable; }
    int currentTable() const { return m_currentTable; }
    void setCurrentTable(int table) { m_currentTable = m_singleTable ? 0 : (table & 1); }
    // The table a module request names: table 0 in single-table mode, else the current one.
    int moduleTable() const { return m_singleTable ? 0 : m_currentTable; }
    bool chartMode() const { return m_chartMode; }
    void setChartMode(bool on) { m_chartMode = on; }
    // The sample rate of the module's settings blob (0 without one).
    qint64 sampleRate() const;

    // ---- settings --------------------------------------------------------------------------------
    PAProtocolSettingsStore *settings() const { return m_settings.get(); }
    // Initialisation from the instrument: the list of its protocol options
    // (the protocol-analyzer page adds the MCTP entries), one settings entry
    // each, the current protocol selected (the first offered one when the
    // instrument does not offer it) and the default parameters stored.
    enum class InitResult { Found, DefaultSelected, Failed };
    InitResult initFromDevice(qint32 modelStamp);
    // The stored settings blob of the current protocol (empty when none).
    QByteArray storedParam() const;
    void saveStoredParam(const QByteArray &blob);
    // The module's settings blob, and a blob handed to the module.
    QByteArray moduleParam() const;
    bool setModuleParam(const QByteArray &blob);
    // The module takes the stored blob of the current protocol (a loaded file's).
    void applyStoredParam();
    // The stored blob's capture configuration.
    bool repetitiveOn() const;
    qint32 repeatCount() const;
    bool memoryStopOn() const;
    qint64 recordLimit() const { return m_recordLimit; }
    // The stored filter of a table is enabled (table 0 in single-table mode).
    bool filterActiveOf(int table) const;
    bool filterActive() const { return filterActiveOf(moduleTable()); }
    // At capture start: the module records the trace in `traceMode` (also
    // stored), the stored blob keeps the module's byte, and the module takes
    // the stored filter of the module table.
    void storeCaptureSettings(int traceMode);
    // The trace flag of the stored and of the module's settings.
    void setTraceFlag(int mode);
    // The module's statistics trees kept in the settings store.
    void saveStatistics();

    // ---- row tables, models, proxies ---------------------------------------------------------------
    PARowTable *rows(int table) { return &m_rows[table & 1]; }
    PADataModel *model(int table) const { return m_models[table & 1]; }
    PAFilterModel *proxy(int table) const { return m_proxies[table & 1]; }
    // Hands the row tables out: table 1's model shows table 0's rows while the
    // module has one table; the models take the module's columns, the
    // proxies their source, the decoder the tables it appends to, a running
    // worker its outputs. Records mode (tables) or chart mode (the trace
    // only). Both tables start empty, unless keepRows (a module put back as
    // it was, e.g. a cancelled protocol choice): then their rows stay and the
    // filter pass goes over them again.
    void bindTables(bool keepRows = false);
    // The waveform store and summary the capture records its trace into (a
    // page hands a query: its trace pane may make a new store).
    void setTrace(WFM_LIST *trace, LaBlockSummary *summary);
    void setTraceQuery(std::function<WFM_LIST *()> trace, std::function<LaBlockSummary *()> summary)
    {
        m_traceQuery = std::move(trace);
        m_summaryQuery = std::move(summary);
    }
    WFM_LIST *trace() const { return m_traceQuery ? m_traceQuery() : m_trace; }
    LaBlockSummary *traceSummary() const { return m_summaryQuery ? m_summaryQuery() : m_summary; }
    // The models' and proxies' columns from the module (or from a file).
    void applyModuleColumns();
    void applyColumns(int table, const QStringList &titles, const QVector<int> &kinds);
    void setByteLimit(int bytes);
    void reloadTimeDisplay();
    qint64 rowCount(int table) const;
    // The packets of the module table: its rows without the message rows
    // (capture and data-lost notes) and without the packets flagged as
    // errors, which errorCount counts.
    qint64 recordCount() const;
    qint64 errorCount() const;
    // The counts are taken afresh (the tables were filled anew, as by a load).
    void resetRowCounts() const;
    // "*** " + text as a message row of every table (none in chart mode).
    void addMessageRow(const QString &text);
    // The row pull: each table's model announces its new rows and its proxy
    // takes them (or a filter pass's progress); then rowsPulled. Runs every
    // 500 ms while rows may have changed, and when asked.
    void pullRows();
    void markRowsChanged() { m_rowsChanged = true; }
    bool rowsChanged() const { return m_rowsChanged; }
    // Empties the main table (the page's capture data released).
    void releaseRows();
    // The record row behind a displayed row of a table (-1 none), and back.
    qint64 recordOfViewRow(int table, int viewRow) const;
    int viewRowOfRecord(int table, qint64 record) const;
    // The time of a record of a table (PANoTime when it has none).
    qint64 rowTime(int table, qint64 record) const;

    // ---- filters ----------------------------------------------------------------------------------------
    // The module's filter of the module table stored and applied to the
    // proxies (the searches pause meanwhile).
    void applyFilter();
    // The stored filter switched off; false when it was not on.
    bool clearFilter();
    // Every table whose stored filter is on and whose proxy does not filter
    // (rows read from a file) is filtered by it.
    void applyStoredFilters();
    void pauseFilters();

    // ---- bookmarks ----------------------------------------------------------------------------------
    int bookmarkTable(int table) const { return m_singleTable ? 0 : (table & 1); }
    // The active list of a table (the filtered list while its filter is on) and the full one.
    const QVector<qint64> &bookmarks(int table) const;
    const QVector<qint64> &allBookmarks(int table) const { return m_bookmarks[bookmarkTable(table)]; }
    const QVector<qint64> &filteredBookmarks(int table) const { return m_bmFiltered[bookmarkTable(table)]; }
    bool isBookmarked(int table, qint64 record) const;
    bool bookmarkCapacityLeft(int table) const;
    bool addBookmark(int table, qint64 record);
    bool removeBookmark(int table, qint64 record);
    // Every active bookmark removed (the ones a filter hides stay).
    void removeAllBookmarks(int table);
    void clearBookmarks();
    // After a filter pass: the filtered list from the full one.
    void rebuildFilteredBookmarks(int table);
    // Lists read from a file: sorted, within the rows, within the capacity.
    void setBookmarks(int table, const QVector<qint32> &full, const QVector<qint32> &filtered);

    // ---- searches ------------------------------------------------------------------------------------
    PASearch *search(int table) const { return m_searches[table & 1].search; }
    QString searchText(int table) const { return m_searches[table & 1].text; }
    int searchField(int table) const { return m_searches[table & 1].field; }
    bool searchUsesFilter(int table) const { return m_searches[table & 1].usesFilter; }
    void setSearchState(int table, const QString &text, int field);
    // The searchable columns of a table: from column 1 up to the first
    // untitled column, the ones shown.
    QVector<int> searchColumns(int table) const;
    // A table's search over what it shows: field 0 all columns, n the n-th searchable column.
    void startSearch(int table, const QString &text, int field);
    // Every table's search again with its text (the rows shown changed);
    // `fallbackField` for a table that has none yet.
    void restartSearches(int fallbackField);
    void clearSearches(int table = -1);
    void breakSearches(bool on);
    // Each search keeps up with new rows; its refresh worker runs while it does.
    void wakeSearches();
    void stopSearches();
    // The record behind hit i of a table's search (-1 none).
    qint64 searchHitRecord(int table, int i) const;

    // ---- statistics -------------------------------------------------------------------------------------
    // The module's list of a table, or the list a file brought until the next capture.
    PTC_STAT_LIST *statistics(int table);
    PTC_STAT_LIST *fileStatistics(int table) { return &m_fileStats[table & 1]; }
    void useFileStatistics(bool on) { m_useFileStats = on; }
    bool usesFileStatistics() const { return m_useFileStats; }
    void keepFileStatistics(const PTC_STAT_LIST *lists);   // two lists

    // ---- capture -----------------------------------------------------------------------------------------
    // A capture in two steps, so the page can set its views up between them.
    // prepareCapture (false without a device, without settings or while one
    // runs): the time origin, a worker on a new thread, the protocol selected
    // on the instrument, the tables bound and emptied, the capture settings
    // stored, the record limit, the module reset, the bookmarks and the file
    // statistics dropped, the start's message rows ("Repetitive %1 times" or
    // "Capture Started", then "Demo mode" for a demonstration device).
    // launchCapture: the thread started at its priority.
    struct StartOptions {
        int traceMode = 0;        // include-waveform mode
        int repeatNumber = 0;     // the acquisition's number in a repetitive run (from 0)
        bool demonstration = false;
    };
    bool prepareCapture(const StartOptions &options);
    void launchCapture();
    bool startCapture(const StartOptions &options)
    {
        if (!prepareCapture(options))
            return false;
        launchCapture();
        return true;
    }
    // Asks the worker to stop (safe while it ends on its own).
    void requestStop();
    // Processes events until the capture thread has ended or `timeoutMs`
    // passed; true when it has ended.
    bool waitUntilStopped(int timeoutMs);
    bool isCapturing() const { return m_running.load() || m_worker.load() != nullptr; }
    bool isRunning() const { return m_running.load(); }
    bool hasWorker() const { return m_worker.load() != nullptr; }
    bool threadStopped() const { return m_threadStopped.load(); }
    bool stopRequested() const { return m_stopRequested.load(); }
    void setStopRequested(bool on) { m_stopRequested.store(on); }
    qint32 dataLostCount() const { return m_dataLost.load(); }
    qint64 captureStartMs() const { return m_captureStartMs.load(); }
    qint64 captureEndMs() const { return m_captureEndMs.load(); }
    void setCaptureEndMs(qint64 ms) { m_captureEndMs.store(ms); }
    // The stop conditions of a running capture (nothing while a stop is
    // already requested): memory full or over its budget, the record limit
    // (Limit), too little disk space (DiskFull). A condition marks the stop requested.
    enum class StopCause { None, Limit, DiskFull };
    StopCause checkStopConditions();
    // The memory budget used, in percent of the limit at which the capture
    // stops (the memory-percent setting while the memory stop is on, else the
    // whole budget).
    double memoryUsedShare();
    // The running capture's progress and the time left (PAEstimateCapture).
    PACaptureEstimate captureEstimate();
    // At least 101 MiB free on the working directory's volume.
    static bool enoughDiskSpace();
    // Test seam: the worker's pause after an empty read and the limit of its drain.
    void setWorkerSetup(std::function<void(PACapture *)> setup) { m_workerSetup = std::move(setup); }

signals:
    // A module was selected (selectModule): the page adapts its views.
    void moduleSelected(qint32 id);
    // GUI thread: the worker has programmed the instrument and reads.
    void captureRunning();
    // GUI thread: the worker has left its loop (statistics stored).
    void captureEnded();
    // GUI thread: the capture thread has ended (after captureEnded).
    void captureThreadStopped();
    void sampleRateChanged(quint64 rate);
    void rowsPulled();
    // A table's search found its record (displayed row, negative for the first hit).
    void foundRecord(int table, int row);
    void searchProgress();
    void searchHitsChanged();
    // A filter pass over a table ended.
    void filterFinished(int table);

    // Capture thread to GUI thread (queued), see the constructor.
    void workerRunning();
    void workerEnded();
    void workerFinished();
    void workerSampleRate(quint64 rate);

private:
    void setUpSearches();
    void onWorkerEnded();
    void clearTables();
    void onWorkerRunning();
    void onWorkerClearRunning();
    void onThreadStopped();
    QVector<qint64> &activeBookmarks(int table);

    int m_pageKind;
    PAModuleCtx m_ctx;
    qint32 m_protocolId = 100;
    std::function<qint32()> m_protocolGet;
    std::function<void(qint32)> m_protocolSet;
    int m_tableCount = 1;
    bool m_singleTable = true;
    int m_currentTable = 0;
    bool m_chartMode = false;
    quint32 m_slot = kNoDevice;
    std::function<quint32()> m_slotQuery;
    cMemManager *m_memory = nullptr;
    std::unique_ptr<cMemManager> m_ownMemory;
    std::unique_ptr<PAProtocolSettingsStore> m_settings;

    PARowTable m_rows[2];
    PADataModel *m_models[2] = {nullptr, nullptr};
    PAFilterModel *m_proxies[2] = {nullptr, nullptr};
    WFM_LIST *m_trace = nullptr;
    LaBlockSummary *m_summary = nullptr;
    std::function<WFM_LIST *()> m_traceQuery;
    std::function<LaBlockSummary *()> m_summaryQuery;
    QTimer m_pullTimer;
    bool m_rowsChanged = false;
    // Per table, what its rows up to `counted` hold (walked as they come).
    struct RowCounts {
        qint64 counted = 0;
        qint64 messages = 0;
        qint64 errors = 0;
    };
    mutable RowCounts m_counts[2];
    const RowCounts &countedRows(int table) const;

    QVector<qint64> m_bookmarks[2];    // full lists, ascending
    QVector<qint64> m_bmFiltered[2];   // the full list's rows the filter shows, while it is on

    struct TableSearch {
        QThread thread;
        PASearch *search = nullptr;
        QThread refreshThread;
        PASearchUI *refresh = nullptr;
        QString text;
        int field = -1;
        bool usesFilter = false;
    };
    TableSearch m_searches[2];

    PTC_STAT_LIST m_fileStats[2];
    bool m_useFileStats = false;

    std::atomic<PACapture *> m_worker{nullptr};
    QMutex m_workerLock;
    QThread *m_captureThread = nullptr;   // deletes itself after the run
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_threadStopped{true};
    std::atomic<qint32> m_dataLost{0};
    std::atomic<qint64> m_captureStartMs{0};
    std::atomic<qint64> m_captureEndMs{0};
    qint64 m_recordLimit = kDefaultRecordLimit;
    double m_startShare = 0;   // memoryUsedShare when the capture began
    std::function<void(PACapture *)> m_workerSetup;
};
