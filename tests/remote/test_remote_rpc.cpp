// The RPC library binding and the stand-in library: load failures by code
// and text, a library refused without its version export, one whose start
// fails, and a real client served over gRPC: commands written from the
// library's threads run in the GUI thread and their answers come back by
// ViRead, waitRemoteResult and requestJsonFile.

#include "remote/KvVISA.h"
#include "remote/KvVISARPC.h"
#include "remote/RemoteCommandTree.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace {

QString binFolder()
{
    return QCoreApplication::applicationDirPath();
}

// The folder is a static setting shared by all KvVISARPC objects, so it is undone at the end of
// the scope even when an assertion leaves early. The destructor resets it to a null string and
// doesn't bring back an earlier folder, so guards can't be nested.
struct FolderGuard {
    explicit FolderGuard(const QString &folder) { KvVISARPC::setLibraryFolder(folder); }
    ~FolderGuard() { KvVISARPC::setLibraryFolder(QString()); }
};

// Listening on port 0 makes the system choose a port. The probe closes on return, which frees the
// number for the server under test. 0 means that no port could be had.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Each failure has its own block, so the binding and then its folder guard are gone before the
// next one starts.
TEST(RemoteRpc, LoadFailuresGiveTheirCodesAndTexts)
{
    {
        FolderGuard folder(QStringLiteral("/no/such/folder"));
        KvVISARPC rpc;
        EXPECT_FALSE(rpc.start(5025));
        // Code 2 stands for a failed load, and the text must name the folder that was tried.
        EXPECT_EQ(rpc.errorCode(), 2);
        const QString text = rpc.errorText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Error: Load Library Error (2), "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/no/such/folder"))) << text.toStdString();
        EXPECT_FALSE(rpc.isListening());
        // Nothing loaded: a close finds no Close export.
        rpc.close();
        EXPECT_EQ(rpc.errorCode(), 3);
    }
    {
        FolderGuard folder(binFolder() + QStringLiteral("/simtest/rpc-NoVersion"));
        KvVISARPC rpc;
        EXPECT_FALSE(rpc.start(freePort()));
        EXPECT_EQ(rpc.errorCode(), 1);
        EXPECT_EQ(rpc.errorText(), QStringLiteral("Error: Library Version Error (1)"));
        // A library refused for its version does not stay loaded, unlike the one below whose start
        // fails.
        EXPECT_FALSE(rpc.isLoaded());
    }
    {
        FolderGuard folder(binFolder() + QStringLiteral("/simtest/rpc-StartFails"));
        KvVISARPC rpc;
        EXPECT_FALSE(rpc.start(freePort()));
        EXPECT_EQ(rpc.errorCode(), 10);
        EXPECT_EQ(rpc.errorText(), QStringLiteral("Error: Internal Server Error (10)"));
        // Here loading went well and only the start was refused, so the two states must be told
        // apart: loaded, yet not listening.
        EXPECT_TRUE(rpc.isLoaded());
        EXPECT_FALSE(rpc.isListening());
    }
    KvVISARPC fresh;
    EXPECT_EQ(fresh.errorText(), QStringLiteral("No Error"));
}

// The library's own client, resolved from the same file.
struct RpcClient {
    using OpenFn = void *(*)(const char *);
    using CloseFn = void (*)(void *);
    using WriteFn = uint32_t (*)(void *, const char *, uint32_t *);
    using ReadFn = uint32_t (*)(void *, uint32_t, char *, int64_t, int64_t *);
    using WaitFn = uint32_t (*)(void *);
    using SendJsonFn = uint32_t (*)(void *, uint32_t, const char *);
    using RequestJsonFn = uint32_t (*)(void *, int32_t, int32_t, char *, int64_t, int64_t *);

    // Given without a file suffix, which QLibrary adds for the platform.
    QLibrary lib{binFolder() + QStringLiteral("/ZiZID64")};
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    WriteFn write = nullptr;
    ReadFn read = nullptr;
    WaitFn wait = nullptr;
    SendJsonFn sendJson = nullptr;
    RequestJsonFn requestJson = nullptr;

    // Must succeed before any of the pointers is called; a single missing export makes it return
    // false.
    bool load()
    {
        // Keeps the library in memory after an unload, so the resolved pointers stay valid. The
        // hint counts only when it is set before load().
        lib.setLoadHints(QLibrary::PreventUnloadHint);
        if (!lib.load())
            return false;
        // resolve() gives null for a missing export, but it can't check the signature: the aliases
        // above must agree with the library by hand.
        open = reinterpret_cast<OpenFn>(lib.resolve("ZiZIDClient_Open"));
        close = reinterpret_cast<CloseFn>(lib.resolve("ZiZIDClient_Close"));
        write = reinterpret_cast<WriteFn>(lib.resolve("ZiZIDClient_ViWrite"));
        read = reinterpret_cast<ReadFn>(lib.resolve("ZiZIDClient_ViRead"));
        wait = reinterpret_cast<WaitFn>(lib.resolve("ZiZIDClient_WaitRemoteResult"));
        sendJson = reinterpret_cast<SendJsonFn>(lib.resolve("ZiZIDClient_SendJsonFile"));
        requestJson = reinterpret_cast<RequestJsonFn>(lib.resolve("ZiZIDClient_RequestJsonFile"));
        return open && close && write && read && wait && sendJson && requestJson;
    }
};

