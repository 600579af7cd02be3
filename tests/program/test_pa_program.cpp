// The protocol-analyzer page in the whole program run as a process of its
// own (demonstration instrument), once per protocol module, driven over the
// remote control as a client would: a page added, its protocol chosen by a
// settings file, a capture run and stopped, the records and the statistics
// read, the table saved as CSV, the page saved and reopened with the same
// records. PELLUCAST_TEST_SHOTS=<folder> keeps a picture of the window after
// each capture and reopening. An LTPI capture on the demonstration link: the
// frame rows against the frames the link sent, and a prompt stop.

#include "pa/framework/ProtocolRegistry.h"
#include "pa/modules/ltpi/LTPIModule.h"
#include "sim/core/SimGenerators.h"
#include "sim/pa/LtpiWords.h"
#include "support/ProgramRun.h"
#include "support/RemoteClient.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <array>
#include <memory>
#include <vector>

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

namespace {

// The cells of one CSV line as the table export writes them ("=\"text\"" or
// "\"text, with commas\"", quotes doubled).
QStringList csvCells(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            cells << cell;
            cell.clear();
        } else if (c != QLatin1Char('=') || !cell.isEmpty()) {
            cell += c;
        }
    }
    cells << cell;
    return cells;
}

// A whole frame of one lane: its 16 bytes as "FC 00 ..." and its CRC verdict.
struct LaneFrame {
    QString bytes;
    bool crcOk;
    bool operator==(const LaneFrame &o) const { return bytes == o.bytes && crcOk == o.crcOk; }
};

void PrintTo(const LaneFrame &f, std::ostream *os) { *os << f.bytes.toStdString() << (f.crcOk ? " OK" : " Error"); }

// The whole frames each lane of the demonstration link sends in its first
// `cycles` cycles for the block the page sends: a comma and the 15 symbols
// after it on the same lane (a frame cut by the next comma is no whole frame).
std::array<std::vector<LaneFrame>, 2> linkFrames(const std::vector<uint8_t> &block, int cycles)
{
    sim::PaStreamConfig config;
    config.seed = 1;   // the demonstration instrument's default
    config.sampleRate = simpa::kLtpiSampleRate;
    config.param = block;
    std::vector<uint32_t> words;
    simpa::makeLtpiWordSource(config)->produce(simpa::LtpiDemoCycleEnd(config, cycles), words);
    std::array<std::vector<LaneFrame>, 2> frames;
    std::vector<uint8_t> open[2];
    auto symbol = [&](int lane, uint8_t byte, bool k) {
        std::vector<uint8_t> &f = open[lane];
        if (k && (byte == 0xBC || byte == 0xDC || byte == 0xFC)) {
            f.assign(1, byte);
            return;
        }
        if (f.empty())
            return;
        f.push_back(byte);
        if (f.size() == 16) {
            QStringList hex;
            for (uint8_t b : f)
                hex << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
            frames[size_t(lane)].push_back({hex.join(QLatin1Char(' ')), simpa::LtpiCrc8(f.data() + 1, 14, false) == f[15]});
            f.clear();
        }
    };
    for (uint32_t w : words) {
        if (!(w & 0x80000000u))
            continue;   // (the link's time words)
        symbol(1, uint8_t(w >> 16), (w >> 24) & 1);
        if (w & 0x8000u)
            symbol(0, uint8_t(w), (w >> 8) & 1);
    }
    return frames;
}

} // namespace

