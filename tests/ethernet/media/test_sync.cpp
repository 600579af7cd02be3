// The A/V time line: offsets, lengths, the report lines and warnings, and the
// picture of a moment.

#include "ethernet/media/MediaSync.h"
#include "ethernet/media/MediaTimeText.h"

#include "MediaTestFixtures.h"

#include <gtest/gtest.h>

namespace {

const qint64 kMs = 1000000000;

// 48 kHz, 2 channels, 16 bits: 192 bytes per millisecond.
MediaStreamRecord audioOf(qint64 startMs, qint64 lengthMs)
{
    MediaStreamRecord a;
    a.isAudio = true;
    a.aaf.format = 0x04;
    a.aaf.nominalRateCode = 5;
    a.aaf.channelsPerFrame = 2;
    a.aaf.bitDepth = 16;
    a.data = QByteArray(int(lengthMs * 192), '\0');
    a.firstTimePs = startMs * kMs;
    return a;
}

MediaStreamRecord videoOf(const std::vector<qint64> &frameMs, qint64 firstPacketMs = -1)
{
    MediaStreamRecord v;
    for (size_t i = 0; i < frameMs.size(); ++i) {
        v.frameOffsets.push_back(int(i));
        v.frameTimesPs.push_back(frameMs[i] * kMs);
    }
    v.data = QByteArray(int(frameMs.size()), 'j');
    v.firstTimePs = (firstPacketMs >= 0 ? firstPacketMs : (frameMs.empty() ? 0 : frameMs.front())) * kMs;
    return v;
}

MediaSyncTimeline line(const MediaStreamRecord *a, const MediaStreamRecord *v)
{
    return computeMediaSyncTimeline(a, a ? autoAudioParams(*a) : MediaAudioParams(), v);
}

std::vector<qint64> evenly(qint64 first, qint64 period, int n)
{
    std::vector<qint64> t;
    for (int i = 0; i < n; ++i)
        t.push_back(first + period * i);
    return t;
}

TEST(SyncTimeline, NothingChosen)
{
    const MediaSyncTimeline t = line(nullptr, nullptr);
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("Audio None"), QStringLiteral("Video None")}));
    EXPECT_EQ(t.totalMs, 0);
    EXPECT_TRUE(t.warning.isEmpty());
    EXPECT_EQ(mediaSyncFrameAt(t, 0), -2);
}

TEST(SyncTimeline, AudioLengthAndLines)
{
    const MediaStreamRecord a = audioOf(5000, 10000);
    ASSERT_EQ(a.data.size(), 1920000);
    const MediaSyncTimeline t = line(&a, nullptr);
    EXPECT_EQ(t.audioLengthMs, 10000);
    EXPECT_EQ(t.audioOffsetMs, 0);
    EXPECT_EQ(t.lines, (QStringList{QStringLiteral("Audio 48000 Hz, 2 ch, 16-bit, 0:10 starts at +0 ms"),
                                    QStringLiteral("Video None"), QStringLiteral("Total 0:10")}));
}

TEST(SyncTimeline, StartOffsetsWarnAbove500ms)
{
    const MediaStreamRecord v = videoOf(evenly(0, 40, 251));   // 0 .. 10000 ms, ends at 10040
    const MediaStreamRecord late = audioOf(1200, 10040);
    MediaSyncTimeline t = line(&late, &v);
    EXPECT_EQ(t.audioOffsetMs, 1200);
    EXPECT_TRUE(t.lines.contains(QStringLiteral("silent audio for the first 1200 ms")));
    EXPECT_EQ(t.warning, QStringLiteral("The selected audio and video may not be in sync: the streams start 1200 ms apart."));
    const MediaStreamRecord near = audioOf(500, 10040);
    t = line(&near, &v);
    EXPECT_TRUE(t.warning.isEmpty()) << t.warning.toStdString();
    EXPECT_TRUE(t.lines.contains(QStringLiteral("silent audio for the first 500 ms")));
}

