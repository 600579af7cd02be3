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

QString DsoFlowRun::replyText(const QByteArray &bytes, qint64 size)
{
    QString text = QString::fromLatin1(bytes).trimmed();
    const qint64 received = size < 0 ? bytes.size() : size;
    if (text.size() > kTranscriptCut || received > bytes.size())
        text = text.left(kTranscriptCut) + QStringLiteral("... (%1 bytes)").arg(received);
    return text;
}

qint64 DsoFlowRun::definiteBlockEnd(const QByteArray &head)
{
    const int lineEnd = head.indexOf('\n');
    const int line = lineEnd < 0 ? head.size() : lineEnd;
    int p = 0;
    while (p < line && (head.at(p) == ' ' || head.at(p) == '\t' || head.at(p) == '\r'))
        ++p;
    const int first = p;
    for (; p < line; ++p) {
        if (head.at(p) != '#' || (p > first && head.at(p - 1) != ' ' && head.at(p - 1) != ','))
            continue;
        if (p + 1 >= head.size())
            return -1;
        const char d = head.at(p + 1);
        if (d < '1' || d > '9')
            continue;
        const int digits = d - '0';
        if (p + 2 + digits > head.size())
            return -1;
        qint64 length = 0;
        bool number = true;
        for (int i = 0; i < digits && number; ++i) {
            const char c = head.at(p + 2 + i);
            number = c >= '0' && c <= '9';
            length = length * 10 + (c - '0');
        }
        if (number)
            return qint64(p) + 2 + digits + length;
    }
    return -1;
}

bool DsoFlowRun::readRestOfReply(QByteArray &head, qint64 &size, QString *error)
{
    QByteArray buffer(kReplyBufferSize, '\0');
    const auto take = [&](int n) {
        if (head.size() < kReplyKeep)
            head.append(buffer.constData(), qMin(n, kReplyKeep - head.size()));
        size += n;
    };
    const auto giveUp = [&](const QString &why) {
        m_transport.resync();
        *error = why;
        return false;
    };
    const auto mayGoOn = [&] {
        if (size >= kReplyLimit)
            return giveUp(QStringLiteral("reply longer than %1 bytes, session cleared").arg(kReplyLimit));
        if (stopRequested())
            return giveUp(QStringLiteral("stopped while reading the reply, session cleared"));
        return true;
    };
    // A block's header is in the first buffer (it opens the reply's first line).
    const qint64 blockEnd = definiteBlockEnd(head);
    while (size < blockEnd) {
        if (!mayGoOn())
            return false;
        // The block's data as bytes: a line feed among them ends no read.
        const int n = m_transport.readBytes(buffer.data(), int(qMin<qint64>(blockEnd - size, buffer.size())));
        if (n < 1)
            return giveUp(QStringLiteral("reply ended inside its data block (%1 of %2 bytes), session cleared")
                              .arg(size)
                              .arg(blockEnd));
        take(n);
    }
    // Then up to the reply's terminator or END mark. Behind a block only a
    // line end is left, and not every instrument sends one: a short wait.
    bool shortWait = blockEnd >= 0;
    while (m_transport.lastReadFilledBuffer()) {
        if (!mayGoOn())
            return false;
        const int old = shortWait ? m_transport.setTimeout(kBlockEndWaitMs) : 0;
        const int n = m_transport.readReply(buffer.data(), buffer.size());
        if (old > 0)
            m_transport.setTimeout(old);
        shortWait = false;
        if (n < 0)
            return true;   // nothing more came: the reply ended with the buffer
        take(n);
    }
    return true;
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
        QByteArray head = buffer.left(qMin(n, buffer.size()));
        qint64 size = head.size();
        QString broken;
        const bool whole = readRestOfReply(head, size, &broken);
        const QString reply = replyText(head, size);
        line(Plain, QStringLiteral("RX   %1").arg(reply));
        if (!whole) {
            line(Error, QStringLiteral("     %1").arg(broken));
            result(phase, row, Failure, QStringLiteral("no reply"));
            return false;
        }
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