TEST(PaLtpiProgram, ADemonstrationLinkCaptureShowsItsFramesAndStopsPromptly)
{
    ASSERT_TRUE(QFileInfo::exists(programPath())) << "build the program first";
    RemoteProgramRun run;
    ASSERT_TRUE(run.start()) << run.program.readAllStandardError().constData();
    RemoteClient client;
    ASSERT_TRUE(client.connectTo(run.key, 20000));
    ASSERT_EQ(client.ask(QStringLiteral("*FILE:ADDPAGE PA")), remoteStatus(0, 0));
    const QString settings = run.folder.path() + QStringLiteral("/ltpi.json");
    testenv::writeFile(settings, QByteArrayLiteral("{\"importSchema\": \"PA Setting\", \"protocol\": \"LTPI\"}"));
    ASSERT_EQ(client.ask(QStringLiteral("*PA:SETTING:JSON:LOAD \"%1\"").arg(settings)), remoteStatus(0, 0));
    ASSERT_EQ(client.text(QStringLiteral("*PA:PROTOCOL?")), QStringLiteral("LTPI"));

    // The link streams about ten million words a second, more than a
    // sanitizer build decodes: the instrument's clock is held meanwhile.
    ASSERT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:START")), remoteStatus(0, 0));
    QElapsedTimer t;
    t.start();
    int count = 0;
    while (t.elapsed() < 60000 && count <= 3000) {
        count = client.text(QStringLiteral("*PA:CAPTURE:STATUS?")).section(QLatin1Char(','), 1).toInt();
        QTest::qWait(100);
    }
    ASSERT_GT(count, 3000) << client.text(QStringLiteral("*PA:CAPTURE:STATUS?")).toStdString();
    ASSERT_EQ(client.ask(QStringLiteral("*PA:CAPTURE:STOP")), remoteStatus(0, 0));
    t.restart();
    QString status;
    while (t.elapsed() < 30000 && !status.startsWith(QLatin1String("Capture Finished"))) {
        status = client.text(QStringLiteral("*PA:CAPTURE:STATUS?"));
        QTest::qWait(50);
    }
    ASSERT_TRUE(status.startsWith(QLatin1String("Capture Finished"))) << status.toStdString();
    // The stop drains what the instrument held (at most three seconds of it).
    EXPECT_LT(t.elapsed(), 8000);

    // Every whole frame row of each lane, in order, is the frame the link sent.
    const QString csv = run.folder.path() + QStringLiteral("/frames.csv");
    const int rowCount = client.text(QStringLiteral("*PA:REPORT:ROWCOUNT?")).toInt();
    ASSERT_EQ(client.ask(QStringLiteral("*PA:REPORT:SAVE \"%1\"").arg(csv), 300000), remoteStatus(0, 0)) << rowCount;
    const QStringList lines = QString::fromUtf8(testenv::readFile(csv)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), rowCount + 1);
    const QStringList header = csvCells(lines[0]);
    const int dir = header.indexOf(QStringLiteral("Dir")), data = header.indexOf(QStringLiteral("Data(h)")),
              crc = header.indexOf(QStringLiteral("CRC")), frame = header.indexOf(QStringLiteral("Frame"));
    ASSERT_TRUE(dir >= 0 && data >= 0 && crc >= 0 && frame >= 0) << lines[0].toStdString();
    std::array<std::vector<LaneFrame>, 2> shown;
    const QRegularExpression hexByte(QStringLiteral("\\b[0-9A-F]{2}\\b"));
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList cells = csvCells(lines[i]);
        const int lane = cells.value(dir) == QLatin1String("Tx") ? 0 : cells.value(dir) == QLatin1String("Rx") ? 1 : -1;
        if (lane < 0 || cells.value(frame) == QLatin1String("Incomplete"))
            continue;
        QStringList bytes;
        for (auto m = hexByte.globalMatch(cells.value(data)); m.hasNext();)
            bytes << m.next().captured();
        shown[size_t(lane)].push_back({bytes.join(QLatin1Char(' ')), cells.value(crc) == QLatin1String("OK")});
    }
    ASSERT_GT(shown[0].size() + shown[1].size(), size_t(2000));

    PAModuleCtx ctx;
    ASSERT_EQ(SelectProtocol(&ctx, pa::modules::ltpi::LTPIProtocolId), 2);
    quint8 *raw = nullptr;
    const qint32 length = PABuildFwParam(&ctx, &raw);
    const std::vector<uint8_t> block(raw, raw + (length < 0 ? -length : length));
    delete[] raw;
    CloseModule(&ctx);
    std::array<std::vector<LaneFrame>, 2> sent;
    for (int cycles = 1; cycles < 1000; cycles *= 2) {
        sent = linkFrames(block, cycles);
        if (sent[0].size() >= shown[0].size() && sent[1].size() >= shown[1].size())
            break;
    }
    for (int lane = 0; lane < 2; ++lane) {
        const std::vector<LaneFrame> &s = shown[size_t(lane)];
        ASSERT_LE(s.size(), sent[size_t(lane)].size()) << "lane " << lane;
        const std::vector<LaneFrame> expected(sent[size_t(lane)].begin(), sent[size_t(lane)].begin() + long(s.size()));
        size_t same = 0;
        while (same < s.size() && s[same] == expected[same])
            ++same;
        EXPECT_EQ(same, s.size()) << "lane " << lane << ": row " << same << " of " << s.size();
        if (same < s.size())
            EXPECT_EQ(s[same], expected[same]) << "lane " << lane;
    }
    client.ask(QStringLiteral("*FILE:CLOSE -ALL"));
    EXPECT_TRUE(run.stop());
}
