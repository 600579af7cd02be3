/*
 * Places an MJPEG stream and optional PCM on a grid of equal time slots and writes them as an AVI
 * file. Planning comes first: it picks a picture for each slot, cuts the audio at the slot ends
 * and adds up the exact sizes. Writing then puts those sizes into the header before any chunk and
 * is not able to correct them later, so both passes must walk the slots in the same way. The plan
 * keeps a pointer to the video stream, which must stay alive and unchanged until the file is
 * written.
 */
#include "ethernet/media/MediaAviWriter.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace {

void put16(QByteArray &out, quint32 v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putId(QByteArray &out, const char *id) { out.append(id, 4); }

// The header block from "RIFF" up to and including "movi".
QByteArray headerBlock(const MediaAviPlan &p)
{
    const bool audio = p.hasAudio;
    const quint32 blockAlign = audio ? quint32(p.audio.blockAlign()) : 0;
    const quint32 rate = audio ? quint32(p.audio.rate) : 0;
    QByteArray h;
    h.reserve(320);
    putId(h, "RIFF");
    // Planning has refused sizes above the limit, so the 64-bit value fits the 32-bit field.
    put32(h, quint32(p.riffSize));
    putId(h, "AVI ");
    putId(h, "LIST");
    put32(h, p.hdrlSize());
    putId(h, "hdrl");

    putId(h, "avih");
    put32(h, 56);
    // Microseconds per picture: 15 fps is stored as 15000 thousandths and gives 66666. The lower
    // bound of 1 fps on the rate keeps the divisor from being zero.
    put32(h, quint32(1000000000ull / p.rateThousandths));
    put32(h, quint32(double(p.largestVideoChunk) * p.frameRate + (audio ? double(blockAlign) * rate : 0.0)));
    put32(h, 0);
    // The flag announces an index, which the writer appends after the pictures and sound.
    put32(h, 0x10);
    put32(h, quint32(p.slotCount));
    put32(h, 0);
    put32(h, audio ? 2 : 1);
    put32(h, p.largestVideoChunk);
    put32(h, quint32(p.width));
    put32(h, quint32(p.height));
    h.append(QByteArray(16, '\0'));

    putId(h, "LIST");
    // Size of the video stream list: 4 for "strl", 8 + 56 for "strh" and 8 + 40 for "strf" make
    // 116. It must follow any change to the fields below.
    put32(h, 116);
    putId(h, "strl");
    putId(h, "strh");
    put32(h, 56);
    putId(h, "vids");
    putId(h, "MJPG");
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put32(h, 0);
    // Scale and rate form a fraction, so 1000 and 29970 mean 29.97 pictures per second.
    put32(h, 1000);
    put32(h, p.rateThousandths);
    put32(h, 0);
    put32(h, quint32(p.slotCount));
    put32(h, p.largestVideoChunk);
    put32(h, 0xFFFFFFFFu);
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put16(h, quint32(p.width));
    put16(h, quint32(p.height));
    putId(h, "strf");
    put32(h, 40);
    put32(h, 40);
    put32(h, quint32(p.width));
    put32(h, quint32(p.height));
    put16(h, 1);
    put16(h, 24);
    putId(h, "MJPG");
    put32(h, quint32(qint64(p.width) * p.height * 3));
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);

    if (audio) {
        putId(h, "LIST");
        // As for video, but with an 18-byte format block: 4 + 8 + 56 + 8 + 18 = 94.
        put32(h, 94);
        putId(h, "strl");
        putId(h, "strh");
        put32(h, 56);
        putId(h, "auds");
        put32(h, 0);
        put32(h, 0);
        put16(h, 0);
        put16(h, 0);
        put32(h, 0);
        // Scale, rate and sample size make one sample frame the unit of the stream. For 16-bit
        // stereo at 48000 Hz they are 4, 192000 and 4, which gives 48000 units per second, and the
        // length is counted in the same unit.
        put32(h, blockAlign);
        put32(h, blockAlign * rate);
        put32(h, 0);
        put32(h, quint32(quint64(p.audioLength) / blockAlign));
        // The suggested buffer holds half a second of sound.
        put32(h, blockAlign * rate / 2);
        put32(h, 0xFFFFFFFFu);
        put32(h, blockAlign);
        h.append(QByteArray(8, '\0'));
        putId(h, "strf");
        put32(h, 18);
        put16(h, p.audio.isFloat ? 3 : 1);
        put16(h, quint32(p.audio.channels));
        put32(h, rate);
        put32(h, blockAlign * rate);
        put16(h, blockAlign);
        put16(h, quint32(p.audio.containerBits()));
        put16(h, 0);
    }

    putId(h, "LIST");
    // The list size includes the 4 bytes of the "movi" id, which the chunk total does not.
    put32(h, quint32(4 + p.moviBytes));
    putId(h, "movi");
    return h;
}

