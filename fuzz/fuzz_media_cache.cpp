// The media export's stream cache file ("stream_cache.bin"), read as the
// dialog reads it when it opens. Input: the file's bytes; the capture
// identity the reader is given is "fuzz-capture" (the seeds carry it).
// A cache that loads keeps the record invariants every reader relies on,
// and writes and reads back the same records.

#include "ethernet/media/MediaStreamCache.h"
#include "fuzz/FuzzSupport.h"

namespace {

void checkRecord(const MediaStreamRecord &s)
{
    FUZZ_CHECK(s.frameOffsets.size() == s.frameTimesPs.size());
    FUZZ_CHECK(!s.isAudio || s.frameOffsets.empty());
    qint64 total = 0;
    for (int i = 0; i < s.frameCount(); ++i) {
        const char *bytes = nullptr;
        int length = -1;
        FUZZ_CHECK(s.frameView(i, bytes, length));
        FUZZ_CHECK(length >= 0);
        FUZZ_CHECK(bytes >= s.data.constData() && bytes + length <= s.data.constData() + s.data.size());
        total += length;
    }
    FUZZ_CHECK(s.frameOffsets.empty() || total == s.data.size() - s.frameOffsets.front());
    FUZZ_CHECK(s.frameBytes(s.frameCount()).isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString identity = QStringLiteral("fuzz-capture");
    const QString path = fuzzScratchPath(QStringLiteral("stream_cache.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    MediaStreamList streams;
    if (!loadMediaStreamCache(path, identity, streams))
        return 0;
    for (const auto &s : streams)
        checkRecord(*s);

    const QString again = fuzzScratchPath(QStringLiteral("stream_cache_again.bin"));
    FUZZ_CHECK(saveMediaStreamCache(again, identity, streams));
    MediaStreamList back;
    FUZZ_CHECK(loadMediaStreamCache(again, identity, back));
    FUZZ_CHECK(back.size() == streams.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const MediaStreamRecord &a = *streams[i], &b = *back[i];
        FUZZ_CHECK(a.streamId == b.streamId && a.isAudio == b.isAudio && a.data == b.data);
        FUZZ_CHECK(a.frameOffsets == b.frameOffsets && a.frameTimesPs == b.frameTimesPs);
        FUZZ_CHECK(a.packetCount == b.packetCount && a.droppedFrames == b.droppedFrames && a.firstTimePs == b.firstTimePs);
        FUZZ_CHECK(a.aaf.format == b.aaf.format && a.aaf.channelsPerFrame == b.aaf.channelsPerFrame);
        FUZZ_CHECK(a.cvf.formatSubtype == b.cvf.formatSubtype && a.cvf.marker == b.cvf.marker);
    }
    // Another capture's identity never loads it.
    MediaStreamList other;
    FUZZ_CHECK(!loadMediaStreamCache(path, identity + QLatin1Char('x'), other));
    return 0;
}
