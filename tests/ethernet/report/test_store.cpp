// The Ethernet packet store: the exact part format, escapes, part limits,
// staging folders, cancellation, and a reader that distrusts the folder
// (counts, sizes, names, links).

#include "ethernet/report/EthPacketStore.h"

#include "platform/TempFolder.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Only row, time and payload vary between callers; the addresses and the ethertype 0x0800 are
// fixed. Tests that compute exact byte counts rely on these constant texts, so changing an address
// or the ethertype here also means changing the expected texts below.
EthernetReportPacket packet(int row, qint64 time, const QByteArray &payload = QByteArray::fromHex("4500001c"))
{
    EthernetReportPacket p;
    p.destination = QStringLiteral("02-00-AC-5E-00-02");
    p.source = QStringLiteral("02-00-AC-5E-00-01");
    p.etherType = 0x0800;
    p.payload = payload;
    p.time = time;
    p.row = row;
    return p;
}

// Frame i gets row i + 1, time i * 1000000 and a payload filled with the byte i, so a reordered,
// dropped or repeated frame shows up in samePackets. For n = 100 the last frame has row 100, time
// 99000000 and payload bytes 0x63. The fill byte repeats after 256 frames, but row and time still
// differ. The LL suffix keeps the product in 64 bits.
QVector<EthernetReportPacket> frames(int n, int payloadBytes = 4)
{
    QVector<EthernetReportPacket> v;
    for (int i = 0; i < n; ++i)
        v.append(packet(i + 1, 1000000LL * i, QByteArray(payloadBytes, char(i))));
    return v;
}

bool samePackets(const QVector<EthernetReportPacket> &a, const QVector<EthernetReportPacket> &b)
{
    // The size check must come first: the loop is bounded by a alone and would index past the end
    // of a shorter b.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const auto &x = a[i];
        const auto &y = b[i];
        if (x.destination != y.destination || x.source != y.source || x.etherType != y.etherType
            || x.payload != y.payload || x.time != y.time || x.row != y.row)
            return false;
    }
    return true;
}

bool pythonJsonAccepts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("json.tool"), path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sets a file's modification time to a whole second since the epoch.
bool setModifiedAt(const QString &path, qint64 when)
{
    // The @ form of the date is read by touch as seconds since the epoch, so no time zone is
    // involved. QProcess::execute gives a negative value when the program cannot start or crashes,
    // so comparing with 0 covers those cases as well.
    return QProcess::execute(QStringLiteral("touch"),
                             {QStringLiteral("-m"), QStringLiteral("-d"), QStringLiteral("@%1").arg(when), path})
           == 0;
}

// The members initialise in declaration order and each uses the ones above it: folder gives base,
// and prepareFolder(base) gives store. Keep that order when adding members. GoogleTest builds a
// new fixture for each test, so every test starts with its own folder, already prepared before its
// body runs.
class PacketStoreTest : public ::testing::Test
{
protected:
    testenv::ScopedTestFolder folder;
    QString base = folder.file(QStringLiteral("work"));
    QString store = EthPacketStore::prepareFolder(base);
    QString tmp = QDir(base).filePath(QStringLiteral("EthernetReport_tmp"));
};