void slotPicture(const MediaAviPlan &p, qint64 slot, const char *&bytes, int &length)
{
    // Planning and writing both fetch the picture here, so the length counted is the length
    // written. A negative frame number marks a slot without a picture, which shows the black one.
    const int frame = p.slotFrame[size_t(slot)];
    if (frame < 0 || !p.video->frameView(frame, bytes, length)) {
        bytes = p.black.constData();
        length = p.black.size();
    }
}

// A slot's sound starts where the previous slot's ended, so the slices join without gap or
// overlap.
qint64 slotAudioBegin(const MediaAviPlan &p, qint64 slot) { return slot == 0 ? 0 : p.audioEnd[size_t(slot) - 1]; }

} // namespace

quint64 mediaAviRiffSize(quint32 hdrlSize, quint64 moviBytes, quint64 indexEntries)
{
    // The 32 bytes are "AVI " (4), the header list's id and size (8), the same for the movi list
    // (8) plus its "movi" id (4), and the index header (8). The first 8 bytes of the file are not
    // part of the RIFF size.
    return quint64(hdrlSize) + moviBytes + 16 * indexEntries + 32;
}

double mediaAviFrameRate(const std::vector<qint64> &times)
{
    double rate = 15.0;
    const size_t n = times.size();
    if (n >= 2 && times.back() - times.front() >= 1)
        rate = double(n - 1) * 1000.0 / double(times.back() - times.front());
    rate = std::min(rate, 120.0);
    return std::max(rate, 1.0);
}

quint32 mediaAviRateThousandths(double frameRate)
{
    return quint32(frameRate * 1000.0 + 0.5);
}

