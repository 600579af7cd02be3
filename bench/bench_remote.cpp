// Round trips of a status query over the remote-control sockets: a client
// sends the command frame of *STB? and waits for its status frame, the server
// runs in a thread of its own as it does in the program. The reference is the
// same exchange with a bare server that answers every request with a fixed
// status frame, without parsing or dispatch (the floor of the socket kind).

#include "remote/KvVISA.h"
#include "remote/RemoteFrame.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QCoreApplication *app()
{
    static QCoreApplication *a = [] {
        static int argc = 1;
        static char name[] = "bench_remote";
        static char *argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return a;
}

const RemoteCommandNode kTree[] = {{0, "*STB?", nullptr, 0, 0, 0x1002}};

// The server side in its own thread: the engine answering *STB? with status
// 0, or a bare echo of a fixed status frame.
class ServerThread
{
public:
    ServerThread(bool tcp, bool bare) : m_tcp(tcp), m_bare(bare)
    {
        m_name = QStringLiteral("pellucast-bench-") + QUuid::createUuid().toString(QUuid::Id128);
        m_thread.start();
        m_holder = new QObject;
        m_holder->moveToThread(&m_thread);
        QMetaObject::invokeMethod(m_holder, [this]() { start(); }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(m_holder, [this]() { delete m_holder; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString name() const { return m_name; }
    quint16 port() const { return m_port; }

private:
    void start()
    {
        if (!m_bare) {
            auto *visa = new KvVISA(m_name, m_holder);
            visa->setCommandTable(kTree, 1);
            QObject::connect(visa, &KvVISA::receivedCommand, visa,
                             [visa](quint32 job, quint32, quint32, const QStringList &, const QStringList &) {
                                 visa->storeResponse(job, 0, 0, QByteArray());
                             });
            if (m_tcp) {
                visa->startTcpServer(QString(), 0);
                m_port = visa->tcpServerPort();
            } else {
                visa->startLocalServer();
            }
            return;
        }
        const QByteArray status = encodeRemoteStatus(0, 0);
        const int request = encodeRemoteText(QStringLiteral("*STB?")).size();
        auto answer = [status, request](QIODevice *s) {
            auto held = std::make_shared<QByteArray>();
            QObject::connect(s, &QIODevice::readyRead, s, [s, status, request, held]() {
                *held += s->readAll();
                while (held->size() >= request) {
                    held->remove(0, request);
                    s->write(status);
                }
            });
        };
        if (m_tcp) {
            auto *server = new QTcpServer(m_holder);
            server->listen(QHostAddress::LocalHost, 0);
            m_port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [server, answer]() {
                while (QTcpSocket *s = server->nextPendingConnection())
                    answer(s);
            });
        } else {
            auto *server = new QLocalServer(m_holder);
            QLocalServer::removeServer(m_name);
            server->listen(m_name);
            QObject::connect(server, &QLocalServer::newConnection, server, [server, answer]() {
                while (QLocalSocket *s = server->nextPendingConnection())
                    answer(s);
            });
        }
    }

    bool m_tcp;
    bool m_bare;
    QString m_name;
    quint16 m_port = 0;
    QThread m_thread;
    QObject *m_holder = nullptr;
};

void roundTrips(benchmark::State &state, bool tcp, bool bare)
{
    app();
    ServerThread server(tcp, bare);
    std::unique_ptr<QIODevice> socket;
    if (tcp) {
        auto *s = new QTcpSocket;
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->connectToHost(QHostAddress(QHostAddress::LocalHost), server.port());
        if (!s->waitForConnected(2000))
            state.SkipWithError("cannot connect over TCP");
        socket.reset(s);
    } else {
        auto *s = new QLocalSocket;
        s->connectToServer(server.name());
        if (!s->waitForConnected(2000))
            state.SkipWithError("cannot connect to the local socket");
        socket.reset(s);
    }
    const QByteArray request = encodeRemoteText(QStringLiteral("*STB?"));
    const QByteArray expected = encodeRemoteStatus(0, 0);
    auto waitReadable = [&]() {
        if (auto *t = qobject_cast<QTcpSocket *>(socket.get()))
            return t->waitForReadyRead(5000);
        return static_cast<QLocalSocket *>(socket.get())->waitForReadyRead(5000);
    };
    auto flush = [&]() {
        if (auto *t = qobject_cast<QTcpSocket *>(socket.get()))
            t->waitForBytesWritten(5000);
        else
            static_cast<QLocalSocket *>(socket.get())->waitForBytesWritten(5000);
    };
    QByteArray got;
    for (auto _ : state) {
        socket->write(request);
        flush();
        got.clear();
        while (got.size() < expected.size()) {
            if (!socket->bytesAvailable() && !waitReadable()) {
                state.SkipWithError("no answer");
                return;
            }
            got += socket->readAll();
        }
        if (got != expected) {
            state.SkipWithError("wrong answer");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["round_trips_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StatusQueryLocalSocket(benchmark::State &state) { roundTrips(state, false, false); }
void BM_StatusQueryTcp(benchmark::State &state) { roundTrips(state, true, false); }
void BM_ReferenceBareLocalSocket(benchmark::State &state) { roundTrips(state, false, true); }
void BM_ReferenceBareTcp(benchmark::State &state) { roundTrips(state, true, true); }

BENCHMARK(BM_StatusQueryLocalSocket)->UseRealTime();
BENCHMARK(BM_ReferenceBareLocalSocket)->UseRealTime();
BENCHMARK(BM_StatusQueryTcp)->UseRealTime();
BENCHMARK(BM_ReferenceBareTcp)->UseRealTime();

} // namespace
