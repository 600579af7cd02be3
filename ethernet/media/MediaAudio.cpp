/*
 * Turns the big-endian sample bytes of a stream into little-endian PCM, WAV files and 16-bit
 * traces, and reshapes PCM that is already little-endian. The parameter functions settle the
 * container width first, and the byte reversal and the channel split both step through the data by
 * it. Writing a WAV file chains the byte reversal and the header, so both must be given the same
 * parameters. Resampling and the mono to stereo copy work on 16-bit samples, and the resampler
 * reads them low byte first, as the byte reversal leaves them. The functions share no state.
 */
#include "ethernet/media/MediaAudio.h"

#include "ethernet/dissect/EthTexts.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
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


} // namespace

MediaAudioParams autoAudioParams(const MediaStreamRecord &s)
{
    MediaAudioParams p;
    const quint32 rate = aafNominalSampleRate(s.aaf);
    p.rate = rate ? int(rate) : 48000;
    p.channels = s.aaf.channelsPerFrame ? s.aaf.channelsPerFrame : 1;
    p.bitDepth = s.aaf.bitDepth ? s.aaf.bitDepth : 16;
    switch (s.aaf.format) {
    case kAafFloat32:
        p.sampleBytes = 4;
        p.isFloat = true;
        break;
    case kAafInt32:
        p.sampleBytes = 4;
        break;
    case kAafInt24:
        p.sampleBytes = 3;
        break;
    case kAafInt16:
        p.sampleBytes = 2;
        break;
    default:
        // The bit depth rounds up to whole bytes: 20 bits give (20 + 7) / 8 = 3 bytes.
        p.sampleBytes = std::max(1, (p.bitDepth + 7) / 8);
        break;
    }
    return p;
}

MediaAudioParams manualAudioParams(int rate, int channels, int bitDepth)
{
    MediaAudioParams p;
    p.rate = rate;
    p.channels = std::max(1, channels);
    p.bitDepth = bitDepth;
    // A bit depth of 0 gives 7 / 8 = 0, raised to 1 so that later divisions by the width stay
    // defined. The rate is taken as it is.
    p.sampleBytes = std::max(1, (bitDepth + 7) / 8);
    return p;
}

QByteArray outputPcm(const QByteArray &samples, const MediaAudioParams &params)
{
    const int w = std::max(1, params.sampleBytes);
    if (w == 1)
        return samples;
    // Whole samples are counted: 10 bytes at a width of 4 give 2 samples and 8 bytes of output.
    // Single-byte samples have returned above with the input as it was.
    const int n = samples.size() / w;
    QByteArray out(n * w, Qt::Uninitialized);
    const uchar *src = reinterpret_cast<const uchar *>(samples.constData());
    uchar *dst = reinterpret_cast<uchar *>(out.data());
    switch (w) {
    case 2:
        for (int i = 0; i < n; ++i, src += 2, dst += 2) {
            dst[0] = src[1];
            dst[1] = src[0];
        }
        break;
    case 4:
        for (int i = 0; i < n; ++i, src += 4, dst += 4) {
            quint32 v;
            // The copy through memcpy avoids an unaligned 32-bit access, since nothing aligns the
            // sample bytes.
            std::memcpy(&v, src, 4);
            v = __builtin_bswap32(v);
            std::memcpy(dst, &v, 4);
        }
        break;
    default:
        // Any other width, such as 3, is mirrored byte by byte: 12 34 56 becomes 56 34 12.
        for (int i = 0; i < n; ++i, src += w, dst += w)
            for (int k = 0; k < w; ++k)
                dst[k] = src[w - 1 - k];
        break;
    }
    return out;
}