TEST(SyncTimeline, FramesOfOneMillisecondAreSpread)
{
    const MediaStreamRecord v = videoOf({100, 100, 100});
    const MediaSyncTimeline t = line(nullptr, &v);
    EXPECT_EQ(t.frameTimesMs, (std::vector<qint64>{0, 33, 66}));
    EXPECT_EQ(t.framePeriodMs, 33);
    EXPECT_EQ(t.videoEndMs, 99);
    EXPECT_TRUE(t.lines.contains(QStringLiteral("Video 3 frame(s) (~30.3 fps), starts at +0 ms")));
}

TEST(SyncTimeline, FramePeriodAndRateText)
{
    const MediaStreamRecord v = videoOf({1000, 1040, 1080});
    const MediaSyncTimeline t = line(nullptr, &v);
    EXPECT_EQ(t.framePeriodMs, 40);
    EXPECT_EQ(t.videoEndMs, 120);
    EXPECT_TRUE(t.lines.contains(QStringLiteral("Video 3 frame(s) (~25.0 fps), starts at +0 ms")));
    EXPECT_TRUE(t.lines.contains(QStringLiteral("Total 0:00")));
}

TEST(SyncTimeline, OneFrameIsNeverShown)
{
    const MediaStreamRecord v = videoOf({700});
    const MediaSyncTimeline t = line(nullptr, &v);
    EXPECT_EQ(t.framePeriodMs, 0);
    EXPECT_EQ(t.videoEndMs, t.videoOffsetMs);
    EXPECT_TRUE(t.lines.contains(QStringLiteral("Video 1 frame(s), starts at +0 ms")));
    EXPECT_TRUE(t.lines.contains(QStringLiteral("black video for the first 0 ms")));
    EXPECT_EQ(mediaSyncFrameAt(t, 0), -2);
    EXPECT_EQ(mediaSyncFrameAt(t, 10), -2);
}

TEST(SyncTimeline, LengthWarningAboveTheThreshold)
{
    const MediaStreamRecord a60 = audioOf(0, 60000);
    const MediaStreamRecord v50 = videoOf(evenly(0, 1000, 50));   // 50 s
    MediaSyncTimeline t = line(&a60, &v50);
    EXPECT_EQ(t.warning, QStringLiteral("The selected audio and video may not be in sync: their lengths differ by 0:10 "
                                        "(audio 1:00, video 0:50)."));
    EXPECT_TRUE(t.lines.contains(QStringLiteral("black video for the last 10000 ms")));

    // The threshold grows with the longer stream: a tenth of 12002 ms.
    const MediaStreamRecord v = videoOf(evenly(0, 6001, 2));      // period 6001, end 12002
    const MediaStreamRecord a = audioOf(0, 11001);                 // 1001 apart, below 1200
    EXPECT_TRUE(line(&a, &v).warning.isEmpty());
}

TEST(SyncTimeline, LengthThresholdIsAtLeastOneSecond)
{
    // Audio 5000 ms against video lengths 6000 and 6001 ms (three frames, period 2000 / 2000.5).
    const MediaStreamRecord a = audioOf(0, 5000);
    const MediaStreamRecord v6000 = videoOf({0, 2000, 4000});        // end 6000
    EXPECT_TRUE(line(&a, &v6000).warning.isEmpty());
    MediaStreamRecord v6001 = videoOf({0, 2000, 4000});
    v6001.frameTimesPs.back() = 4001 * kMs;                          // period 2000, end 6001
    const MediaSyncTimeline t = line(&a, &v6001);
    EXPECT_EQ(t.warning, QStringLiteral("The selected audio and video may not be in sync: their lengths differ by 0:01 "
                                        "(audio 0:05, video 0:06)."));
}

TEST(SyncTimeline, StreamsThatDoNotOverlap)
{
    const MediaStreamRecord a = audioOf(0, 1000);
    const MediaStreamRecord v = videoOf(evenly(3000, 40, 10));
    const MediaSyncTimeline t = line(&a, &v);
    EXPECT_EQ(t.warning, QStringLiteral("The selected audio and video may not be in sync: the audio and video were "
                                        "captured at different times and do not overlap."));
    EXPECT_TRUE(t.lines.contains(QStringLiteral("black video for the first 3000 ms")));
    EXPECT_TRUE(t.lines.contains(QStringLiteral("silent audio for the last 2400 ms")));
}