bool planMediaAvi(const MediaStreamRecord *video, const MediaSyncTimeline &timeline, bool withAudio,
                  const QByteArray &audioPcm, MediaAviPlan &p, QString &error)
{
    // Starts from an empty plan. After a failure the plan may be partly filled, so it must be
    // written only when this function has returned true.
    p = MediaAviPlan();
    if (!video || video->isAudio || timeline.frameTimesMs.empty()) {
        error = QStringLiteral("Select a video stream first.");
        return false;
    }
    if (video->cvf.formatSubtype != 0) {
        error = QStringLiteral("Only MJPEG video can be muxed into an AVI (an H.264 stream can be exported from "
                               "the Video tab as a .h264 file instead).");
        return false;
    }
    // The AVI header carries one picture size for the whole stream, and it is taken from the first
    // frame.
    const QImage first = QImage::fromData(video->frameBytes(0));
    if (first.isNull()) {
        error = QStringLiteral("The first video frame could not be decoded as a JPEG image.");
        return false;
    }
    p.video = video;
    p.width = first.width();
    p.height = first.height();
    p.frameRate = mediaAviFrameRate(timeline.frameTimesMs);
    p.rateThousandths = mediaAviRateThousandths(p.frameRate);
    // Derived from the rounded rate that goes into the header, not from the measured one, so the
    // slots keep step with the player's clock.
    p.slotPeriodMs = 1000000.0 / double(p.rateThousandths);
    // The slot in which the timeline ends counts too: 990 ms at 15 fps is 14.85 periods and gives
    // 15 slots.
    p.slotCount = std::max<qint64>(1, qint64(double(timeline.totalMs) / p.slotPeriodMs) + 1);

    if (withAudio) {
        p.audio = timeline.audio;
        p.audio.channels = std::max(1, p.audio.channels);
        // With both factors at least 1 the block align is at least 1, as the remainder below and
        // the header's division need.
        p.audio.sampleBytes = std::max(1, p.audio.sampleBytes);
        const qint64 a = p.audio.blockAlign();
        const double s = p.audio.rate;
        // The time is cut to whole sample frames before it is multiplied by the block align, so
        // the channels cannot shift. 500 ms at 48000 Hz with 4-byte frames gives 24000 frames or
        // 96000 bytes.
        const qint64 lead = qint64(double(timeline.audioOffsetMs) / 1000.0 * s) * a;
        const qint64 tail = qint64(double(timeline.totalMs) / 1000.0 * s) * a;
        // A negative offset adds no silence and cuts no samples; the sound then starts with the
        // first slot.
        p.leadBytes = std::max<qint64>(0, lead);
        p.pcm = audioPcm;
        // The track is as long as the timeline or the delayed samples, whichever is longer; the
        // writer fills what the samples do not cover with silence.
        qint64 length = std::max(p.leadBytes + audioPcm.size(), tail);
        length -= length % a;
        p.audioLength = length;
        p.hasAudio = length > 0;
    }

    p.slotFrame.resize(size_t(p.slotCount));
    bool anyBlack = false;
    for (qint64 i = 0; i < p.slotCount; ++i) {
        const qint64 t = qint64(double(i) * p.slotPeriodMs);
        const int frame = mediaSyncFrameAt(timeline, t);
        p.slotFrame[size_t(i)] = frame;
        anyBlack = anyBlack || frame < 0;
    }
    if (anyBlack) {
        QImage black(p.width, p.height, QImage::Format_RGB32);
        black.fill(Qt::black);
        QBuffer buffer(&p.black);
        buffer.open(QIODevice::WriteOnly);
        black.save(&buffer, "JPEG", 85);
        if (p.black.isEmpty()) {
            error = QStringLiteral("Could not encode the black fill frame (JPEG support unavailable).");
            return false;
        }
    }

    if (p.hasAudio) {
        p.audioEnd.resize(size_t(p.slotCount));
        const qint64 a = p.audio.blockAlign();
        for (qint64 i = 0; i < p.slotCount; ++i) {
            // The last slot takes the whole rest, including sound that outlasts the pictures.
            qint64 end = p.audioLength;
            if (i + 1 < p.slotCount)
                end = qint64(double(i + 1) * p.slotPeriodMs / 1000.0 * p.audio.rate) * a;
            p.audioEnd[size_t(i)] = std::max<qint64>(0, std::min<qint64>(end, p.audioLength));
        }
    }

    quint64 movi = 0;
    for (qint64 i = 0; i < p.slotCount; ++i) {
        const char *bytes = nullptr;
        int length = 0;
        slotPicture(p, i, bytes, length);
        p.largestVideoChunk = std::max(p.largestVideoChunk, quint32(length));
        // A chunk has an 8-byte header and is padded to an even length, so a picture of 1001 bytes
        // takes 1010.
        movi += 8 + quint64(length) + quint64(length % 2);
        if (p.hasAudio) {
            const qint64 slice = std::max<qint64>(0, p.audioEnd[size_t(i)] - slotAudioBegin(p, i));
            // An empty slice gets no chunk and no index entry; the writer applies the same test,
            // otherwise the sizes in the header would be wrong.
            if (slice > 0) {
                movi += 8 + quint64(slice) + quint64(slice % 2);
                ++p.audioChunks;
            }
        }
    }
    p.moviBytes = movi;
    p.indexEntries = quint64(p.slotCount) + p.audioChunks;
    p.riffSize = mediaAviRiffSize(p.hdrlSize(), p.moviBytes, p.indexEntries);
    if (p.riffSize > kAviRiffSizeLimit) {
        error = QStringLiteral("The combined file would exceed the 4 GB limit of a plain AVI.");
        return false;
    }
    return true;
}

