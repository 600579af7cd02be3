// The program driven headless over its local socket by a client of our own:
// identification without and with a page, a logic-analyzer page added and a
// capture run to its end, page kinds and unknown commands refused with their
// codes, the save of the page, and bad input of every kind answered where
// the protocol allows while the program keeps its pages and serves the next
// well-formed command.

#include "remote/RemoteFrame.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

using namespace programrun;

// Answers read as text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// The client of the framed protocol and the program that serves it.
using Client = programrun::RemoteClient;
using ProgramSession = programrun::RemoteProgramRun;

QStringList status(int kind, int code)
{
    return {QStringLiteral("S:%1,%2").arg(kind).arg(code)};
}

QByteArray be64(qint64 v)
{
    QByteArray b(8, 0);
    for (int i = 0; i < 8; ++i)
        b[7 - i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

TEST(RemoteProgram, AClientDrivesTheProgramOverItsLocalSocket)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    ProgramSession run;
    const bool ready = run.start();
    if (!ready)
        run.stop();
    ASSERT_TRUE(ready) << run.program.readAllStandardError().constData()
                       << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
    Client client;
    ASSERT_TRUE(client.connectTo(run.key, 20000)) << client.socket().errorString().toStdString();

    // No page yet.
    EXPECT_EQ(client.ask(QStringLiteral("*IDN?")), status(2, 1002));
    EXPECT_EQ(client.text(QStringLiteral("*STB?")), QStringLiteral("1"));
    EXPECT_EQ(client.ask(QStringLiteral("*NOSUCH:COMMAND")), status(2, 9998));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:STATUS?")), status(2, 1002));

    // A logic-analyzer page on the demonstration instrument.
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE LA")), status(0, 0));
    const QString idn = client.text(QStringLiteral("*idn?"));
    EXPECT_TRUE(idn.startsWith(QStringLiteral("Model: ")) && idn.endsWith(QLatin1Char(';'))) << idn.toStdString();
    EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")), status(2, 1006));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE")), status(2, 9998));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:STOP")), status(2, 1012));
    EXPECT_EQ(client.text(QStringLiteral("*LA:CAPTURE:MODE?")), QStringLiteral("RAM"));
    EXPECT_EQ(client.text(QStringLiteral("*LA:I_CAPTURE:CHANNELWIDTHLIST?")), QStringLiteral("16"));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:CHANNELWIDTH?")), status(2, 2));
    // Sample rates: the ribbon's list, one of them chosen and read back.
    const QStringList rates = client.text(QStringLiteral("*LA:I_CAPTURE:SAMPLERATELIST?")).split(QLatin1Char(','));
    ASSERT_FALSE(rates.isEmpty());
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE %1").arg(rates.first())), status(0, 0));
    EXPECT_FALSE(client.text(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE?")).isEmpty());
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE 0")), status(2, 1015));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE 3 hz")), status(2, 1028));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:I_CAPTURE:SAMPLERATE")), status(2, 13));

    // A capture, polled to its end.
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), status(0, 0));
    // Running: the page is busy, which the start's preconditions refuse first.
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), status(2, 1004));
    QStringList statuses;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const QString s = client.text(QStringLiteral("*LA:CAPTURE:STATUS?"));
        if (statuses.isEmpty() || statuses.last() != s)
            statuses << s;
        if (client.text(QStringLiteral("*STB?")) == QLatin1String("1"))
            break;
        QTest::qWait(50);
    }
    EXPECT_EQ(client.text(QStringLiteral("*STB?")), QStringLiteral("1")) << statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(statuses.isEmpty());
    for (const QString &s : statuses)
        EXPECT_FALSE(s.isEmpty() || s.startsWith(QLatin1String("Unknown Status"))) << s.toStdString();
    EXPECT_EQ(client.text(QStringLiteral("*LA:CAPTURE:PROGRESS?")), QStringLiteral("0.0%"));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:STOP")), status(2, 1012));

    // The reports of the capture: the transition report shows after it, is
    // read and saved; the measurement report is opened; the transition
    // report is built again over every label.
    const int transitions = client.text(QStringLiteral("*LA:TRANSITIONREPORT:ROWCOUNT?")).toInt();
    EXPECT_GT(transitions, 1);
    EXPECT_GT(client.text(QStringLiteral("*LA:TRANSITIONREPORT:COLUMNCOUNT?")).toInt(), 1);
    EXPECT_FALSE(client.text(QStringLiteral("*LA:TRANSITIONREPORT:DATA? 0 0")).isEmpty());
    EXPECT_EQ(client.ask(QStringLiteral("*LA:TRANSITIONREPORT:DATA? %1 0").arg(transitions)), status(2, 1013));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:DECODEREPORT:ROWCOUNT?")), status(2, 1007));
    const QString report = run.folder.path() + QStringLiteral("/transitions.csv");
    EXPECT_EQ(client.ask(QStringLiteral("*LA:TRANSITIONREPORT:SAVE \"%1\" -BEGIN 0 -END 999").arg(report)), status(0, 0));
    // The file is written after the answer; the page's status tells when it is
    // done. A rebuild asked for meanwhile is refused as busy while the save
    // still runs (a short save may already be over: then it is done).
    const QString duringSave = client.ask(QStringLiteral("*LA:TRANSITIONREPORT:SELECT -ALL")).value(0);
    EXPECT_TRUE(duringSave == QLatin1String("S:2,1004") || duringSave == QLatin1String("S:0,0"))
        << duringSave.toStdString();
    timer.restart();
    while (timer.elapsed() < 30000
           && client.text(QStringLiteral("*LA:CAPTURE:STATUS?")) != QLatin1String("Report Save Finished"))
        QTest::qWait(100);
    const int reportLines = testenv::readFile(report).count('\n');   // a header line and the rows
    EXPECT_GE(reportLines, 999);
    EXPECT_LE(reportLines, 1001);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:MEASUREMENTREPORT:REFRESH")), status(0, 0));
    EXPECT_GT(client.text(QStringLiteral("*LA:MEASUREMENTREPORT:ROWCOUNT?")).toInt(), 0);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:TRANSITIONREPORT:ROWCOUNT?")), status(2, 1018));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:TRANSITIONREPORT:SELECT -ALL")), status(0, 0));
    EXPECT_EQ(client.text(QStringLiteral("*LA:TRANSITIONREPORT:ROWCOUNT?")).toInt(), transitions);
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:LABELLIST?")), status(2, 1029));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:PREPARE")), status(0, 0));
    EXPECT_TRUE(client.text(QStringLiteral("*LA:CUSTOMIZEDREPORT:FETCH:LABELLIST?")).startsWith(QStringLiteral("CH")));

    // The view, the window sizes and the cursors.
    const struct {
        const char *line;
        QStringList answer;
    } view[] = {
        {"*LA:WAVEFORM:SCALE 7us", status(0, 0)},
        {"*LA:WAVEFORM:SCALE 10", status(0, 0)},
        {"*LA:WAVEFORM:SCALE fast", status(2, 1015)},
        {"*LA:WAVEFORM:MOVETO CursorA", status(0, 0)},
        {"*LA:WAVEFORM:MOVETO b", status(0, 0)},
        {"*LA:WAVEFORM:MOVETO 1", status(2, 1015)},
        {"*LA:WAVEFORM:MOVETO Cursor A", status(2, 1015)},
        {"*LA:WAVEFORM:STORE -FAST", status(2, 1015)},
        {"*LA:WAVEFORM:STORE -SCALE -POS", status(0, 0)},
        {"*LA:WAVEFORM:RESTORE -POS", status(0, 0)},
        {"*LA:WINDOWSIZE:REPORTSIZE 120", status(0, 0)},
        {"*LA:WINDOWSIZE:WAVEFORMSIZE -5", status(2, 1015)},
        {"*LA:WINDOWSIZE:WAVEFORMSIZE", status(2, 1015)},
        {"*LA:CURSOR:DELETE -all", status(2, 1015)},
        {"*LA:CURSOR:DELETE Cursorz", status(0, 0)},
        {"*LA:CURSOR:SEARCH:SET:BYTIME 10ns", status(0, 0)},
        {"*LA:CURSOR:SEARCH:SET:BYTIME soon", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:SET:BYEDGE CH0 x3 RISE", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:SET:BYEDGE CH0 8192 RISE", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:SET:BYEDGE CH0 x16 UP", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:SET:SEARCHPULSEWIDTH CH0 HIGH INRANGE 10ns", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:SET:SEARCHPULSEWIDTH CH0 WIDE G 10ns", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:START LEFT X MULTIPLE 3", status(2, 9998)},
        {"*LA:CURSOR:SEARCH:START UP A", status(2, 1015)},
        {"*LA:CURSOR:SEARCH:START RIGHT", status(2, 1015)},
    };
    for (const auto &v : view)
        EXPECT_EQ(client.ask(QString::fromLatin1(v.line)), v.answer) << v.line;
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CURSOR:DELETE -ALL")), status(0, 0));

    // The page saved to a file of ours; when the save is done the file opens
    // as a page of its own.
    const QString file = run.folder.path() + QStringLiteral("/remote save.PLW");
    // File jobs answer when they are done: on a loaded machine a save or a
    // load under the sanitizers takes longer than a command's usual wait, and
    // an answer given up on would be read as the next command's.
    constexpr int kFileJobMs = 180000;
    const QStringList saved = client.ask(QStringLiteral("*FILE:SAVE -WAVEFILE \"%1\"").arg(file), kFileJobMs);
    if (saved == status(0, 0)) {
        EXPECT_TRUE(QFileInfo(file).size() > 0);
        EXPECT_EQ(client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(file), kFileJobMs), status(0, 0));
        EXPECT_EQ(client.ask(QStringLiteral("*FILE:SELECTPAGE 1")), status(0, 0));
    } else {
        // The page cannot write its capture yet: a failed file job, nothing else.
        EXPECT_EQ(saved, status(2, 2));
    }
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(run.folder.path() + QStringLiteral("/none.PLW"))),
              status(2, 1010));

    // Bad input: each case is answered where the protocol allows, and the
    // next well-formed command is served; the page stays.
    struct Bad {
        const char *name;
        QByteArray bytes;
        QStringList expected;
    };
    const QByteArray stb = encodeRemoteText(QStringLiteral("*STB?"));
    const QList<Bad> bad = {
        {"wrong magic", QByteArray(24, '\x5a'), status(2, 9998)},
        {"unknown type", be64(RemoteFrameMagic) + be64(0x1234), status(2, 9998)},
        {"huge text length", be64(RemoteFrameMagic) + be64(RemoteFrameText) + QByteArray("\x7f\xff\xff\xfe", 4),
         status(2, 9998)},
        {"binary garbage", QByteArray("\x00\x01\x02\xff\xfe\x05\xc7\x48", 8), status(2, 9998)},
        {"empty command", encodeRemoteText(QString()), status(2, 9998)},
    };
    for (const Bad &b : bad) {
        client.sendRaw(b.bytes);
        EXPECT_EQ(client.collect(10000), b.expected) << b.name;
        EXPECT_EQ(client.ask(QStringLiteral("*STB?")), (QStringList{QStringLiteral("T:1"), QStringLiteral("S:1,0")}))
            << b.name;
    }
    // Split over three writes, and two frames in one write.
    client.sendRaw(stb.left(5));
    QTest::qWait(50);
    client.sendRaw(stb.mid(5, 10));
    QTest::qWait(50);
    client.sendRaw(stb.mid(15));
    EXPECT_EQ(client.collect(), (QStringList{QStringLiteral("T:1"), QStringLiteral("S:1,0")}));
    client.sendRaw(stb + encodeRemoteText(QStringLiteral("*IDN?")));
    EXPECT_EQ(client.collect(), (QStringList{QStringLiteral("T:1"), QStringLiteral("S:1,0")}));
    EXPECT_EQ(client.collect().value(0), QStringLiteral("T:") + idn);

    // A second client, and one that leaves before its answer is read.
    {
        Client other;
        ASSERT_TRUE(other.connectTo(run.key, 5000));
        other.sendRaw(encodeRemoteText(QStringLiteral("*IDN?")));
        other.socket().disconnectFromServer();
    }
    Client second;
    ASSERT_TRUE(second.connectTo(run.key, 5000));
    EXPECT_EQ(second.text(QStringLiteral("*IDN?")), idn);
    EXPECT_EQ(client.text(QStringLiteral("*IDN?")), idn);

    // A protocol-analyzer page: captured, its records and statistics read.
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE PA")), status(0, 0));
    EXPECT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), status(2, 1005));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:STOP")), status(2, 1012));
    EXPECT_FALSE(client.text(QStringLiteral("*PA:PROTOCOL:LIST?")).isEmpty());
    // I2C chosen by a settings file (protocol by id), the page's own file written back.
    struct Settings {
        const char *content;
        QStringList answer;
    };
    const QString settings = run.folder.path() + QStringLiteral("/pa settings.json");
    const Settings files[] = {
        {"{\"importSchema\":\"Trigger\",\"protocol\":100}", status(2, 1016)},
        {"not json", status(2, 1016)},
        {"", status(2, 1016)},
        {"{\"importSchema\":\"pa setting\",\"protocol\":100,\"filter\":{}}", status(2, 9995)},
        {"{\"importSchema\":\"PA Setting\",\"protocol\":\"no such\"}", status(2, 1015)},
        {"{\"importSchema\":\"PA Setting\"}", status(2, 14)},
        {"\xEF\xBB\xBF{\"importSchema\":\"PA Setting\",\"protocol\":100,\"settings\":{}}", status(0, 0)},
    };
    for (const Settings &f : files) {
        ASSERT_TRUE(testenv::writeFile(settings, QByteArray(f.content)));
        EXPECT_EQ(client.ask(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings)), f.answer) << f.content;
    }
    EXPECT_EQ(client.ask(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings + QStringLiteral(".none"))),
              status(2, 1010));
    const QString i2c = client.text(QStringLiteral("*PA:PROTOCOL?"));
    EXPECT_FALSE(i2c.isEmpty());
    const QString savedSettings = run.folder.path() + QStringLiteral("/pa saved.json");
    EXPECT_EQ(client.ask(QStringLiteral("*PA:SETTING:JSON:SAVE \"%1\"").arg(savedSettings)), status(0, 0));
    const QJsonObject written = QJsonDocument::fromJson(testenv::readFile(savedSettings)).object();
    EXPECT_EQ(written.value(QStringLiteral("importSchema")).toString(), QStringLiteral("PA Setting"));
    EXPECT_EQ(written.value(QStringLiteral("protocol")).toString(), i2c);
    const QString fw = client.text(QStringLiteral("*PA:SETTING:FWPARAM?"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+,[01],[0-9A-F]*$")).match(fw).hasMatch()) << fw.toStdString();
    EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")), status(0, 0));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")).value(0), QStringLiteral("S:2,1004"));
    // The table is not read while the capture runs (its queries are refused
    // then): the status counts the records.
    auto capturedRows = [&](const QString &s) {
        return s.startsWith(QStringLiteral("Capturing,")) ? s.mid(10).toInt() : -1;
    };
    timer.restart();
    while (timer.elapsed() < 30000 && capturedRows(client.text(QStringLiteral("*PA:CAPTURE:STATUS?"))) >= 0
           && capturedRows(client.text(QStringLiteral("*PA:CAPTURE:STATUS?"))) < 20)
        QTest::qWait(100);
    // Stopped by the client unless the capture has ended by itself already.
    const QString running = client.text(QStringLiteral("*PA:CAPTURE:STATUS?"));
    if (running.startsWith(QStringLiteral("Capturing,")))
        EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:STOP")), status(0, 0));
    else
        EXPECT_TRUE(running.startsWith(QStringLiteral("Capture Finished,"))) << running.toStdString();
    timer.restart();
    while (timer.elapsed() < 30000 && client.text(QStringLiteral("*STB?")) != QLatin1String("1"))
        QTest::qWait(100);
    const int rows = client.text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt();
    EXPECT_GT(rows, 3);   // the page's own messages and records
    EXPECT_EQ(client.text(QStringLiteral("*PA:CAPTURE:STATUS?")), QStringLiteral("Capture Finished,%1").arg(rows));
    const int columns = client.text(QStringLiteral("*PA:REPORT:COLUMNCOUNT?")).toInt();
    EXPECT_GT(columns, 3);
    // The first row is the page's own message; every cell of a record row reads.
    bool started = false;
    for (int c = 0; c < columns; ++c)
        started = started || client.text(QStringLiteral("*PA:REPORT:DATA? 0 %1").arg(c)) == QLatin1String("*** Capture Started");
    EXPECT_TRUE(started);
    EXPECT_EQ(client.ask(QStringLiteral("*PA:REPORT:DATA? %1 0").arg(rows)), status(2, 1013));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:REPORT:DATA? 0")), status(2, 1015));
    // The table saved as CSV: a header line and a line a row.
    const QString table = run.folder.path() + QStringLiteral("/pa table.csv");
    EXPECT_EQ(client.ask(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(table)), status(0, 0));
    EXPECT_EQ(testenv::readFile(table).count('\n'), rows + 1);
    EXPECT_EQ(client.ask(QStringLiteral("*PA:REPORT:DETAIL? -1")), status(2, 1015));
    EXPECT_EQ(client.text(QStringLiteral("*PA:FILTER:STATE?")), QStringLiteral("0"));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:STATISTICS:DATA? 0 -2")), status(2, 1015));
    const int items = client.text(QStringLiteral("*PA:STATISTICS:COUNT?")).toInt();
    EXPECT_GT(items, 0);
    const QString item = client.text(QStringLiteral("*PA:STATISTICS:DATA? 0"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+,-?\\d+,-1,\\d+,\\d+,.+$")).match(item).hasMatch())
        << item.toStdString();
    const QStringList records = client.text(QStringLiteral("*PA:STATISTICS:RECORD? 0 -1 0 5000")).split(QLatin1Char(','));
    EXPECT_LE(records.size(), 1000);
    EXPECT_EQ(client.ask(QStringLiteral("*PA:STATISTICS:DATA? %1").arg(items)), status(2, 1014));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:COUNT? RESULT")), status(2, 1015));
    // The result lists: no bookmark yet; the bounds of each query.
    EXPECT_EQ(client.text(QStringLiteral("*PA:RESULTLIST:COUNT? bookmark")), QStringLiteral("0"));
    EXPECT_FALSE(client.text(QStringLiteral("*PA:RESULTLIST:COUNT? \" statistics \"")).isEmpty());
    const int listColumns = client.text(QStringLiteral("*PA:RESULTLIST:COLUMNCOUNT? SEARCH")).toInt();
    EXPECT_GT(listColumns, 0);
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:HEADER? SEARCH %1").arg(listColumns)), status(2, 1013));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:HEADER? SEARCH")), status(2, 14));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:DATA? BOOKMARK 0 0")), status(2, 1013));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:DATA? BOOKMARK x 0")), status(2, 1015));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:RESULTLIST:COUNT?")), status(2, 14));
    EXPECT_EQ(client.ask(QStringLiteral("*JX:REPORT:DATA? 0 0")), status(2, 1034));

    // Closing every page leaves the program serving with no page.
    EXPECT_EQ(client.ask(QStringLiteral("*FILE:CLOSE -ALL")), status(0, 0));
    EXPECT_EQ(client.ask(QStringLiteral("*IDN?")), status(2, 1002));
    EXPECT_TRUE(run.stop());
}

