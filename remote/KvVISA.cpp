#include "remote/KvVISA.h"

#include "remote/KvVISARPC.h"
#include "remote/KvVISATransport.h"

#include <QBrush>
#include <QDateTime>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>

namespace {
// Job ids are drawn from 0..32767, as clients of the RPC library expect.
constexpr quint32 kJobIdRange = 32768;
// Result codes of the client operations.
constexpr quint32 kNoResultInTime = 7;
constexpr quint32 kBadBufferSize = 9;
constexpr quint32 kNoJsonInTime = 15;

std::atomic<KvVISA *> g_engine{nullptr};
} // namespace

namespace {

QString logTime(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

void trim(QStandardItemModel *model)
{
    const int over = model->rowCount() - KvVISA::MaxLogRows;
    if (over > 0)
        model->removeRows(0, over);
}

} // namespace

KvVISA::KvVISA(const QString &serverName, QObject *parent)
    : QObject(parent),
      m_serverName(serverName),
      m_history(new QStandardItemModel(0, 2, this)),
      m_results(new QStandardItemModel(0, 3, this))
{
    m_history->setHorizontalHeaderLabels({tr("Timestamp"), tr("Input")});
    m_results->setHorizontalHeaderLabels({tr("Timestamp"), tr("Command"), tr("Return")});
    g_engine.store(this);
}

KvVISA *KvVISA::instance()
{
    return g_engine.load();
}

void KvVISA::clearHistory()
{
    m_history->removeRows(0, m_history->rowCount());
}

void KvVISA::clearResults()
{
    m_results->removeRows(0, m_results->rowCount());
}

void KvVISA::appendHistory(qint64 time, const QString &text)
{
    // The model belongs to the GUI thread: a caller on another thread hands
    // the row over (queued, so rows keep their call order).
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, time, text] { appendHistory(time, text); }, Qt::QueuedConnection);
        return;
    }
    m_history->appendRow({new QStandardItem(logTime(time)), new QStandardItem(text)});
    trim(m_history);
}

void KvVISA::appendResult(const RemoteResult &result)
{
    QString answer;
    if (result.uiCmdResult == RemoteResultError)
        answer = QStringLiteral("Error Code: %1").arg(result.uiStatus);
    else if (result.uiCmdResult == RemoteResultLargeData)
        answer = QStringLiteral("Large Data");
    else
        answer = QString::fromUtf8(result.baResponse);
    QList<QStandardItem *> row{new QStandardItem(logTime(result.i64Time)), new QStandardItem(result.strCommand),
                               new QStandardItem(answer)};
    if (result.uiCmdResult == RemoteResultError) {
        for (QStandardItem *item : row)
            item->setForeground(QBrush(Qt::red));
    }
    m_results->appendRow(row);
    trim(m_results);
}

KvVISA::~KvVISA()
{
    {
        std::lock_guard<std::mutex> lock(m_responseLock);
        m_closing = true;
    }
    m_responseReady.notify_all();
    stopServers();
    KvVISA *self = this;
    g_engine.compare_exchange_strong(self, nullptr);
}

int KvVISA::pendingJobCount() const
{
    QMutexLocker lock(&m_pendingLock);
    return m_pending.size();
}

RemoteResult KvVISA::lastResult() const
{
    std::lock_guard<std::mutex> lock(m_responseLock);
    return m_result;
}

void KvVISA::setCommandTable(const RemoteCommandNode *table, int count)
{
    m_table = table;
    m_count = table ? count : 0;
}

bool KvVISA::startLocalServer()
{
    if (isListening(RemoteHostLocal))
        return false;
    delete m_local;
    m_local = new KvVISALocal(this);
    return m_local->listen(m_serverName);
}

bool KvVISA::startTcpServer(const QString &address, quint16 port)
{
    if (isListening(RemoteHostTcp))
        return false;
    delete m_tcp;
    m_tcp = new KvVISATCP(this);
    return m_tcp->listen(address, port);
}

bool KvVISA::startRpcServer(quint16 port)
{
    if (isListening(RemoteHostRpc))
        return false;
    delete m_rpc;
    m_rpc = new KvVISARPC(this);
    m_rpc->setHandler(0, reinterpret_cast<void *>(&KvVISA_ViWrite));
    m_rpc->setHandler(1, reinterpret_cast<void *>(&KvVISA_ViRead));
    m_rpc->setHandler(2, reinterpret_cast<void *>(&KvVISA_waitRemoteResult));
    m_rpc->setHandler(3, reinterpret_cast<void *>(&KvVISA_sendJsonFile));
    m_rpc->setHandler(4, reinterpret_cast<void *>(&KvVISA_requestJsonFile));
    return m_rpc->start(port);
}

void KvVISA::stopServer(RemoteHostType host)
{
    if (host == RemoteHostLocal) {
        delete m_local;
        m_local = nullptr;
    } else if (host == RemoteHostTcp) {
        delete m_tcp;
        m_tcp = nullptr;
    } else if (host == RemoteHostRpc && m_rpc) {
        if (m_rpc->isListening())
            m_rpc->close();
        delete m_rpc;
        m_rpc = nullptr;
    }
}

