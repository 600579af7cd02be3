#pragma once
// The remote-control server wired to a main window as the program wires it,
// with the server's own in-process client: a command line in, the answer
// pair and text out.

#include "app/WYNMainWindow.h"
#include "remote/KvVISA.h"

#include <gtest/gtest.h>

#include <memory>

struct RemoteAnswer {
    quint32 kind = 0;
    quint32 status = 0;
    QByteArray text;
};

class RemoteInProcess
{
public:
    // Commands and JSON payloads go to `win`; its answers come back.
    explicit RemoteInProcess(WYNMainWindow *win);
    ~RemoteInProcess();
    KvVISA *engine() const { return m_visa.get(); }
    RemoteAnswer send(const QString &line);
    // The text of an answer that must be text (a failure is recorded otherwise).
    QString text(const QString &line);

private:
    std::unique_ptr<KvVISA> m_visa;
};

// The answer is (kind, status) and, when given, exactly this text.
::testing::AssertionResult answers(const RemoteAnswer &a, quint32 kind, quint32 status, const char *text = nullptr);
