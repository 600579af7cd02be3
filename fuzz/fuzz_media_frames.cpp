// Video frame assembly of the media export: CVF payloads of one H.264 and
// one MJPEG stream as a capture might carry them. Input: packets, each
//   u8   flags: bit 0 the M bit, bit 1 the stream (0 H.264, 1 MJPEG)
//   u8   AVTP sequence number
//   u16  payload length (little-endian), then the payload (RFC 6184 or RFC 2435)
// Delivered H.264 pictures are Annex B (start code first), MJPEG pictures
// whole JPEG files (SOI ... EOI); no more frames are dropped than packets
// arrived (one more at the end); the H.264 picture size search runs over the
// delivered stream.

#include "ethernet/media/MediaFrameAssembly.h"
#include "ethernet/media/MediaStreamRecord.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    H264FrameAssembler h264;
    MjpegFrameAssembler mjpeg;
    qint32 droppedH264 = 0, droppedMjpeg = 0;
    qint32 packetsH264 = 0, packetsMjpeg = 0;
    MediaStreamRecord h264Stream;
    h264Stream.cvf.formatSubtype = 1;
    QByteArray frame;
    while (in.left() >= 4) {
        const uint8_t flags = in.u8();
        const uint8_t sequence = in.u8();
        const QByteArray payload = in.take(in.u16());
        const bool marker = flags & 1;
        if (flags & 2) {
            ++packetsMjpeg;
            if (mjpeg.addPacket(payload, marker, frame, droppedMjpeg)) {
                FUZZ_CHECK(frame.size() >= 2 + 134 + 19 + 420 + 14 + 2);
                FUZZ_CHECK(frame.startsWith("\xFF\xD8") && frame.endsWith("\xFF\xD9"));
            }
        } else {
            ++packetsH264;
            if (h264.addPacket(payload, marker, sequence, frame, droppedH264)) {
                FUZZ_CHECK(frame.size() >= 5 && frame.startsWith(QByteArray("\0\0\0\1", 4)));
                if (h264Stream.data.size() < (1 << 22)) {
                    h264Stream.frameOffsets.push_back(h264Stream.data.size());
                    h264Stream.frameTimesPs.push_back(0);
                    h264Stream.data += frame;
                }
            }
        }
        FUZZ_CHECK(droppedH264 >= 0 && droppedH264 <= packetsH264);
        FUZZ_CHECK(droppedMjpeg >= 0 && droppedMjpeg <= packetsMjpeg);
    }
    int width = -1, height = -1;
    h264Stream.detectPictureSize(width, height);
    FUZZ_CHECK((width == 0 && height == 0) || (width >= 16 && width <= 16384 && height >= 16 && height <= 16384));
    return 0;
}
