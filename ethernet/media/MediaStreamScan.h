#pragma once
// The stream scan of the media export: the frames of a capture, taken in
// capture-time order (a stable sort, so frames of equal time keep their
// order), dissected one by one; every AVTP frame with a valid stream ID that
// carries AAF audio or CVF video is added to the record of its stream ID and
// kind, made when the stream's first packet arrives:
//
//   AAF    the payload appended to the stream's sample bytes as carried;
//   CVF    MJPEG (format subtype 0) and H.264 (1) payloads through the
//          stream's frame assembler, any other subtype one frame per packet;
//          the subtype of the stream's first packet decides for all of them.
//
// Streams are listed in the order of their first packets. A stream ID that
// carries both AAF and CVF gives two records. After the last frame every
// assembler left inside a picture counts one dropped frame.
//
// Threads: a plain function over its arguments; the caller decides where it
// runs (the media export runs it in the GUI thread and keeps its timers from
// reading the records meanwhile).

#include "ethernet/media/MediaPackets.h"
#include "ethernet/media/MediaStreamRecord.h"

#include <QVector>

#include <atomic>
#include <functional>

struct MediaScanControl {
    // Called with (n, total) before frame n for n = 0, 2000, 4000 ...; may be empty.
    std::function<void(int done, int total)> progress;
    // Checked every 2000 frames; a cancelled scan leaves `streams` as it was.
    const std::atomic<bool> *cancel = nullptr;
};

// Replaces `streams` with the streams of `packets` (which it does not
// change). False, with `streams` unchanged, when cancelled.
bool scanMediaStreams(const QVector<EthernetMediaPacket> &packets, MediaStreamList &streams,
                      const MediaScanControl &control = MediaScanControl());
