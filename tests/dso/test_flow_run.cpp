// The flow editor's runs over a transport: what a step sends, how a reply is
// judged and shown, how a reply longer than one buffer is read to its end (so
// the next query gets its own), and how phases go on past a step that may
// fail, stop at one that may not, and end early on a stop request.

#include "DsoSimRig.h"
#include "sim/dso/DsoSimServer.h"

#include "dso/DsoActivity.h"
#include "dso/DsoFlowRun.h"
#include "dso/DsoSerialTransport.h"
#include "dso/DsoSettings.h"
#include "dso/DsoTransport.h"
#include "dso/DsoVisaTransport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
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

// An instrument's output as a VISA session reads it: each reply one message
// ending with its END mark. A reply read stops at a line feed when `lineEnds`
// (a socket) and at the caller's buffer (size - 1 bytes, or count for a
// byte read); a read with nothing waiting times out.
class StreamTransport : public IDsoTransport
{
public:
    bool connect(const DsoResource &, const IIdnMatcher *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool write(const char *command) override
    {
        sent << QByteArray(command);
        if (replies.contains(QByteArray(command)))
            pending << replies.value(QByteArray(command));
        return true;
    }
    int readReply(char *buffer, int size) override
    {
        const int n = take(buffer, size - 1, lineEnds);
        if (n >= 0)
            buffer[n] = 0;
        return n;
    }
    int query(const char *command, char *buffer, int size) override
    {
        write(command);
        return readReply(buffer, size);
    }
    int readBytes(char *buffer, int count) override { return take(buffer, count, false); }
    bool lastReadFilledBuffer() const override { return filled; }
    void resync() override
    {
        pending.clear();
        ++resyncs;
    }
    int setTimeout(int ms) override
    {
        timeouts << ms;
        return 5000;
    }
    QString resourceName() const override { return QStringLiteral("TCPIP::10.0.0.5::INSTR"); }
    QString identity() const override { return QString(); }
    int state() const override { return 0; }
    QString errorText() const override { return QStringLiteral("VI_ERROR_TMO"); }

    QMap<QByteArray, QByteArray> replies;
    bool lineEnds = false;
    bool endless = false;                  // the reply never ends
    std::function<void()> onRead;          // called at every read
    QList<QByteArray> pending;
    QList<QByteArray> sent;
    QList<int> timeouts;
    int resyncs = 0;
    int reads = 0;
    int timedOut = 0;                      // reads that found nothing waiting
    bool filled = false;

private:
    int take(char *buffer, int count, bool toLineEnd)
    {
        ++reads;
        if (onRead)
            onRead();
        filled = false;
        if (endless) {
            memset(buffer, 'z', size_t(count));
            filled = true;
            return count;
        }
        if (pending.isEmpty()) {
            ++timedOut;
            return -1;
        }
        QByteArray &m = pending.first();
        int n = qMin(count, m.size());
        if (toLineEnd && m.indexOf('\n') >= 0)
            n = qMin(n, m.indexOf('\n') + 1);
        memcpy(buffer, m.constData(), size_t(n));
        const bool ended = n == m.size();
        // A socket has no END mark: a read that takes all it asked for may have left more.
        filled = n == count && (lineEnds || !ended) && !(toLineEnd && buffer[n - 1] == '\n');
        m.remove(0, n);
        if (ended)
            pending.removeFirst();
        return n;
    }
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

TEST(DsoFlowRun, AReplyLongerThanOneBufferIsReadToItsEnd)
{
    // Block data with line feeds among the bytes, as a waveform has them.
    const auto data = [](int n) {
        QByteArray d;
        for (int i = 0; i < n; ++i)
            d += char(i % 37 == 5 ? '\n' : 'A' + i % 23);
        return d;
    };
    const QByteArray text(10000, 't');
    struct Case {
        const char *name;
        QByteArray reply;
        bool lineEnds;
        bool ok;
        QString rx;               // the RX line's text behind "RX   "
        QString error;            // the error line after it, when the step fails
        bool waitsShortly;        // the short wait for a line end behind a block
        int timedOut;             // reads that waited in vain
    } cases[] = {
        {"text over three buffers", text + "\n", false, true, QString(200, 't') + "... (10001 bytes)", {}, false, 0},
        {"text over three buffers on a socket", text + "\n", true, true, QString(200, 't') + "... (10001 bytes)", {}, false, 0},
        {"a block with line feeds in its data, on a socket", "#45000" + data(5000) + "\n", true, true,
         QString::fromLatin1("#45000" + data(194)) + "... (5007 bytes)", {}, true, 0},
        {"a block behind a header", ":CURVE #43000" + data(3000) + "\n", false, true,
         QString::fromLatin1(":CURVE #43000" + data(187)) + "... (3014 bytes)", {}, false, 0},
        {"a block filling the first buffer, then its line end", "#44089" + data(4089) + "\n", false, true,
         QString::fromLatin1("#44089" + data(194)) + "... (4096 bytes)", {}, true, 0},
        {"a block without a line end behind it", "#3300" + data(300), true, true,
         QString::fromLatin1("#3300" + data(195)) + "... (305 bytes)", {}, true, 1},
        {"a block that breaks off", "#44000" + data(1000), true, false, QString::fromLatin1("#44000" + data(194)) + "... (1006 bytes)",
         "E|     reply ended inside its data block (1006 of 4006 bytes), session cleared", false, 1},
        {"one whole buffer ended by its END mark", QByteArray(4095, 'e'), false, true, QString(200, 'e') + "... (4095 bytes)", {},
         false, 0},
        {"a '#' inside a word opens no block", "SN#12345\n", true, true, "SN#12345", {}, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StreamTransport t;
        t.lineEnds = c.lineEnds;
        t.replies.insert("CURVE?", c.reply);
        t.replies.insert("*OPC?", "1\n");
        Seen seen;
        DsoFlowRun run(t, sinkInto(seen));
        EXPECT_EQ(run.runStep(step("CURVE?", true), 2, 0), c.ok);
        ASSERT_GE(seen.lines.size(), 2);
        EXPECT_EQ(seen.lines[1], QStringLiteral("P|RX   ") + c.rx);
        if (!c.ok) {
            EXPECT_EQ(seen.lines.value(2), c.error);
            EXPECT_EQ(seen.results, QStringList{"2/0 fail no reply"});
        } else {
            EXPECT_EQ(seen.results, QStringList{"2/0 ok " + c.rx.left(60)});
        }
        // A broken reply clears the session: its rest must not answer the next query.
        EXPECT_EQ(t.resyncs, c.ok ? 0 : 1);
        EXPECT_EQ(t.timedOut, c.timedOut);
        EXPECT_EQ(t.timeouts.contains(DsoFlowRun::kBlockEndWaitMs), c.waitsShortly);
        if (c.waitsShortly)
            EXPECT_EQ(t.timeouts.value(t.timeouts.size() - 1), 5000) << "the time-out comes back";
        // The next query reads its own reply, not the rest of this one.
        EXPECT_TRUE(t.pending.isEmpty());
        seen = Seen();
        EXPECT_TRUE(run.runStep(step("*OPC?", true, "1"), 2, 1));
        EXPECT_EQ(seen.results, QStringList{"2/1 ok 1"});
    }
}

TEST(DsoFlowRun, AnEndlessReplyOrAStopEndsTheReadAndClearsTheSession)
{
    {
        StreamTransport t;
        t.endless = true;
        t.replies.insert("CURVE?", "#");
        Seen seen;
        DsoFlowRun run(t, sinkInto(seen));
        EXPECT_FALSE(run.runStep(step("CURVE?", true), 2, 0));
        EXPECT_EQ(seen.lines.value(2), QStringLiteral("E|     reply longer than 268435456 bytes, session cleared"));
        // Whole buffers of 4,095 bytes up to the first count at the limit.
        const qint64 read = (DsoFlowRun::kReplyLimit + 4094) / 4095 * 4095;
        EXPECT_TRUE(seen.lines.value(1).endsWith(QStringLiteral("... (%1 bytes)").arg(read))) << seen.lines.value(1).toStdString();
        EXPECT_EQ(t.resyncs, 1);
    }
    {
        StreamTransport t;
        t.endless = true;
        std::atomic<bool> stop{false};
        t.onRead = [&] {
            if (t.reads == 5)
                stop.store(true);
        };
        Seen seen;
        DsoFlowRun run(t, sinkInto(seen), &stop);
        EXPECT_FALSE(run.runStep(step("CURVE?", true), 2, 0));
        EXPECT_EQ(seen.lines.value(2), QStringLiteral("E|     stopped while reading the reply, session cleared"));
        EXPECT_EQ(t.reads, 5);
        EXPECT_EQ(t.resyncs, 1);
    }
}

// Against the simulated oscilloscope: a 10,000-point curve (a definite-length
// block of a ramp, so line feeds and carriage returns are among its bytes)
// and then the identity query, over a VISA instrument session (messages with
// END) and a raw socket through the stand-in VISA library, and over a serial
// port opened directly. Every transport counts the block's bytes alike.
TEST(DsoFlowRun, ACurveAndTheQueryAfterItOverTheSimulatedScope)
{
    dsotest::freshSettings();
    for (dsosim::Wire wire : {dsosim::Wire::Framed, dsosim::Wire::Text, dsosim::Wire::Serial}) {
        const bool socket = wire == dsosim::Wire::Text;
        const bool serial = wire == dsosim::Wire::Serial;
        SCOPED_TRACE(socket ? "socket" : serial ? "serial port" : "instrument session");
        dsosim::ScopeOptions o;
        o.brand = dsosim::Tektronix;
        o.recordLength = 10000;
        dsotest::SimRig rig(o, wire);
        ASSERT_TRUE(rig.ok);
        bool lineFeed = false, carriageReturn = false;
        for (int i = 0; i < o.recordLength; ++i) {
            const char b = char(rig.scope->encode(2, rig.scope->sampleVolts(2, i)));
            lineFeed = lineFeed || b == '\n';
            carriageReturn = carriageReturn || b == '\r';
        }
        ASSERT_TRUE(lineFeed && carriageReturn) << "the ramp's bytes hold both line ends";
        DsoResource r;
        r.ip[0] = 127;
        r.ip[3] = 1;
        std::unique_ptr<IDsoTransport> t;
        if (serial) {
            setComPortDevice(5, QString::fromStdString(rig.server->devicePath()));
            r.kind = ComPort;
            r.serialPort = 5;
            t = std::make_unique<SerialTransport>();
        } else if (socket) {
            r.kind = TcpipSocket;
            r.port = quint16(rig.server->port());
            t = std::make_unique<VisaTransport>(BrandTektronix);
        } else {
            r.kind = TcpipInstr;
            rig.publish({QStringLiteral("TCPIP::127.0.0.1::INSTR")});
            t = std::make_unique<VisaTransport>(BrandTektronix);
        }
        ASSERT_TRUE(t->connect(r, nullptr)) << t->errorText().toStdString();
        const QString identity = t->identity();
        ASSERT_TRUE(identity.startsWith(QLatin1String("TEKTRONIX"))) << identity.toStdString();

        // A serial line's commands carry their line end (as the built-in flows of its brands do).
        const std::string end = serial ? "\r\n" : "";
        const std::string source = "DATA:SOURCE CH2" + end, curve = "CURVE?" + end, idn = "*IDN?" + end, opc = "*OPC?" + end;
        DsoFlow flow;
        flow.phase(PhaseReadData) = {step(source.c_str()), step(curve.c_str(), true), step(idn.c_str(), true, "TEKTRONIX"),
                                     step(curve.c_str(), true), step(opc.c_str(), true)};
        Seen seen;
        DsoFlowRun run(*t, sinkInto(seen));
        ASSERT_TRUE(run.runPhase(flow, PhaseReadData)) << seen.lines.join(QLatin1Char('\n')).toStdString();
        QStringList curves;
        for (const QString &l : seen.lines) {
            if (l.startsWith(QLatin1String("P|RX   #510000")))
                curves << l;
        }
        ASSERT_EQ(curves.size(), 2) << seen.lines.join(QLatin1Char('\n')).toStdString();
        // "#510000", the 10,000 bytes, the line end.
        for (const QString &c : curves)
            EXPECT_TRUE(c.endsWith(QLatin1String("... (10008 bytes)"))) << c.toStdString();
        EXPECT_EQ(curves[0], curves[1]);
        EXPECT_EQ(seen.results.value(2), QStringLiteral("2/2 ok ") + identity.left(60));
        EXPECT_EQ(seen.results.value(4), QStringLiteral("2/4 ok 1"));
        EXPECT_FALSE(seen.lines.join(QLatin1Char('\n')).contains(QLatin1String("E|"))) << seen.lines.join(QLatin1Char('\n')).toStdString();
    }
}
