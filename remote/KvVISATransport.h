#pragma once
// The socket transports of the remote-control server: KvVISALocal (a local
// socket, reachable by the current user only) and KvVISATCP (a TCP address,
// loopback unless another is given). Each accepted client gets a
// KvVISAConnection, which reassembles its frames, hands commands and JSON
// payloads to the engine and writes the answers of its own commands back.
// Nothing here waits on a client: answers are queued on the socket and a
// client that stops reading is closed once its backlog passes a bound.

#include "remote/RemoteFrame.h"

#include <QObject>
#include <QPointer>

class QIODevice;
class QLocalServer;
class QTcpServer;
class QTimer;
class KvVISA;

class KvVISAConnection : public QObject
{
    Q_OBJECT
public:
    KvVISAConnection(KvVISA *engine, QIODevice *socket, bool local, QObject *parent);

    // Writes the frames of one answer (text or raw by the transport's rule).
    void sendAnswer(quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse);
    bool isOpen() const;
    QIODevice *socket() const { return m_socket; }

    // How long an incomplete frame may wait for its remaining bytes before it
    // is dropped with a status answer.
    static void setStallTimeoutMs(int ms);
    // Largest backlog of unsent answer bytes before the client is closed.
    static constexpr qint64 MaxBacklog = qint64(256) << 20;

signals:
    void closed(KvVISAConnection *self);

private:
    void onReadyRead();
    void onStalled();
    void drop(const RemoteFrameReader::Item &item);
    void write(const QByteArray &bytes);

    KvVISA *m_engine;
    QIODevice *m_socket;
    bool m_local;
    RemoteFrameReader m_reader;
    QTimer *m_stall;
    bool m_reading = false;
};

class KvVISATransport : public QObject
{
    Q_OBJECT
public:
    KvVISATransport(KvVISA *engine, bool local);
    int clientCount() const { return m_connections.size(); }

protected:
    void adopt(QIODevice *socket);
    void dropClients();

    KvVISA *m_engine;
    bool m_local;
    QList<QPointer<KvVISAConnection>> m_connections;
};

class KvVISALocal : public KvVISATransport
{
    Q_OBJECT
public:
    explicit KvVISALocal(KvVISA *engine);
    ~KvVISALocal() override;
    // Listens under the name, reachable by the current user only. A live
    // server of another instance under the name is never taken over; a
    // leftover socket of an ended run is removed first.
    bool listen(const QString &name);
    void close();
    bool isListening() const;
    QString errorString() const;
    QString fullServerName() const;

private:
    void onNewConnection();
    QLocalServer *m_server = nullptr;
};

class KvVISATCP : public KvVISATransport
{
    Q_OBJECT
public:
    explicit KvVISATCP(KvVISA *engine);
    ~KvVISATCP() override;
    // An empty address means the loopback address.
    bool listen(const QString &address, quint16 port);
    void close();
    bool isListening() const;
    QString errorString() const;
    quint16 serverPort() const;

private:
    void onNewConnection();
    QTcpServer *m_server = nullptr;
};
