// Logic-analyzer captures of the demonstration instrument's I3C bus with an
// I3C trigger, as a user sets them up: a new page, the trigger type "MIPI I3C",
// a trigger program imported from its JSON file, Go. One trigger waits for a
// private write to the first assigned dynamic address, one for the SDR error
// TE2 that the settings inject. The instrument fires on the frame of the bus
// script that matches (its own journal says where), and the page's trigger
// cursor stands on that transition: the transition report's row at cursor T
// is the SCL rise that ends the matching unit.

#include "sim/la/I3cLaTraffic.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace programrun;

namespace {

constexpr uint64_t kSeed = 3;
constexpr uint64_t kRate = 200000000;   // the page's default
constexpr uint64_t kPeriodPs = 1000000000000ull / kRate;

struct TriggeredRun {
    bool ended = false;
    QStringList journal;
    QString rowAtT, rowBefore;   // the channel columns of the transition report
    QString timeAtT;
};

TriggeredRun captureWith(const QByteArray &triggerJson)
{
    TriggeredRun r;
    RemoteProgramRun run;
    const QString settings = run.folder.path() + QStringLiteral("/sim-settings.json");
    const QString journal = run.folder.path() + QStringLiteral("/journal.txt");
    const QString trigger = run.folder.path() + QStringLiteral("/i3c-trigger.json");
    testenv::writeFile(settings, "{\"seed\": 3, \"laMemoryPaced\": false, \"demoDevice\": {\"memoryMiB\": 8},"
                                 " \"scenario\": {\"i3cLaErrors\": 4}}\n");
    testenv::writeFile(trigger, triggerJson);
    const bool ready = run.start({{QStringLiteral("PELLUCAST_SIM_SETTINGS"), settings},
                                  {QStringLiteral("PELLUCAST_SIM_JOURNAL"), journal},
                                  {QStringLiteral("PELLUCAST_TEST_AUTO_ANSWER"), QStringLiteral("0")},
                                  {QStringLiteral("PELLUCAST_TEST_PRESS"),
                                   QStringLiteral("Initial Working Directory Setting=bnOK;Pellucast=No")}});
    EXPECT_TRUE(ready) << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
    RemoteClient client;
    if (!ready || !client.connectTo(run.key, 20000)) {
        run.stop();
        ADD_FAILURE() << "no remote connection";
        return r;
    }
    const QStringList done{QStringLiteral("S:0,0")};
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE LA")), done);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:TRIGGERTYPE \"MIPI I3C\"")), done);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:TRIGGER:JSON:LOAD \"%1\"").arg(trigger)), done);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), done);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (client.text(QStringLiteral("*STB?")) == QLatin1String("1")) {
            r.ended = true;
            break;
        }
        QTest::qWait(100);
    }
    if (r.ended) {
        const int row = client.text(QStringLiteral("*LA:TRANSITIONREPORT:CURSORPOSITION? T")).toInt();
        r.timeAtT = client.text(QStringLiteral("*LA:TRANSITIONREPORT:DATA? %1 0").arg(row));
        for (int before = 0; before < 2; ++before) {
            QStringList cells;
            for (int col = 1; col <= 2; ++col)
                cells << client.text(QStringLiteral("*LA:TRANSITIONREPORT:DATA? %1 %2").arg(row - before).arg(col));
            (before ? r.rowBefore : r.rowAtT) = cells.join(QLatin1Char(','));
        }
    } else {
        client.ask(QStringLiteral("*LA:CAPTURE:STOP"));
    }
    EXPECT_TRUE(run.stop());
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly))
        r.journal = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    return r;
}

// The last trigger line of the journal: cause, pre-trigger tick, hit tick, detail.
QList<qint64> triggerLine(const QStringList &journal)
{
    static const QRegularExpression re(QStringLiteral("simLaTrigger\\((\\d+),(\\d+),(-?\\d+),(-?\\d+)\\)"));
    QList<qint64> out;
    for (const QString &line : journal) {
        const QRegularExpressionMatch m = re.match(line);
        if (m.hasMatch())
            out = {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                   m.captured(4).toLongLong()};
    }
    return out;
}

// A timestamp of the transition report ("260.3586 ms") in ps; -1 when unreadable.
double timePs(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(-?[0-9.]+)\\s*(s|ms|us|ns|ps)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return -1;
    static const QHash<QString, double> scale{{"s", 1e12}, {"ms", 1e9}, {"us", 1e6}, {"ns", 1e3}, {"ps", 1}};
    return m.captured(1).toDouble() * scale.value(m.captured(2));
}

// The first time at or after fromPs at which the script meets `at`.
uint64_t expectedPs(uint64_t fromPs, const std::function<uint64_t(const simla::I3cLaFrame &)> &at)
{
    for (uint64_t ep = 0; ep < 100; ++ep)
        for (const simla::I3cLaFrame &f : simla::i3cLaFrames(kSeed, ep, simla::i3cLaBitPs(kRate), 4)) {
            const uint64_t t = at(f);
            if (t != ~0ull && t >= fromPs)
                return t;
        }
    return ~0ull;
}

void checkRun(const TriggeredRun &r, qint64 cause, const std::function<uint64_t(const simla::I3cLaFrame &)> &at)
{
    ASSERT_TRUE(r.ended);
    const QList<qint64> t = triggerLine(r.journal);
    ASSERT_EQ(t.size(), 4) << r.journal.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(t[0], cause);
    ASSERT_GE(t[2], 0) << "the trigger did not fire";
    const uint64_t want = expectedPs(uint64_t(t[1]) * kPeriodPs, at);
    EXPECT_NEAR(double(uint64_t(t[2]) * kPeriodPs), double(want), 2.0 * double(kPeriodPs));
    // The cursor: at that time, on the SCL rise (channel 0) with the row before it still low.
    EXPECT_NEAR(timePs(r.timeAtT), double(want), 2.0 * double(kPeriodPs)) << r.timeAtT.toStdString();
    EXPECT_EQ(r.rowAtT.section(QLatin1Char(','), 0, 0), QStringLiteral("1")) << r.rowAtT.toStdString();
    EXPECT_EQ(r.rowBefore.section(QLatin1Char(','), 0, 0), QStringLiteral("0")) << r.rowBefore.toStdString();
}

} // namespace

TEST(I3CTriggerCapture, PrivateWriteToAnAssignedAddress)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    const TriggeredRun r = captureWith(R"({"importSchema": "Trigger", "protocol": "MIPI I3C",
        "protocol config": {"Channel": {"SCK": 0, "SDA": 1}},
        "clause trigger": [{"Event": {"Address": {"value": "30h", "R/W": "write", "ACK": "ack"}}}]})");
    checkRun(r, 104, [](const simla::I3cLaFrame &f) {
        return f.what == "write" && f.address == simla::kI3cDynamicAddress[0] ? f.unitEndPs(1, 0) : ~0ull;
    });
}

TEST(I3CTriggerCapture, InjectedTE2)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    const TriggeredRun r = captureWith(R"({"importSchema": "Trigger", "protocol": "MIPI I3C",
        "protocol config": {"Error Trigger": {"SDR": {"TE2": true}}}})");
    checkRun(r, 106, [](const simla::I3cLaFrame &f) { return f.error == 2 ? f.unitEndPs(1, 1) : ~0ull; });
}