TEST(RemoteProgram, AQuitThatAPageRefusesSaysWhatWasAskedAndEnds)
{
    // The run's own quit meets a changed page: its save question takes its
    // default, Cancel, and the window stays. The run says what was asked and
    // ends (code 3) instead of waiting for an answer that no test gives.
    ASSERT_TRUE(QFileInfo::exists(programPath()));
    ProgramSession run;
    ASSERT_TRUE(run.start()) << run.program.readAllStandardError().constData();
    Client client;
    ASSERT_TRUE(client.connectTo(run.key, 20000));
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE LA")), status(0, 0));
    // A capture: the page holds data that no file has.
    ASSERT_EQ(client.ask(QStringLiteral("*LA:CAPTURE:START")), status(0, 0));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000 && client.text(QStringLiteral("*STB?")) != QLatin1String("1"))
        QTest::qWait(100);
    ASSERT_EQ(client.text(QStringLiteral("*STB?")), QStringLiteral("1")) << "the capture did not end";
    client.socket().disconnectFromServer();
    ASSERT_TRUE(run.stop()) << "the run did not end";
    const QString out = QString::fromUtf8(run.program.readAllStandardOutput());
    EXPECT_EQ(run.program.exitCode(), 3) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("PELLUCAST_TEST close_refused asked=Pellucast: Save changes to...")))
        << out.toStdString();
}

} // namespace
