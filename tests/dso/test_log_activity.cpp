// The route choice, the command log and the activity state.

#include "DsoSimRig.h"

#include "dso/DsoActivity.h"
#include "dso/DsoCommandLog.h"
#include "dso/DsoRecords.h"
#include "core/settings/EnvSetting.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace DsoStackV2;

namespace {

class LogActivity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dsotest::freshSettings();
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
        DsoCommandLog::instance().resetForTest();
        DsoActivity::instance().clearHistory();
    }
    void TearDown() override
    {
        qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        resetRouteCacheForTest();
    }
};

TEST_F(LogActivity, RouteChoice)
{
    struct Case {
        const char *env;   // null: unset
        bool setting;
        bool v2;
        bool byEnvironment;
    };
    const Case cases[] = {
        {"0", true, false, true}, {"00", true, false, true}, {"1", false, true, true},
        {"yes", false, true, true}, {"", true, true, false}, {nullptr, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        resetRouteCacheForTest();
        if (c.env)
            qputenv("VOZIZUVER_EZA_DIDID_U2", c.env);
        else
            qunsetenv("VOZIZUVER_EZA_DIDID_U2");
        QSettings().setValue(QStringLiteral("DsoStack/UseV2"), c.setting);
        EXPECT_EQ(useV2(), c.v2);
        EXPECT_EQ(stackSetByEnvironment(), c.byEnvironment);
        // Cached for the process: a change behind its back is not seen.
        QSettings().setValue(QStringLiteral("DsoStack/UseV2"), !c.setting);
        EXPECT_EQ(useV2(), c.v2);
    }
    resetRouteCacheForTest();
    qputenv("VOZIZUVER_EZA_DIDID_U2", "0");
    setUseV2(true);
    EXPECT_TRUE(useV2());
    EXPECT_EQ(stackRouteName(), QStringLiteral("DSO Stack Generic"));
    EXPECT_TRUE(QSettings().value(QStringLiteral("DsoStack/UseV2")).toBool());
}

TEST_F(LogActivity, SanitizedText)
{
    const QString longCommand(600, QLatin1Char('A'));
    EXPECT_EQ(dsoLogSanitize(longCommand), QString(512, QLatin1Char('A')) + QStringLiteral("...<truncated>"));
    EXPECT_EQ(dsoLogSanitize(QStringLiteral("a\\b\r\n\tc")), QStringLiteral("a\\\\b\\r\\n\\tc"));
}

TEST_F(LogActivity, DisabledLogKeepsNothing)
{
    DsoCommandLog &log = DsoCommandLog::instance();
    log.logCommand(QStringLiteral("x"), "*IDN?");
    EXPECT_EQ(log.count(), 0);
    log.setEnabled(true);
    EXPECT_EQ(log.count(), 0);
    EXPECT_TRUE(QSettings().value(QStringLiteral("DsoStack/LogEnabled")).toBool());
    log.logReply(QStringLiteral("x"), "1\r\n", 3);
    log.logReply(QStringLiteral("x"), nullptr, 0);
    const QList<DsoLogEntry> e = log.entries();
    ASSERT_EQ(e.size(), 2);
    EXPECT_EQ(e[0].text, QStringLiteral("1\\r\\n"));
    EXPECT_EQ(e[0].direction, Rx);
    EXPECT_EQ(e[1].text, QStringLiteral("<no reply>"));
}

TEST_F(LogActivity, DataEntriesShowTheFirstSixteenBytes)
{
    DsoCommandLog &log = DsoCommandLog::instance();
    log.setEnabled(true);
    const char bytes[17] = {'A', 'B', 'C', 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    log.logData(QStringLiteral("r"), bytes, 3);
    log.logData(QStringLiteral("r"), bytes, 16);
    log.logData(QStringLiteral("r"), bytes, 17);
    const QList<DsoLogEntry> e = log.entries();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].text, QStringLiteral("3 bytes  [41 42 43]"));
    EXPECT_EQ(e[1].text, QStringLiteral("16 bytes  [41 42 43 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f]"));
    EXPECT_EQ(e[2].text, QStringLiteral("17 bytes  [41 42 43 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ...]"));
}

TEST_F(LogActivity, LogKeepsTheLatestTwentyThousand)
{
    DsoCommandLog &log = DsoCommandLog::instance();
    log.setEnabled(true);
    for (int i = 0; i < 20001; ++i)
        log.logNote(QStringLiteral("c"), QString::number(i));
    EXPECT_EQ(log.count(), 20000);
    EXPECT_EQ(log.entries().first().text, QStringLiteral("1"));
    EXPECT_EQ(log.entries().last().text, QStringLiteral("20000"));
}

