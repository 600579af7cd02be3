// The flow editor's runs over a transport: what a step sends, how a reply is
// judged and shown, and how phases go on past a step that may fail, stop at
// one that may not, and end early on a stop request.

#include "dso/DsoFlowRun.h"
#include "dso/DsoTransport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace DsoStackV2;

namespace {

// An instrument that answers from a table and remembers what reached it.
class ScriptedTransport : public IDsoTransport
{
public:
    bool connect(const DsoResource &, const IIdnMatcher *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const char *command) override
    {
        sent << QByteArray(command);
        sentAtMs << clock.elapsed();
        return !failWrites.contains(QByteArray(command));
    }
    int readReply(char *, int) override { return -1; }
    int query(const char *command, char *buffer, int size) override
    {
        sent << QByteArray(command);
        sentAtMs << clock.elapsed();
        if (!replies.contains(QByteArray(command)))
            return -1;
        const QByteArray r = replies.value(QByteArray(command));
        const int n = qMin(size, r.size());
        memcpy(buffer, r.constData(), size_t(n));
        return n;
    }
    int readBytes(char *, int) override { return -1; }
    QString resourceName() const override { return QStringLiteral("TCPIP::10.0.0.5::INSTR"); }
    QString identity() const override { return QString(); }
    int state() const override { return 0; }
    QString errorText() const override { return QStringLiteral("VI_ERROR_TMO"); }

    QMap<QByteArray, QByteArray> replies;
    QList<QByteArray> failWrites;
    QList<QByteArray> sent;
    QList<qint64> sentAtMs;
    QElapsedTimer clock;

    ScriptedTransport() { clock.start(); }
};

struct Seen {
    QStringList lines;     // "P|", "I|", "E|" + text
    QStringList results;   // "phase/row verdict text"
};

DsoFlowRun::Sink sinkInto(Seen &seen)
{
    DsoFlowRun::Sink s;
    s.line = [&seen](DsoFlowRun::LineKind k, const QString &t) {
        seen.lines << (k == DsoFlowRun::Plain ? QStringLiteral("P|") : k == DsoFlowRun::Info ? QStringLiteral("I|") : QStringLiteral("E|")) + t;
    };
    s.result = [&seen](int phase, int row, DsoFlowRun::Verdict v, const QString &t) {
        const char *name = v == DsoFlowRun::Success ? "ok" : v == DsoFlowRun::Failure ? "fail" : "skip";
        seen.results << QStringLiteral("%1/%2 %3 %4").arg(phase).arg(row).arg(QLatin1String(name), t);
    };
    return s;
}

DsoFlowStep step(const char *command, bool query = false, const char *expect = "", int delayMs = 0)
{
    DsoFlowStep s;
    s.command = QString::fromLatin1(command);
    s.query = query;
    s.expect = QString::fromLatin1(expect);
    s.delayMs = delayMs;
    return s;
}

} // namespace

TEST(DsoFlowRun, OneStepAgainstItsReply)
{
    const QByteArray longReply = QByteArray(300, 'x');
    struct Case {
        const char *name;
        DsoFlowStep step;
        QByteArray reply;          // the answer to the command ("<none>": no answer)
        bool ok;
        QStringList lines;
        QString result;
    } cases[] = {
        {"disabled", [] { DsoFlowStep s = step("*RST"); s.enabled = false; return s; }(), "", true, {}, "ok skipped"},
        {"write", step("  *RST  "), "", true, {"P|TX   *RST", "P|     OK"}, "ok OK"},
        {"empty expectation takes an empty reply", step("*OPC?", true), "", true, {"P|TX   *OPC?", "P|RX   ", "P|     OK"}, "ok "},
        {"alternatives ignore case", step("CH1:ON?", true, "1|ON"), "on\n", true, {"P|TX   CH1:ON?", "P|RX   on", "P|     OK"}, "ok on"},
        {"an alternative anywhere in the reply", step("CH1:ON?", true, "1|ON"), "TRIG 21", true,
         {"P|TX   CH1:ON?", "P|RX   TRIG 21", "P|     OK"}, "ok TRIG 21"},
        {"none of several", step("CH1:ON?", true, "1|ON"), "OFF", false,
         {"P|TX   CH1:ON?", "P|RX   OFF", "E|     expected any of: 1, ON"}, "fail unexpected"},
        {"not the one", step("*IDN?", true, " TEKTRONIX "), "KEYSIGHT", false,
         {"P|TX   *IDN?", "P|RX   KEYSIGHT", "E|     expected \"TEKTRONIX\""}, "fail unexpected"},
        {"only separators expect nothing", step("*IDN?", true, " | |"), "anything", true,
         {"P|TX   *IDN?", "P|RX   anything", "P|     OK"}, "ok anything"},
        {"no reply", step("*IDN?", true), "<none>", false, {"P|TX   *IDN?", "E|     no reply: VI_ERROR_TMO"}, "fail no reply"},
        {"write refused", step("BAD"), "<fail>", false, {"P|TX   BAD", "E|     write failed: VI_ERROR_TMO"}, "fail write failed"},
        {"a long reply is cut", step("CURVE?", true), longReply, true,
         {"P|TX   CURVE?", "P|RX   " + QString(200, QLatin1Char('x')) + "... (300 bytes)", "P|     OK"}, "ok " + QString(60, QLatin1Char('x'))},
    };
    for (const Case &c : cases) {
        ScriptedTransport t;
        const QByteArray cmd = c.step.command.toLatin1();
        if (c.reply == "<fail>")
            t.failWrites << cmd;
        else if (c.reply != "<none>")
            t.replies.insert(cmd, c.reply);
        Seen seen;
        DsoFlowRun run(t, sinkInto(seen));
        EXPECT_EQ(run.runStep(c.step, 1, 4), c.ok) << c.name;
        EXPECT_EQ(seen.lines, c.lines) << c.name << ": " << seen.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(seen.results, QStringList{QStringLiteral("1/4 ") + c.result}) << c.name;
        // The command goes out as written, blanks and all; a disabled step not at all.
        EXPECT_EQ(t.sent, c.step.enabled ? QList<QByteArray>{cmd} : QList<QByteArray>{}) << c.name;
    }
}

