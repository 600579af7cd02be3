#pragma once
// KvVISA: the remote-control server object. Its transports (a local socket
// and, when started, a TCP server) take framed command lines and JSON
// payloads from clients; the engine gives each a job id, parses the line,
// looks its header up in the command tree and emits receivedCommand for the
// main window. The answer comes back through storeResponse and goes to the
// client that sent that job, whichever transport it came by.

#include "remote/RemoteCommand.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class KvVISAConnection;
class QStandardItemModel;
class KvVISALocal;
class KvVISATCP;

class KvVISA : public QObject
{
    Q_OBJECT
public:
    explicit KvVISA(const QString &serverName, QObject *parent = nullptr);
    ~KvVISA() override;

    const QString &serverName() const { return m_serverName; }

    // The command tree (not owned). Until it is set every path yields 0.
    void setCommandTable(const RemoteCommandNode *table, int count);
    const RemoteCommandNode *commandTable() const { return m_table; }
    int commandCount() const { return m_count; }

    // False at once when the local transport already listens; otherwise a new
    // local transport listens under the server name, reachable by this user
    // only. A live server of another instance under the same name is left
    // alone (this one then does not listen).
    bool startLocalServer();
    // False when the TCP transport already listens or the address and port
    // cannot be taken. An empty address listens on the loopback address.
    bool startTcpServer(const QString &address, quint16 port);
    // False at once when the RPC transport runs; there is no RPC library on
    // this platform yet, so it never starts and the caller falls back to the
    // local transport.
    bool startRpcServer(quint16 port);
    void stopServer(RemoteHostType host);
    void stopServers();

    bool isListening(RemoteHostType host) const;
    QString serverError(RemoteHostType host) const;
    bool isLocalListening() const { return isListening(RemoteHostLocal); }
    QString localServerFullName() const;
    quint16 tcpServerPort() const;
    int clientCount() const;

    // Submits one command line (UTF-8); the job id is written to *jobId.
    // Returns 0. An in-process caller reads the answer from lastResult().
    quint32 ViWrite(quint32 *jobId, const char *line);
    // Submits a JSON payload under the given job id. Returns 0.
    quint32 sendJsonFile(quint32 jobId, const char *payload);
    const RemoteResult &lastResult() const { return m_result; }

    // The call history ("Timestamp", "Input") and the results ("Timestamp",
    // "Command", "Return"; error rows in red), each at most MaxLogRows rows.
    QStandardItemModel *historyModel() const { return m_history; }
    QStandardItemModel *resultModel() const { return m_results; }
    void clearHistory();
    void clearResults();
    static constexpr int MaxLogRows = 10000;
    int pendingJobCount() const { return m_pending.size(); }

    // Called by the socket transports for a client's frames.
    void submitCommand(const QByteArray &line, KvVISAConnection *origin);
    void submitJson(const QByteArray &payload, KvVISAConnection *origin);

signals:
    void receivedCommand(quint32 uiJobId, quint32 uiFnpIndex, quint32 uiFlag, const QStringList &iaPara,
                         const QStringList &iaRegExpStr);
    void receivedJSONFile(quint32 uiJobId, const QByteArray &baPayload);
    void requestJSONFile(quint32 uiJobId, qint32 iConfigType, qint64 i64Count);

public slots:
    void storeResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse);
    void storeJSONResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QString &strConfigType,
                           const QByteArray &baResponse);

private:
    struct PendingJob {
        QString command;
        QPointer<KvVISAConnection> origin;   // null for in-process callers
    };
    quint32 newJobId();
    void storeResult(quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse);
    void appendHistory(qint64 time, const QString &text);
    void appendResult();

    QString m_serverName;
    const RemoteCommandNode *m_table = nullptr;
    int m_count = 0;
    KvVISALocal *m_local = nullptr;
    KvVISATCP *m_tcp = nullptr;
    QHash<quint32, PendingJob> m_pending;
    RemoteResult m_result;
    QStandardItemModel *m_history;
    QStandardItemModel *m_results;
};