TEST_F(PacketStoreTest, HundredFramesMakeOnePartAndAnIndex)
{
    ASSERT_EQ(store, QDir(base).filePath(QStringLiteral("EthernetReport_tmp/packets")));
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("k|1"), frames(100), nullptr));
    // The whole listing is compared, so an extra file left in the store fails the test as much as
    // a missing one.
    EXPECT_EQ(QDir(store).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("index.json"), QStringLiteral("packets_00000.json")}));
    const QString index = QDir(store).filePath(QStringLiteral("index.json"));
    EXPECT_TRUE(pythonJsonAccepts(index));
    EXPECT_TRUE(pythonJsonAccepts(QDir(store).filePath(QStringLiteral("packets_00000.json"))));
    const QJsonObject o = QJsonDocument::fromJson(testenv::readFile(index)).object();
    EXPECT_EQ(o.value(QStringLiteral("count")).toInt(), 100);
    EXPECT_EQ(o.value(QStringLiteral("key")).toString(), QStringLiteral("k|1"));
    EXPECT_EQ(o.value(QStringLiteral("parts")).toArray().size(), 1);
    EXPECT_EQ(EthPacketStore::storedKey(store), QStringLiteral("k|1"));
    // Qt's indented writer: the keys in alphabetical order.
    const QByteArray text = testenv::readFile(index);
    EXPECT_LT(text.indexOf("\"count\""), text.indexOf("\"format\""));
    EXPECT_LT(text.indexOf("\"key\""), text.indexOf("\"parts\""));

    QVector<EthernetReportPacket> back;
    // Each call adds a pair of frames read so far and frames in total. One part holding all 100
    // frames therefore gives the single pair {100, 100}.
    std::vector<std::pair<int, int>> progress;
    ASSERT_TRUE(EthPacketStore::read(store, QStringLiteral("k|1"), back,
                                     [&](int d, int n) { progress.emplace_back(d, n); }, nullptr));
    EXPECT_TRUE(samePackets(back, frames(100)));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{100, 100}}));
    // AllEntries covers folders as well as files, so this shows that no staging folder remains
    // beside the store after a successful write.
    EXPECT_TRUE(QDir(tmp).entryList({QStringLiteral("*.part")}, QDir::AllEntries).isEmpty());
}

TEST_F(PacketStoreTest, PartFileByteForByte)
{
    // The two packets cover the ends of the format: a payload with the byte ff for lowercase
    // digits, and a negative row with time 0 and no payload, which must give an empty data text
    // and not a missing key.
    EthernetReportPacket a = packet(4, 12000000, QByteArray::fromHex("0a0bff"));
    EthernetReportPacket b = packet(-2, 0, QByteArray());
    b.etherType = 0x22F0;
    b.destination = QStringLiteral("FF-FF-FF-FF-FF-FF");
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("key"), {a, b}, nullptr));
    // The row is a bare number while the time is quoted text: a JSON reader that keeps numbers as
    // doubles is exact only up to 2^53, and a 64-bit time can be larger. Frames are joined by a
    // comma and a line feed, with none after the last, and the file ends with a line feed after
    // the closing brackets.
    EXPECT_EQ(testenv::readFile(QDir(store).filePath(QStringLiteral("packets_00000.json"))),
              QByteArray("{\"format\":\"EthernetReportPackets\",\"version\":1,\"part\":0,\"packets\":[\n"
                         "{\"row\":4,\"time_ps\":\"12000000\",\"dst\":\"02-00-AC-5E-00-02\",\"src\":\"02-00-AC-5E-00-01\","
                         "\"ethertype\":\"0x0800\",\"data\":\"0a0bff\"},\n"
                         "{\"row\":-2,\"time_ps\":\"0\",\"dst\":\"FF-FF-FF-FF-FF-FF\",\"src\":\"02-00-AC-5E-00-01\","
                         "\"ethertype\":\"0x22f0\",\"data\":\"\"}\n]}\n"));
}

