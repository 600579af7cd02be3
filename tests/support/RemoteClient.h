#pragma once
// A client of the remote control's framed protocol for whole-program runs,
// and a program run that serves it: the program started on the
// demonstration driver with its start-up questions answered, reachable at a
// local socket of its own, ended when the test lets it go.

#include "remote/RemoteFrame.h"
#include "support/ProgramRun.h"

#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace programrun {

class RemoteClient
{
public:
    bool connectTo(const QString &name, int ms);
    void sendRaw(const QByteArray &bytes);
    // The answer frames of one command: "T:<text>", "R:<size>", then "S:<kind>,<status>".
    QStringList ask(const QString &line, int ms = 30000);
    QStringList collect(int ms = 30000);
    // The text of a text answer ("" when the answer was no text).
    QString text(const QString &line);
    QLocalSocket &socket() { return m_socket; }

private:
    QLocalSocket m_socket;
    RemoteFrameReader m_reader{{RemoteFrameText, RemoteFrameRaw, RemoteFrameStatus}};
};

// The status frame alone, as a command answers without text.
QStringList remoteStatus(int kind, int code);

struct RemoteProgramRun {
    RunFolder folder;
    QString key;
    QString release;
    QProcess program;

    RemoteProgramRun();
    // Started and ready (its main window up); false after a minute without.
    // PELLUCAST_TEST_PROGRAM_QPA=<platform> runs it on that platform. `more`
    // adds or replaces variables of its environment.
    bool start(const QList<QPair<QString, QString>> &more = {});
    // Let go and ended.
    bool stop();
};

} // namespace programrun