std::vector<std::vector<qint16>> splitChannels16(const QByteArray &samples, const MediaAudioParams &params)
{
    const int c = std::max(1, params.channels);
    const int w = std::max(1, params.sampleBytes);
    const qint64 frameBytes = qint64(c) * w;
    const qint64 frames = frameBytes < 1 ? 0 : samples.size() / frameBytes;
    std::vector<std::vector<qint16>> out(static_cast<size_t>(c));
    for (auto &v : out)
        v.resize(size_t(frames));
    const uchar *p = reinterpret_cast<const uchar *>(samples.constData());
    // The float path needs exactly 4 bytes per sample; with another width the flag is ignored and
    // the samples are read as integers.
    const bool isFloat = params.isFloat && w == 4;
    for (qint64 f = 0; f < frames; ++f) {
        for (int ch = 0; ch < c; ++ch, p += w) {
            qint16 v;
            if (isFloat) {
                const quint32 bits = ethRead32(p);
                float x;
                std::memcpy(&x, &bits, 4);
                // NaN has to be replaced before the cast, because converting it to an integer is
                // undefined; the same holds for values out of range, hence the clamp. A sample of
                // 1.5 scales to 49150.5 and becomes 32767, while -1.0 gives -32767.
                const float scaled = std::isnan(x) ? 0.0f : std::max(-32768.0f, std::min(32767.0f, x * 32767.0f));
                v = qint16(scaled);
            } else if (w >= 2) {
                // The first two bytes are the most significant ones, so a 24-bit 0x123456 yields
                // 0x1234; the lower bits are cut off, not rounded.
                v = qint16(ethRead16(p));
            } else {
                // Moves the unsigned midpoint to zero and scales to 16 bits: 128 gives 0, 0 gives
                // -32768 and 255 gives 32512.
                v = qint16((int(p[0]) - 128) * 256);
            }
            out[size_t(ch)][size_t(f)] = v;
        }
    }
    return out;
}

