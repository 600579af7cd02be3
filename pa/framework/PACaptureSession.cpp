#include "pa/framework/PACaptureSession.h"

#include "core/device/DrvLib.h"
#include "core/device/cMemManager.h"
#include "core/settings/EnvSetting.h"
#include "la/store/LaBlockSummary.h"
#include "la/store/WfmList.h"
#include "pa/framework/PACapture.h"
#include "pa/framework/PACaptureConfig.h"
#include "pa/framework/PADataModel.h"
#include "pa/framework/PAFilterModel.h"
#include "pa/framework/PAProtocolSettingsStore.h"
#include "pa/framework/PASearch.h"
#include "pa/framework/cPAFWData.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kParamCapacity = PAParam::MaxBlobLength;   // 40,960
constexpr qint32 kMctpOverI2c = 0x01100578;
constexpr qint32 kMctpOverI3c = 0x011005AA;
constexpr qint32 kHiddenOption = 0x011005DC;

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

PACaptureSession::PACaptureSession(int pageKind, QObject *parent) : QObject(parent), m_pageKind(pageKind)
{
    // Table 0's model over table 0; table 1's over table 0 too until a
    // module with two tables is selected.
    m_models[0] = new PADataModel(&m_ctx, &m_rows[0], 0, this);
    m_models[1] = new PADataModel(&m_ctx, &m_rows[0], 1, this);
    for (int t = 0; t < 2; ++t) {
        m_proxies[t] = new PAFilterModel(this);
        // A finished filter pass: the table's filtered bookmarks anew (the
        // page starts its searches again).
        connect(m_proxies[t], &PAFilterModel::sig_Finished, this, [this, t] {
            if (t > 0 && m_singleTable)
                return;
            rebuildFilteredBookmarks(t);
            emit filterFinished(t);
        });
    }
    setUpSearches();
    // What the worker reports in its own thread reaches the GUI thread queued.
    connect(this, &PACaptureSession::workerRunning, this, &PACaptureSession::captureRunning, Qt::QueuedConnection);
    connect(this, &PACaptureSession::workerEnded, this, &PACaptureSession::onWorkerEnded, Qt::QueuedConnection);
    connect(this, &PACaptureSession::workerFinished, this, &PACaptureSession::onThreadStopped, Qt::QueuedConnection);
    connect(this, &PACaptureSession::workerSampleRate, this, &PACaptureSession::sampleRateChanged,
            Qt::QueuedConnection);
    // The row pull runs for the session's whole life: it also takes a filter
    // pass's progress after a capture.
    m_pullTimer.setInterval(500);
    connect(&m_pullTimer, &QTimer::timeout, this, &PACaptureSession::pullRows);
    m_pullTimer.start();
}

PACaptureSession::~PACaptureSession()
{
    m_pullTimer.stop();
    requestStop();
    // A running worker writes the tables: wait for its end.
    waitUntilStopped(10000);
    if (m_captureThread) {
        m_captureThread->quit();
        m_captureThread->wait(5000);
    }
    stopSearches();
    for (PAFilterModel *p : m_proxies)
        p->EndWorker();
    for (PAFilterModel *&p : m_proxies) {
        delete p;
        p = nullptr;
    }
    if (m_ctx.decoder)
        m_ctx.decoder->AttachStores(nullptr, nullptr, nullptr, nullptr);
    PASetSinks(&m_ctx, nullptr, nullptr, 0, nullptr);
    for (PADataModel *&m : m_models) {
        delete m;
        m = nullptr;
    }
    FreeModule(&m_ctx);
    FreeStatTree(m_fileStats[0]);
    FreeStatTree(m_fileStats[1]);
}

// ---- instrument ---------------------------------------------------------------------------------------

void PACaptureSession::setDeviceSlot(quint32 slot)
{
    m_slotQuery = nullptr;
    m_slot = slot;
}

bool PACaptureSession::deviceOffersProtocols() const
{
    qint32 answer[8] = {};
    return hasDevice() && DrvLib::paGetInfo(deviceSlot(), 1, answer) && answer[0] > 0;
}

bool PACaptureSession::deviceResponds() const { return hasDevice() && DrvLib::paIsConnectDev(deviceSlot()) >= 0; }

