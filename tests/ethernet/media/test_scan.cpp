// The stream scan on the fixture captures (tests/ethernet/fixtures,
// make_media_fixtures.py) and on frames built here for the cases no capture
// holds: stream order, time order, the subtype of the first packet, dropped
// frames, the list texts.

#include "ethernet/media/MediaStreamRecord.h"
#include "ethernet/media/MediaStreamScan.h"

#include "MediaTestFixtures.h"

#include <gtest/gtest.h>

using namespace mediatest;

namespace {

const qint64 kMs = 1000000000;

TEST(StreamScan, AudioFixtureGivesEveryStreamInOrderOfItsFirstPacket)
{
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_audio.pcap")), streams));
    const QJsonArray expected = manifestStreams(QStringLiteral("media_audio.pcap"));
    ASSERT_EQ(int(streams.size()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject e = expected[i].toObject();
        const MediaStreamRecord &s = *streams[size_t(i)];
        SCOPED_TRACE(e.value(QStringLiteral("id")).toString().toStdString());
        EXPECT_EQ(mediaStreamIdText(s.streamId), e.value(QStringLiteral("id")).toString());
        EXPECT_TRUE(s.isAudio);
        EXPECT_EQ(s.packetCount, e.value(QStringLiteral("packets")).toInt());
        EXPECT_EQ(s.aaf.channelsPerFrame, e.value(QStringLiteral("channels")).toInt());
        EXPECT_EQ(s.aaf.bitDepth, e.value(QStringLiteral("depth")).toInt());
        const int frameBytes = e.value(QStringLiteral("channels")).toInt() * e.value(QStringLiteral("bits")).toInt() / 8;
        EXPECT_EQ(s.data.size(), e.value(QStringLiteral("samples")).toInt() * frameBytes);
        EXPECT_EQ(s.firstTimePs, qint64(e.value(QStringLiteral("first_us")).toDouble()) * 1000000);
        EXPECT_TRUE(s.frameOffsets.empty());
    }
}

TEST(StreamScan, MjpegAndH264FixturesDeliverEveryPicture)
{
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_mjpeg.pcap")), streams));
    const QJsonArray mj = manifestStreams(QStringLiteral("media_mjpeg.pcap"));
    ASSERT_EQ(int(streams.size()), mj.size());
    for (int i = 0; i < mj.size(); ++i) {
        const QJsonObject e = mj[i].toObject();
        const MediaStreamRecord *s = findStream(streams, e.value(QStringLiteral("id")).toString());
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isAudio);
        EXPECT_EQ(s->frameCount(), e.value(QStringLiteral("frames")).toArray().size());
        EXPECT_EQ(s->droppedFrames, 0);
        EXPECT_EQ(s->frameTimesPs.size(), s->frameOffsets.size());
        int w = 0, h = 0;
        s->detectPictureSize(w, h);
        EXPECT_EQ(w, 160);
        EXPECT_EQ(h, 120);
    }

    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_h264.pcap")), streams));
    ASSERT_EQ(streams.size(), 1u);
    const MediaStreamRecord &h = *streams[0];
    EXPECT_EQ(h.frameCount(), 10);
    EXPECT_EQ(h.droppedFrames, 0);
    EXPECT_EQ(h.packetCount, manifestStreams(QStringLiteral("media_h264.pcap"))[0].toObject()[QStringLiteral("packets")].toInt());
    int w = 0, hh = 0;
    h.detectPictureSize(w, hh);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(hh, 240);
    EXPECT_TRUE(h.frameBytes(0).startsWith(hex("0000000167")));
    EXPECT_TRUE(h.frameBytes(10).isEmpty());
    EXPECT_TRUE(h.frameBytes(-1).isEmpty());
    EXPECT_EQ(mediaStreamRowText(h),
              QStringLiteral("Stream 0x0200AC5E0001C001  -  CVF Video (H.264)  -  10 frame(s), %1 packet(s)").arg(h.packetCount));
}

TEST(StreamScan, DamagedFixtureCountsWhatTheManifestSays)
{
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_damaged.pcap")), streams));
    const QJsonArray expected = manifestStreams(QStringLiteral("media_damaged.pcap"));
    // The AAF frame without a valid stream ID makes no stream.
    ASSERT_EQ(int(streams.size()), expected.size());
    for (const QJsonValue v : expected) {
        const QJsonObject e = v.toObject();
        const MediaStreamRecord *s = findStream(streams, e.value(QStringLiteral("id")).toString());
        ASSERT_TRUE(s);
        SCOPED_TRACE(e.value(QStringLiteral("note")).toString().toStdString());
        EXPECT_EQ(s->droppedFrames, e.value(QStringLiteral("dropped")).toInt());
        if (e.contains(QStringLiteral("delivered")))
            EXPECT_EQ(s->frameCount(), e.value(QStringLiteral("delivered")).toInt());
        if (e.contains(QStringLiteral("delivered_sources"))) {
            const QJsonArray sources = e.value(QStringLiteral("delivered_sources")).toArray();
            ASSERT_EQ(s->frameCount(), sources.size());
        }
    }
}

TEST(StreamScan, CaptureWithoutAvtpGivesNoStream)
{
    MediaStreamList streams;
    streams.push_back(std::make_unique<MediaStreamRecord>());
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_none.pcap")), streams));
    EXPECT_TRUE(streams.empty());
    ASSERT_TRUE(scanMediaStreams({}, streams));
    EXPECT_TRUE(streams.empty());
}

TEST(StreamScan, PacketsAreTakenInTimeOrderAndEqualTimesKeepTheirOrder)
{
    const quint64 id = 0x1122;
    QVector<EthernetMediaPacket> packets;
    // Handed over as 3, 1, 2a, 2b (2a and 2b at the same time).
    packets << packet(aafFrame(id, 3, 4, 5, 1, 16, hex("0003")), 3 * kMs)
            << packet(aafFrame(id, 1, 4, 5, 1, 16, hex("0001")), 1 * kMs)
            << packet(aafFrame(id, 2, 4, 5, 1, 16, hex("002a")), 2 * kMs)
            << packet(aafFrame(id, 2, 4, 5, 1, 16, hex("002b")), 2 * kMs);
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(packets, streams));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->data.toHex(), QByteArray("0001002a002b0003"));
    EXPECT_EQ(streams[0]->firstTimePs, 1 * kMs);
    EXPECT_EQ(packets[0].time, 3 * kMs);   // the vector itself is left as it was
}

