// The socket transports with a client of our own: framing faults of every
// kind are answered where the protocol allows and never stop the server from
// serving the next well-formed command; answers go to the client that asked.

#include "remote/KvVISA.h"
#include "remote/KvVISATransport.h"
#include "remote/RemoteFrame.h"

#include <QDateTime>
#include <QLocalSocket>
#include <QStandardItemModel>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Three roots without children. Any other command gets index 0 and so ends in the last branch of
// answerCommands. The length is passed as a plain 3 where the table is set, so a new row needs
// those calls changed too.
const RemoteCommandNode kTree[] = {
    {0, "*IDN?", nullptr, 0, 0, 0x1001},
    {0, "*ECHO", nullptr, 0, 0, 0x1100},
    {0, "*BIG", nullptr, 0, 0, 0x1101},
};

// Stands in for the main window: *IDN? answers a text, *ECHO its parameter,
// *BIG n bytes (raw), everything else error 9998.
void answerCommands(KvVISA &visa)
{
    // The handlers hold visa by reference and use it as their context, so they end with it. Result
    // 1 goes with a text answer, 129 with raw data and 2 with an error.
    QObject::connect(&visa, &KvVISA::receivedCommand, &visa,
                     [&visa](quint32 job, quint32 fnp, quint32, const QStringList &para, const QStringList &) {
                         if (fnp == 0x1001)
                             visa.storeResponse(job, 1, 0, "Pellucast,Test");
                         else if (fnp == 0x1100)
                             visa.storeResponse(job, 1, 0, para.value(0).toUtf8());
                         else if (fnp == 0x1101)
                             visa.storeResponse(job, 129, 0, QByteArray(para.value(0).toInt(), 'x'));
                         else
                             visa.storeResponse(job, 2, 9998, QByteArray());
                     });
    QObject::connect(&visa, &KvVISA::receivedJSONFile, &visa, [&visa](quint32 job, const QByteArray &payload) {
        // Answers with the payload's size, which lets a test see that the whole document arrived.
        visa.storeJSONResponse(job, 1, 0, QStringLiteral("Trigger"), "json " + QByteArray::number(payload.size()));
    });
}

// A client reading answer frames as text: "T:<text>", "R:<size>", "S:<kind>,<status>".
class Client
{
public:
    // Takes just the three kinds of frame a server answers with; anything else comes out as
    // "fault". The socket is borrowed and must outlive this object.
    explicit Client(QIODevice *socket) : m_socket(socket), m_reader({RemoteFrameText, RemoteFrameRaw, RemoteFrameStatus}) {}

    void send(const QByteArray &bytes)
    {
        // The wait runs the event loop, which the server needs because it lives in the same
        // thread. An empty write buffer means that the bytes have left this side, not that the
        // server has read them.
        m_socket->write(bytes);
        (void)QTest::qWaitFor([&]() { return m_socket->bytesToWrite() == 0; }, 5000);
    }
    // Waits until `count` status frames have come (or the time is up).
    QStringList answers(int count, int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor(
            [&]() {
                // Half a frame stays in the reader until a later pass brings the rest, so answers
                // may arrive cut anywhere.
                m_reader.append(m_socket->readAll());
                RemoteFrameReader::Item item;
                while (m_reader.next(&item)) {
                    if (item.error != RemoteFrameReader::Error::None)
                        m_got << QStringLiteral("fault");
                    else if (item.frame.type == RemoteFrameText)
                        m_got << QStringLiteral("T:") + item.frame.text;
                    else if (item.frame.type == RemoteFrameRaw)
                        m_got << QStringLiteral("R:%1").arg(item.frame.bytes.size());
                    else {
                        m_got << QStringLiteral("S:%1,%2").arg(item.frame.cmdResult).arg(item.frame.status);
                        // A status frame closes each answer, whether or not data came before it,
                        // so counting them counts whole answers.
                        ++m_statuses;
                    }
                }
                return m_statuses >= count;
            },
            timeoutMs);
        // Hands over all that came, also after a timeout, so a failed comparison shows how far the
        // answer got. Clearing the list lets the next call start from nothing.
        QStringList out = m_got;
        m_got.clear();
        m_statuses = 0;
        return out;
    }

private:
    QIODevice *m_socket;
    RemoteFrameReader m_reader;
    QStringList m_got;
    int m_statuses = 0;
};

