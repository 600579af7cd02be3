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
    // The answer frames of one command: "T:<text>", "R:<size>", then
    // "S:<kind>,<status>"; "no answer" after `ms`. The program answers its
    // commands in order and a busy one (a capture ending under a sanitizer
    // on a loaded machine) answers late: an answer given up on is still
    // awaited, and dropped when it comes, never read as a later command's.
    QStringList ask(const QString &line, int ms = kAnswerMs);
    QStringList collect(int ms = kAnswerMs);
    // The text of a text answer ("" when the answer was no text).
    QString text(const QString &line);
    QLocalSocket &socket() { return m_socket; }

    // How long an answer is waited for: it ends the wait only when the
    // program hangs, so it is generous.
    static constexpr int kAnswerMs = 120000;

private:
    QLocalSocket m_socket;
    RemoteFrameReader m_reader{{RemoteFrameText, RemoteFrameRaw, RemoteFrameStatus}};
    int m_givenUp = 0;   // answers of earlier commands not read yet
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