bool PACaptureSession::selectProtocolOnDevice() const
{
    return hasDevice() && DrvLib::paSelectProtocol(deviceSlot(), protocolId());
}

cMemManager *PACaptureSession::memory()
{
    if (m_memory)
        return m_memory;
    if (!m_ownMemory)
        m_ownMemory = std::make_unique<cMemManager>();
    return m_ownMemory.get();
}

// ---- module ----------------------------------------------------------------------------------------

void PACaptureSession::setProtocolId(qint32 id)
{
    m_protocolId = id;
    if (m_protocolSet)
        m_protocolSet(id);
}

qint32 PACaptureSession::selectModule(qint32 id)
{
    const qint32 tables = SelectProtocol(&m_ctx, id);
    if (tables <= 0)
        return 0;
    m_tableCount = tables >= 2 ? 2 : 1;
    m_singleTable = m_tableCount == 1;
    if (m_singleTable)
        m_currentTable = 0;
    // The new module's filter and readers find the page's rows through its
    // decoder: rows loaded before the next capture (a page file, the swap
    // copy) are judged from the start.
    if (m_ctx.decoder)
        m_ctx.decoder->AttachStores(&m_rows[0].lock, m_singleTable ? nullptr : &m_rows[1].lock, &m_rows[0].rows,
                                    m_singleTable ? nullptr : &m_rows[1].rows);
    emit moduleSelected(id);
    return tables;
}

qint64 PACaptureSession::sampleRate() const
{
    const QByteArray blob = moduleParam();
    return blob.size() >= PAParam::SampleRate + 8 ? qint64(PAGetLE<quint64>(blob.constData(), PAParam::SampleRate))
                                                   : 0;
}

// ---- settings -----------------------------------------------------------------------------------------

PACaptureSession::InitResult PACaptureSession::initFromDevice(qint32 modelStamp)
{
    m_settings.reset();
    struct Option {
        qint32 id;
        QString name;
    };
    QVector<Option> options;
    const bool exerciser = m_pageKind == 3;
    const quint32 slot = deviceSlot();
    if (slot < kNoDevice) {
        qint32 count[8] = {};
        if (DrvLib::paGetInfo(slot, exerciser ? 31 : 1, count)) {
            for (qint32 i = 0; i < count[0] && i < PAProtocolSettingsStore::Capacity; ++i) {
                quint8 rec[64] = {};
                std::memcpy(rec, &i, 4);
                if (!DrvLib::paGetInfo(slot, exerciser ? 32 : 2, rec))
                    continue;
                char name[17] = {};
                std::memcpy(name, rec + 4, 16);
                qint32 id = 0;
                std::memcpy(&id, rec + 20, 4);
                if (!exerciser && id == kHiddenOption)
                    continue;
                QString text = QString::fromLatin1(name);
                if (!exerciser && id == kMctpOverI2c)
                    text = QStringLiteral("MCTP over SMBus/I2C");
                options.push_back({id, text});
            }
        }
    }
    if (!exerciser) {
        auto offers = [&](qint32 id) {
            return std::any_of(options.begin(), options.end(), [id](const Option &o) { return o.id == id; });
        };
        if (offers(100) && !offers(kMctpOverI2c) && options.size() < PAProtocolSettingsStore::Capacity)
            options.push_back({kMctpOverI2c, QStringLiteral("MCTP over SMBus/I2C")});
        if (offers(125) && !offers(kMctpOverI3c) && options.size() < PAProtocolSettingsStore::Capacity)
            options.push_back({kMctpOverI3c, QStringLiteral("MCTP over I3C")});
    }
    m_settings = std::make_unique<PAProtocolSettingsStore>(&m_ctx, options.size());
    for (int i = 0; i < options.size(); ++i) {
        m_settings->SetId(i, options[i].id);
        m_settings->SetName(i, options[i].name);
    }
    m_settings->SetStamp(modelStamp);

    const bool found = m_settings->IndexOf(protocolId()) >= 0;
    if (!found) {
        const qint32 first = m_settings->IdAt(0);
        if (selectModule(first) <= 0)
            return InitResult::Failed;
        setProtocolId(first);
    } else if (FindProtocolIndex(protocolId()) != m_ctx.registryIndex || !m_ctx.decoder) {
        selectModule(protocolId());
    }

    // Defaults: thresholds 1.6 V, a memory limit of 50 %, no trace.
    QByteArray blob = moduleParam();
    if (blob.size() >= PAParam::HeaderSize) {
        PASetLE<quint16>(blob.data(), PAParam::ProbeThreshold, 1600);
        PASetLE<quint16>(blob.data(), PAParam::PortThreshold, 1600);
        blob[PAConfig::PCRAMLimit] = 1;
        PASetLE<qint32>(blob.data(), PAConfig::PCRAMPercent, 50);
        blob[PAParam::TraceFlag] = 0;
        m_settings->SaveParam(protocolId(), blob.constData(), blob.size());
        setModuleParam(blob);
    }
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const qint32 f = PAGetFilter(&m_ctx, filter.data(), filter.size(), 0);
    if (f > 0)
        m_settings->SaveFilter(protocolId(), filter.constData(), f, 0);
    m_settings->SaveStats(protocolId(), PAStatistics(&m_ctx, 0), 0);
    return found ? InitResult::Found : InitResult::DefaultSelected;
}

