#pragma once
// The AVI export of the A/V Sync tab: one MJPEG video stream and, when audio
// was chosen, one PCM stream, laid on the synchronisation time line and
// padded with black pictures and silence (RIFF AVI 1.0, at most 4 GB).
//
//   RIFF size "AVI "
//     LIST size "hdrl"   avih (56) | LIST "strl" strh (56) strf (40) |
//                        [LIST "strl" strh (56) strf (18)]          192 bytes, 294 with audio
//     LIST size "movi"   per time slot "00dc" + JPEG [+ "01wb" + the slot's PCM]
//                        (a slot without audio samples gets no "01wb" chunk:
//                        decoders refuse empty PCM packets)
//     idx1               16 bytes per chunk: id, 0x10 (key frame), offset from "movi", length
//
// Odd chunks get one zero byte of padding, counted in the list sizes and the
// index offsets but not in the chunk's own length. The frame rate is the
// video's mean rate (15 fps for one frame or frames of one millisecond),
// clamped to 1 .. 120, kept in thousandths (R); slot i shows the picture of
// the time line at trunc(i x 1000000 / R) ms.
//
// Planning reads everything and sizes the file before anything is opened, so
// a file above the limit (RIFF size above 0xFFFFFFF0) is refused without a
// trace. Writing goes through a temporary file that replaces the target only
// when complete: a failed or cancelled write leaves nothing behind.
//
// The plan refers to the video record's bytes and must not outlive it.
// Any thread (QImage decoding and encoding only).

#include "ethernet/media/MediaAudio.h"
#include "ethernet/media/MediaStreamRecord.h"
#include "ethernet/media/MediaSync.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

constexpr quint64 kAviRiffSizeLimit = 0xFFFFFFF0ull;

struct MediaAviPlan {
    const MediaStreamRecord *video = nullptr;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;             // frames per second, clamped to 1 .. 120
    quint32 rateThousandths = 0;        // R = trunc(frameRate x 1000 + 0.5)
    double slotPeriodMs = 0.0;          // P = 1000000 / R
    qint64 slotCount = 0;               // N
    std::vector<int> slotFrame;         // per slot: frame index, or -2 for the black picture
    QByteArray black;                   // the shared black picture (empty when no slot is black)
    bool hasAudio = false;
    MediaAudioParams audio;
    // The audio track: `leadBytes` of silence, the caller's PCM (shared, not
    // copied), silence up to the time line's end; `audioLength` bytes in
    // all, whole blocks.
    QByteArray pcm;
    qint64 leadBytes = 0;
    qint64 audioLength = 0;
    std::vector<qint64> audioEnd;       // per slot: end of its audio in the track
    quint64 audioChunks = 0;            // slots whose audio slice is not empty
    quint32 largestVideoChunk = 0;
    quint64 moviBytes = 0;              // the chunks with their headers and padding
    quint64 indexEntries = 0;
    quint64 riffSize = 0;

    quint32 hdrlSize() const { return hasAudio ? 294 : 192; }
    quint64 fileSize() const { return riffSize + 8; }
};

// The RIFF size of a file with these parts (the hdrl list size, the movi
// chunks with their headers and padding, the index entries).
quint64 mediaAviRiffSize(quint32 hdrlSize, quint64 moviBytes, quint64 indexEntries);
// The frame rate for the frame times of the time line, clamped to 1 .. 120,
// and the same in thousandths (R).
double mediaAviFrameRate(const std::vector<qint64> &frameTimesMs);
quint32 mediaAviRateThousandths(double frameRate);

// Steps up to the size check: false with the user's message in `error`
// ("Select a video stream first.", "Only MJPEG video can be muxed into an
// AVI ...", "The first video frame could not be decoded as a JPEG image.",
// "Could not encode the black fill frame (JPEG support unavailable).", "The
// combined file would exceed the 4 GB limit of a plain AVI.").
// `audioPcm` is the little-endian PCM of the chosen audio (ignored without audio).
bool planMediaAvi(const MediaStreamRecord *video, const MediaSyncTimeline &timeline, bool withAudio,
                  const QByteArray &audioPcm, MediaAviPlan &plan, QString &error);

// Called with (bytes written, file size) every few megabytes and at the end;
// returning false cancels the write (no file is left, `error` stays empty).
using MediaAviProgress = std::function<bool(quint64 done, quint64 total)>;
// False with "Could not open the output file for writing." or "Failed to
// write the output file." in `error`, or cancelled with `error` empty.
bool writeMediaAvi(const MediaAviPlan &plan, const QString &path, const MediaAviProgress &progress, QString &error);

// The elementary stream of a video (its assembled bytes as they are),
// through a temporary file renamed when complete.
bool writeMediaStreamFile(const MediaStreamRecord &stream, const QString &path);
