// The engine's client operations as the RPC library's threads and the monitor
// use them: ViRead and requestJsonFile with their bounded waits, the answer
// copy rules, waitRemoteResult, the C entry points (1000 without an engine),
// and commands written from a thread other than the GUI thread.

#include "remote/KvVISA.h"
#include "remote/RemoteCommandTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Stands in for the main window: *IDN? answers a text of `textSize` bytes,
// *STB? answers error 1002, *FILE:CLOSE answers done without text; every
// JSON request answers (2, 9995) with the type's name.
struct Responder {
    explicit Responder(KvVISA &visa) : visa(visa)
    {
        visa.setCommandTable(remoteCommandTable(), remoteCommandCount());
        QObject::connect(&visa, &KvVISA::receivedCommand, &visa,
                         [this](quint32 job, quint32 fnp, quint32, const QStringList &, const QStringList &) {
                             ++commands;
                             if (fnp == 0x1001)
                                 this->visa.storeResponse(job, 1, 0, text);
                             else if (fnp == 0x1002)
                                 this->visa.storeResponse(job, 2, 1002, QByteArray("ignored"));
                             else if (fnp == 0x100A)
                                 this->visa.storeResponse(job, 0, 0, QByteArray());
                             else
                                 this->visa.storeResponse(job, 2, 9998, QByteArray());
                         });
    }
    void answerJsonRequests()
    {
        QObject::connect(&visa, &KvVISA::requestJSONFile, &visa, [this](quint32 job, qint32 type, qint64 count) {
            lastCount = count;
            visa.storeJSONResponse(job, type == 3 ? 1 : 2, type == 3 ? 0 : 9995,
                                   type == 3 ? QStringLiteral("Trigger") : QStringLiteral("Unknown"),
                                   type == 3 ? QByteArray("{\"importSchema\":\"Trigger\"}") : QByteArray());
        });
    }
    KvVISA &visa;
    QByteArray text = "Model: Demo, Serial No.: Demo;";
    int commands = 0;
    qint64 lastCount = -1;
};

TEST(RemoteClient, ReadRefusesAnEmptyBufferAtOnce)
{
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    char buffer[8] = {};
    qint64 count = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(visa.ViRead(0, buffer, 0, &count), 9u);
    EXPECT_EQ(visa.ViRead(0, buffer, -5, &count), 9u);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(count, -1);
}

TEST(RemoteClient, ReadBeforeAnyCommandGivesUpAfterTheWait)
{
    KvVISA visa(QStringLiteral("unused"));
    visa.setReadWaitMs(300);
    char buffer[8] = {};
    qint64 count = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(visa.ViRead(0, buffer, sizeof buffer, &count), 7u);
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_EQ(count, -1);
}

TEST(RemoteClient, AnswersAreCopiedByTheBufferRules)
{
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    visa.setReadWaitMs(300);
    responder.text = QByteArray(5000, 'a');
    responder.text[255] = 'z';
    quint32 job = 0;
    ASSERT_EQ(visa.ViWrite(&job, "*idn?"), 0u);

    // A short buffer: exactly its size, no terminating zero.
    char buffer[300];
    std::memset(buffer, '#', sizeof buffer);
    qint64 count = 0;
    EXPECT_EQ(visa.ViRead(job, buffer, 256, &count), 0u);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(buffer[255], 'z');
    EXPECT_EQ(buffer[256], '#');
    // Read again: the same bytes, until the next write.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(visa.ViRead(12345, buffer, 256, &count), 0u);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(buffer[255], 'z');

    // Done without text: nothing to copy, one zero byte at the start.
    ASSERT_EQ(visa.ViWrite(&job, "*FILE:CLOSE -ALL"), 0u);
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(visa.ViRead(job, buffer, sizeof buffer, &count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], '#');
}

TEST(RemoteClient, AnErrorResultIsReturnedAndNothingCopied)
{
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    quint32 job = 0;
    ASSERT_EQ(visa.ViWrite(&job, "*STB?"), 0u);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    qint64 count = -1;
    EXPECT_EQ(visa.ViRead(job, buffer, sizeof buffer, &count), 1002u);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(count, -1);
    EXPECT_EQ(visa.waitRemoteResult(), 1002u);

    QStandardItemModel *results = visa.resultModel();
    ASSERT_EQ(results->rowCount(), 1);
    EXPECT_EQ(results->item(0, 1)->text(), QStringLiteral("*STB?"));
    EXPECT_EQ(results->item(0, 2)->text(), QStringLiteral("Error Code: 1002"));
    EXPECT_EQ(results->item(0, 2)->foreground().color(), QColor(Qt::red));
    // The history shows the write and the read, with the read's arguments.
    QStandardItemModel *history = visa.historyModel();
    ASSERT_EQ(history->rowCount(), 2);
    EXPECT_EQ(history->item(0, 1)->text(), QStringLiteral("ViWrite(%1, \"*STB?\")").arg(job));
    const QString read = history->item(1, 1)->text();
    EXPECT_TRUE(read.startsWith(QStringLiteral("ViRead(%1, 0x").arg(job))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral(", 16, 0x"))) << read.toStdString();
    EXPECT_EQ(read.size(), QStringLiteral("ViRead(%1, 0x0123456789abcdef, 16, 0x0123456789abcdef)").arg(job).size());
}