TEST(JsonEscape, Texts)
{
    const struct {
        QString text;
        QByteArray escaped;
    } cases[] = {
        {QStringLiteral("plain"), "\"plain\""},
        {QStringLiteral("a\"b"), "\"a\\\"b\""},
        {QStringLiteral("a\\b"), "\"a\\\\b\""},
        {QString::fromLatin1("\x01\n\x1f", 3), "\"\\u0001\\u000a\\u001f\""},
        {QString(QChar(0)), "\"\\u0000\""},
        {QString::fromUtf8("\xc3\xa9\x7f"), "\"\xc3\xa9\x7f\""},
        {QString(), "\"\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonEscape(c.text), c.escaped) << c.text.toStdString();
}

TEST_F(PacketStoreTest, AddressTextsWithQuotesBackslashesAndControlsReadBackUnchanged)
{
    // Quotes, backslashes, control characters and multi-byte letters are spread over both address
    // fields, and the key holds a quote too, so the escaping in the index is exercised along with
    // that in the part.
    QVector<EthernetReportPacket> v = frames(3);
    v[0].destination = QStringLiteral("a\"b\\c");
    v[1].source = QString::fromUtf8("tab\there\x01 \xe6\x97\xa5");
    v[2].destination = QString::fromLatin1("\r\n", 2);
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("q\"uote"), v, nullptr));
    const QString part = QDir(store).filePath(QStringLiteral("packets_00000.json"));
    // Python's parser rejects raw control characters inside a string, so this fails if one was
    // written without its escape, even where the store's own reader would take it.
    EXPECT_TRUE(pythonJsonAccepts(part));
    QVector<EthernetReportPacket> back;
    ASSERT_TRUE(EthPacketStore::read(store, QStringLiteral("q\"uote"), back, nullptr, nullptr));
    EXPECT_TRUE(samePackets(back, v));
}

// Bytes of part 0 after `n` frames of `line` bytes each.
qint64 partBytes(qint64 n, qint64 line)
{
    const qint64 header = qint64(strlen("{\"format\":\"EthernetReportPackets\",\"version\":1,\"part\":0,\"packets\":[\n"));
    // The comma and line feed between frames are 2 bytes and occur n - 1 times: three frames take
    // header + 3 * line + 4. The 4 bytes that close the file are left out here.
    return header + n * line + (n - 1) * 2;
}

TEST_F(PacketStoreTest, APartClosesRightAfterTheFrameThatReachesTheLimit)
{
    // One frame line with a payload of p bytes: the fixed text plus 2 p digits.
    const int payload = 65000;
    // The fixed text is 106 bytes and 65000 payload bytes become 130000 hex digits, so a line is
    // 130106 bytes.
    const qint64 line = qint64(QByteArray("{\"row\":1,\"time_ps\":\"0\",\"dst\":\"02-00-AC-5E-00-02\","
                                          "\"src\":\"02-00-AC-5E-00-01\",\"ethertype\":\"0x0800\",\"data\":\"\"}")
                                   .size())
                        + 2 * payload;
    // Rows 1..9 keep the line length fixed.
    qint64 k = 1;
    // Finds the smallest k whose bytes reach the limit. The frame that reaches it still belongs to
    // the part, so part 0 must hold k frames and not k - 1.
    while (partBytes(k, line) < EthPacketStore::kPartLimit)
        ++k;
    // Stops the test before it builds a huge vector, should the limit ever be raised far: each
    // frame carries 65000 bytes.
    ASSERT_LT(k, 10000);
    QVector<EthernetReportPacket> v;
    // Three frames more than part 0 takes, so part 1 must hold exactly 3. Row and time stay the
    // same to keep the line length constant; only the fill byte tells neighbouring frames apart.
    for (int i = 0; i < int(k) + 3; ++i)
        v.append(packet(1, 0, QByteArray(payload, char(i))));
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("big"), v, nullptr));
    const QJsonObject index =
        QJsonDocument::fromJson(testenv::readFile(QDir(store).filePath(QStringLiteral("index.json")))).object();
    EXPECT_EQ(index.value(QStringLiteral("parts")).toArray(),
              QJsonArray({QStringLiteral("packets_00000.json"), QStringLiteral("packets_00001.json")}));
    const QJsonObject part0 = EthPacketStore::readHeader(QDir(store).filePath(QStringLiteral("packets_00000.json")));
    const QJsonObject part1 = EthPacketStore::readHeader(QDir(store).filePath(QStringLiteral("packets_00001.json")));
    EXPECT_EQ(part0.value(QStringLiteral("packets")).toArray().size(), k);
    EXPECT_EQ(part1.value(QStringLiteral("packets")).toArray().size(), 3);
    EXPECT_EQ(part1.value(QStringLiteral("part")).toInt(), 1);
    // The 4 added bytes are the line feed, the two closing brackets and the final line feed. They
    // are written after the limit has been compared, so they do not count towards it.
    EXPECT_EQ(QFileInfo(QDir(store).filePath(QStringLiteral("packets_00000.json"))).size(),
              partBytes(k, line) + 4);
    QVector<EthernetReportPacket> back;
    std::vector<int> progress;
    ASSERT_TRUE(EthPacketStore::read(store, QStringLiteral("big"), back, [&](int d, int) { progress.push_back(d); },
                                     nullptr));
    EXPECT_TRUE(samePackets(back, v));
    // The count runs on across parts: k after the first, k + 3 after the second.
    EXPECT_EQ(progress, (std::vector<int>{int(k), int(k) + 3}));

    // One frame fewer than the limit needs stays in one part.
    v.resize(int(k) - 1);
    // This writes over the two-part store from above, so the missing second part also shows that a
    // write replaces the whole folder and leaves no old part behind.
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("big"), v, nullptr));
    EXPECT_TRUE(QFile::exists(QDir(store).filePath(QStringLiteral("packets_00000.json"))));
    EXPECT_FALSE(QFile::exists(QDir(store).filePath(QStringLiteral("packets_00001.json"))));
}

