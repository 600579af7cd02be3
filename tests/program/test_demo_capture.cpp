// A default capture on the demonstration instrument as a user starts it: a
// new logic-analyzer page (16 channels at 200 MHz, 250 MB, transitional
// storage), Go, the instrument paced like a real one. It runs through its
// phases with a moving progress and ends within ten seconds with the
// waveforms of its four channels; with the demonstration settings' memory
// size the capture records no more than that memory holds.

#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

using namespace programrun;

// A release build (as users run it) ends the capture within ten seconds; the
// sanitizer build runs the same flow several times slower.
#ifdef NDEBUG
constexpr int kWithinMs = 10000;
#else
constexpr int kWithinMs = 45000;
#endif

namespace {

struct Capture {
    qint64 ms = 0;
    bool ended = false;
    QStringList phases;        // the statuses in the order they came
    QList<double> progress;    // the progress figures read while capturing
    int transitions = 0;
};

// The statuses of a page whose capture has ended (its reports may already be built).
bool finished(const QString &status)
{
    return status == QLatin1String("Capture Finished") || status == QLatin1String("Analysis Finished");
}

// Starts a capture on a new LA page of a program run with these demonstration
// settings and polls it to its end.
Capture captureWith(const QByteArray &simSettings, int timeoutMs)
{
    Capture c;
    RemoteProgramRun run;
    const QString settings = run.folder.path() + QStringLiteral("/sim-settings.json");
    testenv::writeFile(settings, simSettings);
    // The capture is not saved: the question on closing is answered with No.
    const bool ready = run.start({{QStringLiteral("PELLUCAST_SIM_SETTINGS"), settings},
                                  {QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("0")},
                                  {QStringLiteral("PELLUCAST_TEST_PRESS"),
                                   QStringLiteral("Initial Working Directory Setting=bnOK;Pellucast=No")}});
    EXPECT_TRUE(ready) << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
    RemoteClient client;
    if (!ready || !client.connectTo(run.key, 20000)) {
        run.stop();
        ADD_FAILURE() << "no remote connection";
        return c;
    }
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE LA")), QStringList{QStringLiteral("S:0,0")});
    // The page's defaults.
    EXPECT_EQ(client.text(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE?")), QStringLiteral("200MHz"));
    EXPECT_EQ(client.text(QStringLiteral("*LA:CAPTURE:MODE?")), QStringLiteral("RAM"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), QStringList{QStringLiteral("S:0,0")});
    while (timer.elapsed() < timeoutMs) {
        const QString s = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
        if (c.phases.isEmpty() || c.phases.last() != s)
            c.phases << s;
        const QString p = client.text(QStringLiteral("*LA:CAPTURE:PROGRESS?"));
        if (p.endsWith(QLatin1Char('%')))
            c.progress << p.chopped(1).toDouble();
        if (client.text(QStringLiteral("*STB?")) == QLatin1String("1")) {
            c.ended = true;
            break;
        }
        QTest::qWait(100);
    }
    c.ms = timer.elapsed();
    // The capture may have ended between the status read and the status
    // byte: the phase it ended in is read once more.
    if (c.ended) {
        const QString s = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
        if (c.phases.isEmpty() || c.phases.last() != s)
            c.phases << s;
    }
    if (!c.ended)
        client.ask(QStringLiteral("*LA:CAPTURE:STOP"));
    c.transitions = client.text(QStringLiteral("*LA:TRANSITIONREPORT:ROWCOUNT?")).toInt();
    EXPECT_TRUE(run.stop());
    return c;
}

} // namespace

TEST(DemoCapture, DefaultCaptureEndsWithinTenSeconds)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    const Capture c = captureWith("{\"laMemoryPaced\": true}\n", 60000);
    const std::string seen = c.phases.join(QLatin1Char('|')).toStdString();
    QStringList progress;
    for (double p : c.progress)
        progress << QString::number(p);
    ASSERT_TRUE(c.ended) << "still capturing after " << c.ms << " ms: " << seen << " progress "
                         << progress.join(QLatin1Char(' ')).toStdString();
    EXPECT_LE(c.ms, kWithinMs) << seen;
    // The phases of the page's free-running capture in their order, and a progress that moves.
    const int post = c.phases.indexOf(QStringLiteral("Post-Trigger"));
    EXPECT_GE(post, 0) << seen;
    EXPECT_TRUE(finished(c.phases.last())) << seen;
    QList<double> moving;
    for (double p : c.progress)
        if (p > 0 && p < 100 && (moving.isEmpty() || p > moving.last()))
            moving << p;
    EXPECT_GE(moving.size(), 3) << seen << " progress " << progress.join(QLatin1Char(' ')).toStdString();
    // Waveforms: the transitions of the busy board, far more than the quiet buses alone give.
    EXPECT_GT(c.transitions, 1000000);
}

TEST(DemoCapture, TheDemonstrationMemorySizeBoundsTheCapture)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    const Capture c = captureWith("{\"laMemoryPaced\": true, \"demoDevice\": {\"memoryMiB\": 1}}\n", 60000);
    ASSERT_TRUE(c.ended) << c.phases.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(finished(c.phases.last())) << c.phases.join(QLatin1Char('|')).toStdString();
    // 1 MiB of four-byte frames, one transition each.
    EXPECT_GT(c.transitions, 100000);
    EXPECT_LE(c.transitions, (1 << 20) / 4);
}