TEST_F(LogActivity, LogExport)
{
    QTemporaryDir dir;
    DsoCommandLog &log = DsoCommandLog::instance();
    QString error;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    EXPECT_FALSE(log.exportTo(path, &error));
    EXPECT_EQ(error, QStringLiteral("The log is empty, nothing to export."));
    EXPECT_FALSE(QFile::exists(path));
    log.setEnabled(true);
    log.logCommand(QStringLiteral("TCPIP::1.2.3.4::INSTR"), "*IDN?");
    log.logNote(QStringLiteral("TCPIP0::192.168.100.1::INSTR"), QStringLiteral("long context"));
    ASSERT_TRUE(log.exportTo(path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("# Dararidad DSO Stack command log"));
    EXPECT_EQ(lines[2], QStringLiteral("# entries : 2"));
    EXPECT_EQ(lines[4], QStringLiteral("# time         dir  context                command / reply"));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("  TX    TCPIP::1.2.3.4::INSTR  *IDN?"))) << lines[6].toStdString();
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("  ----  TCPIP0::192.168.100.1::INSTR  long context"))) << lines[7].toStdString();
    EXPECT_FALSE(log.exportTo(dir.filePath(QStringLiteral("no/such/folder/log.txt")), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot write to file: ")));
}

TEST_F(LogActivity, NestedCallsAreNotRecorded)
{
    DsoActivity &a = DsoActivity::instance();
    a.setStage(QStringLiteral("capture setup"));
    const int first = a.beginCommand(QStringLiteral("r"), QString(), QStringLiteral("one"));
    EXPECT_NE(first, 0);
    EXPECT_EQ(a.beginCommand(QStringLiteral("r"), QString(), QStringLiteral("two")), 0);
    a.endCommand(0, true, QStringLiteral("x"));
    a.endCommand(first + 1, true, QStringLiteral("x"));
    EXPECT_TRUE(a.isBusy()) << "another id leaves the call in progress";
    EXPECT_GE(a.currentElapsedMs(), 0);
    a.endCommand(first, true, QStringLiteral("sent"));
    EXPECT_FALSE(a.isBusy());
    EXPECT_EQ(a.currentElapsedMs(), -1);
    EXPECT_EQ(a.current().elapsedMs, -1);
    EXPECT_TRUE(a.current().command.isEmpty());
    const QList<DsoActivityRow> h = a.history();
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].command, QStringLiteral("one"));
    EXPECT_EQ(h[0].stage, QStringLiteral("capture setup"));
    EXPECT_TRUE(h[0].ok);
    { DsoActivityScope s(QStringLiteral("r"), QStringLiteral("own stage"), QStringLiteral("three")); }
    EXPECT_EQ(a.history().last().stage, QStringLiteral("own stage"));
    EXPECT_FALSE(a.history().last().ok) << "a scope left without a result is a failure";
}

// The monitor's notice comes on the thread that begins a call; detaching
// it waits for a notice in progress, so the monitor can go once it has
// detached (it deletes itself when closed).
TEST_F(LogActivity, DetachingTheObserverWaitsForItsNotice)
{
    struct Slow : IDsoActivityObserver {
        std::atomic<bool> entered{false};
        std::atomic<bool> returned{false};
        void activityChanged() override
        {
            entered = true;
            QThread::msleep(300);
            returned = true;
        }
    };
    DsoActivity &a = DsoActivity::instance();
    Slow observer;
    a.setObserver(&observer);
    std::thread worker([] {
        DsoActivityScope call(QStringLiteral("r"), QString(), QStringLiteral("*IDN?"));
        call.setResult(true, QString());
    });
    for (int i = 0; i < 500 && !observer.entered; ++i)
        QThread::msleep(2);
    ASSERT_TRUE(observer.entered);
    a.setObserver(nullptr);
    EXPECT_TRUE(observer.returned) << "detached while its notice still ran on the worker";
    worker.join();
}

// A monitor that closes detaches itself only: a later one stays observer.
TEST_F(LogActivity, ClosingAMonitorLeavesALaterOneObserving)
{
    struct Count : IDsoActivityObserver {
        int notices = 0;
        void activityChanged() override { ++notices; }
    };
    DsoActivity &a = DsoActivity::instance();
    Count first, later;
    a.setObserver(&first);
    a.setObserver(&later);
    a.clearObserver(&first);
    { DsoActivityScope call(QStringLiteral("r"), QString(), QStringLiteral("x")); }
    EXPECT_EQ(later.notices, 1);
    EXPECT_EQ(first.notices, 0);
    a.clearObserver(&later);
    { DsoActivityScope call(QStringLiteral("r"), QString(), QStringLiteral("y")); }
    EXPECT_EQ(later.notices, 1);
}