TEST_F(PacketStoreTest, StaleStagingFoldersGoAfterAnHour)
{
    // The folders' times are whole seconds before a fixed moment, and the
    // folder is prepared as at that moment: the hour's boundary is exact.
    const qint64 moment = QDateTime::currentSecsSinceEpoch();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(moment, Qt::UTC);
    // The comparison is strict: an age of 3600 seconds is kept and 3601 is removed. The last entry
    // is two hours old but survives because its name does not begin with packets.
    const struct {
        const char *name;
        qint64 age;
        bool kept;
    } cases[] = {
        {"packets.7f00a0.part", 0, true},      {"packets.7f00a1.part", 3599, true},
        {"packets.7f00a2.part", 3600, true},   {"packets.7f00a3.part", 3601, false},
        {"packets.7f00a4.part", 86400, false}, {"keep.7f00cc.part", 7200, true},   // not a staging name
    };
    for (const auto &c : cases) {
        const QString d = QDir(tmp).filePath(QLatin1String(c.name));
        ASSERT_TRUE(QDir().mkpath(d));
        ASSERT_TRUE(testenv::writeFile(QDir(d).filePath(QStringLiteral("packets_00000.json")), "x"));
        // The time must be set after the file is written, because creating an entry in a folder
        // updates that folder's own modification time.
        ASSERT_TRUE(setModifiedAt(d, moment - c.age));
    }
    EthPacketStore::prepareFolder(base, now);
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(QDir(tmp).filePath(QLatin1String(c.name))), c.kept) << c.name << " " << c.age;
}

TEST_F(PacketStoreTest, RemovingAStagingLinkNeverFollowsIt)
{
    // A link planted under a staging name points at a folder of value.
    const QString precious = folder.file(QStringLiteral("precious"));
    ASSERT_TRUE(QDir().mkpath(precious));
    ASSERT_TRUE(testenv::writeFile(QDir(precious).filePath(QStringLiteral("data.txt")), "keep"));
    const QString link = QDir(tmp).filePath(QStringLiteral("packets.1234.part"));
    ASSERT_TRUE(QFile::link(precious, link));
    // The -h option changes the time of the link itself and not of the folder it points at. The
    // link is then far older than an hour, so the cleanup is due to remove it.
    ASSERT_TRUE(QProcess::execute(QStringLiteral("touch"), {QStringLiteral("-h"), QStringLiteral("-d"),
                                                             QStringLiteral("@1000000000"), link})
                == 0);
    EthPacketStore::prepareFolder(base);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    // The content behind the link must survive, so the cleanup may delete only the link and never
    // walk into it.
    EXPECT_TRUE(QFile::exists(QDir(precious).filePath(QStringLiteral("data.txt"))));

    // A store path that is a link: the write replaces the link, not what it names.
    ASSERT_TRUE(QFile::link(precious, store));
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("k"), frames(2), nullptr));
    EXPECT_FALSE(QFileInfo(store).isSymLink());
    EXPECT_TRUE(QFile::exists(QDir(precious).filePath(QStringLiteral("data.txt"))));
    // An index.json here would mean that the write had gone through the link into the other
    // folder.
    EXPECT_FALSE(QFile::exists(QDir(precious).filePath(QStringLiteral("index.json"))));
}

