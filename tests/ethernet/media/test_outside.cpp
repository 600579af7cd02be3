// The media export's files checked by outside tools on the fixture streams:
//   WAV     soxi gives rate, channels, bits and samples; the data after the
//           44-byte header equals sox's big- to little-endian conversion of
//           the AAF payload bytes (read from the capture here, not by the scan)
//   H.264   ffprobe reads h264, 320 x 240 and every frame; ffmpeg's framemd5
//           of the export equals that of the source
//   MJPEG   djpeg -ppm of every exported frame equals djpeg -ppm of its source
//   AVI     ffprobe shows mjpeg at R/1000 with one frame per slot and the PCM
//           codec; ffmpeg decodes it without a word

#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaAviWriter.h"
#include "ethernet/media/MediaStreamScan.h"

#include "MediaTestFixtures.h"
#include "support/TestEnv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace mediatest;

namespace {

#define REQUIRE_TOOL(name)                                                                                            \
    if (!haveTool(name))                                                                                               \
    GTEST_SKIP() << name " is not installed"

// The AAF payload bytes of every stream of a capture, in file order (the
// fixtures are written in time order), read straight from the frames.
std::map<quint64, QByteArray> aafPayloads(const QString &capture)
{
    std::map<quint64, QByteArray> out;
    for (const EthernetMediaPacket &p : readCapture(capture)) {
        QByteArray f = p.payload;
        quint16 type = p.etherType;
        if (type == 0x8100 && f.size() >= 4) {
            type = quint16((uchar(f[2]) << 8) | uchar(f[3]));
            f = f.mid(4);
        }
        if (type != 0x22F0 || f.size() < 24 || uchar(f[0]) != 0x02 || !(uchar(f[1]) & 0x80))
            continue;
        quint64 id = 0;
        for (int i = 4; i < 12; ++i)
            id = (id << 8) | uchar(f[i]);
        const int length = (uchar(f[20]) << 8) | uchar(f[21]);
        out[id] += f.mid(24, length);
    }
    return out;
}

TEST(OutsideChecks, WavFilesOfEveryAudioStreamAgreeWithSox)
{
    REQUIRE_TOOL("sox");
    REQUIRE_TOOL("soxi");
    QTemporaryDir dir;
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_audio.pcap")), streams));
    const std::map<quint64, QByteArray> payloads = aafPayloads(QStringLiteral("media_audio.pcap"));
    const QJsonArray expected = manifestStreams(QStringLiteral("media_audio.pcap"));
    ASSERT_EQ(expected.size(), 8);
    for (const QJsonValue v : expected) {
        const QJsonObject e = v.toObject();
        const QString id = e.value(QStringLiteral("id")).toString();
        SCOPED_TRACE(id.toStdString());
        const MediaStreamRecord *s = findStream(streams, id);
        ASSERT_TRUE(s);
        const QString wav = dir.filePath(id + QStringLiteral(".wav"));
        ASSERT_TRUE(writeWavFile(*s, autoAudioParams(*s), wav));

        const QString rate = QString::number(e.value(QStringLiteral("rate")).toInt());
        const QString channels = QString::number(e.value(QStringLiteral("channels")).toInt());
        const QString bits = QString::number(e.value(QStringLiteral("bits")).toInt());
        const QString samples = QString::number(e.value(QStringLiteral("samples")).toInt());
        for (const auto &check : {std::make_pair("-r", rate), std::make_pair("-c", channels), std::make_pair("-b", bits),
                                  std::make_pair("-s", samples)})
            EXPECT_EQ(QString::fromLatin1(runTool(QStringLiteral("soxi"), {QString::fromLatin1(check.first), wav})).trimmed(),
                      check.second)
                << "soxi " << check.first;

        // sox converts the payload bytes as carried (big-endian) to little-endian.
        const QString raw = dir.filePath(id + QStringLiteral(".be"));
        const QString le = dir.filePath(id + QStringLiteral(".le"));
        ASSERT_TRUE(payloads.count(s->streamId));
        ASSERT_TRUE(testenv::writeFile(raw, payloads.at(s->streamId)));
        const bool isFloat = e.value(QStringLiteral("encoding")).toString() == QStringLiteral("float32");
        const QString encoding = isFloat ? QStringLiteral("floating-point") : QStringLiteral("signed");
        QString err;
        ASSERT_FALSE(runTool(QStringLiteral("sox"), {QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"),
                                                      encoding, QStringLiteral("-B"), QStringLiteral("-r"), rate,
                                                      QStringLiteral("-c"), channels, QStringLiteral("-b"), bits, raw,
                                                      QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-L"), le},
                             &err)
                         .isNull())
            << err.toStdString();
        // cmp the data (after the 44-byte header) with sox's output.
        const QByteArray ours = testenv::readFile(wav).mid(44);
        const QByteArray theirs = testenv::readFile(le);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs) << "WAV data differs from sox";
        if (isFloat)
            EXPECT_EQ(QString::fromLatin1(runTool(QStringLiteral("soxi"), {QStringLiteral("-e"), wav})).trimmed(),
                      QStringLiteral("Floating Point PCM"));
    }
}

TEST(OutsideChecks, H264ExportMatchesItsSourceFrameByFrame)
{
    REQUIRE_TOOL("ffprobe");
    REQUIRE_TOOL("ffmpeg");
    QTemporaryDir dir;
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_h264.pcap")), streams));
    ASSERT_EQ(streams.size(), 1u);
    const QString out = dir.filePath(QStringLiteral("stream.h264"));
    ASSERT_TRUE(writeMediaStreamFile(*streams[0], out));
    const QString probe = QString::fromLatin1(
        runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                            QStringLiteral("-show_entries"),
                                            QStringLiteral("stream=codec_name,width,height,nb_read_frames"),
                                            QStringLiteral("-of"), QStringLiteral("default=nw=1"), out}));
    EXPECT_EQ(probe.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("codec_name=h264"), QStringLiteral("width=320"), QStringLiteral("height=240"),
                           QStringLiteral("nb_read_frames=10")}));
    auto framemd5 = [](const QString &file) {
        QStringList lines;
        for (const QString &l : QString::fromLatin1(runTool(QStringLiteral("ffmpeg"),
                                                            {QStringLiteral("-v"), QStringLiteral("error"),
                                                             QStringLiteral("-i"), file, QStringLiteral("-f"),
                                                             QStringLiteral("framemd5"), QStringLiteral("-")}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.startsWith(QLatin1Char('#')))
                lines << l;
        return lines;
    };
    const QStringList ours = framemd5(out);
    EXPECT_EQ(ours.size(), 10);
    EXPECT_EQ(ours, framemd5(fixturePath(QStringLiteral("media_h264_src.h264"))));
}

TEST(OutsideChecks, MjpegFramesDecodeLikeTheirSources)
{
    REQUIRE_TOOL("djpeg");
    QTemporaryDir dir;
    auto ppm = [&dir](const QByteArray &jpeg) {
        const QString in = dir.filePath(QStringLiteral("in.jpg"));
        testenv::writeFile(in, jpeg);
        return runTool(QStringLiteral("djpeg"), {QStringLiteral("-ppm"), in});
    };
    int compared = 0;
    for (const QString capture : {QStringLiteral("media_mjpeg.pcap"), QStringLiteral("media_damaged.pcap")}) {
        MediaStreamList streams;
        ASSERT_TRUE(scanMediaStreams(readCapture(capture), streams));
        for (const QJsonValue v : manifestStreams(capture)) {
            const QJsonObject e = v.toObject();
            if (e.value(QStringLiteral("kind")).toString() != QStringLiteral("mjpeg"))
                continue;
            const MediaStreamRecord *s = findStream(streams, e.value(QStringLiteral("id")).toString());
            ASSERT_TRUE(s);
            QStringList sources;
            for (const QJsonValue f : e.value(QStringLiteral("frames")).toArray())
                sources << f.toObject().value(QStringLiteral("source")).toString();
            for (const QJsonValue f : e.value(QStringLiteral("delivered_sources")).toArray())
                sources << f.toString();
            ASSERT_EQ(s->frameCount(), sources.size());
            for (int i = 0; i < sources.size(); ++i) {
                const QByteArray ours = ppm(s->frameBytes(i));
                const QByteArray theirs = ppm(testenv::readFile(fixturePath(sources[i])));
                ASSERT_FALSE(theirs.isEmpty());
                EXPECT_TRUE(ours == theirs) << sources[i].toStdString();
                ++compared;
            }
        }
    }
    EXPECT_EQ(compared, 9 + 2);
}

QMap<QString, QString> probeStream(const QString &file, const QString &select)
{
    QMap<QString, QString> out;
    const QByteArray text = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                QStringLiteral("-select_streams"), select,
                                                                QStringLiteral("-show_streams"), file});
    for (const QString &l : QString::fromLatin1(text).split(QLatin1Char('\n'))) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(l.left(eq), l.mid(eq + 1).trimmed());
    }
    return out;
}