TEST(StreamScan, StreamsListInOrderOfTheirFirstPacketsAndKindsApart)
{
    QVector<EthernetMediaPacket> packets;
    // Stream 7 carries both video (first) and audio; stream 1 audio starts last.
    packets << packet(aafFrame(0x1, 0, 4, 5, 2, 16, hex("00010002")), 30 * kMs)
            << packet(cvfFrame(0x7, 0, 2, hex("aabb"), true), 10 * kMs)
            << packet(aafFrame(0x7, 0, 4, 4, 1, 16, hex("0001")), 20 * kMs)
            << packet(aafFrame(0x7, 1, 4, 4, 1, 16, hex("0002")), 21 * kMs, 0x0800);   // not AVTP
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(packets, streams));
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_FALSE(streams[0]->isAudio);
    EXPECT_EQ(streams[0]->streamId, 0x7u);
    EXPECT_TRUE(streams[1]->isAudio);
    EXPECT_EQ(streams[1]->streamId, 0x7u);
    EXPECT_EQ(streams[1]->packetCount, 1);
    EXPECT_EQ(streams[2]->streamId, 0x1u);
    EXPECT_EQ(mediaStreamRowText(*streams[2]),
              QStringLiteral("Stream 0x0000000000000001  -  AAF Audio (48000 Hz, 2 ch, 16-bit)  -  1 packet(s)"));
    // Subtype 2 (JPEG2000): one frame per packet.
    EXPECT_EQ(streams[0]->frameCount(), 1);
    EXPECT_EQ(streams[0]->frameBytes(0).toHex(), QByteArray("aabb"));
    EXPECT_EQ(mediaStreamRowText(*streams[0]),
              QStringLiteral("Stream 0x0000000000000007  -  CVF Video (JPEG2000)  -  1 frame(s), 1 packet(s)"));
}