// Uses no fixture, because the fixture would call prepareFolder before the link could be put in
// place. The link points at an existing folder, so the refusal, reported as an empty path, comes
// from its being a link and not from a missing target.
TEST(PacketStoreFolder, APlantedFolderLinkIsRefused)
{
    testenv::ScopedTestFolder folder;
    const QString base = folder.file(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(base));
    const QString elsewhere = folder.file(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(base).filePath(QStringLiteral("EthernetReport_tmp"))));
    EXPECT_TRUE(EthPacketStore::prepareFolder(base).isEmpty());
}

TEST(PacketStoreFolder, WithoutABaseTheProgramsPrivateFolderIsUsed)
{
    const QString store = EthPacketStore::prepareFolder(QString());
    const QString priv = platform::privateTempFolder();
    ASSERT_FALSE(priv.isEmpty());
    EXPECT_EQ(store, QDir(priv).filePath(QStringLiteral("EthernetReport_tmp/packets")));
    // The mask keeps just the group and other bits; an empty result means that only the owner has
    // access.
    EXPECT_EQ(QFileInfo(priv).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                               | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                               | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    // absolutePath drops the last component, packets, so this compares the parent folder with the
    // one that would lie directly in the shared temporary folder.
    EXPECT_NE(QFileInfo(store).absolutePath(), QDir(QDir::tempPath()).filePath(QStringLiteral("EthernetReport_tmp")));
}

TEST_F(PacketStoreTest, ACancelBetweenPartsKeepsThePreviousStore)
{
    ASSERT_TRUE(EthPacketStore::write(store, QStringLiteral("old"), frames(5), nullptr));
    // The flag is set before the write begins, so the outcome does not depend on timing between
    // threads. The 600 frames would come to 72,000,000 hex digits.
    std::atomic<int> cancel{1};
    EXPECT_FALSE(EthPacketStore::write(store, QStringLiteral("new"), frames(600, 60000), &cancel));
    // Key and packets of the earlier write must both survive: a cancelled write may not touch the
    // store that readers use, and it has to remove its own staging folder.
    EXPECT_EQ(EthPacketStore::storedKey(store), QStringLiteral("old"));
    QVector<EthernetReportPacket> back;
    EXPECT_TRUE(EthPacketStore::read(store, QStringLiteral("old"), back, nullptr, nullptr));
    EXPECT_EQ(back.size(), 5);
    EXPECT_TRUE(QDir(tmp).entryList({QStringLiteral("*.part")}, QDir::AllEntries).isEmpty());
    // A cancel also stops a read between parts.
    QVector<EthernetReportPacket> none;
    EXPECT_FALSE(EthPacketStore::read(store, QStringLiteral("old"), none, nullptr, &cancel));
}

// Writes index and part files by hand, bypassing the writer, so that the two can contradict each
// other or break the format. The helpers share the key "k": indexWith puts it in by default and
// read asks for it, so a test that wants a key mismatch passes another one.
class PlantedStoreTest : public PacketStoreTest
{
protected:
    // The folder has to be made here, since the files are planted without the writer that would
    // otherwise create it.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(store)); }
    // GoogleTest's ASSERT macros leave the enclosing function with a plain return, so helpers that
    // use them must return void.
    void index(const QJsonObject &o)
    {
        ASSERT_TRUE(testenv::writeFile(QDir(store).filePath(QStringLiteral("index.json")),
                                       QJsonDocument(o).toJson()));
    }
    QJsonObject indexWith(int count, const QStringList &parts, const QString &key = QStringLiteral("k"))
    {
        QJsonObject o;
        o.insert(QStringLiteral("format"), QStringLiteral("EthernetReportPackets"));
        o.insert(QStringLiteral("version"), 1);
        o.insert(QStringLiteral("key"), key);
        o.insert(QStringLiteral("count"), count);
        o.insert(QStringLiteral("parts"), QJsonArray::fromStringList(parts));
        return o;
    }
    void part(const QString &name, const QByteArray &text)
    {
        ASSERT_TRUE(testenv::writeFile(QDir(store).filePath(name), text));
    }
    bool read(QVector<EthernetReportPacket> &out) { return EthPacketStore::read(store, QStringLiteral("k"), out, nullptr, nullptr); }
};

// A valid part with one frame, the base that other tests alter one detail at a time. The addresses
// "d" and "s" show that the reader takes any text there. Changes to its wording can break the
// replacements below, which search for exact pieces of it.
const QByteArray kOnePacket = "{\"format\":\"EthernetReportPackets\",\"version\":1,\"part\":0,\"packets\":[\n"
                              "{\"row\":1,\"time_ps\":\"5\",\"dst\":\"d\",\"src\":\"s\",\"ethertype\":\"0x0800\",\"data\":\"01\"}\n]}\n";

TEST_F(PlantedStoreTest, CountsTheFilesCannotHoldAreRefusedBeforeReserving)
{
    // The count is the largest 32-bit int, while the part holds one short frame. The capacity
    // check shows that the claimed count was not used to reserve memory before being refused.
    index(indexWith(2147483647, {QStringLiteral("packets_00000.json")}));
    part(QStringLiteral("packets_00000.json"), kOnePacket);
    QVector<EthernetReportPacket> out;
    EXPECT_FALSE(read(out));
    EXPECT_LT(out.capacity(), 1000);
}

TEST_F(PlantedStoreTest, CountAndPartsMustAgree)
{
    QVector<EthernetReportPacket> out;
    index(indexWith(2, {QStringLiteral("packets_00000.json")}));
    part(QStringLiteral("packets_00000.json"), kOnePacket);
    EXPECT_FALSE(read(out));   // one frame where the index says two
    index(indexWith(1, {QStringLiteral("packets_00000.json")}));
    ASSERT_TRUE(read(out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].payload, QByteArray("\x01", 1));
    // An index with no frames and no parts is a valid empty store. The packet from the previous
    // read must be gone from out, and the part file still in the folder is ignored because the
    // index does not name it.
    index(indexWith(0, {}));
    EXPECT_TRUE(read(out));
    EXPECT_TRUE(out.isEmpty());
    index(indexWith(3, {}));
    EXPECT_FALSE(read(out));
    // Everything agrees here except the key, so the refusal rests on the key alone.
    index(indexWith(1, {QStringLiteral("packets_00000.json")}, QStringLiteral("other")));
    EXPECT_FALSE(read(out));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(PlantedStoreTest, PartNamesOutsideTheStoreAndLinksAreRefused)
{
    // The outside file is a valid part, so a refusal has to come from its name or its place and
    // not from its content. The relative name climbs from packets through EthernetReport_tmp and
    // work to reach it.
    const QString outside = folder.file(QStringLiteral("outside.json"));
    ASSERT_TRUE(testenv::writeFile(outside, kOnePacket));
    QVector<EthernetReportPacket> out;
    for (const QString &name : {QStringLiteral("../../../outside.json"), outside, QStringLiteral("packets_0.json"),
                                QStringLiteral("index.json")}) {
        index(indexWith(1, {name}));
        EXPECT_FALSE(read(out)) << name.toStdString();
    }
    // Now the name has the right form and the content behind it is valid; being a link is the only
    // reason left to refuse it.
    ASSERT_TRUE(QFile::link(outside, QDir(store).filePath(QStringLiteral("packets_00000.json"))));
    index(indexWith(1, {QStringLiteral("packets_00000.json")}));
    EXPECT_FALSE(read(out));
}

TEST_F(PlantedStoreTest, BadPartsFailTheRead)
{
    // The index stays correct throughout, so the part text alone decides. Cutting 6 bytes also
    // removes the closing quote of the data text, and the zero byte lands between the first colon
    // and its value. The QByteArray copies keep replace and insert from changing the shared
    // constant.
    const struct {
        const char *what;
        QByteArray text;
    } cases[] = {
        {"other format", QByteArray(kOnePacket).replace("EthernetReportPackets", "Other")},
        {"version 2", QByteArray(kOnePacket).replace("\"version\":1", "\"version\":2")},
        {"no packets", "{\"format\":\"EthernetReportPackets\",\"version\":1,\"packets\":[]}"},
        {"packets not an array", "{\"format\":\"EthernetReportPackets\",\"version\":1,\"packets\":{\"a\":1}}"},
        {"cut short", kOnePacket.left(kOnePacket.size() - 6)},
        {"zero byte inside", QByteArray(kOnePacket).insert(10, '\0')},
        {"trailing text", kOnePacket + "x"},
    };
    for (const auto &c : cases) {
        index(indexWith(1, {QStringLiteral("packets_00000.json")}));
        part(QStringLiteral("packets_00000.json"), c.text);
        QVector<EthernetReportPacket> out;
        EXPECT_FALSE(read(out)) << c.what;
    }
    // A part larger than any the writer makes is not read at all.
    index(indexWith(1, {QStringLiteral("packets_00000.json")}));
    QFile big(QDir(store).filePath(QStringLiteral("packets_00000.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Growing the file with resize reaches one byte past the bound without building that much data
    // in memory.
    ASSERT_TRUE(big.resize(EthPacketStore::kMaxPartFileBytes + 1));
    big.close();
    QVector<EthernetReportPacket> out;
    EXPECT_FALSE(read(out));
}

// A part or an index may nest 32 levels (the top object is one); one more
// is refused, and a part of a hundred thousand open brackets fails the read
// instead of running the parser out of stack.
TEST_F(PlantedStoreTest, NestingIsBoundedInPartsAndTheIndex)
{
    // The top object counts as one level, so the added value has levels - 1 nested arrays: 32
    // levels means 31 opening brackets and 31 closing ones.
    auto withExtra = [](const QByteArray &part, int levels) {
        QByteArray t = part;
        return t.replace("\"version\":1,", "\"version\":1,\"extra\":" + QByteArray(levels - 1, '[')
                                                + QByteArray(levels - 1, ']') + ",");
    };
    QVector<EthernetReportPacket> out;
    index(indexWith(1, {QStringLiteral("packets_00000.json")}));
    part(QStringLiteral("packets_00000.json"), withExtra(kOnePacket, 32));
    EXPECT_TRUE(read(out));
    part(QStringLiteral("packets_00000.json"), withExtra(kOnePacket, 33));
    EXPECT_FALSE(read(out));
    part(QStringLiteral("packets_00000.json"), QByteArray(100000, '['));
    EXPECT_FALSE(read(out));

    // Puts the valid part back, so that from here on only the index can make a read fail.
    part(QStringLiteral("packets_00000.json"), kOnePacket);
    QByteArray text = QJsonDocument(indexWith(1, {QStringLiteral("packets_00000.json")})).toJson();
    // 31 arrays inside the top object make 32 levels, the deepest allowed; the next text has 32
    // arrays and so 33 levels. The storedKey call obeys the same bound and gives an empty key past
    // it.
    const QByteArray at = QByteArray(text).replace("\"count\"", "\"extra\": " + QByteArray(31, '[') + QByteArray(31, ']') + ", \"count\"");
    const QByteArray past = QByteArray(text).replace("\"count\"", "\"extra\": " + QByteArray(32, '[') + QByteArray(32, ']') + ", \"count\"");
    ASSERT_TRUE(testenv::writeFile(QDir(store).filePath(QStringLiteral("index.json")), at));
    EXPECT_TRUE(read(out));
    EXPECT_EQ(EthPacketStore::storedKey(store), QStringLiteral("k"));
    ASSERT_TRUE(testenv::writeFile(QDir(store).filePath(QStringLiteral("index.json")), past));
    EXPECT_FALSE(read(out));
    EXPECT_TRUE(EthPacketStore::storedKey(store).isEmpty());
}

TEST_F(PlantedStoreTest, BadFieldValuesReadAsZeroOrEmpty)
{
    index(indexWith(3, {QStringLiteral("packets_00000.json")}));
    // The header is valid although format comes last, the version is written 1.0 and the part
    // number is absent. The array has three elements, matching the index, because a bad field
    // spoils only itself and a bad element still counts as a packet.
    part(QStringLiteral("packets_00000.json"),
         "{\"version\":1.0,\"packets\":[{\"row\":\"7\",\"time_ps\":\"12x\",\"dst\":5,\"src\":[\"s\"],"
         "\"ethertype\":\"zz\",\"data\":\"0g1\"},\n{\"row\":2.5,\"time_ps\":99,\"ethertype\":\"88f7\","
         "\"extra\":{\"row\":9}},\n17],\"format\":\"EthernetReportPackets\"}");
    QVector<EthernetReportPacket> out;
    ASSERT_TRUE(read(out));
    ASSERT_EQ(out.size(), 3);
    // Types are strict: a row in quotes is not converted, and "12x" gives 0 and not 12.
    EXPECT_EQ(out[0].row, 0);
    EXPECT_EQ(out[0].time, 0);
    EXPECT_TRUE(out[0].destination.isEmpty());
    EXPECT_TRUE(out[0].source.isEmpty());
    EXPECT_EQ(out[0].etherType, 0);
    // A fraction is not rounded to a row, and the row 9 inside the nested extra object must not
    // reach the packet.
    EXPECT_EQ(out[1].row, 0);
    // The time must be text, so the bare number 99 reads as 0. The ethertype beside it shows that
    // hex digits are accepted without the 0x prefix.
    EXPECT_EQ(out[1].time, 0);
    EXPECT_EQ(out[1].etherType, 0x88F7);
    EXPECT_EQ(out[2].row, 0);   // an element that is not an object: an empty packet
}

TEST_F(PlantedStoreTest, NumbersWithoutDigitsOfValueReadAsZero)
{
    // A zero mantissa with a large exponent once reached undefined behaviour
    // in the JSON reader's precise number conversion.
    index(indexWith(1, {QStringLiteral("packets_00000.json")}));
    // 0e105 is valid JSON for zero, so the packet is accepted with row 0, and the field after it
    // must still be read correctly.
    part(QStringLiteral("packets_00000.json"),
         "{\"format\":\"EthernetReportPackets\",\"version\":1,\"packets\":[{\"row\":0e105,\"time_ps\":\"1\"}]}");
    QVector<EthernetReportPacket> out;
    ASSERT_TRUE(read(out));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].row, 0);
    EXPECT_EQ(out[0].time, 1);
    // The same number alone is valid JSON, but the top value of a part must be an object, so the
    // read fails.
    part(QStringLiteral("packets_00000.json"), "0e105");
    EXPECT_FALSE(read(out));
}

} // namespace
