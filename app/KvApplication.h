#pragma once
// KvApplication: the program's one widget application. Its SingleApplication
// base registers every running instance in a small shared-memory block: the
// first instance becomes the primary (with a local server reachable by this
// user only), every later one of the same executable and user counts itself
// as a secondary instance and runs on its own as a complete program.
// The private part owns the remote-control server KvVISA ("Tavik_WYN"), a
// one-byte marker block under the key "Tavik_WYN" and the table of JSON
// configuration types of the remote control.

#include <QApplication>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class KvVISA;
class QLocalServer;
class QLocalSocket;
class QSharedMemory;

// The shared-memory record of the running instances (152 bytes).
struct InstancesInfo {
    bool primary;
    quint8 pad1[3];
    quint32 secondary;
    qint64 primaryPid;
    char primaryUser[128];
    quint16 checksum;
    quint8 pad2[6];
};
static_assert(sizeof(InstancesInfo) == 152, "instance block is 152 bytes");

// The instance block of one process: attach, register as primary or
// secondary, release. Used by SingleApplication; testable on its own.
class SingleInstanceBlock
{
public:
    enum Option { User = 1, SecondaryNotification = 4, ExcludeAppVersion = 8, ExcludeAppPath = 16 };

    // Computes the block name from the application's identity (names,
    // version, executable path, user per `options`) and the extra texts.
    static QString blockName(int options, const QStringList &extraIdentity = {});
    static quint16 checksumOf(const InstancesInfo &info);

    explicit SingleInstanceBlock(const QString &name);
    ~SingleInstanceBlock();   // resets the primary fields when this is the primary

    // Attaches (creating when needed) and registers. False with `error` set
    // when the block cannot be created, attached or locked.
    bool registerInstance(bool allowSecondary, QString *error);

    bool isPrimary() const { return m_primary; }
    quint32 instanceId() const { return m_instanceId; }
    const QString &name() const { return m_name; }
    InstancesInfo snapshot() const;   // a copy of the block (locked read)

private:
    void initialiseBlock();

    QString m_name;
    QSharedMemory *m_memory = nullptr;
    bool m_primary = false;
    quint32 m_instanceId = 0;
};

// The primary's local server: each connection introduces itself (block name,
// connection type, instance number, CRC-16) and may then send messages; every
// frame is preceded by its 64-bit length and acknowledged with "\n".
class SingleInstanceServer : public QObject
{
    Q_OBJECT
public:
    SingleInstanceServer(const QString &blockName, int options, QObject *parent = nullptr);
    ~SingleInstanceServer() override;

    // Listens under the block name (reachable by this user only with option
    // User); a live server of another process under that name is never taken over.
    bool listen();
    int connectionCount() const { return m_connections.size(); }

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    struct ConnectionInfo {
        qint64 msgLen = 0;
        quint32 instanceId = 0;
        quint8 stage = 0;
    };
    void slotConnectionEstablished();
    void dispatch(QLocalSocket *socket);
    void readHeader(QLocalSocket *socket, quint8 nextStage);
    bool frameComplete(QLocalSocket *socket) const;
    void readIntroduction(QLocalSocket *socket);
    void slotDataAvailable(QLocalSocket *socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId);

    QString m_name;
    int m_options;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, ConnectionInfo> m_connections;
};

class SingleApplicationPrivate;

class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int &argc, char **argv, bool allowSecondary, int options, int timeoutMs,
                      const QString &userData = QString());
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;
    QString blockServerName() const;

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    SingleApplicationPrivate *d = nullptr;
};

// Rows {code, text} with lookups both ways.
class CodeNameTable
{
public:
    struct Row {
        qint32 code;
        const char *text;
    };
    void bind(const Row *rows, int count);
    // Code of a text (-1 when absent) and text of a code ("Unknown" when absent).
    qint32 codeOf(const QString &text) const;
    QString textOf(qint32 code) const;
    int rowCount() const { return m_count; }

private:
    const Row *m_rows = nullptr;
    int m_count = 0;
};

// The JSON configuration types of the remote control.
const CodeNameTable::Row *jsonConfigTypeRows(int *count);

class KvApplicationPrivate;

class KvApplication : public SingleApplication
{
    Q_OBJECT
public:
    KvApplication(int &argc, char **argv);
    ~KvApplication() override;

    KvVISA *visaServer() const;
    CodeNameTable *configTypeTable() const;
    bool holdsNameMarker() const;

    static KvApplication *instance();

private:
    KvApplicationPrivate *p = nullptr;
};
