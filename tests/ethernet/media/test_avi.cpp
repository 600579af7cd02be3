// The AVI writer: its layout read back chunk by chunk, the frame rate and
// slot rules, audio lead-in and slices, padding, the 4 GB limit and the
// failures. ffprobe and ffmpeg read the written files in test_outside.cpp.

#include "ethernet/media/MediaAviWriter.h"
#include "ethernet/media/MediaStreamScan.h"

#include "MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace mediatest;

namespace {

const qint64 kMs = 1000000000;

quint32 le32(const QByteArray &b, qint64 at)
{
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
quint16 le16(const QByteArray &b, qint64 at)
{
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

struct Chunk {
    QByteArray id;
    quint32 length = 0;
    qint64 dataAt = 0;
};

// An AVI read back: the header chunks and the movi chunks in file order.
struct AviFile {
    QByteArray bytes;
    quint32 riffSize = 0;
    quint32 hdrlSize = 0;
    qint64 avih = 0;                    // offset of the avih data
    std::vector<qint64> strh, strf;     // data offsets, one per stream
    qint64 moviId = 0;                  // offset of "movi"
    quint32 moviSize = 0;
    std::vector<Chunk> chunks;
    std::vector<Chunk> index;           // idx1 entries: id, length, offset in dataAt
    QString error;
};

AviFile readAvi(const QString &path)
{
    AviFile a;
    a.bytes = testenv::readFile(path);
    const QByteArray &b = a.bytes;
    if (b.size() < 12 || b.left(4) != "RIFF" || b.mid(8, 4) != "AVI ") {
        a.error = QStringLiteral("no RIFF AVI header");
        return a;
    }
    a.riffSize = le32(b, 4);
    qint64 pos = 12;
    while (pos + 8 <= b.size()) {
        const QByteArray id = b.mid(int(pos), 4);
        const quint32 size = le32(b, pos + 4);
        if (id == "LIST") {
            const QByteArray kind = b.mid(int(pos + 8), 4);
            if (kind == "hdrl") {
                a.hdrlSize = size;
                qint64 p = pos + 12;
                while (p < pos + 8 + size) {
                    const QByteArray cid = b.mid(int(p), 4);
                    const quint32 csize = le32(b, p + 4);
                    if (cid == "avih")
                        a.avih = p + 8;
                    if (cid == "LIST") {
                        p += 12;
                        continue;
                    }
                    if (cid == "strh")
                        a.strh.push_back(p + 8);
                    if (cid == "strf")
                        a.strf.push_back(p + 8);
                    p += 8 + csize;
                }
            } else if (kind == "movi") {
                a.moviId = pos + 8;
                a.moviSize = size;
                qint64 p = pos + 12;
                while (p < pos + 8 + size) {
                    Chunk c{b.mid(int(p), 4), le32(b, p + 4), p + 8};
                    a.chunks.push_back(c);
                    p += 8 + c.length + (c.length % 2);
                }
            }
        } else if (id == "idx1") {
            for (qint64 p = pos + 8; p + 16 <= pos + 8 + size; p += 16) {
                Chunk c{b.mid(int(p), 4), le32(b, p + 12), qint64(le32(b, p + 8))};
                if (le32(b, p + 4) != 0x10)
                    a.error = QStringLiteral("index flags");
                a.index.push_back(c);
            }
        }
        pos += 8 + size + (size % 2);
    }
    return a;
}

// The audio track as written: the bytes of every 01wb chunk in file order.
QByteArray writtenTrack(const AviFile &a)
{
    QByteArray track;
    for (const Chunk &c : a.chunks)
        if (c.id == "01wb")
            track += a.bytes.mid(int(c.dataAt), int(c.length));
    return track;
}

// The picture written for slot i: the bytes of the i-th 00dc chunk.
QByteArray writtenPicture(const AviFile &a, qint64 slot)
{
    qint64 n = 0;
    for (const Chunk &c : a.chunks)
        if (c.id == "00dc" && n++ == slot)
            return a.bytes.mid(int(c.dataAt), int(c.length));
    return QByteArray();
}

QByteArray jpeg160() { return testenv::readFile(fixturePath(QStringLiteral("media_mjpeg_1_0.jpg"))); }

// An MJPEG record whose frames are the given pictures at the given times (ms).
MediaStreamRecord mjpegOf(const std::vector<QByteArray> &frames, const std::vector<qint64> &timesMs)
{
    MediaStreamRecord v;
    v.cvf.formatSubtype = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        v.frameOffsets.push_back(v.data.size());
        v.frameTimesPs.push_back(timesMs[i] * kMs);
        v.data += frames[i];
    }
    v.firstTimePs = timesMs.empty() ? 0 : timesMs.front() * kMs;
    return v;
}

MediaStreamRecord pcm16Stereo48k(qint64 startMs, qint64 lengthMs)
{
    MediaStreamRecord a;
    a.isAudio = true;
    a.aaf.format = 0x04;
    a.aaf.nominalRateCode = 5;
    a.aaf.channelsPerFrame = 2;
    a.aaf.bitDepth = 16;
    a.data = QByteArray(int(lengthMs * 192), '\x11');
    a.firstTimePs = startMs * kMs;
    return a;
}

struct Written {
    MediaAviPlan plan;
    AviFile file;
};

Written exportAvi(const MediaStreamRecord &video, const MediaStreamRecord *audio, const QString &path,
                  const MediaAudioParams *params = nullptr)
{
    Written w;
    const MediaAudioParams ap = params ? *params : (audio ? autoAudioParams(*audio) : MediaAudioParams());
    const MediaSyncTimeline t = computeMediaSyncTimeline(audio, ap, &video);
    QString error;
    const QByteArray pcm = audio ? outputPcm(audio->data, ap) : QByteArray();
    if (!planMediaAvi(&video, t, audio != nullptr, pcm, w.plan, error)) {
        w.file.error = error;
        return w;
    }
    if (!writeMediaAvi(w.plan, path, MediaAviProgress(), error)) {
        w.file.error = error;
        return w;
    }
    w.file = readAvi(path);
    return w;
}

TEST(AviWriter, LayoutOfTheSyncFixture)
{
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_sync.pcap")), streams));
    ASSERT_EQ(streams.size(), 2u);
    const MediaStreamRecord &video = *streams[0];
    const MediaStreamRecord &audio = *streams[1];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sync.avi"));
    const Written w = exportAvi(video, &audio, path);
    const AviFile &a = w.file;
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    EXPECT_EQ(qint64(a.riffSize) + 8, a.bytes.size());
    EXPECT_EQ(a.hdrlSize, 294u);
    ASSERT_EQ(a.strh.size(), 2u);
    // 12 frames 40 ms apart: 25 frames per second.
    EXPECT_EQ(w.plan.rateThousandths, 25000u);
    EXPECT_EQ(le32(a.bytes, a.avih), 40000u);               // microseconds per frame
    EXPECT_EQ(le32(a.bytes, a.avih + 12), 0x10u);           // has index
    EXPECT_EQ(le32(a.bytes, a.avih + 16), quint32(w.plan.slotCount));
    EXPECT_EQ(le32(a.bytes, a.avih + 24), 2u);              // streams
    EXPECT_EQ(le32(a.bytes, a.avih + 28), w.plan.largestVideoChunk);
    EXPECT_EQ(le32(a.bytes, a.avih + 32), 160u);
    EXPECT_EQ(le32(a.bytes, a.avih + 36), 120u);
    EXPECT_EQ(le32(a.bytes, a.avih + 4),
              quint32(double(w.plan.largestVideoChunk) * 25.0 + 2.0 * 16000));
    // Video stream header and format.
    EXPECT_EQ(a.bytes.mid(int(a.strh[0]), 8), QByteArray("vidsMJPG"));
    EXPECT_EQ(le32(a.bytes, a.strh[0] + 20), 1000u);
    EXPECT_EQ(le32(a.bytes, a.strh[0] + 24), 25000u);
    EXPECT_EQ(le32(a.bytes, a.strh[0] + 32), quint32(w.plan.slotCount));
    EXPECT_EQ(le32(a.bytes, a.strh[0] + 40), 0xFFFFFFFFu);
    EXPECT_EQ(le16(a.bytes, a.strh[0] + 52), 160);
    EXPECT_EQ(le16(a.bytes, a.strh[0] + 54), 120);
    EXPECT_EQ(le32(a.bytes, a.strf[0]), 40u);
    EXPECT_EQ(a.bytes.mid(int(a.strf[0] + 16), 4), QByteArray("MJPG"));
    EXPECT_EQ(le32(a.bytes, a.strf[0] + 20), 160u * 120 * 3);
    // Audio stream header and format: 16 kHz mono 16-bit.
    EXPECT_EQ(a.bytes.mid(int(a.strh[1]), 4), QByteArray("auds"));
    EXPECT_EQ(le32(a.bytes, a.strh[1] + 20), 2u);
    EXPECT_EQ(le32(a.bytes, a.strh[1] + 24), 32000u);
    EXPECT_EQ(le32(a.bytes, a.strh[1] + 32), quint32(w.plan.audioLength / 2));
    EXPECT_EQ(le32(a.bytes, a.strh[1] + 36), 16000u);
    EXPECT_EQ(le32(a.bytes, a.strh[1] + 44), 2u);
    EXPECT_EQ(le16(a.bytes, a.strf[1]), 1);
    EXPECT_EQ(le16(a.bytes, a.strf[1] + 2), 1);
    EXPECT_EQ(le32(a.bytes, a.strf[1] + 4), 16000u);
    EXPECT_EQ(le16(a.bytes, a.strf[1] + 12), 2);
    EXPECT_EQ(le16(a.bytes, a.strf[1] + 14), 16);
    // Every slot: a picture, then its audio unless its slice is empty (the
    // last slot here starts where the audio ends); the index follows the chunks.
    ASSERT_EQ(qint64(a.chunks.size()), 2 * w.plan.slotCount - 1);
    ASSERT_EQ(a.index.size(), a.chunks.size());
    qint64 audioBytes = 0;
    for (size_t i = 0; i < a.chunks.size(); ++i) {
        EXPECT_EQ(a.chunks[i].id, QByteArray(i % 2 ? "01wb" : "00dc")) << i;
        EXPECT_EQ(a.index[i].id, a.chunks[i].id);
        EXPECT_EQ(a.index[i].length, a.chunks[i].length);
        EXPECT_EQ(a.moviId + a.index[i].dataAt, a.chunks[i].dataAt - 8) << "index offset of chunk " << i;
        if (i % 2) {
            audioBytes += a.chunks[i].length;
            EXPECT_GT(a.chunks[i].length, 0u);
        }
    }
    EXPECT_EQ(audioBytes, w.plan.audioLength);
    // The written track: 300 ms of silence (the audio starts 300 ms into the
    // time line), the stream's samples, silence to the end of the time line.
    const QByteArray track = writtenTrack(a);
    const QByteArray samples = outputPcm(audio.data, autoAudioParams(audio));
    const qint64 lead = qint64(0.3 * 16000) * 2;
    ASSERT_EQ(track.size(), w.plan.audioLength);
    ASSERT_LE(lead, track.size());
    EXPECT_EQ(track.left(int(lead)), QByteArray(int(lead), '\0'));
    const int shown = int(std::min<qint64>(samples.size(), track.size() - lead));
    EXPECT_TRUE(track.mid(int(lead), shown) == samples.left(shown));
    EXPECT_EQ(track.mid(int(lead) + shown), QByteArray(track.size() - int(lead) - shown, '\0'));
    // Frames are the stream's own pictures.
    EXPECT_EQ(a.bytes.mid(int(a.chunks[0].dataAt), int(a.chunks[0].length)), video.frameBytes(0));
}

TEST(AviWriter, FrameRateRule)
{
    struct Row {
        std::vector<qint64> times;
        quint32 r;
        quint32 microseconds;
    };
    std::vector<qint64> tenMs, fiveMs;
    for (int i = 0; i < 10; ++i) {
        tenMs.push_back(10 * i);
        fiveMs.push_back(5 * i);
    }
    const Row rows[] = {
        {{}, 15000, 66666},      {{700}, 15000, 66666},   {{5, 5, 5}, 15000, 66666},
        {tenMs, 100000, 10000},  {fiveMs, 120000, 8333},  {{0, 4000}, 1000, 1000000},
        {{0, 33, 66}, 30303, 33000},
    };
    for (const Row &r : rows) {
        const quint32 R = mediaAviRateThousandths(mediaAviFrameRate(r.times));
        EXPECT_EQ(R, r.r) << r.times.size() << " frames";
        EXPECT_EQ(quint32(1000000000ull / R), r.microseconds);
    }
}

TEST(AviWriter, SlotCountAndPictures)
{
    const QByteArray j = jpeg160();
    QTemporaryDir dir;
    // A 1000 ms time line at 25 fps (25 frames 40 ms apart, the last ending
    // at 1000 ms): P = 40 ms, 26 slots, the last one black.
    std::vector<QByteArray> frames(25, j);
    std::vector<qint64> times;
    for (int i = 0; i < 25; ++i)
        times.push_back(40 * i);
    MediaStreamRecord v = mjpegOf(frames, times);
    Written w = exportAvi(v, nullptr, dir.filePath(QStringLiteral("a.avi")));
    ASSERT_TRUE(w.file.error.isEmpty()) << w.file.error.toStdString();
    EXPECT_EQ(computeMediaSyncTimeline(nullptr, {}, &v).totalMs, 1000);
    EXPECT_EQ(w.plan.rateThousandths, 25000u);
    EXPECT_EQ(w.plan.slotPeriodMs, 40.0);
    EXPECT_EQ(w.plan.slotCount, 26);
    // The written pictures: the 25th frame in slot 24, the black picture in slot 25.
    EXPECT_EQ(writtenPicture(w.file, 24), j);
    const QImage last = QImage::fromData(writtenPicture(w.file, 25));
    EXPECT_EQ(last.size(), QSize(160, 120));
    EXPECT_EQ(qGray(last.pixel(80, 60)), 0);
    EXPECT_EQ(w.file.hdrlSize, 192u);
    EXPECT_EQ(le32(w.file.bytes, w.file.avih + 24), 1u);
    EXPECT_EQ(w.file.strh.size(), 1u);
    EXPECT_EQ(w.file.chunks.size(), size_t(w.plan.slotCount));

    // A video that starts 20 ms in (period 33) shows frame 0 in slot 0;
    // one that starts 500 ms in shows black before 500 ms: the written pictures.
    const MediaStreamRecord audio = pcm16Stereo48k(0, 1000);
    const QByteArray k = testenv::readFile(fixturePath(QStringLiteral("media_mjpeg_1_1.jpg")));
    ASSERT_NE(k, j);
    MediaStreamRecord early = mjpegOf({k, j, j}, {20, 53, 86});
    w = exportAvi(early, &audio, dir.filePath(QStringLiteral("b.avi")));
    ASSERT_TRUE(w.file.error.isEmpty());
    EXPECT_EQ(writtenPicture(w.file, 0), k);
    MediaStreamRecord late = mjpegOf({k, j, j}, {500, 533, 566});
    w = exportAvi(late, &audio, dir.filePath(QStringLiteral("c.avi")));
    ASSERT_TRUE(w.file.error.isEmpty());
    const qint64 firstShown = qint64(500.0 / w.plan.slotPeriodMs);
    QByteArray black;
    for (qint64 i = 0; i < w.plan.slotCount; ++i) {
        const qint64 t = qint64(double(i) * w.plan.slotPeriodMs);
        if (t >= 500)
            continue;
        const QByteArray picture = writtenPicture(w.file, i);
        ASSERT_FALSE(picture.isEmpty()) << "slot " << i;
        // One JPEG of the movie's size, black, shared by every black slot.
        if (black.isEmpty())
            black = picture;
        EXPECT_EQ(picture, black) << "slot " << i;
    }
    const QImage blackImage = QImage::fromData(black);
    EXPECT_EQ(blackImage.size(), QSize(160, 120));
    EXPECT_EQ(qGray(blackImage.pixel(80, 60)), 0);
    const QByteArray shownFirst = writtenPicture(w.file, firstShown + 1);
    EXPECT_TRUE(shownFirst == k || shownFirst == j) << "a picture of the stream once it has begun";
    // Audio chunks for the slots with samples only.
    EXPECT_EQ(w.file.chunks.size(), size_t(w.plan.slotCount) + w.plan.audioChunks);
}

TEST(AviWriter, AudioLeadInAndSlices)
{
    const QByteArray j = jpeg160();
    const MediaStreamRecord video = mjpegOf({j, j}, {0, 40});
    const MediaStreamRecord audio = pcm16Stereo48k(300, 100);
    const MediaAudioParams ap = autoAudioParams(audio);
    ASSERT_EQ(computeMediaSyncTimeline(&audio, ap, &video).audioOffsetMs, 300);
    QTemporaryDir dir;
    const Written w = exportAvi(video, &audio, dir.filePath(QStringLiteral("lead.avi")));
    ASSERT_TRUE(w.file.error.isEmpty()) << w.file.error.toStdString();
    const MediaAviPlan &plan = w.plan;
    // The written track: 300 ms of silence, then the samples.
    const QByteArray track = writtenTrack(w.file);
    EXPECT_EQ(track.size(), 57600 + 100 * 192);
    EXPECT_EQ(track.left(57600), QByteArray(57600, '\0'));
    EXPECT_EQ(track.mid(57600), QByteArray(100 * 192, '\x11'));
    // Slices follow the slot times, the last takes the rest; each slot's
    // written chunk holds its slice (an empty slice writes no chunk).
    qint64 previous = 0;
    std::vector<quint32> slices;
    for (qint64 i = 0; i < plan.slotCount; ++i) {
        const qint64 end = i + 1 < plan.slotCount
                               ? std::min<qint64>(qint64(double(i + 1) * plan.slotPeriodMs / 1000.0 * 48000) * 4,
                                                  plan.audioLength)
                               : plan.audioLength;
        EXPECT_EQ(plan.audioEnd[size_t(i)], end) << "slot " << i;
        if (end > previous)
            slices.push_back(quint32(end - previous));
        previous = end;
    }
    std::vector<quint32> written;
    for (const Chunk &c : w.file.chunks)
        if (c.id == "01wb")
            written.push_back(c.length);
    EXPECT_EQ(written, slices);

    // Audio shorter than the time line is padded with silence to its end.
    const MediaStreamRecord longVideo = mjpegOf({j, j}, {0, 2000});
    const MediaStreamRecord shortAudio = pcm16Stereo48k(0, 100);
    const MediaSyncTimeline t2 = computeMediaSyncTimeline(&shortAudio, ap, &longVideo);
    const Written padded = exportAvi(longVideo, &shortAudio, dir.filePath(QStringLiteral("padded.avi")));
    ASSERT_TRUE(padded.file.error.isEmpty()) << padded.file.error.toStdString();
    const QByteArray longTrack = writtenTrack(padded.file);
    EXPECT_EQ(longTrack.size(), qint64(double(t2.totalMs) / 1000.0 * 48000) * 4);
    EXPECT_EQ(longTrack.left(100 * 192), QByteArray(100 * 192, '\x11'));
    EXPECT_EQ(longTrack.mid(100 * 192), QByteArray(longTrack.size() - 100 * 192, '\0'));
}

TEST(AviWriter, OddPicturesArePadded)
{
    const QByteArray odd = jpeg160() + QByteArray(jpeg160().size() % 2 ? 0 : 1, '\0');
    ASSERT_EQ(odd.size() % 2, 1);
    const MediaStreamRecord video = mjpegOf({odd, odd}, {0, 40});
    QTemporaryDir dir;
    const Written w = exportAvi(video, nullptr, dir.filePath(QStringLiteral("odd.avi")));
    ASSERT_TRUE(w.file.error.isEmpty());
    ASSERT_GE(w.file.index.size(), 2u);
    EXPECT_EQ(w.file.index[0].length, quint32(odd.size()));
    EXPECT_EQ(w.file.index[1].dataAt - w.file.index[0].dataAt, 8 + odd.size() + 1);
    EXPECT_EQ(w.file.bytes.at(int(w.file.chunks[0].dataAt + odd.size())), '\0');
    EXPECT_EQ(qint64(w.file.moviSize), 4 + qint64(w.plan.moviBytes));
}

TEST(AviWriter, RefusalsAndFailures)
{
    const QByteArray j = jpeg160();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.avi"));
    MediaAviPlan plan;
    QString error;
    MediaSyncTimeline empty;
    EXPECT_FALSE(planMediaAvi(nullptr, empty, false, QByteArray(), plan, error));
    EXPECT_EQ(error, QStringLiteral("Select a video stream first."));
    MediaStreamRecord noFrames;
    EXPECT_FALSE(planMediaAvi(&noFrames, computeMediaSyncTimeline(nullptr, {}, &noFrames), false, {}, plan, error));
    EXPECT_EQ(error, QStringLiteral("Select a video stream first."));

    MediaStreamRecord h264 = mjpegOf({j}, {0});
    h264.cvf.formatSubtype = 1;
    EXPECT_FALSE(planMediaAvi(&h264, computeMediaSyncTimeline(nullptr, {}, &h264), false, {}, plan, error));
    EXPECT_EQ(error, QStringLiteral("Only MJPEG video can be muxed into an AVI (an H.264 stream can be exported from "
                                    "the Video tab as a .h264 file instead)."));

    MediaStreamRecord broken = mjpegOf({hex("ffd8ffd9"), j}, {0, 40});
    EXPECT_FALSE(planMediaAvi(&broken, computeMediaSyncTimeline(nullptr, {}, &broken), false, {}, plan, error));
    EXPECT_EQ(error, QStringLiteral("The first video frame could not be decoded as a JPEG image."));

    MediaStreamRecord good = mjpegOf({j, j}, {0, 40});
    const MediaSyncTimeline t = computeMediaSyncTimeline(nullptr, {}, &good);
    ASSERT_TRUE(planMediaAvi(&good, t, false, {}, plan, error));
    EXPECT_FALSE(writeMediaAvi(plan, dir.filePath(QStringLiteral("no/such/folder/x.avi")), MediaAviProgress(), error));
    EXPECT_EQ(error, QStringLiteral("Could not open the output file for writing."));

    // A cancelled write leaves no file and no message.
    int calls = 0;
    EXPECT_FALSE(writeMediaAvi(plan, path, [&calls](quint64, quint64) { return ++calls < 1; }, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(QFile::exists(path));
    // Progress reaches the file size.
    quint64 last = 0, total = 0;
    ASSERT_TRUE(writeMediaAvi(plan, path, [&](quint64 d, quint64 t2) { last = d; total = t2; return true; }, error));
    EXPECT_EQ(last, total);
    EXPECT_EQ(qint64(total), QFileInfo(path).size());
}

TEST(AviWriter, FourGigabyteLimitIsCheckedBeforeAnyFileExists)
{
    EXPECT_EQ(mediaAviRiffSize(192, 1000, 10), 192u + 1000 + 160 + 32);
    // Two 21.2 MB pictures (a JPEG with bytes after its end) shown in 200
    // one-second slots, and an 8-bit mono track whose last slice sets the
    // size to the byte.
    QByteArray big = jpeg160();
    big.append(QByteArray(21200000 - big.size(), '\0'));
    const MediaStreamRecord video = mjpegOf({big, big}, {0, 100000});
    const MediaAudioParams ap = manualAudioParams(8000, 1, 8);
    MediaStreamRecord audio;
    audio.isAudio = true;
    const MediaSyncTimeline t0 = computeMediaSyncTimeline(&audio, ap, &video);
    auto plan = [&](qint64 pcmBytes, MediaAviPlan &p, QString &error) {
        return planMediaAvi(&video, t0, true, QByteArray(int(pcmBytes), '\x40'), p, error);
    };
    MediaAviPlan p;
    QString error;
    const qint64 tail = qint64(double(t0.totalMs) / 1000.0 * 8000);
    ASSERT_TRUE(plan(tail, p, error)) << error.toStdString();
    ASSERT_LT(p.riffSize, kAviRiffSizeLimit);
    ASSERT_GT(p.riffSize, kAviRiffSizeLimit - 100000000);
    const qint64 lastSlice = p.audioEnd.back() - p.audioEnd[p.audioEnd.size() - 2];
    const qint64 d = qint64(kAviRiffSizeLimit - p.riffSize);
    // An empty last slice gains a chunk header and an index entry too; an odd
    // one loses its pad byte.
    const qint64 add = lastSlice == 0 ? d - 8 - 16 : (lastSlice % 2 ? d + 1 : d);
    // Exactly at the limit: accepted.
    ASSERT_TRUE(plan(tail + add, p, error)) << error.toStdString();
    EXPECT_EQ(p.riffSize, kAviRiffSizeLimit);
    // The next size a file can have (chunks are padded to even lengths): refused.
    QTemporaryDir dir;
    EXPECT_FALSE(plan(tail + add + 2, p, error));
    EXPECT_EQ(error, QStringLiteral("The combined file would exceed the 4 GB limit of a plain AVI."));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ElementaryStream, WrittenAsCollectedThroughATemporaryFile)
{
    QTemporaryDir dir;
    MediaStreamRecord s;
    s.data = hex("000000016742");
    const QString path = dir.filePath(QStringLiteral("s.h264"));
    ASSERT_TRUE(writeMediaStreamFile(s, path));
    EXPECT_EQ(testenv::readFile(path), s.data);
    EXPECT_FALSE(writeMediaStreamFile(s, dir.filePath(QStringLiteral("none/s.h264"))));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("s.h264")});
}

} // namespace