TEST(DsoFlowRun, PhasesGoOnPastStepsThatMayFailAndStopAtOthers)
{
    ScriptedTransport t;
    t.replies.insert("*IDN?", "TEKTRONIX,MSO58");
    DsoFlow flow;
    DsoFlowStep optional = step("HEADER OFF?", true);
    optional.allowSkip = true;
    flow.phase(PhaseInit) = {step("*IDN?", true, "TEKTRONIX"), optional, step("*CLS")};
    flow.phase(PhaseWaitCapture) = {step("*IDN?", true, "KEYSIGHT"), step("ACQ:STATE RUN")};
    flow.phase(PhaseReadData) = {step("CURVE?", true)};

    Seen seen;
    DsoFlowRun run(t, sinkInto(seen));
    int skipped = -1;
    EXPECT_TRUE(run.runPhase(flow, PhaseInit, &skipped));
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(seen.lines.first(), QStringLiteral("I|--- 1. Initialize (3 steps) ---"));
    EXPECT_TRUE(seen.lines.contains(QStringLiteral("I|     skipped - this step is allowed to fail")));
    EXPECT_EQ(seen.lines.last(), QStringLiteral("I|--- finished with 1 skipped step(s) ---"));
    EXPECT_EQ(seen.results, (QStringList{"0/0 ok TEKTRONIX,MSO58", "0/1 fail no reply", "0/1 skip SKIP", "0/2 ok OK"}));

    // All phases: the second stops at its first step, the third never runs.
    seen = Seen();
    t.sent.clear();
    EXPECT_FALSE(run.runAll(flow));
    EXPECT_EQ(seen.lines.last(), QStringLiteral("E|Stopped at step 1."));
    EXPECT_FALSE(seen.lines.join(QLatin1Char('\n')).contains(QLatin1String("All phases finished")));
    EXPECT_FALSE(t.sent.contains("CURVE?"));
    EXPECT_FALSE(t.sent.contains("ACQ:STATE RUN"));

    // Every phase through: the skipped steps are added up.
    flow.phase(PhaseWaitCapture) = {step("ACQ:STATE RUN")};
    flow.phase(PhaseReadData) = {optional};
    seen = Seen();
    EXPECT_TRUE(run.runAll(flow));
    EXPECT_EQ(seen.lines.last(), QStringLiteral("I|All phases finished, 2 step(s) skipped."));
    flow.phase(PhaseInit).removeAt(1);
    flow.phase(PhaseReadData).clear();
    seen = Seen();
    EXPECT_TRUE(run.runAll(flow));
    EXPECT_EQ(seen.lines.last(), QStringLiteral("P|All phases finished."));
    EXPECT_EQ(seen.lines.count(QStringLiteral("I|--- 3. Read Data (0 steps) ---")), 1);
}

TEST(DsoFlowRun, ASucceedingStepWaitsItsDelayAndAFailingOneDoesNot)
{
    ScriptedTransport t;
    t.failWrites << "FAIL";
    DsoFlow flow;
    DsoFlowStep failing = step("FAIL", false, "", 600);
    failing.allowSkip = true;
    flow.phase(PhaseInit) = {failing, step("NEXT", false, "", 300), step("LAST")};
    Seen seen;
    DsoFlowRun run(t, sinkInto(seen));
    ASSERT_TRUE(run.runPhase(flow, PhaseInit));
    ASSERT_EQ(t.sentAtMs.size(), 3);
    EXPECT_LT(t.sentAtMs[1] - t.sentAtMs[0], 600) << "the failed step's delay is not waited";
    EXPECT_GE(t.sentAtMs[2] - t.sentAtMs[1], 300);
}

TEST(DsoFlowRun, AStopEndsTheRunBeforeItsNextStepAndCutsTheDelay)
{
    ScriptedTransport t;
    DsoFlow flow;
    flow.phase(PhaseInit) = {step("FIRST", false, "", 20000), step("SECOND")};
    flow.phase(PhaseReadData) = {step("THIRD")};
    std::atomic<bool> stop{false};
    Seen seen;
    DsoFlowRun run(t, sinkInto(seen), &stop);
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop.store(true);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(run.runAll(flow));
    stopper.join();
    EXPECT_LT(clock.elapsed(), 10000) << "the 20-s delay was cut short";
    EXPECT_EQ(t.sent, QList<QByteArray>{"FIRST"});
    EXPECT_TRUE(seen.lines.contains(QStringLiteral("E|Stopped by the user.")));
    EXPECT_EQ(seen.lines.last(), QStringLiteral("E|Stopped at step 2."));
}