void KvVISA::stopServers()
{
    stopServer(RemoteHostTcp);
    stopServer(RemoteHostRpc);
    stopServer(RemoteHostLocal);
    QMutexLocker lock(&m_pendingLock);
    m_pending.clear();
}

bool KvVISA::isListening(RemoteHostType host) const
{
    if (host == RemoteHostLocal)
        return m_local && m_local->isListening();
    if (host == RemoteHostTcp)
        return m_tcp && m_tcp->isListening();
    if (host == RemoteHostRpc)
        return m_rpc && m_rpc->isListening();
    return false;
}

QString KvVISA::serverError(RemoteHostType host) const
{
    if (host == RemoteHostLocal)
        return m_local ? m_local->errorString() : QString();
    if (host == RemoteHostTcp)
        return m_tcp ? m_tcp->errorString() : QString();
    if (host == RemoteHostRpc)
        return m_rpc ? m_rpc->errorText() : QString();
    return QString();
}

QString KvVISA::localServerFullName() const
{
    return m_local ? m_local->fullServerName() : QString();
}

quint16 KvVISA::tcpServerPort() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

int KvVISA::clientCount() const
{
    return (m_local ? m_local->clientCount() : 0) + (m_tcp ? m_tcp->clientCount() : 0);
}

quint32 KvVISA::newJobId()
{
    // Called with the pending-jobs lock held. A random start, then the next
    // free id: bounded even when many are pending.
    const quint32 start = QRandomGenerator::global()->bounded(kJobIdRange);
    for (quint32 i = 0; i < kJobIdRange; ++i) {
        const quint32 id = (start + i) % kJobIdRange;
        if (!m_pending.contains(id))
            return id;
    }
    // Every id is pending (answers that never came): the oldest are given up.
    m_pending.clear();
    return start;
}

void KvVISA::beginRequest(qint64 time, quint32 jobId, const QString *command)
{
    std::lock_guard<std::mutex> lock(m_responseLock);
    m_ready = false;
    m_result.i64Time = time;
    m_result.uiJobId = jobId;
    if (command)
        m_result.strCommand = *command;
}

bool KvVISA::waitReady(int ms)
{
    std::unique_lock<std::mutex> lock(m_responseLock);
    m_responseReady.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_ready || m_closing; });
    return m_ready && !m_closing;
}

quint32 KvVISA::copyAnswer(char *buffer, qint64 bufferSize, qint64 *returnedCount)
{
    std::lock_guard<std::mutex> lock(m_responseLock);
    if (m_result.uiStatus != 0)
        return m_result.uiStatus;
    const qint64 count = qMin<qint64>(bufferSize, m_result.baResponse.size());
    if (buffer && count > 0)
        std::memcpy(buffer, m_result.baResponse.constData(), size_t(count));
    else if (buffer && bufferSize > 0)
        buffer[0] = 0;
    if (returnedCount)
        *returnedCount = count;
    return 0;
}

void KvVISA::submitCommand(const QByteArray &line, KvVISAConnection *origin, quint32 *jobIdOut)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString text = QString::fromUtf8(line);
    quint32 jobId = 0;
    {
        QMutexLocker lock(&m_pendingLock);
        jobId = newJobId();
        m_pending.insert(jobId, PendingJob{text, origin});
    }
    if (jobIdOut)
        *jobIdOut = jobId;
    appendHistory(now, QStringLiteral("ViWrite(%1, \"%2\")").arg(jobId).arg(text));
    const RemoteCommand cmd = makeRemoteCommand(text, m_table, m_count);
    beginRequest(now, jobId, &text);
    // In the GUI thread the main window runs the command within this emit; from
    // another thread the signal is queued to it.
    emit receivedCommand(jobId, cmd.uiFnpIndex, cmd.uiFlag, cmd.iaPara, cmd.iaRegExpStr);
}

quint32 KvVISA::ViWrite(quint32 *jobId, const char *line)
{
    quint32 id = 0;
    submitCommand(QByteArray(line ? line : ""), nullptr, &id);
    if (jobId)
        *jobId = id;
    return 0;
}

quint32 KvVISA::ViRead(quint32 jobId, char *buffer, qint64 bufferSize, qint64 *returnedCount)
{
    auto address = [](const void *p) {
        return QStringLiteral("0x%1").arg(quintptr(p), 16, 16, QLatin1Char('0'));
    };
    appendHistory(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("ViRead(%1, %2, %3, %4)")
                                                           .arg(jobId)
                                                           .arg(address(buffer))
                                                           .arg(bufferSize)
                                                           .arg(address(returnedCount)));
    if (bufferSize <= 0)
        return kBadBufferSize;
    if (!waitReady(m_readWaitMs))
        return kNoResultInTime;
    return copyAnswer(buffer, bufferSize, returnedCount);
}

