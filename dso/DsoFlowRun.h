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
    // beyond 200 characters cut, with the number of bytes received.
    static QString replyText(const QByteArray &bytes);

private:
    bool stopRequested() const { return m_stop && m_stop->load(); }
    bool stoppedBeforeStep();
    void line(LineKind kind, const QString &text);
    void result(int phase, int row, Verdict verdict, const QString &text);
    void delay(int ms);

    IDsoTransport &m_transport;
    Sink m_sink;
    const std::atomic<bool> *m_stop;
    bool m_stopReported = false;
};

} // namespace DsoStackV2
