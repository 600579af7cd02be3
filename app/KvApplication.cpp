#include "app/KvApplication.h"

#include "app/TestSwitches.h"

#include "platform/Platform.h"
#include "remote/KvVISA.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSharedMemory>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace {

// Opens the hashed identity; the same in every instance of the program.
const char kIdentityPrefix[] = "PellucastSingleInstanceBlock";

void randomSleep()
{
    const quint64 seed = quint64(QDateTime::currentMSecsSinceEpoch()) % 4294967295ULL;
    QRandomGenerator gen(static_cast<quint32>(seed));
    QThread::msleep(8 + gen.generate() % 11);
}

} // namespace

// ---------------------------------------------------------------- block

QString SingleInstanceBlock::blockName(int options, const QStringList &extraIdentity)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kIdentityPrefix, int(sizeof(kIdentityPrefix) - 1));
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    if (!extraIdentity.isEmpty())
        hash.addData(extraIdentity.join(QString()).toUtf8());
    if (!(options & ExcludeAppVersion))
        hash.addData(QCoreApplication::applicationVersion().toUtf8());
    if (!(options & ExcludeAppPath))
        hash.addData(QCoreApplication::applicationFilePath().toLower().toUtf8());
    if (options & User) {
        QString user = platform::userName();
        if (user.isEmpty())
            user = qEnvironmentVariable("USERNAME");
        hash.addData(user.toUtf8());
    }
    return QString::fromLatin1(hash.result().toBase64().replace('/', '_'));
}

quint16 SingleInstanceBlock::checksumOf(const InstancesInfo &info)
{
    return qChecksum(reinterpret_cast<const char *>(&info), uint(offsetof(InstancesInfo, checksum)));
}

SingleInstanceBlock::SingleInstanceBlock(const QString &name)
    : m_name(name)
{
}

SingleInstanceBlock::~SingleInstanceBlock()
{
    if (!m_memory)
        return;
    if (m_memory->isAttached() && m_memory->lock()) {
        auto *info = static_cast<InstancesInfo *>(m_memory->data());
        if (m_primary) {
            info->primary = false;
            info->primaryPid = -1;
            std::memset(info->primaryUser, 0, sizeof info->primaryUser);
            info->checksum = checksumOf(*info);
        }
        m_memory->unlock();
    }
    delete m_memory;
}

void SingleInstanceBlock::initialiseBlock()
{
    auto *info = static_cast<InstancesInfo *>(m_memory->data());
    std::memset(info, 0, sizeof *info);
    info->primary = false;
    info->secondary = 0;
    info->primaryPid = -1;
    info->checksum = checksumOf(*info);
}

InstancesInfo SingleInstanceBlock::snapshot() const
{
    InstancesInfo copy;
    std::memset(&copy, 0, sizeof copy);
    if (m_memory && m_memory->lock()) {
        std::memcpy(&copy, m_memory->constData(), sizeof copy);
        m_memory->unlock();
    }
    return copy;
}

bool SingleInstanceBlock::registerInstance(bool allowSecondary, QString *error)
{
    randomSleep();
    {
        // A block whose processes all ended without detaching (killed,
        // crashed) outlives them and would keep a primary recorded for
        // good: attaching and detaching again removes it when no process is
        // attached any more; a live instance keeps it.
        QSharedMemory leftover(m_name);
        leftover.attach();
    }
    m_memory = new QSharedMemory(m_name);
    if (m_memory->create(int(sizeof(InstancesInfo)))) {
        if (!m_memory->lock()) {
            if (error)
                *error = QStringLiteral("SingleApplication: Unable to lock memory block after create.");
            return false;
        }
        initialiseBlock();
    } else {
        if (m_memory->error() != QSharedMemory::AlreadyExists) {
            if (error)
                *error = QStringLiteral("SingleApplication: Unable to create block.");
            return false;
        }
        if (!m_memory->attach()) {
            if (error)
                *error = QStringLiteral("SingleApplication: Unable to attach to shared memory block.");
            return false;
        }
        if (!m_memory->lock()) {
            if (error)
                *error = QStringLiteral("SingleApplication: Unable to lock memory block after attach.");
            return false;
        }
    }
    if (m_memory->size() < int(sizeof(InstancesInfo))) {
        m_memory->unlock();
        if (error)
            *error = QStringLiteral("SingleApplication: Unable to attach to shared memory block.");
        return false;
    }

    auto *info = static_cast<InstancesInfo *>(m_memory->data());
    QElapsedTimer timer;
    timer.start();
    while (info->checksum != checksumOf(*info)) {
        if (timer.elapsed() > 5000)
            initialiseBlock();
        m_memory->unlock();
        randomSleep();
        if (!m_memory->lock()) {
            if (error)
                *error = QStringLiteral("SingleApplication: Unable to lock memory after random wait.");
            return false;
        }
    }

    // A primary recorded by a process that no longer runs (killed: the
    // system drops its attachment only some time after the process has
    // gone, so the block above may still be there) claims nothing.
    if (!info->primary || !platform::isProcessAlive(info->primaryPid)) {
        info->primary = true;
        info->primaryPid = platform::processId();
        QString user = platform::userName();
        if (user.isEmpty())
            user = qEnvironmentVariable("USERNAME");
        const QByteArray utf8 = user.toUtf8().left(127);
        std::memset(info->primaryUser, 0, sizeof info->primaryUser);
        std::memcpy(info->primaryUser, utf8.constData(), size_t(utf8.size()));
        info->checksum = checksumOf(*info);
        m_primary = true;
        m_instanceId = 0;
    } else if (allowSecondary) {
        info->secondary += 1;
        info->checksum = checksumOf(*info);
        m_instanceId = info->secondary;
    }
    m_memory->unlock();
    return true;
}

