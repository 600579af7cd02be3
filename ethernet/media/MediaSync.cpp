#include "ethernet/media/MediaSync.h"

#include "ethernet/media/MediaTimeText.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr qint64 kPsPerMs = 1000000000;

} // namespace

MediaSyncTimeline computeMediaSyncTimeline(const MediaStreamRecord *audio, const MediaAudioParams &audioParams,
                                           const MediaStreamRecord *video)
{
    MediaSyncTimeline t;
    t.hasAudio = audio != nullptr;
    t.hasVideo = video != nullptr;
    t.audio = audioParams;
    qint64 t0 = 0;
    if (audio && video)
        t0 = std::min(audio->firstTimePs, video->firstTimePs);
    else if (audio)
        t0 = audio->firstTimePs;
    else if (video)
        t0 = video->firstTimePs;

    if (!audio) {
        t.lines << QStringLiteral("Audio None");
    } else {
        const qint64 bytesPerSecond = audioParams.bytesPerSecond();
        t.audioLengthMs = bytesPerSecond > 0 ? qint64(audio->data.size()) * 1000 / bytesPerSecond : 0;
        t.audioOffsetMs = (audio->firstTimePs - t0) / kPsPerMs;
        t.lines << QStringLiteral("Audio %1 Hz, %2 ch, %3-bit, %4 starts at +%5 ms")
                       .arg(audioParams.rate)
                       .arg(audioParams.channels)
                       .arg(audioParams.bitDepth)
                       .arg(formatClockTime(t.audioLengthMs))
                       .arg(t.audioOffsetMs);
        t.totalMs = t.audioOffsetMs + t.audioLengthMs;
    }

    if (!video) {
        t.lines << QStringLiteral("Video None");
    } else {
        for (const qint64 ps : video->frameTimesPs)
            t.frameTimesMs.push_back((ps - t0) / kPsPerMs);
        const qint64 n = qint64(t.frameTimesMs.size());
        if (n >= 2) {
            qint64 span = t.frameTimesMs.back() - t.frameTimesMs.front();
            if (span < 1) {
                const qint64 first = t.frameTimesMs.front();
                for (qint64 i = 0; i < n; ++i)
                    t.frameTimesMs[size_t(i)] = first + 33 * i;
                span = 33 * (n - 1);
            }
            t.framePeriodMs = span / (n - 1);
        }
        t.videoHasTimestamps = std::any_of(video->frameTimesPs.begin(), video->frameTimesPs.end(),
                                           [](qint64 ps) { return ps != 0; });
        if (n >= 1) {
            t.videoOffsetMs = t.frameTimesMs.front();
            t.videoEndMs = t.frameTimesMs.back() + t.framePeriodMs;
            t.totalMs = std::max(t.totalMs, t.videoEndMs);
            const QString rate = t.framePeriodMs > 0
                                     ? QStringLiteral(" (~%1 fps)").arg(1000.0 / double(t.framePeriodMs), 0, 'f', 1)
                                     : QString();
            t.lines << QStringLiteral("Video %1 frame(s)%2, starts at +%3 ms").arg(n).arg(rate).arg(t.videoOffsetMs);
        }
    }

    if (t.totalMs > 0)
        t.lines << QStringLiteral("Total %1").arg(formatClockTime(t.totalMs));

    if (t.hasFrames()) {
        if ((t.videoOffsetMs > 0 && t.videoOffsetMs > t.framePeriodMs) || (t.videoOffsetMs <= 0 && t.videoEndMs <= 0))
            t.lines << QStringLiteral("black video for the first %1 ms").arg(t.videoOffsetMs);
        if (t.totalMs - t.videoEndMs > 50)
            t.lines << QStringLiteral("black video for the last %1 ms").arg(t.totalMs - t.videoEndMs);
        if (audio) {
            if (t.audioOffsetMs > 50 && t.totalMs > 0)
                t.lines << QStringLiteral("silent audio for the first %1 ms").arg(t.audioOffsetMs);
            const qint64 tail = t.totalMs - t.audioLengthMs - t.audioOffsetMs;
            if (tail > 50)
                t.lines << QStringLiteral("silent audio for the last %1 ms").arg(tail);
        }
    }

    if (audio && t.hasFrames()) {
        QStringList warnings;
        if (audio->firstTimePs == 0 && !t.videoHasTimestamps) {
            warnings << QStringLiteral("neither stream has capture timestamps, so both are assumed to start together");
        } else if (t.audioOffsetMs + t.audioLengthMs > t.videoOffsetMs && t.videoEndMs > t.audioOffsetMs) {
            const qint64 d = std::llabs(t.audioOffsetMs - t.videoOffsetMs);
            if (d > 500)
                warnings << QStringLiteral("the streams start %1 ms apart").arg(d);
            const qint64 videoLength = t.videoEndMs - t.videoOffsetMs;
            const qint64 diff = std::llabs(t.audioLengthMs - videoLength);
            const qint64 threshold = std::max<qint64>(1000, std::max(t.audioLengthMs, videoLength) / 10);
            if (diff > threshold)
                warnings << QStringLiteral("their lengths differ by %1 (audio %2, video %3)")
                                .arg(formatClockTime(diff), formatClockTime(t.audioLengthMs),
                                     formatClockTime(videoLength));
        } else {
            warnings << QStringLiteral("the audio and video were captured at different times and do not overlap");
        }
        if (!warnings.isEmpty())
            t.warning = QStringLiteral("The selected audio and video may not be in sync: ") +
                        warnings.join(QStringLiteral("; ")) + QLatin1Char('.');
    }
    return t;
}

int mediaSyncFrameAt(const MediaSyncTimeline &t, qint64 pos)
{
    if (t.frameTimesMs.empty())
        return -2;
    auto it = std::upper_bound(t.frameTimesMs.begin(), t.frameTimesMs.end(), pos);
    const int i = it == t.frameTimesMs.begin() ? 0 : int(it - t.frameTimesMs.begin()) - 1;
    if ((pos < t.videoOffsetMs && t.videoOffsetMs > t.framePeriodMs) || pos >= t.videoEndMs)
        return -2;
    return i;
}

QString mediaSyncInfoText(const MediaSyncTimeline &t)
{
    QString text = t.lines.join(QStringLiteral("  |  "));
    if (!t.warning.isEmpty())
        text += QStringLiteral("<br><span style=\"color:#D32F2F;\">Warning: ") + t.warning.toHtmlEscaped() +
                QStringLiteral("</span>");
    return text;
}