quint32 KvVISA::waitRemoteResult()
{
    // Bounded: a client thread never hangs on an answer that cannot come.
    if (!waitReady(WaitResultMs))
        return kNoResultInTime;
    std::lock_guard<std::mutex> lock(m_responseLock);
    return m_result.uiStatus;
}

void KvVISA::submitJson(const QByteArray &payload, KvVISAConnection *origin)
{
    // The frame carries no job id; one is given here so that the answer finds
    // its way back to this client.
    quint32 jobId = 0;
    {
        QMutexLocker lock(&m_pendingLock);
        jobId = newJobId();
        m_pending.insert(jobId, PendingJob{QString(), origin});
    }
    beginRequest(QDateTime::currentMSecsSinceEpoch(), jobId, nullptr);
    emit receivedJSONFile(jobId, payload);
}

quint32 KvVISA::sendJsonFile(quint32 jobId, const char *payload)
{
    beginRequest(QDateTime::currentMSecsSinceEpoch(), jobId, nullptr);
    emit receivedJSONFile(jobId, QByteArray(payload ? payload : ""));
    return 0;
}

quint32 KvVISA::requestJsonFile(qint32 jobId, qint32 configType, char *buffer, qint64 bufferSize,
                                qint64 *returnedCount)
{
    beginRequest(QDateTime::currentMSecsSinceEpoch(), quint32(jobId), nullptr);
    emit requestJSONFile(quint32(jobId), configType, bufferSize);
    if (!waitReady(m_readWaitMs))
        return kNoJsonInTime;
    return copyAnswer(buffer, qMax<qint64>(bufferSize, 0), returnedCount);
}

void KvVISA::storeResult(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse,
                         const QString *command)
{
    RemoteResult copy;
    bool awaited = false;
    {
        std::lock_guard<std::mutex> lock(m_responseLock);
        // Only the answer of the request in progress completes its wait; a
        // late answer of an earlier job is logged under its own job and never
        // taken as this request's.
        awaited = uiJobId == m_result.uiJobId;
        copy = m_result;
        copy.uiJobId = uiJobId;
        copy.uiCmdResult = uiCmdResult;
        copy.uiStatus = uiStatus;
        copy.baResponse = baResponse;
        if (command)
            copy.strCommand = *command;
        if (awaited)
            m_result = copy;
    }
    appendResult(copy);
    if (!awaited)
        return;
    {
        std::lock_guard<std::mutex> lock(m_responseLock);
        m_ready = true;
    }
    m_responseReady.notify_all();
}

void KvVISA::storeResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse)
{
    storeResult(uiJobId, uiCmdResult, uiStatus, baResponse);
    // The answer goes to the client that sent this job, never to another.
    QPointer<KvVISAConnection> origin;
    {
        QMutexLocker lock(&m_pendingLock);
        const auto it = m_pending.constFind(uiJobId);
        if (it == m_pending.constEnd())
            return;
        origin = it->origin;
        m_pending.erase(it);
    }
    if (origin)
        origin->sendAnswer(uiCmdResult, uiStatus, baResponse);
}

void KvVISA::storeJSONResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QString &strConfigType,
                               const QByteArray &baResponse)
{
    const QString command = QStringLiteral("JSON configuration: %1")
                                .arg(strConfigType.isEmpty() ? QStringLiteral("Unknown") : strConfigType);
    storeResult(uiJobId, uiCmdResult, uiStatus, baResponse, &command);
    QPointer<KvVISAConnection> origin;
    {
        QMutexLocker lock(&m_pendingLock);
        origin = m_pending.take(uiJobId).origin;
    }
    if (origin)
        origin->sendAnswer(uiCmdResult, uiStatus, baResponse);
}

// ---------------------------------------------------------------- entry points

extern "C" {

quint32 KvVISA_ViWrite(quint32 *jobId, const char *line)
{
    KvVISA *engine = KvVISA::instance();
    return engine ? engine->ViWrite(jobId, line) : KvVISANoEngine;
}

quint32 KvVISA_ViRead(quint32 jobId, char *buffer, qint64 bufferSize, qint64 *returnedCount)
{
    KvVISA *engine = KvVISA::instance();
    return engine ? engine->ViRead(jobId, buffer, bufferSize, returnedCount) : KvVISANoEngine;
}

quint32 KvVISA_waitRemoteResult()
{
    KvVISA *engine = KvVISA::instance();
    return engine ? engine->waitRemoteResult() : KvVISANoEngine;
}

quint32 KvVISA_sendJsonFile(quint32 jobId, const char *payload)
{
    KvVISA *engine = KvVISA::instance();
    return engine ? engine->sendJsonFile(jobId, payload) : KvVISANoEngine;
}

quint32 KvVISA_requestJsonFile(qint32 jobId, qint32 configType, char *buffer, qint64 bufferSize,
                               qint64 *returnedCount)
{
    KvVISA *engine = KvVISA::instance();
    return engine ? engine->requestJsonFile(jobId, configType, buffer, bufferSize, returnedCount)
                  : KvVISANoEngine;
}

} // extern "C"