// ---------------------------------------------------------------- private part

class SingleApplicationPrivate
{
public:
    ~SingleApplicationPrivate()
    {
        delete server;
        delete block;
    }

    SingleInstanceBlock *block = nullptr;
    SingleInstanceServer *server = nullptr;
    QString blockServerName;
};

SingleInstanceServer::SingleInstanceServer(const QString &blockName, int options, QObject *parent)
    : QObject(parent), m_name(blockName), m_options(options)
{
}

SingleInstanceServer::~SingleInstanceServer()
{
    if (m_server)
        m_server->close();
}

bool SingleInstanceServer::listen()
{
    // Never take over the server of a running primary: a socket file that
    // still answers is left alone; a stale one (its owner ended without
    // cleaning up) is removed.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    const bool live = probe.waitForConnected(100);
    probe.abort();
    // (A listen with access options binds elsewhere and renames the socket
    // into place, which would silently replace a live one.)
    if (live)
        return false;
    QLocalServer::removeServer(m_name);
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions((m_options & SingleInstanceBlock::User) ? QLocalServer::UserAccessOption
                                                                       : QLocalServer::WorldAccessOption);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceServer::slotConnectionEstablished);
    return true;
}

void SingleInstanceServer::slotConnectionEstablished()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        m_connections.insert(socket, ConnectionInfo());
        connect(socket, &QLocalSocket::aboutToClose, this, [this, socket]() {
            if (m_connections.contains(socket))
                slotClientConnectionClosed(socket, m_connections.value(socket).instanceId);
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket]() { m_connections.remove(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { dispatch(socket); });
    }
}

void SingleInstanceServer::dispatch(QLocalSocket *socket)
{
    if (!m_connections.contains(socket))
        return;
    switch (m_connections.value(socket).stage) {
    case 0:
        readHeader(socket, 1);
        break;
    case 1:
        readIntroduction(socket);
        break;
    case 2:
        readHeader(socket, 3);
        break;
    case 3:
        slotDataAvailable(socket, m_connections.value(socket).instanceId);
        break;
    default:
        break;
    }
}

void SingleInstanceServer::readHeader(QLocalSocket *socket, quint8 nextStage)
{
    if (!m_connections.contains(socket) || socket->bytesAvailable() < qint64(sizeof(qint64)))
        return;
    QDataStream in(socket);
    qint64 len = 0;
    in >> len;
    ConnectionInfo &info = m_connections[socket];
    info.msgLen = len;
    info.stage = nextStage;
    socket->putChar('\n');
    if (socket->bytesAvailable() > 0)
        dispatch(socket);
}

bool SingleInstanceServer::frameComplete(QLocalSocket *socket) const
{
    return m_connections.contains(socket) && socket->bytesAvailable() >= m_connections.value(socket).msgLen;
}

void SingleInstanceServer::readIntroduction(QLocalSocket *socket)
{
    if (!frameComplete(socket))
        return;
    const QByteArray bytes = socket->readAll();
    QDataStream in(bytes);
    QByteArray name;
    quint8 type = 0;
    qint32 instanceId = 0;
    quint16 checksum = 0;
    in >> name >> type >> instanceId >> checksum;
    if (in.status() != QDataStream::Ok || bytes.size() < 2) {
        socket->close();
        return;
    }
    const quint16 expected = qChecksum(bytes.constData(), uint(bytes.size() - 2));
    if (QString::fromLatin1(name) != m_name || checksum != expected) {
        socket->close();
        return;
    }
    ConnectionInfo &info = m_connections[socket];
    info.instanceId = quint32(instanceId);
    info.stage = 2;
    if (type == 1 || (type == 2 && (m_options & SingleInstanceBlock::SecondaryNotification)))
        emit instanceStarted();
    socket->putChar('\n');
}

