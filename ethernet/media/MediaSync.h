#pragma once
// One audio and one video stream on a common time line, in milliseconds from
// the earlier of the two streams' first packets (capture picoseconds divided
// by 10^9, truncated), with the report the A/V Sync tab shows and the rule
// that picks the picture of a moment (shared by the preview and the AVI).
//
// Video frames sit at the capture times of the packets that completed them;
// frames that all share one millisecond are spread 33 ms apart. The frame
// period is the mean spacing, the video ends one period after its last
// frame. A video that starts within one frame period of the time line's
// start shows its first frame from the start; before a later start and from
// the video's end on, the picture is black.
//
// Pure functions; any thread.

#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaStreamRecord.h"

#include <QString>
#include <QStringList>

#include <vector>

struct MediaSyncTimeline {
    bool hasAudio = false;
    bool hasVideo = false;              // a video stream was chosen (it may have no frames)
    MediaAudioParams audio;             // the audio parameters in force
    qint64 audioOffsetMs = 0;
    qint64 audioLengthMs = 0;
    qint64 videoOffsetMs = 0;
    qint64 framePeriodMs = 0;
    qint64 videoEndMs = 0;
    qint64 totalMs = 0;
    std::vector<qint64> frameTimesMs;   // one per video frame, in frame order
    bool videoHasTimestamps = false;
    QStringList lines;                  // "Audio ...", "Video ...", "Total ...", fill lines
    QString warning;                    // "The selected audio and video may not be in sync: ...", or empty

    bool hasFrames() const { return !frameTimesMs.empty(); }
};

// The time line of the chosen streams (either may be null).
MediaSyncTimeline computeMediaSyncTimeline(const MediaStreamRecord *audio, const MediaAudioParams &audioParams,
                                           const MediaStreamRecord *video);
// The frame to show at time-line position t: a frame index, or -2 for black.
// Without frames: -2.
int mediaSyncFrameAt(const MediaSyncTimeline &timeline, qint64 t);
// The report text of the A/V Sync tab: the lines joined by "  |  ", then the
// warning in red (HTML-escaped) when there is one.
QString mediaSyncInfoText(const MediaSyncTimeline &timeline);
