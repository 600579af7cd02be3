// The whole-program tests' client of the local socket against a server of
// its own thread that answers every command in order, some of them late: an
// answer the client gave up on is dropped when it comes, so every later
// command reads its own answer.

#include "remote/RemoteFrame.h"
#include "support/RemoteClient.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Answers each command with its own text, in the order they came; a command
// "*SLOW <ms>" is answered that many milliseconds after it came, and the
// commands behind it wait for it.
class InOrderServer : public QObject
{
public:
    explicit InOrderServer(const QString &name) : m_name(name) { m_clock.start(); }

    void listen()
    {
        m_server = new QLocalServer(this);
        m_server->listen(m_name);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            m_socket = m_server->nextPendingConnection();
            connect(m_socket, &QLocalSocket::readyRead, this, &InOrderServer::read);
        });
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &InOrderServer::answerDue);
        listening = true;
    }

    // In the server's thread: closes and ends the thread.
    void shutdown()
    {
        delete m_server;
        m_server = nullptr;
        m_socket = nullptr;
        QThread::currentThread()->quit();
    }

    std::atomic<bool> listening{false};

private:
    struct Pending {
        QString text;
        qint64 dueMs;
    };

    void read()
    {
        m_reader.append(m_socket->readAll());
        RemoteFrameReader::Item item;
        while (m_reader.next(&item)) {
            const QString text = item.frame.text;
            const qint64 delay = text.startsWith(QLatin1String("*SLOW ")) ? text.mid(6).toLongLong() : 0;
            m_pending.push_back({text, m_clock.elapsed() + delay});
        }
        answerDue();
    }

    void answerDue()
    {
        while (!m_pending.empty() && m_pending.front().dueMs <= m_clock.elapsed()) {
            m_socket->write(encodeRemoteAnswer(1, 0, m_pending.front().text.toUtf8(), false));
            m_pending.pop_front();
        }
        m_socket->flush();
        if (!m_pending.empty())
            m_timer->start(int(qMax<qint64>(0, m_pending.front().dueMs - m_clock.elapsed())));
    }

    QString m_name;
    QLocalServer *m_server = nullptr;
    QLocalSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    RemoteFrameReader m_reader{{RemoteFrameText}};
    std::deque<Pending> m_pending;
    QElapsedTimer m_clock;
};

} // namespace

TEST(RemoteAnswerPairing, AnAnswerGivenUpOnIsNotReadAsTheNextCommands)
{
    const QString name = QStringLiteral("pellucast-pairing-") + QUuid::createUuid().toString(QUuid::Id128);
    QThread thread;
    InOrderServer server(name);
    server.moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(&server, [&server] { server.listen(); });
    QElapsedTimer waited;
    waited.start();
    while (!server.listening && waited.elapsed() < 10000)
        QThread::msleep(5);
    ASSERT_TRUE(server.listening);

    programrun::RemoteClient client;
    ASSERT_TRUE(client.connectTo(name, 10000));
    // Given up on after 200 ms; its answer comes at 1.5 s, before the next one's.
    EXPECT_EQ(client.ask(QStringLiteral("*SLOW 1500"), 200).last(), QStringLiteral("no answer"));
    EXPECT_EQ(client.text(QStringLiteral("*NEXT?")), QStringLiteral("*NEXT?"));
    // Two given up on in a row, then one that waits long enough.
    client.ask(QStringLiteral("*SLOW 800"), 100);
    client.ask(QStringLiteral("*SLOW 100"), 100);
    EXPECT_EQ(client.text(QStringLiteral("*THIRD?")), QStringLiteral("*THIRD?"));
    EXPECT_EQ(client.text(QStringLiteral("*FOURTH?")), QStringLiteral("*FOURTH?"));

    QMetaObject::invokeMethod(&server, [&server] { server.shutdown(); });
    thread.wait(10000);
}