QByteArray PACaptureSession::storedParam() const
{
    const qint32 id = protocolId();
    if (!m_settings || !m_settings->HasParam(id))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(m_settings->ParamBlobOf(id)), m_settings->ParamLength(id));
}

void PACaptureSession::saveStoredParam(const QByteArray &blob)
{
    if (m_settings && !blob.isEmpty())
        m_settings->SaveParam(protocolId(), blob.constData(), blob.size());
}

QByteArray PACaptureSession::moduleParam() const
{
    QByteArray blob(kParamCapacity, '\0');
    const qint32 n = PAGetParam(const_cast<PAModuleCtx *>(&m_ctx), blob.data(), blob.size());
    if (n <= 0)
        return QByteArray();
    blob.truncate(qMin(n, kParamCapacity));
    return blob;
}

bool PACaptureSession::setModuleParam(const QByteArray &blob)
{
    return PASetParam(&m_ctx, blob.isEmpty() ? nullptr : blob.constData(), blob.size());
}

void PACaptureSession::applyStoredParam()
{
    if (!m_settings)
        return;
    const qint32 id = protocolId();
    if (m_settings->HasParam(id))
        PASetParam(&m_ctx, m_settings->ParamBlobOf(id), m_settings->ParamLength(id));
    saveStoredParam(moduleParam());
}

bool PACaptureSession::repetitiveOn() const
{
    const QByteArray stored = storedParam();
    return stored.size() > PAConfig::Repeat && stored[PAConfig::Repeat] != 0;
}

qint32 PACaptureSession::repeatCount() const
{
    const QByteArray stored = storedParam();
    return stored.size() >= PAConfig::RepeatTimes + 4 ? PAGetLE<qint32>(stored.constData(), PAConfig::RepeatTimes) : 0;
}

bool PACaptureSession::memoryStopOn() const
{
    const QByteArray stored = storedParam();
    return stored.size() > PAConfig::PCRAMLimit && stored[PAConfig::PCRAMLimit] != 0;
}

bool PACaptureSession::filterActiveOf(int table) const
{
    if (!m_settings)
        return false;
    const int t = m_singleTable ? 0 : table & 1;
    const quint8 *blob = m_settings->FilterBlobOf(protocolId(), t);
    return blob && m_settings->FilterLength(protocolId(), t) > 4 && blob[4] != 0;
}

void PACaptureSession::setTraceFlag(int mode)
{
    if (!m_settings || !m_settings->HasParam(protocolId()))
        return;
    QByteArray stored = storedParam();
    if (stored.size() > PAParam::TraceFlag) {
        stored[PAParam::TraceFlag] = char(mode);
        saveStoredParam(stored);
    }
    QByteArray blob = moduleParam();
    if (blob.size() > PAParam::TraceFlag) {
        blob[PAParam::TraceFlag] = char(mode);
        setModuleParam(blob);
    }
}

