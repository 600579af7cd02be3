/*
 * Connects a KvVISA engine to a main window by signals in both directions, so a test can send
 * command lines without a socket. send() writes the line and directly afterwards reads the
 * engine's last result, which text() and answers() then check.
 */
#include "support/RemoteInProcess.h"

#include "remote/RemoteCommandTree.h"

RemoteInProcess::RemoteInProcess(WYNMainWindow *win) : m_visa(new KvVISA(QStringLiteral("unused")))
{
    m_visa->setCommandTable(remoteCommandTable(), remoteCommandCount());
    QObject::connect(m_visa.get(), &KvVISA::receivedCommand, win, &WYNMainWindow::receivedCommand);
    QObject::connect(win, &WYNMainWindow::storeResponse, m_visa.get(), &KvVISA::storeResponse);
    QObject::connect(m_visa.get(), &KvVISA::receivedJSONFile, win, &WYNMainWindow::receivedJSONFile);
    QObject::connect(m_visa.get(), &KvVISA::requestJSONFile, win, &WYNMainWindow::requestJSONFile);
    QObject::connect(win, &WYNMainWindow::storeJSONResponse, m_visa.get(), &KvVISA::storeJSONResponse);
}

RemoteInProcess::~RemoteInProcess() = default;

RemoteAnswer RemoteInProcess::send(const QString &line)
{
    quint32 job = 0;
    m_visa->ViWrite(&job, line.toUtf8().constData());
    const RemoteResult r = m_visa->lastResult();
    // The job number ties the result to this very write; a mismatch means the result belongs to
    // another command.
    EXPECT_EQ(r.uiJobId, job) << line.toStdString();
    return {r.uiCmdResult, r.uiStatus, r.baResponse};
}

QString RemoteInProcess::text(const QString &line)
{
    const RemoteAnswer a = send(line);
    // The expectation does not end the test, so the text is returned even after a failure.
    EXPECT_EQ(a.kind, 1u) << line.toStdString() << " answered status " << a.status;
    return QString::fromUtf8(a.text);
}

::testing::AssertionResult answers(const RemoteAnswer &a, quint32 kind, quint32 status, const char *text)
{
    // A null text leaves the answer's text unchecked, while "" demands an empty one.
    if (a.kind != kind || a.status != status || (text && a.text != QByteArray(text)))
        return ::testing::AssertionFailure() << "(" << a.kind << ", " << a.status << ", \"" << a.text.constData()
                                             << "\")";
    return ::testing::AssertionSuccess();
}
