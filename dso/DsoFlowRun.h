#pragma once
// Runs command-flow steps over an open transport as the flow editor does: one
// step, one phase or all three, with the transcript lines and each step's
// verdict handed to the caller. The run talks to the transport directly (no
// SCPI device in between) and may run on any one thread; a stop request ends
// it before its next step and cuts a step's delay short.

#include "dso/DsoFlow.h"

#include <QString>

#include <atomic>
#include <functional>

namespace DsoStackV2 {

class IDsoTransport;

class DsoFlowRun
{
public:
    static constexpr int kReplyBufferSize = 4096;
    static constexpr int kTranscriptCut = 200;   // characters of a reply in the transcript
    static constexpr int kResultCut = 60;        // characters of a reply in the result cell
    // Of a reply longer than one buffer only its head is kept (the transcript
    // shows less); the rest is read and counted. A reply longer than the limit
    // is cut off there and the session cleared.
    static constexpr int kReplyKeep = 65536;
    static constexpr qint64 kReplyLimit = qint64(1) << 28;
    // The wait for the line end that may follow a definite-length block.
    static constexpr int kBlockEndWaitMs = 200;

    enum LineKind { Plain, Info, Error };
    enum Verdict { Success, Failure, Skipped };

    struct Sink {
        std::function<void(LineKind kind, const QString &text)> line;
        std::function<void(int phase, int row, Verdict verdict, const QString &text)> result;
    };

    DsoFlowRun(IDsoTransport &transport, Sink sink, const std::atomic<bool> *stop = nullptr);

    // True when the step succeeded or is disabled.
    bool runStep(const DsoFlowStep &step, int phase, int row);
    // False when the phase stopped at a step; `skipped` counts the failures
    // passed over because their step may fail.
    bool runPhase(const DsoFlow &flow, int phase, int *skipped = nullptr);
    // The three phases in order, up to the first that stops.
    bool runAll(const DsoFlow &flow);

    // The phase's tab text ("1. Initialize" ...); any other index counts as 0.
    static QString phaseTitle(int phase);
    // What the transcript shows of a reply: its bytes as Latin-1, trimmed, and
    // beyond 200 characters cut, with the number of bytes received (`size`,
    // when the bytes are only the reply's head).
    static QString replyText(const QByteArray &bytes, qint64 size = -1);
    // Where a reply that starts with these bytes ends when it is an IEEE 488.2
    // definite-length block ("#<n><length><data>", optionally behind a header
    // and a blank or behind other elements and a comma, all on its first line):
    // the offset just past the data; -1 when it is no such block or its
    // header is not complete in these bytes.
    static qint64 definiteBlockEnd(const QByteArray &head);

private:
    bool stopRequested() const { return m_stop && m_stop->load(); }
    bool stoppedBeforeStep();
    void line(LineKind kind, const QString &text);
    void result(int phase, int row, Verdict verdict, const QString &text);
    void delay(int ms);
    // Reads what is left of a query's reply after its first buffer: up to the
    // end of a definite-length block (its data may hold line feeds) and the
    // line end after it, or up to the reply's terminator. `head` gets the
    // reply's first kReplyKeep bytes, `size` counts every byte received. False,
    // with the error text, when the reply broke off inside its block, grew
    // beyond kReplyLimit or the run was stopped (the session is cleared, so the
    // next query does not read the rest).
    bool readRestOfReply(QByteArray &head, qint64 &size, QString *error);

    IDsoTransport &m_transport;
    Sink m_sink;
    const std::atomic<bool> *m_stop;
    bool m_stopReported = false;
};

} // namespace DsoStackV2
