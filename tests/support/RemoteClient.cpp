/*
 * Talks to a running program over a local socket and turns its framed answers into short strings
 * that tests can compare. ask() writes one encoded line, then collect() pumps socket bytes through
 * the frame reader until a status frame closes the answer. A count of unanswered commands, kept
 * between calls, lets collect() skip answers that come late. RemoteProgramRun supplies the process
 * to talk to, and its start() must succeed before a client connects to key.
 */
#include "support/RemoteClient.h"

#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTest>
#include <QUuid>

namespace programrun {

bool RemoteClient::connectTo(const QString &name, int ms)
{
    // The deadline is tested only between tries, so a call can overrun ms by about a second; with
    // ms at 0 no try is made. The pause keeps the event loop running while the server comes up.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        m_socket.connectToServer(name);
        if (m_socket.waitForConnected(1000))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void RemoteClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.waitForBytesWritten(5000);
}

QStringList RemoteClient::ask(const QString &line, int ms)
{
    sendRaw(encodeRemoteText(line));
    return collect(ms);
}

QStringList RemoteClient::collect(int ms)
{
    QStringList got;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        m_reader.append(m_socket.readAll());
        RemoteFrameReader::Item item;
        // Every complete frame already buffered is handled before waiting again. Frames behind the
        // closing status stay in m_reader for the next call.
        while (m_reader.next(&item)) {
            if (item.error != RemoteFrameReader::Error::None) {
                got << QStringLiteral("fault");
            } else if (item.frame.type == RemoteFrameText) {
                got << QStringLiteral("T:") + item.frame.text;
            } else if (item.frame.type == RemoteFrameRaw) {
                got << QStringLiteral("R:%1").arg(item.frame.bytes.size());
            } else {
                got << QStringLiteral("S:%1,%2").arg(item.frame.cmdResult).arg(item.frame.status);
                // With one answer outstanding, "T:a", "S:1,0", "T:b", "S:1,0" drops the first
                // pair, brings the count to 0 and returns only the second pair.
                if (m_givenUp > 0) {
                    // The late answer of an earlier command ends here.
                    --m_givenUp;
                    got.clear();
                    continue;
                }
                return got;
            }
        }
        // Tested after parsing, so an answer that arrived just before a disconnect is still
        // returned.
        if (m_socket.state() != QLocalSocket::ConnectedState)
            break;
        m_socket.waitForReadyRead(200);
    }
    // Reached on timeout and on disconnect alike; frames gathered so far stay in front of "no
    // answer".
    ++m_givenUp;
    got << QStringLiteral("no answer");
    return got;
}

QString RemoteClient::text(const QString &line)
{
    const QStringList a = ask(line);
    // Exactly one text frame and a "S:1,0" status are required; mid(2) cuts off the "T:" mark.
    return (a.size() == 2 && a[0].startsWith(QLatin1String("T:")) && a[1] == QLatin1String("S:1,0")) ? a[0].mid(2)
                                                                                                       : QString();
}

QStringList remoteStatus(int kind, int code)
{
    return {QStringLiteral("S:%1,%2").arg(kind).arg(code)};
}

// The random key keeps runs side by side from meeting on one socket name. release is built from
// folder, which must therefore stay declared before it.
RemoteProgramRun::RemoteProgramRun()
    : key(QStringLiteral("pellucast-remote-") + QUuid::createUuid().toString(QUuid::Id128)),
      release(folder.path() + QStringLiteral("/release"))
{
}

bool RemoteProgramRun::start(const QList<QPair<QString, QString>> &more)
{
    // The start-up's own questions (first start) are answered; the remote
    // commands must never need that.
    QList<QPair<QString, QString>> extra = {{QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("1")},
                                            {QStringLiteral("PELLUCAST_TEST_INSTANCE_KEY"), key},
                                            {QStringLiteral("PELLUCAST_TEST_QUIT_ON_FILE"), release}};
    // To look at the window (under Xvfb, say): the program's platform
    // instead of offscreen.
    const QString platform = qEnvironmentVariable("PELLUCAST_TEST_PROGRAM_QPA");
    if (!platform.isEmpty())
        extra.append({QStringLiteral("QT_QPA_PLATFORM"), platform});
    extra += more;
    auto env = programEnvironment(0, extra);
    startProgram(program, folder, env);
    return waitForLogMessage(folder.log(), QStringLiteral("Main window ready"), 60000);
}

bool RemoteProgramRun::stop()
{
    // start() passed this path in PELLUCAST_TEST_QUIT_ON_FILE, so the file's appearance is the
    // signal to quit.
    testenv::writeFile(release, "go");
    return waitForEnd(program, 60000);
}

} // namespace programrun
