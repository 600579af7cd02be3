#include "remote/KvVISATransport.h"

#include "remote/KvVISA.h"

#include <QDebug>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {
int g_stallTimeoutMs = 1000;
// The status answer of a frame that cannot be used: the answer of a command
// line nobody knows.
constexpr quint32 kUnknownCommand = 9998;
} // namespace

void KvVISAConnection::setStallTimeoutMs(int ms)
{
    g_stallTimeoutMs = ms;
}

KvVISAConnection::KvVISAConnection(KvVISA *engine, QIODevice *socket, bool local, QObject *parent)
    : QObject(parent),
      m_engine(engine),
      m_socket(socket),
      m_local(local),
      m_reader(local ? QVector<qint64>{RemoteFrameText, RemoteFrameJson} : QVector<qint64>{RemoteFrameText}),
      m_stall(new QTimer(this))
{
    socket->setParent(this);
    m_stall->setSingleShot(true);
    connect(m_stall, &QTimer::timeout, this, &KvVISAConnection::onStalled);
    connect(socket, &QIODevice::readyRead, this, &KvVISAConnection::onReadyRead);
}

bool KvVISAConnection::isOpen() const
{
    if (auto *l = qobject_cast<QLocalSocket *>(m_socket))
        return l->state() == QLocalSocket::ConnectedState;
    if (auto *t = qobject_cast<QAbstractSocket *>(m_socket))
        return t->state() == QAbstractSocket::ConnectedState;
    return false;
}

void KvVISAConnection::write(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !isOpen())
        return;
    // Queued, never waited for: a slow client does not hold up the program.
    if (m_socket->bytesToWrite() + bytes.size() > MaxBacklog) {
        qWarning("Remote client does not read its answers; closing it");
        if (auto *l = qobject_cast<QLocalSocket *>(m_socket))
            l->abort();
        else if (auto *t = qobject_cast<QAbstractSocket *>(m_socket))
            t->abort();
        return;
    }
    m_socket->write(bytes);
}

void KvVISAConnection::sendAnswer(quint32 uiCmdResult, quint32 uiStatus, const QByteArray &baResponse)
{
    write(encodeRemoteAnswer(uiCmdResult, uiStatus, baResponse, m_local));
}

void KvVISAConnection::drop(const RemoteFrameReader::Item &item)
{
    // A JSON payload on TCP is not part of that protocol: it gets no answer.
    if (item.error == RemoteFrameReader::Error::BadType && item.frame.type == RemoteFrameJson && !m_local)
        return;
    if (m_local)
        qDebug("<Error>=============\r\n");
    sendAnswer(RemoteResultError, kUnknownCommand, QByteArray());
}

void KvVISAConnection::onReadyRead()
{
    m_reader.append(m_socket->readAll());
    // A command may run an event loop of its own; bytes that arrive meanwhile
    // are taken by the loop below once it returns, in order.
    if (m_reading)
        return;
    m_reading = true;
    QPointer<KvVISAConnection> self(this);
    RemoteFrameReader::Item item;
    while (self && m_reader.next(&item)) {
        if (item.error != RemoteFrameReader::Error::None) {
            drop(item);
            continue;
        }
        if (item.frame.type == RemoteFrameText)
            m_engine->submitCommand(item.frame.text.toUtf8(), this);
        else if (item.frame.type == RemoteFrameJson)
            m_engine->submitJson(item.frame.bytes, this);
        if (self && m_socket->bytesAvailable() > 0)
            m_reader.append(m_socket->readAll());
    }
    if (!self)
        return;
    m_reading = false;
    if (m_reader.hasPartial())
        m_stall->start(g_stallTimeoutMs);
    else
        m_stall->stop();
}

void KvVISAConnection::onStalled()
{
    // A frame cut short whose rest never came: dropped, so that the next
    // frame of this client is read from its start.
    const bool frame = m_reader.partialHasHeader();
    m_reader.clear();
    if (frame) {
        RemoteFrameReader::Item item;
        item.error = RemoteFrameReader::Error::BadText;
        drop(item);
    }
}

KvVISATransport::KvVISATransport(KvVISA *engine, bool local) : QObject(engine), m_engine(engine), m_local(local)
{
}

void KvVISATransport::adopt(QIODevice *socket)
{
    auto *conn = new KvVISAConnection(m_engine, socket, m_local, this);
    m_connections.append(conn);
    QPointer<KvVISAConnection> guard(conn);
    auto forget = [guard]() {
        if (guard)
            guard->deleteLater();
    };
    if (auto *l = qobject_cast<QLocalSocket *>(socket))
        connect(l, &QLocalSocket::disconnected, this, forget);
    else if (auto *t = qobject_cast<QAbstractSocket *>(socket))
        connect(t, &QAbstractSocket::disconnected, this, forget);
    connect(conn, &QObject::destroyed, this, [this]() {
        m_connections.erase(std::remove_if(m_connections.begin(), m_connections.end(),
                                           [](const QPointer<KvVISAConnection> &c) { return c.isNull(); }),
                            m_connections.end());
    });
}

void KvVISATransport::dropClients()
{
    const auto conns = m_connections;
    m_connections.clear();
    for (const QPointer<KvVISAConnection> &c : conns) {
        if (!c)
            continue;
        c->socket()->disconnect(this);
        delete c.data();
    }
}

KvVISALocal::KvVISALocal(KvVISA *engine) : KvVISATransport(engine, true)
{
}

KvVISALocal::~KvVISALocal()
{
    close();
}

bool KvVISALocal::listen(const QString &name)
{
    close();
    // A socket that still answers belongs to a running instance and is never
    // taken over (a listen with access options binds elsewhere and renames
    // the socket into place, which would replace a live one); a leftover
    // socket file of an ended run is removed.
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool live = probe.waitForConnected(200);
    probe.abort();
    if (live)
        return false;
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    // Reachable by the current user only.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &KvVISALocal::onNewConnection);
    return true;
}

void KvVISALocal::close()
{
    dropClients();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool KvVISALocal::isListening() const
{
    return m_server && m_server->isListening();
}

QString KvVISALocal::errorString() const
{
    return m_server ? m_server->errorString() : QString();
}

QString KvVISALocal::fullServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void KvVISALocal::onNewConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection())
        adopt(s);
}

KvVISATCP::KvVISATCP(KvVISA *engine) : KvVISATransport(engine, false)
{
}

KvVISATCP::~KvVISATCP()
{
    close();
}

bool KvVISATCP::listen(const QString &address, quint16 port)
{
    close();
    QHostAddress host(QHostAddress::LocalHost);
    if (!address.trimmed().isEmpty() && !host.setAddress(address.trimmed()))
        return false;
    // A port another program listens on cannot be bound (no port sharing),
    // so the listen itself refuses it.
    m_server = new QTcpServer(this);
    if (!m_server->listen(host, port)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &KvVISATCP::onNewConnection);
    return true;
}

void KvVISATCP::close()
{
    dropClients();
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool KvVISATCP::isListening() const
{
    return m_server && m_server->isListening();
}

QString KvVISATCP::errorString() const
{
    return m_server ? m_server->errorString() : QString();
}

quint16 KvVISATCP::serverPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

void KvVISATCP::onNewConnection()
{
    while (QTcpSocket *s = m_server->nextPendingConnection())
        adopt(s);
}