// Runs `body` on a client thread while this (the GUI) thread serves events.
template <class Body>
bool runClient(Body body)
{
    // Written by the client thread and polled by this one, hence atomic.
    std::atomic<bool> done{false};
    std::thread client([&] {
        body();
        done = true;
    });
    // Waits by serving events. Joining at once would block the thread that has to answer the
    // commands, and the client would wait for ever.
    const bool ended = QTest::qWaitFor([&] { return done.load(); }, 60000);
    // The thread uses this function's locals by reference, so it must end before they do, even
    // after the time is up.
    client.join();
    // Delivers what the client's last calls queued after the wait had ended, so the models are up
    // to date for the checks.
    QCoreApplication::processEvents();
    return ended;
}

TEST(RemoteRpc, AClientIsServedThroughTheLibrary)
{
    RpcClient c;
    ASSERT_TRUE(c.load()) << c.lib.errorString().toStdString();
    KvVISA visa(QStringLiteral("unused"));
    visa.setCommandTable(remoteCommandTable(), remoteCommandCount());
    // With visa as the context object the handler runs in the GUI thread. It answers each job, the
    // unknown ones with result 2 and status 9998, because the client waits for that answer.
    QObject::connect(&visa, &KvVISA::receivedCommand, &visa,
                     [&](quint32 job, quint32 fnp, quint32, const QStringList &para, const QStringList &) {
                         if (fnp == 0x1001)
                             visa.storeResponse(job, 1, 0, "Model: Demo, Serial No.: Demo;");
                         else if (fnp == 0x100C)
                             visa.storeResponse(job, 1, 0, QByteArray(para.value(0).toInt(), 'x'));
                         else
                             visa.storeResponse(job, 2, 9998, QByteArray());
                     });
    QObject::connect(&visa, &KvVISA::receivedJSONFile, &visa, [&](quint32 job, const QByteArray &payload) {
        visa.storeJSONResponse(job, 2, 1016, QString(), "unknown: " + payload);
    });
    QObject::connect(&visa, &KvVISA::requestJSONFile, &visa, [&](quint32 job, qint32, qint64) {
        visa.storeJSONResponse(job, 2, 9995, QStringLiteral("Trigger"), QByteArray());
    });
    const quint16 port = freePort();
    ASSERT_TRUE(visa.startRpcServer(port)) << visa.serverError(RemoteHostRpc).toStdString();
    EXPECT_TRUE(visa.isListening(RemoteHostRpc));
    EXPECT_FALSE(visa.startRpcServer(port));   // already serving
    const QByteArray target = "127.0.0.1:" + QByteArray::number(port);

    // Filled in on the client thread and checked only after runClient has joined it, so no lock is
    // needed.
    uint32_t codes[8] = {};
    QByteArray text, big;
    int64_t bigCount = 0;
    uint32_t job = 0;
    ASSERT_TRUE(runClient([&] {
        void *client = c.open(target.constData());
        codes[0] = c.write(client, "*idn?", &job);
        char buffer[64] = {};
        int64_t count = 0;
        codes[1] = c.read(client, job, buffer, sizeof buffer, &count);
        text = QByteArray(buffer, int(count));
        // The same job read again with no room in the buffer: the call reports 9.
        codes[2] = c.read(client, job, buffer, 0, &count);
        // Writing an unknown command still returns 0. Its failure, 9998, shows only in the wait
        // that follows.
        codes[3] = c.write(client, "*NOSUCH", &job);
        codes[4] = c.wait(client);
        // A long answer read with a short buffer.
        c.write(client, "*FILE:SELECTPAGE 5000", &job);
        char small[256];
        // The answer has 5000 bytes and the buffer 256. The read fills the buffer, returns 0 and
        // counts the 256 bytes it copied, not the full length.
        codes[5] = c.read(client, job, small, sizeof small, &bigCount);
        big = QByteArray(small, int(bigCount));
        // Returns 0 although the handler stores status 1016; requestJson below does hand on the
        // status of its handler, 9995.
        codes[6] = c.sendJson(client, 3, "{\"x\":1}");
        codes[7] = c.requestJson(client, 4, 3, buffer, sizeof buffer, &count);
        c.close(client);
    }));
    EXPECT_EQ(codes[0], 0u);
    EXPECT_LT(job, 32768u);
    EXPECT_EQ(codes[1], 0u);
    EXPECT_EQ(text, QByteArray("Model: Demo, Serial No.: Demo;"));
    EXPECT_EQ(codes[2], 9u);
    EXPECT_EQ(codes[3], 0u);
    EXPECT_EQ(codes[4], 9998u);
    EXPECT_EQ(codes[5], 0u);
    EXPECT_EQ(bigCount, 256);
    EXPECT_EQ(big, QByteArray(256, 'x'));
    EXPECT_EQ(codes[6], 0u);
    EXPECT_EQ(codes[7], 9995u);
    EXPECT_EQ(visa.lastResult().strCommand, QStringLiteral("JSON configuration: Trigger"));
    EXPECT_EQ(visa.historyModel()->rowCount(), 6);   // three writes, three reads
    // Three writes and the two JSON calls; the reads add no result.
    EXPECT_EQ(visa.resultModel()->rowCount(), 5);

    // Stopped: the library no longer serves, and clients are refused.
    visa.stopServer(RemoteHostRpc);
    EXPECT_FALSE(visa.isListening(RemoteHostRpc));
    uint32_t refused = 0;
    ASSERT_TRUE(runClient([&] {
        // The result of opening isn't checked: with no server there, the refusal is looked for at
        // the write.
        void *client = c.open(target.constData());
        refused = c.write(client, "*IDN?", &job);
        c.close(client);
    }));
    EXPECT_EQ(refused, 0xFFFFFFFFu);
    // And it starts again.
    EXPECT_TRUE(visa.startRpcServer(port)) << visa.serverError(RemoteHostRpc).toStdString();
    visa.stopServer(RemoteHostRpc);
}

} // namespace
