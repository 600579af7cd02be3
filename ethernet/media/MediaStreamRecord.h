#pragma once
// One IEEE 1722 (AVTP) audio or video stream found in a capture, as the media
// export keeps it: the header fields of its first packet, its sample bytes or
// its assembled frames back to back, and the capture times that place it on a
// time line.
//
// A record is built by the stream scan (MediaStreamScan.h) or read from the
// stream cache (MediaStreamCache.h) and read-only afterwards; it is never
// shared. Invariants that every reader may rely on (the cache reader checks
// them): frameOffsets ascend, each lies within data, and frameTimesPs has
// one entry per frame; audio records have no frames.

#include "ethernet/dissect/EthPacketDissector.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

struct MediaStreamRecord {
    quint64 streamId = 0;
    bool isAudio = false;
    EthAafHeader aaf;                  // first packet's AAF fields (zero for video)
    EthAvtpInfo cvf;                   // first packet's CVF fields (zero for audio)
    QByteArray data;                   // audio: AAF payloads as carried; video: frames back to back
    std::vector<qint32> frameOffsets;  // video: start of each frame in data, ascending
    qint32 packetCount = 0;
    qint32 droppedFrames = 0;          // video frames the assembly gave up
    qint64 firstTimePs = 0;            // capture time of the first packet
    std::vector<qint64> frameTimesPs;  // video: time of the packet that completed each frame

    int frameCount() const { return int(frameOffsets.size()); }
    // Frame i as a copy; empty outside 0 .. frameCount() - 1.
    QByteArray frameBytes(int i) const;
    // Frame i in place (valid while data is unchanged); false outside the frames.
    bool frameView(int i, const char *&bytes, int &length) const;
    // The picture size of the stream: for H.264 the first sequence parameter
    // set within the first 4 MiB, otherwise the size the image reader gives
    // frame 0. 0 x 0 when none.
    void detectPictureSize(int &width, int &height) const;
};

// Largest sample or frame byte count one record holds (its offsets are
// 32-bit); later bytes of a stream that reached it are not kept.
constexpr qint32 kMediaStreamByteLimit = 0x7FF00000;

using MediaStreamList = std::vector<std::unique_ptr<MediaStreamRecord>>;

// "0000000000001A2B": the stream ID as 16 upper-case hexadecimal digits.
QString mediaStreamIdText(quint64 streamId);
// The list row of a stream: "Stream 0x%1  -  AAF Audio (%2 Hz, %3 ch, %4-bit)  -  %5 packet(s)"
// or "Stream 0x%1  -  CVF Video (%2)  -  %3 frame(s), %4 packet(s)[, %5 dropped]".
QString mediaStreamRowText(const MediaStreamRecord &stream);