void appendWavHeader(QByteArray &out, const MediaAudioParams &params, quint32 dataLength)
{
    out.append("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the "fmt " chunk and 8 for
    // the "data" header make 36. The sum is 32 bits wide, so the caller has to keep the data
    // length small enough not to wrap.
    put32(out, dataLength + 36);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    put32(out, 16);
    put16(out, params.isFloat ? 3 : 1);
    put16(out, quint32(params.channels));
    put32(out, quint32(params.rate));
    put32(out, quint32(params.bytesPerSecond()));
    put16(out, quint32(params.blockAlign()));
    put16(out, quint32(params.containerBits()));
    out.append("data", 4);
    put32(out, dataLength);
}

bool writeWavFile(const MediaStreamRecord &stream, const MediaAudioParams &params, const QString &path)
{
    const QByteArray pcm = outputPcm(stream.data, params);
    if (qint64(pcm.size()) + 36 > 0xFFFFFFFFLL)
        return false;
    QByteArray buffer;
    buffer.reserve(44 + pcm.size());
    appendWavHeader(buffer, params, quint32(pcm.size()));
    buffer.append(pcm);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(buffer) != buffer.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool readWavFile(const QString &path, MediaWavContents &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    file.close();
    const qint64 length = all.size();
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    if (length < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
        return false;
    bool haveFmt = false, haveData = false;
    qint64 dataOffset = 0, dataSize = 0;
    MediaWavContents r;
    if (length >= 20) {
        qint64 pos = 12;
        // Each step needs the 8 bytes of a chunk header inside the file; chunks with other names
        // are skipped by their size.
        while (pos + 8 <= length) {
            const quint32 size = ethReadLe32(p + pos + 4);
            const qint64 data = pos + 8;
            // The 16 bytes read here must lie inside the file as well, whatever size the chunk
            // claims.
            if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16 && data + 16 <= length) {
                r.formatTag = ethReadLe16(p + data);
                r.channels = ethReadLe16(p + data + 2);
                r.rate = int(ethReadLe32(p + data + 4));
                r.bits = ethReadLe16(p + data + 14);
                haveFmt = true;
            } else if (std::memcmp(p + pos, "data", 4) == 0) {
                dataOffset = data;
                dataSize = size;
                haveData = true;
            }
            // A size larger than the whole file ends the walk. If it belonged to a "data" chunk,
            // the bounds check after the loop rejects the file.
            if (qint64(size) > length)
                break;
            // RIFF chunks start at even offsets: a 5-byte chunk whose data begins at 20 is
            // followed by one at 26.
            pos = data + size + (size % 2);
        }
    }
    if (!haveFmt || !haveData || dataOffset + dataSize > length)
        return false;
    r.samples = all.mid(int(dataOffset), int(dataSize));
    // The result is handed over here at the end, so a failed read leaves the caller's object
    // untouched.
    out = r;
    return true;
}

QByteArray resampleLinear16(const QByteArray &pcm, int channels, int from, int to)
{
    if (channels <= 0 || from <= 0 || to <= 0 || from == to)
        return pcm;
    const qint64 frames = pcm.size() / (2 * channels);
    if (frames == 0)
        return pcm;
    // The ratio is input frames per output frame: from 8000 to 16000 Hz it is 0.5, and 100 frames
    // become 200.
    const double ratio = double(from) / double(to);
    const qint64 outFrames = qint64(double(frames) / ratio);
    // The result must fit the int size of a byte array; when it would not, or when no frame would
    // be left, the input comes back unchanged and still at the old rate.
    if (outFrames == 0 || outFrames * 2 * channels > 0x7FFFFFFF)
        return pcm;
    QByteArray out(int(outFrames * 2 * channels), Qt::Uninitialized);
    const uchar *src = reinterpret_cast<const uchar *>(pcm.constData());
    uchar *dst = reinterpret_cast<uchar *>(out.data());
    auto sample = [src, channels](qint64 frame, int ch) {
        const uchar *s = src + (frame * channels + ch) * 2;
        return int(qint16(quint16(s[0] | (s[1] << 8))));
    };
    for (qint64 i = 0; i < outFrames; ++i) {
        const double x = ratio * double(i);
        const qint64 k = qint64(x);
        // The last input frame has no successor, so it serves as its own neighbour and its value
        // is held to the end.
        const qint64 k2 = std::min(k + 1, frames - 1);
        const double f = x - double(k);
        for (int ch = 0; ch < channels; ++ch) {
            const int a = sample(k, ch);
            const int b = sample(k2, ch);
            // At a ratio of 0.5, output frame 3 lies at 1.5, so samples 100 and 200 at frames 1
            // and 2 give 150. The result stays between its two neighbours and therefore fits 16
            // bits.
            const qint16 v = qint16(std::trunc(double(b - a) * f + a));
            dst[0] = uchar(quint16(v) & 0xFF);
            dst[1] = uchar(quint16(v) >> 8);
            dst += 2;
        }
    }
    return out;
}

QByteArray soloChannel(const QByteArray &pcm, int channels, int sampleBytes, int keep)
{
    if (channels < 2 || keep < 0 || keep >= channels || sampleBytes < 1)
        return pcm;
    QByteArray out = pcm;
    const qint64 frameBytes = qint64(channels) * sampleBytes;
    const qint64 frames = out.size() / frameBytes;
    // Taking the writable pointer detaches the copy, so the caller's bytes are not changed. Bytes
    // after the last whole frame stay as they were.
    char *p = out.data();
    for (qint64 f = 0; f < frames; ++f, p += frameBytes)
        for (int ch = 0; ch < channels; ++ch)
            if (ch != keep)
                std::memset(p + ch * sampleBytes, 0, size_t(sampleBytes));
    return out;
}

QByteArray monoToStereo16(const QByteArray &pcm, qint64 limit)
{
    const qint64 n = pcm.size() / 2;
    // The cap holds even when the caller passes a larger limit, which keeps the size below within
    // an int.
    if (n * 4 > std::min(limit, kMediaPcmMaxBytes))
        return QByteArray();
    QByteArray out(int(n * 4), Qt::Uninitialized);
    const char *s = pcm.constData();
    char *d = out.data();
    for (qint64 i = 0; i < n; ++i, s += 2, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[1];
    }
    return out;
}