void PACaptureSession::storeCaptureSettings(int traceMode)
{
    if (!m_settings)
        return;
    QByteArray blob = moduleParam();
    if (blob.size() >= PAParam::HeaderSize) {
        // The module records the trace while the include-waveform mode is on.
        blob[PAParam::TraceFlag] = char(traceMode);
        setModuleParam(blob);
        QByteArray stored = storedParam();
        if (stored.size() > PAParam::ModuleByte) {
            stored[PAParam::ModuleByte] = blob[PAParam::ModuleByte];
            saveStoredParam(stored);
        } else {
            saveStoredParam(blob);
        }
    }
    QByteArray filter(PAProtocolSettingsStore::MaxFilterLength, '\0');
    const int f = m_settings->CopyFilter(protocolId(), filter.data(), 0);
    if (f > 0)
        PASetFilter(&m_ctx, filter.constData(), f, 0);
}

void PACaptureSession::saveStatistics()
{
    if (!m_settings)
        return;
    m_settings->SaveStats(protocolId(), PAStatistics(&m_ctx, 0), 0);
    if (!m_singleTable)
        m_settings->SaveStats(protocolId(), PAStatistics(&m_ctx, 1), 1);
}

// ---- row tables ------------------------------------------------------------------------------------

void PACaptureSession::bindTables(bool keepRows)
{
    // Table 1 shows its own rows while the module has two tables, table 0's otherwise.
    PARowTable *second = m_singleTable ? &m_rows[0] : &m_rows[1];
    if (m_models[1]->Mutex() != &second->lock) {
        m_proxies[1]->StopFilter();
        clearSearches(1);   // it searches the rows going
        m_models[1]->SetRowTable(second);
        m_models[1]->SetStartTime(m_models[0]->StartTime());
    }
    if (!keepRows) {
        clearTables();
        for (PADataModel *m : m_models)
            m->ClearRows();
    }
    if (m_singleTable)
        m_currentTable = 0;
    PACapture *worker = m_worker.load();
    if (m_chartMode) {
        // A chart needs only the trace: the worker and the decoder write no rows.
        if (worker)
            worker->SetOutputs(nullptr, nullptr, trace(), traceSummary());
        PASetSinks(&m_ctx, nullptr, trace(), 0, nullptr);
        return;
    }
    applyModuleColumns();
    for (int t = 0; t < 2; ++t) {
        m_proxies[t]->StopFilter();
        m_proxies[t]->setSourceModel(m_models[t]);
        m_proxies[t]->SetSourceStore(m_models[t]->Store());
    }
    if (m_ctx.decoder)
        m_ctx.decoder->AttachStores(&m_rows[0].lock, m_singleTable ? nullptr : &m_rows[1].lock, &m_rows[0].rows,
                                    m_singleTable ? nullptr : &m_rows[1].rows);
    if (worker)
        worker->SetOutputs(m_models[0], m_singleTable ? nullptr : m_models[1], trace(), traceSummary());
    setByteLimit(EnvSetting::value(EnvSetting::ReportDataDisplayByteNumber).toInt() * 8 + 8);
    for (int t = 0; t < 2; ++t)
        m_models[t]->SetBookmarks(&bookmarks(t));
    // The worker hands the decoder its sinks when it starts.
    PASetSinks(&m_ctx, nullptr, nullptr, 0, nullptr);
    for (PADataModel *m : m_models) {
        PADataModel::ResetItemModel(m);
        emit m->UpdateUI();
    }
    if (keepRows) {
        // The kept rows are shown as before: through a filter pass over them
        // where the table's filter is on (the table shows, and its search
        // reads, the rows the pass has examined), else all of them at once.
        for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
            if (filterActiveOf(t))
                m_proxies[t]->StartFilter();
        }
        m_rowsChanged = true;
    }
}

void PACaptureSession::clearTables()
{
    for (PARowTable &table : m_rows) {
        QMutexLocker lock(&table.lock);
        table.rows.Clear();
    }
    resetRowCounts();
    // The models forget the last time they had seen.
    for (PADataModel *m : m_models)
        m->SetRowTable(m->Mutex() == &m_rows[1].lock ? &m_rows[1] : &m_rows[0]);
}

void PACaptureSession::setTrace(WFM_LIST *trace, LaBlockSummary *summary)
{
    m_traceQuery = nullptr;
    m_summaryQuery = nullptr;
    m_trace = trace;
    m_summary = summary;
}

