#include "remote/KvVISA.h"

#include "remote/KvVISATransport.h"

#include <QBrush>
#include <QDateTime>
#include <QStandardItemModel>
#include <QRandomGenerator>

namespace {
// Job ids are drawn from 0..32767, as clients of the RPC library expect.
constexpr quint32 kJobIdRange = 32768;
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
    m_history->appendRow({new QStandardItem(logTime(time)), new QStandardItem(text)});
    trim(m_history);
}

void KvVISA::appendResult()
{
    QString answer;
    if (m_result.uiCmdResult == RemoteResultError)
        answer = QStringLiteral("Error Code: %1").arg(m_result.uiStatus);
    else if (m_result.uiCmdResult == RemoteResultLargeData)
        answer = QStringLiteral("Large Data");
    else
        answer = QString::fromUtf8(m_result.baResponse);
    QList<QStandardItem *> row{new QStandardItem(logTime(m_result.i64Time)), new QStandardItem(m_result.strCommand),
                               new QStandardItem(answer)};
    if (m_result.uiCmdResult == RemoteResultError) {
        for (QStandardItem *item : row)
            item->setForeground(QBrush(Qt::red));
    }
    m_results->appendRow(row);
    trim(m_results);
}

KvVISA::~KvVISA()
{
    stopServers();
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

bool KvVISA::startRpcServer(quint16)
{
    return false;
}

void KvVISA::stopServer(RemoteHostType host)
{
    if (host == RemoteHostLocal) {
        delete m_local;
        m_local = nullptr;
    } else if (host == RemoteHostTcp) {
        delete m_tcp;
        m_tcp = nullptr;
    }
}

void KvVISA::stopServers()
{
    stopServer(RemoteHostTcp);
    stopServer(RemoteHostLocal);
    m_pending.clear();
}

bool KvVISA::isListening(RemoteHostType host) const
{
    if (host == RemoteHostLocal)
        return m_local && m_local->isListening();
    if (host == RemoteHostTcp)
        return m_tcp && m_tcp->isListening();
    return false;
}

QString KvVISA::serverError(RemoteHostType host) const
{
    if (host == RemoteHostLocal)
        return m_local ? m_local->errorString() : QString();
    if (host == RemoteHostTcp)
        return m_tcp ? m_tcp->errorString() : QString();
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
    // A random start, then the next free id: bounded even when many are pending.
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

void KvVISA::submitCommand(const QByteArray &line, KvVISAConnection *origin)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QString text = QString::fromUtf8(line);
    const quint32 jobId = newJobId();
    m_pending.insert(jobId, PendingJob{text, origin});
    appendHistory(now, QStringLiteral("ViWrite(%1, \"%2\")").arg(jobId).arg(text));
    const RemoteCommand cmd = makeRemoteCommand(text, m_table, m_count);
    m_result.i64Time = now;
    m_result.strCommand = text;
    m_result.uiJobId = jobId;
    emit receivedCommand(jobId, cmd.uiFnpIndex, cmd.uiFlag, cmd.iaPara, cmd.iaRegExpStr);
}

quint32 KvVISA::ViWrite(quint32 *jobId, const char *line)
{
    submitCommand(QByteArray(line ? line : ""), nullptr);
    if (jobId)
        *jobId = m_result.uiJobId;
    return 0;
}

void KvVISA::submitJson(const QByteArray &payload, KvVISAConnection *origin)
{
    // The frame carries no job id; one is given here so that the answer finds
    // its way back to this client.
    const quint32 jobId = newJobId();
    m_pending.insert(jobId, PendingJob{QString(), origin});
    m_result.i64Time = QDateTime::currentMSecsSinceEpoch();
    m_result.uiJobId = jobId;
    emit receivedJSONFile(jobId, payload);
}

quint32 KvVISA::sendJsonFile(quint32 jobId, const char *payload)
{
    m_result.i64Time = QDateTime::currentMSecsSinceEpoch();
    m_result.uiJobId = jobId;
    emit receivedJSONFile(jobId, QByteArray(payload ? payload : ""));
    return 0;
}

void KvVISA::storeResult(quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse)
{
    m_result.uiCmdResult = uiCmdResult;
    m_result.uiStatus = uiStatus;
    m_result.baResponse = baResponse;
    appendResult();
}

void KvVISA::storeResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse)
{
    storeResult(uiCmdResult, uiStatus, baResponse);
    // The answer goes to the client that sent this job, never to another.
    const auto it = m_pending.constFind(uiJobId);
    if (it == m_pending.constEnd())
        return;
    const QPointer<KvVISAConnection> origin = it->origin;
    m_pending.erase(it);
    if (origin)
        origin->sendAnswer(uiCmdResult, uiStatus, baResponse);
}

void KvVISA::storeJSONResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QString &strConfigType,
                               const QByteArray &baResponse)
{
    m_result.strCommand = QStringLiteral("JSON configuration: %1")
                              .arg(strConfigType.isEmpty() ? QStringLiteral("Unknown") : strConfigType);
    storeResult(uiCmdResult, uiStatus, baResponse);
    const QPointer<KvVISAConnection> origin = m_pending.take(uiJobId).origin;
    if (origin)
        origin->sendAnswer(uiCmdResult, uiStatus, baResponse);
}