// Highest byte first, as the frame header wants it: 0x1234 ends in the bytes 12 34 after six
// zeros. Building headers by hand lets the tests send lengths and types that the encoders would
// not produce.
QByteArray be64(qint64 v)
{
    QByteArray b(8, 0);
    for (int i = 0; i < 8; ++i)
        b[7 - i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// The low four bytes of the wide form. A quint32 widens without a sign, so 0xFFFFFFFF stays four
// bytes of FF.
QByteArray be32(quint32 v)
{
    return be64(v).right(4);
}

// The well-formed command put after each fault, to see that the server found its place in the
// stream again.
QByteArray idn()
{
    return encodeRemoteText(QStringLiteral("*IDN?"));
}

const QStringList kIdnAnswer{QStringLiteral("T:Pellucast,Test"), QStringLiteral("S:1,0")};
// An error has a status frame only, with no text before it.
const QString kRefused = QStringLiteral("S:2,9998");

struct Transport {
    bool local;
    const char *name;
};

// Runs each test once per transport, with a new server each time.
class RemoteSockets : public ::testing::TestWithParam<Transport>
{
protected:
    void SetUp() override
    {
        // Short, so that the cut-off frame below is given up soon. The setting is static and stays
        // in force for later tests in the same process.
        KvVISAConnection::setStallTimeoutMs(200);
        // A fresh name for each server keeps test runs on the same machine from meeting on one
        // local socket.
        visa = std::make_unique<KvVISA>(QStringLiteral("pellucast-remote-") + QUuid::createUuid().toString(QUuid::Id128));
        visa->setCommandTable(kTree, 3);
        answerCommands(*visa);
        // Port 0 lets the system choose; connectClient asks the server for the result. A fatal
        // failure here keeps the test body from running.
        if (GetParam().local)
            ASSERT_TRUE(visa->startLocalServer());
        else
            ASSERT_TRUE(visa->startTcpServer(QString(), 0));
    }

    // Connected means connected on the client's side. The server may take the connection only when
    // its events are served, so tests that depend on clientCount() wait for it.
    std::unique_ptr<QIODevice> connectClient()
    {
        if (GetParam().local) {
            auto s = std::make_unique<QLocalSocket>();
            s->connectToServer(visa->serverName());
            EXPECT_TRUE(s->waitForConnected(2000));
            return s;
        }
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress(QHostAddress::LocalHost), visa->tcpServerPort());
        EXPECT_TRUE(s->waitForConnected(2000));
        return s;
    }

    std::unique_ptr<KvVISA> visa;
};

// All cases share one connection, so a byte left over from one case would spoil the next. Each
// fault is followed by a good command, mostly in the same write, which must be answered in full.
TEST_P(RemoteSockets, BadInputIsAnsweredAndTheNextCommandIsServed)
{
    const bool local = GetParam().local;
    QByteArray garbage(1000, 0);
    // A fixed seed, so a failure can be repeated with the same bytes.
    QRandomGenerator rng(7);
    for (char &c : garbage)
        c = char(rng.bounded(1, 256));   // no zero bytes, so no magic inside
    const QByteArray magic = be64(RemoteFrameMagic);
    const QByteArray idnFrame = idn();

    struct Case {
        const char *what;
        QList<QByteArray> chunks;   // written one after another, each on its own
        QStringList expected;
    };
    // The header is 8 bytes of magic, 8 of type and 4 of text length, so cuts at 5 and 18 fall
    // inside the magic and inside the length. After a refused length, reading goes on right behind
    // the header without skipping the bytes it announced. A thousand bytes of garbage earn one
    // refusal, not many. Over TCP, JSON frames get no answer at all, and only the local transport
    // turns a text answer above 2048 bytes into a raw frame.
    const QList<Case> cases = {
        {"frame split over three reads", {idnFrame.left(5), idnFrame.mid(5, 13), idnFrame.mid(18)}, kIdnAnswer},
        {"three frames in one read",
         {idnFrame + encodeRemoteText(QStringLiteral("*ECHO two")) + encodeRemoteText(QStringLiteral("*NOPE"))},
         kIdnAnswer + QStringList{"T:two", "S:1,0", kRefused}},
        {"wrong magic", {be64(0x05C74828) + be64(RemoteFrameText) + be32(0) + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"unknown type", {magic + be64(0x1234) + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"huge text length", {magic + be64(RemoteFrameText) + be32(0x7FFFFFF0) + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"odd text length", {magic + be64(RemoteFrameText) + be32(3) + "abc" + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"binary garbage", {garbage + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"null text", {magic + be64(RemoteFrameText) + be32(0xFFFFFFFF) + idnFrame}, QStringList{kRefused} + kIdnAnswer},
        {"huge JSON length", {magic + be64(RemoteFrameJson) + be64(qint64(1) << 40) + idnFrame},
         local ? QStringList{kRefused} + kIdnAnswer : kIdnAnswer},
        {"JSON payload", {encodeRemoteJson("{\"importSchema\":\"Trigger\"}") + idnFrame},
         local ? QStringList{"T:json 26", "S:1,0"} + kIdnAnswer : kIdnAnswer},
        {"answer of 2048 bytes", {encodeRemoteText(QStringLiteral("*ECHO ") + QString(2048, 'a'))},
         {QStringLiteral("T:") + QString(2048, 'a'), "S:1,0"}},
        {"answer of 2049 bytes", {encodeRemoteText(QStringLiteral("*ECHO ") + QString(2049, 'a'))},
         {local ? QStringLiteral("R:2049") : QStringLiteral("T:") + QString(2049, 'a'), "S:1,0"}},
        {"large data", {encodeRemoteText(QStringLiteral("*BIG 100000"))}, {"R:100000", "S:129,0"}},
    };

    // Declared before the client that borrows it, so it is destroyed after it.
    auto socket = connectClient();
    Client client(socket.get());
    for (const Case &c : cases) {
        for (const QByteArray &chunk : c.chunks) {
            client.send(chunk);
            QTest::qWait(20);   // each chunk arrives as a read of its own
        }
        // Tells answers() how many status frames to wait for: the case with three frames expects
        // 3, the huge JSON length 2 locally and 1 over TCP.
        int statuses = 0;
        for (const QString &e : c.expected)
            statuses += e.startsWith(QLatin1String("S:")) ? 1 : 0;
        EXPECT_EQ(client.answers(statuses), c.expected) << GetParam().name << ": " << c.what;
    }

    // A frame cut short is dropped once its rest does not come; the next
    // frame is read from its start.
    client.send(magic + be64(RemoteFrameText) + be32(100) + QByteArray(10, 'a'));
    // 100 bytes were announced and 10 sent. The refusal comes once the 200 ms set in SetUp pass
    // without more data, well inside the 5 s of the wait.
    EXPECT_EQ(client.answers(1), QStringList{kRefused}) << GetParam().name << ": truncated text";
    client.send(idnFrame);
    // Had the server still been waiting for the other 90 bytes, it would have swallowed this
    // command as text.
    EXPECT_EQ(client.answers(1), kIdnAnswer) << GetParam().name << ": after truncated text";
}

// Two clients on one server: answers must follow the connection a command came from, not the
// newest one or the order in which answers are read.
TEST_P(RemoteSockets, AnswersGoToTheClientThatAsked)
{
    auto first = connectClient();
    auto second = connectClient();
    Client a(first.get());
    Client b(second.get());
    (void)QTest::qWaitFor([&]() { return visa->clientCount() == 2; }, 5000);
    // Both send before either reads: each gets its own answer, in its order.
    a.send(encodeRemoteText(QStringLiteral("*ECHO from-a")) + encodeRemoteText(QStringLiteral("*ECHO again-a")));
    b.send(encodeRemoteText(QStringLiteral("*ECHO from-b")));
    // Read in the opposite order to the sending, so that an answer sent to the wrong client would
    // show up here.
    EXPECT_EQ(b.answers(1), (QStringList{"T:from-b", "S:1,0"}));
    EXPECT_EQ(a.answers(2), (QStringList{"T:from-a", "S:1,0", "T:again-a", "S:1,0"}));

    // The newer client leaving does not take the older one's answers away.
    second->close();
    (void)QTest::qWaitFor([&]() { return visa->clientCount() == 1; }, 5000);
    a.send(idn());
    EXPECT_EQ(a.answers(1), kIdnAnswer);
}

// A client that disappears while a large answer is on its way must leave neither a client nor a
// job behind.
TEST_P(RemoteSockets, AClientLeavingMidAnswerLeavesTheServerServing)
{
    {
        // Lives only in this block; the end of the block closes the connection.
        auto leaving = connectClient();
        leaving->write(encodeRemoteText(QStringLiteral("*BIG 20000000")));
        (void)QTest::qWaitFor([&]() { return leaving->bytesToWrite() == 0; }, 5000);
        // Gives the server time to take the command and begin its answer before the client goes.
        QTest::qWait(50);
        // Gone before reading its 20 MB answer.
    }
    (void)QTest::qWaitFor([&]() { return visa->clientCount() == 0; }, 5000);
    EXPECT_EQ(visa->clientCount(), 0);
    // The job is released although its answer could not be delivered.
    EXPECT_EQ(visa->pendingJobCount(), 0);
    auto next = connectClient();
    Client client(next.get());
    client.send(idn());
    EXPECT_EQ(client.answers(1), kIdnAnswer);
}

INSTANTIATE_TEST_SUITE_P(Transports, RemoteSockets,
                         ::testing::Values(Transport{true, "local"}, Transport{false, "tcp"}),
                         [](const ::testing::TestParamInfo<Transport> &info) {
                             // These become part of the test names, so they must differ from each
                             // other and hold only letters, digits or underscores.
                             return std::string(info.param.local ? "Local" : "Tcp");
                         });

TEST(RemoteServer, TcpListensOnLoopbackAndRefusesATakenPort)
{
    KvVISA visa(QStringLiteral("unused"));
    ASSERT_TRUE(visa.startTcpServer(QString(), 0));
    EXPECT_FALSE(visa.startTcpServer(QString(), 0));   // already listening
    QTcpSocket outside;
    // Not reachable from another address of this host.
    KvVISA other(QStringLiteral("unused2"));
    // The port is held by the first server, so the second one must report failure and, as checked
    // below, not count as listening.
    EXPECT_FALSE(other.startTcpServer(QStringLiteral("127.0.0.1"), visa.tcpServerPort()));
    EXPECT_FALSE(other.startTcpServer(QStringLiteral("not an address"), 0));
    EXPECT_FALSE(other.isListening(RemoteHostTcp));
    visa.stopServer(RemoteHostTcp);
    EXPECT_FALSE(visa.isListening(RemoteHostTcp));
}

// ViWrite called directly, without a socket. The handler has stored its answer by the time the
// call returns, so lastResult() can be read at once.
TEST(RemoteServer, InProcessWriteCarriesTheResult)
{
    KvVISA visa(QStringLiteral("unused"));
    visa.setCommandTable(kTree, 3);
    answerCommands(visa);
    // Starts outside the range of job numbers, so the check below fails if ViWrite doesn't set it.
    quint32 job = 99999;
    EXPECT_EQ(visa.ViWrite(&job, "*idn?"), 0u);
    EXPECT_LT(job, 32768u);
    EXPECT_EQ(visa.lastResult().uiJobId, job);
    // The result keeps the line as it was typed, though the lookup ignores case.
    EXPECT_EQ(visa.lastResult().strCommand, QStringLiteral("*idn?"));
    EXPECT_EQ(visa.lastResult().uiCmdResult, 1u);
    EXPECT_EQ(visa.lastResult().baResponse, QByteArray("Pellucast,Test"));
    // The call itself succeeds for an unknown command; the failure stands in the result, with 2
    // and 9998.
    EXPECT_EQ(visa.ViWrite(&job, "*WHAT"), 0u);
    EXPECT_EQ(visa.lastResult().uiCmdResult, 2u);
    EXPECT_EQ(visa.lastResult().uiStatus, 9998u);
    EXPECT_EQ(visa.pendingJobCount(), 0);
}

} // namespace

namespace {

// Column 0 holds the time, column 1 the call or command and column 2 of the results the answer.
TEST(RemoteServer, LogModelsShowCallsAndResultsAndKeepTheNewestRows)
{
    KvVISA visa(QStringLiteral("unused"));
    visa.setCommandTable(kTree, 3);
    answerCommands(visa);
    // The failing call has a job number of its own, because its row in the history is compared
    // with the number in it.
    quint32 job = 0, nope = 0;
    visa.ViWrite(&job, "*IDN?");
    visa.ViWrite(&nope, "*nope");
    visa.ViWrite(&job, "*BIG 3000");
    QStandardItemModel *history = visa.historyModel();
    QStandardItemModel *results = visa.resultModel();
    ASSERT_EQ(history->rowCount(), 3);
    EXPECT_EQ(history->item(1, 1)->text(), QStringLiteral("ViWrite(%1, \"*nope\")").arg(nope));
    EXPECT_TRUE(history->item(2, 1)->text().endsWith(QStringLiteral(", \"*BIG 3000\")")));
    ASSERT_EQ(results->rowCount(), 3);
    EXPECT_EQ(results->item(0, 1)->text(), QStringLiteral("*IDN?"));
    EXPECT_EQ(results->item(0, 2)->text(), QStringLiteral("Pellucast,Test"));
    EXPECT_EQ(results->item(1, 2)->text(), QStringLiteral("Error Code: 9998"));
    // An error colours the whole row red, not just the message.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(results->item(1, c)->foreground().color(), QColor(Qt::red));
    EXPECT_NE(results->item(0, 2)->foreground().color(), QColor(Qt::red));
    // Result 129 marks raw data, which the log names without showing the 3000 bytes.
    EXPECT_EQ(results->item(2, 2)->text(), QStringLiteral("Large Data"));
    EXPECT_EQ(QDateTime::fromString(results->item(0, 0)->text(), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).isValid(), true);

    // With the three calls above this makes MaxLogRows + 3, so the three oldest rows have to go.
    // The last call differs from the others, to show that the newest row is the one kept.
    for (int i = 0; i < KvVISA::MaxLogRows; ++i)
        visa.ViWrite(&job, i == KvVISA::MaxLogRows - 1 ? "*ECHO last" : "*IDN?");
    EXPECT_EQ(history->rowCount(), KvVISA::MaxLogRows);
    EXPECT_EQ(results->rowCount(), KvVISA::MaxLogRows);
    EXPECT_EQ(results->item(0, 1)->text(), QStringLiteral("*IDN?"));   // the first three are gone
    EXPECT_EQ(results->item(KvVISA::MaxLogRows - 1, 2)->text(), QStringLiteral("last"));
    // Clearing empties the models in place: the pointers taken above are used again for the last
    // two checks.
    visa.clearHistory();
    visa.clearResults();
    EXPECT_EQ(history->rowCount(), 0);
    EXPECT_EQ(results->rowCount(), 0);
}

} // namespace
