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
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <condition_variable>
#include <mutex>

class KvVISAConnection;
class QStandardItemModel;
class KvVISALocal;
class KvVISARPC;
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
    // False at once when the RPC library serves; otherwise loads the library
    // from the program's folder, registers the five entry points and starts
    // it on the port (serverError(RemoteHostRpc) says why it did not).
    bool startRpcServer(quint16 port);
    void stopServer(RemoteHostType host);
    void stopServers();

    bool isListening(RemoteHostType host) const;
    QString serverError(RemoteHostType host) const;
    bool isLocalListening() const { return isListening(RemoteHostLocal); }
    QString localServerFullName() const;
    quint16 tcpServerPort() const;
    int clientCount() const;

    // ---- client operations (any thread) ------------------------------------------
    // Submits one command line (UTF-8); the job id is written to *jobId.
    // Returns 0. Called in the GUI thread the command has run and its answer
    // is stored when this returns; from another thread it runs later in the
    // GUI thread and the caller collects the answer with ViRead.
    quint32 ViWrite(quint32 *jobId, const char *line);
    // Waits up to ReadWaitMs for the answer of the last command and copies at
    // most bufferSize of its bytes (no terminating zero; one zero byte when
    // there is nothing to copy). Returns 0, 9 (bufferSize not above 0), 7 (no
    // answer in time) or the answer's error code (nothing copied). The answer
    // stays readable until the next ViWrite.
    quint32 ViRead(quint32 jobId, char *buffer, qint64 bufferSize, qint64 *returnedCount);
    // Waits for the answer (at most WaitResultMs; 7 when none came) and
    // returns its status.
    quint32 waitRemoteResult();
    static constexpr int WaitResultMs = 60000;
    // Submits a JSON payload under the given job id. Returns 0.
    quint32 sendJsonFile(quint32 jobId, const char *payload);
    // Asks for a JSON configuration of a type and copies the answer as ViRead
    // does. Returns 0, 15 (no answer in time) or the answer's error code.
    quint32 requestJsonFile(qint32 jobId, qint32 configType, char *buffer, qint64 bufferSize,
                            qint64 *returnedCount);
    // The request in progress and the last result stored (a copy).
    RemoteResult lastResult() const;
    static constexpr int ReadWaitMs = 3000;
    // Test seam: the wait of ViRead and requestJsonFile.
    void setReadWaitMs(int ms) { m_readWaitMs = ms; }

    // The one engine of the process (null before it is made and after it is
    // gone); the entry points below and the monitor reach it through this.
    static KvVISA *instance();

    // The call history ("Timestamp", "Input") and the results ("Timestamp",
    // "Command", "Return"; error rows in red), each at most MaxLogRows rows.
    QStandardItemModel *historyModel() const { return m_history; }
    QStandardItemModel *resultModel() const { return m_results; }
    void clearHistory();
    void clearResults();
    static constexpr int MaxLogRows = 10000;
    int pendingJobCount() const;

    // Called by the socket transports for a client's frames.
    void submitCommand(const QByteArray &line, KvVISAConnection *origin, quint32 *jobId = nullptr);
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
    void beginRequest(qint64 time, quint32 jobId, const QString *command);
    bool waitReady(int ms);
    quint32 copyAnswer(char *buffer, qint64 bufferSize, qint64 *returnedCount);
    void storeResult(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse,
                     const QString *command = nullptr);
    void appendHistory(qint64 time, const QString &text);
    void appendResult(const RemoteResult &result);

    QString m_serverName;
    const RemoteCommandNode *m_table = nullptr;
    int m_count = 0;
    KvVISALocal *m_local = nullptr;
    KvVISATCP *m_tcp = nullptr;
    KvVISARPC *m_rpc = nullptr;
    mutable QMutex m_pendingLock;
    QHash<quint32, PendingJob> m_pending;
    // The request in progress and the last result, handed between threads.
    mutable std::mutex m_responseLock;
    std::condition_variable m_responseReady;
    bool m_ready = false;
    bool m_closing = false;   // waiting clients give up (the engine goes)
    RemoteResult m_result;
    int m_readWaitMs = ReadWaitMs;
    QStandardItemModel *m_history;
    QStandardItemModel *m_results;
};

// The handler entry points of the client operations, C-callable, in the order
// of their indexes 0..4. Each calls the operation on KvVISA::instance() and
// returns 1000 when there is no engine.
extern "C" {
quint32 KvVISA_ViWrite(quint32 *jobId, const char *line);
quint32 KvVISA_ViRead(quint32 jobId, char *buffer, qint64 bufferSize, qint64 *returnedCount);
quint32 KvVISA_waitRemoteResult();
quint32 KvVISA_sendJsonFile(quint32 jobId, const char *payload);
quint32 KvVISA_requestJsonFile(qint32 jobId, qint32 configType, char *buffer, qint64 bufferSize,
                               qint64 *returnedCount);
}
constexpr quint32 KvVISANoEngine = 1000;