TEST(StreamScan, FirstPacketSubtypeDecidesForTheWholeStream)
{
    QVector<EthernetMediaPacket> packets;
    packets << packet(cvfFrame(0x5, 0, 1, hex("4101"), true), 1 * kMs)
            << packet(cvfFrame(0x5, 1, 0, hex("4102"), true), 2 * kMs);   // says MJPEG, is taken as H.264
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(packets, streams));
    ASSERT_EQ(streams.size(), 1u);
    ASSERT_EQ(streams[0]->frameCount(), 2);
    EXPECT_EQ(streams[0]->frameBytes(1).toHex(), QByteArray("000000014102"));
    EXPECT_EQ(streams[0]->frameTimesPs, (std::vector<qint64>{1 * kMs, 2 * kMs}));
}

TEST(StreamScan, PicturesCutByTheEndOfTheCaptureAreDropped)
{
    QVector<EthernetMediaPacket> complete;
    complete << packet(cvfFrame(0x5, 0, 1, hex("4101"), true), 1 * kMs);
    QVector<EthernetMediaPacket> cut = complete;
    cut << packet(cvfFrame(0x5, 1, 1, hex("4102"), false), 2 * kMs);
    QVector<EthernetMediaPacket> mjpegCut;
    mjpegCut << packet(cvfFrame(0x6, 0, 0, hex("000000000132020201"), false), 1 * kMs);
    MediaStreamList a, b, c;
    ASSERT_TRUE(scanMediaStreams(complete, a));
    ASSERT_TRUE(scanMediaStreams(cut, b));
    ASSERT_TRUE(scanMediaStreams(mjpegCut, c));
    EXPECT_EQ(a[0]->droppedFrames, 0);
    EXPECT_EQ(b[0]->droppedFrames, 1);
    EXPECT_EQ(c[0]->droppedFrames, 1);
    EXPECT_EQ(mediaStreamRowText(*b[0]),
              QStringLiteral("Stream 0x0000000000000005  -  CVF Video (H.264)  -  1 frame(s), 2 packet(s), 1 dropped"));
}

TEST(StreamScan, FramesWithoutAValidStreamIdAreSkipped)
{
    QVector<EthernetMediaPacket> packets;
    packets << packet(aafFrame(0x9, 0, 4, 5, 1, 16, hex("0001"), false), 1 * kMs)
            << packet(hex("02"), 2 * kMs);   // an AVTP frame too short for a header
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(packets, streams));
    EXPECT_TRUE(streams.empty());
}

TEST(StreamScan, ProgressEvery2000PacketsAndCancelKeepsTheOldList)
{
    QVector<EthernetMediaPacket> packets;
    for (int i = 0; i < 4500; ++i)
        packets << packet(aafFrame(0x3, i, 4, 5, 1, 16, hex("0001")), i * kMs);
    std::vector<std::pair<int, int>> calls;
    MediaScanControl control;
    control.progress = [&calls](int done, int total) { calls.emplace_back(done, total); };
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(packets, streams, control));
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 4500}, {2000, 4500}, {4000, 4500}}));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]->packetCount, 4500);

    std::atomic<bool> cancel(false);
    control.progress = [&cancel](int done, int) {
        if (done >= 2000)
            cancel = true;
    };
    control.cancel = &cancel;
    MediaStreamRecord *kept = streams[0].get();
    EXPECT_FALSE(scanMediaStreams(readCapture(QStringLiteral("media_audio.pcap")) + packets, streams, control));
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].get(), kept);
}

TEST(StreamScan, RowTextsShowIdsRatesAndUnknownCodes)
{
    MediaStreamRecord s;
    s.streamId = 1;
    s.isAudio = true;
    s.aaf.nominalRateCode = 11;
    s.aaf.channelsPerFrame = 2;
    s.aaf.bitDepth = 24;
    s.packetCount = 3;
    EXPECT_EQ(mediaStreamRowText(s),
              QStringLiteral("Stream 0x0000000000000001  -  AAF Audio (0 Hz, 2 ch, 24-bit)  -  3 packet(s)"));
    EXPECT_EQ(mediaStreamIdText(0x1A2B), QStringLiteral("0000000000001A2B"));
}

} // namespace