void PACaptureSession::applyModuleColumns()
{
    for (int t = 0; t < 2; ++t) {
        const int table = m_singleTable ? 0 : t;
        QStringList titles;
        QVector<int> kinds;
        const int n = ColumnCount(&m_ctx, table);
        for (int c = 0; c < n; ++c) {
            titles << ColumnTitle(&m_ctx, c, table);
            kinds << ColumnKind(&m_ctx, c, table);
        }
        applyColumns(t, titles, kinds);
    }
}

void PACaptureSession::applyColumns(int table, const QStringList &titles, const QVector<int> &kinds)
{
    const int t = table & 1;
    m_models[t]->SetColumns(titles, kinds);
    m_proxies[t]->SetColumns(titles);
    QStringList again;
    QVector<int> k;
    m_models[t]->GetColumns(again, k);   // publishes the columns for the record match
}

void PACaptureSession::setByteLimit(int bytes)
{
    for (PADataModel *m : m_models)
        m->SetByteLimit(bytes);
}

void PACaptureSession::reloadTimeDisplay()
{
    for (PADataModel *m : m_models)
        m->ReloadTimeDisplay();
}

qint64 PACaptureSession::rowCount(int table) const { return m_models[table & 1]->LockedRowCount(); }

const PACaptureSession::RowCounts &PACaptureSession::countedRows(int table) const
{
    const int t = table & 1;
    RowCounts &c = m_counts[t];
    PADataModel *m = m_models[t];
    const int messageCell = m->columnCount() - 2;
    const int moduleTable = m_singleTable ? 0 : t;
    const quint16 errorColours = m_ctx.errorColours[moduleTable];
    QMutexLocker lock(m->Mutex());
    const PARowStore *store = m->Store();
    const qint64 n = store->Count();
    if (n < c.counted)
        c = RowCounts();   // the rows were cleared
    for (; c.counted < n; ++c.counted) {
        switch (PAClassifyRow(*store->At(quint64(c.counted)), messageCell, errorColours, m_ctx.errorRow,
                              moduleTable)) {
        case PARowKind::Message: ++c.messages; break;
        case PARowKind::Error: ++c.errors; break;
        case PARowKind::Packet: break;
        }
    }
    return c;
}

void PACaptureSession::resetRowCounts() const
{
    for (RowCounts &c : m_counts)
        c = RowCounts();
}

qint64 PACaptureSession::recordCount() const
{
    if (m_chartMode)
        return 0;
    const RowCounts &c = countedRows(moduleTable());
    return qMax<qint64>(0, c.counted - c.messages - c.errors);
}

qint64 PACaptureSession::errorCount() const
{
    return m_chartMode ? 0 : countedRows(moduleTable()).errors;
}

void PACaptureSession::addMessageRow(const QString &text)
{
    if (m_chartMode)
        return;
    m_models[0]->AddMessageRow(text);
    if (!m_singleTable)
        m_models[1]->AddMessageRow(text);
    m_rowsChanged = true;
    pullRows();
}

void PACaptureSession::pullRows()
{
    if (!m_rowsChanged)
        return;
    for (int t = 0; t < (m_singleTable ? 1 : 2); ++t) {
        emit m_models[t]->UpdateUI();
        m_proxies[t]->UpdateRecordSize();
        qint32 reported = 0, examined = 0;
        if (m_proxies[t]->TakeProgress(reported, examined) && examined != reported) {
            emit m_models[t]->UpdateDisplayUI(reported, examined - reported);
            m_proxies[t]->invalidate();
        }
    }
    emit rowsPulled();
}

void PACaptureSession::releaseRows()
{
    {
        QMutexLocker lock(&m_rows[0].lock);
        m_rows[0].rows.Clear();
    }
    resetRowCounts();
    m_models[0]->ResetShownRows();
    PADataModel::ResetItemModel(m_models[0]);
    m_proxies[0]->invalidate();
}

qint64 PACaptureSession::recordOfViewRow(int table, int viewRow) const
{
    PAFilterModel *proxy = m_proxies[table & 1];
    if (viewRow < 0 || viewRow >= proxy->rowCount())
        return -1;
    return proxy->SourceRowOf(viewRow);
}