void SingleInstanceServer::slotDataAvailable(QLocalSocket *socket, quint32 instanceId)
{
    if (!frameComplete(socket))
        return;
    const QByteArray message = socket->readAll();
    socket->putChar('\n');
    m_connections[socket].stage = 2;
    emit receivedMessage(instanceId, message);
}

void SingleInstanceServer::slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId)
{
    if (socket->bytesAvailable() > 0)
        slotDataAvailable(socket, instanceId);
}

// ---------------------------------------------------------------- SingleApplication

SingleApplication::SingleApplication(int &argc, char **argv, bool allowSecondary, int options, int,
                                     const QString &userData)
    : QApplication(argc, argv)
{
    d = new SingleApplicationPrivate;
    QStringList extra;
    if (!userData.isEmpty())
        extra << userData;
    d->blockServerName = SingleInstanceBlock::blockName(options, extra);
    d->block = new SingleInstanceBlock(d->blockServerName);
    QString error;
    if (!d->block->registerInstance(allowSecondary, &error)) {
        qCritical("%s", qPrintable(error));
        delete d;
        d = nullptr;
        std::exit(1);
    }
    if (d->block->isPrimary()) {
        d->server = new SingleInstanceServer(d->blockServerName, options);
        connect(d->server, &SingleInstanceServer::instanceStarted, this, &SingleApplication::instanceStarted);
        connect(d->server, &SingleInstanceServer::receivedMessage, this, &SingleApplication::receivedMessage);
        d->server->listen();
    }
}

SingleApplication::~SingleApplication()
{
    delete d;
}

bool SingleApplication::isPrimary() const
{
    return d->block->isPrimary();
}

bool SingleApplication::isSecondary() const
{
    return !d->block->isPrimary();
}

quint32 SingleApplication::instanceId() const
{
    return d->block->instanceId();
}

QString SingleApplication::blockServerName() const
{
    return d->blockServerName;
}

// ---------------------------------------------------------------- tables

void CodeNameTable::bind(const Row *rows, int count)
{
    m_rows = rows;
    m_count = rows ? count : 0;
}

qint32 CodeNameTable::codeOf(const QString &text) const
{
    for (int i = 0; i < m_count; ++i) {
        if (text == QLatin1String(m_rows[i].text))
            return m_rows[i].code;
    }
    return -1;
}

QString CodeNameTable::textOf(qint32 code) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_rows[i].code == code)
            return QLatin1String(m_rows[i].text);
    }
    return QStringLiteral("Unknown");
}

const CodeNameTable::Row *jsonConfigTypeRows(int *count)
{
    static const CodeNameTable::Row rows[] = {
        {1, "Electrical Validation"}, {2, "Power Sequence"}, {3, "Trigger"}, {3, "JX Trigger"},
        {4, "Analog Measurement"}};
    if (count)
        *count = int(sizeof rows / sizeof rows[0]);
    return rows;
}

// ---------------------------------------------------------------- KvApplication

class KvApplicationPrivate : public QObject
{
public:
    explicit KvApplicationPrivate(KvApplication *q) : q(q) {}
    ~KvApplicationPrivate() override
    {
        delete nameMarker;
        delete configTypes;
        delete visa;
    }

    void setup()
    {
        delete visa;
        // The local socket is named by the single-instance key (a test run's
        // instances have a key of their own, so their sockets never meet).
        const QString key = TestSwitches::get().instanceKey;
        visa = new KvVISA(key.isEmpty() ? QStringLiteral("Tavik_WYN") : key);
        nameMarker = new QSharedMemory(QStringLiteral("Tavik_WYN"));
        if (!nameMarker->create(1, QSharedMemory::ReadOnly)) {
            delete nameMarker;
            nameMarker = nullptr;
        }
        configTypes = new CodeNameTable;
        int count = 0;
        const CodeNameTable::Row *rows = jsonConfigTypeRows(&count);
        configTypes->bind(rows, count);
    }

    KvApplication *q;
    KvVISA *visa = nullptr;
    QSharedMemory *nameMarker = nullptr;
    CodeNameTable *configTypes = nullptr;
};

// Test-only: PELLUCAST_TEST_INSTANCE_KEY keeps the instances of a test run in
// a block of their own, away from any other running copy of the program.
KvApplication::KvApplication(int &argc, char **argv)
    : SingleApplication(argc, argv, true, SingleInstanceBlock::User, 1000,
                        TestSwitches::get().instanceKey)
{
    p = new KvApplicationPrivate(this);
    p->setup();
}

KvApplication::~KvApplication()
{
    delete p;
}

KvVISA *KvApplication::visaServer() const
{
    return p->visa;
}

CodeNameTable *KvApplication::configTypeTable() const
{
    return p->configTypes;
}

bool KvApplication::holdsNameMarker() const
{
    return p->nameMarker != nullptr;
}

KvApplication *KvApplication::instance()
{
    return qobject_cast<KvApplication *>(QCoreApplication::instance());
}