double rational(const QString &text)
{
    const QStringList p = text.split(QLatin1Char('/'));
    return p.size() == 2 && p[1].toDouble() != 0 ? p[0].toDouble() / p[1].toDouble() : -1;
}

TEST(OutsideChecks, AviExportOpensInFfmpeg)
{
    REQUIRE_TOOL("ffprobe");
    REQUIRE_TOOL("ffmpeg");
    QTemporaryDir dir;
    MediaStreamList streams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_sync.pcap")), streams));
    ASSERT_EQ(streams.size(), 2u);
    MediaStreamList audioStreams;
    ASSERT_TRUE(scanMediaStreams(readCapture(QStringLiteral("media_audio.pcap")), audioStreams));
    const MediaStreamRecord *floatAudio = findStream(audioStreams, QStringLiteral("0200AC5E0001A005"));
    ASSERT_TRUE(floatAudio);

    struct Case {
        const MediaStreamRecord *audio;
        const char *codec;
    };
    for (const Case &c : {Case{streams[1].get(), "pcm_s16le"}, Case{floatAudio, "pcm_f32le"}, Case{nullptr, nullptr}}) {
        const MediaStreamRecord &video = *streams[0];
        const MediaAudioParams ap = c.audio ? autoAudioParams(*c.audio) : MediaAudioParams();
        const MediaSyncTimeline t = computeMediaSyncTimeline(c.audio, ap, &video);
        MediaAviPlan plan;
        QString error;
        ASSERT_TRUE(planMediaAvi(&video, t, c.audio != nullptr, c.audio ? outputPcm(c.audio->data, ap) : QByteArray(),
                                 plan, error))
            << error.toStdString();
        const QString out = dir.filePath(QStringLiteral("out_%1.avi").arg(c.codec ? c.codec : "video"));
        ASSERT_TRUE(writeMediaAvi(plan, out, MediaAviProgress(), error)) << error.toStdString();

        const QMap<QString, QString> v = probeStream(out, QStringLiteral("v"));
        EXPECT_EQ(v.value(QStringLiteral("codec_name")), QStringLiteral("mjpeg"));
        EXPECT_DOUBLE_EQ(rational(v.value(QStringLiteral("r_frame_rate"))), plan.rateThousandths / 1000.0);
        EXPECT_EQ(v.value(QStringLiteral("nb_frames")), QString::number(plan.slotCount));
        EXPECT_EQ(v.value(QStringLiteral("width")), QStringLiteral("160"));
        if (c.audio) {
            const QMap<QString, QString> a = probeStream(out, QStringLiteral("a"));
            EXPECT_EQ(a.value(QStringLiteral("codec_name")), QString::fromLatin1(c.codec));
            EXPECT_EQ(a.value(QStringLiteral("sample_rate")), QString::number(ap.rate));
        }
        QString err;
        const QByteArray decoded = runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"),
                                                                      QStringLiteral("-i"), out, QStringLiteral("-f"),
                                                                      QStringLiteral("null"), QStringLiteral("-")},
                                           &err);
        EXPECT_FALSE(decoded.isNull());
        EXPECT_TRUE(err.trimmed().isEmpty()) << (c.codec ? c.codec : "video only") << ": " << err.toStdString();
    }
}

} // namespace