TEST(RemoteClient, JsonRequestsWaitBoundedAndCopyTheAnswer)
{
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    visa.setReadWaitMs(300);
    char buffer[64] = {};
    qint64 count = -1;
    // Nobody answers: 15 once the wait is over.
    EXPECT_EQ(visa.requestJsonFile(5, 3, buffer, sizeof buffer, &count), 15u);

    responder.answerJsonRequests();
    EXPECT_EQ(visa.requestJsonFile(5, 7, buffer, sizeof buffer, &count), 9995u);
    EXPECT_EQ(responder.lastCount, qint64(sizeof buffer));
    EXPECT_EQ(visa.lastResult().strCommand, QStringLiteral("JSON configuration: Unknown"));
    EXPECT_EQ(visa.requestJsonFile(6, 3, buffer, 10, &count), 0u);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(QByteArray(buffer, 10), QByteArray("{\"importSc"));
    EXPECT_EQ(visa.lastResult().uiJobId, 6u);
}

TEST(RemoteClient, ALateAnswerOfAnEarlierJobIsNotTakenAsTheAnswer)
{
    // The answer of an earlier job (a JSON payload the page refused) arrives
    // while the next request waits: it is logged, and the wait goes on for the
    // request's own answer.
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    visa.setReadWaitMs(300);
    EXPECT_EQ(visa.sendJsonFile(3, "{\"x\":1}"), 0u);
    bool answerOwn = false;
    QObject::connect(&visa, &KvVISA::requestJSONFile, &visa, [&](quint32 job, qint32, qint64) {
        visa.storeJSONResponse(3, 2, 1016, QStringLiteral("Trigger"), QByteArray());
        if (answerOwn)
            visa.storeJSONResponse(job, 2, 9995, QStringLiteral("Unknown"), QByteArray());
    });
    char buffer[64] = {};
    qint64 count = -1;
    EXPECT_EQ(visa.requestJsonFile(4, 3, buffer, sizeof buffer, &count), 15u);   // only the late one came
    answerOwn = true;
    EXPECT_EQ(visa.requestJsonFile(5, 3, buffer, sizeof buffer, &count), 9995u);
    EXPECT_EQ(visa.lastResult().uiJobId, 5u);
    // Both late answers are in the results, under their own job's command.
    EXPECT_EQ(visa.resultModel()->rowCount(), 3);
}

TEST(RemoteClient, EntryPointsReachTheEngineAndAnswer1000WithoutOne)
{
    char buffer[64] = {};
    qint64 count = 0;
    quint32 job = 0;
    {
        KvVISA visa(QStringLiteral("unused"));
        Responder responder(visa);
        EXPECT_EQ(KvVISA::instance(), &visa);
        EXPECT_EQ(KvVISA_ViWrite(&job, "*IDN?"), 0u);
        EXPECT_EQ(KvVISA_ViRead(job, buffer, sizeof buffer, &count), 0u);
        EXPECT_EQ(QByteArray(buffer, int(count)), responder.text);
        EXPECT_EQ(KvVISA_waitRemoteResult(), 0u);
        EXPECT_EQ(responder.commands, 1);
    }
    EXPECT_EQ(KvVISA::instance(), nullptr);
    EXPECT_EQ(KvVISA_ViWrite(&job, "*IDN?"), KvVISANoEngine);
    EXPECT_EQ(KvVISA_ViRead(job, buffer, sizeof buffer, &count), KvVISANoEngine);
    EXPECT_EQ(KvVISA_waitRemoteResult(), KvVISANoEngine);
    EXPECT_EQ(KvVISA_sendJsonFile(1, "{}"), KvVISANoEngine);
    EXPECT_EQ(KvVISA_requestJsonFile(1, 3, buffer, sizeof buffer, &count), KvVISANoEngine);
}

// A client thread (as the RPC library's are): the command runs in the GUI
// thread, the client waits for its answer, the log rows arrive in call order.
TEST(RemoteClient, CommandsFromAnotherThreadRunInTheGuiThread)
{
    KvVISA visa(QStringLiteral("unused"));
    Responder responder(visa);
    std::thread::id ranOn;
    QObject::connect(&visa, &KvVISA::receivedCommand, &visa,
                     [&](quint32, quint32, quint32, const QStringList &, const QStringList &) {
                         ranOn = std::this_thread::get_id();
                     });
    std::atomic<bool> done{false};
    quint32 codes[4] = {99, 99, 99, 99};
    QByteArray answer;
    std::thread client([&] {
        quint32 job = 0;
        codes[0] = KvVISA_ViWrite(&job, "*IDN?");
        char buffer[128] = {};
        qint64 count = 0;
        codes[1] = KvVISA_ViRead(job, buffer, sizeof buffer, &count);
        answer = QByteArray(buffer, int(count));
        codes[2] = KvVISA_ViWrite(&job, "*STB?");
        codes[3] = KvVISA_waitRemoteResult();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    client.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(codes[0], 0u);
    EXPECT_EQ(codes[1], 0u);
    EXPECT_EQ(codes[2], 0u);
    EXPECT_EQ(codes[3], 1002u);
    EXPECT_EQ(answer, responder.text);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    QStandardItemModel *history = visa.historyModel();
    ASSERT_EQ(history->rowCount(), 3);
    EXPECT_TRUE(history->item(0, 1)->text().startsWith(QStringLiteral("ViWrite(")));
    EXPECT_TRUE(history->item(0, 1)->text().endsWith(QStringLiteral("\"*IDN?\")")));
    EXPECT_TRUE(history->item(1, 1)->text().startsWith(QStringLiteral("ViRead(")));
    EXPECT_TRUE(history->item(2, 1)->text().endsWith(QStringLiteral("\"*STB?\")")));
    EXPECT_EQ(visa.resultModel()->rowCount(), 2);
}

} // namespace
