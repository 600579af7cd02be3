#pragma once
// KvVISA: the remote-control server object. It listens on a local socket (or,
// when selected, on the RPC transport) under its server name, turns command
// lines into command ids through the command table and hands them to the main
// window with receivedCommand; answers come back through storeResponse.
//
// This file holds the server object, its transports' start and stop and the
// signal/slot surface the main window is wired to. The command-line protocol
// itself is added by the remote-control subsystem (parseCommandLine is its
// seam).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// One row of the command tree: level in the tree, keyword, flag bits, command id.
struct KvVISACommand {
    int level;
    const char *keyword;
    quint32 flags;
    quint32 id;
};

class KvVISA : public QObject
{
    Q_OBJECT
public:
    explicit KvVISA(const QString &serverName, QObject *parent = nullptr);
    ~KvVISA() override;

    const QString &serverName() const { return m_serverName; }

    void setCommandTable(const KvVISACommand *table, int count);
    const KvVISACommand *commandTable() const { return m_table; }
    int commandCount() const { return m_count; }

    // False at once when the local transport already listens; otherwise a new
    // local transport listens under the server name, reachable by this user
    // only. A live server of another instance under the same name is left
    // alone (this one then does not listen).
    bool startLocalServer();
    // False at once when the RPC transport runs; there is no RPC library on
    // this platform, so it never starts and the caller falls back to the
    // local transport.
    bool startRpcServer(quint16 port);
    void stopServers();

    bool isLocalListening() const;
    QString localServerFullName() const;
    int clientCount() const { return m_clients.size(); }

signals:
    void receivedCommand(quint32 uiJobId, quint32 uiFnpIndex, quint32 uiFlag, const QStringList &iaPara,
                         const QStringList &iaRegExpStr);
    void receivedJSONFile(quint32 uiJobId, const QByteArray &baPayload);
    void requestJSONFile(quint32 uiJobId, qint32 iConfigType, qint64 i64Count);

public slots:
    void storeResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse);
    void storeJSONResponse(quint32 uiJobId, quint32 uiCmdResult, quint32 uiStatus, const QString &strConfigType,
                           const QByteArray &baResponse);

protected:
    // Seam for the command protocol: one received line of a client. The
    // default keeps nothing (no command is understood yet).
    virtual void parseCommandLine(QLocalSocket *client, const QByteArray &line);
    // A new job id whose answer (storeResponse) goes back to this client.
    quint32 registerJob(QLocalSocket *client);

private:
    void onNewConnection();
    void onClientReadyRead(QLocalSocket *client);

    QString m_serverName;
    const KvVISACommand *m_table = nullptr;
    int m_count = 0;
    QLocalServer *m_local = nullptr;
    QList<QPointer<QLocalSocket>> m_clients;
    QHash<quint32, QPointer<QLocalSocket>> m_jobs;
    quint32 m_nextJob = 1;
};
