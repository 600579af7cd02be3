#include "dso/DsoFlowRun.h"

#include "dso/DsoTransport.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <thread>

namespace DsoStackV2 {

DsoFlowRun::DsoFlowRun(IDsoTransport &transport, Sink sink, const std::atomic<bool> *stop)
    : m_transport(transport), m_sink(std::move(sink)), m_stop(stop)
{
}

QString DsoFlowRun::phaseTitle(int phase)
{
    switch (phase) {
    case PhaseWaitCapture: return QStringLiteral("2. Wait For Capture");
    case PhaseReadData: return QStringLiteral("3. Read Data");
    default: return QStringLiteral("1. Initialize");
    }
}

QString DsoFlowRun::replyText(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes).trimmed();
    if (text.size() > kTranscriptCut)
        text = text.left(kTranscriptCut) + QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return text;
}

void DsoFlowRun::line(LineKind kind, const QString &text)
{
    if (m_sink.line)
        m_sink.line(kind, text);
}

void DsoFlowRun::result(int phase, int row, Verdict verdict, const QString &text)
{
    if (m_sink.result)
        m_sink.result(phase, row, verdict, text);
}

bool DsoFlowRun::stoppedBeforeStep()
{
    if (!stopRequested())
        return false;
    if (!m_stopReported) {
        m_stopReported = true;
        line(Error, QStringLiteral("Stopped by the user."));
    }
    return true;
}

void DsoFlowRun::delay(int ms)
{
    // In short slices, so that a stop does not wait for a long delay.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
}

bool DsoFlowRun::runStep(const DsoFlowStep &step, int phase, int row)
{
    if (!step.enabled) {
        result(phase, row, Success, QStringLiteral("skipped"));
        return true;
    }
    if (stoppedBeforeStep())
        return false;
    const QByteArray bytes = step.command.toLatin1();
    line(Plain, QStringLiteral("TX   %1").arg(step.command.trimmed()));
    if (step.query) {
        QByteArray buffer(kReplyBufferSize, '\0');
        const int n = m_transport.query(bytes.constData(), buffer.data(), buffer.size());
        if (n < 0) {
            line(Error, QStringLiteral("     no reply: %1").arg(m_transport.errorText()));
            result(phase, row, Failure, QStringLiteral("no reply"));
            return false;
        }
        const QString reply = replyText(buffer.left(qMin(n, buffer.size())));
        line(Plain, QStringLiteral("RX   %1").arg(reply));
        if (!step.replyMatches(reply)) {
            const QStringList alternatives = step.expectAlternatives();
            if (alternatives.size() == 1)
                line(Error, QStringLiteral("     expected \"%1\"").arg(alternatives.first()));
            else
                line(Error, QStringLiteral("     expected any of: %1").arg(alternatives.join(QStringLiteral(", "))));
            result(phase, row, Failure, QStringLiteral("unexpected"));
            return false;
        }
        line(Plain, QStringLiteral("     OK"));
        result(phase, row, Success, reply.left(kResultCut));
    } else {
        if (!m_transport.write(bytes.constData())) {
            line(Error, QStringLiteral("     write failed: %1").arg(m_transport.errorText()));
            result(phase, row, Failure, QStringLiteral("write failed"));
            return false;
        }
        line(Plain, QStringLiteral("     OK"));
        result(phase, row, Success, QStringLiteral("OK"));
    }
    if (step.delayMs > 0)
        delay(step.delayMs);
    return true;
}

bool DsoFlowRun::runPhase(const DsoFlow &flow, int phase, int *skipped)
{
    if (skipped)
        *skipped = 0;
    const int index = phase >= PhaseInit && phase <= PhaseReadData ? phase : PhaseInit;
    const QList<DsoFlowStep> &steps = flow.phase(index);
    line(Info, QStringLiteral("--- %1 (%2 steps) ---").arg(phaseTitle(index)).arg(steps.size()));
    int count = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (runStep(steps[i], index, i))
            continue;
        if (steps[i].allowSkip && !stopRequested()) {
            line(Info, QStringLiteral("     skipped - this step is allowed to fail"));
            result(index, i, Skipped, QStringLiteral("SKIP"));
            ++count;
            continue;
        }
        line(Error, QStringLiteral("Stopped at step %1.").arg(i + 1));
        return false;
    }
    if (count > 0)
        line(Info, QStringLiteral("--- finished with %1 skipped step(s) ---").arg(count));
    if (skipped)
        *skipped = count;
    return true;
}

bool DsoFlowRun::runAll(const DsoFlow &flow)
{
    int total = 0;
    for (int phase = PhaseInit; phase <= PhaseReadData; ++phase) {
        int skipped = 0;
        if (!runPhase(flow, phase, &skipped))
            return false;
        total += skipped;
    }
    if (total == 0)
        line(Plain, QStringLiteral("All phases finished."));
    else
        line(Info, QStringLiteral("All phases finished, %1 step(s) skipped.").arg(total));
    return true;
}

} // namespace DsoStackV2
