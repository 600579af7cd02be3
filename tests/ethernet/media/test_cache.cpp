// The stream cache: what a scan found is read back whole for the same
// capture, ignored for another capture, and a damaged file (wrong version,
// cut inside a record, counts and lengths beyond the file, broken record
// invariants) is ignored without allocating what it claims.

#include "ethernet/media/MediaStreamCache.h"
#include "ethernet/media/MediaStreamScan.h"
#include "ethernet/media/MediaWorkFolder.h"

#include "MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace mediatest;

namespace {

const QString kIdentity = QStringLiteral("0|0|86|0|482000000000|capture.tvp");

MediaStreamList scanned(const char *capture)
{
    MediaStreamList streams;
    scanMediaStreams(readCapture(QString::fromLatin1(capture)), streams);
    return streams;
}

void expectSame(const MediaStreamList &a, const MediaStreamList &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const MediaStreamRecord &x = *a[i], &y = *b[i];
        EXPECT_EQ(x.streamId, y.streamId);
        EXPECT_EQ(x.isAudio, y.isAudio);
        EXPECT_EQ(x.aaf.format, y.aaf.format);
        EXPECT_EQ(x.aaf.nominalRateCode, y.aaf.nominalRateCode);
        EXPECT_EQ(x.aaf.channelsPerFrame, y.aaf.channelsPerFrame);
        EXPECT_EQ(x.aaf.bitDepth, y.aaf.bitDepth);
        EXPECT_EQ(x.aaf.streamDataLength, y.aaf.streamDataLength);
        EXPECT_EQ(x.cvf.format, y.cvf.format);
        EXPECT_EQ(x.cvf.formatSubtype, y.cvf.formatSubtype);
        EXPECT_EQ(x.cvf.marker, y.cvf.marker);
        EXPECT_EQ(x.cvf.streamDataLength, y.cvf.streamDataLength);
        EXPECT_EQ(x.packetCount, y.packetCount);
        EXPECT_EQ(x.droppedFrames, y.droppedFrames);
        EXPECT_EQ(x.data, y.data);
        EXPECT_EQ(x.frameOffsets, y.frameOffsets);
        EXPECT_EQ(x.frameTimesPs, y.frameTimesPs);
        EXPECT_EQ(x.firstTimePs, y.firstTimePs);
    }
}

class StreamCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = mediaStreamCachePath(m_dir.path());
        ASSERT_FALSE(m_path.isEmpty());
    }
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(StreamCache, ReadsBackEveryFieldForTheSameCapture)
{
    MediaStreamList streams = scanned("media_sync.pcap");
    MediaStreamList more = scanned("media_damaged.pcap");
    for (auto &s : more)
        streams.push_back(std::move(s));
    ASSERT_TRUE(saveMediaStreamCache(m_path, kIdentity, streams));
    MediaStreamList loaded;
    ASSERT_TRUE(loadMediaStreamCache(m_path, kIdentity, loaded));
    expectSame(streams, loaded);
    // Fields the cache does not hold are zero after a load.
    EXPECT_EQ(loaded[0]->cvf.jpegQ, 0);
}

TEST_F(StreamCache, ZeroStreamsIsACompleteCache)
{
    ASSERT_TRUE(saveMediaStreamCache(m_path, kIdentity, MediaStreamList()));
    MediaStreamList loaded;
    loaded.push_back(std::make_unique<MediaStreamRecord>());
    ASSERT_TRUE(loadMediaStreamCache(m_path, kIdentity, loaded));
    EXPECT_TRUE(loaded.empty());
}

TEST_F(StreamCache, AnotherCaptureOrNoIdentityIsIgnored)
{
    const MediaStreamList streams = scanned("media_sync.pcap");
    ASSERT_TRUE(saveMediaStreamCache(m_path, kIdentity, streams));
    MediaStreamList loaded;
    EXPECT_FALSE(loadMediaStreamCache(m_path, kIdentity + QLatin1Char('x'), loaded));
    EXPECT_FALSE(loadMediaStreamCache(m_path, QString(), loaded));
    EXPECT_TRUE(loaded.empty());
    ASSERT_TRUE(saveMediaStreamCache(m_path, QString(), streams));
    EXPECT_FALSE(loadMediaStreamCache(m_path, QString(), loaded));
}

// The file with its header bytes as saved and the offset where the records start.
struct SavedFile {
    QByteArray bytes;
    int recordsAt = 0;
};

SavedFile saved(const QString &path, const MediaStreamList &streams)
{
    saveMediaStreamCache(path, kIdentity, streams);
    SavedFile f;
    f.bytes = testenv::readFile(path);
    f.recordsAt = 6 + 4 + kIdentity.size() * 2 + 4;
    return f;
}

void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