int PACaptureSession::viewRowOfRecord(int table, qint64 record) const
{
    const int t = table & 1;
    if (record < 0 || record >= m_models[t]->LockedRowCount())
        return -1;
    const qint32 view = m_proxies[t]->ViewRowOf(qint32(record));
    return view >= 0 && view < m_proxies[t]->rowCount() ? view : -1;
}

qint64 PACaptureSession::rowTime(int table, qint64 record) const
{
    PADataModel *m = m_models[table & 1];
    if (record < 0 || record >= m->LockedRowCount())
        return PANoTime;
    return m->RowTime(record);
}

// ---- capture -----------------------------------------------------------------------------------------

bool PACaptureSession::prepareCapture(const StartOptions &options)
{
    if (!hasDevice() || isCapturing() || !m_settings)
        return false;
    // The capture's time origin first: the rows' wall-clock times count from it.
    m_captureStartMs.store(nowMs());
    clearSearches();

    auto *thread = new QThread;
    auto *worker = new PACapture(deviceSlot(), &m_ctx);
    if (m_workerSetup)
        m_workerSetup(worker);
    worker->moveToThread(thread);
    // Every connection from the worker is direct (it runs in the worker's
    // thread, which also deletes the worker); what reaches the GUI thread
    // goes through the session's own queued signals.
    connect(thread, &QThread::started, worker, &PACapture::process);
    connect(worker, &PACapture::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(worker, &PACapture::finished, worker, &QObject::deleteLater, Qt::DirectConnection);
    connect(worker, &PACapture::finished, this, &PACaptureSession::workerFinished, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(worker, &PACapture::SetRunning, this, &PACaptureSession::onWorkerRunning, Qt::DirectConnection);
    connect(worker, &PACapture::ClearRunning, this, &PACaptureSession::onWorkerClearRunning, Qt::DirectConnection);
    connect(worker, &PACapture::sigUpdateSampleRate, this, &PACaptureSession::workerSampleRate, Qt::DirectConnection);
    connect(worker, &PACapture::sigDataLost, this, [this](qint32 count) { m_dataLost.store(count); },
            Qt::DirectConnection);

    selectProtocolOnDevice();
    m_threadStopped.store(false);
    {
        QMutexLocker lock(&m_workerLock);
        m_worker.store(worker);
    }
    m_captureThread = thread;
    connect(thread, &QObject::destroyed, this, [this, thread] {
        if (m_captureThread == thread)
            m_captureThread = nullptr;
    });
    bindTables();
    storeCaptureSettings(options.traceMode);

    // Record limit from the stored capture configuration.
    const QByteArray stored = storedParam();
    m_recordLimit = kDefaultRecordLimit;
    if (stored.size() >= PAConfig::End && stored[PAConfig::LineNumLimit]) {
        const quint32 choice = PAGetLE<quint32>(stored.constData(), PAConfig::LineNumMode);
        const qint64 custom = PAGetLE<quint32>(stored.constData(), PAConfig::LineNumCustom);
        m_recordLimit = choice == 1 ? 50000000 : choice == 2 ? 10000 : qMin<qint64>(custom, 50000000);
    }

    const QDateTime origin = QDateTime::fromMSecsSinceEpoch(m_captureStartMs.load());
    for (PADataModel *m : m_models) {
        m->ClearRows();
        m->SetStartTime(origin);
    }
    PAReset(&m_ctx);
    m_useFileStats = false;
    clearBookmarks();
    resetRowCounts();
    memory()->refresh();
    m_startShare = memoryUsedShare();

    if (repetitiveOn())
        addMessageRow(QStringLiteral("Repetitive %1 times").arg(options.repeatNumber + 1));
    else
        addMessageRow(QStringLiteral("Capture Started"));
    if (options.demonstration)
        addMessageRow(QStringLiteral("Demo mode"));
    m_dataLost.store(0);
    m_rowsChanged = true;
    return true;
}

void PACaptureSession::launchCapture()
{
    if (!m_captureThread || m_captureThread->isRunning())
        return;
    m_captureThread->start();
    m_captureThread->setPriority(QThread::HighPriority);
}

void PACaptureSession::onWorkerRunning()
{
    // Capture thread: flags only (the time origin was taken at the start).
    m_running.store(true);
    m_stopRequested.store(false);
    emit workerRunning();   // queued: captureRunning in the GUI thread
}

void PACaptureSession::onWorkerClearRunning()
{
    // Capture thread: forget the worker under its lock, so a stop request
    // never reaches a worker that has finished.
    {
        QMutexLocker lock(&m_workerLock);
        m_worker.store(nullptr);
    }
    m_running.store(false);
    m_captureEndMs.store(nowMs());
    emit workerEnded();   // queued: onWorkerEnded in the GUI thread
}

void PACaptureSession::onWorkerEnded()
{
    pullRows();
    saveStatistics();
    emit captureEnded();
}

void PACaptureSession::onThreadStopped()
{
    // The worker has finished: its thread ends at once (and deletes itself
    // afterwards); joined here, everything it did is seen.
    if (m_captureThread)
        m_captureThread->wait();
    m_threadStopped.store(true);
    m_running.store(false);
    emit captureThreadStopped();
}

void PACaptureSession::requestStop()
{
    QMutexLocker lock(&m_workerLock);
    if (PACapture *w = m_worker.load())
        w->RequestStop();
}

bool PACaptureSession::waitUntilStopped(int timeoutMs)
{
    if (m_threadStopped.load())
        return true;
    // The worker's end reaches the session as a queued call: the wait keeps
    // the events flowing (user input aside) until it has come.
    QEventLoop loop;
    connect(this, &PACaptureSession::captureThreadStopped, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    if (!m_threadStopped.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_threadStopped.load();
}

PACaptureSession::StopCause PACaptureSession::checkStopConditions()
{
    if (!m_running.load() || m_stopRequested.load())
        return StopCause::None;
    cMemManager *mem = memory();
    bool stop = mem->isFull() || (memoryStopOn() && mem->isOverBudget());
    if (!enoughDiskSpace()) {
        m_stopRequested.store(true);
        return StopCause::DiskFull;
    }
    if (m_models[0]->LockedRowCount() >= m_recordLimit)
        stop = true;
    if (!stop)
        return StopCause::None;
    m_stopRequested.store(true);
    return StopCause::Limit;
}

double PACaptureSession::memoryUsedShare()
{
    cMemManager *mem = memory();
    const int limit = memoryStopOn() ? mem->memoryPercent() : 100;
    return limit > 0 ? mem->usedPercent() * 100 / limit : 0;
}

PACaptureEstimate PACaptureSession::captureEstimate()
{
    const qint64 start = m_captureStartMs.load();
    const qint64 elapsed = start > 0 ? qMax<qint64>(0, nowMs() - start) : 0;
    return PAEstimateCapture(elapsed, m_startShare, memoryUsedShare(), m_models[0]->LockedRowCount(), m_recordLimit);
}

PACaptureEstimate PAEstimateCapture(qint64 elapsedMs, double startShare, double share, qint64 rows, qint64 rowLimit)
{
    PACaptureEstimate e;
    const double rowShare = rowLimit > 0 ? double(rows) * 100 / double(rowLimit) : 0;
    e.percent = qBound(0.0, qMax(share, rowShare), 100.0);
    if (share >= 100 || (rowLimit > 0 && rows >= rowLimit)) {
        e.remainingMs = 0;
        return e;
    }
    if (elapsedMs <= 0)
        return e;
    const auto sooner = [&e](double ms) {
        const qint64 v = qint64(qMin(ms, 1e15));
        e.remainingMs = e.remainingMs < 0 ? v : qMin(e.remainingMs, v);
    };
    const double growth = share - startShare;
    if (growth >= PACaptureEstimate::MinGrowth && growth * 100 >= PACaptureEstimate::MinProgress * (100 - startShare))
        sooner(double(elapsedMs) * (100 - share) / growth);
    if (rows > 0 && rowLimit > 0 && rowShare >= PACaptureEstimate::MinProgress)
        sooner(double(elapsedMs) * double(rowLimit - rows) / double(rows));
    return e;
}

bool PACaptureSession::enoughDiskSpace()
{
    const QStorageInfo info(EnvSetting::value(EnvSetting::WorkingDirectory).toString());
    if (!info.isValid() || !info.isReady())
        return true;
    return info.bytesAvailable() / 1048576 > 100;
}
