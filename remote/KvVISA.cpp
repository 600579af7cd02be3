#include "remote/KvVISA.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

KvVISA::KvVISA(const QString &serverName, QObject *parent)
    : QObject(parent), m_serverName(serverName)
{
}

KvVISA::~KvVISA()
{
    stopServers();
}

void KvVISA::setCommandTable(const KvVISACommand *table, int count)
{
    m_table = table;
    m_count = table ? count : 0;
}

bool KvVISA::isLocalListening() const
{
    return m_local && m_local->isListening();
}

QString KvVISA::localServerFullName() const
{
    return m_local ? m_local->fullServerName() : QString();
}

bool KvVISA::startLocalServer()
{
    if (isLocalListening())
        return false;
    // A socket that still answers belongs to a running instance and is never
    // taken over (a listen with access options binds elsewhere and renames
    // the socket into place, which would replace a live one); a leftover
    // socket file of an ended run is removed.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    const bool live = probe.waitForConnected(200);
    probe.abort();
    if (live)
        return false;
    QLocalServer::removeServer(m_serverName);
    delete m_local;
    m_local = new QLocalServer(this);
    // Reachable by the current user only.
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_local->listen(m_serverName)) {
        delete m_local;
        m_local = nullptr;
        return false;
    }
    connect(m_local, &QLocalServer::newConnection, this, &KvVISA::onNewConnection);
    return true;
}

bool KvVISA::startRpcServer(quint16)
{
    return false;
}

void KvVISA::stopServers()
{
    for (const QPointer<QLocalSocket> &c : qAsConst(m_clients)) {
        if (c)
            c->abort();
    }
    m_clients.clear();
    m_jobs.clear();
    if (m_local) {
        m_local->close();
        delete m_local;
        m_local = nullptr;
    }
}

void KvVISA::onNewConnection()
{
    while (QLocalSocket *client = m_local->nextPendingConnection()) {
        m_clients.append(client);
        connect(client, &QLocalSocket::readyRead, this, [this, client]() { onClientReadyRead(client); });
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        // A client that has gone leaves no entry behind.
        connect(client, &QObject::destroyed, this, [this]() {
            m_clients.erase(std::remove_if(m_clients.begin(), m_clients.end(),
                                           [](const QPointer<QLocalSocket> &c) { return c.isNull(); }),
                            m_clients.end());
        });
    }
}

void KvVISA::onClientReadyRead(QLocalSocket *client)
{
    // Lines are bounded so that a client cannot make the server hold an
    // endless line in memory.
    constexpr qint64 kMaxLine = 1 << 20;
    while (client->canReadLine())
        parseCommandLine(client, client->readLine(kMaxLine).trimmed());
    if (client->bytesAvailable() > kMaxLine)
        client->abort();
}

void KvVISA::parseCommandLine(QLocalSocket *, const QByteArray &)
{
}

quint32 KvVISA::registerJob(QLocalSocket *client)
{
    const quint32 id = m_nextJob++;
    m_jobs.insert(id, client);
    return id;
}

void KvVISA::storeResponse(quint32 uiJobId, quint32, quint32, const QByteArray &baResponse)
{
    QPointer<QLocalSocket> client = m_jobs.take(uiJobId);
    if (client && client->state() == QLocalSocket::ConnectedState && !baResponse.isEmpty())
        client->write(baResponse);
}

void KvVISA::storeJSONResponse(quint32 uiJobId, quint32, quint32, const QString &, const QByteArray &baResponse)
{
    storeResponse(uiJobId, 0, 0, baResponse);
}