TEST_F(LogActivity, IdsWrapAndHistoryIsCapped)
{
    DsoActivity &a = DsoActivity::instance();
    a.setNextIdForTest(2147483647);
    const int last = a.beginCommand(QStringLiteral("r"), QString(), QStringLiteral("c"));
    EXPECT_EQ(last, 2147483647);
    a.endCommand(last, true, QString());
    const int wrapped = a.beginCommand(QStringLiteral("r"), QString(), QStringLiteral("c"));
    EXPECT_EQ(wrapped, 1);
    a.endCommand(wrapped, true, QString());
    a.clearHistory();
    const quint64 before = a.changeCount();
    for (int i = 0; i < 201; ++i) {
        DsoActivityScope s(QStringLiteral("r"), QString(), QString::number(i));
        s.setResult(true, QString());
    }
    const QList<DsoActivityRow> h = a.history();
    EXPECT_EQ(h.size(), 200);
    EXPECT_EQ(h.first().command, QStringLiteral("1"));
    EXPECT_EQ(h.last().command, QStringLiteral("200"));
    EXPECT_GT(a.changeCount(), before + 400) << "the change counter goes on once the history is full";
}

TEST_F(LogActivity, CsvExport)
{
    QTemporaryDir dir;
    DsoActivity &a = DsoActivity::instance();
    QString error;
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    ASSERT_TRUE(a.exportCsv(empty, &error));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_EQ(e.readAll(), QByteArray("No,Started,Stage,Resource,Command,ElapsedMs,Ok,Result\n"));
    {
        DsoActivityScope s(QStringLiteral("USB0::1::INSTR"), QStringLiteral("st"), QStringLiteral("say \"hi\""));
        s.setResult(false, QStringLiteral("viRead 0x1, again"));
    }
    {
        DsoActivityScope s(QStringLiteral("r"), QStringLiteral("two\nlines"), QStringLiteral("plain"));
        s.setResult(true, QStringLiteral("sent"));
    }
    {
        // An instrument's answer that a spreadsheet would run.
        DsoActivityScope s(QStringLiteral("r"), QStringLiteral("q"), QStringLiteral("-cmd"));
        s.setResult(true, QStringLiteral("=HYPERLINK(\"x\")"));
    }
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    ASSERT_TRUE(a.exportCsv(path, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    const QStringList first = lines[1].split(QLatin1Char(','));
    EXPECT_EQ(first[0], QStringLiteral("1"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",st,USB0::1::INSTR,\"say \"\"hi\"\"\",")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(",0,\"viRead 0x1, again\"")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",two lines,r,plain,")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(",1,sent")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral(",q,r,'-cmd,"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(",1,\"'=HYPERLINK(\"\"x\"\")\""))) << lines[3].toStdString();
    EXPECT_FALSE(a.exportCsv(dir.filePath(QStringLiteral("no/such/a.csv")), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Cannot write ")));
}

TEST_F(LogActivity, ConnectionKindsAndResourceStrings)
{
    const struct {
        int brand, asked, kind;
    } kinds[] = {{3, 1, 5}, {1, 2, 6}, {7, 1, 1}, {7, 3, 2}, {0, 1, 0}, {9, 2, 0}, {8, 2, 2}, {8, 7, 1}};
    for (const auto &k : kinds)
        EXPECT_EQ(dsoBrandConnectionKind(k.brand, k.asked), k.kind) << k.brand << " " << k.asked;

    DsoResource r;
    r.kind = TcpipInstr;
    EXPECT_EQ(dsoResourceString(r), QString()) << "no address";
    r.deviceName = QStringLiteral("inst0");
    EXPECT_EQ(dsoResourceString(r), QString());
    r.ip[0] = 192;
    r.ip[1] = 168;
    r.ip[2] = 1;
    r.ip[3] = 3;
    r.deviceName.clear();
    EXPECT_EQ(dsoResourceString(r), QStringLiteral("TCPIP::192.168.1.3::INSTR"));
    r.board = 0;
    r.deviceName = QStringLiteral("inst0");
    EXPECT_EQ(dsoResourceString(r), QStringLiteral("TCPIP0::192.168.1.3::inst0::INSTR"));
    r.kind = TcpipSocket;
    EXPECT_EQ(dsoResourceString(r), QString()) << "port 0";
    r.port = 5025;
    r.ip[3] = 300;
    EXPECT_EQ(dsoResourceString(r), QStringLiteral("TCPIP0::192.168.1.44::5025::SOCKET"));
    r.kind = Serial;
    r.serialPort = 4;
    EXPECT_EQ(dsoResourceString(r), QStringLiteral("ASRL4::INSTR"));
    r.kind = Usb;
    EXPECT_EQ(dsoResourceString(r), QString());
    r.resourceString = QStringLiteral("USB0::1::2::3::INSTR");
    EXPECT_EQ(dsoResourceString(r), QStringLiteral("USB0::1::2::3::INSTR"));
    EXPECT_EQ(dsoScanPattern(Usb), QStringLiteral("USB?*INSTR"));
    EXPECT_EQ(dsoScanPattern(ComPort), QString());

    DsoCaptureSetup s;
    s.triggerPosition = 10;
    s.offsetMv[3] = 50;
    EXPECT_FALSE(hasExplicitSettings(s));
    s.voltsPerDiv[11] = 100;
    EXPECT_TRUE(hasExplicitSettings(s));
}

} // namespace