TEST_F(StreamCache, DamagedFilesAreIgnoredWhole)
{
    MediaStreamList streams = scanned("media_sync.pcap");
    ASSERT_EQ(streams.size(), 2u);
    const MediaStreamRecord &video = *streams[0];
    ASSERT_FALSE(video.isAudio);
    const SavedFile good = saved(m_path, streams);
    // Offsets inside the first (video) record.
    const int dataLengthAt = good.recordsAt + 8 + 1 + 1 + 1 + 2 + 1 + 2 + 1 + 1 + 1 + 2 + 4 + 4;
    const int offsetsCountAt = dataLengthAt + 4 + video.data.size();
    const int timesCountAt = offsetsCountAt + 4 + 4 * video.frameCount();

    struct Damage {
        const char *name;
        std::function<void(QByteArray &)> apply;
    };
    const Damage cases[] = {
        {"version 4", [](QByteArray &b) { b[5] = 4; }},
        {"version 5", [](QByteArray &b) { b[5] = 5; }},
        {"wrong magic", [](QByteArray &b) { b[0] = 'X'; }},
        {"cut inside the last record", [](QByteArray &b) { b.chop(3); }},
        {"cut inside the header", [](QByteArray &b) { b.truncate(8); }},
        {"negative count", [&](QByteArray &b) { put32(b, good.recordsAt - 4, 0xFFFFFFFFu); }},
        {"count beyond what the file holds", [&](QByteArray &b) { put32(b, good.recordsAt - 4, 0x7FFFFFFF); }},
        {"data length beyond the file", [&](QByteArray &b) { put32(b, dataLengthAt, 0x7FF00000); }},
        {"offset count beyond the file", [&](QByteArray &b) { put32(b, offsetsCountAt, 0x10000000); }},
        {"offsets descending", [&](QByteArray &b) { put32(b, offsetsCountAt + 8, 0); put32(b, offsetsCountAt + 4, 9); }},
        {"offset past the data", [&](QByteArray &b) { put32(b, offsetsCountAt + 4, quint32(video.data.size() + 1)); }},
        {"fewer times than frames", [&](QByteArray &b) { put32(b, timesCountAt, quint32(video.frameCount() - 1)); }},
        {"isAudio byte 2", [&](QByteArray &b) { b[good.recordsAt + 8] = 2; }},
        {"identity length beyond the file", [](QByteArray &b) { put32(b, 6, 0x7FFFFFF0); }},
    };
    for (const Damage &d : cases) {
        QByteArray bytes = good.bytes;
        d.apply(bytes);
        ASSERT_TRUE(testenv::writeFile(m_path, bytes));
        MediaStreamList loaded;
        loaded.push_back(std::make_unique<MediaStreamRecord>());
        EXPECT_FALSE(loadMediaStreamCache(m_path, kIdentity, loaded)) << d.name;
        EXPECT_EQ(loaded.size(), 1u) << d.name << ": the list must stay as it was";
    }
    // Bytes after the last record are ignored.
    ASSERT_TRUE(testenv::writeFile(m_path, good.bytes + "trailing"));
    MediaStreamList loaded;
    EXPECT_TRUE(loadMediaStreamCache(m_path, kIdentity, loaded));
    EXPECT_EQ(loaded.size(), 2u);
}

TEST_F(StreamCache, AMissingFileOrFolderIsNoCache)
{
    MediaStreamList loaded;
    EXPECT_FALSE(loadMediaStreamCache(m_path, kIdentity, loaded));
    EXPECT_FALSE(loadMediaStreamCache(QString(), kIdentity, loaded));
    EXPECT_FALSE(saveMediaStreamCache(QString(), kIdentity, loaded));
}

TEST(MediaWorkFolder, OwnerOnlyBelowTheGivenFolderOrTheProcessPrivateOne)
{
    QTemporaryDir dir;
    const QString work = mediaWorkFolder(dir.path());
    ASSERT_EQ(work, dir.path() + QStringLiteral("/EthernetMediaExport_tmp"));
    const QFile::Permissions p = QFileInfo(work).permissions();
    EXPECT_TRUE(p & QFile::ReadOwner);
    EXPECT_TRUE(p & QFile::WriteOwner);
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                      QFile::ExeOther));
    EXPECT_EQ(mediaStreamCachePath(dir.path()), work + QStringLiteral("/stream_cache.bin"));
    EXPECT_EQ(mediaTempWavPath(dir.path(), 0x1A2B), work + QStringLiteral("/stream_0x0000000000001A2B.wav"));

    // A folder left open to others is narrowed again.
    QFile::setPermissions(work, QFile::Permissions(0x7777));
    EXPECT_EQ(mediaWorkFolder(dir.path()), work);
    EXPECT_FALSE(QFileInfo(work).permissions() & QFile::ReadOther);

    // Without a folder: below the process's own private folder, never /tmp itself.
    const QString own = mediaWorkFolder(QString());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_NE(QFileInfo(own).absolutePath(), QDir::tempPath());
    EXPECT_TRUE(own.endsWith(QStringLiteral("/EthernetMediaExport_tmp")));

    // A symbolic link in its place is not used.
    QTemporaryDir other;
    QTemporaryDir linkBase;
    ASSERT_TRUE(QFile::link(other.path(), linkBase.path() + QStringLiteral("/EthernetMediaExport_tmp")));
    EXPECT_TRUE(mediaWorkFolder(linkBase.path()).isEmpty());
    EXPECT_TRUE(mediaStreamCachePath(linkBase.path()).isEmpty());
    EXPECT_EQ(mediaExportFileName(0x1A2B, QStringLiteral(".mjpg")), QStringLiteral("stream_0x0000000000001A2B.mjpg"));
}

} // namespace