TEST(SyncTimeline, WithoutCaptureTimestampsBothStartTogether)
{
    MediaStreamRecord a = audioOf(0, 1000);
    MediaStreamRecord v = videoOf({0, 0, 0});
    MediaSyncTimeline t = line(&a, &v);
    EXPECT_EQ(t.warning, QStringLiteral("The selected audio and video may not be in sync: neither stream has capture "
                                        "timestamps, so both are assumed to start together."));
    EXPECT_TRUE(mediaSyncInfoText(t).startsWith(QStringLiteral("Audio 48000 Hz, 2 ch, 16-bit, 0:01 starts at +0 ms  |  ")));
    EXPECT_TRUE(mediaSyncInfoText(t).endsWith(
        QStringLiteral("<br><span style=\"color:#D32F2F;\">Warning: The selected audio and video may not be in sync: "
                       "neither stream has capture timestamps, so both are assumed to start together.</span>")));
}

TEST(SyncTimeline, PictureOfAMoment)
{
    // A video that starts 2 s in (period 40): black before it.
    const MediaStreamRecord a = audioOf(0, 3000);
    const MediaStreamRecord late = videoOf(evenly(2000, 40, 5));
    MediaSyncTimeline t = line(&a, &late);
    EXPECT_EQ(mediaSyncFrameAt(t, 0), -2);
    EXPECT_EQ(mediaSyncFrameAt(t, 1999), -2);
    EXPECT_EQ(mediaSyncFrameAt(t, 2000), 0);
    EXPECT_EQ(mediaSyncFrameAt(t, 2079), 1);
    EXPECT_EQ(mediaSyncFrameAt(t, 2199), 4);
    EXPECT_EQ(mediaSyncFrameAt(t, 2200), -2);   // the video end
    // One that starts 20 ms in shows its first frame from the start.
    const MediaStreamRecord early = videoOf(evenly(20, 40, 5));
    const MediaStreamRecord a0 = audioOf(0, 300);
    t = line(&a0, &early);
    EXPECT_EQ(t.videoOffsetMs, 20);
    EXPECT_EQ(mediaSyncFrameAt(t, 0), 0);
    EXPECT_FALSE(t.lines.join(QLatin1Char('|')).contains(QStringLiteral("black video for the first")));
}

TEST(SyncTimeline, HtmlInTheWarningIsEscaped)
{
    MediaSyncTimeline t;
    t.lines << QStringLiteral("Audio None");
    t.warning = QStringLiteral("a <b> & c");
    EXPECT_EQ(mediaSyncInfoText(t),
              QStringLiteral("Audio None<br><span style=\"color:#D32F2F;\">Warning: a &lt;b&gt; &amp; c</span>"));
}

TEST(TimeTexts, ClockPlayheadAndTicks)
{
    EXPECT_EQ(formatClockTime(90500), QStringLiteral("1:30"));
    EXPECT_EQ(formatClockTime(3725000), QStringLiteral("1:02:05"));
    EXPECT_EQ(formatClockTime(59999), QStringLiteral("0:59"));
    EXPECT_EQ(formatClockTime(0), QStringLiteral("0:00"));
    EXPECT_EQ(formatPlayheadTime(65432), QStringLiteral("1:05.4"));
    EXPECT_EQ(formatPlayheadTime(3725100), QStringLiteral("1:02:05.1"));
    EXPECT_EQ(formatTickLabel(2000, 1000), QStringLiteral("0:02"));
    EXPECT_EQ(formatTickLabel(61000, 5000), QStringLiteral("1:01"));
    EXPECT_EQ(formatTickLabel(10, 10), QStringLiteral("0.01s"));
    EXPECT_EQ(formatTickLabel(200, 100), QStringLiteral("0.2s"));
}

} // namespace