bool writeMediaAvi(const MediaAviPlan &p, const QString &path, const MediaAviProgress &progress, QString &error)
{
    error.clear();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Could not open the output file for writing.");
        return false;
    }
    const QString writeFailed = QStringLiteral("Failed to write the output file.");
    auto fail = [&](const QString &message) {
        file.cancelWriting();
        error = message;
        return false;
    };
    const quint64 total = p.fileSize();
    quint64 done = 0;
    quint64 nextReport = 0;
    const quint64 reportStep = 4u << 20;

    const QByteArray head = headerBlock(p);
    if (file.write(head) != head.size())
        return fail(writeFailed);
    done += quint64(head.size());

    QByteArray index;
    index.reserve(int(std::min<quint64>(p.indexEntries * 16, 0x7FFFFFF0ull)));
    // Chunks are gathered into pieces of about a megabyte before they are
    // written; larger pictures go to the file directly.
    const int pieceSize = 1 << 20;
    QByteArray piece;
    piece.reserve(pieceSize);
    bool ok = true;
    auto flush = [&]() {
        // Once a write has failed, the flag stays false and later pieces are dropped; the slot
        // loop stops on it.
        if (ok && !piece.isEmpty())
            ok = file.write(piece) == piece.size();
        piece.clear();
    };
    auto put = [&](const char *bytes, qint64 length) {
        if (length >= pieceSize / 4) {
            // Gathered bytes must reach the file before a large block that bypasses the buffer, or
            // the chunks would be out of order.
            flush();
            if (ok)
                ok = file.write(bytes, length) == length;
            return;
        }
        if (piece.size() + length > pieceSize)
            flush();
        piece.append(bytes, int(length));
    };
    auto zeros = [&](qint64 length) {
        static const char none[4096] = {};
        for (; length > 0; length -= qint64(sizeof none))
            put(none, std::min<qint64>(length, sizeof none));
    };
    // Index offsets count from the "movi" id, so the first chunk lies at 4. After a picture of
    // 1001 bytes the next one lies at 4 + 1010 = 1014.
    quint32 offset = 4;
    char chunkHeader[8];
    // Writes the chunk header and records the index entry together. The offset must still point at
    // this chunk, so the matching end call has to come before the next start. The length leaves
    // out the padding byte.
    auto chunkStart = [&](const char *id, qint64 length) {
        std::memcpy(chunkHeader, id, 4);
        const quint32 l = quint32(length);
        chunkHeader[4] = char(l & 0xFF);
        chunkHeader[5] = char((l >> 8) & 0xFF);
        chunkHeader[6] = char((l >> 16) & 0xFF);
        chunkHeader[7] = char(l >> 24);
        put(chunkHeader, 8);
        index.append(id, 4);
        // Marks the chunk as a key frame, since a JPEG picture decodes without its neighbours.
        put32(index, 0x10);
        put32(index, offset);
        put32(index, l);
    };
    auto chunkEnd = [&](qint64 length) {
        if (length % 2)
            put("\0", 1);
        offset += quint32(8 + length + length % 2);
        done += quint64(8 + length + length % 2);
    };

    for (qint64 i = 0; i < p.slotCount && ok; ++i) {
        const char *bytes = nullptr;
        int length = 0;
        slotPicture(p, i, bytes, length);
        chunkStart("00dc", length);
        put(bytes, length);
        chunkEnd(length);
        if (p.hasAudio) {
            const qint64 begin = slotAudioBegin(p, i);
            const qint64 end = p.audioEnd[size_t(i)];
            if (end > begin) {
                chunkStart("01wb", end - begin);
                // Silence before the samples, the samples, silence after them.
                const qint64 pcmBegin = p.leadBytes, pcmEnd = p.leadBytes + p.pcm.size();
                // Clips the samples to the slot. With a slot of 0 to 12800, a lead of 4000 and
                // 6000 bytes of samples, a is 4000 and b is 10000: 4000 zeros, 6000 sample bytes,
                // 2800 zeros. In a slot wholly outside the samples a equals b and it is filled
                // with zeros.
                const qint64 a = std::min(end, std::max(begin, pcmBegin));
                const qint64 b = std::max(a, std::min(end, pcmEnd));
                zeros(a - begin);
                if (b > a)
                    put(p.pcm.constData() + (a - pcmBegin), b - a);
                zeros(end - b);
                chunkEnd(end - begin);
            }
        }
        // Reports after the first slot and then about every 4 MiB.
        if (progress && done >= nextReport) {
            nextReport = done + reportStep;
            // A cancelled run returns false with an empty error text, which sets it apart from a
            // failure.
            if (!progress(done, total)) {
                file.cancelWriting();
                return false;
            }
        }
    }
    // The index goes straight to the file, so the last gathered chunks have to be written before
    // it.
    flush();
    if (!ok)
        return fail(writeFailed);

    QByteArray tail;
    putId(tail, "idx1");
    put32(tail, quint32(index.size()));
    if (file.write(tail) != tail.size() || file.write(index) != index.size())
        return fail(writeFailed);
    done += quint64(tail.size() + index.size());
    if (!file.commit()) {
        error = writeFailed;
        return false;
    }
    if (progress)
        progress(done, total);
    return true;
}

// Stores the stream's bytes as they are, without a container; the target path is replaced only
// when the commit succeeds.
bool writeMediaStreamFile(const MediaStreamRecord &stream, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(stream.data) != stream.data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
