// The protocol-analyzer page in the whole program run as a process of its
// own (demonstration instrument), once per protocol module, driven over the
// remote control as a client would: a page added, its protocol chosen by a
// settings file, a capture run and stopped, the records and the statistics
// read, the table saved as CSV, the page saved and reopened with the same
// records. PELLUCAST_TEST_SHOTS=<folder> keeps a picture of the window after
// each capture and reopening.

#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace programrun;

namespace {

struct Protocol {
    const char *name;   // as the instrument lists it
};

void PrintTo(const Protocol &p, std::ostream *os) { *os << p.name; }

const Protocol kProtocols[] = {{"I2C"}, {"UART"}, {"SPI"}, {"CAN"}, {"Modbus"}, {"SMBus"}, {"PMBus"}};

class PaProgram : public ::testing::TestWithParam<Protocol> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
        ready = run.start();
        ASSERT_TRUE(ready) << run.program.readAllStandardError().constData()
                           << logMessages(run.folder.log()).join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(client.connectTo(run.key, 20000)) << client.socket().errorString().toStdString();
    }
    void TearDown() override
    {
        // A capture or a modified page left by a failed step would keep the
        // window open.
        if (ready) {
            client.ask(QStringLiteral("*PA:CAPTURE:STOP"));
            client.ask(QStringLiteral("*FILE:CLOSE -ALL"));
        }
        EXPECT_TRUE(run.stop());
    }
    void shot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("PELLUCAST_TEST_SHOTS");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            client.ask(QStringLiteral("*FILE:SAVEIMAGE \"%1/%2.png\"").arg(folder, name));
    }
    QString file(const QString &name) const { return run.folder.path() + QLatin1Char('/') + name; }
    // Rows of the table (the first ones, some of the middle and the last
    // ones), each as its cells joined by "|".
    QStringList rows(int count, int columns)
    {
        QStringList out;
        QList<int> picked;
        for (int r = 0; r < count; ++r) {
            if (r < 20 || r >= count - 20 || (r >= count / 2 && r < count / 2 + 20))
                picked << r;
        }
        for (int r : picked) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << client.text(QStringLiteral("*PA:REPORT:DATA? %1 %2").arg(r).arg(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    RemoteProgramRun run;
    RemoteClient client;
    bool ready = false;
};

} // namespace

TEST_P(PaProgram, CaptureReadSaveAndReopen)
{
    const QString protocol = QString::fromLatin1(GetParam().name);
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE PA")), remoteStatus(0, 0));
    ASSERT_TRUE(client.text(QStringLiteral("*PA:PROTOCOL:LIST?")).split(QLatin1Char(',')).contains(protocol));

    // The protocol from a settings file.
    const QString settings = file(QStringLiteral("settings.json"));
    testenv::writeFile(settings, QStringLiteral("{\"importSchema\": \"PA Setting\", \"protocol\": \"%1\"}")
                                     .arg(protocol)
                                     .toUtf8());
    ASSERT_EQ(client.ask(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings)), remoteStatus(0, 0));
    EXPECT_EQ(client.text(QStringLiteral("*PA:PROTOCOL?")), protocol);

    // A capture until the table holds some records (the status counts them
    // while the table's own queries wait for the end), then Stop.
    ASSERT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")), remoteStatus(0, 0));
    EXPECT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")), remoteStatus(2, 1004));
    QElapsedTimer t;
    t.start();
    int count = 0;
    while (t.elapsed() < 30000) {
        const QString running = client.text(QStringLiteral("*PA:CAPTURE:STATUS?"));
        count = running.section(QLatin1Char(','), 1).toInt();
        if (running.startsWith(QLatin1String("Capturing")) && count > 60)
            break;
        QTest::qWait(200);
    }
    ASSERT_GT(count, 60) << client.text(QStringLiteral("*PA:CAPTURE:STATUS?")).toStdString();
    ASSERT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:STOP")), remoteStatus(0, 0));
    t.restart();
    QString status;
    while (t.elapsed() < 30000) {
        status = client.text(QStringLiteral("*PA:CAPTURE:STATUS?"));
        if (status.startsWith(QLatin1String("Capture Finished")))
            break;
        QTest::qWait(200);
    }
    ASSERT_TRUE(status.startsWith(QLatin1String("Capture Finished"))) << status.toStdString();
    count = client.text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt();
    const int columns = client.text(QStringLiteral("*PA:REPORT:COLUMNCOUNT?")).toInt();
    ASSERT_GT(columns, 3);
    EXPECT_EQ(status, QStringLiteral("Capture Finished,%1").arg(count));
    shot(protocol + QStringLiteral("-captured"));

    // The records: message rows around decoded ones; the statistics count them.
    const QStringList before = rows(count, columns);
    EXPECT_TRUE(before.first().contains(QLatin1String("*** Capture Started"))) << before.first().toStdString();
    EXPECT_TRUE(before.last().contains(QLatin1String("*** Capture Stopped"))) << before.last().toStdString();
    int decoded = 0;
    for (const QString &row : before) {
        const QStringList cells = row.split(QLatin1Char('|'));
        if (!row.contains(QLatin1String("***")) && !cells.value(2).trimmed().isEmpty())
            ++decoded;
    }
    EXPECT_GT(decoded, 10) << protocol.toStdString();
    EXPECT_GT(client.text(QStringLiteral("*PA:STATISTICS:COUNT?")).toInt(), 0);
    EXPECT_EQ(client.text(QStringLiteral("*PA:FILTER:STATE?")), QStringLiteral("0"));

    // The table as CSV: a header line and one line per record.
    const QString csv = file(QStringLiteral("table.csv"));
    ASSERT_EQ(client.ask(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(csv)), remoteStatus(0, 0));
    const QStringList lines = QString::fromUtf8(testenv::readFile(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), count + 1);

    // The page saved and opened again as a page of its own: the same records.
    const QString page = file(protocol + QStringLiteral(".PLW"));
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:SAVE -WAVEFILE \"%1\"").arg(page)), remoteStatus(0, 0));
    ASSERT_GT(QFileInfo(page).size(), 0);
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:LOAD \"%1\"").arg(page)), remoteStatus(0, 0));
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:SELECTPAGE 1")), remoteStatus(0, 0));
    EXPECT_EQ(client.text(QStringLiteral("*PA:PROTOCOL?")), protocol);
    ASSERT_EQ(client.text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt(), count);
    EXPECT_EQ(rows(count, columns), before);
    shot(protocol + QStringLiteral("-reopened"));
}

INSTANTIATE_TEST_SUITE_P(Protocols, PaProgram, ::testing::ValuesIn(kProtocols),
                         [](const ::testing::TestParamInfo<Protocol> &info) { return std::string(info.param.name); });
